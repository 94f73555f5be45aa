// What the point-of-sale library gives the application shell: the current cash desk after the
// data modules, the cash-movement printout and the ticket-printer workbench by name.
#include "data/tdm_fixture.h"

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

} // namespace
