// Two workstations on one real database server, each a process of its own, accepting customer
// invoices of one series at the same moment as the invoice form does: the header stored first
// without a number (the form's numbering off), then the number fixed on OK with the series row
// locked, then the commit. Every invoice must be accepted and the numbers must run 1..N with no
// duplicate and no gap.
//
// The test program re-invokes itself as each workstation (the disabled test below, chosen by a
// filter) with the database and the count in its environment.
#include "TemplateDb.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

// ---- one workstation (child process) ----

TEST(FacturasDosPuestosHijo, DISABLED_Puesto)
{
    if (entorno("QV_PUESTO_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QString carpeta = entorno("QV_PUESTO_CARPETA");
    const QString nombre = entorno("QV_PUESTO_NOMBRE");
    const int n = entorno("QV_PUESTO_N").toInt();
    QTemporaryDir tmp;
    TLocalConfig config(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
    config.EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), entorno("QV_PUESTO_CLAVE"),
                            QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    DialogService::install(std::make_unique<ScriptedDialogService>());
    TDMDB dmdb(nullptr, &config);
    dmdb.ConectarEjercicio(entorno("QV_PUESTO_DB"));
    TDM dm(dmdb, &config);
    Connection &db = dm.connection();
    TServicioFactura servicio(db);
    dm.TFactura.open();
    // As while an invoice form is open.
    dm.NumeracionAlAceptar = true;

    qvtest::esperaSalida(carpeta, nombre);

    int errores = 0;
    QByteArray detalle;
    for (int i = 0; i < n; ++i) {
        try {
            db.defaultTransaction().start();
            dm.TFactura.insert();
            // The form shows the series' next number and stores none until OK.
            dm.TFactura[QStringLiteral("C_SERIE")].setValue(QStringLiteral("F"));
            const QVariant propuesto = dm.NumeroFacturaValido(QStringLiteral("F"), 0);
            dm.TFactura[QStringLiteral("NUMEROFACTURA")].clear();
            dm.TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
            dm.TFactura[QStringLiteral("C_FORMAPAGO")].setValue(1);
            dm.TFactura[QStringLiteral("C_DIVISA")].setValue(QStringLiteral("EURO"));
            dm.TFactura.post();
            const int codigo = dm.TFactura.fieldValue(QStringLiteral("CODIGO")).toInt();
            servicio.AceptarFactura(codigo, propuesto, false);
            db.defaultTransaction().commit();
        } catch (const std::exception &e) {
            ++errores;
            if (detalle.isEmpty())
                detalle = e.what();
            if (dm.TFactura.isEditing())
                dm.TFactura.cancel();
            if (db.defaultTransaction().inTransaction())
                db.defaultTransaction().rollback();
        }
    }
    qvtest::escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
                         QByteArray::number(errores) + '\n' + detalle);
}

// ---- the two workstations (parent) ----

TEST(FacturasDosPuestos, FiveHundredInvoicesEachInOneSeriesEndNumberedWithNoDuplicateNoGapNoError)
{
    qvtest::FirebirdServer servidor;
    if (!servidor.start())
        GTEST_SKIP() << qPrintable(servidor.reason());
    const QString plantilla = qvtest::fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    QTemporaryDir tmp;
    const QString fichero = qvtest::copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB")));
    const QString ruta = servidor.database(fichero);
    {
        Connection db(ruta, servidor.user(), servidor.password());
        db.connect();
        db.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK, SUJETATBAI, SNUMEROFACTURA) "
                                     "VALUES ('F', 'FACTURAS', 0, 0, 0)"));
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (5, 'TIENDA SUR', 1)"));
    }
    const int n = 500;
    QList<QProcess *> puestos;
    for (const char *nombre : {"puesto1", "puesto2"}) {
        puestos << qvtest::lanzaHijo(QStringLiteral("FacturasDosPuestosHijo.DISABLED_Puesto"),
                                     {{QStringLiteral("QV_PUESTO_DB"), ruta},
                                      {QStringLiteral("QV_PUESTO_CLAVE"), servidor.password()},
                                      {QStringLiteral("QV_PUESTO_N"), QString::number(n)},
                                      {QStringLiteral("QV_PUESTO_CARPETA"), tmp.path()},
                                      {QStringLiteral("QV_PUESTO_NOMBRE"), QString::fromLatin1(nombre)}});
    }
    qvtest::daSalida(tmp.path(), {QStringLiteral("puesto1"), QStringLiteral("puesto2")}, 60000);
    QElapsedTimer reloj;
    reloj.start();
    for (QProcess *p : puestos) {
        EXPECT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const qint64 ms = reloj.elapsed();
    qDeleteAll(puestos);

    int errores = 0;
    QString detalle;
    for (const char *c : {"puesto1", "puesto2"}) {
        QFile f(tmp.filePath(QString::fromLatin1(c) + QStringLiteral(".fin")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c;
        const QList<QByteArray> partes = f.readAll().split('\n');
        errores += partes.value(0).toInt();
        if (detalle.isEmpty())
            detalle = QString::fromUtf8(partes.value(1));
    }
    std::cout << "[ figures  ] " << 2 * n << " invoices accepted in " << ms << " ms, " << errores << " errors" << std::endl;
    EXPECT_EQ(errores, 0) << qPrintable(detalle);

    Connection db(ruta, servidor.user(), servidor.password());
    db.connect();
    Statement st(db);
    st.prepare(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT NUMEROFACTURA), MIN(NUMEROFACTURA), MAX(NUMEROFACTURA) "
                              "FROM TFACTURA WHERE C_SERIE = 'F'"));
    st.execute();
    Row r;
    ASSERT_TRUE(st.fetch(r));
    QList<int> cifras;
    for (const QVariant &v : r)
        cifras << v.toInt();
    EXPECT_EQ(cifras, (QList<int>{2 * n, 2 * n, 1, 2 * n}));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'F'")).toInt(), 2 * n);
}

} // namespace
