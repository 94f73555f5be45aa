#include "platform/ui/AvisoTecla.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace AvisoTecla {

void Muestra(QWidget *donde, const QRect &zona, const QString &motivo)
{
    QApplication::beep();
    if (!donde)
        return;
    const QRect r = zona.isEmpty() ? donde->rect() : zona;
    QToolTip::showText(donde->mapToGlobal(r.bottomLeft()), motivo, donde, r);
}

} // namespace AvisoTecla
