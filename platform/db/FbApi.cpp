#include "platform/db/FbApi.h"

#include "platform/db/DbError.h"

#include <vector>

namespace FbApi {

namespace {

// The client library answers SIGINT and SIGTERM by shutting the engine down on a thread of its own,
// under the program's attachments. The program ends on those signals by itself (platform/ui/
// FinPorSenal: as "Salir", its databases closed in order), so the library's own shutdown is
// refused when a signal is its reason; at exit it goes ahead.
int rechazaCierrePorSenal(const int motivo, const int, void *)
{
    return motivo == fb_shutrsn_signal ? 1 : 0;
}

Firebird::IMaster *abreCliente()
{
    Firebird::IMaster *m = Firebird::fb_get_master_interface();
    ISC_STATUS_ARRAY estado = {};
    fb_shutdown_callback(estado, rechazaCierrePorSenal, fb_shut_confirmation, nullptr);
    return m;
}

} // namespace

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = abreCliente();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *provider()
{
    // The dispatcher lives for the whole process; it chooses the remote or embedded engine.
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

namespace {

bool isLostConnectionCode(intptr_t code)
{
    switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_bad_db_handle:
        return true;
    default:
        return false;
    }
}

// Text of one status entry (a vector holding only that entry).
QString formatEntry(const intptr_t *begin, const intptr_t *end)
{
    std::vector<intptr_t> one(begin, end);
    one.push_back(isc_arg_end);
    Firebird::IStatus *s = master()->getStatus();
    s->setErrors(one.data());
    char buf[1024];
    util()->formatStatus(buf, sizeof buf, s);
    s->dispose();
    return QString::fromUtf8(buf).trimmed();
}

} // namespace

DbError toDbError(const intptr_t *vector)
{
    QList<DbStatusEntry> entries;
    bool lost = false;
    const intptr_t *p = vector;
    const intptr_t *entryStart = nullptr;
    DbStatusEntry *current = nullptr;
    auto closeEntry = [&](const intptr_t *at) {
        if (current && entryStart)
            current->message = formatEntry(entryStart, at);
    };
    while (*p != isc_arg_end) {
        const intptr_t kind = p[0];
        switch (kind) {
        case isc_arg_gds:
            closeEntry(p);
            entries.append(DbStatusEntry{qint64(p[1]), {}, {}});
            current = &entries.last();
            entryStart = p;
            if (isLostConnectionCode(p[1]))
                lost = true;
            p += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state:
            if (current && kind == isc_arg_string)
                current->args << QString::fromUtf8(reinterpret_cast<const char *>(p[1]));
            p += 2;
            break;
        case isc_arg_cstring:
            if (current)
                current->args << QString::fromUtf8(reinterpret_cast<const char *>(p[2]), int(p[1]));
            p += 3;
            break;
        case isc_arg_number:
            if (current)
                current->args << QString::number(qint64(p[1]));
            p += 2;
            break;
        default:
            p += 2;
            break;
        }
    }
    closeEntry(p);

    Firebird::IStatus *s = master()->getStatus();
    s->setErrors(vector);
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, s);
    s->dispose();
    QString message = QString::fromUtf8(buf).trimmed();
    const int sqlCode = int(isc_sqlcode(vector));
    return DbError(message, entries, sqlCode, lost);
}

DbError toDbError(const Firebird::FbException &e)
{
    return toDbError(e.getStatus()->getErrors());
}

} // namespace FbApi
