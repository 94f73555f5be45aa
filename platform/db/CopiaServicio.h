#pragma once
// A consistent copy of a database file made by the engine's services (backup, then restore into
// a new file), never by copying the open file: a copy taken while other attachments write holds
// exactly the rows committed when the backup started.
//
//   CopiaServicio::copiar("SERVIDOR:/datos/qv3.fdb", "SERVIDOR:/datos/qv4.fdb", user, password);
//   CopiaServicio::copiar("/datos/qv3.fdb", "/datos/qv4.fdb", "SYSDBA", QString());   // embedded
//
// Both names must be on the same server (or both local). The target must not exist: the restore
// refuses to overwrite it. The intermediate backup file (target + ".fbk", on the server's side)
// is removed afterwards when the workstation can reach it (`rutaLocalBackup`). Throws DbError.
#include <QString>
#include <functional>

class CopiaServicio
{
public:
    // `progreso` receives the services' output lines (may be empty).
    static void copiar(const QString &origen, const QString &destino, const QString &usuario,
                       const QString &password, const std::function<void(const QString &)> &progreso = {});
    // The server part of a connection name ("" for a local path) and the path on that server.
    static QString servidor(const QString &nombre);
    static QString ruta(const QString &nombre);
};
