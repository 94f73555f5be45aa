#include "pos/TTicketEnMano.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/Uutil.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"
#include "pos/TAjustesVenta.h"

#include <cmath>

namespace {

using nombrescampo::kCodigo;

// The ticket's columns a re-read brings back: all but its memos (the stored TicketBAI record and
// the answers), which the counter never shows. Read through the connection's character set, a
// record makes the engine write a converted copy of it into the database, pages that the next
// sale's commit would write to disk.
QStringList columnasReleidas(const DataSet &t)
{
    QStringList c;
    for (int i = 0; i < t.fieldCount(); ++i) {
        const Field *f = t.field(i);
        if (f->kind() == FieldKind::Data && f->dataType() != FieldType::Memo && f->dataType() != FieldType::Blob)
            c << f->fieldName();
    }
    return c;
}

} // namespace

TTicketEnMano::TTicketEnMano(TDM &dm, const TLocalConfig *config) : m_dm(dm), m_config(config) {}

TTicketEnMano::~TTicketEnMano() = default;

Transaction &TTicketEnMano::transaccion() const
{
    return m_dm.connection().defaultTransaction();
}

void TTicketEnMano::conexion()
{
    m_dm.RecuperarConexion();
}

void TTicketEnMano::paso(const char *nombre)
{
    if (AlPaso)
        AlPaso(nombre);
}

const TLocalConfig &TTicketEnMano::config() const
{
    return m_config ? *m_config : m_dm.config();
}

const TAjustesVenta &TTicketEnMano::ajustes(bool conRegistro) const
{
    if (!m_ajustes)
        m_ajustes = std::make_unique<TAjustesVenta>();
    m_ajustes->actualizar(config(), conRegistro);
    return *m_ajustes;
}

// Whole cents of an amount (DECISIONS 10: half away from zero, binary error corrected).
qint64 TTicketEnMano::centimos(double v)
{
    return qint64(std::llround(Redondea(v, 2) * 100.0));
}

double TTicketEnMano::importe(const DataSet &d, const char *campo)
{
    const Field *f = d.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// ---------------------------------------------------------------------------------------------
// the ticket

int TTicketEnMano::Codigo() const
{
    return m_dm.TTicket[kCodigo].asInteger();
}

int TTicketEnMano::CajaInicial() const
{
    return ajustes(false).caja;
}

bool TTicketEnMano::TieneLineas() const
{
    if (!m_dm.TTicket.active() || m_dm.TTicket.isEmpty() || m_dm.TTicket.state() == DataSetState::Insert)
        return false;
    return m_dm.connection()
               .selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {Codigo()})
               .toInt()
           > 0;
}

void TTicketEnMano::GrabarCabecera()
{
    conexion();
    DataSet &t = m_dm.TTicket;
    if (t.state() == DataSetState::Edit) {
        // Bound editors write their pending text first; a head with nothing typed is left open.
        emit t.updateRecordRequested();
        if (!t.modified())
            return;
    }
    if (t.isEditing())
        t.post();
    t.edit();
}

void TTicketEnMano::GrabarLineaPendiente()
{
    conexion();
    DataSet &d = m_dm.TDtTicket;
    if (!d.isEditing())
        return;
    if (d[QStringLiteral("C_ARTICULO")].asString().trimmed().isEmpty())
        d.cancel();
    else
        d.post();
}

bool TTicketEnMano::Emitido() const
{
    const DataSet &t = m_dm.TTicket;
    if (!t.active() || t.isEmpty() || t.state() == DataSetState::Insert)
        return false;
    const Field *f = t.findField(QStringLiteral("IDTBAI"));
    return f && !f->isNull();
}

void TTicketEnMano::ComprobarNoEmitido() const
{
    if (Emitido())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_TICKET_EMITIDO")));
}

void TTicketEnMano::ComprobarCambio()
{
    const DataSet &t = m_dm.TTicket;
    if (t[QStringLiteral("C_SERIE")].asString().trimmed() == QLatin1String("C") && centimos(importe(t, "SUBTOTAL")) != 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("WRN_TPV_CAMBIO_CON_IMPORTE")));
}

// ---------------------------------------------------------------------------------------------
// payment methods

void TTicketEnMano::ComprobarFormasPago()
{
    Connection &c = m_dm.connection();
    c_contado = c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TFORMAPAGO WHERE FORMAPAGOTICKET = 1 "
                                             "AND EFECTIVOTICKET = 1 ORDER BY CODIGO"))
                    .toInt();
    if (c_contado == 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_SIN_CONTADO")));
    const struct {
        int tipo;
        const char *clave;
    } tipos[] = {{2, "RSE_TPV_SIN_VISA"}, {3, "RSE_TPV_SIN_BIZUM"}, {4, "RSE_TPV_SIN_VALE"}};
    for (const auto &t : tipos) {
        const QVariant v = c.selectValue(
            QStringLiteral("SELECT FIRST 1 CODIGO FROM TFORMAPAGO WHERE C_TIPOFORMAPAGOTICKET = ?"), {t.tipo});
        if (v.isNull())
            throw DataSetError(TraduceMensaje(QString::fromLatin1(t.clave)));
    }
}

int TTicketEnMano::FormaPagoDeTipo(int tipo, int elegida)
{
    Connection &c = m_dm.connection();
    if (elegida > 0) {
        const QVariant t =
            c.selectValue(QStringLiteral("SELECT C_TIPOFORMAPAGOTICKET FROM TFORMAPAGO WHERE CODIGO = ?"), {elegida});
        if (!t.isNull() && t.toInt() == tipo)
            return elegida;
    }
    const QVariant v = c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TFORMAPAGO WHERE C_TIPOFORMAPAGOTICKET = ? "
                                                    "AND FORMAPAGOTICKET = 1 ORDER BY CODIGO"),
                                     {tipo});
    if (v.isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_FORMAPAGO_NO_ENCONTRADA")));
    return v.toInt();
}

// ---------------------------------------------------------------------------------------------
// reading it again

int TTicketEnMano::numeroPropio() const
{
    const DataSet &t = m_dm.TTicket;
    if (m_recordado && t[QStringLiteral("C_CIERRE")].asInteger() == CIERREOriginal && NUMEROTICKETOriginal != 0)
        return NUMEROTICKETOriginal;
    return t[QStringLiteral("NUMEROTICKET")].asInteger();
}

void TTicketEnMano::releerTicket(int codigo)
{
    if (m_dm.TDtTicket.isEditing())
        m_dm.TDtTicket.cancel();
    DataSet &t = m_dm.TTicket;
    if (t.isEditing())
        t.cancel();
    // The ticket's own row and its lines only: the table holds the shop's whole history, and a
    // sale must cost the same with none or a hundred thousand tickets before it.
    if (t.isEmpty() || Codigo() != codigo) {
        if (!t.locate(kCodigo, codigo))
            return;
    }
    if (!releerFila(t, columnasReleidas(t)))
        return;
    m_dm.TDtTicket.refresh();
}

bool TTicketEnMano::releerFila(DataSet &t, const QStringList &columnas)
{
    try {
        if (columnas.isEmpty())
            t.refreshRecord();
        else
            t.refreshRecord(columnas);
        return true;
    } catch (const DataSetError &) {
        // Gone with its transaction (a ticket never committed). Only the held copy must go, and a
        // refresh would read the whole history to find where the cursor was: the delete finds no
        // row and drops the copy. Its code has not been given back yet, so no other ticket has it.
        t.deleteRecord();
        return false;
    }
}

void TTicketEnMano::Guardado()
{
    m_recordado = false;
    m_codigoNuevo = 0;
}
