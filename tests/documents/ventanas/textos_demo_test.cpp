// What the windows say on the demo, on a Spanish and on a Basque workstation: the main window's
// company line and menu captions, a purchase note's total and its accept key, a supplier invoice's
// breakdown amounts and its F8 note, the export wizard going forward with Enter, and the texts
// that come from elsewhere (the TicketBAI service, the database) inside the workstation's language.
#include "DocumentosDemo.h"

#include "core/TIdioma.h"
#include "data/TFRPral25TPV.h"
#include "data/ConceptoRecibo.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "pos/TEnvioTBAI.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

using qvtest::Visto;

class TextosDemo : public qvtest::DocumentosDemo, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        idioma = QString::fromLatin1(GetParam());
        DocumentosDemo::SetUp();
    }
    bool euskera() const { return idioma == QLatin1String("EUS"); }
    QString t(const char *es, const char *eu) const { return QString::fromUtf8(euskera() ? eu : es); }
};

TEST_P(TextosDemo, TheMainWindowsCompanyLineAndCaptions)
{
    TFRPral25TPV &w = ventana();
    EXPECT_TRUE(w.LEmpresa->text().startsWith(t("Empresa: ", "Enpresa: "))) << qPrintable(w.LEmpresa->text());
    EXPECT_TRUE(w.LEmpresa->text().contains(t("     Ejercicio: ", "     Ekitaldia: "))) << qPrintable(w.LEmpresa->text());
    const struct {
        QAction *accion;
        const char *es, *eu;
    } casos[] = {
        {w.AcAppStockTiendas, "Stock Tiendas", "Denden stocka"},
        {w.AcTraspasarArticulo, "Traspasar Artículo", "Artikulua eraman"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.accion->text(), t(c.es, c.eu)) << c.es;
}

// The total keeps its decimals also while it holds the focus; Alt and the accept button's letter
// accept the note in either language.
TEST_P(TextosDemo, APurchaseNotesTotalAndItsAcceptKey)
{
    ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                           "VALUES (900, 'A', 1, 1, 'EURO', '01/20/2026')"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                           "DESCRIPCION) VALUES (900, 900, 'SUD001', 5, 1, 1, 1760, 1, 'SUDADERA CAPUCHA')"));
    bool aceptada = false;
    abre(QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoAbierto"),
         [&](QDialog &d) {
             auto *total = qvtest::hijo<DBEdit>(d, QStringLiteral("DBESubtotal"));
             if (!total)
                 return int(QDialog::Rejected);
             EXPECT_EQ(total->text(), QStringLiteral("1.760,00"));
             total->setFocus();
             QApplication::processEvents();
             EXPECT_EQ(total->text(), QStringLiteral("1.760,00"));
             auto *precios = qvtest::hijo<QLabel>(d, QStringLiteral("LUltimosPrecios"));
             if (precios)
                 EXPECT_EQ(precios->text(), t("(Últimos Precios artículo - Proveedor F8)",
                                              "(Artikuluaren azken prezioak - Hornitzailea F8)"));
             auto *ok = qvtest::hijo<QPushButton>(d, QStringLiteral("BBTOk"));
             if (!ok)
                 return int(QDialog::Rejected);
             EXPECT_EQ(ok->text(), t("&Aceptar", "&Ados"));
             // The accelerator presses the button as a click does: the window closes when the
             // press is over.
             QSignalSpy cerrada(&d, &QDialog::finished);
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_A, Qt::AltModifier);
             if (cerrada.isEmpty())
                 cerrada.wait(60000);
             aceptada = !cerrada.isEmpty() && cerrada.first().first().toInt() == QDialog::Accepted;
             return d.result();
         },
         900);
    EXPECT_TRUE(aceptada);
}

// The breakdown's base is an amount like the tax beside it; F8 names the supplier.
TEST_P(TextosDemo, ASupplierInvoicesBreakdownAndItsPricesNote)
{
    ejecuta(QStringLiteral("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                           "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                           "VALUES (1, 'A', 1, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 1760, 369.6, 0)"));
    ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FACTURAPAGO, FECHAPEDIDO, C_DIVISA) "
                           "VALUES (9001, 'A', 1, 1, 'TODAY', 'EURO')"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, CANTIDAD, PRECIO, C_IVA) VALUES (9001, 9001, 2, 880, 1)"));
    abre(QStringLiteral("AcFacturasAgricultor"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosFacturaAgricultores"),
         [&](QDialog &d) {
             auto *desglose = qvtest::hijo<DBGrid>(d, QStringLiteral("DBGDesglose"));
             if (desglose && desglose->dataModel()) {
                 const int base = desglose->dataModel()->columnOf(QStringLiteral("VCANTIDAD"));
                 EXPECT_GE(base, 0);
                 EXPECT_GT(desglose->model()->rowCount(), 0);
                 if (base >= 0 && desglose->model()->rowCount() > 0)
                     EXPECT_EQ(desglose->model()->index(0, base).data().toString(), QStringLiteral("1.760,00"));
             }
             if (auto *precios = qvtest::hijo<QLabel>(d, QStringLiteral("LUltimosPrecios")))
                 EXPECT_EQ(precios->text(), t("(Últimos Precios artículo - Proveedor F8)",
                                              "(Artikuluaren azken prezioak - Hornitzailea F8)"));
             if (QAction *f8 = qvtest::accionPorTexto(d, t("Últimos Precios", "Azken prezioak")))
                 EXPECT_EQ(f8->shortcut(), QKeySequence(Qt::Key_F8));
             else
                 ADD_FAILURE() << "no hay acción de últimos precios";
             return int(QDialog::Rejected);
         },
         1);
}

// On the wizard's first page the default button is "Siguiente": Enter goes on, never back.
TEST_P(TextosDemo, TheExportWizardGoesForwardWithEnter)
{
    int pagina = -1;
    usuario().alAbrir(QStringLiteral("TFRExportarContaplusRec"), [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        auto *paginas = qvtest::hijo<QStackedWidget>(d, QStringLiteral("Notebook"));
        if (!paginas)
            return int(QDialog::Rejected);
        EXPECT_EQ(paginas->currentIndex(), 0);
        auto *siguiente = qvtest::hijo<QPushButton>(d, QStringLiteral("BBSiguiente"));
        auto *anterior = qvtest::hijo<QPushButton>(d, QStringLiteral("BBAnterior"));
        if (!siguiente || !anterior)
            return int(QDialog::Rejected);
        EXPECT_TRUE(siguiente->isDefault());
        EXPECT_FALSE(anterior->isDefault() || anterior->autoDefault());
        // The documents to export chosen, as the page asks before it lets the user on.
        if (auto *ventas = qvtest::hijo<QCheckBox>(d, QStringLiteral("CBVentas")))
            ventas->setChecked(true);
        // Enter that no field takes (the focus on no field, or past the page's last one).
        QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&d, &intro);
        pagina = paginas->currentIndex();
        return int(QDialog::Rejected);
    });
    const Visto v = pulsa(QStringLiteral("AcExportarContaplus"));
    EXPECT_GT(pagina, 0) << qPrintable(v.avisos.join(u'\n'));
}

// A record the TicketBAI service refuses: its reason, in the service's words, inside a sentence of
// the workstation's language.
TEST_P(TextosDemo, ARefusedTicketBaiRecordIsExplainedInTheLanguage)
{
    TEnvioTBAI::Resultado r;
    r.estado = QStringLiteral("01");
    r.descripcion = QStringLiteral("002 El NIF no está identificado");
    EXPECT_EQ(TEnvioTBAI::Motivo(r), t("El servicio TicketBAI ha rechazado el registro: 002 El NIF no está identificado",
                                       "TicketBAI zerbitzuak erregistroa baztertu du: 002 El NIF no está identificado"));
}

// The concept the database writes on an invoice's receipts reads in the workstation's language in
// the receipts list; a concept typed by hand stays as typed.
TEST_P(TextosDemo, TheReceiptsConceptWrittenByTheDatabase)
{
    ejecuta(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, CONCEPTO, IMPORTE, C_DIVISA, FECHAEXPEDICION, FECHAVENCIMIENTO) "
                           "VALUES (9001, 2, 'Cobro Nº Factura: A/57', 12.5, 'EURO', 'TODAY', 'TODAY')"));
    QString visto;
    enLista(QStringLiteral("AcDocumentos"), [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos() && b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 9001));
        if (Field *f = b.DatasetDatos()->findField(QStringLiteral("CONCEPTO")))
            visto = f->displayText();
    });
    EXPECT_EQ(visto, t("Cobro Nº Factura: A/57", "Faktura honen kobrantza: A/57"));
    EXPECT_EQ(ConceptoRecibo::Traduce(QStringLiteral("Cobro Nº Factura: A/57")),
              t("Cobro Nº Factura: A/57", "Faktura honen kobrantza: A/57"));
    EXPECT_EQ(ConceptoRecibo::Traduce(QStringLiteral("Entrega a cuenta")), QStringLiteral("Entrega a cuenta"));
}

// Captions that differ in Spanish differ in Basque, and each says what it names: a centre is no
// half, carriage costs are no transport, a name stays a name; a caption starts with a capital
// where the same word inside a sentence does not.
TEST_P(TextosDemo, CaptionsSayWhatTheyNameInBothLanguages)
{
    const struct {
        const char *es, *eu;
    } casos[] = {
        {"Centro", "Zentroa"},
        {"CENTRO", "Zentroa"},
        {"PORTES", "Garraio-gastuak"},
        {"Transporte", "Garraioa"},
        {"FECHA ALBARAN", "Albaranaren data"},
        {"F. ALBARAN", "Alb. data"},
        {"CYC", "CYC"},
        {"Factura", "Faktura"},
        {"FACTURA", "Faktura"},
        {"factura", "faktura"},
        {"COBRO", "Kobrantza"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TIdioma::instancia().traduce(QString::fromUtf8(c.es)), t(c.es, c.eu)) << c.es;
}

// Lines show the colour by its name beside its code, in a quote and in a supplier invoice.
TEST_P(TextosDemo, QuoteAndSupplierInvoiceLinesNameTheirColour)
{
    documentosDePrueba();
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, C_ARTICULO, C_COLOR, TA, PRECIO, C_IVA, "
                           "DESCRIPCION) VALUES (900, 900, 'SUD001', 5, 1, 20, 1, 'SUDADERA CAPUCHA')"));
    ejecuta(QStringLiteral("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                           "C_DIVISA, C_FORMAPAGO) VALUES (1, 'A', 1, 'F-2026/78', 1, 'TODAY', 'EURO', 5)"));
    ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FACTURAPAGO, FECHAPEDIDO, C_DIVISA) "
                           "VALUES (9001, 'A', 1, 1, 'TODAY', 'EURO')"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                           "DESCRIPCION) VALUES (9001, 9001, 'SUD001', 5, 1, 1, 20, 1, 'SUDADERA CAPUCHA')"));
    const struct {
        const char *menu, *ventana, *rejilla;
        int codigo;
    } casos[] = {
        {"AcPresupuestos", "TFRDatosPresupuesto", "DBGDetail", 900},
        {"AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "DBGDetalles", 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ventana);
        QString visto;
        abre(QString::fromLatin1(c.menu), QStringLiteral("AcModificacion"), QString::fromLatin1(c.ventana),
             [&](QDialog &d) {
                 auto *g = qvtest::hijo<DBGrid>(d, QString::fromLatin1(c.rejilla));
                 if (g && g->dataModel()) {
                     const int codigo = g->dataModel()->columnOf(QStringLiteral("C_COLOR"));
                     const int nombre = g->dataModel()->columnOf(QStringLiteral("color"));
                     EXPECT_EQ(nombre, codigo + 1);
                     if (nombre >= 0 && g->model()->rowCount() > 0)
                         visto = g->model()->index(0, nombre).data().toString();
                 }
                 return int(QDialog::Rejected);
             },
             c.codigo);
        EXPECT_EQ(visto, QStringLiteral("GRIS"));
    }
}

INSTANTIATE_TEST_SUITE_P(Idiomas, TextosDemo, ::testing::Values("ESP", "EUS"));

} // namespace
