// A sales note open from its list (Ventas > Albaranes, "Modificar") while another workstation
// changes the same note: the window holds no row while the person types, so the other workstation
// writes at once; at OK the window finds its edits no longer touch the rows they touched and
// refuses, shows why, writes nothing, stays open with its work, and Cancel writes nothing either;
// opened again, the note shows what the other workstation left; so does a VAT rate the edited line
// took, changed meanwhile. A change to another note is no obstacle: OK stores the edit once.
#include "OtroPuestoDemo.h"

namespace albaran_otro_puesto {
namespace {

using qvtest::Visto;

const QString kArticulo = QStringLiteral("CAM001"), kOtroArticulo = QStringLiteral("ZAP001");

class AlbaranOtroPuesto : public qvtest::OtroPuestoDemo
{
protected:
    void SetUp() override
    {
        OtroPuestoDemo::SetUp();
        if (HasFatalFailure())
            return;
        ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
                               "VALUES (901, 'A', 2, 1, 'EURO', '12/03/2026')"));
        ejecuta(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                               "DESCRIPCION) VALUES (9011, 901, 'CAM001', 1, 1, 1, 11.57, 1, 'CAMISETA NEGRA')"));
        nota900();
    }

    // Note 900 as it was first stored: 2 of the black T-shirt in S, 1 white trainer in 36, their
    // stock taken by the lines' triggers (note 901 has one more of the T-shirt).
    void nota900()
    {
        ejecuta(QStringLiteral("DELETE FROM TALBARAN WHERE CODIGO = 900"));
        for (const char *s : {
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
                 "VALUES (900, 'A', 2, 1, 'EURO', '12/02/2026')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9001, 900, 'CAM001', 1, 1, 2, 11.57, 1, 'CAMISETA NEGRA')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9002, 900, 'ZAP001', 2, 1, 1, 49.59, 1, 'ZAPATILLA BLANCA')",
             })
            ejecuta(QString::fromLatin1(s));
    }

    // Every row the window or the other workstation may touch, committed, as another workstation
    // reads them: the notes, their lines and the stock of the articles on them.
    QStringList estado()
    {
        return filas({
            "SELECT 'N', CODIGO, C_CLIENTE, SUBTOTAL FROM TALBARAN WHERE CODIGO IN (900, 901) ORDER BY CODIGO",
            "SELECT 'L', CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, CANTIDAD "
            "FROM TDETALLEALBARAN WHERE C_ALBARAN IN (900, 901) ORDER BY CODIGO",
            "SELECT 'S', C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, TF, TG, TH, STOCKACTUAL FROM TARTICULOALMACEN "
            "WHERE C_ARTICULO IN ('CAM001', 'ZAP001') ORDER BY C_ARTICULO, C_COLOR, C_ALMACEN",
            "SELECT 'T', CODIGO, STOCKTOTAL FROM TARTICULO WHERE CODIGO IN ('CAM001', 'ZAP001') ORDER BY CODIGO",
        });
    }
    // Units of the black T-shirt in S, in every warehouse, committed.
    int camisetas()
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1"))
            .toInt();
    }

    // Ventas > Albaranes; a new line starts past the last one.
    const Ventana venta{QStringLiteral("AcAlbaranes"), QStringLiteral("TFrDatosAlbaranVenta"), QStringLiteral("RxDBGrid1"),
                        QStringLiteral("SBBorrar"), QString()};
    // What the user does in the note's lines before the other workstation writes.
    void cambiaCantidad(QDialog &d) { cambiaUnidades(d, venta, kArticulo, QStringLiteral("5"), kOtroArticulo); }
    void borraCamiseta(QDialog &d) { borraLinea(d, venta, kArticulo); }
    void anadeCamiseta(QDialog &d) { anadeLinea(d, venta, kArticulo, QStringLiteral("1"), QStringLiteral("1"), kOtroArticulo); }
};

// The window's edit meets the other workstation's change of the same note at OK: refused with the
// document-changed text, nothing written, the window open with its work; Cancel writes nothing.
TEST_F(AlbaranOtroPuesto, OkRefusesWhenAnotherWorkstationChangedTheNoteAndWritesNothing)
{
    const Caso casos[] = {
        {"cantidad de una linea borrada", [this](QDialog &d) { cambiaCantidad(d); }, {"CAM001 5", "ZAP001 1"},
         "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea borrada dos veces", [this](QDialog &d) { borraCamiseta(d); }, {"ZAP001 1"}, "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001",
         {"ZAP001 1"}},
        {"linea nueva de un albaran borrado", [this](QDialog &d) { anadeCamiseta(d); }, {"CAM001 2", "ZAP001 1", "CAM001 1"},
         "DELETE FROM TALBARAN WHERE CODIGO = 900", {}},
    };
    for (const Caso &c : casos) {
        nota900();
        okRehusado(venta, 900, c, [this] { return estado(); });
    }
}

// The line's surcharge is read from its VAT rate each time the line is stored: a rate changed at
// another workstation after the user stored the line would make OK store another surcharge than the
// window showed. Refused instead, as any other change of the note.
TEST_F(AlbaranOtroPuesto, OkRefusesWhenTheRateTheLineTookChangedMeanwhile)
{
    ejecuta(QStringLiteral("UPDATE TCLIENTE SET EXENTORECARGO = 0 WHERE CODIGO = 2"));
    nota900();
    const Caso c{"recargo del tipo de IVA cambiado", [this](QDialog &d) { cambiaCantidad(d); }, {"CAM001 5", "ZAP001 1"},
                 "UPDATE TIVA SET RECARGO = COALESCE(RECARGO, 0) + 1 WHERE CODIGO = 1", {"CAM001 2", "ZAP001 1"}};
    okRehusado(venta, 900, c, [this] {
        return estado() + filas({"SELECT 'R', CODIGO, RECARGO, SUBTOTALRECARGO FROM TDETALLEALBARAN WHERE C_ALBARAN = 900 ORDER BY CODIGO"});
    });
}

// Another note changed meanwhile is no obstacle: OK stores the quantity once and the stock moves
// once for each workstation's change.
TEST_F(AlbaranOtroPuesto, AChangeToAnotherNoteLetsOkStoreTheEditOnce)
{
    const int antes = camisetas();
    EXPECT_EQ(okTrasOtro(venta, 900, [this](QDialog &d) { cambiaCantidad(d); },
                         QStringLiteral("UPDATE TDETALLEALBARAN SET TA = 3 WHERE CODIGO = 9011")),
              int(QDialog::Accepted));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9011")).toInt(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 900")).toInt(), 2);
    // 3 more on this note, 2 more on the other.
    EXPECT_EQ(camisetas(), antes - 3 - 2);
}

} // namespace
} // namespace albaran_otro_puesto

