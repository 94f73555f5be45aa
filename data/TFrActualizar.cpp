/*
 * Hosts the schema upgrade engine TActualizadorDB in a dialog. The constructor builds a toolbar, a
 * grid of fiscal years bound to the engine's TEjercicio, and tabs for the log, the errors, the
 * versions (CDSActualizaciones) and their DDL. The engine reports through two callbacks: log lines
 * go to MScript, and error lines go to MErrores. ejecutarActualizacion judges failure both by an
 * exception and by new lines in lineasError. With act_db set, the first show queues FormActivate,
 * which runs the upgrade once and accepts the dialog only if the run succeeded.
 */
#include "data/TFrActualizar.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TFrActualizar::TFrActualizar(QWidget *parent, const QString &datadir) : QDialog(parent)
{
    construyeVentana();
    // Processing events while user input is excluded lets the log repaint during a long run, and
    // no click can start a second run in the middle of it.
    m_motor.alAnotar = [this](const QString &l) {
        MScript->appendPlainText(l);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_motor.alAnotarError = [this](const QString &l) { MErrores->appendPlainText(l); };
    m_motor.leerCredenciales(TLocalConfig::Global());
    // An explicit folder wins. Otherwise the global constants' DataDir is used if there are global
    // constants; if there are none, the engine keeps its own datadir.
    if (!datadir.isEmpty())
        m_motor.datadir = datadir;
    else if (TConstantes *c = TConstantes::Global())
        m_motor.datadir = c->DataDir();

    // As at creation of the window: a bad list line or an unreachable multi-company database is
    // shown, and the window still opens with what could be read.
    runGuarded([this] {
        // Throwing here skips abrirEjercicios. runGuarded shows the message, and the constructor
        // carries on with an empty years grid.
        if (!m_motor.errorLista().isEmpty())
            throw EActualizacion(m_motor.errorLista());
        m_motor.abrirEjercicios();
    });
}

TFrActualizar::~TFrActualizar()
{
    // The grids let go of the datasets before the engine closes them.
    GEjercicios->setDataSet(nullptr);
    GVersiones->setDataSet(nullptr);
    MDDL->bind(nullptr, QString());
}

void TFrActualizar::construyeVentana()
{
    setObjectName(QStringLiteral("TFrActualizar"));
    setWindowTitle(QStringLiteral("Actualización de QV"));
    resize(820, 600);

    auto *layout = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AcActualizarDB = new QAction(QStringLiteral("Actualizar DB"), this);
    AcActualizarDB->setObjectName(QStringLiteral("AcActualizarDB"));
    AcSalir = new QAction(QStringLiteral("Salir"), this);
    AcSalir->setObjectName(QStringLiteral("AcSalir"));
    barra->addAction(AcActualizarDB);
    barra->addAction(AcSalir);
    layout->addWidget(barra);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    GEjercicios = new DBGrid(divisor);
    GEjercicios->setObjectName(QStringLiteral("GEjercicios"));
    GEjercicios->setReadOnly(true);
    GEjercicios->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only these four fields appear, in this order, whatever else the dataset holds.
    GEjercicios->dataModel()->setColumns({QStringLiteral("CODIGO"), QStringLiteral("EMPRESA"),
                                          QStringLiteral("EJERCICIO"), QStringLiteral("RUTA")});
    GEjercicios->setDataSet(&m_motor.TEjercicio);

    PCPaginas = new QTabWidget(divisor);
    PCPaginas->setObjectName(QStringLiteral("PCPaginas"));
    MScript = new QPlainTextEdit;
    MScript->setObjectName(QStringLiteral("MScript"));
    MScript->setReadOnly(true);
    MErrores = new QPlainTextEdit;
    MErrores->setObjectName(QStringLiteral("MErrores"));
    MErrores->setReadOnly(true);
    GVersiones = new DBGrid;
    GVersiones->setObjectName(QStringLiteral("GVersiones"));
    GVersiones->setReadOnly(true);
    GVersiones->setSelectionBehavior(QAbstractItemView::SelectRows);
    GVersiones->dataModel()->setColumns(
        {QStringLiteral("codigo"), QStringLiteral("descripcion"), QStringLiteral("fecha")});
    GVersiones->setDataSet(&m_motor.CDSActualizaciones);
    MDDL = new DBMemo;
    MDDL->setObjectName(QStringLiteral("MDDL"));
    MDDL->setReadOnly(true);
    MDDL->setDataReadOnly(true);
    // GVersiones and MDDL are both bound to CDSActualizaciones, so the memo shows the DDL field of
    // that dataset's current row.
    MDDL->bind(&m_motor.CDSActualizaciones, QStringLiteral("DDL"));
    PCPaginas->addTab(MScript, QStringLiteral("Actualizaciones"));
    PCPaginas->addTab(MErrores, QStringLiteral("Errores"));
    PCPaginas->addTab(GVersiones, QStringLiteral("Versiones"));
    PCPaginas->addTab(MDDL, QStringLiteral("DLL"));
    layout->addWidget(divisor);

    connect(AcActualizarDB, &QAction::triggered, this, [this] { ejecutarActualizacion(); });
    connect(AcSalir, &QAction::triggered, this, &QDialog::reject);

    // Centred on the screen.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

bool TFrActualizar::ejecutarActualizacion()
{
    // Errors are counted before the run because lineasError keeps growing across runs. For
    // example, 3 lines before and 5 after means this run failed.
    const qsizetype erroresAntes = m_motor.lineasError.size();
    // The action is disabled only for the run. It is enabled again even after an exception,
    // because runGuarded returns false instead of letting the exception through.
    AcActualizarDB->setEnabled(false);
    const bool sinExcepcion = runGuarded([this] { m_motor.AcActualizarDB(); });
    AcActualizarDB->setEnabled(true);
    const bool sinErrores = m_motor.lineasError.size() == erroresAntes;
    // The Errors page is brought forward so that the failing statements are in view.
    if (!sinErrores)
        PCPaginas->setCurrentWidget(MErrores);
    return sinExcepcion && sinErrores;
}

void TFrActualizar::FormActivate()
{
    // The flag is set before the run starts, so a second activation (or another show during
    // processEvents) never starts a second automatic run.
    if (!act_db || m_automaticaHecha)
        return;
    m_automaticaHecha = true;
    // On failure the dialog stays open so the person can read the errors.
    if (ejecutarActualizacion())
        accept();
}

void TFrActualizar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_traducida) {
        m_traducida = true;
        const TIdioma &idioma = TIdioma::instancia();
        // TEjercicio is inactive when the years could not be opened in the constructor, so it is
        // translated only if it is active.
        if (m_motor.TEjercicio.active())
            idioma.DiccionarioDataSet(m_motor.TEjercicio);
        idioma.DiccionarioDataSet(m_motor.CDSActualizaciones);
        idioma.DiccionarioFormlario(this);
    }
    // A zero-delay timer lets the window finish showing and painting before the upgrade blocks it.
    if (act_db && !m_automaticaHecha)
        QTimer::singleShot(0, this, &TFrActualizar::FormActivate);
}
