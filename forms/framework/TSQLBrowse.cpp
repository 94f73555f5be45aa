#include "forms/framework/TSQLBrowse.h"

#include "forms/framework/TextosBrowse.h"
#include "platform/db/DataSetError.h"

#include <QRegularExpression>

namespace {

const QString kRapido = QStringLiteral("QV_RAPIDO");
const QString kPerIni = QStringLiteral("QV_PERIODO_INI");
const QString kPerFin = QStringLiteral("QV_PERIODO_FIN");
const QString kNumIni = QStringLiteral("QV_NUMERICO_INI");
const QString kNumFin = QStringLiteral("QV_NUMERICO_FIN");

bool esLetraNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

TSQLBrowse::Anclas TSQLBrowse::buscaAnclas(const QStringList &lineas)
{
    Anclas a;
    enum { Codigo, Literal, Comillas, Comentario } estado = Codigo;
    int profundidad = 0;
    // A word waiting for its "BY": 1 ORDER, 2 GROUP, with the line and column where it started.
    int pendiente = 0, lineaPend = -1, colPend = -1;
    for (int l = 0; l < lineas.size(); ++l) {
        const QString &s = lineas.at(l);
        int i = 0;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (estado == Comentario) {
                if (c == QLatin1Char('*') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('/')) {
                    estado = Codigo;
                    ++i;
                }
                ++i;
                continue;
            }
            if (estado == Literal || estado == Comillas) {
                const QChar fin = estado == Literal ? QLatin1Char('\'') : QLatin1Char('"');
                if (c == fin) {
                    if (i + 1 < s.size() && s.at(i + 1) == fin)
                        ++i;   // doubled quote inside the literal
                    else
                        estado = Codigo;
                }
                ++i;
                continue;
            }
            if (c == QLatin1Char('\'')) {
                estado = Literal;
                ++i;
            } else if (c == QLatin1Char('"')) {
                estado = Comillas;
                ++i;
            } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
                estado = Comentario;
                i += 2;
            } else if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
                break;   // line comment
            } else if (c == QLatin1Char('(')) {
                ++profundidad;
                ++i;
            } else if (c == QLatin1Char(')')) {
                profundidad = qMax(0, profundidad - 1);
                ++i;
            } else if (esLetraNombre(c)) {
                const int ini = i;
                // A name glued to a dot (A.WHERE_X, ALIAS.ORDER) is never a keyword.
                const bool trasPunto = ini > 0 && s.at(ini - 1) == QLatin1Char('.');
                while (i < s.size() && esLetraNombre(s.at(i)))
                    ++i;
                const QString w = s.mid(ini, i - ini).toUpper();
                if (profundidad != 0 || trasPunto) {
                    pendiente = 0;
                    continue;
                }
                if (pendiente && w == QLatin1String("BY")) {
                    if (pendiente == 1) {
                        a.orderBy = lineaPend;
                        a.orderByColumna = colPend;
                    } else {
                        a.groupBy = lineaPend;
                    }
                    pendiente = 0;
                    continue;
                }
                pendiente = 0;
                if (w == QLatin1String("WHERE"))
                    a.where = l;
                else if (w == QLatin1String("HAVING"))
                    a.having = l;
                else if (w == QLatin1String("ORDER") || w == QLatin1String("GROUP")) {
                    pendiente = w == QLatin1String("ORDER") ? 1 : 2;
                    lineaPend = l;
                    colPend = ini;
                }
            } else {
                if (!c.isSpace())
                    pendiente = 0;
                ++i;
            }
        }
    }
    return a;
}

QString TSQLBrowse::aliasPrincipal(const QStringList &lineas)
{
    // Words of the outer statement only: literals, quoted names, comments and sub-selects are skipped.
    QStringList palabras;
    enum { Codigo, Literal, Comillas, Comentario } estado = Codigo;
    int profundidad = 0;
    for (const QString &s : lineas) {
        int i = 0;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (estado == Comentario) {
                if (c == QLatin1Char('*') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('/')) {
                    estado = Codigo;
                    ++i;
                }
                ++i;
            } else if (estado == Literal || estado == Comillas) {
                if (c == (estado == Literal ? QLatin1Char('\'') : QLatin1Char('"')))
                    estado = Codigo;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                estado = Literal;
                ++i;
            } else if (c == QLatin1Char('"')) {
                estado = Comillas;
                palabras << QStringLiteral("\"");   // a quoted name: no alias can be taken from it
                ++i;
            } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
                estado = Comentario;
                i += 2;
            } else if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
                break;
            } else if (c == QLatin1Char('(')) {
                ++profundidad;
                ++i;
            } else if (c == QLatin1Char(')')) {
                profundidad = qMax(0, profundidad - 1);
                ++i;
            } else if (esLetraNombre(c)) {
                const int ini = i;
                while (i < s.size() && esLetraNombre(s.at(i)))
                    ++i;
                if (profundidad == 0)
                    palabras << s.mid(ini, i - ini);
            } else {
                if (profundidad == 0 && !c.isSpace())
                    palabras << QString(c);
                ++i;
            }
        }
    }
    static const QStringList noAlias = {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("INNER"), QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
        QStringLiteral("PLAN"), QStringLiteral("ROWS"), QStringLiteral("FOR"), QStringLiteral("WITH")};
    const int from = palabras.indexOf(QRegularExpression(QStringLiteral("^FROM$"),
                                                         QRegularExpression::CaseInsensitiveOption));
    if (from < 0 || from + 1 >= palabras.size() || !esLetraNombre(palabras.at(from + 1).at(0)))
        return {};
    int k = from + 2;
    if (k < palabras.size() && palabras.at(k).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
        ++k;
    if (k >= palabras.size() || !esLetraNombre(palabras.at(k).at(0))
        || noAlias.contains(palabras.at(k), Qt::CaseInsensitive))
        return {};
    return palabras.at(k).toUpper();
}

void TSQLBrowse::setBase(const QStringList &lineas)
{
    m_base = lineas;
    const Anclas a = buscaAnclas(lineas);
    m_where = a.where;
    m_having = a.having;
    m_orderBy = a.orderBy;
    m_orderByCol = a.orderByColumna;
    m_groupBy = a.groupBy;
    for (int h = 0; h < NumHuecos; ++h) {
        m_huecos[h].clear();
        m_params[h].clear();
    }
    m_booleanos.clear();
    m_ordenOrigen.clear();
    m_desc = false;
}

QString TSQLBrowse::escapaLike(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 4);
    for (const QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

void TSQLBrowse::setFiltroRapido(const QString &origen, const QString &texto, const QString &comoTexto)
{
    quitar(Rapido);
    if (texto.trimmed().isEmpty())
        return;
    if (texto == QLatin1String("NULL")) {
        m_huecos[Rapido] = QStringLiteral("AND %1 IS NULL").arg(origen);
        return;
    }
    if (texto == QLatin1String("NOT NULL")) {
        m_huecos[Rapido] = QStringLiteral("AND %1 IS NOT NULL").arg(origen);
        return;
    }
    const bool noContiene = texto.size() >= 2 && texto.startsWith(QLatin1Char('-'));
    const QString buscado = noContiene ? texto.mid(1) : texto;
    // The column is compared as text, so codes and amounts can be searched too; the pattern is
    // upper-cased here (full Unicode) and by the engine on the column side.
    // The engine types the pattern after the column's text: a wide one, so no pattern is cut.
    const QString columna = comoTexto.isEmpty() ? origen : comoTexto;
    m_huecos[Rapido] = QStringLiteral("AND UPPER(CAST(%1 AS VARCHAR(250))) %2 :%3 ESCAPE '\\'")
                           .arg(columna, noContiene ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"), kRapido);
    m_params[Rapido].insert(kRapido, QStringLiteral("%") + escapaLike(buscado.toUpper()) + QStringLiteral("%"));
}

void TSQLBrowse::setPeriodo(const QString &origen, const QDate &inicio, const QDate &fin)
{
    quitar(Periodo);
    // A column that holds a time (a ticket's FECHAHORA) has rows all through the last day: the end
    // is the start of the day after it, not its midnight.
    m_huecos[Periodo] = QStringLiteral("AND %1 >= :%2 AND %1 < :%3").arg(origen, kPerIni, kPerFin);
    m_params[Periodo].insert(kPerIni, QDateTime(inicio, QTime(0, 0)));
    m_params[Periodo].insert(kPerFin, QDateTime(fin.addDays(1), QTime(0, 0)));
}

void TSQLBrowse::setMasterDetalle(const QString &origenDetalle, const QString &parametro)
{
    quitar(MasterDetalle);
    m_huecos[MasterDetalle] = QStringLiteral("AND %1 = :%2").arg(origenDetalle, parametro);
}

void TSQLBrowse::setNumerico(const QString &origen, qint64 desde, qint64 hasta)
{
    if (desde > hasta)
        throw DataSetError(TextoRSE("RSE_RANGO_NUMERICO", {desde, hasta}));
    quitar(Numerico);
    m_huecos[Numerico] = QStringLiteral("AND %1 between :%2 and :%3").arg(origen, kNumIni, kNumFin);
    m_params[Numerico].insert(kNumIni, desde);
    m_params[Numerico].insert(kNumFin, hasta);
}

void TSQLBrowse::quitar(Hueco h)
{
    m_huecos[h].clear();
    m_params[h].clear();
}

QString TSQLBrowse::lineaBoolean(const QString &texto, bool nulos, EstadoBoolean estado)
{
    if (!nulos) {
        switch (estado) {
        case Marcado: return texto + QStringLiteral(" = 1");
        case Indeterminado: return texto + QStringLiteral(" BETWEEN 0 AND 1");
        case SinMarcar: return texto + QStringLiteral(" = 0");
        }
    }
    switch (estado) {
    case Marcado: return texto + QStringLiteral(" IS NOT NULL");
    case Indeterminado: return QStringLiteral("AND 1=1 /*") + texto + QStringLiteral("*/");
    case SinMarcar: break;
    }
    return texto + QStringLiteral(" IS NULL");
}

int TSQLBrowse::buscaLinea(const QString &texto) const
{
    const QString t = texto.toUpper();
    for (int i = m_base.size() - 1; i >= 0; --i)
        if (m_base.at(i).toUpper().contains(t))
            return i;
    return -1;
}

bool TSQLBrowse::setBoolean(const QString &texto, bool nulos, EstadoBoolean estado)
{
    if (buscaLinea(texto) < 0)
        return false;
    for (Boolean &b : m_booleanos) {
        if (b.texto.compare(texto, Qt::CaseInsensitive) == 0) {
            b.nulos = nulos;
            b.estado = estado;
            return true;
        }
    }
    m_booleanos.append(Boolean{texto, nulos, estado});
    return true;
}

void TSQLBrowse::Ordenar(const QString &origen)
{
    if (!m_ordenOrigen.isEmpty() && origen.compare(m_ordenOrigen, Qt::CaseInsensitive) == 0)
        m_desc = !m_desc;
    m_ordenOrigen = origen;
}

void TSQLBrowse::quitarOrden()
{
    m_ordenOrigen.clear();
    m_desc = false;
}

QStringList TSQLBrowse::lineas() const
{
    QStringList r = m_base;
    for (const Boolean &b : m_booleanos) {
        const int i = buscaLinea(b.texto);
        if (i >= 0)
            r[i] = lineaBoolean(b.texto, b.nulos, b.estado);
    }
    if (!m_ordenOrigen.isEmpty()) {
        const QString orden = QStringLiteral("Order by ") + this->orden();
        if (m_orderBy >= 0)
            r[m_orderBy] = r.at(m_orderBy).left(m_orderByCol) + orden;
        else
            r.append(orden);
    }
    QStringList filtros;
    for (int h = 0; h < NumHuecos; ++h)
        if (!m_huecos[h].isEmpty())
            filtros.append(m_huecos[h]);
    if (filtros.isEmpty())
        return r;
    int pos = lineaAncla();
    if (pos >= 0) {
        for (int i = 0; i < filtros.size(); ++i)
            r.insert(pos + 1 + i, filtros.at(i));
        return r;
    }
    // No WHERE in the stored SQL: one is opened before GROUP BY / ORDER BY, or at the end.
    pos = m_groupBy >= 0 ? m_groupBy : (m_orderBy >= 0 ? m_orderBy : m_base.size());
    filtros.prepend(QStringLiteral("WHERE 1=1"));
    for (int i = 0; i < filtros.size(); ++i)
        r.insert(pos + i, filtros.at(i));
    return r;
}

QStringList TSQLBrowse::sinOrden(const QStringList &lineas)
{
    const Anclas a = buscaAnclas(lineas);
    if (a.orderBy < 0)
        return lineas;
    QStringList r = lineas.mid(0, a.orderBy + 1);
    r.last().truncate(a.orderByColumna);
    return r;
}

QVariantMap TSQLBrowse::parametros() const
{
    QVariantMap p;
    for (int h = 0; h < NumHuecos; ++h)
        p.insert(m_params[h]);
    return p;
}

int TSQLBrowse::lineaDe(Hueco h) const
{
    if (m_huecos[h].isEmpty())
        return -1;
    int n = 0;
    for (int i = 0; i < h; ++i)
        if (!m_huecos[i].isEmpty())
            ++n;
    const int ancla = lineaAncla();
    if (ancla >= 0)
        return ancla + 1 + n;
    const int pos = m_groupBy >= 0 ? m_groupBy : (m_orderBy >= 0 ? m_orderBy : m_base.size());
    return pos + 1 + n;
}
