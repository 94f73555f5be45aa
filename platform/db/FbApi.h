#pragma once

// Private helpers over the Firebird 3 client's OO API, shared by the engine classes of platform/db.
// Nothing outside platform/db should need this header.

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

class DbError;

namespace FbApi {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *provider();

// SQL dialect used for every attachment and statement.
constexpr unsigned kDialect = 1;
// Character set ids as the engine reports them in message metadata.
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

// An error of the engine as our one exception type.
DbError toDbError(const Firebird::FbException &e);
DbError toDbError(const intptr_t *vector);

} // namespace FbApi

// A status object for a sequence of calls; the wrapper throws Firebird::FbException.
class FbStatus
{
public:
    FbStatus() : m_status(FbApi::master()->getStatus()), m_wrapper(m_status) {}
    ~FbStatus() { m_status->dispose(); }
    FbStatus(const FbStatus &) = delete;
    FbStatus &operator=(const FbStatus &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Releases an interface of the client (release() rolls back / detaches / frees what is still open).
template <typename T>
void fbRelease(T *&p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}
