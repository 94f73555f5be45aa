// The invoice record forms offscreen, opened by name as their lists open them: a new invoice is
// stored at once with its hidden note but takes no number and leaves its series row free until OK;
// OK checks in order (a refusal keeps form and transaction open), fixes the number, makes the
// receipts and commits; in a TicketBAI series the question decides whether the signed record
// commits with it. The supplier side numbers its own counter and makes its payment documents.
#include "SuperUsuario.h"
#include "forms/FormsFixture.h"
#include "core/TConstantes.h"
#include "core/Uutil.h"
#include "data/TRegistroVentanas.h"
#include "documents/RegistroDocumentos.h"
#include "documents/invoices/TFRDatosFacturaAgricultores.h"
#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "pos/ticketbai_pruebas.h"
#include "support/RotulosVentana.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QDir>

namespace {

class FacturasVentanasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("config")));
        constantes.setRaizDatos(tmp.filePath(QStringLiteral("datos")));
        constantes.setDirPrograma(tmp.filePath(QStringLiteral("prog")));
        QDir().mkpath(constantes.DirIni());
        anterior = TConstantes::Global();
        TConstantes::SetGlobal(&constantes);
        RegistrarDocumentos();
        // Its windows and actions are reached by name as ADMIN, with the rows the login gives them.
        qvtest::EntraComo(*dm);
        for (const char *s : {
                 "INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK, SUJETATBAI, SNUMEROFACTURA, SNUMEROFACTURAPAGO) "
                 "VALUES ('N', 'SIN STOCK', 0, 0, 7, 3)",
                 "INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, REQUIERERECIBO) VALUES (9, 'TRES PLAZOS', 1)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (91, 9, 40, 0, 1)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (92, 9, 30, 30, 2)",
                 "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (93, 9, 30, 60, 3)",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (5, 'TIENDA SUR', 9)",
                 "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (7, 'TEXTIL NORTE', 9)",
                 "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES ('CAM', 'CAMISA', 1)",
             })
            sql(QString::fromLatin1(s));
        EscribeConfig(QStringLiteral("SerieFacturas"), QStringLiteral("N"));
    }
    void TearDown() override
    {
        TRegistroVentanas::Quitar(QStringLiteral("TFRDatosFacturaCliente"));
        TRegistroVentanas::Quitar(QStringLiteral("TFRDatosFacturaAgricultores"));
        FormsDbTest::TearDown();
        TConstantes::SetGlobal(anterior);
    }
    // A new invoice of the list: the list's transaction, the table in insert, the form by name.
    template <class F>
    std::unique_ptr<QDialog> nueva(Table &tabla, const char *nombre, F *&f)
    {
        db().defaultTransaction().start();
        tabla.open();
        tabla.insert();
        auto w = TRegistroVentanas::CrearVentana(QString::fromLatin1(nombre), nullptr);
        f = static_cast<F *>(w.get());
        return w;
    }
    // One typed line of the invoice's hidden note.
    static void linea(TFRCDMDFacturaPadre &f, double precio)
    {
        Query &l = *f.QDtFactura;
        l.append();
        l[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("CAM"));
        l[QStringLiteral("CANTIDAD")].setValue(1);
        l[QStringLiteral("PRECIO")].setValue(precio);
        l[QStringLiteral("C_IVA")].setValue(1);
        l.post();
    }
    // Whether another workstation can take the series row at once (nobody holds it).
    bool serieLibre(const char *serie)
    {
        Transaction t(otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        try {
            Statement st(otro, &t);
            st.prepare(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = ?"));
            st.setParam(0, QString::fromLatin1(serie));
            st.execute();
            t.rollback();
            return true;
        } catch (const std::exception &) {
            t.rollback();
            return false;
        }
    }
    // A header value OK refuses, with its text; form and transaction stay open, the header in
    // edit, and the good value goes back.
    struct Rechazo {
        const char *campo;
        QVariant malo, bueno;
        const char *texto;
    };
    void rechazos(TFRCDMDFacturaPadre &f, Table &cabecera, std::initializer_list<Rechazo> casos)
    {
        for (const Rechazo &c : casos) {
            SCOPED_TRACE(c.campo);
            f.acabado = false;   // typed without the header-change watch
            if (!cabecera.isEditing())
                cabecera.edit();
            cabecera[QString::fromLatin1(c.campo)].setValue(c.malo);
            dialogos->answerBox(QDialog::Accepted, QString::fromUtf8(c.texto));
            EXPECT_FALSE(f.FormCloseQuery(QDialog::Accepted));
            EXPECT_TRUE(db().defaultTransaction().inTransaction());
            EXPECT_TRUE(cabecera.isEditing());
            cabecera[QString::fromLatin1(c.campo)].setValue(c.bueno);
            f.acabado = true;
        }
    }
    TConstantes constantes;
    TConstantes *anterior = nullptr;
};

// An open new invoice holds no number and no series lock; OK checks the header in order, keeps
// form and transaction open on a refusal, then numbers, makes the three receipts and commits.
TEST_F(FacturasVentanasTest, NewCustomerInvoiceIsNumberedOnlyOnAcceptingAndChecksInOrder)
{
    TFRDatosFacturaCliente *f = nullptr;
    auto w = nueva(dm->TFactura, "TFRDatosFacturaCliente", f);
    // Every caption of the window has its Basque row in the label packet.
    const TIdioma eus(QStringLiteral("EUS"));
    QStringList sinTraducir = RotulosVentana(*f, {QStringLiteral("<titulo>"), QStringLiteral("LNombreParte")});
    sinTraducir.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
    EXPECT_EQ(sinTraducir.join(QLatin1Char('|')).toStdString(), "");

    const int codigo = f->CodigoFactura();
    ASSERT_GT(codigo, 0);
    // Stored in the list's transaction without a number; the proposal is what the edit shows.
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {codigo}).isNull());
    EXPECT_EQ(f->findChild<DBEdit *>(QStringLiteral("DBENumero"))->text(), QStringLiteral("8"));
    EXPECT_TRUE(serieLibre("N"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA = ? AND CODIGO < 0"), {codigo}).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), 0);

    dm->TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
    linea(*f, 100);
    EXPECT_DOUBLE_EQ(dm->TFactura.fieldValue(QStringLiteral("TOTALFACTURA")).toDouble(), 121);

    // The checks on the typed values, in order, before anything is posted.
    rechazos(*f, dm->TFactura,
             {{"C_SERIE", QStringLiteral(""), QStringLiteral("N"), "La serie es incorrecta"},
              {"C_CLIENTE", 99, 5, "El cliente no es correcto"},
              {"C_FORMAPAGO", 77, 9, "La forma de pago no es correcta"},
              {"C_DIVISA", QVariant(), QStringLiteral("EURO"), "La Divisa no es correcta"}});
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'")).toInt(), 7);

    // A series that does not sign never asks the TicketBAI question.
    EXPECT_TRUE(f->FormCloseQuery(QDialog::Accepted));
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {codigo}).toInt(), 8);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'")).toInt(), 8);
    // Three receipts of 40/30/30 % of 121, the last taking the rest.
    Statement st(otro);
    st.prepare(QStringLiteral("SELECT IMPORTE FROM TRECIBO WHERE C_FACTURA = ? ORDER BY FECHAVENCIMIENTO"));
    st.setParam(0, codigo);
    st.execute();
    QList<double> recibos;
    for (Row r; st.fetch(r);)
        recibos << r[0].toDouble();
    EXPECT_EQ(recibos, (QList<double>{48.4, 36.3, 36.3}));
    // The hidden note took the invoice's customer and date.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_CLIENTE FROM TALBARAN WHERE C_FACTURA = ? AND CODIGO < 0"), {codigo}).toInt(), 5);
}

// A number typed by hand is kept and leaves the counter alone; typed again it is refused with the
// question (Yes takes the series' next number); Cancel of a new invoice leaves nothing once the
// list rolls its transaction back, and the counter never moved.
TEST_F(FacturasVentanasTest, TypedNumberIsKeptAndCancelLeavesNothing)
{
    {
        TFRDatosFacturaCliente *f = nullptr;
        auto w = nueva(dm->TFactura, "TFRDatosFacturaCliente", f);
        f->acabado = false;
        dm->TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
        dm->TFactura[QStringLiteral("C_FORMAPAGO")].setValue(9);
        dm->TFactura[QStringLiteral("NUMEROFACTURA")].setValue(50);
        f->acabado = true;
        // An invoice with no line is stored because the user says so.
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("no tiene ninguna línea"));
        EXPECT_TRUE(f->FormCloseQuery(QDialog::Accepted));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE NUMEROFACTURA = 50")).toInt(), 1);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'")).toInt(), 7);
    }
    {
        // The same number typed again: the question; No keeps the form open, Yes takes the next.
        TFRDatosFacturaCliente *f = nullptr;
        auto w = nueva(dm->TFactura, "TFRDatosFacturaCliente", f);
        f->acabado = false;
        dm->TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
        dm->TFactura[QStringLiteral("C_FORMAPAGO")].setValue(9);
        dm->TFactura[QStringLiteral("NUMEROFACTURA")].setValue(50);
        f->acabado = true;
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("no tiene ninguna línea"));
        dialogos->answerBox(MsgBox::IdNo, QStringLiteral("ya ha sido introducido por otro usuario"));
        dialogos->answerBox(QDialog::Accepted, QStringLiteral("El número de factura ya existe para esa serie"));
        EXPECT_FALSE(f->FormCloseQuery(QDialog::Accepted));
        EXPECT_TRUE(db().defaultTransaction().inTransaction());
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("no tiene ninguna línea"));
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("ya ha sido introducido por otro usuario"));
        EXPECT_TRUE(f->FormCloseQuery(QDialog::Accepted));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {f->CodigoFactura()}).toInt(), 8);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'")).toInt(), 8);
    }
    {
        TFRDatosFacturaCliente *f = nullptr;
        auto w = nueva(dm->TFactura, "TFRDatosFacturaCliente", f);
        dm->TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
        linea(*f, 10);
        EXPECT_TRUE(f->FormCloseQuery(QDialog::Rejected));
        db().defaultTransaction().rollback();   // what the list does with its transaction
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TFACTURA")).toInt(), 2);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt(), 2);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURA FROM TSERIE WHERE CODIGO = 'N'")).toInt(), 8);
    }
}

// In a series that signs: No leaves the invoice without record; Yes commits number, receipts and a
// record that validates and verifies, together.
TEST_F(FacturasVentanasTest, TicketBAISeriesAsksAndTheRecordCommitsWithTheNumber)
{
    const QString carpeta = tmp.filePath(QStringLiteral("tbai"));
    QDir().mkpath(carpeta);
    sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', RUTATBAI = ?, HACIENDATBAI = 2"),
        {carpeta});
    sql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'N'"));
    config->HabilitarTBAI.setValor(true);
    config->CertificadoTBAI.setValor(tbai::fixture(QStringLiteral("firmante_legacy.p12")));
    config->PassCertTBAI.setValor(tbai::clave());
    config->NumeroSerieDispositivoTBAI.setValor(QStringLiteral("TPV-01"));
    TLocalConfig::SetGlobal(config.get());
    for (const bool si : {false, true}) {
        SCOPED_TRACE(si);
        TFRDatosFacturaCliente *f = nullptr;
        auto w = nueva(dm->TFactura, "TFRDatosFacturaCliente", f);
        const int codigo = f->CodigoFactura();
        dm->TFactura[QStringLiteral("C_CLIENTE")].setValue(5);
        linea(*f, 100);
        dialogos->answerBox(si ? MsgBox::IdYes : MsgBox::IdNo, QStringLiteral("firma TBAI"));
        EXPECT_TRUE(f->FormCloseQuery(QDialog::Accepted));
        const QVariant id = comprometido(QStringLiteral("SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?"), {codigo});
        EXPECT_EQ(id.isNull() || id.toString().isEmpty(), !si);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?"), {codigo}).toInt(), 3);
    }
    QStringList xml = QDir(carpeta).entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_EQ(xml.size(), 1);
    const auto esquema = tbai::validarEsquema(QDir(carpeta).filePath(xml[0]));
    EXPECT_EQ(esquema.codigo, 0) << esquema.texto.toStdString();
    const auto firma = tbai::verificarFirma(QDir(carpeta).filePath(xml[0]));
    EXPECT_EQ(firma.codigo, 0) << firma.texto.toStdString();
}

// The supplier side: the number in its own counter on OK, the payment documents made once.
TEST_F(FacturasVentanasTest, SupplierInvoiceNumbersItsCounterAndMakesPaymentDocuments)
{
    sql(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURAPAGO = 4 WHERE CODIGO = 'A'"));
    TFRDatosFacturaAgricultores *f = nullptr;
    auto w = nueva(dm->TFacturaProveedor, "TFRDatosFacturaAgricultores", f);
    EXPECT_EQ(f->windowTitle().left(17), QStringLiteral("Facturas Emitidas"));
    const TIdioma eus(QStringLiteral("EUS"));
    QStringList sinTraducir = RotulosVentana(*f, {QStringLiteral("<titulo>"), QStringLiteral("LNombreParte")});
    sinTraducir.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
    EXPECT_EQ(sinTraducir.join(QLatin1Char('|')).toStdString(), "");
    const int codigo = f->CodigoFactura();
    // A new supplier invoice is of series "A".
    EXPECT_TRUE(serieLibre("A"));
    dm->TFacturaProveedor[QStringLiteral("C_PROVEEDOR")].setValue(7);
    EXPECT_EQ(dm->TFacturaProveedor.fieldValue(QStringLiteral("C_FORMAPAGO")).toInt(), 9);
    linea(*f, 100);
    // The supplier side's own texts for a bad series or supplier, in that order; form and
    // transaction stay open.
    rechazos(*f, dm->TFacturaProveedor,
             {{"C_SERIE", QStringLiteral(""), QStringLiteral("A"), "La serie está incompleta"},
              {"C_PROVEEDOR", 99, 7, "El proveedor no existe"}});
    EXPECT_TRUE(f->FormCloseQuery(QDialog::Accepted));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROFACTURAPAGO FROM TFACTURAPAGO WHERE CODIGO = ?"), {codigo}).toInt(), 5);
    // The hidden note took the invoice's supplier and date.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO P JOIN TFACTURAPAGO F ON F.CODIGO = P.C_FACTURAPAGO "
                                          "WHERE F.CODIGO = ? AND P.CODIGO < 0 AND P.C_PROVEEDOR = 7 "
                                          "AND P.FECHAPEDIDO = F.FECHAFACTURA"),
                           {codigo})
                  .toInt(),
              1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SNUMEROFACTURAPAGO FROM TSERIE WHERE CODIGO = 'A'")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE C_FACTURAPAGO = ?"), {codigo}).toInt(), 3);
}

// "X" in a size column of the lines jumps to the price, on both sides: on the cell, and after a
// size typed into the cell's editor (the size is kept); elsewhere "x" is an ordinary key.
TEST_F(FacturasVentanasTest, XInASizeColumnMovesToThePrice)
{
    auto prueba = [&](Table &tabla, const char *nombre, const char *parte, int codigoParte) {
        SCOPED_TRACE(nombre);
        TFRCDMDFactura *f = nullptr;
        auto w = nueva(tabla, nombre, f);
        w->show();
        tabla[QString::fromLatin1(parte)].setValue(codigoParte);
        linea(*f, 100);
        DBGrid &g = *f->DBGDetalles;
        auto columna = [&](const char *campo) {
            for (int c = 0; c < g.dataModel()->columnCount(); ++c)
                if (g.dataModel()->fieldAt(c)->fieldName() == QLatin1String(campo))
                    return c;
            return -1;
        };
        auto enColumna = [&](const char *campo) {
            g.setFocus();
            g.setCurrentIndex(g.dataModel()->index(0, columna(campo)));
            return g.selectedField()->fieldName().toStdString();
        };
        const struct {
            const char *desde;
            char tecla;
            const char *hasta;
        } casos[] = {{"TB", 'x', "PRECIO"}, {"TK", 'X', "PRECIO"}, {"CANTIDAD", 'x', "CANTIDAD"}};
        for (const auto &c : casos) {
            SCOPED_TRACE(c.desde);
            ASSERT_EQ(enColumna(c.desde), c.desde);
            QTest::keyClick(&g, c.tecla);
            EXPECT_EQ(g.selectedField()->fieldName().toStdString(), c.hasta);
            if (auto *editor = g.viewport()->findChild<QLineEdit *>())
                QTest::keyClick(editor, Qt::Key_Escape);
        }
        // A size typed into the cell, then "X": the size stays in the line.
        ASSERT_EQ(enColumna("TC"), "TC");
        QTest::keyClick(&g, '3');
        auto *editor = g.viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, 'x');
        EXPECT_EQ(g.selectedField()->fieldName().toStdString(), "PRECIO");
        EXPECT_EQ(f->QDtFactura->fieldValue(QStringLiteral("TC")).toInt(), 3);
        w.reset();
        db().defaultTransaction().rollback();
    };
    prueba(dm->TFactura, "TFRDatosFacturaCliente", "C_CLIENTE", 5);
    prueba(dm->TFacturaProveedor, "TFRDatosFacturaAgricultores", "C_PROVEEDOR", 7);
}

} // namespace
