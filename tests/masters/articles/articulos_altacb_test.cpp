// The bar-code entry: the scan step into every kind of destination (grouping, "*n", annulled
// codes, prices, stock counts, the web flag), the summary labels, and the ";" export and import.
#include "articulos_fixture.h"

#include "core/IUrlOpener.h"
#include "core/TFnpNumericEdit.h"
#include "core/TUtilFicheros.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TServicioAltaCB.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

// Scans of kM add to column TB and scans of kS add to TA, as the checks below read them.
const QString kM = QStringLiteral("8400000000017");   // CAM, colour 1, size B
const QString kS = QStringLiteral("8400000000024");   // CAM, colour 2, size A

class AltaCBTest : public ArticulosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArticulosTest::SetUp());
        // Supplier 4 and season 5 are the values the stock-count test gives its table, so its
        // first scans match.
        sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (4, 'PROVEEDOR')"));
        sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (5, 'VERANO')"));
        sql(QStringLiteral("UPDATE TARTICULO SET C_PROVEEDOR1 = 4"));
        // Refreshed so the data module sees the new supplier.
        dm->TArticulo.refresh();
    }
    // A ticket header (not numbered) and its lines open as the ticket form has them.
    Table &ticket()
    {
        // Ticket 1 is the default; the header is located before its lines open, so the lines shown
        // are this ticket's.
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (1, 'A', 0)"));
        dm->TTicket.open();
        EXPECT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), 1));
        dm->TDtTicket.open();
        return dm->TDtTicket;
    }
    Table &albaran(const QString &serie, int cliente, const QString &fecha = QStringLiteral("2026-03-10"))
    {
        // Always note 100; tests that build one twice delete TALBARAN and close both tables first.
        sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN) VALUES (100, ?, ?, ?)"),
            {serie, cliente, fecha});
        dm->TAlbaran.open();
        EXPECT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 100));
        dm->TDtAlbaran.open();
        return dm->TDtAlbaran;
    }
    double linea(const QString &campo, const QString &tabla = QStringLiteral("TDETALLETICKET"))
    {
        // Runs the expression over the whole detail table, so it fits a single line or an
        // aggregate such as MAX(PRECIO).
        return comprometido(QStringLiteral("SELECT %1 FROM %2").arg(campo, tabla)).toDouble();
    }
    // An in-memory stock-count grid: for each size letter A to K, a stock column such as TA and a
    // counted column such as TAR.
    static std::unique_ptr<MemDataSet> recuento()
    {
        auto m = std::make_unique<MemDataSet>();
        m->addFieldDef(QStringLiteral("INVENTARIAR"), FieldType::Integer);
        m->addFieldDef(QStringLiteral("C_ARTICULO"), FieldType::String, 20);
        m->addFieldDef(QStringLiteral("DESCRIPCION"), FieldType::String, 120);
        m->addFieldDef(QStringLiteral("C_COLOR"), FieldType::Integer);
        m->addFieldDef(QStringLiteral("RAZONSOCIAL"), FieldType::String, 80);
        for (const QChar x : QStringLiteral("ABCDEFGHIJK")) {
            m->addFieldDef(QStringLiteral("T") + x, FieldType::Float);
            m->addFieldDef(QStringLiteral("T") + x + QLatin1Char('R'), FieldType::Float);
        }
        m->createDataSet();
        return m;
    }
};

TEST_F(AltaCBTest, GroupingOnAndOffAndTheSilentEntryWarehouse)
{
    for (const bool agrupa : {true, false}) {
        SCOPED_TRACE(agrupa ? "agrupa" : "no agrupa");
        // Deleting and closing lets ticket() insert and find code 1 again on the second pass.
        sql(QStringLiteral("DELETE FROM TTICKET"));
        dm->TTicket.close();
        dm->TDtTicket.close();
        config->setAgrupaLineasArticulo(agrupa);
        Table &t = ticket();
        for (int i = 0; i < 3; ++i)
            TFrAltaCB::EjecutarCB(&t, kM);
        const int n = comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt();
        // Three scans of kM give one line with TB 3 when grouping, or three lines of 1 otherwise;
        // SUM(TB) is 3 either way.
        EXPECT_EQ(n, agrupa ? 1 : 3);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(TB) FROM TDETALLETICKET")).toDouble(), 3);
        // A scan with no window writes warehouse 1; the window scan below writes the workstation's
        // warehouse instead.
        EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(C_ALMACEN) FROM TDETALLETICKET")).toInt(), 1);
        EXPECT_EQ(t.recordCount(), n);
    }
}

// Silent scans of a form find the line to group into through what the lines keep between scans;
// lines changed, deleted or added by hand, or another ticket, are seen by the next scan.
TEST_F(AltaCBTest, SilentScansFollowTheLinesChangedBetweenThem)
{
    Table &t = ticket();
    // Renders each line of a ticket as colour:TA/TB in key order, read through the otro
    // connection.
    auto lineas = [&](int ticket) {
        QStringList l;
        const QString consulta = QStringLiteral("SELECT C_COLOR, TA, TB FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO");
        for (const Row &r : Statement::allRows(otro, nullptr, consulta, {ticket}))
            l << QStringLiteral("%1:%2/%3").arg(r[0].toInt()).arg(r[1].toDouble()).arg(r[2].toDouble());
        return l.join(QLatin1Char(' ')).toStdString();
    };
    auto aLaLinea = [&](int color) { EXPECT_TRUE(t.locate(QStringLiteral("C_COLOR"), color)); };
    for (const QString &c : {kM, kS, kM})
        TFrAltaCB::EjecutarCB(&t, c);
    // kM, kS, kM: colour 1 reaches TB 2 and colour 2 gets TA 1.
    EXPECT_EQ(lineas(1), "1:0/2 2:1/0");

    aLaLinea(1);   // the colour of a line changed by hand: a new line for colour 1
    t.edit();
    t[QStringLiteral("C_COLOR")].setAsInteger(3);
    t.post();
    TFrAltaCB::EjecutarCB(&t, kM);
    // The line moved to colour 3 is not grouped into; the kM scan opens 1:0/1 at the end.
    EXPECT_EQ(lineas(1), "3:0/2 2:1/0 1:0/1");

    aLaLinea(2);   // a line deleted by hand
    t.deleteRecord();
    TFrAltaCB::EjecutarCB(&t, kS);
    // With the colour 2 line deleted, kS starts a new line after the others.
    EXPECT_EQ(lineas(1), "3:0/2 1:0/1 2:1/0");

    t.append();   // a second line of colour 2 added by hand: the scan groups into the first
    t[QStringLiteral("C_ARTICULO")].setAsString(QStringLiteral("CAM"));
    t[QStringLiteral("C_COLOR")].setAsInteger(2);
    t.post();
    TFrAltaCB::EjecutarCB(&t, kS);
    // The hand-made colour 2 line has no quantities; the scan adds to the earlier colour 2 line,
    // which becomes 2:2/0.
    EXPECT_EQ(lineas(1), "3:0/2 1:0/1 2:2/0 2:0/0");

    // Another ticket has lines of its own; back on the first, its line of colour 1 again.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (2, 'A', 0)"));
    dm->TTicket.refresh();
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), 2));
    // With ticket 2 current, the scan writes to its own lines and opens a fresh colour 1 line.
    TFrAltaCB::EjecutarCB(&t, kM);
    EXPECT_EQ(lineas(2), "1:0/1");
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), 1));
    TFrAltaCB::EjecutarCB(&t, kM);
    // Back on ticket 1, kM groups into its colour 1 line (1:0/1 to 1:0/2), and ticket 2 is
    // untouched.
    EXPECT_EQ(lineas(1), "3:0/2 1:0/2 2:2/0 2:0/0");
    EXPECT_EQ(lineas(2), "1:0/1");
}

TEST_F(AltaCBTest, WindowScanUsesTheQuantityOnceAndTheWorkstationWarehouse)
{
    Table &t = ticket();
    TFrAltaCB f;
    f.Preparar(&t, TFrAltaCB::esTpv, true);
    f.show();
    f.ECB->setText(QStringLiteral("*5"));
    // "*5" sets the quantity and clears the entry without adding a line.
    f.Escanear();
    EXPECT_EQ(f.NECant->AsInteger(), 5);
    EXPECT_TRUE(f.ECB->text().isEmpty());
    f.ECB->setText(kM);
    f.Escanear();
    f.ECB->setText(kS);
    f.Escanear();
    // The 5 applies only to the next scan (kM gets TB 5); the quantity then returns to 1, so kS
    // gets TA 1.
    EXPECT_EQ(f.NECant->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TB FROM TDETALLETICKET WHERE C_COLOR = 1")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLETICKET WHERE C_COLOR = 2")).toDouble(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(C_ALMACEN) FROM TDETALLETICKET")).toInt(), 2);
    // A ticket line takes the ticket price of 20.
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("MAX(PRECIO)")), 20);
}

TEST_F(AltaCBTest, BadCodesLeaveTheLinesAsTheyWere)
{
    // codes stored without a size, or with a letter outside A..K
    sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('SINTALLA', 'CAM', NULL, 1)"));
    sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('TALLAZ', 'CAM', 'Z', 1)"));
    sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('TALLABLANCO', 'CAM', ' ', 1)"));
    Table &t = ticket();
    struct Caso {
        QString codigo;
        QString mensaje;
    } casos[] = {
        {QStringLiteral("999"), QStringLiteral("El código de barras no existe")},
        {QStringLiteral("84'; DELETE FROM TARTICULO; --"), QStringLiteral("El código de barras no existe")},
        {QStringLiteral("*x"), QStringLiteral("no es un valor entero")},
        {QStringLiteral("SINTALLA"), QStringLiteral("El código de barras SINTALLA no tiene una talla válida")},
        {QStringLiteral("TALLAZ"), QStringLiteral("El código de barras TALLAZ no tiene una talla válida")},
        {QStringLiteral("TALLABLANCO"), QStringLiteral("El código de barras TALLABLANCO no tiene una talla válida")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        try {
            // Each code is refused before any line is written; the one holding SQL text is looked
            // up as plain text and reported missing.
            TFrAltaCB::EjecutarCB(&t, c.codigo);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.mensaje)) << e.what();
        }
    }
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt(), 0);
    // TARTICULO keeps its one row, so the code's text was never run as SQL.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TARTICULO")).toInt(), 1);
}

TEST_F(AltaCBTest, AnnulledCodeAsksWhenTheWorkstationSaysSo)
{
    codigoBarras(QStringLiteral("8400000000031"), 'C', 1, QStringLiteral("L"), 1);
    Table &t = ticket();
    // 7 answers No and 6 answers Yes; No writes nothing and Yes adds the annulled code's size C.
    dialogos->answerBox(7, QStringLiteral("anulado"));   // No
    TFrAltaCB::EjecutarCB(&t, QStringLiteral("8400000000031"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt(), 0);
    dialogos->answerBox(6, QStringLiteral("anulado"));   // Yes
    TFrAltaCB::EjecutarCB(&t, QStringLiteral("8400000000031"));
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("TC")), 1);
    // With the warning off no box is raised, so none is queued for the third scan.
    config->EscribirRegistroBool(QStringLiteral("AVISOANULADO"), false, QStringLiteral("CONFIG"));
    TFrAltaCB::EjecutarCB(&t, QStringLiteral("8400000000031"));   // no question
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("TC")), 2);
}

TEST_F(AltaCBTest, SalesPriceIsTheDocumentCustomersTariff)
{
    struct Caso {
        int tarifa;
        double precio;
    } casos[] = {{1, 10}, {3, 13}, {8, 18}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tarifa);
        // Clearing and closing lets albaran() insert code 100 again for each tariff.
        sql(QStringLiteral("DELETE FROM TALBARAN"));
        dm->TAlbaran.close();
        dm->TDtAlbaran.close();
        sql(QStringLiteral("UPDATE TCLIENTE SET NTARIFA = ?"), {c.tarifa});
        Table &t = albaran(QStringLiteral("A"), 1);
        TFrAltaCB::EjecutarCB(&t, kM);
        EXPECT_DOUBLE_EQ(linea(QStringLiteral("PRECIO"), QStringLiteral("TDETALLEALBARAN")), c.precio);
        EXPECT_EQ(linea(QStringLiteral("C_IVA"), QStringLiteral("TDETALLEALBARAN")), 1);
    }
}

TEST_F(AltaCBTest, InMemoryLinesTakeThePriceOfTheirKind)
{
    // Without a header the sales tariff is the current customer's of the data module.
    sql(QStringLiteral("UPDATE TCLIENTE SET NTARIFA = 3"));
    dm->TCliente.open();
    struct Caso {
        const char *campoClave;
        double precio;
    } casos[] = {{"C_TICKET", 20}, {"C_PEDIDO", 7}, {"C_PEDIDOCOMPRA", 7}, {"C_ALBARAN", 13}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campoClave);
        MemDataSet m;
        for (const char *f : {"C_ARTICULO", "DESCRIPCION"})
            m.addFieldDef(QString::fromLatin1(f), FieldType::String, 120);
        for (const char *f : {"C_COLOR", "C_ALMACEN", "C_IVA", "PRECIO", "DESCUENTO", "CANTIDAD"})
            m.addFieldDef(QString::fromLatin1(f), FieldType::Float);
        m.addFieldDef(QString::fromLatin1(c.campoClave), FieldType::Integer);
        for (const QChar x : QStringLiteral("ABCDEFGHIJK"))
            m.addFieldDef(QStringLiteral("T") + x, FieldType::Float);
        m.createDataSet();
        TFrAltaCB::EjecutarCB(&m, kS);
        TFrAltaCB::EjecutarCB(&m, kS);
        // The two kS scans group into one row with TA 2, in warehouse 1.
        ASSERT_EQ(m.recordCount(), 1);
        EXPECT_DOUBLE_EQ(m[QStringLiteral("TA")].asFloat(), 2);
        EXPECT_DOUBLE_EQ(m[QStringLiteral("PRECIO")].asFloat(), c.precio);
        EXPECT_EQ(m[QStringLiteral("C_ALMACEN")].asInteger(), 1);
        TFrAltaCB f;
        f.Preparar(&m, TFrAltaCB::esVentas, true);
        // An in-memory set has no summary; TextoResumen raises DataSetError.
        EXPECT_THROW(f.Servicio().TextoResumen(), DataSetError);
    }
}

// The newest note of another day of the customer and article, a later one too (the documents'
// replenishment rule), with the warning naming it.
TEST_F(AltaCBTest, ReplenishmentSeriesTakesTheNewestNoteOfAnotherDay)
{
    sql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION) VALUES ('P', 'REPOSICION')"));
    struct Nota {
        int codigo;
        const char *fecha;
        double precio;
    } notas[] = {{1, "2026-01-05", 8}, {2, "2026-02-20", 9}, {3, "2026-04-01", 11}};
    for (const Nota &n : notas) {
        sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN) VALUES (?, 'A', 1, ?)"),
            {n.codigo, QString::fromLatin1(n.fecha)});
        sql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, PRECIO, DESCUENTO) "
                           "VALUES (?, ?, 'CAM', ?, 5)"),
            {n.codigo + 50, n.codigo, n.precio});
    }
    Table &t = albaran(QStringLiteral("P"), 1);
    // The warning names note 3 and its date; answer 0 closes it.
    dialogos->answerBox(0, QStringLiteral("albarán 3 de fecha 01/04/2026"));
    TFrAltaCB::EjecutarCB(&t, kM);
    // Price 11 and discount 5 come from note 3's line.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PRECIO FROM TDETALLEALBARAN WHERE C_ALBARAN = 100")).toDouble(), 11);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT DESCUENTO FROM TDETALLEALBARAN WHERE C_ALBARAN = 100")).toDouble(), 5);
}

TEST_F(AltaCBTest, PurchaseAndTicketPrices)
{
    sql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (1, 'A')"));
    dm->TPedido.open();
    ASSERT_TRUE(dm->TPedido.locate(QStringLiteral("CODIGO"), 1));
    dm->TDtPedido.open();
    TFrAltaCB::EjecutarCB(&dm->TDtPedido, kM);
    // An order line takes the purchase price of 7.
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("PRECIO"), QStringLiteral("TDETALLEPEDIDO")), 7);

    // Inside the sale period, asking quantity and price; a cancelled dialog writes nothing.
    ahora = QDateTime(QDate(2026, 7, 10), QTime(10, 0));
    sql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1, PEDIRPRECIO = 1"));
    Table &t = ticket();
    QStringList pedidos;
    // kM asks for quantity 2, then price 15; kS's quantity prompt is cancelled, so it writes no
    // line.
    QList<std::pair<bool, double>> respuestas{{true, 2}, {true, 15}, {false, 0}};
    // Replaces the data module's number prompt, recording each label asked.
    dm->PedirNumero = [&](const QString &etiqueta, int, double, double &v) {
        pedidos << etiqueta;
        auto r = respuestas.takeFirst();
        v = r.second;
        return r.first;
    };
    TFrAltaCB::EjecutarCB(&t, kM);
    TFrAltaCB::EjecutarCB(&t, kS);
    EXPECT_EQ(pedidos, (QStringList{"Cantidad:", "Precio:", "Cantidad:"}));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt(), 1);
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("PRECIO")), 15);
    // The 25 discount comes from the sale period that ahora falls inside.
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("DESCUENTO")), 25);
    // The quantity typed is the scanned size's, and so the line's.
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("TB")), 2);
    EXPECT_DOUBLE_EQ(linea(QStringLiteral("CANTIDAD")), 2);
}

TEST_F(AltaCBTest, StockCountRowsAndTheirRefusals)
{
    auto r = recuento();
    TFrAltaCB f;
    // Stock-count mode on the in-memory grid; the false matches the web-list test.
    f.Preparar(r.get(), TFrAltaCB::esRegularizaciones, false);
    TServicioAltaCB &s = f.Servicio();
    // The table's supplier, season and warehouse, which every scanned article must match.
    s.c_proveedorTabla = 4;
    s.c_temporadaTabla = 5;
    s.c_almacen = 1;
    double cantidad = 3;
    s.Escanear(kM, cantidad);
    ASSERT_EQ(r->recordCount(), 1);
    // The first scan of a row sets INVENTARIAR to 2 and TBR to the 3 scanned, while TA carries the
    // stock row's 5.
    EXPECT_EQ((*r)[QStringLiteral("INVENTARIAR")].asInteger(), 2);
    EXPECT_DOUBLE_EQ((*r)[QStringLiteral("TBR")].asFloat(), 3);
    EXPECT_DOUBLE_EQ((*r)[QStringLiteral("TA")].asFloat(), 5);   // the stock row's quantities
    EXPECT_EQ((*r)[QStringLiteral("RAZONSOCIAL")].asString(), QStringLiteral("PROVEEDOR"));
    cantidad = 1;
    s.Escanear(kM, cantidad);
    // A second scan adds 1 to the counted TBR (3 to 4) and leaves INVENTARIAR at 2.
    EXPECT_DOUBLE_EQ((*r)[QStringLiteral("TBR")].asFloat(), 4);
    EXPECT_EQ((*r)[QStringLiteral("INVENTARIAR")].asInteger(), 2);
    // A row not yet counted becomes 1 on its first scan.
    r->edit();
    (*r)[QStringLiteral("INVENTARIAR")].setAsInteger(0);
    r->post();
    s.Escanear(kM, cantidad);
    EXPECT_EQ((*r)[QStringLiteral("INVENTARIAR")].asInteger(), 1);

    // Another season is refused; then another supplier (continuity would pass the season rule).
    sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (6, 'INVIERNO')"));
    // Every article moves to season 6, while the table expects 5.
    sql(QStringLiteral("UPDATE TARTICULO SET C_ACABADO = 6"));
    try {
        s.Escanear(kS, cantidad);
        ADD_FAILURE() << "season refused";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("distinta temporada o continuidad (6)")));
    }
    // With the supplier now 9, the refusal names the article's supplier 4 instead.
    s.c_proveedorTabla = 9;
    try {
        s.Escanear(kS, cantidad);
        ADD_FAILURE() << "supplier refused";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("distinto proveedor (4)")));
    }
    // Refused scans add no row.
    EXPECT_EQ(r->recordCount(), 1);
}

TEST_F(AltaCBTest, WebListFlagsTheScannedArticle)
{
    Query q(db());
    q.setSqlText(QStringLiteral("SELECT CODIGO, ENLACEWEB FROM TARTICULO"));
    q.open();
    TFrAltaCB f;
    f.Preparar(&q, TFrAltaCB::esEnlaceWEB, false);
    double c = 1;
    f.Servicio().Escanear(kM, c);
    // The scan sets ENLACEWEB to 1 both in the database and in the open query's row.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT ENLACEWEB FROM TARTICULO")).toInt(), 1);
    EXPECT_EQ(q[QStringLiteral("ENLACEWEB")].asInteger(), 1);
    // A web list has no export lines; asking for them raises DataSetError.
    EXPECT_THROW(f.Servicio().LineasExportacion(), DataSetError);
}

TEST_F(AltaCBTest, LabelsOfTheLinesBySize)
{
    config->setAgrupaLineasArticulo(false);
    Table &t = albaran(QStringLiteral("A"), 1);
    TFrAltaCB::EjecutarCB(&t, kM);
    TFrAltaCB::EjecutarCB(&t, kM);   // two equal lines: the summary shows them once
    TFrAltaCB::EjecutarCB(&t, kS);
    TFrAltaCB::EjecutarCB(&t, kM);   // the same size with another quantity: a row of its own
    t.edit();
    t[QStringLiteral("TB")].setAsFloat(2);
    t.post();
    TFrAltaCB f;
    f.Preparar(&t, TFrAltaCB::esVentas, true);
    // The lines are kM 1, kM 1, kS 1 and kM changed to 2; the equal kM lines count once, giving 3
    // label rows.
    EXPECT_EQ(f.Servicio().Etiquetas(), 3);
    // kM's labels total 3: 1 from the equal lines shown once, plus 2 from the changed line.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(CANTIDAD) FROM TTEMPETIQUETA WHERE CBARRAS = ?"), {kM}).toDouble(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT DA FROM TTEMPETIQUETA WHERE CBARRAS = ?"), {kS}).toString(), QStringLiteral("S"));
    // Labels carry the sales price of 20.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT MAX(PVP) FROM TTEMPETIQUETA")).toDouble(), 20);
}

TEST_F(AltaCBTest, ExportThenImportIntoAnotherDocument)
{
    Table &t = albaran(QStringLiteral("A"), 1);
    TFrAltaCB::EjecutarCB(&t, kM);
    TFrAltaCB::EjecutarCB(&t, kS);
    t.edit();
    t[QStringLiteral("TC")].setAsFloat(4);   // size C of colour 2 has no bar code: left out
    t.post();
    TFrAltaCB f;
    f.Preparar(&t, TFrAltaCB::esVentas, true);
    const QStringList l = f.Servicio().LineasExportacion();
    ASSERT_EQ(l.size(), 2);
    // Each line has 15 fields separated by ";", with comma decimals as the expected text shows.
    EXPECT_EQ(l.first().split(QLatin1Char(';')).size(), 15);
    EXPECT_TRUE(l.join(QLatin1Char('\n')).contains(kM + QStringLiteral(";1,00;10,00;0,00;CAM;CAMISA;1;AZUL;0;CONTINUIDAD;SML;")))
        << l.join(QLatin1Char('\n')).toStdString();
    const QString fichero = tmp.filePath(QStringLiteral("lineas.csv"));
    f.Servicio().Exportar(fichero);
    QFile e(fichero);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    const QByteArray bytes = e.readAll();
    EXPECT_TRUE(bytes.contains("CAMISA;1;AZUL"));
    // Two lines, each ending in CRLF.
    EXPECT_EQ(bytes.count("\r\n"), 2);

    // Into a ticket: the exported file, then a hand-made one in UTF-8 with its byte order mark.
    Table &k = ticket();
    TFrAltaCB g;
    g.Preparar(&k, TFrAltaCB::esTpv, true);
    const QString log = tmp.filePath(QStringLiteral("logimp.txt"));
    QStringList r = g.Servicio().Importar(fichero, log);
    // Each line imported is reported by its code, in file order.
    EXPECT_EQ(r, (QStringList{QStringLiteral("Artículo OK: ") + kM, QStringLiteral("Artículo OK: ") + kS}));
    QFile m(tmp.filePath(QStringLiteral("m.csv")));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    // Lines hold the code, then quantity and other fields; the line with an empty code is skipped
    // and gets no result entry.
    m.write("\xEF\xBB\xBF" + kM.toUtf8() + ";2;1;0\r\n;3;\r\nNO EXISTE;1;0;0\r\n" + kS.toUtf8() + ";2\r\n");
    m.close();
    r = g.Servicio().Importar(m.fileName(), log);
    EXPECT_EQ(r, (QStringList{QStringLiteral("Artículo OK: ") + kM, QStringLiteral("Artículo Error: NO EXISTE"),
                              QStringLiteral("Artículo OK: ") + kS}));
    // Code and quantity 2 without a ";" after the quantity: quantity 0.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(TB) FROM TDETALLETICKET WHERE C_COLOR = 1")).toDouble(), 3);
    // kS's TA stays 1 from the first import: its "2" with no ";" after it counts as 0.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(TA) FROM TDETALLETICKET WHERE C_COLOR = 2")).toDouble(), 1);
    QFile lf(log);
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    // The log is Latin-1, so the í is a single byte.
    EXPECT_TRUE(lf.readAll().contains("Art\xED" "culo Error: NO EXISTE\r\n"));
}

TEST_F(AltaCBTest, ImportStopsOnANonNumberAndKeepsTheLog)
{
    Table &k = ticket();
    TFrAltaCB g;
    g.Preparar(&k, TFrAltaCB::esTpv, true);
    const QString log = tmp.filePath(QStringLiteral("logimp.txt"));
    // A missing file raises DataSetError.
    EXPECT_THROW(g.Servicio().Importar(tmp.filePath(QStringLiteral("no.csv")), log), DataSetError);
    QFile m(tmp.filePath(QStringLiteral("m.csv")));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write(kM.toLatin1() + ";1;0;0\r\n" + kS.toLatin1() + ";dos;0;0\r\n" + kS.toLatin1() + ";1;0;0\r\n");
    m.close();
    // "dos" is not a number, so the import stops there and the third line is never reached.
    EXPECT_THROW(g.Servicio().Importar(m.fileName(), log), DataSetError);
    QFile lf(log);
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    // The log keeps only the line imported before the error.
    EXPECT_EQ(lf.readAll(), QByteArray("Art\xED" "culo OK: ") + kM.toLatin1() + "\r\n");
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt(), 1);
}

class AbridorPrueba : public IUrlOpener
{
public:
    // Records the local path instead of opening it, and reports success.
    bool open(const QUrl &url) override
    {
        abiertos << url.toLocalFile();
        return true;
    }
    QStringList abiertos;
};

TEST_F(AltaCBTest, WindowActionsExportAndSummarise)
{
    Table &t = albaran(QStringLiteral("A"), 1);
    TFrAltaCB::EjecutarCB(&t, kM);
    AbridorPrueba abridor;
    TUtilFicheros::setUrlOpener(&abridor);
    const QString fichero = tmp.filePath(QStringLiteral("v.csv"));
    // The previous file-prompt hook is kept so the test can restore it at the end.
    auto previo = TFrAltaCB::PedirFichero();
    // The empty first answer acts as a cancelled file prompt.
    QStringList respuestas{QString(), fichero};
    TFrAltaCB::PedirFichero() = [&](QWidget *, bool guardar) {
        EXPECT_TRUE(guardar);
        return respuestas.takeFirst();
    };
    TFrAltaCB f;
    f.Preparar(&t, TFrAltaCB::esVentas, true);
    f.AcExportar->trigger();   // cancelled: nothing
    EXPECT_FALSE(QFile::exists(fichero));
    f.AcExportar->trigger();
    EXPECT_TRUE(QFile::exists(fichero));
    // A successful export opens the file once.
    EXPECT_EQ(abridor.abiertos, QStringList{fichero});

    // A refused export (a web list) or one that cannot write leaves an older file there unopened.
    abridor.abiertos.clear();
    Query web(db());
    web.setSqlText(QStringLiteral("SELECT CODIGO, ENLACEWEB FROM TARTICULO"));
    web.open();
    TFrAltaCB w;
    w.Preparar(&web, TFrAltaCB::esEnlaceWEB, false);
    // a folder under the chosen name: it exists, and no file can be written there
    const QString carpeta = tmp.filePath(QStringLiteral("carpeta.csv"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // The web list refuses to export, and f cannot write into a folder; each raises a box answered
    // by 0, and nothing is opened.
    for (const QString &destino : {fichero, carpeta}) {
        SCOPED_TRACE(destino.toStdString());
        TFrAltaCB &ventana = destino == fichero ? w : f;
        respuestas = QStringList{destino};
        dialogos->answerBox(0);
        ventana.AcExportar->trigger();
        EXPECT_TRUE(abridor.abiertos.isEmpty());
    }
    int filas = -1;
    // Answers the summary window with its grid's row count: one row for the one scanned line.
    dialogos->answerDialog([&](QDialog &d) {
        auto *g = d.findChild<DBGrid *>();
        filas = g && g->dataSet() ? g->dataSet()->recordCount() : 0;
        return 0;
    });
    f.AcResumen->trigger();
    EXPECT_EQ(filas, 1);
    // The hooks are put back so later tests use the normal prompt and opener.
    TFrAltaCB::PedirFichero() = previo;
    TUtilFicheros::setUrlOpener(nullptr);
}

TEST_F(AltaCBTest, WindowsOpenAndTheScannerEntryIsInstalled)
{
    Table &t = ticket();
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Alta Código de Barras"));
        return 0;
    }, QStringLiteral("FrAltaCB"));
    // The entry window opens titled as below; answer 0 closes it.
    TFrAltaCB::Ejecutar(&t);
}

} // namespace
