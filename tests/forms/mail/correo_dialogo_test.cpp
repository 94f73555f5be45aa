// The mail dialog and the contacts window, offscreen, driven through the dialog seam; contacts
// read from the customers and suppliers of a real company database.
#include "FormsFixture.h"
#include "SuperUsuario.h"
#include "core/EUtilError.h"
#include "core/IUrlOpener.h"
#include "core/TUtilFicheros.h"
#include "data/TRegistroVentanas.h"
#include "forms/mail/RegistroCorreo.h"
#include "forms/mail/TFrContactosOutlook.h"
#include "forms/mail/TFrMailImpreso.h"
#include "forms/mail/TUtilMail.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SilentAbort.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QWidget>

namespace {

template <typename T>
T *hijo(QWidget &w, const char *nombre)
{
    T *c = w.findChild<T *>(QLatin1String(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

class CorreoDialogo : public FormsDbTest
{
protected:
    void SetUp() override
    {
        FormsDbTest::SetUp();
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("datos"))));
        // No server is reached in these tests: the preview step comes after the connection check,
        // so the method is the desktop composer (no connection) unless a test says otherwise.
        config->setSmtpUserEmail(QStringLiteral("tienda@ejemplo.test"));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldData);
        FormsDbTest::TearDown();
    }
    QByteArray oldData;
};

TEST_F(CorreoDialogo, CancelarDejaLoEscritoYBorrarElAdjuntoNoLoQuita)
{
    TUtilMail m(config.get());
    m.destinatario = QStringLiteral("viejo@ejemplo.test");
    m.asunto = QStringLiteral("Pedido");
    m.cuerpo = {QStringLiteral("Linea 1")};
    m.adjunto = QStringLiteral("/tmp/pedido.pdf");
    m.mostrarRutaFormularioMail = true;
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_TRUE(hijo<QWidget>(d, "PAdjuntar")->isVisibleTo(&d));
        EXPECT_EQ(hijo<QLineEdit>(d, "FNAdjunto")->text(), QStringLiteral("/tmp/pedido.pdf"));
        hijo<QLineEdit>(d, "ECorreoDestino")->setText(QStringLiteral("nuevo@ejemplo.test"));
        hijo<QLineEdit>(d, "EAsunto")->setText(QStringLiteral("Pedido 7"));
        hijo<QPlainTextEdit>(d, "MCuerpoMSG")->setPlainText(QStringLiteral("Hola\nAdios"));
        hijo<QLineEdit>(d, "FNAdjunto")->clear();
        return int(QDialog::Rejected);
    }, QStringLiteral("FrMailImpreso"));
    EXPECT_FALSE(m.EditarMail());
    EXPECT_EQ(m.destinatario, QStringLiteral("nuevo@ejemplo.test"));
    EXPECT_EQ(m.asunto, QStringLiteral("Pedido 7"));
    EXPECT_EQ(m.cuerpo, (QStringList{QStringLiteral("Hola"), QStringLiteral("Adios")}));
    EXPECT_EQ(m.adjunto, QStringLiteral("/tmp/pedido.pdf"));
}

TEST_F(CorreoDialogo, DireccionIncorrectaEnElDialogoNoSeEnvia)
{
    config->setMetodoEnvioMail(0);
    config->setSmtpServerName(QStringLiteral("127.0.0.1"));
    TUtilMail m(config.get());
    dialogos->answerDialog([](QDialog &d) {
        hijo<QLineEdit>(d, "ECorreoDestino")->setText(QStringLiteral("esto no"));
        return int(QDialog::Accepted);
    });
    EXPECT_THROW(m.EditarMail(), EUtilError);
    // Cancelling the preview stops the caller's whole action.
    config->setMetodoEnvioMail(4);
    TUtilMail n(config.get());
    n.destinatario = QStringLiteral("a@ejemplo.test");
    EXPECT_FALSE(n.EnviarMail(TVerCorreo::VistaPrevia));
}

TEST_F(CorreoDialogo, AyudasHTMLSoloConElProgramaDeCorreo)
{
    for (int metodo : {0, 1, 2}) {
        SCOPED_TRACE(metodo);
        TFrMailImpreso d(nullptr, metodo);
        d.Cargar(QString(), QString(), {QStringLiteral("Hola mundo")}, QString(), false);
        d.show();
        auto *memo = hijo<QPlainTextEdit>(d, "MCuerpoMSG");
        QTextCursor c = memo->textCursor();
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);   // "Hola" selected
        memo->setTextCursor(c);
        // "P" writes a paragraph only where the body is HTML (Outlook); elsewhere the body is plain text.
        hijo<QPushButton>(d, "BParrafo")->click();
        EXPECT_EQ(memo->toPlainText(), metodo == 1 ? QStringLiteral("Hola<p></p> mundo") : QStringLiteral("Hola mundo"));
        if (metodo == 1) {
            EXPECT_EQ(memo->textCursor().position(), 11);
            EXPECT_TRUE(d.FIgnoreIt);
        }
        memo->moveCursor(QTextCursor::End);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(memo, &enter);
        EXPECT_EQ(memo->toPlainText().contains(QStringLiteral("<br>")), metodo == 1) << memo->toPlainText().toStdString();
    }
}

TEST_F(CorreoDialogo, VistaPreviaPintaElHTML)
{
    TFrMailImpreso d(nullptr, 0);
    d.Cargar(QString(), QString(), {QStringLiteral("<b>Factura</b> adjunta")}, QString(), false);
    d.show();
    hijo<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
    auto *vista = hijo<QTextBrowser>(d, "WBVistaPrevia");
    EXPECT_EQ(vista->toPlainText(), QStringLiteral("Factura adjunta"));
    EXPECT_TRUE(QFileInfo::exists(TUtilFicheros::GetQV40TempDir() + QStringLiteral("tmp.html")));
}

TEST_F(CorreoDialogo, ContactosDeClientesYProveedoresConBusqueda)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TITULAR, TELEFONO, E_MAIL_DOCUMENTOS) VALUES (?, ?, ?, ?, ?)"),
        {9001, QStringLiteral("Calzados Bidasoa"), QStringLiteral("Miren"), QStringLiteral("943000111"), QStringLiteral("miren@bidasoa.test")});
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, E_MAIL_DOCUMENTOS) VALUES (?, ?, ?)"),
        {9002, QStringLiteral("Sin correo"), QString()});
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, TELEFONO, E_MAIL_DOCUMENTOS) VALUES (?, ?, ?, ?)"),
        {9003, QStringLiteral("Hormas Araba"), QStringLiteral("945222333"), QStringLiteral("pedidos@araba.test")});

    TFrMailImpreso mail(nullptr, 0);
    mail.Cargar(QStringLiteral("antes@ejemplo.test"), QString(), {}, QString(), false);
    dialogos->answerDialog([](QDialog &d) {
        auto &c = static_cast<TFrContactosOutlook &>(d);
        QStringList mails;
        for (c.CDSMail().first(); !c.CDSMail().eof(); c.CDSMail().next())
            mails << c.CDSMail().fieldValue(QStringLiteral("MAIL")).toString();
        EXPECT_TRUE(mails.contains(QStringLiteral("miren@bidasoa.test")));
        EXPECT_TRUE(mails.contains(QStringLiteral("pedidos@araba.test")));
        EXPECT_FALSE(mails.contains(QString()));
        // Phone search uses the phone column, prefix and any case.
        hijo<QComboBox>(d, "RGCampo")->setCurrentIndex(3);
        hijo<QLineEdit>(d, "EBuscar")->setText(QStringLiteral("945"));
        c.Buscar();
        EXPECT_EQ(c.CDSMail().fieldValue(QStringLiteral("EMPRESA")).toString(), QStringLiteral("Hormas Araba"));
        hijo<QComboBox>(d, "RGCampo")->setCurrentIndex(0);
        hijo<QLineEdit>(d, "EBuscar")->setText(QStringLiteral("MIR"));
        c.Buscar();
        EXPECT_EQ(c.CDSMail().fieldValue(QStringLiteral("MAIL")).toString(), QStringLiteral("miren@bidasoa.test"));
        hijo<QLineEdit>(d, "EContacto")->setText(c.CDSMail().fieldValue(QStringLiteral("MAIL")).toString());
        return int(QDialog::Accepted);
    }, QStringLiteral("FrContactosOutlook"));
    mail.Contactos();
    QString destino, asunto, adjunto;
    QStringList cuerpo;
    mail.Recoger(destino, asunto, cuerpo, adjunto);
    EXPECT_EQ(destino, QStringLiteral("miren@bidasoa.test"));

    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); });
    mail.Contactos();
    mail.Recoger(destino, asunto, cuerpo, adjunto);
    EXPECT_EQ(destino, QStringLiteral("miren@bidasoa.test"));
}

TEST(CorreoContactosFichero, VCardYCSV)
{
    const TListaContactos v = TFrContactosOutlook::LeerVCard(QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ane Etxeberria\r\nORG:Txiki;Tienda\r\nEMAIL;TYPE=work:ane@txiki.te\r\n st\r\n"
        "TEL;TYPE=cell:600111222\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Sin correo\r\nEND:VCARD\r\n"));
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].Nombre, QStringLiteral("Ane Etxeberria"));
    EXPECT_EQ(v[0].Empresa, QStringLiteral("Txiki"));
    EXPECT_EQ(v[0].correoelectronico, QStringLiteral("ane@txiki.test"));
    EXPECT_EQ(v[0].telefono, QStringLiteral("600111222"));

    const TListaContactos c = TFrContactosOutlook::LeerCSV(QStringLiteral(
        "Nombre;Empresa;Correo electrónico;Teléfono\n\"Gómez; Luis\";Botas SA;luis@botas.test;944\nX;;;\n"));
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].Nombre, QStringLiteral("Gómez; Luis"));
    EXPECT_EQ(c[0].Empresa, QStringLiteral("Botas SA"));
    EXPECT_EQ(c[0].correoelectronico, QStringLiteral("luis@botas.test"));
    EXPECT_EQ(c[0].telefono, QStringLiteral("944"));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.csv")));
    f.open(QIODevice::WriteOnly);
    f.write("esto no tiene cabecera\nni nada\n");
    f.close();
    EXPECT_THROW(TFrContactosOutlook::LeerContactosFichero(f.fileName()), EUtilError);
    EXPECT_THROW(TFrContactosOutlook::LeerContactosFichero(dir.filePath(QStringLiteral("no.vcf"))), EUtilError);

    // Rows without address are not listed.
    TFrContactosOutlook w(nullptr);
    w.Anadir(v);
    EXPECT_EQ(w.CDSMail().recordCount(), 1);
}

// A contacts file opened from the contacts window ("Fichero") is taken whole or refused whole: the
// refusal names the row, and the list keeps only what it had.
TEST_F(CorreoDialogo, UnFicheroDeContactosConUnaDireccionMalaSeRechazaEntero)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TITULAR, E_MAIL_DOCUMENTOS) VALUES (?, ?, ?, ?)"),
        {9001, QStringLiteral("Calzados Bidasoa"), QStringLiteral("Miren"), QStringLiteral("miren@bidasoa.test")});
    const QString fichero = tmp.filePath(QStringLiteral("contactos.csv"));
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Nombre;Correo\r\nAna;ana@garcia.test\r\nLuis;\"Luis\" <luis@botas.test>\r\n");
    f.close();

    TFrMailImpreso mail(nullptr, 0);
    mail.Cargar(QStringLiteral("antes@ejemplo.test"), QString(), {}, QString(), false);
    int antes = -1, despues = -1;
    dialogos->answerDialog([&](QDialog &d) {
        auto &c = static_cast<TFrContactosOutlook &>(d);
        antes = c.CDSMail().recordCount();
        dialogos->answerDialog([&](QDialog &elegir) {
            static_cast<QFileDialog &>(elegir).selectFile(fichero);
            return int(QDialog::Accepted);
        }, QStringLiteral("ODContactos"));
        dialogos->answerBox(QMessageBox::Ok, QStringLiteral("La fila 3 del fichero de contactos tiene una dirección de correo no válida"));
        hijo<QPushButton>(d, "BFichero")->click();
        despues = c.CDSMail().recordCount();
        return int(QDialog::Rejected);
    }, QStringLiteral("FrContactosOutlook"));
    mail.findChild<QAction *>(QStringLiteral("AcContactos"))->trigger();
    EXPECT_GT(antes, 0);
    EXPECT_EQ(despues, antes);
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join('|').toStdString();
}

// A contacts file without a single address (cards without EMAIL, a CSV whose mail column is empty)
// would list nothing: the window says so, and the list keeps what it had.
TEST_F(CorreoDialogo, UnFicheroDeContactosSinNingunaDireccionLoDice)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TITULAR, E_MAIL_DOCUMENTOS) VALUES (?, ?, ?, ?)"),
        {9001, QStringLiteral("Calzados Bidasoa"), QStringLiteral("Miren"), QStringLiteral("miren@bidasoa.test")});
    const struct {
        const char *nombre;
        QByteArray bytes;
    } casos[] = {
        {"contactos.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nTEL:943000000\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Luis\r\nEND:VCARD\r\n"},
        {"contactos.csv", "Nombre;Correo;Telefono\r\nAna;;943000000\r\nLuis;;\r\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString fichero = tmp.filePath(QString::fromLatin1(c.nombre));
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TFrMailImpreso mail(nullptr, 0);
        mail.Cargar(QStringLiteral("antes@ejemplo.test"), QString(), {}, QString(), false);
        int antes = -1, despues = -1;
        dialogos->answerDialog([&](QDialog &d) {
            auto &w = static_cast<TFrContactosOutlook &>(d);
            antes = w.CDSMail().recordCount();
            dialogos->answerDialog([&](QDialog &elegir) {
                static_cast<QFileDialog &>(elegir).selectFile(fichero);
                return int(QDialog::Accepted);
            }, QStringLiteral("ODContactos"));
            dialogos->answerBox(QMessageBox::Ok, QStringLiteral("no tiene ningún contacto con dirección de correo"));
            hijo<QPushButton>(d, "BFichero")->click();
            despues = w.CDSMail().recordCount();
            return int(QDialog::Rejected);
        }, QStringLiteral("FrContactosOutlook"));
        mail.findChild<QAction *>(QStringLiteral("AcContactos"))->trigger();
        EXPECT_GT(antes, 0);
        EXPECT_EQ(despues, antes);
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join('|').toStdString();
    }
}

TEST_F(CorreoDialogo, VentanasRegistradasSeAbren)
{
    RegistrarCorreo();
    qvtest::EntraComo(*dm);
    for (const char *n : {"TFrMailImpreso", "TFrContactosOutlook"}) {
        auto w = TRegistroVentanas::CrearVentana(QLatin1String(n), nullptr);
        ASSERT_TRUE(w);
        w->show();
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(TRegistroVentanas::Disponible(QStringLiteral("EnviarMail")));
}

} // namespace

// A CSV address book is read from the file in pieces: wherever a piece ends (between the two
// quotes of a doubled quote, inside a quoted line end, between "\r" and "\n"), every row reads the
// same. In UTF-16 the pieces are of a fixed size, so the row is moved across a piece's end.
TEST(CorreoContactosFichero, ACsvRowReadsTheSameWhereverAPieceOfTheFileEnds)
{
    QTemporaryDir dir;
    const QString cabecera = QStringLiteral("Nombre;Correo\r\n");
    const QString relleno = QStringLiteral("Relleno;r@x.test\r\n");
    const QString fila = QStringLiteral("\"Ana \"\"la\"\"\r\nG\u00f3mez\";ana@x.test\r\n");
    const qsizetype trozo = 32 * 1024;   // characters of UTF-16 in a piece the reader takes
    for (qsizetype antes = 0; antes <= fila.size() + 1; ++antes) {
        SCOPED_TRACE(antes);
        // The row starts `antes` characters before the first piece ends.
        QString texto = cabecera;
        int rellenos = 0;
        while (texto.size() + 2 * relleno.size() < trozo - antes) {
            texto += relleno;
            ++rellenos;
        }
        const qsizetype resto = trozo - antes - texto.size() - QStringLiteral("R;r@x.test\r\n").size();
        texto += QStringLiteral("R") + QString(resto, u'x') + QStringLiteral(";r@x.test\r\n");
        ASSERT_EQ(texto.size(), trozo - antes);
        texto += fila + QStringLiteral("Fin;fin@x.test");
        QByteArray bytes("\xFF\xFE");
        for (QChar c : std::as_const(texto))
            bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
        QFile f(dir.filePath(QStringLiteral("c.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const TListaContactos l = TFrContactosOutlook::LeerContactosFichero(f.fileName());
        ASSERT_EQ(l.size(), rellenos + 3);
        EXPECT_EQ(l[rellenos + 1].Nombre, QStringLiteral("Ana \"la\"\r\nG\u00f3mez"));
        EXPECT_EQ(l[rellenos + 1].correoelectronico, QStringLiteral("ana@x.test"));
        EXPECT_EQ(l.last().Nombre, QStringLiteral("Fin"));
        EXPECT_EQ(l.last().correoelectronico, QStringLiteral("fin@x.test"));
    }
}

// A file is UTF-8 only when all of it is: one row in the Windows code page, however far down,
// decodes every row so; a file that is all UTF-8 keeps its accents.
TEST(CorreoContactosFichero, TheWholeCsvFileIsReadInOneCharacterSet)
{
    QTemporaryDir dir;
    const struct {
        const char *label;
        QByteArray bytes;
        const char *primero, *segundo;
    } casos[] = {
        {"all UTF-8", "Nombre;Correo\nGarc\xC3\xAD" "a;g@x.test\nPe\xC3\xB1" "a;p@x.test\n", "García", "Peña"},
        {"the Windows code page in the last row", "Nombre;Correo\nGarc\xC3\xAD" "a;g@x.test\nPe\xF1" "a;p@x.test\n", "GarcÃ\u00ad" "a",
         "Peña"},
        {"UTF-8 with its mark, no line end at the end", "\xEF\xBB\xBFNombre,Correo\nGarc\xC3\xAD" "a,g@x.test\nPe\xC3\xB1" "a,p@x.test",
         "García", "Peña"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        QFile f(dir.filePath(QStringLiteral("c.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const TListaContactos l = TFrContactosOutlook::LeerContactosFichero(f.fileName());
        ASSERT_EQ(l.size(), 2);
        EXPECT_EQ(l[0].Nombre, QString::fromUtf8(c.primero));
        EXPECT_EQ(l[1].Nombre, QString::fromUtf8(c.segundo));
    }
}

// An address book is read whole or refused whole, naming the card or row at fault: an address that
// is not one address alone (a display name, a second address, a header slipped in) is never kept as
// a contact with an empty address. vCard text is UTF-8 unless its property says otherwise.
TEST(CorreoContactosFichero, HostileAddressBooksAreDecodedOrRefusedNamingTheCardOrRow)
{
    QTemporaryDir dir;
    auto fichero = [&](const QByteArray &bytes) {
        QFile f(dir.filePath(QStringLiteral("c.vcf")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        return f.fileName();
    };
    QByteArray utf16("\xFF\xFE");
    for (QChar ch : QStringLiteral("BEGIN:VCARD\r\nFN:Iñaki\r\nEMAIL:inaki@bide.test\r\nEND:VCARD\r\n"))
        utf16 += char(ch.unicode() & 0xFF), utf16 += char(ch.unicode() >> 8);
    const QByteArray ana = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Garc\xC3\xAD" "a\r\nEMAIL:ana@garcia.test\r\nEND:VCARD\r\n";
    const struct {
        const char *label;
        QByteArray bytes;
        int contactos;            // -1: refused
        const char *nombre;       // of the first contact; refused: part of the message
        const char *correo;       // of the first contact
    } casos[] = {
        {"a card without END", "BEGIN:VCARD\r\nFN:Ane\r\nEMAIL:ane@txiki.test\r\n", -1, "la tarjeta 1 no termina", ""},
        {"a second card begins before the first ends", "BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n", -1,
         "la tarjeta 1 no termina", ""},
        {"quoted-printable 2.1 with a soft break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:I=C3=B1aki Etxe=\r\nberria\r\nEMAIL;INTERNET:i@bide.test\r\nEND:VCARD\r\n",
         1, "Iñaki Etxeberria", "i@bide.test"},
        {"quoted-printable in Windows-1252", "BEGIN:VCARD\r\nFN;CHARSET=WINDOWS-1252;QUOTED-PRINTABLE:Pe=F1a\r\nEND:VCARD\r\n", 1, "Peña", ""},
        {"quoted-printable said UTF-8 that is not",
         ana + "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Pe=F1a\r\nEMAIL:p@pena.test\r\nEND:VCARD\r\n", -1,
         "La tarjeta 2 del fichero de contactos tiene un texto que no es UTF-8 válido", ""},
        {"quoted-printable naming no character set that is no UTF-8",
         "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:Pe=F1a\r\nEMAIL:p@pena.test\r\nEND:VCARD\r\n", -1,
         "La tarjeta 1 del fichero de contactos tiene un texto que no es UTF-8 válido", ""},
        {"folded lines, with a blank and with a tab", "BEGIN:VCARD\r\nFN:Ane Etxe\r\n berria\r\nEMAIL:ane@txiki.te\n\tst\r\nEND:VCARD", 1,
         "Ane Etxeberria", "ane@txiki.test"},
        {"3.0 escapes", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Botas\\, Zapatos\\; y m\xC3\xA1s\r\nEND:VCARD\r\n", 1, "Botas, Zapatos; y más", ""},
        {"4.0 mailto and a group prefix", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Miren\r\nitem1.EMAIL:mailto:miren@bidasoa.test\r\nEND:VCARD\r\n", 1, "Miren", "miren@bidasoa.test"},
        {"UTF-16 with its mark", utf16, 1, "Iñaki", "inaki@bide.test"},
        {"plain UTF-8", ana, 1, "Ana García", "ana@garcia.test"},
        {"plain UTF-8 beside a card that names Latin-1",
         ana + "BEGIN:VCARD\r\nFN;CHARSET=ISO-8859-1:Pe\xF1" "a\r\nEMAIL:p@pena.test\r\nEND:VCARD\r\n", 2, "Ana García", "ana@garcia.test"},
        {"bytes that are not UTF-8 in a card that names no character set",
         ana + "BEGIN:VCARD\r\nFN:Pe\xF1" "a\r\nEND:VCARD\r\n", -1, "La tarjeta 2 del fichero de contactos no está en UTF-8", ""},
        {"a character set that is not read", "BEGIN:VCARD\r\nFN;CHARSET=SHIFT_JIS:x\r\nEND:VCARD\r\n", -1, "(SHIFT_JIS)", ""},
        {"an address that is not one", "BEGIN:VCARD\r\nFN:Bien\r\nEMAIL:b@b.test\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Mal\r\nEMAIL:no es correo\r\nEND:VCARD\r\n",
         -1, "La tarjeta 2 del fichero de contactos tiene una dirección de correo no válida: \"no es correo\"", ""},
        {"two addresses in one", "BEGIN:VCARD\r\nFN:Dos\r\nEMAIL:a@b.test;c@d.test\r\nEND:VCARD\r\n", -1, "La tarjeta 1", ""},
        {"a display name around the address", "BEGIN:VCARD\r\nFN:Ana\r\nEMAIL:Ana <ana@garcia.test>\r\nEND:VCARD\r\n", -1, "La tarjeta 1", ""},
        {"a header injected by an escape", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nEMAIL:ana@garcia.test\\nBcc:todos@otro.test\r\nEND:VCARD\r\n",
         -1, "\"ana@garcia.test?Bcc:todos@otro.test\"", ""},
        {"a header injected by quoted-printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ana\r\nEMAIL;QUOTED-PRINTABLE:ana@garcia.test=0D=0ABcc: todos@otro.test\r\nEND:VCARD\r\n", -1, "La tarjeta 1", ""},
        {"a CSV whose field holds BEGIN:VCARD", "Nombre;Correo\n\"BEGIN:VCARD\";x@y.test\n", 1, "BEGIN:VCARD", "x@y.test"},
        {"a CSV address of two lines in quotes", "Nombre;Direccion;Correo\r\nAna;\"Kale Nagusia 1\r\n2. ezk.\";ana@garcia.test\r\n", 1, "Ana",
         "ana@garcia.test"},
        {"a CSV mail column of garbage", "Nombre;Correo\nAna;ana@garcia.test\n\nLuis;%%%basura%%%\n", -1,
         "La fila 4 del fichero de contactos tiene una dirección de correo no válida: \"%%%basura%%%\"", ""},
        {"a CSV quote never closed", "Nombre;Correo\nAna;ana@garcia.test\n\"Luis;luis@botas.test\nMiren;m@b.test\n", -1,
         "La fila 3 del fichero de contactos abre unas comillas que no se cierran", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        if (c.contactos < 0) {
            try {
                TFrContactosOutlook::LeerContactosFichero(fichero(c.bytes));
                ADD_FAILURE() << "read";
            } catch (const EUtilError &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.nombre))) << e.message().toStdString();
            }
            continue;
        }
        const TListaContactos l = TFrContactosOutlook::LeerContactosFichero(fichero(c.bytes));
        ASSERT_EQ(l.size(), c.contactos);
        EXPECT_EQ(l[0].Nombre, QString::fromUtf8(c.nombre));
        EXPECT_EQ(l[0].correoelectronico, QString::fromUtf8(c.correo));
    }
}
