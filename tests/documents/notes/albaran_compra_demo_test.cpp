// The purchase delivery note as a user reaches it on the demo: Compras > Albaranes de Compra, "Nuevo"
// or "Modificar", the form inside the list's transaction. A new note is stored at once and Cancel
// takes it back; notes typed one after another in the same window take the number after the last
// one, its date and its series, and print on accept when "&i" has pressed the switch; the lines
// grid offers its "..." buttons; Ctrl+Enter on the supplier's code, name or the total searches the
// supplier; F6, F7 and F9 open their windows; the scale's weight reaches the current line; the list's
// own actions duplicate a note and make a sales note from it.
#include "DocumentosDemo.h"

#include "data/TDM.h"
#include "documents/notes/TFRAdquirir.h"
#include "documents/notes/TFRDatosPedidoAbierto.h"
#include "documents/notes/TGestorBalanza.h"
#include "forms/printing/TServicioImpresion.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TFrArticuloColor.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using qvtest::Visto;

const QString kMenuCompra = QStringLiteral("AcGestionPedidosAbiertos");
const QString kFormaCompra = QStringLiteral("TFRDatosPedidoAbierto");

class AlbaranCompraDemo : public qvtest::DocumentosDemo
{
protected:
    // A committed note of the demo's supplier, with one line of `articulo` when given.
    void nota(int codigo, const char *serie, const QDate &fecha, const char *articulo = nullptr, double precio = 0, double dto = 0)
    {
        ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
                               "VALUES (?, ?, 1, 1, 'EURO', ?)"),
                {codigo, QString::fromLatin1(serie), QDateTime(fecha, QTime(0, 0))});
        if (articulo)
            ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, CANTIDAD, PRECIO, "
                                   "DESCUENTO, C_IVA) VALUES (?, ?, ?, 1, 1, 1, 1, ?, ?, 1)"),
                    {codigo * 10, codigo, QString::fromLatin1(articulo), precio, dto});
    }
    static TFRDatosPedidoAbierto &forma(QDialog &d) { return static_cast<TFRDatosPedidoAbierto &>(d); }
    // The supplier, date and series of the note on screen, typed.
    static void cabecera(QDialog &d, const QDate &fecha, const QString &serie)
    {
        qvtest::escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
        // The date picked from the calendar.
        d.findChild<DBDateEdit *>(QStringLiteral("DBEFecha"))->setDate(fecha);
        eligeEnCombo(d, QStringLiteral("DBLSerie"), serie);
    }
};

// "Nuevo": the note exists at once in the list's transaction (another workstation does not see it);
// Cancel takes it back and gives its number back.
TEST_F(AlbaranCompraDemo, NewNoteIsStoredAtOnceAndCancelTakesItBack)
{
    const int antes = comprometido(QStringLiteral("SELECT GEN_ID(GC_PEDIDO, 0) FROM RDB$DATABASE")).toInt();
    abre(kMenuCompra, QStringLiteral("AcAlta"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("Albarán de Compra")));
        const int codigo = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
        EXPECT_EQ(codigo, antes + 1);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {codigo}).toInt(), 1);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {codigo}).toInt(), 0);
        EXPECT_EQ(f.TablaDatos->state(), DataSetState::Edit);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")).toInt(), 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT GEN_ID(GC_PEDIDO, 0) FROM RDB$DATABASE")).toInt(), antes);
}

// Notes typed one after another from "Nuevo": OK first refuses an incomplete header, then commits
// the note typed as 500 and the window proposes 501 with its date and series; "&i" presses the
// print switch and the accepted note prints on its layout; a number another workstation took
// meanwhile keeps the generator's with a warning; the last note, cancelled, is taken back.
TEST_F(AlbaranCompraDemo, NotesTypedInARowTakeTheNextNumberDateAndSeriesAndPrintOnAccept)
{
    QString pdf;
    auto previa = TServicioImpresion::SalidaImpresora();
    TServicioImpresion::SalidaImpresora() = [&](const report::Document &doc, const QString &, int) {
        pdf = tmp.filePath(QStringLiteral("nota.pdf"));
        report::writePdf(doc, pdf);
    };
    int ultimo = 0;
    abre(kMenuCompra, QStringLiteral("AcAlta"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        EXPECT_FALSE(f.SBAceptarPrint->isHidden());
        EXPECT_FALSE(f.SBAceptarPrint->isChecked());
        qvtest::pulsaEn(d, QStringLiteral("BAceptarPrintTecla"));
        EXPECT_TRUE(f.SBAceptarPrint->isChecked());
        // Without a supplier the header is refused and the window stays.
        usuario().responde(QStringLiteral("El código de proveedor no es correcto"), MsgBox::IdOk);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        EXPECT_TRUE(d.isVisible());
        qvtest::escribe(d, QStringLiteral("DBECodigo"), QStringLiteral("500"));
        cabecera(d, QDate(2026, 11, 5), QStringLiteral("R"));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_FORMAPAGO")).toInt(), 1);
        qvtest::escribe(d, QStringLiteral("DBEPedidoProveedor"), QStringLiteral("ALB-77"));
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = 500")).toInt(), 1);
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), 501);
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("FECHAPEDIDO")).toDate(), QDate(2026, 11, 5));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString(), QStringLiteral("R"));
        EXPECT_TRUE(d.isVisible());
        // The accepted note was printed on the list's layout.
        EXPECT_FALSE(pdf.isEmpty());
        if (!pdf.isEmpty()) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            p.waitForFinished(60000);
            const QString texto = QString::fromUtf8(p.readAllStandardOutput());
            for (const QString &t : {QStringLiteral("R/500"), QStringLiteral("ALB-77"), QStringLiteral("TEXTILES DEL NORTE")})
                EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        }
        // Another workstation takes 502 meanwhile: after 501 the generator's number stays.
        qvtest::escribe(d, QStringLiteral("DBECliente"), QStringLiteral("1"));
        ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (502, 'A', 1)"));
        usuario().responde(QStringLiteral("El siguiente número (502) ya ha sido introducido"), MsgBox::IdOk);
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = 501")).toInt(), 1);
        ultimo = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
        EXPECT_LT(ultimo, 500);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {ultimo}).toInt(), 0);
    TServicioImpresion::SalidaImpresora() = previa;
}

// A printer failure after a note is committed is a warning: the note stays and the next one starts.
TEST_F(AlbaranCompraDemo, APrinterFailureAfterAcceptIsAWarning)
{
    auto previa = TServicioImpresion::SalidaImpresora();
    TServicioImpresion::SalidaImpresora() = [](const report::Document &, const QString &, int) -> void {
        throw std::runtime_error("impresora apagada");
    };
    abre(kMenuCompra, QStringLiteral("AcAlta"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        qvtest::pulsaEn(d, QStringLiteral("BAceptarPrintTecla"));
        cabecera(d, QDate(2026, 11, 6), QStringLiteral("A"));
        const int codigo = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
        usuario().responde(QStringLiteral("impresora apagada"), MsgBox::IdOk);
        usuario().responde(QStringLiteral("no tiene ninguna línea"), MsgBox::IdYes);
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {codigo}).toInt(), 1);
        EXPECT_NE(f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), codigo);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty());
    TServicioImpresion::SalidaImpresora() = previa;
}

// A number another workstation took meanwhile is refused when typed: the proposed number comes back
// and nothing is committed.
TEST_F(AlbaranCompraDemo, NumberTakenMeanwhileIsRefused)
{
    ejecuta(QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR) VALUES (300, 'A', 1)"));
    const Visto v = abre(kMenuCompra, QStringLiteral("AcAlta"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        const int propuesto = f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
        usuario().visto.avisos.clear();
        qvtest::escribe(d, QStringLiteral("DBECodigo"), QStringLiteral("300"));
        EXPECT_EQ(usuario().visto.avisos.size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), propuesto);
        EXPECT_TRUE(f.TablaDatos->isEditing());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")).toInt(), 1);
}

// The lines grid: its columns with captions and the article's sizes, "..." on the article and the
// description, which on the article's column runs F6 (the article list, then sizes by colour); F7 is
// the bar-code window; F9 the article card; Ctrl+Enter on the supplier's code, name or total
// searches the supplier; the total is followed by the currency code.
TEST_F(AlbaranCompraDemo, LinesGridToolsAndTheHeaderKeys)
{
    nota(700, "A", QDate(2026, 11, 1));
    abre(kMenuCompra, QStringLiteral("AcModificacion"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        EXPECT_EQ(f.DBGDetail->editButtonFields(), (QStringList{QStringLiteral("C_ARTICULO"), QStringLiteral("DESCRIPCION")}));
        EXPECT_EQ(titulos(d, QStringLiteral("DBGDetail")).mid(0, 5),
                  (QStringList{QStringLiteral("Ref."), QStringLiteral("Almacén"), QStringLiteral("C.Color"), QStringLiteral("Color"),
                               QStringLiteral("Descripción")}));
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LDivisaTotal"))->text(), QStringLiteral("EURO"));
        EXPECT_EQ(f.LRazonSocial->text(), QStringLiteral("TEXTILES DEL NORTE S.L."));

        // "..." on the article: the list, CAM001, two of M in black.
        f.DBGDetail->setFocus();
        QApplication::processEvents();
        f.SeleccionaColumna(QStringLiteral("C_ARTICULO"));
        EXPECT_TRUE(f.DBGDetail->editButton()->isVisible());
        eligeEnBusqueda(QStringLiteral("CAM001"));
        bool tallas = false;
        usuario().alAbrir(QStringLiteral("TFrArticuloColor"), [&](QDialog &a) {
            tallas = true;
            auto &ac = static_cast<TFrArticuloColor &>(a);
            EXPECT_TRUE(ac.CDSArticuloColor.locate(QStringLiteral("C_COLOR"), 1));
            qvtest::escribeEnRejilla(a, QStringLiteral("DBGArticuloColor"), ac.CDSArticuloColor.currentRow(), QStringLiteral("TB"), QStringLiteral("2"));
            qvtest::pulsaEn(a, QStringLiteral("BOk"));
            return a.result();
        });
        f.DBGDetail->editButton()->click();
        QApplication::processEvents();
        EXPECT_TRUE(tallas);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT SUM(TB) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 700 AND C_ARTICULO = 'CAM001'")).toInt(), 2);
        // The size columns are titled after the line's article.
        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")));
        EXPECT_EQ(titulos(d, QStringLiteral("DBGDetail")).mid(5, 5),
                  (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL"), QStringLiteral("XXL")}));

        // F7: a scan of SUD001, colour 5, size M.
        bool cb = false;
        usuario().alAbrir(QStringLiteral("TFrAltaCB"), [&](QDialog &a) {
            cb = true;
            qvtest::teclea(static_cast<TFrAltaCB &>(a).ECB, QStringLiteral("8412345000171"));
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(d, QStringLiteral("AcAltaCB"));
        EXPECT_TRUE(cb);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT SUM(TB) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 700 AND C_ARTICULO = 'SUD001' "
                                            "AND C_COLOR = 5")).toInt(), 1);

        // F9 on a line with an article: its card.
        EXPECT_TRUE(f.TDetail->locate(QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001")));
        bool ficha = false;
        usuario().alAbrir(QStringLiteral("TFRCDatosArticulo"), [&](QDialog &) {
            ficha = true;
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(d, QStringLiteral("AcVerFichaArticulo"));
        EXPECT_TRUE(ficha);

        // Ctrl+Enter on the code, the name and the total: the supplier search, closed unchosen.
        for (const char *control : {"DBECliente", "LRazonSocial", "DBESubtotal"}) {
            usuario().visto.ventanas.clear();
            eligeEnBusqueda(QVariant());
            QWidget *w = d.findChild<QWidget *>(QLatin1String(control));
            QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_TRUE(usuario().visto.ventanas.contains(QStringLiteral("TTFRBrowseTable"))
                        || usuario().visto.ventanas.contains(QStringLiteral("TTFRBrowseQuery")))
                << control << ": " << qPrintable(usuario().visto.ventanas.join(u','));
            usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
            usuario().quitar(QStringLiteral("TTFRBrowseTable"));
        }
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        return d.result();
    }, 700);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 700")).toInt(), 2);
}

// A weight sent while the line is not being edited puts the line in edit and is kept; with no line,
// a clear message and nothing written. What is refused is told on the form's scale line, never as a
// box: a stream of bad messages is one line.
TEST_F(AlbaranCompraDemo, WeightFromTheScaleEndpointGoesIntoTheCurrentLine)
{
    nota(701, "A", QDate(2026, 11, 1));
    abre(kMenuCompra, QStringLiteral("AcModificacion"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        EXPECT_NE(f.Balanza, nullptr);
        if (!f.Balanza)
            return int(QDialog::Rejected);
        EXPECT_EQ(f.Balanza->NombreCompleto(), TGestorBalanza::NombrePorDefecto());
        // Shift on "Adquirir" opens the exchange paths instead of a weighing.
        TFRAdquirir::FicheroAjustes() = tmp.filePath(QStringLiteral("balanza.ini"));
        bool configura = false;
        usuario().alAbrir(QStringLiteral("TFRAdquirir"), [&](QDialog &a) {
            configura = static_cast<TFRAdquirir &>(a).Configurando;
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(f.BAdquirir, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_TRUE(configura);
        TFRAdquirir::FicheroAjustes().clear();
        auto envia = [&](const QByteArray &m) {
            QLocalSocket s;
            s.connectToServer(f.Balanza->NombreCompleto());
            EXPECT_TRUE(s.waitForConnected(3000));
            s.write(m);
            s.flush();
            s.disconnectFromServer();
            for (int i = 0; i < 50; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        envia("2.5\n");
        EXPECT_TRUE(f.TDetail->isEmpty());
        EXPECT_TRUE(f.LBalanza->text().startsWith(QStringLiteral("No hay ninguna línea"))) << f.LBalanza->text().toStdString();
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("CAL001"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_COLOR"), QStringLiteral("1"));
        f.TDetail->post();
        envia("12.5\n");
        EXPECT_TRUE(f.TDetail->isEditing());
        EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("CANTIDAD")).toDouble(), 12.5);
        EXPECT_TRUE(f.LBalanza->text().isEmpty());
        const auto vistos = usuario().visto.avisos.size();
        for (const QByteArray &malo : {QByteArray("doce\n"), QByteArray("-3\n"), QByteArray("1") + QByteArray(38, '0') + "\n"})
            for (int i = 0; i < 40; ++i)
                envia(malo);
        EXPECT_EQ(usuario().visto.avisos.size(), vistos);
        EXPECT_EQ(f.LBalanza->text().toStdString(),
                  "El peso \"1" + std::string(38, '0') + "\" recibido de la balanza no es válido: debe estar entre 0 y 99999999 "
                  "(120 mensajes rechazados seguidos)");
        EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("CANTIDAD")).toDouble(), 12.5);
        f.TDetail->post();
        EXPECT_DOUBLE_EQ(enPrograma(QStringLiteral("SELECT CANTIDAD FROM TDETALLEPEDIDO WHERE C_PEDIDO = 701")).toDouble(), 12.5);
        return int(QDialog::Rejected);
    }, 701);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// A line typed into a note that already has one, Up to store it: the line shows the amount the
// database computed for it, the footer the note's total and the lines and units counted, with the
// line before it still there; after deleting the first line the footer follows again. Neither
// reads the note's lines again.
TEST_F(AlbaranCompraDemo, ALineStoredShowsItsAmountAndTheNoteTotals)
{
    nota(901, "A", QDate(2026, 11, 1), "CAM001", 10, 0);
    abre(kMenuCompra, QStringLiteral("AcModificacion"), kFormaCompra, [&](QDialog &d) {
        TFRDatosPedidoAbierto &f = forma(d);
        auto *g = d.findChild<DBGrid *>(QStringLiteral("DBGDetail"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return int(QDialog::Rejected);
        auto enBase = [&](const char *sql) { return enPrograma(QString::fromLatin1(sql)).toDouble(); };
        g->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(g, Qt::Key_Down);
        QApplication::processEvents();
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 1, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 1, QStringLiteral("C_COLOR"), QStringLiteral("1"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 1, QStringLiteral("TA"), QStringLiteral("2"));
        qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 1, QStringLiteral("PRECIO"), QStringLiteral("5"));
        // Storing a line, or deleting one, reads no line again: its own comes back with its post.
        int relecturas = 0;
        const DataSet::Event previo = f.TDetail->afterRefresh;
        f.TDetail->afterRefresh = [&](DataSet &) { ++relecturas; };
        QTest::keyClick(g, Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_FALSE(f.TDetail->isEditing());
        EXPECT_EQ(f.TDetail->recordCount(), 2);
        // The stored line as the database computed it.
        f.TDetail->last();
        EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("CANTIDAD")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(),
                         enBase("SELECT SUBTOTAL FROM TDETALLEPEDIDO WHERE C_PEDIDO = 901 AND CANTIDAD = 2"));
        EXPECT_GT(f.TDetail->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(), 0);
        // The footer: the header's total, kept by the database, and the lines counted.
        const double total = enBase("SELECT SUM(SUBTOTAL) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 901");
        EXPECT_DOUBLE_EQ(enBase("SELECT SUBTOTAL FROM TPEDIDO WHERE CODIGO = 901"), total);
        EXPECT_DOUBLE_EQ(f.TablaDatos->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(), total);
        EXPECT_EQ(f.LLineas->text(), QStringLiteral("2"));
        EXPECT_EQ(f.LCantidadTotal->text(), QLocale().toString(3.0, 'f', 2));
        // The first line deleted from the grid: the total and the count follow.
        f.TDetail->first();
        f.TDetail->deleteRecord();
        QApplication::processEvents();
        const double resto = enBase("SELECT SUM(SUBTOTAL) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 901");
        EXPECT_LT(resto, total);
        EXPECT_DOUBLE_EQ(f.TablaDatos->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(), resto);
        EXPECT_EQ(f.LLineas->text(), QStringLiteral("1"));
        EXPECT_EQ(f.LCantidadTotal->text(), QLocale().toString(2.0, 'f', 2));
        EXPECT_EQ(relecturas, 0);
        f.TDetail->afterRefresh = previo;
        return int(QDialog::Rejected);
    }, 901);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// On the replenishment series a line typed takes price and discount of the newest note of another
// day of the supplier with that article (a later one too); a note of the same day never counts; on
// another series the defaults stay.
TEST_F(AlbaranCompraDemo, ReplenishmentNoteTakesTheNewestPriceOfAnotherDay)
{
    config().setSerieReposicion(QStringLiteral("R"));
    nota(801, "A", QDate(2026, 11, 1), "CAM001", 9.5, 5);
    nota(802, "A", QDate(2026, 12, 20), "CAM001", 20, 2);
    nota(803, "R", QDate(2026, 12, 1));
    nota(804, "A", QDate(2026, 12, 1));
    nota(805, "A", QDate(2026, 12, 1), "CAM001", 30, 0);
    for (const auto &[codigo, precio, dto] : {std::tuple{803, 20.0, 2.0}, std::tuple{804, 5.5, 0.0}}) {
        SCOPED_TRACE(codigo);
        abre(kMenuCompra, QStringLiteral("AcModificacion"), kFormaCompra, [&](QDialog &d) {
            TFRDatosPedidoAbierto &f = forma(d);
            qvtest::escribeEnRejilla(d, QStringLiteral("DBGDetail"), 0, QStringLiteral("C_ARTICULO"), QStringLiteral("CAM001"));
            EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("PRECIO")).toDouble(), precio);
            EXPECT_DOUBLE_EQ(f.TDetail->fieldValue(QStringLiteral("DESCUENTO")).toDouble(), dto);
            return int(QDialog::Rejected);
        }, codigo);
    }
}

// The list's own actions: "Duplica Albarán Compra" asks, then the copy is committed with its lines;
// "Genera Albarán de Venta" asks, lets the customer be chosen and makes the sales note.
TEST_F(AlbaranCompraDemo, ListActionsDuplicateTheNoteAndMakeASalesNote)
{
    nota(900, "A", QDate(2026, 11, 1), "CAM001", 5.5);
    const int notas = comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")).toInt();
    usuario().responde(QStringLiteral("duplicado"), MsgBox::IdYes);
    usuario().responde(QStringLiteral("Se ha creado"), MsgBox::IdOk);
    enLista(kMenuCompra, [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 900));
        qvtest::pulsaEn(b, QStringLiteral("Duplica Albarán Compra"));
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")).toInt(), notas + 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = "
                                          "(SELECT MAX(CODIGO) FROM TPEDIDO WHERE CODIGO <> 900)")).toInt(), 1);

    usuario().responde(QStringLiteral("de forma automática"), MsgBox::IdYes);
    usuario().responde(QStringLiteral("Se ha creado"), MsgBox::IdOk);
    enLista(kMenuCompra, [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 900));
        eligeEnBusqueda(2);
        qvtest::pulsaEn(b, QStringLiteral("Genera Albarán de Venta"));
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_CLIENTE = 2 AND C_PROVEEDORALBARAN = 1")).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN "
                                          "WHERE A.C_CLIENTE = 2 AND D.C_ARTICULO = 'CAM001'")).toInt(), 1);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// The article card's "Detalle Compras" opens the chosen note on the line of the article and colour;
// the note's edits are posted at its OK and committed with the card's.
TEST_F(AlbaranCompraDemo, ArticleCardOpensTheNoteOfAPurchaseLine)
{
    nota(710, "A", QDate(2026, 11, 1));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO) "
                           "VALUES (7101, 710, 'CAM001', 2, 1, 1, 5)"));
    ejecuta(QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO) "
                           "VALUES (7102, 710, 'CAM001', 1, 1, 2, 5)"));
    const QString suAlbaran = QStringLiteral("SELECT PEDIDOPROVEEDOR FROM TPEDIDO WHERE CODIGO = 710");
    abre(QStringLiteral("AcArticulos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRCDatosArticulo"), [&](QDialog &d) {
        auto &ficha = static_cast<TFRCDatosArticulo &>(d);
        EXPECT_TRUE(ficha.QResumenStock.locate(QStringLiteral("C_COLOR"), 1));
        usuario().alAbrir(QStringLiteral("TFRConsulta"), [](QDialog &c) {
            c.show();
            return int(QDialog::Accepted);
        });
        bool nota = false;
        usuario().alAbrir(kFormaCompra, [&](QDialog &n) {
            nota = true;
            n.show();
            auto &f = forma(n);
            EXPECT_EQ(f.TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), 710);
            EXPECT_EQ(f.TDetail->fieldValue(QStringLiteral("CODIGO")).toInt(), 7102);
            qvtest::escribe(n, QStringLiteral("DBEPedidoProveedor"), QStringLiteral("SU-12"));
            qvtest::pulsaEn(n, QStringLiteral("BBTOk"));
            return n.result();
        });
        ficha.AccionesMovimientos[0]->trigger();
        EXPECT_TRUE(nota);
        EXPECT_TRUE(comprometido(suAlbaran).toString().isEmpty());
        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
        return d.result();
    }, QStringLiteral("CAM001"));
    EXPECT_EQ(comprometido(suAlbaran).toString(), QStringLiteral("SU-12"));
}

} // namespace
