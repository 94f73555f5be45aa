#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// The small expression language of layouts: literals ('text', "text", 12.5, TRUE, FALSE, NULL),
// names (FIELD, DATASET.FIELD, [FIELD WITH BLANKS], PAGE, PAGES, DATE, TIME, LINE, company fields),
// + - * / & (text join), = <> < > <= >=, AND OR NOT, and functions: IIF, UPPER, LOWER, TRIM, LEN,
// COPY(text, from 1, count), LEFT, RIGHT, STR, FORMAT(mask, value), ROUND(value, decimals), INT,
// ABS, SUM(expr) and COUNT() over the band's scope, plus the host's own functions. Nothing in it
// runs a program or reaches a file: names and functions resolve only to what the host provides.
namespace report {

using Getter = std::function<QVariant()>;
using HostFunction = std::function<QVariant(const QVariantList &args)>;

class ExprResolver
{
public:
    virtual ~ExprResolver() = default;
    // A getter for `name` (upper-cased), or an empty function when the name is unknown.
    virtual Getter resolveName(const QString &name) = 0;
    virtual HostFunction resolveFunction(const QString &name) = 0;
};

struct Node;

// A running SUM or COUNT. The engine adds each row of the band's scope and resets at its start.
class Aggregate
{
public:
    virtual ~Aggregate() = default;
    virtual void accumulate() = 0;
    virtual void reset() = 0;
};

class Expression
{
public:
    Expression() = default;
    // Throws ReportError with `where` (layout and object) in the message when the text does not
    // parse or names something unknown.
    static Expression compile(const QString &text, ExprResolver &resolver, const QString &where);

    bool isEmpty() const { return !m_root; }
    QVariant evaluate() const;                   // throws ReportError (division by zero, types)
    const std::vector<Aggregate *> &aggregates() const { return m_aggregates; }

private:
    std::shared_ptr<Node> m_root;
    std::vector<Aggregate *> m_aggregates;       // owned by nodes under m_root
    QString m_where;
};

// Value rules shared by the engine: numbers from any numeric variant, truth of a value.
double toNumber(const QVariant &v, bool *ok = nullptr);
bool isTrue(const QVariant &v);
// Text of a value: `mask` applied to numbers and dates (DisplayFormat), default forms otherwise.
QString formatValue(const QVariant &v, const QString &mask);

} // namespace report
