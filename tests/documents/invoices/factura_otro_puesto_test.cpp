// A direct invoice (its lines in its hidden note) open from its list (Ventas > Facturas,
// "Modificar") while another workstation changes the same invoice: at OK the window refuses, shows
// why, writes nothing (lines, the stock they took, the invoice's totals), stays open with its work,
// and Cancel writes nothing; opened again, the invoice shows what the other workstation left. A
// change to another invoice is no obstacle.
#include "OtroPuestoDemo.h"

namespace factura_otro_puesto {
namespace {

const QString kArticulo = QStringLiteral("CAM001"), kOtroArticulo = QStringLiteral("ZAP001");

class FacturaOtroPuesto : public qvtest::OtroPuestoDemo
{
protected:
    void SetUp() override
    {
        OtroPuestoDemo::SetUp();
        if (HasFatalFailure())
            return;
        factura(901, 901, {"INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                      "VALUES (9011, -901, 'CAM001', 1, 1, 1, 11.57, 1, 'CAMISETA NEGRA')"});
        factura900();
    }

    // Invoice `codigo`, number `numero` of series A, of the demo's customer with its hidden note
    // -`codigo`.
    void factura(int codigo, int numero, std::initializer_list<const char *> lineas)
    {
        ejecuta(QStringLiteral("DELETE FROM TALBARAN WHERE CODIGO = ?"), {-codigo});
        ejecuta(QStringLiteral("DELETE FROM TFACTURA WHERE CODIGO = ?"), {codigo});
        ejecuta(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA) "
                               "VALUES (?, 'A', ?, 2, '12/02/2026', 1, 'EURO')"),
                {codigo, numero});
        ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_FACTURA) "
                               "VALUES (?, 'A', 2, 1, 'EURO', '12/02/2026', ?)"),
                {-codigo, codigo});
        for (const char *l : lineas)
            ejecuta(QString::fromLatin1(l));
    }
    // Invoice 900, the series' last (only the last can be deleted): 2 of the black T-shirt in S,
    // 1 white trainer in 36.
    void factura900()
    {
        factura(900, 902, {"INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                      "VALUES (9001, -900, 'CAM001', 1, 1, 2, 11.57, 1, 'CAMISETA NEGRA')",
                      "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                      "VALUES (9002, -900, 'ZAP001', 2, 1, 1, 49.59, 1, 'ZAPATILLA BLANCA')"});
    }

    // The invoices, their notes and lines, and the stock of the articles on them.
    QStringList estado()
    {
        return filas({
            "SELECT 'F', CODIGO, NUMEROFACTURA, C_CLIENTE, TOTALBRUTO, BASEIMPONIBLE, TOTALFACTURA FROM TFACTURA "
            "WHERE CODIGO IN (900, 901) ORDER BY CODIGO",
            "SELECT 'N', CODIGO, C_FACTURA, SUBTOTAL FROM TALBARAN WHERE CODIGO IN (-900, -901) ORDER BY CODIGO",
            "SELECT 'L', CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, CANTIDAD, SUBTOTAL "
            "FROM TDETALLEALBARAN WHERE C_ALBARAN IN (-900, -901) ORDER BY CODIGO",
            "SELECT 'S', C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, STOCKACTUAL FROM TARTICULOALMACEN "
            "WHERE C_ARTICULO IN ('CAM001', 'ZAP001') ORDER BY C_ARTICULO, C_COLOR, C_ALMACEN",
            "SELECT 'T', CODIGO, STOCKTOTAL FROM TARTICULO WHERE CODIGO IN ('CAM001', 'ZAP001') ORDER BY CODIGO",
        });
    }
    int camisetas()
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1"))
            .toInt();
    }

    const Ventana facturas{QStringLiteral("AcFacturas"), QStringLiteral("TFRDatosFacturaCliente"), QStringLiteral("DBGDetalles"),
                           QStringLiteral("AcLineaBorrar"), QStringLiteral("AcLineaInsertar")};
    void cambiaCantidad(QDialog &d) { cambiaUnidades(d, facturas, kArticulo, QStringLiteral("5"), kOtroArticulo); }
};

TEST_F(FacturaOtroPuesto, OkRefusesWhenAnotherWorkstationChangedTheInvoiceAndWritesNothing)
{
    const Caso casos[] = {
        {"cantidad de una linea borrada", [this](QDialog &d) { cambiaCantidad(d); }, {"CAM001 5", "ZAP001 1"},
         "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea borrada dos veces", [this](QDialog &d) { borraLinea(d, facturas, kArticulo); }, {"ZAP001 1"},
         "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea nueva de una factura borrada",
         [this](QDialog &d) { anadeLinea(d, facturas, kArticulo, QStringLiteral("1"), QStringLiteral("1"), kOtroArticulo); },
         // The new line after the demo's, where it was added (its code is below theirs).
         {"CAM001 2", "ZAP001 1", "CAM001 1"}, "DELETE FROM TFACTURA WHERE CODIGO = 900", {}},
    };
    for (const Caso &c : casos) {
        factura900();
        okRehusado(facturas, 900, c, [this] { return estado(); });
    }
}

// Another invoice changed meanwhile is no obstacle: OK stores the quantity once and the stock moves
// once for each workstation's change.
TEST_F(FacturaOtroPuesto, AChangeToAnotherInvoiceLetsOkStoreTheEditOnce)
{
    const int antes = camisetas();
    EXPECT_EQ(okTrasOtro(facturas, 900, [this](QDialog &d) { cambiaCantidad(d); },
                         QStringLiteral("UPDATE TDETALLEALBARAN SET TA = 3 WHERE CODIGO = 9011")),
              int(QDialog::Accepted));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9011")).toInt(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = -900")).toInt(), 2);
    EXPECT_EQ(camisetas(), antes - 3 - 2);
}

} // namespace
} // namespace factura_otro_puesto
