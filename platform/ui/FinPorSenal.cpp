#include "platform/ui/FinPorSenal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_par[2] = {-1, -1};
struct sigaction g_previoTerm, g_previoHup;
volatile std::sig_atomic_t g_pedido = 0;

void alRecibir(int senal)
{
    g_pedido = 1;
    const unsigned char b = static_cast<unsigned char>(senal);
    // Nothing else is safe inside a signal handler.
    [[maybe_unused]] const ssize_t n = ::write(g_par[0], &b, 1);
}

} // namespace

FinPorSenal::FinPorSenal(std::function<void()> terminar, QObject *parent)
    : QObject(parent), m_terminar(terminar ? std::move(terminar) : std::function<void()>(&FinPorSenal::Terminar))
{
    if (g_par[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    g_pedido = 0;
    m_aviso = new QSocketNotifier(g_par[1], QSocketNotifier::Read, this);
    connect(m_aviso, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        if (::read(g_par[1], &b, 1) != 1)
            return;
        emit recibida(int(b));
        m_terminar();
    });
    struct sigaction sa = {};
    sa.sa_handler = alRecibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &g_previoTerm);
    ::sigaction(SIGHUP, &sa, &g_previoHup);
}

FinPorSenal::~FinPorSenal()
{
    if (!m_aviso)
        return;
    ::sigaction(SIGTERM, &g_previoTerm, nullptr);
    ::sigaction(SIGHUP, &g_previoHup, nullptr);
    delete m_aviso;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
    g_pedido = 0;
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
