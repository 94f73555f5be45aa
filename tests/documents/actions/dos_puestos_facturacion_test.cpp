// Two workstations on one database server, each a process of its own, invoice the same marked
// delivery notes at the same moment: each note ends in exactly one invoice, numbers run 1..N with
// no duplicate, and neither workstation sees an error.
//
// The test program re-invokes itself as each workstation (the disabled test below, chosen by a
// filter) with the database and its name in its environment.
#include "FixtureFacturacion.h"
#include "TemplateDb.h"
#include "documents/actions/TServicioFacturacion.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads one setting from the environment; an unset name gives an empty string, which is how the
// workstation test tells whether the parent launched it.
QString entorno(const char *n) { return qEnvironmentVariable(n); }

// Disabled so an ordinary run skips it; the parent starts each workstation by filtering on this
// test's name.
TEST(DosPuestosFacturacionHijo, DISABLED_Puesto)
{
    if (entorno("QV_FAC_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QString carpeta = entorno("QV_FAC_CARPETA");
    const QString nombre = entorno("QV_FAC_NOMBRE");
    Connection db(entorno("QV_FAC_DB"), QStringLiteral("SYSDBA"), entorno("QV_FAC_CLAVE"));
    db.connect();
    // Waits for the parent's start signal in the shared folder, so both workstations begin
    // invoicing together.
    qvtest::esperaSalida(carpeta, nombre);
    QByteArray informe;
    try {
        // Both workstations pass the same six note codes and date; each counts only the invoices
        // and notes it produced itself.
        const TResultadoFacturacion r =
            TServicioFacturacion(db, TServicioFacturacion::Venta).FacturarSeleccion({1, 2, 3, 4, 5, 6}, QDate(2026, 12, 10));
        // First report line is "status invoices notes", with 0 meaning no exception, for example
        // "0 3 4".
        informe = "0 " + QByteArray::number(r.facturas) + ' ' + QByteArray::number(r.albaranes) + '\n';
    } catch (const std::exception &e) {
        // On an exception the status is 1 with zero counts, and the error text follows on the next
        // line for the parent to show.
        informe = "1 0 0\n" + QByteArray(e.what());
    }
    // Saved as the workstation's name plus ".fin" in the shared folder, where the parent looks for
    // it after the processes end.
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"), informe);
}

TEST(DosPuestosFacturacion, TheSameMarksInvoicedFromTwoWorkstationsGiveEachNoteOneInvoice)
{
    qvtest::FirebirdServer servidor;
    // Without a server the test is skipped, not failed, and reports why.
    if (!servidor.start())
        GTEST_SKIP() << qPrintable(servidor.reason());
    const QString plantilla = qvtest::fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    QTemporaryDir tmp;
    // Each run works on a fresh copy of the template inside a temporary folder.
    const QString ruta = servidor.database(qvtest::copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB"))));
    {
        Connection db(ruta, servidor.user(), servidor.password());
        db.connect();
        fixture::crearFacturacion(db);
    }
    QList<QProcess *> puestos;
    for (const char *nombre : {"puesto1", "puesto2"})
        puestos << qvtest::lanzaHijo(QStringLiteral("DosPuestosFacturacionHijo.DISABLED_Puesto"),
                                     {{QStringLiteral("QV_FAC_DB"), ruta},
                                      {QStringLiteral("QV_FAC_CLAVE"), servidor.password()},
                                      {QStringLiteral("QV_FAC_CARPETA"), tmp.path()},
                                      {QStringLiteral("QV_FAC_NOMBRE"), QString::fromLatin1(nombre)}});
    // Gives the start signal to both named workstations at once so their invoicing overlaps.
    qvtest::daSalida(tmp.path(), {QStringLiteral("puesto1"), QStringLiteral("puesto2")}, 60000);
    for (QProcess *p : puestos) {
        // Waits up to 300000 ms for each; on a nonzero exit, the process output is printed.
        EXPECT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    qDeleteAll(puestos);
    int facturas = 0, albaranes = 0;
    for (const char *c : {"puesto1", "puesto2"}) {
        QFile f(tmp.filePath(QString::fromLatin1(c) + QStringLiteral(".fin")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c;
        const QByteArray todo = f.readAll();
        // Only the first line is parsed; a missing field reads as 0.
        const QList<QByteArray> cifras = todo.split('\n').value(0).split(' ');
        EXPECT_EQ(cifras.value(0).toInt(), 0) << c << ": " << todo.toStdString();
        facturas += cifras.value(1).toInt();
        albaranes += cifras.value(2).toInt();
    }
    // Between them, the six notes once: five invoices ({1,2}, {3}, {4}, {5}, {6}).
    EXPECT_EQ(albaranes, 6);
    EXPECT_EQ(facturas, 5);
    Connection db(ruta, servidor.user(), servidor.password());
    db.connect();
    // No note may be left without an invoice or still marked.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA IS NULL OR SELECCION <> 0")).toInt(), 0);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), 5);
    // As many distinct series/number pairs as invoices means no number was given twice.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(DISTINCT C_SERIE || '/' || NUMEROFACTURA) FROM TFACTURA")).toInt(), 5);
    // Series A must end at 4, so a skipped or extra number there shows.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT MAX(NUMEROFACTURA) FROM TFACTURA WHERE C_SERIE = 'A'")).toInt(), 4);
}

} // namespace
