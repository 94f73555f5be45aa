// The follower of a held transaction: what it keeps and when it lets the engine go.

#include "data/DocumentoRetenidoSeguimiento.h"

#include "data/DocumentosDiferibles.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScopedValueRollback>

using namespace DocumentoRetenidoComun;

namespace {
constexpr int kRetCaidasRecordadas = 20;
} // namespace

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
    ++g_retEncuentros;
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
