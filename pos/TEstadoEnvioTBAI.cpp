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

void TEstadoEnvioTBAI::SinAceptar(int n)
{
    m_sinAceptar = std::max(0, n);
    emit cambiado();
}

void TEstadoEnvioTBAI::Registrado()
{
    ++m_sinAceptar;
    emit cambiado();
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
    // Only records not accepted are ever sent: each acceptance is one fewer waiting.
    m_sinAceptar = std::max(0, m_sinAceptar - 1);
    if (m_fallidos.remove(clave(esTicket, codigo)) && m_fallidos.isEmpty())
        m_ultimoError.clear();
    emit cambiado();
}

void TEstadoEnvioTBAI::FicheroNoEscrito(const QString &ruta, const QString &motivo)
{
    m_ficheros.insert(ruta);
    m_errorFichero = unaLinea(motivo);
    emit cambiado();
}

void TEstadoEnvioTBAI::FicheroEscrito(const QString &ruta)
{
    if (!m_ficheros.remove(ruta))
        return;
    if (m_ficheros.isEmpty())
        m_errorFichero.clear();
    emit cambiado();
}

QString TEstadoEnvioTBAI::Linea() const
{
    QStringList lineas;
    if (SinAceptar() > 0) {
        if (m_ultimoError.isEmpty())
            lineas << TEnvioTBAI::Texto("RSE_TBAI_SIN_ACEPTAR",
                                        "TicketBAI: %d registro(s) sin enviar. Envíelos desde \"Sincro TicketBAI\".",
                                        {SinAceptar()});
        else
            lineas << TEnvioTBAI::Texto(
                "RSE_TBAI_ENVIOS_FALLIDOS",
                "TicketBAI: %d registro(s) sin enviar. Último error (%s): %s. Reenvíelos desde \"Sincro TicketBAI\".",
                {SinAceptar(), m_cuando.toString(QStringLiteral("HH:mm")), m_ultimoError});
    }
    if (!m_ficheros.isEmpty())
        lineas << TEnvioTBAI::Texto("RSE_TBAI_FICHEROS_SIN_ESCRIBIR",
                                    "TicketBAI: no se ha podido guardar el fichero de %d registro(s): %s. El registro está "
                                    "grabado en la base de datos; el fichero se escribirá en cuanto se pueda.",
                                    {FicherosSinEscribir(), m_errorFichero});
    return lineas.join(QLatin1Char('\n'));
}

void TEstadoEnvioTBAI::Limpiar()
{
    m_sinAceptar = 0;
    m_fallidos.clear();
    m_ultimoError.clear();
    m_cuando = QDateTime();
    m_ficheros.clear();
    m_errorFichero.clear();
    emit cambiado();
}
