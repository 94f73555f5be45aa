/*
 * Shows the statistical listings, kept in the global data module's TImpreso table, in a dialog
 * where a column of exclusive group buttons filters the table. The buttons are built from
 * TListadosEstadisticos::Grupos(), and a read-only grid shows the filtered rows' MOSTRAR and
 * ORDEN. The toolbar actions, the grid's context-menu actions, the group buttons and the grid's
 * double click all run through runGuarded, and they mostly hand the grid's current row to
 * TListadosEstadisticos or TCatalogoImpresos. The group filter stays on the shared table while the
 * dialog lives, and the destructor removes it. Select is the entry point: it checks the user's
 * permission level before building nothing but the dialog itself.
 */
#include "forms/printing/TFRListadosEstadisticos.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "forms/printing/TCatalogoImpresos.h"
#include "forms/printing/TFMoverInforme.h"
#include "forms/printing/TFRParametrosListado.h"
#include "forms/printing/TFrDatosImpreso.h"
#include "forms/printing/TListadosEstadisticos.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
// Select asks this name first; a level of 2 under it defers to the permission of the dialog's
// parent class.
const FormularioPrograma kFormFRListadosEstadisticos("FRListadosEstadisticos");
} // namespace

namespace {

// Every table access below goes through here, so without an open company each action fails with
// RSE_SIN_EMPRESA instead of dereferencing a null module.
TDM &dmListadosEstadisticos()
{
    TDM *d = TDM::Global();
    if (!d)
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_EMPRESA")));
    return *d;
}

Table &impresos() { return dmListadosEstadisticos().TImpreso; }

} // namespace

// The first group button is checked at the end of the loop, so Grupos() must yield at least one
// group.
TFRListadosEstadisticos::TFRListadosEstadisticos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FRListadosEstadisticos"));
    setWindowTitle(QStringLiteral("Listados Estadísticos"));
    resize(700, 500);
    auto *lay = new QHBoxLayout(this);
    auto *lado = new QVBoxLayout;
    auto *grupo = new QButtonGroup(this);
    grupo->setExclusive(true);
    QString seccion;
    for (const auto &g : TListadosEstadisticos::Grupos()) {
        // A heading is added only when the section differs from the last one shown, so consecutive
        // groups of one section share a single label; an empty section adds none.
        if (!g.seccion.isEmpty() && g.seccion != seccion) {
            seccion = g.seccion;
            auto *l = new QLabel(seccion, this);
            l->setObjectName(QStringLiteral("L") + seccion);
            lado->addWidget(l);
        }
        auto *b = new QToolButton(this);
        b->setObjectName(g.nombre);
        b->setText(g.boton);
        b->setCheckable(true);
        // The group's tipoInforme rides on the button; grupoActual and ElegirGrupo read it back to
        // pick the filter.
        b->setProperty("grupo", g.tipoInforme);
        grupo->addButton(b);
        lado->addWidget(b);
        m_grupos.append(b);
        connect(b, &QToolButton::clicked, this, [this] { runGuarded([&] { FiltrarGrupo(); }); });
    }
    m_grupos.first()->setChecked(true);
    lado->addStretch();
    lay->addLayout(lado);

    auto *centro = new QVBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // The slot is captured by value, so each action keeps its own member pointer after this helper
    // returns.
    auto accion = [&](const char *nombre, const QString &texto, void (TFRListadosEstadisticos::*slot)()) {
        QAction *a = bar->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([&] { (this->*slot)(); }); });
        return a;
    };
    AcVerConsulta = accion("AcVerConsulta", QStringLiteral("Ver Consulta"), &TFRListadosEstadisticos::VerConsulta);
    accion("AcDiseno", QStringLiteral("Diseño"), &TFRListadosEstadisticos::Diseno);
    accion("AcDuplicar", QStringLiteral("Duplicar"), &TFRListadosEstadisticos::Duplicar);
    accion("AcMover", QStringLiteral("Mover"), &TFRListadosEstadisticos::Mover);
    accion("AcSubir", QStringLiteral("Subir"), &TFRListadosEstadisticos::Subir);
    accion("AcBajar", QStringLiteral("Bajar"), &TFRListadosEstadisticos::Bajar);
    accion("AcBorrar", QStringLiteral("Borrar"), &TFRListadosEstadisticos::Borrar);
    QAction *salir = bar->addAction(QStringLiteral("Salir"));
    salir->setObjectName(QStringLiteral("AcSalir"));
    salir->setShortcut(Qt::Key_Escape);
    // Salir accepts rather than rejects, and Escape is bound to it.
    connect(salir, &QAction::triggered, this, &QDialog::accept);
    centro->addWidget(bar);

    DBGListados = new DBGrid(this);
    DBGListados->setObjectName(QStringLiteral("DBGListados"));
    DBGListados->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGListados->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These actions are owned by the grid and appear as its right-click menu, because of
    // ActionsContextMenu.
    auto menu = [&](const char *nombre, const QString &texto, void (TFRListadosEstadisticos::*slot)()) {
        auto *a = new QAction(texto, DBGListados);
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([&] { (this->*slot)(); }); });
        DBGListados->addAction(a);
        return a;
    };
    menu("AcMenuVerConsulta", QStringLiteral("Ver Consulta"), &TFRListadosEstadisticos::VerConsulta);
    QAction *releer = menu("AcReleer", QStringLiteral("&Releer"), &TFRListadosEstadisticos::FiltrarGrupo);
    releer->setShortcut(Qt::Key_F5);
    menu("AcDesmarcarTodos", QStringLiteral("Desmarcar Todos"), &TFRListadosEstadisticos::DesmarcarTodos);
    menu("AcExportarXML", QStringLiteral("Exportar XML"), &TFRListadosEstadisticos::ExportarXML);
    menu("AcImportarXML", QStringLiteral("Importar XML"), &TFRListadosEstadisticos::ImportarXML);
    connect(DBGListados, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { VerConsulta(); }); });
    centro->addWidget(DBGListados);
    lay->addLayout(centro, 1);

    Table &t = impresos();
    // The table is shared and may already be open elsewhere, so it is only opened when inactive;
    // rows sort by ORDEN, then MOSTRAR.
    t.setIndexFieldNames(QStringLiteral("ORDEN;MOSTRAR"));
    if (!t.active())
        t.open();
    // The shipped listings' names in the workstation's language; a shop's own as it wrote them.
    if (Field *mostrar = t.findField(QStringLiteral("MOSTRAR")))
        mostrar->onGetText = [](Field &f, QString &text, bool mostrarTexto) {
            // Only the displayed text is translated; when text is asked for editing, the stored
            // name is kept.
            if (mostrarTexto)
                text = TIdioma::instancia().traduce(f.asString());
        };
    DBGListados->setDataSet(&t);
    DBGListados->dataModel()->setColumns({QStringLiteral("MOSTRAR"), QStringLiteral("ORDEN")});
    DBGListados->setReadOnly(true);
    // A listing's colour is the colour of its text; the row keeps the grid's background.
    DBGListados->dataModel()->cellColors = [](DataSet &d, Field &) {
        DataSetModel::CellColors colores;
        const QVariant c = d.fieldValue(QStringLiteral("COLOR"));
        // A null COLOR returns empty colours, so the grid's default text colour applies.
        if (c.isNull())
            return colores;
        // Stored as a Windows colour value: 0x00BBGGRR.
        const quint32 v = quint32(c.toLongLong());
        // Example: the stored value 0x000000FF gives red 255, green 0 and blue 0, which is red
        // text.
        colores.text = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
        return colores;
    };
    FiltrarGrupo();
    KeyFilter::install(this);
}

TFRListadosEstadisticos::~TFRListadosEstadisticos()
{
    // The global module is read directly, rather than through the throwing helper, so the
    // destructor never throws; the filter is dropped so other users of TImpreso see every row.
    if (TDM *d = TDM::Global()) {
        d->TImpreso.setFiltered(false);
        d->TImpreso.setFilter(QString());
    }
}

// Returns the tipoInforme of the checked button, or 0 when no button is checked.
int TFRListadosEstadisticos::grupoActual() const
{
    for (QToolButton *b : m_grupos)
        if (b->isChecked())
            return b->property("grupo").toInt();
    return 0;
}

// When no button matches tipoInforme, the previous button stays checked and its group is
// refiltered.
void TFRListadosEstadisticos::ElegirGrupo(int tipoInforme)
{
    for (QToolButton *b : m_grupos)
        if (b->property("grupo").toInt() == tipoInforme)
            b->setChecked(true);
    FiltrarGrupo();
}

// The filter is rebuilt from the checked group, and the table is refreshed so the grid follows;
// Ver Consulta is enabled only when the group has rows.
void TFRListadosEstadisticos::FiltrarGrupo()
{
    Table &t = impresos();
    t.setFilter(TListadosEstadisticos::FiltroGrupo(grupoActual()));
    t.setFiltered(true);
    t.refresh();
    AcVerConsulta->setEnabled(!t.isEmpty());
}

// Rows with a non-blank SEGUIMIENTO are internal and are refused with RSE_REGISTRO_INTERNO; the
// rest open the parameters dialog.
void TFRListadosEstadisticos::VerConsulta()
{
    Table &t = impresos();
    if (t.isEmpty())
        return;
    if (!t.fieldValue(QStringLiteral("SEGUIMIENTO")).toString().trimmed().isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_REGISTRO_INTERNO"), {TIdioma::instancia().traduce(QStringLiteral("informe"))}));
    TFRParametrosListado::execute(this);
}

void TFRListadosEstadisticos::Diseno()
{
    Table &t = impresos();
    if (t.isEmpty())
        return;
    // Listings of TIPOINFORME 2 first ask for confirmation with MSG_TRANSACCION_PENDIENTE;
    // answering no leaves the row untouched.
    if (t.fieldValue(QStringLiteral("TIPOINFORME")).toInt() == 2 && !TUtilMensajes::Pregunta(QStringLiteral("MSG_TRANSACCION_PENDIENTE")))
        return;
    TDM &d = dmListadosEstadisticos();
    TransactionGuard guard(d.connection().defaultTransaction());
    if (!t.isEditing())
        t.edit();
    // Edits happen inside the default transaction's guard: an accepted editor commits, while a
    // cancelled one rolls back and refreshes the table so the grid shows the stored values again.
    if (TFrDatosImpreso::Editar(t, this)) {
        guard.commit();
    } else {
        guard.rollback();
        t.refresh();
    }
}

// Copies every data field except CODIGO, which the new row leaves to the table, then names the
// copy, grants it to the current user and opens it in Diseno.
void TFRListadosEstadisticos::Duplicar()
{
    Table &t = impresos();
    if (t.isEmpty())
        return;
    TDM &d = dmListadosEstadisticos();
    QList<QPair<QString, QVariant>> valores;
    for (int i = 0; i < t.fieldCount(); ++i) {
        const Field *f = t.field(i);
        if (f->kind() == FieldKind::Data && f->fieldName() != QLatin1String("CODIGO"))
            valores.append({f->fieldName(), f->value()});
    }
    // Read before append, because after append the current row is the new, empty one.
    const QString antes = t.fieldValue(QStringLiteral("MOSTRAR")).toString();
    t.append();
    for (const auto &v : valores)
        t.setFieldValue(v.first, v.second);
    QString nombre = TIdioma::instancia().traduce(QStringLiteral("Copia de ")) + antes;
    const QString porDefecto = nombre;
    // Cancelling the prompt keeps the default name, e.g. "Copia de " + "Ventas"; both REPORTNAME
    // and MOSTRAR take at most 40 characters of it.
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Inserte el nombre del impreso")),
                                             TIdioma::instancia().traduce(QStringLiteral("Nombre")), nombre))
        nombre = porDefecto;
    t.setFieldValue(QStringLiteral("REPORTNAME"), nombre.left(40));
    t.setFieldValue(QStringLiteral("MOSTRAR"), nombre.left(40));
    t.post();
    // Permission is granted only after post, because CODIGO is read from the posted row.
    TCatalogoImpresos::PermitirAlCreador(d.connection(), t.fieldValue(QStringLiteral("CODIGO")).toInt(), d.usuario);
    Diseno();
}

void TFRListadosEstadisticos::Mover()
{
    TFMoverInforme dlg(this);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    // The target chosen in TFMoverInforme (dlg.valor) goes to TListadosEstadisticos::Mover with
    // the table.
    TListadosEstadisticos::Mover(impresos(), dlg.valor);
}

// Subir passes true and Bajar passes false to the same call, over the module's connection.
void TFRListadosEstadisticos::Subir() { TListadosEstadisticos::Intercambiar(impresos(), dmListadosEstadisticos().connection(), true); }
void TFRListadosEstadisticos::Bajar() { TListadosEstadisticos::Intercambiar(impresos(), dmListadosEstadisticos().connection(), false); }

void TFRListadosEstadisticos::Borrar()
{
    TListadosEstadisticos::Borrar(impresos());
    // Borrar may leave the group empty, so Ver Consulta is re-evaluated.
    AcVerConsulta->setEnabled(!impresos().isEmpty());
}

void TFRListadosEstadisticos::DesmarcarTodos()
{
    TListadosEstadisticos::DesmarcarTodos(dmListadosEstadisticos(), impresos());
}

void TFRListadosEstadisticos::ExportarXML()
{
    Table &t = impresos();
    if (t.isEmpty())
        return;
    QFileDialog dlg(this, QStringLiteral("Exportar XML"));
    dlg.setObjectName(QStringLiteral("SDExportarXML"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The suggested file name is the row's REPORTNAME plus ".xml".
    dlg.selectFile(t.fieldValue(QStringLiteral("REPORTNAME")).toString() + QStringLiteral(".xml"));
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString ruta = dlg.selectedFiles().first();
    // The suffix is compared without case, so "VENTAS.XML" is kept as it is, while "ventas.txt"
    // becomes "ventas.txt.xml".
    if (QFileInfo(ruta).suffix().compare(QStringLiteral("xml"), Qt::CaseInsensitive) != 0)
        ruta += QStringLiteral(".xml");
    TListadosEstadisticos::Exportar(t, ruta);
}

void TFRListadosEstadisticos::ImportarXML()
{
    QFileDialog dlg(this, QStringLiteral("Importar XML"));
    dlg.setObjectName(QStringLiteral("ODImportarXML"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    TDM &d = dmListadosEstadisticos();
    // Importar returns the CODIGO of the imported row; that code is granted to the current user,
    // and the group is refiltered so the row shows if it belongs to the checked group.
    const QVariant codigo = TListadosEstadisticos::Importar(impresos(), d.connection(), dlg.selectedFiles().first());
    TCatalogoImpresos::PermitirAlCreador(d.connection(), codigo.toInt(), d.usuario);
    FiltrarGrupo();
}

void TFRListadosEstadisticos::Select(bool)
{
    TDM &d = dmListadosEstadisticos();
    // The dialog is built before the permission check because NombreClasePadre needs the instance.
    TFRListadosEstadisticos w;
    int nivel = d.validausuario(kFormFRListadosEstadisticos.nombre());
    if (nivel == 2)
        nivel = d.validausuario(TCatalogoImpresos::NombreClasePadre(&w));
    // Only level 0 (full) and level 1 (read-only) open the dialog; any other level shows the
    // access error.
    if (nivel != 0 && nivel != 1) {
        DialogService::instance().messageBox(QStringLiteral("Error de acceso"),
                                             TIdioma::instancia().traduce(QStringLiteral("No tiene acceso a este formulario")),
                                             MsgBox::IconError);
        return;
    }
    w.PonerConsultado(nivel == 1);
    TIdioma::instancia().DiccionarioFormlario(&w);
    DialogService::instance().execDialog(w);
}

void TFRListadosEstadisticos::PonerConsultado(bool soloLectura)
{
    consultado = soloLectura;
    // Read-only permission: the listings can be run, not changed.
    for (const char *n : {"AcDiseno", "AcDuplicar", "AcMover", "AcSubir", "AcBajar", "AcBorrar", "AcDesmarcarTodos", "AcImportarXML"})
        if (QAction *a = findChild<QAction *>(QLatin1String(n)))
            a->setEnabled(!soloLectura);
}
