#pragma once

// The user's permissions on report layouts: allowed ones above, refused ones and those without a
// row below; "Por Formulario" gives the reports the access the user has to their forms.
#include "data/TFRPermisosUsuario.h"

class TFRPermisoReportUsuario : public TFRPermisosUsuario
{
    Q_OBJECT
public:
    explicit TFRPermisoReportUsuario(Connection &db, QWidget *parent = nullptr);

    // The legend switch: "Total" (only fully allowed forms count) or "Total/Solo Lectura" (read
    // only counts as allowed too).
    bool IncluyeSoloLectura() const;
    void CambiaLeyenda();
    // "Por Formulario": see TPermisos::PermisoReportsPorFormulario; both grids refreshed.
    void PorFormulario();

    QLabel *LPorFormulario;
    QPushButton *LTotal;
    QPushButton *BPorFormulario;

protected:
    void asignaCodigo(int codigo, int tipo) override;
    void asignaTodos(int tipo) override;
    void enlazaTipoPermiso(Query &q) override;
};
