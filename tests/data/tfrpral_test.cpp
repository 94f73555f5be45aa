// The main window on one workstation: enabling, registry windows, the transaction wrap, the
// default-warehouse prompt and the ticket printer chosen by mask.
#include "tdm_fixture.h"
#include "SuperUsuario.h"

#include "data/TFRPral25TPV.h"
#include "data/TRegistroVentanas.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QDialog>
#include <QLabel>

namespace {

// The window with the workstation's modules made global, as the start-up leaves them.
class TFRPralTest : public TdmTest
{
protected:
    // The window is built last, once the globals are set and the super-user has entered.
    void SetUp() override
    {
        TdmTest::SetUp();
        TLocalConfig::SetGlobal(config.get());
        TDMDB::SetGlobal(dmdb.get());
        TDM::SetGlobal(dm.get());
        // The super-user passes every permission check.
        qvtest::EntraSuperUsuario(*dm);
        w = std::make_unique<TFRPral25TPV>();
    }
    // Registered windows are removed from the registry so they do not reach the next test. The
    // window is destroyed before the globals it uses are cleared.
    void TearDown() override
    {
        for (const QString &n : registrados)
            TRegistroVentanas::Quitar(n);
        w.reset();
        TDM::SetGlobal(nullptr);
        TDMDB::SetGlobal(nullptr);
        TLocalConfig::SetGlobal(nullptr);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(u'\n').toStdString();
        EXPECT_EQ(dialogos->pending(), 0);
        TdmTest::TearDown();
    }
    // Registers a factory that builds a QDialog with the given object name, parented to the widget
    // passed in, and scripts the dialog service's answer for that name. The name is recorded for
    // TearDown.
    void registraVentana(const QString &nombre, std::function<int(QDialog &)> alMostrar)
    {
        registrados << nombre;
        TRegistroVentanas::RegistrarVentana(nombre, TRegistroVentanas::Propio(), [nombre](QWidget *o) {
            auto d = std::make_unique<QDialog>(o);
            d->setObjectName(nombre);
            return d;
        });
        dialogos->answerDialog(std::move(alMostrar), nombre);
    }
    // An absent key reads as "<falta>", so an expected "" means the key is present and empty.
    QString ini(const QString &clave)
    {
        return TLocalConfig::LeerTexto(config->FicheroIni(), config->FicheroSecretos(), QStringLiteral("CONFIG"), clave)
            .value_or(QStringLiteral("<falta>"));
    }

    std::unique_ptr<TFRPral25TPV> w;
    QStringList registrados;
};

TEST_F(TFRPralTest, CadaAccionLlevaSuNombreYLasNoConstruidasSeVenNoDisponibles)
{
    EXPECT_EQ(w->Acciones().size(), 60);   // AcImportacionEAN, AcPromocionesPuntos, AcTiposMovimiento, AcPedidoPrevision, AcEnlaceWeb and the three accounting exports included
    EXPECT_EQ(w->AcLppal->objectName(), QStringLiteral("AcLppal"));
    // The object name keeps its accented letter.
    EXPECT_EQ(w->AcRegularizacionAutomatica->objectName(), QStringLiteral("AcRegularizacionAutomática"));
    EXPECT_EQ(w->AcTPV->shortcut(), QKeySequence(Qt::Key_F10));
    for (QAction *a : w->Acciones()) {
        EXPECT_TRUE(a->objectName().startsWith(QStringLiteral("Ac"))) << a->text().toStdString();
        // Every action that is not available must be disabled and explain why in its tooltip.
        if (!w->Disponible(a)) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            EXPECT_EQ(a->toolTip(), QStringLiteral("No disponible en esta versión"));
        }
    }
    EXPECT_TRUE(w->AcSalir->isEnabled());
    EXPECT_TRUE(w->AcVerificaCBarras->isEnabled());
    EXPECT_TRUE(w->AcAlmacenDefecto->isEnabled());
    EXPECT_TRUE(w->LEmpresa->text().contains(QStringLiteral("     Ejercicio: ")));
    dmdb->DesconectarEjercicio();
    // After a disconnection the label changes only when MuestraEmpresa rewrites it.
    w->MuestraEmpresa();
    EXPECT_EQ(w->LEmpresa->text(), QStringLiteral("Empresa: NO HAY EMPRESA SELECCIONADA "));
}

// A year whose schema is not the current one after its upgrade takes no sales: F10 says why and
// opens nothing; once it is the current one, F10 opens the point of sale.
TEST_F(TFRPralTest, UnEsquemaQueNoEsElVigenteNoAbreElTPV)
{
    int abiertas = 0;
    auto alMostrar = [&](QDialog &) {
        ++abiertas;
        return int(QDialog::Rejected);
    };
    // The window is registered by hand, without a scripted answer, because the first trigger must
    // not show it. Its answer is scripted only before the second trigger.
    registrados << QStringLiteral("TFRPralTPV");
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRPralTPV"), TRegistroVentanas::Propio(), [](QWidget *o) {
        auto d = std::make_unique<QDialog>(o);
        d->setObjectName(QStringLiteral("TFRPralTPV"));
        return d;
    });
    // Enabling is worked out again now that the window is registered.
    w->AcDBConnectedUpdate();
    ASSERT_TRUE(w->AcTPV->isEnabled());
    // Any non-empty difference list blocks the point of sale.
    dmdb->DiferenciasEsquema = {QStringLiteral("Falta la clave UNIQUE TFACTURA (SERIENUMERADA,NUMEROFACTURA) FACTUNICA")};
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("no se abre para vender"));
    w->AcTPV->trigger();
    EXPECT_EQ(abiertas, 0);
    EXPECT_EQ(dialogos->pending(), 0);

    dmdb->DiferenciasEsquema.clear();
    dialogos->answerDialog(alMostrar, QStringLiteral("TFRPralTPV"));
    w->AcTPV->trigger();
    EXPECT_EQ(abiertas, 1);
}

TEST_F(TFRPralTest, LaVentanaSeAbreMaximizadaYPuedeCrecer)
{
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_GT(w->maximumWidth(), w->minimumWidth());
    EXPECT_GT(w->maximumHeight(), w->minimumHeight());
    EXPECT_GE(w->minimumWidth(), 710);
}

TEST_F(TFRPralTest, UnaVentanaRegistradaSeAbreYSeLibera)
{
    // Before its window is registered, the action is disabled.
    EXPECT_FALSE(w->AcImportacionDatos->isEnabled());
    bool mostrada = false;
    registraVentana(QStringLiteral("TFrImportacionDatos"), [&](QDialog &d) {
        mostrada = true;
        // The registered dialog is parented to the main window.
        EXPECT_EQ(d.parent(), w.get());
        return int(QDialog::Accepted);
    });
    w->AcDBConnectedUpdate();
    ASSERT_TRUE(w->AcImportacionDatos->isEnabled());
    w->AcImportacionDatos->trigger();
    EXPECT_TRUE(mostrada);
    // No dialog child remains after the action, so the window was freed.
    EXPECT_TRUE(w->findChildren<QDialog *>().isEmpty());
}

// The accounting exports create their wizard and ask the user's right to it before showing it.
TEST_F(TFRPralTest, LasExportacionesContablesPidenPermiso)
{
    bool mostrada = false;
    registraVentana(QStringLiteral("TFRExportarScPlus"), [&](QDialog &) {
        mostrada = true;
        return int(QDialog::Rejected);
    });
    w->AcDBConnectedUpdate();
    ASSERT_TRUE(w->AcExportarScPlus->isEnabled());
    w->AcExportarScPlus->trigger();
    EXPECT_TRUE(mostrada);

    // Form 9001 is created under the internal name TFREXPORTARSCPLUS, and user PEPE is given a
    // permission row on it of a type this test expects to be refused.
    db().executeSql(QStringLiteral("UPDATE OR INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO) VALUES (9001, 'TFREXPORTARSCPLUS') "
                                 "MATCHING (NOMBREINTERNO)"));
    db().executeSql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE) VALUES ('PEPE')"));
    db().executeSql(QStringLiteral("UPDATE OR INSERT INTO TPERMISO (NOMBRE, C_FORMULARIO, TIPOPERMISO) VALUES ('PEPE', 9001, 2) "
                                 "MATCHING (NOMBRE, C_FORMULARIO)"));
    // Switching away from the super-user makes the permission check apply.
    dm->usuario = QStringLiteral("PEPE");
    dm->password = QStringLiteral("X");
    mostrada = false;
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("No tiene permiso para acceder a este formulario"));
    w->AcExportarScPlus->trigger();
    EXPECT_FALSE(mostrada);
    EXPECT_EQ(w->AcExportarContaplus->text(), QStringLiteral("Exportar a ContaPlus"));
    EXPECT_EQ(w->AcExportarContapro->text(), QStringLiteral("Exportar a ContaPro"));
}

// The central link: committed on OK, rolled back otherwise; a window that ended the transaction
// itself is left alone.
struct CasoEnvoltura {
    // The value the wrapped window returns.
    int resultado;
    // Whether the window commits the transaction itself.
    bool terminaElla;
    // Whether the window's row is expected to remain.
    bool quedaFila;
};

// gtest uses this to name the parameter in its output.
void PrintTo(const CasoEnvoltura &c, std::ostream *os)
{
    *os << "resultado " << c.resultado << (c.terminaElla ? ", la ventana termina" : "");
}

class EnvolturaTest : public TFRPralTest, public ::testing::WithParamInterface<CasoEnvoltura>
{
};

// The central link, the EAN catalogue import and the purchase forecast share the wrap.
TEST_P(EnvolturaTest, EnlaceCentralEImportacionEAN)
{
    const CasoEnvoltura c = GetParam();
    const std::pair<QString, QAction *> ventanas[] = {{QStringLiteral("TFrEnlaceCentral"), w->AcComunicaciones},
                                                      {QStringLiteral("TFrImportacionEAN"), w->AcImportacionEAN},
                                                      {QStringLiteral("TFrPedidoPrevisionExperto"), w->AcPedidoPrevision}};
    // Incremented before each window: 901, 902 and 903, so rows from different windows never
    // clash.
    int codigo = 900;
    for (const auto &[nombre, accion] : ventanas) {
        SCOPED_TRACE(nombre.toStdString());
        ++codigo;
        // The lambda reads codigo by reference while the action runs, so it sees the current
        // window's code.
        registraVentana(nombre, [&](QDialog &) {
            EXPECT_TRUE(dmdb->DBFArvelo.InTransaction());
            // The window's own write, every value given: it says it repeats, as its code would.
            db().executeSql(QStringLiteral("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (?, 'ENLACE')"), {codigo},
                            Writes::Repeatable);
            if (c.terminaElla)
                dmdb->DBFArvelo.Commit();
            return c.resultado;
        });
        w->AcDBConnectedUpdate();
        ASSERT_TRUE(accion->isEnabled());
        accion->trigger();
        EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
        // The row remains when the result is Accepted or when the window committed it itself. A
        // rejection alone rolls it back.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TZONA WHERE CODIGO = ?"), {codigo}).toInt(), c.quedaFila ? 1 : 0);
    }
}

// The promotions list and the movement types grid, with the names their libraries register.
TEST_F(TFRPralTest, PromocionesYTiposDeMovimiento)
{
    QVariantMap visto;
    registrados << QStringLiteral("TTFRBrowseTable");
    // The action records its parameters so the test can inspect what the promotions list passes.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TTFRBrowseTable"), TRegistroVentanas::Propio(),
                                       [&](QWidget *, const QVariantMap &p) { visto = p; });
    registraVentana(QStringLiteral("TFRGestionTiposMovimiento"), [](QDialog &) { return int(QDialog::Accepted); });
    w->AcDBConnectedUpdate();
    ASSERT_TRUE(w->AcPromocionesPuntos->isEnabled());
    w->AcPromocionesPuntos->trigger();
    EXPECT_EQ(visto.value(QStringLiteral("formDeDatos")).toString(), QStringLiteral("TFrDatosPromocionPuntos"));
    // The table passed is the module's own promotions table.
    EXPECT_EQ(visto.value(QStringLiteral("tabla")).value<QObject *>(), &dm->TPromocionPuntos);
    EXPECT_EQ(visto.value(QStringLiteral("titulo")).toString(), QStringLiteral("Promociones por puntos"));
    ASSERT_TRUE(w->AcTiposMovimiento->isEnabled());
    w->AcTiposMovimiento->trigger();
    // The movement-types dialog used its scripted answer.
    EXPECT_EQ(dialogos->pending(), 0);
}

// Accepted keeps the row, Rejected drops it, and Rejected after the window's own commit keeps it.
INSTANTIATE_TEST_SUITE_P(Casos, EnvolturaTest,
                         ::testing::Values(CasoEnvoltura{QDialog::Accepted, false, true},
                                           CasoEnvoltura{QDialog::Rejected, false, false},
                                           CasoEnvoltura{QDialog::Rejected, true, true}));

TEST_F(TFRPralTest, UnaVentanaEnvueltaQueFallaNoDejaTransaccionAbierta)
{
    registraVentana(QStringLiteral("TFrEnlaceCentral"), [&](QDialog &) -> int {
        sql(QStringLiteral("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (902, 'FALLA')"));
        // The exception is shown as a box carrying its message.
        throw DataSetError(QStringLiteral("Fallo del enlace"));
    });
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Fallo del enlace"));
    w->AcDBConnectedUpdate();
    w->AcComunicaciones->trigger();
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
    // Row 902 is gone, so the failed window's write was rolled back.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TZONA WHERE CODIGO = 902")).toInt(), 0);
}

struct CasoAlmacen {
    const char *respuesta;
    bool ok;
    const char *queda;   // value of CONFIG/AlmacenDefecto afterwards
    const char *error;   // expected error box, or empty
};

void PrintTo(const CasoAlmacen &c, std::ostream *os)
{
    *os << '"' << c.respuesta << '"' << (c.ok ? "" : " cancelado");
}

class AlmacenTest : public TFRPralTest, public ::testing::WithParamInterface<CasoAlmacen>
{
};

TEST_P(AlmacenTest, AlmacenPorDefecto)
{
    const CasoAlmacen c = GetParam();
    dialogos->answerInput(QString::fromUtf8(c.respuesta), c.ok, QStringLiteral("Introduzca el Nuevo Almacén por defecto"));
    // The error box is scripted only when the case names one.
    if (*c.error)
        dialogos->answerBox(MsgBox::IdOk, QString::fromUtf8(c.error));
    w->AcAlmacenDefecto->trigger();
    EXPECT_EQ(ini(QStringLiteral("AlmacenDefecto")), QString::fromUtf8(c.queda));
}

// "7" is stored as given. "abc" fails as a non-integer and leaves the key empty. Cancelling after
// typing "9" also leaves it empty.
INSTANTIATE_TEST_SUITE_P(Casos, AlmacenTest,
                         ::testing::Values(CasoAlmacen{"7", true, "7", ""},
                                           CasoAlmacen{"abc", true, "", "no es un valor entero"},
                                           CasoAlmacen{"9", false, "", ""}));

struct CasoMascara {
    const char *mascara;
    QStringList impresoras;
    const char *queda;
};

void PrintTo(const CasoMascara &c, std::ostream *os)
{
    *os << '"' << c.mascara << "\" -> " << c.queda;
}

class MascaraTest : public TFRPralTest, public ::testing::WithParamInterface<CasoMascara>
{
};

TEST_P(MascaraTest, ImpresoraDeTickets)
{
    const CasoMascara c = GetParam();
    // Both ports start as ANTERIOR, so a mask that matches nothing shows them untouched.
    config->setPrinterPort(QStringLiteral("ANTERIOR"));
    config->setCajonPort(QStringLiteral("ANTERIOR"));
    config->setMascaraImpresoraTickets(QString::fromUtf8(c.mascara));
    // The installed printers are replaced with the case's list.
    w->ImpresorasInstaladas = [&] { return c.impresoras; };
    w->ImpresoraPorMascara();
    EXPECT_EQ(config->PrinterPort(), QString::fromUtf8(c.queda));
    EXPECT_EQ(config->CajonPort(), QString::fromUtf8(c.queda));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MascaraTest,
    ::testing::Values(
        // The later of two matches in alphabetical order wins, whatever the order given.
        CasoMascara{"TM-", {QStringLiteral("TM-T88"), QStringLiteral("Laser"), QStringLiteral("TM-T20")}, "TM-T88"},
        CasoMascara{"tm-", {QStringLiteral("TM-T88")}, "ANTERIOR"},   // case-sensitive
        CasoMascara{"XP", {QStringLiteral("TM-T88")}, "ANTERIOR"},
        CasoMascara{"", {QStringLiteral("TM-T88")}, "ANTERIOR"}));

TEST_F(TFRPralTest, VerificaCBarras)
{
    dialogos->answerInput(QString(), false, QStringLiteral("Introduzca el codigo de barras a buscar"));
    w->AcVerificaCBarras->trigger();   // cancelled: nothing more is shown
    // An input answer with no title matches the next input prompt.
    dialogos->answerInput(QStringLiteral("zz999a1"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El código de barras no se encuentra en la lista de artículos"));
    w->AcVerificaCBarras->trigger();
}

TEST_F(TFRPralTest, ConfigurarEmpresasSinEjercicioAbreLaSeleccion)
{
    dmdb->DesconectarEjercicio();
    QStringList orden;
    registrados << QStringLiteral("GestionEmpresas");
    // The company-management action is registered under the name the main window runs, recording
    // when it is called.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("GestionEmpresas"), TRegistroVentanas::DeEmpresa({TRegistroVentanas::Lee({})}),
                                       [&](QWidget *, const QVariantMap &) { orden << QStringLiteral("empresas"); });
    // Choosing a company is replaced so the order of calls is recorded. Returning false means no
    // year was chosen.
    w->SeleccionEmpresa = [&](QWidget *) {
        orden << QStringLiteral("seleccion");
        return false;
    };
    w->AcDBConnectedUpdate();
    w->AcConfigurarEmpresas->trigger();
    // Company management runs first, then the selection.
    EXPECT_EQ(orden, (QStringList{QStringLiteral("empresas"), QStringLiteral("seleccion")}));
    // No year was chosen, so the label keeps the text for no company.
    EXPECT_EQ(w->LEmpresa->text(), TFRPral25TPV::TextoSinEmpresa());
}

} // namespace
