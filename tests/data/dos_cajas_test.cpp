// Two tills on one real database server, each a process of its own, posting at the same moment:
// invoices, supplier invoices, tickets and lot numbers of one series. Every post must succeed and
// the numbers must run 1..N with no duplicate and no gap.
//
// The test program re-invokes itself as each till (the disabled test below, chosen by a filter)
// with the database, the kind and the count in its environment.
#include "TemplateDb.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>

namespace {

using qvtest::escribeAviso;

// Returns an empty string when the variable is unset, so the child test below can tell it was not
// started by the parent.
QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

// ---- one till (child process) ----

TEST(DosCajasHijo, DISABLED_Caja)
{
    // Only the parent sets QV_CAJA_DB, so a plain run of the test program skips this till instead
    // of failing.
    if (entorno("QV_CAJA_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QString carpeta = entorno("QV_CAJA_CARPETA");
    const QString nombre = entorno("QV_CAJA_NOMBRE");
    const QString tipo = entorno("QV_CAJA_TIPO");
    // A missing or non-numeric count reads as 0, and the loop then makes no post.
    const int n = entorno("QV_CAJA_N").toInt();
    // Two tills that post back to back, with no pause between posts, race for the series row at
    // every post. They retry within the program's own bounds (tries and time): a post that cannot
    // take its number within them is an error a shop would see. QV_CAJA_INTENTOS measures them
    // with other tries (1: none).
    if (!entorno("QV_CAJA_INTENTOS").isEmpty()) {
        // Starts from the current defaults and changes only the number of tries, so the time bound
        // and any other option stay as they were.
        ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
        o.intentos = entorno("QV_CAJA_INTENTOS").toInt();
        ConflictRetry::setOpcionesPorDefecto(o);
    }
    // A private settings file in a temporary folder, removed when the test ends, so each till has
    // a configuration of its own.
    QTemporaryDir tmp;
    TLocalConfig config(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
    // Stores the server password passed by the parent in the access section, so the connection
    // below can log in with it.
    config.EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), entorno("QV_CAJA_CLAVE"),
                            QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    DialogService::install(std::make_unique<ScriptedDialogService>());
    TDMDB dmdb(nullptr, &config);
    dmdb.ConectarEjercicio(entorno("QV_CAJA_DB"));
    TDM dm(dmdb, &config);
    // A one-row in-memory record of series A whose lot number each round fills through
    // RequestNumeroLoteValido.
    MemDataSet lote;
    lote.addFieldDef(QStringLiteral("C_SERIE"), FieldType::String, 1);
    lote.addFieldDef(QStringLiteral("NUMEROLOTE"), FieldType::Integer);
    lote.createDataSet();
    lote.append();
    lote[QStringLiteral("C_SERIE")].setValue(QStringLiteral("A"));
    // The tables are opened before the start barrier, so both tills begin posting at the same
    // moment rather than one still opening.
    dm.TFactura.open();
    dm.TFacturaProveedor.open();
    dm.TTicket.open();

    // Both tills start together.
    qvtest::esperaSalida(carpeta, nombre);

    // Totals reported to the parent in the .fin file: failed posts, retries beyond the first try,
    // and the most tries any single post needed.
    int errores = 0, reintentos = 0, maximo = 0;
    QByteArray detalle, lotes;
    for (int i = 0; i < n; ++i) {
        try {
            if (tipo == QLatin1String("factura")) {
                dm.TFactura.insert();
                dm.TFactura.post();
            } else if (tipo == QLatin1String("proveedor")) {
                dm.TFacturaProveedor.insert();
                dm.TFacturaProveedor.post();
            } else if (tipo == QLatin1String("ticket")) {
                // A sale: the ticket and its number in one transaction, committed at once.
                dmdb.DBFArvelo.StartTransaction();
                dm.TTicket.insert();
                dm.PonerNTicket();
                dm.TTicket.post();
                dmdb.DBFArvelo.Commit();
            } else {
                // Cleared each round so the number read after the call is the one this round
                // obtained.
                lote[QStringLiteral("NUMEROLOTE")].clear();
                dm.RequestNumeroLoteValido(lote);
                lotes += QByteArray::number(lote[QStringLiteral("NUMEROLOTE")].asInteger()) + '\n';
            }
            // The last post's tries minus one is its retries: a post that took 3 tries adds 2, and
            // one taken at the first try adds 0.
            reintentos += ConflictRetry::UltimosIntentos() - 1;
            maximo = std::max(maximo, ConflictRetry::UltimosIntentos());
        } catch (const std::exception &e) {
            // Every failure is counted, but only the first one's text is kept, so the report stays
            // one message long.
            ++errores;
            if (detalle.isEmpty())
                detalle = e.what();
            // A failed post can leave a table in insert mode; cancelling it lets the next round's
            // insert start clean.
            for (DataSet *d : {static_cast<DataSet *>(&dm.TFactura), static_cast<DataSet *>(&dm.TFacturaProveedor),
                               static_cast<DataSet *>(&dm.TTicket)})
                if (d->isEditing())
                    d->cancel();
            // Only the ticket kind opens a transaction of its own here; one left open by a failure
            // is undone before the next sale.
            if (dmdb.DBFArvelo.InTransaction())
                dmdb.DBFArvelo.Rollback();
        }
    }
    // Written for every kind; only the lot kind puts numbers in it, one per line, and the parent
    // reads it back.
    escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".lotes"), lotes);
    // First line "errors retries most", then the first error's text; the parent splits it the same
    // way.
    escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"),
            QByteArray::number(errores) + ' ' + QByteArray::number(reintentos) + ' ' + QByteArray::number(maximo) + '\n'
                + detalle);
}

// ---- the two tills (parent) ----

struct Tipo {
    const char *nombre;
    const char *consulta;   // rows, distinct numbers, lowest, highest of series A
};

// Lets gtest print a parameter by its kind's name in test names and failure messages.
void PrintTo(const Tipo &t, std::ostream *os)
{
    *os << t.nombre;
}

class DosCajas : public ::testing::TestWithParam<Tipo>
{
};

TEST_P(DosCajas, FiveHundredPostsEachEndWithOneThousandNumbersNoDuplicateNoGapNoError)
{
    const Tipo &t = GetParam();
    // Without a server the test is skipped with the reason the server gives, not failed.
    qvtest::FirebirdServer servidor;
    if (!servidor.start())
        GTEST_SKIP() << qPrintable(servidor.reason());
    const QString plantilla = qvtest::fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    QTemporaryDir tmp;
    // A copy of the template, so the shared template file is never written by the tills.
    const QString fichero = qvtest::copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB")));
    const QString ruta = servidor.database(fichero);
    // Posts per till; the two tills together must end with 2 * n = 1000 numbers.
    const int n = 500;

    QList<QProcess *> cajas;
    for (const char *nombre : {"caja1", "caja2"}) {
        QList<QPair<QString, QString>> env = {{QStringLiteral("QV_CAJA_DB"), ruta},
                                              {QStringLiteral("QV_CAJA_CLAVE"), servidor.password()},
                                              {QStringLiteral("QV_CAJA_TIPO"), QString::fromLatin1(t.nombre)},
                                              {QStringLiteral("QV_CAJA_N"), QString::number(n)},
                                              {QStringLiteral("QV_CAJA_CARPETA"), tmp.path()},
                                              {QStringLiteral("QV_CAJA_NOMBRE"), QString::fromLatin1(nombre)}};
        // QV_CAJA_INTENTOS=1 in the test's own environment measures the tills without retries.
        if (!qEnvironmentVariableIsEmpty("QV_CAJA_INTENTOS"))
            env.append({QStringLiteral("QV_CAJA_INTENTOS"), entorno("QV_CAJA_INTENTOS")});
        // Each till is this same test program run again, filtered to the disabled child test, with
        // its settings in the environment.
        cajas << qvtest::lanzaHijo(QStringLiteral("DosCajasHijo.DISABLED_Caja"), env);
    }
    // Releases both tills at once; the timer starts only after this, so the measured time covers
    // the posting.
    qvtest::daSalida(tmp.path(), {QStringLiteral("caja1"), QStringLiteral("caja2")}, 60000);
    QElapsedTimer reloj;
    reloj.start();
    for (QProcess *p : cajas) {
        EXPECT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const qint64 ms = reloj.elapsed();
    qDeleteAll(cajas);

    int errores = 0, reintentos = 0, maximo = 0;
    QString detalle;
    QList<int> lotes;
    for (const char *c : {"caja1", "caja2"}) {
        QFile f(tmp.filePath(QString::fromLatin1(c) + QStringLiteral(".fin")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c;
        // A missing field reads as an empty value and so as 0, and a missing detail line as empty
        // text.
        const QList<QByteArray> partes = f.readAll().split('\n');
        const QList<QByteArray> cifras = partes.value(0).split(' ');
        errores += cifras.value(0).toInt();
        reintentos += cifras.value(1).toInt();
        maximo = std::max(maximo, cifras.value(2).toInt());
        if (detalle.isEmpty())
            detalle = QString::fromUtf8(partes.value(1));
        // Only the lot kind has numbers here; for the other kinds the file is empty and the list
        // stays empty.
        QFile l(tmp.filePath(QString::fromLatin1(c) + QStringLiteral(".lotes")));
        if (l.open(QIODevice::ReadOnly))
            for (const QByteArray &x : l.readAll().split('\n'))
                if (!x.isEmpty())
                    lotes << x.toInt();
    }
    std::cout << "[ figures  ] " << t.nombre << ": " << 2 * n << " posts in " << ms << " ms, " << errores
              << " errors, " << reintentos << " retried conflicts, at most " << maximo << " tries for one post" << std::endl;
    EXPECT_EQ(errores, 0) << qPrintable(detalle);

    Connection db(ruta, servidor.user(), servidor.password());
    db.connect();
    QList<int> cifras;
    // Lot numbers live only in the series row, so the numbers the tills collected are checked
    // directly and the series counter must stand at 1000.
    if (QLatin1String(t.nombre) == QLatin1String("lote")) {
        QSet<int> distintos(lotes.begin(), lotes.end());
        cifras = {int(lotes.size()), int(distintos.size()), *std::min_element(lotes.begin(), lotes.end()),
                  *std::max_element(lotes.begin(), lotes.end())};
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT SNUMEROLOTE FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 2 * n);
    } else {
        Statement st(db);
        st.prepare(QString::fromLatin1(t.consulta));
        st.execute();
        Row r;
        ASSERT_TRUE(st.fetch(r));
        for (const QVariant &v : r)
            cifras << v.toInt();
    }
    // Count 1000, distinct 1000, lowest 1 and highest 1000 together mean every number from 1 to
    // 1000 appears exactly once.
    EXPECT_EQ(cifras, (QList<int>{2 * n, 2 * n, 1, 2 * n}));
}

// Each kind becomes one test named after it; the lot kind has an empty query because its numbers
// come from the tills' files.
INSTANTIATE_TEST_SUITE_P(
    Numeros, DosCajas,
    ::testing::Values(
        Tipo{"factura", "SELECT COUNT(*), COUNT(DISTINCT NUMEROFACTURA), MIN(NUMEROFACTURA), MAX(NUMEROFACTURA) "
                        "FROM TFACTURA WHERE C_SERIE = 'A'"},
        Tipo{"proveedor", "SELECT COUNT(*), COUNT(DISTINCT NUMEROFACTURAPAGO), MIN(NUMEROFACTURAPAGO), "
                          "MAX(NUMEROFACTURAPAGO) FROM TFACTURAPAGO WHERE C_SERIE = 'A'"},
        Tipo{"ticket", "SELECT COUNT(*), COUNT(DISTINCT NUMEROTICKET), MIN(NUMEROTICKET), MAX(NUMEROTICKET) "
                       "FROM TTICKET WHERE C_SERIE = 'A'"},
        Tipo{"lote", ""}),
    [](const ::testing::TestParamInfo<Tipo> &i) { return std::string(i.param.nombre); });

} // namespace
