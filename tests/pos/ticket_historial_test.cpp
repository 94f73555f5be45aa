// A sale at a shop with a history: what ends the sale re-reads the sold ticket and its lines only,
// never the tickets before it.
#include "venta_fixture.h"

#include "platform/db/Statement.h"

#include <functional>

namespace {

constexpr int kTicketsAnteriores = 1200;   // more than a dataset reads at open

class VentaConHistorial : public VentaFixture
{
protected:
    void SetUp() override
    {
        VentaFixture::SetUp();
        if (HasFatalFailure())
            return;
        Statement bloque(db());
        bloque.prepare(QStringLiteral(
                           "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE VARIABLE I INTEGER = 0; BEGIN "
                           "WHILE (I < N) DO BEGIN I = I + 1; "
                           "INSERT INTO TTICKET (CODIGO, C_SERIE, C_CIERRE, NUMEROTICKET) "
                           "VALUES (GEN_ID(GC_TICKET, 1), 'A', 10, 100000 + :I); END END"),
                       false);
        bloque.setParam(0, kTicketsAnteriores);
        bloque.execute();
    }
};

TEST_F(VentaConHistorial, EndingASaleReadsOnlyItsOwnTicket)
{
    struct Case {
        const char *name;
        std::function<void()> end;
        bool kept;   // the ticket is still there and stays the current one
        int numero;
    };
    const Case cases[] = {
        {"charged", [&] { venta->Cobrar(cobro(1, 50)); }, true, 1},
        {"accepted", [&] { venta->Aceptar(); }, true, 2},
        {"cancelled", [&] { venta->Cancelar(); }, false, 0},
    };
    for (const Case &c : cases) {
        ticketCon(2);
        const int codigo = venta->Codigo();
        // The till's table holds the ticket in hand, never the history before it.
        ASSERT_EQ(dm->TTicket.rowCount(), 1) << c.name;
        c.end();
        EXPECT_LE(dm->TTicket.rowCount(), 1) << c.name << ": the earlier tickets were read";
        if (c.kept) {
            EXPECT_EQ(venta->Codigo(), codigo) << c.name;
            EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), c.numero) << c.name;
            EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("SUBTOTAL")].asFloat(), 39.8) << c.name;
            EXPECT_EQ(dm->TDtTicket.recordCount(), 1) << c.name;
        } else {
            EXPECT_FALSE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo)) << c.name << ": the undone ticket stays in view";
            EXPECT_EQ(generador(QStringLiteral("GC_TICKET")), codigo - 1) << c.name << ": its code is given back";
        }
    }
}

} // namespace
