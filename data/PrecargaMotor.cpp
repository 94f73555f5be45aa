#include "data/PrecargaMotor.h"

#include "platform/db/Connection.h"

PrecargaMotor::PrecargaMotor(const QString &ruta)
    : m_hilo([this, ruta] { adjunta(ruta); })
{
}

PrecargaMotor::~PrecargaMotor()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_soltar = true;
    }
    m_cambio.notify_all();
    m_hilo.join();
}

void PrecargaMotor::espera()
{
    std::unique_lock<std::mutex> l(m_mutex);
    m_cambio.wait(l, [this] { return m_hecha; });
}

void PrecargaMotor::adjunta(const QString &ruta)
{
    Connection db(ruta, QStringLiteral("SYSDBA"), QString());
    try {
        db.connect();
    } catch (...) {
        // The selection's own attachment reports it.
    }
    std::unique_lock<std::mutex> l(m_mutex);
    m_hecha = true;
    m_cambio.notify_all();
    m_cambio.wait(l, [this] { return m_soltar; });
    l.unlock();
    db.disconnect();
}
