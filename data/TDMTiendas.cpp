/*
 * Holds two database connections, one per shop, each with its own transaction. The constructor
 * reads each shop's database path and server from a config file (the given one, else config.xml in
 * the program folder), falling back to a default database on localhost. Connect then opens the
 * chosen connection as the default administrator and leaves a status line naming the database.
 */
#include "data/TDMTiendas.h"

#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "core/TXMLSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

// Used as the default database of both shops when the config file names none.
QString TDMTiendas::DatabaseDefecto()
{
    // In this program's own data folder, so a new workstation's config.xml names a path of this machine.
    const QString dir = TConstantes::Global()
                            ? TConstantes::Global()->DirDatosUsuario()
                            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/QV40Zev/");
    return dir + QStringLiteral("QV1.vacia.fDB");
}

TDMTiendas::TDMTiendas(const QString &configXml, const QString &claveAdministrador)
    : m_clave(claveAdministrador.isEmpty() ? QString::fromLatin1(TLocalConfig::kClaveAdministradorDefecto)
                                           : claveAdministrador),
      m_tienda1(std::make_unique<Connection>()), m_tienda2(std::make_unique<Connection>())
{
    m_tx1 = std::make_unique<Transaction>(*m_tienda1);
    m_tx2 = std::make_unique<Transaction>(*m_tienda2);
    QString fichero = configXml;
    if (fichero.isEmpty()) {
        const QString dir = TConstantes::Global() ? TConstantes::Global()->DirPrograma()
                                                  : QCoreApplication::applicationDirPath() + u'/';
        fichero = dir + QStringLiteral("config.xml");
    }
    TXMLSettings cfg(fichero);
    const QString servidor = QStringLiteral("localhost");
    dbtienda1 = cfg.ReadString(QStringLiteral("Tienda1"), QStringLiteral("Database"), DatabaseDefecto(), true);
    iptienda1 = cfg.ReadString(QStringLiteral("Tienda1"), QStringLiteral("Server"), servidor, true);
    dbtienda2 = cfg.ReadString(QStringLiteral("Tienda2"), QStringLiteral("Database"), DatabaseDefecto(), true);
    iptienda2 = cfg.ReadString(QStringLiteral("Tienda2"), QStringLiteral("Server"), servidor, true);
}

TDMTiendas::~TDMTiendas()
{
    // The transactions are released before their connections are disconnected.
    m_tx1.reset();
    m_tx2.reset();
    m_tienda1->disconnect();
    m_tienda2->disconnect();
}

// An empty server gives the bare path; "localhost" and "/d/a.fdb" give "localhost:/d/a.fdb".
QString TDMTiendas::ruta(const QString &server, const QString &database)
{
    return server.isEmpty() ? database : server + u':' + database;
}

// Only shops 1 and 2 exist; any other number returns false and leaves m_estado unchanged. A failed
// connect is caught here, so the caller learns of it only from the result and m_estado.
bool TDMTiendas::Connect(int t)
{
    if (t != 1 && t != 2)
        return false;
    Connection &c = t == 1 ? *m_tienda1 : *m_tienda2;
    const QString db = t == 1 ? dbtienda1 : dbtienda2;
    const QString ip = t == 1 ? iptienda1 : iptienda2;
    // Dropped first so that a repeated call reconnects with the current settings.
    c.disconnect();
    try {
        c.setDatabase(ruta(ip, db));
        c.setUser(QString::fromLatin1(TLocalConfig::kUsuarioAdministradorDefecto));
        c.setPassword(m_clave);
        c.setConnectTimeout(kTimeout);
        c.connect();
    } catch (const std::exception &) {
        c.disconnect();
    }
    m_estado = (c.connected() ? QStringLiteral("Base de datos conectada: ") : QStringLiteral("Sin acceso a datos: ")) + db;
    return c.connected();
}
