#include "TemplateDb.h"

#include "data/SchemaBuilder.h"
#include "platform/report/ShippedReports.h"
#include "support/FileCache.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qvtest {
namespace {

QString schemaKey(const QString &kind)
{
    // Keyed by the schema embedded in this very program: a program built before a schema edit
    // must not store its old schema under the new files' key.
    static const QString hash = [] {
        SchemaBuilder::baseFiles(SchemaBuilder::Kind::FiscalYear); // registers the embedded files
        report::ShippedReports::catalogue();                       // and the shipped layouts
        // The upgrade scripts are part of the schema of a new database too.
        return (hashOfTree(QStringLiteral(":/schema")).left(8) + hashOfTree(QStringLiteral(":/upgrades")).left(8)
                + hashOfTree(QStringLiteral(":/reports")).left(8));
    }();
    return kind + QLatin1Char('-') + hash;
}

QString buildOnce(const QString &kind, const QString &fileName, bool fiscal)
{
    QString report;
    QString folder;
    try {
        folder = cachedFolder(schemaKey(kind), [&](const QString &dir) {
            SchemaBuilder b;
            const QString db = QDir(dir).filePath(fileName);
            if (fiscal)
                b.createFiscalYearDatabase(db, QStringLiteral("SYSDBA"), QString());
            else
                b.createMultiCompanyDatabase(db, QStringLiteral("SYSDBA"), QString());
            if (!b.ok())
                throw std::runtime_error(b.failureReport().toStdString());
            // Every test works on a throw-away copy: a commit need not wait for the disk. A killed
            // process still leaves its commits in the system's cache, so crash tests keep their meaning.
            Connection::setForcedWrites(db, QStringLiteral("SYSDBA"), QString(), false);
        });
    } catch (const std::exception &e) {
        ADD_FAILURE() << "la plantilla " << fileName.toStdString() << " no se pudo crear: " << e.what();
        return {};
    }
    return QDir(folder).filePath(fileName);
}

} // namespace

QString fiscalTemplate()
{
    static const QString path = buildOnce(QStringLiteral("fiscal"), QStringLiteral("EJERCICIO.FDB"), true);
    return path;
}

QString multiCompanyTemplate()
{
    static const QString path = buildOnce(QStringLiteral("multi"), QStringLiteral("qvmultiemp.gdb"), false);
    return path;
}

QString copyTemplate(const QString &templatePath, const QString &dest)
{
    QFile::remove(dest);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (!QFile::copy(templatePath, dest))
        ADD_FAILURE() << "no se pudo copiar " << templatePath.toStdString();
    QFile(dest).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return dest;
}

void FiscalDbTest::SetUp()
{
    const QString plantilla = fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    db.setDatabase(copyTemplate(plantilla, path(QStringLiteral("EJ.FDB"))));
    db.connect();
}

void FiscalDbTest::TearDown()
{
    db.disconnect();
}

void EjercicioEnServidor::SetUp()
{
    if (!servidor.start())
        GTEST_SKIP() << qPrintable(servidor.reason());
    const QString plantilla = fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    fichero = copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB")));
    ruta = servidor.database(fichero);
}

QString EjercicioEnServidor::otraBase(const QString &nombre)
{
    return servidor.database(copyTemplate(fiscalTemplate(), tmp.filePath(nombre)));
}

std::unique_ptr<Connection> EjercicioEnServidor::conecta() const
{
    auto c = std::make_unique<Connection>(ruta, servidor.user(), servidor.password());
    c->connect();
    return c;
}

void EjercicioEnServidor::esperaServidor() const
{
    for (const QDeadlineTimer fin(120000);;) {
        try {
            conecta();
            return;
        } catch (const std::exception &) {
            ASSERT_FALSE(fin.hasExpired()) << "the server does not come back";
            QThread::msleep(250);
        }
    }
}

} // namespace qvtest
