// A sales order open from its list (Ventas > Pedidos de Venta, "Modificar") while another
// workstation changes the same order: at OK the window refuses, shows why, writes nothing (lines,
// served quantities, the order's total), stays open with its work, and Cancel writes nothing;
// opened again, the order shows what the other workstation left. A change to another order is no
// obstacle.
#include "OtroPuestoDemo.h"

namespace pedido_otro_puesto {
namespace {

const QString kArticulo = QStringLiteral("CAM001"), kOtroArticulo = QStringLiteral("ZAP001");

class PedidoVentaOtroPuesto : public qvtest::OtroPuestoDemo
{
protected:
    void SetUp() override
    {
        OtroPuestoDemo::SetUp();
        if (HasFatalFailure())
            return;
        ejecuta(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA) "
                               "VALUES (901, 'A', 2, 'EURO', 1, '01/12/2026')"));
        ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                               "DESCRIPCION) VALUES (9011, 901, 'CAM001', 1, 1, 1, 11.57, 1, 'CAMISETA NEGRA')"));
        pedido900();
    }

    // Order 900 as it was first stored: 3 of the black T-shirt in S (1 already served), 1 white
    // trainer in 36.
    void pedido900()
    {
        ejecuta(QStringLiteral("DELETE FROM TPEDIDOVENTA WHERE CODIGO = 900"));
        for (const char *s : {
                 "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA) "
                 "VALUES (900, 'A', 2, 'EURO', 1, '01/11/2026')",
                 "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TAS, PRECIO, C_IVA, "
                 "DESCRIPCION) VALUES (9001, 900, 'CAM001', 1, 1, 3, 1, 11.57, 1, 'CAMISETA NEGRA')",
                 "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9002, 900, 'ZAP001', 2, 1, 1, 49.59, 1, 'ZAPATILLA BLANCA')",
             })
            ejecuta(QString::fromLatin1(s));
    }

    // The orders, their lines with what was served, and the stock of the articles on them.
    QStringList estado()
    {
        return filas({
            "SELECT 'P', CODIGO, C_CLIENTE, SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO IN (900, 901) ORDER BY CODIGO",
            "SELECT 'L', CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TAS, TBS, TAR, CANTIDAD, SUBTOTAL "
            "FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA IN (900, 901) ORDER BY CODIGO",
            "SELECT 'S', C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, STOCKACTUAL FROM TARTICULOALMACEN "
            "WHERE C_ARTICULO IN ('CAM001', 'ZAP001') ORDER BY C_ARTICULO, C_COLOR, C_ALMACEN",
        });
    }

    const Ventana venta{QStringLiteral("AcPedidosVenta"), QStringLiteral("TFRDatosPedidoVenta"), QStringLiteral("DBGDetail"),
                        QStringLiteral("DataSetDelete1"), QString()};
    void cambiaCantidad(QDialog &d) { cambiaUnidades(d, venta, kArticulo, QStringLiteral("5"), kOtroArticulo); }
};

TEST_F(PedidoVentaOtroPuesto, OkRefusesWhenAnotherWorkstationChangedTheOrderAndWritesNothing)
{
    const Caso casos[] = {
        {"cantidad de una linea borrada", [this](QDialog &d) { cambiaCantidad(d); }, {"CAM001 5", "ZAP001 1"},
         "DELETE FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea borrada dos veces", [this](QDialog &d) { borraLinea(d, venta, kArticulo); }, {"ZAP001 1"},
         "DELETE FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea nueva de un pedido borrado",
         [this](QDialog &d) { anadeLinea(d, venta, kArticulo, QString(), QStringLiteral("1"), kOtroArticulo); },
         {"CAM001 3", "ZAP001 1", "CAM001 1"}, "DELETE FROM TPEDIDOVENTA WHERE CODIGO = 900", {}},
    };
    for (const Caso &c : casos) {
        pedido900();
        okRehusado(venta, 900, c, [this] { return estado(); });
    }
}

// Another order changed meanwhile is no obstacle: OK stores the quantity once, and each order's
// total follows its own lines.
TEST_F(PedidoVentaOtroPuesto, AChangeToAnotherOrderLetsOkStoreTheEditOnce)
{
    EXPECT_EQ(okTrasOtro(venta, 900, [this](QDialog &d) { cambiaCantidad(d); },
                         QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TA = 3 WHERE CODIGO = 9011")),
              int(QDialog::Accepted));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TAS FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9001")).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 9011")).toInt(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 900")).toInt(), 2);
    for (int pedido : {900, 901})
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = ?"), {pedido}).toDouble(),
                         comprometido(QStringLiteral("SELECT SUM(SUBTOTAL) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {pedido})
                             .toDouble());
}

} // namespace
} // namespace pedido_otro_puesto
