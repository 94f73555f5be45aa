// The sale without a window: a new ticket on the workstation's desk, lines, discounts, the charge
// and its one transaction (committed before printing, undone to its savepoint on failure), the
// payment method filed, desk change, park and recall, exchange tickets and cancel.
#include "venta_fixture.h"

#include "core/TConstantes.h"
#include "core/TUtilMensajes.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Venta = VentaFixture;

// ---- charge: one transaction, committed before printing ----

TEST_F(Venta, ChargeCommitsNumberedTicketBeforePrintingAndStartsFreshTransaction)
{
    ticketCon(2);
    venta->NuevaLinea(QStringLiteral("1XA12"));   // size S, colour 12: a line with a stock row
    const int codigo = venta->Codigo();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0)
        << "nothing is visible to other tills while the ticket is built";
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART'")).toInt(), 0)
        << "no stock row is touched while scanning";
    venta->Imprimir = [&](const QString &plantilla, int) {
        // At print time the sale is already committed.
        impreso << plantilla + QLatin1Char('=')
                       + comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toString();
    };
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    venta->Cobrar(cobro(1, 60));
    EXPECT_EQ(impreso, (QStringList{QStringLiteral("iTicket.txt=1"), QStringLiteral("iAperturaCajon.txt=1")}));
    EXPECT_TRUE(db().defaultTransaction().inTransaction());
    EXPECT_TRUE(venta->Impreso);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 10);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 60);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 59.7);
    EXPECT_GE(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDateTime(), antes);
    EXPECT_DOUBLE_EQ(venta->UltimoCambio, 0.3);
    // The stock left with the number, in the same commit.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART' AND C_COLOR = 12")).toDouble(), -1);
}

// "F12 - Sin Impimir" in the charge dialog: the sale is stored, its ticket is not printed, the
// drawer still opens; the next sale prints again.
TEST_F(Venta, ChargeWithoutPrintingSkipsOnlyThatTicket)
{
    const struct {
        bool imprimir;
        QStringList esperado;
    } casos[] = {
        {false, {QStringLiteral("iAperturaCajon.txt:0")}},
        {true, {QStringLiteral("iTicket.txt:0"), QStringLiteral("iAperturaCajon.txt:0")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.imprimir);
        impreso.clear();
        ticketCon(1);
        const int codigo = venta->Codigo();
        TDatosCobro d = cobro(2);
        d.imprimir = c.imprimir;
        venta->Cobrar(d);
        EXPECT_EQ(impreso, c.esperado);
        EXPECT_GT(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    }
}

TEST_F(Venta, TicketBaiSeriesStoresRecordAndHeadInTheSaleCommitAndPrintsItsQr)
{
    conTicketBAI();
    ticketCon(1);
    const int codigo = venta->Codigo();
    venta->Cobrar(cobro(2));
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt(), 1);
    EXPECT_EQ(impreso, (QStringList{QStringLiteral("iTicket.txt:%1").arg(codigo), QStringLiteral("iAperturaCajon.txt:0")}));
}

TEST_F(Venta, FailedSigningGoesBackToSavepointWithNothingNumberedAndRetryCharges)
{
    conTicketBAI(false);
    ticketCon(1);
    const int codigo = venta->Codigo();
    const QString error = mensaje([&] { venta->Cobrar(cobro(1, 20)); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(impreso.isEmpty()) << "nothing is printed for a sale that failed";
    // The ticket is still open in the sale's transaction, as it was before the charge.
    EXPECT_TRUE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT SNUMEROTICKET FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).isNull()
                || valor(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt() == 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), 1);
    EXPECT_EQ(venta->Codigo(), codigo);

    config->CertificadoTBAI.SetValor(tbai::fixture(QStringLiteral("firmante.p12")));
    venta->Cobrar(cobro(1, 20));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
}

TEST_F(Venta, PrinterFailureAfterCommitIsOnlyAWarning)
{
    ticketCon(1);
    const int codigo = venta->Codigo();
    errorImpresora = QStringLiteral("sin papel");
    dialogos->answerBox(0, QStringLiteral("Venta guardada, pero no se pudo imprimir: sin papel"));
    venta->Cobrar(cobro(1));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
}

TEST_F(Venta, FailureAfterTheCommitIsAWarningAndTheTicketStillPrints)
{
    conTicketBAI();
    ticketCon(1);
    const int codigo = venta->Codigo();
    // The server goes away right after the commit returned.
    venta->AlPaso = [](const char *paso) {
        if (QByteArray(paso) == "confirmado")
            throw std::runtime_error("Error writing data to the connection.");
    };
    dialogos->answerBox(0, QStringLiteral("La venta está grabada y el ticket se imprime"));
    EXPECT_EQ(mensaje([&] { venta->Cobrar(cobro(1, 20)); }), QString());
    EXPECT_EQ(impreso, (QStringList{QStringLiteral("iTicket.txt:%1").arg(codigo), QStringLiteral("iAperturaCajon.txt:0")}));
    EXPECT_TRUE(venta->Impreso);
    EXPECT_DOUBLE_EQ(venta->UltimoTotal, 19.9);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
    // The record's file copy is written once the row is committed, from the row itself.
    const QString xml = comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).toString();
    QFile fichero(tmp.filePath(QStringLiteral("tbai/TK_%1_A_1.xml").arg(QDate::currentDate().year())));
    ASSERT_TRUE(fichero.open(QIODevice::ReadOnly)) << qPrintable(fichero.fileName());
    EXPECT_EQ(fichero.readAll(), xml.toUtf8());
}

// The till reads its settings once and again only when a file they come from changes: a change
// made by hand in the ini right after a charge (same size, same second), or one of the secrets, is
// seen by the very next charge.
TEST_F(Venta, SettingsChangedBetweenChargesAreSeenByTheNextCharge)
{
    conTicketBAI();
    const auto reescribe = [](const QString &fichero, const QByteArray &de, const QByteArray &a) {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray texto = f.readAll();
        ASSERT_TRUE(texto.contains(de)) << fichero.toStdString();
        texto.replace(de, a);
        // Written in place, as an editor that keeps the file does.
        f.seek(0);
        f.write(texto);
        f.resize(texto.size());
    };
    ticketCon(1);
    venta->Cobrar(cobro(1, 20));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt(), 1);

    reescribe(config->FicheroIni(), "HabilitarTBAI=1", "HabilitarTBAI=0");
    ticketCon(1);
    const int codigo = venta->Codigo();
    EXPECT_TRUE(mensaje([&] { venta->Cobrar(cobro(1, 20)); }).contains(QStringLiteral("no está habilitado")));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);

    reescribe(config->FicheroIni(), "HabilitarTBAI=0", "HabilitarTBAI=1");
    config->PassCertTBAI.SetValor(QStringLiteral("otra"));
    EXPECT_FALSE(mensaje([&] { venta->Cobrar(cobro(1, 20)); }).isEmpty()) << "the new password is the one tried";
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);

    config->PassCertTBAI.SetValor(tbai::clave());
    venta->Cobrar(cobro(1, 20));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 2);

    // Untouched for longer than the times' grain, they are not read again; a change still is.
    QThread::msleep(2100);
    ticketCon(1);
    venta->Cobrar(cobro(1, 20));
    reescribe(config->FicheroIni(), "HabilitarTBAI=1", "HabilitarTBAI=0");
    ticketCon(1);
    EXPECT_TRUE(mensaje([&] { venta->Cobrar(cobro(1, 20)); }).contains(QStringLiteral("no está habilitado")));
}

// A record's file is marked unwritten until it is in place; the till clears the marks of the files
// it wrote in its next sale's commit (a cancelled sale keeps them for the one after) and what is left
// when the till goes.
TEST_F(Venta, RecordFileMarksGoWithTheNextSaleCommitNeverBeforeTheirFile)
{
    conTicketBAI();
    const auto marcas = [&] {
        QList<int> m;
        for (int i = 0, n = comprometido(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")).toInt(); i < n; ++i)
            m << comprometido(QStringLiteral("SELECT CODIGO FROM TTBAIFICHEROPENDIENTE ORDER BY CODIGO ROWS %1 TO %1").arg(i + 1)).toInt();
        return m;
    };
    const auto fichero = [&](int numero) {
        return QFile::exists(tmp.filePath(QStringLiteral("tbai/TK_%1_A_%2.xml").arg(QDate::currentDate().year()).arg(numero)));
    };
    ticketCon(1);
    const int primero = venta->Codigo();
    venta->Cobrar(cobro(1, 20));
    EXPECT_TRUE(fichero(1));
    EXPECT_EQ(marcas(), QList<int>{primero}) << "its file is in place; the mark waits for the next sale";

    ticketCon(1);
    venta->Cancelar();
    EXPECT_EQ(marcas(), QList<int>{primero}) << "a cancelled sale clears nothing";

    ticketCon(1);
    const int segundo = venta->Codigo();
    venta->Cobrar(cobro(1, 20));
    EXPECT_TRUE(fichero(2));
    EXPECT_EQ(marcas(), QList<int>{segundo});

    // The till goes: what no sale will clear is cleared now (an unwritten file's mark is never
    // among them: it stays for the next start).
    venta.reset();
    EXPECT_TRUE(marcas().isEmpty());
}

TEST_F(Venta, ACommitThatFailsLeavesNoRecordFile)
{
    conTicketBAI();
    ticketCon(1);
    venta->AlPaso = [](const char *paso) {
        if (QByteArray(paso) == "confirmar")
            throw std::runtime_error("Error writing data to the connection.");
    };
    EXPECT_FALSE(mensaje([&] { venta->Cobrar(cobro(1, 20)); }).isEmpty());
    EXPECT_TRUE(impreso.isEmpty());
    EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("tbai"))).entryList(QDir::Files).isEmpty());
}

// ---- a charge that fails in its shared step leaves nothing of itself ----

// How a charge is made to fail: a statement of the shared step refused by the database (a trigger
// raises while the attachment's QV_FALLO names it), a row of it held by another workstation past
// the charge's time bound, or a failure right after one of its statements.
struct CasoFallo {
    const char *nombre;
    const char *fallo;      // value of QV_FALLO the test triggers refuse on, or nullptr
    const char *paso;       // step whose hook throws, or nullptr
    const char *retenida;   // update another workstation holds open, or nullptr
};

void PrintTo(const CasoFallo &c, std::ostream *os)
{
    *os << c.nombre;
}

class VentaFalloCompartidas : public Venta, public ::testing::WithParamInterface<CasoFallo>
{
protected:
    // Triggers that refuse one statement of the shared step on demand.
    void trampas()
    {
        Connection ddl;
        ddl.setDatabase(db().database());
        ddl.connect();
        ddl.executeSql(QStringLiteral("CREATE EXCEPTION QV_FALLO_PRUEBA 'fallo provocado'"));
        const struct {
            const char *tabla, *momento, *condicion;
        } t[] = {
            {"TSERIE", "BEFORE UPDATE", "'SERIE'"},
            {"TCIERRE", "BEFORE UPDATE", "'CIERRE'"},
            {"TTICKET", "BEFORE UPDATE", "IIF(NEW.NUMEROTICKET IS DISTINCT FROM OLD.NUMEROTICKET, 'NUMERO', '-')"},
            {"TARTICULOALMACEN", "BEFORE INSERT OR UPDATE", "'STOCK'"},
            {"TEMPRESA_EJERCICIO", "BEFORE UPDATE", "'CABEZA'"},
            {"TTBAIFICHEROPENDIENTE", "BEFORE INSERT", "'MARCA'"},
        };
        int n = 0;
        for (const auto &x : t)
            ddl.executeSql(QStringLiteral("CREATE TRIGGER QV_FALLO_%1 FOR %2 ACTIVE %3 POSITION 0 AS BEGIN "
                                          "IF (RDB$GET_CONTEXT('USER_SESSION', 'QV_FALLO') = %4) THEN "
                                          "EXCEPTION QV_FALLO_PRUEBA; END")
                               .arg(++n)
                               .arg(QLatin1String(x.tabla), QLatin1String(x.momento), QLatin1String(x.condicion)));
        // The record's store updates the ticket row too: refused when it is the record being stored.
        ddl.executeSql(QStringLiteral("CREATE TRIGGER QV_FALLO_REGISTRO FOR TTICKET ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN "
                                      "IF (RDB$GET_CONTEXT('USER_SESSION', 'QV_FALLO') = 'REGISTRO' AND OLD.IDTBAI IS NULL "
                                      "AND NEW.IDTBAI IS NOT NULL) THEN EXCEPTION QV_FALLO_PRUEBA; END"));
    }
    void falla(const char *que)
    {
        valor(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'QV_FALLO', ?) FROM RDB$DATABASE"),
              {que ? QVariant(QString::fromLatin1(que)) : QVariant()});
    }
    // What the sale's transaction sees of the charge's rows, and whether another workstation can
    // take them at once (a NOWAIT update of each, undone).
    QString estado(int codigo)
    {
        return valor(QStringLiteral("SELECT T.NUMEROTICKET || '|' || T.FECHAHORA || '|' || T.C_FORMAPAGO || '|' || "
                                    "T.ENTREGADO || '|' || COALESCE(T.IDTBAI, '-') || '|' || S.SNUMEROTICKET || '|' || "
                                    "E.ULTIMANUMEROTBAI || '|' || (SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE) || '|' || "
                                    "(SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART') "
                                    "FROM TTICKET T JOIN TSERIE S ON S.CODIGO = T.C_SERIE CROSS JOIN TEMPRESA_EJERCICIO E "
                                    "WHERE T.CODIGO = ?"),
                     {codigo})
            .toString();
    }
    QStringList filasTomadas()
    {
        Connection otra;
        otra.setDatabase(db().database());
        otra.connect();
        QStringList tomadas;
        for (const char *u : {"UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'",
                              "UPDATE TCIERRE SET ABIERTO = ABIERTO WHERE CODIGO = 10",
                              "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI",
                              "UPDATE TARTICULOALMACEN SET TA = TA WHERE C_ARTICULO = 'ART'",
                              "DELETE FROM TTBAIFICHEROPENDIENTE"}) {
            Transaction tx(otra, Transaction::Isolation::ReadCommittedNoWait);
            tx.start();
            try {
                Statement st(otra, &tx);
                st.prepare(QString::fromLatin1(u));
                st.execute();
            } catch (const std::exception &) {
                tomadas << QString::fromLatin1(u).section(QLatin1Char(' '), 1, 1);
            }
            tx.rollback();
        }
        return tomadas;
    }
};

TEST_P(VentaFalloCompartidas, NothingOfTheChargeStaysAndTheNextChargeGoesThrough)
{
    const CasoFallo &caso = GetParam();
    // A row held by another workstation is waited for a second at a time and told once the
    // charge's time bound (shortened here) has passed; both are settings of every transaction.
    struct Ajustes {
        const ConflictRetry::Opciones opciones = ConflictRetry::OpcionesPorDefecto();
        const int espera = Transaction::lockTimeout();
        ~Ajustes()
        {
            ConflictRetry::setOpcionesPorDefecto(opciones);
            Transaction::setLockTimeout(espera);
        }
    } ajustes;
    if (caso.retenida) {
        ConflictRetry::Opciones corto = ajustes.opciones;
        corto.maximoMs = 200;
        ConflictRetry::setOpcionesPorDefecto(corto);
        Transaction::setLockTimeout(1);
    }
    conTicketBAI();
    trampas();
    // A first sale: its number, head, stock and the mark of its file are what the second finds.
    // Each ticket has one line of size S, colour 12 (its internal code): a line with a stock row.
    const auto ticket = [&] {
        venta->IniciarVenta(QStringLiteral("A"));
        venta->NuevaLinea(QStringLiteral("1XA12"));
    };
    ticket();
    venta->Cobrar(cobro(1, 20));
    ticket();
    const int codigo = venta->Codigo();
    const QString antes = estado(codigo);
    ASSERT_TRUE(antes.startsWith(QStringLiteral("0|"))) << qPrintable(antes);
    impreso.clear();

    std::unique_ptr<Connection> otra;
    std::unique_ptr<Transaction> retiene;
    if (caso.retenida) {
        otra = std::make_unique<Connection>();
        otra->setDatabase(db().database());
        otra->connect();
        retiene = std::make_unique<Transaction>(*otra);
        retiene->start();
        Statement st(*otra, retiene.get());
        st.prepare(QString::fromLatin1(caso.retenida));
        st.execute();
    }
    falla(caso.fallo);
    if (caso.paso)
        venta->AlPaso = [&](const char *p) {
            if (QByteArray(p) == caso.paso)
                throw std::runtime_error("fallo provocado");
        };
    const QString error = mensaje([&] { venta->Cobrar(cobro(1, 60)); });
    venta->AlPaso = nullptr;
    falla(nullptr);
    if (retiene) {
        retiene->rollback();
        EXPECT_EQ(error, ConflictRetry::MensajeConflicto()) << "the conflict is told in the program's words";
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(impreso.isEmpty()) << "nothing is printed for a sale that failed";

    // The sale's transaction goes on as it was before the charge: the same ticket and line, its
    // moment and payment as they were, no number taken, no lock, record, head, stock or mark.
    ASSERT_TRUE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(venta->Codigo(), codigo);
    EXPECT_EQ(estado(codigo), antes);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), 1);
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), 0);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("ENTREGADO")].asFloat(), 0);
    EXPECT_EQ(filasTomadas(), QStringList()) << "no row of the charge stays locked";

    venta->Cobrar(cobro(1, 60));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 2);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 60);
}

// In the order of the shared step: the series, the closing, the number and the stock it moves,
// the chain head, the record's store (its row, the head, the file's mark), the commit.
const CasoFallo kFallos[] = {
    {"SerieRehusada", "SERIE", nullptr, nullptr},
    {"SerieRetenida", nullptr, nullptr, "UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'"},
    {"CierreRehusado", "CIERRE", nullptr, nullptr},
    {"NumeroRehusado", "NUMERO", nullptr, nullptr},
    {"StockRehusado", "STOCK", nullptr, nullptr},
    {"CabezaRetenida", nullptr, nullptr, "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI"},
    {"RegistroRehusado", "REGISTRO", nullptr, nullptr},
    {"CabezaRehusada", "CABEZA", nullptr, nullptr},
    {"MarcaRehusada", "MARCA", nullptr, nullptr},
    {"AntesDelCommit", nullptr, "confirmar", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Casos, VentaFalloCompartidas, ::testing::ValuesIn(kFallos),
                         [](const auto &i) { return std::string(i.param.nombre); });

// ---- a charge that meets other tills waits for them instead of failing ----

// A shared row other tills keep taking and committing while a charge wants it.
struct CasoCola {
    const char *nombre;
    const char *toma;        // the other tills' update of the row
    bool esperaEnServidor;   // the row is waited for inside the server: no retry is counted
};

void PrintTo(const CasoCola &c, std::ostream *os)
{
    *os << c.nombre;
}

class VentaEnCola : public Venta, public ::testing::WithParamInterface<CasoCola>
{
};

TEST_P(VentaEnCola, AChargeWaitsForAsManyTriesAsItsTimeAllows)
{
    const CasoCola &caso = GetParam();
    // One try is all the options allow: a charge that gave up when its tries ran out would fail at
    // the first commit of another till. Its time bound (15 s) is what bounds it.
    const ConflictRetry::Opciones antes = ConflictRetry::OpcionesPorDefecto();
    struct Restaura {
        ConflictRetry::Opciones o;
        ~Restaura() { ConflictRetry::setOpcionesPorDefecto(o); }
    } restaura{antes};
    ConflictRetry::Opciones una = antes;
    una.intentos = 1;
    ConflictRetry::setOpcionesPorDefecto(una);
    conTicketBAI();
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("1XA12"));
    const int codigo = venta->Codigo();

    // The other tills: each takes the row, holds it a moment and commits, one after another, until
    // the charge is done (three seconds at most).
    Connection otra;
    otra.setDatabase(db().database());
    otra.connect();
    std::atomic<bool> tomada{false}, hecho{false};
    std::thread cola([&] {
        QElapsedTimer reloj;
        reloj.start();
        while (!hecho && reloj.elapsed() < 3000) {
            Transaction tx(otra, Transaction::Isolation::ReadCommittedNoWait);
            tx.start();
            try {
                Statement st(otra, &tx);
                st.prepare(QString::fromLatin1(caso.toma));
                st.execute();
            } catch (const std::exception &) {
                tx.rollback();   // the charge has it: it commits soon
                QThread::msleep(5);
                continue;
            }
            tomada = true;
            QThread::msleep(100);
            tx.commit();
            QThread::msleep(2);
        }
    });
    while (!tomada)
        QThread::msleep(5);
    const quint64 reintentos = ConflictRetry::ReintentosDelHilo();
    const QString error = mensaje([&] { venta->Cobrar(cobro(1, 60)); });
    hecho = true;
    cola.join();

    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    if (!caso.esperaEnServidor) {
        EXPECT_GE(ConflictRetry::ReintentosDelHilo() - reintentos, 1u) << "the charge met the other tills";
    }
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
}

const CasoCola kColas[] = {
    {"Serie", "UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'", true},
    {"Cierre", "UPDATE TCIERRE SET ABIERTO = ABIERTO WHERE CODIGO = 10", false},
    // The chain head, locked in the same statement as the number: another workstation issuing
    // records keeps it; the charge waits behind it inside the server and chains to what it left.
    {"Cabeza", "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI", true},
};

INSTANTIATE_TEST_SUITE_P(Casos, VentaEnCola, ::testing::ValuesIn(kColas),
                         [](const auto &i) { return std::string(i.param.nombre); });

// An emitted ticket: no path of the sale renumbers, moves or re-dates it.
struct IntentoEmitido {
    const char *nombre;
    void (*intento)(VentaFixture &, TVentaTicket &, TDM &);
};

void PrintTo(const IntentoEmitido &i, std::ostream *os)
{
    *os << i.nombre;
}

class VentaEmitida : public Venta, public ::testing::WithParamInterface<IntentoEmitido>
{
};

TEST_P(VentaEmitida, NoPathChangesWhatItsRecordStates)
{
    conTicketBAI();
    ticketCon(1);
    const int codigo = venta->Codigo();
    venta->Cobrar(cobro(1, 20));
    const QString antes = comprometido(QStringLiteral("SELECT NUMEROTICKET || '|' || C_SERIE || '|' || C_CIERRE || '|' || "
                                                      "FECHAHORA || '|' || C_CLIENTE || '|' || SUBTOTAL FROM TTICKET "
                                                      "WHERE CODIGO = ?"),
                                       {codigo})
                              .toString();
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    const QString error = mensaje([&] { GetParam().intento(*this, *venta, *dm); });
    EXPECT_FALSE(error.isEmpty()) << GetParam().nombre;
    for (DataSet *d : {static_cast<DataSet *>(&dm->TDtTicket), static_cast<DataSet *>(&dm->TTicket)})
        if (d->isEditing())
            d->cancel();
    if (db().defaultTransaction().inTransaction())
        db().defaultTransaction().rollback();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET || '|' || C_SERIE || '|' || C_CIERRE || '|' || "
                                          "FECHAHORA || '|' || C_CLIENTE || '|' || SUBTOTAL FROM TTICKET WHERE CODIGO = ?"),
                           {codigo})
                  .toString(),
              antes);
}

const IntentoEmitido kIntentosEmitido[] = {
    {"CambiarCaja", [](VentaFixture &, TVentaTicket &v, TDM &) { v.CambiarCaja(2); }},
    {"CobrarOtraVez", [](VentaFixture &f, TVentaTicket &v, TDM &) { v.Cobrar(f.cobroPublico(1, 20)); }},
    {"NumeroCeroYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("NUMEROTICKET")].setAsInteger(0);
         v.Aceptar();
     }},
    {"FechaNuevaYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime().addDays(-3));
         v.Aceptar();
     }},
    {"OtroClienteYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("C_CLIENTE")].setAsInteger(5);
         v.Aceptar();
     }},
    {"OtraLinea", [](VentaFixture &, TVentaTicket &v, TDM &) {
         v.NuevaLinea(QStringLiteral("ART"));
         v.GrabarLineaPendiente();
     }},
    {"SQLRenumera",
     [](VentaFixture &, TVentaTicket &, TDM &dm) {
         dm.connection().executeSql(QStringLiteral("UPDATE TTICKET SET NUMEROTICKET = 0 WHERE IDTBAI IS NOT NULL"));
     }},
    {"SQLMueveDeCierre",
     [](VentaFixture &, TVentaTicket &, TDM &dm) {
         dm.connection().executeSql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 20 WHERE IDTBAI IS NOT NULL"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Intentos, VentaEmitida, ::testing::ValuesIn(kIntentosEmitido),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, DeskClosedMeanwhileByAnotherTillIsRefusedWithNothingNumbered)
{
    ticketCon(1);
    const int codigo = venta->Codigo();
    {
        Connection otra;
        otra.setDatabase(db().database());
        otra.connect();
        otra.executeSql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0 WHERE CODIGO = 10"));
    }
    EXPECT_EQ(mensaje([&] { venta->Cobrar(cobro(1)); }), QStringLiteral("No hay ningun cierre abierto para la caja 1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    EXPECT_TRUE(impreso.isEmpty());
}

TEST_F(Venta, TicketPrinterGetsTheCommittedTicketThenTheDrawerOpens)
{
    TConstantes constantes{QStringLiteral("QV40Zev/")};
    constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
    constantes.setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
    QDir().mkpath(constantes.DirIni());
    QDir().mkpath(constantes.DirDatosUsuario());
    TConstantes::SetGlobal(&constantes);
    auto escribe = [&](const char *nombre, const QByteArray &b) {
        QFile f(constantes.DirIni() + QString::fromLatin1(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    escribe("iTicket.txt", "T <#TTICKETC_SERIE>-<#TTICKETNUMEROTICKET>\r\n");
    escribe("iTicket2.txt", "REGALO <#TTICKETNUMEROTICKET>\r\n");
    escribe("iAperturaCajon.txt", "CAJON\r\n");
    config->PrintPuerto.SetValor(true);
    config->setPrinterPort(tmp.filePath(QStringLiteral("impresora.prn")));
    config->setCajonPort(tmp.filePath(QStringLiteral("cajon.prn")));
    TVentaTicket real(*dm, config.get());   // the program's own printer path
    real.ComprobarFormasPago();
    real.IniciarVenta(QStringLiteral("A"));
    real.NuevaLinea(QStringLiteral("1XA12"));
    TDatosCobro d = real.DatosParaCobro();
    d.formato2 = true;
    real.Cobrar(d);
    auto lee = [&](const char *nombre) {
        QFile f(tmp.filePath(QString::fromLatin1(nombre)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nada>");
    };
    EXPECT_TRUE(lee("impresora.prn").startsWith(QByteArray("\x1Bt\x10", 3) + "REGALO 1")) << lee("impresora.prn").constData();
    EXPECT_EQ(lee("cajon.prn"), QByteArray("CAJON\r\n"));
    TConstantes::SetGlobal(nullptr);
}

// ---- the payment method filed with the ticket ----

struct CasoForma {
    const char *nombre;
    int tipo;       // kind chosen with the charge key
    int elegida;    // method picked in the dialog
    int esperada;   // 0: refused
};

class VentaForma : public Venta, public ::testing::WithParamInterface<CasoForma>
{
};

TEST_P(VentaForma, PickedMethodStaysWhenOfTheChosenKind)
{
    const CasoForma &c = GetParam();
    sql(QStringLiteral("INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, FORMAPAGOTICKET, EFECTIVOTICKET, C_TIPOFORMAPAGOTICKET) "
                       "VALUES (7, 'VISA 2', 1, 0, 2)"));
    ticketCon(1);
    const int codigo = venta->Codigo();
    const QString error = mensaje([&] { venta->Cobrar(cobro(c.tipo, 0, c.elegida)); });
    if (c.esperada == 0) {
        EXPECT_EQ(error, QStringLiteral("No se encuentra la forma de pago"));
        EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    } else {
        EXPECT_EQ(error, QString());
        EXPECT_EQ(comprometido(QStringLiteral("SELECT C_FORMAPAGO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), c.esperada);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, VentaForma,
                         ::testing::Values(CasoForma{"SecondCardKept", 2, 7, 7}, CasoForma{"CashPickedForCardTakesFirstCard", 2, 1, 2},
                                           CasoForma{"CardPickedForCashTakesCash", 1, 7, 1}, CasoForma{"Bizum", 3, 0, 3},
                                           CasoForma{"Voucher", 4, 1, 4}, CasoForma{"UnknownKind", 9, 0, 0}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, PartialPaymentNeedsItsOwnDifferentMethod)
{
    ticketCon(1);
    TDatosCobro d = cobro(1, 10);
    d.pagoParcial = 5;
    EXPECT_EQ(mensaje([&] { venta->Cobrar(d); }), QStringLiteral("Debe selecionar una forma de pago para el pago parcial"));
    d.cFormaPagoParcial = 1;
    EXPECT_EQ(mensaje([&] { venta->Cobrar(d); }), QStringLiteral("Datos incoherentes para la forma de pago parcial"));
    d.cFormaPagoParcial = 2;
    const int codigo = venta->Codigo();
    venta->Cobrar(d);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_FORMAPAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 2);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 5);
    EXPECT_DOUBLE_EQ(venta->UltimoCambio, -4.9);
}

struct CasoFaltan {
    const char *nombre;
    const char *sql;
    const char *texto;
};

class VentaFormasRequeridas : public Venta, public ::testing::WithParamInterface<CasoFaltan>
{
};

TEST_P(VentaFormasRequeridas, MissingKindIsNamed)
{
    sql(QString::fromLatin1(GetParam().sql));
    EXPECT_EQ(mensaje([&] { venta->ComprobarFormasPago(); }), QString::fromUtf8(GetParam().texto));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VentaFormasRequeridas,
    ::testing::Values(
        CasoFaltan{"Cash", "UPDATE TFORMAPAGO SET EFECTIVOTICKET = 0 WHERE CODIGO = 1",
                   "Es necesario tener una forma de pago CONTADO para los ticket"},
        CasoFaltan{"Card", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 2",
                   "Es necesario tener una forma de pago VISA para los ticket"},
        CasoFaltan{"Bizum", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 3",
                   "Es necesario tener una forma de pago BIZUM para los ticket"},
        CasoFaltan{"Voucher", "UPDATE TFORMAPAGO SET C_TIPOFORMAPAGOTICKET = NULL WHERE CODIGO = 4",
                   "Es necesario tener una forma de pago VALE CAMBIO para los ticket"},
        CasoFaltan{"AllThere", "UPDATE TFORMAPAGO SET DESCRIPCION = DESCRIPCION", ""}),
    [](const auto &i) { return std::string(i.param.nombre); });

// ---- the ticket's desk ----

TEST_F(Venta, NewTicketStartsOnTheWorkstationDeskNotTheLowestOpenOne)
{
    config->setDefaultCaja(2);
    venta->IniciarVenta(QStringLiteral("A"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 20);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CLIENTE")].asInteger(), 5);
    EXPECT_EQ(venta->lastcaja, 2);
    venta->Cancelar();
    sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0 WHERE CODIGO = 20"));
    EXPECT_EQ(mensaje([&] { venta->IniciarVenta(QStringLiteral("A")); }), QStringLiteral("No hay ningun cierre abierto para la caja 2"));
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

struct CasoCaja {
    const char *nombre;
    bool conLineas;
    int respuesta;      // 0: no question expected
    int caja;
    const char *error;  // "" none, "<abort>" silent
    int cierre;         // C_CIERRE afterwards
};

class VentaCaja : public Venta, public ::testing::WithParamInterface<CasoCaja>
{
};

TEST_P(VentaCaja, DeskChangeChangesNothingUnlessAllowed)
{
    const CasoCaja &c = GetParam();
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (3, 'CERRADA', 'A')"));
    venta->IniciarVenta(QStringLiteral("A"));
    dm->TTicket[QStringLiteral("C_CLIENTE")].clear();
    if (c.conLineas) {
        venta->NuevaLinea(QStringLiteral("ART"));
        venta->GrabarLineaPendiente();
    }
    if (c.respuesta)
        dialogos->answerBox(c.respuesta, QStringLiteral("Cliente, Agente y Forma de Pago"));
    EXPECT_EQ(mensaje([&] { venta->CambiarCaja(c.caja); }), QString::fromUtf8(c.error));
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), c.cierre);
    const bool cambiada = c.cierre == 20;
    EXPECT_EQ(venta->lastcaja, cambiada ? 2 : 1);
    // The desk's defaults fill only what is empty.
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CLIENTE")].asInteger(), cambiada ? 5 : 0);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, VentaCaja,
                         ::testing::Values(CasoCaja{"NoLinesNoQuestion", false, 0, 2, "", 20},
                                           CasoCaja{"LinesYes", true, TUtilMensajes::Si, 2, "", 20},
                                           CasoCaja{"LinesNoKeepsEverything", true, TUtilMensajes::No, 2, "<abort>", 10},
                                           CasoCaja{"ClosedDeskRefusedBeforeQuestion", true, 0, 3,
                                                    "No hay ningun cierre abierto para la caja 3", 10}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Venta, ReopenedTicketKeepsItsNumberUnlessItsDeskChanges)
{
    ticketCon(1);
    const int codigo = venta->Codigo();
    venta->Cobrar(cobro(1));
    ticketCon(1);
    venta->Cobrar(cobro(1));
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    dialogos->answerBox(TUtilMensajes::Si);
    venta->CambiarCaja(2);
    dialogos->answerBox(TUtilMensajes::Si);
    venta->CambiarCaja(1);
    venta->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    dialogos->answerBox(TUtilMensajes::Si);
    venta->CambiarCaja(2);
    venta->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 3);
}

// ---- what the counter's tables show ----

TEST_F(Venta, LinesShowColourNameAndFirstTariffTicketsTheirFormatsDesksCapitals)
{
    sql(QStringLiteral("UPDATE TARTICULO SET TARIFA1 = 1234.5 WHERE CODIGO = 'ART'"));
    venta->IniciarVenta(QStringLiteral("A"));
    dm->TTicket[QStringLiteral("FECHAHORA")].setValue(QDateTime(QDate(2022, 3, 7), QTime(9, 5, 30)));
    venta->NuevaLinea(QStringLiteral("1XA12"));   // internal code: size S, colour 12
    venta->GrabarLineaPendiente();
    // Not numbered until it is charged or parked.
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].displayText(), QStringLiteral("NUEVO"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("FECHAHORA")].displayText(), QStringLiteral("07/03/22 09:05"));
    ASSERT_TRUE(dm->TDtTicket.locate(QStringLiteral("C_COLOR"), 12));
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("color")].asString(), QStringLiteral("AZUL"));
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("T1")].asFloat(), 1234.5);
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("T1")].displayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].displayText(), QStringLiteral("19,90"));
    venta->Cancelar();

    if (!dm->TCaja.active())
        dm->TCaja.open();
    ASSERT_TRUE(dm->TCaja.locate(QStringLiteral("CODIGO"), 2));
    dm->TCaja.edit();
    dm->TCaja[QStringLiteral("DESCRIPCION")].setText(QStringLiteral("caja de la entrada"));
    dm->TCaja[QStringLiteral("C_SERIE")].setText(QStringLiteral("a"));
    EXPECT_EQ(dm->TCaja[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAJA DE LA ENTRADA"));
    EXPECT_EQ(dm->TCaja[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    dm->TCaja.cancel();
}

// ---- lines ----

TEST_F(Venta, CodesScansAndUnknownCodes)
{
    venta->IniciarVenta(QStringLiteral("A"));
    EXPECT_FALSE(venta->NuevaLinea(QStringLiteral("ART"))) << "an article code leaves the line for its sizes";
    EXPECT_TRUE(dm->TDtTicket.isEditing());
    dm->TDtTicket[QStringLiteral("TB")].setAsFloat(1);
    EXPECT_TRUE(venta->NuevaLinea(QStringLiteral("1XB12"))) << "an internal code posts the line at once";
    venta->Escaneo(QStringLiteral("8400000000017"));
    EXPECT_EQ(mensaje([&] { venta->NuevaLinea(QStringLiteral("NOEXISTE")); }),
              QStringLiteral("No se encuentra el artículo ó código de barras \"NOEXISTE\""));
    EXPECT_FALSE(dm->TDtTicket.isEditing());
    const int codigo = venta->Codigo();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO = 'NOEXISTE'"), {codigo}).toInt(), 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 59.7);
    EXPECT_EQ(mensaje([&] { venta->Escaneo(QStringLiteral("8400000000024")); }).isEmpty(), false);
}

// The article cell takes what its message promises: an article code, an internal code or a bar
// code of the list; a bar code gives its colour and size as a scan does.
TEST_F(Venta, ArticleCellFindsArticleByCodeInternalCodeOrBarCode)
{
    struct Caso {
        const char *tecleado;
        bool lineaCerrada;    // posted at once (an internal or bar code)
        int color;            // colour of the line (0: none)
        const char *talla;    // size field with one unit (nullptr: none yet)
    };
    const Caso casos[] = {
        {"ART", false, 0, nullptr},
        {"1XB12", true, 12, "TB"},
        {"8400000000017", true, 12, "TB"},
        {" 8400000000017 ", true, 12, "TB"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        venta->IniciarVenta(QStringLiteral("A"));
        venta->GrabarCabecera();
        dm->TDtTicket.append();
        EXPECT_EQ(venta->ArticuloEnLinea(QString::fromLatin1(c.tecleado)), c.lineaCerrada);
        if (!c.lineaCerrada) {
            dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
            venta->GrabarLineaPendiente();
        }
        const int codigo = venta->Codigo();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO = 'ART'"), {codigo}).toInt(), 1);
        if (c.talla) {
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT %1 FROM TDETALLETICKET WHERE C_TICKET = ?").arg(QLatin1String(c.talla)),
                                   {codigo}).toDouble(), 1);
            EXPECT_EQ(valor(QStringLiteral("SELECT C_COLOR FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), c.color);
        }
        venta->Cancelar();
    }
    // A code that is none of the three is refused with the promised message and leaves no line.
    venta->IniciarVenta(QStringLiteral("A"));
    venta->GrabarCabecera();
    dm->TDtTicket.append();
    EXPECT_EQ(mensaje([&] { venta->ArticuloEnLinea(QStringLiteral("8400000000099")); }),
              QStringLiteral("No se encuentra el artículo ó código de barras \"8400000000099\""));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {venta->Codigo()}).toInt(), 0);
}

// The empty row waiting for the next code is never stored, whatever posts it: a refresh of the
// lines, the charge, or a post asked for directly.
TEST_F(Venta, EmptyLineIsNeverStored)
{
    using Paso = std::function<void()>;
    const struct {
        const char *nombre;
        Paso paso;
    } casos[] = {
        {"post", [&] { dm->TDtTicket.post(); }},
        {"refresh of the lines", [&] { dm->TDtTicket.refresh(); }},
        {"charge", [&] { venta->Cobrar(cobro(2)); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ticketCon(1);
        const int codigo = venta->Codigo();
        dm->TDtTicket.append();
        dm->TDtTicket[QStringLiteral("CANTIDAD")].setAsFloat(1);   // something typed, no article
        c.paso();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? "
                                       "AND (C_ARTICULO IS NULL OR C_ARTICULO = '')"), {codigo}).toInt(), 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), 1);
        if (venta->Codigo() == codigo)
            venta->Cancelar();
    }
}

TEST_F(Venta, TicketTotalsFollowEveryPostedAndDeletedLine)
{
    venta->IniciarVenta(QStringLiteral("A"));
    const int codigo = venta->Codigo();
    auto comprueba = [&](const char *paso) {
        EXPECT_EQ(dm->TTicket[QStringLiteral("CODIGO")].asInteger(), codigo) << paso;
        for (const char *campo : {"SUBTOTAL", "SUMACANTIDAD"})
            EXPECT_DOUBLE_EQ(dm->TTicket[QString::fromLatin1(campo)].asFloat(),
                             valor(QStringLiteral("SELECT %1 FROM TTICKET WHERE CODIGO = ?").arg(QString::fromLatin1(campo)),
                                   {codigo}).toDouble())
                << paso << " " << campo;
    };
    venta->Escaneo(QStringLiteral("8400000000017"));
    comprueba("first line");
    const double uno = dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat();
    EXPECT_GT(uno, 0);
    // What is typed on the head between scans is stored by the next one, totals and all.
    dm->TTicket.edit();
    dm->TTicket[QStringLiteral("RAZONPENDIENTE")].setValue(QStringLiteral("RECOGE MAÑANA"));
    venta->Escaneo(QStringLiteral("8400000000017"));
    comprueba("second line");
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
    EXPECT_EQ(valor(QStringLiteral("SELECT RAZONPENDIENTE FROM TTICKET WHERE CODIGO = ?"), {codigo}).toString(),
              QStringLiteral("RECOGE MAÑANA"));
    EXPECT_EQ(dm->TTicket[QStringLiteral("RAZONPENDIENTE")].asString(), QStringLiteral("RECOGE MAÑANA"));
    venta->BorrarLinea();
    comprueba("line deleted");
    EXPECT_LT(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
}

// A scan whose line the database refuses leaves neither a line nor a changed total, in the
// database or on screen, and the next scan goes on as usual.
TEST_F(Venta, ScanRefusedByTheDatabaseLeavesNothingBehind)
{
    db().executeSql(QStringLiteral("CREATE EXCEPTION QV_PRUEBA_LINEA 'linea rechazada'"));
    db().executeSql(QStringLiteral("CREATE TRIGGER TRPRUEBALINEA FOR TDETALLETICKET BEFORE INSERT POSITION 50 AS "
                                   "BEGIN IF (NEW.C_COLOR = 13) THEN EXCEPTION QV_PRUEBA_LINEA; END"));
    db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (13, 'ROJO')"));
    db().executeSql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) "
                                   "VALUES ('8400000000031', 'ART', 'B', 13)"));
    venta->IniciarVenta(QStringLiteral("A"));
    const int codigo = venta->Codigo();
    const auto unidades = [&] {
        return valor(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble();
    };
    venta->Escaneo(QStringLiteral("8400000000017"));
    const double uno = dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat();

    EXPECT_TRUE(mensaje([&] { venta->Escaneo(QStringLiteral("8400000000031")); }).contains(QStringLiteral("linea rechazada")));
    EXPECT_DOUBLE_EQ(unidades(), 1);
    EXPECT_FALSE(dm->TDtTicket.isEditing());
    EXPECT_EQ(dm->TDtTicket.recordCount(), 1);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), uno);

    venta->Escaneo(QStringLiteral("8400000000017"));
    EXPECT_DOUBLE_EQ(unidades(), 2);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 2 * uno);
}

struct CasoPvp {
    double precio, final_;
    int descuento;
    double nuevo;
};

TEST(VentaPrecioFinal, WholePercentBelowAndThePriceThatGivesIt)
{
    const CasoPvp casos[] = {{50, 40, 20, 50},       {50, 33.30, 33, 49.7015}, {0, 12.5, 0, 12.5},
                             {19.9, 15, 24, 19.7368}, {50, 0, 100, 50},          {10, 10, 0, 10},
                             {10, 12, -20, 10}};
    for (const CasoPvp &c : casos) {
        int d = -1;
        double p = -1;
        TVentaTicket::CalculaPrecioFinal(c.precio, c.final_, d, p);
        EXPECT_EQ(d, c.descuento) << c.precio << " -> " << c.final_;
        EXPECT_DOUBLE_EQ(p, c.nuevo) << c.precio << " -> " << c.final_;
    }
}

TEST_F(Venta, FinalPriceAndWholeTicketDiscountThroughTheNumberDialog)
{
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("PANT"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    respondeNumero(33.30);
    venta->PrecioFinal();
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("PRECIO")].asFloat(), 49.7015);
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("DESCUENTO")].asFloat(), 33);
    EXPECT_DOUBLE_EQ(dm->TDtTicket[QStringLiteral("SUBTOTAL")].asFloat(), 33.30);

    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(-1);   // a refund line
    respondeNumero(10);
    venta->DescuentoTicket();
    const int codigo = venta->Codigo();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ? AND DESCUENTO = 10"), {codigo}).toInt(), 2);
    // 1 x 49.7015 x 0.9 = 44.73; -1 x 19.9 x 0.9 = -17.91
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 26.82);

    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFrInsertaCantidad"));
    EXPECT_EQ(mensaje([&] { venta->PrecioFinal(); }), QStringLiteral("<abort>"));
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 26.82);
}

// ---- exchange tickets, cancel ----

TEST_F(Venta, ExchangeTicketWithAmountRefusedBeforeChargingAndCancelLeaves)
{
    ticketCon(1, QStringLiteral("C"));
    const int codigo = venta->Codigo();
    EXPECT_EQ(mensaje([&] { venta->Cobrar(cobro(1)); }), QStringLiteral("No se pueden hacer tickets de cambio con importe"));
    EXPECT_TRUE(impreso.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
    const int generador = this->generador(QStringLiteral("GC_TICKET"));
    venta->Cancelar();
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), 0);
    EXPECT_EQ(this->generador(QStringLiteral("GC_TICKET")), generador - 1) << "the unused code is given back";

    // An exchange that evens out is charged like any ticket.
    venta->IniciarVenta(QStringLiteral("C"));
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TA")].setAsFloat(1);
    venta->NuevaLinea(QStringLiteral("ART"));
    dm->TDtTicket[QStringLiteral("TB")].setAsFloat(-1);
    venta->GrabarLineaPendiente();
    const int cambio = venta->Codigo();
    venta->Cobrar(cobro(1));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {cambio}).toInt(), 1);
}

// ---- park and recall ----

TEST_F(Venta, ParkedTicketIsCommittedUnnumberedAndRecalledOntoTheCurrentClosingNumberedAtItsCharge)
{
    ticketCon(2);
    const int parcado = venta->Codigo();
    venta->DejarPendiente(QStringLiteral("señora del abrigo"));
    // Not issued yet: its number is taken when it is charged, in the order of issue.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COALESCE(NUMEROTICKET, 0) FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(), 0);
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {parcado}).isNull());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT RAZONPENDIENTE FROM TTICKET WHERE CODIGO = ?"), {parcado}).toString(),
              QStringLiteral("SEÑORA DEL ABRIGO"));
    sql(QStringLiteral("UPDATE TTICKET SET FECHAHORA = '2020-01-01 10:00:00' WHERE CODIGO = ?"), {parcado});
    db().defaultTransaction().commit();

    // Recalled from a ticket working on the other desk: it takes that closing.
    config->setDefaultCaja(2);
    venta->IniciarVenta(QStringLiteral("A"));
    const int vacio = venta->Codigo();
    venta->lastcaja = 0;   // as a window opened on a ticket without a desk has it
    venta->RecuperarPendiente(parcado);
    EXPECT_EQ(venta->Codigo(), parcado);
    EXPECT_EQ(dm->TTicket[QStringLiteral("C_CIERRE")].asInteger(), 20);
    EXPECT_EQ(venta->lastcaja, 2) << "the desk shown is the one of the ticket's closing";
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {vacio}).toInt(), 0);
    venta->Cobrar(cobro(1));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {parcado}).toInt(), 20);
    EXPECT_GT(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {parcado}).toDateTime(),
              QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
}

TEST_F(Venta, RecallRefusedWithLinesOrWhenTheParkedTicketIsGone)
{
    ticketCon(1);
    const int parcado = venta->Codigo();
    venta->DejarPendiente(QStringLiteral("x"));
    ticketCon(1);
    const int actual = venta->Codigo();
    EXPECT_EQ(mensaje([&] { venta->RecuperarPendiente(parcado); }),
              QStringLiteral("No se puede recuperar un ticket sin terminar o aparcar el actual"));
    EXPECT_EQ(venta->Codigo(), actual);
    venta->Cancelar();

    venta->IniciarVenta(QStringLiteral("A"));
    const int vacio = venta->Codigo();
    {
        Connection otra;
        otra.setDatabase(db().database());
        otra.connect();
        otra.executeSql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 20 WHERE CODIGO = ?"), {parcado});
    }
    EXPECT_EQ(mensaje([&] { venta->RecuperarPendiente(parcado); }), QStringLiteral("No se encuentra el ticket"));
    EXPECT_EQ(venta->Codigo(), vacio) << "the current ticket is left as it was";
}

} // namespace
