#include "pos/TVentaTicket.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "data/TDM.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TServicioAltaCB.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "pos/TCobroTicket.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

namespace {

using nombrescampo::kCodigo;

} // namespace

TVentaTicket::TVentaTicket(TDM &dm, const TLocalConfig *config)
    : TTicketEnMano(dm, config), m_caja(dm, config), m_cobro(std::make_unique<TCobroTicket>(*this))
{
    Imprimir = [](const QString &plantilla, int ticketQR) { TFRTPVPrint::Imprimir(plantilla, 1, ticketQR); };
    m_dm.AlRecuperarConexion(this, [this] { restaurarVenta(); });
    TFicherosTBAI::DiferirMarcas(m_dm.connection(), true);
}

TVentaTicket::~TVentaTicket()
{
    m_dm.QuitaAlRecuperarConexion(this);
    TFicherosTBAI::DiferirMarcas(m_dm.connection(), false);
}

namespace {

// Writes the held values of a row of `d` into `tabla` (columns of that table only, computed ones
// and nulls left to the database), with `cambios` in place of the held values.
void insertaFilaRetenida(Connection &c, const DataSet &d, const Row &valores, const QString &tabla,
                         const QHash<QString, QVariant> &cambios)
{
    const QList<FieldDef> defs = d.fieldDefs();
    QStringList columnas, marcas;
    QVariantList params;
    for (int i = 0; i < defs.size() && i < valores.size(); ++i) {
        const FieldDef &f = defs[i];
        if (f.readOnly || (!f.originTable.isEmpty() && f.originTable != tabla))
            continue;
        const QString columna = f.originTable.isEmpty() ? f.name : f.originColumn;
        const QVariant v = cambios.contains(columna) ? cambios.value(columna) : valores[i];
        if (v.isNull())
            continue;
        columnas << columna;
        marcas << QStringLiteral("?");
        params << v;
    }
    c.executeSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(tabla, columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                 params);
}

} // namespace

void TVentaTicket::restaurarVenta()
{
    m_escaner.reset();
    DataSet &t = m_dm.TTicket;
    DataSet &d = m_dm.TDtTicket;
    Transaction &tx = transaccion();
    if (!tx.inTransaction())
        tx.start();
    if (!t.active() || t.isEmpty())
        return;
    Connection &c = m_dm.connection();
    const int codigo = Codigo();
    // A header never posted holds nothing in the database yet: the next action posts it.
    if (t.state() == DataSetState::Insert || codigo == 0)
        return;
    const bool guardado =
        !c.selectValue(QStringLiteral("SELECT 1 FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull();
    // What the window holds: the header as typed and every line, a line being typed included
    // when it has its article (its post is what failed).
    const Row cabecera = t.currentValues();
    QList<Row> lineas;
    int pendiente = -1;
    if (d.active()) {
        if (d.isEditing()) {
            pendiente = d.currentRow();
            if (!d[QStringLiteral("C_ARTICULO")].asString().trimmed().isEmpty())
                lineas << d.currentValues();
        }
        for (int i = 0; i < d.rowCount(); ++i)
            if (i != pendiente)
                d.withRow(i, [&] { lineas << d.currentValues(); });
        if (d.isEditing())
            d.cancel();
    }
    if (t.isEditing())
        t.cancel();
    int escritas = 0;
    if (!guardado && codigo == m_codigoNuevo) {
        // Never committed: it had no number nor record, whatever the failed charge left held.
        QHash<QString, QVariant> cambios{{QStringLiteral("NUMEROTICKET"), 0},
                                         {QStringLiteral("ENCODEBASE64"), QVariant()}};
        for (const FieldDef &f : t.fieldDefs())
            if (f.name.endsWith(QLatin1String("TBAI")))
                cambios.insert(f.name, QVariant());
        insertaFilaRetenida(c, t, cabecera, QStringLiteral("TTICKET"), cambios);
    }
    int iCodigo = -1;
    for (int i = 0; d.active() && i < d.fieldDefs().size(); ++i)
        if (d.fieldDefs()[i].name == kCodigo)
            iCodigo = i;
    if (!guardado && codigo != m_codigoNuevo)
        lineas.clear();   // a ticket of someone else's that is gone: nothing of it is written back
    for (const Row &l : std::as_const(lineas)) {
        const QVariant cl = iCodigo >= 0 ? l.value(iCodigo) : QVariant();
        if (!cl.isNull()
            && !c.selectValue(QStringLiteral("SELECT 1 FROM TDETALLETICKET WHERE CODIGO = ?"), {cl}).isNull())
            continue;
        insertaFilaRetenida(c, d, l, QStringLiteral("TDETALLETICKET"), {{QStringLiteral("C_TICKET"), codigo}});
        ++escritas;
    }
    m_recordado = false;
    releerTicket(codigo);
    if ((!guardado && codigo == m_codigoNuevo) || escritas > 0) {
        qWarning().noquote() << "Conexión recuperada: ticket" << codigo << "grabado de nuevo con" << escritas << "líneas";
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_CONEXION_TICKET_RECUPERADO"), {codigo, escritas}));
    }
}

void TVentaTicket::abreTablas()
{
    for (DataSet *d : {static_cast<DataSet *>(&m_dm.TTicket), static_cast<DataSet *>(&m_dm.TDtTicket)})
        if (!d->active())
            d->open();
}

// ---------------------------------------------------------------------------------------------
// the ticket

void TVentaTicket::IniciarVenta(const QString &serie)
{
    conexion();
    Transaction &tx = transaccion();
    // One that has only read since it started (the last sale read back) serves the new ticket:
    // ending it and starting another would cost the server two synchronous writes per sale.
    if (tx.inTransaction() && tx.written())
        tx.commit();
    if (!tx.inTransaction())
        tx.start();
    try {
        NuevoTicket(serie);
    } catch (...) {
        if (m_dm.TTicket.isEditing())
            m_dm.TTicket.cancel();
        if (tx.inTransaction())
            tx.rollback();
        throw;
    }
}

void TVentaTicket::NuevoTicket(const QString &serie)
{
    conexion();
    abreTablas();
    Transaction &tx = transaccion();
    if (!tx.inTransaction())
        tx.start();
    m_recordado = false;
    NUMEROTICKETOriginal = CIERREOriginal = 0;
    Impreso = false;
    EstadoTicketPendiente = false;
    const int caja = CajaInicial();
    // The desk is checked before the row exists: a closed desk makes no ticket and spends no code.
    const int cierre = m_caja.CierreActual(caja, true);
    // The tickets already done leave the table: it holds the one in hand only, all day long.
    if (m_dm.TTicket.state() == DataSetState::Browse && !m_dm.TTicket.isEmpty())
        m_dm.TTicket.setKeyScopeValue(QVariant());
    m_dm.TTicket.insert();
    m_codigoNuevo = Codigo();
    if (!serie.isEmpty())
        m_dm.TTicket[QStringLiteral("C_SERIE")].setValue(serie);
    m_dm.TTicket[QStringLiteral("C_CIERRE")].setAsInteger(cierre);
    m_dm.TTicket[QStringLiteral("NUMEROTICKET")].setAsInteger(0);
    lastcaja = caja;
}

void TVentaTicket::AdoptarTicketNuevo()
{
    DataSet &t = m_dm.TTicket;
    if (t.state() != DataSetState::Insert)
        return;
    m_codigoNuevo = Codigo();
    m_recordado = false;
    lastcaja = CajaInicial();
    if (t[QStringLiteral("C_CIERRE")].isNull() || t[QStringLiteral("C_CIERRE")].asInteger() == 0)
        t[QStringLiteral("C_CIERRE")].setAsInteger(m_caja.CierreActual(lastcaja, true));
}

double TVentaTicket::CambioTicket() const
{
    const DataSet &t = m_dm.TTicket;
    if (!t.active() || t.isEmpty())
        return 0;
    const double entregado = importe(t, "ENTREGADO");
    if (entregado <= 0)
        return 0;
    return std::max(0.0, Redondea(entregado - (importe(t, "SUBTOTAL") - importe(t, "PAGOPARCIAL")), 2));
}

void TVentaTicket::CambiarCaja(int caja)
{
    conexion();
    ComprobarNoEmitido();
    if (caja <= 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_CIERRE_ABIERTO"), {caja}));
    // A closed desk is refused before anything is touched.
    const int cierre = m_caja.CierreActual(caja, true);
    if (TieneLineas() && !TUtilMensajes::Pregunta(QStringLiteral("MSG_CAMBIA_DATOS_CAJA"), 2))
        throw SilentAbort();
    DataSet &t = m_dm.TTicket;
    if (!m_recordado) {
        NUMEROTICKETOriginal = t[QStringLiteral("NUMEROTICKET")].asInteger();
        CIERREOriginal = t[QStringLiteral("C_CIERRE")].asInteger();
        m_recordado = true;
    }
    if (!t.isEditing())
        t.edit();
    t[QStringLiteral("C_CIERRE")].setAsInteger(cierre);
    const struct {
        const char *campo, *defecto;
    } defectos[] = {{"C_AGENTE", "C_AGENTEDEFECTO"}, {"C_CLIENTE", "C_CLIENTEDEFECTO"}, {"C_FORMAPAGO", "C_FORMAPAGODEFECTO"}};
    for (const auto &d : defectos) {
        Field &f = t[QString::fromLatin1(d.campo)];
        if (f.isNull() || f.asInteger() == 0) {
            const QVariant v = m_dm.connection().selectValue(
                QStringLiteral("SELECT %1 FROM TCAJA WHERE CODIGO = ?").arg(QString::fromLatin1(d.defecto)), {caja});
            if (!v.isNull())
                f.setValue(v);
        }
    }
    // A new number is taken when the ticket is accepted (the old one comes back on the old desk).
    t[QStringLiteral("NUMEROTICKET")].setAsInteger(0);
    lastcaja = caja;
}

// ---------------------------------------------------------------------------------------------
// lines

namespace {
struct Marca {
    bool &b;
    bool antes;
    explicit Marca(bool &x) : b(x), antes(x) { b = true; }
    ~Marca() { b = antes; }
};
} // namespace

bool TVentaTicket::ArticuloEnLinea(const QString &codigo)
{
    conexion();
    Marca marca(Rellenando);
    DataSet &d = m_dm.TDtTicket;
    if (!d.isEditing())
        d.edit();
    // Codes are stored in capitals: "cam001" typed is the article CAM001.
    const QString tecleado = codigo.trimmed().toUpper();
    d[QStringLiteral("C_ARTICULO")].setValue(tecleado);
    bool cb = false;
    try {
        cb = m_dm.NuevoArticuloTicket(d);
    } catch (const DataSetError &) {
        // The line stays empty: nothing of the unknown code is posted.
        if (d.isEditing())
            d.cancel();
        // Neither an article nor an internal code: a bar code of the list (typed by hand or sent
        // by a scanner into the cell) gives its article, colour and size as a scan does.
        if (!esCodigoBarras(tecleado))
            throw;
        Escaneo(tecleado);
        return true;
    } catch (...) {
        if (d.isEditing())
            d.cancel();
        throw;
    }
    if (cb)
        d.post();
    return cb;
}

bool TVentaTicket::esCodigoBarras(const QString &codigo) const
{
    if (codigo.isEmpty() || codigo.size() > 13)
        return false;
    return !m_dm.connection()
                .selectValue(QStringLiteral("SELECT FIRST 1 1 FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"), {codigo})
                .isNull();
}

bool TVentaTicket::NuevaLinea(const QString &codigo)
{
    conexion();
    GrabarCabecera();
    GrabarLineaPendiente();
    m_dm.TDtTicket.append();
    return ArticuloEnLinea(codigo);
}

void TVentaTicket::Escaneo(const QString &ean)
{
    conexion();
    // The header is stored when it has something to store (a new ticket, a value typed on it); it
    // is not put in edit: the line's post reads its totals back and would end that edit at once.
    DataSet &t = m_dm.TTicket;
    if (t.state() == DataSetState::Edit)
        emit t.updateRecordRequested();
    if (t.state() == DataSetState::Insert || (t.state() == DataSetState::Edit && t.modified()))
        t.post();
    GrabarLineaPendiente();
    Marca marca(Rellenando);
    // The silent scan of the bar-code entry, on a service kept for the ticket's lines.
    if (!m_escaner) {
        m_escaner = std::make_unique<TServicioAltaCB>(m_dm);
        m_escaner->tabladatos = &m_dm.TDtTicket;
        m_escaner->PrepararEnlace();
        // The head and the pending line are posted above: a scan writes its line alone.
        m_escaner->escrituraSola = true;
        // A scanned line that asks nothing is written with the values a new line starts with.
        m_escaner->lineaNueva = [this] { return m_dm.ValoresNuevaLineaTicket(); };
    }
    // The kind comes from the lines' fields, which a closed table does not have yet; once they
    // name a ticket they always will (the table is the ticket lines').
    if (m_escaner->TipoTabla != TFrAltaCB::esTpv)
        m_escaner->TipoTabla = TServicioAltaCB::Tipo(m_dm.TDtTicket);
    // Never activated: the warehouse stays 0 and the line takes warehouse 1. Scanned into a
    // return, the article is one given back.
    double cantidad = m_dm.TTicket[QStringLiteral("RECTIFICATIVA")].asInteger() == 1 ? -1 : 1;
    m_escaner->Escanear(ean, cantidad);
}

void TVentaTicket::CalculaPrecioFinal(double precio, double precioFinal, int &descuento, double &nuevoPrecio)
{
    const qint64 base = centimos(precio) != 0 ? centimos(precio) : centimos(precioFinal);
    const qint64 final_ = centimos(precioFinal);
    if (base == 0) {
        descuento = 0;
        nuevoPrecio = Redondea(precioFinal, 4);
        return;
    }
    // Whole percent, exact in cents: (base - final) / base x 100, truncated.
    descuento = int(((base - final_) * 100) / base);
    if (descuento == 100) {
        // A final price of 0: the whole price as discount.
        nuevoPrecio = Redondea(double(base) / 100.0, 4);
        return;
    }
    nuevoPrecio = Redondea((double(final_) / 100.0) / (1.0 - descuento / 100.0), 4);
}

void TVentaTicket::PrecioFinal()
{
    DataSet &d = m_dm.TDtTicket;
    GrabarLineaPendiente();
    if (d.isEmpty())
        return;
    const double p = importe(d, "PRECIO");
    const double final_ = TFrInsertaCantidad::Ejecutar(QStringLiteral("Introduzca el precio final"), 2, 999, p);
    PrecioFinal(final_);
}

void TVentaTicket::PrecioFinal(double precioFinal)
{
    conexion();
    DataSet &d = m_dm.TDtTicket;
    GrabarLineaPendiente();
    if (d.isEmpty())
        return;
    int dto = 0;
    double precio = 0;
    CalculaPrecioFinal(importe(d, "PRECIO"), precioFinal, dto, precio);
    d.edit();
    d[QStringLiteral("PRECIO")].setAsFloat(precio);
    d[QStringLiteral("DESCUENTO")].setAsFloat(dto);
    d.post();
}

void TVentaTicket::DescuentoTicket()
{
    const double dto = TFrInsertaCantidad::Ejecutar(QStringLiteral("Descuento:"), 2, 999, 0);
    DescuentoTicket(dto);
}

void TVentaTicket::DescuentoTicket(double descuento)
{
    conexion();
    DataSet &d = m_dm.TDtTicket;
    GrabarLineaPendiente();
    // The codes first: each post re-reads the ticket and may move the lines' cursor.
    QVariantList codigos;
    d.first();
    while (!d.eof()) {
        codigos << d.fieldValue(kCodigo);
        d.next();
    }
    for (const QVariant &c : codigos) {
        if (!d.locate(kCodigo, c))
            continue;
        // On top of the line's own discount, never instead of it: 15 % on a line and 5 % on the
        // ticket leave that line at 19,25 %. Four decimals keep the compound exact to the cent.
        const double propio = d[QStringLiteral("DESCUENTO")].asFloat();
        const double junto = 100.0 * (1.0 - (1.0 - propio / 100.0) * (1.0 - Redondea(descuento, 2) / 100.0));
        d.edit();
        d[QStringLiteral("DESCUENTO")].setAsFloat(Redondea(junto, 4));
        d.post();
    }
}

void TVentaTicket::BorrarLinea()
{
    conexion();
    DataSet &d = m_dm.TDtTicket;
    if (d.state() == DataSetState::Insert) {
        d.cancel();
        return;
    }
    if (d.isEditing())
        d.cancel();
    if (!d.isEmpty())
        d.deleteRecord();
    m_dm.ReleerTotalesTicket();
}

// ---------------------------------------------------------------------------------------------
// charge (TCobroTicket)

TDatosCobro TVentaTicket::DatosParaCobro()
{
    return m_cobro->DatosParaCobro();
}

bool TVentaTicket::AcCobrar(QWidget *owner)
{
    return m_cobro->AcCobrar(owner);
}

void TVentaTicket::Cobrar(const TDatosCobro &datos)
{
    m_cobro->Cobrar(datos);
}

void TVentaTicket::FinalizarCobro()
{
    m_cobro->FinalizarCobro();
}

void TVentaTicket::AsignarNumeroTicket()
{
    // An emitted ticket keeps the number its record carries; a parked one (no closing) of a
    // TicketBAI series is numbered when it is charged.
    if (Emitido())
        return;
    DataSet &t = m_dm.TTicket;
    if (t[QStringLiteral("C_CIERRE")].isNull() && numeroPropio() == 0
        && m_dm.connection()
                   .selectValue(QStringLiteral("SELECT SUJETATBAI FROM TSERIE WHERE CODIGO = ?"),
                                {t[QStringLiteral("C_SERIE")].asString().trimmed()})
                   .toInt()
               == 1)
        return;
    if (!t.isEditing())
        t.edit();
    const int numero = numeroPropio();
    if (numero != 0)
        t[QStringLiteral("NUMEROTICKET")].setAsInteger(numero);
    else
        m_dm.PonerNTicket();
}

// ---------------------------------------------------------------------------------------------
// park, recall, accept, cancel

void TVentaTicket::DejarPendiente(const QString &razon)
{
    conexion();
    GrabarLineaPendiente();
    if (!TieneLineas())
        return;
    ComprobarCambio();
    ComprobarAparcable();
    DataSet &t = m_dm.TTicket;
    GrabarCabecera();
    t[QStringLiteral("RAZONPENDIENTE")].setValue(razon.toUpper().left(120));
    // Charging it later gives FECHAHORA the moment of the sale; the parking moment stays here.
    t[QStringLiteral("FECHAHORAAPARCADO")].setValue(QDateTime::currentDateTime());
    t[QStringLiteral("C_CIERRE")].clear();
    t.post();
    Aceptar();
}

void TVentaTicket::ComprobarAparcable() const
{
    // A return is issued or undone at once: parked, it would stand committed without its record.
    const DataSet &t = m_dm.TTicket;
    if (t.active() && !t.isEmpty() && t[QStringLiteral("RECTIFICATIVA")].asInteger() == 1)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_ABONO_PENDIENTE")));
}

void TVentaTicket::RecuperarPendiente(int codigo)
{
    conexion();
    GrabarLineaPendiente();
    if (TieneLineas())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_RECUPERAR_SIN_TERMINAR")));
    DataSet &t = m_dm.TTicket;
    Transaction &tx = transaccion();
    if (!tx.inTransaction())
        tx.start();
    int cierre = t[QStringLiteral("C_CIERRE")].asInteger();
    if (cierre == 0)
        cierre = m_dm.CierreActualTPV(CajaInicial());
    // The parked ticket is claimed first: one gone (or taken by another till) leaves the current
    // ticket as it was.
    ConflictRetry::Ejecutar(tx, [&] {
        const int n = m_dm.connection().executeSql(
            QStringLiteral("UPDATE TTICKET SET C_CIERRE = ? WHERE CODIGO = ? AND C_CIERRE IS NULL"), {cierre, codigo});
        if (n == 0)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_TICKET_NO_ENCONTRADO")));
    }, ConflictRetry::UnaVez());
    const int actual = t.isEmpty() ? 0 : Codigo();
    if (t.state() == DataSetState::Insert) {
        t.cancel();
    } else if (actual != 0 && actual != codigo) {
        if (t.isEditing())
            t.cancel();
        t.deleteRecord();
    }
    if (actual != 0 && actual != codigo) {
        try {
            m_dm.connection().executeSql(QStringLiteral("EXECUTE PROCEDURE PRETRASACONTADORTICKET(?)"), {actual});
        } catch (...) {
        }
    }
    releerTicket(codigo);
    if (!t.locate(kCodigo, codigo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_TICKET_NO_ENCONTRADO")));
    t.edit();
    m_recordado = false;
    EstadoTicketPendiente = false;
    m_codigoNuevo = 0;
    // The window shows the desk of the closing the ticket now belongs to (the recall is done
    // whatever that look-up says).
    try {
        if (const int caja = m_caja.CajaDelcierre(cierre); caja > 0)
            lastcaja = caja;
    } catch (const std::exception &) {
    }
}

void TVentaTicket::Aceptar()
{
    conexion();
    GrabarLineaPendiente();
    if (!TieneLineas())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_SIN_LINEAS")));
    ComprobarCambio();
    const int codigo = Codigo();
    m_cobro->Confirmar(false);
    m_cobro->TrasConfirmar(codigo, true);
    m_cobro->EnviarRegistros();
}

void TVentaTicket::Cancelar()
{
    conexion();
    DataSet &t = m_dm.TTicket;
    const QVariant codigo = t.active() && !t.isEmpty() ? t.fieldValue(kCodigo) : QVariant();
    const bool nuevo = !codigo.isNull() && codigo.toInt() == m_codigoNuevo;
    if (m_dm.TDtTicket.isEditing())
        m_dm.TDtTicket.cancel();
    if (t.isEditing())
        t.cancel();
    Transaction &tx = transaccion();
    if (tx.inTransaction())
        tx.rollback();
    TFicherosTBAI::DescartarPendientes(m_dm.connection());
    // The cancelled ticket alone is read again (a new one is gone, a recalled one comes back),
    // before its code can be handed out again.
    if (t.active() && !t.isEmpty() && !codigo.isNull() && t.fieldValue(kCodigo) == codigo)
        releerFila(t);
    // The code of a ticket that never reached the database goes back (only while it is the last).
    if (nuevo) {
        try {
            m_dm.connection().executeSql(QStringLiteral("EXECUTE PROCEDURE PRETRASACONTADORTICKET(?)"), {codigo});
        } catch (...) {
        }
    }
    if (m_dm.TDtTicket.active())
        m_dm.TDtTicket.refresh();
    m_recordado = false;
    EstadoTicketPendiente = false;
    m_codigoNuevo = 0;
}
