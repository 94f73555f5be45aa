#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Builds new databases from the schema embedded in the program (data/schema.qrc: the base
// schema files of resources/schema and the upgrade list and scripts of resources/upgrades),
// and applies the upgrade scripts a database does not yet name in TVERSIONES.
//
//   SchemaBuilder b;
//   b.createFiscalYearDatabase("/data/EMPRESA1.FDB", "SYSDBA", password);  // base + every script
//   b.createMultiCompanyDatabase("/data/qvmultiemp.gdb", "SYSDBA", password);
//   if (!b.ok()) for (const auto &f : b.failures()) log(f.file, f.message);
//
// A failing statement does not stop its script (as the upgrade window does): it is recorded in
// failures() and the rest runs. Creating the database file itself throws DbError.
class SchemaBuilder
{
public:
    enum class Kind { FiscalYear, MultiCompany };

    struct Upgrade {
        QString code;          // "V 1.0.42"
        QString description;   // upper-case text
        QDate date;
        QString script;        // text of the script; empty when the list names no script present
    };

    struct Failure {
        QString file;          // base file name or upgrade code
        int lineIndex = 0;     // 0-based line of the statement in its script
        QString statement;
        QString message;
    };

    // The upgrade list in application order, each entry with its script text. A malformed line
    // ends the list there (the entries read so far are kept) and is reported by listError().
    static QList<Upgrade> upgradeList(QString *listError = nullptr);
    // The codes of the list alone, in order (no script is read): what a start compares with.
    static QStringList upgradeCodes();
    // Parses one ";"-separated line: code; description; date (day/month/year, 2- or 4-digit year).
    static bool parseListLine(const QString &line, Upgrade &entry);
    // Resource name of a code's script: its digits ("V 4.0.93" -> "4093").
    static QString scriptName(const QString &code);
    // The base schema files of a kind, in name (execution) order, as resource paths.
    static QStringList baseFiles(Kind kind);
    // Text of an embedded file (UTF-8), empty when missing.
    static QString resourceText(const QString &resourcePath);

    // Creates the database file, runs the base schema and then every upgrade script in list order.
    void createFiscalYearDatabase(const QString &database, const QString &user, const QString &password);
    // Creates the multi-company database with its tables and first company and fiscal year.
    void createMultiCompanyDatabase(const QString &database, const QString &user, const QString &password);

    // Runs the base schema files of a kind on an open, empty database.
    void runBaseSchema(Connection &db, Kind kind);
    // Runs, in list order, every script whose code TVERSIONES does not hold (exact match);
    // returns the codes run.
    QStringList applyPendingUpgrades(Connection &db);

    bool ok() const { return m_failures.isEmpty(); }
    const QList<Failure> &failures() const { return m_failures; }
    void clearFailures() { m_failures.clear(); }
    // Every failure on its own lines, for logs and test output.
    QString failureReport() const;

private:
    static QList<Upgrade> readList(bool withScripts, QString *listError);
    void runScript(Connection &db, const QString &name, const QString &text);

    QList<Failure> m_failures;
};
