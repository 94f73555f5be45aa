#include "pos/TLineaConexion.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "pos/TLineaAvisoTBAI.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

// How often the line looks at the connection, how often it knocks at the server's port while the
// server is away, and how long it says the connection is back.
constexpr int kMirarMs = 1000;
constexpr qint64 kSondaMs = 3000;
constexpr qint64 kAvisoVueltaS = 30;
constexpr quint16 kPuertoFirebird = 3050;

QString hora(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TLineaConexion::TLineaConexion(TDM &dm, QWidget *parent) : QLabel(parent), m_dm(dm), m_reloj(new QTimer(this))
{
    setObjectName(QStringLiteral("LEstadoConexion"));
    EstiloLineaMostrador(*this);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setVisible(false);
    m_dm.LineaEstadoConexion(true);
    m_dm.AlRecuperarConexion(this, [this] { recuperada(); });
    connect(m_reloj, &QTimer::timeout, this, &TLineaConexion::Actualizar);
    m_reloj->start(kMirarMs);
    Actualizar();
}

TLineaConexion::~TLineaConexion()
{
    m_dm.QuitaAlRecuperarConexion(this);
    m_dm.LineaEstadoConexion(false);
}

bool TLineaConexion::Servidor(const QString &base, QString &host, quint16 &puerto)
{
    if (Connection::isLocalPath(base))
        return false;
    // "host/port:path" or "host:path" (the part before the first colon names the server).
    static const QRegularExpression re(QStringLiteral("^([^:/]+)(?:/(\\d+))?:"));
    const QRegularExpressionMatch m = re.match(base);
    if (!m.hasMatch())
        return false;
    host = m.captured(1);
    bool ok = true;
    puerto = m.captured(2).isEmpty() ? kPuertoFirebird : quint16(m.captured(2).toUInt(&ok));
    return ok && !host.isEmpty();
}

void TLineaConexion::Actualizar()
{
    const QDateTime ahora = QDateTime::currentDateTime();
    bool perdida = false;
    try {
        perdida = m_dm.ConexionPerdida();
    } catch (...) {
    }
    QString texto;
    if (perdida) {
        if (!m_desde.isValid()) {
            m_desde = ahora;
            m_vuelta = QDateTime();
            qWarning().noquote() << "Caja sin conexión con el servidor de datos desde" << hora(m_desde);
        }
        texto = TraduceMensajeFmt(QStringLiteral("RSE_CONEXION_LINEA_PERDIDA"), {hora(m_desde)});
        sondea();
    } else {
        // Back through an action of the cashier's (the next key reconnects too).
        if (m_desde.isValid())
            recuperada();
        if (m_vuelta.isValid() && m_vuelta.secsTo(ahora) < kAvisoVueltaS)
            texto = TraduceMensajeFmt(QStringLiteral("RSE_CONEXION_LINEA_RECUPERADA"), {hora(m_vuelta)});
    }
    if (texto != text())
        setText(texto);
    setVisible(!texto.isEmpty());
}

void TLineaConexion::recuperada()
{
    if (!m_desde.isValid())
        return;
    m_desde = QDateTime();
    m_vuelta = QDateTime::currentDateTime();
    if (m_sonda)
        m_sonda->abort();
    qInfo().noquote() << "Caja: conexión con el servidor de datos recuperada a las" << hora(m_vuelta);
    Actualizar();
}

void TLineaConexion::sondea()
{
    const QDateTime ahora = QDateTime::currentDateTime();
    if (m_sonda && m_sonda->state() != QAbstractSocket::UnconnectedState)
        return;
    if (m_ultimaSonda.isValid() && m_ultimaSonda.msecsTo(ahora) < kSondaMs)
        return;
    QString host;
    quint16 puerto = 0;
    if (!Servidor(m_dm.connection().database(), host, puerto))
        return;
    m_ultimaSonda = ahora;
    if (!m_sonda) {
        // A knock at the server's port that never blocks the window: a server that is off or
        // unreachable costs the till nothing; attaching again is tried only once it answers.
        m_sonda = new QTcpSocket(this);
        connect(m_sonda, &QTcpSocket::connected, this, [this] {
            m_sonda->abort();
            // Not while another window waits for the cashier (a box, the charge): the work in hand
            // is put back when it is answered.
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != window())
                return;
            runGuarded([this] { m_dm.RecuperarConexion(); });
            Actualizar();
        });
        connect(m_sonda, &QTcpSocket::errorOccurred, this, [this] { m_sonda->abort(); });
    }
    m_sonda->connectToHost(host, puerto);
}
