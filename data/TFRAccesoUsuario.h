#pragma once

// The login dialog: name and password; "Acceder" upper-cases both texts and accepts, "Cancelar"
// (or Escape, or the close box) rejects. Enter in the name box moves to the password box; Enter
// in the password box presses "Acceder". The caller fills the boxes and reads them back.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFRAccesoUsuario : public QDialog
{
    Q_OBJECT
public:
    explicit TFRAccesoUsuario(QWidget *parent = nullptr);

    QLineEdit *ENombre;
    QLineEdit *EPassword;
    QPushButton *BAcceder;
    QPushButton *BCancelar;
    bool accesoNormal = true;

    // "Acceder": both texts in upper case, then OK.
    void acceder();
    // Moves the box off a progress window it would cover.
    void ApartaDeProgreso();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_traducida = false;
};
