#pragma once

// The user's permissions on forms: full or read-only forms above (painted with the colours of the
// legends "Lect./Escritura" and "Solo Lectura"), refused ones and those without a row below.
#include "data/TFRPermisosUsuario.h"

class TFRPermisoFormulariosUsuario : public TFRPermisosUsuario
{
    Q_OBJECT
public:
    explicit TFRPermisoFormulariosUsuario(Connection &db, QWidget *parent = nullptr);

    // Row colours of the upper grid: lime for full access, red for read only.
    static QColor ColorPermiso(const QVariant &tipo);

    QLabel *LLectEscritura;
    QLabel *LSoloLectura;

protected:
    void asignaCodigo(int codigo, int tipo) override;
    void asignaTodos(int tipo) override;
    void enlazaTipoPermiso(Query &q) override;
};
