#include "pos/TFicherosTBAI.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/AtomicFile.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TTicketBAI.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

using Pendiente = TFicherosTBAI::Pendiente;

QMutex &mutexPendientes()
{
    static QMutex m;
    return m;
}

QList<Pendiente> &pendientes()
{
    static QList<Pendiente> p;
    return p;
}

// Where a record file is written before it is renamed into place: a crash leaves its temporary
// there and nowhere else among the records.
QString carpetaTemporal(const QString &ruta)
{
    return QFileInfo(ruta).absolutePath() + QStringLiteral("/.tmp");
}

// An unfinished copy is never older than this: older temporaries were left by a program that died.
constexpr qint64 kEdadTemporalAbandonado = 60;

// The mark of a record whose file is in place, waiting to be cleared in the transaction of the
// connection's next sale (`enCurso`: cleared in its open transaction, gone once that commits).
struct MarcaEscrita {
    Connection *conexion;
    int tipo;
    int codigo;
    bool enCurso;
};

QList<MarcaEscrita> &marcasEscritas()
{
    static QList<MarcaEscrita> m;
    return m;
}

// Connections whose marks wait for their next sale (a count: each till on it asks once).
QHash<Connection *, int> &diferidas()
{
    static QHash<Connection *, int> d;
    return d;
}

bool difiere(Connection &c)
{
    QMutexLocker l(&mutexPendientes());
    return diferidas().value(&c) > 0;
}

// Clears `marcas` in one short transaction of its own: the caller may already hold the next sale's.
// A failure leaves them: the next start writes the same bytes over the same names.
void borrarMarcas(Connection &c, const QList<MarcaEscrita> &marcas)
{
    if (marcas.isEmpty())
        return;
    try {
        // Without waiting: a mark another workstation is clearing (a till's sale) is left to it.
        Transaction tx(c, Transaction::Isolation::ReadCommittedNoWait);
        TransactionGuard g(tx);
        Statement st(c, &tx);
        st.prepare(QStringLiteral("DELETE FROM TTBAIFICHEROPENDIENTE WHERE TIPO = ? AND CODIGO = ?"));
        for (const MarcaEscrita &m : marcas) {
            st.setParam(0, m.tipo);
            st.setParam(1, m.codigo);
            st.execute();
        }
        st.close();
        g.commit();
    } catch (const std::exception &e) {
        qWarning().noquote() << "TicketBAI: ficheros escritos; quedan marcados como pendientes" << e.what();
    }
}

// The stored record of document `codigo` as UTF-8 bytes. Read as text through the connection's
// character set, the engine would first write a converted copy of the whole record into the
// database (pages the next commit writes to disk, two for a ticket's record): it is read cast to a
// binary blob, which the engine gives converted to the connection's UTF-8, the signed bytes. What
// does not come out as valid UTF-8 is read as text, converted by the engine as before.
QByteArray registroGuardado(Connection &c, const QString &tabla, int codigo)
{
    const QVariant bytes =
        c.selectValue(QStringLiteral("SELECT CAST(XMLTBAI AS BLOB SUB_TYPE 0) FROM %1 WHERE CODIGO = ?").arg(tabla), {codigo});
    if (bytes.isNull())
        return QByteArray();
    const QByteArray b = bytes.toByteArray();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8(b);
    if (!utf8.hasError())
        return b;
    const QVariant v = c.selectValue(QStringLiteral("SELECT XMLTBAI FROM %1 WHERE CODIGO = ?").arg(tabla), {codigo});
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// The record files this program could not write (a full disk, a folder gone), kept until written:
// each is tried again when a later record's file is written, and every few seconds meanwhile, from
// its stored row, as the next start would.
struct FicheroFallido {
    QString base;   // the database the record is stored in
    int codigo;
    bool esTicket;
    QString ruta;
};

QList<FicheroFallido> &ficherosFallidos()
{
    static QList<FicheroFallido> f;
    return f;
}

int intervaloReintento = 15000;

void programaReintento();

void anotaFichero(Connection &c, const Pendiente &p, bool escrito)
{
    QMutexLocker l(&mutexPendientes());
    auto &f = ficherosFallidos();
    f.erase(std::remove_if(f.begin(), f.end(), [&](const FicheroFallido &x) { return x.ruta == p.ruta; }), f.end());
    if (!escrito)
        f << FicheroFallido{c.database(), p.codigo, p.esTicket, p.ruta};
}

// The file copy of a committed record, from the row's XMLTBAI, written to a temporary file that is
// synced and renamed when complete; then its pending mark goes, at once or, on a till's connection
// (`diferible`), in its next sale's transaction. The row is the record: a failure here is told on
// the counter and the file is written again later from the row.
bool escribirFichero(Connection &c, const Pendiente &p, bool diferible = false)
{
    if (p.ruta.isEmpty())
        return true;
    const QString tabla = p.esTicket ? QStringLiteral("TTICKET") : QStringLiteral("TFACTURA");
    QByteArray datos;
    try {
        datos = registroGuardado(c, tabla, p.codigo);
    } catch (const std::exception &e) {
        qWarning().noquote() << "TicketBAI: no se pudo leer el registro guardado" << p.codigo << e.what();
    }
    if (datos.isEmpty())
        datos = p.firmado;
    QString error;
    if (datos.isEmpty())
        error = TraduceMensajeFmt(QStringLiteral("RSE_TBAI_NO_TICKET"), {p.codigo});
    else {
        const QString temporal = carpetaTemporal(p.ruta);
        QDir().mkpath(temporal);
        AtomicFile::write(p.ruta, datos, &error, {}, QFileInfo(temporal).isDir() ? temporal : QString());
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << "TicketBAI: registro guardado; no se pudo escribir el fichero" << p.ruta << error;
        anotaFichero(c, p, false);
        TEstadoEnvioTBAI::instancia().FicheroNoEscrito(p.ruta, error);
        programaReintento();
        return false;
    }
    anotaFichero(c, p, true);
    TEstadoEnvioTBAI::instancia().FicheroEscrito(p.ruta);
    if (diferible && difiere(c)) {
        // The till's next sale clears the mark in its own transaction: the file is in place, so
        // until then the mark only makes the next start write the same bytes again.
        QMutexLocker l(&mutexPendientes());
        marcasEscritas() << MarcaEscrita{&c, p.esTicket ? 1 : 0, p.codigo, false};
        return true;
    }
    borrarMarcas(c, {MarcaEscrita{&c, p.esTicket ? 1 : 0, p.codigo, false}});
    return true;
}

// Writes again the files of this program's records on `c` that could not be written; the count
// still unwritten.
int reintentaFicheros(Connection &c)
{
    QList<FicheroFallido> mios;
    {
        QMutexLocker l(&mutexPendientes());
        for (const FicheroFallido &f : std::as_const(ficherosFallidos()))
            if (f.base == c.database())
                mios << f;
    }
    int quedan = 0;
    for (const FicheroFallido &f : std::as_const(mios))
        if (!escribirFichero(c, Pendiente{&c, f.codigo, f.esTicket, false, false, f.ruta, QByteArray()}, true))
            ++quedan;
    return quedan;
}

// While a file is unwritten the program tries again every few seconds, on the user-interface thread,
// through the fiscal year it has open (the record is read from its stored row there).
void programaReintento()
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    static QPointer<QTimer> reloj;
    if (!reloj) {
        reloj = new QTimer(QCoreApplication::instance());
        reloj->setSingleShot(true);
        QObject::connect(reloj, &QTimer::timeout, [] {
            TDM *dm = TDM::Global();
            bool quedan = false;
            {
                QMutexLocker l(&mutexPendientes());
                quedan = !ficherosFallidos().isEmpty();
            }
            if (!quedan)
                return;
            try {
                if (dm && dm->connection().connected() && !dm->connection().lost())
                    reintentaFicheros(dm->connection());
            } catch (const std::exception &e) {
                qWarning().noquote() << "TicketBAI: ficheros sin escribir; se reintentará" << e.what();
            }
            QMutexLocker l(&mutexPendientes());
            if (!ficherosFallidos().isEmpty())
                reloj->start(intervaloReintento);
        });
    }
    // Armed with a longer interval than the one set now (a failure of another database left it
    // running): the new interval holds from this failure on, not after the old wait.
    if (!reloj->isActive() || reloj->remainingTime() > intervaloReintento)
        reloj->start(intervaloReintento);
}

} // namespace

// A record stored in the caller's open transaction, written out and sent once the caller commits.
// A step run again after a rollback to its savepoint stores the same record again: it is kept once.
void TFicherosTBAI::Apuntar(const Pendiente &nuevo)
{
    QMutexLocker l(&mutexPendientes());
    auto &p = pendientes();
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const Pendiente &x) {
                               return x.conexion == nuevo.conexion && x.codigo == nuevo.codigo && x.esTicket == nuevo.esTicket;
                           }),
            p.end());
    p << nuevo;
}

void TFicherosTBAI::TrasCommit(Connection &c, const Pendiente &p)
{
    TEstadoEnvioTBAI::instancia().Registrado();
    bool antes = false;
    {
        QMutexLocker l(&mutexPendientes());
        antes = std::any_of(ficherosFallidos().cbegin(), ficherosFallidos().cend(),
                            [&](const FicheroFallido &f) { return f.base == c.database(); });
    }
    if (escribirFichero(c, p, true)) {
        // Room again: the files that could not be written before go now, as a start would write them.
        if (antes)
            reintentaFicheros(c);
    } else if (!antes) {
        // The first file of a run of failures is told at once; the counter's line keeps it in sight
        // until the files are in place.
        if (auto &aviso = TTicketBAI::AvisoFicheroNoEscrito())
            aviso(TEstadoEnvioTBAI::instancia().ErrorFichero());
    }
    if (p.enviar) {
        if (auto &envio = TTicketBAI::EnvioTrasCommit()) {
            try {
                envio(c, p.codigo, p.esTicket);
            } catch (...) {
                // The record is stored; without an answer it is offered for resending.
            }
        }
    }
    if (p.depurar) {
        if (auto &visor = TTicketBAI::VisorDepuracion())
            visor(p.codigo, p.esTicket);
    }
}

void TFicherosTBAI::EnviarPendientes(Connection &conexion)
{
    QList<Pendiente> mios;
    {
        QMutexLocker l(&mutexPendientes());
        // The marks cleared in the transaction just committed are gone.
        auto &m = marcasEscritas();
        m.erase(std::remove_if(m.begin(), m.end(), [&](const MarcaEscrita &x) { return x.conexion == &conexion && x.enCurso; }),
                m.end());
        auto &p = pendientes();
        for (auto it = p.begin(); it != p.end();) {
            if (it->conexion == &conexion) {
                mios << *it;
                it = p.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Pendiente &p : mios)
        TrasCommit(conexion, p);
}

void TFicherosTBAI::DescartarPendientes(Connection &conexion)
{
    QMutexLocker l(&mutexPendientes());
    auto &p = pendientes();
    p.erase(std::remove_if(p.begin(), p.end(), [&](const Pendiente &x) { return x.conexion == &conexion; }), p.end());
    // Marks cleared in the transaction rolled back are still there: the next sale clears them.
    for (MarcaEscrita &m : marcasEscritas())
        if (m.conexion == &conexion)
            m.enCurso = false;
}

void TFicherosTBAI::DiferirMarcas(Connection &conexion, bool diferir)
{
    QList<MarcaEscrita> ahora;
    {
        QMutexLocker l(&mutexPendientes());
        int &n = diferidas()[&conexion];
        n = std::max(0, n + (diferir ? 1 : -1));
        if (n > 0)
            return;
        diferidas().remove(&conexion);
        // The last till on it goes: what no sale will clear is cleared now. One cleared in a
        // transaction still open is left to it (waiting here for its own row would never end).
        auto &m = marcasEscritas();
        for (auto it = m.begin(); it != m.end();) {
            if (it->conexion == &conexion) {
                if (!it->enCurso)
                    ahora << *it;
                it = m.erase(it);
            } else {
                ++it;
            }
        }
    }
    borrarMarcas(conexion, ahora);
}

void TFicherosTBAI::BorrarMarcasEscritas(Connection &conexion)
{
    QList<MarcaEscrita> mias;
    {
        QMutexLocker l(&mutexPendientes());
        for (const MarcaEscrita &m : std::as_const(marcasEscritas()))
            if (m.conexion == &conexion)
                mias << m;
    }
    if (mias.isEmpty())
        return;
    // In the caller's transaction; the rows deleted are not asked for (one more call each).
    // Another workstation's start writes the same files and clears the same marks: meeting it here
    // (a mark it holds, or one it deleted while this waited) must not fail the sale. The marks
    // then stay listed, and the next sale clears what is left of them.
    Transaction &tx = conexion.defaultTransaction();
    const QString punto = QStringLiteral("QV_MARCAS_TBAI");
    tx.savepoint(punto);
    try {
        Statement st(conexion, &tx);
        st.prepare(QStringLiteral("DELETE FROM TTBAIFICHEROPENDIENTE WHERE TIPO = ? AND CODIGO = ?"));
        for (const MarcaEscrita &m : std::as_const(mias)) {
            st.setParam(0, m.tipo);
            st.setParam(1, m.codigo);
            st.execute();
        }
        st.close();
        tx.releaseSavepoint(punto);
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        tx.rollbackToSavepoint(punto);
        qWarning().noquote() << "TicketBAI: marcas de ficheros escritos que otro puesto está borrando; quedan para la próxima venta"
                             << e.message();
        return;
    }
    QMutexLocker l(&mutexPendientes());
    for (MarcaEscrita &m : marcasEscritas())
        if (m.conexion == &conexion)
            for (const MarcaEscrita &x : std::as_const(mias))
                if (x.tipo == m.tipo && x.codigo == m.codigo)
                    m.enCurso = true;
}

int TFicherosTBAI::ReintentarFicheros(Connection &conexion)
{
    return reintentaFicheros(conexion);
}

void TFicherosTBAI::IntervaloReintentoFicheros(int ms)
{
    intervaloReintento = std::max(1, ms);
}

int TFicherosTBAI::EscribirFicherosPendientes(Connection &c)
{
    QList<Row> marcados;
    QString carpeta;
    {
        Transaction tx(c, Transaction::Isolation::ReadOnly);
        TransactionGuard g(tx);
        marcados = Statement::allRows(c, &tx, QStringLiteral("SELECT TIPO, CODIGO, RUTA FROM TTBAIFICHEROPENDIENTE ORDER BY TIPO, CODIGO"));
        const QList<Row> e = Statement::allRows(c, &tx, QStringLiteral("SELECT FIRST 1 RUTATBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"));
        if (!e.isEmpty())
            carpeta = e.first().value(0).toString().trimmed();
        g.commit();
    }
    int escritos = 0;
    QSet<QString> carpetas;
    for (const Row &m : std::as_const(marcados)) {
        const Pendiente p{&c, m.value(1).toInt(), m.value(0).toInt() == 1, false, false, m.value(2).toString(), QByteArray()};
        carpetas << carpetaTemporal(p.ruta);
        if (escribirFichero(c, p))
            ++escritos;
    }
    if (!carpeta.isEmpty())
        carpetas << carpetaTemporal(QDir(carpeta).filePath(QStringLiteral("x")));
    // What a program that died mid-write left behind; a copy being written right now by another
    // workstation is younger and stays.
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-kEdadTemporalAbandonado);
    for (const QString &d : std::as_const(carpetas))
        for (const QFileInfo &f : QDir(d).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (f.lastModified() < limite && !QFile::remove(f.absoluteFilePath()))
                qWarning().noquote() << "TicketBAI: no se pudo borrar el temporal" << f.absoluteFilePath();
    return escritos;
}
