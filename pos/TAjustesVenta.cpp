#include "pos/TAjustesVenta.h"

#include "core/TLocalConfig.h"

void TAjustesVenta::actualizar(const TLocalConfig &c, bool conRegistro)
{
    const bool mismos = m_valido && (m_conRegistro || !conRegistro) && m_ficheroIni == c.FicheroIni()
                        && m_ficheroSecretos == c.FicheroSecretos();
    if (mismos && FirmaFichero::sigueIgual(m_ficheroIni, m_ini, m_bytesIni)
        && FirmaFichero::sigueIgual(m_ficheroSecretos, m_secretos, m_bytesSecretos))
        return;
    // Read as before (defaults written back, a wrong value raised), then kept with the files' bytes
    // when these were the same before and after (a read may write a missing key's default: the
    // next charge reads again).
    m_valido = false;
    m_ficheroIni = c.FicheroIni();
    m_ficheroSecretos = c.FicheroSecretos();
    const QByteArray antesIni = FirmaFichero::contenido(m_ficheroIni), antesSecretos = FirmaFichero::contenido(m_ficheroSecretos);
    caja = c.DefaultCaja();
    enviar = c.ModoSincronoTicketBAI.Valor().toBool();
    m_conRegistro = conRegistro;
    if (conRegistro)
        registro = TTicketBAI::Ajustes::desde(c);
    m_ini = FirmaFichero::de(m_ficheroIni);
    m_secretos = FirmaFichero::de(m_ficheroSecretos);
    m_bytesIni = FirmaFichero::contenido(m_ficheroIni);
    m_bytesSecretos = FirmaFichero::contenido(m_ficheroSecretos);
    m_valido = m_bytesIni == antesIni && m_bytesSecretos == antesSecretos && !m_bytesIni.isNull() && !m_bytesSecretos.isNull()
               && FirmaFichero::de(m_ficheroIni) == m_ini && FirmaFichero::de(m_ficheroSecretos) == m_secretos;
}
