// The shipped order layouts, printed from the order lists: party, lines with their size names
// and quantities, served quantities and totals, read back from the PDF with pdftotext.
#include "impreso_lista_fixture.h"

namespace {

// Fixture with one purchase order and one sales order, each with lines whose size sets differ, so
// the printed size names can be checked per line.
class PedidosImpresosTest : public ImpresoListaTest
{
protected:
    void SetUp() override
    {
        // The base fixture must finish first; if it fails fatally, SetUp stops here and no rows
        // are inserted.
        ASSERT_NO_FATAL_FAILURE(ImpresoListaTest::SetUp());
        dm->usuario = QStringLiteral("ADMIN");
        // Purchase order 3 comes to 10 units at 40 (400) plus 11 at 10.5 (115.5), which is 21
        // units and 515.50, with TAS 2 received. Sales order 4 is 3 + 4 = 7 units at 60 (420) with
        // TCS 1 served. The date literal is read month first, so '03/05/2026' prints as
        // 05/03/2026.
        for (const char *s :
             {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, NIF, DOMICILIO, CPOSTAL, POBLACION) VALUES (7, 'TEXTIL NORTE', 'B12345678', 'POLIGONO 3', 20100, 'ERRENTERIA')",
              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, DOMICILIO, CPOSTAL, POBLACION) VALUES (5, 'TIENDA SUR', '12345678Z', 'KALE NAGUSIA 1', '48001', 'BILBAO')",
              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('ZAP', 'CALZADO', '38', '39', '40')",
              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SML', 'ROPA', 'SMALL', 'MEDIUM')",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('BOTA', 'BOTA PIEL', 'ZAP', 1)",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)",
              "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDOCOMPRA) VALUES (3, 'A', 7, 'EURO', '03/05/2026')",
              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, DESCRIPCION, C_COLOR, TA, TB, TC, TAS, PRECIO, C_IVA) "
              "VALUES (31, 3, 'BOTA', 'BOTA PIEL', 1, 2, 7, 1, 2, 40, 1)",
              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, DESCRIPCION, C_COLOR, TA, TB, PRECIO, C_IVA) "
              "VALUES (32, 3, 'CAM', 'CAMISA', 1, 5, 6, 10.5, 1)",
              "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (4, 'A', 5, 'EURO', '03/06/2026')",
              "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, DESCRIPCION, C_COLOR, TA, TC, TCS, PRECIO, C_IVA) "
              "VALUES (41, 4, 'BOTA', 'BOTA PIEL', 1, 3, 4, 1, 60, 1)"})
            sql(QString::fromLatin1(s));
    }
};

TEST_F(PedidosImpresosTest, OrderLayoutsPrintPartyLinesBySizeServedAndTotals)
{
    // One case per form: the form name, the header table, the order code and the strings the
    // printed text must contain.
    struct Caso {
        const char *formulario, *tabla;
        int codigo;
        std::vector<const char *> textos;
    } casos[] = {
        {"FrGestionPedidosCompra", "TPEDIDOCOMPRA", 3,
         {"PEDIDO DE COMPRA", "Nº A/3", "Fecha: 05/03/2026", "TEXTIL NORTE", "NIF: B12345678", "20100 ERRENTERIA", "BOTA PIEL - AZUL",
          "38", "39", "40", "SMALL", "MEDIUM", "Recibida", "Unidades: 21", "Recibida: 2", "Total: 515,50 €"}},
        {"FrGestionPEDIDOSCVCentral", "TPEDIDOVENTA", 4,
         {"PEDIDO", "Nº A/4", "TIENDA SUR", "48001 BILBAO", "BOTA PIEL - AZUL", "38", "40", "Unidades: 7", "Servida: 1",
          "Total: 420,00 €"}},
    };
    for (const Caso &c : casos) {
        // Tags every failure in the loop with the form name, so a miss says which layout produced
        // it.
        SCOPED_TRACE(c.formulario);
        // The order is printed through the named form, and its PDF text comes back as one string.
        const QString texto = imprime(QString::fromLatin1(c.formulario), QString::fromLatin1(c.tabla), c.codigo);
        // Each expected string only has to appear somewhere in the text. A miss reports that
        // string and the whole text.
        for (const char *t : c.textos)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    }
}

} // namespace
