#pragma once

// Schema upgrade of every fiscal year listed in the multi-company database, with no window (tests
// and tools drive it alone); TFrActualizar is its window.
//
//   TActualizadorDB m;                       // reads the embedded list and scripts
//   m.datadir = "/datos/";                   // or "SERVIDOR:/datos/"
//   m.abrirEjercicios();                     // multi-company database + fiscal-year query
//   m.alAnotar = [](const QString &l) { ... };   // each log line as it is written
//   m.AcActualizarDB();                      // throws EActualizacion / DbError: the run stops there
//
// Each fiscal year is opened over a connection of its own; each pending script runs in its own
// read_committed + rec_version + nowait transaction. A failing statement is written to the error
// lines (path, engine message, line index, 23 asterisks, 23 blanks) and the script goes on, so its
// own TVERSIONES insert still marks it applied. The program never writes TVERSIONES itself.
//
// A run may be cut at any point (a signal, a kill, a power cut). Its journal, the table
// TVERSIONESPASO of the fiscal year, makes that safe: the row ("*", 0) stands while a run that found
// work has not finished and verified the schema, and each statement of a script under way leaves
// (code, item) committed together with its work. The next run skips what is marked and goes on
// from there, so no data step runs twice and no key is left dropped; a script whose TVERSIONES row
// is in but whose marks remain is finished too. After the scripts, the schema is compared with the
// current one (DefinicionesEsquema::comparaConVigente): while it differs the row "*" stays, the
// differences are written to the error lines, and the start refuses sales (TDMDB). A run holds the
// row "*" locked while it works: a second one (another workstation opening the year) stops at once
// with EActualizacion instead of running the same scripts beside it.

#include "data/SchemaBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class TLocalConfig;

// A failure that stops the upgrade run, with the Spanish text to show.
class EActualizacion : public std::runtime_error
{
public:
    explicit EActualizacion(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TActualizadorDB
{
public:
    static constexpr const char *kFicheroMultiEmpresa = "qvmultiemp.gdb";
    // ACCESO key of the administrator account the upgrade connects with (default "sysdba"); the
    // password is the secret ACCESO/ClaveAdministrador shared with the data module.
    static constexpr const char *kUsuarioAdministrador = "UsuarioAdministrador";
    static const QString kSeparador;     // 21 hyphens
    static const QString kAsteriscos;    // 23 asterisks

    // Reads the embedded upgrade list into CDSActualizaciones. A malformed list line ends the list
    // there: errorLista() tells which, and abrirEjercicios() refuses to run.
    TActualizadorDB();
    ~TActualizadorDB();
    TActualizadorDB(const TActualizadorDB &) = delete;
    TActualizadorDB &operator=(const TActualizadorDB &) = delete;

    // The script list: codigo string(20), descripcion string(120), fecha date, DDL memo.
    MemDataSet CDSActualizaciones;
    // Replaces the script list (the embedded one is read at construction).
    void cargarLista(const QList<SchemaBuilder::Upgrade> &lista);
    QString errorLista() const { return m_errorLista; }

    // The data folder ("/datos/" or "SERVIDOR:/datos/"); a missing trailing separator is added.
    QString datadir;
    // The administrator account used for server databases; embedded files need no password.
    // Until leerCredenciales() is given a configuration: the built-in defaults.
    QString usuario;
    QString clave;
    // Takes the account from the workstation settings (null: the built-in defaults).
    void leerCredenciales(const TLocalConfig *config);

    // The multi-company database and every fiscal year of every company (deleted and hidden ones
    // included), ordered by company and year: CODIGO, EJERCICIO, RUTA, EMPRESA.
    Connection DBEmp;
    Query TEjercicio;
    // Opens DBEmp on datadir + "qvmultiemp.gdb" and the query. Throws EActualizacion.
    void abrirEjercicios();

    // The fiscal year being upgraded.
    Connection FActualizar;

    // Applies the pending scripts to every fiscal year of TEjercicio, in order. A fiscal year that
    // cannot be opened stops the run (EActualizacion); the later years are left as they are.
    void AcActualizarDB();
    // Applies to the open FActualizar every script of the list that its TVERSIONES lacks or that
    // its journal shows unfinished, then verifies its schema when there was anything to do.
    void aplicarPendientes(const QString &ruta);

    static constexpr const char *kTablaPasos = "TVERSIONESPASO";
    enum class Estado {
        AlDia,      // every script applied, no run under way
        Cortada,    // a run began and did not finish (or left a schema that is not the current one)
        Atrasada,   // scripts of the list not applied, no run begun
    };
    // The state of an open fiscal year against the list `codigos`.
    static Estado estado(Connection &db, const QStringList &codigos);
    // Opens `rutaEjercicio` (full path) on FActualizar, applies what is pending, closes it.
    void actualizarEjercicio(const QString &rutaEjercicio);
    // The differences with the current schema found by the last verification (empty: none).
    QStringList diferenciasEsquema;
    // Told at each boundary of a run: before each script (item -1) and after each commit inside
    // one (its item). Tests stop the run here as a kill would.
    std::function<void(const QString &codigo, int item)> alPaso;
    // The report refresh of an "R" entry: rows of the entry's report packet are written to REPORTS
    // (matched by MOSTRAR). Nothing happens when the entry has no packet.
    void refrescarImpresos(const QString &codigo);

    // Hashes every clear password of TUSUARIO (a value that is already a hash, empty, or the
    // seed's placeholder is left), in one transaction: run again, it changes nothing. A column too
    // narrow for a hash refuses the update; that is written to the error lines.
    void cifraClaves(const QString &ruta);

    // The report packet (XML data packet) of a resource name ("1" + the code's digits); empty when
    // there is none. Default: the embedded ":/upgrades/<name>.xml".
    std::function<QByteArray(const QString &nombre)> recursoImpresos;

    // Log and error lines, kept here and passed on as they are written.
    QStringList lineasLog;
    QStringList lineasError;
    std::function<void(const QString &)> alAnotar;
    std::function<void(const QString &)> alAnotarError;
    void anotar(const QString &linea);
    void anotarError(const QString &linea);

    // Path of a database given relative to the data folder.
    QString rutaCompleta(const QString &ruta) const;

private:
    void conecta(Connection &c, const QString &ruta);
    QString m_errorLista;
};

