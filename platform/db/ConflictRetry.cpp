#include "platform/db/ConflictRetry.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <algorithm>
#include <exception>

namespace {

constexpr qint64 kDeadlock = 335544336;          // isc_deadlock
constexpr qint64 kLockConflict = 335544345;      // isc_lock_conflict
constexpr qint64 kUpdateConflict = 335544451;    // isc_update_conflict
constexpr qint64 kConcurrentTx = 335544878;      // isc_concurrent_transaction
constexpr qint64 kLockTimeout = 335544510;       // isc_lock_timeout

thread_local int t_intentos = 0;
thread_local quint64 t_reintentos = 0;
std::atomic<quint64> g_conflictos{0};
// Steps may nest (a retried step that calls another); each level has its own savepoint, since a
// savepoint of the same name would replace the outer one.
thread_local int t_nivel = 0;
ConflictRetry::Opciones g_porDefecto;

// A conflict met after waiting for the row's holder, which then committed: a read committed
// transaction sees the row as it is now on the next try.
bool trasEspera(const std::exception_ptr &error, const Transaction &tx)
{
    if (tx.isolation() != Transaction::Isolation::ReadCommitted)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.hasCode(kUpdateConflict);
    } catch (...) {
    }
    return false;
}

} // namespace

// A pause that grows with the try and is spread a little, so two workstations that met once do
// not meet again at the same instant.
void ConflictRetry::Pausa(const Opciones &o, int intento)
{
    const int base = std::min(o.pausaMaximaMs, o.pausaInicialMs * intento);
    const int extra = int(QRandomGenerator::global()->bounded(std::max(1, base)));
    QThread::msleep(static_cast<unsigned long>(base + extra));
}

bool ConflictRetry::EnPaso()
{
    return t_nivel > 0;
}

QString ConflictRetry::MensajeConflicto()
{
    return Textos::texto("RSE_CONFLICTO_PUESTOS");
}

QString ConflictRetry::MensajeConflicto(const std::exception_ptr &ultimo, Connection &conexion)
{
    QString titular;
    try {
        if (ultimo)
            std::rethrow_exception(ultimo);
    } catch (const std::exception &e) {
        titular = TitularBloqueo(conexion, e);
    } catch (...) {
    }
    return titular.isEmpty() ? MensajeConflicto() : Textos::texto("RSE_CONFLICTO_DOCUMENTO", {titular});
}

QString ConflictRetry::TitularBloqueo(Connection &conexion, const std::exception &conflicto)
{
    const auto *db = dynamic_cast<const DbError *>(&conflicto);
    if (!db || !EsConflicto(conflicto) || !conexion.connected())
        return {};
    qint64 numero = 0;
    for (const DbStatusEntry &e : db->entries())
        if (e.code == kConcurrentTx && !e.args.isEmpty())
            numero = e.args.first().toLongLong();
    if (numero <= 0)
        return {};
    try {
        // The monitoring tables are read once per transaction: a short one of its own sees them now.
        Transaction lectura(conexion, Transaction::Isolation::ReadOnly);
        lectura.start();
        Statement st(conexion, &lectura);
        st.prepare(QStringLiteral("SELECT CAST(V.MON$VARIABLE_VALUE AS VARCHAR(250)), "
                                  "COALESCE(NULLIF(TRIM(A.MON$REMOTE_HOST), ''), TRIM(A.MON$REMOTE_ADDRESS)) "
                                  "FROM MON$TRANSACTIONS T JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
                                  "LEFT JOIN MON$CONTEXT_VARIABLES V ON V.MON$TRANSACTION_ID = T.MON$TRANSACTION_ID "
                                  "AND V.MON$VARIABLE_NAME = 'QV_DOCUMENTO' WHERE T.MON$TRANSACTION_ID = ?"),
                   false);
        st.setParam(0, numero);
        st.execute();
        Row r;
        QString documento, puesto;
        if (st.fetch(r)) {
            documento = r.value(0).toString().trimmed();
            puesto = r.value(1).toString().trimmed();
        }
        st.close();
        lectura.commit();
        if (documento.isEmpty())
            return {};
        return puesto.isEmpty() ? documento : documento + QStringLiteral(" (") + puesto + QLatin1Char(')');
    } catch (const std::exception &) {
        return {};   // only a better message: the conflict itself is what is reported
    }
}

bool ConflictRetry::EsConflicto(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    if (!db || db->connectionLost())
        return false;
    return db->hasCode(kUpdateConflict) || db->hasCode(kLockConflict) || db->hasCode(kDeadlock)
        || db->hasCode(kConcurrentTx) || db->hasCode(kLockTimeout);
}

void ConflictRetry::Ejecutar(Transaction &tx, const std::function<void()> &paso)
{
    Ejecutar(tx, paso, g_porDefecto);
}

ConflictRetry::Opciones ConflictRetry::OpcionesPorDefecto()
{
    return g_porDefecto;
}

ConflictRetry::Opciones ConflictRetry::Repetible()
{
    Opciones o = g_porDefecto;
    o.repetible = true;
    return o;
}

ConflictRetry::Opciones ConflictRetry::UnaVez()
{
    Opciones o = g_porDefecto;
    o.repetible = false;
    return o;
}

void ConflictRetry::setOpcionesPorDefecto(const Opciones &opciones)
{
    g_porDefecto = opciones;
}

void ConflictRetry::Ejecutar(Transaction &tx, const std::function<void()> &paso, const Opciones &opciones)
{
    const int intentos = std::max(1, opciones.intentos);
    struct Nivel {
        Nivel() { ++t_nivel; }
        ~Nivel() { --t_nivel; }
    } nivel;
    const QString savepoint = QStringLiteral("QV_REINTENTO_%1").arg(t_nivel);
    // One engine transaction for the whole step: a held document does not let it go inside it.
    // A step that says nothing takes what the step around it said, if any.
    Transaction::Step enUnPaso(tx, !opciones.repetible ? tx.undeclaredWrites()
                                   : *opciones.repetible ? Writes::Repeatable
                                                         : Writes::Once);
    QElapsedTimer reloj;
    reloj.start();
    // Tries that met the row taken and found it so at once. A try that waited for the row until its
    // holder committed is not counted: the queue moved, and two tills posting back to back can
    // take the row from each other many times in a row; the step's time bounds those.
    int sinEspera = 0;
    for (int intento = 1;; ++intento) {
        t_intentos = intento;
        if (intento > 1)
            ++t_reintentos;
        const bool propia = !tx.inTransaction();
        if (propia)
            tx.start();
        else
            tx.savepoint(savepoint);
        try {
            paso();
            t_intentos = intento;
            if (propia)
                tx.commit();
            else if (opciones.liberar)
                tx.releaseSavepoint(savepoint);
            return;
        } catch (...) {
            // Nothing of this try stays: back to the savepoint, or the whole own transaction.
            const std::exception_ptr original = std::current_exception();
            try {
                if (propia) {
                    if (tx.inTransaction())
                        tx.rollback();
                } else if (tx.inTransaction()) {
                    tx.rollbackToSavepoint(savepoint);
                    tx.releaseSavepoint(savepoint);
                }
            } catch (...) {
                // The undo failed too (a lost connection): the original error says more.
            }
            bool conflicto = false;
            try {
                std::rethrow_exception(original);
            } catch (const std::exception &e) {
                conflicto = EsConflicto(e);
            } catch (...) {
            }
            if (!conflicto)
                std::rethrow_exception(original);
            ++g_conflictos;
            const bool espero = trasEspera(original, tx);
            if (!espero)
                ++sinEspera;
            if (sinEspera >= intentos || reloj.elapsed() >= opciones.maximoMs)
                throw ConflictoPersistente(MensajeConflicto(original, tx.connection()));
            // The other transaction has just committed the row this one waited for: a read
            // committed step finds it free now, and a pause would only leave it idle.
            if (!espero)
                Pausa(opciones, sinEspera);
        }
    }
}

void ConflictRetry::Tomar(Transaction &tx, const std::function<void()> &sentencia)
{
    Tomar(tx, sentencia, g_porDefecto);
}

void ConflictRetry::Tomar(Transaction &tx, const std::function<void()> &sentencia, const Opciones &opciones)
{
    QElapsedTimer reloj;
    reloj.start();
    const int intentos = std::max(1, opciones.intentos);
    for (int intento = 1;; ++intento) {
        try {
            sentencia();
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!trasEspera(error, tx) || intento >= intentos || reloj.elapsed() >= opciones.maximoMs)
                throw;
            ++g_conflictos;
            ++t_reintentos;
        }
    }
}

int ConflictRetry::UltimosIntentos()
{
    return t_intentos;
}

quint64 ConflictRetry::ReintentosDelHilo()
{
    return t_reintentos;
}

quint64 ConflictRetry::ConflictosDelProceso()
{
    return g_conflictos.load();
}
