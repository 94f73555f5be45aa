#include "data/DocumentoRetenido.h"
#include "data/DocumentoRetenidoSeguimiento.h"

#include "platform/db/Transaction.h"

#include <memory>

namespace DocumentoRetenidoComun {

Q_LOGGING_CATEGORY(lcRetDocumento, "qv.retencion")

int g_retSueltaTrasMs = 150;
int g_retEsperaMaximaMs = 30000;
std::function<void(bool)> g_retAviso;
DocumentoRetenido::Cifras g_retCifras;
std::atomic<quint64> g_retEncuentros{0};
QString g_retDesajuste;
quint64 g_retCaidas = 0;
QStringList g_retUltimasCaidas;
// The test programs (their main sets QV_ESCRITURAS_DECLARADAS) refuse a write that declares
// nothing in a held transaction, so that the suite finds one before a shop does.
int g_retRechazaSinDeclarar = -1;
bool retRechazaSinDeclarar()
{
    if (g_retRechazaSinDeclarar < 0)
        g_retRechazaSinDeclarar = qEnvironmentVariableIsSet("QV_ESCRITURAS_DECLARADAS") ? 1 : 0;
    return g_retRechazaSinDeclarar == 1;
}
// Kept across pauses, the engine transaction still holds back the server's garbage collection of
// every row the tills change: it is let go when the person stops for this long, and once it is this
// old (the next step then repeats the document, as any held document does).
int g_retDiferidaInactivaMs = 60000;
qint64 g_retDiferidaMaximaMs = 10 * 60000;

} // namespace DocumentoRetenidoComun

using namespace DocumentoRetenidoComun;

DocumentoRetenido::DocumentoRetenido(Transaction &tx, const QString &nombre) : m_tx(tx)
{
    auto *s = dynamic_cast<Seguimiento *>(tx.follower());
    if (!s) {
        auto nuevo = std::make_unique<Seguimiento>(tx);
        s = nuevo.get();
        tx.setFollower(std::move(nuevo));
    }
    m_s = s;
    m_s->entra(nombre);
    if (!nombre.isEmpty()) {
        m_nombra = true;
        m_descripcionAnterior = tx.description();
        tx.setDescription(nombre);
    }
}

DocumentoRetenido::~DocumentoRetenido()
{
    if (m_nombra)
        m_tx.setDescription(m_descripcionAnterior);
    m_s->sale();
    // Nothing more to follow: the transaction ended (what is kept stays until it does).
    if (m_s->ambitos() == 0 && !m_tx.inTransaction() && m_tx.follower() == m_s)
        m_tx.setFollower(nullptr);
}

bool DocumentoRetenido::suelta() { return m_s->soltar(true); }

int DocumentoRetenido::guardadas() const { return m_s->guardadas(); }
bool DocumentoRetenido::caida() const { return m_s->fijada(); }

namespace {
template <class S>
S *retSeguimientoDe(const Transaction &tx)
{
    return dynamic_cast<S *>(tx.follower());
}
} // namespace

void DocumentoRetenido::Completa(Transaction &tx)
{
    if (Seguimiento *s = retSeguimientoDe<Seguimiento>(tx))
        s->completa();
}

QList<double> DocumentoRetenido::Pendiente(Transaction &tx, const QString &articulo, int color, int almacen)
{
    Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s ? s->pendiente(articulo, color, almacen) : QList<double>();
}

bool DocumentoRetenido::Retenida(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->ambitos() > 0;
}

bool DocumentoRetenido::Suelta(Transaction &tx)
{
    Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->soltar(true);
}

int DocumentoRetenido::Guardadas(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s ? s->guardadas() : 0;
}

bool DocumentoRetenido::Caida(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->fijada();
}

void DocumentoRetenido::setSueltaTrasMs(int ms) { g_retSueltaTrasMs = qMax(0, ms); }
int DocumentoRetenido::sueltaTrasMs() { return g_retSueltaTrasMs; }
void DocumentoRetenido::setEsperaMaximaMs(int ms) { g_retEsperaMaximaMs = qMax(0, ms); }
int DocumentoRetenido::esperaMaximaMs() { return g_retEsperaMaximaMs; }
void DocumentoRetenido::setDiferidaInactivaMs(int ms) { g_retDiferidaInactivaMs = qMax(0, ms); }
int DocumentoRetenido::diferidaInactivaMs() { return g_retDiferidaInactivaMs; }
void DocumentoRetenido::setDiferidaMaximaMs(int ms) { g_retDiferidaMaximaMs = qMax(0, ms); }
int DocumentoRetenido::diferidaMaximaMs() { return int(g_retDiferidaMaximaMs); }
void DocumentoRetenido::setAvisoEspera(std::function<void(bool)> aviso) { g_retAviso = std::move(aviso); }
void DocumentoRetenido::setRechazaSinDeclarar(bool si) { g_retRechazaSinDeclarar = si ? 1 : 0; }
bool DocumentoRetenido::rechazaSinDeclarar() { return retRechazaSinDeclarar(); }
DocumentoRetenido::Cifras DocumentoRetenido::cifras() { return g_retCifras; }
quint64 DocumentoRetenido::encuentros() { return g_retEncuentros.load(); }
QString DocumentoRetenido::ultimoDesajuste() { return g_retDesajuste; }
quint64 DocumentoRetenido::caidas() { return g_retCaidas; }
QStringList DocumentoRetenido::ultimasCaidas() { return g_retUltimasCaidas; }
