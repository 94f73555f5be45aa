/*
 * Builds and opens the main data module of a fiscal year. The constructor names every table and
 * query and binds master-detail links, error handlers and permissions. It also inserts the
 * workstation's invoice filter and the visible-season conditions into the query text, but opens
 * nothing. inicializarDB then checks the connection, asks for the user, registers the program's
 * forms, opens the main tables, validates the invoice filter and runs the jobs registered with
 * AlAbrirEjercicio. A process-wide pointer and a static job registry are shared with other code,
 * and the progress hooks Tarea and Paso are set only while inicializarDB runs.
 */
#include "data/TDM.h"
#include "data/TextosMotor.h"
#include "data/NombresCampo.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilDatos.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "platform/db/DbError.h"
#include "platform/db/OutsideSql.h"
#include "platform/db/Statement.h"
#include "data/PasswordHash.h"
#include "data/TDMDB.h"
#include "data/TFRAccesoUsuario.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProgressWindow.h"
#include "platform/ui/QvApplication.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// The current module for the whole process. SetGlobal sets it together with the global
// permissions, and the destructor clears each only while it still points at this module.
TDM *g_dm = nullptr;

using nombrescampo::kCodigo;

// One table entry: the component, its object name and the database table it reads.
struct DefTabla {
    Table *t;
    const char *nombre;
    const char *tabla;
};

} // namespace

// Null until SetGlobal is called with a module, and again after that module is destroyed.
TDM *TDM::Global()
{
    return g_dm;
}

// Passing null also clears the global permissions, so both globals always move together.
void TDM::SetGlobal(TDM *dm)
{
    g_dm = dm;
    TPermisos::SetGlobal(dm ? &dm->Permisos : nullptr);
}

namespace {
// Shared by every module but copied into PedirNumero in the constructor. A module built before
// setPedirNumeroDefecto keeps whatever was stored then, possibly an empty function.
std::function<bool(const QString &, int, double, double &)> &pedirNumeroDefecto()
{
    static std::function<bool(const QString &, int, double, double &)> f;
    return f;
}
} // namespace

void TDM::setPedirNumeroDefecto(std::function<bool(const QString &, int, double, double &)> f)
{
    pedirNumeroDefecto() = std::move(f);
}

TDM::TDM(TDMDB &dmdb, const TLocalConfig *config) : TDMPadre(dmdb), m_config(config)
{
    // DMCreate: the event list, the tariff names, then the tables and their handlers.
    Log.CDSLog().open();
    IniciarTarifas();
    preparaTablas();
    preparaConsultas();
    preparaEventos();
    preparaBorrado();
    preparaTPV();
    // After this module's own hooks on these tables, so both sets stay bound.
    TPermisos::EnlazaCampos(&TUsuario, &TPermiso, &TPermisoReport, &TFormulario);
    Permisos.setConfig(config);
    // The check uses the configuration given to this module, which may be null, rather than the
    // global one.
    PruebaSuperUsuario = [this](const QString &u, const QString &p) { return TPermisos::EsSuperUsuario(u, p, m_config); };
    PedirNumero = pedirNumeroDefecto();
}

TDM::~TDM()
{
    // Only a module that installed the global exception filter and before-action hook removes
    // them, so no callback reaches a destroyed module and another module's hooks are left alone.
    if (m_vigilando) {
        DialogService::setExceptionFilter(nullptr);
        QvApplication::setBeforeUserAction(nullptr);
    }
    if (g_dm == this)
        g_dm = nullptr;
    if (TPermisos::Global() == &Permisos)
        TPermisos::SetGlobal(nullptr);
}

// Prefers the configuration passed to the constructor, then the global one. With neither loaded it
// raises instead of returning a dangling reference.
const TLocalConfig &TDM::config() const
{
    const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
    if (!c)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PUESTO_SIN_CARGAR")));
    return *c;
}

// Chains handlers instead of replacing them: the handler already set runs first, then extra.
// Calling this with f and then g makes an open run the original handler, then f, then g. Assigning
// afterOpen directly afterwards discards the whole chain.
void TDM::trasAbrir(DataSet &d, std::function<void(DataSet &)> extra)
{
    DataSet::Event previo = d.afterOpen;
    d.afterOpen = [previo, extra](DataSet &ds) {
        if (previo)
            previo(ds);
        extra(ds);
    };
}

// Every table in the list reports post, delete and edit errors through the module's general
// handlers. Two components may read the same table, such as TARTICULOALMACEN and TACABADO, with
// different settings.
void TDM::preparaTablas()
{
    const DefTabla defs[] = {
        {&TAlmacen, "TAlmacen", "TALMACEN"},
        {&TArticuloBuscar, "TArticuloBuscar", "TARTICULO"},
        {&TFamilia, "TFamilia", "TFAMILIA"},
        {&TAgente, "TAgente", "TAGENTE"},
        {&TZona, "TZona", "TZONA"},
        {&TTipoMovimiento, "TTipoMovimiento", "TTIPOMOVIMIENTO"},
        {&TTransformaciones, "TTransformaciones", "TMOVIMIENTO"},
        {&TDtMovimiento, "TDtMovimiento", "TDETALLEMOVIMIENTO"},
        {&TImpreso, "TImpreso", "REPORTS"},
        {&TDocPago, "TDocPago", "TDOCPAGO"},
        {&TPago, "TPago", "TPAGO"},
        {&TMovAlmacen, "TMovAlmacen", "TMOVIMIENTOALMACEN"},
        {&TColor, "TColor", "TCOLOR"},
        {&TTalla, "TTalla", "TTALLA"},
        {&TTemporada, "TTemporada", "TACABADO"},
        {&TPedidoVenta, "TPedidoVenta", "TPEDIDOVENTA"},
        {&TPedidoCompra, "TPedidoCompra", "TPEDIDOCOMPRA"},
        {&TDtPedidoVenta, "TDtPedidoVenta", "TDETALLEPEDIDOVENTA"},
        {&TDtPedidoCompra, "TDtPedidoCompra", "TDETALLEPEDIDOCOMPRA"},
        {&TEmpresaEjercicio, "TEmpresaEjercicio", "TEMPRESA_EJERCICIO"},
        {&TPresupuesto, "TPresupuesto", "TPRESUPUESTO"},
        {&TDtPresupuesto, "TDtPresupuesto", "TDETALLEPRESUPUESTO"},
        {&TDtPartida, "TDtPartida", "TDETALLEPARTIDA"},
        {&TAgenteCompra, "TAgenteCompra", "TCENTROPESAJE"},
        {&TSeccion, "TSeccion", "TSECCION"},
        {&TProceso, "TProceso", "TPROCESO"},
        {&TDtProceso, "TDtProceso", "TDETALLEPROCESO"},
        {&TRegularizacion, "TRegularizacion", "TREGULARIZACION"},
        {&TArticuloAlmacen, "TArticuloAlmacen", "TARTICULOALMACEN"},
        {&TArticuloAlmacenTodos, "TArticuloAlmacenTodos", "TARTICULOALMACEN"},
        {&TPermiso, "TPermiso", "TPERMISO"},
        {&TFormulario, "TFormulario", "TFORMULARIO"},
        {&TPermisoReport, "TPermisoReport", "TPERMISOREPORT"},
        {&TAgenteCliente, "TAgenteCliente", "TAGENTECLIENTE"},
        {&TArticuloCliente, "TArticuloCliente", "TARTICULOCLIENTE"},
        {&TPromocionPuntos, "TPromocionPuntos", "TPROMOCIONPUNTOS"},
        {&TRiesgo, "TRiesgo", "TRIESGO"},
        {&TBIC, "TBIC", "TBIC"},
        {&TTempEtiqueta, "TTempEtiqueta", "TTEMPETIQUETA"},
        {&TPatron, "TPatron", "TPATRON"},
        {&TArticuloPatron, "TArticuloPatron", "TARTICULOPATRON"},
        {&TRestoPatron, "TRestoPatron", "TRESTOPATRON"},
        {&TTemporadaFiltro, "TTemporadaFiltro", "TACABADO"},
        {&TImg, "TImg", "TIMG"},
        {&TDelegacion, "TDelegacion", "TDELEGACION"},
        {&TCodigoBarras, "TCodigoBarras", "TCODIGOBARRAS"},
        {&TTipoFormaPagoTicket, "TTipoFormaPagoTicket", "TTIPOFORMAPAGOTICKET"},
        {&TUsuario, "TUsuario", "TUSUARIO"},
        {&TTicket, "TTicket", "TTICKET"},
        {&TDtTicket, "TDtTicket", "TDETALLETICKET"},
        {&TCaja, "TCaja", "TCAJA"},
        {&TCierre, "TCierre", "TCIERRE"},
        {&TMovimientosCaja, "TMovimientosCaja", "TMOVIMIENTOSCAJA"},
    };
    // Object names are set here, so code that finds components by name only works after the
    // constructor.
    for (const DefTabla &d : defs) {
        d.t->setObjectName(QString::fromLatin1(d.nombre));
        d.t->setTableName(QString::fromLatin1(d.tabla));
        d.t->onPostError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralPostError(ds, e, a); };
        d.t->onDeleteError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralDeleteError(ds, e, a); };
        d.t->onEditError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralEditError(ds, e, a); };
    }

    // Each line table follows its header: the current header row is the line's own document.
    auto detalle = [](Table &lineas, Table &cabecera, const char *campo, const char *orden) {
        lineas.setMasterSource(&cabecera);
        lineas.setMasterFields(kCodigo);
        lineas.setDetailFields(QString::fromLatin1(campo));
        if (orden)
            lineas.setIndexFieldNames(QString::fromLatin1(orden));
    };
    detalle(TDtPedidoVenta, TPedidoVenta, "C_PEDIDOVENTA", "C_PEDIDOVENTA;ORDEN;CODIGO");
    detalle(TDtPedidoCompra, TPedidoCompra, "C_PEDIDOCOMPRA", "C_PEDIDOCOMPRA;ORDEN;CODIGO");
    detalle(TDtPresupuesto, TPresupuesto, "C_PRESUPUESTO", "C_PRESUPUESTO;ORDEN;CODIGO");
    // Partidas follow the same budget header as its lines but are ordered only by CODIGO.
    detalle(TDtPartida, TPresupuesto, "C_PRESUPUESTO", "CODIGO");
    detalle(TDtMovimiento, TTransformaciones, "C_MOVIMIENTO", "CODIGO");
    detalle(TDtProceso, TProceso, "C_PROCESO", "CODIGO");
    detalle(TDtTicket, TTicket, "C_TICKET", "C_TICKET;CODIGO");
    detalle(TAgenteCliente, TCliente, "C_CLIENTE", "C_CLIENTE");
    detalle(TRiesgo, TCliente, "C_CLIENTE", "C_CLIENTE;FECHAINICIAL");
    detalle(TArticuloPatron, TArticulo, "C_ARTICULO", nullptr);
    detalle(TArticuloAlmacen, TArticulo, "C_ARTICULO", nullptr);

    // Only visible seasons are offered.
    TTemporada.setFilter(QStringLiteral("VISIBLE = 1"));
    TTemporada.setFiltered(true);
}

// The SQL is kept as a list of lines so that filters can be inserted as separate lines just before
// ORDER BY. The "WHERE 1=1" line lets every inserted condition begin with AND. QConsulta starts
// with no text.
void TDM::preparaConsultas()
{
    struct DefConsulta {
        Query *q;
        const char *nombre;
        QStringList sql;
    };
    const QList<DefConsulta> defs = {
        // Alias A: the default base filter of the workstation settings names the invoice "a".
        {&QFacturas, "QFacturas",
         {QStringLiteral("SELECT A.* FROM TFACTURA A"), QStringLiteral("WHERE 1=1"),
          QStringLiteral("ORDER BY A.C_SERIE, A.NUMEROFACTURA")}},
        {&QPedidos, "QPedidos",
         {QStringLiteral("SELECT P.* FROM TPEDIDOVENTA P"), QStringLiteral("WHERE 1=1"),
          QStringLiteral("ORDER BY P.CODIGO")}},
        {&QPedidosCompra, "QPedidosCompra",
         {QStringLiteral("SELECT P.* FROM TPEDIDOCOMPRA P"), QStringLiteral("WHERE 1=1"),
          QStringLiteral("ORDER BY P.CODIGO")}},
        {&QArticulos, "QArticulos",
         {QStringLiteral("SELECT A.* FROM TARTICULO A"), QStringLiteral("WHERE 1=1"),
          QStringLiteral("ORDER BY A.CODIGO")}},
        {&QProvincia, "QProvincia", {QStringLiteral("SELECT * FROM TPROVINCIA")}},
        {&QCierre, "QCierre", {QStringLiteral("SELECT * FROM TCIERRE"), QStringLiteral("WHERE 1=1"),
                               QStringLiteral("ORDER BY CODIGO")}},
        {&QTickets, "QTickets", {QStringLiteral("SELECT * FROM TTICKET"), QStringLiteral("WHERE 1=1"),
                                 QStringLiteral("ORDER BY CODIGO")}},
        {&QTemporada, "QTemporada", {QStringLiteral("SELECT * FROM TACABADO WHERE VISIBLE = 1")}},
        {&QDtFormaPagoCierre, "QDtFormaPagoCierre",
         {QStringLiteral("SELECT * FROM TTIPOFORMAPAGOTICKET")}},
        {&QConsulta, "QConsulta", {}},
        {&QVerTickets, "QVerTickets",
         {QStringLiteral("SELECT B.CODIGO, B.NUMEROTICKET, B.C_SERIE, B.FECHAHORA, A.C_ARTICULO, A.DESCRIPCION, "
                         "A.CANTIDAD, A.SUBTOTAL, C.DESCRIPCION COLOR"),
          QStringLiteral("FROM TTICKET B JOIN TDETALLETICKET A ON A.C_TICKET = B.CODIGO"),
          QStringLiteral("JOIN TCOLOR C ON C.CODIGO = A.C_COLOR"), QStringLiteral("WHERE B.C_CLIENTE = :C_CLIENTE"),
          QStringLiteral("ORDER BY B.C_SERIE, B.NUMEROTICKET")}},
        {&QDesgloseIvaTicket, "QDesgloseIvaTicket",
         {QStringLiteral("SELECT C.IVA, f_redondear(SUM(A.SUBTOTAL/(1+c.iva/100)),2)TOTAL, "
                         "sum(A.SUBTOTAL)-f_redondear(SUM(A.SUBTOTAL/(1+c.iva/100)),2)TOTALIVA"),
          QStringLiteral("FROM TDETALLETICKET A, TARTICULO B, TIVA C"), QStringLiteral("WHERE A.C_ARTICULO = B.CODIGO"),
          QStringLiteral("AND B.C_IVA = C.CODIGO"), QStringLiteral("AND A.C_TICKET = :c_ticket"),
          QStringLiteral("GROUP BY C.IVA")}},
        {&QVentasPorFamiliaCierre, "QVentasPorFamiliaCierre",
         {QStringLiteral("SELECT D.CODIGO, D.DESCRIPCION, SUM(B.CANTIDAD) CANTIDAD, SUM(B.SUBTOTAL) IMPORTE"),
          QStringLiteral("FROM TDETALLEticket B LEFT OUTER JOIN TARTICULO C ON B.C_ARTICULO = C.CODIGO "),
          QStringLiteral("LEFT OUTER JOIN TFAMILIA D ON C.C_FAMILIA = D.CODIGO"),
          QStringLiteral("WHERE B.C_TICKET IN (SELECT CODIGO FROM TTICKET"), QStringLiteral("  WHERE C_CIERRE = :codigo)"),
          QStringLiteral("GROUP BY D.CODIGO, D.DESCRIPCION")}},
    };
    for (const DefConsulta &d : defs) {
        d.q->setObjectName(QString::fromLatin1(d.nombre));
        d.q->setSql(d.sql);
    }
    // Invoices read through a read-only transaction of their own, which PreparaFiltroFacturas also
    // uses.
    QFacturas.setTransaction(&m_soloLecturaFacturas);

    // The base invoice filter of the workstation, and only visible seasons in orders and articles.
    const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
    // The filter is recorded only when a line was really inserted, that is when an ORDER BY line
    // was found past the first one. PreparaFiltroFacturas can then remove exactly that line.
    if (c && c->filtroBase()) {
        const QString filtro = c->FiltroBaseFactura();
        if (!filtro.trimmed().isEmpty()) {
            const qsizetype antes = QFacturas.sql().size();
            InsertaAntesOrderBy(QFacturas.sql(), filtro);
            if (QFacturas.sql().size() > antes)
                m_filtroFacturas = filtro;
        }
    }
    // The same condition goes into both order lists, and orders with no season stay visible.
    const QString lineaPedidos = QStringLiteral(
        "AND (C_TEMPORADA IN (SELECT CODIGO FROM TACABADO WHERE VISIBLE = 1)OR (C_TEMPORADA IS NULL))");
    InsertaAntesOrderBy(QPedidos.sql(), lineaPedidos);
    InsertaAntesOrderBy(QPedidosCompra.sql(), lineaPedidos);
    InsertaAntesOrderBy(QArticulos.sql(), QStringLiteral(
        "AND (C_ACABADO IN (SELECT CODIGO FROM TACABADO WHERE VISIBLE = 1) OR C_ACABADO IS NULL)"));
    // Keeps the article SQL after the visible-season line has been added.
    ConsultaArticulos = QArticulos.sql();
}

// Returns the index of the last line containing ORDER BY in any letter case. For {"SELECT ...",
// "WHERE 1=1", "ORDER BY X"} it gives 2. With no such line it gives 0, which is the same result as
// ORDER BY on the first line.
int TDM::LineaOrderBy(const QStringList &strings)
{
    int linea = 0;
    for (int i = 0; i < strings.size(); ++i)
        if (strings.at(i).toUpper().contains(QLatin1String("ORDER BY")))
            linea = i;
    return linea;
}

// Index 0 inserts nothing, so single-line queries such as QProvincia are left as they are. With
// ORDER BY at 2 the new line takes index 2 and ORDER BY moves to 3.
void TDM::InsertaAntesOrderBy(QStringList &sql, const QString &linea)
{
    const int i = LineaOrderBy(sql);
    if (i > 0)
        sql.insert(i, linea);
}

// Listed in opening order. OpenTables opens them one by one and stops at the first failure.
QList<DataSet *> TDM::TablasPrincipales()
{
    return {&TFormaPago, &TIva, &TBanco, &TSerie, &TAlmacen, &TArticuloBuscar, &TArticulo, &TFamilia, &TCliente,
            &TAlbaran, &TDtAlbaran, &TFactura, &TCobro, &TRecibo, &TDivisa, &TDiaNoNatural, &TDtFormaPago,
            &TProveedores, &TPedido, &TDtPedido, &TFacturaProveedor, &TListado, &TAgente, &TZona,
            &TTipoMovimiento, &TTransformaciones, &TDtMovimiento, &TImpreso, &TDocPago, &TPago, &TMovAlmacen,
            &TColor, &TTalla, &TTemporada, &TPedidoVenta, &TPedidoCompra, &TDtPedidoVenta, &TDtPedidoCompra,
            &TEmpresaEjercicio, &TPresupuesto, &TDtPresupuesto, &TAgenteCompra, &TSeccion, &TProceso, &TDtProceso,
            &TRegularizacion, &TArticuloAlmacen, &TPermiso, &TFormulario, &TPermisoReport, &TAgenteCliente,
            &TPromocionPuntos, &TRiesgo, &TBIC, &TTempEtiqueta, &TPatron, &TArticuloPatron, &TRestoPatron,
            &TTemporadaFiltro, &TImg, &TDelegacion, &TCodigoBarras, &TTipoFormaPagoTicket};
}

// ---- start-up and login ----

void TDM::inicializarDB()
{
    std::unique_ptr<ProgressWindow> splash;
    // The window is created only under a widget application, so console runs go without it. Tarea
    // and Paso then do nothing.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        splash = std::make_unique<ProgressWindow>(QStringLiteral("Abriendo..."));
        splash->show();
        Fsplash = splash.get();
    }
    Tarea = [this](const QString &titulo, int pasos) {
        if (Fsplash) {
            Fsplash->setText(titulo);
            Fsplash->setRange(0, pasos);
            Fsplash->setValue(0);
        }
    };
    Paso = [this] {
        if (Fsplash)
            Fsplash->step();
    };
    // Whatever happens, the progress window goes with this call.
    struct Fin {
        // Declared after splash, so it is destroyed first: Fsplash is cleared before the window is
        // deleted, on success and on any exception.
        TDM *dm;
        ~Fin()
        {
            dm->Tarea = nullptr;
            dm->Paso = nullptr;
            dm->Fsplash = nullptr;
        }
    } fin{this};

    // Five steps, two taken before the connection check and the rest filled at once when it
    // succeeds.
    Tarea(QStringLiteral("Abriendo la base de datos"), 5);
    Paso();
    Paso();
    dmdb().CompruebaConexion();
    if (Fsplash)
        Fsplash->setValue(5);
    // The database is open: its progress goes before the log-in asks, and comes back for the tables.
    if (Fsplash)
        Fsplash->hide();
    // Cancelling raises SilentAbort and three refusals raise DataSetError. Either way the tables
    // are not opened.
    CompruebaUsuario();
    if (Fsplash)
        Fsplash->show();
    // Forms the program gained since the year was created get their permission rows now.
    try {
        // A failure here is only logged and start-up goes on without the new permission rows.
        TPermisos::AltaFormulariosPrograma(connection());
    } catch (const std::exception &e) {
        TUtilFicheros::log(QStringLiteral("No se pudieron dar de alta los formularios del programa: ")
                           + QString::fromUtf8(e.what()));
    }
    OpenTables(TablasPrincipales());
    // Field conventions for the closing and ticket queries, left closed for their users.
    TUtilDatos::PreparaTablas({&QCierre, &QTickets, &QTemporada, &QDtFormaPagoCierre}, false);
    // Its false result is not checked here: it has already warned and fallen back to the
    // unfiltered invoices.
    PreparaFiltroFacturas();
    // Jobs run in the order of their names. A job raising a standard exception is logged under its
    // name and the others still run.
    for (auto it = trabajosAlAbrir().cbegin(); it != trabajosAlAbrir().cend(); ++it) {
        try {
            it.value()(*this);
        } catch (const std::exception &) {
            TUtilFicheros::log(it.key() + QStringLiteral(": ") + DialogService::exceptionText(std::current_exception()));
        }
    }
}

// One registry for the whole process, so a job registered once runs for every module that opens a
// year.
QMap<QString, std::function<void(TDM &)>> &TDM::trabajosAlAbrir()
{
    static QMap<QString, std::function<void(TDM &)>> m;
    return m;
}

// Registering the same name again replaces that job; an empty function removes it.
void TDM::AlAbrirEjercicio(const QString &nombre, std::function<void(TDM &)> trabajo)
{
    if (trabajo)
        trabajosAlAbrir().insert(nombre, std::move(trabajo));
    else
        trabajosAlAbrir().remove(nombre);
}

// Returns true with no filter or a valid one. Preparing the statement and closing it without
// running checks the SQL at no cost. On a DbError the filter line is removed and forgotten, so
// later calls return true. Other exceptions propagate.
bool TDM::PreparaFiltroFacturas()
{
    if (m_filtroFacturas.isEmpty())
        return true;
    try {
        // The setting is SQL by design, so it is outside input: it may narrow the list, never
        // write (the list reads in a read-only transaction) nor move a counter (which a read-only
        // transaction would still allow).
        const QString motivo = OutsideSql::conditionRefusal(connection(), m_filtroFacturas);
        // A non-empty reason is raised as a DbError so that it takes the same fallback as an
        // engine error.
        if (!motivo.isEmpty())
            throw DbError(motivo);
        Statement st(connection(), &m_soloLecturaFacturas);
        st.prepare(QFacturas.sqlText());
        st.close();
        return true;
    } catch (const DbError &e) {
        // The invoices stay usable with their design text; the administrator learns which
        // setting to correct.
        QFacturas.close();
        QFacturas.sql().removeAll(m_filtroFacturas);
        TUtilMensajes::Aviso(TIdioma::instancia().TraduceFormat(QStringLiteral("WRN_FILTROFACTURAS"),
                                                                {m_filtroFacturas, TextosMotor::TextoError(e)}),
                             TUtilMensajes::IconoAviso);
        m_filtroFacturas.clear();
        return false;
    }
}

// The step count is one more than the tables. Tables already open are neither reopened nor
// translated again, but still advance the progress. The first failure raises "Table error" with
// the table name, or the object name for non-tables, in place of the engine's text.
void TDM::OpenTables(const QList<DataSet *> &T)
{
    if (Tarea)
        Tarea(QStringLiteral("Abriendo Tablas"), int(T.size()) + 1);
    for (DataSet *d : T) {
        if (!d->active()) {
            try {
                d->open();
                d->first();
            } catch (const std::exception &) {
                const auto *t = qobject_cast<Table *>(d);
                throw DataSetError(QStringLiteral("Table error %1").arg(t ? t->tableName() : d->objectName()));
            }
            // A workstation in another language sees the field labels in it.
            if (TIdioma::instancia().VerificaIdioma())
                TIdioma::instancia().DiccionarioDataSet(*d);
        }
        if (Paso)
            Paso();
    }
}

bool TDM::UsuarioValido(const QString &nombre, const QString &clave)
{
    if (!TUsuario.active())
        TUsuario.open();
    // Refreshed before each check so users added since the table opened are found.
    TUsuario.refresh();
    // Names compare exactly (case and whole value); the password only through its salted hash.
    for (TUsuario.first(); !TUsuario.eof(); TUsuario.next()) {
        if (TUsuario[QStringLiteral("NOMBRE")].asString() == nombre
            && PasswordHash::verify(clave, TUsuario[QStringLiteral("CLAVE")].asString()))
            return true;
    }
    return false;
}

// Gives up to three attempts. After the first refusal the warning says 2 attempts remain, after
// the second 1, and the third raises. A super-user login does not move TUsuario to a user row; its
// rights are granted outright below.
bool TDM::CompruebaUsuario()
{
    if (!TUsuario.active())
        TUsuario.open();
    TFRAccesoUsuario dialogo;
    bool aceptado = false;
    bool superUsuario = false;
    QString nombre, clave;
    constexpr int kIntentos = 3;
    for (int intento = 0; intento < kIntentos && !aceptado; ++intento) {
        // Each attempt starts from the workstation's remembered name and password.
        const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
        dialogo.ENombre->setText(c ? c->MiUsuarioLocal() : QString());
        dialogo.EPassword->setText(c ? c->MiPasswordLocal() : QString());
        const int resultado = DialogService::instance().execDialog(dialogo);
        // Cancel, Escape or the close box: nobody logs in and the caller keeps what it had.
        if (resultado != QDialog::Accepted)
            throw SilentAbort();
        nombre = dialogo.ENombre->text();
        clave = dialogo.EPassword->text();
        if (UsuarioValido(nombre, clave)) {
            aceptado = true;
        } else if (PruebaSuperUsuario && PruebaSuperUsuario(nombre, clave)) {
            aceptado = true;
            superUsuario = true;
        } else if (intento + 1 < kIntentos) {
            // The last refusal is the error below; the earlier ones are told at once.
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_ACCESO_NO_VALIDO"), {kIntentos - intento - 1});
        }
    }
    // The user logged in so far stays until another one is accepted.
    if (aceptado) {
        usuario = nombre;
        password = clave;
    }
    if (!aceptado) {
        password.clear();
        // A refused login also disconnects the fiscal year and forgets the stored password.
        dmdb().DesconectarEjercicio();
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_USUARIO_ACCESO_NO_VALIDO")));
    }

    Log.setUsuario(usuario);
    // The audit row records the login under the upper-cased name, cut to 20 characters, with the
    // company alias and year as description. A failed audit insert does not stop the login.
    InsertaLog(QStringLiteral("Acceso Usuario"), usuario.toUpper().left(20), 0, 0, 0, QDateTime::currentDateTime(),
               QString(), DatosEmpresa.AliasEmpresa + QStringLiteral(" - ") + DatosEmpresa.DescripcionEjercicio, 0, 0,
               0, 0);
    // With no global constants object only this module's fields are updated.
    TConstantes *k = TConstantes::Global();
    if (!superUsuario) {
        // The name is taken from the matched row rather than from what was typed, along with the
        // stored password hash.
        usuario = TUsuario[QStringLiteral("NOMBRE")].asString();
        if (k) {
            k->setUsuarioLocal(usuario);
            k->setClaveLocal(TUsuario[QStringLiteral("CLAVE")].asString());
        }
    }
    // A right is granted only when its column holds exactly 1; a super user gets both.
    EditarImpresos = superUsuario || TUsuario[QStringLiteral("EDITARIMPRESOS")].asInteger() == 1;
    AccesoPropiedades = superUsuario || TUsuario[QStringLiteral("ACCESOPROPIEDADES")].asInteger() == 1;
    if (k) {
        k->setEditarImpresos(EditarImpresos);
        k->setAccesoPropiedades(AccesoPropiedades);
    }
    return true;
}
