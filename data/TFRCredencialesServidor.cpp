/*
 * Asks for a database server's user and password. The boxes come from CajaAcceso, and its accept
 * path accepts without changing the typed text. The labels' mnemonics lead to their boxes. Pedir
 * runs the box modally and copies the result back.
 */
#include "data/TFRCredencialesServidor.h"

#include "core/TIdioma.h"
#include "data/CajaAcceso.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

TFRCredencialesServidor::TFRCredencialesServidor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRCredencialesServidor"));
    const CajaAcceso caja = CajaAcceso::Monta(this, {"LUsuario", "LClave", "EUsuario", "EClave"}, [this] { accept(); });
    EUsuario = caja.usuario;
    EClave = caja.clave;
    BAcceder = caja.acceder;
    BCancelar = caja.cancelar;
    caja.rotuloUsuario->setBuddy(EUsuario);
    caja.rotuloClave->setBuddy(EClave);
}

void TFRCredencialesServidor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Translation happens once, while the focus choice below runs at every showing.
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    // The user is usually the one proposed: the password is what is typed first.
    (EUsuario->text().isEmpty() ? EUsuario : EClave)->setFocus(Qt::OtherFocusReason);
}

bool TFRCredencialesServidor::Pedir(QString &usuario, QString &clave)
{
    TFRCredencialesServidor d(QApplication::activeWindow());
    d.EUsuario->setText(usuario);
    if (DialogService::instance().execDialog(d) != QDialog::Accepted)
        return false;
    // Only the user is trimmed; the password keeps every character, spaces included. On cancel,
    // neither argument is touched.
    usuario = d.EUsuario->text().trimmed();
    clave = d.EClave->text();
    return true;
}
