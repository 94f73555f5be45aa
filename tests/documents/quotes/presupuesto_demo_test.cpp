// The quote as a user reaches it on the demo: Ventas > Presupuestos, "Nuevo", inside the list's
// transaction. A customer over the credit limit gets the risk box (Cancel keeps the window open,
// OK accepts); a reference in use is refused with what was typed kept; a prospect and an amount in a
// foreign currency under the limit pass without the box; the list's "Duplicar" copies a quote.
#include "DocumentosDemo.h"

#include "documents/quotes/TFRDatosPresupuesto.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using qvtest::Visto;

const QString kMenu = QStringLiteral("AcPresupuestos");
const QString kForma = QStringLiteral("TFRDatosPresupuesto");

class PresupuestoDemo : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        if (HasFatalFailure())
            return;
        // A customer with a limit of 1000 who owes 600 € and 33277 pesetas (800 €); a paid receipt does
        // not count. The latest quote is REF-90.
        for (const char *s : {
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, RIESGO, C_FORMAPAGO) VALUES (50, 'TIENDA SUR', 1000, 2)",
                 "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, C_DIVISA, PAGADO) VALUES (9001, 50, 600, 'EURO', 0)",
                 "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, C_DIVISA, PAGADO) VALUES (9002, 50, 33277, 'PTAS', 0)",
                 "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, C_DIVISA, PAGADO) VALUES (9003, 50, 999, 'EURO', 1)",
                 "INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA, C_DIVISA, FECHAPRESUPUESTO) VALUES (900, 'REF-90', 'EURO', '12/31/2027')",
                 "INSERT INTO TDETALLEPRESUPUESTO (CODIGO, C_PRESUPUESTO, NUMEROPARTIDA, DESCRIPCION, CANTIDAD, PRECIO) "
                 "VALUES (9001, 900, 1, 'UNIFORMES', 10, 20)",
             })
            ejecuta(QString::fromLatin1(s));
    }
    // A new quote from the list, driven by `m`; its code in `codigo`.
    Visto nuevo(int &codigo, const std::function<int(TFRDatosPresupuesto &)> &m)
    {
        return abre(kMenu, QStringLiteral("AcAlta"), kForma, [&](QDialog &d) {
            auto &f = static_cast<TFRDatosPresupuesto &>(d);
            codigo = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
            return m(f);
        });
    }
    // A line of `cantidad` at `precio`, typed in the grid's first row.
    static void linea(TFRDatosPresupuesto &f, const QString &cantidad, const QString &precio)
    {
        qvtest::escribeEnRejilla(f, QStringLiteral("DBGDetail"), 0, QStringLiteral("CANTIDAD"), cantidad);
        qvtest::escribeEnRejilla(f, QStringLiteral("DBGDetail"), 0, QStringLiteral("PRECIO"), precio);
        f.TDetail->post();
    }
    int guardados(int codigo) { return comprometido(QStringLiteral("SELECT COUNT(*) FROM TPRESUPUESTO WHERE CODIGO = ?"), {codigo}).toInt(); }
};

// Stored at once with its number as reference, the last reference shown, the customer's payment
// method; 250 over the limit: the box, Cancel keeps the window open with nothing committed, OK
// accepts.
TEST_F(PresupuestoDemo, RiskBoxThenAccept)
{
    int codigo = 0;
    const Visto v = nuevo(codigo, [&](TFRDatosPresupuesto &f) {
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("Presupuesto"))) << qPrintable(f.windowTitle());
        EXPECT_EQ(f.LUltimaRef->text(), QStringLiteral("REF-90"));
        EXPECT_TRUE(qvtest::hijo<QWidget>(f, QStringLiteral("DBECodigo"))->isHidden());   // known by its reference
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT REFERENCIA FROM TPRESUPUESTO WHERE CODIGO = ?"), {codigo}).toString(),
                  QString::number(codigo));
        qvtest::escribe(f, QStringLiteral("DBECliente"), QStringLiteral("50"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_FORMAPAGO")).toInt(), 2);
        // The risk of a customer added after the program started.
        EXPECT_EQ(qvtest::hijo<QLineEdit>(f, QStringLiteral("DBERiesgo"))->text().remove(u'.'), QStringLiteral("1000,00"));
        linea(f, QStringLiteral("5"), QStringLiteral("50"));
        EXPECT_DOUBLE_EQ(f.TablaDatos->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(), 250);

        usuario().responde(QStringLiteral("(deuda = 800,00 €)"), MsgBox::IdCancel);
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(guardados(codigo), 0);
        usuario().responde(QStringLiteral("(deuda = 800,00 €)"), MsgBox::IdOk);
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        return f.result();
    });
    EXPECT_TRUE(v.avisos.value(0).startsWith(QStringLiteral("Riesgo Superado"))) << qPrintable(v.avisos.join(u'\n'));
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TPRESUPUESTO WHERE CODIGO = ?"), {codigo}).toDouble(), 250);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// A reference another quote uses is refused on OK with the window open and what was typed kept.
TEST_F(PresupuestoDemo, ReferenceInUseIsRefused)
{
    int codigo = 0;
    nuevo(codigo, [&](TFRDatosPresupuesto &f) {
        qvtest::escribe(f, QStringLiteral("DBENombreCliente"), QStringLiteral("VECINO"));
        qvtest::escribe(f, QStringLiteral("DBEReferencia"), QStringLiteral("REF-90"));
        // A quote with no line yet, kept because the user says so: then the reference is checked.
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
        usuario().responde(QStringLiteral("La referencia ya existe"), MsgBox::IdOk);
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("NOMBRECLIENTE")).toString(), QStringLiteral("VECINO"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(guardados(codigo), 0);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// A prospect is accepted without any check; 30000 pesetas count as 180,30 € and pass.
TEST_F(PresupuestoDemo, ProspectAndForeignCurrencyPassWithoutTheBox)
{
    for (bool potencial : {true, false}) {
        SCOPED_TRACE(potencial);
        int codigo = 0;
        const Visto v = nuevo(codigo, [&](TFRDatosPresupuesto &f) {
            if (potencial) {
                qvtest::escribe(f, QStringLiteral("DBENombreCliente"), QStringLiteral("VECINO"));
            } else {
                qvtest::escribe(f, QStringLiteral("DBECliente"), QStringLiteral("50"));
                eligeEnCombo(f, QStringLiteral("DBLDivisa"), QStringLiteral("PESETAS"));
            }
            linea(f, QStringLiteral("6"), potencial ? QStringLiteral("50") : QStringLiteral("5000"));
            qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
            return f.result();
        });
        EXPECT_TRUE(v.avisos.isEmpty()) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(guardados(codigo), 1);
    }
}

// "Duplicar" on the list's row: a new quote with the lines of the first, committed, and the list on
// it.
TEST_F(PresupuestoDemo, ListDuplicatesTheQuote)
{
    const int antes = comprometido(QStringLiteral("SELECT COUNT(*) FROM TPRESUPUESTO")).toInt();
    QVariant nuevo;
    enLista(kMenu, [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 900));
        qvtest::pulsaEn(b, QStringLiteral("Duplicar"));
        nuevo = b.DatasetDatos()->fieldValue(QStringLiteral("CODIGO"));
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPRESUPUESTO")).toInt(), antes + 1);
    EXPECT_NE(nuevo.toInt(), 900);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(CANTIDAD * PRECIO) FROM TDETALLEPRESUPUESTO WHERE C_PRESUPUESTO = ?"), {nuevo})
                  .toDouble(),
              200);
}

} // namespace
