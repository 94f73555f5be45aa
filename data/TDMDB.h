#pragma once

// The connections to Firebird databases other than the multi-company one.
//
//   TDMDB dmdb(constantes, config);          // reads the settings; connects nothing yet
//   dmdb.ConectarEjercicio("SERVIDOR:/datos/EMPRESA1.FDB");   // or a plain path: embedded
//   Table t(dmdb.Ejercicio());               // datasets of the data modules live on this one
//   TransactionGuard g(dmdb.DBFArvelo.transaction());   // the windows' own transactions
//   dmdb.DesconectarEjercicio();             // all three stacks at once
//
// The fiscal-year database is one attachment reached through three access stacks, each with its
// own transaction behaviour:
//   DBFArvelo  auto-commit unless a transaction is started (tables and queries of the data modules);
//   FDArvelo   one long read-committed transaction, started at connection, ended with
//              commit/rollback retaining (reports and the direct helpers);
//   IBFArvelo  read_committed + rec_version + nowait (IBT; the bar-code window's work).
// The three are connected and disconnected together, so none of them can point at another year.
//
// Credentials come from the workstation settings: ACCESO/PreguntaUser (default "sysdba") and the
// secret ACCESO/NiPreguntes, and the administrator password setting (secret
// ACCESO/ClaveAdministrador, default the built-in one) where the stacks used it. Embedded
// connections need none. Errors are raised as TErrorConexion with a Spanish text; a failed
// connection leaves every stack disconnected.

#include "platform/db/Connection.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class DataSet;
class DbContext;
class TConstantes;
class TLocalConfig;

// A connection that could not be made or was lost, with the Spanish text to show.
class TErrorConexion : public std::runtime_error
{
public:
    explicit TErrorConexion(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TDMDB
{
public:
    // One access stack over the fiscal-year attachment.
    class Acceso
    {
    public:
        enum class Modo {
            AutoCommit,        // the connection's default transaction
            TransaccionLarga,  // own read-committed transaction, started at connection
            SinEspera,         // own read_committed + rec_version + nowait transaction
        };
        Acceso(const QString &nombre, Modo modo) : m_nombre(nombre), m_modo(modo) {}

        QString Nombre() const { return m_nombre; }
        Modo modo() const { return m_modo; }
        bool Connected() const { return m_conectado && m_connection && m_connection->connected(); }
        // "server:path" or the plain path of the database, empty while disconnected.
        QString DatabaseName() const { return Connected() ? m_connection->database() : QString(); }
        Connection &connection() const;
        Transaction &transaction() const;

        bool InTransaction() const { return m_transaction && m_transaction->inTransaction(); }
        void StartTransaction();
        void Commit();
        void Rollback();
        void CommitRetaining();
        void RollbackRetaining();

    private:
        friend class TDMDB;
        QString m_nombre;
        Modo m_modo;
        bool m_conectado = false;
        Connection *m_connection = nullptr;
        Transaction *m_transaction = nullptr;
        std::unique_ptr<Transaction> m_propia;
    };

    // Server and database of a "server:path" text, split at the first colon (a Windows drive
    // letter stays in the database part). No colon: no server (embedded).
    struct ParametrosConexion {
        QString Server;
        QString Database;
        int LoginTimeout = 0;
    };
    static ParametrosConexion Parametros(const QString &ruta, int timeout);

    static constexpr int kTimeoutEjercicio = 30;
    static constexpr int kTimeoutCentral = 30;
    static constexpr int kTimeoutDelegacion = 20;
    static constexpr const char *kClaveAdministrador = "ClaveAdministrador";   // ACCESO secret

    // Null constantes/config: the program's global ones. Creates the session folders (NET, PRIV).
    explicit TDMDB(TConstantes *constantes = nullptr, const TLocalConfig *config = nullptr);
    ~TDMDB();
    TDMDB(const TDMDB &) = delete;
    TDMDB &operator=(const TDMDB &) = delete;

    static TDMDB *Global();
    static void SetGlobal(TDMDB *d);

    Acceso DBFArvelo{QStringLiteral("DBFArvelo"), Acceso::Modo::AutoCommit};
    Acceso FDArvelo{QStringLiteral("FDArvelo"), Acceso::Modo::TransaccionLarga};
    Acceso IBFArvelo{QStringLiteral("IBFArvelo"), Acceso::Modo::SinEspera};
    Transaction &IBT() { return IBFArvelo.transaction(); }

    // The attachment behind the three stacks (exists while disconnected, so datasets can be
    // created on it before the first connection).
    Connection &Ejercicio() { return *m_ejercicio; }
    bool EjercicioConectado() const { return DBFArvelo.Connected(); }
    // The shared data-layer routines' view of this database; made global at each connection
    // when this module is the program's one (or no other context is set).
    DbContext &Contexto() { return *m_ctx; }

    // Connects the three stacks to the database `ruta` ("server:path", or a path: embedded).
    // Throws TErrorConexion; on failure every stack is left disconnected.
    void ConectarEjercicio(const QString &ruta, const QString &usuario = QString(),
                           const QString &password = QString());
    // Rolls back what is pending on each stack and closes them. Never throws.
    void DesconectarEjercicio();
    // What the connected year's schema lacks of the current one, as the start's upgrade found it
    // (TDMEmp); not empty: the year is not opened for sales.
    QStringList DiferenciasEsquema;
    // Checks the attachment; a lost one disconnects every stack and raises TErrorConexion.
    void CompruebaConexion();
    // True once an engine call has found the fiscal-year server gone (no round trip: the
    // connection remembers it from the failure itself).
    bool ConexionPerdida() const;
    // Attaches the same database again after a loss and puts the three stacks back as at
    // connection (the long transaction started, the others idle). What was uncommitted went with
    // the server. Raises TErrorConexion with the dictionary's text while the server is still
    // unreachable, and the connection stays lost.
    void Reconectar();

    // Whether connecting to a server asks for the user and password (the stored password was
    // empty when this module was created).
    bool LoginPrompt() const { return m_loginPrompt; }
    // Asks for the user and password (the login box); false = cancelled. Unset: never asked.
    std::function<bool(QString &usuario, QString &password)> PedirCredenciales;

    // Settings.
    QString UsuarioBD() const;         // ACCESO/PreguntaUser, "sysdba" when empty
    QString PasswordBD() const;        // ACCESO/NiPreguntes (secret), may be empty
    QString ClaveAdministrador() const;

    // Session folders of this instance (per-instance folder with NET and PRIV).
    QString NetDir() const { return m_netDir; }
    QString PrivDir() const { return m_privDir; }

    // ---- central office ----
    // The central's own login, per workstation: ACCESO/UsuarioCentral and the secret
    // ACCESO/ClaveCentral. A server is reached only with SRP authentication and wire encryption.
    static constexpr const char *kUsuarioCentral = "UsuarioCentral";
    static constexpr const char *kClaveCentral = "ClaveCentral";
    static constexpr const char *kConfigCentral = "AuthClient = Srp256, Srp\nWireCrypt = Required";
    QString UsuarioCentral() const;
    QString ClaveCentral() const;
    // Opens the central connection on `ruta` with that login. Raises TErrorConexion with the
    // Spanish reason: no login set, or a server that cannot be reached as required.
    void ConectarCentral(const QString &ruta);
    Connection &FDCentral() { return *m_central; }
    // The result of the last central query and a second cursor over it.
    MemDataSet CDSCentral;
    MemDataSet CDSClonCentral;
    // Runs `consulta` on the central office; `resultado` := first field of the first row as
    // text (unchanged when there is none). The central work is committed when `aplicar`, else
    // rolled back; a failed query is rolled back and raised.
    void AbreConsultaDirectaCentral(const QString &consulta, bool aplicar, QString &resultado,
                                    const QVariantList &parametros = {});
    // Connects the central office from TEMPRESA_EJERCICIO and records this shop's branch code with
    // the central's branch list (new codes added), all in one transaction and every value checked.
    void ConectarDelegacion(bool avisar);
    // Merges the rows of a central query into a local dataset (tipo 0: insert missing keys;
    // 1: copy over the same key or insert; 2: always a new row). `altas` describes the result.
    void ConsultaToDbLocal(const QString &consulta, DataSet &tabladestino, QString &altas, int tipo,
                           const QString &campo);
    // Posts the main module's TEMPRESA_EJERCICIO when it is being edited (set by the main module).
    std::function<void()> GrabaEmpresaEjercicio;
    // The local branch table ConectarDelegacion refreshes; unset: an own table over TDELEGACION.
    std::function<DataSet *()> TablaDelegaciones;

    // ---- one branch ----
    Connection &FDTienda() { return *m_tienda; }
    Transaction &FDTTienda() { return *m_tiendaTx; }
    // Points a connection at a branch database (time-out 20) and connects.
    void parametrosConexion(Connection &conexion, const QString &ruta);

private:
    void conectaCon(Connection &c, const QString &ruta, int timeout, const QString &usuario,
                    const QString &password);
    void cierraAccesos();
    // The central's branches missing here, in the local default transaction.
    void CopiaDelegaciones();

    TConstantes *m_constantes;
    const TLocalConfig *m_config;
    std::unique_ptr<Connection> m_ejercicio;
    std::unique_ptr<DbContext> m_ctx;
    std::unique_ptr<Connection> m_central;
    std::unique_ptr<Connection> m_tienda;
    std::unique_ptr<Transaction> m_tiendaTx;
    bool m_loginPrompt = false;
    QString m_netDir, m_privDir;
};
