#include "data/TDM.h"

#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "core/TUtilDatos.h"
#include "core/TUtilMensajes.h"
#include "data/PasswordHash.h"
#include "data/TDMDB.h"
#include "data/TFRAccesoUsuario.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPalette>
#include <QSettings>
#include <QThread>

namespace {

TDM *g_dm = nullptr;

const QString kCodigo = QStringLiteral("CODIGO");

struct DefTabla {
    Table *t;
    const char *nombre;
    const char *tabla;
};

} // namespace

TDM *TDM::Global()
{
    return g_dm;
}

void TDM::SetGlobal(TDM *dm)
{
    g_dm = dm;
    TPermisos::SetGlobal(dm ? &dm->Permisos : nullptr);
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
    PruebaSuperUsuario = &TPermisos::EsSuperUsuario;
}

TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
    if (TPermisos::Global() == &Permisos)
        TPermisos::SetGlobal(nullptr);
}

const TLocalConfig &TDM::config() const
{
    const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
    if (!c)
        throw DataSetError(QStringLiteral("No se ha cargado la configuración del puesto"));
    return *c;
}

void TDM::trasAbrir(DataSet &d, std::function<void(DataSet &)> extra)
{
    DataSet::Event previo = d.afterOpen;
    d.afterOpen = [previo, extra](DataSet &ds) {
        if (previo)
            previo(ds);
        extra(ds);
    };
}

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
    detalle(TDtPedidoVenta, TPedidoVenta, "C_PEDIDOVENTA", "CODIGO");
    detalle(TDtPedidoCompra, TPedidoCompra, "C_PEDIDOCOMPRA", "CODIGO");
    detalle(TDtPresupuesto, TPresupuesto, "C_PRESUPUESTO", "CODIGO");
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

void TDM::preparaConsultas()
{
    struct DefConsulta {
        Query *q;
        const char *nombre;
        QStringList sql;
    };
    const QList<DefConsulta> defs = {
        {&QFacturas, "QFacturas",
         {QStringLiteral("SELECT F.* FROM TFACTURA F"), QStringLiteral("WHERE 1=1"),
          QStringLiteral("ORDER BY F.C_SERIE, F.NUMEROFACTURA")}},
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
    };
    for (const DefConsulta &d : defs) {
        d.q->setObjectName(QString::fromLatin1(d.nombre));
        d.q->setSql(d.sql);
    }

    // The base invoice filter of the workstation, and only visible seasons in orders and articles.
    const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
    if (c && c->filtroBase()) {
        const QString filtro = c->FiltroBaseFactura();
        if (!filtro.trimmed().isEmpty())
            InsertaAntesOrderBy(QFacturas.sql(), filtro);
    }
    const QString lineaPedidos = QStringLiteral(
        "AND (C_TEMPORADA IN (SELECT CODIGO FROM TACABADO WHERE VISIBLE = 1)OR (C_TEMPORADA IS NULL))");
    InsertaAntesOrderBy(QPedidos.sql(), lineaPedidos);
    InsertaAntesOrderBy(QPedidosCompra.sql(), lineaPedidos);
    InsertaAntesOrderBy(QArticulos.sql(), QStringLiteral(
        "AND (C_ACABADO IN (SELECT CODIGO FROM TACABADO WHERE VISIBLE = 1) OR C_ACABADO IS NULL)"));
    ConsultaArticulos = QArticulos.sql();
}

int TDM::LineaOrderBy(const QStringList &strings)
{
    int linea = 0;
    for (int i = 0; i < strings.size(); ++i)
        if (strings.at(i).toUpper().contains(QLatin1String("ORDER BY")))
            linea = i;
    return linea;
}

void TDM::InsertaAntesOrderBy(QStringList &sql, const QString &linea)
{
    const int i = LineaOrderBy(sql);
    if (i > 0)
        sql.insert(i, linea);
}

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
        TDM *dm;
        ~Fin()
        {
            dm->Tarea = nullptr;
            dm->Paso = nullptr;
            dm->Fsplash = nullptr;
        }
    } fin{this};

    Tarea(QStringLiteral("Abriendo Database"), 5);
    Paso();
    Paso();
    dmdb().CompruebaConexion();
    if (Fsplash)
        Fsplash->setValue(5);
    CompruebaUsuario();
    OpenTables(TablasPrincipales());
    // Field conventions for the closing and ticket queries, left closed for their users.
    TUtilDatos::PreparaTablas({&QCierre, &QTickets, &QTemporada, &QDtFormaPagoCierre}, false);
}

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
        }
        if (Paso)
            Paso();
    }
}

bool TDM::UsuarioValido(const QString &nombre, const QString &clave)
{
    if (!TUsuario.active())
        TUsuario.open();
    TUsuario.refresh();
    // Names compare exactly (case and whole value); the password only through its salted hash.
    for (TUsuario.first(); !TUsuario.eof(); TUsuario.next()) {
        if (TUsuario[QStringLiteral("NOMBRE")].asString() == nombre
            && PasswordHash::verify(clave, TUsuario[QStringLiteral("CLAVE")].asString()))
            return true;
    }
    return false;
}

bool TDM::CompruebaUsuario()
{
    if (!TUsuario.active())
        TUsuario.open();
    TFRAccesoUsuario dialogo;
    bool aceptado = false;
    bool superUsuario = false;
    for (int intento = 0; intento < 3 && !aceptado; ++intento) {
        // Each attempt starts from the workstation's remembered name and password.
        const TLocalConfig *c = m_config ? m_config : TLocalConfig::Global();
        dialogo.ENombre->setText(c ? c->MiUsuarioLocal() : QString());
        dialogo.EPassword->setText(c ? c->MiPasswordLocal() : QString());
        const int resultado = DialogService::instance().execDialog(dialogo);
        // A cancelled dialog logs nobody in, whatever its boxes hold.
        if (resultado != QDialog::Accepted)
            break;
        usuario = dialogo.ENombre->text();
        password = dialogo.EPassword->text();
        if (UsuarioValido(usuario, password)) {
            aceptado = true;
        } else if (PruebaSuperUsuario && PruebaSuperUsuario(usuario, password)) {
            aceptado = true;
            superUsuario = true;
        }
    }
    if (!aceptado) {
        password.clear();
        dmdb().DesconectarEjercicio();
        throw DataSetError(QStringLiteral("Error de usuario. Los datos de acceso no son válidos"));
    }

    Log.setUsuario(usuario);
    InsertaLog(QStringLiteral("Acceso Usuario"), usuario.toUpper().left(20), 0, 0, 0, QDateTime::currentDateTime(),
               QString(), DatosEmpresa.NombreEmpresa + QStringLiteral(" - ") + DatosEmpresa.DescripcionEjercicio, 0, 0,
               0, 0);
    TConstantes *k = TConstantes::Global();
    if (!superUsuario) {
        usuario = TUsuario[QStringLiteral("NOMBRE")].asString();
        if (k) {
            k->setUsuarioLocal(usuario);
            k->setClaveLocal(TUsuario[QStringLiteral("CLAVE")].asString());
        }
    }
    EditarImpresos = superUsuario || TUsuario[QStringLiteral("EDITARIMPRESOS")].asInteger() == 1;
    AccesoPropiedades = superUsuario || TUsuario[QStringLiteral("ACCESOPROPIEDADES")].asInteger() == 1;
    if (k) {
        k->setEditarImpresos(EditarImpresos);
        k->setAccesoPropiedades(AccesoPropiedades);
    }
    return true;
}

// ---- document utilities ----

void TDM::IniciarTarifas()
{
    Starifas = {QStringLiteral("Tarifa 1"), QStringLiteral("Tarifa 2"), QStringLiteral("Tarifa 3"),
                QStringLiteral("Tarifa 4")};
}

QString TDM::LeerNombreTarifa(int numero) const
{
    if (numero < 1 || numero > Starifas.size())
        throw DataSetError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(numero - 1));
    return Starifas.at(numero - 1);
}

QString TDM::ProvinciaCorrespondiente(const QString &CPostal, Field *CampoProvincia)
{
    QString resultado;
    if (!QProvincia.active())
        QProvincia.open();
    if (CPostal.size() > 2) {
        bool ok = false;
        const int codigo = CPostal.left(2).toInt(&ok);
        if (ok && QProvincia.locate(kCodigo, codigo)) {
            resultado = QProvincia[QStringLiteral("PROVINCIA")].asString();
            if (CampoProvincia)
                CampoProvincia->setValue(resultado);
        }
    }
    return resultado;
}

quint16 TDM::CPostalCorrespondiente(const QString &NombreProvincia)
{
    if (!QProvincia.active())
        QProvincia.open();
    if (QProvincia.locate(QStringLiteral("PROVINCIA"), NombreProvincia, CaseInsensitive | PartialKey))
        return quint16(QProvincia[kCodigo].asInteger());
    return 0;
}

double TDM::UnidadesPorCaja(const QString &c_articulo)
{
    if (!TArticulo.active())
        TArticulo.open();
    if (!TArticulo.locate(kCodigo, c_articulo))
        throw DataSetError(QStringLiteral("No se puede localozar el artículo \"%1\"").arg(c_articulo));
    return TArticulo[QStringLiteral("UNIDADESPORCAJA")].asFloat();
}

namespace {
std::unique_ptr<QSettings> registro(const QString &fichero)
{
    if (!fichero.isEmpty())
        return std::make_unique<QSettings>(fichero, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Arvelo"),
                                       QStringLiteral("QV40"));
}
} // namespace

QString TDM::LeerResponsablePresupuesto() const
{
    return registro(FicheroRegistro)->value(QStringLiteral("ResponsablePresupuesto")).toString();
}

void TDM::GuardarResponsablePresupuesto(const QString &valor) const
{
    registro(FicheroRegistro)->setValue(QStringLiteral("ResponsablePresupuesto"), valor);
}

QString TDM::LeerResponsableTransformacion() const
{
    return registro(FicheroRegistro)->value(QStringLiteral("ResponsableTransformacion")).toString();
}

void TDM::GuardarResponsableTransformacion(const QString &valor) const
{
    registro(FicheroRegistro)->setValue(QStringLiteral("ResponsableTransformacion"), valor);
}

QColor TDM::colorSegunSerie(const QString &c_serie)
{
    if (c_serie == QLatin1String("P"))
        return QColor(0, 128, 0);
    if (c_serie == QLatin1String("N"))
        return QColor(255, 0, 0);
    return QApplication::palette().color(QPalette::Base);
}

bool TDM::CanOrderBy(const Field &f)
{
    return !f.isCalculated() && !f.isLookup() && f.dataType() != FieldType::Blob && f.dataType() != FieldType::Memo;
}

void TDM::cambiarSigno(DataSet &d)
{
    if (d.isEditing())
        d.post();
    d.disableControls();
    try {
        for (d.first(); !d.eof(); d.next()) {
            d.edit();
            for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
                Field &f = d[TTallas::NombreCampoTalla(i, false)];
                if (!f.isNull())
                    f.setAsFloat(-f.asFloat());
            }
            d.post();
        }
    } catch (...) {
        d.enableControls();
        throw;
    }
    d.enableControls();
}

void TDM::AsignaPacks(DataSet &ds)
{
    if (ds.isEditing())
        ds.post();
    if (!TArticulo.active())
        TArticulo.open();
    if (!TPatron.active())
        TPatron.open();
    for (ds.first(); !ds.eof(); ds.next()) {
        if (!TArticulo.locate(kCodigo, ds[QStringLiteral("C_ARTICULO")].value()))
            throw DataSetError(QStringLiteral("No se encuentra el artículo"));
        if (!ds[QStringLiteral("C_PATRON")].isNull() || TArticulo[QStringLiteral("PATRON")].asInteger() != 1)
            continue;
        int cantidades[TTallas::NumeroTallas];
        int total = 0, factor = 0;
        for (int i = 0; i < TTallas::NumeroTallas; ++i) {
            cantidades[i] = ds[TTallas::NombreCampoTalla(i + 1, false)].asInteger();
            total += cantidades[i];
            if (cantidades[i] != 0 && (factor == 0 || cantidades[i] < factor))
                factor = cantidades[i];
        }
        if (factor == 0)
            continue;
        // The patterns of the article, in their order.
        Query patrones(connection());
        patrones.sql() << QStringLiteral("SELECT P.* FROM TARTICULOPATRON AP JOIN TPATRON P ON P.CODIGO = AP.C_PATRON")
                       << QStringLiteral("WHERE AP.C_ARTICULO = :ART");
        patrones.setParam(QStringLiteral("ART"), ds[QStringLiteral("C_ARTICULO")].value());
        patrones.open();
        for (patrones.first(); !patrones.eof(); patrones.next()) {
            int suma = 0;
            bool encaja = true;
            for (int i = 0; i < TTallas::NumeroTallas && encaja; ++i) {
                const int p = patrones[TTallas::NombreCampoTalla(i + 1, false)].asInteger();
                const int q = cantidades[i];
                suma += p;
                if (p == 0)
                    encaja = q == 0;
                else
                    encaja = q != 0 && q % p == 0 && q / p == factor;
            }
            if (encaja && suma == total / factor) {
                ds.edit();
                ds[QStringLiteral("C_PATRON")].setValue(patrones[kCodigo].value());
                ds[QStringLiteral("CANTIDADPATRON")].setAsInteger(factor);
                ds.post();
                break;
            }
        }
    }
}

StoredProc &TDM::procedimiento(const QString &nombre)
{
    SPGeneral.setStoredProcName(nombre);
    SPGeneral.clearParams();
    return SPGeneral;
}

int TDM::CopiarPresupuesto()
{
    StoredProc &sp = procedimiento(QStringLiteral("PDUPLICAPRESUPUESTO"));
    sp.setParam(QStringLiteral("PARC_PRESUPUESTO"), TPresupuesto[kCodigo].value());
    sp.execProc();
    return sp.param(QStringLiteral("RC_PRESUPUESTO")).toInt();
}

int TDM::CrearAlbaranIncompleto(int C_albaran, bool Completar, const QString &NuevaSerie)
{
    if (!TSerie.active())
        TSerie.open();
    TSerie.refresh();
    if (!TSerie.locate(kCodigo, NuevaSerie))
        throw DataSetError(QStringLiteral("No se encuentra la serie de albaranes \"%1\"").arg(NuevaSerie));
    StoredProc &sp = procedimiento(QStringLiteral("PCREARALBARANINCOMPLETO"));
    sp.setParam(QStringLiteral("PARC_ALBARAN"), C_albaran);
    sp.setParam(QStringLiteral("PARCREAPEDIDO"), Completar ? 1 : 0);
    sp.setParam(QStringLiteral("PARC_NUEVASERIE"), NuevaSerie);
    sp.execProc();
    return sp.param(QStringLiteral("C_NUEVOALBARAN")).toInt();
}

int TDM::TransformacionPlantilla(int CodigoProceso, double factor)
{
    if (!TProceso.active())
        TProceso.open();
    if ((TProceso.isEmpty() || TProceso[kCodigo].asInteger() != CodigoProceso)
        && !TProceso.locate(kCodigo, CodigoProceso))
        throw DataSetError(QStringLiteral("No se puede encontrar el proceso (plantilla \"%1\"").arg(CodigoProceso));
    StoredProc &sp = procedimiento(QStringLiteral("PCREAMOVIMIENTOPROCESO"));
    sp.setParam(QStringLiteral("PARC_PROCESO"), TProceso[kCodigo].value());
    sp.setParam(QStringLiteral("PARREFERENCIA"), TProceso[QStringLiteral("C_TIPOMOVIMIENTO")].asString()
                                                     + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    sp.setParam(QStringLiteral("PARFECHA"), QDateTime::currentDateTime());
    sp.setParam(QStringLiteral("PARRESPONSABLE"), QString());
    sp.setParam(QStringLiteral("PARANOTACIONES"), QString());
    sp.setParam(QStringLiteral("PARFACTOR"), factor);
    sp.execProc();
    const int movimiento = sp.param(QStringLiteral("C_MOVIMIENTO")).toInt();
    if (!TTransformaciones.active())
        TTransformaciones.open();
    TTransformaciones.refresh();
    if (!TTransformaciones.locate(kCodigo, movimiento))
        throw DataSetError(QStringLiteral(
            "La transformación no se realizó correctamente: \"No se encuentra el codigo de movimiento recien creado\""));
    return movimiento;
}

void TDM::ConfeccionAuto()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral(
            "Genera Automáticamente confecciones en función del stock. ¿Desea continar?")))
        return;
    procedimiento(QStringLiteral("PCONFECCIONAUTOMATICA")).execProc();
    TUtilMensajes::Aviso(QStringLiteral("WRN_CONFECCION_REALIZADA"));
}

void TDM::CalculoRiesgo(int c_cliente)
{
    if (!TCliente.active())
        TCliente.open();
    if (!TCliente.locate(kCodigo, c_cliente))
        return;
    Field *caucion = TCliente.findField(QStringLiteral("CREDITOYCAUCION"));
    if (!caucion || caucion->asInteger() == 0 || TCliente[QStringLiteral("RIESGO")].asFloat() == 0)
        return;
    StoredProc &sp = procedimiento(QStringLiteral("PCALCULORIESGO"));
    sp.setParam(QStringLiteral("PARC_CLIENTE"), c_cliente);
    sp.execProc();
    const double riesgo = sp.param(QStringLiteral("RRIESGO")).toDouble();
    const double albaranes = sp.param(QStringLiteral("RCONSUMIDOALBARANES")).toDouble();
    const double recibos = sp.param(QStringLiteral("RCONSUMIDORECIBOS")).toDouble();
    const double consumido = sp.param(QStringLiteral("RRIESGOCONSUMIDO")).toDouble();
    if (riesgo >= consumido)
        return;
    if (MostrarRiesgo) {
        MostrarRiesgo(riesgo, albaranes, recibos, consumido, consumido - riesgo);
        return;
    }
    DialogService::instance().messageBox(
        QStringLiteral("Riego del cliente sobrepasado"),
        QStringLiteral("RIESGO CONCEDIDO: %1\nCONSUMIDO ALBARANES: %2\nCONSUMIDO RECIBOS: %3\nTOTAL CONSUMIDO: %4\n"
                       "SOBREPASADO: %5")
            .arg(riesgo)
            .arg(albaranes)
            .arg(recibos)
            .arg(consumido)
            .arg(consumido - riesgo),
        MsgBox::Ok | MsgBox::IconWarning);
}

void TDM::PasarPresupuestoAlbaran()
{
    if (!TAlbaran.active())
        TAlbaran.open();
    if (!TDtAlbaran.active())
        TDtAlbaran.open();
    TAlbaran.append();
    TAlbaran[QStringLiteral("FECHAALBARAN")].setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    TAlbaran[QStringLiteral("C_DIVISA")].setValue(DivisaPorDefecto(&TDivisa));
    const int cliente = TPresupuesto[QStringLiteral("C_CLIENTE")].asInteger();
    TAlbaran[QStringLiteral("C_CLIENTE")].setAsInteger(cliente);
    TAlbaran[QStringLiteral("C_SERIE")].setValue(QStringLiteral("A"));
    DoAlbaranNewCliente(cliente);
    TAlbaran.post();
    const QString divisa = TAlbaran[QStringLiteral("C_DIVISA")].asString();
    for (; !TDtPresupuesto.eof(); TDtPresupuesto.next()) {
        TDtAlbaran.append();
        const QString articulo = TDtPresupuesto[QStringLiteral("C_ARTICULO")].asString();
        TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(articulo);
        int talla = 0, defecto = 0, color = 0;
        DoDtAlbaranNewArticulo(articulo, divisa, cliente, TDtAlbaran, talla, defecto, color);
        for (const char *c : {"DESCRIPCION", "DESCRIPCIONLARGA", "CANTIDAD", "PRECIO", "DESCUENTO"}) {
            const QString campo = QString::fromLatin1(c);
            if (Field *f = TDtAlbaran.findField(campo))
                f->setValue(TDtPresupuesto[campo].value());
        }
        TDtAlbaran.post();
    }
    TAlbaran.refresh();
}
