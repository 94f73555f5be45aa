#pragma once

// Private helper of FbTableWriter: which columns of a table the engine's own BEFORE UPDATE
// triggers set from other rows (a rate, a currency's decimals), read from the catalogue.
//
// A held document (data/DocumentoRetenido) runs a dataset's update again at its next step; the
// columns those triggers set must come back as the window showed them, or the step is refused. A
// trigger that only reads its own row (a stock row's total from its sizes) follows the row: what
// another workstation changed of it is theirs, not this update's, and is not compared.

#include <QSet>
#include <QString>

class Connection;
class Transaction;

class TriggerColumns
{
public:
    // Columns assigned by the active BEFORE UPDATE triggers of `table` that depend on anything but
    // the table itself (another table, a procedure, a function, a generator). One catalogue read.
    static QSet<QString> SetFromOtherRows(Connection &connection, Transaction *transaction, const QString &table);

    // The columns a trigger's body assigns: "NEW.X = …" as a statement, "INTO … NEW.X" and
    // "RETURNING_VALUES … NEW.X" (comments and strings left out).
    static QSet<QString> Assigned(const QString &body);
};
