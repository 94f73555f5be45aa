#include "data/PrecargaMotor.h"

#include <QDir>

PrecargaMotor::PrecargaMotor(const QString &ruta)
    : m_conexion(ruta, QStringLiteral("SYSDBA"), QString())
{
    m_hilo = std::thread([this] {
        try {
            m_conexion.connect();
        } catch (...) {
            // The selection's own attachment reports it.
        }
    });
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
