// Writes resources/vigente: the current definition of every trigger, procedure and function of a
// fiscal-year database built from nothing (base schema and every upgrade of the program), one file
// per object, its index, and the keys, indices and body digests a start checks (huellas.txt). Run
// it (through scripts/esquema-vigente.sh) after adding an upgrade that states a body, a key or an
// index: the schema test compares these files with a fresh database.
//
//   QvEsquemaVigente CARPETA          (CARPETA: resources/vigente of the source tree)
//
// Files of objects that no longer exist are removed. Exit code 0 on success, 1 on any error.

#include "data/DefinicionesEsquema.h"
#include "data/SchemaBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        err << "Uso: QvEsquemaVigente CARPETA\n";
        return 1;
    }
    const QDir carpeta(args.at(1));
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        err << "No se puede crear una carpeta temporal\n";
        return 1;
    }
    try {
        const QString base = tmp.filePath(QStringLiteral("VIGENTE.FDB"));
        SchemaBuilder b;
        b.createFiscalYearDatabase(base, QStringLiteral("SYSDBA"), QString());
        if (!b.ok()) {
            err << "La base de datos no se ha creado entera:\n" << b.failureReport() << "\n";
            return 1;
        }
        Connection db(base, QStringLiteral("SYSDBA"), QString());
        db.connect();
        QMap<QString, QString> ficheros = DefinicionesEsquema::ficheros(
            DefinicionesEsquema::vigentes(db), DefinicionesEsquema::historia(SchemaBuilder::Kind::FiscalYear));
        ficheros.insert(QString::fromLatin1(DefinicionesEsquema::kFicheroHuellas), DefinicionesEsquema::huellas(db));
        db.disconnect();

        // Files of objects gone from the schema go too.
        QDirIterator it(carpeta.path(), {QStringLiteral("*.psql")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!ficheros.contains(carpeta.relativeFilePath(f)))
                QFile::remove(f);
        }
        for (auto i = ficheros.cbegin(); i != ficheros.cend(); ++i) {
            const QString ruta = carpeta.filePath(i.key());
            QDir().mkpath(QFileInfo(ruta).absolutePath());
            QSaveFile f(ruta);
            if (!f.open(QIODevice::WriteOnly) || f.write(i.value().toUtf8()) < 0 || !f.commit()) {
                err << "No se puede escribir " << ruta << ": " << f.errorString() << "\n";
                return 1;
            }
        }
        err << ficheros.size() << " ficheros en " << carpeta.path() << "\n";
    } catch (const DbError &e) {
        err << "Error de la base de datos: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
