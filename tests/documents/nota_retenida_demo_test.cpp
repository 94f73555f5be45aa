// A sales note typed in its window while tills sell: a new note keeps its engine transaction across
// the person's pauses and holds no stock row meanwhile (another workstation writes the same row at
// once), OK then moves the stock of every line; an existing note edited lets its engine transaction
// go at each pause, as any held document does. A new purchase note is kept the same way.
#include "SemanaDemo.h"

#include "core/TLocalConfig.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "documents/invoices/TFRDatosFacturaCliente.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QTest>

namespace {

using qvtest::SemanaDemo;
using qvtest::Stock;
using qvtest::Visto;
using qvtest::escribe;
using qvtest::escribeEnRejilla;
using qvtest::pulsaEn;

class NotaRetenida : public SemanaDemo
{
protected:
    // Another workstation's work in one transaction that never waits for a lock, committed; "" when
    // it went through, else what it met.
    QString enOtroPuesto(const std::function<void(Connection &)> &trabajo)
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        QString error;
        {
            Transaction &t = c.defaultTransaction();
            t.setIsolation(Transaction::Isolation::ReadCommittedNoWait);
            t.start();
            try {
                trabajo(c);
                t.commit();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                t.rollback();
            }
        }
        c.disconnect();
        return error;
    }

    // Another workstation writes the stock row of CAM001/1.
    QString otroPuestoEscribeStock()
    {
        return enOtroPuesto([](Connection &c) {
            c.executeSql(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = TA WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1 AND C_ALMACEN = 1"));
        });
    }

    // One unit of CAM001/1 per line typed into the window's grid, Down after each to store it and
    // open the next, then a pause: the window's engine transaction must stay, and another
    // workstation must write the same stock row meanwhile (what it met goes to `bloqueos`).
    // Returns how many times the note was let go once its first line was stored (before it, it
    // holds nothing of its own, and a busy machine may let it go between two keys at no cost).
    // `crecientes`: line k takes k + 1 units, so the lines can be told apart.
    int tecleaLineasConPausas(QDialog &d, const QString &rejilla, int lineas, QStringList &bloqueos, bool crecientes = false)
    {
        auto *g = d.findChild<DBGrid *>(rejilla);
        EXPECT_NE(g, nullptr);
        if (!g)
            return -1;
        quint64 desde = 0;
        Transaction &tx = db().defaultTransaction();
        for (int k = 0; k < lineas; ++k) {
            escribeEnRejilla(d, rejilla, k, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
            escribeEnRejilla(d, rejilla, k, QStringLiteral("C_COLOR"), QStringLiteral("1"));
            escribeEnRejilla(d, rejilla, k, QStringLiteral("TA"), QString::number(crecientes ? k + 1 : 1));
            QTest::keyClick(g, Qt::Key_Down);
            QApplication::processEvents();
            pausa();
            EXPECT_FALSE(tx.engineReleased()) << "line " << k;
            if (k == 0)
                desde = DocumentoRetenido::cifras().sueltas;
            const QString error = otroPuestoEscribeStock();
            if (!error.isEmpty())
                bloqueos << error;
        }
        return int(DocumentoRetenido::cifras().sueltas - desde);
    }

    // Another workstation types a new invoice of `serie` (one line of CAM001/1) and accepts it, its
    // number (in `numero`) taken with the series row locked.
    QString otroPuestoFactura(const QString &serie, int &numero)
    {
        return enOtroPuesto([&](Connection &c) {
            const auto siguiente = [&](const char *procedimiento) {
                Statement st(c, &c.defaultTransaction());
                st.prepare(QStringLiteral("EXECUTE PROCEDURE ") + QLatin1String(procedimiento));
                st.declare(Writes::Nothing);
                st.execute();
                return st.outputRow().value(0).toInt();
            };
            const int factura = siguiente("PC_FACTURASIGUIENTE");
            const int nota = siguiente("PC_ALBARANNEGATIVOSIGUIENTE");
            const int linea = siguiente("PC_DETALLEALBARANSIGUIENTE");
            c.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAFACTURA) "
                                        "VALUES (?, ?, 1, 1, 'EURO', 'TODAY')"),
                         {factura, serie});
            c.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_FACTURA) "
                                        "VALUES (?, ?, 1, 1, 'EURO', 'TODAY', ?)"),
                         {nota, serie, factura});
            c.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                        "VALUES (?, ?, 'CAM001', 1, 1, 1, 5, 1)"),
                         {linea, nota});
            numero = TServicioFactura(c).AceptarFactura(factura, QVariant(), false, nullptr, false);
        });
    }

    // A new invoice for customer 1 from the invoices list's "Nuevo": `lineas` lines of one unit of
    // CAM001/1 at 10, each stored (Up leaves the line) and followed by a pause after which the
    // window's engine transaction must stay and `enPausa` runs (another workstation's work). Then OK
    // or Cancel. `sueltas`: how often the invoice was let go once its first line was stored.
    Visto facturaNuevaConPausas(int lineas, bool acepta, const std::function<void(const QString &serie)> &enPausa, int &sueltas,
                                int &codigo)
    {
        return unDocumento(QStringLiteral("AcFacturas"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosFacturaCliente"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosFacturaCliente &>(d);
            escribe(d, QStringLiteral("DBEParte"), QStringLiteral("1"));
            const QString serie = f.TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString();
            quint64 desde = 0;
            for (int k = 0; k < lineas; ++k) {
                d.findChild<QAction *>(QStringLiteral("AcLineaInsertar"))->trigger();
                const int fila = qMax(0, f.QDtFactura->currentRow());
                for (const auto &[campo, texto] : {std::pair{"C_ARTICULO", "CAM001"}, std::pair{"C_COLOR", "1"}, std::pair{"TA", "1"},
                                                   std::pair{"PRECIO", "10"}})
                    escribeEnRejilla(d, QStringLiteral("DBGDetalles"), fila, QString::fromLatin1(campo), QString::fromLatin1(texto));
                QTest::keyClick(d.findChild<DBGrid *>(QStringLiteral("DBGDetalles")), Qt::Key_Up);
                QApplication::processEvents();
                pausa();
                EXPECT_FALSE(db().defaultTransaction().engineReleased()) << "line " << k;
                if (k == 0)
                    desde = DocumentoRetenido::cifras().sueltas;
                enPausa(serie);
            }
            sueltas = int(DocumentoRetenido::cifras().sueltas - desde);
            codigo = f.CodigoFactura();
            if (acepta) {
                usuario().responde(QStringLiteral("firma TBAI"), MsgBox::IdYes);
                pulsaEn(d, QStringLiteral("BBTOk"));
            } else {
                usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
                pulsaEn(d, QStringLiteral("BBTCancelar"));
            }
        });
    }

    // A new note for customer 1 from the notes list's "Alta", `lineas` lines typed with pauses
    // (tecleaLineasConPausas), then OK. Returns what the user saw.
    Visto notaNuevaConPausas(int lineas, QStringList &bloqueos, int &sueltas)
    {
        return unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"), [&](QDialog &d) {
            escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
            sueltas = tecleaLineasConPausas(d, QStringLiteral("RxDBGrid1"), lineas, bloqueos);
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
    }
};

// Six lines of one unit each, a pause after each: the window's engine transaction stays (no step
// repeats the note), the stock row is free for another workstation at every pause, and OK takes the
// six units out of stock, as the note's lines' triggers would have one by one.
TEST_F(NotaRetenida, ANewNoteKeepsItsTransactionAcrossPausesAndHoldsNoStockRow)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const DocumentoRetenido::Cifras cifras = DocumentoRetenido::cifras();
    const int lineas = 6;
    QStringList bloqueos;
    int sueltas = -1;
    const Visto v = notaNuevaConPausas(lineas, bloqueos, sueltas);
    sinTextosAjenos(v, "albarán");
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    EXPECT_EQ(sueltas, 0) << "no pause let the note go";
    EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - cifras.pausasRetenidas, quint64(lineas));
    const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN")).toInt();
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(TA) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nota}).toDouble(), lineas);
    Stock despues = antes;
    despues.a -= lineas;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// The arrows beside the lines swap the current line with the one above or below: two rows of the new
// note itself, so the note stays kept across the pauses after them (no step repeats it, the stock
// row stays free) and OK stores the lines in their new order and moves the stock once.
TEST_F(NotaRetenida, MovingALineUpOrDownKeepsTheNewNoteAcrossPauses)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const DocumentoRetenido::Cifras cifras = DocumentoRetenido::cifras();
    QStringList bloqueos;
    int sueltas = -1;
    const Visto v = unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
        tecleaLineasConPausas(d, QStringLiteral("RxDBGrid1"), 3, bloqueos, true);
        const quint64 desde = DocumentoRetenido::cifras().sueltas;
        // Escape drops the empty line Down opened; the third line is the current one.
        auto *rejilla = d.findChild<DBGrid *>(QStringLiteral("RxDBGrid1"));
        QTest::keyClick(rejilla, Qt::Key_Escape);
        for (const char *boton : {"SBSubir", "SBBajar"}) {
            SCOPED_TRACE(boton);
            if (QLatin1String(boton) == QLatin1String("SBBajar"))
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(rejilla, Qt::Key_Up);   // to the first line
            pulsaEn(d, QString::fromLatin1(boton));
            pausa();
            EXPECT_FALSE(db().defaultTransaction().engineReleased());
            const QString error = otroPuestoEscribeStock();
            if (!error.isEmpty())
                bloqueos << error;
        }
        sueltas = int(DocumentoRetenido::cifras().sueltas - desde);
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    sinTextosAjenos(v, "albarán");
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    EXPECT_EQ(sueltas, 0) << "no pause after an arrow let the note go";
    EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - cifras.pausasRetenidas, quint64(5));
    const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN")).toInt();
    // The third line went above the second, then the first below it.
    QList<int> orden;
    for (int k = 1; k <= 3; ++k)
        orden << valor(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE C_ALBARAN = ? ORDER BY ORDEN ROWS ? TO ?"), {nota, k, k}).toInt();
    EXPECT_EQ(orden, QList<int>({3, 1, 2}));
    Stock despues = antes;
    despues.a -= 6;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// The workstation warns after each line of the stock it leaves below the recommended one: the
// warning counts the note's own lines without moving the stock, so the note stays kept across its
// pauses and holds no stock row, and each warning shows one unit less.
TEST_F(NotaRetenida, TheStockWarningAfterALineCountsTheNotesLinesAndKeepsItsTransaction)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    config().setAvisarStockNegativo(true);
    otroPuesto()->executeSql(QStringLiteral("UPDATE TARTICULOALMACEN SET TAR = ? WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1 AND C_ALMACEN = 1"),
                             {int(antes.a) + 100});
    const int lineas = 3;
    QStringList bloqueos;
    int sueltas = -1;
    const Visto v = notaNuevaConPausas(lineas, bloqueos, sueltas);
    config().setAvisarStockNegativo(false);
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    EXPECT_EQ(sueltas, 0) << "no pause let the note go";
    for (int k = 1; k <= lineas; ++k)
        EXPECT_TRUE(v.avisos.filter(QStringLiteral("(%1) en la talla TA").arg(int(antes.a) - k)).size() == 1)
            << k << ": " << qPrintable(v.avisos.join(u'\n'));
    Stock despues = antes;
    despues.a -= lineas;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// "Comprobar Stock" and F5 in a new note show the stock its lines leave without moving it: a line
// that takes two units more than there are lists its stock row at -2 among the articles without
// stock, and the F5 window shows -2 in that row; after each, the next pause keeps the engine
// transaction (the note stays left alone) and another workstation writes that stock row at once.
// OK then takes the units out of stock once.
TEST_F(NotaRetenida, StockViewsCountTheNotesLinesAndKeepItsTransaction)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const int unidades = int(antes.a) + 2;
    const DocumentoRetenido::Cifras cifras = DocumentoRetenido::cifras();
    QStringList sinStock, bloqueos;
    QString enVentana;
    const Visto v = unDocumento(QStringLiteral("AcAlbaranes"), QStringLiteral("AcAlta"), QStringLiteral("TFrDatosAlbaranVenta"), [&](QDialog &d) {
        escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
        escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
        escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("C_COLOR"), QStringLiteral("1"));
        escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("TA"), QString::number(unidades));
        // Down stores the line and opens an empty one; Up leaves that and goes back to the line.
        auto *g = d.findChild<DBGrid *>(QStringLiteral("RxDBGrid1"));
        QTest::keyClick(g, Qt::Key_Down);
        QApplication::processEvents();
        QTest::keyClick(g, Qt::Key_Up);
        QApplication::processEvents();
        pausa();
        const quint64 sueltas = DocumentoRetenido::cifras().sueltas;
        // After a view: the cashier stops, the note is kept, another workstation writes its row.
        auto tras = [&](const char *vista) {
            pausa();
            EXPECT_FALSE(db().defaultTransaction().engineReleased()) << vista;
            const QString error = otroPuestoEscribeStock();
            if (!error.isEmpty())
                bloqueos << error;
        };
        usuario().alAbrir(QStringLiteral("TFRConsulta"), [&](QDialog &c) {
            DataSet *ds = static_cast<TFRConsulta &>(c).DSConsulta();
            for (ds->first(); ds && !ds->eof(); ds->next())
                sinStock << QStringLiteral("%1/%2/%3/%4")
                                .arg(ds->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed())
                                .arg(ds->fieldValue(QStringLiteral("C_COLOR")).toInt())
                                .arg(ds->fieldValue(QStringLiteral("C_ALMACEN")).toInt())
                                .arg(ds->fieldValue(QStringLiteral("TA")).toDouble());
            return int(QDialog::Accepted);
        });
        pulsaEn(d, QStringLiteral("BtComprobarStock"));
        usuario().quitar(QStringLiteral("TFRConsulta"));
        tras("Comprobar Stock");
        usuario().alAbrir(QStringLiteral("TFRStocksArticulo"), [&](QDialog &s) {
            auto &w = static_cast<TFRStocksArticulo &>(s);
            s.show();
            QApplication::processEvents();
            if (w.TDtAlmacenesArticulo.locate(QStringLiteral("C_ALMACEN;C_COLOR"), QVariantList{1, 1})) {
                QAbstractItemModel *m = w.RxDBGrid1->model();
                enVentana = m->data(m->index(w.TDtAlmacenesArticulo.currentRow(), w.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"))))
                                .toString();
            }
            return int(QDialog::Rejected);
        });
        QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_F5);
        usuario().quitar(QStringLiteral("TFRStocksArticulo"));
        tras("F5");
        EXPECT_EQ(DocumentoRetenido::cifras().sueltas, sueltas) << "no pause let the note go";
        pulsaEn(d, QStringLiteral("BBTOk"));
    });
    sinTextosAjenos(v, "albarán");
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    const QString fila = QStringLiteral("CAM001/1/1/%1").arg(antes.a - unidades);
    EXPECT_EQ(sinStock, QStringList{fila});
    EXPECT_EQ(enVentana, QString::number(antes.a - unidades));
    EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - cifras.pausasRetenidas, quint64(3));
    Stock despues = antes;
    despues.a -= unidades;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// A new invoice typed with a pause after each line keeps its engine transaction (it carries no
// number until OK, and its hidden note's lines move no stock before it): meanwhile another
// workstation makes and accepts an invoice of the same series and writes the article's stock row,
// never waiting. OK then takes the series' next number after the other one, moves the stock of
// every line and stores the totals of its lines.
TEST_F(NotaRetenida, ANewInvoiceKeepsItsTransactionAcrossPausesAndHoldsNoSeriesOrStockRow)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const DocumentoRetenido::Cifras cifras = DocumentoRetenido::cifras();
    const int lineas = 4;
    QStringList bloqueos;
    QList<int> otras;
    int sueltas = -1, factura = 0;
    const Visto v = facturaNuevaConPausas(
        lineas, true,
        [&](const QString &serie) {
            int numero = 0;
            const QString error = otroPuestoFactura(serie, numero);
            if (error.isEmpty())
                otras << numero;
            else
                bloqueos << error;
            const QString stock = otroPuestoEscribeStock();
            if (!stock.isEmpty())
                bloqueos << stock;
        },
        sueltas, factura);
    sinTextosAjenos(v, "factura");
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    EXPECT_EQ(sueltas, 0) << "no pause let the invoice go";
    EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - cifras.pausasRetenidas, quint64(lineas));
    ASSERT_EQ(otras.size(), lineas);
    const auto deLaFactura = [&](const char *expresion) {
        return valor(QStringLiteral("SELECT %1 FROM TFACTURA F WHERE CODIGO = ?").arg(QLatin1String(expresion)), {factura});
    };
    EXPECT_EQ(deLaFactura("NUMEROFACTURA").toInt(), otras.last() + 1) << qPrintable(v.avisos.join(u'\n'));
    EXPECT_DOUBLE_EQ(deLaFactura("(SELECT SUM(L.SUBTOTAL) FROM TDETALLEALBARAN L JOIN TALBARAN A ON A.CODIGO = L.C_ALBARAN "
                                 "WHERE A.C_FACTURA = F.CODIGO)").toDouble(),
                     10.0 * lineas);
    EXPECT_DOUBLE_EQ(deLaFactura("BASEIMPONIBLE").toDouble(), 10.0 * lineas);
    EXPECT_DOUBLE_EQ(deLaFactura("(SELECT SUM(BASEIMPONIBLE) FROM TFACTURAIVA WHERE C_FACTURA = F.CODIGO)").toDouble(), 10.0 * lineas);
    EXPECT_NEAR(deLaFactura("TOTALFACTURA - BASEIMPONIBLE - TOTALIVA - TOTALRECARGO + TOTALRETENCION").toDouble(), 0, 0.005);
    EXPECT_GT(deLaFactura("TOTALIVA").toDouble(), 0);
    Stock despues = antes;
    despues.a -= lineas + lineas;   // its lines and one unit of each of the other workstation's invoices
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// Cancel after pauses stores nothing: no invoice, no stock moved, and the series and the notes'
// counter are where they were, so the next invoice takes the number this one was shown.
TEST_F(NotaRetenida, ANewInvoiceCancelledAfterPausesStoresNothingAndKeepsNoNumber)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const QString contadores = QStringLiteral("SELECT LIST(SNUMEROFACTURA, ',') || '/' || GEN_ID(GC_ALBARAN, 0) || '/' || "
                                              "(SELECT COUNT(*) FROM TFACTURA) || '/' || (SELECT COUNT(*) FROM TALBARAN) FROM TSERIE");
    const QString inicial = valor(contadores).toString();
    int sueltas = -1, factura = 0;
    const Visto v = facturaNuevaConPausas(3, false, [](const QString &) {}, sueltas, factura);
    sinTextosAjenos(v, "factura cancelada");
    EXPECT_EQ(sueltas, 0);
    EXPECT_GT(factura, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA WHERE CODIGO = ?"), {factura}).toInt(), 0);
    EXPECT_EQ(valor(contadores).toString(), inicial);
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), antes);
}

// A note stored before, opened again and a line's units changed and stored: its engine transaction
// is let go at the pause (its line existed before: its rows are not its own), the stock row is free,
// and OK moves only the change.
TEST_F(NotaRetenida, AnExistingNoteEditedStillLetsGoAtThePause)
{
    const int nota = albaranTecleado(1, QStringLiteral("CAM001"), 1, {{QStringLiteral("TA"), QStringLiteral("1")}});
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    bool suelta = false;
    int guardadas = 0;
    QString error;
    const Visto v = unDocumento(
        QStringLiteral("AcAlbaranes"), QStringLiteral("AcModificacion"), QStringLiteral("TFrDatosAlbaranVenta"),
        [&](QDialog &d) {
            escribeEnRejilla(d, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("TA"), QStringLiteral("3"));
            // Down stores the line (and opens an empty one, which OK leaves out).
            QTest::keyClick(d.findChild<DBGrid *>(QStringLiteral("RxDBGrid1")), Qt::Key_Down);
            QApplication::processEvents();
            pausa();
            suelta = db().defaultTransaction().engineReleased();
            guardadas = DocumentoRetenido::Guardadas(db().defaultTransaction());
            error = otroPuestoEscribeStock();
            pulsaEn(d, QStringLiteral("BBTOk"));
        },
        QStringLiteral("CODIGO"), nota);
    sinTextosAjenos(v, "albarán modificado");
    EXPECT_GE(guardadas, 1) << "the line was stored before the pause";
    EXPECT_TRUE(suelta);
    EXPECT_EQ(error, QString());
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(TA) FROM TDETALLEALBARAN WHERE C_ALBARAN = ?"), {nota}).toDouble(), 3);
    Stock despues = antes;
    despues.a -= 2;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// The purchase twin: six lines typed with pauses keep the engine transaction, the stock row stays
// free for another workstation, and OK adds the six units, as the lines' triggers would have.
TEST_F(NotaRetenida, ANewPurchaseNoteKeepsItsTransactionAcrossPausesAndHoldsNoStockRow)
{
    const Stock antes = stock(QStringLiteral("CAM001"), 1);
    const DocumentoRetenido::Cifras cifras = DocumentoRetenido::cifras();
    const int lineas = 6;
    QStringList bloqueos;
    int sueltas = -1;
    Stock mientras;
    const Visto v = unDocumento(
        QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoAbierto"), [&](QDialog &d) {
            escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
            sueltas = tecleaLineasConPausas(d, QStringLiteral("DBGDetail"), lineas, bloqueos);
            mientras = stock(QStringLiteral("CAM001"), 1);
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
    sinTextosAjenos(v, "albarán de compra");
    EXPECT_TRUE(bloqueos.isEmpty()) << qPrintable(bloqueos.join(u'\n'));
    EXPECT_EQ(sueltas, 0) << "no pause let the note go";
    EXPECT_EQ(mientras, antes) << "other workstations see no stock of the note before OK";
    const int nota = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDO")).toInt();
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(TA) FROM TDETALLEPEDIDO WHERE C_PEDIDO = ?"), {nota}).toDouble(), lineas);
    Stock despues = antes;
    despues.a += lineas;
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), despues);
}

// "Regenerar Stock" in a new purchase note rebuilds the stock from every note's lines, this one's
// included: its lines are counted then, and OK does not add them a second time (the stock after OK
// is what rebuilding it again gives). Cancel in a new note leaves the stock as it was.
TEST_F(NotaRetenida, RegeneratingStockInANewPurchaseNoteCountsItsLinesOnceAndCancelWritesNothing)
{
    auto tecleaLinea = [](QDialog &d) {
        escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
        escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
        escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_COLOR"), QStringLiteral("1"));
        escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("TA"), QStringLiteral("2"));
        QTest::keyClick(d.findChild<DBGrid *>(QStringLiteral("DBGDetail")), Qt::Key_Up);
        QApplication::processEvents();
        pausa();
    };
    const Stock inicial = stock(QStringLiteral("CAM001"), 1);
    const int ultima = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDO")).toInt();
    const Visto cancelada = unDocumento(
        QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoAbierto"), [&](QDialog &d) {
            tecleaLinea(d);
            usuario().responde(QStringLiteral("Se perderán los datos introducidos"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("BBTCancelar"));
        });
    EXPECT_EQ(stock(QStringLiteral("CAM001"), 1), inicial);
    EXPECT_EQ(valor(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDO")).toInt(), ultima) << qPrintable(cancelada.avisos.join(u'\n'));

    const Visto v = unDocumento(
        QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPedidoAbierto"), [&](QDialog &d) {
            tecleaLinea(d);
            usuario().responde(QStringLiteral("muy largo"), MsgBox::IdYes);
            pulsaEn(d, QStringLiteral("AcRegenerarStock"));
            pausa();
            // The rebuild ran in a short transaction of its own: the window holds no stock row, and
            // another workstation writes the article's stock at once.
            EXPECT_EQ(DocumentoRetenido::caidas(), m_caidas);
            EXPECT_EQ(otroPuestoEscribeStock(), QString());
            pulsaEn(d, QStringLiteral("BBTOk"));
        });
    sinTextosAjenos(v, "albarán de compra");
    const Stock tras = stock(QStringLiteral("CAM001"), 1);
    {
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        Transaction t(c);
        t.start();
        Statement st(c, &t);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO (1, 'CAM001', 1)"));
        st.execute();
        t.commit();
        c.disconnect();
    }
    EXPECT_EQ(tras, stock(QStringLiteral("CAM001"), 1)) << qPrintable(v.avisos.join(u'\n'));
}

} // namespace
