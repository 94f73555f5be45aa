#include "documents/actions/TDMAcciones.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "documents/actions/TServicioFacturacion.h"
#include "documents/invoices/TServicioFactura.h"
#include "documents/orders/AccionConfirmarPedido.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/GestionBrowses.h"
#include "data/DocumentoRetenido.h"
#include "forms/framework/RetencionDocumento.h"
#include "forms/framework/TTFRBrowse.h"
#include "masters/articles/TServicioCodigosBarras.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"
#include "pos/TAccionesTicket.h"
#include "pos/TCajaActual.h"
#include "pos/TDevolucionTicket.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TTicketBAI.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateTime>

namespace {

TDMAcciones *g_acciones = nullptr;

using nombrescampo::kCodigo;

QDateTime hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

QString traduce(const char *texto) { return TIdioma::instancia().traduce(QString::fromUtf8(texto)); }

[[noreturn]] void errorAcciones(const char *clave, const QVariantList &argumentos = {})
{
    throw DataSetError(TraduceMensajeFmt(QString::fromLatin1(clave), argumentos));
}

void abrir(DataSet &t)
{
    if (!t.active())
        t.open();
}

const TLocalConfig *config() { return TLocalConfig::Global(); }

} // namespace

TDMAcciones::TDMAcciones(TDM &dm) : m_dm(dm)
{
    ElegirCliente = [](QWidget *owner) { return GestionClientes(owner, true); };
}

TDMAcciones::~TDMAcciones()
{
    if (g_acciones == this)
        g_acciones = nullptr;
}

TDMAcciones *TDMAcciones::Global() { return g_acciones; }
void TDMAcciones::SetGlobal(TDMAcciones *a) { g_acciones = a; }

// ---------------------------------------------------------------- shared steps

QVariant TDMAcciones::campo(const char *nombre) const
{
    if (!BrowseDataSet || !BrowseDataSet->active() || BrowseDataSet->isEmpty())
        throw SilentAbort();
    return BrowseDataSet->fieldValue(QString::fromLatin1(nombre));
}

void TDMAcciones::RefrescarBrowse()
{
    if (!BrowseDataSet || !BrowseDataSet->active())
        return;
    BrowseDataSet->refresh();
}

void TDMAcciones::ReabrirYLocalizar(const QVariant &codigo)
{
    if (!BrowseDataSet)
        return;
    BrowseDataSet->disableControls();
    BrowseDataSet->close();
    BrowseDataSet->open();
    BrowseDataSet->locate(kCodigo, codigo);
    BrowseDataSet->enableControls();
}

void TDMAcciones::SincronizarTabla(DataSet &tabla)
{
    abrir(tabla);
    if (!BrowseDataSet || !BrowseDataSet->active() || BrowseDataSet->isEmpty())
        return;
    const QVariant codigo = BrowseDataSet->fieldValue(kCodigo);
    // One row by key: never the whole table.
    if (tabla.locate(kCodigo, codigo))
        return;
    tabla.refresh();
    if (!tabla.locate(kCodigo, codigo))
        errorAcciones("RSE_ACC_REGISTRO_BORRADO");
}

void TDMAcciones::marco(const std::function<void()> &pasos, const QList<DataSet *> &releer)
{
    // A transaction of its own around the steps (a savepoint when the caller's is open), committed
    // after them, rolled back on any error. A conflict with another workstation is no error of the
    // user's: the steps run again from the start, after the tables they post through are read
    // again (a try that was undone leaves rows there that the database no longer holds). The
    // steps ask nothing: every question comes before.
    int intento = 0;
    ConflictRetry::Ejecutar(m_dm.connection().defaultTransaction(), [&] {
        if (intento++ > 0)
            for (DataSet *d : releer) {
                if (d->isEditing())
                    d->cancel();
                if (d->active())
                    d->refresh();
            }
        pasos();
    }, ConflictRetry::UnaVez());
    RefrescarBrowse();
}

QVariant TDMAcciones::valorProcedimiento(const QString &sql, const QVariantList &params)
{
    Connection &db = m_dm.connection();
    Statement st(db, db.defaultTransaction().inTransaction() ? &db.defaultTransaction() : nullptr);
    st.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    Row r;
    const bool hay = st.fetch(r);
    st.close();
    return hay && !r.isEmpty() ? r.first() : QVariant();
}

QString TDMAcciones::pedirSerie(const QString &defecto)
{
    QString serie = defecto;
    // Cancelling the box keeps the proposed series.
    if (!DialogService::pideTexto(traduce("Serie"), traduce("Serie"), serie))
        serie = defecto;
    serie = serie.trimmed().toUpper();
    if (serie.isEmpty() || !TServicioFacturacion(m_dm.connection(), TServicioFacturacion::Venta).ExisteSerie(serie))
        errorAcciones("RSE_FAC_SERIE_NO_EXISTE", {serie});
    return serie;
}

int TDMAcciones::pedirAlmacen()
{
    const TLocalConfig *c = config();
    const QString defecto = QString::number(c ? c->AlmacenDefecto() : 1);
    QString texto = defecto;
    if (!DialogService::pideTexto(traduce("Almacén"), traduce("Indique el almacén de salida de los artículos"), texto))
        texto = defecto;
    bool ok = false;
    const int almacen = texto.trimmed().toInt(&ok);
    if (!ok || m_dm.connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM TALMACEN WHERE CODIGO = ?"), {almacen}).toInt() == 0)
        errorAcciones("RSE_ACC_ALMACEN_NO_EXISTE", {texto.trimmed()});
    return almacen;
}

QWidget *TDMAcciones::PropietarioPara(DataSet &tabla) const
{
    // A record form edits the row of the list it is opened from: opened from the list of another
    // table (an invoice from the notes' or the receipts' list) it must not take that list's row.
    QWidget *owner = Owner;
    if (auto *lista = qobject_cast<TTFRBrowse *>(owner); lista && lista->DatasetEdicion() != &tabla)
        owner = lista->parentWidget();
    return owner;
}

void TDMAcciones::AbrirFactura(int codigo)
{
    Table &f = m_dm.TFactura;
    abrir(f);
    if (!f.locate(kCodigo, codigo)) {
        f.refresh();
        if (!f.locate(kCodigo, codigo))
            errorAcciones("RSE_ACC_NO_REGISTRO");
    }
    // The invoice is made and committed; its form comes with the invoice forms.
    if (!TRegistroVentanas::Disponible(QStringLiteral("TFRDatosFacturaCliente")))
        return;
    Transaction &tx = m_dm.connection().defaultTransaction();
    TransactionGuard g(tx);
    f.edit();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosFacturaCliente"), PropietarioPara(f));
    const int r = DialogService::instance().execDialog(*w);
    if (r == QDialog::Accepted) {
        if (f.isEditing())
            f.post();
        // The form's OK commits what it did (the number, the receipts, the signed record).
        if (tx.inTransaction())
            g.commit();
    } else if (f.isEditing()) {
        f.cancel();
    }
}

bool TDMAcciones::AbrirTicketDevolucion(int codigo)
{
    Table &t = m_dm.TTicket;
    abrir(t);
    t.refresh();
    if (!t.locate(kCodigo, codigo))
        errorAcciones("RSE_ACC_NO_REGISTRO");
    if (m_dm.TDtTicket.active())
        m_dm.TDtTicket.refresh();
    t.edit();
    // Named after the return, so a workstation that meets one of its rows is told which it is.
    RetencionDocumento retencion(t, QStringLiteral("Abono TK"));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosTicket"), PropietarioPara(t));
    if (DialogService::instance().execDialog(*w) != QDialog::Accepted) {
        if (t.isEditing())
            t.cancel();
        return false;
    }
    if (t.isEditing())
        t.post();
    return true;
}

// ---------------------------------------------------------------- quotes

void TDMAcciones::convertirPresupuesto(int tipo)
{
    Table &p = m_dm.TPresupuesto;
    SincronizarTabla(p);
    QString palabra;
    QVariant nuevo;
    static const char *sinCliente[] = {"RSE_ACC_PRESUPUESTO_SIN_CLIENTE_PEDIDO", "RSE_ACC_PRESUPUESTO_SIN_CLIENTE_ALBARAN",
                                       "RSE_ACC_PRESUPUESTO_SIN_CLIENTE_FACTURA"};
    if (p.fieldValue(QStringLiteral("C_CLIENTE")).isNull())
        errorAcciones(sinCliente[tipo]);
    if (p.fieldValue(QStringLiteral("ACEPTADO")).toInt() == 1 && !TUtilMensajes::Pregunta(QStringLiteral("MSG_ACEPTA_PRESUPUESTO"), 2))
        throw SilentAbort();
    const int presupuesto = p.fieldValue(kCodigo).toInt();
    const QString serie = tipo == 2 ? pedirSerie(QStringLiteral("A")) : QString();
    const int almacen = tipo != 1 ? pedirAlmacen() : 0;
    marco([&] {
        if (tipo == 0) {
            nuevo = valorProcedimiento(QStringLiteral("SELECT PARC_PEDIDOVENTA FROM PACEPTAPRESUPUESTO(?, 'A', ?, ?)"),
                                       {presupuesto, hoy(), almacen});
            abrir(m_dm.TPedidoVenta);
            m_dm.TPedidoVenta.refresh();
            m_dm.TPedidoVenta.locate(kCodigo, nuevo);
            palabra = traduce("pedido");
        } else if (tipo == 1) {
            abrir(m_dm.TDtPresupuesto);
            m_dm.TDtPresupuesto.first();
            m_dm.PasarPresupuestoAlbaran();
            nuevo = m_dm.TAlbaran.fieldValue(kCodigo);
            palabra = traduce("albarán");
        } else {
            const QVariant factura = valorProcedimiento(QStringLiteral("SELECT PARC_FACTURA FROM PFACTURAPRESUPUESTO(?, ?, ?, ?)"),
                                                        {serie, presupuesto, hoy(), almacen});
            abrir(m_dm.TFactura);
            m_dm.TFactura.refresh();
            m_dm.TFactura.locate(kCodigo, factura);
            nuevo = m_dm.connection().selectValue(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {factura});
            palabra = traduce("factura");
        }
        if (nuevo.isNull())
            errorAcciones("RSE_ACC_NO_REGISTRO");
        if (!p.isEditing())
            p.edit();
        p.setFieldValue(QStringLiteral("ACEPTADO"), 1);
        p.post();
    }, {&p, &m_dm.TAlbaran, &m_dm.TDtAlbaran});
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {palabra, nuevo.toInt()});
}

void TDMAcciones::AcPresupuestoPedido() { convertirPresupuesto(0); }
void TDMAcciones::AcPresupuestoAlbaran() { convertirPresupuesto(1); }
void TDMAcciones::AcPresupuestoFactura() { convertirPresupuesto(2); }

void TDMAcciones::AcDuplicaPresupuesto()
{
    SincronizarTabla(m_dm.TPresupuesto);
    int nuevo = 0;
    marco([&] { nuevo = m_dm.CopiarPresupuesto(); });
    m_dm.TPresupuesto.refresh();
    if (BrowseDataSet && !BrowseDataSet->locate(kCodigo, nuevo))
        errorAcciones("RSE_ACC_PRESUPUESTO_NO_ENCONTRADO", {QString::number(nuevo)});
}

// ---------------------------------------------------------------- orders and notes

void TDMAcciones::AcDuplicaPedidoVenta()
{
    Table &t = m_dm.TPedidoVenta;
    SincronizarTabla(t);
    QVariant nuevo;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_DUPLICA_REGISTRO"), {traduce("pedido")}, 2))
        throw SilentAbort();
    marco([&] {
        nuevo = valorProcedimiento(QStringLiteral("SELECT RC_PEDIDOVENTA FROM PDUPLICAPEDIDOVENTA(?, ?)"), {t.fieldValue(kCodigo), hoy()});
        if (nuevo.isNull())
            errorAcciones("RSE_ACC_NO_REGISTRO");
        t.refresh();
        t.locate(kCodigo, nuevo);
    });
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {traduce("pedido"), nuevo.toInt()});
}

void TDMAcciones::AcPedidoOriginal()
{
    Table &t = m_dm.TPedidoVenta;
    SincronizarTabla(t);
    {
        TransactionGuard g(m_dm.connection().defaultTransaction());
        t.edit();
        auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosPedidoVentaOri"), PropietarioPara(t));
        // Only OK keeps what the form did; a cancelled form leaves the order as it was.
        if (DialogService::instance().execDialog(*w) == QDialog::Accepted) {
            if (t.isEditing())
                t.post();
            g.commit();
        } else if (t.isEditing()) {
            t.cancel();
        }
    }
    t.refresh();
    RefrescarBrowse();
}

void TDMAcciones::AcConfirmarPedido()
{
    Table &t = m_dm.TPedidoCompra;
    SincronizarTabla(t);
    if (t.fieldValue(QStringLiteral("FINALIZADO")).toInt() == 1)
        errorAcciones("RSE_ACC_PEDIDO_FINALIZADO");
    if (t.fieldValue(QStringLiteral("C_SERIE")).toString().trimmed() != QLatin1String("A"))
        errorAcciones("RSE_ACC_PEDIDO_SERIE_A");
    DataSet *lista = BrowseDataSet ? BrowseDataSet.data() : static_cast<DataSet *>(&t);
    AccionConfirmarPedido::Ejecutar(Owner, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(lista)}});
    RefrescarBrowse();
}

void TDMAcciones::duplicarNota(bool compra)
{
    Table &t = compra ? m_dm.TPedido : m_dm.TAlbaran;
    QVariant nuevo;
    SincronizarTabla(t);
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_DUPLICA_REGISTRO"), {QStringLiteral("albaran")}, 2))
        throw SilentAbort();
    const QVariant original = t.fieldValue(kCodigo);
    marco([&] {
        nuevo = valorProcedimiento(compra ? QStringLiteral("SELECT RC_PEDIDO FROM PDUPLICAALBARANCOMPRA(?, ?)")
                                          : QStringLiteral("SELECT RC_ALBARAN FROM PDUPLICAALBARAN(?, ?)"),
                                   {original, hoy()});
        if (nuevo.isNull())
            errorAcciones("RSE_ACC_NO_REGISTRO");
        t.refresh();
        t.locate(kCodigo, nuevo);
    });
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {traduce(compra ? "albarán" : "Albarán"), nuevo.toInt()});
}

void TDMAcciones::AcDuplicaAlbaran() { duplicarNota(false); }
void TDMAcciones::AcDuplicaAlbaranCompra() { duplicarNota(true); }

void TDMAcciones::AcFacturarAlbaran()
{
    const int albaran = campo("CODIGO").toInt();
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_FACTURA_ALBARAN"), 1))
        throw SilentAbort();
    // The run commits by itself; a database error is shown as it is and nothing stays.
    TServicioFacturacion(m_dm.connection(), TServicioFacturacion::Venta).FacturarAlbaran(albaran, QDate::currentDate());
    const QVariant factura =
        m_dm.connection().selectValue(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = ?"), {albaran});
    if (factura.isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("WRN_LOCALIZAFACTURAGENERADA")));
    RefrescarBrowse();
    AbrirFactura(factura.toInt());
    RefrescarBrowse();
}

void TDMAcciones::AcGeneraAlbaranDePedido()
{
    Table &t = m_dm.TPedido;
    SincronizarTabla(t);
    QVariant nuevo;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_GENERA_REGISTRO"), {traduce("albaran de venta")}, 2))
        throw SilentAbort();
    const QVariant cliente = ElegirCliente ? ElegirCliente(Owner) : QVariant();
    if (cliente.isNull())
        throw SilentAbort();
    const QVariant nota = t.fieldValue(kCodigo);
    marco([&] {
        nuevo = valorProcedimiento(QStringLiteral("SELECT RC_ALBARAN FROM PALBARANCOMPRAALBARANVENTA(?, ?)"),
                                   {nota, cliente});
        if (nuevo.isNull())
            errorAcciones("RSE_ACC_NO_REGISTRO");
        abrir(m_dm.TAlbaran);
        m_dm.TAlbaran.refresh();
        m_dm.TAlbaran.locate(kCodigo, nuevo);
    });
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {traduce("albarán"), nuevo.toInt()});
}

// ---------------------------------------------------------------- invoices

void TDMAcciones::AcDuplicaFactura()
{
    const int factura = campo("CODIGO").toInt();
    if (campo("RECTIFICATIVA").toInt() == 1)
        errorAcciones("RSE_ACC_DUPLICA_RECTIFICATIVA");
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_DUPLICA_REGISTRO"), {traduce("factura")}, 2))
        throw SilentAbort();
    const QString serie = pedirSerie(campo("C_SERIE").toString().trimmed());
    QVariant nuevo;
    marco([&] {
        TServicioFactura(m_dm.connection()).ComprobarFechaSerie(false, serie, QVariant(), QVariant(), hoy());
        nuevo = valorProcedimiento(QStringLiteral("SELECT RC_FACTURA FROM PDUPLICAFACTURA(?, ?, ?)"), {factura, hoy(), serie});
        if (nuevo.isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("WRN_ERRORDUPLICAFACTURA")));
    });
    ReabrirYLocalizar(nuevo);
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {traduce("factura"), nuevo.toInt()});
    AbrirFactura(nuevo.toInt());
}

void TDMAcciones::AcAbonoFactura()
{
    const int factura = campo("CODIGO").toInt();
    if (campo("RECTIFICATIVA").toInt() == 1)
        errorAcciones("RSE_RECTIFICATIVA");
    // Only what remains uncredited is credited: an invoice credited in full says by which invoice.
    TServicioFactura(m_dm.connection()).ComprobarAbono(factura);
    const QString serie = pedirSerie(QStringLiteral("R"));
    if (serie == campo("C_SERIE").toString().trimmed().toUpper())
        errorAcciones("RSE_RECTIFICATIVA");
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_DUPLICA_REGISTRO"), {traduce("factura")}, 2))
        throw SilentAbort();
    // The credit takes the next number of its series: not dated before that series' last invoice.
    TServicioFactura(m_dm.connection()).ComprobarFechaSerie(false, serie, QVariant(), QVariant(), hoy());
    QVariant nuevo;
    marco([&] {
        nuevo = valorProcedimiento(QStringLiteral("SELECT RC_FACTURA FROM PABONOFACTURA(?, ?, ?)"), {factura, hoy(), serie});
        if (nuevo.isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("WRN_ERRORDUPLICAFACTURA")));
    });
    ReabrirYLocalizar(nuevo);
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {traduce("factura"), nuevo.toInt()});
    AbrirFactura(nuevo.toInt());
}

void TDMAcciones::AcSincronizarTBAI()
{
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrSincronizaTBAI"), Owner);
    DialogService::instance().execDialog(*w);
}

// ---------------------------------------------------------------- tickets

void TDMAcciones::AcTicket()
{
    if (!BrowseDataSet)
        throw SilentAbort();
    TAccionesTicket::ImprimirTicket(*BrowseDataSet, &m_dm);
}

void TDMAcciones::AcImprimirVale()
{
    if (!BrowseDataSet)
        throw SilentAbort();
    TAccionesTicket::ImprimirVale(*BrowseDataSet, &m_dm);
}

void TDMAcciones::AcAnularTicket()
{
    const int ticket = campo("CODIGO").toInt();
    if (campo("C_CIERRE").isNull())
        errorAcciones("RSE_RECTIFICATIVA_PENDIENTE");
    if (campo("RECTIFICATIVA").toInt() == 1)
        errorAcciones("RSE_RECTIFICATIVA");
    const QString serie = pedirSerie(QStringLiteral("R"));
    if (serie == campo("C_SERIE").toString().trimmed().toUpper())
        errorAcciones("RSE_RECTIFICATIVA");
    const TLocalConfig *c = config();
    std::unique_ptr<TCajaActual> propia;
    TCajaActual *caja = TCajaActual::Global();
    if (!caja) {
        propia = std::make_unique<TCajaActual>(m_dm, c);
        caja = propia.get();
    }
    const int cierre = caja->CierreActual(c ? c->DefaultCaja() : 1, true);
    Connection &db = m_dm.connection();
    // A ticket returned already, or a record the return could not carry: refused before anything is made.
    TDevolucionTicket::ComprobarAbonable(db, ticket, serie);
    int nuevo = 0;
    {
        // The return ticket and its lines live in the form's transaction, held from before its first
        // write (DocumentoRetenido): while the cashier works in the form no row stays locked, what
        // the return wrote is written again at each step; the form's charge numbers it (its stock
        // moves then) and commits it in one short retried step with the TicketBAI record, and a
        // cancelled form leaves nothing behind.
        Transaction &tx = db.defaultTransaction();
        TransactionGuard g(tx);
        DocumentoRetenido retenida(tx);
        nuevo = TDevolucionTicket::Crear(db, ticket, cierre, serie);
        if (nuevo == 0)
            errorAcciones("RSE_ACC_NO_REGISTRO");
        if (!AbrirTicketDevolucion(nuevo)) {
            g.rollback();
            m_dm.TTicket.refresh();
            throw SilentAbort();
        }
        g.commit();
    }
    // The return is stored: what fails from here on only warns.
    const auto aviso = [] {
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_ABONO_GRABADO"),
                                               {DialogService::exceptionText(std::current_exception())}));
    };
    try {
        // A voucher only for what is paid back in vouchers.
        const double vale = TAccionesTicket::ImporteVale(db, nuevo);
        if (vale != 0) {
            m_dm.importeVale = vale;
            TFRTPVPrint::Imprimir(QStringLiteral("iVale.txt"), 1);
        }
    } catch (const std::exception &) {
        aviso();
    }
    try {
        ReabrirYLocalizar(nuevo);
    } catch (const std::exception &) {
        aviso();
    }
}

// ---------------------------------------------------------------- receipts and payment documents

namespace {

QString enlaceRemesa(bool cobros) { return cobros ? QStringLiteral("C_COBRO") : QStringLiteral("C_PAGO"); }

} // namespace

Table &TDMAcciones::documentoRemesa(bool cobros)
{
    Table &t = cobros ? m_dm.TRecibo : m_dm.TDocPago;
    campo("CODIGO");
    SincronizarTabla(t);
    // The list may be older than the document: its remittance is read again.
    t.refreshRecord();
    return t;
}

void TDMAcciones::AcVerFactura()
{
    Table &recibo = documentoRemesa(true);
    const QVariant factura = recibo.fieldValue(QStringLiteral("C_FACTURA"));
    Table &f = m_dm.TFactura;
    abrir(f);
    if (!factura.isNull() && !f.locate(kCodigo, factura))
        f.refresh();
    if (factura.isNull() || !f.locate(kCodigo, factura))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")) + QLatin1Char(' ') + factura.toString());
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosFacturaCliente"), PropietarioPara(f));
    DialogService::instance().execDialog(*w);
}

void TDMAcciones::abrirRemesa(int codigo, bool cobros)
{
    Table &t = cobros ? m_dm.TCobro : m_dm.TPago;
    abrir(t);
    // A remittance made a moment ago is not in the open table yet.
    if (t.locate(kCodigo, codigo))
        t.refreshRecord();
    else {
        t.refresh();
        if (!t.locate(kCodigo, codigo))
            errorAcciones(cobros ? "RSE_ACC_NO_COBRO_CREADO" : "RSE_ACC_NO_PAGO_CREADO");
    }
    t.edit();
    bool aceptado = false;
    try {
        auto w = TRegistroVentanas::CrearVentana(cobros ? QStringLiteral("TFRDatosCobro") : QStringLiteral("TFRDatosPago"),
                                                 PropietarioPara(t));
        aceptado = DialogService::instance().execDialog(*w) == QDialog::Accepted;
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
    // The form posts what it keeps; an edit left open is the form's cancel.
    if (t.isEditing())
        t.cancel();
    if (!aceptado)
        throw SilentAbort();
}

void TDMAcciones::AbrirCobro(int codigo) { abrirRemesa(codigo, true); }
void TDMAcciones::AbrirPago(int codigo) { abrirRemesa(codigo, false); }

void TDMAcciones::nuevoCobroPago(bool cobros)
{
    Table &remesas = cobros ? m_dm.TCobro : m_dm.TPago;
    Table *doc = nullptr;
    int codigo = 0;
    {
        TransactionGuard g(m_dm.connection().defaultTransaction());
        try {
            doc = &documentoRemesa(cobros);
            codigo = doc->fieldValue(enlaceRemesa(cobros)).toInt();
            if (doc->fieldValue(enlaceRemesa(cobros)).isNull()) {
                abrir(m_dm.TSerie);
                QString serie = BrowseDataSet->findField(QStringLiteral("C_SERIE"))
                                    ? BrowseDataSet->fieldValue(QStringLiteral("C_SERIE")).toString().trimmed()
                                    : QString();
                if (serie.isEmpty())
                    serie = m_dm.TSerie.fieldValue(kCodigo).toString().trimmed();
                // The remittance and its link: one step, retried when another workstation meets it.
                const int documento = doc->fieldValue(kCodigo).toInt();
                const QVariant banco = doc->fieldValue(QStringLiteral("C_BANCO"));
                const QVariant divisa = doc->fieldValue(QStringLiteral("C_DIVISA"));
                ConflictRetry::Ejecutar(m_dm.connection().defaultTransaction(), [&] {
                    codigo = TServicioRemesa(m_dm.connection(), &m_dm.connection().defaultTransaction())
                                 .GenerarPara(cobros, documento, serie, banco, divisa, QDate::currentDate());
                }, ConflictRetry::UnaVez());
                doc->refreshRecord();
            }
            abrirRemesa(codigo, cobros);
        } catch (...) {
            for (Table *t : {&remesas, doc})
                if (t && t->isEditing())
                    t->cancel();
            throw;
        }
        g.commit();
    }
    (cobros ? UltimoCobroCreado : UltimoPagoCreado) = codigo;
    RefrescarBrowse();
}

void TDMAcciones::AcNuevoCobro() { nuevoCobroPago(true); }
void TDMAcciones::AcNuevoPago() { nuevoCobroPago(false); }

void TDMAcciones::meterEnCobroPago(bool cobros)
{
    Table &doc = documentoRemesa(cobros);
    if (!MeterHabilitado(cobros, doc.fieldValue(enlaceRemesa(cobros))))
        return;
    marco([&] {
        // Refused when the document is of another currency than the remittance.
        TServicioRemesa(m_dm.connection(), &m_dm.connection().defaultTransaction())
            .Anadir(cobros, doc.fieldValue(kCodigo).toInt(), cobros ? UltimoCobroCreado : UltimoPagoCreado);
    });
    doc.refreshRecord();
}

void TDMAcciones::AcMeterEnCobro() { meterEnCobroPago(true); }
void TDMAcciones::AcMeterEnPago() { meterEnCobroPago(false); }

QString TDMAcciones::TextoNuevo(bool cobros, const QVariant &enlace)
{
    if (enlace.isNull())
        return traduce(cobros ? "Nuevo Cobro" : "Nuevo Pago");
    return traduce(cobros ? "Editar el Cobro Nº" : "Editar el Pago Nº") + QLatin1Char(' ') + enlace.toString();
}

QString TDMAcciones::TextoMeter(bool cobros) const
{
    const int u = cobros ? UltimoCobroCreado : UltimoPagoCreado;
    if (u <= 0)
        return traduce(cobros ? "Meter en el último Cobro" : "Meter en el último Pago");
    return traduce(cobros ? "Meter en el Cobro Nº" : "Meter en el Pago Nº") + QLatin1Char(' ') + QString::number(u);
}

bool TDMAcciones::MeterHabilitado(bool cobros, const QVariant &enlace) const
{
    return enlace.isNull() && (cobros ? UltimoCobroCreado : UltimoPagoCreado) > 0;
}

// ---------------------------------------------------------------- articles, fiscal years

void TDMAcciones::AcCodigosBarras()
{
    SincronizarTabla(m_dm.TArticulo);
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrCodigosBarras"), Owner);
    DialogService::instance().execDialog(*w);
}

void TDMAcciones::AcEtiquetas()
{
    Table &a = m_dm.TArticulo;
    SincronizarTabla(a);
    TServicioCodigosBarras codigos(m_dm.connection());
    codigos.Cargar(a.fieldValue(kCodigo).toString().trimmed());
    codigos.Ordenar();
    Table &e = m_dm.TTempEtiqueta;
    abrir(e);
    abrir(m_dm.TColor);
    for (const TServicioCodigosBarras::Fila &f : codigos.Filas()) {
        if (f.talla != QLatin1String("A"))
            continue;
        const QVariant color = m_dm.TColor.lookup(kCodigo, f.color, QStringLiteral("DESCRIPCION"));
        e.append();
        e.setFieldValue(QStringLiteral("C_ARTICULO"), a.fieldValue(kCodigo));
        e.setFieldValue(QStringLiteral("DESCRIPCION"), a.fieldValue(QStringLiteral("DESCRIPCION")));
        e.setFieldValue(QStringLiteral("PVP"), a.fieldValue(QStringLiteral("TARIFA1")));
        e.setFieldValue(QStringLiteral("DA"), f.descripcionTalla);
        e.setFieldValue(QStringLiteral("CBARRAS"), f.codigo);
        e.setFieldValue(QStringLiteral("COLOR"), color);
        e.setFieldValue(QStringLiteral("CANTIDAD"), 1);
        e.post();
    }
}

void TDMAcciones::AcEtiquetasLista()
{
    if (!BrowseDataSet || !BrowseDataSet->active())
        return;
    for (BrowseDataSet->first(); !BrowseDataSet->eof(); BrowseDataSet->next()) {
        AcEtiquetas();
        QApplication::processEvents();
    }
}

void TDMAcciones::acBuscaCodigoBarras()
{
    QString codigo;
    if (!DialogService::pideTexto(traduce("Buscar CB"), traduce("CB:"), codigo))
        throw SilentAbort();
    codigo = codigo.trimmed();
    QList<Row> filas;
    Connection &db = m_dm.connection();
    {
        Statement st(db, db.defaultTransaction().inTransaction() ? &db.defaultTransaction() : nullptr);
        st.prepare(QStringLiteral("select a.c_articulo, a.c_color, a.c_talla, b.descripcion, b.tarifa1, b.tarifa2, b.tarifa3, "
                                  "b.tarifa4, b.tarifa5, b.tarifa6, b.preciocompra, b.pvp, b.FECHAINIREBAJAS, b.FECHAFINREBAJAS, "
                                  "b.DESCUENTOREBAJAS, b.c_iva, a.anulado from tcodigobarras a left outer join tarticulo b "
                                  "on a.c_articulo = b.codigo where a.codigobarras = ?"));
        st.setParam(0, codigo);
        st.execute();
        const QList<FieldDef> defs = st.fields();
        st.fetchRows(filas, 1);
        st.close();
        cdsconsulta.loadRows(defs, filas);
    }
    if (filas.isEmpty())
        errorAcciones("RSE_ACC_CB_NO_EXISTE");
    const TLocalConfig *c = config();
    if (c && c->avisoAnulado() && cdsconsulta.fieldValue(QStringLiteral("ANULADO")).toInt() == 1
        && !TUtilMensajes::Pregunta(QStringLiteral("MSG_CBARRAS_ANULADO"), 1))
        throw SilentAbort();
    if (BrowseDataSet && BrowseDataSet->active())
        BrowseDataSet->locate(kCodigo, cdsconsulta.fieldValue(QStringLiteral("C_ARTICULO")));
}

void TDMAcciones::AcCerrarEjercicio() { TRegistroVentanas::Ejecutar(QStringLiteral("AcCerrarEjercicio"), Owner); }

// ---------------------------------------------------------------- the lists' routines

void TDMAcciones::Registrar()
{
    // The run's module, or one for this call when none was made (a list opened without the main window).
    auto conModulo = [](QWidget *owner, const QVariantMap &p, const std::function<void(TDMAcciones &, DataSet *)> &fn) {
        TDMAcciones *g = Global();
        std::unique_ptr<TDMAcciones> propia;
        if (!g) {
            propia = std::make_unique<TDMAcciones>(*TDM::Global());
            g = propia.get();
        }
        auto *lista = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        if (lista)
            g->BrowseDataSet = lista;
        g->Owner = owner;
        fn(*g, lista);
    };
    using Metodo = void (TDMAcciones::*)();
    using R = TRegistroVentanas;
    // Each action with the rights it asks: its own (an administrator may take one action away), the
    // list's (full access where it writes) and that of any document it makes, fills or opens.
    const QString presupuestos = QStringLiteral("FrGestionPRESUPUESTOS");
    const QString pedidosVenta = QStringLiteral("FrGestionPEDIDOSCVCentral");
    const QString albaranes = QStringLiteral("FRGestionAlbaranesClientes");
    const QString albaranesCompra = QStringLiteral("FRGestionPedidosAbiertos");
    const QString facturas = QStringLiteral("FrGestionFACTURAS");
    const QString tickets = QStringLiteral("FRGestionDeTickets");
    const QString articulos = QStringLiteral("FRBArticulos");
    const QString recibos = QStringLiteral("FRGestionDocumentosCobro");
    const QString documentosPago = QStringLiteral("FRGestionDocumentosPago");
    const QString cobros = QStringLiteral("FRGestionCobros");
    const QString pagos = QStringLiteral("FRGestionPagos");
    const struct {
        const char *nombre;
        const char *texto;
        Metodo metodo;
        R::Derechos derechos;
    } acciones[] = {
        {"AcPresupuestoPedido", "Crear Pedido", &TDMAcciones::AcPresupuestoPedido,
         {R::Escribe({}), R::Escribe(presupuestos), R::Escribe(pedidosVenta)}},
        {"AcPresupuestoAlbaran", "Crear albarán", &TDMAcciones::AcPresupuestoAlbaran,
         {R::Escribe({}), R::Escribe(presupuestos), R::Escribe(albaranes)}},
        {"AcPresupuestoFactura", "Crear Factura", &TDMAcciones::AcPresupuestoFactura,
         {R::Escribe({}), R::Escribe(presupuestos), R::Escribe(facturas)}},
        {"AcDuplicaPresupuesto", "Duplicar", &TDMAcciones::AcDuplicaPresupuesto, {R::Escribe({}), R::Escribe(presupuestos)}},
        {"AcDuplicaPedidoVenta", "Duplica Pedido", &TDMAcciones::AcDuplicaPedidoVenta, {R::Escribe({}), R::Escribe(pedidosVenta)}},
        {"AcPedidoOriginal", "Pedido Original", &TDMAcciones::AcPedidoOriginal, {R::Escribe({}), R::Escribe(pedidosVenta)}},
        {"AcConfirmarPedido", "Confirmar Pedido", &TDMAcciones::AcConfirmarPedido,
         {R::Escribe({}), R::Escribe(QStringLiteral("FrGestionPedidosCompra"))}},
        {"AcDuplicaAlbaran", "Duplica Albarán", &TDMAcciones::AcDuplicaAlbaran, {R::Escribe({}), R::Escribe(albaranes)}},
        {"AcFacturarAlbaran", "Facturar", &TDMAcciones::AcFacturarAlbaran,
         {R::Escribe({}), R::Escribe(albaranes), R::Escribe(facturas)}},
        {"AcDuplicaAlbaranCompra", "Duplica Albarán Compra", &TDMAcciones::AcDuplicaAlbaranCompra,
         {R::Escribe({}), R::Escribe(albaranesCompra)}},
        {"AcGeneraAlbaranDePedido", "Genera Albarán de Venta", &TDMAcciones::AcGeneraAlbaranDePedido,
         {R::Escribe({}), R::Escribe(albaranesCompra), R::Escribe(albaranes)}},
        {"AcDuplicaFactura", "Duplica Factura", &TDMAcciones::AcDuplicaFactura, {R::Escribe({}), R::Escribe(facturas)}},
        {"AcAbonoFactura", "Abono", &TDMAcciones::AcAbonoFactura, {R::Escribe({}), R::Escribe(facturas)}},
        {"AcSincronizarTBAI", "TBAI", &TDMAcciones::AcSincronizarTBAI,
         {R::Escribe({}), R::Escribe(facturas), R::Lee(QStringLiteral("TFrSincronizaTBAI"))}},
        {"AcAnularTicket", "Abono TK", &TDMAcciones::AcAnularTicket, {R::Escribe({}), R::Escribe(tickets)}},
        // Adds rows to the label queue.
        {"AcEtiquetas", "Etiquetas", &TDMAcciones::AcEtiquetas, {R::Escribe({}), R::Escribe(articulos)}},
        {"AcEtiquetasLista", "Etiquetas Lista", &TDMAcciones::AcEtiquetasLista, {R::Escribe({}), R::Escribe(articulos)}},
        {"acBuscaCodigoBarras", "Buscar Código Barras", &TDMAcciones::acBuscaCodigoBarras, {R::Lee({}), R::Lee(articulos)}},
        {"AcVerFactura", "Ver Factura (F2)", &TDMAcciones::AcVerFactura, {R::Lee({}), R::Lee(recibos), R::Lee(facturas)}},
        {"AcNuevoCobro", "Nuevo Cobro", &TDMAcciones::AcNuevoCobro, {R::Escribe({}), R::Escribe(recibos), R::Escribe(cobros)}},
        {"AcMeterEnCobro", "Meter En Cobro", &TDMAcciones::AcMeterEnCobro,
         {R::Escribe({}), R::Escribe(recibos), R::Escribe(cobros)}},
        {"AcNuevoPago", "Nuevo Pago", &TDMAcciones::AcNuevoPago, {R::Escribe({}), R::Escribe(documentosPago), R::Escribe(pagos)}},
        {"AcMeterEnPago", "Meter En Pago", &TDMAcciones::AcMeterEnPago,
         {R::Escribe({}), R::Escribe(documentosPago), R::Escribe(pagos)}},
    };
    // The remittance actions' caption and state follow the list's current document.
    auto estado = [conModulo](bool deCobros, bool esMeter) -> R::Accion {
        return [=](QWidget *owner, const QVariantMap &p) {
            auto *accion = qobject_cast<QAction *>(p.value(QStringLiteral("accion")).value<QObject *>());
            if (!accion)
                return;
            conModulo(owner, p, [&](TDMAcciones &g, DataSet *lista) {
                const QString e = enlaceRemesa(deCobros);
                const QVariant enlace =
                    lista && lista->active() && !lista->isEmpty() && lista->findField(e) ? lista->fieldValue(e) : QVariant();
                if (esMeter) {
                    accion->setText(g.TextoMeter(deCobros));
                    accion->setEnabled(g.MeterHabilitado(deCobros, enlace));
                } else {
                    accion->setText(TextoNuevo(deCobros, enlace));
                }
            });
        };
    };
    const QHash<QString, R::Accion> estados{{QStringLiteral("AcNuevoCobro"), estado(true, false)},
                                            {QStringLiteral("AcMeterEnCobro"), estado(true, true)},
                                            {QStringLiteral("AcNuevoPago"), estado(false, false)},
                                            {QStringLiteral("AcMeterEnPago"), estado(false, true)}};
    for (const auto &a : acciones) {
        const Metodo m = a.metodo;
        const QString nombre = QString::fromLatin1(a.nombre);
        R::RegistrarAccion(
            QStringLiteral("AccionDocumento.") + nombre, a.derechos,
            [m, conModulo](QWidget *owner, const QVariantMap &p) { conModulo(owner, p, [m](TDMAcciones &g, DataSet *) { (g.*m)(); }); },
            QString::fromUtf8(a.texto), estados.value(nombre));
    }
}
