// The company and fiscal-year selection window over a data folder made of template copies: the grids,
// the connection of the chosen year, the disconnection, and the messages of a bad data folder.
#include "TemplateDb.h"
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "data/TDMDB.h"
#include "data/TDMEmp.h"
#include "data/TDatosEmpresa.h"
#include "data/TFRMDSelEmpresas.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

namespace {

class SelEmpresasTest : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        // The trailing slash lets file names be appended directly, so the year's file is datos +
        // "EMPRESA1.FDB".
        datos = path(QStringLiteral("datos")) + QLatin1Char('/');
        // creaCarpetaDatos fails through ASSERT_*, which only returns from that helper; this
        // wrapper stops SetUp as well, so no test runs without its template copies.
        ASSERT_NO_FATAL_FAILURE(creaCarpetaDatos());

        constantes = std::make_unique<TConstantes>();
        constantes->setDirPrograma(path(QStringLiteral("prog")));
        constantes->setRaizConfiguracion(path(QStringLiteral("cfg")));
        constantes->setRaizDatos(path(QStringLiteral("xdg")));
        // The folder DirIni names is created before the ini file is written into it.
        QDir().mkpath(constantes->DirIni());
        IniFile ini(constantes->CIniFile());
        // A plain folder: embedded connections, no server.
        ASSERT_TRUE(ini.WriteString(QStringLiteral("ACCESO"), QStringLiteral("DataDir"), datos));
        // The modules are built in dependency order: config from the constants, dmdb from both,
        // emp from dmdb. They hold raw pointers to fixture members, so those members must outlive
        // them.
        config = std::make_unique<TLocalConfig>(*constantes);
        dmdb = std::make_unique<TDMDB>(constantes.get(), config.get());
        emp = std::make_unique<TDMEmp>(*dmdb, &datosEmpresa, constantes.get());
        // Opening the main module is replaced by a counter, so a successful selection can be
        // observed without that module.
        emp->AbrirModuloPrincipal = [this] { ++aperturasModulo; };
    }

    void TearDown() override
    {
        // The global pointers are cleared before the modules they point to are destroyed. emp goes
        // before dmdb because it holds a reference to it.
        TDMEmp::SetGlobal(nullptr);
        TDMDB::SetGlobal(nullptr);
        emp.reset();
        dmdb.reset();
        // Any message box the test did not script is recorded as unexpected, and a non-zero
        // pending count means a scripted answer was never used.
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << qPrintable(boxes->unexpected().join(QLatin1Char('\n')));
        EXPECT_EQ(boxes->pending(), 0);
    }

    // A fresh data folder: the multi-company database and the seeded year's database.
    void creaCarpetaDatos()
    {
        // An empty path means the template is not available, and the asserts stop the setup there.
        const QString multi = qvtest::multiCompanyTemplate();
        const QString fiscal = qvtest::fiscalTemplate();
        ASSERT_FALSE(multi.isEmpty());
        ASSERT_FALSE(fiscal.isEmpty());
        // Removing the old folder lets loops call this again and start each case from fresh
        // copies.
        QDir(datos).removeRecursively();
        QDir().mkpath(datos);
        qvtest::copyTemplate(multi, datos + QStringLiteral("qvmultiemp.gdb"));
        // TEJERCICIO.RUTA of the seeded year names its file relative to the data folder.
        qvtest::copyTemplate(fiscal, datos + QStringLiteral("EMPRESA1.FDB"));
    }

    std::unique_ptr<TFRMDSelEmpresas> ventana() { return std::make_unique<TFRMDSelEmpresas>(nullptr, emp.get(), dmdb.get()); }

    // A change to the multi-company database made before the window opens it.
    void sqlMulti(const QString &sql)
    {
        // The connection is closed again before the window opens the same file.
        Connection c(datos + QStringLiteral("qvmultiemp.gdb"), QStringLiteral("SYSDBA"), QString());
        c.connect();
        c.executeSql(sql);
        c.disconnect();
    }

    // All three access stacks must point at the same year file.
    void conectadoA(const QString &ruta)
    {
        EXPECT_TRUE(dmdb->EjercicioConectado());
        for (TDMDB::Acceso *a : {&dmdb->DBFArvelo, &dmdb->FDArvelo, &dmdb->IBFArvelo})
            EXPECT_EQ(a->DatabaseName(), ruta) << qPrintable(a->Nombre());
    }

    // Declared first, so it is destroyed after every module that may still show a box.
    ScopedScriptedDialogs boxes;
    QString datos;
    std::unique_ptr<TConstantes> constantes;
    std::unique_ptr<TLocalConfig> config;
    std::unique_ptr<TDMDB> dmdb;
    // Declared before emp, which keeps a pointer to it, so it outlives emp.
    TDatosEmpresa datosEmpresa;
    std::unique_ptr<TDMEmp> emp;
    // Counts calls of AbrirModuloPrincipal. It is cumulative until a test resets it.
    int aperturasModulo = 0;
};

TEST_F(SelEmpresasTest, ListsTheCompanyAndConnectsTheChosenYearOnTheThreeStacks)
{
    auto w = ventana();
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Selección de Empresas"));
    EXPECT_FALSE(w->AcDesconectarEjercicio->isEnabled());
    // The templates hold one company with one year.
    ASSERT_EQ(w->DBGEmpresas->model()->rowCount(), 1);
    ASSERT_EQ(w->DBGEjercicios->model()->rowCount(), 1);
    // Column 1 of the company grid is the tax-number column.
    EXPECT_EQ(w->DBGEmpresas->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("N.I.F."));
    EXPECT_EQ(w->DBGEjercicios->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DESCRIPCIÓN"));
    EXPECT_EQ(w->DBGEjercicios->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ESTADO"));
    EXPECT_EQ(w->DBGEjercicios->model()->index(0, 2).data().toString(), QStringLiteral("ABIERTO"));
    // The year's relative RUTA is resolved against the data folder.
    EXPECT_EQ(w->RutaEjercicioSeleccionado(), datos + QStringLiteral("EMPRESA1.FDB"));

    // Triggering the selection accepts the dialog, connects the year, opens the main module once
    // and fills datosEmpresa.
    w->AcSeleccionarEjercicio->trigger();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    conectadoA(datos + QStringLiteral("EMPRESA1.FDB"));
    EXPECT_EQ(aperturasModulo, 1);
    EXPECT_EQ(datosEmpresa.CodigoEmpresa, 1);
    EXPECT_EQ(datosEmpresa.CodigoEjercicio, 1);
    EXPECT_EQ(datosEmpresa.DescripcionEjercicio, QStringLiteral("EJERCICIO 1"));
    // The multi-company database is open only while the window is.
    EXPECT_FALSE(emp->DBMultiEmp().connected());
    // Reading from the year's database proves the connection is live and not only recorded.
    EXPECT_EQ(dmdb->Ejercicio().selectValue(QStringLiteral("SELECT C_EJERCICIO FROM TEMPRESA_EJERCICIO")).toInt(), 1);
    // The first window is destroyed before the second one is built.
    w.reset();

    // Reopened: the grids stand on the connected year and it can be disconnected.
    auto otra = ventana();
    // With a year connected, the new window enables disconnection as soon as it is built, without
    // show().
    EXPECT_TRUE(otra->AcDesconectarEjercicio->isEnabled());
    // The year table's cursor stands on the connected year, code 1.
    EXPECT_EQ(emp->TEjercicio[QStringLiteral("CODIGO")].asInteger(), 1);
    otra->AcDesconectarEjercicio->trigger();
    EXPECT_FALSE(dmdb->EjercicioConectado());
    EXPECT_FALSE(otra->AcDesconectarEjercicio->isEnabled());
    // After disconnecting, the year stays listed.
    EXPECT_EQ(otra->DBGEjercicios->model()->rowCount(), 1);
}

// A year whose upgrade did not finish is finished when it is opened, after saying so; one whose
// schema is still not the current one afterwards opens, says that it takes no sales, and says it
// again at each opening until it is mended.
TEST_F(SelEmpresasTest, AYearWhoseUpgradeDidNotFinishIsFinishedWhenOpened)
{
    // Removing this version row makes the year look as though the script of V 1.74.01 was never
    // applied.
    const QString pendiente = QStringLiteral("DELETE FROM TVERSIONES WHERE CODIGO = 'V 1.74.01'");
    const struct
    {
        const char *caso;
        QStringList sql;      // what the year is left with
        QString aviso;        // the first box
        QString esquema;      // in the second box, the difference left; empty: none
    } casos[] = {
        {"a script of this version not applied", {pendiente}, QStringLiteral("no está actualizada"), QString()},
        {"a run cut inside a script",
         {QStringLiteral("CREATE TABLE TVERSIONESPASO (CODIGO VARCHAR(20) NOT NULL, PASO INTEGER NOT NULL)"),
          QStringLiteral("INSERT INTO TVERSIONESPASO (CODIGO, PASO) VALUES ('*', 0)"),
          QStringLiteral("INSERT INTO TVERSIONESPASO (CODIGO, PASO) VALUES ('V 1.74.01', 1)"), pendiente},
         QStringLiteral("no terminó"), QString()},
        {"marks of a script another version of the program ran",
         {QStringLiteral("CREATE TABLE TVERSIONESPASO (CODIGO VARCHAR(20) NOT NULL, PASO INTEGER NOT NULL)"),
          QStringLiteral("INSERT INTO TVERSIONESPASO (CODIGO, PASO) VALUES ('V 9.9.99', 3)")},
         QStringLiteral("no terminó"), QString()},
        {"the invoice number's key lost by an older run",
         {QStringLiteral("ALTER TABLE TFACTURA DROP CONSTRAINT FACTUNICA"), pendiente}, QStringLiteral("no está actualizada"),
         QStringLiteral("Falta la clave UNIQUE TFACTURA (SERIENUMERADA,NUMEROFACTURA) FACTUNICA")},
    };
    const QString anyo = datos + QStringLiteral("EMPRESA1.FDB");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Every case starts from fresh template copies, so one case's upgrade does not carry into
        // the next.
        creaCarpetaDatos();
        {
            // The inner block limits this connection to the edits that break the year.
            Connection db(anyo, QStringLiteral("SYSDBA"), QString());
            db.connect();
            for (const QString &sql : c.sql)
                db.executeSql(sql);
        }
        aperturasModulo = 0;
        // Two openings: the first finishes the upgrade, and the second shows what is still
        // reported.
        for (int vez = 0; vez < 2; ++vez) {
            // The first opening expects the case's own warning. The second expects "no terminó"
            // only when a schema difference remains: for the FACTUNICA case both openings script
            // two boxes, and for the others the second opening scripts none, so any box would
            // count as unexpected.
            if (vez == 0 || !c.esquema.isEmpty())
                boxes->answerBox(MsgBox::IdOk, vez == 0 ? c.aviso : QStringLiteral("no terminó"));
            if (!c.esquema.isEmpty())
                boxes->answerBox(MsgBox::IdOk, QStringLiteral("no se abre para vender"));
            auto w = ventana();
            w->show();
            w->AcSeleccionarEjercicio->trigger();
            EXPECT_EQ(w->result(), QDialog::Accepted);
            conectadoA(anyo);
            // The counter is not reset between openings, so it reads 1 and then 2.
            EXPECT_EQ(aperturasModulo, vez + 1);
            EXPECT_EQ(boxes->pending(), 0);
            // Only the FACTUNICA case keeps exactly one difference; the other cases leave the list
            // empty.
            EXPECT_EQ(dmdb->DiferenciasEsquema, c.esquema.isEmpty() ? QStringList() : QStringList{c.esquema});
            // The version row is present after each opening, so the upgrade did run.
            EXPECT_EQ(dmdb->Ejercicio().selectValue(QStringLiteral("SELECT COUNT(*) FROM TVERSIONES WHERE CODIGO = 'V 1.74.01'")).toInt(), 1);
            // After opening, the step table keeps rows only in the case whose schema is still
            // different.
            EXPECT_EQ(dmdb->Ejercicio().selectValue(QStringLiteral("SELECT COUNT(*) FROM TVERSIONESPASO")).toInt() > 0,
                      !c.esquema.isEmpty());
            // Disconnecting makes the second pass open the year from the start.
            dmdb->DesconectarEjercicio();
        }
    }
}

// The window opens on the years, and Enter there opens the year the cursor is on.
TEST_F(SelEmpresasTest, EnterOnTheYearOpensIt)
{
    auto w = ventana();
    w->show();
    // Activating the window and processing events lets the focus settle before it is read.
    w->activateWindow();
    QApplication::processEvents();
    QWidget *f = w->focusWidget();
    ASSERT_NE(f, nullptr);
    // The focus may sit on a child of the grid, such as its viewport, and not on the grid itself.
    EXPECT_TRUE(f == w->DBGEjercicios || w->DBGEjercicios->isAncestorOf(f)) << f->objectName().toStdString();
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once, so the result can be checked on the next line.
    QApplication::sendEvent(f, &intro);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    conectadoA(datos + QStringLiteral("EMPRESA1.FDB"));
}

TEST_F(SelEmpresasTest, TheWindowCanGrowAndItsStatusNamesTheProgramNotItsFolder)
{
    auto w = ventana();
    w->show();
    // Maximum sizes larger than the current ones show that the window can grow.
    EXPECT_GT(w->maximumWidth(), w->width());
    EXPECT_GT(w->maximumHeight(), w->height());
    EXPECT_GE(w->width(), w->minimumSizeHint().width());
    const QString estado = w->LEstado->text();
    EXPECT_FALSE(estado.contains(QLatin1Char('/'))) << estado.toStdString();
    // The status shows the executable's file name, with no folder part.
    EXPECT_EQ(estado, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST_F(SelEmpresasTest, SeleccionarShowsTheWindowThroughTheDialogServiceAndTellsWhetherAYearIsConnected)
{
    // Seleccionar is static and works through these globals. TearDown clears them again.
    TDMEmp::SetGlobal(emp.get());
    TDMDB::SetGlobal(dmdb.get());
    // Closed without choosing: nothing connected.
    boxes->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFRMDSelEmpresas"));
    EXPECT_FALSE(TFRMDSelEmpresas::Seleccionar());
    // The multi-company database is closed once the rejected window is gone.
    EXPECT_FALSE(emp->DBMultiEmp().connected());

    boxes->answerDialog(
        [](QDialog &d) {
            auto &w = static_cast<TFRMDSelEmpresas &>(d);
            // This chooses company 1, year 1 from inside the shown dialog and hands back the
            // dialog's own result.
            return w.SeleccionaEjercicio(1, 1) ? w.result() : int(QDialog::Rejected);
        },
        QStringLiteral("TFRMDSelEmpresas"));
    EXPECT_TRUE(TFRMDSelEmpresas::Seleccionar());
    conectadoA(datos + QStringLiteral("EMPRESA1.FDB"));
}

// A bad data folder: the message is shown, the window stays open with nothing connected, and once
// the cause is mended the same window connects (where it could open the list at all).
TEST_F(SelEmpresasTest, BadDataFolderShowsASpanishMessageAndTheWindowStays)
{
    struct Caso
    {
        const char *nombre;
        std::function<void()> prepara;
        QString alAbrir;         // message of the opening; empty: none
        QString alSeleccionar;   // message of "&Seleccionar Ejercicio"
        std::function<void()> arregla;   // null: the window cannot recover
    };
    const QString multi = datos + QStringLiteral("qvmultiemp.gdb");
    const QString anio = datos + QStringLiteral("EMPRESA1.FDB");
    // Only the case of the missing year file can be mended with the window still open. In the
    // other cases the window cannot recover.
    const Caso casos[] = {
        {"no multi-company database", [&] { QFile::rename(multi, multi + QStringLiteral(".x")); },
         QStringLiteral("No se ha podido conectar a las empresas.Error: No existe la base de datos"),
         QStringLiteral("No hay ningún ejercicio seleccionado."), nullptr},
        {"year database file missing", [&] { QFile::rename(anio, anio + QStringLiteral(".x")); }, QString(),
         QStringLiteral("No existe la base de datos \"") + anio, [&] { QFile::rename(anio + QStringLiteral(".x"), anio); }},
        {"no company", [&] {
             sqlMulti(QStringLiteral("DELETE FROM TEJERCICIO"));
             sqlMulti(QStringLiteral("DELETE FROM TEMPRESA"));
         },
         QStringLiteral("No se ha creado ninguna empresa. No podrá seleccionar ningún ejercicio"),
         QStringLiteral("No hay ningún ejercicio seleccionado."), nullptr},
        {"year without its file name", [&] { sqlMulti(QStringLiteral("UPDATE TEJERCICIO SET RUTA = ''")); }, QString(),
         QStringLiteral("no tiene indicada su base de datos"), nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case breaks a fresh copy of the data folder.
        ASSERT_NO_FATAL_FAILURE(creaCarpetaDatos());
        c.prepara();
        // The opening message comes while the window is being built, so it must be scripted before
        // ventana().
        if (!c.alAbrir.isEmpty())
            boxes->answerBox(MsgBox::IdOk, c.alAbrir);
        auto w = ventana();
        w->show();
        // This box is scripted for the selection attempt, after any opening message has been used.
        boxes->answerBox(MsgBox::IdOk, c.alSeleccionar);
        EXPECT_FALSE(w->SeleccionarEjercicio());
        EXPECT_TRUE(w->isVisible());
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_FALSE(dmdb->EjercicioConectado());
        // A refused selection never opens the main module.
        EXPECT_EQ(aperturasModulo, 0);
        if (c.arregla) {
            c.arregla();
            // A double click on the year grid chooses it as the button does.
            emit w->DBGEjercicios->doubleClicked(w->DBGEjercicios->model()->index(0, 0));
            EXPECT_EQ(w->result(), QDialog::Accepted);
            conectadoA(anio);
            // The connection, the company data and the counter are reset so the next case starts
            // clean.
            emp->desconectar_ejercicio();
            datosEmpresa = TDatosEmpresa();
            aperturasModulo = 0;
        }
        // Rejecting the window must also close the multi-company database.
        w->reject();
        EXPECT_FALSE(emp->DBMultiEmp().connected());
        // A scripted box that was never used stops the loop here, before it can be matched in a
        // later case.
        ASSERT_EQ(boxes->pending(), 0);
    }
}

TEST_F(SelEmpresasTest, HiddenOrDeletedYearsAreNotListedNorSelectable)
{
    // Year 2 is hidden (VISIBLE 0) and year 3 is deleted (BORRADO 1). Both use the same file as
    // year 1, so only these flags keep them out of the list.
    sqlMulti(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA, ESTADO, VISIBLE, BORRADO) "
                            "VALUES (2, 1, 'OCULTO', 'EMPRESA1.FDB', 0, 0, 0)"));
    sqlMulti(QStringLiteral("INSERT INTO TEJERCICIO (CODIGO, C_EMPRESA, DESCRIPCION, RUTA, ESTADO, VISIBLE, BORRADO) "
                            "VALUES (3, 1, 'BORRADO', 'EMPRESA1.FDB', 0, 1, 1)"));
    auto w = ventana();
    EXPECT_EQ(w->DBGEjercicios->model()->rowCount(), 1);
    for (int codigo : {2, 3}) {
        boxes->answerBox(MsgBox::IdOk, QStringLiteral("El ejercicio %1 de la empresa 1 no está en la lista.").arg(codigo));
        // A code that is not in the list is refused with the scripted message, even though its
        // file exists.
        EXPECT_FALSE(w->SeleccionaEjercicio(1, codigo));
    }
    EXPECT_FALSE(dmdb->EjercicioConectado());
}

// The connected year vanished from the list: its message, and the year is disconnected.
TEST_F(SelEmpresasTest, ACurrentYearNoLongerListedIsDisconnectedWhenTheWindowOpens)
{
    {
        // The first window connects year 1 and is destroyed at the end of the block.
        auto w = ventana();
        ASSERT_TRUE(w->SeleccionaEjercicio(1, 1));
    }
    // This hides every year, including the connected one.
    sqlMulti(QStringLiteral("UPDATE TEJERCICIO SET VISIBLE = 0"));
    // The check runs while the window is being built, so the box is scripted before ventana().
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("El Ejercicio actual no existe o ha sido revocado su permiso de acceso."));
    auto w = ventana();
    EXPECT_FALSE(dmdb->EjercicioConectado());
    EXPECT_FALSE(w->AcDesconectarEjercicio->isEnabled());
}

} // namespace
