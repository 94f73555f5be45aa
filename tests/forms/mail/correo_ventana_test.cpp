// "Imp. Registros Visibles" with mail on, through the print window on a real company database and
// a local SMTP server: each delivery note is written as its PDF, mailed when its customer has an
// address, printed on paper otherwise, and marked for what happened; the incident file tells it.
#include "mail/Abridor.h"
#include "impresos_fixture.h"
#include "SuperUsuario.h"

#include "core/TUtilFechas.h"
#include "core/TUtilFicheros.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/RegistroBrowses.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/printing/RegistroImpresos.h"
#include "forms/printing/TFRImpresosDeForm.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "platform/net/MensajeCorreo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SmtpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

class TFRBrowsePrueba : public QWidget
{
};

using qvtest::Abridor;

class CorreoVentana : public ImpresosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImpresosTest::SetUp());
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("datos"))));
        TUtilFicheros::setUrlOpener(&abridor);
        TLocalConfig::SetGlobal(config.get());
        QDir().mkpath(tmp.filePath(QStringLiteral("smtp")));
        ASSERT_TRUE(servidor.start(tmp.filePath(QStringLiteral("smtp")))) << servidor.error().toStdString();
        config->setMetodoEnvioMail(0);
        config->setSmtpServerName(QStringLiteral("127.0.0.1"));
        config->setSmtpServerPort(servidor.port());
        config->setSmtpUserEmail(QStringLiteral("denda@ejemplo.test"));
    }
    void TearDown() override
    {
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(QLatin1Char('\n')).toStdString();
        TLocalConfig::SetGlobal(nullptr);
        TUtilFicheros::setUrlOpener(nullptr);
        qputenv("XDG_DATA_HOME", oldData);
        ImpresosTest::TearDown();
    }

    // Delivery notes `codigos` of one customer with a document address, the company's settings for
    // their PDF and mail, a card and the company's PDF layout, the lists and print windows
    // registered and the user logged in: what the delivery-note list needs. Returns the PDF folder.
    QString albaranesDesdeLista(const QList<int> &codigos)
    {
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, E_MAIL_DOCUMENTOS) VALUES (9001, 'ZAPATERIA ANE', 'ane@ejemplo.test')"));
        for (int c : codigos)
            sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN, EMITIDO, EMITIDOEMAIL) "
                               "VALUES (?, 'A', 9001, '03/15/2026', 0, 0)"), {c});
        const QString rutaPdf = tmp.filePath(QStringLiteral("albaranes"));
        QDir().mkpath(rutaPdf);
        sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RUTAPDF_ALBARAN = ?, IMPRESOALBARAN = 'AlbaranPDF', "
                           "ASUNTOALBARAN = 'Albarán', CUERPOMENSAGE = 'Adjuntamos su albarán.'"), {rutaPdf});
        for (Table *t : {&dm->TEmpresaEjercicio, &dm->TAlbaran})
            t->active() ? t->refresh() : t->open();
        nuevoImpreso(QStringLiteral("Albaran"), 1, QStringLiteral("FRGestionAlbaranesClientes"),
                     disenoSimple(QStringLiteral("SELECT CODIGO FROM TALBARAN WHERE CODIGO = :CODIGO")), 1, 1, 1);
        nuevoImpreso(QStringLiteral("AlbaranPDF"), 1, QString(),
                     disenoSimple(QStringLiteral("SELECT 'COPIAPDF' AS MARCA FROM TALBARAN WHERE CODIGO = :CODIGO"), QStringLiteral("MARCA")));
        RegistrarBrowses();
        RegistrarImpresos();
        qvtest::EntraComo(*dm);
        return rutaPdf;
    }
    static void quitaRegistros()
    {
        for (const QString &n : RutinasGestion())
            TRegistroVentanas::Quitar(n);
        for (const char *n : {"TTFRBrowseTable", "TFExportarExcel", "TFrEstablecerFiltro", "TFRGestionTallas", "TFRListadosEstadisticos",
                              "TFRParametrosListado", "TFRImpresosDeForm", "TFRImpresosDeForm.Ver"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
    }

    QByteArray oldData;
    Abridor abridor;
    qvtest::SmtpServer servidor;
};

} // namespace

TEST_F(CorreoVentana, CadaAlbaranVaPorCorreoOEnPapelYQuedaMarcado)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, E_MAIL_DOCUMENTOS) VALUES (9001, 'ZAPATERIA ANE', 'ane@ejemplo.test')"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, E_MAIL_DOCUMENTOS) VALUES (9002, 'DENDA BERRIA', NULL)"));
    sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET CUERPOMENSAGE = 'Adjuntamos su albarán.'"));
    for (int c : {8001, 8002, 8003})
        sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN, EMITIDO, EMITIDOEMAIL) "
                           "VALUES (?, 'A', ?, '03/15/2026', 0, 0)"), {c, c == 8002 ? 9002 : 9001});
    Table albaranes(db());
    albaranes.setTableName(QStringLiteral("TALBARAN"));
    albaranes.open();
    albaranes.setFilter(QStringLiteral("CODIGO >= 8001"));
    albaranes.setFiltered(true);
    Table clientes(db());
    clientes.setTableName(QStringLiteral("TCLIENTE"));
    clientes.open();
    nuevoImpreso(QStringLiteral("Albaran"), 1, QStringLiteral("FRALBARANES"),
                 disenoSimple(QStringLiteral("SELECT CODIGO FROM TALBARAN WHERE CODIGO = :CODIGO")), 1, 1, 1);
    // The company's PDF layout, in no window's list.
    nuevoImpreso(QStringLiteral("AlbaranPDF"), 1, QString(),
                 disenoSimple(QStringLiteral("SELECT 'COPIAPDF' AS MARCA FROM TALBARAN WHERE CODIGO = :CODIGO"), QStringLiteral("MARCA")));
    const QString rutaPdf = tmp.filePath(QStringLiteral("albaranes"));
    QDir().mkpath(rutaPdf);
    TOpcionesImpresosForm o(nullptr, &albaranes);
    o.UsarEsteNombreDeFormulario = QStringLiteral("FRALBARANES");
    o.CampoCodigo = albaranes.findField(QStringLiteral("CODIGO"));
    o.CampoEmitido = albaranes.findField(QStringLiteral("EMITIDO"));
    o.CampoEmitidoEMAIL = albaranes.findField(QStringLiteral("EMITIDOEMAIL"));
    o.CampoEMAIL = clientes.findField(QStringLiteral("E_MAIL_DOCUMENTOS"));
    o.CampoEnlaceTablaEMAIL = QStringLiteral("C_CLIENTE");
    o.CampoDesPDF1 = QStringLiteral("FECHAALBARAN");
    o.CampoDesPDF2 = QStringLiteral("CODIGO");
    o.Asunto = QStringLiteral("Albarán");
    o.RutaPDF = rutaPdf;
    o.NombreImpresoPDF = QStringLiteral("AlbaranPDF");
    TFRBrowsePrueba browse;
    dialogos->answerDialog([&](QDialog &d) {
        d.findChild<QAction *>(QStringLiteral("AcMail"))->trigger();
        EXPECT_TRUE(d.findChild<QCheckBox *>(QStringLiteral("CBPdf"))->isChecked());
        d.findChild<QAction *>(QStringLiteral("AcLista"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Va a exportar/imprimir 3 registros"));

    TFRImpresosDeForm::Ver(&browse, &o, false);

    // Files named after the document; the one without address went to paper once.
    for (int c : {8001, 8002, 8003})
        EXPECT_TRUE(QFileInfo::exists(QDir(rutaPdf).filePath(QStringLiteral("03152026_%1.pdf").arg(c)))) << c;
    EXPECT_TRUE(herramienta(QStringLiteral("pdftotext"), {QDir(rutaPdf).filePath(QStringLiteral("03152026_8001.pdf")), QStringLiteral("-")})
                    .contains(QStringLiteral("COPIAPDF")));
    // Paper gets the selected layout, once.
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_EQ(impresos[0].informe, QStringLiteral("Albaran"));
    EXPECT_EQ(impresos[0].copias, 1);
    auto marcas = [&](int c) {
        return QPair<int, int>(valor(QStringLiteral("SELECT EMITIDO FROM TALBARAN WHERE CODIGO = ?"), {c}).toInt(),
                               valor(QStringLiteral("SELECT EMITIDOEMAIL FROM TALBARAN WHERE CODIGO = ?"), {c}).toInt());
    };
    EXPECT_EQ(marcas(8001), qMakePair(0, 1));
    EXPECT_EQ(marcas(8002), qMakePair(1, 0));
    EXPECT_EQ(marcas(8003), qMakePair(0, 1));

    const QList<QByteArray> recibidos = servidor.received();
    ASSERT_EQ(recibidos.size(), 2);
    const MensajeCorreo m = MensajeCorreo::leer(recibidos[0]);
    EXPECT_EQ(m.asunto, QStringLiteral("Albarán-03152026_8001"));
    EXPECT_EQ(m.para, QStringList{QStringLiteral("ane@ejemplo.test")});
    EXPECT_EQ(m.texto, QStringLiteral("Adjuntamos su albarán."));
    EXPECT_EQ(m.adjuntoNombre, QStringLiteral("03152026_8001.pdf"));
    EXPECT_TRUE(m.adjunto.startsWith("%PDF"));

    // The incident file, shown at the end.
    ASSERT_EQ(abridor.urls.size(), 1);
    QFile f(abridor.urls[0].toLocalFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("Envio Mail: 03152026_8001 :: ZAPATERIA ANE\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Impreso documento: 03152026_8002 :: DENDA BERRIA\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Envio Mail: 03152026_8003 :: ZAPATERIA ANE\r\n"))) << texto.toStdString();
}

// From the delivery-note list: its print button opens the print window with the company's document
// settings resolved (PDF folder, PDF layout, subject, the customer's address, the note's flags), so
// the PDF and mail controls show, the mail reaches the customer and the note is marked as mailed.
TEST_F(CorreoVentana, DesdeLaListaDeAlbaranesElPdfSeEnviaYQuedaMarcado)
{
    const QString rutaPdf = albaranesDesdeLista({8001});

    dialogos->answerDialog([&](QDialog &d) {
        auto &b = dynamic_cast<TTFRBrowseQuery &>(d);
        d.show();
        EXPECT_TRUE(b.QDatos->locate(QStringLiteral("CODIGO"), 8001));
        b.AcImprimir->trigger();
        return int(QDialog::Rejected);
    }, QStringLiteral("TTFRBrowseQuery"));
    dialogos->answerDialog([&](QDialog &d) {
        EXPECT_TRUE(d.findChild<QAction *>(QStringLiteral("AcEmitirPDF"))->isVisible());
        EXPECT_FALSE(d.findChild<QCheckBox *>(QStringLiteral("CBEnvioEMAIL"))->isHidden());
        EXPECT_TRUE(static_cast<TFRImpresosDeForm &>(d).Lista().locate(QStringLiteral("MOSTRAR"), QStringLiteral("Albaran")));
        EXPECT_TRUE(d.findChild<QAction *>(QStringLiteral("AcMail"))->isEnabled());
        d.findChild<QAction *>(QStringLiteral("AcMail"))->trigger();
        EXPECT_TRUE(d.findChild<QCheckBox *>(QStringLiteral("CBEnvioEMAIL"))->isChecked());
        d.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    dialogos->answerDialog([&](QDialog &d) {
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("ECorreoDestino"))->text(), QStringLiteral("ane@ejemplo.test"));
        return int(QDialog::Accepted);
    }, QStringLiteral("FrMailImpreso"));

    GestionAlbaranes(nullptr, false);

    EXPECT_TRUE(QFileInfo::exists(QDir(rutaPdf).filePath(QStringLiteral("03152026_8001.pdf"))));
    EXPECT_EQ(valor(QStringLiteral("SELECT EMITIDOEMAIL FROM TALBARAN WHERE CODIGO = 8001")).toInt(), 1);
    EXPECT_TRUE(impresos.isEmpty());   // mailed, not printed on paper
    const QList<QByteArray> recibidos = servidor.received();
    ASSERT_EQ(recibidos.size(), 1);
    const MensajeCorreo m = MensajeCorreo::leer(recibidos[0]);
    EXPECT_EQ(m.asunto, QStringLiteral("Albarán-03152026_8001"));
    EXPECT_EQ(m.para, QStringList{QStringLiteral("ane@ejemplo.test")});
    EXPECT_EQ(m.texto, QStringLiteral("Adjuntamos su albarán."));
    quitaRegistros();
}

// The mail server down: from the delivery-note list, "&Imprimir " and "Imp. Registros Visibles" with
// mail on write each note's PDF, print nothing on paper, mark nothing as mailed, and tell the user
// once per print that the mail is off.
TEST_F(CorreoVentana, ServidorCaidoDejaLosPdfSinPapelYAvisaUnaVez)
{
    const QString rutaPdf = albaranesDesdeLista({8001, 8002});
    servidor.stop();
    const int notas = valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt();
    const QString aviso = QStringLiteral("No se ha podido conectar con el servidor de correo");

    dialogos->answerDialog([&](QDialog &d) {
        auto &b = dynamic_cast<TTFRBrowseQuery &>(d);
        d.show();
        EXPECT_TRUE(b.QDatos->locate(QStringLiteral("CODIGO"), 8001));
        b.AcImprimir->trigger();
        return int(QDialog::Rejected);
    }, QStringLiteral("TTFRBrowseQuery"));
    dialogos->answerDialog([&](QDialog &d) {
        d.findChild<QAction *>(QStringLiteral("AcMail"))->trigger();
        EXPECT_TRUE(d.findChild<QCheckBox *>(QStringLiteral("CBEnvioEMAIL"))->isChecked());
        dialogos->answerBox(MsgBox::IdOk, aviso);
        // The user is told where the PDF that stayed unsent went.
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("PDF guardado en %1").arg(QDir::toNativeSeparators(QDir(rutaPdf).filePath(QStringLiteral("03152026_8001.pdf")))));
        d.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(QFileInfo::exists(QDir(rutaPdf).filePath(QStringLiteral("03152026_8001.pdf"))));
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Va a exportar/imprimir %1 registros").arg(notas));
        dialogos->answerBox(MsgBox::IdOk, aviso);
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("ficheros PDF guardados en"));
        d.findChild<QAction *>(QStringLiteral("AcLista"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));

    GestionAlbaranes(nullptr, false);

    int avisos = 0;
    for (const auto &s : dialogos->shown())
        avisos += s.text.contains(aviso) ? 1 : 0;
    EXPECT_EQ(avisos, 2);   // once for each print, not once per note
    for (int c : {8001, 8002}) {
        EXPECT_TRUE(QFileInfo::exists(QDir(rutaPdf).filePath(QStringLiteral("03152026_%1.pdf").arg(c)))) << c;
        EXPECT_EQ(valor(QStringLiteral("SELECT EMITIDOEMAIL FROM TALBARAN WHERE CODIGO = ?"), {c}).toInt(), 0) << c;
    }
    EXPECT_TRUE(impresos.isEmpty());   // nothing on paper
    quitaRegistros();
}
