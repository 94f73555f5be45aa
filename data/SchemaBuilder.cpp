#include "data/SchemaBuilder.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/report/ShippedReports.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

// The resources live in this static library: make sure the linker keeps them.
static void initSchemaResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(schema);
        done = true;
    }
}

namespace {

QString kindFolder(SchemaBuilder::Kind kind)
{
    return kind == SchemaBuilder::Kind::FiscalYear ? QStringLiteral(":/schema/fiscal")
                                                    : QStringLiteral(":/schema/multi");
}

// Day/month/year with a two- or four-digit year ("26/06/20", "1/10/2015").
QDate parseListDate(const QString &text)
{
    const QStringList p = text.trimmed().split(QLatin1Char('/'));
    if (p.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = p[0].trimmed().toInt(&okD);
    const int m = p[1].trimmed().toInt(&okM);
    int y = p[2].trimmed().toInt(&okY);
    if (!okD || !okM || !okY)
        return {};
    const int yearDigits = int(p[2].trimmed().size());
    if (yearDigits <= 2)
        y += 2000;
    else if (yearDigits != 4)
        return {};
    return QDate(y, m, d);
}

} // namespace

QString SchemaBuilder::scriptName(const QString &code)
{
    QString digits;
    for (const QChar c : code)
        if (c.isDigit())
            digits += c;
    return digits;
}

bool SchemaBuilder::parseListLine(const QString &line, Upgrade &entry)
{
    const int first = int(line.indexOf(QLatin1Char(';')));
    if (first < 0)
        return false;
    const int second = int(line.indexOf(QLatin1Char(';'), first + 1));
    if (second < 0)
        return false;
    const QString code = line.left(first).trimmed();
    const QString description = line.mid(first + 1, second - first - 1).trimmed();
    const QDate date = parseListDate(line.mid(second + 1));
    if (code.isEmpty() || scriptName(code).isEmpty() || !date.isValid())
        return false;
    entry.code = code;
    entry.description = description;
    entry.date = date;
    return true;
}

QString SchemaBuilder::resourceText(const QString &resourcePath)
{
    initSchemaResources();
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QList<SchemaBuilder::Upgrade> SchemaBuilder::upgradeList(QString *listError)
{
    return readList(true, listError);
}

QStringList SchemaBuilder::upgradeCodes()
{
    QStringList codes;
    for (const Upgrade &u : readList(false, nullptr))
        codes << u.code;
    return codes;
}

QList<SchemaBuilder::Upgrade> SchemaBuilder::readList(bool withScripts, QString *listError)
{
    initSchemaResources();
    QList<Upgrade> list;
    QFile f(QStringLiteral(":/upgrades/list.txt"));
    if (!f.open(QIODevice::ReadOnly)) {
        if (listError)
            *listError = QStringLiteral("No se encuentra la lista de actualizaciones");
        return list;
    }
    // The list is one byte per character (Windows code page).
    QStringDecoder decoder("Windows-1252");
    QString text = decoder.isValid() ? decoder.decode(f.readAll()) : QString::fromLatin1(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        Upgrade e;
        if (!parseListLine(line, e)) {
            if (listError)
                *listError = QStringLiteral("Línea de la lista de actualizaciones no válida: %1").arg(line);
            break;
        }
        if (withScripts)
            e.script = resourceText(QStringLiteral(":/upgrades/%1.sql").arg(scriptName(e.code)));
        list.append(e);
    }
    return list;
}

QStringList SchemaBuilder::baseFiles(Kind kind)
{
    initSchemaResources();
    const QString folder = kindFolder(kind);
    QStringList names = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList paths;
    for (const QString &n : names)
        paths << folder + QLatin1Char('/') + n;
    return paths;
}

void SchemaBuilder::runScript(Connection &db, const QString &name, const QString &text)
{
    ScriptRunner runner(db);
    runner.setErrorHandler([&](const QString &statement, int lineIndex, const DbError &error) {
        m_failures.append({name, lineIndex, statement, error.message()});
        return ScriptRunner::ErrorAction::Continue;
    });
    try {
        runner.run(text);
    } catch (const DbError &e) {
        // The runner could not go on (the commit at the end failed, or the connection is gone).
        m_failures.append({name, 0, QString(), e.message()});
    }
}

void SchemaBuilder::runBaseSchema(Connection &db, Kind kind)
{
    for (const QString &path : baseFiles(kind)) {
        const QString text = resourceText(path);
        runScript(db, QFileInfo(path).fileName(), text);
    }
}

QStringList SchemaBuilder::applyPendingUpgrades(Connection &db)
{
    QString listError;
    const QList<Upgrade> list = upgradeList(&listError);
    if (!listError.isEmpty())
        m_failures.append({QStringLiteral("list.txt"), 0, QString(), listError});

    QStringList applied;
    for (const Upgrade &u : list) {
        // Read again before each script: a script inserts its own row.
        QSet<QString> present;
        {
            Statement st(db);
            st.prepare(QStringLiteral("SELECT CODIGO FROM TVERSIONES"));
            st.execute();
            Row row;
            while (st.fetch(row))
                present.insert(row.value(0).toString());
        }
        if (present.contains(u.code))
            continue;
        if (u.script.isEmpty()) {
            m_failures.append({u.code, 0, QString(),
                               QStringLiteral("No existe el script de la versión %1").arg(u.code)});
            continue;
        }
        runScript(db, u.code, u.script);
        applied << u.code;
    }
    return applied;
}

void SchemaBuilder::createFiscalYearDatabase(const QString &database, const QString &user,
                                             const QString &password)
{
    Connection::createDatabase(database, user, password);
    Connection db(database, user, password);
    db.connect();
    runBaseSchema(db, Kind::FiscalYear);
    applyPendingUpgrades(db);
    try {
        report::ShippedReports::load(db);
    } catch (const DbError &e) {
        m_failures.append({QStringLiteral("resources/reports"), 0, QString(), e.message()});
    }
    db.disconnect();
}

void SchemaBuilder::createMultiCompanyDatabase(const QString &database, const QString &user,
                                               const QString &password)
{
    Connection::createDatabase(database, user, password);
    Connection db(database, user, password);
    db.connect();
    runBaseSchema(db, Kind::MultiCompany);
    db.disconnect();
}

QString SchemaBuilder::failureReport() const
{
    QStringList lines;
    for (const Failure &f : m_failures)
        lines << QStringLiteral("%1 (línea %2): %3\n%4").arg(f.file).arg(f.lineIndex + 1).arg(f.message, f.statement);
    return lines.join(QLatin1Char('\n'));
}
