#include "data/DocumentoRetenido.h"

#include "data/DocumentosDiferibles.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/text/Textos.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcRetDocumento, "qv.retencion")

int g_retSueltaTrasMs = 150;
int g_retEsperaMaximaMs = 30000;
std::function<void(bool)> g_retAviso;
// A step that has waited this long for another workstation shows that it waits.
constexpr int kRetAvisoTrasMs = 400;
DocumentoRetenido::Cifras g_retCifras;
QString g_retDesajuste;
quint64 g_retCaidas = 0;
QStringList g_retUltimasCaidas;
constexpr int kRetCaidasRecordadas = 20;
// The test programs (their main sets QV_ESCRITURAS_DECLARADAS) refuse a write that declares
// nothing in a held transaction, so that the suite finds one before a shop does.
int g_retRechazaSinDeclarar = -1;
bool retRechazaSinDeclarar()
{
    if (g_retRechazaSinDeclarar < 0)
        g_retRechazaSinDeclarar = qEnvironmentVariableIsSet("QV_ESCRITURAS_DECLARADAS") ? 1 : 0;
    return g_retRechazaSinDeclarar == 1;
}

// One block of repeated writes is one statement for the engine: its values stay under the 64 KB a
// message holds, its text short enough to prepare at once (a dataset's insert with its checks is
// some 3,000 characters); past a hundred statements a block saves no more round trips.
constexpr int kRetSentenciasPorBloque = 128;
constexpr int kRetTextoPorBloque = 200000;
constexpr int kRetMensajePorBloque = 40000;
// What the thread keeps of blocks from one document to the next (their texts, up to 200,000
// characters each, and their pieces): past this many characters it starts again, and each held
// document plans its blocks again at its next step.
constexpr qsizetype kRetTextoBiblioteca = 4000000;
// Libraries a thread keeps, one per connection it holds documents on.
constexpr size_t kRetBibliotecas = 4;

// The transaction context variable a block of repeated writes leaves when one of them does not
// write what it wrote the first time: "write;rows;column".
const char *const kRetDesajuste = "QV_REPETICION";

// A new document left alone (DocumentosDiferibles): the engine transaction of a held window is marked
// QV_DIFERIBLE when it starts; the document's triggers then leave the shared rows alone, and the
// engine says in QV_COMPARTIDO whether anything else of these tables was written. Only writes
// declared to go to a kind's tables (Statement::declareTable) can keep the engine transaction across
// a pause.
const char *const kRetDiferible = "QV_DIFERIBLE";
const char *const kRetCompartido = "QV_COMPARTIDO";

// One statement that clears every mark of the engine transaction: each kind's document, then the
// transaction's own.
QString retBorraMarcas()
{
    QStringList partes;
    for (const DocumentoDiferible &t : DocumentosDiferibles::Tipos())
        partes << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(t.variable);
    partes << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(QLatin1String(kRetDiferible))
           << QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL)").arg(QLatin1String(kRetCompartido));
    return QStringLiteral("SELECT ") + partes.join(QStringLiteral(" + ")) + QStringLiteral(" FROM RDB$DATABASE");
}
// Kept across pauses, the engine transaction still holds back the server's garbage collection of
// every row the tills change: it is let go when the person stops for this long, and once it is this
// old (the next step then repeats the document, as any held document does).
int g_retDiferidaInactivaMs = 60000;
qint64 g_retDiferidaMaximaMs = 10 * 60000;

// A step met a row another workstation holds for the `intento`-th time in a row: the pause before it
// runs again. Random, so the tries do not land together right after a till's commit; capped low, so
// the step ends soon after the rows are free.
void retPausa(int intento)
{
    ConflictRetry::Pausa(ConflictRetry::OpcionesPorDefecto(), qMin(intento, 10));
}

bool retIguales(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

// Shows that a step waits for another workstation once it has waited a moment, until it ends.
class RetAvisoEspera
{
public:
    explicit RetAvisoEspera(const QElapsedTimer &reloj) : m_reloj(reloj) {}
    ~RetAvisoEspera()
    {
        if (m_mostrado && g_retAviso)
            g_retAviso(false);
    }
    void mira()
    {
        if (!m_mostrado && g_retAviso && m_reloj.elapsed() >= kRetAvisoTrasMs) {
            m_mostrado = true;
            g_retAviso(true);
        }
    }

private:
    const QElapsedTimer &m_reloj;
    bool m_mostrado = false;
};

// Runs `intento` until it goes through without meeting a row another workstation holds: after
// each such conflict `cede` lets go of what the try took, then a short random pause, and the
// person is shown that it waits once it has waited a moment; past esperaMaximaMs the conflict is
// shown, with nothing written. Any other error goes up at once (after `cede`).
void retReintenta(Connection &conexion, const std::function<void()> &intento, const std::function<void()> &cede = {})
{
    QElapsedTimer reloj;
    reloj.start();
    RetAvisoEspera aviso(reloj);
    for (int n = 1;; ++n) {
        try {
            intento();
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (cede)
                cede();
            bool conflicto = false;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                conflicto = ConflictRetry::EsConflicto(e);
            } catch (...) {
            }
            if (!conflicto)
                std::rethrow_exception(error);
            if (reloj.elapsed() >= g_retEsperaMaximaMs)
                throw ConflictoPersistente(ConflictRetry::MensajeConflicto(error, conexion));
            ++g_retCifras.retomasFallidas;
            retPausa(n);
            aviso.mira();
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The follower of a held transaction: what it keeps, when it lets the engine go and how it takes
// it again.

class DocumentoRetenido::Seguimiento : public Transaction::Follower
{
public:
    explicit Seguimiento(Transaction &tx) : m_tx(tx) {}
    ~Seguimiento() override { QObject::disconnect(m_antesDeEsperar); }

    void entra(const QString &nombre);
    void sale();
    int ambitos() const { return m_ambitos; }
    bool soltar(bool personaEspera, bool aunDiferida = false);
    int guardadas() const { return int(m_guardadas.size()); }
    bool fijada() const { return m_fijadaEn >= 0 || m_escritoAntes; }

    // Transaction::Follower
    void engineNeeded() override;
    void engineStarted() override;
    void wrote(const Transaction::Write &w) override;
    void ran() override;
    bool conflict(const DbError &error) override;
    void savepoint(Savepoint que, const QString &nombre) override;
    bool ended(bool retaining) override;
    void committing() override;
    void completa();
    QList<double> pendiente(const QString &articulo, int color, int almacen);
    bool readsNeedEngine() const override { return !m_guardadas.isEmpty(); }
    bool busy() const override { return m_ocupado; }
    bool noWait() const override { return m_ambitos > 0; }

private:
    // The engine's statement types (isc_info_sql_stmt_*).
    static constexpr unsigned kSelect = 1, kInsert = 2, kUpdate = 3, kDelete = 4, kProcedimiento = 8,
                              kSelectBloqueo = 12, kPuntoGuardado = 14;
    // One write kept to be run again, or a savepoint made among them.
    struct Guardada {
        QString sql;
        int idTexto = -1;                 // the text's number in the thread's library of blocks
        quint64 numeracion = 0;           // the library's numbering of texts it was numbered in
        bool nombrados = true;
        QList<QVariant> valores;
        unsigned tipo = 0;
        int filas = -1;                   // rows it must touch again; -1: not checked
        QString punto;                    // the savepoint this entry made
        QList<QVariant> salida;           // what it must return again (a dataset's insert)
        std::shared_ptr<const Repetition> repeticion;
    };
    // One round trip of a repeat: kept writes [desde, hasta) as one block, or one alone, prepared
    // while no engine transaction holds anything and kept for the next steps. Blocks of the same
    // text (a run of lines of one kind) share one prepared statement, each with its values.
    struct Paso {
        qsizetype desde = 0, hasta = 0;
        std::shared_ptr<Statement> st;
        bool bloque = false;
        QList<QVariant> valores;   // a block's
    };

    void guarda(const Transaction::Write &w);
    bool procedimientoMudo(const Transaction::Write &w) const;
    void fija(const QString &motivo);
    void anotaCaida();
    // One kept write's part of a block (see pieza()).
    struct Pieza {
        bool vale = false;   // it can go in a block
        int id = -1;         // its number in the library
        QString declaraciones, variables, cuerpo;
        int mensaje = 0, marcas = 0, devueltos = 0;
    };
    struct PiezaClave {
        int texto = -1, marcas = 0, devueltos = 0, posicion = 0, filas = -1;
        bool operator==(const PiezaClave &o) const
        {
            return texto == o.texto && marcas == o.marcas && devueltos == o.devueltos && posicion == o.posicion && filas == o.filas;
        }
        friend size_t qHash(const PiezaClave &k, size_t semilla = 0)
        {
            return qHashMulti(semilla, k.texto, k.marcas, k.devueltos, k.posicion, k.filas);
        }
    };
    // What the blocks of the thread's held documents are made of, kept from one document to the
    // next (a document's writes repeat a few texts, and so do the next document's): each text's
    // number and PSQL value types, each piece, each block's text by the pieces it is made of.
    // Forgotten when the schema changes (the statement cache's generation).
    struct Biblioteca {
        quint64 generacion = 0;
        QHash<QString, int> ids;
        QList<QStringList> tipos;
        QHash<PiezaClave, Pieza> piezas;
        QList<Pieza> porNumero;
        QHash<QList<int>, QString> bloques;
        qsizetype texto = 0;   // characters of the pieces and blocks kept
        quint64 vuelta = 0;    // times pieces and blocks were forgotten (a piece's number changes then)
        // Which numbering of texts `ids` is: a new one each time the library starts again. The
        // generation alone does not say it: each connection has its own, and two held documents on
        // two connections of one thread would meet numbers of the other's texts.
        quint64 numeracion = 0;
    };
    Biblioteca &biblioteca();
    int idTexto(const Guardada &g);
    void planifica();
    qsizetype planificaBloque(qsizetype desde);
    Pieza pieza(const Guardada &g, int marcas, int devueltos, int k);
    void invalidaPlanDesde(qsizetype i);
    void repite();
    void compruebaBloques();
    [[noreturn]] void desajuste(const QString &causa);
    QString textoDe(qsizetype i) const;
    void armaInactividad();
    void paraInactividad();
    void muestraEspera(bool si);
    void finTenencia();
    void marcaDiferible(bool conGuardadas = false);
    bool soloPropia();
    bool sigueDiferida();
    // How long the engine transaction may still be kept across pauses.
    qint64 restoDiferida() const
    {
        return m_tenencia.isValid() ? qMax<qint64>(0, g_retDiferidaMaximaMs - m_tenencia.elapsed()) : g_retDiferidaMaximaMs;
    }
    void contexto(const QString &sql);

    Transaction &m_tx;
    int m_ambitos = 0;
    QString m_nombre;
    QList<Guardada> m_guardadas;
    std::vector<Paso> m_plan;
    QHash<QList<int>, std::shared_ptr<Statement>> m_bloques;   // prepared blocks by their pieces
    QHash<int, std::shared_ptr<Statement>> m_solas;           // prepared writes run alone, by text
    quint64 m_generacionPlan = 0;
    quint64 m_vueltaPlan = 0;
    quint64 m_numeracionPlan = 0;
    QHash<QString, std::shared_ptr<const Repetition>> m_repeticiones;   // datasets' inserts, by text
    bool m_ocupado = false;
    qsizetype m_fijadaEn = -1;   // kept writes when one that cannot be repeated ran
    bool m_escritoAntes = false;  // it wrote before it was held
    QString m_motivo;
    bool m_caidaAnotada = false;
    int m_cesiones = 0;           // conflicts given way to since the last write went through
    QElapsedTimer m_relojCesion;
    QElapsedTimer m_tenencia;     // since an engine transaction of the held document started
    bool m_esperaMostrada = false;
    std::unique_ptr<QTimer> m_inactiva;
    QMetaObject::Connection m_antesDeEsperar;   // the event loop is about to wait: let go
    // The live engine transaction is marked QV_DIFERIBLE: a new note's own writes keep it across
    // pauses, as long as nothing else was written (m_ajena) and the engine marked nothing shared.
    bool m_diferida = false;
    bool m_ajena = false;
    int m_propias = 0;                 // writes to the note's tables since it was marked
    // Let go for its age or idleness while it held nothing but the new document's own rows: the
    // next engine transaction is marked before the kept writes repeat, so it is kept again.
    bool m_retomaDiferida = false;
    std::unique_ptr<QTimer> m_larga;   // the person stopped long: let go after all
};

void DocumentoRetenido::Seguimiento::entra(const QString &nombre)
{
    if (!nombre.isEmpty())
        m_nombre = nombre;
    if (m_ambitos++ > 0)
        return;
    if (m_tx.liveHandle()) {
        if (m_tx.written() && m_guardadas.isEmpty() && !fijada()) {
            // What it wrote before cannot be run again: it keeps its engine transaction.
            m_escritoAntes = true;
            m_motivo = QStringLiteral("it wrote before the window held it");
        } else {
            m_tx.markEngineStart();
            marcaDiferible();
        }
        m_tenencia.start();
    }
    armaInactividad();
}

void DocumentoRetenido::Seguimiento::sale()
{
    if (--m_ambitos > 0)
        return;
    paraInactividad();
    QObject::disconnect(m_antesDeEsperar);
    m_antesDeEsperar = {};
    muestraEspera(false);
}

// ---- what is kept ----

void DocumentoRetenido::Seguimiento::wrote(const Transaction::Write &w)
{
    m_cesiones = 0;   // a write went through: the next conflict starts its count again
    muestraEspera(false);
    if (m_diferida && w.declared != Writes::Nothing) {
        // Own: a repeatable write by key that says it goes to one of the note's tables (a dataset's
        // post). Whatever says nothing (a procedure, a statement of text) lets the engine go at the
        // pause; the engine's QV_COMPARTIDO still catches what a trigger wrote elsewhere.
        const bool propia = w.declared == Writes::Repeatable && w.type != kSelect && w.type != kSelectBloqueo
                            && DocumentosDiferibles::TablaPropia(w.table);
        if (propia)
            ++m_propias;
        else
            m_ajena = true;
    }
    switch (w.declared) {
    case Writes::Nothing:
        return;
    case Writes::Repeatable:
        // A cursor that writes as its rows are read cannot be run again as far as it was read.
        if (w.type != kSelect && w.type != kSelectBloqueo && w.type != kPuntoGuardado) {
            if (procedimientoMudo(w)) {
                // Run again, it could write anything: nothing would tell it from what the user saw.
                fija(QStringLiteral("a repeatable procedure that returns nothing: ") + w.sql.simplified().left(300));
                if (retRechazaSinDeclarar() && m_ambitos > 0)
                    throw DataSetError(QStringLiteral("a procedure declared repeatable returns nothing to compare (Writes) in the held "
                                                      "window \"%1\": %2")
                                           .arg(m_nombre.isEmpty() ? m_tx.description() : m_nombre, w.sql.simplified().left(300)));
                return;
            }
            guarda(w);
            return;
        }
        fija(QStringLiteral("a read that writes: ") + w.sql.simplified().left(300));
        return;
    case Writes::Once:
        fija(QStringLiteral("a write declared to run once: ") + w.sql.simplified().left(300));
        return;
    case Writes::ByType:
        fija(QStringLiteral("a write not declared repeatable: ") + w.sql.simplified().left(300));
        if (retRechazaSinDeclarar() && m_ambitos > 0)
            throw DataSetError(QStringLiteral("undeclared write (Writes) in the held window \"%1\": %2")
                                   .arg(m_nombre.isEmpty() ? m_tx.description() : m_nombre, w.sql.simplified().left(300)));
        return;
    }
}

// A procedure declared repeatable outside a step that declares its writes repeatable is compared by
// what it returns when run again: one that returns nothing (no output, no RETURNING) proves nothing.
bool DocumentoRetenido::Seguimiento::procedimientoMudo(const Transaction::Write &w) const
{
    if (w.type != kProcedimiento || w.repetition || !w.output.isEmpty())
        return false;
    if (m_tx.inStep() && m_tx.undeclaredWrites() == Writes::Repeatable)
        return false;
    qsizetype devuelve = -1;
    Statement::convertNamedParams(w.sql, nullptr, -1, &devuelve);
    return devuelve < 0;
}

void DocumentoRetenido::Seguimiento::guarda(const Transaction::Write &w)
{
    Guardada g;
    g.tipo = w.type;
    if (const Repetition *r = w.repetition) {
        // A dataset's insert: run again with every value it was read back with; its update: as it
        // ran, touching its row again, with what the table's triggers set from other rows read
        // back as it was. Its form is the dataset's, copied once: the dataset may be gone before
        // the document ends.
        std::shared_ptr<const Repetition> &copia = m_repeticiones[r->sql];
        if (!copia)
            copia = std::make_shared<const Repetition>(*r);
        g.sql = r->sql;
        g.nombrados = false;
        g.repeticion = copia;
        g.valores.reserve(r->values.size());
        for (int v : r->values)
            g.valores << (v >= 0 ? w.params.value(v) : w.output.value(-1 - v));
        g.salida = w.output;
        if (r->rows)
            g.filas = w.rows();
    } else {
        g.sql = w.sql;
        g.nombrados = w.namedParams;
        g.valores = w.params;
        // An update, a delete or an insert from a query must touch the rows it touched; so must one
        // that reads back what it wrote (RETURNING, which the engine types as a procedure). A
        // procedure's own count says nothing.
        qsizetype devuelve = -1;
        if (w.type == kProcedimiento)
            Statement::convertNamedParams(w.sql, nullptr, -1, &devuelve);
        if (w.type == kInsert || w.type == kUpdate || w.type == kDelete || devuelve >= 0)
            g.filas = w.rows();
        // What a procedure declared repeatable returns is what it
        // wrote (a return's lines and quantities): run again, it must return the same, or the step
        // is refused. In a step that says its writes repeat, a procedure may return what it found
        // (rows it made only if missing): that is not compared.
        if (w.type == kProcedimiento && devuelve < 0 && !(m_tx.inStep() && m_tx.undeclaredWrites() == Writes::Repeatable))
            g.salida = w.output;
    }
    g.idTexto = idTexto(g);
    g.numeracion = biblioteca().numeracion;
    m_guardadas.append(std::move(g));
}

void DocumentoRetenido::Seguimiento::fija(const QString &motivo)
{
    if (m_fijadaEn >= 0 || m_escritoAntes)
        return;
    m_fijadaEn = m_guardadas.size();
    m_motivo = motivo;
    m_caidaAnotada = false;
}

// The window waits for the person while a write it cannot repeat keeps its engine transaction:
// its rows stay locked until it ends. Said once per such write, with the window and the statement.
void DocumentoRetenido::Seguimiento::anotaCaida()
{
    if (m_caidaAnotada)
        return;
    m_caidaAnotada = true;
    ++g_retCaidas;
    const QString nombre = m_nombre.isEmpty() ? m_tx.description() : m_nombre;
    const QString texto = QStringLiteral("window \"%1\" keeps its rows locked until it ends: %2").arg(nombre, m_motivo);
    qCWarning(lcRetDocumento).noquote() << texto;
    g_retUltimasCaidas << texto;
    while (g_retUltimasCaidas.size() > kRetCaidasRecordadas)
        g_retUltimasCaidas.removeFirst();
}

void DocumentoRetenido::Seguimiento::savepoint(Savepoint que, const QString &nombre)
{
    auto busca = [&]() -> qsizetype {
        for (qsizetype i = m_guardadas.size() - 1; i >= 0; --i)
            if (m_guardadas[i].punto == nombre)
                return i;
        return -1;
    };
    switch (que) {
    case Savepoint::Made: {
        Guardada g;
        g.sql = QStringLiteral("SAVEPOINT ") + nombre;
        g.nombrados = false;
        g.tipo = kPuntoGuardado;
        g.punto = nombre;
        m_guardadas.append(std::move(g));
        return;
    }
    case Savepoint::Released: {
        const qsizetype i = busca();
        if (i < 0)
            return;
        m_guardadas.removeAt(i);
        invalidaPlanDesde(i);
        if (m_fijadaEn > i)
            --m_fijadaEn;
        return;
    }
    case Savepoint::RolledBackTo: {
        // The savepoint stays; what was done after it is undone, and so forgotten here.
        const qsizetype i = busca();
        if (i < 0)
            return;
        m_guardadas.resize(i + 1);
        invalidaPlanDesde(i + 1);
        // A write that could not be repeated, made after the savepoint, is undone with it.
        if (m_fijadaEn > i) {
            m_fijadaEn = -1;   // what kept the engine transaction is undone
            m_motivo.clear();
            m_caidaAnotada = false;
            armaInactividad();
        }
        return;
    }
    }
}

bool DocumentoRetenido::Seguimiento::ended(bool retaining)
{
    // A retaining end keeps the engine transaction and its context: it is an ordinary one from here.
    if (m_diferida && retaining && m_tx.liveHandle()) {
        try {
            contexto(retBorraMarcas());
        } catch (const DbError &) {
        }
    }
    m_diferida = m_ajena = m_retomaDiferida = false;
    m_propias = 0;
    if (m_larga)
        m_larga->stop();
    m_guardadas.clear();
    m_plan.clear();
    m_bloques.clear();
    m_repeticiones.clear();
    m_solas.clear();
    m_fijadaEn = -1;
    m_escritoAntes = false;
    m_motivo.clear();
    m_caidaAnotada = false;
    m_cesiones = 0;
    muestraEspera(false);
    finTenencia();
    paraInactividad();
    if (retaining && m_ambitos > 0 && m_tx.liveHandle())
        m_tenencia.start();
    return !retaining && m_ambitos == 0;
}

// ---- letting go ----

void DocumentoRetenido::Seguimiento::engineStarted()
{
    if (m_ambitos > 0)
        m_tenencia.start();
    m_diferida = m_ajena = false;
    m_propias = 0;
    // Taken again with kept writes, it repeats them with their triggers whole, as before, unless
    // every one of them is the new document's own: then it is marked first, so their repeat leaves
    // the shared rows alone again and the next pauses keep it.
    if (m_guardadas.isEmpty())
        marcaDiferible();
    else if (m_retomaDiferida)
        marcaDiferible(true);
}

// A statement of the follower's own that sets the engine transaction's context.
void DocumentoRetenido::Seguimiento::contexto(const QString &sql)
{
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(sql, false);
    st.declare(Writes::Nothing);
    st.execute();
    Row r;
    st.fetch(r);   // the context is set as the row is read
    st.close();
}

void DocumentoRetenido::Seguimiento::marcaDiferible(bool conGuardadas)
{
    if (m_ambitos == 0 || !m_tx.liveHandle() || (!conGuardadas && !m_guardadas.isEmpty()) || fijada() || m_ocupado)
        return;
    try {
        contexto(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', '1') FROM RDB$DATABASE").arg(QLatin1String(kRetDiferible)));
        m_diferida = true;
        m_ajena = false;
        m_propias = int(m_guardadas.size());
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        // Unmarked, it is held as any document is.
    }
}

// At a pause: whether the engine transaction holds nothing but the new note's own rows, and is
// young enough to be kept.
bool DocumentoRetenido::Seguimiento::sigueDiferida()
{
    return m_propias > 0 && restoDiferida() > 0 && soloPropia();
}

// Whether everything written since the engine transaction was marked is the new document's own
// (what its makers declared, and the engine marked nothing shared).
bool DocumentoRetenido::Seguimiento::soloPropia()
{
    if (!m_diferida || m_ajena)
        return false;
    if (m_propias == 0)
        return true;
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    try {
        Statement st(m_tx.connection(), &m_tx);
        st.prepare(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', '%1') FROM RDB$DATABASE").arg(QLatin1String(kRetCompartido)), false);
        st.declare(Writes::Nothing);
        st.execute();
        Row r;
        const bool compartida = !st.fetch(r) || !r.value(0).isNull();
        st.close();
        return !compartida;
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        return false;
    }
}

// The OK of a note left alone, or a read of what its lines move: its stock is moved now, in the live
// engine transaction, from the note's lines as they are; a till holding a stock row is waited for
// as a repeat waits, within esperaMaximaMs, never for a lock. The transaction is an ordinary held
// one from here (its next pause lets it go).
void DocumentoRetenido::Seguimiento::completa()
{
    if (!m_diferida || !m_tx.liveHandle())
        return;
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    // Which kinds have a document left alone (a procedure may have made one, so this is asked, not
    // counted): one read of every kind's variable.
    const QList<DocumentoDiferible> &tipos = DocumentosDiferibles::Tipos();
    QStringList variables;
    for (const DocumentoDiferible &t : tipos)
        variables << QStringLiteral("RDB$GET_CONTEXT('USER_TRANSACTION', '%1')").arg(t.variable);
    Statement nota(m_tx.connection(), &m_tx);
    nota.prepare(QStringLiteral("SELECT ") + variables.join(QStringLiteral(", ")) + QStringLiteral(" FROM RDB$DATABASE"), false);
    nota.declare(Writes::Nothing);
    nota.execute();
    Row r;
    QList<int> pendientes;
    if (nota.fetch(r))
        for (int i = 0; i < tipos.size(); ++i)
            if (!r.value(i).isNull() && !tipos.at(i).procedimiento.isEmpty())
                pendientes << i;
    nota.close();
    // Each procedure is one statement: one that meets a till's row undoes only itself and runs
    // again; those that ran already are not run twice.
    for (int i : std::as_const(pendientes)) {
        retReintenta(m_tx.connection(), [&] {
            Statement st(m_tx.connection(), &m_tx);
            st.prepare(QStringLiteral("EXECUTE PROCEDURE ") + tipos.at(i).procedimiento, false);
            st.declare(Writes::Nothing);
            st.execute();
            st.close();
        });
        ++g_retCifras.notasDiferidas;
    }
    // An ordinary engine transaction from here, whatever a kind's procedure left.
    contexto(retBorraMarcas());
    m_diferida = false;
}

void DocumentoRetenido::Seguimiento::committing() { completa(); }

// One read of the lines of every document left alone, on that stock row, where its series counts
// stock: what their kinds' procedures will move at OK.
QList<double> DocumentoRetenido::Seguimiento::pendiente(const QString &articulo, int color, int almacen)
{
    if (!m_diferida || !m_tx.liveHandle())
        return {};
    static const QString kTallas = QStringLiteral("TA,TB,TC,TD,TE,TF,TG,TH,TI,TJ,TK");
    static const QString sql = [] {
        QStringList partes;
        for (const DocumentoDiferible &t : DocumentosDiferibles::Tipos()) {
            if (t.lineas.isEmpty())
                continue;
            QStringList sumas;
            for (const QString &talla : kTallas.split(QLatin1Char(',')))
                sumas << QStringLiteral("%1 * COALESCE(SUM(L.%2), 0)").arg(t.signo).arg(talla);
            partes << QStringLiteral("SELECT %1 FROM %2 L JOIN %3 C ON C.CODIGO = L.%4 JOIN TSERIE S ON S.CODIGO = C.C_SERIE "
                                     "WHERE L.%4 = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', '%5') AS INTEGER) AND S.CONTABILIZARSTOCK = 1 "
                                     "AND L.C_ARTICULO = ? AND L.C_COLOR = ? AND L.C_ALMACEN = ?")
                          .arg(sumas.join(QStringLiteral(", ")), t.lineas, t.cabecera, t.enlace, t.variable);
        }
        return partes.join(QStringLiteral(" UNION ALL "));
    }();
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(sql, false);
    st.declare(Writes::Nothing);
    for (int i = 0; i < st.paramCount(); i += 3) {
        st.setParam(i, articulo);
        st.setParam(i + 1, color);
        st.setParam(i + 2, almacen);
    }
    st.execute();
    QList<double> total(11, 0.0);
    Row r;
    while (st.fetch(r))
        for (int i = 0; i < total.size(); ++i)
            total[i] += r.value(i).toDouble();
    st.close();
    return total;
}

void DocumentoRetenido::Seguimiento::finTenencia()
{
    if (!m_tenencia.isValid())
        return;
    const quint64 us = quint64(m_tenencia.nsecsElapsed() / 1000);
    m_tenencia.invalidate();
    ++g_retCifras.tenencias;
    g_retCifras.tenenciaUs += us;
    g_retCifras.tenenciaMaximaUs = qMax(g_retCifras.tenenciaMaximaUs, us);
}

bool DocumentoRetenido::Seguimiento::soltar(bool personaEspera, bool aunDiferida)
{
    if (!m_tx.liveHandle() || m_ambitos == 0 || m_tx.inStep() || m_ocupado)
        return false;
    paraInactividad();
    if (fijada()) {
        if (personaEspera)
            anotaCaida();
        return false;
    }
    // A new note that wrote only its own rows holds nothing a till or another workstation needs:
    // its engine transaction stays, and the next step costs only its own write.
    if (personaEspera && !aunDiferida && sigueDiferida()) {
        ++g_retCifras.pausasRetenidas;
        if (QCoreApplication::instance()) {
            if (!m_larga) {
                m_larga = std::make_unique<QTimer>();
                m_larga->setSingleShot(true);
                QObject::connect(m_larga.get(), &QTimer::timeout, [this] { soltar(true, true); });
            }
            // Whichever comes first: the person away this long, or the engine transaction at its age.
            m_larga->start(int(qMin<qint64>(g_retDiferidaInactivaMs, restoDiferida())));
        }
        return true;
    }
    if (m_larga)
        m_larga->stop();
    // Let go for its age or its idleness alone, the document is kept again from its next step. The
    // idle timer runs only when nothing ran since the pause that found it its own.
    m_retomaDiferida = m_diferida && (aunDiferida ? !m_ajena : soloPropia());
    m_diferida = false;
    QElapsedTimer reloj;
    reloj.start();
    const Transaction::ReleaseTimes t = m_tx.releaseEngine();
    ++g_retCifras.sueltas;
    g_retCifras.sueltaUs += quint64(reloj.nsecsElapsed() / 1000);
    g_retCifras.sueltaLecturaUs += t.drainUs;
    g_retCifras.sueltaDeshacerUs += t.undoUs;
    finTenencia();
    return true;
}

void DocumentoRetenido::Seguimiento::ran()
{
    if (m_ambitos > 0)
        armaInactividad();
}

void DocumentoRetenido::Seguimiento::armaInactividad()
{
    if (m_ambitos == 0 || !m_tx.liveHandle() || m_tx.inStep() || m_ocupado || !QCoreApplication::instance())
        return;
    if (m_larga)
        m_larga->stop();
    if (!m_inactiva) {
        m_inactiva = std::make_unique<QTimer>();
        m_inactiva->setSingleShot(true);
        QObject::connect(m_inactiva.get(), &QTimer::timeout, [this] { soltar(true); });
    }
    m_inactiva->start(g_retSueltaTrasMs);
    // The moment the program has nothing left to do for the window is the moment to let go of the
    // rows: waiting the timer out would hold them while the person reads the screen.
    if (!m_antesDeEsperar)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            m_antesDeEsperar = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, m_inactiva.get(), [this] {
                if (m_inactiva->isActive())
                    soltar(true);
            });
}

void DocumentoRetenido::Seguimiento::paraInactividad()
{
    if (m_inactiva)
        m_inactiva->stop();
}

bool DocumentoRetenido::Seguimiento::conflict(const DbError &error)
{
    if (m_ambitos == 0 || m_tx.inStep() || !ConflictRetry::EsConflicto(error))
        return false;
    if (m_cesiones == 0)
        m_relojCesion.start();
    if (m_relojCesion.elapsed() >= g_retEsperaMaximaMs || !soltar(false)) {
        m_cesiones = 0;
        muestraEspera(false);
        return false;
    }
    ++m_cesiones;
    ++g_retCifras.cesiones;
    retPausa(m_cesiones);
    if (m_relojCesion.elapsed() >= kRetAvisoTrasMs)
        muestraEspera(true);
    return true;
}

void DocumentoRetenido::Seguimiento::muestraEspera(bool si)
{
    if (m_esperaMostrada == si || !g_retAviso)
        return;
    m_esperaMostrada = si;
    g_retAviso(si);
}

// ---- taking the engine again ----

void DocumentoRetenido::Seguimiento::engineNeeded()
{
    QElapsedTimer reloj;
    reloj.start();
    // Prepared while nothing is locked, and kept for the next steps: a step prepares only what was
    // written since the last one.
    planifica();
    retReintenta(
        m_tx.connection(),
        [&] {
            m_tx.takeEngine(noWait(), true);
            ++g_retCifras.retomas;
            repite();
        },
        [&] {
            // Let go again at once, with what was kept: the window may try again or cancel. A till
            // that met a row this try took waits for the end itself: undoing to the start first
            // would only make it wait longer.
            if (m_tx.liveHandle())
                m_tx.releaseEngine(false);
            finTenencia();
        });
    g_retCifras.retomaUs += quint64(reloj.nsecsElapsed() / 1000);
    armaInactividad();
}

void DocumentoRetenido::Seguimiento::invalidaPlanDesde(qsizetype i)
{
    while (!m_plan.empty() && m_plan.back().hasta > i)
        m_plan.pop_back();
}

void DocumentoRetenido::Seguimiento::planifica()
{
    Biblioteca &b = biblioteca();
    // Bounded: past its size the library forgets its pieces and blocks (never inside a plan being
    // made: the pieces of a block are numbered in one library).
    if (b.texto > kRetTextoBiblioteca) {
        b.piezas.clear();
        b.porNumero.clear();
        b.bloques.clear();
        b.texto = 0;
        ++b.vuelta;
    }
    // A schema change since the plan was made: every statement is prepared again; pieces forgotten:
    // the blocks are made again (their prepared statements are known by the pieces' numbers).
    if (b.generacion != m_generacionPlan || b.vuelta != m_vueltaPlan || b.numeracion != m_numeracionPlan) {
        m_plan.clear();
        m_bloques.clear();
        if (b.generacion != m_generacionPlan || b.numeracion != m_numeracionPlan)
            m_solas.clear();
        m_generacionPlan = b.generacion;
        m_vueltaPlan = b.vuelta;
        m_numeracionPlan = b.numeracion;
    }
    // A block that did not fill is planned again with what came after it.
    if (!m_plan.empty()) {
        const Paso &ultimo = m_plan.back();
        if (ultimo.bloque && ultimo.hasta < m_guardadas.size() && ultimo.hasta - ultimo.desde < kRetSentenciasPorBloque)
            m_plan.pop_back();
    }
    qsizetype i = m_plan.empty() ? 0 : m_plan.back().hasta;
    while (i < m_guardadas.size()) {
        const qsizetype hasta = planificaBloque(i);
        if (hasta > i) {
            i = hasta;
            continue;
        }
        // Alone, a text that comes again shares its prepared statement too.
        const Guardada &g = m_guardadas[i];
        std::shared_ptr<Statement> &st = m_solas[g.numeracion == biblioteca().numeracion ? g.idTexto : idTexto(g)];
        if (!st) {
            st = std::make_shared<Statement>(m_tx.connection(), &m_tx);
            st->prepare(g.sql, g.nombrados);
            st->declare(Writes::Repeatable);
        }
        m_plan.push_back(Paso{i, i + 1, st, false, g.valores.mid(0, st->paramCount())});
        ++i;
    }
}

// One kept write's part of a block, by its text and where it stands in the block: the values it
// declares, the variables it reads back into, its statement with its checks. Written once: a
// document's writes repeat a few texts, and a block of one kind repeats at every step.
DocumentoRetenido::Seguimiento::Biblioteca &DocumentoRetenido::Seguimiento::biblioteca()
{
    // One per connection's statement cache (a schema change starts a new one): held documents on
    // two connections of one thread would otherwise start it again at each other's step. A few at
    // most; past them the thread starts again.
    thread_local std::unordered_map<quint64, Biblioteca> bibliotecas;
    thread_local quint64 numeraciones = 0;
    const quint64 generacion = StatementCache::of(m_tx.connection()).generation();
    auto it = bibliotecas.find(generacion);
    if (it == bibliotecas.end()) {
        if (bibliotecas.size() >= kRetBibliotecas)
            bibliotecas.clear();
        it = bibliotecas.emplace(generacion, Biblioteca{}).first;
        it->second.generacion = generacion;
        it->second.numeracion = ++numeraciones;
    }
    return it->second;
}

int DocumentoRetenido::Seguimiento::idTexto(const Guardada &g)
{
    Biblioteca &b = biblioteca();
    const QString clave = (g.nombrados ? QStringLiteral("N") : QStringLiteral("P")) + g.sql;
    if (auto it = b.ids.constFind(clave); it != b.ids.cend())
        return *it;
    // The PSQL types of its values are asked of the engine once.
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(g.sql, g.nombrados);
    b.tipos << st.paramTypesPsql();
    return *b.ids.insert(clave, int(b.tipos.size() - 1));
}

DocumentoRetenido::Seguimiento::Pieza DocumentoRetenido::Seguimiento::pieza(const Guardada &g, int marcas, int devueltos, int k)
{
    Biblioteca &b = biblioteca();
    const PiezaClave pk{g.numeracion == b.numeracion ? g.idTexto : idTexto(g), marcas, devueltos, k, g.filas};
    if (auto it = b.piezas.constFind(pk); it != b.piezas.cend())
        return *it;
    Pieza p;
    const QStringList tipos = b.tipos.value(pk.texto);
    auto guarda = [&] {
        if (p.vale) {
            p.id = int(b.porNumero.size());
            b.porNumero << p;
            b.texto += p.cuerpo.size() + p.declaraciones.size() + p.variables.size();
        }
        b.piezas.insert(pk, p);
        return p;
    };
    static const QRegularExpression largoTexto(QStringLiteral("^(?:VAR)?CHAR\\((\\d+)\\)"));
    auto medida = [&](const QString &t) {
        const QRegularExpressionMatch m = largoTexto.match(t);
        return m.hasMatch() ? m.captured(1).toInt() * 4 + 2 : 8;
    };
    QStringList nombres;
    qsizetype devuelve = -1;
    // The statement's markers (outside strings and comments) become the block's variables.
    QString sentencia = Statement::convertNamedParams(g.sql, &nombres, marcas, &devuelve);
    // A positional statement's ":" would be read as a name; a value with no PSQL type, a value
    // inside a clause left out, a procedure (not a write that reads back): such a write runs alone.
    // What a write of text reads back is compared alone, column by column.
    if ((!g.nombrados && g.sql.contains(QLatin1Char(':'))) || tipos.contains(QString()) || tipos.size() != g.valores.size()
        || nombres.size() != tipos.size() || (g.tipo == kProcedimiento && devuelve < 0) || (!g.repeticion && !g.salida.isEmpty()))
        return guarda();
    QStringList declaraciones, variables, comparaciones;
    for (int i = 0; i < tipos.size(); ++i) {
        declaraciones << QStringLiteral("P%1 %2 = ?").arg(marcas + i).arg(tipos[i]);
        p.mensaje += medida(tipos[i]);
    }
    QString retorno;
    if (devuelve >= 0) {
        if (const Repetition *r = g.repeticion.get()) {
            // What it reads back goes into variables and must be what it was.
            if (r->outputTypes.size() != g.salida.size() || r->checked.size() != g.salida.size())
                return guarda();
            QStringList destinos;
            for (int c = 0; c < g.salida.size(); ++c) {
                const int n = devueltos + c;
                variables << QStringLiteral("DECLARE VARIABLE R%1 %2;").arg(n).arg(r->outputTypes[c]);
                destinos << QStringLiteral(":R%1").arg(n);
                if (!r->checked[c])
                    continue;
                declaraciones << QStringLiteral("E%1 %2 = ?").arg(n).arg(r->outputTypes[c]);
                comparaciones << QStringLiteral("R%1 IS DISTINCT FROM :E%1").arg(n);
                p.mensaje += medida(r->outputTypes[c]);
            }
            retorno = sentencia.mid(devuelve).trimmed() + QStringLiteral(" INTO ") + destinos.join(QStringLiteral(", "));
            p.devueltos = int(g.salida.size());
        }
        sentencia.truncate(devuelve);
    }
    sentencia = sentencia.trimmed();
    while (sentencia.endsWith(QLatin1Char(';')))
        sentencia.chop(1);
    if (!retorno.isEmpty())
        sentencia += QLatin1Char(' ') + retorno;
    p.cuerpo = sentencia + QStringLiteral(";\n");
    // Which write stopped the block, and how: "write;rows;" or "write;;column" (cast: dialect 1
    // sums two integers as a double).
    if (g.filas >= 0)
        p.cuerpo += QStringLiteral("IF (ROW_COUNT <> %1) THEN BEGIN QV_X = RDB$SET_CONTEXT('USER_TRANSACTION', '%2', "
                                   "CAST(QV_BASE + %3 AS INTEGER) || ';' || ROW_COUNT || ';'); EXIT; END\n")
                        .arg(g.filas)
                        .arg(QLatin1String(kRetDesajuste))
                        .arg(k);
    for (int c = 0, n = 0; c < g.salida.size() && g.repeticion; ++c) {
        if (!g.repeticion->checked[c])
            continue;
        p.cuerpo += QStringLiteral("IF (%1) THEN BEGIN QV_X = RDB$SET_CONTEXT('USER_TRANSACTION', '%2', "
                                   "CAST(QV_BASE + %3 AS INTEGER) || ';;%4'); EXIT; END\n")
                        .arg(comparaciones[n++], QLatin1String(kRetDesajuste))
                        .arg(k)
                        .arg(c);
    }
    p.declaraciones = declaraciones.join(QStringLiteral(", "));
    p.variables = variables.isEmpty() ? QString() : variables.join(QLatin1Char('\n')) + QLatin1Char('\n');
    p.marcas = int(tipos.size());
    p.vale = true;
    return guarda();
}

// Kept writes from `desde` on run together as one block: one round trip instead of one or two per
// statement, so the rows the first of them locks are held for the engine's work, not for the
// network's. A count that differs, or a value read back that differs, stops the block and leaves
// which one in the transaction's context (compruebaBloques reads it). Adds the block to the plan and
// returns where it ended; `desde` when the write there runs alone (a savepoint, a procedure, a value
// with no PSQL type, a block the engine refused).
qsizetype DocumentoRetenido::Seguimiento::planificaBloque(qsizetype desde)
{
    // The block's text names no position of the document (QV_BASE comes as a value), so the
    // engine's statement for a run of the same writes serves every step and every document.
    Biblioteca &b = biblioteca();
    QList<int> firma;
    QList<QVariant> valores{QVariant(qint64(desde))};
    int texto = 0, mensaje = 0, marcas = 0, devueltos = 0;
    qsizetype hasta = desde;
    while (hasta < m_guardadas.size() && hasta - desde < kRetSentenciasPorBloque) {
        const Guardada &g = m_guardadas[hasta];
        if (!g.punto.isEmpty() || (g.tipo != kInsert && g.tipo != kUpdate && g.tipo != kDelete && g.tipo != kProcedimiento))
            break;
        const Pieza p = pieza(g, marcas, devueltos, int(hasta - desde));
        if (!p.vale)
            break;
        const int suTexto = int(p.cuerpo.size() + p.declaraciones.size() + p.variables.size());
        if (hasta > desde && (texto + suTexto > kRetTextoPorBloque || mensaje + p.mensaje > kRetMensajePorBloque))
            break;
        firma << p.id;
        valores += g.valores;
        if (g.repeticion)
            for (int c = 0; c < g.salida.size(); ++c)
                if (g.repeticion->checked[c])
                    valores << g.salida[c];
        texto += suTexto;
        mensaje += p.mensaje;
        marcas += p.marcas;
        devueltos += p.devueltos;
        ++hasta;
    }
    if (hasta - desde < 2)
        return desde;
    std::shared_ptr<Statement> st = m_bloques.value(firma);
    if (!st) {
        QString &bloque = b.bloques[firma];
        if (bloque.isEmpty()) {
            QString declaraciones = QStringLiteral("QV_BASE INTEGER = ?"), variables;
            QString cuerpo = QStringLiteral("IF (RDB$GET_CONTEXT('USER_TRANSACTION', '%1') IS NOT NULL) THEN EXIT;\n")
                                 .arg(QLatin1String(kRetDesajuste));
            for (int id : std::as_const(firma)) {
                const Pieza &p = b.porNumero[id];
                if (!p.declaraciones.isEmpty())   // a write with no values has none
                    declaraciones += QStringLiteral(", ") + p.declaraciones;
                variables += p.variables;
                cuerpo += p.cuerpo;
            }
            bloque = QStringLiteral("EXECUTE BLOCK (%1) AS\nDECLARE VARIABLE QV_X INTEGER;\n%2BEGIN\n%3END").arg(declaraciones, variables, cuerpo);
            b.texto += bloque.size();
        }
        st = std::make_shared<Statement>(m_tx.connection(), &m_tx);
        try {
            st->prepare(bloque, false);
        } catch (const DbError &e) {
            if (e.connectionLost())
                throw;
            qCDebug(lcRetDocumento).noquote() << "block of kept writes refused, run one by one:" << e.what();
            return desde;   // one by one, as the engine takes them
        }
        st->declare(Writes::Repeatable);
        m_bloques.insert(firma, st);
    }
    if (st->paramCount() != valores.size())
        return desde;
    m_plan.push_back(Paso{desde, hasta, std::move(st), true, std::move(valores)});
    return hasta;
}

QString DocumentoRetenido::Seguimiento::textoDe(qsizetype i) const
{
    return i >= 0 && i < m_guardadas.size() ? m_guardadas[i].sql.simplified().left(300) : QString();
}

void DocumentoRetenido::Seguimiento::desajuste(const QString &causa)
{
    g_retDesajuste = causa;
    qCWarning(lcRetDocumento).noquote() << causa;
    throw DataSetError(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO"));
}

// Whether a block stopped at a write that did not write what it wrote the first time.
void DocumentoRetenido::Seguimiento::compruebaBloques()
{
    Statement st(m_tx.connection(), &m_tx);
    st.prepare(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', '%1') FROM RDB$DATABASE").arg(QLatin1String(kRetDesajuste)), false);
    st.declare(Writes::Nothing);
    st.execute();
    Row r;
    const QString marca = st.fetch(r) ? r.value(0).toString() : QString();
    st.close();
    if (marca.isEmpty())
        return;
    const QStringList partes = marca.split(QLatin1Char(';'));
    const qsizetype i = partes.value(0).toLongLong();
    const Guardada *g = i >= 0 && i < m_guardadas.size() ? &m_guardadas[i] : nullptr;
    const Paso *paso = nullptr;
    for (const Paso &p : m_plan)
        if (p.desde <= i && i < p.hasta)
            paso = &p;
    const qsizetype desde = paso ? paso->desde : i, hasta = paso ? paso->hasta : i + 1;
    if (!partes.value(1).isEmpty())
        desajuste(QStringLiteral("kept write %1 of %2-%3 (%4 kept) touched %5 rows, %6 when first run: %7")
                      .arg(i)
                      .arg(desde)
                      .arg(hasta - 1)
                      .arg(m_guardadas.size())
                      .arg(partes.value(1))
                      .arg(g ? g->filas : -1)
                      .arg(textoDe(i)));
    const int columna = partes.value(2).toInt();
    desajuste(QStringLiteral("kept write %1 of %2-%3 (%4 kept) read back another value of %5 than when first run: %6")
                  .arg(i)
                  .arg(desde)
                  .arg(hasta - 1)
                  .arg(m_guardadas.size())
                  .arg(g && g->repeticion ? g->repeticion->outputTypes.value(columna) : QString::number(columna))
                  .arg(textoDe(i)));
}

void DocumentoRetenido::Seguimiento::repite()
{
    const QScopedValueRollback<bool> ocupado(m_ocupado, true);
    g_retDesajuste.clear();   // it names the repeat that stopped, not an earlier one
    bool bloques = false;
    for (Paso &paso : m_plan) {
        Statement &st = *paso.st;
        try {
            for (int i = 0; i < paso.valores.size(); ++i)
                st.setParam(i, paso.valores[i]);
            st.execute();
            g_retCifras.repetidas += quint64(paso.hasta - paso.desde);
            if (paso.bloque) {
                bloques = true;
                continue;
            }
            const Guardada &g = m_guardadas[paso.desde];
            if (g.filas >= 0 && st.rowsAffected() != g.filas) {
                if (bloques)
                    compruebaBloques();
                desajuste(QStringLiteral("kept write %1 of %1-%1 (%2 kept) touched %3 rows, %4 when first run: %5")
                              .arg(paso.desde)
                              .arg(m_guardadas.size())
                              .arg(st.rowsAffected())
                              .arg(g.filas)
                              .arg(textoDe(paso.desde)));
            }
            const Row &salida = st.outputRow();
            for (int c = 0; c < g.salida.size(); ++c) {
                if ((g.repeticion && !g.repeticion->checked.value(c)) || retIguales(salida.value(c), g.salida[c]))
                    continue;
                if (bloques)
                    compruebaBloques();
                desajuste(QStringLiteral("kept write %1 of %1-%1 (%2 kept) read back another value of %3 than when first run: %4")
                              .arg(paso.desde)
                              .arg(m_guardadas.size())
                              .arg(g.repeticion ? g.repeticion->outputTypes.value(c) : QStringLiteral("output %1").arg(c))
                              .arg(textoDe(paso.desde)));
            }
            st.close();
        } catch (const DbError &e) {
            // A block's refusal came first: later writes ran on what it left.
            if (bloques && !e.connectionLost()) {
                try {
                    compruebaBloques();
                } catch (const DataSetError &) {
                    throw;
                } catch (...) {
                }
            }
            // These writes ran with the same values, in the same order, in this transaction: a
            // declared key that refuses them now names a row another workstation deleted or added
            // meanwhile (the document's header, a row a line refers to). Nothing is written, as when
            // a count differs; the engine's text would tell the user nothing.
            if (!e.hasCode(isc_foreign_key))
                throw;
            desajuste(QStringLiteral("kept writes %1-%2 (%3 kept) refused by key %4")
                          .arg(paso.desde)
                          .arg(paso.hasta - 1)
                          .arg(m_guardadas.size())
                          .arg(e.constraintName()));
        }
    }
    if (bloques)
        compruebaBloques();
}

// ---------------------------------------------------------------------------------------------

DocumentoRetenido::DocumentoRetenido(Transaction &tx, const QString &nombre) : m_tx(tx)
{
    auto *s = dynamic_cast<Seguimiento *>(tx.follower());
    if (!s) {
        auto nuevo = std::make_unique<Seguimiento>(tx);
        s = nuevo.get();
        tx.setFollower(std::move(nuevo));
    }
    m_s = s;
    m_s->entra(nombre);
    if (!nombre.isEmpty()) {
        m_nombra = true;
        m_descripcionAnterior = tx.description();
        tx.setDescription(nombre);
    }
}

DocumentoRetenido::~DocumentoRetenido()
{
    if (m_nombra)
        m_tx.setDescription(m_descripcionAnterior);
    m_s->sale();
    // Nothing more to follow: the transaction ended (what is kept stays until it does).
    if (m_s->ambitos() == 0 && !m_tx.inTransaction() && m_tx.follower() == m_s)
        m_tx.setFollower(nullptr);
}

bool DocumentoRetenido::suelta() { return m_s->soltar(true); }

int DocumentoRetenido::guardadas() const { return m_s->guardadas(); }
bool DocumentoRetenido::caida() const { return m_s->fijada(); }

namespace {
template <class S>
S *retSeguimientoDe(const Transaction &tx)
{
    return dynamic_cast<S *>(tx.follower());
}
} // namespace

void DocumentoRetenido::Completa(Transaction &tx)
{
    if (Seguimiento *s = retSeguimientoDe<Seguimiento>(tx))
        s->completa();
}

QList<double> DocumentoRetenido::Pendiente(Transaction &tx, const QString &articulo, int color, int almacen)
{
    Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s ? s->pendiente(articulo, color, almacen) : QList<double>();
}

bool DocumentoRetenido::Retenida(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->ambitos() > 0;
}

bool DocumentoRetenido::Suelta(Transaction &tx)
{
    Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->soltar(true);
}

int DocumentoRetenido::Guardadas(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s ? s->guardadas() : 0;
}

bool DocumentoRetenido::Caida(const Transaction &tx)
{
    const Seguimiento *s = retSeguimientoDe<Seguimiento>(tx);
    return s && s->fijada();
}

void DocumentoRetenido::setSueltaTrasMs(int ms) { g_retSueltaTrasMs = qMax(0, ms); }
int DocumentoRetenido::sueltaTrasMs() { return g_retSueltaTrasMs; }
void DocumentoRetenido::setEsperaMaximaMs(int ms) { g_retEsperaMaximaMs = qMax(0, ms); }
int DocumentoRetenido::esperaMaximaMs() { return g_retEsperaMaximaMs; }
void DocumentoRetenido::setDiferidaInactivaMs(int ms) { g_retDiferidaInactivaMs = qMax(0, ms); }
int DocumentoRetenido::diferidaInactivaMs() { return g_retDiferidaInactivaMs; }
void DocumentoRetenido::setDiferidaMaximaMs(int ms) { g_retDiferidaMaximaMs = qMax(0, ms); }
int DocumentoRetenido::diferidaMaximaMs() { return int(g_retDiferidaMaximaMs); }
void DocumentoRetenido::setAvisoEspera(std::function<void(bool)> aviso) { g_retAviso = std::move(aviso); }
void DocumentoRetenido::setRechazaSinDeclarar(bool si) { g_retRechazaSinDeclarar = si ? 1 : 0; }
bool DocumentoRetenido::rechazaSinDeclarar() { return retRechazaSinDeclarar(); }
DocumentoRetenido::Cifras DocumentoRetenido::cifras() { return g_retCifras; }
QString DocumentoRetenido::ultimoDesajuste() { return g_retDesajuste; }
quint64 DocumentoRetenido::caidas() { return g_retCaidas; }
QStringList DocumentoRetenido::ultimasCaidas() { return g_retUltimasCaidas; }
