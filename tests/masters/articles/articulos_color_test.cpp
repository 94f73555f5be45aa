// The size-by-colour grid: destination kinds, the rows and prices it writes, the sale period,
// and that one OK writes all of its rows or none.
#include "articulos_fixture.h"

#include "masters/articles/TFrArticuloColor.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Builds an empty in-memory destination whose field list decides what the grid treats it as. The
// five text fields are 120-character strings and every other field is a float. The caller owns the
// new object, which the tests hold in a unique_ptr.
MemDataSet *destino(const QStringList &campos)
{
    auto *m = new MemDataSet;
    for (const QString &c : campos) {
        const bool texto = c == QLatin1String("C_ARTICULO") || c == QLatin1String("DESCRIPCION") ||
                           c == QLatin1String("COLOR") || c == QLatin1String("CBARRAS") || c == QLatin1String("DA");
        m->addFieldDef(c, texto ? FieldType::String : FieldType::Float, texto ? 120 : 0);
    }
    m->createDataSet();
    return m;
}

// Fields of a document line: article, description, warehouse, colour, price, discount, VAT, the
// sizes TA to TK, then the given extras.
QStringList lineas(const QStringList &extra)
{
    QStringList c{"C_ARTICULO", "DESCRIPCION", "C_ALMACEN", "C_COLOR", "PRECIO", "DESCUENTO", "C_IVA"};
    for (const QChar x : QStringLiteral("ABCDEFGHIJK"))
        c << QStringLiteral("T") + x;
    return c + extra;
}

class ArticuloColorTest : public ArticulosTest
{
protected:
    // Types quantities into the grid row of colour `color` (first such row) by size letter.
    static void teclea(TFrArticuloColor &f, int color, const QList<std::pair<char, double>> &cantidades)
    {
        // ASSERT_TRUE inside a void helper only returns from the helper. The test goes on, but the
        // assertion has already been recorded as a failure.
        MemDataSet &g = f.CDSArticuloColor;
        ASSERT_TRUE(g.locate(QStringLiteral("C_COLOR"), color));
        g.edit();
        for (auto [t, c] : cantidades)
            g[QStringLiteral("T") + QLatin1Char(t)].setAsFloat(c);
        g.post();
    }
};

// C_TICKET decides over CBARRAS and C_PEDIDO. C_PEDIDOCOMPRA or C_PEDIDO means purchases even when
// CBARRAS is present. CBARRAS alone means labels, and C_ALBARAN means sales.
TEST_F(ArticuloColorTest, DestinationKindIsRecognisedByItsFields)
{
    struct Caso {
        QStringList campos;
        TFrArticuloColor::TTipoTabla tipo;
    } casos[] = {
        {{"C_TICKET", "CBARRAS", "C_PEDIDO"}, TFrArticuloColor::esTpv},
        {{"C_PEDIDOCOMPRA", "CBARRAS"}, TFrArticuloColor::esCompras},
        {{"C_PEDIDO"}, TFrArticuloColor::esCompras},
        {{"CBARRAS"}, TFrArticuloColor::esEtiquetas},
        {{"C_ALBARAN"}, TFrArticuloColor::esVentas},
    };
    for (const Caso &c : casos) {
        std::unique_ptr<MemDataSet> d(destino(c.campos));
        EXPECT_EQ(TFrArticuloColor::ReconocerTipo(*d), c.tipo) << c.campos.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ArticuloColorTest, GridShowsEveryVisibleStockRowAndRefusesNewRows)
{
    // Warehouse 2's rows are hidden, and the colour 2 rows get season 5, 'VERANO'.
    sql(QStringLiteral("UPDATE TARTICULOALMACEN SET VISIBLE = 0 WHERE C_ALMACEN = 2"));
    sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (5, 'VERANO')"));
    sql(QStringLiteral("UPDATE TARTICULOALMACEN SET C_TEMPORADA = 5 WHERE C_COLOR = 2"));
    std::unique_ptr<MemDataSet> d(destino(lineas({})));
    TFrArticuloColor f(nullptr, QStringLiteral("CAM"), d.get(), 5);
    f.show();
    MemDataSet &g = f.CDSArticuloColor;
    ASSERT_EQ(g.recordCount(), 2);
    g.first();
    EXPECT_EQ(g[QStringLiteral("COLOR")].asString(), QStringLiteral("AZUL"));
    EXPECT_TRUE(g[QStringLiteral("TEMPORADA")].isNull());
    g.last();
    EXPECT_EQ(g[QStringLiteral("TEMPORADA")].asString(), QStringLiteral("VERANO"));
    // Appending to the grid is refused with SilentAbort, and no row or edit state is left behind.
    EXPECT_THROW(g.append(), SilentAbort);
    EXPECT_EQ(g.recordCount(), 2);
    EXPECT_FALSE(g.isEditing());
    // The season filter applies on a click only: season 5 or continuity (0).
    f.CBFiltroTemporada->click();   // unticked: no filter
    EXPECT_EQ(g.recordCount(), 2);
    // Ticking the filter leaves one row.
    f.CBFiltroTemporada->click();
    EXPECT_EQ(g.recordCount(), 1);
    // An article code with no stock rows makes the constructor throw DataSetError.
    EXPECT_THROW(TFrArticuloColor(nullptr, QStringLiteral("NADA"), d.get(), -1), DataSetError);
}

TEST_F(ArticuloColorTest, DocumentLinesOnePerTypedColourWithTheWorkstationWarehouse)
{
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE) VALUES (1, 'A', 1)"));
    dm->TAlbaran.open();
    ASSERT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 1));
    dm->TDtAlbaran.open();
    TFrArticuloColor f(nullptr, QStringLiteral("CAM"), &dm->TDtAlbaran, -1);
    // Only colour 2 gets quantities, so one OK must write exactly one line to the open note 1.
    teclea(f, 2, {{'A', 2}, {'C', -1}});
    f.AcOkExecute();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 1")).toInt(), 1);
    // The line takes warehouse 2, the description of CAM and the typed -1 in TC.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_ALMACEN FROM TDETALLEALBARAN")).toInt(), 2);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_COLOR FROM TDETALLEALBARAN")).toInt(), 2);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TC FROM TDETALLEALBARAN")).toDouble(), -1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT DESCRIPCION FROM TDETALLEALBARAN")).toString(), QStringLiteral("CAMISA"));
    EXPECT_EQ(dm->TDtAlbaran.recordCount(), 1);
}

TEST_F(ArticuloColorTest, LabelRowsPerSizeWithTheirBarCodes)
{
    Table &q = dm->TTempEtiqueta;
    q.open();
    TFrArticuloColor f(nullptr, QStringLiteral("CAM"), &q, 0);
    // Sizes F and B are typed for colour 1, and one label row per typed size is expected.
    teclea(f, 1, {{'F', 1}, {'B', 3}});
    f.AcOkExecute();
    const QString sel = QStringLiteral("SELECT %1 FROM TTEMPETIQUETA ORDER BY CODIGO");
    ASSERT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), 2);
    // B first, with its code and caption; F has no bar code row.
    EXPECT_EQ(comprometido(sel.arg(QStringLiteral("CBARRAS"))).toString(), QStringLiteral("8400000000017"));
    // DA holds size B's caption, M, from size set SML.
    EXPECT_EQ(comprometido(sel.arg(QStringLiteral("DA"))).toString(), QStringLiteral("M"));
    EXPECT_DOUBLE_EQ(comprometido(sel.arg(QStringLiteral("CANTIDAD"))).toDouble(), 3);
    // Size F has no bar code, so its label's CBARRAS is null.
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT CBARRAS FROM TTEMPETIQUETA WHERE CANTIDAD = 1")).isNull());
    EXPECT_EQ(comprometido(sel.arg(QStringLiteral("COLOR"))).toString(), QStringLiteral("AZUL"));
    // Outside the sale period: no discount.
    EXPECT_DOUBLE_EQ(comprometido(sel.arg(QStringLiteral("PRECIODESC"))).toDouble(), 20);
}

TEST_F(ArticuloColorTest, TicketPriceAndSaleDiscountFollowTheClock)
{
    struct Caso {
        QDateTime ahora;
        double descuento;   // -1: left as the destination had it
    } casos[] = {
        {QDateTime(QDate(2026, 7, 1), QTime(0, 0, 1)), 25},
        {QDateTime(QDate(2026, 7, 1), QTime(0, 0)), -1},
        {QDateTime(QDate(2026, 7, 30), QTime(23, 59)), 25},
        {QDateTime(QDate(2026, 7, 31), QTime(9, 0)), -1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ahora.toString(Qt::ISODate).toStdString());
        ahora = c.ahora;
        std::unique_ptr<MemDataSet> d(destino(lineas({"C_TICKET"})));
        // Every new record starts with discount 3, so a case outside the period shows the grid
        // left that value alone.
        d->onNewRecord = [](DataSet &x) { x[QStringLiteral("DESCUENTO")].setAsFloat(3); };
        TFrArticuloColor f(nullptr, QStringLiteral("CAM"), d.get(), -1);
        teclea(f, 1, {{'A', 1}});
        f.AcOkExecute();
        // One typed size of one colour gives one ticket line.
        ASSERT_EQ(d->recordCount(), 2 - 1);
        EXPECT_DOUBLE_EQ((*d)[QStringLiteral("PRECIO")].asFloat(), 20);
        EXPECT_DOUBLE_EQ((*d)[QStringLiteral("DESCUENTO")].asFloat(), c.descuento < 0 ? 3 : c.descuento);
    }
}

// The sale period ends while the rows are written: every label of one OK keeps the prices of the
// moment OK was pressed.
TEST_F(ArticuloColorTest, OneOkGivesEveryLabelTheSamePrices)
{
    Table &q = dm->TTempEtiqueta;
    q.open();
    TFrArticuloColor f(nullptr, QStringLiteral("CAM"), &q, 0);
    teclea(f, 1, {{'A', 1}, {'B', 1}, {'F', 2}});
    int lecturas = 0;
    // The first clock reading falls inside the sale period and every later one falls after it.
    TServicioArticulos::Reloj() = [&] {
        return lecturas++ == 0 ? QDateTime(QDate(2026, 7, 30), QTime(23, 59)) : QDateTime(QDate(2026, 7, 31), QTime(9, 0));
    };
    f.AcOkExecute();
    ASSERT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), 3);
    // All three rows carry the discount of 25 and 20 less 25% = 15, so every row takes the prices
    // of the first reading.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA WHERE DESCUENTOREBAJAS = 25 AND PRECIODESC = 15"))
                  .toInt(),
              3);
}

TEST_F(ArticuloColorTest, CancelWritesNothing)
{
    std::unique_ptr<MemDataSet> d(destino(lineas({})));
    TFrArticuloColor f(nullptr, QStringLiteral("CAM"), d.get(), -1);
    f.show();
    teclea(f, 1, {{'A', 4}});
    // Cancel closes the dialog as rejected, and the typed 4 never reaches the destination.
    f.BCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(d->recordCount(), 0);
}

TEST_F(ArticuloColorTest, AFailedRowUndoesTheWholeOk)
{
    // A database table in its own transaction, then inside the caller's: nothing of this OK stays,
    // and the caller's own work does.
    for (const bool delLlamador : {false, true}) {
        SCOPED_TRACE(delLlamador ? "caller's transaction" : "own transaction");
        sql(QStringLiteral("DELETE FROM TDETALLEPEDIDO"));
        sql(QStringLiteral("DELETE FROM TPEDIDO"));
        sql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (1, 'A')"));
        Table &t = dm->TDtPedido;
        dm->TPedido.close();
        dm->TPedido.open();
        ASSERT_TRUE(dm->TPedido.locate(QStringLiteral("CODIGO"), 1));
        t.close();
        t.open();
        if (delLlamador) {
            db().defaultTransaction().start();
            sql(QStringLiteral("UPDATE TPEDIDO SET C_SERIE = 'C' WHERE CODIGO = 1"));
        }
        int posts = 0;
        // The second post throws, so the first colour's line has already been posted when the
        // second colour's line fails.
        t.beforePost = [&](DataSet &) {
            if (++posts == 2)
                throw DataSetError(QStringLiteral("Línea rechazada"));
        };
        TFrArticuloColor f(nullptr, QStringLiteral("CAM"), &t, -1);
        f.show();
        teclea(f, 1, {{'A', 1}});
        teclea(f, 2, {{'B', 1}});
        dialogos->answerBox(0, QStringLiteral("Línea rechazada"));
        f.AcOkExecute();
        // The hook is cleared so the next pass of the loop and the checks below post freely.
        t.beforePost = nullptr;
        // The dialog stays open after the failure, and neither the database nor the table keeps a
        // line.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO")).toInt(), 0);
        EXPECT_EQ(t.recordCount(), 0);
        if (delLlamador) {
            // The caller's own update to series 'C' survives the undone OK until the test rolls it
            // back.
            EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM TPEDIDO")).toString(), QStringLiteral("C"));
            db().defaultTransaction().rollback();
        }
        // Each pass must end with no transaction open.
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

TEST_F(ArticuloColorTest, AnInvalidWarehouseSettingStopsBeforeAnyRow)
{
    // An empty, zero or non-numeric default warehouse each stops the OK before the first of the
    // two typed colours becomes a row.
    for (const QString v : {QString(), QStringLiteral("0"), QStringLiteral("x")}) {
        SCOPED_TRACE(v.toStdString());
        config->EscribirRegistro(QStringLiteral("AlmacenDefecto"), v, QStringLiteral("CONFIG"));
        std::unique_ptr<MemDataSet> d(destino(lineas({})));
        TFrArticuloColor f(nullptr, QStringLiteral("CAM"), d.get(), -1);
        teclea(f, 1, {{'A', 1}});
        teclea(f, 2, {{'A', 1}});
        dialogos->answerBox(0, QStringLiteral("almacén por defecto"));
        f.AcOkExecute();
        EXPECT_EQ(d->recordCount(), 0);
    }
}

} // namespace
