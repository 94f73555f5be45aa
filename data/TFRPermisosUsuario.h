#pragma once

// What the two permission grids of a user share: an upper grid of the items the user may use and a
// lower grid of those refused or without a row for the user, the buttons that change one code or
// all of them, and the refresh that follows every change. The form and the report windows derive
// from it and say which table and texts they use.
//
//   TFRPermisoFormulariosUsuario w(db);  w.NombreUsuario = QStringLiteral("PEPE");
//   DialogService::instance().execDialog(w);      // on show both grids read the user's rows
//
// Every change goes through TPermisos (one transaction each) and only changes existing rows.
#include "platform/db/Query.h"

#include <QDialog>
#include <QString>

class Connection;
class DBGrid;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFRPermisosUsuario : public QDialog
{
    Q_OBJECT
public:
    ~TFRPermisosUsuario() override;

    // The user whose permissions are shown; set by the opener before showing.
    QString NombreUsuario;

    Connection &connection() const { return *m_db; }

    // Both grids read the rows of NombreUsuario again (on show and after each change).
    void Refresca();
    // Sets `tipo` on the user's row of the item and refreshes, both grids moved to that item.
    void AsignaPermiso(int codigo, int tipo);
    // "Todos" (0) / "Ninguno" (2) on every row of the user.
    void Todos();
    void Ninguno();
    // "Permitir": 0 for the item selected in the lower grid; "NoPermitir": 2 for the one selected in
    // the upper grid; "Cambiar Acceso": the upper one's 0 becomes 1, anything else 0. With no item
    // selected nothing happens.
    void Permitir();
    void NoPermitir();
    void CambiarAcceso();

    Query QConPermiso;
    Query QSinPermiso;
    QGroupBox *GBConPermiso;
    QGroupBox *GBSinPermiso;
    DBGrid *DBGConPermiso;
    DBGrid *DBGSinPermiso;
    QPushButton *BPermitir;
    QPushButton *BNoPermitir;
    QPushButton *BCambiarAcceso;
    QPushButton *BTodos;
    QPushButton *BNinguno;
    QPushButton *BSalir;

protected:
    struct Textos {
        QString objeto;          // objectName of the window
        QString caption;         // caption before the user name is known
        QString captionUsuario;  // on show: this followed by the user name
        QString conPermiso;      // upper grid title
        QString sinPermiso;      // lower grid title
        QStringList sqlConPermiso;
        QStringList sqlSinPermiso;
        QStringList columnas;    // field names shown, in order
        QStringList titulos;     // their titles
    };
    TFRPermisosUsuario(Connection &db, const Textos &textos, QWidget *parent);

    // The write of one code / of every code of the user (TPermisos's routine for the table).
    virtual void asignaCodigo(int codigo, int tipo) = 0;
    virtual void asignaTodos(int tipo) = 0;
    // The display handler of TIPOPERMISO for the table.
    virtual void enlazaTipoPermiso(Query &q) = 0;

    void showEvent(QShowEvent *e) override;

    QVBoxLayout *m_principal;
    QHBoxLayout *m_pie;           // bottom row: legends, extra controls, "&Salir"

private:
    void preparaGrid(Query &q, DBGrid *grid) const;
    static int codigoActual(Query &q, bool &hay);

    Connection *m_db;
    Textos m_textos;
};
