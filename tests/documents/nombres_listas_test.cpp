// The document lists opened from the demo's main menu show the party's name right after its code,
// read by the list's own query; receipts and payment documents name their invoice by series and
// number; the hidden notes that hold a typed invoice's lines are no notes of the notes lists; the
// invoice form names its payment method. A yes/no column, or a code of a small table, that an
// upgrade adds shows as such with no change in the program.
#include "demo/SesionDemo.h"

#include "forms/framework/TTFRBrowse.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DataSetModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

using qvtest::Visto;

// The documents the lists show, stored as a back office leaves them: an invoice with a real note
// and a hidden one (negative code), a free note, a receipt; and the same on the purchase side.
const char *const kDocumentos[] = {
    "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAFACTURA) "
    "VALUES (9001, 'A', 7, 2, 5, 'EURO', 'TODAY')",
    "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAALBARAN) VALUES (9002, 'A', 2, 'EURO', 'TODAY')",
    "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAALBARAN, C_FACTURA) "
    "VALUES (-5, 'A', 2, 'EURO', 'TODAY', 9001)",
    "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAALBARAN, C_FACTURA) "
    "VALUES (9004, 'A', 2, 'EURO', 'TODAY', 9001)",
    "INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, IMPORTE, C_DIVISA, FECHAEXPEDICION, FECHAVENCIMIENTO) "
    "VALUES (9005, 9001, 2, 10, 'EURO', 'TODAY', 'TODAY')",
    "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAPEDIDOVENTA) VALUES (9010, 'A', 2, 'EURO', 'TODAY')",
    "INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA, C_CLIENTE, C_DIVISA, FECHAPRESUPUESTO) VALUES (9011, '9011', 2, 'EURO', 'TODAY')",
    "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDOCOMPRA) VALUES (9006, 'A', 1, 'EURO', 'TODAY')",
    "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO) VALUES (9007, 'A', 1, 'EURO', 'TODAY')",
    "INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAFACTURA) "
    "VALUES (9008, 'A', 3, 1, 5, 'EURO', 'TODAY')",
    "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO, C_FACTURAPAGO) "
    "VALUES (-6, 'A', 1, 'EURO', 'TODAY', 9008)",
    "INSERT INTO TDOCPAGO (CODIGO, C_FACTURAPAGO, C_PROVEEDOR, IMPORTE, C_DIVISA, FECHAEXPEDICION, FECHAVENCIMIENTO) "
    "VALUES (9009, 9008, 1, 5, 'EURO', 'TODAY', 'TODAY')",
};

const QString kCliente = QStringLiteral("MARIA GARCIA LOPEZ");
const QString kProveedor = QStringLiteral("TEXTILES DEL NORTE S.L.");

class NombresListas : public qvtest::SesionDemo
{
protected:
    // Statements run on another workstation's attachment and committed, before any list opens.
    void enOtroPuesto(const QStringList &sentencias)
    {
        std::unique_ptr<Connection> c = otroPuesto();
        for (const QString &s : sentencias) {
            TransactionGuard g(c->defaultTransaction());
            c->executeSql(s);
            g.commit();
        }
        c->disconnect();
    }

    void documentos()
    {
        QStringList s;
        for (const char *d : kDocumentos)
            s << QString::fromLatin1(d);
        enOtroPuesto(s);
    }

    static QTableView &rejilla(TTFRBrowse &b)
    {
        auto *g = b.findChild<QTableView *>(QStringLiteral("DBGDatos"));
        EXPECT_NE(g, nullptr);
        return *g;
    }
    // Logical column of `campo` among the grid's visible columns; -1 when it shows none.
    static int columna(QTableView &g, const QString &campo)
    {
        auto *m = qobject_cast<DataSetModel *>(g.model());
        for (int c = 0; m && c < m->columnCount(); ++c)
            if (!g.isColumnHidden(c) && m->fieldAt(c) && m->fieldAt(c)->fieldName() == campo)
                return c;
        return -1;
    }
    // What the grid shows in `campo` on the row whose CODIGO is `codigo`.
    static QString celda(TTFRBrowse &b, const QVariant &codigo, const QString &campo)
    {
        QTableView &g = rejilla(b);
        DataSet *ds = b.DatasetDatos();
        if (!ds || !ds->locate(QStringLiteral("CODIGO"), codigo))
            return QStringLiteral("<sin fila %1>").arg(codigo.toString());
        const int c = columna(g, campo);
        if (c < 0)
            return QStringLiteral("<sin columna %1>").arg(campo);
        return g.model()->data(g.model()->index(ds->currentRow(), c)).toString();
    }
    static QList<int> codigos(TTFRBrowse &b)
    {
        QList<int> r;
        DataSet *ds = b.DatasetDatos();
        for (ds->first(); !ds->eof(); ds->next())
            r << ds->fieldValue(QStringLiteral("CODIGO")).toInt();
        return r;
    }
};

// Each list: the party's name right after its code, under its own title, on the document's row.
TEST_F(NombresListas, EveryDocumentListShowsThePartysNameBesideItsCode)
{
    documentos();
    const struct {
        const char *menu;
        int documento;
        const char *codigo;
        QString nombre;
    } casos[] = {
        {"AcFacturas", 9001, "C_CLIENTE", kCliente},
        {"AcAlbaranes", 9002, "C_CLIENTE", kCliente},
        {"AcDocumentos", 9005, "C_CLIENTE", kCliente},
        {"AcPedidosVenta", 9010, "C_CLIENTE", kCliente},
        {"AcPresupuestos", 9011, "C_CLIENTE", kCliente},
        {"AcPedidosCompra", 9006, "C_PROVEEDOR", kProveedor},
        {"AcGestionPedidosAbiertos", 9007, "C_PROVEEDOR", kProveedor},
        {"AcFacturasAgricultor", 9008, "C_PROVEEDOR", kProveedor},
        {"AcDocumentosPago", 9009, "C_PROVEEDOR", kProveedor},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.menu);
        const Visto v = enLista(QString::fromLatin1(c.menu), [&](TTFRBrowse &b) {
            QTableView &g = rejilla(b);
            const int codigo = columna(g, QString::fromLatin1(c.codigo));
            ASSERT_GE(codigo, 0);
            EXPECT_EQ(columna(g, QStringLiteral("RAZONSOCIAL")), codigo + 1);
            EXPECT_EQ(g.model()->headerData(codigo + 1, Qt::Horizontal).toString(), QStringLiteral("Razón social"));
            EXPECT_EQ(celda(b, c.documento, QStringLiteral("RAZONSOCIAL")), c.nombre);
            // The quick filter on the name finds the document (the filter reads the joined column).
            qvtest::escribe(b, QStringLiteral("CBFiltroRS"), QStringLiteral("Razón social"));
            qvtest::teclea(qvtest::hijo<QLineEdit>(b, QStringLiteral("EFiltroRS")), c.nombre.left(6));
            EXPECT_TRUE(codigos(b).contains(c.documento)) << static_cast<TTFRBrowseQuery &>(b).QDatos->sql().join(u'\n').toStdString();
        });
        EXPECT_EQ(textosAjenos(v), QStringList{});
    }
}

// Receipts and payment documents name their invoice "A/7", as it is printed, not by its internal code.
TEST_F(NombresListas, ReceiptsNameTheirInvoiceBySeriesAndNumber)
{
    documentos();
    const struct {
        const char *menu;
        int documento;
        const char *interno;
        const char *factura;
    } casos[] = {
        {"AcDocumentos", 9005, "C_FACTURA", "A/7"},
        {"AcDocumentosPago", 9009, "C_FACTURAPAGO", "A/3"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.menu);
        enLista(QString::fromLatin1(c.menu), [&](TTFRBrowse &b) {
            QTableView &g = rejilla(b);
            EXPECT_EQ(columna(g, QString::fromLatin1(c.interno)), -1);
            const int factura = columna(g, QStringLiteral("NUMEROFACTURA"));
            EXPECT_EQ(factura, columna(g, QStringLiteral("CODIGO")) + 1);
            EXPECT_EQ(g.model()->headerData(factura, Qt::Horizontal).toString(), QStringLiteral("Nº factura"));
            EXPECT_EQ(celda(b, c.documento, QStringLiteral("NUMEROFACTURA")), QString::fromLatin1(c.factura));
        });
    }
}

// The hidden note of a typed invoice is no note: neither among the free notes nor among the
// invoiced ones, on the sales and on the purchase side.
TEST_F(NombresListas, TheHiddenNotesOfTypedInvoicesAreNoNotes)
{
    documentos();
    const struct {
        const char *menu;
        int libre;       // a note of the list's first view
        int facturada;   // a real note of the invoice
        int oculta;
    } casos[] = {
        {"AcAlbaranes", 9002, 9004, -5},
        {"AcGestionPedidosAbiertos", 9007, 0, -6},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.menu);
        enLista(QString::fromLatin1(c.menu), [&](TTFRBrowse &b) {
            EXPECT_TRUE(codigos(b).contains(c.libre));
            EXPECT_FALSE(codigos(b).contains(c.oculta));
            // "Facturado" ticked: the invoiced notes.
            auto *q = qobject_cast<TTFRBrowseQuery *>(&b);
            ASSERT_NE(q, nullptr);
            q->CBfiltrosBoolean[0]->click();
            if (c.facturada)
                EXPECT_TRUE(codigos(b).contains(c.facturada)) << q->QDatos->sql().join(u'\n').toStdString();
            EXPECT_FALSE(codigos(b).contains(c.oculta));
        });
    }
}

// The invoice form shows its payment method's name beside the code, and the name follows a code
// typed there.
TEST_F(NombresListas, TheInvoiceFormNamesItsPaymentMethod)
{
    documentos();
    QString nombre, tecleado;
    desdeLista(
        QStringLiteral("AcFacturas"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosFacturaCliente"),
        [&](QDialog &d) {
            auto *l = qvtest::hijo<QLabel>(d, QStringLiteral("LNombreFormaPago"));
            nombre = l ? l->text() : QString();
            qvtest::escribe(d, QStringLiteral("DBEFormaPago"), QStringLiteral("2"));
            tecleado = l ? l->text() : QString();
            usuario().responde(QStringLiteral("?"), MsgBox::IdYes);
            qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
            return d.result();
        },
        QStringLiteral("CODIGO"), 9001);
    EXPECT_EQ(nombre, QStringLiteral("RECIBO DOMICILIADO 30 DIAS"));
    EXPECT_EQ(tecleado, QStringLiteral("TARJETA"));
}

// A column an upgrade adds shows by what the schema declares of it: yes/no by its domain, a code
// of a small table with its name (by its name or its foreign key), a counter as the number it is.
TEST_F(NombresListas, AColumnAnUpgradeAddsShowsByWhatTheSchemaDeclares)
{
    documentos();
    const struct {
        const char *columna;
        const char *declaracion;
        int valor;
        const char *texto;
    } casos[] = {
        {"REVISADA", "DBOLFALSE", 1, "Sí"},
        {"ARCHIVADA", "DBOLTRUE", 0, "No"},
        {"NCOPIAS", "SMALLINT DEFAULT 0", 1, "1"},
        {"C_ALMACENENVIO", "INTEGER", 1, nullptr},
        {"PAGOANTICIPO", "SMALLINT REFERENCES TFORMAPAGO (CODIGO)", 2, "2 - TARJETA"},
    };
    QStringList ddl, datos;
    for (const auto &c : casos) {
        ddl << QStringLiteral("ALTER TABLE TFACTURA ADD %1 %2").arg(QLatin1String(c.columna), QLatin1String(c.declaracion));
        datos << QStringLiteral("UPDATE TFACTURA SET %1 = %2 WHERE CODIGO = 9001").arg(QLatin1String(c.columna)).arg(c.valor);
    }
    enOtroPuesto(ddl);
    enOtroPuesto(datos);
    const QString almacen =
        comprometido(QStringLiteral("SELECT CAST(CODIGO AS VARCHAR(10)) || ' - ' || TRIM(DESCRIPCION) FROM TALMACEN WHERE CODIGO = 1"))
            .toString();
    enLista(QStringLiteral("AcFacturas"), [&](TTFRBrowse &b) {
        for (const auto &c : casos)
            EXPECT_EQ(celda(b, 9001, QString::fromLatin1(c.columna)), c.texto ? QString::fromUtf8(c.texto) : almacen) << c.columna;
    });
}

class NombresListasEuskara : public NombresListas
{
protected:
    void SetUp() override
    {
        idioma = QStringLiteral("EUS");
        NombresListas::SetUp();
    }
};

// In Basque the name's column and the receipt's invoice read in Basque, and yes/no as "Bai"/"Ez".
TEST_F(NombresListasEuskara, TheNewColumnsReadInBasque)
{
    documentos();
    QStringList titulos;
    QString pagado;
    enLista(QStringLiteral("AcDocumentos"), [&](TTFRBrowse &b) {
        QTableView &g = rejilla(b);
        for (const char *campo : {"RAZONSOCIAL", "NUMEROFACTURA"})
            titulos << g.model()->headerData(columna(g, QString::fromLatin1(campo)), Qt::Horizontal).toString();
        pagado = celda(b, 9005, QStringLiteral("PAGADO"));
    });
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Sozietate izena"), QStringLiteral("Faktura zk.")}));
    EXPECT_EQ(pagado, QStringLiteral("Ez"));
}

} // namespace
