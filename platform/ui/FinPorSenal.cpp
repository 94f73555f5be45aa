#include "platform/ui/FinPorSenal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int g_par[2] = {-1, -1};
struct sigaction g_previoTerm, g_previoHup, g_previoInt;
volatile std::sig_atomic_t g_pedido = 0;
std::atomic<bool> g_parando{false};

sigset_t senalesDeFin()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    sigaddset(&s, SIGINT);
    return s;
}

void avisa(int senal)
{
    g_pedido = 1;
    const unsigned char b = static_cast<unsigned char>(senal);
    // Nothing else is safe inside a signal handler.
    [[maybe_unused]] const ssize_t n = ::write(g_par[0], &b, 1);
}

void alRecibir(int senal)
{
    avisa(senal);
}

// The signals are taken here, one at a time, instead of interrupting whatever thread the kernel
// picks: the engine's own threads, blocked in its lock waits, do not take an interrupted wait well
// (a window closing its database then waited for ever).
void esperaSenales()
{
    const sigset_t s = senalesDeFin();
    for (;;) {
        int senal = 0;
        if (::sigwait(&s, &senal) != 0)
            continue;
        if (g_parando.load())
            return;
        avisa(senal);
    }
}

} // namespace

struct FinPorSenal::Hilo {
    std::thread hilo;
    sigset_t mascaraPrevia;
};

FinPorSenal::FinPorSenal(std::function<void()> terminar, QObject *parent)
    : QObject(parent), m_terminar(terminar ? std::move(terminar) : std::function<void()>(&FinPorSenal::Terminar))
{
    if (g_par[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    g_pedido = 0;
    g_parando = false;
    m_aviso = new QSocketNotifier(g_par[1], QSocketNotifier::Read, this);
    connect(m_aviso, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        if (::read(g_par[1], &b, 1) != 1)
            return;
        emit recibida(int(b));
        m_terminar();
    });
    // A thread that has not blocked them (one started before this object) still sees them: it
    // tells the loop the same way.
    struct sigaction sa = {};
    sa.sa_handler = alRecibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &g_previoTerm);
    ::sigaction(SIGHUP, &sa, &g_previoHup);
    // Ctrl+C in the terminal the program was started from: the engine's client refuses to shut
    // itself down on it (platform/db/FbApi), so the program ends on it the same way.
    ::sigaction(SIGINT, &sa, &g_previoInt);
    // This thread and every thread it starts from now on (the engine's among them) leave them to
    // the waiting thread.
    m_hilo = std::make_unique<Hilo>();
    const sigset_t s = senalesDeFin();
    ::pthread_sigmask(SIG_BLOCK, &s, &m_hilo->mascaraPrevia);
    m_hilo->hilo = std::thread(esperaSenales);
}

FinPorSenal::~FinPorSenal()
{
    if (!m_aviso)
        return;
    if (m_hilo) {
        g_parando = true;
        ::pthread_kill(m_hilo->hilo.native_handle(), SIGHUP);
        m_hilo->hilo.join();
        // A signal that arrived meanwhile is taken before the old handlers come back.
        sigset_t pendientes;
        const sigset_t s = senalesDeFin();
        while (::sigpending(&pendientes) == 0
               && (sigismember(&pendientes, SIGTERM) || sigismember(&pendientes, SIGHUP) || sigismember(&pendientes, SIGINT))) {
            int senal = 0;
            ::sigwait(&s, &senal);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_hilo->mascaraPrevia, nullptr);
        m_hilo.reset();
    }
    ::sigaction(SIGTERM, &g_previoTerm, nullptr);
    ::sigaction(SIGHUP, &g_previoHup, nullptr);
    ::sigaction(SIGINT, &g_previoInt, nullptr);
    delete m_aviso;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
    g_pedido = 0;
}

void FinPorSenal::ReservarSenales()
{
    const sigset_t s = senalesDeFin();
    ::pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

bool FinPorSenal::Pedido()
{
    return g_pedido != 0;
}

void FinPorSenal::Terminar()
{
    CancelarVentanas();
    QCoreApplication::exit(0);
}

void FinPorSenal::CancelarVentanas()
{
    // The topmost modal window first: the one under it gets the focus back and is the next one.
    // Each is left as its Cancel leaves it; a window that refuses to go ends with the loop.
    for (int i = 0; i < 64; ++i) {
        QWidget *w = QApplication::activeModalWidget();
        auto *d = qobject_cast<QDialog *>(w);
        if (!d)
            break;
        d->reject();
        if (d->isVisible())
            d->hide();
    }
}
