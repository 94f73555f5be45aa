#pragma once
// Waiting for the engine, never for the clock: another workstation that holds a row lets it go once
// the workstation under test is seen meeting it (waiting for the row, or refused it), however busy
// the machine is. Looked at through an attachment of its own, a new read-only transaction each
// time (the monitoring tables are a snapshot per transaction).
#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace qvtest {

// The number the engine gives the attachment of `c`.
inline qint64 adjuntoDe(Connection &c)
{
    return c.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
}

class MiraMotor
{
public:
    MiraMotor(const QString &base, const QString &usuario, const QString &clave)
        : m_propia(std::make_unique<Connection>(base, usuario, clave)), m_c(*m_propia)
    {
        m_c.connect();
    }
    // Through `c` (another workstation's attachment of the same user, on the thread that uses it):
    // in transactions of its own, beside whatever `c` holds.
    explicit MiraMotor(Connection &c) : m_c(c) {}

    // How many times the workstation of attachment `adjunto` has met another transaction's row so
    // far: the rows the engine saw it wait for, and the conflicts it was answered, and the steps of
    // this process that met a row and gave way (a statement that does not wait is refused at once,
    // which the engine does not count; the test runs no other workstation's steps meanwhile).
    qint64 encuentros(qint64 adjunto) { return enElMotor(adjunto) + enElProceso(); }

    // The steps' part of it (a new attachment's count starts here: the engine's part is 0).
    static qint64 enElProceso()
    {
        return qint64(ConflictRetry::ConflictosDelProceso()) + qint64(DocumentoRetenido::encuentros());
    }

    // The engine's part of it: rows waited for and conflicts answered (0 for an attachment that is
    // gone).
    qint64 enElMotor(qint64 adjunto)
    {
        Transaction t(m_c, Transaction::Isolation::ReadOnly);
        t.start();
        const qint64 n = Statement::allRows(m_c, &t,
                                            QStringLiteral("SELECT R.MON$RECORD_WAITS + R.MON$RECORD_CONFLICTS "
                                                           "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R "
                                                           "ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = ?"),
                                            {adjunto})
                             .value(0)
                             .value(0)
                             .toLongLong();
        t.commit();
        return n;
    }

    // Returns once attachment `adjunto` has met rows more than `desde` times in all, or once
    // `basta()` says the wait is over another way (the work under test ended).
    void esperaEncuentros(qint64 adjunto, qint64 desde, const std::function<bool()> &basta)
    {
        while (!basta() && encuentros(adjunto) <= desde)
            std::this_thread::yield();
    }

private:
    std::unique_ptr<Connection> m_propia;
    Connection &m_c;
};

} // namespace qvtest
