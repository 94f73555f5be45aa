/*
 * Builds and runs the window for one order, with its header above and its lines below. The order
 * is a sales one when the header has C_CLIENTE and a purchase one otherwise. The constructor makes
 * only the header panel; Construir lays out the fields and tools, wraps the lines' afterPost and
 * afterDelete so the header is read again, and connects the datasets' signals. Line work goes
 * through a TServicioLineasPedido on the same two datasets. The modificando flag makes the change
 * handlers skip changes the form makes itself, and Consultando switches the editing tools off.
 */
#include "documents/orders/TFRDatosPedidoCV.h"

#include "documents/notes/PrecioReposicion.h"
#include "core/TIdioma.h"

#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TTallas.h"
#include "documents/notes/NombrePorCodigo.h"
#include "documents/orders/TServicioLineasPedido.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFExportarExcel.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "masters/tariffs/TFRTarifas.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <algorithm>
#include <tuple>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets `flag` for the duration of a change the form makes itself.
struct Modificando {
    bool &flag;
    explicit Modificando(bool &f) : flag(f) { flag = true; }
    // Cleared in the destructor, so an exception thrown by the guarded change does not leave the
    // change handlers switched off for the rest of the session.
    ~Modificando() { flag = false; }
};

} // namespace

TFRDatosPedidoCV::TFRDatosPedidoCV(QWidget *owner)
    : TFRCDMasterDetail(owner)
{
    setObjectName(QStringLiteral("TFRDatosPedidoCV"));
    setWindowTitle(QStringLiteral("Datos de Pedido CV"));
    // Only the empty header panel is made here; its contents need the datasets and are built in
    // Construir.
    PCabecera = new QWidget(Panel3);
    PCabecera->setObjectName(QStringLiteral("PCabecera"));
    new QVBoxLayout(PCabecera);
    // Inserted at index 0 so the header sits above whatever Panel3 already holds. Panel3's layout
    // is taken to be a QVBoxLayout.
    qobject_cast<QVBoxLayout *>(Panel3->layout())->insertWidget(0, PCabecera);
}

TFRDatosPedidoCV::~TFRDatosPedidoCV()
{
    // The callbacks are put back only if Construir replaced them. Both wrappers capture this, so
    // leaving them on the datasets would have them call into a destroyed form.
    if (m_refrescoEnganchado && TDetail) {
        TDetail->afterPost = m_afterPostLineas;
        TDetail->afterDelete = m_afterDeleteLineas;
    }
    // The datasets outlive the form: they stop calling it.
    for (DataSet *d : {TablaDatos, TDetail})
        if (d)
            disconnect(d, nullptr, this, nullptr);
}

// Must run once, before the form is shown, since showEvent orders Tab over the columns built here.
// Steps that need a widget or panel come after the code that creates it.
void TFRDatosPedidoCV::Construir(DataSet *cabecera, DataSet *lineas, const QString &campoParte, const QString &rotuloParte,
                                 const QString &campoFecha, const QString &campoEntrega, const QString &retrasar,
                                 const QString &rotuloEntrega)
{
    TablaDatos = cabecera;
    TDetail = lineas;
    // The lines follow the header as its detail; a form opened before anything read them opens them.
    if (!lineas->active())
        lineas->open();
    // Sales or purchase is told by the header alone. The flag picks the party table, the supplier
    // field used to search articles, and whether the tariffs button shows.
    esventas = cabecera->findField(QStringLiteral("C_CLIENTE")) != nullptr;
    // The party an order is refused without at OK.
    CampoAsociacion = campoParte;
    // The service works on the same header and lines the form shows, so its changes appear in the
    // grid without a reread.
    Servicio = std::make_unique<TServicioLineasPedido>(DmRegistro(), *cabecera, *lineas);
    TDM &d = DmRegistro();
    // Short lists, read again as the form opens: a series or payment method added at another
    // workstation is offered too.
    for (DataSet *t : {static_cast<DataSet *>(&d.TSerie), static_cast<DataSet *>(&d.TFormaPago)})
        t->active() ? t->refresh() : t->open();
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    // The header in three columns, so the whole order fits a 1366x768 screen with its lines.
    PCampos = new QWidget(PCabecera);
    PCampos->setObjectName(QStringLiteral("PCampos"));
    auto *columnas = new QHBoxLayout(PCampos);
    columnas->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        auto *col = new QWidget(PCampos);
        col->setObjectName(QStringLiteral("PCampos%1").arg(i + 1));
        new QFormLayout(col);
        columnas->addWidget(col, 1, Qt::AlignTop);
        // The columns are kept for the Tab-order pass in showEvent and the spacing set further
        // down.
        m_columnas << col;
    }
    PCabecera->layout()->addWidget(PCampos);
    TConstructorCampos c1(Columna(0), TablaDatos);
    c1.layout()->addRow(c1.etiqueta(QStringLiteral("LDBECodigo"), QStringLiteral("Código")), DBECodigo);
    c1.lookup(QStringLiteral("DBLSerie"), QStringLiteral("C. Serie"), QStringLiteral("C_SERIE"), &d.TSerie, QStringLiteral("CODIGO"),
              QStringLiteral("CODIGO;DESCRIPCION"));
    // In a sales order the party's name is looked up in TCliente, otherwise in TProveedores.
    BBuscar = EditConBusqueda(Columna(0), QStringLiteral("DBEParte"), rotuloParte, campoParte, QStringLiteral("BBuscar"),
                              QStringLiteral("LRazonSocial"), esventas ? static_cast<DataSet *>(&d.TCliente) : &d.TProveedores,
                              QStringLiteral("RAZONSOCIAL"));
    connect(BBuscar, &QPushButton::clicked, this, [this] { runGuarded([this] { BBuscarClick(0); }); });
    c1.lookup(QStringLiteral("DBLFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"), &d.TFormaPago,
              QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    // The agent row exists only for headers that have a C_AGENTE field.
    if (cabecera->findField(QStringLiteral("C_AGENTE"))) {
        BBuscarAgente = EditConBusqueda(Columna(0), QStringLiteral("DBEAgente"), QStringLiteral("C. A&gente"), QStringLiteral("C_AGENTE"),
                                        QStringLiteral("BBuscarAgente"), QStringLiteral("LAgente"), &d.TAgente, QStringLiteral("NOMBRE"));
        connect(BBuscarAgente, &QPushButton::clicked, this, [this] { runGuarded([this] { BBuscarAgenteClick(); }); });
    }
    TConstructorCampos c2(Columna(1), TablaDatos);
    c2.fecha(QStringLiteral("DBEFechaPedido"), QStringLiteral("Fecha Pedido"), campoFecha);
    c2.fecha(QStringLiteral("DBEFechaEntrega"), rotuloEntrega, campoEntrega);
    c2.edit(QStringLiteral("DBEDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"));
    DBEImporte = c2.edit(QStringLiteral("DBEImporte"), QStringLiteral("Importe"), QStringLiteral("SUBTOTAL"));
    DBEImporte->setReadOnly(true);
    // The amount cannot be typed; the filter turns a click on it into a fresh read of the header
    // from the database.
    DBEImporte->installEventFilter(this);
    EditConNombre(Columna(1), QStringLiteral("DBETemporada"), QStringLiteral("Temporada"), QStringLiteral("C_TEMPORADA"),
                  QStringLiteral("LTemporada"), &d.TTemporada, QStringLiteral("DESCRIPCION"));
    TConstructorCampos c3(Columna(2), TablaDatos);
    FilaMarcas({{QStringLiteral("DBCEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO")},
                {QStringLiteral("DBCFinalizado"), QStringLiteral("Finalizado"), QStringLiteral("FINALIZADO")}});
    c3.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Obs."), QStringLiteral("OBSERVACIONES"))->setMaximumHeight(44);
    auto *botones = new QWidget(PCabecera);
    botones->setObjectName(QStringLiteral("PBotones"));
    new QHBoxLayout(botones);
    botones->layout()->setContentsMargins(0, 0, 0, 0);
    PCabecera->layout()->addWidget(botones);
    // Boton finds its panel by the name PBotones, so that panel must exist before the first call.
    // The buttons and boxes sit in the row in the order they are added.
    BtTemporada = Boton(QStringLiteral("BtTemporada"), QStringLiteral("Temporada"));
    connect(BtTemporada, &QPushButton::clicked, this, [this] { runGuarded([this] { BtTemporadaClick(); }); });
    CBForzarTemporada = new QCheckBox(QStringLiteral("Forzar Temporada"), botones);
    CBForzarTemporada->setObjectName(QStringLiteral("CBForzarTemporada"));
    // Both boxes start checked: the article search is limited to the header's season, and a pack
    // article goes straight on to the pack dialog.
    CBForzarTemporada->setChecked(true);
    botones->layout()->addWidget(CBForzarTemporada);
    CBForzarPacks = new QCheckBox(QStringLiteral("Forzar Packs"), botones);
    CBForzarPacks->setObjectName(QStringLiteral("CBForzarPacks"));
    CBForzarPacks->setChecked(true);
    botones->layout()->addWidget(CBForzarPacks);
    BitBtn1 = Boton(QStringLiteral("BitBtn1"), QStringLiteral("Tarifas"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn1Click(); }); });
    BitBtn1->setVisible(esventas);

    // The tools in rows of a grid: as many as a 1366-wide screen holds side by side.
    PHerramientas = new QWidget(PCabecera);
    PHerramientas->setObjectName(QStringLiteral("PHerramientas"));
    auto *rejilla = new QGridLayout(PHerramientas);
    rejilla->setContentsMargins(0, 0, 0, 0);
    PCabecera->layout()->addWidget(PHerramientas);
    PTotales = new QWidget(PCabecera);
    PTotales->setObjectName(QStringLiteral("PTotales"));
    new QHBoxLayout(PTotales);
    PTotales->layout()->setContentsMargins(0, 0, 0, 0);
    PCabecera->layout()->addWidget(PTotales);
    // Each action is added to the window with a window-wide shortcut where given, and gets a tool
    // button in the grid. The eight here fill the grid row by row.
    AcVerArticulo = Accion(QStringLiteral("AcVerArticulo"), QStringLiteral("Ver Artículo"), Qt::Key_F9, [this] { AcVerArticuloExecute(); });
    AcArticuloColor = Accion(QStringLiteral("AcArticuloColor"), QStringLiteral("Articulo (F6)"), Qt::Key_F6, [this] { AcArticuloColorExecute(); });
    AcBorrarLinea = Accion(QStringLiteral("AcBorrarLinea"), QStringLiteral("Borrar Linea"), {}, [this] { AcBorrarLineaExecute(); });
    AcAltaCB = Accion(QStringLiteral("AcAltaCB"), QStringLiteral("F7 - Códigos de barras"), Qt::Key_F7, [this] { AcAltaCBExecute(); });
    AcDescuento = Accion(QStringLiteral("AcDescuento"), QStringLiteral("Aplicar Dto"), {}, [this] { AcDescuentoExecute(); });
    AcMostrarPatrones = Accion(QStringLiteral("AcMostrarPatrones"), QStringLiteral("Mostrar Packs"), {}, [this] { AcMostrarPatronesExecute(); });
    AcExcel = Accion(QStringLiteral("AcExcel"), QStringLiteral("Excel"), {}, [this] { AcExcelExecute(); });
    AcCambiarSigno = Accion(QStringLiteral("AcCambiarSigno"), QStringLiteral("Cambiar Signo"), {}, [this] { AcCambiarSignoExecute(); });
    auto *ficha = new QLabel(QStringLiteral("(ver ficha artículo F9)"), PTotales);
    ficha->setObjectName(QStringLiteral("LVerFicha"));
    PTotales->layout()->addWidget(ficha);

    // The served quantities of the same lines under the lines grid, their caption beside them: it
    // follows the current line, so one line of it is enough and the lines keep the height.
    auto *servidasFila = new QWidget(PDetail);
    servidasFila->setObjectName(QStringLiteral("PServidas"));
    auto *hs = new QHBoxLayout(servidasFila);
    hs->setContentsMargins(0, 0, 0, 0);
    LServidas = new QLabel(QStringLiteral("Cantidades\r\nServidas"), servidasFila);
    LServidas->setObjectName(QStringLiteral("LServidas"));
    DBGServidas = new DBGrid(servidasFila);
    DBGServidas->setObjectName(QStringLiteral("DBGServidas"));
    DBGServidas->setDataSet(lineas);
    QStringList servidas;
    // One column per size: the size field's name with an S appended, for sizes 1 to NumeroTallas.
    for (int i = 1; i <= TTallas::NumeroTallas; ++i)
        servidas << TTallas::NombreCampoTalla(i, false) + QLatin1Char('S');
    DBGServidas->dataModel()->setColumns(servidas);
    DBGServidas->setReadOnly(true);
    DBGServidas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is header, one row, the frame on both sides and 2 pixels, so exactly one data row
    // shows. Because it shares the lines dataset, that row is the current line.
    DBGServidas->setFixedHeight(DBGServidas->horizontalHeader()->sizeHint().height() + DBGServidas->verticalHeader()->defaultSectionSize()
                                + 2 * DBGServidas->frameWidth() + 2);
    // Entering it stores the header, as entering the lines does.
    RejillaDeLineas(DBGServidas);
    hs->addWidget(LServidas);
    hs->addWidget(DBGServidas, 1);
    if (auto *l = PDetail->layout())
        l->addWidget(servidasFila);
    // What a 1366x768 screen holds: the header close-packed, so the lines show ten rows at least.
    Psumario->hide();
    for (QWidget *w : {PCabecera, static_cast<QWidget *>(PDetail)})
        if (w->layout())
            w->layout()->setContentsMargins(2, 2, 2, 2);
    for (QWidget *c : std::as_const(m_columnas))
        if (auto *f = qobject_cast<QFormLayout *>(c->layout())) {
            f->setVerticalSpacing(2);
            f->setContentsMargins(0, 0, 0, 0);
        }
    PCabecera->layout()->setSpacing(2);
    qobject_cast<QGridLayout *>(PHerramientas->layout())->setVerticalSpacing(2);
    // A line that carries a pack stands out; the focused cell keeps black text on it.
    DBGDetail->dataModel()->cellColors = [](DataSet &ds, Field &) {
        DataSetModel::CellColors c;
        const Field *patron = ds.findField(QStringLiteral("C_PATRON"));
        if (patron && !patron->isNull() && !patron->asString().trimmed().isEmpty()) {
            c.background = ColorPack;
            c.text = Qt::black;
        }
        return c;
    };
    // When TeclaLinea returns true the key is taken; when false the grid handles it as usual.
    DBGDetail->cellKey = [this](QKeyEvent *k) { return TeclaLinea(k); };
    // Only the edit button of the article column, matched without regard to case, opens the
    // article and colour chooser; the other columns' buttons do nothing here.
    connect(DBGDetail, &DBGrid::editButtonClicked, this, [this](Field *f) {
        if (f && f->fieldName().compare(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive) == 0)
            runGuarded([this] { AcArticuloColorExecute(); });
    });

    // FormCreate runs first, so the callbacks saved below are whatever is in place after it. They
    // are still called, before the header is read again.
    FormCreate();
    // After every line posted or deleted the header's amount, kept by the database, is read again.
    m_afterPostLineas = TDetail->afterPost;
    m_afterDeleteLineas = TDetail->afterDelete;
    TDetail->afterPost = [this](DataSet &d) {
        if (m_afterPostLineas)
            m_afterPostLineas(d);
        RefrescarCabecera();
    };
    TDetail->afterDelete = [this](DataSet &d) {
        if (m_afterDeleteLineas)
            m_afterDeleteLineas(d);
        RefrescarCabecera();
    };
    // Tells the destructor there are callbacks to put back.
    m_refrescoEnganchado = true;
    // One order per opening.
    repetible = false;
    // This call comes after every control is made. AcVerArticulo and AcExcel are left out, so a
    // view-only order can still show the article card and export its lines.
    SoloVer({BtTemporada, BitBtn1, BBuscar, BBuscarAgente, AcArticuloColor, AcBorrarLinea, AcAltaCB, AcDescuento,
             AcMostrarPatrones, AcCambiarSigno});
    DevolverCodigoCon(retrasar);
    // A header change may be a new party, whose defaults are then applied. A line change may be a
    // new article, which retitles the sizes and fills the line. Moving to another line retitles
    // the size columns.
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) { runGuarded([this, f] { DSPedidoCVDataChange(f); }); });
    connect(TDetail, &DataSet::recordChanged, this, [this](Field *f) { runGuarded([this, f] { DSDetalleDataChange(f); }); });
    connect(TDetail, &DataSet::currentChanged, this, [this] { runGuarded([this] { TitulaTallas(); }); });
    // The article card is there for a line that has an article.
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(TDetail, senal, this, [this] { ActualizaAccionesLinea(); });
    connect(TDetail, &DataSet::recordChanged, this, [this] { ActualizaAccionesLinea(); });
    // Titles and action state are set once for the line that is current as the form opens, before
    // any signal arrives.
    TitulaTallas();
    ActualizaAccionesLinea();
}

void TFRDatosPedidoCV::ActualizaAccionesLinea()
{
    // A line counts when the dataset is open and has rows, or is editing, which covers a row being
    // inserted into an empty set.
    const bool linea = TDetail && TDetail->active() && (!TDetail->isEmpty() || TDetail->isEditing());
    // An article code of only spaces trims to empty and leaves the card disabled.
    const bool articulo = linea && !TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty();
    AcVerArticulo->setEnabled(articulo);
}

// The boxes share one row, added to the third column as a spanning form row with a stretch after
// them to keep them on the left.
QList<DBCheckBox *> TFRDatosPedidoCV::FilaMarcas(const QList<std::array<QString, 3>> &marcas)
{
    auto *fila = new QWidget(Columna(2));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    QList<DBCheckBox *> r;
    for (const auto &[nombre, texto, campo] : marcas) {
        auto *c = new DBCheckBox(fila);
        c->setObjectName(nombre);
        c->setText(texto);
        c->bind(TablaDatos, campo);
        h->addWidget(c);
        r << c;
    }
    h->addStretch(1);
    qobject_cast<QFormLayout *>(Columna(2)->layout())->addRow(fila);
    return r;
}

void TFRDatosPedidoCV::ColumnasLineasPedido(const QList<ColumnasLineas::Columna> &columnas)
{
    // The grid's columns are set from the list given first; only after that are the typed columns
    // marked below.
    ColumnasLineas::Aplica(*DBGDetail, columnas, {QStringLiteral("C_ARTICULO")});
    // What a line is typed with: its article, warehouse, colour, description, the quantity of each
    // size, its price and discount. The total quantity is the sizes' sum, the amount and the VAT
    // follow from them, and the pack columns are the pack action's: a key typed there is refused
    // with the reason, never taken and then thrown away.
    QStringList editables{QStringLiteral("C_ARTICULO"), QStringLiteral("C_ALMACEN"), QStringLiteral("C_COLOR"), QStringLiteral("color"),
                          QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"), QStringLiteral("DESCUENTO")};
    for (int i = 1; i <= TTallas::NumeroTallas; ++i)
        editables << TTallas::NombreCampoTalla(i, false);
    // Every column not in this list is refused in the grid.
    DBGDetail->dataModel()->setColumnasEditables(editables);
    // The columns have just been rebuilt, so the size titles are put back for the current article.
    TitulaTallas();
}

bool TFRDatosPedidoCV::TeclaLinea(QKeyEvent *k)
{
    // "X" in a size column jumps to the price: the quantities of a line are typed, then its price.
    Field *f = DBGDetail->selectedField();
    // Plain typed text only: a key with no text, or with Ctrl or Alt held, goes on to the grid.
    if (!f || k->text().isEmpty() || k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // The test is on any column whose field name begins with T. Any other key, or X elsewhere, is
    // left to the grid.
    if (k->text().compare(QStringLiteral("x"), Qt::CaseInsensitive) != 0 || !f->fieldName().startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return false;
    const int precio = DBGDetail->dataModel()->columnOf(QStringLiteral("PRECIO"));
    // Without a price column X is typed normally.
    if (precio < 0)
        return false;
    // With no current cell the row is -1, and qMax turns it into row 0.
    DBGDetail->setCurrentIndex(DBGDetail->model()->index(qMax(0, DBGDetail->currentIndex().row()), precio));
    return true;
}

// The code edit is capped at 90 pixels and the name beside it takes the rest of the row. The
// caption is the edit's buddy, so its mnemonic focuses the code.
DBNombreCodigo *TFRDatosPedidoCV::EditConNombre(QWidget *pagina, const QString &nombre, const QString &rotulo, const QString &campo,
                                           const QString &nombreEtiqueta, DataSet *tabla, const QString &campoNombre)
{
    auto *fila = new QWidget(pagina);
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    auto *e = new DBEdit(fila);
    e->setObjectName(nombre);
    e->bind(TablaDatos, campo);
    e->setMaximumWidth(90);
    h->addWidget(e);
    DBNombreCodigo *n = NombreDeCodigo(fila, nombreEtiqueta, campo, tabla, campoNombre);
    h->addWidget(n, 1);
    auto *l = new QLabel(rotulo, pagina);
    l->setObjectName(QStringLiteral("L") + nombre);
    l->setBuddy(e);
    qobject_cast<QFormLayout *>(pagina->layout())->addRow(l, fila);
    return n;
}

DBNombreCodigo *TFRDatosPedidoCV::NombreDeCodigo(QWidget *padre, const QString &nombre, const QString &campo, DataSet *tabla,
                                                const QString &campoNombre)
{
    // The name always follows a field of the header, never of the lines.
    return NombrePorCodigo(padre, nombre, TablaDatos, campo, tabla, campoNombre);
}

QPushButton *TFRDatosPedidoCV::EditConBusqueda(QWidget *pagina, const QString &nombre, const QString &rotulo, const QString &campo,
                                              const QString &nombreBoton, const QString &nombreEtiqueta, DataSet *tabla,
                                              const QString &campoNombre)
{
    auto *fila = new QWidget(pagina);
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    auto *e = new DBEdit(fila);
    e->setObjectName(nombre);
    e->bind(TablaDatos, campo);
    auto *b = new QPushButton(QStringLiteral("..."), fila);
    b->setObjectName(nombreBoton);
    // Tab skips the "..." button, so Tab moves from one field to the next.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMaximumWidth(30);
    if (!nombreEtiqueta.isEmpty()) {
        e->setMaximumWidth(90);
        h->addWidget(e);
        h->addWidget(b);
        h->addWidget(NombreDeCodigo(fila, nombreEtiqueta, campo, tabla, campoNombre), 1);
    } else {
        h->addWidget(e, 1);
        h->addWidget(b);
    }
    auto *l = new QLabel(rotulo, pagina);
    l->setObjectName(QStringLiteral("L") + nombre);
    l->setBuddy(e);
    qobject_cast<QFormLayout *>(pagina->layout())->addRow(l, fila);
    return b;
}

bool TFRDatosPedidoCV::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBEImporte && e->type() == QEvent::MouseButtonRelease)
        runGuarded([this] { DBEdit6Click(); });
    return TFRCDMasterDetail::eventFilter(o, e);
}

void TFRDatosPedidoCV::showEvent(QShowEvent *e)
{
    // Done on the first show only, once Construir has built every field; later shows keep the
    // order already set.
    if (!m_ordenColumnas) {
        m_ordenColumnas = true;
        // Each field by its column and its row there; within a row, as Tab walked it.
        struct Sitio {
            int columna, fila, orden;
            QWidget *w;
        };
        QList<Sitio> sitios;
        int orden = 0;
        // Walks the focus chain from the form round to itself; the counter keeps each widget's
        // place in the chain before sorting.
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain(), ++orden) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            for (int c = 0; c < m_columnas.size(); ++c) {
                auto *form = qobject_cast<QFormLayout *>(m_columnas[c]->layout());
                if (!form || !m_columnas[c]->isAncestorOf(w))
                    continue;
                // The widget of the column's row that holds it; a part of a field (a date's
                // editor) goes with its field.
                QWidget *fila = w;
                bool parte = false;
                while (fila->parentWidget() != m_columnas[c]) {
                    fila = fila->parentWidget();
                    // A widget with a Tab-taking ancestor inside the column is part of that field,
                    // such as a date's editor, and is left where its field puts it.
                    parte = parte || (fila->focusPolicy() & Qt::TabFocus);
                }
                if (parte)
                    continue;
                int r = -1;
                QFormLayout::ItemRole papel;
                // A field placed with addRow alone is found in the spanning role; its row number
                // is all the sort needs.
                form->getWidgetPosition(fila, &r, &papel);
                sitios << Sitio{c, r, orden, w};
            }
        }
        // Sorted by column, then form row, then chain position. Tab goes down column 0 to its last
        // row before column 1, and widgets outside the columns keep their places.
        std::stable_sort(sitios.begin(), sitios.end(), [](const Sitio &a, const Sitio &b) {
            return std::tie(a.columna, a.fila, a.orden) < std::tie(b.columna, b.fila, b.orden);
        });
        for (qsizetype i = 1; i < sitios.size(); ++i)
            QWidget::setTabOrder(sitios[i - 1].w, sitios[i].w);
    }
    TFRCDMasterDetail::showEvent(e);
}

void TFRDatosPedidoCV::SoloVer(std::initializer_list<QObject *> controles)
{
    // Nothing changes unless the form is view-only.
    if (!Consultando)
        return;
    for (QObject *c : controles) {
        // Disabling an action also blocks its shortcut and greys its tool button. An entry that is
        // neither an action nor a widget, or is null, is passed over.
        if (auto *a = qobject_cast<QAction *>(c))
            a->setEnabled(false);
        else if (auto *w = qobject_cast<QWidget *>(c))
            w->setEnabled(false);
    }
}

QPushButton *TFRDatosPedidoCV::Boton(const QString &nombre, const QString &texto)
{
    auto *panel = PCabecera->findChild<QWidget *>(QStringLiteral("PBotones"));
    auto *b = new QPushButton(texto, panel);
    b->setObjectName(nombre);
    panel->layout()->addWidget(b);
    return b;
}

QAction *TFRDatosPedidoCV::Accion(const QString &nombre, const QString &texto, const QKeySequence &tecla, std::function<void()> f)
{
    auto *a = new QAction(texto, this);
    a->setObjectName(nombre);
    if (!tecla.isEmpty()) {
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a);
    connect(a, &QAction::triggered, this, [this, f] { runGuarded(f); });
    auto *b = new QToolButton(PHerramientas);
    // The tool button's name is B plus the action's name without its first two letters: AcExcel
    // gives BExcel.
    b->setObjectName(QStringLiteral("B") + nombre.mid(2));
    b->setDefaultAction(a);
    auto *rejilla = qobject_cast<QGridLayout *>(PHerramientas->layout());
    const int n = rejilla->count();
    // Button n goes to row n / HerramientasPorFila, column n % HerramientasPorFila, so rows fill
    // left to right before a new one starts.
    rejilla->addWidget(b, n / HerramientasPorFila, n % HerramientasPorFila);
    return a;
}

void TFRDatosPedidoCV::ColorTecleado(const QString &tecleado)
{
    const QString t = tecleado.trimmed();
    // Blank input, or a view-only order, leaves the line as it is.
    if (t.isEmpty() || Consultando)
        return;
    if (TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_COLOR_SIN_ARTICULO")));
    bool numero = false;
    // Any text that parses as an integer is taken as a code: "007" looks up code 7, and a number
    // that is not a code is an error, not a search by name.
    const int codigo = t.toInt(&numero);
    Connection &c = DmRegistro().connection();
    // By its code, or by its name as the list shows it; read by key, bound.
    const QVariant color = numero ? c.selectValue(QStringLiteral("SELECT CODIGO FROM TCOLOR WHERE CODIGO = ?"), {codigo})
                                  : c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TCOLOR WHERE UPPER(DESCRIPCION) = UPPER(?)"), {t});
    // Nothing is written when no colour matches; the error carries the text as typed.
    if (color.isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TPV_COLOR_NO_EXISTE"), {t}));
    // The line is put into edit if needed, so a typed colour always lands in the current line.
    if (!TDetail->isEditing())
        TDetail->edit();
    TDetail->fieldByName(QStringLiteral("C_COLOR"))->setAsInteger(color.toInt());
}

void TFRDatosPedidoCV::RefrescarCabecera()
{
    // A header not stored yet has no amount to read back; one being edited is posted by the read
    // and goes back to edit.
    if (!TablaDatos->active() || TablaDatos->isEmpty() || TablaDatos->state() == DataSetState::Insert)
        return;
    const bool editando = TablaDatos->isEditing();
    TablaDatos->refreshRecord();
    // A view-only order is left browsing after the read.
    if (editando && !Consultando)
        TablaDatos->edit();
}

void TFRDatosPedidoCV::GrabaYEditaCabecera()
{
    // A header that is browsing is left as it is. An edited one is stored, so the service and
    // dialogs see it in the database, then reopened for editing.
    if (TablaDatos->isEditing()) {
        TablaDatos->post();
        TablaDatos->edit();
    }
}

void TFRDatosPedidoCV::AsignaPacksLineas()
{
    if (Consultando)
        return;
    // The header is stored first and reopened afterwards only if it was being edited.
    const bool editando = TablaDatos->isEditing();
    if (editando)
        TablaDatos->post();
    DmRegistro().AsignaPacks(*TDetail);
    if (editando)
        TablaDatos->edit();
}

void TFRDatosPedidoCV::QuitaPatronLinea()
{
    if (Consultando)
        return;
    Servicio->QuitaPatron();
}

void TFRDatosPedidoCV::TitulaTallas()
{
    if (!TDetail || !TDetail->active())
        return;
    // An empty set with no row being inserted has no article, so the names are blank.
    const QString articulo = TDetail->isEmpty() && !TDetail->isEditing()
                                 ? QString()
                                 : TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    const QString nombres = articulo.isEmpty() ? QString() : DmRegistro().Tallas.NombreTallas(articulo);
    TTallas::NombraTallaColumnasGrid(*DBGDetail, nombres, false);
    const QStringList titulos = TTallas::NombresTallas(nombres);
    // Only as many served-quantity headers as there are titles are set, up to NumeroTallas.
    for (int i = 0; i < TTallas::NumeroTallas && i < titulos.size(); ++i)
        DBGServidas->dataModel()->setHeaderData(i, Qt::Horizontal, titulos[i]);
}

double TFRDatosPedidoCV::PrecioTarifa()
{
    return Servicio->PrecioTarifa();
}

void TFRDatosPedidoCV::NuevoClienteProveedor()
{
    Servicio->NuevoClienteProveedor();
}

void TFRDatosPedidoCV::NuevoArticuloLinea()
{
    // The service's result decides the warning.
    if (Servicio->NuevoArticuloLinea())
        TUtilMensajes::Aviso(QStringLiteral("WRN_REGISTRO_BAJA"));
}

void TFRDatosPedidoCV::DSPedidoCVDataChange(Field *campo)
{
    // Reacts only while the header is edited and the change did not come from the form.
    if (!campo || modificando || !TablaDatos->isEditing())
        return;
    const QString n = campo->fieldName();
    if (n == QLatin1String("C_CLIENTE") || n == QLatin1String("C_PROVEEDOR")) {
        // Set while the party's defaults are applied, so the header changes they make do not run
        // this again.
        Modificando m(modificando);
        NuevoClienteProveedor();
    }
}

void TFRDatosPedidoCV::DSDetalleDataChange(Field *campo)
{
    // A null field means the whole record changed, which also retitles the sizes.
    if (!campo || campo->fieldName() == QLatin1String("C_ARTICULO"))
        TitulaTallas();
    if (!campo || modificando || campo->fieldName() != QLatin1String("C_ARTICULO") || !TDetail->isEditing())
        return;
    // Clearing the article does nothing more than retitle.
    if (campo->asString().trimmed().isEmpty())
        return;
    // Set so the line changes NuevoArticuloLinea makes do not fill the line a second time.
    Modificando m(modificando);
    NuevoArticuloLinea();
}

bool TFRDatosPedidoCV::EligeTemporada()
{
    const QVariant v = GestionTemporadas(this, true);
    // A cancelled chooser returns false and leaves the header untouched.
    if (!v.isValid() || v.isNull())
        return false;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->fieldByName(QStringLiteral("C_TEMPORADA"))->setValue(v);
    return true;
}

void TFRDatosPedidoCV::BtTemporadaClick()
{
    if (Consultando)
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    // The header is stored before the season is changed, so a new order already exists.
    GrabaYEditaCabecera();
    if (!TablaDatos->fieldValue(QStringLiteral("C_TEMPORADA")).isNull())
        EligeTemporada();
    focusNextChild();
}

void TFRDatosPedidoCV::BBuscarClick(int)
{
    BuscaCliente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_CLIENTE")));
    // Focus moves on to the next field after the search, as if Tab had been pressed.
    focusNextChild();
}

void TFRDatosPedidoCV::BBuscarAgenteClick()
{
    BuscaAgente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_AGENTE")));
    focusNextChild();
}

void TFRDatosPedidoCV::DBEdit6Click()
{
    // A new header is not stored yet: nothing to read back.
    if (TablaDatos->state() == DataSetState::Insert || TablaDatos->isEmpty())
        return;
    const bool editando = TablaDatos->isEditing();
    if (editando)
        TablaDatos->post();
    TablaDatos->refreshRecord();
    if (editando)
        TablaDatos->edit();
}

void TFRDatosPedidoCV::AcVerArticuloExecute()
{
    // With no lines the code is empty and the error below is raised with an empty code.
    const QString codigo = TDetail->isEmpty() ? QString() : TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    Table &a = DmRegistro().TArticulo;
    if (!a.active())
        a.open();
    if (codigo.isEmpty() || !a.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {codigo}));
    // The article record is left in edit for the card dialog, which opens modal on it.
    a.edit();
    TFRCDatosArticulo f(this);
    DialogService::instance().execDialog(f);
}

void TFRDatosPedidoCV::AcArticuloColorExecute()
{
    if (Consultando)
        return;
    GrabaYEditaCabecera();
    const QVariant temporada = TablaDatos->fieldValue(QStringLiteral("C_TEMPORADA"));
    // -1 means no season filter: used when the box is unchecked or the header has no season.
    const int filtroTemporada = CBForzarTemporada->isChecked() && !temporada.isNull() ? temporada.toInt() : -1;
    // A sales order searches by C_PROVEEDORPEDIDOVENTA, a purchase order by C_PROVEEDOR; a null
    // supplier becomes -1.
    const QVariant proveedor = TablaDatos->fieldValue(esventas ? QStringLiteral("C_PROVEEDORPEDIDOVENTA") : QStringLiteral("C_PROVEEDOR"));
    BuscaArticulo(this, Consultando, nullptr, proveedor.isNull() ? -1 : proveedor.toInt(), filtroTemporada);
    // The article comes from TArticulo's current record after the search.
    const QString articulo = DmRegistro().TArticulo.fieldValue(QStringLiteral("CODIGO")).toString();
    {
        // In its own block, so the chooser is destroyed before the pack dialog can open.
        TFrArticuloColor f(this, articulo, TDetail, filtroTemporada);
        if (DialogService::instance().execDialog(f) != QDialog::Accepted)
            return;
    }
    // Only an accepted choice gets here; a pack article is followed by the pack dialog when Forzar
    // Packs is checked.
    if (DmRegistro().TArticulo.fieldValue(QStringLiteral("PATRON")).toInt() == 1 && CBForzarPacks->isChecked())
        AcMostrarPatronesExecute();
}

void TFRDatosPedidoCV::AcBorrarLineaExecute()
{
    if (Consultando || TDetail->isEmpty())
        return;
    if (TDetail->isEditing())
        TDetail->cancel();
    // Checked again because cancelling an insert into an empty set leaves no row to delete.
    if (!TDetail->isEmpty())
        TDetail->deleteRecord();
}

void TFRDatosPedidoCV::AcAltaCBExecute()
{
    if (Consultando)
        return;
    GrabaYEditaCabecera();
    // A pending line is discarded, so the dialog works on stored lines only.
    if (TDetail->isEditing())
        TDetail->cancel();
    TFrAltaCB::Ejecutar(TDetail);
    // Reread so the lines the dialog stored appear in the grid.
    TDetail->refresh();
}

void TFRDatosPedidoCV::AcDescuentoExecute()
{
    if (Consultando)
        return;
    const double dto = TFrInsertaCantidad::Ejecutar(QStringLiteral("Descuento:"), 2, 999, 0);
    Servicio->AplicaDescuento(dto);
}

void TFRDatosPedidoCV::AcMostrarPatronesExecute()
{
    if (Consultando || TDetail->isEmpty())
        return;
    // Checked before the list is shown, on the current line's article, which is also the query's
    // ART parameter.
    Servicio->CompruebaArticuloPatron();
    const QVariant patron = TFrConsultaCDS::CreateFromQuery(
        QStringLiteral("Patrones del artículo"), TServicioLineasPedido::ConsultaPatrones(), QStringLiteral("CODIGO"),
        {{QStringLiteral("ART"), TDetail->fieldValue(QStringLiteral("C_ARTICULO"))}});
    const int n = int(TFrInsertaCantidad::Ejecutar(QStringLiteral("Cantidad"), 0, 999, 1));
    // Set so the line changes made while the pack is applied do not run the article defaults.
    Modificando m(modificando);
    Servicio->AplicaPatron(patron.toString(), n);
}

void TFRDatosPedidoCV::AcExcelExecute()
{
    // There is no Consultando check, so a view-only order can export too.
    TFExportarExcel::Select(TDetail);
}

void TFRDatosPedidoCV::AcCambiarSignoExecute()
{
    if (Consultando)
        return;
    DmRegistro().cambiarSigno(*TDetail);
}

void TFRDatosPedidoCV::BitBtn1Click()
{
    if (Consultando || TDetail->isEmpty() || TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().isEmpty())
        return;
    TFRTarifas t(this, &DmRegistro());
    t.SeleccionTarifas = true;
    t.FieldC_Articulo = TDetail->fieldByName(QStringLiteral("C_ARTICULO"));
    TDM &d = DmRegistro();
    const QVariant cliente = TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"));
    // The customer's tariff is preset only when the customer has one; otherwise the dialog opens
    // with its own.
    if (!cliente.isNull() && d.TCliente.lookup(QStringLiteral("CODIGO"), cliente, QStringLiteral("NTARIFA")).isValid())
        t.setTarifa(d.TCliente.lookup(QStringLiteral("CODIGO"), cliente, QStringLiteral("NTARIFA")));
    t.AbrirTarifas();
    // -1 means no price was picked, so the line keeps its price even when the dialog is accepted.
    if (DialogService::instance().execDialog(t) == QDialog::Accepted && t.PrecioSeleccionado != -1) {
        if (!TDetail->isEditing())
            TDetail->edit();
        TDetail->fieldByName(QStringLiteral("PRECIO"))->setAsFloat(t.PrecioSeleccionado);
    }
}

void TFRDatosPedidoCV::MuestraUltimosPrecios(Query &q)
{
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    // One bound read: the article table need not be open for it.
    if (articulo.isEmpty()
        || DmRegistro().connection().selectValue(QStringLiteral("SELECT 1 FROM TARTICULO WHERE CODIGO = ?"), {articulo}).isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    // The service's sales flag picks both the date field and the party field used as parameters.
    const bool ventas = Servicio->esventas();
    // Closed before its parameters are set and reopened after, so the window shows rows for this
    // article and party.
    q.close();
    PrecioReposicion::Parametros(q, TablaDatos->fieldValue(ventas ? QStringLiteral("FECHAPEDIDOVENTA") : QStringLiteral("FECHAPEDIDOCOMPRA")),
                                 TablaDatos->fieldValue(ventas ? QStringLiteral("C_CLIENTE") : QStringLiteral("C_PROVEEDOR")), articulo);
    q.open();
    TFRConsulta::CreateFromDataset(QStringLiteral("Últimos Precios "), q);
}

void TFRDatosPedidoCV::ConPedidoGrabado(const std::function<bool()> &abre)
{
    // The line is stored first, then the header, so whatever abre runs sees both in the database.
    if (TDetail->isEditing())
        TDetail->post();
    const bool editando = TablaDatos->isEditing();
    if (editando)
        TablaDatos->post();
    // The header is read again only when abre returns true. The lines are refreshed either way.
    if (abre())
        TablaDatos->refreshRecord();
    if (editando)
        TablaDatos->edit();
    TDetail->refresh();
}
