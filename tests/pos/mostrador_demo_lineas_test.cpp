// The ticket's lines on the demo, typed by a cashier: cells, the article search, the size-by-colour
// grid and the warehouse a line takes.
#include "mostrador_demo.h"

namespace {

// What a cashier types into the lines: each key does what it says or tells why not. Steps in one
// ticket window, each typed where the cursor stands, as a keyboard types.
TEST_F(MostradorDemo, TypingAtTheTill)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    struct Paso {
        const char *nombre;
        QString columna;        // clicked first ("" where the cursor stands)
        QString teclas;
        QStringList lineas;     // "ARTICULO/color" of each line
        QString tallaTA;        // the first size column's title after the keys
        QString aviso;          // a message the keys bring ("" none)
    } pasos[] = {
        {"article code into the empty lines", {}, QStringLiteral("CAM001"), {QStringLiteral("CAM001/")}, QStringLiteral("S"), {}},
        {"a colour by its code (Enter moved to the colour)", {}, QStringLiteral("3"), {QStringLiteral("CAM001/3")},
         QStringLiteral("S"), {}},
        {"a colour that does not exist", QStringLiteral("color"), QStringLiteral("9"), {QStringLiteral("CAM001/3")},
         QStringLiteral("S"), QStringLiteral("No existe el color \"9\"")},
        {"a one-size article scanned: the typed line kept, the new line showing no sizes", {}, QStringLiteral("*8412345000560"),
         {QStringLiteral("CAM001/3"), QStringLiteral("CAL001/1"), QStringLiteral("/")}, QStringLiteral("Talla A"), {}},
        {"a code typed right after the scan: its first Enter is taken", {}, QStringLiteral("SUD001"),
         {QStringLiteral("CAM001/3"), QStringLiteral("CAL001/1"), QStringLiteral("SUD001/")}, QStringLiteral("S"), {}},
    };
    enMostrador([&](QDialog &tpv) {
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.show();
            QApplication::processEvents();
            DataSet &l = *f.tabladatosdetalle;
            for (const Paso &p : pasos) {
                SCOPED_TRACE(p.nombre);
                usuario().visto = {};
                if (!p.columna.isEmpty()) {
                    const int c = f.RxDBGrid1->dataModel()->columnOf(p.columna);
                    f.RxDBGrid1->setFocus();
                    f.RxDBGrid1->setCurrentIndex(f.RxDBGrid1->model()->index(l.currentRow(), c));
                }
                // Each key to the window's own focus, as the keyboard sends it.
                const auto foco = [&d] { return d.focusWidget() ? d.focusWidget() : &d; };
                for (QChar c : p.teclas)
                    QTest::keyClick(foco(), c.toLatin1());
                QTest::keyClick(foco(), Qt::Key_Return);
                const auto lineasVistas = [&] {
                    QStringList lineas;
                    for (int i = 0; i < l.rowCount(); ++i)
                        l.withRow(i, [&] {
                            lineas << l[QStringLiteral("C_ARTICULO")].asString().trimmed() + u'/' + l[QStringLiteral("C_COLOR")].asString();
                        });
                    return lineas;
                };
                const auto tallaVista = [&] {
                    const int ta = f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"));
                    return f.RxDBGrid1->dataModel()->headerData(ta, Qt::Horizontal).toString().trimmed();
                };
                // What the Enter set going (a line's article looked up once the key is handled) has
                // shown what the step expects, or the checks below tell what it showed instead.
                QApplication::processEvents();
                QTest::qWaitFor(
                    [&] {
                        return lineasVistas() == p.lineas && tallaVista() == p.tallaTA
                               && (p.aviso.isEmpty() || !usuario().visto.avisos.filter(p.aviso).isEmpty());
                    },
                    30000);
                EXPECT_EQ(lineasVistas(), p.lineas);
                EXPECT_EQ(tallaVista(), p.tallaTA);
                if (p.aviso.isEmpty())
                    EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
                else
                    EXPECT_FALSE(usuario().visto.avisos.filter(p.aviso).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
            }
            d.reject();
            return d.result();
        });
        qvtest::abreCajaEn(tpv);
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
    });
}

// The lines by keyboard: a line still being typed is charged by F10 (its size typed, Enter not
// pressed); Down on the last line starts the next one at its article cell; the article cell's
// "..." button is the article search.
TEST_F(MostradorDemo, TheLinesByKeyboard)
{
    enMostrador([&](QDialog &tpv) {
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        cobraCon("AcTicketContado1");
        int codigo = 0;
        QString columnaTrasAbajo, textoCB;
        bool busqueda = false;
        enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
            codigo = f.Venta().Codigo();
            // A scanned line, then Down on it (the last line): the new line at its first cell.
            qvtest::escanea(&f, kCamisetaM);
            // F7's bar-code edit takes "." as the decimal comma, as every edit does.
            usuario().alAbrir(QStringLiteral("TFrAltaCB"), [&](QDialog &a) {
                a.show();
                QApplication::processEvents();
                auto *ecb = qvtest::hijo<QLineEdit>(a, QStringLiteral("ECB"));
                ecb->setFocus();
                for (char c : {'*', '1', '.', '5'})
                    QTest::keyClick(ecb, c);
                textoCB = ecb->text();
                return int(QDialog::Rejected);
            });
            f.AcAltaCB->trigger();
            usuario().quitar(QStringLiteral("TFrAltaCB"));
            if (f.tabladatosdetalle->isEditing())
                f.tabladatosdetalle->cancel();
            f.RxDBGrid1->setFocus();
            f.RxDBGrid1->setCurrentIndex(f.RxDBGrid1->model()->index(0, f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TB"))));
            QTest::keyClick(f.focusWidget(), Qt::Key_Down);
            QApplication::processEvents();
            if (const Field *c = f.RxDBGrid1->selectedField())
                columnaTrasAbajo = c->fieldName();
            // The "..." button of the article cell opens the article search.
            usuario().visto = {};
            if (QToolButton *b = f.RxDBGrid1->editButton(); b && b->isVisible())
                b->click();
            busqueda = !usuario().visto.ventanas.isEmpty();
            QApplication::processEvents();
            // A second line typed and its size given, Enter not pressed: F10 charges it.
            const auto foco = [&f] { return f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(f.RxDBGrid1); };
            const auto celda = [&f](const char *campo) {
                f.RxDBGrid1->setFocus();
                f.RxDBGrid1->setCurrentIndex(f.RxDBGrid1->model()->index(std::max(0, f.tabladatosdetalle->currentRow()),
                                                                         f.RxDBGrid1->dataModel()->columnOf(QString::fromLatin1(campo))));
            };
            celda("C_ARTICULO");
            for (char c : {'c', 'a', 'm', '0', '0', '1'})
                QTest::keyClick(foco(), c);
            QTest::keyClick(foco(), Qt::Key_Return);
            QApplication::processEvents();
            celda("TA");
            QTest::keyClick(foco(), '2');
            EXPECT_TRUE(f.AcCobrar->isEnabled());
            usuario().visto = {};
            f.AcCobrar->trigger();
            QApplication::processEvents();
            EXPECT_TRUE(usuario().visto.ventanas.contains(QStringLiteral("TFrCobrarTicket")))
                << qPrintable(usuario().visto.ventanas.join(u' ') + u'\n' + usuario().visto.avisos.join(u'\n'));
        });
        EXPECT_EQ(columnaTrasAbajo, QStringLiteral("C_ARTICULO"));
        EXPECT_EQ(textoCB, QStringLiteral("*1,5"));
        EXPECT_TRUE(busqueda);
        ASSERT_GT(codigo, 0);
        EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUMACANTIDAD FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 3);
    });
}

// "Borrar" on a ticket with its TicketBAI record in the tickets list is refused at once, saying
// why, before any question; the ticket stays.
TEST_F(MostradorDemo, ASignedTicketIsRefusedBeforeAnyQuestionOnDelete)
{
    enMostrador([&](QDialog &tpv) {
        const int codigo = vende(tpv, {kCamisetaM});
        ASSERT_GT(codigo, 0);
        usuario().visto = {};
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [&](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(b.DatasetDatos() && b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo));
            qvtest::pulsaEn(d, QStringLiteral("AcBorrar"));
            d.hide();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcHistTickets"));
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
        const QStringList &avisos = usuario().visto.avisos;
        ASSERT_EQ(avisos.size(), 1) << qPrintable(avisos.join(u'\n'));
        EXPECT_TRUE(avisos.first().contains(QStringLiteral("No se puede borrar"))) << qPrintable(avisos.first());
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ?"), {codigo}), 1);
    });
}

// The article search of the ticket window ("Buscar (F3)", "F6 - Artículo") by keys alone: what is
// typed filters the list, the arrows walk it from the filter, Enter picks and Escape closes.
TEST_F(MostradorDemo, TheArticleSearchWorksByKeysAlone)
{
    const struct {
        const char *nombre;
        Qt::Key tecla;              // F3 or F6 in the ticket window
        QList<QVariant> teclas;     // into the search: a text or a key
        QString articulo;           // the line's article ("" none)
    } casos[] = {
        {"typed, Enter filters, Enter picks", Qt::Key_F3, {QStringLiteral("sud"), int(Qt::Key_Return), int(Qt::Key_Return)}, QStringLiteral("SUD001")},
        {"the arrows from the filter (its first row, then the second), Enter picks", Qt::Key_F3,
         {int(Qt::Key_Down), int(Qt::Key_Down), int(Qt::Key_Return)}, QStringLiteral("CAM001")},
        {"Escape closes", Qt::Key_F3, {QStringLiteral("pan"), int(Qt::Key_Escape)}, QString()},
        {"F6: typed, Enter, Enter opens the sizes of the article picked", Qt::Key_F6,
         {QStringLiteral("sud"), int(Qt::Key_Return), int(Qt::Key_Return)}, QString()},
    };
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            bool buscada = false;
            QString enTallas;
            const auto porTeclas = [&](QDialog &d) {
                buscada = true;
                d.show();
                QApplication::processEvents();
                for (const QVariant &t : c.teclas) {
                    QWidget *foco = d.focusWidget() ? d.focusWidget() : &d;
                    if (t.typeId() == QMetaType::QString)
                        QTest::keyClicks(foco, t.toString());
                    else
                        QTest::keyClick(foco, Qt::Key(t.toInt()));
                    QApplication::processEvents();
                    if (!d.isVisible())
                        break;
                }
                return d.result();
            };
            usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), porTeclas);
            usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), porTeclas);
            usuario().alAbrir(QStringLiteral("TFrArticuloColor"), [&](QDialog &) {
                // The sizes window opens on the article the search left current.
                enTallas = dm().TArticulo[QStringLiteral("CODIGO")].asString();
                return int(QDialog::Rejected);
            });
            enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
                usuario().visto = {};
                const int codigo = f.Venta().Codigo();
                f.RxDBGrid1->setFocus();
                QTest::keyClick(f.focusWidget(), c.tecla);
                QApplication::processEvents();
                f.Venta().GrabarLineaPendiente();
                const QString lineas = dm().connection()
                                           .selectValue(QStringLiteral("SELECT LIST(TRIM(C_ARTICULO), ' ') FROM TDETALLETICKET WHERE C_TICKET = ?"),
                                                        {codigo})
                                           .toString();
                EXPECT_EQ(lineas, c.articulo);
                EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
            });
            usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
            usuario().quitar(QStringLiteral("TTFRBrowseTable"));
            usuario().quitar(QStringLiteral("TFrArticuloColor"));
            EXPECT_TRUE(buscada);
            EXPECT_EQ(enTallas, c.tecla == Qt::Key_F6 ? QStringLiteral("SUD001") : QString());
        }
    });
}

TEST_F(MostradorDemo, ALetterInASizeCellIsRefusedWhereTypedSayingWhy)
{
    letraEnTalla(QStringLiteral("'%1' no es una cifra: en esta columna solo se escriben números"));
}

// A sale of an article that names no warehouse takes the workstation's, and with none set ("0" or
// empty) the shop's first one: the line typed (code, colour, size) is stored with it and that
// warehouse's stock goes down. (A scan is the bar-code entry's, which writes warehouse 1.)
TEST_F(MostradorDemo, ASaleWhoseArticleNamesNoWarehouseTakesTheWorkstationsOrTheShopsFirst)
{
    {
        const auto otra = otroPuesto();
        Transaction tx(*otra);
        tx.start();
        otra->executeSql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (5, 'TIENDA')"));
        otra->executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('CAM001', 5, 1)"));
        otra->executeSql(QStringLiteral("UPDATE TARTICULO SET C_ALMACENDEFECTO = NULL WHERE CODIGO = 'CAM001'"));
        tx.commit();
    }
    // The till's article list is read again, as after an article edited at another workstation.
    if (dm().TArticulo.active())
        dm().TArticulo.refresh();
    const auto stock = [&](int almacen) {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(COALESCE(TA, 0)), 0) FROM TARTICULOALMACEN "
                                           "WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = ? AND C_COLOR = 1"),
                            {almacen})
            .toDouble();
    };
    const struct {
        const char *ajuste;
        int almacen;
    } casos[] = {{"0", 1}, {"", 1}, {"5", 5}};
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.ajuste);
            config().EscribirRegistro(QStringLiteral("AlmacenDefecto"), QString::fromLatin1(c.ajuste), QStringLiteral("CONFIG"));
            const double antes = stock(c.almacen);
            cobraCon("AcTicketContado1");
            int codigo = 0;
            enTicket(tpv, [&](TFRDatosTicket &f) {
                codigo = f.Venta().Codigo();
                enCelda(f, "C_ARTICULO", QStringLiteral("CAM001"));
                QApplication::processEvents();
                // Enter moved on to the colour: its code typed where the cursor stands.
                QTest::keyClick(f.focusWidget(), '1');
                QTest::keyClick(f.focusWidget(), Qt::Key_Return);
                QApplication::processEvents();
                enCelda(f, "TA", QStringLiteral("2"));
                QApplication::processEvents();
                qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            });
            usuario().quitar(QStringLiteral("TFrCobrarTicket"));
            ASSERT_GT(codigo, 0);
            EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
            EXPECT_EQ(entero(QStringLiteral("SELECT C_ALMACEN FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}), c.almacen);
            EXPECT_DOUBLE_EQ(stock(c.almacen), antes - 2);
        }
    });
}

// "F6 - Artículo" at the till: in "Artículo colores" the quantities are typed size after size, each
// followed by Enter, and every one reaches the ticket's line.
TEST_F(MostradorDemo, TheSizeByColourGridTakesEveryQuantityTyped)
{
    enMostrador([&](QDialog &tpv) {
        const auto elige = [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            auto *b = qobject_cast<TTFRBrowse *>(&d);
            EXPECT_TRUE(b && b->DatasetDatos() && b->DatasetDatos()->locate(QStringLiteral("CODIGO"), QStringLiteral("CAM001")));
            if (b)
                b->BBTOk->click();
            return d.result();
        };
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), elige);
        usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), elige);
        bool tallas = false;
        QString linea;
        int primerColor = -1, otroColor = -1;
        double otraLinea = -1;
        usuario().alAbrir(QStringLiteral("TFrArticuloColor"), [&](QDialog &a) {
            tallas = true;
            auto &ac = static_cast<TFrArticuloColor &>(a);
            a.show();
            QApplication::processEvents();
            // Typed from where the window opens: the first size of the first colour.
            ac.CDSArticuloColor.first();
            primerColor = ac.CDSArticuloColor.fieldValue(QStringLiteral("C_COLOR")).toInt();
            for (const char *t : {"1", "2", "3"}) {
                QTest::keyClicks(a.focusWidget(), QString::fromLatin1(t));
                QTest::keyClick(a.focusWidget(), Qt::Key_Return);
                QApplication::processEvents();
            }
            // A digit typed on a colour's code, clicked there, is that colour's first size: it never
            // jumps to the colour whose code starts with it.
            DBGrid *g = ac.DBGArticuloColor;
            EXPECT_GT(g->model()->rowCount(), 1) << "the demo's T-shirt comes in several colours";
            if (g->model()->rowCount() > 1) {
                const QModelIndex codigo = g->model()->index(1, g->dataModel()->columnOf(QStringLiteral("C_COLOR")));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(codigo).center());
                QApplication::processEvents();
                otroColor = g->model()->index(1, 0).data().toInt();
                QTest::keyClicks(a.focusWidget(), QStringLiteral("4"));
                QTest::keyClick(a.focusWidget(), Qt::Key_Return);
                QApplication::processEvents();
            }
            qvtest::pulsaEn(a, QStringLiteral("BOk"));
            return a.result();
        });
        int codigo = 0;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            codigo = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcArticulo"));
            DataSet &l = *f.tabladatosdetalle;
            for (l.first(); !l.eof(); l.next())
                if (l.fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed() == QLatin1String("CAM001")
                    && l.fieldValue(QStringLiteral("C_COLOR")).toInt() == otroColor)
                    otraLinea = l.fieldValue(QStringLiteral("TA")).toDouble();
                else if (l.fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed() == QLatin1String("CAM001"))
                    linea = QStringLiteral("%1: %2 %3 %4 %5")
                                .arg(l.fieldValue(QStringLiteral("C_COLOR")).toInt() == primerColor ? "primer color" : "otro color")
                                .arg(l.fieldValue(QStringLiteral("TA")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TB")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TC")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TD")).toDouble());
        });
        for (const char *v : {"TFrArticuloColor", "TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().quitar(QString::fromLatin1(v));
        EXPECT_TRUE(tallas);
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(linea, QStringLiteral("primer color: 1 2 3 0"));
        EXPECT_DOUBLE_EQ(otraLinea, 4);
    });
}

// An article picked with "Buscar (F3)" is sold by size as a typed code is: the size columns take the
// article's sizes, the cursor stands on its first size, and the quantity typed there is stored in it.
TEST_F(MostradorDemo, AnArticlePickedWithF3IsSoldInItsFirstSize)
{
    enMostrador([&](QDialog &tpv) {
        const auto elige = [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            auto *b = qobject_cast<TTFRBrowse *>(&d);
            EXPECT_TRUE(b && b->DatasetDatos() && b->DatasetDatos()->locate(QStringLiteral("CODIGO"), QStringLiteral("CAM001")));
            if (b)
                b->BBTOk->click();
            return d.result();
        };
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), elige);
        usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), elige);
        cobraCon("AcTicketContado1");
        const QStringList tallas = TTallas::NombresTallas(dm().Tallas.NombreTallas(QStringLiteral("CAM001")));
        ASSERT_FALSE(tallas.isEmpty());
        int codigo = 0;
        QString titulo, columna;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            codigo = f.Venta().Codigo();
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f), Qt::Key_F3);
            QApplication::processEvents();
            const int ta = f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"));
            titulo = f.RxDBGrid1->model()->headerData(ta, Qt::Horizontal).toString();
            if (const Field *c = f.RxDBGrid1->selectedField())
                columna = c->fieldName();
            QTest::keyClick(f.focusWidget(), '2');
            QTest::keyClick(f.focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
        usuario().quitar(QStringLiteral("TTFRBrowseTable"));
        EXPECT_EQ(titulo, tallas.first());
        EXPECT_EQ(columna, QStringLiteral("TA"));
        ASSERT_GT(codigo, 0);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(TA) FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO = 'CAM001'"),
                                      {codigo})
                             .toDouble(),
                         2);
        EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
    });
}

} // namespace
