#pragma once

// What the two access boxes (the program's login and a database server's) lay out alike: "Usuario"
// and "Clave" with their boxes, the password hidden, and "Acceder" and "Cancelar" in a row below
// on the right. Enter in the user box moves to the password box; Enter there, or "Acceder", runs
// the box's own accept; "Cancelar" rejects. Object names are each window's own, kept as tests and
// the translations know them.
#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

struct CajaAcceso
{
    struct Nombres {
        const char *rotuloUsuario, *rotuloClave, *usuario, *clave;
    };
    QLabel *rotuloUsuario = nullptr, *rotuloClave = nullptr;
    QLineEdit *usuario = nullptr, *clave = nullptr;
    QPushButton *acceder = nullptr, *cancelar = nullptr;

    // Lays the box out in `dialogo` (titled "Acceso"); `aceptar` is what "Acceder" does.
    static CajaAcceso Monta(QDialog *dialogo, const Nombres &nombres, const std::function<void()> &aceptar);
};
