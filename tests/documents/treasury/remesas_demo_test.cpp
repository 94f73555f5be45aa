// Receipts, remittances and the SEPA file as a shop's back office works them from the demo: the
// lists open the remittance and receipt forms as the program does (the list's action, inside the
// list's transaction), values are typed and buttons pressed, and what the bank gets is checked
// against the published schema.
#include "NuevaRemesaDemo.h"
#include "tesoreria_demo.h"
#include "treasury/sepa_pruebas.h"

#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TFRPral25TPV.h"
#include "documents/treasury/TFRDatosCobro.h"
#include "documents/treasury/TFRDatosPago.h"
#include "documents/treasury/TFRDatosDocumentoCobro.h"
#include "documents/treasury/TFrNuevoCobro.h"
#include "documents/treasury/TFrSepa19.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DataSetModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace qvtest;

class RemesasDemo : public TesoreriaDemo
{
protected:
    // The list's own action of that caption.
    static QAction *accion(TTFRBrowse &b, const QString &texto)
    {
        for (QAction *a : b.findChildren<QAction *>())
            if (a->text() == texto)
                return a;
        ADD_FAILURE() << "no hay " << texto.toStdString();
        return nullptr;
    }
    // The document list's search, answered by choosing `codigo` and pressing OK.
    void eligeEnBusqueda(int codigo)
    {
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [codigo](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo)) << codigo;
            pulsaEn(b, QStringLiteral("BBTOk"));
            return d.result();
        });
    }
    static QStringList columnas(DBGrid &g)
    {
        QStringList r;
        for (int c = 0; c < g.model()->columnCount(); ++c)
            r << g.model()->headerData(c, Qt::Horizontal).toString();
        return r;
    }
    // The grid's cell of a receipt, as the user reads it.
    static QString celda(TFRDatosCobro &f, int recibo, const QString &campo)
    {
        Query &q = *f.QDocumentos;
        const QVariant antes = q.fieldValue(QStringLiteral("CODIGO"));
        if (!q.locate(QStringLiteral("CODIGO"), recibo))
            return QStringLiteral("<no está>");
        const QString t = q.fieldByName(campo)->displayText();
        q.locate(QStringLiteral("CODIGO"), antes);
        return t;
    }
    QString ficheroSepa() const { return QDir(carpetaBanco()).filePath(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xml")); }
};

// "Nuevo Cobro" from the receipts list makes a remittance that opens (no currency read as a
// number, no crash) with its receipts shown as the user knows them; every action of the form is
// pressed in it, and its SEPA file passes the schema with the names spelt in the EPC set.
TEST_F(RemesasDemo, RemittanceMadeFromAReceiptOpensAndIssuesItsSepaFile)
{
    const int r1 = reciboDe(1), r2 = reciboDe(2), rPesetas = reciboDe(3), rOtra = reciboDe(4);
    ASSERT_GT(r1, 0);
    int remesa = 0;
    bool abierta = false;
    usuario().alAbrir(QStringLiteral("TFRDatosCobro"), [&](QDialog &d) {
        abierta = true;
        auto &f = static_cast<TFRDatosCobro &>(d);
        d.show();
        QApplication::processEvents();
        remesa = f.Codigo();
        EXPECT_EQ(f.QDocumentos->rowCount(), 1);
        EXPECT_EQ(columnas(*f.DBGRecibos),
                  (QStringList{"Código", "Factura", "S.Factura", "Cliente", "Expedido", "Vencimiento", "Concepto", "Importe", "P",
                               "D", "IBAN", "BIC", "F. Mandato", "Divisa", "Vto. Original"}));
        EXPECT_EQ(celda(f, r1, QStringLiteral("NUMEROFACTURA")), QStringLiteral("1"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("SERIEFACTURA")), QStringLiteral("A"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("CLIENTE")), QStringLiteral("MARIA GARCIA LOPEZ"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("IMPORTE")), QStringLiteral("121,00"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("FECHAFIRMAMANDATO")), QStringLiteral("15/01/2026"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("PAGADO")), QStringLiteral("No"));

        // "Añadir" takes a free receipt of the same currency; one in another remittance or in
        // pesetas is refused, saying why.
        eligeEnBusqueda(r2);
        pulsaEn(f, QStringLiteral("AcAniadir"));
        EXPECT_EQ(f.QDocumentos->rowCount(), 2);
        EXPECT_EQ(celda(f, r2, QStringLiteral("CLIENTE")), QStringLiteral("JÜRGEN MÜLLER À LA FAÇON STRAßE"));
        for (const auto &[recibo, aviso] : {std::pair{rOtra, QStringLiteral("cobro nº 90")}, std::pair{rPesetas, QStringLiteral("PTAS")}}) {
            usuario().visto = {};
            eligeEnBusqueda(recibo);
            pulsaEn(f, QStringLiteral("AcAniadir"));
            EXPECT_EQ(f.QDocumentos->rowCount(), 2);
            EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(aviso)) << usuario().visto.avisos.join(u'\n').toStdString();
        }
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));

        // The paid and returned marks toggle the receipt the grid is on, and show it.
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r1));
        pulsaEn(f, QStringLiteral("AcMarcarPagado"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("PAGADO")), QStringLiteral("Sí"));
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r1));
        EXPECT_EQ(f.AcMarcarPagado->text(), QStringLiteral("Marcar como NO Pagado"));
        pulsaEn(f, QStringLiteral("AcMarcarPagado"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("PAGADO")), QStringLiteral("No"));
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r1));
        pulsaEn(f, QStringLiteral("AcMarcarDevuelto"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("DEVUELTO")), QStringLiteral("Sí"));
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r1));
        pulsaEn(f, QStringLiteral("AcMarcarDevuelto"));

        // "Copiar": the total as plain text, as it is typed here; "Norma 58": the old norm is gone;
        // "Norma 19" is no button of the form.
        pulsaEn(f, QStringLiteral("AcCopy"));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("181,5"));
        EXPECT_FALSE(f.findChild<QWidget *>(QStringLiteral("BBNorma19"))->isVisible());
        EXPECT_TRUE(f.findChild<QWidget *>(QStringLiteral("BBNorma58"))->isVisible());
        usuario().visto = {};
        pulsaEn(f, QStringLiteral("AcNorma58"));
        EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(QStringLiteral("SEPA XML"))) << usuario().visto.avisos.join(u'\n').toStdString();

        // "Act. IBAN": a customer's IBAN changed at another workstation reaches the receipt.
        enOtroPuesto({"UPDATE TCLIENTE SET IBAN = 'ES5020950611091000000002', ENTIDAD = 2095, AGENCIA = 611, "
                      "DIGITOCONTROL = 9, CUENTACORRIENTE = 1000000002 WHERE CODIGO = 3"});
        pulsaEn(f, QStringLiteral("AcActualizarIBAN"));
        EXPECT_EQ(celda(f, r2, QStringLiteral("IBAN")), QStringLiteral("ES5020950611091000000002"));

        // "&Editar": the receipt's form shows the invoice's series and number, the customer's name,
        // mandate date and account and the bank's name; "Generar Duplicado" makes the returned receipt's copy.
        usuario().alAbrir(QStringLiteral("TFRDatosDocumentoCobro"), [&](QDialog &d2) {
            auto &r = static_cast<TFRDatosDocumentoCobro &>(d2);
            d2.show();
            QApplication::processEvents();
            EXPECT_EQ(r.EFactura->text(), QStringLiteral("1"));
            EXPECT_EQ(r.ESerieFactura->text(), QStringLiteral("A"));
            EXPECT_EQ(r.ENombreCliente->text(), QStringLiteral("MARIA GARCIA LOPEZ"));
            EXPECT_EQ(r.EFechaMandato->text(), QStringLiteral("15/01/2026"));
            EXPECT_EQ(r.DBLBanco->currentText(), QStringLiteral("KUTXABANK DENDA"));
            // The customer's account with its zeros.
            for (const auto &[campo, texto] : {std::pair{"DBEEntidad", "2100"}, std::pair{"DBEAgencia", "0813"},
                                               std::pair{"DBEDigitoControl", "61"}, std::pair{"DBECuenta", "0123456789"}}) {
                auto *e = r.findChild<QLineEdit *>(QString::fromLatin1(campo));
                EXPECT_EQ(e ? e->text() : QStringLiteral("<no está>"), QString::fromLatin1(texto)) << campo;
            }
            usuario().responde(QStringLiteral("recibo"), MsgBox::IdYes);
            usuario().responde(QStringLiteral("Desea generar recibo por la devolución"), MsgBox::IdYes);
            pulsaEn(r, QStringLiteral("BBGenerarDuplicado"));
            pulsaEn(r, QStringLiteral("BBTOk"));
            return d2.result();
        });
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r1));
        pulsaEn(f, QStringLiteral("AcModificar"));
        usuario().quitar(QStringLiteral("TFRDatosDocumentoCobro"));
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = 1 AND IMPORTE < 0")).toInt(), 1);
        EXPECT_EQ(celda(f, r1, QStringLiteral("DEVUELTO")), QStringLiteral("Sí"));

        // "SEPA XML": the file passes the published schema, carries only the EPC set (the customer
        // with ü, à, ç and ß spelt out) and marks the remittance issued; "Limpiar" undoes the issue.
        usuario().alAbrir(QStringLiteral("TFrSepa19"), [](QDialog &s) {
            auto &w = static_cast<TFrSepa19 &>(s);
            s.show();
            QApplication::processEvents();
            EXPECT_TRUE(w.BAceptar->isEnabled());
            EXPECT_EQ(w.EIBAN->text(), QStringLiteral("ES7320950024103102575766"));
            pulsaEn(w, QStringLiteral("BAceptar"));
            return s.result();
        });
        pulsaEn(f, QStringLiteral("Ac19Sepa"));
        usuario().quitar(QStringLiteral("TFrSepa19"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("EMITIDO")).toInt(), 1);
        QFile x(ficheroSepa());
        EXPECT_TRUE(x.open(QIODevice::ReadOnly)) << ficheroSepa().toStdString();
        const QByteArray xml = x.readAll();
        const sepa::Salida v = sepa::validarEsquema(ficheroSepa());
        EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
        EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
        EXPECT_TRUE(xml.contains("<Nm>JURGEN MULLER A LA FACON STRASSE</Nm>")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("<AdrLine>CALLE CANO 2a</AdrLine>")) << xml.toStdString();
        EXPECT_TRUE(xml.contains("<IBAN>ES5020950611091000000002</IBAN>"));
        // The window said where the file went; the file says when it was made (not at midnight).
        EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(
            QStringLiteral("Se ha escrito el fichero SEPA %1 con ").arg(QDir::toNativeSeparators(ficheroSepa()))))
            << usuario().visto.avisos.join(u'\n').toStdString();
        const qsizetype creado = xml.indexOf("<CreDtTm>");
        EXPECT_GE(creado, 0);
        EXPECT_EQ(QDateTime::fromString(QString::fromLatin1(xml.mid(creado + 9, 19)), Qt::ISODate).date(), QDate::currentDate());
        EXPECT_NE(xml.mid(creado + 20, 8), QByteArray("00:00:00")) << xml.mid(creado, 40).toStdString();
        pulsaEn(f, QStringLiteral("AcClearSepa"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("EMITIDO")).toInt(), 0);
        EXPECT_TRUE(f.TablaDatos->fieldByName(QStringLiteral("IDFICHEROSEPA"))->isNull());

        // "Quitar" frees a receipt; "Todos Pagados" marks the rest and the remittance paid.
        EXPECT_TRUE(f.QDocumentos->locate(QStringLiteral("CODIGO"), r2));
        usuario().responde(QStringLiteral("quitar este documento de cobro"), MsgBox::IdYes);
        pulsaEn(f, QStringLiteral("AcQuitar"));
        EXPECT_EQ(f.QDocumentos->rowCount(), 1);
        usuario().responde(QStringLiteral("todos los documentos de este cobro como pagados"), MsgBox::IdYes);
        pulsaEn(f, QStringLiteral("AcTodosPagados"));
        EXPECT_EQ(celda(f, r1, QStringLiteral("PAGADO")), QStringLiteral("Sí"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("COBRADO")).toInt(), 1);
        pulsaEn(f, QStringLiteral("BBTOk"));
        return d.result();
    });
    const Visto v = enLista(QStringLiteral("AcDocumentos"), [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), r1));
        // The list shows the customer's account as the receipt's form does, with its zeros.
        for (const auto &[campo, texto] : {std::pair{"ENTIDAD", "2100"}, std::pair{"AGENCIA", "0813"}, std::pair{"DIGITOCONTROL", "61"},
                                           std::pair{"CUENTACORRIENTE", "0123456789"}})
            EXPECT_EQ(b.DatasetDatos()->fieldByName(QString::fromLatin1(campo))->displayText(), QString::fromLatin1(texto)) << campo;
        QAction *nuevo = accion(b, QStringLiteral("Nuevo Cobro"));
        ASSERT_NE(nuevo, nullptr);
        nuevo->trigger();
        QApplication::processEvents();
    });
    usuario().quitar(QStringLiteral("TFRDatosCobro"));
    EXPECT_TRUE(abierta) << v.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    // Accepted: the remittance holds the first receipt, paid; the second is free again.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = ?"), {r1}).toInt(), remesa);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT PAGADO FROM TRECIBO WHERE CODIGO = ?"), {r1}).toInt(), 1);
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = ?"), {r2}).isNull());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COBRADO FROM TCOBRO WHERE CODIGO = ?"), {remesa}).toInt(), 1);
}

// The remittances list's "new" opens the selection window: the free receipts due in a month are
// chosen and made one remittance, which the list then opens with them.
TEST_F(RemesasDemo, SelectionWindowMakesARemittanceTheListOpens)
{
    usuario().alAbrir(QStringLiteral("TFrNuevoCobro"), [&](QDialog &d) {
        auto &w = static_cast<TFrNuevoCobro &>(d);
        d.show();
        QApplication::processEvents();
        w.GBFecha->setChecked(true);
        w.DEDesde->setDate(QDate::currentDate());
        w.DEHasta->setDate(QDate::currentDate().addDays(40));
        w.CBPagados->setCheckState(Qt::Unchecked);
        w.GBFactura->setChecked(false);
        pulsaEn(w, QStringLiteral("AcSeleccionar"));
        // Euro receipts only: the peseta one is left out by the currency of the new remittance.
        EXPECT_EQ(w.Lista.Lineas(), 3);
        pulsaEn(w, QStringLiteral("AcQuitarSeleccion"));
        EXPECT_EQ(w.Lista.Lineas(), 0);
        w.GBFactura->setChecked(true);
        w.CBSerieFactura->setCurrentIndex(w.CBSerieFactura->findData(QStringLiteral("A")));
        w.CBFormaPago->setCurrentIndex(w.CBFormaPago->findData(5));
        pulsaEn(w, QStringLiteral("AcSeleccionar"));
        EXPECT_EQ(w.Lista.Lineas(), 3);
        usuario().responde(QStringLiteral("Se ha creado el registro"), MsgBox::IdOk);
        usuario().visto = {};
        pulsaEn(w, QStringLiteral("AcNuevoCobro"));
        EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(QStringLiteral("PTAS"))) << usuario().visto.avisos.join(u'\n').toStdString();
        return int(QDialog::Rejected);
    });
    Visto v = enLista(QStringLiteral("AcCobros"), [&](TTFRBrowse &b) { pulsaEn(b, QStringLiteral("AcAlta")); });
    usuario().quitar(QStringLiteral("TFrNuevoCobro"));
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    // Three receipts in euros were chosen with one in pesetas among the candidates: the peseta one
    // stopped the remittance naming it, and nothing was made or left marked.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TCOBRO WHERE CODIGO <> 90")).toInt(), 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE SELECCIONADO = 1")).toInt(), 0);

    // Without the peseta receipt the remittance is made, and the list opens it with its receipts.
    enOtroPuesto({"UPDATE TRECIBO SET C_COBRO = 90 WHERE C_FACTURA = 3"});
    nuevaRemesaAlAbrir(usuario(), QStringLiteral("TFrNuevoCobro"), 2);
    int filas = -1;
    usuario().alAbrir(QStringLiteral("TFRDatosCobro"), [&](QDialog &d) {
        auto &f = static_cast<TFRDatosCobro &>(d);
        d.show();
        QApplication::processEvents();
        filas = f.QDocumentos->rowCount();
        EXPECT_EQ(celda(f, reciboDe(2), QStringLiteral("NUMEROFACTURA")), QStringLiteral("2"));
        return int(QDialog::Rejected);
    });
    v = enLista(QStringLiteral("AcCobros"), [&](TTFRBrowse &b) {
        pulsaEn(b, QStringLiteral("AcAlta"));
        const int nueva = comprometido(QStringLiteral("SELECT MAX(CODIGO) FROM TCOBRO WHERE CODIGO <> 90")).toInt();
        ASSERT_GT(nueva, 0);
        b.Releer();
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), nueva));
        pulsaEn(b, QStringLiteral("AcModificacion"));
    });
    usuario().quitar(QStringLiteral("TFrNuevoCobro"));
    usuario().quitar(QStringLiteral("TFRDatosCobro"));
    EXPECT_EQ(filas, 2);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
}

// The SEPA window opened on a bank whose folder is missing says so and cannot write a file nor
// mark the remittance issued; the bank changed at another workstation while the remittance is open
// is what the file carries.
TEST_F(RemesasDemo, SepaReadsTheBankWhenTheFileIsMadeAndNeverAcceptsAfterAFailedCheck)
{
    enOtroPuesto({"UPDATE TRECIBO SET C_COBRO = 90 WHERE C_FACTURA IN (1, 2)",
                  "UPDATE TBANCO SET RUTANORMA = '/no/existe/normas' WHERE CODIGO = 1"});
    bool refusedOpen = false;
    const auto remesa = [&](QDialog &d) {
        auto &f = static_cast<TFRDatosCobro &>(d);
        d.show();
        QApplication::processEvents();
        usuario().alAbrir(QStringLiteral("TFrSepa19"), [&](QDialog &s) {
            auto &w = static_cast<TFrSepa19 &>(s);
            s.show();
            QApplication::processEvents();
            refusedOpen = !w.BAceptar->isEnabled();
            w.accept();   // Enter or a shortcut would land here too
            EXPECT_NE(s.result(), QDialog::Accepted);
            return int(QDialog::Rejected);
        });
        usuario().visto = {};
        pulsaEn(f, QStringLiteral("Ac19Sepa"));
        EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(QStringLiteral("La ruta destino no existe")))
            << usuario().visto.avisos.join(u'\n').toStdString();
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("EMITIDO")).toInt(), 0);

        // Another workstation moves the bank to its folder and changes its account: the file is made
        // with what the bank holds now.
        enOtroPuesto({{"UPDATE TBANCO SET RUTANORMA = ?, IBAN = 'ES0521000418450200051332', BIC = 'CAIXESBBXXX' WHERE CODIGO = 1",
                       {carpetaBanco()}}});
        usuario().alAbrir(QStringLiteral("TFrSepa19"), [&](QDialog &s) {
            auto &w = static_cast<TFrSepa19 &>(s);
            s.show();
            QApplication::processEvents();
            EXPECT_TRUE(w.BAceptar->isEnabled());
            enOtroPuesto({"UPDATE TBANCO SET IBAN = 'ES9121000418450200051332' WHERE CODIGO = 1"});
            pulsaEn(w, QStringLiteral("BAceptar"));
            EXPECT_EQ(w.EIBAN->text(), QStringLiteral("ES9121000418450200051332"));
            return s.result();
        });
        pulsaEn(f, QStringLiteral("Ac19Sepa"));
        usuario().quitar(QStringLiteral("TFrSepa19"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("EMITIDO")).toInt(), 1);
        pulsaEn(f, QStringLiteral("BBTOk"));
        return d.result();
    };
    const Visto v = desdeLista(QStringLiteral("AcCobros"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosCobro"), remesa,
                               QStringLiteral("CODIGO"), 90);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    EXPECT_TRUE(refusedOpen);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/no/existe/normas")));
    QFile x(ficheroSepa());
    ASSERT_TRUE(x.open(QIODevice::ReadOnly)) << ficheroSepa().toStdString();
    const QByteArray xml = x.readAll();
    EXPECT_TRUE(xml.contains("<IBAN>ES9121000418450200051332</IBAN>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<BIC>CAIXESBBXXX</BIC>"));
    EXPECT_EQ(sepa::validarEsquema(ficheroSepa()).codigo, 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT EMITIDO FROM TCOBRO WHERE CODIGO = 90")).toInt(), 1);
}

// A payment remittance opened from its list: the grid shows the supplier invoice by its series and
// number and the supplier by its name under the captions of the payment form; "Añadir" takes a
// free document and refuses one in another payment; "Todos Pagados" and "Quitar" act on them.
TEST_F(RemesasDemo, PaymentRemittanceShowsItsDocumentsAndTakesThemInAndOut)
{
    enOtroPuesto({"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                  "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                  "VALUES (1, 'A', 7, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 200, 42, 0)",
                  "EXECUTE PROCEDURE PCREADOCPAGO 1, 5, 'TODAY', 242, 'EURO'",
                  "INSERT INTO TPAGO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA) VALUES (1, 'TODAY', 'A', 1, 'EURO')",
                  "INSERT INTO TPAGO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA) VALUES (2, 'TODAY', 'A', 1, 'EURO')",
                  "INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, IMPORTE, C_DIVISA, C_PAGO) "
                  "VALUES ((SELECT MAX(CODIGO) + 1 FROM TDOCPAGO), 1, 15, 'EURO', 2)"});
    const int doc = comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1")).toInt();
    const int enOtro = comprometido(QStringLiteral("SELECT CODIGO FROM TDOCPAGO WHERE C_PAGO = 2")).toInt();
    ASSERT_GT(doc, 0);
    const Visto v = desdeLista(
        QStringLiteral("AcPagos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPago"),
        [&](QDialog &d) -> int {
            auto &f = static_cast<TFRDatosPago &>(d);
            d.show();
            QApplication::processEvents();
            // The buttons a payment has not are not there; the state's caption has a row of its own.
            for (const char *b : {"BBVerificar", "BBNorma19", "BBNorma58"})
                EXPECT_FALSE(f.findChild<QWidget *>(QLatin1String(b))->isVisible()) << b;
            for (const char *b : {"BBTodosPagados", "BBAniadir", "BBQuitar", "BBModificar"})
                EXPECT_TRUE(f.findChild<QWidget *>(QLatin1String(b))->isVisible()) << b;
            QWidget *estado = f.findChild<QWidget *>(QStringLiteral("LEstado"));
            QWidget *fecha = f.findChild<QWidget *>(QStringLiteral("LDBEFechaEmision"));
            EXPECT_TRUE(estado && fecha);
            if (estado && fecha)
                EXPECT_FALSE(QRect(estado->mapTo(&f, QPoint()), estado->size()).intersects(QRect(fecha->mapTo(&f, QPoint()), fecha->size())));
            EXPECT_EQ(f.QDocumentos->rowCount(), 0);
            eligeEnBusqueda(doc);
            pulsaEn(f, QStringLiteral("AcAniadir"));
            EXPECT_EQ(f.QDocumentos->rowCount(), 1);
            EXPECT_EQ(columnas(*f.DBGRecibos), (QStringList{"Código", "Factura", "S.Factura", "Proveedor", "Expedido", "Vencimiento",
                                                            "Concepto", "Importe", "Divisa", "P", "D"}));
            const struct {
                const char *campo, *texto;
            } celdas[] = {{"NUMEROFACTURAPAGO", "7"}, {"SERIEFACTURA", "A"}, {"PROVEEDOR", "TEXTILES DEL NORTE S.L."},
                          {"IMPORTE", "242,00"}, {"PAGADO", "No"}};
            for (const auto &c : celdas)
                EXPECT_EQ(f.QDocumentos->fieldByName(QString::fromLatin1(c.campo))->displayText(), QString::fromUtf8(c.texto)) << c.campo;
            usuario().visto = {};
            eligeEnBusqueda(enOtro);
            pulsaEn(f, QStringLiteral("AcAniadir"));
            usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
            EXPECT_EQ(f.QDocumentos->rowCount(), 1);
            EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(QStringLiteral("ya está en el pago nº 2")))
                << usuario().visto.avisos.join(u'\n').toStdString();

            usuario().responde(QStringLiteral("todos los documentos de este Pago como pagados"), MsgBox::IdYes);
            pulsaEn(f, QStringLiteral("AcTodosPagados"));
            EXPECT_EQ(f.QDocumentos->fieldByName(QStringLiteral("PAGADO"))->displayText(), QStringLiteral("Sí"));
            EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("COBRADO")).toInt(), 1);
            usuario().responde(QStringLiteral("quitar este documento de pago"), MsgBox::IdYes);
            pulsaEn(f, QStringLiteral("AcQuitar"));
            EXPECT_EQ(f.QDocumentos->rowCount(), 0);
            eligeEnBusqueda(doc);
            pulsaEn(f, QStringLiteral("AcAniadir"));
            usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
            EXPECT_EQ(f.QDocumentos->rowCount(), 1);
            pulsaEn(f, QStringLiteral("BBTOk"));
            return d.result();
        },
        QStringLiteral("CODIGO"), 1);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = ?"), {doc}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT PAGADO FROM TDOCPAGO WHERE CODIGO = ?"), {doc}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = ?"), {enOtro}).toInt(), 2);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COBRADO FROM TPAGO WHERE CODIGO = 1")).toInt(), 1);
}

// What both remittance forms share, on both sides: each opened by "Nuevo Cobro" / "Nuevo Pago" of
// its documents' list. A bank entered at another workstation since the banks were read is offered; a
// document accepted in "&Editar" makes Cancel ask, with the side's own words, and "No" keeps the
// form open with its work.
TEST_F(RemesasDemo, BothRemittanceFormsOfferANewBankAndAskBeforeCancellingAnEditedDocument)
{
    enOtroPuesto({"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                  "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                  "VALUES (1, 'A', 7, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 200, 42, 0)",
                  "EXECUTE PROCEDURE PCREADOCPAGO 1, 5, 'TODAY', 242, 'EURO'"});
    const struct {
        const char *lista, *accion, *ventana, *documento, *pregunta;
        int codigo;
        int codigoBanco;     // entered at another workstation just before the list is opened
        const char *banco;
    } lados[] = {
        {"AcDocumentos", "Nuevo Cobro", "TFRDatosCobro", "TFRDatosDocumentoCobro", "documentos de cobro", reciboDe(1), 7,
         "BANCO DEL COBRO"},
        {"AcDocumentosPago", "Nuevo Pago", "TFRDatosPago", "TFRDatosDocumentoPago", "documentos de pago",
         comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1")).toInt(), 8, "BANCO DEL PAGO"},
    };
    for (const auto &l : lados) {
        SCOPED_TRACE(l.ventana);
        ASSERT_GT(l.codigo, 0);
        const QString banco = QString::fromLatin1(l.banco);
        enOtroPuesto({{"INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (?, ?)", {l.codigoBanco, banco}}});
        bool siguioAbierta = false;
        const Visto v = desdeLista(
            QString::fromLatin1(l.lista), QString::fromLatin1(l.accion), QString::fromLatin1(l.ventana),
            [&](QDialog &d) {
                auto *bancos = d.findChild<QComboBox *>(QStringLiteral("DBLBanco"));
                EXPECT_TRUE(bancos && bancos->findText(banco) >= 0) << banco.toStdString();
                usuario().alAbrir(QString::fromLatin1(l.documento), [](QDialog &doc) {
                    doc.show();
                    QApplication::processEvents();
                    pulsaEn(doc, QStringLiteral("BBTOk"));
                    return doc.result();
                });
                pulsaEn(d, QStringLiteral("AcModificar"));
                usuario().quitar(QString::fromLatin1(l.documento));
                usuario().responde(QString::fromLatin1(l.pregunta), MsgBox::IdNo);
                pulsaEn(d, QStringLiteral("BBTCancelar"));
                siguioAbierta = d.isVisible();
                EXPECT_TRUE(usuario().pendientes().isEmpty()) << usuario().pendientes().join(u'\n').toStdString();
                usuario().responde(QString::fromLatin1(l.pregunta), MsgBox::IdYes);
                pulsaEn(d, QStringLiteral("BBTCancelar"));
                EXPECT_TRUE(usuario().pendientes().isEmpty()) << usuario().pendientes().join(u'\n').toStdString();
                return d.result();
            },
            QStringLiteral("CODIGO"), l.codigo);
        EXPECT_TRUE(siguioAbierta);
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    }
}

} // namespace
