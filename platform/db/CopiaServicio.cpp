/*
 * Copies a Firebird database through the engine's service manager. copiar splits both connection
 * names with servidor and ruta, runs a backup service into the target path plus ".fbk", then runs
 * a restore service from that file into the target. Each service run goes through ejecuta, which
 * attaches with conecta, lets the caller fill the start block, starts the service and drains its
 * output with espera before detaching. Library errors come out as DbError, and the intermediate
 * file is removed afterwards only when both names are local.
 */
#include "platform/db/CopiaServicio.h"
#include "platform/text/Textos.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"

#include <QFile>

using namespace Firebird;

namespace {

// Attaches to the service manager of `servidor`, or of the local engine when it is empty. The
// attach block is disposed on both the normal and the exceptional path, and the caller owns the
// returned service.
IService *conecta(FbStatus &st, const QString &servidor, const QString &usuario, const QString &password)
{
    IXpbBuilder *spb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    IService *svc = nullptr;
    try {
        spb->insertString(&st, isc_spb_user_name, usuario.toUtf8().constData());
        if (!password.isEmpty())
            spb->insertString(&st, isc_spb_password, password.toUtf8().constData());
        // With no server named, a configuration entry is added to the attach block for the local
        // attach.
        if (servidor.isEmpty())
            spb->insertString(&st, isc_spb_config, "Providers=Engine12");
        // The manager name is the server plus a colon before "service_mgr": "SRV" gives
        // "SRV:service_mgr", and an empty server gives just "service_mgr".
        const QByteArray nombre = (servidor.isEmpty() ? QString() : servidor + QLatin1Char(':')).toUtf8() + "service_mgr";
        svc = FbApi::provider()->attachServiceManager(&st, nombre.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
    } catch (...) {
        spb->dispose();
        throw;
    }
    spb->dispose();
    return svc;
}

// Reads the service's output until it ends; a failed service raises through the status.
void espera(FbStatus &st, IService *svc, const std::function<void(const QString &)> &progreso)
{
    // Each query asks only for output lines; the reply is a sequence of items ending in
    // isc_info_end.
    const unsigned char pide[] = {isc_info_svc_line};
    unsigned char buf[4096];
    for (;;) {
        svc->query(&st, 0, nullptr, sizeof(pide), pide, sizeof(buf), buf);
        const unsigned char *p = buf;
        bool fin = true;
        while (p < buf + sizeof(buf) && *p != isc_info_end) {
            const unsigned char item = *p++;
            if (item == isc_info_svc_line) {
                // A line item carries a two-byte length, then that many bytes of UTF-8 text; a
                // length of 0 adds no text and does not keep the loop going.
                const int n = int(isc_portable_integer(p, 2));
                p += 2;
                if (n > 0) {
                    fin = false;
                    if (progreso)
                        progreso(QString::fromUtf8(reinterpret_cast<const char *>(p), n));
                }
                p += n;
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready) {
                fin = false;
            } else {
                break;
            }
        }
        // The wait ends only on a reply with no non-empty line and no truncated or not-ready mark.
        if (fin)
            return;
    }
}

// Runs one service action on `servidor`; `llena` writes the action tag and its parameters into the
// start block.
void ejecuta(const QString &servidor, const QString &usuario, const QString &password,
             const std::function<void(FbStatus &, IXpbBuilder *)> &llena,
             const std::function<void(const QString &)> &progreso)
{
    FbStatus st;
    IService *svc = nullptr;
    IXpbBuilder *spb = nullptr;
    try {
        svc = conecta(st, servidor, usuario, password);
        spb = FbApi::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        llena(st, spb);
        svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        // The start block is disposed and its pointer cleared right after start, so the handler
        // below never disposes it a second time.
        spb->dispose();
        spb = nullptr;
        espera(st, svc, progreso);
        svc->detach(&st);
        // Clearing svc after detach keeps the handler from releasing a service that is already
        // detached.
        svc = nullptr;
    } catch (const FbException &e) {
        if (spb)
            spb->dispose();
        if (svc)
            svc->release();
        // Whatever handle is still held is freed first, then the library's error is rethrown as
        // the program's DbError.
        throw FbApi::toDbError(e);
    }
}

} // namespace

// Returns the text before the first colon: "SRV:/datos/a.fdb" gives "SRV". A name that
// Connection::isLocalPath accepts gives an empty server.
QString CopiaServicio::servidor(const QString &nombre)
{
    if (Connection::isLocalPath(nombre))
        return QString();
    return nombre.left(nombre.indexOf(QLatin1Char(':')));
}

// Returns the text after the first colon: "SRV:/datos/a.fdb" gives "/datos/a.fdb". A local path is
// returned whole.
QString CopiaServicio::ruta(const QString &nombre)
{
    if (Connection::isLocalPath(nombre))
        return nombre;
    return nombre.mid(nombre.indexOf(QLatin1Char(':')) + 1);
}

void CopiaServicio::copiar(const QString &origen, const QString &destino, const QString &usuario,
                           const QString &password, const std::function<void(const QString &)> &progreso)
{
    const QString srv = servidor(origen);
    // Both services run against a single server, so the two names must name the same server,
    // compared without case. Two local paths both give an empty server and pass.
    if (srv.compare(servidor(destino), Qt::CaseInsensitive) != 0)
        throw DbError(Textos::texto("RSE_BD_COPIA_OTRO_SERVIDOR"));
    const QByteArray fuente = ruta(origen).toUtf8();
    const QByteArray final = ruta(destino).toUtf8();
    // The backup file sits beside the target on the same side: target "/datos/b.fdb" gives
    // "/datos/b.fdb.fbk".
    const QByteArray copia = final + ".fbk";
    ejecuta(srv, usuario, password, [&](FbStatus &st, IXpbBuilder *b) {
        b->insertTag(&st, isc_action_svc_backup);
        b->insertString(&st, isc_spb_dbname, fuente.constData());
        b->insertString(&st, isc_spb_bkp_file, copia.constData());
        // The backup ignores limbo transactions; the restore below then reads this same file.
        b->insertInt(&st, isc_spb_options, isc_spb_bkp_ignore_limbo);
    }, progreso);
    auto borraCopia = [&] {
        // A local backup file is ours to remove; a server's is left to the server's folder.
        if (srv.isEmpty())
            QFile::remove(QString::fromUtf8(copia));
    };
    try {
        ejecuta(srv, usuario, password, [&](FbStatus &st, IXpbBuilder *b) {
            b->insertTag(&st, isc_action_svc_restore);
            b->insertString(&st, isc_spb_bkp_file, copia.constData());
            b->insertString(&st, isc_spb_dbname, final.constData());
            // isc_spb_res_create makes the restore create a new database file from the backup.
            b->insertInt(&st, isc_spb_options, isc_spb_res_create);
        }, progreso);
    } catch (...) {
        // The intermediate file is removed whether the restore succeeds or fails; on failure the
        // restore's error is rethrown after the removal.
        borraCopia();
        throw;
    }
    borraCopia();
}
