/*
 * Builds a private copy of the demo installation for each test and starts the program on it, with
 * UsuarioDemo answering every message box, prompt and dialog in place of a person. The demo folder
 * comes from the data creator once per creator binary, keyed by its hash. SetUp copies it into a
 * temporary folder, moves the paths in the ini and in both databases to the copy, installs
 * UsuarioDemo as the dialog service and a watchdog for stray modal windows, then calls arranca to
 * log in. Tests drive the program through pulsa, enLista, desdeLista and enSubventana, which
 * register a handler for a window by name, trigger an action and remove the handler again. The
 * free helpers type, scan, pick tabs, grid cells and rows the way a user does.
 */
#include "SesionDemo.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TFRAccesoUsuario.h"
#include "data/TFRMDSelEmpresas.h"
#include "data/TFRPral25TPV.h"
#include "documents/RegistroDocumentos.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/db/Connection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/IniFile.h"
#include "pos/RegistroPrograma.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Transaction.h"
#include "support/FileCache.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace qvtest {
namespace {

// Names relative to the root of the cached folder and of its copy. The creator writes the demo and
// the ini under them, and SetUp finds them again there.
const QString kCarpetaDemo = QStringLiteral("demo");
const QString kCarpetaConfig = QStringLiteral("config");
const QString kIniRelativo = QStringLiteral("config/QV40Zev/QV40Zev.ini");

// The key is the first 16 hex characters of the file's SHA-1, so a rebuilt creator with different
// bytes gets a new demo folder. An unreadable file throws.
QString hashDe(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no se puede leer " + fichero.toStdString());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex().left(16));
}

// The demo as scripts/run.sh makes it on a new machine, made once per build of the creator.
QString demoEnCache()
{
    const QString creador = QStringLiteral(QV_CREARDATOS_EXE);
    // The callback receives the folder to fill. It creates the demo folder first, since the
    // creator is given it as --dir.
    return cachedFolder(QStringLiteral("demo-") + hashDe(creador), [&](const QString &carpeta) {
        QDir().mkpath(QDir(carpeta).filePath(kCarpetaDemo));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(creador, {QStringLiteral("--dir"), QDir(carpeta).filePath(kCarpetaDemo), QStringLiteral("--demo"),
                          QStringLiteral("--ini"), QDir(carpeta).filePath(kIniRelativo)});
        // Waits with no time limit, since building the demo databases has no fixed duration.
        p.waitForFinished(-1);
        // A crash or a nonzero exit throws with the creator's merged output, which SetUp turns
        // into a test failure.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("QvCrearDatos: " + QString::fromUtf8(p.readAll()).toStdString());
    });
}

void copiaArbol(const QString &desde, const QString &hasta)
{
    // Empty folders too: the records' folder starts empty.
    QDirIterator carpetas(desde, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (carpetas.hasNext())
        QDir().mkpath(QDir(hasta).filePath(QDir(desde).relativeFilePath(carpetas.next())));
    QDirIterator it(desde, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString destino = QDir(hasta).filePath(QDir(desde).relativeFilePath(f));
        QDir().mkpath(QFileInfo(destino).absolutePath());
        // QFile::copy does not overwrite, so an existing destination file also ends up here as a
        // failure.
        if (!QFile::copy(f, destino))
            throw std::runtime_error("no se puede copiar " + f.toStdString());
        // Permissions are copied so that executable or read-only files behave in the copy as in
        // the cache.
        QFile::setPermissions(destino, QFile(f).permissions());
    }
}

} // namespace

// Answers are removed once used, so this lists the texts of those no box or prompt has matched
// yet.
QStringList UsuarioDemo::pendientes() const
{
    QStringList r;
    for (const Respuesta &x : m_respuestas)
        r << x.texto;
    return r;
}

// Every box is recorded as "caption | text". The first scripted box answer whose text occurs in
// the box text is used up, and its `mientras` runs before the answer is returned. With no match
// the reply follows `m_consiente`.
int UsuarioDemo::messageBox(const QString &caption, const QString &text, int flags)
{
    visto.avisos << caption + QStringLiteral(" | ") + text;
    for (qsizetype i = 0; i < m_respuestas.size(); ++i)
        if (!m_respuestas[i].entrada && text.contains(m_respuestas[i].texto)) {
            const Respuesta respuesta = m_respuestas.takeAt(i);
            if (respuesta.mientras)
                respuesta.mientras();
            const int r = respuesta.resultado;
            if (r != kBotonDefecto)
                return r;
            // Enter: the first button unless the box names another its default.
            const bool segundo = (flags & MsgBox::DefMask) == MsgBox::DefButton2;
            switch (flags & MsgBox::ButtonMask) {
            case MsgBox::YesNo:
            case MsgBox::YesNoCancel:
                return segundo ? MsgBox::IdNo : MsgBox::IdYes;
            case MsgBox::OkCancel:
                return segundo ? MsgBox::IdCancel : MsgBox::IdOk;
            default:
                return MsgBox::IdOk;
            }
        }
    // No scripted answer matched. A consenting user presses Yes or Ok. Otherwise a YesNo box gets
    // No, while YesNoCancel and OkCancel get Cancel. Boxes with other buttons get Ok.
    switch (flags & MsgBox::ButtonMask) {
    case MsgBox::YesNo:
    case MsgBox::YesNoCancel:
        return m_consiente ? MsgBox::IdYes : (flags & MsgBox::ButtonMask) == MsgBox::YesNo ? MsgBox::IdNo : MsgBox::IdCancel;
    case MsgBox::OkCancel:
        return m_consiente ? MsgBox::IdOk : MsgBox::IdCancel;
    default:
        return MsgBox::IdOk;
    }
}

// Only prompt answers (`entrada`) are matched, by their text occurring in the prompt. A refused
// answer leaves `value` as it was.
bool UsuarioDemo::inputText(const QString &caption, const QString &prompt, QString &value)
{
    visto.avisos << caption + QStringLiteral(" | ") + prompt;
    for (qsizetype i = 0; i < m_respuestas.size(); ++i)
        if (m_respuestas[i].entrada && prompt.contains(m_respuestas[i].texto)) {
            const Respuesta r = m_respuestas.takeAt(i);
            if (r.ok)
                value = r.valor;
            return r.ok;
        }
    // With no scripted answer the prompt is accepted or refused by `m_consiente`, and `value`
    // keeps whatever the caller put in it.
    return m_consiente;
}

int UsuarioDemo::execDialog(QDialog &d)
{
    const QString clase = QString::fromLatin1(d.metaObject()->className());
    // A dialog is known by its object name, or by its class name when it has none. The same key
    // selects its handler and is recorded in `ventanas`.
    const QString nombre = d.objectName().isEmpty() ? clase : d.objectName();
    visto.ventanas << nombre;
    // The dialog is listed as in progress so the watchdog in SetUp leaves it alone while it runs.
    enCurso << &d;
    struct Fin {
        QList<QDialog *> &l;
        // Removes the last entry when execDialog returns or throws. Nested dialogs are added and
        // removed in last-in, first-out order, so the entry removed is this dialog's.
        ~Fin() { l.removeLast(); }
    } fin{enCurso};
    // A handler registered for the object name wins over one registered for the class.
    Manejador m = m_manejadores.value(nombre);
    if (!m)
        m = m_manejadores.value(clase);
    // `alMostrar` sees every dialog shown, before any handler runs on it.
    if (alMostrar) {
        d.show();
        QApplication::processEvents();
        alMostrar(d);
    }
    // `porDefecto` answers only dialogs with neither a named nor a class handler.
    if (!m)
        m = porDefecto;
    if (m) {
        const int r = m(d);
        // A window the handler leaves open is closed as the user closes it (its close query runs),
        // and hidden as exec() leaves it.
        if (d.isVisible())
            d.done(r);
        d.hide();
        return r;
    }
    // With no handler the dialog is shown for one pass of events and refused, as a user would
    // cancel it.
    d.show();
    QApplication::processEvents();
    d.hide();
    return QDialog::Rejected;
}

void SesionDemo::SetUp()
{
    QString cache;
    try {
        cache = demoEnCache();
    } catch (const std::exception &e) {
        // FAIL returns from SetUp, so a demo that could not be built stops the test before
        // anything is copied.
        FAIL() << e.what();
    }
    // A copy of the folder for this test, its paths moved to where the copy lies.
    const QString base = tmp.path();
    copiaArbol(cache, base);
    // The copy drops the cache's marker file, so the test's folder is not taken for a finished
    // cache entry.
    QFile::remove(QDir(base).filePath(QStringLiteral(".complete")));
    m_demo = QDir(base).filePath(kCarpetaDemo);
    m_ini = QDir(base).filePath(kIniRelativo);
    // The demo path inside the cache, which the creator wrote into the ini and the databases.
    // Every occurrence is replaced with the copy's path.
    const QString viejo = QDir(cache).filePath(kCarpetaDemo);
    {
        IniFile ini(m_ini, false);
        // Only values in ACCESO and CONFIG are rewritten, and only those that contain the old
        // path.
        for (const QString &seccion : {QStringLiteral("ACCESO"), QStringLiteral("CONFIG")})
            for (const QString &clave : ini.ReadSection(seccion)) {
                QString v = ini.ReadString(seccion, clave);
                if (v.contains(viejo))
                    ini.WriteString(seccion, clave, v.replace(viejo, m_demo));
            }
        ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Idioma"), idioma);
        // With a server, the data folder becomes the server's address for the copied demo folder,
        // so the program opens it through the server.
        if (servidor)
            ini.WriteString(QStringLiteral("ACCESO"), QStringLiteral("DataDir"), servidor->database(m_demo + u'/'));
        // The changes reach the file only through UpdateFile. A failed write stops SetUp with the
        // ini's own error text.
        ASSERT_TRUE(ini.UpdateFile()) << qPrintable(ini.ErrorString());
    }
    // Both entries hold the server's password, written under the access section of the local
    // configuration, rooted in the copy's config folder.
    if (servidor) {
        // The password of the server's SYSDBA (the data and the companies' database), kept where the
        // workstation keeps its secrets.
        TConstantes constantes;
        constantes.setRaizConfiguracion(QDir(base).filePath(kCarpetaConfig));
        TLocalConfig secretos(constantes);
        for (const char *clave : {TLocalConfig::kAccesoNiPreguntes, "ClaveAdministrador"})
            secretos.EscribirRegistro(QString::fromLatin1(clave), servidor->password(),
                                      QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    }
    {
        // The companies database is opened directly as SYSDBA with no password.
        Connection multi(QDir(m_demo).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
        multi.connect();
        // The first exercise by CODIGO gives the company and exercise that the company picker
        // selects in arranca, and the path of its fiscal database.
        m_ejercicio = multi.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TEJERCICIO ORDER BY CODIGO")).toInt();
        m_empresa = multi.selectValue(QStringLiteral("SELECT FIRST 1 C_EMPRESA FROM TEJERCICIO ORDER BY CODIGO")).toInt();
        const QString ruta = multi.selectValue(QStringLiteral("SELECT FIRST 1 RUTA FROM TEJERCICIO ORDER BY CODIGO")).toString().trimmed();
        {
            TransactionGuard gm(multi.defaultTransaction());
            // Accounting folders stored for companies still point into the cache and are moved to
            // the copy, committed before this connection closes.
            multi.executeSql(QStringLiteral("UPDATE TEMPRESA SET DIRCONTABILIDAD = REPLACE(DIRCONTABILIDAD, ?, ?)"), {viejo, m_demo});
            gm.commit();
        }
        multi.disconnect();
        // The fiscal database path is relative to the demo folder. Its three path columns are
        // rewritten in a single transaction.
        Connection fiscal(QDir(m_demo).filePath(ruta), QStringLiteral("SYSDBA"), QString());
        fiscal.connect();
        TransactionGuard g(fiscal.defaultTransaction());
        fiscal.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RUTATBAI = REPLACE(RUTATBAI, ?, ?)"), {viejo, m_demo});
        fiscal.executeSql(QStringLiteral("UPDATE TBANCO SET RUTANORMA = REPLACE(RUTANORMA, ?, ?)"), {viejo, m_demo});
        fiscal.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DIRCONTABILIDAD = REPLACE(DIRCONTABILIDAD, ?, ?)"), {viejo, m_demo});
        g.commit();
        fiscal.disconnect();
    }

    TArranque::Opciones opciones;
    // The program folder holds the sample printer templates, as the build puts them beside it.
    opciones.dirPrograma = QDir(base).filePath(QStringLiteral("programa"));
    QDir().mkpath(opciones.dirPrograma);
    // Copies are best effort: a template that cannot be copied is not reported.
    for (const QFileInfo &f : QDir(sourceDir() + QStringLiteral("/resources/templates")).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), QDir(opciones.dirPrograma).filePath(f.fileName()));
    opciones.raizConfiguracion = QDir(base).filePath(kCarpetaConfig);
    opciones.raizDatos = QDir(base).filePath(QStringLiteral("datosusuario"));

    // What main() registers: the program, then the documents above it.
    RegistrarPrograma();
    RegistrarDocumentos();
    // Ownership passes to the dialog service. `m_usuario` stays as a raw pointer for scripting
    // answers, and `m_previo` keeps the replaced service for TearDown.
    m_usuario = new UsuarioDemo;
    m_previo = DialogService::install(std::unique_ptr<DialogService>(m_usuario));
    // A window that bypasses the dialog seam would wait for a user forever: it is noted and closed.
    // The progress of long work waits for no one: a slow machine may show it at a tick.
    m_vigilante = new QTimer;
    // Every 2000 ms, a modal widget that is neither a dialog UsuarioDemo is running nor
    // ProgressWindow is recorded as "Unexpected modal window", which textosAjenos flags, and is
    // then refused or closed.
    QObject::connect(m_vigilante, &QTimer::timeout, [this] {
        if (QWidget *m = QApplication::activeModalWidget();
            m && !m_usuario->enCurso.contains(m) && m->objectName() != QLatin1String("ProgressWindow")) {
            m_usuario->visto.avisos << QStringLiteral("Unexpected modal window ") + m->objectName();
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        }
    });
    m_vigilante->start(2000);
    // The options are kept so reinicia can start the program again with the same folders.
    m_opciones = std::make_unique<TArranque::Opciones>(opciones);
    arranca();
}

void SesionDemo::reinicia()
{
    // The running program is destroyed before the new start, so two instances never share the
    // copied data.
    m_arranque.reset();
    arranca();
}

void SesionDemo::reinicia(const QString &nuevoIdioma)
{
    m_arranque.reset();
    // The new language is written to the ini before restarting, since the program reads it from
    // there at start.
    idioma = nuevoIdioma;
    {
        IniFile ini(m_ini, false);
        ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Idioma"), idioma);
        ASSERT_TRUE(ini.UpdateFile()) << qPrintable(ini.ErrorString());
    }
    arranca();
}

void SesionDemo::arranca()
{
    // The company picker selects the company and exercise found in SetUp. If the selection fails,
    // the dialog is refused and Iniciar is expected to fail.
    m_usuario->alAbrir(QStringLiteral("TFRMDSelEmpresas"), [this](QDialog &d) {
        return static_cast<TFRMDSelEmpresas &>(d).SeleccionaEjercicio(m_empresa, m_ejercicio) ? int(QDialog::Accepted)
                                                                                               : int(QDialog::Rejected);
    });
    // The login fills user and password and presses the access button. The dialog's result is
    // whatever that click left.
    m_usuario->alAbrir(QStringLiteral("TFRAccesoUsuario"), [](QDialog &d) {
        auto &login = static_cast<TFRAccesoUsuario &>(d);
        login.ENombre->setText(QStringLiteral("admin"));
        login.EPassword->setText(QStringLiteral("admin"));
        login.BAcceder->click();
        return d.result();
    });
    m_arranque = std::make_unique<TArranque>(*m_opciones);
    ASSERT_TRUE(m_arranque->Iniciar());
    m_arranque->Ventana()->show();
    // On failure the message lists every box and prompt seen during the start, which usually names
    // the refusal.
    ASSERT_TRUE(TFRPral25TPV::BaseConectada()) << qPrintable(m_usuario->visto.avisos.join(u'\n'));
    // The user is checked as "ADMIN", in capitals, although "admin" was typed.
    ASSERT_EQ(m_arranque->DM()->usuario, QStringLiteral("ADMIN"));
    // Both start-up handlers are removed, so a later picker or login during a test is not answered
    // silently. The record is cleared so tests see only their own notices.
    m_usuario->quitar(QStringLiteral("TFRMDSelEmpresas"));
    m_usuario->quitar(QStringLiteral("TFRAccesoUsuario"));
    m_usuario->visto = {};
}

void SesionDemo::TearDown()
{
    // The watchdog goes first so it cannot fire while the program shuts down.
    delete m_vigilante;
    m_vigilante = nullptr;
    // The program is destroyed while UsuarioDemo is still installed, so dialogs raised during
    // shutdown are still answered.
    m_arranque.reset();
    if (m_usuario) {
        // Reinstalling the previous service hands back the one UsuarioDemo replaced. The raw
        // pointer is cleared because the service owned UsuarioDemo.
        DialogService::install(std::move(m_previo));
        m_usuario = nullptr;
    }
}

SesionDemoServidor::SesionDemoServidor() : m_servidor(std::make_unique<FirebirdServer>()) {}

SesionDemoServidor::~SesionDemoServidor() = default;

// A server that will not start skips the test with its reason. `servidor` is set before the base
// SetUp, which reads it for the ini, the secrets and other connections.
void SesionDemoServidor::SetUp()
{
    if (!m_servidor->start())
        GTEST_SKIP() << qPrintable(m_servidor->reason());
    servidor = m_servidor.get();
    SesionDemo::SetUp();
}

QString SesionDemoServidor::clave() const
{
    return m_servidor->password();
}

// The accessors below are valid only between a successful arranca and the next reset of
// `m_arranque`.
TFRPral25TPV &SesionDemo::ventana() { return *m_arranque->Ventana(); }
TDM &SesionDemo::dm() { return *m_arranque->DM(); }
TLocalConfig &SesionDemo::config() { return *m_arranque->Config(); }
Connection &SesionDemo::db() { return m_arranque->DM()->connection(); }

// Reads through a separate connection, so only data the program has committed is visible. The
// connection closes when `otra` goes out of scope.
QVariant SesionDemo::comprometido(const QString &sql, const QVariantList &params)
{
    const std::unique_ptr<Connection> otra = otroPuesto();
    return otra->selectValue(sql, params);
}

std::unique_ptr<Connection> SesionDemo::otroPuesto()
{
    // Same database as the program, as SYSDBA, with the server's password when there is a server
    // and an empty one otherwise.
    auto otra = std::make_unique<Connection>(db().database(), QStringLiteral("SYSDBA"),
                                             servidor ? servidor->password() : QString());
    otra->connect();
    return otra;
}

void SesionDemo::pausa()
{
    // The program has nothing left to do and is about to wait for the person: a window's held
    // transaction watches that same moment (it was told first, connected before) and lets its
    // engine transaction go, or keeps it, right then. A clock would decide it on a busy machine.
    QEventLoop persona;
    // The loop quits at the first aboutToBlock, which the dispatcher emits when no events are left
    // and it is about to wait.
    const QMetaObject::Connection c =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &persona, &QEventLoop::quit);
    persona.exec();
    // The connection is dropped so later idle moments do not reach a finished loop.
    QObject::disconnect(c);
}

Visto SesionDemo::pulsa(const QString &nombre)
{
    QAction *a = ventana().findChild<QAction *>(nombre);
    // A missing action is a non-fatal failure, and the empty record returned lets the test go on.
    EXPECT_NE(a, nullptr) << nombre.toStdString();
    if (!a)
        return {};
    return pulsa(*m_usuario, a);
}

Visto SesionDemo::pulsa(UsuarioDemo &u, QAction *a)
{
    // The record is cleared first, so the result holds only what the action showed.
    u.visto = {};
    // Dialogs opened by the action run inside trigger through the dialog service, so their
    // handlers finish before this returns.
    a->trigger();
    QApplication::processEvents();
    return u.visto;
}

Visto SesionDemo::enLista(const QString &accionMenu, const std::function<void(TTFRBrowse &)> &enLista)
{
    bool abierta = false;
    // Only the first list is this one: lists opened from it (searches, pickers) keep their own handlers.
    const auto manejador = [&](QDialog &d) {
        m_usuario->quitar(QStringLiteral("TTFRBrowseQuery"));
        m_usuario->quitar(QStringLiteral("TTFRBrowseTable"));
        auto *b = qobject_cast<TTFRBrowse *>(&d);
        EXPECT_NE(b, nullptr) << d.metaObject()->className();
        abierta = true;
        d.show();
        QApplication::processEvents();
        if (b)
            enLista(*b);
        d.hide();
        // The list is refused after the callback, as closing the list window would do.
        return int(QDialog::Rejected);
    };
    m_usuario->alAbrir(QStringLiteral("TTFRBrowseQuery"), manejador);
    m_usuario->alAbrir(QStringLiteral("TTFRBrowseTable"), manejador);
    QAction *a = ventana().findChild<QAction *>(accionMenu);
    EXPECT_NE(a, nullptr) << accionMenu.toStdString();
    Visto v;
    if (a)
        v = pulsa(*m_usuario, a);
    // Both registrations are removed again in case no list opened and the handler never ran.
    m_usuario->quitar(QStringLiteral("TTFRBrowseQuery"));
    m_usuario->quitar(QStringLiteral("TTFRBrowseTable"));
    EXPECT_TRUE(abierta) << accionMenu.toStdString() << " no abre una lista: " << v.avisos.join(u'\n').toStdString();
    return v;
}

Visto SesionDemo::desdeLista(const QString &accionMenu, const QString &accionLista, const QString &ventanaNombre,
                             UsuarioDemo::Manejador m, const QString &campo, const QVariant &valor)
{
    bool abierta = false;
    // Registered before the list opens, so the window that the list action opens is answered by
    // `m`.
    m_usuario->alAbrir(ventanaNombre, [&](QDialog &d) {
        abierta = true;
        d.show();
        QApplication::processEvents();
        return m(d);
    });
    const Visto v = enLista(accionMenu, [&](TTFRBrowse &b) {
        if (!campo.isEmpty()) {
            // An ASSERT here leaves only the lambda. The list action is then not pressed, and the
            // check on `abierta` below reports it.
            ASSERT_NE(b.DatasetDatos(), nullptr);
            ASSERT_TRUE(b.DatasetDatos()->locate(campo, valor)) << campo.toStdString() << " = " << valor.toString().toStdString();
        }
        pulsaEn(b, accionLista);
    });
    m_usuario->quitar(ventanaNombre);
    EXPECT_TRUE(abierta) << accionLista.toStdString() << " no abre " << ventanaNombre.toStdString() << ": "
                         << v.avisos.join(u'\n').toStdString();
    return v;
}

Visto SesionDemo::modificaDesdeLista(const QString &accionMenu, const QString &ventanaNombre, const QString &campo,
                                     const QVariant &valor, const std::function<void(QDialog &)> &trabajo, bool acepta)
{
    // Opens the selected row with the list's AcModificacion action, runs `trabajo`, then presses
    // OK or Cancel as `acepta` says.
    return desdeLista(
        accionMenu, QStringLiteral("AcModificacion"), ventanaNombre,
        [&](QDialog &d) {
            trabajo(d);
            if (acepta) {
                pulsaEn(d, QStringLiteral("BBTOk"));
            } else {
                // Consent is switched on only around Cancel, so a box asking to discard changes is
                // answered Yes. It is switched off again afterwards.
                m_usuario->consiente(true);
                pulsaEn(d, QStringLiteral("BBTCancelar"));
                m_usuario->consiente(false);
            }
            return d.result();
        },
        campo, valor);
}

void SesionDemo::enSubventana(QWidget &ventana, const QString &accion, const QString &nombre,
                              const std::function<void(QDialog &)> &trabajo, const QString &ok)
{
    bool abierta = false;
    // The sub-window is shown, worked on and closed by the `ok` control. Its result is whatever
    // that press left.
    m_usuario->alAbrir(nombre, [&](QDialog &d) {
        abierta = true;
        d.show();
        QApplication::processEvents();
        trabajo(d);
        pulsaEn(d, ok);
        return d.result();
    });
    pulsaEn(ventana, accion);
    m_usuario->quitar(nombre);
    EXPECT_TRUE(abierta) << accion.toStdString() << " no abre " << nombre.toStdString();
}

QStringList SesionDemo::textosAjenos(const Visto &v)
{
    // Engine, toolkit and English system texts that mean a refusal reached the user untranslated.
    static const QRegularExpression ajeno(
        QStringLiteral("INTEG_\\d|violation of|arithmetic exception|string truncation|conversion error|"
                       "Dynamic SQL|Column unknown|Unexpected|not found|Could not|deadlock|update conflict|"
                       "lock conflict|no encontrado|is not a valid|no es un valor|exception \\d|At trigger|At procedure|"
                       "At block|line: \\d+, col|DeleteError:|Post&EditError:|General SQL error"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    for (const QString &a : v.avisos)
        if (ajeno.match(a).hasMatch())
            r << a;
    return r;
}

void teclea(QWidget *w, const QString &texto, bool enter)
{
    for (QChar c : texto) {
        // Key code 0 with the character as text: widgets that read the event's text see the typing
        // whatever the character is.
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // sendEvent is synchronous, so each key is handled before the next one is sent.
        QApplication::sendEvent(w, &k);
    }
    if (enter) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w, &e);
    }
}

void escanea(QWidget *w, const QString &codigo)
{
    // A scanner is a keyboard: each key goes where the focus is in `w`'s window when it comes.
    auto destino = [w]() -> QWidget * {
        QWidget *f = QApplication::focusWidget();
        if (!f || f->window() != w->window())
            f = w->window()->focusWidget();
        return f ? f : w;
    };
    // The code goes with a leading '*': for "123" the keys are "*", "1", "2", "3" and then Enter,
    // each sent to the widget that has focus at that moment.
    for (QChar c : QLatin1Char('*') + codigo)
        teclea(destino(), QString(c), false);
    teclea(destino(), QString(), true);
}

void pestana(QWidget &ventana, const QString &control)
{
    QWidget *w = ventana.findChild<QWidget *>(control);
    ASSERT_NE(w, nullptr) << "no hay " << control.toStdString() << " en " << ventana.objectName().toStdString();
    // From the outermost tab inwards, so each page shown is the one its tab widget now holds.
    QList<QTabWidget *> pestanas;
    // Prepend puts the tab widget nearest the window first, so outer tabs are switched before the
    // inner ones they contain.
    for (QWidget *p = w->parentWidget(); p && p != &ventana; p = p->parentWidget())
        if (auto *t = qobject_cast<QTabWidget *>(p))
            pestanas.prepend(t);
    for (QTabWidget *t : pestanas)
        for (int i = 0; i < t->count(); ++i)
            if (t->widget(i) == w || t->widget(i)->isAncestorOf(w))
                t->setCurrentIndex(i);
    QApplication::processEvents();
}

void escribe(QWidget &ventana, const QString &campo, const QString &texto)
{
    QWidget *w = ventana.findChild<QWidget *>(campo);
    ASSERT_NE(w, nullptr) << "no hay " << campo.toStdString() << " en " << ventana.objectName().toStdString();
    // A disabled field is a fatal assertion here, since typing into it would be lost without any
    // sign.
    ASSERT_TRUE(w->isEnabled()) << campo.toStdString() << " está deshabilitado";
    if (!ventana.isVisible())
        ventana.show();
    ventana.activateWindow();
    // Waits up to 1000 ms for the window to become active. The result is not checked, so typing
    // goes on regardless.
    QTest::qWaitForWindowActive(&ventana, 1000);
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // A list that takes no typing: the text picks the first entry that begins with it, as typing its
    // first letters does.
    if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable()) {
        int i = -1;
        // The first item whose text begins with `texto` is chosen. With items "Norte" and "Nuevo",
        // the text "N" picks index 0.
        for (int n = 0; n < c->count() && i < 0; ++n)
            if (c->itemText(n).startsWith(texto))
                i = n;
        ASSERT_GE(i, 0) << campo.toStdString() << ": " << texto.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt emits only on user choice, so it is
        // emitted here for code that listens to a choice.
        emit c->activated(i);
        w->clearFocus();
        QApplication::processEvents();
        return;
    }
    // The current content is selected so the typed keys replace it instead of adding to it.
    if (auto *le = qobject_cast<QLineEdit *>(w))
        le->selectAll();
    else if (auto *sb = qobject_cast<QAbstractSpinBox *>(w))
        sb->selectAll();
    else if (auto *pt = qobject_cast<QPlainTextEdit *>(w))
        pt->selectAll();
    QTest::keyClicks(w, texto);
    // Leaving the field writes its value, as the user's next click or Tab does.
    if (w->hasFocus()) {
        w->clearFocus();
    } else {
        // The field has already lost focus during typing, so FocusOut is sent by hand to run its
        // leave-field handling once.
        QFocusEvent fuera(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &fuera);
    }
    QApplication::processEvents();
}

QAction *accionPorTexto(QWidget &ventana, const QString &texto)
{
    for (QAction *a : ventana.findChildren<QAction *>()) {
        QString t = a->text();
        // Mnemonic ampersands are removed, so "&Guardar" matches "Guardar".
        t.remove(QLatin1Char('&'));
        // The caption as the workstation's language shows it.
        if (!a->isSeparator() && (t.trimmed() == texto || t.trimmed() == TIdioma::instancia().traduce(texto)))
            return a;
    }
    return nullptr;
}

void pulsaEn(QWidget &ventana, const QString &nombre)
{
    // Lookup order: a button by name, then an action by name, then an action by caption. A
    // disabled match is a fatal assertion in this function.
    if (auto *b = ventana.findChild<QAbstractButton *>(nombre)) {
        ASSERT_TRUE(b->isEnabled()) << nombre.toStdString() << " está deshabilitado";
        b->click();
    } else if (auto *a = ventana.findChild<QAction *>(nombre)) {
        ASSERT_TRUE(a->isEnabled()) << nombre.toStdString() << " está deshabilitada";
        a->trigger();
    } else if (QAction *c = accionPorTexto(ventana, nombre)) {
        ASSERT_TRUE(c->isEnabled()) << nombre.toStdString() << " está deshabilitada";
        c->trigger();
    } else {
        FAIL() << "no hay " << nombre.toStdString() << " en " << ventana.objectName().toStdString();
    }
    // Events are processed once after the press, so its immediate effects are in place when the
    // caller goes on.
    QApplication::processEvents();
}

void abreCajaEn(QWidget &tpv)
{
    auto *nuevo = tpv.findChild<QAction *>(QStringLiteral("AcNuevoTicket"));
    ASSERT_NE(nuevo, nullptr);
    // The new-ticket action being disabled is taken as a closed till, and the open/close action is
    // pressed once.
    if (!nuevo->isEnabled())
        pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
    ASSERT_TRUE(nuevo->isEnabled()) << "la caja sigue cerrada";
}

void escribeEnRejilla(QWidget &ventana, const QString &rejilla, int fila, const QString &campo, const QString &texto)
{
    auto *g = ventana.findChild<DBGrid *>(rejilla);
    ASSERT_NE(g, nullptr) << "no hay " << rejilla.toStdString() << " en " << ventana.objectName().toStdString();
    // The column comes from the data model by field name. A field not shown in the grid gives a
    // negative column and fails.
    const int columna = g->dataModel()->columnOf(campo);
    ASSERT_GE(columna, 0) << "no hay columna " << campo.toStdString() << " en " << rejilla.toStdString();
    if (!ventana.isVisible())
        ventana.show();
    ventana.activateWindow();
    (void)QTest::qWaitForWindowActive(&ventana, 1000);
    // Entering the grid is what gives a new document its first line.
    g->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Checked after the grid takes focus, since entering it is what can add the first row.
    ASSERT_LT(fila, g->model()->rowCount()) << rejilla.toStdString();
    const QModelIndex celda = g->model()->index(fila, columna);
    g->setCurrentIndex(celda);
    QApplication::processEvents();
    // The cell's editor opened as F2 or a double click opens it, its value replaced by the text.
    g->edit(celda);
    QApplication::processEvents();
    // The open editor takes focus, so the focus widget is the editor. If focus stayed on the grid,
    // the cell did not open.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != g) << "la celda " << campo.toStdString() << " no se puede editar";
    if (auto *le = qobject_cast<QLineEdit *>(editor))
        le->selectAll();
    QTest::keyClicks(editor, texto);
    // Return ends the edit, as the user leaving the cell with Enter does.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void eligeFila(QWidget &ventana, const QString &rejilla, const QStringList &campos, const QStringList &textos)
{
    auto *g = ventana.findChild<DBGrid *>(rejilla);
    ASSERT_NE(g, nullptr) << "no hay " << rejilla.toStdString() << " en " << ventana.objectName().toStdString();
    QList<int> columnas;
    for (const QString &campo : campos) {
        columnas << g->dataModel()->columnOf(campo);
        ASSERT_GE(columnas.last(), 0) << "no hay columna " << campo.toStdString() << " en " << rejilla.toStdString();
    }
    for (int fila = 0; fila < g->model()->rowCount(); ++fila) {
        bool es = true;
        for (int i = 0; i < columnas.size() && es; ++i)
            es = g->model()->index(fila, columnas[i]).data().toString().trimmed() == textos.value(i);
        if (es) {
            g->setFocus(Qt::MouseFocusReason);
            // The cursor goes to the first listed column of the first matching row.
            g->setCurrentIndex(g->model()->index(fila, columnas.first()));
            QApplication::processEvents();
            return;
        }
    }
    // No row matches: a non-fatal failure that lists the texts searched for.
    ADD_FAILURE() << "ninguna fila de " << rejilla.toStdString() << " muestra " << textos.join(u' ').toStdString();
}

} // namespace qvtest
