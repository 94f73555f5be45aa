#pragma once
// A key a field or a grid cell refuses: a beep, and the reason in a tip beside it, with no box to
// close, so the user goes on typing where he was.
#include <QRect>
#include <QString>

class QWidget;

namespace AvisoTecla {

// The tip shows under `zona` of `donde` (its whole rectangle when `zona` is empty).
void Muestra(QWidget *donde, const QRect &zona, const QString &motivo);

} // namespace AvisoTecla
