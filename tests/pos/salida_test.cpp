// Ticket-printer output through the three sinks, byte for byte: a file, a TCP printer port and a
// CUPS raw queue; with the TicketBAI QR after a ticket (the shop's report "QRTBAI" or the printer's
// own QR commands), the cut in raw mode only, and the cash drawer.
#include "CupsdPrivado.h"
#include "tpv_fixture.h"

#include "core/TConstantes.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/print/RawPrinting.h"
#include "pos/TCopiaLegibleTPV.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TSalidaTPV.h"
#include "platform/report/ReportDocument.h"
#include "support/FreePort.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kQrDatos("https://tbai/qr?id=1");

QByteArray qr()
{
    return QByteArray("\x1D(k\x04\x00\x31\x41\x32\x00", 9) + QByteArray("\x1D(k\x03\x00\x31\x43\x05", 8)
           + QByteArray("\x1D(k\x03\x00\x31\x45\x31", 8) + QByteArray("\x1D(k\x17\x00\x31\x50\x30", 8) + kQrDatos
           + QByteArray("\x1D(k\x03\x00\x31\x51\x30", 8);
}

// Reads what one connection sent to a local port.
class PuertoTcp
{
public:
    PuertoTcp() { servidor.listen(QHostAddress::LocalHost, 0); }
    QString nombre() const { return QStringLiteral("socket://127.0.0.1:%1").arg(servidor.serverPort()); }
    QByteArray recibido()
    {
        if (!servidor.hasPendingConnections() && !servidor.waitForNewConnection(3000))
            return "<sin conexión>";
        QTcpSocket *s = servidor.nextPendingConnection();
        QByteArray b = s->readAll();
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(1000))
            b += s->readAll();
        b += s->readAll();
        delete s;
        return b;
    }
    QTcpServer servidor;
};

class SalidaTest : public TpvFixture
{
protected:
    void SetUp() override
    {
        TpvFixture::SetUp();
        if (HasFatalFailure())
            return;
        constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
        constantes.setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
        dirIni = constantes.DirIni();
        QDir().mkpath(dirIni);
        QDir().mkpath(constantes.DirDatosUsuario());
        TConstantes::SetGlobal(&constantes);
        TDM::SetGlobal(dm.get());
        escribe(QStringLiteral("ECP.ini"), "[ECP]\r\nIINICIO=27;64\r\nICORTE=29;86;66;0\r\nICAJON=27;112;0;25;250\r\n");
        escribe(QStringLiteral("iTicket.txt"), "<#IINICIO>T<#TTICKETNUMEROTICKET><#B>\n");
        escribe(QStringLiteral("iCierre.txt"), "C\r\n");
        escribe(QStringLiteral("iCorte.txt"), "<#ICORTE>");
        escribe(QStringLiteral("iAperturaCajon.txt"), "<#ICAJON>");
        // A ticket of a series subject to TicketBAI, already emitted.
        sql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        sql(QStringLiteral("UPDATE TTICKET SET IDTBAI = 'TBAI-1', QRTBAI = ?, STORE_PL = 23, STORE_PH = 0 WHERE CODIGO = 1"),
            {QString::fromLatin1(kQrDatos)});
        situa(1);
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        TDM::SetGlobal(nullptr);
        TConstantes::SetGlobal(nullptr);
        TpvFixture::TearDown();
    }
    void puertos(bool modoPuerto, const QString &impresora, const QString &cajon)
    {
        config->PrintPuerto.SetValor(modoPuerto);
        config->setPrinterPort(impresora);
        config->setCajonPort(cajon);
    }
    static QString error(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ERAWPrintErrorPrinterName &e) {
            return QStringLiteral("nombre: ") + e.message();
        } catch (const ERAWPrintError &e) {
            return QStringLiteral("trabajo: ") + e.message();
        }
        return QString();
    }

    // The database has no report "QRTBAI": each TicketBAI ticket warns and prints the printer's QR.
    void sinInforme(int veces)
    {
        for (int i = 0; i < veces; ++i)
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se encuentra el informe QRTBAI"));
    }

    TConstantes constantes{QStringLiteral("QV40Zev/")};
    // What reaches the ticket printer selects the code page of its text (ESC t 16, CP1252) first
    // and again after the template's reset (ESC @).
    const QByteArray pagina = QByteArray("\x1Bt\x10", 3);
    const QByteArray texto = pagina + QByteArray("\x1B@", 2) + pagina + QByteArray("T7\x1B!\x0A\n", 6);
    const QByteArray corte = QByteArray("\x1DVB\x00", 4);
    const QByteArray ticket = texto + qr();
    const QByteArray cajon = QByteArray("\x1Bp\x00\x19\xFA", 5);
};

TEST_F(SalidaTest, FileSink)
{
    // A port file is the printer's paper: the drawer's command after a ticket follows it, never
    // wipes it out, whether the drawer has a file of its own or shares the printer's.
    struct Caso {
        const char *nombre;
        QString cajon;            // drawer port
        QByteArray enImpresora;   // what the printer's file holds after ticket and drawer
    };
    const Caso casos[] = {
        {"own drawer file", tmp.filePath(QStringLiteral("cajon.prn")), ticket},
        {"drawer on the printer's file", QStringLiteral("LPT1"), ticket + cajon},
    };
    const QString impresora = constantes.DirDatosUsuario() + QStringLiteral("LPT1");   // a bare name lands in the data folder
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(impresora);
        QFile::remove(tmp.filePath(QStringLiteral("cajon.prn")));
        puertos(true, QStringLiteral("LPT1"), c.cajon);
        sinInforme(1);
        TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
        TFRTPVPrint::Imprimir(QStringLiteral("iAperturaCajon.txt"), 1);
        QFile f(impresora);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.enImpresora);
        if (c.cajon != QLatin1String("LPT1")) {
            QFile cf(c.cajon);
            ASSERT_TRUE(cf.open(QIODevice::ReadOnly));
            EXPECT_EQ(cf.readAll(), cajon);
        }
    }
}

// The workbench keeps its engine between printouts: each one still goes to the port the settings
// name at that moment, a change that leaves the settings file the same size included.
TEST_F(SalidaTest, WorkbenchFollowsAChangedPrinterPort)
{
    TFRTPVPrint w(nullptr, dm.get(), config.get(), dirIni, constantes.DirDatosUsuario());
    w.CBImpresos->setCurrentIndex(0);
    for (const char *puerto : {"LPT1", "LPT2"}) {
        SCOPED_TRACE(puerto);
        const QString fichero = constantes.DirDatosUsuario() + QString::fromLatin1(puerto);
        QFile::remove(fichero);
        puertos(true, QString::fromLatin1(puerto), QStringLiteral("cajon.prn"));
        sinInforme(1);
        w.BitBtn2->click();
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), ticket);
    }
}

TEST_F(SalidaTest, TcpPrinterPort)
{
    PuertoTcp impresora, cajonTcp;
    puertos(true, impresora.nombre(), cajonTcp.nombre());
    sinInforme(2);
    TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 2);
    // Each copy expanded and sent again, the ticket first and its QR as a job of its own; no cut
    // in port mode.
    for (int copia = 0; copia < 2; ++copia) {
        EXPECT_EQ(impresora.recibido(), texto);
        EXPECT_EQ(impresora.recibido(), qr());
    }
    TFRTPVPrint::Imprimir(QStringLiteral("iAperturaCajon.txt"), 1);
    EXPECT_EQ(cajonTcp.recibido(), cajon);
    // A closing printed right after the TicketBAI sale carries no QR.
    TFRTPVPrint::Imprimir(QStringLiteral("iCierre.txt"), 1);
    EXPECT_EQ(impresora.recibido(), pagina + QByteArray("C\r\n"));
}

TEST_F(SalidaTest, CupsRawQueue)
{
    CupsdPrivado cups(tmp.filePath(QStringLiteral("cups")));
    if (!cups.activo()) {
        std::cout << "Sin cupsd privado: " << cups.razon().toStdString() << '\n';
        GTEST_SKIP();
    }
    puertos(false, QStringLiteral("TICKETS"), QStringLiteral("TICKETS"));
    sinInforme(1);
    TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
    // Three jobs: the ticket, its QR and, in raw mode, the cut.
    QByteArray salida;
    for (int i = 0; i < 50 && salida.size() < (ticket + corte).size(); ++i)
        salida = cups.salida();
    EXPECT_EQ(salida, ticket + corte);
    cups.vaciar();
    TFRTPVPrint::Imprimir(QStringLiteral("iAperturaCajon.txt"), 1);
    EXPECT_EQ(cups.salida(), cajon);

    EXPECT_EQ(error([] { PrintRAW(QStringLiteral("NOEXISTE"), QStringLiteral("TPV"), "x"); }),
              QStringLiteral("nombre: La impresora \"NOEXISTE\" no está disponible."));
    EXPECT_EQ(error([] { PrintRAW(QString(), QStringLiteral("TPV"), "x"); }),
              QStringLiteral("nombre: No hay ninguna impresora predeterminada."));
}

// A printer port that is a folder (the demo's): each printout is a text file there that a person
// reads (commands gone, "Ñ" as "Ñ", the QR by its text after its ticket), and the folder is told once.
TEST_F(SalidaTest, AFolderPortKeepsEachPrintoutReadableAndSaysWhereOnce)
{
    const QString carpeta = tmp.filePath(QStringLiteral("impresora"));
    QDir().mkpath(carpeta);
    puertos(true, carpeta, tmp.filePath(QStringLiteral("cajon.prn")));
    escribe(QStringLiteral("iTicket.txt"), "<#IINICIO>A\xD1O <#TTICKETNUMEROTICKET><#B>\r\n<#ICORTE>");
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("cada ticket se guarda como texto, para leerlo, en la carpeta ") + carpeta);
    TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
    escribe(QStringLiteral("iVale.txt"), "VALE <#VALEIMPRIMIR>\r\n");
    dm->importeVale = -12.5;
    TFRTPVPrint::Imprimir(QStringLiteral("iVale.txt"), 1);
    const QFileInfoList ficheros = QDir(carpeta).entryInfoList(QDir::Files, QDir::Name);
    ASSERT_EQ(ficheros.size(), 2);
    auto lee = [](const QFileInfo &i) {
        QFile f(i.absoluteFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(ficheros.at(0).fileName().endsWith(QLatin1String("-iTicket.txt"))) << qPrintable(ficheros.at(0).fileName());
    EXPECT_EQ(lee(ficheros.at(0)), QStringLiteral("AÑO 7\n\n\nQR: ") + QString::fromLatin1(kQrDatos) + u'\n');
    EXPECT_EQ(lee(ficheros.at(1)), QStringLiteral("VALE 12,50\n"));
    // The drawer's codes still go to their own port.
    TFRTPVPrint::Imprimir(QStringLiteral("iAperturaCajon.txt"), 1);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(dialogos->pending(), 0);
}

// A raw stream read as the printer reads it: modes, resets, feeds, cuts, images and bar codes are no
// text; a stored QR is named by its text.
TEST(CopiaLegibleTPV, ReadsAStreamAsThePrinterWould)
{
#define CRUDO(s) QByteArray(s, sizeof(s) - 1)
    const struct {
        QByteArray crudo;
        QString texto;
    } casos[] = {
        {CRUDO("\x1Bt\x10\x1B@\x1B" "a\x01" "DENDA\r\n\x1B" "E\x01" "\xD1\x1B" "E\x00"), QStringLiteral("DENDA\n\u00D1")},
        {CRUDO("A\x1B" "d\x02" "B\x1DVB\x00" "C"), QStringLiteral("A\n\nB\nC")},
        {CRUDO("\x1Dv0\x00\x01\x00\x02\x00\xFF\x00" "X"), QStringLiteral("[imagen]\nX")},
        {CRUDO("\x1D(k\x06\x00" "1P0abc" "Z"), QStringLiteral("\nQR: abc\nZ")},
        {CRUDO("\x1Bp\x00\x19\xFA" "ok\x07"), QStringLiteral("ok")},
    };
#undef CRUDO
    for (const auto &c : casos)
        EXPECT_EQ(TCopiaLegibleTPV::Texto(c.crudo), c.texto) << c.crudo.toHex().constData();
}

TEST_F(SalidaTest, PortsThatNameNothingOrFail)
{
    const int libre = qvtest::freePort();
    struct Caso {
        QString puerto;
        QString esperado;
    };
    const QList<Caso> casos = {
        {QStringLiteral("socket://127.0.0.1:%1").arg(libre), QStringLiteral("nombre: La impresora \"socket://127.0.0.1:%1\" no está disponible.").arg(libre)},
        {QStringLiteral("socket://"), QStringLiteral("nombre: La impresora \"socket://\" no está disponible.")},
        {QStringLiteral("/no/existe/LPT1"), QStringLiteral("nombre: La impresora \"/no/existe/LPT1\" no está disponible.")},
        {QString(), QStringLiteral("nombre: La impresora \"\" no está disponible.")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.puerto.toStdString());
        EXPECT_EQ(error([&] { PrintPuertoRAW(c.puerto, QStringLiteral("TPV"), "x", dirDatos, 2000); }), c.esperado);
    }

    // A printer that takes the connection and then reads nothing: the job times out.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t l = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &l);
    ::listen(fd, 1);
    const QString mudo = QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(a.sin_port));
    EXPECT_EQ(error([&] { PrintPuertoRAW(mudo, QStringLiteral("TPV"), QByteArray(64 << 20, 'x'), dirDatos, 300); }),
              QStringLiteral("trabajo: Error al imprimir el documento \"TPV\"."));
    ::close(fd);

    // A printer that hangs up in the middle of the job.
    const int fd2 = ::socket(AF_INET, SOCK_STREAM, 0);
    a.sin_port = 0;
    ASSERT_EQ(::bind(fd2, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    l = sizeof a;
    ::getsockname(fd2, reinterpret_cast<sockaddr *>(&a), &l);
    ::listen(fd2, 1);
    std::thread cuelga([fd2] {
        const int c = ::accept(fd2, nullptr, nullptr);
        char b[4096];
        ::recv(c, b, sizeof b, 0);
        linger lg{1, 0};   // reset, as a printer switched off
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        ::close(c);
    });
    const QString corta = QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(a.sin_port));
    EXPECT_EQ(error([&] { PrintPuertoRAW(corta, QStringLiteral("TPV"), QByteArray(64 << 20, 'x'), dirDatos, 3000); }),
              QStringLiteral("trabajo: Error al imprimir el documento \"TPV\"."));
    cuelga.join();
    ::close(fd2);
}

TEST_F(SalidaTest, SampleTicketPrintsItsOwnCustomerAndTheIdentifier)
{
    // The sample the shop starts from, as shipped.
    QFile muestra(qvtest::sourceDir() + QStringLiteral("/resources/templates/iTicket.txt"));
    ASSERT_TRUE(muestra.open(QIODevice::ReadOnly)) << qPrintable(muestra.fileName());
    escribe(QStringLiteral("iTicket.txt"), muestra.readAll());
    escribe(QStringLiteral("iCorte.txt"), "");
    puertos(true, QStringLiteral("LPT1"), QStringLiteral("LPT1"));
    sinInforme(1);
    // The customer table stands on another customer than the ticket's.
    ASSERT_TRUE(dm->TCliente.locate(QStringLiteral("CODIGO"), 2));
    TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
    QFile f(constantes.DirDatosUsuario() + QStringLiteral("LPT1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray salida = f.readAll();
    EXPECT_TRUE(salida.contains("Cliente: CLIENTE UNO")) << salida.toStdString();
    EXPECT_FALSE(salida.contains("Cliente: DOS")) << salida.toStdString();
    EXPECT_TRUE(salida.contains("TBAI-1")) << salida.toStdString();
    EXPECT_FALSE(salida.contains("<??#")) << salida.toStdString();
}

TEST_F(SalidaTest, QrFailureIsAWarningAndTheTicketStillPrints)
{
    // Raw mode with no cut template: the QR goes out, the missing cut is the warning, the
    // ticket has gone already.
    QFile::remove(dirIni + QStringLiteral("iCorte.txt"));
    config->PrintPuerto.SetValor(false);
    QList<QByteArray> enviados;
    TSalidaTPV salida(dm.get(), config.get(), dirIni, dirDatos);
    salida.Cargar(QStringLiteral("iTicket.txt"));
    salida.setEnvio([&](const QString &, const QByteArray &b) { enviados << b; });
    sinInforme(1);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se pudo imprimir el código QR TicketBAI"));
    salida.EnviarImpresora(1);
    EXPECT_EQ(enviados, (QList<QByteArray>{texto, qr()}));

    puertos(true, QStringLiteral("LPT1"), QStringLiteral("LPT1"));
    QFile f(constantes.DirDatosUsuario() + QStringLiteral("LPT1"));

    // A series not subject to TicketBAI prints no QR; the named ticket decides, not the current one.
    sql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 0 WHERE CODIGO = 'A'"));
    escribe(QStringLiteral("iCorte.txt"), "<#ICORTE>");
    f.close();
    QFile::remove(f.fileName());
    TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1, 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), texto);
    EXPECT_THROW(TFRTPVPrint::Imprimir(QStringLiteral("iVale.txt"), 1), std::exception);   // no such template
}

} // namespace

namespace {

// The image a run of raster commands (GS v 0) prints, strips stacked as the printer feeds them.
QImage imagenRaster(const QByteArray &b)
{
    QList<QImage> tiras;
    int ancho = 0, alto = 0;
    for (qsizetype i = 0; i + 8 <= b.size();) {
        if (b.mid(i, 4) != QByteArray("\x1Dv0\x00", 4))
            return {};
        const int x = uchar(b[i + 4]) + 256 * uchar(b[i + 5]), y = uchar(b[i + 6]) + 256 * uchar(b[i + 7]);
        i += 8;
        if (i + qsizetype(x) * y > b.size())
            return {};
        QImage tira(x * 8, y, QImage::Format_Grayscale8);
        for (int f = 0; f < y; ++f)
            for (int c = 0; c < x * 8; ++c)
                tira.scanLine(f)[c] = (uchar(b[i + f * x + c / 8]) & (0x80 >> (c % 8))) ? 0 : 255;
        i += qsizetype(x) * y;
        tiras << tira;
        ancho = qMax(ancho, x * 8);
        alto += y;
    }
    QImage img(ancho, alto, QImage::Format_Grayscale8);
    img.fill(255);
    int y = 0;
    for (const QImage &t : tiras) {
        for (int f = 0; f < t.height(); ++f)
            memcpy(img.scanLine(y + f), t.constScanLine(f), size_t(t.width()));
        y += t.height();
    }
    return img;
}

} // namespace

TEST_F(SalidaTest, QrThroughTheShopsStoredReportOrThePrintersOwnCommands)
{
    QFile demo(qvtest::sourceDir() + QStringLiteral("/resources/schema/demo/qrtbai.qvr"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray layout = demo.readAll();
    QByteArray roto = layout;
    roto.replace("SELECT CODIGO, IDTBAI, QRTBAI FROM TTICKET", "SELECT CODIGO, IDTBAI, QRTBAI FROM TNOEXISTE");
    ASSERT_NE(roto, layout);
    struct Caso {
        const char *nombre;
        QByteArray informe;   // REPORTDATA of "QRTBAI"; empty: no such row
        QString aviso;        // expected warning; empty: none
    };
    const Caso casos[] = {
        {"stored report", layout, QString()},
        {"no stored report", QByteArray(), QStringLiteral("No se encuentra el informe QRTBAI")},
        {"stored report that fails", roto, QStringLiteral("No se pudo imprimir el informe QRTBAI")},
    };
    const QString impresora = constantes.DirDatosUsuario() + QStringLiteral("LPT1");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sql(QStringLiteral("DELETE FROM REPORTS WHERE REPORTNAME = 'QRTBAI'"));
        if (!c.informe.isEmpty())
            sql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, REPORTDATA, ORDEN, PERFIL, PRINCIPAL, PORDEFECTO, COPIAS, FASTREPORT) "
                               "VALUES (9901, 'QRTBAI', ?, 0, 0, 0, 0, 1, 2)"),
                {c.informe});
        if (!c.aviso.isEmpty())
            dialogos->answerBox(MsgBox::IdOk, c.aviso);
        puertos(true, QStringLiteral("LPT1"), QStringLiteral("LPT1"));
        QFile::remove(impresora);
        TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
        EXPECT_EQ(dialogos->pending(), 0);
        QFile f(impresora);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray salida = f.readAll();
        ASSERT_TRUE(salida.startsWith(texto));
        if (!c.aviso.isEmpty()) {
            EXPECT_EQ(salida.mid(texto.size()), qr());
            continue;
        }
        // The report's page as raster commands on the port, the QR readable from it.
        const QImage img = imagenRaster(salida.mid(texto.size()));
        ASSERT_FALSE(img.isNull());
        const QString png = tmp.filePath(QStringLiteral("qrtbai.png"));
        ASSERT_TRUE(img.save(png));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
        ASSERT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(zbar.readAllStandardOutput().trimmed(), kQrDatos);
    }

    // Raw mode: the report goes to the spooler (the default printer when no queue has the port's
    // name), the cut template after it; the QR commands are not sent.
    sql(QStringLiteral("DELETE FROM REPORTS WHERE REPORTNAME = 'QRTBAI'"));
    sql(QStringLiteral("INSERT INTO REPORTS (CODIGO, REPORTNAME, REPORTDATA, ORDEN, PERFIL, PRINCIPAL, PORDEFECTO, COPIAS, FASTREPORT) "
                       "VALUES (9902, 'QRTBAI', ?, 0, 0, 0, 0, 1, 2)"),
        {layout});
    auto &hook = TServicioImpresion::SalidaImpresora();
    const auto anterior = hook;
    QStringList impresoras;
    int paginas = 0;
    hook = [&](const report::Document &doc, const QString &nombre, int) {
        impresoras << nombre;
        paginas += doc.pageCount();
    };
    config->PrintPuerto.SetValor(false);
    config->setPrinterPort(QStringLiteral("NOEXISTE-TICKETS"));
    QList<QByteArray> enviados;
    TSalidaTPV salida(dm.get(), config.get(), dirIni, dirDatos);
    salida.Cargar(QStringLiteral("iTicket.txt"));
    salida.setEnvio([&](const QString &, const QByteArray &b) { enviados << b; });
    salida.EnviarImpresora(1);
    hook = anterior;
    EXPECT_EQ(enviados, (QList<QByteArray>{texto, corte}));
    EXPECT_EQ(impresoras, QStringList{QString()});
    EXPECT_EQ(paginas, 1);
}
