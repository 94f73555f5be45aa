#include "platform/report/ReportExpression.h"
#include "platform/text/Textos.h"

#include "platform/db/DisplayFormat.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace report {

struct Node {
    int depth = 1;   // height of the tree under this node: evaluation recurses this deep
    virtual ~Node() = default;
    virtual QVariant eval() const = 0;
};

namespace {

struct EvalError {
    QString message;
};

// A layout comes from outside: its expressions are bounded so that evaluating (and freeing) the
// tree cannot run the stack out.
constexpr int kMaxLength = 20000;     // characters of one expression
constexpr int kMaxNesting = 200;      // "(", NOT, unary minus and function calls inside each other
constexpr int kMaxTreeDepth = 1000;   // operators chained one after the other
constexpr int kMaxRoundDigits = 15;

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QString text(const QVariant &v) { return formatValue(v, QString()); }

struct Literal : Node {
    QVariant value;
    explicit Literal(QVariant v) : value(std::move(v)) {}
    QVariant eval() const override { return value; }
};

struct Name : Node {
    Getter get;
    explicit Name(Getter g) : get(std::move(g)) {}
    QVariant eval() const override { return get(); }
};

struct Unary : Node {
    QChar op;
    std::shared_ptr<Node> a;
    QVariant eval() const override
    {
        const QVariant v = a->eval();
        if (op == QLatin1Char('!'))
            return !isTrue(v);
        if (v.isNull())
            return {};
        bool ok = false;
        const double d = toNumber(v, &ok);
        if (!ok)
            throw EvalError{QStringLiteral("\"-\" necesita un número")};
        return -d;
    }
};

int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isDateLike(a) && isDateLike(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return int(isTrue(a)) - int(isTrue(b));
    return QString::compare(text(a), text(b));
}

struct Binary : Node {
    QString op;
    std::shared_ptr<Node> a, b;
    QVariant eval() const override
    {
        if (op == QLatin1String("AND"))
            return isTrue(a->eval()) && isTrue(b->eval());
        if (op == QLatin1String("OR"))
            return isTrue(a->eval()) || isTrue(b->eval());
        const QVariant x = a->eval(), y = b->eval();
        if (op == QLatin1String("&"))
            return text(x) + text(y);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
            || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            if (x.isNull() || y.isNull()) {
                const bool eq = x.isNull() && y.isNull();
                return op == QLatin1String("=") ? eq : op == QLatin1String("<>") ? !eq : false;
            }
            const int c = compareValues(x, y);
            if (op == QLatin1String("=")) return c == 0;
            if (op == QLatin1String("<>")) return c != 0;
            if (op == QLatin1String("<")) return c < 0;
            if (op == QLatin1String(">")) return c > 0;
            if (op == QLatin1String("<=")) return c <= 0;
            return c >= 0;
        }
        if (op == QLatin1String("+") && (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString))
            return text(x) + text(y);
        if (x.isNull() || y.isNull())
            return {};
        if (isDateLike(x) && isNumeric(y) && (op == QLatin1String("+") || op == QLatin1String("-"))) {
            const qint64 days = qint64(y.toDouble()) * (op == QLatin1String("-") ? -1 : 1);
            return x.typeId() == QMetaType::QDate ? QVariant(x.toDate().addDays(days))
                                                  : QVariant(x.toDateTime().addDays(days));
        }
        bool okx = false, oky = false;
        const double p = toNumber(x, &okx), q = toNumber(y, &oky);
        if (!okx || !oky)
            throw EvalError{QStringLiteral("\"%1\" necesita números").arg(op)};
        if (op == QLatin1String("+")) return p + q;
        if (op == QLatin1String("-")) return p - q;
        if (op == QLatin1String("*")) return p * q;
        if (q == 0)
            throw EvalError{QStringLiteral("división por cero")};
        return p / q;
    }
};

struct AggregateNode : Node, Aggregate {
    bool count = false;
    std::shared_ptr<Node> arg;
    QString argText;   // the summed expression as written, named when a row does not add up
    QString where;
    double sum = 0;
    qint64 n = 0;
    QVariant eval() const override { return count ? QVariant(double(n)) : QVariant(sum); }
    void accumulate() override
    {
        if (count) {
            ++n;
            return;
        }
        // Rows are added outside Expression::evaluate: errors leave here as the engine's own.
        QVariant v;
        try {
            v = arg->eval();
        } catch (const EvalError &err) {
            throw ReportError(QStringLiteral("%1: SUM(%2): %3").arg(where, argText, err.message));
        }
        if (v.isNull())
            return;
        bool ok = false;
        const double d = toNumber(v, &ok);
        if (!ok)
            throw ReportError(Textos::texto("RSE_INF_SUMA_NO_NUMERO", {where, argText, text(v).left(60)}));
        sum += d;
    }
    void reset() override
    {
        sum = 0;
        n = 0;
    }
};

struct Call : Node {
    QString name;
    std::vector<std::shared_ptr<Node>> args;
    HostFunction host;

    QVariant arg(size_t i) const { return args[i]->eval(); }
    double num(size_t i) const
    {
        bool ok = false;
        const QVariant v = arg(i);
        const double d = toNumber(v, &ok);
        if (!ok && !v.isNull())
            throw EvalError{QStringLiteral("%1 necesita un número").arg(name)};
        return d;
    }
    QVariant eval() const override
    {
        if (host) {
            QVariantList values;
            for (const auto &a : args)
                values.append(a->eval());
            return host(values);
        }
        if (name == QLatin1String("IIF"))
            return isTrue(arg(0)) ? arg(1) : arg(2);
        if (name == QLatin1String("UPPER")) return text(arg(0)).toUpper();
        if (name == QLatin1String("LOWER")) return text(arg(0)).toLower();
        if (name == QLatin1String("TRIM")) return text(arg(0)).trimmed();
        if (name == QLatin1String("LEN")) return double(text(arg(0)).size());
        if (name == QLatin1String("STR")) return text(arg(0));
        if (name == QLatin1String("LEFT")) return text(arg(0)).left(qMax(0, int(num(1))));
        if (name == QLatin1String("RIGHT")) return text(arg(0)).right(qMax(0, int(num(1))));
        if (name == QLatin1String("COPY"))
            return text(arg(0)).mid(qMax(0, int(num(1)) - 1), qMax(0, int(num(2))));
        if (name == QLatin1String("FORMAT")) return formatValue(arg(1), text(arg(0)));
        if (name == QLatin1String("ROUND")) {
            const QVariant v = arg(0);
            const double digits = num(1);
            if (!(digits >= 0 && digits <= kMaxRoundDigits) || digits != std::trunc(digits))
                throw EvalError{QStringLiteral("ROUND admite de 0 a %1 decimales, no %2").arg(kMaxRoundDigits).arg(digits)};
            return v.isNull() ? QVariant() : QVariant(DisplayFormat::roundTo(num(0), int(digits)));
        }
        if (name == QLatin1String("INT")) return std::trunc(num(0));
        if (name == QLatin1String("ABS")) return std::fabs(num(0));
        throw EvalError{QStringLiteral("función %1 desconocida").arg(name)};
    }
};

struct Builtin {
    const char *name;
    int minArgs, maxArgs;
};
const Builtin kBuiltins[] = {{"IIF", 3, 3},   {"UPPER", 1, 1}, {"LOWER", 1, 1}, {"TRIM", 1, 1},
                             {"LEN", 1, 1},   {"STR", 1, 1},   {"LEFT", 2, 2},  {"RIGHT", 2, 2},
                             {"COPY", 3, 3},  {"FORMAT", 2, 2}, {"ROUND", 2, 2}, {"INT", 1, 1},
                             {"ABS", 1, 1},   {"SUM", 1, 1},   {"COUNT", 0, 0}};

enum class Tok { End, Num, Str, Ident, Op, LParen, RParen, Comma };

struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    int pos = 0;
};

class Parser
{
public:
    Parser(const QString &src, ExprResolver &res, std::vector<Aggregate *> &aggs)
        : m_src(src), m_res(res), m_aggs(aggs)
    {
        advance();
    }

    std::shared_ptr<Node> parse()
    {
        if (m_src.size() > kMaxLength)
            throw EvalError{QStringLiteral("la expresión es demasiado larga (máximo %1 caracteres)").arg(kMaxLength)};
        auto n = parseOr();
        if (m_tok.kind != Tok::End)
            fail(Textos::texto("RSE_EXPR_SOBRA", {m_tok.text}));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EvalError{QStringLiteral("%1 (posición %2)").arg(what).arg(m_tok.pos + 1)};
    }

    void advance()
    {
        int &i = m_i;
        while (i < m_src.size() && m_src[i].isSpace())
            ++i;
        m_tok = Token{};
        m_tok.pos = i;
        if (i >= m_src.size())
            return;
        const QChar c = m_src[i];
        if (c.isDigit()) {
            int j = i;
            while (j < m_src.size() && (m_src[j].isDigit() || m_src[j] == QLatin1Char('.')))
                ++j;
            bool ok = false;
            m_tok.number = m_src.mid(i, j - i).toDouble(&ok);
            if (!ok)
                fail(Textos::texto("RSE_EXPR_NUMERO_MAL"));
            m_tok.kind = Tok::Num;
            m_tok.text = m_src.mid(i, j - i);
            i = j;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            int j = i + 1;
            for (;;) {
                if (j >= m_src.size())
                    fail(Textos::texto("RSE_EXPR_TEXTO_ABIERTO"));
                if (m_src[j] == c) {
                    if (j + 1 < m_src.size() && m_src[j + 1] == c) {
                        s += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                s += m_src[j++];
            }
            m_tok.kind = Tok::Str;
            m_tok.text = s;
            i = j + 1;
            return;
        }
        if (c == QLatin1Char('[')) {
            const int j = m_src.indexOf(QLatin1Char(']'), i);
            if (j < 0)
                fail(Textos::texto("RSE_EXPR_CORCHETE_ABIERTO"));
            m_tok.kind = Tok::Ident;
            m_tok.text = m_src.mid(i + 1, j - i - 1).trimmed().toUpper();
            i = j + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < m_src.size() && (m_src[j].isLetterOrNumber() || m_src[j] == QLatin1Char('_')
                                        || m_src[j] == QLatin1Char('.')))
                ++j;
            m_tok.kind = Tok::Ident;
            m_tok.text = m_src.mid(i, j - i).toUpper();
            i = j;
            return;
        }
        static const char *const ops[] = {"<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/", "&"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (QStringView(m_src).mid(i).startsWith(o)) {
                m_tok.kind = Tok::Op;
                m_tok.text = o;
                i += o.size();
                return;
            }
        }
        if (c == QLatin1Char('(')) m_tok.kind = Tok::LParen;
        else if (c == QLatin1Char(')')) m_tok.kind = Tok::RParen;
        else if (c == QLatin1Char(',')) m_tok.kind = Tok::Comma;
        else fail(Textos::texto("RSE_EXPR_CARACTER", {c}));
        m_tok.text = c;
        ++i;
    }

    bool isWord(const char *w) const { return m_tok.kind == Tok::Ident && m_tok.text == QLatin1String(w); }
    bool isOp(const char *o) const { return m_tok.kind == Tok::Op && m_tok.text == QLatin1String(o); }

    std::shared_ptr<Node> binary(const QString &op, std::shared_ptr<Node> a, std::shared_ptr<Node> b)
    {
        auto n = std::make_shared<Binary>();
        n->op = op;
        n->a = std::move(a);
        n->b = std::move(b);
        return deeper(n, {n->a.get(), n->b.get()});
    }

    class Nesting
    {
    public:
        explicit Nesting(Parser &p) : m_p(p)
        {
            if (++m_p.m_nesting > kMaxNesting)
                m_p.fail(Textos::texto("RSE_EXPR_ANIDAMIENTO", {QString::number(kMaxNesting)}));
        }
        ~Nesting() { --m_p.m_nesting; }

    private:
        Parser &m_p;
    };

    template <class T>
    std::shared_ptr<T> deeper(std::shared_ptr<T> n, std::initializer_list<const Node *> kids)
    {
        for (const Node *k : kids)
            if (k)
                n->depth = std::max(n->depth, k->depth + 1);
        if (n->depth > kMaxTreeDepth)
            fail(Textos::texto("RSE_EXPR_CADENA", {QString::number(kMaxTreeDepth)}));
        return n;
    }

    std::shared_ptr<Node> parseOr()
    {
        auto a = parseAnd();
        while (isWord("OR")) {
            advance();
            a = binary(QStringLiteral("OR"), a, parseAnd());
        }
        return a;
    }
    std::shared_ptr<Node> parseAnd()
    {
        auto a = parseNot();
        while (isWord("AND")) {
            advance();
            a = binary(QStringLiteral("AND"), a, parseNot());
        }
        return a;
    }
    std::shared_ptr<Node> parseNot()
    {
        if (isWord("NOT")) {
            Nesting nest(*this);
            advance();
            auto n = std::make_shared<Unary>();
            n->op = QLatin1Char('!');
            n->a = parseNot();
            return deeper(n, {n->a.get()});
        }
        return parseCompare();
    }
    std::shared_ptr<Node> parseCompare()
    {
        auto a = parseAdd();
        while (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
            const QString op = m_tok.text;
            advance();
            a = binary(op, a, parseAdd());
        }
        return a;
    }
    std::shared_ptr<Node> parseAdd()
    {
        auto a = parseMul();
        while (isOp("+") || isOp("-") || isOp("&")) {
            const QString op = m_tok.text;
            advance();
            a = binary(op, a, parseMul());
        }
        return a;
    }
    std::shared_ptr<Node> parseMul()
    {
        auto a = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            advance();
            a = binary(op, a, parseUnary());
        }
        return a;
    }
    std::shared_ptr<Node> parseUnary()
    {
        if (isOp("-")) {
            Nesting nest(*this);
            advance();
            auto n = std::make_shared<Unary>();
            n->op = QLatin1Char('-');
            n->a = parseUnary();
            return deeper(n, {n->a.get()});
        }
        return parsePrimary();
    }
    std::shared_ptr<Node> parsePrimary()
    {
        if (m_tok.kind == Tok::Num) {
            auto n = std::make_shared<Literal>(m_tok.number);
            advance();
            return n;
        }
        if (m_tok.kind == Tok::Str) {
            auto n = std::make_shared<Literal>(m_tok.text);
            advance();
            return n;
        }
        if (m_tok.kind == Tok::LParen) {
            Nesting nest(*this);
            advance();
            auto n = parseOr();
            if (m_tok.kind != Tok::RParen)
                fail(Textos::texto("RSE_EXPR_FALTA_PARENTESIS"));
            advance();
            return n;
        }
        if (m_tok.kind != Tok::Ident)
            fail(m_tok.kind == Tok::End ? QStringLiteral("expresión incompleta")
                                        : QStringLiteral("\"%1\" no esperado").arg(m_tok.text));
        const QString name = m_tok.text;
        advance();
        if (m_tok.kind == Tok::LParen)
            return parseCall(name);
        if (name == QLatin1String("TRUE")) return std::make_shared<Literal>(true);
        if (name == QLatin1String("FALSE")) return std::make_shared<Literal>(false);
        if (name == QLatin1String("NULL")) return std::make_shared<Literal>(QVariant());
        Getter g = m_res.resolveName(name);
        if (!g)
            throw EvalError{QStringLiteral("el campo o nombre \"%1\" no existe").arg(name)};
        return std::make_shared<Name>(std::move(g));
    }

    std::shared_ptr<Node> parseCall(const QString &name)
    {
        // A sum is added row by row: a sum inside it would add its own running totals, a figure
        // that means nothing, so it is refused rather than printed.
        const bool sum = name == QLatin1String("SUM");
        if (sum && m_inSum > 0)
            fail(Textos::texto("RSE_EXPR_SUMA_ANIDADA"));
        Nesting nest(*this);
        advance();   // (
        std::vector<std::shared_ptr<Node>> args;
        int firstArg = m_tok.pos, lastEnd = m_tok.pos;
        m_inSum += sum;
        if (m_tok.kind != Tok::RParen) {
            for (;;) {
                args.push_back(parseOr());
                lastEnd = m_tok.pos;
                if (m_tok.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        m_inSum -= sum;
        if (m_tok.kind != Tok::RParen)
            fail(Textos::texto("RSE_EXPR_FALTA_PARENTESIS_ARGUMENTOS", {name}));
        advance();
        const int n = int(args.size());
        for (const Builtin &b : kBuiltins) {
            if (name != QLatin1String(b.name))
                continue;
            if (n < b.minArgs || n > b.maxArgs)
                throw EvalError{QStringLiteral("%1 lleva %2 argumentos").arg(name).arg(b.minArgs)};
            if (name == QLatin1String("SUM") || name == QLatin1String("COUNT")) {
                auto a = std::make_shared<AggregateNode>();
                a->count = name == QLatin1String("COUNT");
                if (!a->count) {
                    a->arg = args[0];
                    a->argText = m_src.mid(firstArg, lastEnd - firstArg).trimmed();
                    a->depth = args[0]->depth + 1;
                }
                m_aggs.push_back(a.get());
                return a;
            }
            auto c = std::make_shared<Call>();
            c->name = name;
            c->args = std::move(args);
            for (const auto &x : c->args)
                c->depth = std::max(c->depth, x->depth + 1);
            return c;
        }
        HostFunction h = m_res.resolveFunction(name);
        if (!h)
            throw EvalError{QStringLiteral("la función \"%1\" no existe").arg(name)};
        auto c = std::make_shared<Call>();
        c->name = name;
        c->args = std::move(args);
        c->host = std::move(h);
        for (const auto &x : c->args)
            c->depth = std::max(c->depth, x->depth + 1);
        return c;
    }

    QString m_src;
    ExprResolver &m_res;
    std::vector<Aggregate *> &m_aggs;
    int m_i = 0;
    int m_nesting = 0;
    int m_inSum = 0;   // SUM calls whose arguments are being read
    Token m_tok;
};

} // namespace

Expression Expression::compile(const QString &text, ExprResolver &resolver, const QString &where)
{
    Expression e;
    e.m_where = where;
    if (text.trimmed().isEmpty())
        return e;
    try {
        Parser p(text, resolver, e.m_aggregates);
        e.m_root = p.parse();
        for (Aggregate *a : e.m_aggregates)
            static_cast<AggregateNode *>(a)->where = where;
    } catch (const EvalError &err) {
        const QString shown = text.size() > 120 ? text.left(120) + QStringLiteral("...") : text;
        throw ReportError(Textos::texto("RSE_INF_EXPRESION_NO_VALIDA", {where, shown, err.message}));
    }
    return e;
}

QVariant Expression::evaluate() const
{
    if (!m_root)
        return {};
    try {
        return m_root->eval();
    } catch (const EvalError &err) {
        throw ReportError(QStringLiteral("%1: %2").arg(m_where, err.message));
    }
}

double toNumber(const QVariant &v, bool *ok)
{
    if (isNumeric(v)) {
        if (ok) *ok = true;
        return v.toDouble();
    }
    if (v.typeId() == QMetaType::Bool) {
        if (ok) *ok = true;
        return v.toBool() ? 1 : 0;
    }
    if (v.typeId() == QMetaType::QString) {
        const auto d = DisplayFormat::parseFloat(v.toString().trimmed());
        if (ok) *ok = d.has_value();
        return d.value_or(0);
    }
    if (ok) *ok = false;
    return 0;
}

bool isTrue(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return !s.isEmpty() && s != QLatin1String("0") && s != QLatin1String("FALSE") && s != QLatin1String("N");
    }
    return true;
}

QString formatValue(const QVariant &v, const QString &mask)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return mask.isEmpty() ? DisplayFormat::dateToStr(v.toDate())
                              : DisplayFormat::formatDateTime(mask, v.toDate().startOfDay());
    if (v.typeId() == QMetaType::QDateTime)
        return mask.isEmpty() ? DisplayFormat::dateTimeToStr(v.toDateTime())
                              : DisplayFormat::formatDateTime(mask, v.toDateTime());
    if (v.typeId() == QMetaType::QTime)
        return DisplayFormat::timeToStr(v.toTime());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    if (isNumeric(v)) {
        if (!mask.isEmpty())
            return DisplayFormat::formatFloat(mask, v.toDouble());
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return DisplayFormat::floatToStr(v.toDouble());
        return v.toString();
    }
    if (v.typeId() == QMetaType::QString && !mask.isEmpty()) {
        if (const auto d = DisplayFormat::parseFloat(v.toString().trimmed()))
            return DisplayFormat::formatFloat(mask, *d);
    }
    return v.toString();
}

} // namespace report
