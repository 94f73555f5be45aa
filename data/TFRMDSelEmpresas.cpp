/*
 * Shows the companies and fiscal years of the multi-company database in two grids. Choosing a year
 * connects it through TDMEmp::conectar_ejercicio and accepts the window, and done() closes that
 * database whatever the outcome. The window is built first, then FormCreate opens the tables. Each
 * user action runs inside runGuarded, whose false result means the failure was shown and the
 * window stays open. The disconnect action follows TDMDB::EjercicioConectado after every step that
 * can change it, and m_descargando keeps show and activation events from overwriting the download
 * text.
 */
#include "data/TFRMDSelEmpresas.h"

#include "core/TIdioma.h"
#include "data/TActualizacion.h"
#include "data/TDMDB.h"
#include "data/TDMEmp.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Spanish text of the exception being handled.
QString textoActual()
{
    // This only has a meaning inside a catch block, where std::current_exception yields the
    // exception being handled.
    return DialogService::exceptionText(std::current_exception());
}

} // namespace

TFRMDSelEmpresas::TFRMDSelEmpresas(QWidget *parent, TDMEmp *emp, TDMDB *dmdb)
    : QDialog(parent), m_emp(emp ? emp : TDMEmp::Global()), m_dmdb(dmdb ? dmdb : TDMDB::Global())
{
    // The widgets must exist before FormCreate, which sets their headers and reads the tables into
    // them.
    construyeVentana();
    // As at the window's creation: a failure is shown and the window opens with what could be read.
    runGuarded([this] { FormCreate(); });
}

TFRMDSelEmpresas::~TFRMDSelEmpresas()
{
    // The grids let go of the tables before they are closed.
    DBGEjercicios->setDataSet(nullptr);
    DBGEmpresas->setDataSet(nullptr);
    // With no module passed and no global one, m_emp is null, hence the check.
    if (m_emp)
        m_emp->CerrarEmpresas();
}

bool TFRMDSelEmpresas::Seleccionar(QWidget *owner)
{
    TDMDB *dmdb = TDMDB::Global();
    // Without the global modules the window is not created. Throwing inside runGuarded only serves
    // to show the translated message in the usual way.
    if (!TDMEmp::Global() || !dmdb) {
        runGuarded([] { throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_MODULOS_DATOS"))); });
        return false;
    }
    TFRMDSelEmpresas w(owner);
    DialogService::instance().execDialog(w);
    // This is the connection state afterwards, not the dialog's result: a year connected before,
    // and kept while the window is cancelled, still gives true.
    return dmdb->EjercicioConectado();
}

void TFRMDSelEmpresas::construyeVentana()
{
    setObjectName(QStringLiteral("TFRMDSelEmpresas"));
    setWindowTitle(QStringLiteral("Selección de Empresas"));
    setProperty("HelpContext", kHelpContext);

    auto *layout = new QVBoxLayout(this);
    LTitulo = new QLabel(QStringLiteral("Selección de Empresas"), this);
    LTitulo->setObjectName(QStringLiteral("LTitulo"));
    QFont grande = LTitulo->font();
    // The title is 8 points larger than the label's default font, and bold.
    grande.setPointSize(grande.pointSize() + 8);
    grande.setBold(true);
    LTitulo->setFont(grande);
    layout->addWidget(LTitulo);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AcSeleccionarEjercicio = new QAction(QStringLiteral("&Seleccionar Ejercicio"), this);
    AcSeleccionarEjercicio->setObjectName(QStringLiteral("AcSeleccionarEjercicio"));
    AcDesconectarEjercicio = new QAction(QStringLiteral("&Desconectar Ejercicio"), this);
    AcDesconectarEjercicio->setObjectName(QStringLiteral("AcDesconectarEjercicio"));
    barra->addAction(AcSeleccionarEjercicio);
    barra->addAction(AcDesconectarEjercicio);
    SpeedButton1 = new QToolButton(barra);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Actualización"));
    barra->addWidget(SpeedButton1);
    layout->addWidget(barra);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    DBGEmpresas = new DBGrid(divisor);
    DBGEmpresas->setObjectName(QStringLiteral("DBGEmpresas"));
    DBGEjercicios = new DBGrid(divisor);
    DBGEjercicios->setObjectName(QStringLiteral("DBGEjercicios"));
    for (DBGrid *g : {DBGEmpresas, DBGEjercicios}) {
        g->setReadOnly(true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // Column order matters because FormCreate titles columns by index. NIF is column 1 of the
    // companies, and DESCRIPCION, FECHACOPIASEGURIDAD and ESTADOCALC are columns 0 to 2 of the
    // years.
    DBGEmpresas->dataModel()->setColumns({QStringLiteral("RAZONSOCIAL"), QStringLiteral("NIF")});
    DBGEjercicios->dataModel()->setColumns(
        {QStringLiteral("DESCRIPCION"), QStringLiteral("FECHACOPIASEGURIDAD"), QStringLiteral("ESTADOCALC")});
    // Without a module the grids stay empty, and FormCreate then throws the missing-modules
    // message.
    if (m_emp) {
        DBGEmpresas->setDataSet(&m_emp->TEmpresa);
        DBGEjercicios->setDataSet(&m_emp->TEjercicio);
    }
    layout->addWidget(divisor, 1);

    auto *acciones = new QGroupBox(QStringLiteral("Acciones"), this);
    acciones->setObjectName(QStringLiteral("GBAcciones"));
    auto *fila = new QHBoxLayout(acciones);
    LEstado = new QLabel(TextoEstadoReposo(), acciones);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    Barra = new QProgressBar(acciones);
    Barra->setObjectName(QStringLiteral("Barra"));
    Barra->setRange(0, 100);
    Barra->setValue(0);
    SpeedButton2 = new QToolButton(acciones);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setFixedSize(16, 16);
    fila->addWidget(LEstado, 1);
    fila->addWidget(Barra, 1);
    fila->addWidget(SpeedButton2);
    layout->addWidget(acciones);

    connect(AcSeleccionarEjercicio, &QAction::triggered, this, [this] { SeleccionarEjercicio(); });
    connect(DBGEjercicios, &QAbstractItemView::doubleClicked, this, [this] { SeleccionarEjercicio(); });
    // Enter on a year opens it, as a double click does; the window opens on the years, so the
    // keyboard starts there and not on a tool button.
    DBGEjercicios->cellKey = [this](QKeyEvent *k) {
        // Only a plain Return or Enter counts, the keypad's Enter included. Shift+Return, for
        // example, returns false and is not handled here.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        SeleccionarEjercicio();
        return true;
    };
    DBGEjercicios->setFocus(Qt::OtherFocusReason);
    connect(AcDesconectarEjercicio, &QAction::triggered, this, [this] { DesconectarEjercicio(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    // Centred on the screen, as large as its contents need, and it can grow.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(480, 360)));
    // The minimum is the larger of 480 by 360 and the minimum size hint. The starting size is 640
    // by 480 unless the contents need more; a size hint of 700 by 400, for example, gives 700 by
    // 480.
    resize(QSize(640, 480).expandedTo(sizeHint()));
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TFRMDSelEmpresas::actualizaDesconectar()
{
    // The action is disabled when no TDMDB is available or no year is connected.
    AcDesconectarEjercicio->setEnabled(m_dmdb && m_dmdb->EjercicioConectado());
}

void TFRMDSelEmpresas::FormCreate()
{
    // This runs before the null check, so even a failed opening leaves the disconnect action
    // matching the real state.
    actualizaDesconectar();
    if (!m_emp || !m_dmdb)
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_MODULOS_DATOS")));
    // The titles need the fields, which exist once the tables are open (an empty company list
    // leaves them open too).
    const auto titulos = [this] {
        // After a failed opening the tables may be closed, and the default headers then stay.
        if (!m_emp->TEmpresa.active())
            return;
        DBGEmpresas->dataModel()->setHeaderData(1, Qt::Horizontal, QStringLiteral("N.I.F."));
        DBGEjercicios->dataModel()->setHeaderData(0, Qt::Horizontal, QStringLiteral("DESCRIPCIÓN"));
        DBGEjercicios->dataModel()->setHeaderData(1, Qt::Horizontal, QStringLiteral("FECHA COPIA"));
        DBGEjercicios->dataModel()->setHeaderData(2, Qt::Horizontal, QStringLiteral("ESTADO"));
    };
    // While the attachment made in advance reads both tables in its thread, the window draws itself
    // once off screen: its first painting then finds its fonts and glyphs ready.
    // Not while the engine still attaches: its search for its libraries slows any other running
    // thread of the program, this one included.
    if (m_emp->EsperaMotor()) {
        // The image is discarded; only the drawing pass matters.
        QImage borrador(size(), QImage::Format_ARGB32_Premultiplied);
        render(&borrador);
    }
    try {
        m_emp->AbrirEmpresas();
    } catch (...) {
        // Headers are set for whatever did open, and the failure goes on to the caller's
        // runGuarded to be shown.
        titulos();
        throw;
    }
    titulos();
    try {
        m_emp->PosicionaEjercicioActual();
    } catch (...) {
        // The current year was disconnected there.
        actualizaDesconectar();
        throw;
    }
}

QString TFRMDSelEmpresas::RutaEjercicioSeleccionado() const
{
    // A closed or empty year table leaves nothing to connect.
    if (!m_emp || !m_emp->TEjercicio.active() || m_emp->TEjercicio.isEmpty())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_SELECCIONADO")));
    // The trimmed RUTA is joined to DataDir with no separator added. For example, DataDir
    // "C:/Datos/" and RUTA " EJ1.FDB " give "C:/Datos/EJ1.FDB". A blank RUTA is refused, with the
    // year's description in the message.
    const QString fichero = m_emp->TEjercicio[QStringLiteral("RUTA")].asString().trimmed();
    if (fichero.isEmpty())
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_EJERCICIO_SIN_BASE"), {m_emp->TEjercicio[QStringLiteral("DESCRIPCION")].asString()}));
    return m_emp->DataDir() + fichero;
}

bool TFRMDSelEmpresas::SeleccionarEjercicio()
{
    const bool ok = runGuarded([this] { m_emp->conectar_ejercicio(RutaEjercicioSeleccionado()); });
    // This is refreshed on both outcomes, so the action shows whatever TDMDB reports after the
    // attempt.
    actualizaDesconectar();
    if (!ok)
        return false;
    // accept() goes through done(), so the multi-company database is closed before the window
    // ends.
    accept();   // done() closes the multi-company database
    return true;
}

bool TFRMDSelEmpresas::SeleccionaEjercicio(int codigoEmpresa, int codigoEjercicio)
{
    const bool ok = runGuarded([&] {
        // The year is searched only once the company is found. Both messages carry the codes: the
        // second gives the year's and then the company's.
        if (!m_emp || !m_emp->TEmpresa.active() || !m_emp->TEmpresa.locate(QStringLiteral("CODIGO"), codigoEmpresa))
            throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_EMPRESA_NO_LISTA"), {codigoEmpresa}));
        if (!m_emp->TEjercicio.locate(QStringLiteral("CODIGO"), codigoEjercicio))
            throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_EJERCICIO_NO_LISTA"), {codigoEjercicio, codigoEmpresa}));
    });
    // This short-circuits, so nothing is connected when either search failed.
    return ok && SeleccionarEjercicio();
}

bool TFRMDSelEmpresas::DesconectarEjercicio()
{
    const bool ok = runGuarded([this] {
        try {
            // The action is disabled at once, and the year table, when open, is read again after
            // the change.
            m_emp->desconectar_ejercicio();
            AcDesconectarEjercicio->setEnabled(false);
            if (m_emp->TEjercicio.active())
                m_emp->TEjercicio.refresh();
        } catch (...) {
            // A failure of any type is rethrown as one connection error. Its message carries the
            // original text, which is read here while the exception is still being handled.
            throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_CAMBIO_EJERCICIO"), {textoActual()}));
        }
    });
    // The action is set again from TDMDB whatever happened. This re-enables it if the year is in
    // fact still connected after a failure.
    actualizaDesconectar();
    return ok;
}

QString TFRMDSelEmpresas::TextoEstadoReposo()
{
    // The program's file name, not the folder it was started from.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool TFRMDSelEmpresas::SpeedButton1Click()
{
    // While this flag is set, showEvent and changeEvent leave the status label alone, so the
    // download text stays on screen.
    m_descargando = true;
    const QString antes = LEstado->text();
    // The guard restores the previous label text and clears the flag on every exit, including a
    // thrown failure.
    const auto restaura = qScopeGuard([&] {
        LEstado->setText(antes);
        m_descargando = false;
    });
    LEstado->setText(TIdioma::instancia().traduce(QStringLiteral("Descargando actualización")));
    // A 0-to-0 range shows a busy bar until the updater reports the size.
    Barra->setRange(0, 0);
    Barra->setValue(0);
    TActualizacion::Avance avance;
    avance.maximo = [this](int kb) { Barra->setRange(0, kb); };
    avance.posicion = [this](int kb) {
        // The value is clamped to the maximum: after maximo(2048), a position of 3000 shows 2048.
        // Events are processed so the bar repaints, but user input is held back meanwhile.
        Barra->setValue(qMin(kb, Barra->maximum()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // When the update succeeds the program ends. A false return means the failure was shown and
    // the program goes on.
    return runGuarded([&] { TActualizacion::ActualizarYTerminar(TActualizacion::RutaActualizador(), avance); });
}

bool TFRMDSelEmpresas::SpeedButton2Click()
{
    return runGuarded([] { TActualizacion::EscribeVersionXML(); });
}

void TFRMDSelEmpresas::done(int r)
{
    // The multi-company database is open only while this window is; closing never is refused.
    DBGEjercicios->setDataSet(nullptr);
    DBGEmpresas->setDataSet(nullptr);
    // done() is reached for accept, reject and the close box alike, so every way out of the window
    // closes the database. The destructor repeats the same steps.
    if (m_emp)
        m_emp->CerrarEmpresas();
    QDialog::done(r);
}

void TFRMDSelEmpresas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_traducida) {
        m_traducida = true;
        // This happens once per window; later showings only reset the status text.
        TIdioma::instancia().DiccionarioFormlario(this);
        TIdioma::instancia().DiccionarioDBGrid({DBGEmpresas, DBGEjercicios});
    }
    // The text is left alone during a download, whose label belongs to SpeedButton1Click.
    if (!m_descargando)
        LEstado->setText(TextoEstadoReposo());
}

void TFRMDSelEmpresas::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Returning to the window resets the status text, unless a download is showing its own.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_descargando)
        LEstado->setText(TextoEstadoReposo());
}
