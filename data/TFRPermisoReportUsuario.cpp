/*
 * Fills the shared permissions window with the report queries and texts, and adds a footer with a
 * switch and the Por Formulario button. The switch keeps its state in its own caption, Total or
 * Total/Solo Lectura. PorFormulario passes that state to TPermisos and then refreshes both grids.
 * The overrides below, called by the base class, write single or global report permissions and set
 * the TIPOPERMISO text.
 */
#include "data/TFRPermisoReportUsuario.h"

#include "data/TPermisos.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kTotal = QStringLiteral("Total");
const QString kTotalSoloLectura = QStringLiteral("Total/Solo Lectura");

// Returns a one-item list: the column list followed by the FROM clause passed in, so callers
// append the join, filter and order lines. For example, "reports a, tPERMISOreport b" yields a
// line ending "from reports a, tPERMISOreport b".
QStringList columnasReport(const char *desde)
{
    return {QStringLiteral("select A.CODIGO, A.REPORTNAME, A.MOSTRAR, A.TIPOINFORME, A.C_FORMULARIO, B.NOMBRE, "
                           "B.C_REPORT, B.TIPOPERMISO from ")
            + QString::fromLatin1(desde)};
}

} // namespace

// As with forms, the upper query keeps the user's rows whose type is not 2, and the lower query
// keeps type 2 and reports with no row for the user. Six columns pair with six titles by position.
TFRPermisoReportUsuario::TFRPermisoReportUsuario(Connection &db, QWidget *parent)
    : TFRPermisosUsuario(
          db,
          Textos{QStringLiteral("TFRPermisoReportUsuario"),
                 QStringLiteral("Permisos de Informes Impresos"),
                 QStringLiteral("Permisos sobre Informes de: "),
                 QStringLiteral("Impresos con permiso"),
                 QStringLiteral("Impresos sin permiso"),
                 columnasReport("reports a, tPERMISOreport b")
                     + QStringList{QStringLiteral("where a.codigo=b.c_report and"),
                                   QStringLiteral("b.nombre = :NOMBRE and tipopermiso<>2"),
                                   QStringLiteral("order by a.codigo")},
                 // The user's own row only, so a report without one is listed once.
                 columnasReport("reports a leFT outer join tpermisoreport b")
                     + QStringList{QStringLiteral("on a.codigo=b.c_report and b.nombre = :NOMBRE"),
                                   QStringLiteral("where B.TIPOPERMISO = 2 or B.NOMBRE is null"),
                                   QStringLiteral("order by a.codigo")},
                 {QStringLiteral("CODIGO"), QStringLiteral("REPORTNAME"), QStringLiteral("MOSTRAR"),
                  QStringLiteral("TIPOINFORME"), QStringLiteral("C_FORMULARIO"), QStringLiteral("TIPOPERMISO")},
                 {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Mostrar"),
                  QStringLiteral("Tipo Informe"), QStringLiteral("Formulario"), QStringLiteral("Permiso")}},
          parent)
{
    LPorFormulario = new QLabel(QStringLiteral("Añade/quita los informes de los formularios\n"
                                               "donde el usuario tenga permiso"),
                                this);
    LPorFormulario->setObjectName(QStringLiteral("LPorFormulario"));
    // A flat push button serves as a two-state switch; each click flips its caption.
    LTotal = new QPushButton(kTotal, this);
    LTotal->setObjectName(QStringLiteral("LTotal"));
    LTotal->setFlat(true);
    LTotal->setAutoDefault(false);
    BPorFormulario = new QPushButton(QStringLiteral("Por Formulario"), this);
    BPorFormulario->setObjectName(QStringLiteral("BPorFormulario"));
    // Not auto-default, so Enter in the window does not press it.
    BPorFormulario->setAutoDefault(false);
    // Indexes 0 to 2 put these widgets before the footer's stretch and exit button.
    m_pie->insertWidget(0, LPorFormulario);
    m_pie->insertWidget(1, LTotal);
    m_pie->insertWidget(2, BPorFormulario);

    connect(LTotal, &QPushButton::clicked, this, &TFRPermisoReportUsuario::CambiaLeyenda);
    // This runs under runGuarded, like the base class's buttons.
    connect(BPorFormulario, &QPushButton::clicked, this, [this] { runGuarded([this] { PorFormulario(); }); });
}

bool TFRPermisoReportUsuario::IncluyeSoloLectura() const
{
    // The caption is the only record of the switch's state.
    return LTotal->text() == kTotalSoloLectura;
}

void TFRPermisoReportUsuario::CambiaLeyenda()
{
    // Total becomes Total/Solo Lectura, and the next click brings it back.
    LTotal->setText(IncluyeSoloLectura() ? kTotal : kTotalSoloLectura);
}

void TFRPermisoReportUsuario::PorFormulario()
{
    // The permissions are written first, then both grids are read again to show the result.
    TPermisos::PermisoReportsPorFormulario(connection(), NombreUsuario, IncluyeSoloLectura());
    Refresca();
}

void TFRPermisoReportUsuario::asignaCodigo(int codigo, int tipo)
{
    // The base class refreshes and repositions both grids after this call.
    TPermisos::AsignaPermisoReport(connection(), NombreUsuario, codigo, tipo);
}

void TFRPermisoReportUsuario::asignaTodos(int tipo)
{
    TPermisos::PermisoTodosReports(connection(), NombreUsuario, tipo);
}

void TFRPermisoReportUsuario::enlazaTipoPermiso(Query &q)
{
    if (Field *f = q.findField(QStringLiteral("TIPOPERMISO")))
        f->onGetText = &TPermisos::TPermisoReportTIPOPERMISOGetText;
}
