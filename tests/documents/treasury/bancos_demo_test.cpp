// Bank data as the back office types them on the demo: the shop's bank card opened from its list
// shows and takes entity, branch, control digits and account as digit strings with their zeros and
// rebuilds the right IBAN; an IBAN that does not check and a BIC that is not in its ISO form are
// refused where they are typed; the customer card does the same and carries its account to the
// receipts. The payment document form shows the supplier invoice as the user knows it.
#include "tesoreria_demo.h"

#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TFRPral25TPV.h"
#include "core/UUtilSepa.h"
#include "documents/treasury/TFRDatosDocumentoPago.h"
#include "masters/parties/TFRCDatosBanco.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBEdit.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace qvtest;

class BancosDemo : public TesoreriaDemo
{
protected:
    static QString texto(QWidget &w, const char *nombre)
    {
        auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(nombre));
        EXPECT_NE(e, nullptr) << nombre;
        return e ? e->text() : QString();
    }
};

TEST_F(BancosDemo, BankCardKeepsTheZerosAndRebuildsTheIban)
{
    const Visto v = desdeLista(
        QStringLiteral("AcBancos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRCDatosBanco"),
        [&](QDialog &d) {
            EXPECT_EQ(texto(d, "DBEEntidad"), QStringLiteral("2095"));
            EXPECT_EQ(texto(d, "DBEAgencia"), QStringLiteral("0024"));
            EXPECT_EQ(texto(d, "DBEDigitoControl"), QStringLiteral("10"));
            EXPECT_EQ(texto(d, "DBECuentaCorriente"), QStringLiteral("3102575766"));
            // Typed again with their zeros, the account keeps them and its control digits.
            escribe(d, QStringLiteral("DBEAgencia"), QStringLiteral("0024"));
            escribe(d, QStringLiteral("DBECuentaCorriente"), QStringLiteral("0102575766"));
            EXPECT_EQ(texto(d, "DBECuentaCorriente"), QStringLiteral("0102575766"));
            escribe(d, QStringLiteral("DBECuentaCorriente"), QStringLiteral("3102575766"));
            EXPECT_EQ(texto(d, "DBEDigitoControl"), QStringLiteral("10"));
            // A letter is refused where it is typed: the digits typed around it are kept.
            escribe(d, QStringLiteral("DBEAgencia"), QStringLiteral("0A24"));
            EXPECT_FALSE(texto(d, "DBEAgencia").contains(u'A'));
            EXPECT_EQ(dm().TBanco.fieldValue(QStringLiteral("AGENCIA")).toInt(), 24);
            // The IBAN button proposes the account's IBAN; accepted, it is the bank's.
            usuario().responde(QStringLiteral("ES7320950024103102575766"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("AcIBAN"));
            EXPECT_EQ(dm().TBanco.fieldValue(QStringLiteral("IBAN")).toString(), QStringLiteral("ES7320950024103102575766"));
            // An IBAN that does not check and BICs that are not in their ISO form are refused.
            const struct {
                const char *campo, *valor, *aviso;
            } malos[] = {{"DBEIBAN", "ES00 2095 0024 1031 0257 5766", "El IBAN ES0020950024103102575766 no es correcto"},
                         {"DBEBIC", "hola", "El BIC HOLA no es válido"},
                         {"DBEBIC", "<script>", "El BIC <SCRIPT> no es válido"},
                         {"DBEBIC", "BASK ES2B", "El BIC BASK ES2B no es válido"}};
            for (const auto &m : malos) {
                usuario().visto = {};
                escribe(d, QString::fromLatin1(m.campo), QString::fromLatin1(m.valor));
                EXPECT_TRUE(usuario().visto.avisos.join(u'\n').contains(QString::fromUtf8(m.aviso)))
                    << m.valor << ": " << usuario().visto.avisos.join(u'\n').toStdString();
            }
            EXPECT_EQ(dm().TBanco.fieldValue(QStringLiteral("IBAN")).toString(), QStringLiteral("ES7320950024103102575766"));
            EXPECT_EQ(dm().TBanco.fieldValue(QStringLiteral("BIC")).toString(), QStringLiteral("BASKES2BXXX"));
            // Typed with blanks and in small letters, a good IBAN and BIC are stored as banks write them.
            escribe(d, QStringLiteral("DBEIBAN"), QStringLiteral("es73 2095 0024 1031 0257 5766"));
            escribe(d, QStringLiteral("DBEBIC"), QStringLiteral("baskes2bxxx"));
            pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        },
        QStringLiteral("CODIGO"), 1);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT IBAN || ' ' || BIC || ' ' || AGENCIA FROM TBANCO WHERE CODIGO = 1")).toString(),
              QStringLiteral("ES7320950024103102575766 BASKES2BXXX 24"));
}

// The customer card as its list opens it: the account's parts with their zeros, typed again with
// them, the IBAN rebuilt from them (with the entity's BIC entered at another workstation after
// login) and, by "Cambiar Rec. Ptes.", carried to the customer's receipts that are in no remittance
// (the one in remittance 90 keeps its own).
TEST_F(BancosDemo, CustomerCardKeepsTheZerosAndCarriesTheAccountToItsFreeReceipts)
{
    const int libre = reciboDe(2), remesado = reciboDe(4);
    QString iban;
    const Visto v = desdeLista(
        QStringLiteral("AcClientes"), QStringLiteral("AcModificacion"), QStringLiteral("TFRCDatosClienteAZ"),
        [&](QDialog &d) {
            EXPECT_EQ(texto(d, "DBEEntidad"), QStringLiteral("2095"));
            EXPECT_EQ(texto(d, "DBEAgencia"), QStringLiteral("0611"));
            EXPECT_EQ(texto(d, "DBECuentaCorriente"), QStringLiteral("1000000001"));
            escribe(d, QStringLiteral("DBEAgencia"), QStringLiteral("0024"));
            escribe(d, QStringLiteral("DBECuentaCorriente"), QStringLiteral("0000000001"));
            EXPECT_EQ(texto(d, "DBEAgencia"), QStringLiteral("0024"));
            EXPECT_EQ(texto(d, "DBECuentaCorriente"), QStringLiteral("0000000001"));
            const QString dc = texto(d, "DBEDigitoControl");
            EXPECT_EQ(dc.size(), 2) << dc.toStdString();
            // The IBAN proposed is the one of those digits, with their zeros, and it checks.
            iban = QStringLiteral("20950024") + dc + QStringLiteral("0000000001");
            usuario().responde(iban, MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("AcIBAN"));
            iban = dm().TCliente.fieldValue(QStringLiteral("IBAN")).toString();
            EXPECT_TRUE(iban.startsWith(QStringLiteral("ES")) && iban.endsWith(QStringLiteral("20950024") + dc + QStringLiteral("0000000001")))
                << iban.toStdString();
            EXPECT_TRUE(UUtilSepa::ValidarIBAN(iban)) << iban.toStdString();
            usuario().responde(QStringLiteral("aplica el banco a los recibos pendientes"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("AcCambiarDatosBanco"));
            pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        },
        QStringLiteral("CODIGO"), 3);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    const char *recibo = "SELECT IBAN || ' ' || AGENCIA || ' ' || CAST(CUENTACORRIENTE AS INTEGER) FROM TRECIBO WHERE CODIGO = ?";
    EXPECT_EQ(comprometido(QString::fromLatin1(recibo), {libre}).toString(), iban + QStringLiteral(" 24 1"));
    EXPECT_EQ(comprometido(QString::fromLatin1(recibo), {remesado}).toString(), QStringLiteral("ES9620950611041000000001 611 1000000001"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT IBAN FROM TCLIENTE WHERE CODIGO = 3")).toString(), iban);
}

TEST_F(BancosDemo, PaymentDocumentShowsTheSupplierInvoice)
{
    enOtroPuesto({"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                  "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                  "VALUES (1, 'A', 7, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 200, 42, 0)",
                  "EXECUTE PROCEDURE PCREADOCPAGO 1, 5, 'TODAY', 242, 'EURO'"});
    const QVariant doc = comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1"));
    ASSERT_FALSE(doc.isNull());
    const Visto v = desdeLista(
        QStringLiteral("AcDocumentosPago"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosDocumentoPago"),
        [](QDialog &d) {
            auto &f = static_cast<TFRDatosDocumentoPago &>(d);
            EXPECT_EQ(f.EFactura->text(), QStringLiteral("7"));
            EXPECT_EQ(f.ESerieFactura->text(), QStringLiteral("A"));
            EXPECT_EQ(f.ENumeroProveedor->text(), QStringLiteral("F-2026/77"));
            EXPECT_EQ(f.ENombreCliente->text(), QStringLiteral("TEXTILES DEL NORTE S.L."));
            EXPECT_EQ(f.EFechaMandato, nullptr);
            return int(QDialog::Rejected);
        },
        QStringLiteral("CODIGO"), doc);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
}

// The receipt's and the payment document's forms as their lists open them ("Recibos", "Documentos
// de Pago"): the party's bank data changed at another workstation since the program read them reach
// the document when its party is typed again, on both sides, and OK stores them.
TEST_F(BancosDemo, DocumentFormsCopyThePartysBankDataAsStoredNow)
{
    enOtroPuesto({"INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                  "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                  "VALUES (1, 'A', 7, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 200, 42, 0)",
                  "EXECUTE PROCEDURE PCREADOCPAGO 1, 5, 'TODAY', 242, 'EURO'"});
    const struct {
        const char *lista, *ventana, *parte, *cambio;
        const char *tabla, *control, *columna, *valor;   // what only this side copies
        int documento;
    } lados[] = {
        {"AcDocumentos", "TFRDatosDocumentoCobro", "2",
         "UPDATE TCLIENTE SET ENTIDAD = 2095, AGENCIA = 611, DIGITOCONTROL = 9, CUENTACORRIENTE = 1000000002, "
         "IBAN = 'ES5020950611091000000002' WHERE CODIGO = 2",
         "TRECIBO", "DBEIBAN", "IBAN", "ES5020950611091000000002", reciboDe(1)},
        {"AcDocumentosPago", "TFRDatosDocumentoPago", "1",
         "UPDATE TPROVEEDOR SET ENTIDAD = 2095, AGENCIA = 611, CUENTACORRIENTE = 1000000002, "
         "NOMBREBANCO = 'KUTXABANK ERRENTERIA' WHERE CODIGO = 1",
         "TDOCPAGO", "DBENombreBanco", "NOMBREBANCO", "KUTXABANK ERRENTERIA",
         comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TDOCPAGO WHERE C_FACTURAPAGO = 1")).toInt()},
    };
    for (const auto &l : lados) {
        SCOPED_TRACE(l.ventana);
        ASSERT_GT(l.documento, 0);
        enOtroPuesto({l.cambio});
        const Visto v = desdeLista(
            QString::fromLatin1(l.lista), QStringLiteral("AcModificacion"), QString::fromLatin1(l.ventana),
            [&](QDialog &d) {
                escribe(d, QStringLiteral("DBECliente"), QString::fromLatin1(l.parte));
                EXPECT_EQ(texto(d, "DBEEntidad"), QStringLiteral("2095"));
                EXPECT_EQ(texto(d, "DBEAgencia"), QStringLiteral("0611"));
                EXPECT_EQ(texto(d, "DBECuenta"), QStringLiteral("1000000002"));
                EXPECT_EQ(texto(d, l.control), QString::fromLatin1(l.valor));
                pulsaEn(d, QStringLiteral("BBTOk"));
                return d.result();
            },
            QStringLiteral("CODIGO"), l.documento);
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
        const QString guardado = QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(QStringLiteral("%1"), QString::fromLatin1(l.tabla));
        EXPECT_EQ(comprometido(guardado.arg(QStringLiteral("CUENTACORRIENTE")), {l.documento}).toLongLong(), 1000000002LL);
        EXPECT_EQ(comprometido(guardado.arg(QString::fromLatin1(l.columna)), {l.documento}).toString().trimmed(), QString::fromLatin1(l.valor));
    }
}

} // namespace
