#pragma once

// The audit log of the fiscal-year database (table TLOG) and the main data module's small
// in-memory event list. The main data module owns one and delegates InsertaLog to it.
//
//   TAuditLog log;                        // on DbContext::Actual()
//   log.setUsuario("ANA");                // the program user logged in
//   TransactionGuard g(ctx.DBFArvelo());  // a deletion and its audit row: one transaction
//   log.InsertaLog("DETALLE ALBARAN VENTA", "12/A", 3, 0, 1, fecha, "CAM001", "CAMISA", 2, 1, 9.95, 0);
//   ...delete...; g.commit();
//
// Transaction: the row is written inside the caller's open transaction, so it commits or rolls back
// together with the deletion it records; with none open it commits by itself.
// Failure: writing the log never stops the operation that asked for it. A failed insert is written
// to the program log (message, " :: ", the statement as text) and reported through the warning hook
// (by default a warning box), InsertaLog returns false and UltimoError() keeps the message. Inside
// the caller's transaction the failed insert leaves that transaction usable (the engine undoes the
// statement alone). Values are bound as parameters; texts are cut to their column sizes.

#include "platform/db/MemDataSet.h"

#include <QDateTime>
#include <QString>
#include <functional>

class DbContext;

class TAuditLog
{
public:
    using Aviso = std::function<void(const QString &)>;

    explicit TAuditLog(DbContext *contexto = nullptr);   // null: the global context at each call

    void setUsuario(const QString &usuario) { m_usuario = usuario; }
    QString usuario() const { return m_usuario; }
    // Reports a failed audit insert to the user; null keeps only the program log.
    void setAviso(Aviso aviso) { m_aviso = std::move(aviso); }

    bool InsertaLog(const QString &Documento, const QString &c_documento, int c_cteprov, int c_temporada,
                    int c_agente, const QDateTime &FechaDocumento, const QString &c_articulo,
                    const QString &descripcion, int c_color, double cantidad, double precio, double dto);
    QString UltimoError() const { return m_ultimoError; }

    // The in-memory event list: fields LINEA (integer), FECHA (date-time), EVENTO (text 50).
    MemDataSet &CDSLog() { return m_cdsLog; }
    int linea = 0;   // the value LINEA takes
    void InsertaLogCDS(const QString &evento);

    // The statement as the log line shows it (values as SQL literals); never executed.
    static QString TextoSentencia(const QVariantList &valores);

private:
    DbContext *m_contexto;
    QString m_usuario;
    QString m_ultimoError;
    Aviso m_aviso;
    MemDataSet m_cdsLog;
};
