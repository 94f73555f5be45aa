// New-line and new-party defaults of documents and the recommended-stock warning, through the
// procedures of a real fiscal-year database.
#include "tdm_fixture.h"

#include "data/DocumentoRetenido.h"
#include "platform/db/Statement.h"

namespace {

// Tests what the data module fills in when a line gets an article or a note gets a customer, and
// the stock warning after a sales line is posted, through a real fiscal-year database. Setup seeds
// warehouses 2 and 3, customer 3 on tariff 2 with a 5 discount, and article ART with default
// warehouse 3, internal code 1234 and an EAN. It then leaves note 1 current with its lines open.
// Each test inserts a record, runs the module's handler, checks the fields and cancels. Expected
// dialogs are scripted through dialogos and counted around each post.
class DefectosTest : public TdmTest
{
protected:
    // Returns as soon as the base setup fails fatally, because an ASSERT there only left the base
    // method.
    void SetUp() override
    {
        TdmTest::SetUp();
        if (HasFatalFailure())
            return;
        sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'DOS')"));
        sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (3, 'TRES')"));
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NTARIFA, DESCUENTO, NCODEXTERNO) "
                           "VALUES (3, 'C', 2, 5, 1)"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, TARIFA2, C_IVA, C_ALMACENDEFECTO, "
                           "CODEXTERNO1, CODIGOINTERNO, CODIGOBARRAS) "
                           "VALUES ('ART', 'CAMISA', 10, 12.5, 1, 3, 'EXT-1', 1234, '8400000000017')"));
        // The database derives tariff 2 from tariff 1 on insert; a tariff 2 of its own is set after.
        sql(QStringLiteral("UPDATE TARTICULO SET TARIFA2 = 12.5 WHERE CODIGO = 'ART'"));
        sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE) VALUES (1, 'A', 3)"));
        dm->TAlbaran.open();
        ASSERT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 1));
        dm->TDtAlbaran.open();
    }
    // Writes the AlmacenDefecto entry of the CONFIG section, which decides the new line's
    // warehouse.
    void almacenDefecto(const QString &v)
    {
        config->EscribirRegistro(QStringLiteral("AlmacenDefecto"), v, QStringLiteral("CONFIG"));
    }
};

TEST_F(DefectosTest, SalesLineFromArticleCodeAndWarehouseSetting)
{
    struct Caso {
        const char *ajuste;
        QVariant almacen;   // expected C_ALMACEN; invalid = refused
    };
    // An empty or 0 setting falls back to the warehouse the procedure gives (3, the article's). A
    // number is used as given. Text is refused with a message and the line stays unfilled.
    const Caso casos[] = {
        {"", 3},            // the procedure's (article's) warehouse
        {"2", 2},
        {"0", 3},           // no warehouse 0: as if empty
        {"dos", QVariant()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ajuste);
        almacenDefecto(QString::fromLatin1(c.ajuste));
        dm->TDtAlbaran.insert();
        dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("ART"));
        // Starting values: for a plain article code the handler sets size and default size to 0
        // and leaves the caller's colour.
        int talla = 7, defecto = 9, color = 4;
        const QString m = mensaje([&] {
            dm->DoDtAlbaranNewArticulo(QStringLiteral("ART"), QStringLiteral("EURO"), 3, dm->TDtAlbaran, talla, defecto,
                                       color);
        });
        if (!c.almacen.isValid()) {
            EXPECT_EQ(m, QStringLiteral("El almacén por defecto de la configuración (\"dos\") no es un número válido"));
            EXPECT_TRUE(dm->TDtAlbaran[QStringLiteral("DESCRIPCION")].isNull());
        } else {
            ASSERT_TRUE(m.isEmpty()) << qPrintable(m);
            EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAMISA"));
            EXPECT_DOUBLE_EQ(dm->TDtAlbaran[QStringLiteral("PRECIO")].asFloat(), 12.5);   // tariff 2
            EXPECT_DOUBLE_EQ(dm->TDtAlbaran[QStringLiteral("DESCUENTO")].asFloat(), 5);
            EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("C_IVA")].asInteger(), 1);
            EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("CODEXTERNO")].asString(), QStringLiteral("EXT-1"));
            EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("C_ALMACEN")].value().toInt(), c.almacen.toInt());
            EXPECT_EQ(talla, 0);
            EXPECT_EQ(defecto, 0);
            EXPECT_EQ(color, 4);   // the caller's colour stays
        }
        // Each round cancels the line so the next insert starts from a clean record.
        dm->TDtAlbaran.cancel();
    }
}

TEST_F(DefectosTest, ScannedInternalBarCodeBecomesTheArticleWithSizeAndColour)
{
    // One round on a sales note, then one on a purchase order whose header is created only in that
    // round.
    for (bool compra : {false, true}) {
        SCOPED_TRACE(compra ? "purchase" : "sales");
        if (compra) {
            sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (4, 'P')"));
            sql(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (1, 'A', 4)"));
            dm->TPedido.open();
            ASSERT_TRUE(dm->TPedido.locate(QStringLiteral("CODIGO"), 1));
            dm->TDtPedido.open();
        }
        DataSet &lineas = compra ? static_cast<DataSet &>(dm->TDtPedido) : static_cast<DataSet &>(dm->TDtAlbaran);
        lineas.insert();
        // 1234XC5 means internal code 1234, size C and colour 5. The handler swaps in ART and
        // reports size C as defecto 3, not through talla.
        lineas[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("1234XC5"));
        int talla = 0, defecto = 0, color = 0;
        if (compra)
            dm->DoDtPedidoNewArticulo(QStringLiteral("1234XC5"), QStringLiteral("EURO"), 4, lineas, talla, defecto, color);
        else
            dm->DoDtAlbaranNewArticulo(QStringLiteral("1234XC5"), QStringLiteral("EURO"), 3, lineas, talla, defecto, color);
        EXPECT_EQ(defecto, 3);
        EXPECT_EQ(color, 5);
        EXPECT_EQ(talla, 0);
        EXPECT_EQ(lineas[QStringLiteral("C_ARTICULO")].asString(), QStringLiteral("ART"));
        EXPECT_EQ(lineas[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("CAMISA"));
        lineas.cancel();
    }
}

TEST_F(DefectosTest, QuoteLinesLookUpTheArticlesOwnBarCodeOnly)
{
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA, C_CLIENTE) VALUES (1, 'Q1', 3)"));
    dm->TPresupuesto.open();
    ASSERT_TRUE(dm->TPresupuesto.locate(QStringLiteral("CODIGO"), 1));
    dm->TDtPresupuesto.open();
    // Quotes swap only the article's own EAN for its code; an internal code stays as typed.
    const std::pair<const char *, const char *> casos[] = {
        {"8400000000017", "ART"},   // own bar code: replaced by the article code
        {"1234XC5", "1234XC5"},     // internal bar code: not decoded on quotes
    };
    for (const auto &[codigo, esperado] : casos) {
        dm->TDtPresupuesto.insert();
        dm->TDtPresupuesto[QStringLiteral("C_ARTICULO")].setValue(QString::fromLatin1(codigo));
        dm->DoDtPresupuestoNewArticulo(QString::fromLatin1(codigo), QStringLiteral("EURO"), 3, dm->TDtPresupuesto);
        EXPECT_EQ(dm->TDtPresupuesto[QStringLiteral("C_ARTICULO")].asString(), QString::fromLatin1(esperado)) << codigo;
        dm->TDtPresupuesto.cancel();
    }
}

TEST_F(DefectosTest, CustomerOfANoteGivesPaymentAgentAndExportFlag)
{
    sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (2, 'AG')"));
    // Any existing payment method, so the test depends on no particular one.
    const int forma = valor(QStringLiteral("SELECT MIN(CODIGO) FROM TFORMAPAGO")).toInt();
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO, C_AGENTE, USUARIOENLACE) "
                       "VALUES (10, 'ENLAZADO', ?, 2, 'WEB')"), {forma});
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (11, 'SIN AGENTE', ?)"), {forma});
    struct Caso {
        int cliente;
        QVariant agente;
        int exportable;
    };
    // Customer 10 has agent 2 and a USUARIOENLACE, so the note takes agent 2 and is exportable.
    // Customer 11 has neither, so the agent is cleared and the flag is 0.
    const Caso casos[] = {{10, 2, 1}, {11, QVariant(), 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cliente);
        dm->TAlbaran.insert();
        // Agent 2 is preset so the second case shows a customer without an agent overwrites it.
        dm->TAlbaran[QStringLiteral("C_AGENTE")].setValue(2);
        dm->TAlbaran[QStringLiteral("C_CLIENTE")].setValue(c.cliente);
        dm->DoAlbaranNewCliente(c.cliente);
        EXPECT_EQ(dm->TAlbaran[QStringLiteral("C_FORMAPAGO")].asInteger(), forma);
        EXPECT_EQ(dm->TAlbaran[QStringLiteral("C_AGENTE")].value(), c.agente.isNull() ? QVariant() : c.agente);
        EXPECT_EQ(dm->TAlbaran[QStringLiteral("EXPORTABLE")].asInteger(), c.exportable);
        dm->TAlbaran.cancel();
    }
}

TEST_F(DefectosTest, RecommendedStockWarningPerSize)
{
    struct Caso {
        const char *nombre;
        bool avisar;
        QList<std::pair<const char *, int>> columnas;
        QStringList esperados;   // the boxes, in order
    };
    // A box is expected for each size whose stock is below its recommended value, in size order. A
    // stock of -3 with no recommended value set still warns, and nothing is shown with the setting
    // off.
    const QList<Caso> casos = {
        {"setting off", false, {{"TB", 2}, {"TBR", 4}}, {}},
        {"stock above recommended", true, {{"TA", 5}, {"TAR", 3}}, {}},
        {"size B below", true, {{"TB", 2}, {"TBR", 4}}, {QStringLiteral("(2) en la talla TB")}},
        {"sizes A and C below", true, {{"TA", 1}, {"TAR", 2}, {"TC", 0}, {"TCR", 1}},
         {QStringLiteral("(1) en la talla TA"), QStringLiteral("(0) en la talla TC")}},
        {"negative stock", true, {{"TD", -3}}, {QStringLiteral("(-3) en la talla TD")}},
    };
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (5, 'AZUL')"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        config->setAvisarStockNegativo(c.avisar);
        // The warehouse row is rebuilt every round so no column from an earlier case carries over.
        sql(QStringLiteral("DELETE FROM TARTICULOALMACEN"));
        sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('ART', 2, 5)"));
        for (const auto &[col, v] : c.columnas)
            sql(QStringLiteral("UPDATE TARTICULOALMACEN SET %1 = ?").arg(QString::fromLatin1(col)), {v});
        // One OK answer is queued per expected box, each given with that box's text.
        for (int i = 0; i < c.esperados.size(); ++i)
            dialogos->answerBox(MsgBox::IdOk, c.esperados.at(i));
        const int antes = int(dialogos->shown().size());
        dm->TDtAlbaran.insert();
        dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("ART"));
        dm->TDtAlbaran[QStringLiteral("C_ALMACEN")].setValue(2);
        dm->TDtAlbaran[QStringLiteral("C_COLOR")].setValue(5);
        dm->TDtAlbaran.post();
        // Exactly the expected number of boxes, every queued answer used, and nothing unexpected.
        EXPECT_EQ(int(dialogos->shown().size()) - antes, int(c.esperados.size()));
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(';'));
        dialogos->forgetUnexpected();
    }
}

TEST_F(DefectosTest, StockWarningNeverCommitsTheCallersTransaction)
{
    // The caller's own transaction must still be open after the post, so the rollback leaves
    // TDETALLEALBARAN empty.
    config->setAvisarStockNegativo(true);
    Transaction &tx = db().defaultTransaction();
    tx.start();
    dm->TDtAlbaran.insert();
    dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("ART"));
    dm->TDtAlbaran.post();
    EXPECT_TRUE(tx.inTransaction());
    tx.rollback();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN")).toInt(), 0);
}

// A new note typed in a held window moves its stock only at OK; the warning after its line is about
// the stock the line leaves all the same: one unit sold from a stock of one at its recommended one
// warns of 0.
TEST_F(DefectosTest, StockWarningOfANewNoteLeftAloneCountsItsLine)
{
    config->setAvisarStockNegativo(true);
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (5, 'AZUL')"));
    // Stock 1 against a recommended 1 in size A, for warehouse 2 and colour 5.
    sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TAR) VALUES ('ART', 2, 5, 1, 1)"));
    Transaction &tx = db().defaultTransaction();
    // Created before the transaction starts; its static counters are read before and after the
    // post.
    DocumentoRetenido retenido(tx);
    tx.start();
    {
        // The note is written on the caller's transaction, so until that transaction ends it
        // exists only inside it.
        Statement st(db(), &tx);
        st.prepare(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE) VALUES (2, 'A', 3)"));
        st.declare(Writes::Repeatable);
        st.declareTable(QStringLiteral("TALBARAN"));
        st.execute();
    }
    // Reopened so the module's note table sees note 2.
    dm->TAlbaran.close();
    dm->TAlbaran.open();
    ASSERT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 2));
    // Only a warning of 0 is queued: stock 1 minus the line's one unit. A warning of 1 would show
    // up as unexpected.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("(0) en la talla TA"));
    const DocumentoRetenido::Cifras antes = DocumentoRetenido::cifras();
    dm->TDtAlbaran.insert();
    dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("ART"));
    dm->TDtAlbaran[QStringLiteral("C_ALMACEN")].setValue(2);
    dm->TDtAlbaran[QStringLiteral("C_COLOR")].setValue(5);
    dm->TDtAlbaran[QStringLiteral("TA")].setValue(1);
    dm->TDtAlbaran.post();
    EXPECT_EQ(dialogos->pending(), 0) << "the warning counted the line";
    EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(';'));
    dialogos->forgetUnexpected();
    // The warning read the stock beside the line: the note is still left alone, and the pause keeps
    // its engine transaction.
    EXPECT_EQ(DocumentoRetenido::cifras().notasDiferidas, antes.notasDiferidas);
    EXPECT_TRUE(retenido.suelta());
    // Exactly one pause was counted during the post, and the sueltas counter did not move.
    EXPECT_EQ(DocumentoRetenido::cifras().pausasRetenidas, antes.pausasRetenidas + 1);
    EXPECT_EQ(DocumentoRetenido::cifras().sueltas, antes.sueltas);
    tx.rollback();
    // After rollback, TA is still 1: the line's unit never left stock.
    EXPECT_EQ(valor(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART'")).toInt(), 1) << "Cancel moved nothing";
}

} // namespace
