/*
 * Parses a filter text once into a tree of Node objects and tests rows against it. Parser reads
 * tokens one at a time through advance() and descends by precedence: OR, then AND, then NOT, then
 * a single comparison (=, <>, LIKE, IN, IS NULL) between primaries. Field names are resolved
 * through the Resolver while parsing, so the tree holds Field pointers and evaluation only asks
 * the Reader for each field's value in the row being tested. eval treats null as false in every
 * test and keeps per-node caches of coerced literals and compiled LIKE patterns in mutable
 * members, so even a const evaluation writes to the shared nodes.
 */
#include "platform/db/FilterExpression.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

#include <QRegularExpression>
#include <QVector>

struct FilterExpression::Node {
    enum Kind { Literal, FieldRef, Func, Not, And, Or, Compare, Like, IsNull, In } kind = Literal;
    QVariant value;          // Literal
    Field *field = nullptr;  // FieldRef
    QString op;              // Func name / comparison operator
    bool negated = false;    // NOT LIKE, IS NOT NULL, NOT IN
    // Children are the operands of And and Or, the single operand of Not and Func, the left and
    // right sides of Compare and Like, and for In the tested value followed by the list items.
    QVector<std::shared_ptr<Node>> kids;
    // Per-node caches: a literal read as the compared field's type, a compiled LIKE pattern.
    mutable const Field *coercedFor = nullptr;
    mutable QVariant coerced;
    // rePattern and reCi record the pattern text and the case mode that re was built from.
    mutable QString rePattern;
    mutable bool reCi = false;
    mutable QRegularExpression re;
};

namespace {

using NodeP = std::shared_ptr<FilterExpression::Node>;
using N = FilterExpression::Node;

struct Token {
    // End is also what an exhausted text yields, which lets parse() tell that all the text was
    // consumed.
    enum Type { End, Ident, String, Number, Op, LParen, RParen, Comma } type = End;
    QString text;
};

constexpr int kMaxDepth = 200;

class Parser
{
public:
    Parser(const QString &text, const FilterExpression::Resolver &resolve) : m_text(text), m_resolve(resolve)
    {
        // Reads the first token, so every parse method can look at m_tok without advancing first.
        advance();
    }

    NodeP parse()
    {
        NodeP n = parseOr();
        // Anything left after a full OR expression, as in "A = 1 B", is a syntax error.
        if (m_tok.type != Token::End)
            fail(Textos::texto("RSE_FILTRO_SE_ESPERABA_FIN", {m_tok.text}));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        const QString text = m_text.trimmed();
        // Long filters are cut to 120 characters plus "..." in the message.
        throw DataSetError(Textos::texto("RSE_BD_FILTRO_INCORRECTO", {text.size() > 120 ? text.left(120) + QStringLiteral("...") : text, what}));
    }

    bool isKeyword(const char *kw) const
    {
        // Keywords are case-insensitive identifiers; a bracketed name carries a leading 0x1, so it
        // never equals one.
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        const int n = m_text.size();
        while (m_pos < n && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= n)
            return;
        const QChar c = m_text.at(m_pos);
        // Either quote opens a string and the same quote closes it. A doubled quote inside stands
        // for one, so 'O''Brien' reads O'Brien.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            int i = m_pos + 1;
            for (;;) {
                // Running off the end before the closing quote fails.
                if (i >= n)
                    fail(Textos::texto("RSE_FILTRO_COMILLA"));
                if (m_text.at(i) == c) {
                    if (i + 1 < n && m_text.at(i + 1) == c) {
                        s += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                s += m_text.at(i++);
            }
            m_pos = i + 1;
            m_tok = {Token::String, s};
            return;
        }
        if (c == QLatin1Char('[')) {
            // Everything up to the next ']' is the name, spaces included; brackets do not nest.
            const int close = m_text.indexOf(QLatin1Char(']'), m_pos);
            if (close < 0)
                fail(Textos::texto("RSE_FILTRO_CORCHETE"));
            m_tok = {Token::Ident, m_text.mid(m_pos + 1, close - m_pos - 1)};
            m_tok.text.prepend(QChar(0x1));   // marks a bracketed name: never a keyword
            m_pos = close + 1;
            return;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_text.at(m_pos + 1).isDigit())) {
            int i = m_pos;
            while (i < n && (m_text.at(i).isDigit() || m_text.at(i) == QLatin1Char('.')))
                ++i;
            m_tok = {Token::Number, m_text.mid(m_pos, i - m_pos)};
            m_pos = i;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int i = m_pos;
            // Identifiers also take '.', digits and '$', so a qualified name like T.CAMPO is a
            // single token passed whole to the resolver.
            while (i < n && (m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_')
                             || m_text.at(i) == QLatin1Char('.') || m_text.at(i) == QLatin1Char('$')))
                ++i;
            m_tok = {Token::Ident, m_text.mid(m_pos, i - m_pos)};
            m_pos = i;
            return;
        }
        if (c == QLatin1Char('(')) { m_tok = {Token::LParen, QStringLiteral("(")}; ++m_pos; return; }
        if (c == QLatin1Char(')')) { m_tok = {Token::RParen, QStringLiteral(")")}; ++m_pos; return; }
        if (c == QLatin1Char(',')) { m_tok = {Token::Comma, QStringLiteral(",")}; ++m_pos; return; }
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        static const char *const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_tok = {Token::Op, QString(o)};
                m_pos += o.size();
                return;
            }
        }
        // Any other character stops the parse.
        fail(Textos::texto("RSE_FILTRO_CARACTER", {c}));
    }

    // A chain of OR (or AND) is one node with every operand, so a long list of alternatives does
    // not deepen the tree (and the recursion that evaluates and frees it).
    NodeP parseOr()
    {
        // A single operand is returned as is, so an Or node only exists when the text contains OR.
        NodeP left = parseAnd();
        if (!isKeyword("OR"))
            return left;
        auto n = std::make_shared<N>();
        n->kind = N::Or;
        n->kids = {left};
        while (isKeyword("OR")) {
            advance();
            n->kids << parseAnd();
        }
        return n;
    }

    NodeP parseAnd()
    {
        NodeP left = parseNot();
        if (!isKeyword("AND"))
            return left;
        auto n = std::make_shared<N>();
        n->kind = N::And;
        n->kids = {left};
        while (isKeyword("AND")) {
            advance();
            n->kids << parseNot();
        }
        return n;
    }

    // Nesting (parentheses, NOT, functions) recurses: it is capped well below what the stack holds.
    class Nesting
    {
    public:
        explicit Nesting(Parser &p) : m_p(p)
        {
            // Each level is counted on construction and uncounted on destruction, including when a
            // nested parse throws.
            if (++m_p.m_depth > kMaxDepth)
                m_p.fail(Textos::texto("RSE_FILTRO_ANIDAMIENTO", {QString::number(kMaxDepth)}));
        }
        ~Nesting() { --m_p.m_depth; }

    private:
        Parser &m_p;
    };

    NodeP parseNot()
    {
        if (isKeyword("NOT")) {
            advance();
            // The guard is taken after consuming NOT, so a chain "NOT NOT NOT ..." counts one
            // level per NOT.
            Nesting nesting(*this);
            auto n = std::make_shared<N>();
            n->kind = N::Not;
            n->kids = {parseNot()};
            return n;
        }
        return parseComparison();
    }

    NodeP parseComparison()
    {
        NodeP left = parsePrimary();
        if (m_tok.type == Token::Op) {
            auto n = std::make_shared<N>();
            n->kind = N::Compare;
            // != is stored as <>, so evaluation only needs to know one spelling of inequality.
            n->op = m_tok.text == QLatin1String("!=") ? QStringLiteral("<>") : m_tok.text;
            advance();
            // Both sides are primaries, so there is at most one comparison per level, and "A = 1 =
            // 2" fails in parse().
            n->kids = {left, parsePrimary()};
            return n;
        }
        bool negated = false;
        // NOT here only negates LIKE or IN; "A NOT = 1" or "A NOT IS NULL" fails below.
        if (isKeyword("NOT")) {
            negated = true;
            advance();
        }
        if (isKeyword("LIKE")) {
            advance();
            auto n = std::make_shared<N>();
            n->kind = N::Like;
            n->negated = negated;
            // The pattern side may be any primary, so a field works as well as a string.
            n->kids = {left, parsePrimary()};
            return n;
        }
        if (isKeyword("IN")) {
            advance();
            if (m_tok.type != Token::LParen)
                fail(Textos::texto("RSE_FILTRO_PARENTESIS_IN"));
            advance();
            auto n = std::make_shared<N>();
            n->kind = N::In;
            n->negated = negated;
            n->kids = {left};
            // The list takes at least one primary; "IN ()" fails because ')' is not a primary.
            for (;;) {
                n->kids << parsePrimary();
                if (m_tok.type == Token::Comma) {
                    advance();
                    continue;
                }
                break;
            }
            if (m_tok.type != Token::RParen)
                fail(Textos::texto("RSE_FILTRO_CIERRA_PARENTESIS"));
            advance();
            return n;
        }
        if (negated)
            fail(Textos::texto("RSE_FILTRO_NOT"));
        if (isKeyword("IS")) {
            advance();
            auto n = std::make_shared<N>();
            n->kind = N::IsNull;
            if (isKeyword("NOT")) {
                n->negated = true;
                advance();
            }
            // Only NULL may follow IS or IS NOT.
            if (!isKeyword("NULL"))
                fail(Textos::texto("RSE_FILTRO_NULL_IS"));
            advance();
            n->kids = {left};
            return n;
        }
        // A primary with no operator after it stands alone and is tested for truth by its parent.
        return left;
    }

    NodeP parsePrimary()
    {
        auto n = std::make_shared<N>();
        switch (m_tok.type) {
        case Token::String:
            n->kind = N::Literal;
            n->value = m_tok.text;
            advance();
            return n;
        case Token::Number: {
            n->kind = N::Literal;
            bool ok = false;
            const double d = m_tok.text.toDouble(&ok);
            if (!ok)
                fail(Textos::texto("RSE_FILTRO_NUMERO", {m_tok.text}));
            // A number with no '.' that holds an integral value is kept as qint64, so "10" is an
            // integer and "10.0" is a double.
            if (!m_tok.text.contains(QLatin1Char('.')) && d == qint64(d))
                n->value = qint64(d);
            else
                n->value = d;
            advance();
            return n;
        }
        case Token::LParen: {
            advance();
            Nesting nesting(*this);
            NodeP inner = parseOr();
            if (m_tok.type != Token::RParen)
                fail(Textos::texto("RSE_FILTRO_CIERRA_PARENTESIS"));
            advance();
            // Parentheses build no node of their own; the inner tree is returned.
            return inner;
        }
        case Token::Ident: {
            QString name = m_tok.text;
            const bool bracketed = name.startsWith(QChar(0x1));
            if (bracketed)
                name.remove(0, 1);
            advance();
            if (!bracketed) {
                const QString up = name.toUpper();
                // UPPER, LOWER and TRIM are functions only when '(' follows; otherwise the word is
                // taken as a field name.
                if (m_tok.type == Token::LParen
                    && (up == QLatin1String("UPPER") || up == QLatin1String("LOWER") || up == QLatin1String("TRIM"))) {
                    advance();
                    Nesting nesting(*this);
                    n->kind = N::Func;
                    n->op = up;
                    n->kids = {parseOr()};
                    if (m_tok.type != Token::RParen)
                        fail(Textos::texto("RSE_FILTRO_CIERRA_PARENTESIS"));
                    advance();
                    return n;
                }
                // NULL, TRUE and FALSE are keywords only when not bracketed, so [NULL] resolves a
                // field of that name.
                if (up == QLatin1String("NULL")) { n->kind = N::Literal; return n; }
                if (up == QLatin1String("TRUE")) { n->kind = N::Literal; n->value = true; return n; }
                if (up == QLatin1String("FALSE")) { n->kind = N::Literal; n->value = false; return n; }
            }
            // Names are resolved now, and an unknown one throws its own error rather than the
            // syntax message.
            Field *f = m_resolve(name);
            if (!f)
                throw DataSetError(Textos::texto("RSE_BD_CAMPO_NO_ENCONTRADO", {name}));
            n->kind = N::FieldRef;
            n->field = f;
            return n;
        }
        default:
            fail(m_tok.type == Token::End ? QStringLiteral("expresión incompleta")
                                          : QStringLiteral("'%1' inesperado").arg(m_tok.text));
        }
    }

    QString m_text;
    const FilterExpression::Resolver &m_resolve;
    int m_pos = 0;
    int m_depth = 0;
    Token m_tok;
};

struct Ctx {
    const FilterExpression::Reader &read;
    // ci makes text comparisons and LIKE case-insensitive; partial enables the trailing-'*' prefix
    // test in evalCompare.
    bool ci;
    bool partial;
};

QVariant eval(const N &n, const Ctx &c);

Field *fieldOf(const N &n) { return n.kind == N::FieldRef ? n.field : nullptr; }

// Brings a literal to the type of the field it is compared with.
QVariant coerce(const QVariant &v, Field *f)
{
    // A failed conversion keeps the literal as it was, so 'abc' against an Integer field stays
    // text and is compared as text.
    if (!f || v.isNull())
        return v;
    try {
        return f->convert(v);
    } catch (const DataSetError &) {
        return v;
    }
}

QVariant coerceCached(const N &lit, Field *f)
{
    if (!f)
        return lit.value;
    // Each node caches one field, which covers a literal compared with the same field on every
    // row.
    if (lit.coercedFor != f) {
        lit.coerced = coerce(lit.value, f);
        lit.coercedFor = f;
    }
    return lit.coerced;
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    // Bool counts as a number, so a Boolean value compares with a numeric one as 0 or 1.
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Bool:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Float: case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// <0, 0, >0; both non-null.
int compareValues(const QVariant &a, const QVariant &b, bool ci)
{
    // Mixed numeric types compare as double, so an int 2 equals the double 2.0.
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int ta = a.metaType().id(), tb = b.metaType().id();
    // A date compares with a datetime as that day at midnight.
    if ((ta == QMetaType::QDate || ta == QMetaType::QDateTime) && (tb == QMetaType::QDate || tb == QMetaType::QDateTime)) {
        const QDateTime x = ta == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        const QDateTime y = tb == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QTime && tb == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    // Anything else compares as text, which also decides a number against a string that did not
    // convert.
    return QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool likeMatch(const N &node, const QString &value, const QString &pattern, bool ci)
{
    // The regex is rebuilt only when the pattern or the case mode changes. A default-constructed
    // re has an empty pattern, which forces the first build.
    if (node.rePattern != pattern || node.reCi != ci || !node.re.isValid() || node.re.pattern().isEmpty()) {
        QString re;
        // % becomes .*, _ becomes any one character and everything else is escaped, so the pattern
        // 'A.B%' matches "A.BC" but not "AXBC".
        for (const QChar ch : pattern) {
            if (ch == QLatin1Char('%'))
                re += QLatin1String(".*");
            else if (ch == QLatin1Char('_'))
                re += QLatin1Char('.');
            else
                re += QRegularExpression::escape(QString(ch));
        }
        // Anchoring makes the whole value match, so 'AB%' matches "ABC" but not "XABC";
        // DotMatchesEverything lets % span line breaks.
        node.re = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                     (ci ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption)
                                         | QRegularExpression::DotMatchesEverythingOption);
        node.re.optimize();
        node.rePattern = pattern;
        node.reCi = ci;
    }
    return node.re.match(value).hasMatch();
}

// Null counts as false, so NOT applied to a null value yields true.
bool truthy(const QVariant &v) { return !v.isNull() && v.toBool(); }

QVariant evalCompare(const N &n, const Ctx &c)
{
    const N &ln = *n.kids[0], &rn = *n.kids[1];
    QVariant l = eval(ln, c), r = eval(rn, c);
    Field *lf = fieldOf(ln), *rf = fieldOf(rn);
    // Prefix compare: FIELD = 'abc*'
    if (c.partial && (n.op == QLatin1String("=") || n.op == QLatin1String("<>")) && rn.kind == N::Literal
        && r.metaType().id() == QMetaType::QString && r.toString().endsWith(QLatin1Char('*'))) {
        // With partial on, = 'abc*' tests whether the value starts with "abc" and <> tests that it
        // does not; a null field fails both.
        if (l.isNull())
            return false;
        const QString prefix = r.toString().chopped(1);
        const bool m = l.toString().startsWith(prefix, c.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return n.op == QLatin1String("=") ? m : !m;
    }
    // A literal takes the type of the field on the other side; two literals, or two fields, are
    // compared as read.
    if (ln.kind == N::Literal)
        l = coerceCached(ln, rf);
    if (rn.kind == N::Literal)
        r = coerceCached(rn, lf);
    // Any null operand makes every comparison false, <> included.
    if (l.isNull() || r.isNull())
        return false;
    const int cmp = compareValues(l, r, c.ci);
    if (n.op == QLatin1String("=")) return cmp == 0;
    if (n.op == QLatin1String("<>")) return cmp != 0;
    if (n.op == QLatin1String("<")) return cmp < 0;
    if (n.op == QLatin1String(">")) return cmp > 0;
    if (n.op == QLatin1String("<=")) return cmp <= 0;
    return cmp >= 0;
}

QVariant eval(const N &n, const Ctx &c)
{
    switch (n.kind) {
    case N::Literal:
        return n.value;
    case N::FieldRef:
        return c.read(n.field);
    case N::Func: {
        const QVariant v = eval(*n.kids[0], c);
        // A function of null is null; any non-null value is turned into text first.
        if (v.isNull())
            return v;
        if (n.op == QLatin1String("UPPER")) return v.toString().toUpper();
        if (n.op == QLatin1String("LOWER")) return v.toString().toLower();
        // TRIM is the only other name the parser gives a Func node.
        return v.toString().trimmed();
    }
    case N::Not:
        return !truthy(eval(*n.kids[0], c));
    case N::And:
        // And stops at the first false operand and Or at the first true one.
        for (const auto &k : n.kids)
            if (!truthy(eval(*k, c)))
                return false;
        return true;
    case N::Or:
        for (const auto &k : n.kids)
            if (truthy(eval(*k, c)))
                return true;
        return false;
    case N::Compare:
        return evalCompare(n, c);
    case N::Like: {
        const QVariant v = eval(*n.kids[0], c), p = eval(*n.kids[1], c);
        if (v.isNull() || p.isNull())
            return false;
        const bool m = likeMatch(n, v.toString(), p.toString(), c.ci);
        return n.negated ? !m : m;
    }
    case N::IsNull: {
        const bool isNull = eval(*n.kids[0], c).isNull();
        return n.negated ? !isNull : isNull;
    }
    case N::In: {
        const QVariant v = eval(*n.kids[0], c);
        // A null tested value is false for both IN and NOT IN.
        if (v.isNull())
            return false;
        // List items are coerced to the type of the tested field; unlike in comparisons, this
        // coercion is redone on every row.
        Field *f = fieldOf(*n.kids[0]);
        bool found = false;
        for (int i = 1; i < n.kids.size() && !found; ++i) {
            const QVariant x = coerce(eval(*n.kids[i], c), f);
            // Null list items never match.
            found = !x.isNull() && compareValues(v, x, c.ci) == 0;
        }
        return n.negated ? !found : found;
    }
    }
    return QVariant();
}

} // namespace

FilterExpression::FilterExpression(const QString &text, const Resolver &resolve)
{
    // Blank text leaves no tree, and accepts() then lets every row through; otherwise names are
    // resolved here, once.
    if (!text.trimmed().isEmpty())
        m_root = Parser(text, resolve).parse();
}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::accepts(const Reader &read, bool caseInsensitive, bool partialCompare) const
{
    if (!m_root)
        return true;
    const Ctx c{read, caseInsensitive, partialCompare};
    return truthy(eval(*m_root, c));
}
