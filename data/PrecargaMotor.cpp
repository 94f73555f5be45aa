#include "data/PrecargaMotor.h"

#include <QDir>

PrecargaMotor::PrecargaMotor(const QString &ruta, std::function<void(Connection &)> despues)
    : m_conexion(ruta, QStringLiteral("SYSDBA"), QString())
{
    m_hilo = std::thread([this, despues = std::move(despues)] {
        try {
            m_conexion.connect();
        } catch (...) {
            // The selection's own attachment reports it.
        }
        {
            const std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_adjuntado = true;
        }
        m_aviso.notify_all();
        if (despues && m_conexion.connected()) {
            try {
                despues(m_conexion);
            } catch (...) {
                // Done again, and reported, by the selection on its own.
            }
        }
    });
}

void PrecargaMotor::esperaAdjunto()
{
    std::unique_lock<std::mutex> cerrojo(m_mutex);
    m_aviso.wait(cerrojo, [this] { return m_adjuntado; });
}

PrecargaMotor::~PrecargaMotor()
{
    espera();
}

void PrecargaMotor::espera()
{
    if (m_hilo.joinable())
        m_hilo.join();
}

bool PrecargaMotor::entrega(Connection &destino)
{
    espera();
    // Only the very attachment the selection would make: the same file, in this process, as the
    // same user (the embedded engine asks no password).
    if (!m_conexion.connected() || !destino.isEmbedded()
        || destino.user().compare(m_conexion.user(), Qt::CaseInsensitive) != 0
        || QDir::cleanPath(destino.database()) != QDir::cleanPath(m_conexion.database()))
        return false;
    return destino.takeAttachment(m_conexion);
}
