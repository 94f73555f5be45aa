// The sales delivery note as a user reaches it on the demo: Ventas > Albaranes, "Nuevo" or
// "Modificar", inside the list's transaction. The header is checked in order on OK (a refusal keeps
// the window open); "Ticket" stores the note before printing it; a replenishment note takes the
// customer's latest earlier price and F8 shows the earlier prices; lines move up and down. The
// window's tools: F7 (bar-code window, or the customer search from the customer's code), the
// article's "...", the season and supplier searches, the warehouse picker, the labels, the sales
// order ("Ver Pedido") and the served quantities ("Consulta Servicio"); names beside the codes; the
// lines of another season painted; the article card's "Detalle Ventas" opens the note on its line;
// the list's "Duplica Albarán".
#include "DocumentosDemo.h"

#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "forms/framework/TFRCustomDatos.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFrAltaCB.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"

#include <QAction>
#include <QBrush>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using qvtest::Visto;

const QString kMenuVenta = QStringLiteral("AcAlbaranes");
const QString kFormaVenta = QStringLiteral("TFrDatosAlbaranVenta");

class AlbaranVentaDemo : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        if (HasFatalFailure())
            return;
        // A sales order of the demo's customer with data, and a note that serves it: two lines of
        // the T-shirt, black and white.
        for (const char *s : {
                 "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA, C_TEMPORADA) "
                 "VALUES (900, 'A', 2, 'EURO', 1, '01/12/2026', 1)",
                 "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TAS, PRECIO, C_IVA, "
                 "DESCRIPCION) VALUES (900, 900, 'CAM001', 1, 1, 3, 2, 2, 11.57, 1, 'CAMISETA BASICA ALGODON')",
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_TEMPORADA, C_PEDIDOVENTA, "
                 "C_AGENTE, C_PROVEEDORALBARAN) VALUES (900, 'A', 2, 1, 'EURO', '02/12/2026', 1, 900, 1, 1)",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION, "
                 "C_DETALLEPEDIDOVENTA) VALUES (9001, 900, 'CAM001', 1, 1, 2, 11.57, 1, 'CAMISETA AZUL', 900)",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9002, 900, 'ZAP001', 2, 1, 1, 49.59, 1, 'ZAPATILLA SUELTA')",
             })
            ejecuta(QString::fromLatin1(s));
    }
    static TFrDatosAlbaranVenta &forma(QDialog &d) { return static_cast<TFrDatosAlbaranVenta &>(d); }
    // Drives note 900 from the list with `m`.
    Visto nota900(const std::function<int(TFrDatosAlbaranVenta &)> &m)
    {
        return abre(kMenuVenta, QStringLiteral("AcModificacion"), kFormaVenta, [&](QDialog &d) { return m(forma(d)); }, 900);
    }
};

// The checks run in order on OK and each refusal names its field; the window stays open with the
// header back in edit and the list's transaction open, and accepts once corrected.
TEST_F(AlbaranVentaDemo, HeaderChecksRunInOrderAndKeepTheFormOpen)
{
    nota900([&](TFrDatosAlbaranVenta &f) {
        EXPECT_TRUE(f.esVentas);
        EXPECT_EQ(f.TablaOrigen, TFrDatosDetalle::Albaran);
        struct Caso {
            const char *edit;   // typed; none: a value that came from elsewhere
            const char *campo;
            const char *malo, *bueno;
            const char *texto;
            bool brezal;
        } casos[] = {
            {"DBEDivisa", "C_DIVISA", "", "EURO", "La Divisa no es correcta", false},
            {"DBEAgente", "C_AGENTE", "", "1", "No se puede crear documentos sin agente", true},
            {"DBECliente", "C_CLIENTE", "99", "2", "El código de cliente no es correcto", false},
            {nullptr, "C_SERIE", "", "A", "La serie es incorrecta", false},
            {nullptr, "C_FORMAPAGO", "77", "1", "La forma de pago no es correcta", false},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.campo);
            config().EscribirRegistro(QStringLiteral("Brezal"), c.brezal ? QStringLiteral("S") : QStringLiteral("N"),
                                      QStringLiteral("CONFIG"));
            auto pon = [&](const char *v) {
                if (c.edit && !*v) {
                    // Emptied: all selected, Delete, and the focus moved on.
                    auto *e = f.findChild<QLineEdit *>(QLatin1String(c.edit));
                    e->setFocus();
                    e->selectAll();
                    QTest::keyClick(e, Qt::Key_Delete);
                    e->clearFocus();
                    QApplication::processEvents();
                } else if (c.edit) {
                    qvtest::escribe(f, QLatin1String(c.edit), QString::fromLatin1(v));
                } else {
                    if (!f.Tabladatos->isEditing())
                        f.Tabladatos->edit();
                    f.Tabladatos->setFieldValue(QLatin1String(c.campo), *v ? QVariant(QString::fromLatin1(v)) : QVariant());
                }
            };
            pon(c.malo);
            usuario().responde(QString::fromUtf8(c.texto), MsgBox::IdOk);
            qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(db().defaultTransaction().inTransaction());
            EXPECT_TRUE(f.Tabladatos->isEditing());
            pon(c.bueno);
        }
        EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
        config().EscribirRegistro(QStringLiteral("Brezal"), QStringLiteral("N"), QStringLiteral("CONFIG"));
        qvtest::escribe(f, QStringLiteral("DBERefPedidoCliente"), QStringLiteral("REF-1"));
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        return f.result();
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT REFPEDIDOCLIENTE FROM TALBARAN WHERE CODIGO = 900")).toString(), QStringLiteral("REF-1"));
}

// "Ticket" stores and commits the note first and prints the shipped sample with the note's own
// customer; a refused check prints nothing and stores nothing.
TEST_F(AlbaranVentaDemo, TicketStoresTheNoteBeforePrintingTheShippedSample)
{
    // The demo's printer is a folder that keeps one file per printout.
    const QDir impresora(QDir(carpetaDemo()).filePath(QStringLiteral("impresora-tickets")));
    auto impresos = [&] { return impresora.entryInfoList({QStringLiteral("*-iAlbaran.txt")}, QDir::Files, QDir::Name); };
    ASSERT_TRUE(impresos().isEmpty());
    nota900([&](TFrDatosAlbaranVenta &f) {
        usuario().responde(QStringLiteral("La serie es incorrecta"), MsgBox::IdOk);
        f.Tabladatos->setFieldValue(QStringLiteral("C_SERIE"), QVariant());
        qvtest::escribe(f, QStringLiteral("DBETransporte"), QStringLiteral("OTRA"));
        qvtest::pulsaEn(f, QStringLiteral("BtTicket"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(impresos().isEmpty());
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT TRANSPORTE FROM TALBARAN WHERE CODIGO = 900")).isNull());
    nota900([&](TFrDatosAlbaranVenta &f) {
        qvtest::escribe(f, QStringLiteral("DBETransporte"), QStringLiteral("AGENCIA"));
        qvtest::escribe(f, QStringLiteral("DBERefPedidoCliente"), QStringLiteral("PED-77"));
        qvtest::pulsaEn(f, QStringLiteral("BtTicket"));
        return f.result();
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TRANSPORTE FROM TALBARAN WHERE CODIGO = 900")).toString(), QStringLiteral("AGENCIA"));
    ASSERT_EQ(impresos().size(), 1) << qPrintable(impresora.path());
    QFile f(impresos().last().absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString salida = QString::fromLatin1(f.readAll());
    for (const char *t : {"A-900", "Su pedido: PED-77", "MARIA GARCIA LOPEZ", "NIF: 12345678Z", "TOTAL ALBAR"})
        EXPECT_TRUE(salida.contains(QLatin1String(t))) << t << "\n" << salida.toStdString();
    EXPECT_FALSE(salida.contains(QStringLiteral("<??#"))) << salida.toStdString();
}

// The replenishment series takes price and discount from the customer's newest note of another day
// (a later one too, never one of the same day); another series keeps the tariff's price. F8 shows
// the same notes, newest first, and the chosen one goes to the line; an unknown article has none.
TEST_F(AlbaranVentaDemo, ReplenishmentSeriesTakesTheNewestPriceOfAnotherDayAndF8ShowsIt)
{
    config().setSerieReposicion(QStringLiteral("R"));
    for (const char *s : {
             "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) VALUES (910, 'R', 2, 1, 'EURO', '11/01/2026')",
             "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, DESCUENTO, C_IVA) "
             "VALUES (9101, 910, 'SUD001', 5, 1, 1, 7, 5, 1)",
             "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) VALUES (911, 'R', 2, 1, 'EURO', '12/20/2026')",
             "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, DESCUENTO, C_IVA) "
             "VALUES (9111, 911, 'SUD001', 5, 1, 1, 9, 0, 1)",
             "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) VALUES (912, 'R', 2, 1, 'EURO', '12/10/2026 17:30')",
             "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, DESCUENTO, C_IVA) "
             "VALUES (9121, 912, 'SUD001', 5, 1, 1, 40, 0, 1)",
             "UPDATE TALBARAN SET FECHAALBARAN = '12/10/2026' WHERE CODIGO = 900"})
        ejecuta(QString::fromLatin1(s));
    // 912 is of the note's own day (stamped with its hour): it never counts.
    for (const auto &[serie, precio, dto] : {std::tuple{"R", 9.0, 0.0}, std::tuple{"A", 28.93, 0.0}}) {
        SCOPED_TRACE(serie);
        nota900([&](TFrDatosAlbaranVenta &f) {
            eligeEnCombo(f, QStringLiteral("DBLSerie"), QLatin1String(serie));
            f.RxDBGrid1->setFocus();
            QApplication::processEvents();
            f.TablaDatosDetalle->append();
            qvtest::escribeEnRejilla(f, QStringLiteral("RxDBGrid1"), f.TablaDatosDetalle->currentRow(), QStringLiteral("C_ARTICULO"),
                          QStringLiteral("SUD001"));
            EXPECT_DOUBLE_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("PRECIO")).toDouble(), precio);
            EXPECT_DOUBLE_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("DESCUENTO")).toDouble(), dto);
            f.TablaDatosDetalle->cancel();
            return int(QDialog::Rejected);
        });
    }
    nota900([&](TFrDatosAlbaranVenta &f) {
        // F8 on the black T-shirt: no earlier note has it; on a sweatshirt line the newest first.
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9002));
        f.TablaDatosDetalle->edit();
        f.TablaDatosDetalle->setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("SUD001"));
        f.TablaDatosDetalle->post();
        usuario().alAbrir(QStringLiteral("TFRConsulta"), [](QDialog &c) {
            c.show();
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("AcUltimosPrecios"));
        // the notes of other days, newest first: the first is the one the series takes
        QStringList notas;
        for (f.QUltimosPrecios->first(); !f.QUltimosPrecios->eof(); f.QUltimosPrecios->next())
            notas << f.QUltimosPrecios->fieldValue(QStringLiteral("CODIGO")).toString();
        EXPECT_EQ(notas, (QStringList{QStringLiteral("911"), QStringLiteral("910")}));
        EXPECT_DOUBLE_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("PRECIO")).toDouble(), 9);
        EXPECT_DOUBLE_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("DESCUENTO")).toDouble(), 0);
        f.TablaDatosDetalle->cancel();
        f.TablaDatosDetalle->append();
        f.TablaDatosDetalle->setFieldValue(QStringLiteral("DESCRIPCION"), QStringLiteral("SIN ARTICULO"));
        usuario().responde(QStringLiteral("No se encuentra el artículo"), MsgBox::IdOk);
        qvtest::pulsaEn(f, QStringLiteral("AcUltimosPrecios"));
        f.TablaDatosDetalle->cancel();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

// F10 "Tarifas" on a line of a customer with tariff 2: the price-list window marks that tariff's
// column pale green, as the user sees it.
TEST_F(AlbaranVentaDemo, TariffsMarkTheCustomersTariffPaleGreen)
{
    ejecuta(QStringLiteral("UPDATE TCLIENTE SET NTARIFA = 2 WHERE CODIGO = 2"));
    dm().TCliente.refresh();
    QColor marcada, otra;
    nota900([&](TFrDatosAlbaranVenta &f) {
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9001));
        usuario().alAbrir(QStringLiteral("TFRTarifas"), [&](QDialog &t) {
            t.show();
            QApplication::processEvents();
            auto *g = t.findChild<DBGrid *>(QStringLiteral("DBGTarifas"));
            EXPECT_NE(g, nullptr);
            if (g && g->model()->rowCount() > 0) {
                const QImage imagen = g->viewport()->grab().toImage();
                const auto fondo = [&](int columna) {
                    const QRect r = g->visualRect(g->model()->index(0, columna));
                    return QColor(imagen.pixel(r.topLeft() + QPoint(2, 2)));
                };
                marcada = fondo(2);
                otra = fondo(1);
            }
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(f, QStringLiteral("AcTarifas"));
        usuario().quitar(QStringLiteral("TFRTarifas"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(marcada, QColor(192, 220, 192)) << qPrintable(marcada.name());
    EXPECT_NE(otra, QColor(192, 220, 192));
}

// "Subir" swaps the codes of the line and the one above; the first line goes no further up.
TEST_F(AlbaranVentaDemo, LinesMoveUpAndDown)
{
    nota900([&](TFrDatosAlbaranVenta &f) {
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9002));
        qvtest::pulsaEn(f, QStringLiteral("SBSubir"));
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT DESCRIPCION FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toString(),
                  QStringLiteral("ZAPATILLA SUELTA"));
        // The lines trade places with their codes: the grid shows it first.
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT FIRST 1 DESCRIPCION FROM TDETALLEALBARAN WHERE C_ALBARAN = 900 ORDER BY ORDEN, CODIGO")).toString(),
                  QStringLiteral("ZAPATILLA SUELTA"));
        f.TablaDatosDetalle->first();
        EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("ZAPATILLA SUELTA"));
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9001));
        qvtest::pulsaEn(f, QStringLiteral("SBSubir"));
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT DESCRIPCION FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toString(),
                  QStringLiteral("ZAPATILLA SUELTA"));
        EXPECT_TRUE(db().defaultTransaction().inTransaction());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT DESCRIPCION FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toString(),
              QStringLiteral("CAMISETA AZUL"));
}

// What the note shows: the names beside agent, supplier, season and customer; the lines' columns
// with captions and the sizes of the line's article; a line of another season painted.
TEST_F(AlbaranVentaDemo, NamesBesideCodesCaptionsAndSeasonColouring)
{
    ejecuta(QStringLiteral("UPDATE TARTICULO SET C_ACABADO = 0 WHERE CODIGO = 'ZAP001'"));
    nota900([&](TFrDatosAlbaranVenta &f) {
        const std::pair<const char *, const char *> nombres[] = {{"LRazonSocial", "MARIA GARCIA LOPEZ"}, {"LAgente", "VENDEDOR TIENDA"},
                                                                  {"LProveedor", "TEXTILES DEL NORTE S.L."}, {"LTemporada", "PRIMAVERA-VERANO"}};
        for (const auto &[nombre, texto] : nombres)
            EXPECT_EQ(f.findChild<QLabel *>(QLatin1String(nombre))->text(), QLatin1String(texto)) << nombre;
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9001));
        EXPECT_EQ(titulos(f, QStringLiteral("RxDBGrid1")),
                  (QStringList{"Referencia", "C. Color", "Color", "Descripción", "S", "M", "L", "XL", "XXL", "--", "--", "--", "--", "--", "--",
                               "Unid.", "Precio", "IVA", "Dto.", "Importe", "Almacén", "Temporada"}));
        DataSetModel &m = *f.RxDBGrid1->dataModel();
        const int columna = m.columnOf(QStringLiteral("DESCRIPCION"));
        auto fondo = [&](int codigo) {
            EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), codigo));
            return m.data(m.index(f.TablaDatosDetalle->currentRow(), columna), Qt::BackgroundRole).value<QBrush>().color();
        };
        EXPECT_EQ(fondo(9002), TFrDatosAlbaranVenta::ColorOtraTemporada);
        EXPECT_NE(fondo(9001), TFrDatosAlbaranVenta::ColorOtraTemporada);
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9002));
        QApplication::processEvents();
        EXPECT_EQ(f.RxDBGrid1->palette().color(QPalette::Active, QPalette::Highlight), TFrDatosAlbaranVenta::ColorOtraTemporadaFoco);
        return int(QDialog::Rejected);
    });
}

// F7 opens the bar-code window over the lines; a scan adds the size and the grid goes to that size's
// cell of the scanned article; from the customer's code F7 searches the customer. The article's
// "..." searches the article into the line; the season's "..." the season.
TEST_F(AlbaranVentaDemo, F7TheArticleAndSeasonSearches)
{
    ejecuta(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION, ACTIVA, VISIBLE) VALUES (2, 'OTONO-INVIERNO', 1, 1)"));
    nota900([&](TFrDatosAlbaranVenta &f) {
        bool cb = false;
        usuario().alAbrir(QStringLiteral("TFrAltaCB"), [&](QDialog &a) {
            cb = true;
            qvtest::teclea(static_cast<TFrAltaCB &>(a).ECB, QStringLiteral("8412345000379"));   // ZAP001, white, 37
            return int(QDialog::Accepted);
        });
        f.RxDBGrid1->setFocus();
        QApplication::processEvents();
        QTest::keyClick(&f, Qt::Key_F7);
        EXPECT_TRUE(cb);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT SUM(TB) FROM TDETALLEALBARAN WHERE C_ALBARAN = 900 AND C_ARTICULO = 'ZAP001' "
                                            "AND C_COLOR = 2")).toInt(), 1);
        // A scan typed into the article's cell: the line takes the code, colour and size, whose cell is selected.
        f.TablaDatosDetalle->append();
        qvtest::escribeEnRejilla(f, QStringLiteral("RxDBGrid1"), f.TablaDatosDetalle->currentRow(), QStringLiteral("C_ARTICULO"),
                      QStringLiteral("3XC3"));
        EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString(), QStringLiteral("PAN001"));
        EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("C_COLOR")).toInt(), 3);
        EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("TC")).toInt(), 1);
        QApplication::processEvents();
        EXPECT_EQ(f.RxDBGrid1->selectedField()->fieldName(), QStringLiteral("TC"));
        EXPECT_EQ(titulos(f, QStringLiteral("RxDBGrid1")).mid(4, 3), (QStringList{"S", "M", "L"}));
        f.TablaDatosDetalle->cancel();

        // F7 from the customer's code: the customer list, where the other customer is chosen.
        usuario().visto.ventanas.clear();
        eligeEnBusqueda(1);
        f.findChild<QWidget *>(QStringLiteral("DBECliente"))->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        EXPECT_EQ(f.Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")).toInt(), 1);
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LRazonSocial"))->text(), QStringLiteral("CLIENTE CONTADO"));

        // The article's "...": the article list, whose choice goes into a new line.
        EXPECT_EQ(f.RxDBGrid1->editButtonFields(), QStringList{QStringLiteral("C_ARTICULO")});
        f.RxDBGrid1->setFocus();
        f.TablaDatosDetalle->append();
        f.RxDBGrid1->setCurrentIndex(f.RxDBGrid1->model()->index(f.TablaDatosDetalle->currentRow(), 0));
        eligeEnBusqueda(QStringLiteral("CAL001"));
        f.RxDBGrid1->editButton()->click();
        EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString(), QStringLiteral("CAL001"));
        f.TablaDatosDetalle->cancel();

        // The season's "...".
        eligeEnBusqueda(2);
        qvtest::pulsaEn(f, QStringLiteral("BtTemporada"));
        EXPECT_EQ(f.Tabladatos->fieldValue(QStringLiteral("C_TEMPORADA")).toInt(), 2);
        EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("LTemporada"))->text(), QStringLiteral("OTONO-INVIERNO"));
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(usuario().pendientes().isEmpty());
}

// The warehouse picker and the labels of the note's lines; the sales order the note serves; the
// served quantities in front of the lines and back.
TEST_F(AlbaranVentaDemo, WarehousePickerLabelsOrderAndServedQuantities)
{
    nota900([&](TFrDatosAlbaranVenta &f) {
        EXPECT_TRUE(f.TablaDatosDetalle->locate(QStringLiteral("CODIGO"), 9001));
        bool almacen = false;
        usuario().alAbrir(QStringLiteral("FRArticulosAlmacen"), [&](QDialog &) {
            almacen = true;
            return int(QDialog::Accepted);
        });
        qvtest::pulsaEn(f, QStringLiteral("BtAlmacen"));
        EXPECT_TRUE(almacen);

        bool etiquetas = false;
        usuario().alAbrir(QStringLiteral("TFRGestionTempEtiquetas"), [&](QDialog &) {
            etiquetas = true;
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(f, QStringLiteral("BtEtiquetas"));
        EXPECT_TRUE(etiquetas);
        // One label row per line and size with a quantity: two of S black, one of 36 white.
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), 2);
        EXPECT_EQ(enPrograma(QStringLiteral("SELECT CANTIDAD FROM TTEMPETIQUETA WHERE C_ARTICULO = 'CAM001'")).toInt(), 2);

        bool pedido = false;
        usuario().alAbrir(QStringLiteral("TFRDatosPedidoVenta"), [&](QDialog &p) {
            pedido = true;
            p.show();
            EXPECT_EQ(static_cast<TFRCustomDatos &>(p).TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), 900);
            EXPECT_TRUE(static_cast<TFRCustomDatos &>(p).Consultando);
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(f, QStringLiteral("BVerPedido"));
        EXPECT_TRUE(pedido);

        qvtest::pulsaEn(f, QStringLiteral("BtConsultaServicio"));
        EXPECT_TRUE(f.DBGConsultaServicio->isVisible());
        EXPECT_FALSE(f.RxDBGrid1->isVisible());
        EXPECT_TRUE(f.QConsultaServicio->locate(QStringLiteral("CODIGO"), 9001));
        EXPECT_EQ(f.QConsultaServicio->fieldValue(QStringLiteral("TA")).toInt(), 2);
        EXPECT_EQ(f.QConsultaServicio->fieldValue(QStringLiteral("PEDIDO_A")).toInt(), 3);
        EXPECT_EQ(f.QConsultaServicio->fieldValue(QStringLiteral("SERVIDO_A")).toInt(), 2);
        const QStringList t = titulos(f, QStringLiteral("DBGConsultaServicio"));
        EXPECT_TRUE(t.contains(QStringLiteral("Ped.")) && t.contains(QStringLiteral("Srv.")) && t.contains(QStringLiteral("S")))
            << qPrintable(t.join(u','));
        qvtest::pulsaEn(f, QStringLiteral("BtConsultaServicio"));
        EXPECT_FALSE(f.DBGConsultaServicio->isVisible());
        EXPECT_TRUE(f.RxDBGrid1->isVisible());
        return int(QDialog::Rejected);
    });
}

// The article card's "Detalle Ventas" opens the chosen note on the line of the article and colour.
TEST_F(AlbaranVentaDemo, ArticleCardOpensTheSalesNoteOnItsLine)
{
    abre(QStringLiteral("AcArticulos"), QStringLiteral("AcModificacion"), QStringLiteral("TFRCDatosArticulo"), [&](QDialog &d) {
        auto &ficha = static_cast<TFRCDatosArticulo &>(d);
        EXPECT_TRUE(ficha.QResumenStock.locate(QStringLiteral("C_COLOR"), 1));
        usuario().alAbrir(QStringLiteral("TFRConsulta"), [](QDialog &c) {
            c.show();
            return int(QDialog::Accepted);
        });
        bool nota = false;
        usuario().alAbrir(kFormaVenta, [&](QDialog &n) {
            nota = true;
            n.show();
            auto &f = forma(n);
            EXPECT_EQ(f.Tabladatos->fieldValue(QStringLiteral("CODIGO")).toInt(), 900);
            EXPECT_EQ(f.TablaDatosDetalle->fieldValue(QStringLiteral("CODIGO")).toInt(), 9001);
            return int(QDialog::Rejected);
        });
        ficha.AccionesMovimientos[1]->trigger();
        EXPECT_TRUE(nota);
        return int(QDialog::Rejected);
    }, QStringLiteral("CAM001"));
}

// "Duplica Albarán" asks, then the copy is committed with the note's lines, dated today.
TEST_F(AlbaranVentaDemo, ListDuplicatesTheNote)
{
    const int antes = comprometido(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt();
    usuario().responde(QStringLiteral("duplicado"), MsgBox::IdYes);
    usuario().responde(QStringLiteral("Se ha creado"), MsgBox::IdOk);
    enLista(kMenuVenta, [&](TTFRBrowse &b) {
        ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), 900));
        qvtest::pulsaEn(b, QStringLiteral("Duplica Albarán"));
    });
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TALBARAN")).toInt(), antes + 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = "
                                          "(SELECT MAX(CODIGO) FROM TALBARAN WHERE CODIGO <> 900)")).toInt(), 2);
    EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
}

} // namespace
