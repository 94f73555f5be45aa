// A purchase note open from its list (Compras > Albaranes de Compra, "Modificar") while another
// workstation changes the same note: at OK the window refuses, shows why, writes nothing (its
// lines bring stock in: none of it is left moved), stays open with its work, and Cancel writes
// nothing; opened again, the note shows what the other workstation left. A change to another
// note is no obstacle.
#include "OtroPuestoDemo.h"

namespace albaran_compra_otro_puesto {
namespace {

using qvtest::Visto;

const QString kArticulo = QStringLiteral("CAM001"), kOtroArticulo = QStringLiteral("ZAP001");

class AlbaranCompraOtroPuesto : public qvtest::OtroPuestoDemo
{
protected:
    void SetUp() override
    {
        OtroPuestoDemo::SetUp();
        if (HasFatalFailure())
            return;
        ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                               "VALUES (901, 'A', 1, 1, 'EURO', '12/03/2026')"));
        ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                               "DESCRIPCION) VALUES (9011, 901, 'CAM001', 1, 1, 1, 5.5, 1, 'CAMISETA NEGRA')"));
        nota900();
    }

    // Note 900 as it was first received: 2 of the black T-shirt in S, 1 white trainer in 36, their
    // stock brought in by the lines' triggers (note 901 has one more of the T-shirt).
    void nota900()
    {
        ejecuta(QStringLiteral("DELETE FROM TPEDIDO WHERE CODIGO = 900"));
        for (const char *s : {
                 "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                 "VALUES (900, 'A', 1, 1, 'EURO', '12/02/2026')",
                 "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9001, 900, 'CAM001', 1, 1, 2, 5.5, 1, 'CAMISETA NEGRA')",
                 "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9002, 900, 'ZAP001', 2, 1, 1, 24.8, 1, 'ZAPATILLA BLANCA')",
             })
            ejecuta(QString::fromLatin1(s));
    }

    // The notes, their lines and the stock of the articles on them, committed.
    QStringList estado()
    {
        return filas({
            "SELECT 'N', CODIGO, C_PROVEEDOR, SUBTOTAL FROM TPEDIDO WHERE CODIGO IN (900, 901) ORDER BY CODIGO",
            "SELECT 'L', CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, CANTIDAD "
            "FROM TDETALLEPEDIDO WHERE C_PEDIDO IN (900, 901) ORDER BY CODIGO",
            "SELECT 'S', C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, TF, TG, TH, STOCKACTUAL FROM TARTICULOALMACEN "
            "WHERE C_ARTICULO IN ('CAM001', 'ZAP001') ORDER BY C_ARTICULO, C_COLOR, C_ALMACEN",
            "SELECT 'T', CODIGO, STOCKTOTAL FROM TARTICULO WHERE CODIGO IN ('CAM001', 'ZAP001') ORDER BY CODIGO",
        });
    }
    int camisetas()
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1"))
            .toInt();
    }

    const Ventana compra{QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("TFRDatosPedidoAbierto"), QStringLiteral("DBGDetail"),
                         QStringLiteral("DataSetDelete1"), QString()};
    void cambiaCantidad(QDialog &d) { cambiaUnidades(d, compra, kArticulo, QStringLiteral("5"), kOtroArticulo); }
};

TEST_F(AlbaranCompraOtroPuesto, OkRefusesWhenAnotherWorkstationChangedTheNoteAndWritesNothing)
{
    const Caso casos[] = {
        {"cantidad de una linea borrada", [this](QDialog &d) { cambiaCantidad(d); }, {"CAM001 5", "ZAP001 1"},
         "DELETE FROM TDETALLEPEDIDO WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea borrada dos veces", [this](QDialog &d) { borraLinea(d, compra, kArticulo); }, {"ZAP001 1"},
         "DELETE FROM TDETALLEPEDIDO WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea nueva de un albaran borrado",
         [this](QDialog &d) { anadeLinea(d, compra, kArticulo, QStringLiteral("1"), QStringLiteral("1"), kOtroArticulo); },
         {"CAM001 2", "ZAP001 1", "CAM001 1"}, "DELETE FROM TPEDIDO WHERE CODIGO = 900", {}},
    };
    for (const Caso &c : casos) {
        nota900();
        okRehusado(compra, 900, c, [this] { return estado(); });
    }
}

// Another note received meanwhile is no obstacle: OK stores the quantity once and the stock comes
// in once for each workstation's change.
TEST_F(AlbaranCompraOtroPuesto, AChangeToAnotherNoteLetsOkStoreTheEditOnce)
{
    const int antes = camisetas();
    EXPECT_EQ(okTrasOtro(compra, 900, [this](QDialog &d) { cambiaCantidad(d); },
                         QStringLiteral("UPDATE TDETALLEPEDIDO SET TA = 3 WHERE CODIGO = 9011")),
              int(QDialog::Accepted));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEPEDIDO WHERE CODIGO = 9001")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEPEDIDO WHERE CODIGO = 9011")).toInt(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 900")).toInt(), 2);
    // 3 more on this note, 2 more on the other.
    EXPECT_EQ(camisetas(), antes + 3 + 2);
}

} // namespace
} // namespace albaran_compra_otro_puesto
