/*
 * Builds the login box through CajaAcceso and keeps its widgets. On its first showing the form is
 * translated, and at every showing it moves off any visible progress window it overlaps. The
 * accept path upper-cases the name and password before accepting, so the caller reads both back in
 * upper case.
 */
#include "data/TFRAccesoUsuario.h"

#include "core/TIdioma.h"
#include "data/CajaAcceso.h"
#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QScreen>
#include <QLineEdit>

TFRAccesoUsuario::TFRAccesoUsuario(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRAccesoUsuario"));
    const CajaAcceso caja = CajaAcceso::Monta(this, {"LNombre", "LPassword", "ENombre", "EPassword"}, [this] { acceder(); });
    ENombre = caja.usuario;
    EPassword = caja.clave;
    BAcceder = caja.acceder;
    BCancelar = caja.cancelar;
}

void TFRAccesoUsuario::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag limits translation to one pass, however often the box is shown again.
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    ApartaDeProgreso();
}

void TFRAccesoUsuario::ApartaDeProgreso()
{
    // The "Abriendo..." window stays in sight: the box goes below it, or above when there is no room.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *progreso = qobject_cast<ProgressWindow *>(w);
        if (!progreso || !progreso->isVisible() || !progreso->frameGeometry().intersects(frameGeometry()))
            continue;
        const QRect p = progreso->frameGeometry();
        const QRect pantalla = progreso->screen() ? progreso->screen()->availableGeometry() : QRect();
        QRect r = frameGeometry();
        // The box goes 8 pixels under the progress window. For example, a progress frame from
        // y=100 to 200 puts the box's top at 208. If a 300-pixel box would then end below the
        // screen's available bottom, it is placed with its bottom at 92 instead.
        r.moveTop(p.bottom() + 8);
        if (pantalla.isValid() && r.bottom() > pantalla.bottom())
            r.moveBottom(p.top() - 8);
        move(r.topLeft());
    }
}

void TFRAccesoUsuario::acceder()
{
    ENombre->setText(ENombre->text().toUpper());
    EPassword->setText(EPassword->text().toUpper());
    accept();
}
