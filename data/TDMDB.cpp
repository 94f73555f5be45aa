#include "data/TDMDB.h"
#include "data/TValoresExternos.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilDatos.h"
#include "core/TUtilMensajes.h"
#include "data/DbContext.h"
#include "data/TextosMotor.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/SecretStore.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

TDMDB *g_dmdb = nullptr;

QString acceso() { return QString::fromLatin1(TLocalConfig::kSeccionAcceso); }

QString motivo(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return TextosMotor::TextoConexion(*db);
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- Acceso ----

Connection &TDMDB::Acceso::connection() const
{
    if (!m_connection)
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    return *m_connection;
}

Transaction &TDMDB::Acceso::transaction() const
{
    if (!m_transaction)
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    return *m_transaction;
}

void TDMDB::Acceso::StartTransaction()
{
    if (!Connected())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    m_transaction->start();
}

void TDMDB::Acceso::Commit()
{
    transaction().commit();
}

void TDMDB::Acceso::Rollback()
{
    transaction().rollback();
}

void TDMDB::Acceso::CommitRetaining()
{
    transaction().commitRetaining();
}

void TDMDB::Acceso::RollbackRetaining()
{
    transaction().rollbackRetaining();
}

// ---- TDMDB ----

TDMDB *TDMDB::Global() { return g_dmdb; }
void TDMDB::SetGlobal(TDMDB *d) { g_dmdb = d; }

TDMDB::ParametrosConexion TDMDB::Parametros(const QString &ruta, int timeout)
{
    ParametrosConexion p;
    p.LoginTimeout = timeout;
    const qsizetype dosPuntos = ruta.indexOf(u':');
    if (dosPuntos < 0) {
        p.Database = ruta;
    } else {
        p.Server = ruta.left(dosPuntos);
        p.Database = ruta.mid(dosPuntos + 1);
    }
    return p;
}

TDMDB::TDMDB(TConstantes *constantes, const TLocalConfig *config)
    : m_constantes(constantes ? constantes : TConstantes::Global()),
      m_config(config ? config : TLocalConfig::Global()),
      m_ejercicio(std::make_unique<Connection>()),
      m_central(std::make_unique<Connection>()),
      m_tienda(std::make_unique<Connection>())
{
    m_tiendaTx = std::make_unique<Transaction>(*m_tienda);
    // An empty stored password means the user is asked at each server connection.
    m_loginPrompt = PasswordBD().isEmpty();
    if (m_constantes) {
        const QString sesion = m_constantes->NETDir();
        m_netDir = sesion + QStringLiteral("NET/");
        m_privDir = sesion + QStringLiteral("PRIV/");
    }
    FDArvelo.m_propia = std::make_unique<Transaction>(*m_ejercicio, Transaction::Isolation::ReadCommitted);
    // Open all session long: while nothing runs in it, it must not keep the versions that every
    // sale of every till leaves behind (the series, closing and stock rows would grow chains).
    FDArvelo.m_propia->setRenewedWhileIdle(true);
    IBFArvelo.m_propia = std::make_unique<Transaction>(*m_ejercicio, Transaction::Isolation::ReadCommittedNoWait);
    m_ctx = std::make_unique<DbContext>(*m_ejercicio, FDArvelo.m_propia.get());
}

TDMDB::~TDMDB()
{
    // Work left on the long transaction is kept, as when the program ends normally.
    try {
        if (FDArvelo.InTransaction())
            FDArvelo.Commit();
    } catch (...) {
    }
    DesconectarEjercicio();
    if (DbContext::Global() == m_ctx.get())
        DbContext::SetGlobal(nullptr);
    m_ctx.reset();
    FDArvelo.m_propia.reset();
    IBFArvelo.m_propia.reset();
    m_tiendaTx.reset();
    m_tienda->disconnect();
    m_central->disconnect();
    if (g_dmdb == this)
        g_dmdb = nullptr;
}

QString TDMDB::UsuarioBD() const
{
    QString u;
    if (m_config)
        u = m_config->LeerRegistro(QString::fromLatin1(TLocalConfig::kAccesoPreguntaUser), QString(), acceso());
    u = u.trimmed();
    return u.isEmpty() ? QString::fromLatin1(TLocalConfig::kUsuarioAdministradorDefecto) : u;
}

QString TDMDB::PasswordBD() const
{
    if (!m_config)
        return QString();
    return m_config->LeerRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), QString(), acceso());
}

QString TDMDB::ClaveAdministrador() const
{
    const QString defecto = QString::fromLatin1(TLocalConfig::kClaveAdministradorDefecto);
    if (!m_config)
        return defecto;
    SecretStore secretos(m_config->FicheroSecretos());
    const QString id = acceso() + u'/' + QString::fromLatin1(kClaveAdministrador);
    const QString v = secretos.Value(id);
    return v.isEmpty() ? defecto : v;
}

void TDMDB::conectaCon(Connection &c, const QString &ruta, int timeout, const QString &usuario,
                       const QString &password)
{
    c.disconnect();
    if (ruta.trimmed().isEmpty())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_ADM_SIN_BASE_DATOS")));
    if (Connection::isLocalPath(ruta) && !QFileInfo::exists(ruta))
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_EXISTE_BASE_DATOS"), {ruta}));
    c.setDatabase(ruta);
    c.setUser(usuario);
    c.setPassword(password);
    c.setConnectTimeout(timeout);
    c.connect();
}

void TDMDB::cierraAccesos()
{
    for (Acceso *a : {&DBFArvelo, &FDArvelo, &IBFArvelo}) {
        a->m_conectado = false;
        a->m_connection = nullptr;
        a->m_transaction = nullptr;
    }
}

void TDMDB::ConectarEjercicio(const QString &ruta, const QString &usuario, const QString &password)
{
    DesconectarEjercicio();
    QString u = usuario.isEmpty() ? UsuarioBD() : usuario;
    QString p = password.isEmpty() ? PasswordBD() : password;
    if (!Connection::isLocalPath(ruta)) {
        if (p.isEmpty() && m_loginPrompt && PedirCredenciales && !PedirCredenciales(u, p))
            throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_CONEXION_CANCELADA")));
        if (p.isEmpty())
            p = ClaveAdministrador();
    }
    try {
        conectaCon(*m_ejercicio, ruta, kTimeoutEjercicio, u, p);
        DBFArvelo.m_transaction = &m_ejercicio->defaultTransaction();
        FDArvelo.m_transaction = FDArvelo.m_propia.get();
        IBFArvelo.m_transaction = IBFArvelo.m_propia.get();
        for (Acceso *a : {&DBFArvelo, &FDArvelo, &IBFArvelo}) {
            a->m_connection = m_ejercicio.get();
            a->m_conectado = true;
        }
        FDArvelo.m_propia->start();
        if (g_dmdb == this || !DbContext::Global())
            DbContext::SetGlobal(m_ctx.get());
    } catch (const TErrorConexion &) {
        DesconectarEjercicio();
        throw;
    } catch (const std::exception &e) {
        DesconectarEjercicio();
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_NO_CONECTA_BASE_DATOS"), {ruta, motivo(e)}));
    }
}

void TDMDB::DesconectarEjercicio()
{
    // Connection::disconnect rolls back every transaction still open on the attachment.
    m_ejercicio->disconnect();
    cierraAccesos();
}

void TDMDB::CompruebaConexion()
{
    if (!m_ejercicio->connected())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
    try {
        m_ejercicio->ping();
    } catch (const DbError &e) {
        const QString ruta = m_ejercicio->database();
        DesconectarEjercicio();
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_CONEXION_PERDIDA_BASE"), {ruta, e.message()}));
    }
}

bool TDMDB::ConexionPerdida() const
{
    return m_ejercicio->lost();
}

void TDMDB::Reconectar()
{
    try {
        m_ejercicio->reconnect();
    } catch (const DbError &e) {
        qWarning().noquote() << "Sin conexión con el servidor de datos:" << e.message();
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_CONEXION_SIN_SERVIDOR")));
    }
    FDArvelo.m_propia->start();
    qInfo().noquote() << "Conexión recuperada con" << m_ejercicio->database();
}

// ---- central office ----

QString TDMDB::UsuarioCentral() const
{
    return m_config ? m_config->LeerRegistro(QString::fromLatin1(kUsuarioCentral), QString(), acceso()).trimmed() : QString();
}

QString TDMDB::ClaveCentral() const
{
    return m_config ? m_config->LeerRegistro(QString::fromLatin1(kClaveCentral), QString(), acceso()) : QString();
}

void TDMDB::ConectarCentral(const QString &ruta)
{
    const bool servidor = !Connection::isLocalPath(ruta);
    QString usuario = UsuarioCentral();
    QString clave;
    if (servidor) {
        // The central's own account, and only over an authentication that never hands the password
        // (or anything a listener could replay) to the server: a server that offers only the old
        // method is refused rather than answered.
        clave = ClaveCentral();
        if (usuario.isEmpty() || clave.isEmpty())
            throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_CENTRAL_SIN_CREDENCIALES")));
        m_central->setClientConfig(QString::fromLatin1(kConfigCentral));
    } else {
        // A file opened in this process: no server to answer, no password travels.
        m_central->setClientConfig(QString());
        if (usuario.isEmpty())
            usuario = QString::fromLatin1(TLocalConfig::kUsuarioAdministradorDefecto);
    }
    try {
        conectaCon(*m_central, ruta, kTimeoutCentral, usuario, clave);
    } catch (const std::exception &e) {
        m_central->disconnect();
        qWarning().noquote() << "Enlace con la central" << ruta << ":" << motivo(e);
        throw TErrorConexion(TraduceMensajeFmt(
            servidor ? QStringLiteral("RSE_NO_CONECTA_CENTRAL_SEGURA") : QStringLiteral("RSE_NO_CONECTA_CENTRAL"), {ruta}));
    }
}

void TDMDB::AbreConsultaDirectaCentral(const QString &consulta, bool aplicar, QString &resultado,
                                       const QVariantList &parametros)
{
    if (!m_central->connected())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_CONEXION_CENTRAL")));
    Transaction tx(*m_central, Transaction::Isolation::ReadCommitted);
    TransactionGuard guard(tx);
    QList<FieldDef> defs;
    QList<Row> rows;
    {
        Statement st(*m_central, &tx);
        st.prepare(consulta);
        for (int i = 0; i < parametros.size(); ++i)
            st.setParam(i, parametros[i]);
        st.execute();
        if (st.isSelect()) {
            defs = st.fields();
            st.fetchRows(rows, -1);
            st.close();
        }
    }
    if (aplicar)
        guard.commit();
    else
        guard.rollback();
    CDSClonCentral.close();
    CDSCentral.close();
    if (!defs.isEmpty())
        CDSCentral.loadRows(defs, rows);
    if (!rows.isEmpty() && !rows.first().isEmpty())
        resultado = rows.first().first().toString();
}

void TDMDB::ConectarDelegacion(bool avisar)
{
    if (GrabaEmpresaEjercicio)
        GrabaEmpresaEjercicio();
    Connection &local = DBFArvelo.connection();
    QString ruta, usuario, contrasena;
    {
        Statement st(local);
        st.prepare(QStringLiteral("SELECT DATADIR_CENTRAL, USUARIO_CENTRAL, CONTRASENA_CENTRAL FROM TEMPRESA_EJERCICIO"));
        st.execute();
        Row r;
        if (st.fetch(r)) {
            ruta = r.value(0).toString().trimmed();
            usuario = r.value(1).toString();
            contrasena = r.value(2).toString();
        }
        st.close();
    }
    if (ruta.isEmpty())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_RUTA_CENTRAL")));
    ConectarCentral(ruta);
    // The shop's credentials travel as parameters, never inside the SQL text.
    QString codigo;
    AbreConsultaDirectaCentral(
        QStringLiteral("SELECT CODIGO FROM TDELEGACION WHERE USUARIO = ? AND CONTRASENA = ?"), true, codigo,
        {usuario, contrasena});
    if (codigo.isEmpty())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_ACCESO_INCORRECTO")));
    // The branch code and the branch list arrive together or not at all, each value checked first.
    {
        TransactionGuard guard(DBFArvelo.transaction());
        Statement empresa(local, &DBFArvelo.transaction());
        empresa.prepare(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET C_DELEGACION = ?"));
        QVariantList valor{codigo};
        TValoresExternos::Comprueba(empresa.paramDefs(), {QStringLiteral("CODIGO")}, valor, QStringLiteral("TDELEGACION"),
                                    QStringLiteral("USUARIO ") + usuario);
        if (valor.first().toInt() <= 0)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXT_DATO_NO_VALIDO"),
                                                 {QStringLiteral("TDELEGACION"), QStringLiteral("USUARIO ") + usuario,
                                                  QStringLiteral("CODIGO"), codigo, TraduceMensaje(QStringLiteral("RSE_EXT_FUERA_RANGO"))}));
        empresa.setParam(0, valor.first());
        empresa.execute();
        CopiaDelegaciones();
        guard.commit();
    }
    if (DataSet *tabla = TablaDelegaciones ? TablaDelegaciones() : nullptr; tabla && tabla->active())
        tabla->refresh();
    if (avisar)
        TUtilMensajes::Aviso(QStringLiteral("WRN_CONEXION_VERIFICADA"));
}

void TDMDB::CopiaDelegaciones()
{
    Connection &local = DBFArvelo.connection();
    Transaction &tx = DBFArvelo.transaction();
    const QStringList columnas{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("DATADIR"),
                               QStringLiteral("CORREO")};
    Statement existe(local, &tx), inserta(local, &tx);
    existe.prepare(QStringLiteral("SELECT 1 FROM TDELEGACION WHERE CODIGO = ?"));
    inserta.prepare(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, DATADIR, CORREO) VALUES (?, ?, ?, ?)"));
    const QList<FieldDef> defs = inserta.paramDefs();
    // Read as it comes, each row checked and looked up by its key: a long list costs its length.
    Transaction lectura(*m_central, Transaction::Isolation::ReadOnly);
    lectura.start();
    Statement central(*m_central, &lectura);
    central.prepare(QStringLiteral("SELECT CODIGO, DESCRIPCION, DATADIR, CORREO FROM TDELEGACION"));
    central.execute();
    Row fila;
    while (central.fetch(fila)) {
        QVariantList valores(fila.begin(), fila.end());
        TValoresExternos::Comprueba(defs, columnas, valores, QStringLiteral("TDELEGACION"),
                                    QStringLiteral("CODIGO ") + fila.value(0).toString());
        existe.setParam(0, valores.at(0));
        existe.execute();
        Row hay;
        const bool yaEsta = existe.fetch(hay);
        existe.close();
        if (yaEsta)
            continue;
        for (int i = 0; i < valores.size(); ++i)
            inserta.setParam(i, valores.at(i));
        inserta.execute();
    }
    central.close();
    lectura.rollback();
}

void TDMDB::ConsultaToDbLocal(const QString &consulta, DataSet &tabladestino, QString &altas, int tipo,
                              const QString &campo)
{
    QString nada;
    AbreConsultaDirectaCentral(consulta, false, nada);
    if (!CDSCentral.active())
        return;
    CDSClonCentral.cloneCursor(&CDSCentral, true, false);
    const int registros = CDSClonCentral.recordCount();
    if (registros == 0)
        return;
    if (!tabladestino.active())
        tabladestino.open();
    int contador = 0;
    for (CDSClonCentral.first(); !CDSClonCentral.eof(); CDSClonCentral.next()) {
        QVariant clave;
        switch (tipo) {
        case 0:
            if (TUtilDatos::InsertaSiNoExiste(CDSClonCentral, tabladestino, campo))
                ++contador;
            break;
        case 1: {
            const bool existia = tabladestino.locate(campo, CDSClonCentral.fieldValue(campo));
            TUtilDatos::CopiaRegistro(CDSClonCentral, tabladestino, clave, campo);
            tabladestino.post();
            if (!existia)
                ++contador;
            break;
        }
        default:
            TUtilDatos::InsertaCopiaRegistro(CDSClonCentral, tabladestino, clave, campo);
            tabladestino.post();
            ++contador;
            break;
        }
    }
    const QString nombre = [&] {
        if (auto *t = qobject_cast<Table *>(&tabladestino))
            return t->tableName();
        return tabladestino.objectName();
    }();
    altas = QStringLiteral("Rev. %1, Registros : %2, Altas: %3").arg(nombre).arg(registros).arg(contador);
}

// ---- branch ----

void TDMDB::parametrosConexion(Connection &conexion, const QString &ruta)
{
    try {
        conectaCon(conexion, ruta, kTimeoutDelegacion, QString::fromLatin1(TLocalConfig::kUsuarioAdministradorDefecto),
                   ClaveAdministrador());
    } catch (const std::exception &) {
        conexion.disconnect();
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_NO_CONECTA_DELEGACION")));
    }
}
