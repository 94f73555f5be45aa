// The article windows on the real data module and template database, offscreen, answered through
// the scripted dialog service.
#include "SuperUsuario.h"
#include "data/TRegistroVentanas.h"
#include "forms/FormsFixture.h"
#include "masters/articles/RegistroArticulos.h"
#include "masters/articles/RegistroFichasArticulo.h"
#include "masters/articles/TCSVEnlaceWeb.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFRDatosArticuloProveedores.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrAnadirColores.h"
#include "masters/articles/TFrCodigosBarras.h"
#include "masters/articles/TFrEnlaceWeb.h"
#include "masters/articles/TFrTraspasarArticulo.h"
#include "masters/articles/TServicioTraspasoArticulo.h"
#include "core/TIdioma.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/db/SilentAbort.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QFontMetrics>
#include <QApplication>

namespace {

// Fixture shared by every test below: the real data module on the template database, logged in as
// super user, with a small catalogue of articles, colours and stock seeded before any window is
// built.
class VentanasTest : public FormsDbTest
{
protected:
    // The order matters: the base setup provides dm and the database, the rows are inserted next,
    // and only then are the article, colour, size and season datasets opened, the ones not already
    // open.
    void SetUp() override
    {
        // A failed base setup stops here, so nothing is inserted into a database that was never
        // prepared.
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // The windows are opened by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        // Size set T2 has captions only in its first two positions (S in DA, M in DB); the stock
        // window test counts on K having no caption.
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('T2', 'S M', 'S', 'M')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (1, 'PROV')");
        for (int c = 1; c <= 3; ++c)
            sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)", {c, QStringLiteral("COLOR %1").arg(c)});
        // Two articles with the same size set, finish 0, supplier 1 and web link on; the fourth
        // character of the code picks the internal code, so "ART1"[3] == '1' gives 1 and ART2 gets
        // 2.
        for (const char *a : {"ART1", "ART2"})
            sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_ACABADO, C_PROVEEDOR1, ENLACEWEB, PVP, CODIGOINTERNO) "
                "VALUES (?, 'ARTICULO', 'T2', 0, 1, 1, 10, ?)", {QString::fromLatin1(a), a[3] == '1' ? 1 : 2});
        // ART1 stock: 3 units of size A in warehouse 1, colour 1, season 0; 4 units of size K only
        // in warehouse 2, colour 2. ART2 has no stock row, which the link window's count of one
        // relies on.
        sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, STOCKACTUAL, C_TEMPORADA) VALUES ('ART1', 1, 1, 3, 3, 0)");
        sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TK, STOCKACTUAL) VALUES ('ART1', 2, 2, 4, 4)");
        // Each dataset is cast to DataSet * so that the braced list has a single element type for
        // the range-for.
        for (DataSet *t : {static_cast<DataSet *>(&dm->TArticulo), static_cast<DataSet *>(&dm->TColor),
                           static_cast<DataSet *>(&dm->TTalla), static_cast<DataSet *>(&dm->TTemporada)})
            if (!t->active())
                t->open();
        // Every window below works on the module's current article, so ART1 must be current; an
        // assertion here ends the test before any window opens.
        ASSERT_TRUE(dm->TArticulo.locate("CODIGO", "ART1"));
    }
    // Reads one value as committed and converts it to int; a null or non-numeric result gives 0.
    // The bar-code test depends on this value ignoring rows that are still uncommitted.
    int filas(const char *s) { return comprometido(QString::fromLatin1(s)).toInt(); }
};

TEST_F(VentanasTest, EveryWindowOpensOffscreenThroughTheRegistry)
{
    // Registers the card's windows by name; the names are removed at the end of the test, so later
    // tests start without them.
    RegistrarFichasArticulo();
    for (const char *n : {"TFRCDatosArticulo", "TFrEnlaceWeb", "TFrCodigosBarras", "TFRStocksArticulo",
                          "TFRDatosArticuloProveedores", "TFrTraspasarArticulo"}) {
        ASSERT_TRUE(TRegistroVentanas::Disponible(QString::fromLatin1(n))) << n;
        // Each window is built by the registry from its name alone, with no owner, and its object
        // name must match the name it was asked for.
        auto w = TRegistroVentanas::CrearVentana(QString::fromLatin1(n), nullptr);
        w->show();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(n));
        w->close();
    }
    // The article list's bar-code action opens the window on the list's current article.
    Query lista(db());
    // The list points at ART2 while the module stays on ART1, so the label check shows that the
    // action takes its article from the dataset it is handed.
    lista.setSqlText("SELECT CODIGO FROM TARTICULO WHERE CODIGO = 'ART2'");
    lista.open();
    // The script runs when the dialog named TFrCodigosBarras is shown: it checks the label,
    // cancels through the window's own action and reports the dialog as rejected.
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_TRUE(static_cast<TFrCodigosBarras &>(d).LArticulo->text().contains("ART2"));
        static_cast<TFrCodigosBarras &>(d).AcCancelExecute();
        return int(QDialog::Rejected);
    }, "TFrCodigosBarras");
    // The list is passed as a QObject * under the "dataset" key of the parameter map.
    TRegistroVentanas::Ejecutar("AccionDocumento.AcCodigosBarras", nullptr,
                                {{"dataset", QVariant::fromValue<QObject *>(&lista)}});
    for (const char *n : {"TFRCDatosArticulo", "TFrEnlaceWeb", "TFrCodigosBarras", "TFRStocksArticulo",
                          "TFRDatosArticuloProveedores", "TFrTraspasarArticulo", "AccionDocumento.AcCodigosBarras"})
        TRegistroVentanas::Quitar(QString::fromLatin1(n));
}

TEST_F(VentanasTest, CardSummaryAndCloseRules)
{
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    // Stock only in size K still shows.
    QMap<int, int> suma;
    // Sums per colour from the summary query. Colour 1 has 3 (size A, warehouse 1) and colour 2
    // has 4 (size K, warehouse 2), so the expected map is {1: 3, 2: 4}.
    for (f.QResumenStock.first(); !f.QResumenStock.eof(); f.QResumenStock.next())
        suma[f.QResumenStock.fieldValue("C_COLOR").toInt()] = f.QResumenStock.fieldValue("SUM").toInt();
    EXPECT_EQ(suma, (QMap<int, int>{{1, 3}, {2, 4}}));
    // With false the second summary gets one row for each of ART1's two colour rows.
    f.MostrarResumen(false);
    EXPECT_EQ(f.QResumenStock2.recordCount(), 2);

    // Without a size set the form stays open with the message.
    dm->TArticulo.setFieldValue("C_TALLA", QVariant());
    dialogos->answerBox(MsgBox::IdOk, "Es necesario vincular una temporada y tallaje por defecto");
    f.done(QDialog::Accepted);
    EXPECT_TRUE(dm->TArticulo.isEditing());
    dm->TArticulo.setFieldValue("C_TALLA", "T2");
    dm->TArticulo.setFieldValue("DESCRIPCION", "NUEVA");
    // With the size set back, accepting posts and commits the article; comprometido shows the new
    // description stored.
    f.done(QDialog::Accepted);
    EXPECT_EQ(comprometido("SELECT DESCRIPCION FROM TARTICULO WHERE CODIGO = 'ART1'").toString(), "NUEVA");
}

TEST_F(VentanasTest, CardReferenceLengthOnLeavingTheEdit)
{
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    f.DBECodigo->setText(QString(20, 'R'));
    // 20 characters is the longest reference accepted, so leaving the edit succeeds.
    EXPECT_TRUE(f.CodigoExit());
    f.DBECodigo->setMaxLength(40);   // an edit that takes more than the column holds
    f.DBECodigo->setText(QString(21, 'R'));
    dialogos->answerBox(MsgBox::IdOk, "La longitud máxima de la referencia ha de ser menor de 20.");
    // 21 characters refuses to leave the edit; the message is shown as an error box, and its
    // caption is checked next.
    EXPECT_FALSE(f.CodigoExit());
    EXPECT_EQ(dialogos->shown().last().caption, "ERROR");
    f.done(QDialog::Rejected);
}

TEST_F(VentanasTest, CardRegenerationAndImportAskThroughTheDialogs)
{
    TFRCDatosArticulo f;
    // A warehouse that is no number: the message and no change.
    dialogos->answerBox(MsgBox::IdOk, "StockNuevo");
    dialogos->answerBox(MsgBox::IdYes, "muy largo");
    dialogos->answerInput("A");
    dialogos->answerBox(MsgBox::IdOk, "Valor incorrecto para el C.Almacén");
    runGuarded([&] { f.AcRegenrarStockExecute(); });

    // ART2 gets one bar code (size A, colour 1); ART1 has none, so the copy is the only way ART1
    // can gain a row.
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('11', 'ART2', 'A', 1)");
    // One question, after counting, with the count and both codes; No changes nothing.
    dialogos->answerInput("art2");
    dialogos->answerBox(MsgBox::IdNo, "importa 1 códigos de barras del artículo ORIGEN ART2 al artículo DESTINO ART1");
    f.AcImportarCBExecute();
    // Answering No leaves ART1 with 0 codes; the same import answered Yes below copies the single
    // code and leaves 1.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'"), 0);
    dialogos->answerInput("art2");
    dialogos->answerBox(MsgBox::IdYes, "importa 1");
    f.AcImportarCBExecute();
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'"), 1);
}

TEST_F(VentanasTest, CardHidesAColourAndOpensExternalCodesReadOnly)
{
    TFRCDatosArticulo f;
    // The summary is placed on colour 2, the warehouse 2 row held only in size K.
    ASSERT_TRUE(f.QResumenStock.locate("C_COLOR", 2));
    // The first call hides the colour (VISIBLE 0) and the second shows it again (VISIBLE 1);
    // between them the summary is still on colour 2.
    f.AcOcultarMostrarExecute();
    EXPECT_EQ(filas("SELECT VISIBLE FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 2"), 0);
    EXPECT_EQ(f.QResumenStock.fieldValue("C_COLOR").toInt(), 2);   // back on the colour
    f.AcOcultarMostrarExecute();
    EXPECT_EQ(filas("SELECT VISIBLE FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 2"), 1);

    // The supplier window is built over the module's article dataset; FormReadOnly(true) must
    // reach every external code edit, not only the first.
    TFRDatosArticuloProveedores p(nullptr, &dm->TArticulo);
    p.FormReadOnly(true);
    for (DBEdit *e : p.DBECodExterno)
        EXPECT_TRUE(e->isReadOnly());
}

TEST_F(VentanasTest, BarCodeWindowNeverCommitsTheCallersWork)
{
    // The test opens the default transaction itself and changes the article inside it, standing in
    // for the calling window's unsaved work.
    Transaction &tx = db().defaultTransaction();
    tx.start();
    sql("UPDATE TARTICULO SET DESCRIPCION = 'DEL LLAMANTE' WHERE CODIGO = 'ART1'");
    {
        // First pass: rows are generated and the window is cancelled; the caller's transaction
        // must stay open and the database gets no code for ART1.
        TFrCodigosBarras w(nullptr, "ART1");
        w.AcCompletarExecute();
        EXPECT_EQ(w.Codigos.Filas().size(), 2);   // colour 1 of warehouse 1, sizes S and M
        w.AcCancelExecute();
    }
    EXPECT_TRUE(tx.inTransaction());
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'").toInt(), 0);
    {
        TFrCodigosBarras w(nullptr, "ART1");
        w.AcCompletarExecute();
        // Row 0 keeps a provisional value and row 1 gets a real 13-digit code, so OK must store
        // only row 1.
        w.DBGDatos->item(0, 2)->setText("-5");      // still provisional: never stored
        w.DBGDatos->item(1, 2)->setText("8400000000001");
        w.AcOkExecute();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(tx.inTransaction());
    // Read through the open transaction, exactly one code is there; read as committed (next line)
    // there are none, because the window left the commit to the caller.
    EXPECT_EQ(db().selectValue("SELECT LIST(CODIGOBARRAS) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'").toString(), "8400000000001");
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'"), 0);   // not committed by the window
    EXPECT_EQ(db().selectValue("SELECT DESCRIPCION FROM TARTICULO WHERE CODIGO = 'ART1'").toString(), "DEL LLAMANTE");
    // Only the caller's commit makes the code visible as committed, together with its own
    // description change.
    tx.commit();
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1'"), 1);
}

TEST_F(VentanasTest, BarCodeWindowGeneratesRealCodesOnItsOwn)
{
    {
        // With no outer transaction, the window completes the rows for sizes S and M, generates a
        // code for each, and stores and commits them itself on OK.
        TFrCodigosBarras w(nullptr, "ART1");
        w.AcCompletarExecute();
        w.AcAutoGenerarExecute();
        for (const auto &f : w.Codigos.Filas())
            EXPECT_TRUE(f.codigo.startsWith('4') && f.codigo.size() == 13) << f.codigo.toStdString();
        // Every generated code is read whole in its column.
        w.show();
        // Lets layout and column sizing run before the widths are measured against the font.
        QApplication::processEvents();
        const QFontMetrics fm(w.DBGDatos->font());
        for (int k = 0; k < w.DBGDatos->rowCount(); ++k)
            EXPECT_GE(w.DBGDatos->columnWidth(2), fm.horizontalAdvance(w.DBGDatos->item(k, 2)->text()))
                << w.DBGDatos->item(k, 2)->text().toStdString();
        w.AcOkExecute();
    }
    // Two committed codes starting with '4', one per size, and no transaction left open by the
    // window.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ART1' AND CODIGOBARRAS STARTING WITH '4'"), 2);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

TEST_F(VentanasTest, StockWindowColoursWarehouseQuestionAndPick)
{
    dm->TArticulo.edit();
    TFRStocksArticulo w;
    // The season column shows the name of code 0 in TACABADO for the warehouse 1 row.
    EXPECT_EQ(w.TDtAlmacenesArticulo.fieldValue("Temporada").toString(), "CONTINUIDAD");
    // Season names are read once per refresh, not on every recalculation of a row.
    sql("UPDATE TACABADO SET DESCRIPCION = 'RENOMBRADA' WHERE CODIGO = 0");
    // Moving to the last row and back recalculates the rows but must not read the renamed
    // description; only refresh reloads the names.
    w.TDtAlmacenesArticulo.last();
    w.TDtAlmacenesArticulo.first();
    EXPECT_EQ(w.TDtAlmacenesArticulo.fieldValue("Temporada").toString(), "CONTINUIDAD");
    w.TDtAlmacenesArticulo.refresh();
    EXPECT_EQ(w.TDtAlmacenesArticulo.fieldValue("Temporada").toString(), "RENOMBRADA");
    sql("UPDATE TARTICULOALMACEN SET C_TEMPORADA = NULL WHERE C_ARTICULO = 'ART1'");
    // A cancelled warehouse dialog stops; it does not fall back to warehouse 1.
    dialogos->answerBox(MsgBox::IdYes, "todos los colores");
    // The input is answered as cancelled (false), so the first click adds nothing; the second adds
    // in warehouse 2.
    dialogos->answerInput(QString(), false);
    w.addcolorClick();
    dialogos->answerBox(MsgBox::IdYes, "todos los colores");
    dialogos->answerInput("2");
    w.addcolorClick();
    // Warehouse 2 held only colour 2, so colours 1 and 3 are added to give "1,2,3"; warehouse 1
    // keeps its single row, showing the cancelled click did not fall back to it.
    EXPECT_EQ(db().selectValue("SELECT LIST(C_COLOR) FROM (SELECT C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' "
                               "AND C_ALMACEN = 2 ORDER BY C_COLOR)").toString(), "1,2,3");
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_ALMACEN = 1").toInt(), 1);

    // Opened from the card, doubleclick is false, so the double click selects nothing and
    // c_colorSelec stays 0.
    w.RxDBGrid1DblClick();
    EXPECT_EQ(w.c_colorSelec, 0);   // opened from the card: nothing happens
    w.doubleclick = true;
    // The locate takes a field list joined by ';' and a matching value list, which picks the
    // warehouse 2, colour 3 row just added.
    ASSERT_TRUE(w.TDtAlmacenesArticulo.locate("C_ALMACEN;C_COLOR", QVariantList{2, 3}));
    w.RxDBGrid1DblClick();
    EXPECT_EQ(w.c_colorSelec, 3);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // "Etiquetas" fills the label queue from this article's stock and opens the queue window.
    RegistrarArticulos();
    bool cola = false;
    dialogos->answerDialog([&](QDialog &) {
        cola = true;
        return int(QDialog::Rejected);
    }, "FRGestionTempEtiquetas");
    // The queue window is answered as rejected, but the label rows for ART1 must already be in
    // TTEMPETIQUETA.
    w.BBTEtiquetasClick();
    EXPECT_TRUE(cola);
    EXPECT_GT(db().selectValue("SELECT COUNT(*) FROM TTEMPETIQUETA WHERE C_ARTICULO = 'ART1'").toInt(), 0);
    for (const char *n : {"TFRGestionTempEtiquetas", "TFRDatosEtiqueta", "TFRArticulosAlmacen"})
        TRegistroVentanas::Quitar(QString::fromLatin1(n));
}

// "Colores" on the card shows the colour summary in the grid first, then the article's colour
// window, closed with its OK button, and the summary again.
TEST_F(VentanasTest, CardColoursButtonShowsTheSummaryThenTheColourWindow)
{
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    f.MostrarResumen(false);
    bool vista = false;
    dialogos->answerDialog([&](QDialog &d) {
        vista = true;
        // While the colour window is up, the card's grid must still be showing the summary query.
        EXPECT_EQ(f.DBGrid1->dataSet(), &f.QResumenStock);
        auto *ok = d.findChild<QPushButton *>("BBTOk");
        EXPECT_TRUE(ok && ok->isVisibleTo(&d));
        if (ok)
            ok->click();
        // The result set by the OK button's click is returned as the dialog's result.
        return d.result();
    }, "TFrAnadirColores");
    f.BTColores->click();
    EXPECT_TRUE(vista);
    EXPECT_EQ(f.DBGrid1->dataSet(), &f.QResumenStock);
}

// A new article accepted in repeat mode after a colour was added to it: the next blank article
// starts with an empty colour summary, not the previous article's.
TEST_F(VentanasTest, CardInRepeatModeStartsTheNextArticleWithItsOwnSummary)
{
    // The article is put in insert mode before the card is built, so the card opens on a new
    // article.
    dm->TArticulo.insert();
    TFRCDatosArticulo f;
    dm->TArticulo.setFieldValue("CODIGO", "NUEVO1");
    dm->TArticulo.setFieldValue("DESCRIPCION", "NUEVO");
    dm->TArticulo.setFieldValue("C_TALLA", "T2");
    dm->TArticulo.setFieldValue("C_ACABADO", 0);
    dialogos->answerDialog([](QDialog &d) {
        auto &c = static_cast<TFrAnadirColores &>(d);
        EXPECT_TRUE(c.QColoresPosibles.locate("CODIGO", 3));
        // Index 0 adds the located colour (3) to the unsaved article; index 1 removes, as the
        // colour window test shows.
        c.RelacionarColor(0);
        return int(QDialog::Accepted);
    }, "TFrAnadirColores");
    f.BTColores->click();
    EXPECT_EQ(f.QResumenStock.recordCount(), 1);
    // In repeat mode accepting stores NUEVO1 and starts another insert in the same card, so the
    // state is checked next.
    f.done(QDialog::Accepted);
    ASSERT_EQ(dm->TArticulo.state(), DataSetState::Insert);   // the next article, in the same window
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'NUEVO1' AND C_COLOR = 3"), 1);
    EXPECT_EQ(f.DBGrid1->dataSet(), &f.QResumenStock);
    // The new blank article's summary must be empty rather than keep NUEVO1's colour 3 row.
    EXPECT_EQ(f.QResumenStock.recordCount(), 0);
    f.done(QDialog::Rejected);
}

TEST_F(VentanasTest, ColourWindowAddsInTheAskedWarehouseAndAsksBeforeRemoving)
{
    // The window is opened for ART1 with warehouse 2, which is where the added colour must land.
    TFrAnadirColores w(nullptr, "ART1", 2);
    // Opened, each list shows ten colours at least, not a couple of rows.
    w.show();
    QApplication::processEvents();
    for (DBGrid *g : {w.DBGPosibles, w.DBGSeleccionados}) {
        // Each grid must show at least ten rows of its default height.
        const int fila = g->verticalHeader()->defaultSectionSize();
        EXPECT_GE(g->viewport()->height(), 10 * fila) << g->objectName().toStdString();
    }
    ASSERT_TRUE(w.QColoresPosibles.locate("CODIGO", 3));
    w.RelacionarColor(0);
    EXPECT_EQ(db().selectValue("SELECT C_ALMACEN FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 3").toInt(), 2);
    ASSERT_TRUE(w.QColoresSeleccionados.locate("CODIGO", 1));
    // Removing asks first: No keeps colour 1's row, Yes deletes it; the colour is located again
    // before each removal.
    dialogos->answerBox(MsgBox::IdNo, "borrar este registro");
    w.RelacionarColor(1);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 1").toInt(), 1);
    ASSERT_TRUE(w.QColoresSeleccionados.locate("CODIGO", 1));
    dialogos->answerBox(MsgBox::IdYes, "borrar este registro");
    w.RelacionarColor(1);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 1").toInt(), 0);
    // The search text is lower case and no result is checked; the click only has to run.
    w.EBuscar->setText("color 2");
    w.SBBuscarColorClick();
}

TEST_F(VentanasTest, TransferWindowChecksAsksAndReports)
{
    TFrTraspasarArticulo w;
    // With no origin chosen the action stops with the message; the same happens while origin and
    // destination are the same article.
    dialogos->answerBox(MsgBox::IdOk, "El origen debe estar seleccionado");
    runGuarded([&] { w.AcTraspasarExecute(); });
    w.AbrirMitad(w.Origen, "ART1");
    w.AbrirMitad(w.Destino, "ART1");
    dialogos->answerBox(MsgBox::IdOk, "no pueden ser el msimo");
    runGuarded([&] { w.AcTraspasarExecute(); });
    w.AbrirMitad(w.Destino, "ART2");
    // Answering No moves nothing: ART2 still has no stock rows.
    dialogos->answerBox(MsgBox::IdNo, "traspasa los datos de 'ART1' a 'ART2'");
    w.AcTraspasarExecute();
    EXPECT_EQ(filas("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART2'"), 0);
    dialogos->answerBox(MsgBox::IdYes, "traspasa los datos");
    w.AcTraspasarExecute();
    EXPECT_EQ(filas("SELECT SUM(STOCKACTUAL) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART2'") >= 0, true);
    // ART1's 3 units in size A plus 4 in size K give 7 on ART2 once the transfer is confirmed.
    EXPECT_EQ(filas("SELECT SUM(TA + TK) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART2'"), 7);
    // The report counts bar codes too; ART1 has none here, so it reads 0.
    EXPECT_TRUE(w.MResult->toPlainText().contains("Códigos de barras: 0"));
    // The destination half is reloaded and shows the two moved rows.
    EXPECT_EQ(w.Destino.stock.recordCount(), 2);
}

TEST_F(VentanasTest, LinkWindowListsRemovesAndWritesTheFile)
{
    TFrEnlaceWeb w;
    // Only ART1 has stock, so the list holds one article even though both are linked to the web.
    EXPECT_EQ(w.CDSArticuloTienda.recordCount(), 1);   // ART2 has no stock
    // The "S" mark is the user's: 1 green, 2 red, 0 plain; it never reaches the article.
    const struct { int marca; QColor color; } marcas[] = {{2, QColor(255, 204, 204)}, {0, QColor()}, {1, QColor(204, 255, 204)}};
    for (const auto &m : marcas) {
        SCOPED_TRACE(m.marca);
        // The mark must stay editable after each post, or the next pass could not change it.
        EXPECT_FALSE(w.CDSArticuloTienda.fieldByName("SELECCION")->readOnly());
        w.CDSArticuloTienda.edit();
        w.CDSArticuloTienda.fieldByName("SELECCION")->setText(QString::number(m.marca));
        w.CDSArticuloTienda.post();
        EXPECT_EQ(w.DBGDatos->dataModel()->rowColor(w.CDSArticuloTienda), m.color);
    }
    // The marks live only in the window's own dataset; ART1's SELECCION column in the database
    // stays 0.
    EXPECT_EQ(filas("SELECT COALESCE(SELECCION, 0) FROM TARTICULO WHERE CODIGO = 'ART1'"), 0);
    // The bar-code action opens the bar-code entry window on this list.
    bool altaCB = false;
    dialogos->answerDialog([&](QDialog &) {
        altaCB = true;
        return int(QDialog::Rejected);
    }, "FrAltaCB");
    w.AcAltaCodigoBarraExecute();
    EXPECT_TRUE(altaCB);
    // K2 matches the warehouse 2 stock row (colour 2, size K); A9 uses colour 9, which has no
    // stock row.
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('K2', 'ART1', 'K', 2)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('A9', 'ART1', 'A', 9)");
    w.AcRefrescarStockTallaColorExecute();
    ASSERT_EQ(w.CDSStockTallaColor.recordCount(), 1);   // the colour without a stock row is not listed
    // The listed code shows the 4 units held in size K.
    EXPECT_EQ(w.CDSStockTallaColor.fieldValue("STOCK_TALLA").toInt(), 4);
    const QString fichero = tmp.filePath("tienda.txt");
    // The file chooser is replaced by a lambda; the .txt name is asked for, yet the file checked
    // is tienda.csv.
    w.ElegirFichero = [&] { return fichero; };
    dialogos->answerBox(MsgBox::IdOk, "Proceso realizado");
    w.AcGuardarCSVExecute();
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("tienda.csv")));

    // The card's file when building stops (an article not stored yet): what was made, then the error.
    {
        // NOEXISTE is only inserted, never posted, so building the card's file must fail and name
        // the article in the error.
        dm->TArticulo.insert();
        dm->TArticulo.setFieldValue("CODIGO", "NOEXISTE");
        TFRCDatosArticulo f;
        // The file is removed first, so its content can only come from this call: the header line
        // and nothing else.
        QFile::remove(TCSVEnlaceWeb::RutaArticuloCsv());
        try {
            f.AcCSVExecute();
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("NOEXISTE")) << e.what();
        }
        QFile csv(TCSVEnlaceWeb::RutaArticuloCsv());
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(csv.readAll()), TCSVEnlaceWeb::CabeceraFicha() + "\n");
        dm->TArticulo.cancel();
    }
    // Removing from the shop clears ENLACEWEB in the database, but the list keeps the row until it
    // is rebuilt by Inicializar.
    dialogos->answerBox(MsgBox::IdYes, "elimina de forma definita");
    w.AcEliminarTiendaExecute();
    EXPECT_EQ(db().selectValue("SELECT ENLACEWEB FROM TARTICULO WHERE CODIGO = 'ART1'").toInt(), 0);
    EXPECT_EQ(w.CDSArticuloTienda.recordCount(), 1);   // listed until the next "Inicializar"
    w.AcInicializarExecute();
    EXPECT_EQ(w.CDSArticuloTienda.recordCount(), 0);
}

} // namespace

namespace {

TEST_F(VentanasTest, WindowsAndMessagesInBasque)
{
    // instalar returns the language it replaces; it is installed again at the end so later tests
    // run in the default language.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    {
        TFrTraspasarArticulo w;
        EXPECT_EQ(w.windowTitle(), "Artikulua eraman");
        EXPECT_EQ(w.AcTraspasar->text(), "Eraman");
        TFRStocksArticulo s;
        EXPECT_EQ(s.addcolor->text(), "+ Kolore guztiak");
        try {
            // Checking a transfer with an empty origin throws the translated message rather than
            // showing a box.
            TServicioTraspasoArticulo(db()).Comprobar(QString(), "ART2");
            ADD_FAILURE();
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "Jatorria hautatuta egon behar da");
        }
    }
    TIdioma::instalar(std::move(previo));
}

} // namespace

namespace {

// Every document and movement list of the card runs on the real schema and finds the article's rows.
TEST_F(VentanasTest, CardDocumentAndMovementListsRun)
{
    // One sales order line and one regularisation for ART1, colour 1, warehouse 1, so at least
    // some lists have rows to find.
    sql("INSERT INTO TPEDIDOVENTA (CODIGO, FINALIZADO, C_SERIE) VALUES (1, 0, NULL)");
    sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN) VALUES (1, 1, 'ART1', 1, 1)");
    sql("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (1, 'ART1', 1, 1, 2)");
    for (int i = 0; i < 8; ++i) {
        Query q(db());
        // All eight document lists must open on the real schema; only lists 0 and 7 are required
        // to find ART1's rows from these inserts.
        q.setSql(TFRCDatosArticulo::SqlDocumento(i));
        q.setParam("codigo", "ART1");
        EXPECT_NO_THROW(q.open()) << i;
        if (i == 0 || i == 7)
            EXPECT_FALSE(q.isEmpty()) << i;
    }
    for (int i = 0; i < 4; ++i) {
        Query q(db());
        // The movement lists take the colour too; list 3 gives four rows, the last being the
        // regularisation with its 2 units in TA.
        q.setSql(TFRCDatosArticulo::SqlMovimiento(i));
        q.setParam("codigo", "ART1");
        q.setParam("color", 1);
        EXPECT_NO_THROW(q.open()) << i;
        if (i == 3) {
            ASSERT_EQ(q.recordCount(), 4);
            q.last();
            EXPECT_EQ(q.fieldValue("TIPO").toString(), "REGULA");
            EXPECT_EQ(q.fieldValue("TA").toInt(), 2);
            q.first();
            EXPECT_EQ(q.fieldValue("TB").toInt(), 0);   // empty sums read 0
        }
    }
}

} // namespace

namespace {

TEST_F(VentanasTest, CardPictureFileAndBlob)
{
    const QString carpeta = tmp.filePath("img");
    QDir().mkpath(carpeta);
    // Pictures are copied into a folder under the test's temporary directory.
    config->setRutaImg(carpeta);
    // A 3 by 3 green image saved as JPG is the file the chooser will return.
    QImage img(3, 3, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(tmp.filePath("foto.jpg"), "JPG"));
    {
        // Without edit the card is only browsing, so loading and clearing pictures are disabled;
        // in edit they are enabled.
        TFRCDatosArticulo consulta;   // browse: picture actions off
        EXPECT_FALSE(consulta.AcCargarImagen->isEnabled());
        EXPECT_FALSE(consulta.AcLimpiar->isEnabled());
        consulta.done(QDialog::Rejected);
    }
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    EXPECT_TRUE(f.AcCargarImagen->isEnabled());
    f.ElegirFichero = [&] { return tmp.filePath("foto.jpg"); };
    f.AcCargarImagenExecute();
    // The loaded picture is copied into the folder under the article's code: ART1.jpg.
    EXPECT_TRUE(QFileInfo::exists(carpeta + "/ART1.jpg"));
    f.AcCargarGraficoExecute();
    EXPECT_FALSE(dm->TArticulo.fieldValue("GRAFICO").isNull());
    // Loading fills the GRAFICO blob and clearing leaves it null.
    f.AcLimpiarExecute();
    EXPECT_TRUE(dm->TArticulo.fieldValue("GRAFICO").isNull());
    // An empty path from the chooser counts as cancelled and loads nothing; removing then deletes
    // ART1.jpg.
    f.ElegirFichero = [&] { return QString(); };   // cancelled: nothing
    f.AcCargarImagenExecute();
    f.AcQuitarImagenExecute();
    EXPECT_FALSE(QFileInfo::exists(carpeta + "/ART1.jpg"));
    f.done(QDialog::Rejected);
}

} // namespace

namespace {

// Windows of other libraries open by name with the article; until registered they say so.
TEST_F(VentanasTest, CardOpensOtherLibrariesWindowsByName)
{
    TFRCDatosArticulo f;
    dialogos->answerBox(MsgBox::IdOk, "No disponible");
    // TFRStocksTiendas-style windows that no library registered answer with the "No disponible"
    // box instead of opening.
    runGuarded([&] { f.AcStockTiendasExecute(); });
    QString visto;
    TRegistroVentanas::RegistrarVentana("TFRTarifas", TRegistroVentanas::Propio(), [&](QWidget *o) {
        auto d = std::make_unique<QDialog>(o);
        d->setObjectName("TFRTarifas");
        return d;
    });
    dialogos->answerDialog([&](QDialog &d) {
        visto = d.property("articulo").toString();
        return int(QDialog::Accepted);
    }, "TFRTarifas");
    f.AcTarifasExecute();
    // The name is removed before the check, so other tests see it unregistered whatever the
    // result.
    TRegistroVentanas::Quitar("TFRTarifas");
    EXPECT_EQ(visto, "ART1");
}

} // namespace

namespace {

// Every tariff and price caption asks the tariff's new name; the card's buttons follow the article's
// state as it changes, not only when the card opens.
TEST_F(VentanasTest, CardCaptionsRenameAndButtonsFollowTheState)
{
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    f.show();
    // Every tariff, price and sale caption opens the same rename question when clicked.
    const char *etiquetas[] = {"LTarifa1", "LTarifa4", "LPVP", "LDESCUENTOREBAJAS", "LFECHAINIREBAJAS", "LFECHAFINREBAJAS"};
    for (const char *n : etiquetas) {
        SCOPED_TRACE(n);
        auto *l = f.findChild<QLabel *>(QString::fromLatin1(n));
        ASSERT_TRUE(l);
        const int antes = int(dialogos->shown().size());
        // The input is answered as cancelled, so no tariff is renamed; the test only counts the
        // questions shown.
        dialogos->answerInput(QString(), false);
        // A left-button press sent straight to the label at (1, 1) stands for the click.
        QMouseEvent clic(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(l, &clic);
        // Exactly one dialog per click, with the rename caption and text.
        ASSERT_EQ(dialogos->shown().size(), antes + 1);
        EXPECT_EQ(dialogos->shown().last().caption, "Cambiar nombre Tarifa");
        EXPECT_TRUE(dialogos->shown().last().text.startsWith("Introduzca el nuevo nombre de la Tarifa"));
    }

    // Each step changes the article's state with the card already open; the expected flags show
    // whether the buttons follow it.
    const struct {
        const char *paso;
        std::function<void()> hacer;
        bool documentos, verAlmacenes;
    } pasos[] = {
        {"edit", [] {}, true, true},
        {"cancel edit", [&] { dm->TArticulo.cancel(); }, true, true},
        {"insert", [&] { dm->TArticulo.insert(); }, false, false},
        {"cancel insert", [&] { dm->TArticulo.cancel(); }, true, true},
        {"edit again", [&] { dm->TArticulo.edit(); }, true, true},
    };
    for (const auto &p : pasos) {
        SCOPED_TRACE(p.paso);
        p.hacer();
        // The first six document actions, action 7 and print history are all disabled while
        // inserting and enabled otherwise.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(f.AccionesDocumentos.at(i)->isEnabled(), p.documentos) << i;
        EXPECT_EQ(f.AccionesDocumentos.at(7)->isEnabled(), p.verAlmacenes);
        EXPECT_EQ(f.AcImprimirHistorial->isEnabled(), p.verAlmacenes);
    }
    // The last step left the article in edit; cancelling it leaves the module browsing.
    dm->TArticulo.cancel();
}

// A new article when no VAT type is marked as the default: the card does not start, and says nothing.
TEST_F(VentanasTest, CardDoesNotStartANewArticleWithoutADefaultVatType)
{
    // With no VAT type marked as default, building the card on a new article throws SilentAbort
    // and shows no dialog.
    sql("UPDATE TIVA SET PORDEFECTO = 0");
    dm->TArticulo.insert();
    EXPECT_THROW({ TFRCDatosArticulo f; }, SilentAbort);
    EXPECT_TRUE(dialogos->shown().isEmpty());
    dm->TArticulo.cancel();
    // With type 1 as default the card starts and puts 1 into C_IVA.
    sql("UPDATE TIVA SET PORDEFECTO = 1 WHERE CODIGO = 1");
    dm->TArticulo.insert();
    TFRCDatosArticulo f;
    EXPECT_EQ(dm->TArticulo.fieldValue("C_IVA").toInt(), 1);
    dm->TArticulo.cancel();
}

} // namespace

namespace {

// Each code's size caption and annulled flag are edited in the grid and stored with OK; the colour is not.
TEST_F(VentanasTest, BarCodeWindowEditsCaptionAndAnnulledPerCode)
{
    // Code 1001 starts active with caption S and 1002 annulled with caption M, both colour 1.
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, ANULADO) VALUES ('1001', 'ART1', 'A', 1, 'S', 0)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, ANULADO) VALUES ('1002', 'ART1', 'B', 1, 'M', 1)");
    TFrCodigosBarras w(nullptr, "ART1");
    ASSERT_EQ(w.DBGDatos->rowCount(), 2);
    // Column 0 cannot be edited; columns 1 to 4 can, which covers the caption and annulled
    // columns.
    EXPECT_FALSE(w.DBGDatos->item(0, 0)->flags() & Qt::ItemIsEditable);
    for (int c : {1, 2, 3, 4})
        EXPECT_TRUE(w.DBGDatos->item(0, c)->flags() & Qt::ItemIsEditable) << c;
    const struct { const char *codigo, *caption, *anulado; int guardado; } casos[] = {
        {"1001", "XS", "1", 1},   // annulled
        {"1002", "M", "0", 0},    // reactivated
    };
    for (int k = 0; k < 2; ++k) {
        // The grid's order is not assumed: the row is picked by the code shown in column 2.
        const int fila = w.DBGDatos->item(0, 2)->text() == casos[k].codigo ? 0 : 1;
        w.DBGDatos->item(fila, 1)->setText(casos[k].caption);
        // 1001 becomes annulled with caption XS; 1002 is reactivated and keeps M. OK stores both.
        w.DBGDatos->item(fila, 4)->setText(casos[k].anulado);
    }
    w.AcOkExecute();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        // The stored caption is trimmed before the comparison, so any padding in the returned
        // value does not matter.
        EXPECT_EQ(comprometido(QStringLiteral("SELECT DESCRIPCIONTALLA FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '%1'")
                                   .arg(QLatin1String(c.codigo))).toString().trimmed(), c.caption);
        // filas takes a C string, hence the conversion through toLatin1().constData().
        EXPECT_EQ(filas(QStringLiteral("SELECT ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '%1'")
                            .arg(QLatin1String(c.codigo)).toLatin1().constData()), c.guardado);
    }
}

} // namespace
namespace {

// The card names its codes beside them, its search buttons say what they open, and a long
// description fits its edit; the stock window titles its sizes after the size set and shows its grid.
TEST_F(VentanasTest, CardNamesCodesAndStockWindowShowsItsSizes)
{
    sql("INSERT INTO TFAMILIA (CODIGO, DESCRIPCION) VALUES (1, 'CAMISETAS')");
    // ART1 gets a family, VAT type 1 and colour 2, so each code field has a name to show; the
    // dataset is refreshed and ART1 located again to read the change.
    sql("UPDATE TARTICULO SET DESCRIPCION = 'CAMISETA BASICA ALGODON', C_FAMILIA = 1, C_IVA = 1, C_COLOR = 2 "
        "WHERE CODIGO = 'ART1'");
    dm->TArticulo.refresh();
    ASSERT_TRUE(dm->TArticulo.locate("CODIGO", "ART1"));
    // The VAT label shows the rate in the locale's format with two decimals and " %", so the
    // expected text is built from the stored rate.
    const double iva = comprometido("SELECT IVA FROM TIVA WHERE CODIGO = 1").toDouble();
    dm->TArticulo.edit();
    TFRCDatosArticulo f;
    f.show();
    QCoreApplication::processEvents();
    // Each code's name label is the child named "DBN" plus the field; a missing label returns a
    // placeholder, so the failure shows which field lacks one.
    auto nombre = [&](const char *campo) {
        auto *l = f.findChild<QLabel *>(QStringLiteral("DBN") + QString::fromLatin1(campo));
        return l ? l->text() : QStringLiteral("<sin etiqueta>");
    };
    const struct { const char *campo; QString nombre; } casos[] = {
        {"C_FAMILIA", "CAMISETAS"}, {"C_TALLA", "S M"}, {"C_ACABADO", "CONTINUIDAD"}, {"C_PROVEEDOR1", "PROV"},
        {"C_COLOR", "COLOR 2"}, {"C_ALMACENDEFECTO", "ALMACEN GENERAL"},
        {"C_IVA", QLocale().toString(iva, 'f', 2) + " %"},
        // An empty code shows nothing.
        {"C_TEMPORADABASE", ""}, {"C_SECCION", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(nombre(c.campo), c.nombre) << c.campo;
    // The name follows the code as it is typed; a code with no row says so.
    dm->TArticulo.setFieldValue("C_FAMILIA", 99);
    EXPECT_EQ(nombre("C_FAMILIA"), "----");
    dm->TArticulo.setFieldValue("C_FAMILIA", QVariant());
    EXPECT_EQ(nombre("C_FAMILIA"), "");
    dm->TArticulo.setFieldValue("C_FAMILIA", 1);
    EXPECT_EQ(nombre("C_FAMILIA"), "CAMISETAS");

    QStringList avisos;
    // Every "..." search button needs a tooltip; six of them, all different.
    for (auto *b : f.findChildren<QPushButton *>())
        if (b->text() == "...") {
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
            avisos << b->toolTip();
        }
    EXPECT_EQ(avisos.size(), 6);
    avisos.removeDuplicates();
    EXPECT_EQ(avisos.size(), 6);
    auto *descripcion = f.findChild<DBEdit *>("DBEDESCRIPCION");
    ASSERT_TRUE(descripcion);
    // The long description must fit inside the edit's content width.
    EXPECT_GE(descripcion->contentsRect().width(), descripcion->fontMetrics().horizontalAdvance(descripcion->text()));
    f.done(QDialog::Rejected);

    dm->TArticulo.edit();
    TFRStocksArticulo w;
    w.show();
    QCoreApplication::processEvents();
    auto *m = w.RxDBGrid1->model();
    QStringList titulos;
    int ancho = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!w.RxDBGrid1->isColumnHidden(c)) {
            titulos << m->headerData(c, Qt::Horizontal).toString();
            ancho += w.RxDBGrid1->columnWidth(c);
        }
    // Sizes S and M by their captions with their recommended stock; K has no caption but holds
    // stock, so it stays, under its position's caption (never the column's name); the other
    // unnamed sizes are left out.
    EXPECT_EQ(titulos.mid(3, 6), (QStringList{"S", "S Rec.", "M", "M Rec.", "Talla K", "Rec. K"}));
    EXPECT_EQ(titulos.size(), 11);
    // The whole grid in sight, or the window as wide as the screen lets it be.
    EXPECT_TRUE(w.RxDBGrid1->viewport()->width() >= ancho || w.width() >= w.screen()->availableGeometry().width() - 40)
        << w.width() << " " << ancho;
    // The grid shows at least five rows of its default height.
    EXPECT_GE(w.RxDBGrid1->viewport()->height(), 5 * w.RxDBGrid1->verticalHeader()->defaultSectionSize());
    w.close();
}

} // namespace
