#pragma once
// The triggers, procedures and functions of a fiscal-year database, two ways:
//   - historia(): every statement of the embedded schema that states one (CREATE, CREATE OR ALTER,
//     RECREATE, ALTER, DROP), base files first and then the upgrades in list order, so that a test
//     can compare each restated body with the one it replaces;
//   - vigentes(): the current definition of each one as a database holds it, rendered as the
//     statement that would create it. resources/vigente keeps these for a freshly built database
//     (written by QvEsquemaVigente, see resources/upgrades/README.md), one file per object.
#include "data/SchemaBuilder.h"

#include <QList>
#include <QMap>
#include <QString>

class Connection;

class DefinicionesEsquema
{
public:
    struct Enunciado {
        QString tipo;     // TRIGGER, PROCEDURE or FUNCTION
        QString nombre;   // upper case
        QString origen;   // base file name or upgrade code ("V 1.54.01")
        QString texto;    // the statement; empty for a DROP
    };
    // Every statement on a trigger, procedure or function of the schema of `kind`, in run order.
    static QList<Enunciado> historia(SchemaBuilder::Kind kind);

    struct Objeto {
        QString tipo;       // TRIGGER, PROCEDURE or FUNCTION
        QString nombre;
        QString tabla;      // a trigger's table; empty otherwise
        QString texto;      // CREATE OR ALTER statement, "^"-terminated, LF line ends
    };
    // The user's triggers (not those of check constraints), procedures and functions of `db`,
    // ordered by kind and name.
    static QList<Objeto> vigentes(Connection &db);

    // Relative file name of an object under resources/vigente ("disparadores/TRX.psql").
    static QString fichero(const Objeto &o);
    // The generated files for `objetos` (relative name -> content): one per object, each opening
    // with the script that last stated it according to `historia`, and INDICE.md listing them all.
    static QMap<QString, QString> ficheros(const QList<Objeto> &objetos, const QList<Enunciado> &historia);

    // One line per key (primary, unique, foreign), per index and per body of `db`, sorted: what a
    // database must hold to be the current schema. Engine-chosen names (INTEG_*, RDB$*) are left
    // out, the columns say which key or index it is; a body is its SHA-1. resources/vigente keeps
    // the lines of a freshly built database in kFicheroHuellas (embedded, see comparaConVigente).
    static constexpr const char *kFicheroHuellas = "huellas.txt";
    static QString huellas(Connection &db);
    // The lines of the embedded current schema that `db` lacks, each said in the workstation's
    // language (a missing key or index, a body that is not the current one). Empty when `db`
    // holds them all; what `db` has besides (a shop's own index) is not a difference.
    static QStringList comparaConVigente(Connection &db);
};
