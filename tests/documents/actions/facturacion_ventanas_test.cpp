// The invoicing windows offscreen: the simple window's scopes, bad input and TicketBAI offer, the
// purchase twin's one note and everything, the advanced window's criteria, minimum amount
// (99,99 against 100,00) and run, and the purchase advanced run.
#include "FixtureFacturacion.h"
#include "forms/FormsFixture.h"
#include "core/TFnpNumericEdit.h"
#include "documents/actions/TFrProcesoFacturacionCompra.h"
#include "documents/actions/TFrProcesoFacturacionCompraAvanzada.h"
#include "documents/actions/TFrProcesoFacturacionVenta.h"
#include "documents/actions/TFrProcesoFacturacionVentaAvanzada.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "platform/db/DataSetError.h"
#include "support/RotulosVentana.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Each test opens offscreen windows on the invoicing fixture; dialog answers are queued on
// dialogos before the action that shows them.
class FacturacionVentanasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        fixture::crearFacturacion(db());
    }
    // Runs a single-value SQL through comprometido and returns it as an int.
    int cuenta(const char *sql) { return comprometido(QString::fromLatin1(sql)).toInt(); }
    // Collects the window's captions except the two grids, drops every one that has a Basque
    // label, and fails with the left-over captions joined by "|" and the window's name.
    static void rotulos(QWidget &w)
    {
        const TIdioma eus(QStringLiteral("EUS"));
        QStringList sin = RotulosVentana(w, {QStringLiteral("GridPosibles"), QStringLiteral("GridSeleccionados")});
        sin.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
        EXPECT_EQ(sin.join(QLatin1Char('|')).toStdString(), "") << w.objectName().toStdString();
    }
    // Returns the DataSetError message, or "(no error)" when nothing is thrown, so a comparison
    // against an expected message fails visibly; any other exception propagates.
    static QString error(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const DataSetError &e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
};

TEST_F(FacturacionVentanasTest, SimpleWindowRunsAScopeRefusesBadInputAndOffersTicketBAI)
{
    TFrProcesoFacturacionVenta f;
    rotulos(f);
    EXPECT_EQ(f.DEFecha->date(), QDate::currentDate());
    EXPECT_EQ(f.DBLCBSerie1->currentText(), QStringLiteral("A"));
    // With no scope chosen, the run refuses before touching the database.
    EXPECT_TRUE(error([&] { f.AcFacturarExecute(); }).startsWith(QStringLiteral("Elija qué facturar")));

    // Choosing scope 3 enables its panel, disables panel 2 and unchecks option 2.
    f.SeleccionClick(3);
    EXPECT_FALSE(f.Paneles[2]->isEnabled());
    EXPECT_TRUE(f.Paneles[3]->isEnabled());
    EXPECT_FALSE(f.Opciones[2]->isChecked());
    struct Caso {
        const char *texto, *error;
    } malos[] = {{"abc", "\"abc\" no es un número"}, {"99", "El cliente \"99\" no existe"}};
    for (const Caso &c : malos) {
        f.ECliente->setText(QString::fromLatin1(c.texto));
        EXPECT_EQ(error([&] { f.AcFacturarExecute(); }), QString::fromUtf8(c.error));
    }
    // Neither refused run created an invoice.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURA"), 0);

    // Series B is not subject to TicketBAI: the summary alone.
    f.SeleccionClick(2);
    f.DBLCBSerie1->setCurrentText(QStringLiteral("B"));
    // Only the summary box is queued; an offer box here would be unexpected.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Nuevas facturas realizadas: 1"));
    f.AcFacturarExecute();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURA WHERE C_SERIE = 'B'"), 1);
    // After a run the choice goes back to 0 and panel 2 is disabled again.
    EXPECT_EQ(f.OpcionElegida(), 0);
    EXPECT_FALSE(f.Paneles[2]->isEnabled());

    // A customer invoiced per note in series A: two invoices, then the offer to sign them.
    f.SeleccionClick(3);
    f.ECliente->setText(QStringLiteral("12"));
    // The two answers are queued in the order the boxes appear: the summary, then the signing
    // offer declined with No.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Nuevas facturas realizadas: 2"));
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("firma TBAI"));
    f.AcFacturarExecute();
    EXPECT_EQ(f.Ultimo.albaranes, 2);
    EXPECT_TRUE(f.Ultimo.pendienteTBAI);
}

TEST_F(FacturacionVentanasTest, PurchaseWindowInvoicesBySupplierAndHasNoOneNoteOrEverything)
{
    // Supplier 20 has notes 31 and 32 in series B, of 2 × 5 and 1 × 5.
    for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (20, 'HARIA', 1)",
                          "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                          "VALUES (31, 'B', 20, 1, 'EURO', '2026-12-01')",
                          "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                          "VALUES (32, 'B', 20, 1, 'EURO', '2026-12-02')",
                          "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (311, 31, 'CAM', 1, 1, 2, 5, 1)",
                          "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (321, 32, 'CAM', 1, 1, 1, 5, 1)"})
        sql(QString::fromLatin1(s));
    TFrProcesoFacturacionCompra f;
    rotulos(f);
    EXPECT_EQ(f.Opciones[3]->text(), QStringLiteral("Facturar un &Proveedor"));
    // One note and everything have no purchase process: their radio buttons say so, without panel.
    for (int tag : {4, 5}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(f.Opciones[tag]->isHidden());
        EXPECT_TRUE(f.Paneles[tag]->isHidden());
        // Even with a note number typed in, these options only report that the process is
        // unavailable, and nothing is invoiced.
        f.SeleccionClick(tag);
        f.EAlbaran->setText(QStringLiteral("31"));
        EXPECT_EQ(error([&] { f.AcFacturarExecute(); }), QStringLiteral("Este proceso no está disponible"));
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TPEDIDO WHERE C_FACTURAPAGO IS NOT NULL"), 0);
    }
    // The supplier's notes of the series, counted by supplier.
    f.SeleccionClick(3);
    // Series B is picked by index from findText.
    f.DBLCBSerie2->setCurrentIndex(f.DBLCBSerie2->findText(QStringLiteral("B")));
    f.ECliente->setText(QStringLiteral("20"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Proveedores facturados: 1"));
    f.AcFacturarExecute();
    // Both notes of the supplier are invoiced, on one payment invoice.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TPEDIDO WHERE C_FACTURAPAGO IS NULL"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURAPAGO WHERE C_SERIE = 'B'"), 1);
    EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'\n'));
    f.SeleccionClick(3);
    // Supplier 7 is not inserted in this test, so it is refused by name.
    f.ECliente->setText(QStringLiteral("7"));
    EXPECT_EQ(error([&] { f.AcFacturarExecute(); }), QStringLiteral("El proveedor \"7\" no existe"));
}

TEST_F(FacturacionVentanasTest, AdvancedWindowSelectsByCriteriaAndInvoicesTheSelection)
{
    TFrProcesoFacturacionVentaAvanzada f;
    // Six notes load; invoicing stays disabled until something is selected.
    f.CargarAlbaranes(f.consulta);
    rotulos(f);
    EXPECT_EQ(f.Lista.Posibles.recordCount(), 6);
    EXPECT_FALSE(f.AcFacturar->isEnabled());
    f.CBCliente->setChecked(true);
    f.ECliente->setText(QStringLiteral("10"));
    // Argument 0 adds customer 10's three notes to the selection; argument 1 takes them back out.
    f.AcSeleccionarExecute(0);
    EXPECT_EQ(f.Lista.Lineas(), 3);
    EXPECT_TRUE(f.AcFacturar->isEnabled());
    f.AcSeleccionarExecute(1);
    EXPECT_EQ(f.Lista.Lineas(), 0);
    f.CBFecha->setChecked(true);
    f.DEDesde->setDate(QDate(2026, 12, 2));
    // A start date after the end date is refused before selecting anything.
    f.DEHasta->setDate(QDate(2026, 12, 1));
    EXPECT_EQ(error([&] { f.AcSeleccionarExecute(0); }), QStringLiteral("La fecha inicial es posterior a la final"));
    f.DEDesde->setDate(QDate(2026, 12, 1));
    // With the dates now equal and the customer still checked, the same three notes are selected.
    f.AcSeleccionarExecute(0);
    EXPECT_EQ(f.Lista.Lineas(), 3);

    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Nuevas facturas realizadas: 2"));
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("firma TBAI"));
    // Three notes are invoiced on two invoices; they leave the candidates (6 → 3) and the
    // selection empties.
    f.AcFacturarExecute();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA IS NOT NULL"), 3);
    EXPECT_EQ(f.Lista.Posibles.recordCount(), 3);
    EXPECT_EQ(f.Lista.Lineas(), 0);
}

// The agent and the supplier of the notes are chosen by name from their lists; each selects its
// own notes only.
TEST_F(FacturacionVentanasTest, AgentAndSupplierCriteriaAreChosenFromTheirLists)
{
    // Agent 41 gets notes 1 and 4; agent 42 and supplier 51 share note 2.
    for (const char *s : {"INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (41, 'AMAIA')",
                          "INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (42, 'XABIER')",
                          "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (51, 'HORMAS ZUBIETA')",
                          "UPDATE TALBARAN SET C_AGENTE = 41 WHERE CODIGO IN (1, 4)",
                          "UPDATE TALBARAN SET C_AGENTE = 42, C_PROVEEDORALBARAN = 51 WHERE CODIGO = 2"})
        sql(QString::fromLatin1(s));
    const struct {
        const char *nombre;
        QCheckBox *TFrProcesoFacturacionVentaAvanzada::*marca;
        QComboBox *TFrProcesoFacturacionVentaAvanzada::*lista;
        const char *texto;
        int lineas;
    } casos[] = {{"agente", &TFrProcesoFacturacionVentaAvanzada::CBAgente, &TFrProcesoFacturacionVentaAvanzada::DBLCBAgente, "41 - AMAIA", 2},
                 {"otro agente", &TFrProcesoFacturacionVentaAvanzada::CBAgente, &TFrProcesoFacturacionVentaAvanzada::DBLCBAgente, "42 - XABIER", 1},
                 {"proveedor", &TFrProcesoFacturacionVentaAvanzada::CBProveedor, &TFrProcesoFacturacionVentaAvanzada::DBLCBProveedor,
                  "51 - HORMAS ZUBIETA", 1}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh window per case, so the criteria do not carry over between cases.
        TFrProcesoFacturacionVentaAvanzada f;
        f.CargarAlbaranes(f.consulta);
        // The member pointers pick each case's checkbox and combo, and the entry is chosen by its
        // "code - name" text.
        QComboBox *lista = f.*c.lista;
        const int i = lista->findText(QString::fromLatin1(c.texto));
        ASSERT_GE(i, 0);
        (f.*c.marca)->setChecked(true);
        lista->setCurrentIndex(i);
        f.AcSeleccionarExecute(0);
        EXPECT_EQ(f.Lista.Lineas(), c.lineas);
    }
}

TEST_F(FacturacionVentanasTest, MinimumAmountSendsBackCustomersUnderItInCents)
{
    struct Caso {
        double ultimo;
        bool vuelve;
    } casos[] = {{33.33, true}, {33.34, false}};   // 99,99 and 100,00 against 100,00
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ultimo);
        sql(QStringLiteral("UPDATE TDETALLEALBARAN SET PRECIO = 33.33 WHERE C_ALBARAN IN (1, 2)"));
        sql(QStringLiteral("UPDATE TDETALLEALBARAN SET PRECIO = ? WHERE C_ALBARAN = 3"), {c.ultimo});
        TFrProcesoFacturacionVentaAvanzada f;
        f.CargarAlbaranes(f.consulta);
        f.CBCliente->setChecked(true);
        f.ECliente->setText(QStringLiteral("10"));
        f.AcSeleccionarExecute(0);
        f.ECliente->setText(QStringLiteral("12"));
        // The selection holds customer 10's three notes plus customer 12's two, five in all.
        f.AcSeleccionarExecute(0);
        ASSERT_EQ(f.Lista.Lineas(), 5);
        // The answers, in order: Yes to excluding, a minimum of 100 typed into the amount dialog,
        // then the list shown accepted.
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("exluye de facturar"));
        dialogos->answerDialog(
            [](QDialog &d) {
                static_cast<TFrInsertaCantidad &>(d).NECantidad->setValue(100);
                return int(QDialog::Accepted);
            },
            QStringLiteral("TFrInsertaCantidad"));
        dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFrConsultaCDS"));
        f.AcImporteMinimoExecute();
        // Customer 12 is invoiced per note: never sent back.
        EXPECT_EQ(f.Lista.Lineas(), c.vuelve ? 2 : 5);
        // Sending customers back leaves no marks in the database.
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TALBARAN WHERE SELECCION = 1"), 0);
    }
}

TEST_F(FacturacionVentanasTest, PurchaseAdvancedRunCommitsAndHasNoMinimum)
{
    for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, USADIAPAGO) VALUES (7, 'TEXTIL NORTE', 0)",
                          "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) VALUES (1, 'A', 7, 1, 'EURO', '2026-12-01')",
                          "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                          "VALUES (10, 1, 'CAM', 1, 1, 2, 4, 1)"})
        sql(QString::fromLatin1(s));
    TFrProcesoFacturacionCompraAvanzada f;
    f.CargarAlbaranes(f.consulta);
    rotulos(f);
    // The purchase window hides the minimum amount and the agent group; the customer box selects
    // by supplier.
    EXPECT_FALSE(f.AcImporteMinimo->isVisible());
    EXPECT_TRUE(f.GBAgente->isHidden());
    f.CBCliente->setChecked(true);
    f.ECliente->setText(QStringLiteral("7"));
    f.AcSeleccionarExecute(0);
    ASSERT_EQ(f.Lista.Lineas(), 1);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Nuevas facturas realizadas: 1"));
    // The run is committed: one payment invoice, and the note leaves the candidates.
    f.AcFacturarExecute();
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM TFACTURAPAGO"), 1);
    EXPECT_EQ(f.Lista.Posibles.recordCount(), 0);
}

} // namespace
