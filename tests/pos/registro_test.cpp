// What the point-of-sale library gives the application shell: the current cash desk after the
// data modules, the cash-movement printout and the ticket-printer workbench by name.
#include "SuperUsuario.h"
#include "data/tdm_fixture.h"

#include "core/TConstantes.h"
#include "data/TArranque.h"
#include "data/TRegistroVentanas.h"
#include "pos/RegistroTPV.h"
#include "pos/TCajaActual.h"

namespace {

class RegistroTest : public TdmTest
{
protected:
    void TearDown() override
    {
        TRegistroVentanas::Quitar(QStringLiteral("TFRTPVPrint"));
        TArranque::CrearCajaActual() = nullptr;
        TDM::SetGlobal(nullptr);
        TdmTest::TearDown();
    }
};

TEST_F(RegistroTest, ShellGetsTheDeskThePrintoutsAndTheWorkbench)
{
    RegistrarVentanasTPV();
    TDM::SetGlobal(dm.get());
    qvtest::EntraComo(*dm);
    ASSERT_TRUE(TArranque::CrearCajaActual());
    {
        std::shared_ptr<void> caja = TArranque::CrearCajaActual()();
        ASSERT_TRUE(caja);
        ASSERT_NE(TCajaActual::Global(), nullptr);
        EXPECT_TRUE(TCajaActual::Global()->Imprimir);
        EXPECT_TRUE(dm->ImprimirMovCaja);
        EXPECT_EQ(TCajaActual::Global()->Serie(1), QStringLiteral("A"));
    }
    EXPECT_EQ(TCajaActual::Global(), nullptr);

    ASSERT_TRUE(TRegistroVentanas::Disponible(QStringLiteral("TFRTPVPrint")));
    std::unique_ptr<QDialog> w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRTPVPrint"), nullptr);
    w->show();
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->findChild<QWidget *>(QStringLiteral("CBImpresos")), nullptr);
    w->close();
}

TEST_F(RegistroTest, CashMovementStaysWhenItsPrintoutFails)
{
    RegistrarVentanasTPV();
    TDM::SetGlobal(dm.get());
    std::shared_ptr<void> caja = TArranque::CrearCajaActual()();
    TConstantes constantes(QStringLiteral("QV40Zev/"));
    constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
    TConstantes::SetGlobal(&constantes);
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (4, 1, 1)"));
    // No "iMovCaja.txt" in the configuration folder.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El movimiento de caja está guardado, pero no se pudo imprimir"));
    dm->altaIngresosGastos(-20, QStringLiteral("cambio"), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 4 AND TOTAL = -20")).toInt(), 1);
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
    TConstantes::SetGlobal(nullptr);
}

} // namespace
