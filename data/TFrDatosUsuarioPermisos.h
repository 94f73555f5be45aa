#pragma once

// The user record of the users list: the user window with the season filter turned into the
// default season for orders, an additional agent, the three rights check boxes, and the two
// buttons that open the user's permission grids (disabled while the user is not yet stored).
#include "data/TFrDatosUsuario.h"

class TFrDatosUsuarioPermisos : public TFrDatosUsuario
{
    Q_OBJECT
public:
    TFrDatosUsuarioPermisos(DataSet &usuario, Connection &db, QWidget *parent = nullptr);

    // "Formularios" / "Impresos": the permission grid of the current user, shown modally.
    void abrirFormularios();
    void abrirImpresos();

    QLabel *LAgente2;
    DBEdit *DBEAgente2;
    DBLookupCombo *DBLCAgente2;
    DBCheckBox *DBCHEditarImpresos;
    DBCheckBox *DBCHAccesoPropiedades;
    DBCheckBox *DBCHAccesoTotal;
    QPushButton *BFormularios;
    QPushButton *BImpresos;

protected:
    void FormShow() override;
};
