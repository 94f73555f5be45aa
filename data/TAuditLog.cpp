/*
 * Writes one audit row per call into TLOG and keeps a small in-memory event list. InsertaLog
 * gathers seventeen values: the time, the program user, the workstation's user, IP and name, then
 * the caller's document data. It cuts texts to their column sizes and binds the values to an
 * INSERT with one placeholder per value. On any failure the same values are turned into SQL
 * literals by TextoSentencia only for the program log, the message is kept and the warning hook is
 * called. InsertaLogCDS appends to the MemDataSet whose fields the constructor defines.
 */
#include "data/TAuditLog.h"
#include "core/TIdioma.h"

#include "core/TUtilCadena.h"
#include "core/TUtilFechas.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/DbContext.h"
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <cmath>

namespace {

// %1 takes either the placeholder list or the literal list, so this column order must match the
// order of the values built in InsertaLog.
const QString kInsert = QStringLiteral(
    "INSERT INTO TLOG (FECHAHORA,USUARIOQV,USUARIO, IP, NOMBREPC, DOCUMENTO, C_DOCUMENTO, C_CTEPROV, "
    "C_TEMPORADA, C_AGENTE, FECHADOCUMENTO, C_ARTICULO, DESCRIPCION, C_COLOR, CANTIDAD, PRECIO, DESCUENTO)  "
    "VALUES (%1)");

// Turns one value into SQL text for the log line. Null values, NaN or infinite doubles and invalid
// date-times become NULL. Integers are written as digits, and doubles and date-times through the
// engine text formats. Everything else is quoted with its single quotes doubled, so O'Neil gives
// 'O''Neil'.
QString Literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
        return QString::number(v.toInt());
    case QMetaType::Double: {
        const double d = v.toDouble();
        return std::isfinite(d) ? TUtilCadena::FloatTextoInterbase(d) : QStringLiteral("NULL");
    }
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? TUtilFechas::FechaTextoInterbaseLarga(v.toDateTime()) : QStringLiteral("NULL");
    default: {
        QString t = v.toString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
}

} // namespace

TAuditLog::TAuditLog(DbContext *contexto) : m_contexto(contexto)
{
    // The default hook shows the translated warning with the engine message as its argument.
    // setAviso may replace it or clear it.
    m_aviso = [](const QString &m) {
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_HISTORICO_NO_REGISTRA"), {m}));
    };
    m_cdsLog.setObjectName(QStringLiteral("CDSLog"));
    m_cdsLog.addFieldDef(QStringLiteral("LINEA"), FieldType::Integer);
    m_cdsLog.addFieldDef(QStringLiteral("FECHA"), FieldType::DateTime);
    m_cdsLog.addFieldDef(QStringLiteral("EVENTO"), FieldType::String, 50);
    m_cdsLog.createDataSet();
}

QString TAuditLog::TextoSentencia(const QVariantList &valores)
{
    QStringList literales;
    for (const QVariant &v : valores)
        literales << Literal(v);
    return kInsert.arg(literales.join(QStringLiteral(", ")));
}

// Longer texts are cut, so a 60-character document name keeps its first 50 characters. An invalid
// document date goes in as NULL. The program user is read at each call, so setUsuario must come
// first.
bool TAuditLog::InsertaLog(const QString &Documento, const QString &c_documento, int c_cteprov, int c_temporada,
                           int c_agente, const QDateTime &FechaDocumento, const QString &c_articulo,
                           const QString &descripcion, int c_color, double cantidad, double precio, double dto)
{
    const TDatosPC pc = TUtilFicheros::ObtenerDatosPC();
    const QVariantList valores{
        QDateTime::currentDateTime(),
        m_usuario.left(20),
        pc.Usuario.left(50),
        pc.IP.left(50),
        pc.Nombre.left(50),
        Documento.left(50),
        c_documento.left(20),
        c_cteprov,
        c_temporada,
        c_agente,
        FechaDocumento.isValid() ? QVariant(FechaDocumento) : QVariant(),
        c_articulo.left(20),
        descripcion.left(254),
        c_color,
        cantidad,
        precio,
        dto,
    };
    // One ? per value: the seventeen values give seventeen placeholders, bound by position below.
    QStringList marcas;
    for (int i = 0; i < valores.size(); ++i)
        marcas << QStringLiteral("?");
    try {
        DbContext &ctx = m_contexto ? *m_contexto : DbContext::Actual();
        // The main connection's default transaction: the caller's when started, else the insert
        // commits by itself.
        Statement st(ctx.conexion());
        st.prepare(kInsert.arg(marcas.join(QStringLiteral(", "))));
        st.declare(Writes::Repeatable);   // every value given: a held document writes it again as it was
        for (int i = 0; i < valores.size(); ++i)
            st.setParam(i, valores[i]);
        st.execute();
        st.close();
        // A success clears the previous failure, so UltimoError describes only the latest call.
        m_ultimoError.clear();
        return true;
    } catch (const std::exception &e) {
        m_ultimoError = MensajeError(e);
        TUtilFicheros::log(m_ultimoError + QStringLiteral(" :: ") + TextoSentencia(valores));
        try {
            if (m_aviso)
                m_aviso(m_ultimoError);
        } catch (...) {
            // Reporting must not stop the operation either.
        }
        return false;
    }
}

void TAuditLog::InsertaLogCDS(const QString &evento)
{
    // LINEA takes the public linea as it stands. Nothing here advances it, so rows share a number
    // until a caller changes it.
    m_cdsLog.append();
    m_cdsLog.fieldByName(QStringLiteral("LINEA"))->setAsInteger(linea);
    m_cdsLog.fieldByName(QStringLiteral("FECHA"))->setValue(QDateTime::currentDateTime());
    m_cdsLog.fieldByName(QStringLiteral("EVENTO"))->setAsString(evento);
    m_cdsLog.post();
}
