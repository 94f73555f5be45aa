#pragma once

#include "platform/net/NetError.h"

#include <QByteArray>
#include <QString>
#include <functional>

// FTP transfers through libcurl. Every call opens and closes its own connection.
//
// A download is written to a temporary file beside the target and renamed over it only when the
// transfer is complete (and its SHA-256 matches, when one is expected): a failed or cancelled
// download never leaves a partial file under the final name, and the previous copy stays in place.
class CurlTransfer
{
public:
    struct Account
    {
        QString host;      // name or address, optionally "host:port"
        QString folder;    // remote folder, relative to the login folder; may be empty
        QString user;
        QString password;  // never logged nor put in an error text
    };

    // received and total bytes (total 0 when the server does not tell); return false to cancel.
    using Progress = std::function<bool(qint64 received, qint64 total)>;

    struct Options
    {
        Progress progress;
        QString expectedSha256;  // hex digest; empty = not checked
        QString backupPath;      // when set, an existing target is moved here before the rename
        long connectTimeoutSeconds = 30;
    };

    // Fetches remoteName from the account's folder into localPath. Throws NetError.
    static void download(const Account &account, const QString &remoteName, const QString &localPath,
                         const Options &options);
    static void download(const Account &account, const QString &remoteName, const QString &localPath);
    // Fetches a small remote file (a published checksum) into memory. Throws NetError.
    static QByteArray fetch(const Account &account, const QString &remoteName, qint64 maxBytes = 65536);
    // Logs in and changes to the account's folder. Throws NetError (Connect or Folder).
    static void testConnection(const Account &account);

    // Lower-case hex SHA-256 of a local file; empty when it cannot be read.
    static QString sha256OfFile(const QString &path);
    // The digest of a published checksum text ("<hex>" or "<hex>  name", as sha256sum writes);
    // empty when the text holds none.
    static QString parseSha256(const QByteArray &published);
};
