// The weighing scale: weight texts by message and by result file read alike ("." or ","), the
// request file byte for byte, the local endpoint's messages, and the "Adquirir" dialog against a
// fake scale program in the test process.
#include "documents/notes/PesoBalanza.h"
#include "documents/notes/TFRAdquirir.h"
#include "documents/notes/TGestorBalanza.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(PesoBalanza, WeightTextsAcceptPointOrComma)
{
    struct Caso {
        const char *texto;
        bool ok;
        double peso;
    } casos[] = {
        {"12.5", true, 12.5}, {"12,5", true, 12.5}, {"  0012.500 ", true, 12.5}, {"7", true, 7}, {"-1,25", false, 0},
        {".5", true, 0.5},    {"", false, 0},       {"   ", false, 0},         {"kg", false, 0}, {"1.234,5", false, 0},
        {"12.5kg", false, 0}, {"1..2", false, 0},   {"0", true, 0},          {"-0", true, 0},
        {"99999999", true, 99999999}, {"100000000", false, 0}, {"1e39", false, 0}, {"nan", false, 0}, {"inf", false, 0},
        {"1000000000000000000000000000000000000000", false, 0},
    };
    for (const Caso &c : casos) {
        double peso = -99;
        QString error;
        EXPECT_EQ(PesoBalanza::Leer(QString::fromLatin1(c.texto), peso, &error), c.ok) << c.texto;
        if (c.ok)
            EXPECT_DOUBLE_EQ(peso, c.peso) << c.texto;
        else
            EXPECT_FALSE(error.isEmpty()) << c.texto;
    }
}

TEST(PesoBalanza, MessageIsOneLineOfAtMost39Characters)
{
    double peso = 0;
    QString error;
    EXPECT_TRUE(PesoBalanza::LeerMensaje("3,75\r\n", peso, &error));
    EXPECT_DOUBLE_EQ(peso, 3.75);
    EXPECT_TRUE(PesoBalanza::LeerMensaje(QByteArray(38, ' ') + "1", peso, &error));
    EXPECT_FALSE(PesoBalanza::LeerMensaje(QByteArray(39, ' ') + "1", peso, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("39"))) << error.toStdString();
    EXPECT_FALSE(PesoBalanza::LeerMensaje("1\n2", peso, &error));
    EXPECT_FALSE(PesoBalanza::LeerMensaje("", peso, &error));
}

// A message reads exactly as the same text does: every short mix of blanks, signs, digits, marks
// and stray characters is accepted or refused alike, with the same value and the same reason.
TEST(PesoBalanza, MessageReadsAsItsText)
{
    const QByteArray letras(" \t+-059.,x\xa0");
    QList<QByteArray> textos{"99999999", "99999999.0001", "0000000000000000000000000000000000012.5", "1.7976931348623157"};
    QList<QByteArray> nivel{QByteArray()};
    for (int largo = 1; largo <= 4; ++largo) {
        QList<QByteArray> siguiente;
        for (const QByteArray &t : std::as_const(nivel))
            for (const char c : letras)
                siguiente << t + c;
        textos += siguiente;
        nivel = siguiente;
    }
    for (const QByteArray &t : std::as_const(textos)) {
        double porMensaje = -99, porTexto = -99;
        QString errorMensaje, errorTexto;
        const bool ok = PesoBalanza::Leer(QString::fromLatin1(t), porTexto, &errorTexto);
        ASSERT_EQ(PesoBalanza::LeerMensaje(t + "\n", porMensaje, &errorMensaje), ok) << t.toStdString();
        if (ok)
            ASSERT_EQ(std::memcmp(&porMensaje, &porTexto, sizeof(double)), 0) << t.toStdString();
        else
            ASSERT_EQ(errorMensaje, errorTexto) << t.toStdString();
    }
}

// The weight is the 8 characters after the first 89 (line ends counted), up to their line end.
TEST(PesoBalanza, ResultFileWeightField)
{
    const QByteArray cabecera(89, 'x');
    struct Caso {
        const char *nombre;
        QByteArray contenido;
        bool ok;
        double peso;
    } casos[] = {
        {"punto", cabecera + "  12.345" + "resto", true, 12.345},
        {"coma", cabecera + "  12,345", true, 12.345},
        {"fin de linea dentro", cabecera + "4.5\r\nmas", true, 4.5},
        {"saltos antes cuentan", QByteArray(40, 'a') + "\r\n" + QByteArray(47, 'b') + "     2.5", true, 2.5},
        {"solo blancos", cabecera + "        ", false, 0},
        {"89 caracteres", cabecera, false, 0},
        {"ocho cifras", cabecera + "12345678\r\n", true, 12345678},
        {"nueve cifras no se cortan", cabecera + "123456789\r\n", false, 0},
        {"sigue con decimales", cabecera + "1234567.89", false, 0},
        {"negativo", cabecera + "   -2.5", false, 0},
        {"corto", "0012.5\r\n", false, 0},
        {"vacio", QByteArray(), false, 0},
    };
    for (const Caso &c : casos) {
        double peso = 0;
        QString error;
        EXPECT_EQ(PesoBalanza::LeerResultado(c.contenido, peso, &error), c.ok) << c.nombre;
        if (c.ok)
            EXPECT_DOUBLE_EQ(peso, c.peso) << c.nombre;
    }
}

TEST(PesoBalanza, RequestIsThe72CharacterLine)
{
    const QByteArray p = PesoBalanza::Peticion();
    EXPECT_EQ(p, QByteArray("11       1       1       12"
                            "       0  0       0  0       0  0       0  0$\r\n"));
    EXPECT_EQ(p.size(), 74);
}

// An endpoint of the test process listening under its own name, and the messages it hands over.
struct Escucha {
    TGestorBalanza g;
    QString nombre;
    QList<QByteArray> recibidos;
    explicit Escucha(const QString &prefijo) : nombre(prefijo + QString::number(QCoreApplication::applicationPid()))
    {
        QObject::connect(&g, &TGestorBalanza::mensaje, [this](const QByteArray &m) { recibidos << m; });
    }
    bool escucha()
    {
        QString error;
        const bool ok = g.Escuchar(nombre, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
};

// Messages through the local endpoint as the scale program sends them: one per line, several per
// connection, the last one without a line end, and a runaway line reported once as too long.
TEST(GestorBalanza, DeliversEachLineOnce)
{
    Escucha e(QStringLiteral("qv-balanza-prueba-"));
    ASSERT_TRUE(e.escucha());
    const QList<QByteArray> &recibidos = e.recibidos;
    QLocalSocket s;
    s.connectToServer(e.nombre);
    ASSERT_TRUE(s.waitForConnected(3000));
    s.write("1,5\n2.25\n" + QByteArray(100, '9') + "\n3");
    s.flush();
    s.disconnectFromServer();
    for (int i = 0; i < 100 && recibidos.size() < 4; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(recibidos.size(), 4);
    EXPECT_EQ(recibidos[0], QByteArray("1,5\n"));
    EXPECT_EQ(recibidos[1], QByteArray("2.25\n"));
    double peso = 0;
    EXPECT_FALSE(PesoBalanza::LeerMensaje(recibidos[2], peso, nullptr));
    EXPECT_EQ(recibidos[3], QByteArray("3"));
}

// The scale's talk read as it comes: a line split over several writes, two connections at once, a
// runaway line longer than one read, a connection cut mid-line. Every connection's descriptor is
// given back once it ends.
TEST(GestorBalanza, LinesArriveInPiecesAndConnectionsEnd)
{
    auto descriptores = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size(); };
    const auto antes = descriptores();
    {
        Escucha e(QStringLiteral("qv-balanza-trozos-"));
        ASSERT_TRUE(e.escucha());
        const QList<QByteArray> &recibidos = e.recibidos;
        auto gira = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        QLocalSocket a, b;
        for (QLocalSocket *s : {&a, &b}) {
            s->connectToServer(e.nombre);
            ASSERT_TRUE(s->waitForConnected(3000));
        }
        auto envia = [&](QLocalSocket &s, const QByteArray &datos) {
            s.write(datos);
            s.flush();
            gira();
        };
        envia(a, "1");
        envia(b, "2\n");
        envia(a, "2,5");
        EXPECT_EQ(recibidos, QList<QByteArray>{"2\n"});
        envia(a, "\n" + QByteArray(30, '8'));
        envia(a, QByteArray(30, '8'));
        envia(b, QByteArray(300, 'x') + "\n3\n4");
        envia(a, "8\n7\n");
        b.disconnectFromServer();
        gira();
        const QList<QByteArray> esperados{"2\n", "12,5\n", QByteArray(42, '8'), QByteArray(42, 'x'), "3\n", "7\n", "4"};
        EXPECT_EQ(recibidos, esperados);
        a.disconnectFromServer();
        gira();
        EXPECT_EQ(recibidos.size(), esperados.size());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(descriptores(), antes);
}

// An environment variable set (or unset, for a null value) while the object lives.
class Variable
{
public:
    Variable(const char *nombre, const QByteArray &valor) : m_nombre(nombre), m_antes(qgetenv(nombre)), m_habia(qEnvironmentVariableIsSet(nombre))
    {
        if (valor.isNull())
            qunsetenv(nombre);
        else
            qputenv(nombre, valor);
    }
    ~Variable()
    {
        if (m_habia)
            qputenv(m_nombre, m_antes);
        else
            qunsetenv(m_nombre);
    }

private:
    const char *m_nombre;
    QByteArray m_antes;
    bool m_habia;
};

// The endpoint lives in a folder of the user's alone (the user's own, mode 0700), where no other
// local user can take its name first: the session's runtime folder when it is such a folder, else
// one made private in the user's home; never the shared temporary folder, where another user could
// make it first. A folder someone else made, a link, a file, a folder others can enter, or a home
// that is another's or open to others' writing is never used: the link does not start and says
// why.
TEST(GestorBalanza, TheEndpointLivesOnlyInAFolderOfTheUsersAlone)
{
    QTemporaryDir tmp;
    const QString temporal = tmp.filePath(QStringLiteral("tmp"));
    const QString casa = tmp.filePath(QStringLiteral("casa"));
    const QString propia = casa + QStringLiteral("/.qv40zev");
    const QString sesion = tmp.filePath(QStringLiteral("sesion"));
    const bool root = ::getuid() == 0;
    const auto carpeta = [](const QString &ruta, mode_t modo) {
        QDir().mkpath(ruta);
        ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), modo), 0);
    };
    const auto deOtro = [](const QString &ruta) { ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), 54321, 54321), 0); };
    const auto insegura = [](const QString &donde, const QString &motivo) {
        return QStringLiteral("No se atiende a la balanza: la carpeta \"%1\" no es privada del usuario (%2).").arg(donde, motivo);
    };
    struct Caso {
        const char *nombre;
        bool soloRoot;                   // only the administrator can give a folder away
        QByteArray xdg;                  // XDG_RUNTIME_DIR; null: unset
        std::function<void()> prepara;
        QString donde;                   // the endpoint's folder; empty: refused
        QString error;                   // the refusal
    };
    const Caso casos[] = {
        {"the session's private folder", false, sesion.toUtf8(), [&] { carpeta(sesion, 0700); }, sesion, {}},
        {"no session folder: one made private in the home", false, QByteArray(), [] {}, propia, {}},
        {"no session folder: ours from before", false, QByteArray(), [&] { carpeta(propia, 0700); }, propia, {}},
        {"a session folder others can enter", false, sesion.toUtf8(), [&] { carpeta(sesion, 0777); }, propia, {}},
        // The name the temporary folder would have given, taken first by another user: not ours,
        // and never looked at.
        {"the temporary folder's name taken by another user", true, QByteArray(),
         [&] {
             const QString tomada = temporal + QStringLiteral("/qv40zev-%1").arg(::getuid());
             carpeta(tomada, 0777);
             deOtro(tomada);
         },
         propia, {}},
        {"made first by another user", true, QByteArray(),
         [&] {
             carpeta(propia, 0700);
             deOtro(propia);
         },
         {}, insegura(propia, QStringLiteral("la creó otro usuario (54321)"))},
        {"made first, open to everyone", false, QByteArray(), [&] { carpeta(propia, 0777); }, {},
         insegura(propia, QStringLiteral("tiene permisos 0777 en lugar de 0700"))},
        {"a link to a private folder", false, QByteArray(),
         [&] {
             carpeta(tmp.filePath(QStringLiteral("otra")), 0700);
             ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("otra")), propia));
         },
         {}, insegura(propia, QStringLiteral("es un enlace o un fichero, no una carpeta"))},
        {"a file in its place", false, QByteArray(),
         [&] {
             QFile f(propia);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         {}, insegura(propia, QStringLiteral("es un enlace o un fichero, no una carpeta"))},
        {"a home others can write in", false, QByteArray(), [&] { carpeta(casa, 0777); }, {},
         insegura(casa, QStringLiteral("otros usuarios pueden escribir en ella (permisos 0777)"))},
        {"a home of another user", true, QByteArray(), [&] { deOtro(casa); }, {},
         insegura(casa, QStringLiteral("la creó otro usuario (54321)"))},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.soloRoot && !root)
            continue;
        for (const QString &d : {temporal, sesion, casa, tmp.filePath(QStringLiteral("otra"))})
            QDir(d).removeRecursively();
        carpeta(temporal, 01777);
        carpeta(casa, 0755);
        Variable xdg("XDG_RUNTIME_DIR", c.xdg);
        Variable tmpdir("TMPDIR", temporal.toUtf8());
        Variable home("HOME", casa.toUtf8());
        c.prepara();
        QString error;
        const QString nombre = TGestorBalanza::NombrePorDefecto(&error);
        if (c.donde.isEmpty()) {
            EXPECT_TRUE(nombre.isEmpty()) << nombre.toStdString();
            EXPECT_EQ(error, c.error);
            // The window's link does not start: it says the same.
            TGestorBalanza g;
            QString porQue;
            EXPECT_FALSE(g.Escuchar(nombre, &porQue));
            continue;
        }
        ASSERT_EQ(nombre, c.donde + QStringLiteral("/Gestor de la balanza")) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.donde).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        // A weight sent there arrives.
        TGestorBalanza g;
        QSignalSpy recibidos(&g, &TGestorBalanza::mensaje);
        ASSERT_TRUE(g.Escuchar(nombre, &error)) << error.toStdString();
        QLocalSocket s;
        s.connectToServer(nombre);
        ASSERT_TRUE(s.waitForConnected(30000));
        s.write("2,5\n");
        s.flush();
        ASSERT_TRUE(recibidos.wait(30000));
        EXPECT_EQ(recibidos.first().first().toByteArray(), QByteArray("2,5\n"));
    }
}

class AdquirirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        TFRAdquirir::FicheroAjustes() = tmp.filePath(QStringLiteral("balanza.ini"));
        inicio = tmp.filePath(QStringLiteral("inicio.txt"));
        fin = tmp.filePath(QStringLiteral("fin.txt"));
        QSettings s(TFRAdquirir::FicheroAjustes(), QSettings::IniFormat);
        s.setValue(QStringLiteral("TFRAdquirir/FEFinicio.Text"), inicio);
        s.setValue(QStringLiteral("TFRAdquirir/FEFFin.Text"), fin);
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty());
        TFRAdquirir::FicheroAjustes().clear();
    }
    // Runs the dialog as the window would; `escala` acts as the scale program while it waits.
    // `aviso`: the text of the one message box the weighing is expected to show.
    int pesar(double &peso, std::function<void(TFRAdquirir &)> escala, const QString &aviso = {})
    {
        dialogos->answerDialog([&](QDialog &d) {
            auto &a = static_cast<TFRAdquirir &>(d);
            a.intervaloMs = 20;
            QTimer fake;
            QObject::connect(&fake, &QTimer::timeout, [&] { escala(a); });
            fake.start(5);
            QEventLoop loop;
            QObject::connect(&a, &QDialog::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            a.open();
            if (a.isVisible())
                loop.exec();
            return a.result();
        });
        if (!aviso.isEmpty())
            dialogos->answerBox(MsgBox::IdOk, aviso);
        return TFRAdquirir::Pesar(peso) ? QDialog::Accepted : QDialog::Rejected;
    }
    static void escribe(const QString &ruta, const QByteArray &b)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    QTemporaryDir tmp;
    QString inicio, fin;
    ScopedScriptedDialogs dialogos;
};

// The scale answers once it has read the request: the weight comes back, the request is the
// 72-character line and the result file is gone.
TEST_F(AdquirirTest, WeighsThroughTheExchangeFiles)
{
    escribe(fin, "viejo");   // a stale result of a previous weighing is removed first
    double peso = 0;
    QByteArray peticion;
    const int r = pesar(peso, [&](TFRAdquirir &) {
        if (peticion.isEmpty() && QFile::exists(inicio) && !QFile::exists(fin)) {
            QFile f(inicio);
            f.open(QIODevice::ReadOnly);
            peticion = f.readAll();
            escribe(fin, QByteArray(89, '0') + "  15,750\r\n");
        }
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_DOUBLE_EQ(peso, 15.75);
    EXPECT_EQ(peticion, PesoBalanza::Peticion());
    EXPECT_FALSE(QFile::exists(fin));
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());
}

TEST_F(AdquirirTest, CancelEndsTheWaitAtOnce)
{
    double peso = 7;
    QString estado;
    const int r = pesar(peso, [&](TFRAdquirir &a) {
        if (a.BBCancelar->isVisible()) {
            a.BBCancelar->click();
            estado = a.LEstado->text();
        }
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(estado, QStringLiteral("Cancelado"));
    EXPECT_DOUBLE_EQ(peso, 7);
}

// A result without a weight is refused with a message; the file is deleted anyway and the dialog
// ends as Cancel when the user closes it.
TEST_F(AdquirirTest, ShortResultIsRefusedAndDeleted)
{
    double peso = 0;
    const int r = pesar(peso, [&](TFRAdquirir &a) {
        if (QFile::exists(inicio) && !a.property("hecho").toBool()) {
            a.setProperty("hecho", true);
            escribe(fin, "0012.5\r\n");
        } else if (a.property("hecho").toBool() && !QFile::exists(fin) && a.isVisible() && a.LEstado->text() != QLatin1String("Ok")) {
            a.reject();
        }
    }, QStringLiteral("menos de 90 caracteres"));
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(fin));
}

// A stale result that cannot be removed (here a folder in its place): the Spanish message names
// it, no request is written and the dialog ends as Cancel.
TEST_F(AdquirirTest, StaleResultThatCannotBeDeletedStopsBeforeTheRequest)
{
    ASSERT_TRUE(QDir().mkpath(fin + QStringLiteral("/dentro")));
    double peso = 0;
    EXPECT_EQ(pesar(peso, [](TFRAdquirir &) {}, QStringLiteral("No se puede borrar el fichero \"") + fin), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(inicio));
}

// Nothing to write into: a clear message, no request, Cancel.
TEST_F(AdquirirTest, UnwritableRequestFolderEndsWithAMessage)
{
    QSettings s(TFRAdquirir::FicheroAjustes(), QSettings::IniFormat);
    escribe(tmp.filePath(QStringLiteral("fichero")), "x");   // a file where the folder should be
    s.setValue(QStringLiteral("TFRAdquirir/FEFinicio.Text"), tmp.filePath(QStringLiteral("fichero/inicio.txt")));
    s.sync();
    double peso = 0;
    EXPECT_EQ(pesar(peso, [](TFRAdquirir &) {}, QStringLiteral("No se puede escribir la petición de pesado")), QDialog::Rejected);
}

// Configuration mode: only the two paths show, nothing is sent to the scale; OK keeps the new
// paths for the next weighing, Cancel keeps the old ones.
TEST_F(AdquirirTest, ConfigurationModeEditsAndKeepsThePaths)
{
    const QString otroInicio = tmp.filePath(QStringLiteral("balanza/pide.txt"));
    const QString otroFin = tmp.filePath(QStringLiteral("balanza/responde.txt"));
    for (const bool aceptar : {false, true}) {
        dialogos->answerDialog(
            [&](QDialog &d) {
                auto &a = static_cast<TFRAdquirir &>(d);
                d.show();
                EXPECT_TRUE(a.Configurando);
                EXPECT_FALSE(a.LEstado->isVisible());
                EXPECT_FALSE(a.BBCancelar->isVisible());
                EXPECT_TRUE(a.FEFinicio->isVisible());
                EXPECT_TRUE(a.FEFFin->isVisible());
                EXPECT_EQ(a.FEFinicio->text(), inicio);
                EXPECT_EQ(a.FEFFin->text(), fin);
                EXPECT_EQ(a.RutaFInicio, inicio);
                QCoreApplication::processEvents();
                a.FEFinicio->setText(otroInicio);
                a.FEFFin->setText(otroFin);
                if (aceptar)
                    a.BBOk->click();
                else
                    a.reject();
                return d.result();
            },
            QStringLiteral("TFRAdquirir"));
        TFRAdquirir::Configurar();
        EXPECT_FALSE(QFile::exists(inicio));
        EXPECT_FALSE(QFile::exists(otroInicio));
    }
    TFRAdquirir siguiente;
    EXPECT_FALSE(siguiente.Configurando);
    EXPECT_EQ(siguiente.FEFinicio->text(), otroInicio);
    EXPECT_EQ(siguiente.FEFFin->text(), otroFin);
}

} // namespace
