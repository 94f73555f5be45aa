#pragma once

// The direct SQL channel of the main data module and the transaction helpers of its two
// connections. The module owns one and delegates to it under the same names.
//
//   TCanalSQL canal;                                   // on DbContext::Actual()
//   QString n = canal.AbreConsultaDirecta("SELECT COUNT(*) FROM TCLIENTE WHERE ZONA = ?", false, {zona});
//   canal.CDSQuery().next();                           // the other rows of the last result
//
// Transactions (one rule for every call): inside the caller's open transaction on the main
// connection the statement only runs there, sees the caller's pending work, and never commits or
// rolls it back. With none open it runs in a short transaction of its own: read-only read-committed
// for reads without `aplicar`, read-write when `aplicar` is given or for commands; that transaction
// is committed only when the call succeeded and asked for it, and a failed statement is rolled back
// and raised.
// The last result stays in CDSQuery(), positioned on its first row, until the next channel call;
// clones handed out keep their rows when the channel moves on. Values travel as bound parameters.

#include "platform/db/MemDataSet.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

class DataSet;
class DbContext;
class Transaction;

class TCanalSQL
{
public:
    // The viewer of a result (the query viewer window): rows, caption -> what the viewer returns.
    using Visor = std::function<bool(MemDataSet &, const QString &)>;

    // Null: the global context at each call.
    explicit TCanalSQL(DbContext *contexto = nullptr);

    MemDataSet &CDSQuery() { return m_cdsQuery; }

    // First column of the first row as text; empty with no row.
    QString AbreConsultaDirecta(const QString &consulta, bool aplicar, const QVariantList &params = {});
    // Runs the query committed, then shows every row in the viewer with caption `titulo`.
    bool AbreConsultaDirecta(const QString &consulta, const QString &titulo, const QVariantList &params = {});
    bool AbreConsultaDirecta(const QString &consulta, const char *titulo, const QVariantList &params = {})
    {
        return AbreConsultaDirecta(consulta, QString::fromUtf8(titulo), params);
    }
    // Runs the query committed; `cdsclon` then walks every row (its own cursor, no settings kept).
    void AbreConsultaDirectaClon(const QString &consulta, MemDataSet &cdsclon, const QVariantList &params = {});
    // The first value as an integer. An empty result (no row, NULL) raises `ExcepcionError` when
    // `ExcecionSiNo`, else gives 0; a value that is no integer raises "Error en convesion a entero
    // para consulta directa: " + consulta.
    int AbreConsultaDirectaToInteger(const QString &consulta, const QString &ExcepcionError, bool ExcecionSiNo,
                                     bool aplicar, const QVariantList &params = {});
    // Runs `sql` with the text of `valor` (lines joined by line feeds) as its first parameter and
    // `c_factura` as its second (stores a document's XML by its code). Committed unless it runs in
    // the caller's transaction.
    void abreConsultaMemo(const QString &sql, const QStringList &valor, int c_factura);
    // A statement with no rows. With no transaction open it runs in its own, committed on success
    // (the statement alone, as before): `aplicar` changes nothing then.
    void EjecutaComandoDirecto(const QString &comando, bool aplicar, const QVariantList &params = {});
    // Runs the query (no commit) and makes `CDS` a clone of the result's cursor.
    void ClonaConsultaDirecta(MemDataSet &CDS, const QString &consulta, const QVariantList &params = {});

    // Commits the dataset's transaction when it is active and starts it again (a fresh transaction
    // before long document actions); with `refrescar` the dataset is re-read keeping its row. The
    // dataset's transaction is its own, else its connection's default; a dataset with none (in
    // memory) uses the second stack's transaction, else the main one.
    void commitStartTransaction(DataSet &DataSet, bool refrescar);
    // Commits whatever is pending on both connections (the second with retaining). Never raises:
    // a commit that fails is rolled back; the error goes to the program log and UltimoError().
    void CommitAllTransactions();
    QString UltimoError() const { return m_ultimoError; }

    static void setVisor(Visor visor);

private:
    DbContext &contexto() const;
    void abre(const QString &consulta, bool aplicar, const QVariantList &params);

    DbContext *m_contexto;
    MemDataSet m_cdsQuery;
    QString m_ultimoError;
};
