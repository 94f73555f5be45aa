// The document procedures of the main data module run on a real fiscal-year database: a delivery
// note copied to another series (and completed against its order), a movement from a production
// template, the automatic confection run and the customer credit risk with its window.
#include "tdm_fixture.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QMap>

namespace {

using ProcedimientosTest = TdmTest;

// Sizes TA, TB and CANTIDAD of the new note's lines, by article, in code order.
struct LineaEsperada {
    const char *articulo;
    double ta, tb, cantidad;
};

} // namespace

// Both cases copy note 10 on the same database, so the second copy is made while the first one
// exists. The expected lines still count only note 10's lines as served against order 5. The first
// copy's lines reduce nothing.
TEST_F(ProcedimientosTest, DeliveryNoteCopiedToANewSeriesWithOrWithoutCompletingItsOrder)
{
    // Customer 3 owns both the order and the note. Each copy must carry it over as C_CLIENTE.
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (3, 'C')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('TALLAS', 'CON TALLAS')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('UNIDAD', 'SIN TALLAS')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('SERVIDO', 'YA SERVIDO')"));
    // Order 5 is linked from note 10 through C_PEDIDOVENTA. Completing the copy reads this order's
    // lines.
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE) VALUES (5, 'A', 3)"));
    // Ordered: TALLAS 3 + 2 (in two lines of 2+2 and 1+0), UNIDAD 4 units, SERVIDO 1 unit.
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, DESCRIPCION, TA, TB, "
                       "CANTIDAD, PRECIO, DESCUENTO, C_IVA) VALUES (50, 5, 'TALLAS', 'PEDIDA', 2, 2, 4, 10, 50, 1)"));
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, TA, CANTIDAD, PRECIO) "
                       "VALUES (51, 5, 'TALLAS', 1, 1, 99)"));
    // UNIDAD: 4 ordered, 1 served. Completion adds 3 at price 3 with no discount, which is 9.
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, CANTIDAD, PRECIO) "
                       "VALUES (52, 5, 'UNIDAD', 4, 3)"));
    // SERVIDO: 1 ordered, 1 served. It needs no completion line.
    sql(QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, CANTIDAD, PRECIO) "
                       "VALUES (53, 5, 'SERVIDO', 1, 3)"));
    // The note served TALLAS 1 + 3 (one more than ordered in TB), UNIDAD 1 and SERVIDO 1.
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PEDIDOVENTA, FECHAALBARAN, SUBTOTAL, "
                       "REFPEDIDOCLIENTE) VALUES (10, 'A', 3, 5, '2020-01-01', 999, 'REF-10')"));
    // TALLAS served TA 1 and TB 3 against ordered TA 2+1=3 and TB 2. TA lacks 2. The extra TB unit
    // does not offset that shortfall, so the completion line is TA 2, TB 0.
    sql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, TA, TB, CANTIDAD, PRECIO, SUBTOTAL) "
                       "VALUES (100, 10, 'TALLAS', 1, 3, 4, 10, 40)"));
    // UNIDAD line worth 3. It is copied unchanged.
    sql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, CANTIDAD, PRECIO, SUBTOTAL) "
                       "VALUES (101, 10, 'UNIDAD', 1, 3, 3)"));
    // SERVIDO line worth 3. It is copied unchanged.
    sql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, CANTIDAD, PRECIO, SUBTOTAL) "
                       "VALUES (102, 10, 'SERVIDO', 1, 3, 3)"));

    // Expected result of one call to CrearAlbaranIncompleto.
    const struct {
        // Passed as the call's second argument. When true, the missing order quantities are
        // appended after the copied lines.
        bool completar;
        // Series the copy is created in. An unknown series is refused (see
        // IncompleteNoteNeedsAnExistingSeries).
        QString serie;
        // Lines in CODIGO order. The copied lines come first, then the completion lines.
        QList<LineaEsperada> lineas;
        // The subtotal is the sum of the lines, not note 10's header value of 999. Example: 40 + 3
        // + 3 = 46. With completion it is 46 + 2·10·0.5 + 3·3 = 65.
        double subtotal;
    } casos[] = {
        {false, QStringLiteral("C"), {{"TALLAS", 1, 3, 4}, {"UNIDAD", 0, 0, 1}, {"SERVIDO", 0, 0, 1}}, 46},
        // Missing: TALLAS 2 in TA (TB is over-served), UNIDAD 3; the price is the first order line's.
        {true, QStringLiteral("R"),
         {{"TALLAS", 1, 3, 4}, {"UNIDAD", 0, 0, 1}, {"SERVIDO", 0, 0, 1}, {"TALLAS", 2, 0, 2}, {"UNIDAD", 0, 0, 3}},
         46 + 2 * 10 * 0.5 + 3 * 3},
    };
    // Each pass adds one more note. The assertions look it up by the returned code, so the earlier
    // copy does not interfere.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.completar ? "completando" : "sin completar");
        // Returns the code of the created note. 0 would mean nothing was created.
        const int nuevo = dm->CrearAlbaranIncompleto(10, c.completar, c.serie);
        ASSERT_NE(nuevo, 0);
        // A code other than 10 proves a new row was made rather than note 10 being rewritten.
        ASSERT_NE(nuevo, 10);
        // Each header field is read with its own query, keyed by the new code.
        EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toString(), c.serie);
        EXPECT_EQ(valor(QStringLiteral("SELECT C_CLIENTE FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toInt(), 3);
        EXPECT_EQ(valor(QStringLiteral("SELECT C_PEDIDOVENTA FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toInt(), 5);
        EXPECT_EQ(valor(QStringLiteral("SELECT REFPEDIDOCLIENTE FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toString(),
                  QStringLiteral("REF-10"));
        // The date is today's, not the 2020-01-01 of the source note.
        EXPECT_EQ(valor(QStringLiteral("SELECT FECHAALBARAN FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toDate(),
                  QDate::currentDate());
        // The copy is never tied to an invoice, so it stays open for invoicing.
        EXPECT_TRUE(valor(QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).isNull());
        // A tolerance is used because the completion subtotal comes from multiplying by the 0.5
        // discount factor.
        EXPECT_NEAR(valor(QStringLiteral("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = ?"), {nuevo}).toDouble(),
                    c.subtotal, 1e-9);
        // ASSERT rather than EXPECT: a wrong count would make the positional reads below address
        // rows that are not there.
        ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nuevo}).toInt(),
                  c.lineas.size());
        for (int i = 0; i < c.lineas.size(); ++i) {
            const LineaEsperada &e = c.lineas.at(i);
            // ROWS n TO n selects the single row at 1-based position n in CODIGO order. So the
            // i-th expected line is row i + 1.
            const QString fila = QStringLiteral(" FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY CODIGO ROWS %1 TO %1")
                                     .arg(i + 1);
            // The index is streamed into the failure message to name the line that differs.
            EXPECT_EQ(valor(QStringLiteral("SELECT C_ARTICULO") + fila, {nuevo}).toString(),
                      QString::fromLatin1(e.articulo)) << i;
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TA") + fila, {nuevo}).toDouble(), e.ta) << i;
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TB") + fila, {nuevo}).toDouble(), e.tb) << i;
            EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CANTIDAD") + fila, {nuevo}).toDouble(), e.cantidad) << i;
        }
    }
    // The original note is untouched.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 10")).toInt(), 3);
    // The source keeps its series A even after being copied into C and R.
    EXPECT_EQ(valor(QStringLiteral("SELECT C_SERIE FROM TALBARAN WHERE CODIGO = 10")).toString(), QStringLiteral("A"));
}

// Here no note 10 is inserted. The refusal names the series, and no TALBARAN row is left behind.
TEST_F(ProcedimientosTest, IncompleteNoteNeedsAnExistingSeries)
{
    // The captured text includes the series code in quotes.
    EXPECT_EQ(mensaje([&] { dm->CrearAlbaranIncompleto(10, false, QStringLiteral("Z")); }),
              QStringLiteral("No se encuentra la serie de albaranes \"Z\""));
    // Counts every note, not just the new one: nothing at all may be created.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt(), 0);
}

// Every template line's TA, TB and CANTIDAD is multiplied by the factor given as the second
// argument.
TEST_F(ProcedimientosTest, TemplateBecomesAMovementWithItsQuantitiesTimesTheFactor)
{
    // Movement type 'TR'. The template points to it, and the new movement must take it.
    sql(QStringLiteral("INSERT INTO TTIPOMOVIMIENTO (CODIGO, DESCRIPCION) VALUES ('TR', 'TRANSFORMACION')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('TELA', 'TELA')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('CAMISA', 'CAMISA')"));
    // Template 7 gives the movement type, a responsible person and notes.
    sql(QStringLiteral("INSERT INTO TPROCESO (CODIGO, DESCRIPCION, C_TIPOMOVIMIENTO, RESPONSABLE, ANOTACIONES) "
                       "VALUES (7, 'CAMISAS', 'TR', 'TALLER', 'NOTA')"));
    // Consumption line: -3 times 2.5 gives -7.5. The sign is kept.
    sql(QStringLiteral("INSERT INTO TDETALLEPROCESO (CODIGO, C_PROCESO, C_ARTICULO, C_ALMACEN, DESCRIPCION, CANTIDAD) "
                       "VALUES (70, 7, 'TELA', 1, 'CONSUMO', -3)"));
    // Output line: TA 1, TB 2 and CANTIDAD 3 become 2.5, 5 and 7.5.
    sql(QStringLiteral("INSERT INTO TDETALLEPROCESO (CODIGO, C_PROCESO, C_ARTICULO, C_ALMACEN, TA, TB, CANTIDAD) "
                       "VALUES (71, 7, 'CAMISA', 1, 1, 2, 3)"));

    // Returns the new movement's code. 0 would mean none was made.
    const int mov = dm->TransformacionPlantilla(7, 2.5);
    ASSERT_NE(mov, 0);
    // The movement type comes from the template.
    EXPECT_EQ(valor(QStringLiteral("SELECT C_TIPOMOVIMIENTO FROM TMOVIMIENTO WHERE CODIGO = ?"), {mov}).toString(),
              QStringLiteral("TR"));
    // The movement stays linked to template 7.
    EXPECT_EQ(valor(QStringLiteral("SELECT C_PROCESO FROM TMOVIMIENTO WHERE CODIGO = ?"), {mov}).toInt(), 7);
    // The reference is the type code followed by today's date as yyyy/MM/dd.
    EXPECT_EQ(valor(QStringLiteral("SELECT REFERENCIA FROM TMOVIMIENTO WHERE CODIGO = ?"), {mov}).toString(),
              QStringLiteral("TR") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The caller gives no person nor notes: the template's are kept.
    EXPECT_EQ(valor(QStringLiteral("SELECT RESPONSABLE FROM TMOVIMIENTO WHERE CODIGO = ?"), {mov}).toString(),
              QStringLiteral("TALLER"));
    // Expected detail lines, looked up by article because each article appears once.
    const struct {
        const char *articulo;
        double ta, tb, cantidad;
    } lineas[] = {{"TELA", 0, 0, -7.5}, {"CAMISA", 2.5, 5, 7.5}};
    // Exactly one movement line per template line.
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEMOVIMIENTO WHERE C_MOVIMIENTO = ?"), {mov}).toInt(), 2);
    for (const auto &l : lineas) {
        SCOPED_TRACE(l.articulo);
        // Parameters for the two placeholders in w: the movement, then the article.
        const QVariantList p{mov, QString::fromLatin1(l.articulo)};
        const QString w = QStringLiteral(" FROM TDETALLEMOVIMIENTO WHERE C_MOVIMIENTO = ? AND C_ARTICULO = ?");
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TA") + w, p).toDouble(), l.ta);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TB") + w, p).toDouble(), l.tb);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CANTIDAD") + w, p).toDouble(), l.cantidad);
        // The warehouse of each template line is copied unchanged.
        EXPECT_EQ(valor(QStringLiteral("SELECT C_ALMACEN") + w, p).toInt(), 1);
    }
    // A template code that does not exist is refused with this exact text.
    EXPECT_EQ(mensaje([&] { dm->TransformacionPlantilla(8, 1); }),
              QStringLiteral("No se puede encontrar el proceso (plantilla \"8\""));
}

// Each row of TARTICULOALMACEN holds, per size, the stock (TA, TB, TC) and its recommended level
// (TAR, TBR, TCR).
TEST_F(ProcedimientosTest, AutomaticConfectionMakesWhatIsMissingUpToTheRecommendedStock)
{
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('FALTA', 'FALTA')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('SOBRA', 'SOBRA')"));
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'ROJO')"));
    // FALTA: TA 1 of 4 is short by 3. TB -2 has a recommended level of 0. TC 5 is above its level
    // of 3.
    sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TAR, TB, TBR, TC, TCR) "
                       "VALUES ('FALTA', 1, 1, 1, 4, -2, 0, 5, 3)"));
    // SOBRA: TA 6 is already above its recommended 4, so it must produce no line.
    sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TAR) "
                       "VALUES ('SOBRA', 1, 1, 6, 4)"));
    // Queued answers: Yes to the confirmation and OK to the final notice.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("confecciones"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Confeccion Automática Realizada."));
    // The run goes through the data module, so the queued dialogs are shown and answered.
    dm->ConfeccionAuto();
    // Zero pending means both queued answers were used. The next line proves no other dialog
    // appeared.
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
    // Only FALTA's TA shortfall gives work, so all sizes fit in one movement with one line.
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTO")).toInt(), 1);
    ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEMOVIMIENTO")).toInt(), 1);
    // TA 1 of 4 makes 3; a negative TB without a recommended stock and a TC above it make nothing.
    EXPECT_EQ(valor(QStringLiteral("SELECT C_ARTICULO FROM TDETALLEMOVIMIENTO")).toString(), QStringLiteral("FALTA"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TA FROM TDETALLEMOVIMIENTO")).toDouble(), 3);
    // TB and TC are checked together because both must be zero.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TB + TC FROM TDETALLEMOVIMIENTO")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CANTIDAD FROM TDETALLEMOVIMIENTO")).toDouble(), 3);

    // With everything at its recommended stock a second run creates nothing.
    sql(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = 4 WHERE C_ARTICULO = 'FALTA'"));
    // The second run calls the procedure directly, so no confirmation dialog is involved.
    sql(QStringLiteral("EXECUTE PROCEDURE PCONFECCIONAUTOMATICA"));
    // No shortfall remains, so no second movement header is created either.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTO")).toInt(), 1);
}

// Consumed risk = SUBTOTAL of uninvoiced notes + IMPORTE of unpaid receipts.
TEST_F(ProcedimientosTest, RiskCountsUninvoicedNotesAndUnpaidReceipts)
{
    // Customer 3 is granted 100 and is insured (CREDITOYCAUCION 1).
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, RIESGO, CREDITOYCAUCION) VALUES (3, 'C', 100, 1)"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (4, 'OTRO')"));
    // Invoice 1 belongs to customer 3. It links note 2 and all the receipts.
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE) VALUES (1, 'A', 1, 3)"));
    // Uninvoiced note of customer 3: counts 80.5.
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, SUBTOTAL) VALUES (1, 'A', 3, 80.5)"));
    // Invoiced note: its 500 is left out.
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, SUBTOTAL, C_FACTURA) VALUES (2, 'A', 3, 500, 1)"));
    // Another customer's note: left out.
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, SUBTOTAL) VALUES (3, 'A', 4, 700)"));
    // Unpaid receipt: counts 30.
    sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, IMPORTE, PAGADO) VALUES (1, 1, 3, 30, 0)"));
    // This receipt has no C_CLIENTE and is still counted (30 + 20 = 50). Receipts are therefore
    // matched through their invoice's customer.
    sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_FACTURA, IMPORTE, PAGADO) VALUES (2, 1, 20, 0)"));
    // Paid receipt: left out.
    sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, IMPORTE, PAGADO) VALUES (3, 1, 3, 400, 1)"));

    // PCALCULORIESGO is a selectable procedure. Each output column is read through this template.
    const QString sel = QStringLiteral("SELECT %1 FROM PCALCULORIESGO(3)");
    EXPECT_DOUBLE_EQ(valor(sel.arg(QStringLiteral("RRIESGO"))).toDouble(), 100);
    EXPECT_DOUBLE_EQ(valor(sel.arg(QStringLiteral("RCONSUMIDOALBARANES"))).toDouble(), 80.5);
    EXPECT_DOUBLE_EQ(valor(sel.arg(QStringLiteral("RCONSUMIDORECIBOS"))).toDouble(), 50);
    // 80.5 + 50 = 130.5.
    EXPECT_DOUBLE_EQ(valor(sel.arg(QStringLiteral("RRIESGOCONSUMIDO"))).toDouble(), 130.5);
    // An unknown customer yields 0, not an error.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT RRIESGOCONSUMIDO FROM PCALCULORIESGO(99)")).toDouble(), 0);

    // The window appears only for an insured customer whose granted risk is below the consumed one.
    const struct {
        // Value written to CREDITOYCAUCION for the case.
        int caucion;
        // Granted risk written for the case. The consumed risk stays 130.5.
        double riesgo;
        // Whether CalculoRiesgo must open the TFRiesgo window.
        bool ventana;
    } casos[] = {{1, 100, true}, {1, 130.5, false}, {1, 200, false}, {0, 100, false}, {1, 0, false}};
    for (const auto &c : casos) {
        // SCOPED_TRACE takes a std::string, hence the conversion.
        SCOPED_TRACE(QStringLiteral("caucion %1 riesgo %2").arg(c.caucion).arg(c.riesgo).toStdString());
        sql(QStringLiteral("UPDATE TCLIENTE SET CREDITOYCAUCION = ?, RIESGO = ? WHERE CODIGO = 3"), {c.caucion, c.riesgo});
        // The customer values were changed with direct SQL. An open TCliente is refreshed so the
        // module sees them.
        if (dm->TCliente.active())
            dm->TCliente.refresh();
        // Label objectName mapped to its text, captured while the window is up.
        QMap<QString, QString> visto;
        QString titulo;
        // The window is only answered when expected. Any dialog in the other cases lands in
        // unexpected().
        if (c.ventana)
            dialogos->answerDialog(
                [&](QDialog &d) {
                    titulo = d.windowTitle();
                    for (QLabel *l : d.findChildren<QLabel *>())
                        visto.insert(l->objectName(), l->text());
                    // Accepting closes the window, so CalculoRiesgo can return.
                    return int(QDialog::Accepted);
                },
                QStringLiteral("TFRiesgo"));
        dm->CalculoRiesgo(3);
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty());
        // Clears the record so a stray dialog in one case is not blamed on the next.
        dialogos->forgetUnexpected();
        if (!c.ventana)
            continue;
        EXPECT_EQ(titulo, QStringLiteral("Riego del cliente sobrepasado"));
        EXPECT_EQ(visto.value(QStringLiteral("LRiesgo")), QStringLiteral("RIESGO CONCEDIDO"));
        EXPECT_EQ(visto.value(QStringLiteral("LSobrepasado")), QStringLiteral("SOBREPASADO"));
        // Amounts are shown with a comma and two decimals: 100 becomes 100,00.
        EXPECT_EQ(visto.value(QStringLiteral("ERiesgo")), QStringLiteral("100,00"));
        EXPECT_EQ(visto.value(QStringLiteral("EConsumidoAlbaranes")), QStringLiteral("80,50"));
        EXPECT_EQ(visto.value(QStringLiteral("EConsumidoRecibos")), QStringLiteral("50,00"));
        EXPECT_EQ(visto.value(QStringLiteral("ETotalConsumido")), QStringLiteral("130,50"));
        // 130.5 consumed minus 100 granted gives 30,50.
        EXPECT_EQ(visto.value(QStringLiteral("ESobrepasado")), QStringLiteral("30,50"));
    }
    // A customer that does not exist shows nothing either.
    dm->CalculoRiesgo(99);
    // No customer means no risk to exceed.
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
}
