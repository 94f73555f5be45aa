#include "TemplateDb.h"

#include "data/SchemaBuilder.h"
#include "support/FileCache.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qvtest {
namespace {

QString schemaKey(const QString &kind)
{
    // Any change to the schema sources builds new templates.
    static const QString hash = hashOfTree(sourceDir() + QStringLiteral("/resources")).left(16);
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

} // namespace qvtest
