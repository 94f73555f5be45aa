// A new sales order, quote or purchase order typed in its window: its triggers write nothing
// outside its own rows, so its engine transaction is kept across the person's pauses (no step
// repeats the document) while another workstation writes the customer's or supplier's row and
// another document of the same kind without waiting; OK stores the lines and the total as the
// triggers leave them, Cancel stores nothing. An order opened again to be edited still lets go at
// every pause.
#include "SemanaDemo.h"

#include "platform/ui/DBGrid.h"

#include <QTest>

namespace {

using qvtest::SemanaDemo;
using qvtest::Visto;
using qvtest::escribe;
using qvtest::escribeEnRejilla;
using qvtest::pulsaEn;

// One kind of document as the user types it: its list, its window, the party's field, the lines
// grid and what a line is typed with; its tables; the row of the party another workstation
// writes meanwhile.
struct Tipo {
    const char *nombre;
    QString menu, ventana, parte, rejilla;
    QList<QPair<QString, QString>> linea;
    QString cabecera, detalle, enlace;
    QString otroPuesto;   // another workstation's write, with no wait, while the window pauses
};

const Tipo kTipos[] = {
    {"pedido de venta", QStringLiteral("AcPedidosVenta"), QStringLiteral("TFRDatosPedidoVenta"), QStringLiteral("DBEParte"),
     QStringLiteral("DBGDetail"),
     {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {QStringLiteral("color"), QStringLiteral("1")},
      {QStringLiteral("TA"), QStringLiteral("2")}},
     QStringLiteral("TPEDIDOVENTA"), QStringLiteral("TDETALLEPEDIDOVENTA"), QStringLiteral("C_PEDIDOVENTA"),
     QStringLiteral("UPDATE TCLIENTE SET RIESGO = RIESGO WHERE CODIGO = 1")},
    {"presupuesto", QStringLiteral("AcPresupuestos"), QStringLiteral("TFRDatosPresupuesto"), QStringLiteral("DBECliente"),
     QStringLiteral("DBGDetail"),
     {{QStringLiteral("CANTIDAD"), QStringLiteral("2")}, {QStringLiteral("PRECIO"), QStringLiteral("12,50")}},
     QStringLiteral("TPRESUPUESTO"), QStringLiteral("TDETALLEPRESUPUESTO"), QStringLiteral("C_PRESUPUESTO"),
     QStringLiteral("UPDATE TCLIENTE SET RIESGO = RIESGO WHERE CODIGO = 1")},
    {"pedido de compra", QStringLiteral("AcPedidosCompra"), QStringLiteral("TFRDatosPedidoCompra"), QStringLiteral("DBEParte"),
     QStringLiteral("DBGDetail"),
     {{QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")}, {QStringLiteral("C_COLOR"), QStringLiteral("1")},
      {QStringLiteral("TA"), QStringLiteral("2")}},
     QStringLiteral("TPEDIDOCOMPRA"), QStringLiteral("TDETALLEPEDIDOCOMPRA"), QStringLiteral("C_PEDIDOCOMPRA"),
     QStringLiteral("UPDATE TPROVEEDOR SET RAZONSOCIAL = RAZONSOCIAL WHERE CODIGO = 1")},
};

class PedidoRetenido : public SemanaDemo
{
protected:
    // Another workstation runs `sql` without waiting for any lock and commits; "" when it went
    // through.
    QString otroPuesto(const QString &sql)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        QString error;
        {
            Transaction t(c, Transaction::Isolation::ReadCommittedNoWait);
            t.start();
            try {
                Statement st(c, &t);
                st.prepare(sql);
                st.execute();
                t.commit();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                t.rollback();
            }
        }
        c.disconnect();
        return error;
    }

    // The document of kind `t` typed with `lineas` lines, a pause after each; `fin` is the button
    // that closes it. What the pauses met is left in the arguments.
    // `sueltas`: the times the document was let go once its first line was stored (before it, it holds
    // nothing of its own, and a busy machine may let it go between two keys at no cost).
    Visto teclea(const Tipo &t, int lineas, const QString &fin, QStringList &bloqueos, int &sueltas)
    {
        quint64 desde = 0;
        return unDocumento(t.menu, QStringLiteral("AcAlta"), t.ventana, [&](QDialog &d) {
            escribe(d, t.parte, QStringLiteral("1"));
            auto *g = d.findChild<DBGrid *>(t.rejilla);
            ASSERT_NE(g, nullptr);
            Transaction &tx = db().defaultTransaction();
            for (int k = 0; k < lineas; ++k) {
                for (const auto &[campo, texto] : t.linea)
                    escribeEnRejilla(d, t.rejilla, k, campo, texto);
                // Down stores the line and opens the next one.
                QTest::keyClick(g, Qt::Key_Down);
                QApplication::processEvents();
                pausa();
                EXPECT_FALSE(tx.engineReleased()) << "line " << k;
                if (k == 0)
                    desde = DocumentoRetenido::cifras().sueltas;
                // Another document of the same kind, and the party's row, with no wait.
                for (const QString &sql : {t.otroPuesto, QStringLiteral("UPDATE %1 SET CODIGO = CODIGO WHERE CODIGO = "
                                                                         "(SELECT MIN(CODIGO) FROM %1)")
                                                             .arg(t.cabecera)}) {
                    const QString error = otroPuesto(sql);
                    if (!error.isEmpty())
                        bloqueos << error;
                }
            }
            sueltas = int(DocumentoRetenido::cifras().sueltas - desde);
            pulsaEn(d, fin);
        });
    }
};

// Three lines each, a pause after each: no pause lets the document go, nothing another workstation
// writes waits, and OK stores three lines whose total is the header's, as an ordinary transaction
// would have left them.
TEST_F(PedidoRetenido, ANewDocumentKeepsItsTransactionAcrossPausesAndOkStoresItWhole)
{
    for (const Tipo &t : kTipos) {
        SCOPED_TRACE(t.nombre);
        const quint64 retenidas = DocumentoRetenido::cifras().pausasRetenidas;
        const int antes = valor(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM %1").arg(t.cabecera)).toInt();
        QStringList bloqueos;
        int sueltas = -1;
        const Visto v = teclea(t, 3, QStringLiteral("BBTOk"), bloqueos, sueltas);
        sinTextosAjenos(v, t.nombre);
        EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
        EXPECT_EQ(sueltas, 0) << "no pause let the document go";
        EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - retenidas, quint64(3));
        const int codigo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(t.cabecera)).toInt();
        ASSERT_GT(codigo, antes) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.detalle, t.enlace), {codigo}).toInt(), 3);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CANTIDAD) FROM %1 WHERE %2 = ?").arg(t.detalle, t.enlace), {codigo}).toDouble(), 6);
        const double total = valor(QStringLiteral("SELECT SUM(SUBTOTAL) FROM %1 WHERE %2 = ?").arg(t.detalle, t.enlace), {codigo}).toDouble();
        EXPECT_GT(total, 0);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUBTOTAL FROM %1 WHERE CODIGO = ?").arg(t.cabecera), {codigo}).toDouble(), total);
    }
}

// Cancel after two lines and their pauses stores nothing of the document.
TEST_F(PedidoRetenido, CancelAfterPausesStoresNothing)
{
    for (const Tipo &t : kTipos) {
        SCOPED_TRACE(t.nombre);
        const int cabeceras = valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.cabecera)).toInt();
        const int detalles = valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.detalle)).toInt();
        const quint64 retenidas = DocumentoRetenido::cifras().pausasRetenidas;
        // Whatever Cancel asks (leave the changes?) is answered yes.
        usuario().consiente(true);
        QStringList bloqueos;
        int sueltas = -1;
        teclea(t, 2, QStringLiteral("BBTCancelar"), bloqueos, sueltas);
        usuario().consiente(false);
        EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
        EXPECT_EQ(sueltas, 0);
        // Only a pause after the document's own stored lines is kept.
        EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - retenidas, quint64(2)) << "the lines were stored before Cancel";
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.cabecera)).toInt(), cabeceras);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.detalle)).toInt(), detalles);
    }
}

// An order stored before and opened again to change a line: its rows are not new, so the engine
// transaction is let go at the pause as any held document's, and OK stores the change.
TEST_F(PedidoRetenido, AnExistingOrderEditedStillLetsGoAtThePause)
{
    const int pedido = pedidoVenta(1, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("1")}});
    bool suelta = false;
    QString error;
    const Visto v = unDocumento(
        QStringLiteral("AcPedidosVenta"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosPedidoVenta"),
        [&](QDialog &d) {
            escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("TA"), QStringLiteral("3"));
            QTest::keyClick(d.findChild<DBGrid *>(QStringLiteral("DBGDetail")), Qt::Key_Up);
            QApplication::processEvents();
            pausa();
            suelta = db().defaultTransaction().engineReleased();
            error = otroPuesto(QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TAS = TAS WHERE C_PEDIDOVENTA = %1").arg(pedido));
            pulsaEn(d, QStringLiteral("BBTOk"));
        },
        QStringLiteral("CODIGO"), pedido);
    sinTextosAjenos(v, "pedido modificado");
    EXPECT_TRUE(suelta);
    EXPECT_EQ(error, QString());
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(TA) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {pedido}).toDouble(), 3);
}

} // namespace
