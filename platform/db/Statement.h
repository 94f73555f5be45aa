#pragma once

#include "platform/db/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class Connection;
class Transaction;

// What running a statement does to the database, as the code that makes it declares it
// (Statement::declare, Connection::executeSql). A held document (data/DocumentoRetenido) keeps
// what is declared repeatable and runs it again at its next step; anything else that writes keeps
// the document's engine transaction, with its row locks, until it ends, and that is logged.
enum class Writes {
    ByType,       // not declared: a SELECT reads; any other statement writes in a way nobody has
                  // said can be repeated (inside a ConflictRetry step, what the step declares)
    Nothing,      // reads, or moves only generators (which stand outside transactions)
    Repeatable,   // run again from its text and values, it writes the same rows again
    Once,         // must not run again (a number taken, a chain head moved, rows locked)
};

// How a held document runs a dataset's insert again, so that it writes what the user saw: as `sql`
// (positional markers), with values taken from its first run (`values`: >= 0 one of its
// parameters, < 0 its output column -1 - n, the value a trigger set), returning the columns of
// `outputTypes` (PSQL types, "TYPE OF COLUMN T.C"), which must come back as they did where
// `checked`; otherwise the step is refused. A dataset's update is run again as it ran (`values` its
// parameters), and must touch its row again (`rows`).
struct Repetition {
    QString sql;
    QList<int> values;
    QStringList outputTypes;
    QList<bool> checked;
    bool rows = false;
};

// One SQL statement: prepare (":NAME" parameters or "?"), bind values, execute, fetch rows.
//
//   Statement st(db);                 // default transaction of db; or Statement st(db, &tx)
//   st.prepare("SELECT CODIGO, NOMBRE FROM TCLIENTE WHERE ZONA = :ZONA");
//   st.setParam("ZONA", 3);
//   st.execute();
//   Row row;
//   while (st.fetch(row)) use(row[0].toInt(), row[1].toString());
//
// With the transaction not started the statement runs in auto-commit mode: a read in the
// connection's shared read-only transaction (Connection::readTransaction), anything else in its
// own engine transaction, committed after the write or once a cursor has been read to the end
// (close() also ends it). Values always travel as bound parameters; text is sent as UTF-8.
// CHAR values come back without their trailing blanks; scaled numerics come back as double;
// dialect-1 DATE columns (timestamps) as QDateTime.
class Statement
{
public:
    explicit Statement(Connection &connection, Transaction *transaction = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Connection &connection() const { return *m_connection; }
    Transaction &transaction() const;
    void setTransaction(Transaction *transaction);

    // namedParams off passes the text unchanged (stored procedure bodies use ":variable").
    void prepare(const QString &sql, bool namedParams = true);
    bool isPrepared() const;
    QString sql() const { return m_sql; }

    int paramCount() const { return int(m_params.size()); }
    QStringList paramNames() const { return m_paramNames; }   // per position, "" for "?"
    int paramIndex(const QString &name) const;                // first position, -1 when absent
    void setParam(int index, const QVariant &value);
    void setParam(const QString &name, const QVariant &value); // every occurrence of the name
    QVariant param(int index) const { return m_params.value(index); }
    void clearParams();
    // Types the engine expects for the parameters.
    QList<FieldDef> paramDefs() const;
    // The same as PSQL declarations ("VARCHAR(20) CHARACTER SET UTF8"), "" for one that has none
    // here (text blobs not in UTF-8, dates or times without the other part, untyped parameters).
    QStringList paramTypesPsql() const;

    bool isSelect() const;
    bool isDdl() const;
    // What running it does to the database, said where it is made (see Writes); prepare() forgets
    // it. Reads outside a started transaction share the connection's read transaction; so is
    // first tried a statement that declared nothing and may only read (a SELECT, a procedure
    // called outside a transaction): the engine refuses a write there, and it then runs as one.
    void declare(Writes writes) { m_declared = writes; }
    Writes declared() const { return m_declared; }
    // A dataset's insert: how a held document runs it again (kept alive by the caller while the
    // statement runs; the document copies it).
    void repeatAs(const Repetition *repetition) { m_repetition = repetition; }
    // The one table a write by key touches (a dataset's post), said by whoever builds it: a held
    // document asks it, never the text, whose rows the transaction holds. prepare() forgets it.
    void declareTable(const QString &table) { m_table = table; }
    const QString &declaredTable() const { return m_table; }
    // What running it now counts as: its declaration, else the transaction's step, else its type
    // (Nothing for a read).
    Writes writes() const;
    // Runs the statement; a SELECT opens its cursor.
    void execute();
    int rowsAffected() const;
    // Output values of EXECUTE PROCEDURE or of a statement with RETURNING.
    const Row &outputRow() const { return m_outputRow; }
    // The same values for a caller that keeps them (a row's insert reads its columns back): they
    // may be moved out, and the next execution fills them again.
    Row &outputValues() { return m_outputRow; }

    const QList<FieldDef> &fields() const { return m_fields; }
    bool fetch(Row &row);
    // The next row written into `width` slots (extra columns dropped, missing ones null), so a
    // caller that holds rows keeps them where it wants; false at the end.
    bool fetchInto(QVariant *cells, int width);
    // The next row with only the columns in `wanted` decoded (bit i: column i, the first 64; the
    // others null), for a lookup that reads a few columns of a wide row on its usual path;
    // decodeMore() adds others of the same row while its cursor is open. A row read ahead when
    // the transaction ended comes whole. False at the end.
    bool fetchSome(Row &row, quint64 wanted);
    void decodeMore(Row &row, quint64 columns);
    // Appends up to max rows (all when max < 0); returns how many were added.
    int fetchRows(QList<Row> &rows, int max);
    // Every row of one SELECT, its values bound by position, run in `transaction` (null: the
    // connection's default one).
    static QList<Row> allRows(Connection &connection, Transaction *transaction, const QString &sql,
                              const QVariantList &params = {});
    bool cursorOpen() const;
    bool exhausted() const { return m_exhausted; }
    // Closes the cursor; auto-commit work of a cursor is committed here.
    void close();
    // Frees the engine handles (the connection is closing). The next execute() on the attached
    // connection prepares the same text again and keeps the bound values, so statements held by
    // datasets outlive a reconnection.
    void dropHandles();

    // ":NAME" -> "?" outside quotes and comments; names (upper case) per "?" in order. With
    // `numberFrom` >= 0 every marker ("?" or ":NAME") becomes ":P<numberFrom + its index>" instead,
    // as the variables of an EXECUTE BLOCK. `returningAt`, when given, receives where in the result
    // the statement's own RETURNING clause starts (outside quotes, comments and parentheses), -1
    // for none.
    static QString convertNamedParams(const QString &sql, QStringList *names, int numberFrom = -1,
                                      qsizetype *returningAt = nullptr);

private:
    struct Impl;
    // One run of execute(); false when it is to run again (see execute()).
    bool executeOnce();
    void closeCursor(bool commitOwn);
    // The open cursor's next row into the output buffer; OtraVez when the statement had to run
    // again (the caller reads again from the start).
    enum class Siguiente { Fila, Fin, OtraVez };
    Siguiente nextRow();
    void drainCursor();
    void decodeInto(QVariant *cells, int width);
    void checkPrepared() const;

    Connection *m_connection;
    Transaction *m_transaction;
    QString m_sql;
    bool m_named = true;
    Writes m_declared = Writes::ByType;
    const Repetition *m_repetition = nullptr;
    QString m_table;
    bool m_dropped = false;
    QStringList m_paramNames;
    QList<QVariant> m_params;
    QList<FieldDef> m_fields;
    QList<Row> m_pending;        // rows read ahead when the transaction ended
    Row m_outputRow;
    mutable int m_affected = 0;
    mutable bool m_affectedKnown = true;
    bool m_exhausted = true;
    std::unique_ptr<Impl> d;
};
