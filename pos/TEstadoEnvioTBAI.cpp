#include "pos/TEstadoEnvioTBAI.h"

#include "pos/TEnvioTBAI.h"

namespace {

qint64 clave(bool esTicket, int codigo)
{
    // Tickets and invoices number apart: the kind is part of the key.
    return (qint64(esTicket ? 1 : 0) << 32) | quint32(codigo);
}

// The reason as one short line: an answer or a network message may run over many.
QString unaLinea(const QString &texto)
{
    constexpr int kMax = 160;
    QString t = texto.simplified();
    if (t.size() > kMax)
        t = t.left(kMax - 1) + QChar(0x2026);
    return t;
}

} // namespace

TEstadoEnvioTBAI &TEstadoEnvioTBAI::instancia()
{
    static TEstadoEnvioTBAI e;
    return e;
}

void TEstadoEnvioTBAI::Fallo(bool esTicket, int codigo, const QString &motivo)
{
    m_fallidos.insert(clave(esTicket, codigo));
    m_ultimoError = unaLinea(motivo);
    m_cuando = QDateTime::currentDateTime();
    emit cambiado();
}

void TEstadoEnvioTBAI::Aceptado(bool esTicket, int codigo)
{
    if (!m_fallidos.remove(clave(esTicket, codigo)))
        return;
    if (m_fallidos.isEmpty())
        m_ultimoError.clear();
    emit cambiado();
}

QString TEstadoEnvioTBAI::Linea() const
{
    if (m_fallidos.isEmpty())
        return QString();
    return TEnvioTBAI::Texto("RSE_TBAI_ENVIOS_FALLIDOS",
                             "TicketBAI: %d registro(s) sin enviar. Último error (%s): %s. Reenvíelos desde \"Sincro TicketBAI\".",
                             {Fallidos(), m_cuando.toString(QStringLiteral("HH:mm")), m_ultimoError});
}

void TEstadoEnvioTBAI::Limpiar()
{
    m_fallidos.clear();
    m_ultimoError.clear();
    m_cuando = QDateTime();
    emit cambiado();
}
