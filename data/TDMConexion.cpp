#include "data/TDM.h"

#include "core/TIdioma.h"
#include "data/TDMDB.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QvApplication.h"

#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>

bool TDM::RecuperarConexion()
{
    if (!dmdb().ConexionPerdida())
        return false;
    try {
        dmdb().Reconectar();
    } catch (...) {
        m_reintentoFallido = true;
        throw;
    }
    m_avisadaPerdida = false;
    m_reintentoFallido = false;
    // On a copy: an owner may unregister while putting its work back.
    const auto duenos = m_alRecuperar;
    for (const auto &d : duenos)
        d.second();
    return true;
}

void TDM::AlRecuperarConexion(const void *dueno, std::function<void()> f)
{
    QuitaAlRecuperarConexion(dueno);
    m_alRecuperar.append({dueno, std::move(f)});
}

void TDM::QuitaAlRecuperarConexion(const void *dueno)
{
    m_alRecuperar.removeIf([dueno](const auto &d) { return d.first == dueno; });
}

bool TDM::EsConexionPerdida(std::exception_ptr error) const
{
    if (dmdb().ConexionPerdida())
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.connectionLost();
    } catch (...) {
    }
    return false;
}

void TDM::LineaEstadoConexion(bool alta)
{
    m_lineasConexion = std::max(0, m_lineasConexion + (alta ? 1 : -1));
}

bool TDM::ConexionPerdida() const
{
    return dmdb().ConexionPerdida();
}

bool TDM::FiltraError(std::exception_ptr error, QString &texto)
{
    if (!error || !EsConexionPerdida(error))
        return true;
    if (m_lineasConexion > 0) {
        // A line shows the state while the server is away: one box for the loss, then the line.
        if (m_avisadaPerdida) {
            qWarning().noquote() << "Sin conexión con el servidor de datos:" << texto;
            return false;
        }
        texto = TraduceMensaje(QStringLiteral("WRN_CONEXION_PERDIDA_LINEA"));
        m_avisadaPerdida = true;
        m_reintentoFallido = false;
        return true;
    }
    // The answer to a failed reconnection says so itself.
    try {
        std::rethrow_exception(error);
    } catch (const TErrorConexion &) {
        m_avisadaPerdida = true;
        m_reintentoFallido = false;
        return true;
    } catch (...) {
    }
    if (m_avisadaPerdida && !m_reintentoFallido) {
        qWarning().noquote() << "Sin conexión con el servidor de datos:" << texto;
        return false;
    }
    texto = TraduceMensaje(m_avisadaPerdida ? QStringLiteral("RSE_CONEXION_SIN_SERVIDOR")
                                            : QStringLiteral("WRN_CONEXION_PERDIDA"));
    m_avisadaPerdida = true;
    m_reintentoFallido = false;
    return true;
}

void TDM::VigilarConexion()
{
    m_vigilando = true;
    DialogService::setExceptionFilter([this](std::exception_ptr e, QString &texto) { return FiltraError(e, texto); });
    // A server that is still away is tried again at most every few seconds, so that the
    // keystrokes of one action do not each wait for it.
    auto reloj = std::make_shared<QElapsedTimer>();
    QvApplication::setBeforeUserAction([this, reloj] {
        if (!dmdb().ConexionPerdida())
            return;
        if (reloj->isValid() && reloj->elapsed() < 3000)
            return;
        reloj->start();
        try {
            RecuperarConexion();
        } catch (...) {
            // The action goes on and its failure says the server is still away.
        }
    });
}
