#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Field;

// A dataset filter text parsed once and evaluated per record: comparisons (= <> != < > <= >=),
// [NOT] LIKE with % and _, IS [NOT] NULL, [NOT] IN (...), AND/OR/NOT, parentheses, UPPER/LOWER/TRIM,
// 'text' (quotes doubled inside), numbers, TRUE/FALSE/NULL, field names (or [name with blanks]).
// "CAMPO = 'abc*'" compares a prefix unless partial compare is off. A literal compared with a
// field is read as a value of that field's type, so dates are written as the user types them.
class FilterExpression
{
public:
    struct Node;
    // Resolves a name to a field (null: unknown name, an error).
    using Resolver = std::function<Field *(const QString &name)>;
    // Value of a field for the record being tested.
    using Reader = std::function<QVariant(Field *)>;

    // Throws DataSetError on a syntax error or an unknown field.
    FilterExpression(const QString &text, const Resolver &resolve);
    ~FilterExpression();

    bool accepts(const Reader &read, bool caseInsensitive, bool partialCompare) const;

private:
    std::shared_ptr<Node> m_root;
};
