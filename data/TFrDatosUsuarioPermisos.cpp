/*
 * Builds the permissions version of the user record on top of the base user window. The
 * constructor reshapes the inherited grid: the first season row is relabelled and the second is
 * hidden. It then appends an additional-agent lookup row and three bound rights check boxes, and
 * puts two buttons ahead of the inherited bottom buttons. FormShow runs the base steps first and
 * then enables those two buttons only when the user row is not being inserted. Each button opens a
 * modal permission grid for the name in the row's NOMBRE field.
 */
#include "data/TFrDatosUsuarioPermisos.h"

#include "data/TFRPermisoFormulariosUsuario.h"
#include "data/TFRPermisoReportUsuario.h"
#include "platform/db/Table.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Creates a check box bound to `campo` of `ds`, with the values 1 and 0 given through setValues
// for its two states, so the rights columns are written as integers.
DBCheckBox *casilla(QWidget *padre, const char *nombre, const QString &texto, DataSet *ds, const char *campo)
{
    auto *c = new DBCheckBox(texto, padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->bind(ds, QString::fromLatin1(campo));
    c->setValues(1, 0);
    return c;
}

} // namespace

TFrDatosUsuarioPermisos::TFrDatosUsuarioPermisos(DataSet &usuario, Connection &db, QWidget *parent)
    : TFrDatosUsuario(usuario, db, parent)
{
    setObjectName(QStringLiteral("TFrDatosUsuarioPermisos"));
    setWindowTitle(QStringLiteral("permisos Usuario"));

    // The second season row is hidden rather than deleted, so its widgets and their bindings stay
    // in the inherited grid.
    LTemporada1->setText(QStringLiteral("Temporada por defecto para pedidos"));
    for (QWidget *w : {static_cast<QWidget *>(LTemporada2), static_cast<QWidget *>(DBETemporada2),
                       static_cast<QWidget *>(DBLCTemporada2)})
        w->hide();

    LAgente2 = new QLabel(QStringLiteral("Agente Adicional"), this);
    LAgente2->setObjectName(QStringLiteral("LAgente2"));
    DBEAgente2 = new DBEdit(this);
    DBEAgente2->setObjectName(QStringLiteral("DBEAgente2"));
    DBEAgente2->bind(&usuario, QStringLiteral("C_AGENTE2"));
    DBLCAgente2 = new DBLookupCombo(this);
    DBLCAgente2->setObjectName(QStringLiteral("DBLCAgente2"));
    // The additional agent reuses the base window's agents list, storing CODIGO in C_AGENTE2 and
    // showing NOMBRE, in grid row 9.
    filaCodigo(9, LAgente2, DBEAgente2, DBLCAgente2, QStringLiteral("C_AGENTE2"), &TAgente(), QStringLiteral("CODIGO"),
               QStringLiteral("NOMBRE"));

    DBCHEditarImpresos = casilla(this, "DBCHEditarImpresos", QStringLiteral("Puede Editar Impresos"), &usuario,
                                 "EDITARIMPRESOS");
    DBCHAccesoPropiedades = casilla(this, "DBCHAccesoPropiedades",
                                    QStringLiteral("Tiene Acceso a Propiedades del Formulario"), &usuario,
                                    "ACCESOPROPIEDADES");
    DBCHAccesoTotal = casilla(this, "DBCHAccesoTotal", QStringLiteral("Acceso a todos los clientes"), &usuario,
                              "ACCESO_TOTAL");
    // Each check box takes its own row, 10 to 12, spanning three columns, right below the
    // additional agent's row.
    m_rejilla->addWidget(DBCHEditarImpresos, 10, 0, 1, 3);
    m_rejilla->addWidget(DBCHAccesoPropiedades, 11, 0, 1, 3);
    m_rejilla->addWidget(DBCHAccesoTotal, 12, 0, 1, 3);

    BFormularios = new QPushButton(QStringLiteral("Formularios"), this);
    BFormularios->setObjectName(QStringLiteral("BFormularios"));
    // Not auto-default, so while the button has focus the Enter key does not press it.
    BFormularios->setAutoDefault(false);
    BImpresos = new QPushButton(QStringLiteral("Impresos"), this);
    BImpresos->setObjectName(QStringLiteral("BImpresos"));
    BImpresos->setAutoDefault(false);
    // Inserted at positions 0 and 1, so both sit to the left of the buttons the base window
    // already put in the row.
    m_botones->insertWidget(0, BFormularios);
    m_botones->insertWidget(1, BImpresos);

    // Connected with this window as context, so the connections end when the window is destroyed.
    connect(BFormularios, &QPushButton::clicked, this, [this] { runGuarded([this] { abrirFormularios(); }); });
    connect(BImpresos, &QPushButton::clicked, this, [this] { runGuarded([this] { abrirImpresos(); }); });
}

void TFrDatosUsuarioPermisos::FormShow()
{
    TFrDatosUsuario::FormShow();
    // A user not yet stored has no permission rows to show.
    const bool guardado = TUsuario().state() != DataSetState::Insert;
    // The insert state is read at each show, so the buttons follow the row's state every time the
    // window appears.
    BFormularios->setEnabled(guardado);
    BImpresos->setEnabled(guardado);
}

void TFrDatosUsuarioPermisos::abrirFormularios()
{
    // The grid gets the same connection and this window as parent; the user name is read from the
    // current row when the button is pressed.
    TFRPermisoFormulariosUsuario ventana(connection(), this);
    ventana.NombreUsuario = TUsuario()[QStringLiteral("NOMBRE")].asString();
    DialogService::instance().execDialog(ventana);
}

void TFrDatosUsuarioPermisos::abrirImpresos()
{
    TFRPermisoReportUsuario ventana(connection(), this);
    ventana.NombreUsuario = TUsuario()[QStringLiteral("NOMBRE")].asString();
    DialogService::instance().execDialog(ventana);
}
