#pragma once
// A user at the demo, started where a new user starts: the data folder made by the creator with the
// arguments scripts/run.sh gives it (made once per test run and copied for each test), the program
// started as main() starts it on that folder's workstation file, ADMIN logged in with "admin".
//
// Every window the program opens through the dialog seam reaches `usuario()`: a handler set for the
// window's objectName (or class name) drives it as a user does; a window without one is shown and
// closed with Cancel. Message boxes take the answer queued for a text they contain, else No/Cancel/OK,
// and every box is recorded, so a walk can say afterwards what the user read.
#include "data/TArranque.h"
#include "platform/ui/DialogService.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class Connection;
class QAbstractButton;
class QAction;
class QDialog;
class QTimer;
class QWidget;
class TDM;
class TFRPral25TPV;
class TLocalConfig;
class TTFRBrowse;

namespace qvtest {

class FirebirdServer;

// What the user saw: windows opened (objectName, or class name) and boxes shown ("caption | text").
struct Visto {
    QStringList ventanas;
    QStringList avisos;
};

class UsuarioDemo : public DialogService
{
public:
    using Manejador = std::function<int(QDialog &)>;

    // Drives every window named `nombre` (objectName, else class name) until removed.
    void alAbrir(const QString &nombre, Manejador m) { m_manejadores.insert(nombre, std::move(m)); }
    void quitar(const QString &nombre) { m_manejadores.remove(nombre); }
    // The next box whose text contains `texto` is answered `resultado` (a MsgBox::Result); once.
    void responde(const QString &texto, int resultado) { m_respuestas << Respuesta{texto, resultado, {}, true}; }
    // The same, with the person looking at the box first: `mientras` runs while it is shown (what
    // another workstation does meanwhile), then the box is answered.
    void responde(const QString &texto, int resultado, std::function<void()> mientras)
    {
        m_respuestas << Respuesta{texto, resultado, {}, true, false, std::move(mientras)};
    }
    // The next box whose text contains `texto` is answered with Enter: its default button; once.
    void respondeIntro(const QString &texto) { m_respuestas << Respuesta{texto, kBotonDefecto, {}, true}; }
    // The next input box whose prompt contains `texto` gets `valor` (or is cancelled); once.
    void respondeEntrada(const QString &texto, const QString &valor, bool ok = true)
    {
        m_respuestas << Respuesta{texto, 0, valor, ok, true};
    }
    // Answers queued and not used yet, as "text" each.
    QStringList pendientes() const;
    // A user who agrees to everything: boxes with no queued answer get Yes (or OK) and input boxes
    // are accepted as they come, so an action goes as far as it can.
    void consiente(bool si) { m_consiente = si; }

    // Sees every window the program opens, shown, before its handler (or the default Cancel) runs:
    // a walk that looks at each screen sets it.
    std::function<void(QDialog &)> alMostrar;
    // Drives a window no handler is set for (default: shown, then closed with Cancel).
    Manejador porDefecto;

    Visto visto;
    // Windows being driven now (a modal one among them is no stray window).
    QList<QDialog *> enCurso;

    int messageBox(const QString &caption, const QString &text, int flags) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value) override;
    int execDialog(QDialog &d) override;

private:
    static constexpr int kBotonDefecto = -1;
    struct Respuesta {
        QString texto;
        int resultado = 0;
        QString valor;
        bool ok = true;
        bool entrada = false;
        std::function<void()> mientras;
    };
    QMap<QString, Manejador> m_manejadores;
    QList<Respuesta> m_respuestas;
    bool m_consiente = false;
};

class SesionDemo : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The workstation's language before start ("ESP", "EUS"); set it in a derived SetUp before
    // calling SesionDemo::SetUp.
    QString idioma = QStringLiteral("ESP");
    // A database server the demo is reached through ("host/port:" data folder, its SYSDBA password
    // among the workstation's secrets), as a shop with several workstations runs; null: embedded.
    // Set it, started, in a derived SetUp before calling SesionDemo::SetUp.
    FirebirdServer *servidor = nullptr;

    TArranque &arranque() { return *m_arranque; }
    // The program closed and started again on the same folder and workstation file, ADMIN logged
    // in: what a session finds at its start.
    void reinicia();
    // The same, in `idioma`: what a user does after changing the workstation's language. Check
    // HasFatalFailure() afterwards.
    void reinicia(const QString &idioma);
    TFRPral25TPV &ventana();
    TDM &dm();
    TLocalConfig &config();
    // The fiscal-year database as the program holds it (committed rows: use a statement outside any
    // open transaction, or `comprometido`).
    Connection &db();
    // One value read on a second attachment: what another workstation sees, committed.
    QVariant comprometido(const QString &sql, const QVariantList &params = {});
    // A second attachment to the fiscal-year database, as another workstation's (connected).
    std::unique_ptr<Connection> otroPuesto();
    // The user stops: the program runs what it has to do and waits for him (its event loop about to
    // block), which a held window sees at once.
    static void pausa();
    UsuarioDemo &usuario() { return *m_usuario; }
    const QString &carpetaDemo() const { return m_demo; }
    int empresa() const { return m_empresa; }
    int ejercicio() const { return m_ejercicio; }

    // Triggers the main-window action `nombre` and lets the events run; returns what the user saw.
    Visto pulsa(const QString &nombre);
    static Visto pulsa(UsuarioDemo &u, QAction *a);
    // The list a main-window action opens, driven by `enLista` (it may locate a row and trigger the
    // list's actions: a record form they open reaches the handler set for it with usuario().alAbrir,
    // inside the list's transaction, as the program opens it). Returns what the user saw.
    Visto enLista(const QString &accionMenu, const std::function<void(TTFRBrowse &)> &enLista);
    // Shortcut: in that list, `accionLista` ("AcAlta", "AcModificacion", "AcVer" or one of the list's own
    // actions), on the row whose `campo` is `valor` when given; the window it opens, named `ventana`,
    // is driven by `m`.
    Visto desdeLista(const QString &accionMenu, const QString &accionLista, const QString &ventana, UsuarioDemo::Manejador m,
                     const QString &campo = QString(), const QVariant &valor = QVariant());
    // The record form `ventana` opened by "Modificar" (AcModificacion) in the list of `accionMenu` on
    // the row whose `campo` is `valor`: `trabajo` does the user's work in it, then OK, or Cancel with
    // its question answered Yes. Returns what the user saw.
    Visto modificaDesdeLista(const QString &accionMenu, const QString &ventana, const QString &campo, const QVariant &valor,
                             const std::function<void(QDialog &)> &trabajo, bool acepta);
    // Presses `accion` in `ventana` and drives the window named `nombre` it opens (a sub-window of a
    // record form): shown, `trabajo` done in it, then its `ok` pressed; fails the test when it does
    // not open.
    void enSubventana(QWidget &ventana, const QString &accion, const QString &nombre,
                      const std::function<void(QDialog &)> &trabajo, const QString &ok = QStringLiteral("BBTOk"));
    // The boxes of `v` that show engine, English or raw text no user should read.
    static QStringList textosAjenos(const Visto &v);

    QTemporaryDir tmp;

private:
    QString m_demo;
    QString m_ini;
    int m_empresa = 0, m_ejercicio = 0;
    UsuarioDemo *m_usuario = nullptr;
    QTimer *m_vigilante = nullptr;
    std::unique_ptr<DialogService> m_previo;
    void arranca();

    std::unique_ptr<TArranque::Opciones> m_opciones;
    std::unique_ptr<TArranque> m_arranque;
};

// The demo reached through a database server of its own, as a shop with several workstations runs
// it: every attachment (the program's, another workstation's) goes through the server. Skipped
// where no server can start here.
class SesionDemoServidor : public SesionDemo
{
protected:
    SesionDemoServidor();
    ~SesionDemoServidor() override;
    void SetUp() override;
    // The SYSDBA password of the server: another workstation or a thread of a test logs in with it.
    QString clave() const;

private:
    std::unique_ptr<FirebirdServer> m_servidor;
};

// What a user's hands do in a window.
// Focuses `w`, types `texto` key by key and, when `enter`, presses Enter.
void teclea(QWidget *w, const QString &texto, bool enter = true);
// A bar-code scanner's burst typed in `w`'s window (into the focused control, key by key): its prefix
// character, the code and Enter.
void escanea(QWidget *w, const QString &codigo);
// The child of `raiz` named `nombre`, of type T; fails the test when missing.
template <typename T>
T *hijo(QWidget &raiz, const QString &nombre)
{
    T *w = raiz.findChild<T *>(nombre);
    EXPECT_NE(w, nullptr) << "no hay " << nombre.toStdString() << " en " << raiz.objectName().toStdString();
    return w;
}
// Types into the edit named `campo`: focus, everything selected, the text typed, focus moved on (so
// the edit writes its value as leaving it does). In a list the text picks the first entry it begins.
void escribe(QWidget &ventana, const QString &campo, const QString &texto);
// Makes the control named `control` visible as a user does, by clicking the tab that holds it (and
// the tabs around that one); fails the test when missing.
void pestana(QWidget &ventana, const QString &control);
// Clicks the button, or triggers the action, named `nombre` (or, failing that, the action whose
// caption is `nombre`, as the lists' own actions are known); fails the test when missing or disabled.
void pulsaEn(QWidget &ventana, const QString &nombre);
// The till's desk opened from its own button when the ticket actions wait for it (closed desk);
// the opening dialog is whatever the test's handler for "TFRAbrirCierre" answers.
void abreCajaEn(QWidget &tpv);
// The action of `ventana` whose caption, without its "&", is `texto`; null when none.
QAction *accionPorTexto(QWidget &ventana, const QString &texto);
// Types `texto` into the cell of the grid named `rejilla` on row `fila` (0-based) and column of
// field `campo`, as a user does: the cell selected, its editor opened by typing, Enter.
void escribeEnRejilla(QWidget &ventana, const QString &rejilla, int fila, const QString &campo, const QString &texto);
// Clicks the row of the grid named `rejilla` whose cells in the columns of `campos` show `textos`;
// fails the test when no row does.
void eligeFila(QWidget &ventana, const QString &rejilla, const QStringList &campos, const QStringList &textos);

} // namespace qvtest
