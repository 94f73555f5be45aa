// The charge of a sale without a window: one transaction, committed before printing, its record and
// its settings, and what the printer gets after it.
#include "venta_fixture.h"
#include "platform/ini/FirmaFichero.h"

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
// drawer still opens; the next sale prints again. The gift format is chosen for one ticket too: the
// sale after it is proposed and printed with its prices.
TEST_F(Venta, ChargeWithoutPrintingSkipsOnlyThatTicket)
{
    const struct {
        bool imprimir;
        bool regalo;   // ticked in the dialog; otherwise as the dialog proposes it
        QStringList esperado;
    } casos[] = {
        {false, false, {QStringLiteral("iAperturaCajon.txt:0")}},
        {true, false, {QStringLiteral("iTicket.txt:0"), QStringLiteral("iAperturaCajon.txt:0")}},
        {true, true, {QStringLiteral("iTicket2.txt:0"), QStringLiteral("iAperturaCajon.txt:0")}},
        {true, false, {QStringLiteral("iTicket.txt:0"), QStringLiteral("iAperturaCajon.txt:0")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.imprimir).arg(c.regalo).toStdString());
        impreso.clear();
        ticketCon(1);
        const int codigo = venta->Codigo();
        TDatosCobro d = cobro(2);
        EXPECT_FALSE(d.formato2) << "the gift format is proposed for no ticket";
        d.imprimir = c.imprimir;
        if (c.regalo)
            d.formato2 = true;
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

    // Untouched for longer than the times' grain, they are not read again; a change still is (the
    // clock moved on, not waited for).
    FirmaFichero::setAdelantoMs(FirmaFichero::kAsentadaMs + 100);
    ticketCon(1);
    venta->Cobrar(cobro(1, 20));
    // Back to the real clock before a change: written within the same tick, only the bytes tell it.
    FirmaFichero::setAdelantoMs(0);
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

} // namespace
