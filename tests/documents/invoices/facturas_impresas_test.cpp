// The shipped invoice layouts, printed from the invoice lists: party, the lines of every note of
// the invoice, the VAT breakdown, totals with withholding and the due dates, read back from the
// PDF with pdftotext.
#include "impreso_lista_fixture.h"

namespace {

// Seeds one customer invoice and one supplier invoice for the layout checks. The header, notes,
// lines and due-date rows are all inserted directly with fixed codes, so the printed figures
// depend only on the rows below.
class FacturasImpresasTest : public ImpresoListaTest
{
protected:
    // The base SetUp runs first, and ASSERT_NO_FATAL_FAILURE returns here if it failed, so no
    // insert runs without the base fixture's setup.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImpresoListaTest::SetUp());
        dm->usuario = QStringLiteral("ADMIN");
        // The statements run in list order. Customer, supplier, colour, size and articles come
        // before the invoices, notes and lines that name them, and each invoice comes before the
        // notes and due dates that point at it.
        for (const char *s :
             {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, NIF, DOMICILIO, CPOSTAL, POBLACION) VALUES (7, 'TEXTIL NORTE', 'B12345678', 'POLIGONO 3', 20100, 'ERRENTERIA')",
              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, DOMICILIO, CPOSTAL, POBLACION) VALUES (5, 'TIENDA SUR', '12345678Z', 'KALE NAGUSIA 1', '48001', 'BILBAO')",
              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('ZAP', 'CALZADO', '38', '39')",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('BOTA', 'BOTA PIEL', 'ZAP', 1)",
              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('LIBRO', 'LIBRO TALLAS', 'ZAP', 2)",
              // A customer invoice of two notes at 21 % and 10 %, 15 % withheld, two due dates.
              "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_FORMAPAGO, C_DIVISA, RETENCION) "
              "VALUES (9, 'A', 12, 5, '03/05/2026', 2, 'EURO', 15)",
              "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_FACTURA) VALUES (91, 'A', 5, 2, 'EURO', '03/01/2026', 9)",
              "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_FACTURA) VALUES (92, 'A', 5, 2, 'EURO', '03/02/2026', 9)",
              "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
              "VALUES (911, 91, 'BOTA', 1, 1, 2, 40, 1, 'BOTA PIEL AZUL')",
              "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
              "VALUES (921, 92, 'LIBRO', 1, 1, 1, 10.5, 2, 'LIBRO TALLAS')",
              "INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, IMPORTE, FECHAEXPEDICION, FECHAVENCIMIENTO) VALUES (1, 9, 5, 60, '03/05/2026', '04/05/2026')",
              "INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, IMPORTE, FECHAEXPEDICION, FECHAVENCIMIENTO) VALUES (2, 9, 5, 34.77, '03/05/2026', '05/05/2026')",
              // A supplier invoice of one purchase note, exempt from the surcharge.
              "INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, C_FORMAPAGO, C_DIVISA, EXENTORECARGO) "
              "VALUES (8, 'A', 3, 'F-77', 7, '03/06/2026', 2, 'EURO', 1)",
              "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO, C_FACTURAPAGO) VALUES (81, 'A', 7, 2, 'EURO', '03/04/2026', 8)",
              "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
              "VALUES (811, 81, 'BOTA', 1, 1, 3, 20, 1, 'BOTA PIEL AZUL')",
              "INSERT INTO TDOCPAGO (CODIGO, C_FACTURAPAGO, C_PROVEEDOR, IMPORTE, FECHAEXPEDICION, FECHAVENCIMIENTO) VALUES (1, 8, 7, 72.6, '03/06/2026', '04/06/2026')"})
            sql(QString::fromLatin1(s));
    }
};

TEST_F(FacturasImpresasTest, InvoiceLayoutsPrintLinesBreakdownTotalsAndDueDates)
{
    // Each case names the form to print, the table and code of the record, texts the PDF must
    // contain and texts it must not contain.
    struct Caso {
        const char *formulario, *tabla;
        int codigo;
        std::vector<const char *> textos;
        // The customer case checks worked figures. The 80 at 21 % gives 16,80 VAT and 4,16
        // surcharge, and the 10,50 at 10 % gives 1,05 and 0,15. That makes a base of 90,50,
        // withholding of 15 % of 90,50 = 13,575, shown as -13,58, and a total of 90,50 + 17,85 +
        // 4,31 - 13,58 = 99,08. The dates are stored as '03/05/2026' and expected as 05/03/2026.
        std::vector<const char *> ausentes;
    } casos[] = {
        {"FrGestionFACTURAS", "TFACTURA", 9,
         {"FACTURA", "Nº A/12", "Fecha: 05/03/2026", "TIENDA SUR", "NIF: 12345678Z", "48001 BILBAO", "Forma de pago: TARJETA",
          "91", "BOTA PIEL AZUL", "92", "LIBRO TALLAS", "Desglose de IVA", "80,00", "16,80", "10,50", "1,05",
          "Base imponible: 90,50", "IVA: 17,85", "Recargo de equivalencia: 4,31", "4,16", "0,15",
          "Retención 15 %: -13,58", "Total factura: 99,08 €", "NOVENTA Y NUEVE", "Vencimientos",
          "05/04/2026", "60,00", "05/05/2026", "34,77"},
         {}},
        {"FRGestionFacturasAgricultor", "TFACTURAPAGO", 8,
         {"FACTURA DE PROVEEDOR", "Nº A/3", "Su factura: F-77", "TEXTIL NORTE", "NIF: B12345678", "20100 ERRENTERIA", "81",
          "BOTA PIEL AZUL", "Desglose de IVA", "60,00", "12,60", "Base imponible: 60,00", "IVA: 12,60", "Total factura: 72,60 €",
          "Vencimientos", "06/04/2026", "72,60"},
         {"Recargo de equivalencia", "5,2", "3,12", "Retención"}},
    };
    // SCOPED_TRACE tags every failure inside the loop with the form name, so a failure shows which
    // of the two layouts it came from.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.formulario);
        const QString texto = imprime(QString::fromLatin1(c.formulario), QString::fromLatin1(c.tabla), c.codigo);
        // Each check is a plain substring match on the whole extracted text. On failure it prints
        // the missing string and the full text for diagnosis.
        for (const char *t : c.textos)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
        // The supplier invoice is surcharge-exempt, so the 5,2 rate and its 3,12 surcharge on
        // 60,00 must be absent. It has no withholding, so that heading must be absent too.
        for (const char *t : c.ausentes)
            EXPECT_FALSE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    }
    // An invoice with no due dates yet prints no heading for them.
    sql(QStringLiteral("DELETE FROM TDOCPAGO"));
    // The layout is printed again after the payment documents are deleted, so the check reads the
    // current rows. Only the supplier invoice is reprinted, and its customer receipts are left in
    // place.
    EXPECT_FALSE(imprime(QStringLiteral("FRGestionFacturasAgricultor"), QStringLiteral("TFACTURAPAGO"), 8).contains(QStringLiteral("Vencimientos")));
}

} // namespace
