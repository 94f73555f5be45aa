/*
 * Reads report layouts and a catalogue built into the program's Qt resources under ":/reports/",
 * and copies the catalogued reports that the REPORTS table lacks into it. catalogue parses
 * "catalogo.txt" into ShippedReport entries; load walks that list inside one transaction, inserts
 * each missing report with its layout blob and returns how many it added.
 */
#include "platform/report/ShippedReports.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QFile>

static void initShippedReports()
{
    // The resource is registered once, on the first call.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(reports);
        done = true;
    }
}

namespace report {

QByteArray ShippedReports::layout(const QString &file)
{
    initShippedReports();
    // A name containing a slash returns an empty array, so only files directly under ":/reports/"
    // are read; a missing file also returns empty.
    if (file.contains(QLatin1Char('/')))
        return {};
    QFile f(QStringLiteral(":/reports/") + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<ShippedReport> ShippedReports::catalogue()
{
    QList<ShippedReport> out;
    // Blank lines and lines starting with '#' are skipped. A line needs exactly ten '|' fields:
    // reportName, mostrar, tipo, tipoInforme, version, comma-separated parametros, formulario,
    // porDefecto, orden, file. Lines with any other count are dropped, and non-numeric numbers
    // read as 0.
    const QString text = QString::fromUtf8(layout(QStringLiteral("catalogo.txt")));
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('|'));
        if (c.size() != 10)
            continue;
        ShippedReport r;
        r.reportName = c[0];
        r.mostrar = c[1];
        r.tipo = c[2].toInt();
        r.tipoInforme = c[3].toInt();
        r.version = c[4];
        r.parametros = c[5].isEmpty() ? QStringList() : c[5].split(QLatin1Char(','));
        r.formulario = c[6];
        r.porDefecto = c[7].toInt();
        r.orden = c[8].toInt();
        r.file = c[9];
        out.append(r);
    }
    return out;
}

int ShippedReports::load(Connection &db)
{
    Transaction &t = db.defaultTransaction();
    // Every insert shares the default transaction, which is committed once at the end.
    TransactionGuard guard(t);
    int added = 0;
    auto nullIfZero = [](int v) { return v ? QVariant(v) : QVariant(); };
    for (const ShippedReport &r : catalogue()) {
        // A report already present under the same name is left untouched, so running load again
        // adds only entries new to the catalogue.
        if (db.selectValue(QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE REPORTNAME = ?"), {r.reportName}).toInt() > 0)
            continue;
        const QByteArray blob = layout(r.file);
        // An entry whose layout file is missing is skipped and not counted.
        if (blob.isEmpty())
            continue;
        QVariant formulario;
        if (!r.formulario.isEmpty()) {
            // The procedure gets the name as both arguments; the code is then looked up
            // case-insensitively. C_FORMULARIO stays NULL when no formulario is given.
            db.executeSql(QStringLiteral("EXECUTE PROCEDURE PINSERTARFORMULARIO(?, ?)"), {r.formulario, r.formulario});
            formulario = db.selectValue(QStringLiteral("SELECT CODIGO FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = UPPER(?)"), {r.formulario});
        }
        Statement siguiente(db, &t);
        siguiente.prepare(QStringLiteral("EXECUTE PROCEDURE PC_REPORTSIGUIENTE"));
        siguiente.execute();
        // The new CODIGO is the first output value of PC_REPORTSIGUIENTE.
        const int codigo = siguiente.outputRow().value(0).toInt();
        // PERFIL and PRINCIPAL are stored as 0 and COPIAS as 1. A zero tipo or tipoInforme and an
        // empty version or parametros are stored as NULL; parametros are joined with newlines.
        db.executeSql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, REPORTDATA, MOSTRAR, VERSION, TIPOINFORME, "
                                     "PARAMETROS, ORDEN, PERFIL, C_FORMULARIO, TIPO, PRINCIPAL, PORDEFECTO, COPIAS, FASTREPORT) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, ?, 1, ?)"),
                      {codigo, r.reportName, blob, r.mostrar, r.version.isEmpty() ? QVariant() : QVariant(r.version),
                       nullIfZero(r.tipoInforme), r.parametros.isEmpty() ? QVariant() : QVariant(r.parametros.join(QLatin1Char('\n'))),
                       r.orden, formulario, nullIfZero(r.tipo), r.porDefecto, EngineFlag});
        ++added;
    }
    guard.commit();
    return added;
}

} // namespace report
