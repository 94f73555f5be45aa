#pragma once

// The user and password a database server asks for when the workstation keeps no password
// (ACCESO/NiPreguntes empty). Unlike the program's own login, the texts are taken as typed: a
// server's password tells upper from lower case. "Acceder" accepts, "Cancelar" (or Escape, or the
// close box) rejects; Enter in the user box moves to the password box, Enter there accepts.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFRCredencialesServidor : public QDialog
{
    Q_OBJECT
public:
    explicit TFRCredencialesServidor(QWidget *parent = nullptr);

    QLineEdit *EUsuario;
    QLineEdit *EClave;
    QPushButton *BAcceder;
    QPushButton *BCancelar;

    // Shows the box over the active window with `usuario` proposed; false when cancelled.
    static bool Pedir(QString &usuario, QString &clave);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_traducida = false;
};
