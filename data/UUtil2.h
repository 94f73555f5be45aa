#pragma once

// Plain routines of the data layer: one-statement query helpers, the database error translator,
// and small helpers (defaults, template paths, e-mail check, delimited text, dataset helpers).
//
// Database access: every routine works on the fiscal-year database of DbContext::Actual() (the
// global context the connections module sets), or on the connection of the table it is given.
// Reads run inside the caller's open transaction, else in a short read-only one (DbContext's rule).
// Values always travel as bound parameters: pass them in `params` ("?" or ":NAME" in the text).
//
// Error translation: engine errors (DbError) are seen as a list of layered entries (EntradaErrorBD:
// engine code = category * 256 + sub-code, native code = the server's SQL code or 0, message), the
// first one the access layer's, the second the server's; TraduceErrorBD recognises them by code,
// by the INTEG_ number of the violated constraint, by user exception number or by constraint name,
// and raises the Spanish text as a DataSetError. The references checked by triggers instead of keys
// raise ECLAVEAJENA with the words of the key they stand for, and are seen as that key's violation.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <exception>

class Connection;
class DataSet;
class Field;
class MemDataSet;
class Table;
class Transaction;

// ---- query helpers ----
// Runs `sql` in `transaccion` and puts every row into `destino` (closed first, then opened on its
// first row). EXECUTE PROCEDURE gives its outputs as one row; a statement with no rows leaves
// `destino` open and empty with no fields.
void CargaResultado(Connection &conexion, Transaction &transaccion, const QString &sql,
                    const QVariantList &params, MemDataSet &destino);
// Field `Index` (0-based) of the first row as text; empty with no row; "No hay tantos campos" when
// the result has fewer columns.
QString ValorCampoConsulta(const QString &sql, int Index, const QVariantList &params = {});
// One statement made of `lineas`; returns the rows affected. Runs on the main connection (the
// alias name is kept for callers) inside the caller's transaction, else committed by itself.
int EjecutaSQLBaseDatos(const QString &baseDatos, const QStringList &lineas, const QVariantList &params = {});
int EjecutaSQL(const QString &sql, const QVariantList &params = {});
// One statement: with no transaction open it runs in one of its own, committed at once (rolled back
// and raised on error); inside an open transaction it only runs and leaves the transaction to its
// owner. `database` is kept for callers.
void EjecutaSQLTransaccion(const QString &database, const QString &sql, const QVariantList &params = {});
// Max(campo) of the table's table (NULL gives 0); count of rows whose campo equals valor.
int MaximoCampo(const Table &tabla, const QString &campo);
int CuentaRegistros(const Table &tabla, const QString &campo, int valor);

// ---- error translation ----
struct EntradaErrorBD {
    int Codigo = 0;     // category * 256 + sub-code
    int Nativo = 0;     // the server's SQL code (negative), 0 for the access layer's own entry
    QString Mensaje;
    int Categoria() const { return Codigo >> 8; }
    int SubCodigo() const { return Codigo & 0xFF; }
};

namespace CodigoErrorBD {
constexpr int ClaveDuplicada = 9729;      // 38/1 unique or primary key
constexpr int ValorNoValido = 9732;       // 38/4 validation of a column
constexpr int ClaveAjena = 9733;          // 38/5 foreign key
constexpr int RegistroMovido = 8708;      // 34/4
constexpr int SinPermisos = 10504;        // 41/8
constexpr int ErrorSQL = 13059;           // 51/3 general SQL error: the server's entry follows
constexpr int Omitido = 11972;
constexpr int Capacidad = 11950;
}

// The layered entries of an engine error; empty for anything that is not one (our own data-layer
// errors carry no engine entries and are not engine errors).
QList<EntradaErrorBD> EntradasErrorBD(const std::exception &E);
// Raises the translated message when a rule applies; else returns the engine code of the entry it
// examined, or -1 when E is not an engine error.
int TraduceErrorBD(const std::exception &E);
int TraduceErrorBD(const std::exception &E, const QList<EntradaErrorBD> &entradas);
// The rules on the first three entries; returns without raising when none applies.
void TraduceErrorServidor(const QList<EntradaErrorBD> &entradas);
// Characters after the first `prefijo` up to (not including) one of `terminadores`; the last
// character of the text is never taken.
QString ExtraeTexto(const QString &texto, const QString &prefijo, const QString &terminadores);
// The INTEG_ number in an engine message (-1 when unreadable) and its text in the workstation's
// language; a number no rule knows gives a plain sentence and goes to the log with the engine's words.
int NumeroRestriccion(const QString &mensaje);
QString TextoRestriccion(int numero, const QString &mensajeMotor);
// The engine's refusal (foreign key, unique key, required column, text too long, number too big)
// as a sentence in the workstation's language naming the field, by its caption, and the value;
// empty when the message is none of them.
QString TextoRechazoMotor(const QString &mensajeMotor);
// The columns and values of "Problematic key value is (...)" in an engine message.
QList<QPair<QString, QString>> ValoresProblematicos(const QString &mensaje);
// Caption of a column as the engine names it ("TABLE"."COLUMN").
QString RotuloColumnaMotor(const QString &columna);
// The user exception number in an engine message (-1 when unreadable) and the exception's own words,
// translated, without the engine's frame.
int NumeroExcepcion(const QString &mensaje);
QString TextoExcepcion(int numero, const QString &mensajeMotor);
// Message of any exception (DbError, DataSetError, std::exception).
QString MensajeError(const std::exception &E);

// ---- defaults ----
// CODIGO of the TDIVISA row with PORDEFECTO 1, else "PTAS"; with a table, it is left on that row.
QString DivisaPorDefecto(DataSet *TDivisa = nullptr);
// CODIGO of the TIVA row with PORDEFECTO 1, else 1; with a table, it is left on that row.
int IvaPorDefecto(DataSet *TIva = nullptr);

// ---- ticket-printer files in the configuration folder ----
QString RutaFicheroTicket();
QString RutaFicheroTicket2();
QString RutaFicheroVale();
QString RutaFicheroCierre();
QString RutaFicheroMovCaja();
QString RutaFicheroPromocion();
QString RutaFicheroECP();

// ---- text ----
bool ValidaEmail(const QString &texto);
QString CampoDelimitado(const QString &texto, const QString &delimitador, int n);
QString RestoTrasDelimitador(const QString &texto, const QString &delimitador, int n);
int NumeroCampos(const QString &texto, const QString &delimitador);

// ---- dataset helpers ----
void OrdenarTabla(DataSet &tabla, const QString &campos);
bool CampoNoNulo(const Field &campo);
// False for a NULL field; else whether `tabla` has a row whose campoClave equals its value. The
// table does not move: a caller that needs that row locates it itself.
bool ExisteValorCampo(const Field &campo, DataSet &tabla, const QString &campoClave);
