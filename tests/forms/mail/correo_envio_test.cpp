// The mail sender against local SMTP servers: method × recipient × server → result, incident
// lines, ".eml" copy and the message as the server received it, parsed back.
#include "mail/Abridor.h"
#include "core/ILauncher.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFechas.h"
#include "core/TUtilFicheros.h"
#include "forms/mail/TUtilMail.h"
#include "platform/net/MensajeCorreo.h"
#include "support/FreePort.h"
#include "support/SmtpServer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records the program and arguments of the last start call and returns true without starting
// anything, so a test can inspect the command line the mail sender would run; the third argument
// is ignored.
struct Lanzador : ILauncher
{
    QString programa;
    QStringList args;
    bool start(const QString &p, const QStringList &a, const QString &) override
    {
        programa = p;
        args = a;
        return true;
    }
};

using qvtest::Abridor;

// Selects which shared server a case talks to; Ninguno has no server object and maps to a port
// where nothing listens.
enum Servidor { Plano, RechazaDatos, TlsLogin, Ninguno };

// One set of servers for the whole program: they take a second each to start.
struct Servidores
{
    // Holds the generated certificate and key and one folder per server, and is removed when the
    // Servidores object is destroyed.
    QTemporaryDir dir;
    QString cert, key;
    qvtest::SmtpServer plano, rechaza, tls;
    // Port taken after the three servers are up, so it is not one of theirs; connections to it are
    // expected to fail.
    int puertoMuerto = 0;
    QString error;

    bool arrancar()
    {
        cert = dir.filePath(QStringLiteral("c.pem"));
        key = dir.filePath(QStringLiteral("k.pem"));
        // QProcess::execute returns a nonzero code both when openssl fails and when it cannot be
        // started, so either case ends here; the IP subjectAltName lets TLS verification match the
        // certificate to the address 127.0.0.1.
        const int rc = QProcess::execute(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (rc != 0) {
            error = QStringLiteral("openssl");
            return false;
        }
        for (const char *d : {"plano", "rechaza", "tls"})
            QDir().mkpath(dir.filePath(QLatin1String(d)));
        qvtest::SmtpServer::Options o;
        // The comma expression stores the server's error and then returns false.
        if (!plano.start(dir.filePath(QStringLiteral("plano"))))
            return error = plano.error(), false;
        // The same Options value is reused, so refuseData applies only to the second server.
        o.refuseData = true;
        if (!rechaza.start(dir.filePath(QStringLiteral("rechaza")), o))
            return error = rechaza.error(), false;
        // Reset before filling the TLS settings so the TLS server does not inherit refuseData.
        o = {};
        o.cert = cert;
        o.key = key;
        o.user = QStringLiteral("tienda");
        o.password = QStringLiteral("clave-buena");
        if (!tls.start(dir.filePath(QStringLiteral("tls")), o))
            return error = tls.error(), false;
        puertoMuerto = qvtest::freePort();
        return true;
    }
    qvtest::SmtpServer *de(Servidor s)
    {
        // Returns nullptr for Ninguno; callers test the pointer before asking for received
        // messages.
        return s == Plano ? &plano : s == RechazaDatos ? &rechaza : s == TlsLogin ? &tls : nullptr;
    }
    int puerto(Servidor s) { return de(s) ? de(s)->port() : puertoMuerto; }
};

// Shared by every test in both suites; created in SetUpTestSuite and deleted in TearDownTestSuite.
Servidores *servidores = nullptr;

class CorreoEnvioTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        servidores = new Servidores;
        // A startup failure is reported as a test failure carrying the reason from error.
        if (!servidores->arrancar())
            GTEST_FAIL() << servidores->error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete servidores;
        servidores = nullptr;
    }

    // Points XDG_DATA_HOME and HOME into this test's temporary folder, so data-folder files such
    // as the incident log stay inside tmp; the previous values are kept for TearDown.
    void SetUp() override
    {
        oldData = qgetenv("XDG_DATA_HOME");
        oldHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("datos"))));
        qputenv("HOME", QFile::encodeName(tmp.path()));
        // Routes URL opening to abridor, so the incident-file test can check the URL without
        // opening anything.
        TUtilFicheros::setUrlOpener(&abridor);
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
        config->setSmtpServerName(QStringLiteral("127.0.0.1"));
        config->setSmtpUserEmail(QStringLiteral("tienda@ejemplo.test"));
        QDir().mkpath(tmp.filePath(QStringLiteral("pdf")));
        QDir().mkpath(tmp.filePath(QStringLiteral("Documents")));
        // Tests expect copy names to start with this attachment's base name, 03152022_1234.
        adjunto = tmp.filePath(QStringLiteral("pdf/03152022_1234.pdf"));
        QFile f(adjunto);
        f.open(QIODevice::WriteOnly);
        // Writes 3000 bytes of char(i * 7); since 7 is coprime with 256, each run of 256 bytes
        // covers every byte value, including zero and high bytes (i = 37 gives 259, stored as 3),
        // so comparing the received attachment checks that binary data survives the encoding.
        for (int i = 0; i < 3000; ++i)
            f.write(QByteArray(1, char(i * 7)));
    }
    // Undoes SetUp's environment changes and removes the URL opener so later tests do not see this
    // fixture's abridor.
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("HOME", oldHome);
        TUtilFicheros::setUrlOpener(nullptr);
    }

    // Writes method, port, credentials and auth type into the shared config; for Ninguno the port
    // is the dead one. Later calls overwrite earlier ones, which some tests use to switch servers
    // midway.
    void configurar(int metodo, Servidor s, const QString &usuario = {}, const QString &clave = {}, int auth = 0)
    {
        config->setMetodoEnvioMail(metodo);
        config->setSmtpServerPort(servidores->puerto(s));
        config->setSmtpUserName(usuario);
        config->setSmtpUserPassword(clave);
        config->setSmtpAuthType(auth);
    }
    // Builds a sender that trusts the generated certificate and starts programs through lanzador;
    // the subject carries a non-ASCII ñ so header encoding is checked end to end.
    std::unique_ptr<TUtilMail> remitente(const QString &para)
    {
        auto m = std::make_unique<TUtilMail>(config.get());
        m->certificadosConfianza = servidores->cert;
        m->lanzador = &lanzador;
        m->destinatario = para;
        m->asunto = QStringLiteral("Factura-03152022_1234 ñ");
        m->cuerpo = QStringList{QStringLiteral("Le adjuntamos su factura."), QStringLiteral("Un saludo, Zapatería Txiki")};
        m->adjunto = adjunto;
        return m;
    }
    QByteArray bytesAdjunto() const
    {
        QFile f(adjunto);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // One temporary folder per test, deleted with the fixture.
    QTemporaryDir tmp;
    QByteArray oldData, oldHome;
    Abridor abridor;
    Lanzador lanzador;
    std::unique_ptr<TLocalConfig> config;
    QString adjunto;
};

// One row of the send table: the configuration to apply, the recipient, and what the send must
// produce.
struct Caso
{
    const char *nombre;
    // Passed to setMetodoEnvioMail; the table uses 0, 2 and 3 for SMTP paths and 4 for a method
    // that sends nothing and logs nothing.
    int metodo;
    Servidor servidor;
    const char *destinatario;
    const char *usuario;
    const char *clave;
    // Passed to setSmtpAuthType.
    int auth;
    // Expected from both EnviarMail and EnvioConfirmado, and also decides whether exactly one new
    // message must reach the server.
    bool resultado;
    const char *incidencia;     // contained in the last incident line
    bool eml;                   // a copy was written
};

// Rows with eml true and resultado false expect a copy on disk even though the server received
// nothing new. A null incidencia means the incident list must stay empty.
const Caso casos[] = {
    {"sin_destinatario", 0, Plano, "", "", "", 0, false, "Error Envio: ", false},
    {"destinatario_incorrecto", 0, Plano, "no es correo", "", "", 0, false, "Dirección de correo incorrecta", false},
    {"smtp_acepta", 0, Plano, "cliente@ejemplo.test", "", "", 0, true, "OK Envio: Factura-03152022_1234 ñ :: ", true},
    {"smtp_rechaza_destinatario", 0, Plano, "nadie@rechaza.test", "", "", 0, false, "Error Envio: ", true},
    {"smtp_corta_la_conexion", 0, Plano, "cliente@corta.test", "", "", 0, false, "Error Envio: ", true},
    {"smtp_rechaza_mensaje", 0, RechazaDatos, "cliente@ejemplo.test", "", "", 0, false, "Error Envio: ", true},
    {"smtp_inalcanzable", 0, Ninguno, "cliente@ejemplo.test", "", "", 0, false, "Sin conexión", false},
    {"smtp_login_sin_tls", 0, Plano, "cliente@ejemplo.test", "tienda", "clave-buena", 1, false, "Sin conexión", false},
    {"tls_login_acepta", 2, TlsLogin, "cliente@ejemplo.test", "tienda", "clave-buena", 0, true, "OK Envio GM/O365: ", true},
    {"tls_login_clave_mala", 2, TlsLogin, "cliente@ejemplo.test", "tienda", "clave-mala", 0, false, "Sin conexión", false},
    {"tls_destinatario_incorrecto", 2, TlsLogin, "cliente@", "tienda", "clave-buena", 0, false, "Error Envio GM/O365: ", false},
    {"tls_rechaza_destinatario", 2, TlsLogin, "x@rechaza.test", "tienda", "clave-buena", 0, false, "Error Envio GM/O365: ", true},
    {"sin_tls_con_clave_se_niega", 3, Plano, "cliente@ejemplo.test", "tienda", "clave-buena", 0, false, "Sin conexión", false},
    {"sin_tls_sin_clave", 3, Plano, "cliente@ejemplo.test", "", "", 0, true, "OK Envio GM/O365: ", true},
    {"sin_tls_inalcanzable", 3, Ninguno, "cliente@ejemplo.test", "", "", 0, false, "Sin conexión", false},
    {"metodo_desconocido", 4, Plano, "cliente@ejemplo.test", "", "", 0, false, nullptr, false},
};

// Makes gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.nombre; }

class CorreoEnvioTabla : public CorreoEnvioTest, public ::testing::WithParamInterface<Caso> {};

// Runs one table row through EnviarMail and checks the return value, the confirmation, the last
// incident line, the copy's place and name, and, on success, the message as the server received
// it.
TEST_P(CorreoEnvioTabla, ResultadoIncidenciaCopiaYMensajeRecibido)
{
    const Caso &c = GetParam();
    configurar(c.metodo, c.servidor, QString::fromUtf8(c.usuario), QString::fromUtf8(c.clave), c.auth);
    qvtest::SmtpServer *srv = servidores->de(c.servidor);
    // The servers are shared across tests, so only the change in received count is meaningful;
    // with no server both counts are zero.
    const int antes = srv ? int(srv->received().size()) : 0;
    auto m = remitente(QString::fromUtf8(c.destinatario));

    const bool r = m->EnviarMail(TVerCorreo::Ejecutar);

    EXPECT_EQ(r, c.resultado);
    EXPECT_EQ(m->EnvioConfirmado(), c.resultado);
    if (c.incidencia) {
        ASSERT_FALSE(m->incidencias.isEmpty());
        // On failure the whole incident list is printed, joined with '|'.
        EXPECT_TRUE(m->incidencias.last().contains(QString::fromUtf8(c.incidencia))) << m->incidencias.join(QLatin1Char('|')).toStdString();
    } else {
        EXPECT_TRUE(m->incidencias.isEmpty());
    }
    // Passwords never reach the incident list.
    EXPECT_FALSE(m->incidencias.join(QLatin1Char(' ')).contains(QStringLiteral("clave-")));
    // An empty UltimoEML means no copy was written.
    EXPECT_EQ(!m->UltimoEML().isEmpty(), c.eml);
    const QList<QByteArray> recibidos = srv ? srv->received() : QList<QByteArray>();
    EXPECT_EQ(int(recibidos.size()) - antes, c.resultado ? 1 : 0);
    if (c.eml) {
        // Beside the attachment, in today's MMDDYYYY folder, named after it.
        const QFileInfo fi(m->UltimoEML());
        EXPECT_EQ(fi.absolutePath(), QDir(tmp.filePath(QStringLiteral("pdf"))).filePath(TUtilFechas::DateStr(QDate::currentDate())));
        EXPECT_TRUE(fi.fileName().startsWith(QStringLiteral("03152022_1234"))) << fi.fileName().toStdString();
        EXPECT_TRUE(fi.fileName().endsWith(QStringLiteral(".eml")));
    }
    // Only successful sends have a message on the server to parse.
    if (!c.resultado)
        return;
    QMap<QString, QString> cab;
    const MensajeCorreo rec = MensajeCorreo::leer(recibidos.last(), &cab);
    EXPECT_EQ(rec.de, QStringLiteral("tienda@ejemplo.test"));
    EXPECT_EQ(rec.para, QStringList{QString::fromUtf8(c.destinatario)});
    EXPECT_EQ(rec.responderA, QStringLiteral("tienda@ejemplo.test"));
    EXPECT_EQ(rec.acuseLectura, QStringLiteral("tienda@ejemplo.test"));
    EXPECT_EQ(rec.asunto, QStringLiteral("Factura-03152022_1234 ñ"));
    EXPECT_TRUE(rec.prioridadAlta);
    EXPECT_FALSE(rec.programa.isEmpty());
    EXPECT_TRUE(rec.texto.contains(QStringLiteral("Zapatería Txiki")));
    EXPECT_TRUE(rec.html.contains(QStringLiteral("Le adjuntamos su factura.")));
    EXPECT_EQ(rec.adjuntoNombre, QStringLiteral("03152022_1234.pdf"));
    EXPECT_EQ(rec.adjunto, bytesAdjunto());
    EXPECT_EQ(rec.adjuntoTipo, QStringLiteral("application/pdf"));
    // The copy holds the message that was sent.
    QFile copia(m->UltimoEML());
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    // Parsing the saved copy with the same reader shows the file holds the sent message, not just
    // any mail.
    const MensajeCorreo guardado = MensajeCorreo::leer(copia.readAll());
    EXPECT_EQ(guardado.adjunto, rec.adjunto);
    EXPECT_EQ(guardado.asunto, rec.asunto);
}

// Test names come from nombre, which gtest requires to be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Metodos, CorreoEnvioTabla, ::testing::ValuesIn(casos),
                         [](const auto &i) { return std::string(i.param.nombre); });

// A successful connect leaves exactly two lines and a disconnect adds a third; a failed connect
// leaves an error line with the cause followed by a fixed summary line.
TEST_F(CorreoEnvioTest, ConexionYDesconexionDejanSusLineas)
{
    configurar(0, Plano);
    auto m = remitente(QStringLiteral("cliente@ejemplo.test"));
    ASSERT_TRUE(m->ConectarSMTP());
    EXPECT_EQ(m->incidencias, (QStringList{QStringLiteral("Conexion SMTP correcta"), QStringLiteral("Servidor SMTP conectado")}));
    m->DesconectarSMTP();
    EXPECT_EQ(m->incidencias.last(), QStringLiteral("Servidor SMTP desconectado"));

    configurar(0, Ninguno);
    auto n = remitente(QStringLiteral("cliente@ejemplo.test"));
    EXPECT_FALSE(n->ConectarSMTP());
    ASSERT_EQ(n->incidencias.size(), 2);
    EXPECT_TRUE(n->incidencias[0].startsWith(QStringLiteral("Error conexion: ")));
    EXPECT_EQ(n->incidencias[1], QStringLiteral("Error en la conexión servidor SMTP"));
}

// Two sends on the same day from the same attachment must give different copy paths, with the
// first file kept.
TEST_F(CorreoEnvioTest, DosEnviosDelMismoDiaNoPisanLaCopia)
{
    configurar(0, Plano);
    auto m = remitente(QStringLiteral("cliente@ejemplo.test"));
    ASSERT_TRUE(m->EnviarMail(TVerCorreo::Ejecutar));
    const QString primera = m->UltimoEML();
    ASSERT_TRUE(m->EnviarMail(TVerCorreo::Ejecutar));
    EXPECT_NE(m->UltimoEML(), primera);
    EXPECT_TRUE(QFileInfo::exists(primera));
    // A mail without attachment gets a named copy in the data folder, never a bare ".eml".
    m->adjunto.clear();
    ASSERT_TRUE(m->EnviarMail(TVerCorreo::Ejecutar));
    // With no attachment there is no base name, so the copy is named correo.eml.
    EXPECT_EQ(QFileInfo(m->UltimoEML()).fileName(), QStringLiteral("correo.eml"));
}

// A missing attachment must stop the send before anything reaches the server and must say why.
TEST_F(CorreoEnvioTest, AdjuntoInexistenteNoSeEnviaVacio)
{
    configurar(0, Plano);
    const int antes = int(servidores->plano.received().size());
    auto m = remitente(QStringLiteral("cliente@ejemplo.test"));
    m->adjunto = tmp.filePath(QStringLiteral("pdf/no-existe.pdf"));
    EXPECT_FALSE(m->EnviarMail(TVerCorreo::Ejecutar));
    EXPECT_TRUE(m->incidencias.last().contains(QStringLiteral("No existe el fichero adjunto")));
    EXPECT_EQ(int(servidores->plano.received().size()), antes);
}

// Resends a saved copy with a new recipient and subject; c_cliente = 42 is expected as the prefix
// of the new copy's name, 42_03152022_1234.
TEST_F(CorreoEnvioTest, ReenvioDeUnEMLGuardado)
{
    configurar(0, Plano);
    auto m = remitente(QStringLiteral("cliente@ejemplo.test"));
    ASSERT_TRUE(m->EnviarMail(TVerCorreo::Ejecutar));
    const QString eml = m->UltimoEML();

    auto r = remitente(QStringLiteral("otro@ejemplo.test"));
    r->asunto = QStringLiteral("Reenvío");
    r->c_cliente = 42;
    EXPECT_TRUE(r->SendIndyFromEML(eml));
    EXPECT_TRUE(r->incidencias.last().startsWith(QStringLiteral("OK Envio: Reenvío :: "))) << r->incidencias.last().toStdString();
    EXPECT_TRUE(QFileInfo(r->UltimoEML()).fileName().startsWith(QStringLiteral("42_03152022_1234")));
    const MensajeCorreo rec = MensajeCorreo::leer(servidores->plano.received().last());
    EXPECT_EQ(rec.para, QStringList{QStringLiteral("otro@ejemplo.test")});
    EXPECT_EQ(rec.asunto, QStringLiteral("Reenvío"));
    EXPECT_EQ(rec.adjunto, bytesAdjunto());

    // A file that is no message is refused and says so.
    const QString basura = tmp.filePath(QStringLiteral("basura.eml"));
    QFile f(basura);
    f.open(QIODevice::WriteOnly);
    // Plain text with control bytes, which the reader must reject as not a mail message.
    f.write("esto no es un correo\n\x01\x02\x03");
    f.close();
    EXPECT_FALSE(r->SendIndyFromEML(basura));
    EXPECT_TRUE(r->incidencias.last().contains(QStringLiteral("no contiene un mensaje de correo")));
    // Unreachable server: reported, not sent.
    configurar(0, Ninguno);
    auto n = remitente(QStringLiteral("otro@ejemplo.test"));
    EXPECT_FALSE(n->SendIndyFromEML(eml));
}

// Method 1 hands the mail to the desktop composer through xdg-email with the attachment and the
// recipient last; it returns true but never confirms, writes no copy, and needs no server, hence
// Ninguno.
TEST_F(CorreoEnvioTest, ComposerDelEscritorioNuncaConfirma)
{
    configurar(1, Ninguno);
    auto m = remitente(QStringLiteral("cliente@ejemplo.test"));
    EXPECT_TRUE(m->EnviarMail(TVerCorreo::VistaPrevia));
    EXPECT_FALSE(m->EnvioConfirmado());
    EXPECT_EQ(lanzador.programa, QStringLiteral("xdg-email"));
    EXPECT_TRUE(lanzador.args.contains(QStringLiteral("--attach")));
    EXPECT_TRUE(lanzador.args.contains(adjunto));
    EXPECT_EQ(lanzador.args.last(), QStringLiteral("cliente@ejemplo.test"));
    EXPECT_TRUE(m->UltimoEML().isEmpty());
}

// The incident log goes into the XDG data folder in CP1252 with CRLF line ends: "Año" becomes the
// bytes A, F1, o, whereas UTF-8 would write ñ as C3 B1. The file is then opened once through the
// URL opener.
TEST_F(CorreoEnvioTest, IncidenciasEnElDirectorioDeDatosEnCp1252)
{
    auto m = remitente(QString());
    m->incidencias = QStringList{QStringLiteral("OK Envio: Año :: a.pdf"), QStringLiteral("Error Envio: b :: c; d")};
    const QString ruta = m->mostrarInicidencias();
    EXPECT_TRUE(ruta.startsWith(tmp.filePath(QStringLiteral("datos"))));
    EXPECT_TRUE(ruta.endsWith(QStringLiteral("IncidenciasEMail.txt")));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("OK Envio: A\xF1o :: a.pdf\r\nError Envio: b :: c; d\r\n"));
    ASSERT_EQ(abridor.urls.size(), 1);
    EXPECT_EQ(abridor.urls[0].toLocalFile(), ruta);
}

} // namespace
