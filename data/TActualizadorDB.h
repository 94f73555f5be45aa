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
    // Applies to the open FActualizar every script of the list that its TVERSIONES lacks.
    void aplicarPendientes(const QString &ruta);
    // The report refresh of an "R" entry: rows of the entry's report packet are written to REPORTS
    // (matched by MOSTRAR). Nothing happens when the entry has no packet.
    void refrescarImpresos(const QString &codigo);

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

