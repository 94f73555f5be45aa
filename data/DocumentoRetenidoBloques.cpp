// The plan of a repeat: kept writes grouped into blocks, each one PSQL statement, prepared while the
// engine holds nothing, and the thread's library of their pieces.

#include "data/DocumentoRetenidoSeguimiento.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"

#include <QRegularExpression>

#include <unordered_map>

using namespace DocumentoRetenidoComun;

namespace {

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
} // namespace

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
