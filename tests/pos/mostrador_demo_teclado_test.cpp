// The till's keys on the demo: what a closed desk refuses, typed and scanned codes, the key of every
// button, and Escape on a ticket with work typed.
#include "mostrador_demo.h"

#include "platform/ui/DBLookupCombo.h"

namespace {

// On the demo's closed desk the ticket actions are off; "F9-Abrir Caja" opens the desk, and then
// "F10-Tickets" sells.
TEST_F(MostradorDemo, OnAClosedDeskTheTicketKeysWaitForTheDeskToOpen)
{
    int codigo = 0;
    const Visto v = enMostrador([&](QDialog &tpv) {
        auto *nuevo = tpv.findChild<QAction *>(QStringLiteral("AcNuevoTicket"));
        auto *cambio = tpv.findChild<QAction *>(QStringLiteral("AcCambioTallaColor"));
        auto *caja = tpv.findChild<QAction *>(QStringLiteral("AcAbrirCerrarCaja"));
        ASSERT_TRUE(nuevo && cambio && caja);
        EXPECT_FALSE(nuevo->isEnabled());
        EXPECT_FALSE(cambio->isEnabled());
        EXPECT_EQ(caja->text(), QStringLiteral("F9-Abrir Caja"));
        codigo = vende(tpv, {kCamisetaM});
        EXPECT_EQ(caja->text(), QStringLiteral("F9-Cerrar Caja"));
    });
    EXPECT_TRUE(v.ventanas.contains(QStringLiteral("TFRAbrirCierre"))) << qPrintable(v.ventanas.join(u' '));
    ASSERT_GT(codigo, 0);
    EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
}

// Codes as a cashier types them: in lower case into the article cell, thirteen digits typed by
// hand into that cell (looked up there, as any code), or into the window outside the lines (no
// scan: nothing happens), and a scanner's burst with its prefix.
TEST_F(MostradorDemo, TypedCodesAreUpperCasedAndOnlyAScannerScans)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enum Donde { Celda, Ventana, Escaner };
    const struct {
        const char *nombre;
        Donde donde;
        QString teclas;
        QStringList lineas;   // "ARTICULO/color/units" of each stored line
    } casos[] = {
        {"article code in lower case", Celda, QStringLiteral("cam001"), {QStringLiteral("CAM001//0")}},
        {"article code with mixed case", Celda, QStringLiteral("Cam001"), {QStringLiteral("CAM001//0")}},
        {"thirteen digits typed into the article cell", Celda, kCamisetaM, {QStringLiteral("CAM001/1/1")}},
        {"thirteen digits typed outside the lines", Ventana, kCamisetaM, {}},
        {"a scanner's prefix and code", Escaner, kCamisetaM, {QStringLiteral("CAM001/1/1")}},
    };
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
                usuario().visto = {};
                const int codigo = f.Venta().Codigo();
                if (c.donde == Celda)
                    enCelda(f, "C_ARTICULO", c.teclas);
                else if (c.donde == Ventana)
                    qvtest::teclea(&f, c.teclas);
                else
                    qvtest::escanea(&f, c.teclas);
                QApplication::processEvents();
                f.Venta().GrabarLineaPendiente();
                // The window's own transaction sees its lines.
                const QString texto = dm().connection()
                                          .selectValue(QStringLiteral("SELECT LIST(TRIM(C_ARTICULO) || '/' || COALESCE(CAST(C_COLOR AS VARCHAR(10)), '') "
                                                                      "|| '/' || CAST(CANTIDAD AS INTEGER), ' ') FROM TDETALLETICKET WHERE C_TICKET = ?"),
                                                       {codigo})
                                          .toString();
                const QStringList lineas = texto.split(u' ', Qt::SkipEmptyParts);
                EXPECT_EQ(lineas, c.lineas);
                EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
            });
        }
    });
}

// A scanner faster than the till: the next code's keys come while the line of the one before is
// being stored (the event loop runs during that work). They wait for it, then make their own line:
// none is lost, none lands in the line being stored.
TEST_F(MostradorDemo, KeysTypedWhileAScannedLineIsStoredFollowIt)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
            usuario().visto = {};
            const int codigo = f.Venta().Codigo();
            bool tecleado = false;
            // The first change of the lines while the first scan is taken: the second burst arrives.
            auto c = std::make_shared<QMetaObject::Connection>();
            *c = QObject::connect(&dm().TDtTicket, &DataSet::dataChanged, &f, [&, c] {
                QObject::disconnect(*c);
                tecleado = true;
                qvtest::escanea(&f, kCamisetaL);
            });
            qvtest::escanea(&f, kCamisetaM);
            QObject::disconnect(*c);
            EXPECT_TRUE(tecleado);
            f.Venta().GrabarLineaPendiente();
            const QString texto = dm().connection()
                                      .selectValue(QStringLiteral("SELECT LIST(TRIM(C_ARTICULO) || ' ' || CAST(TB AS INTEGER) || ' ' "
                                                                  "|| CAST(TC AS INTEGER), ',') FROM (SELECT * FROM TDETALLETICKET "
                                                                  "WHERE C_TICKET = ? ORDER BY CODIGO)"),
                                                   {codigo})
                                      .toString();
            // Both sizes on the T-shirt's line, as two scans one after the other leave them.
            EXPECT_EQ(texto.toStdString(), "CAM001 1 1");
            EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
        });
    });
}

// The focus left on a button of the ticket window (Tab or a click took it there): a scanner's burst
// still makes its line, the grid taking the focus at its first character; Enter on a focused button
// still presses it.
TEST_F(MostradorDemo, AScanWhileAButtonHasTheFocusLandsInTheLines)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
            usuario().visto = {};
            const int codigo = f.Venta().Codigo();
            auto *rejilla = qvtest::hijo<DBGrid>(f, QStringLiteral("RxDBGrid1"));
            auto cantidad = [&] {
                return dm().connection()
                    .selectValue(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo})
                    .toInt();
            };
            int esperada = 0;
            // Every button a person can Tab to, each in turn holding the focus when the burst comes.
            QList<QAbstractButton *> botones;
            for (QAbstractButton *b : f.findChildren<QAbstractButton *>())
                if (b->isVisible() && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus) && !b->isCheckable())
                    botones << b;
            ASSERT_FALSE(botones.isEmpty());
            for (QAbstractButton *b : std::as_const(botones)) {
                SCOPED_TRACE(b->objectName().toStdString());
                b->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), b);
                qvtest::escanea(&f, kCamisetaM);
                f.Venta().GrabarLineaPendiente();
                EXPECT_EQ(cantidad(), ++esperada);
                EXPECT_TRUE(QApplication::focusWidget() == rejilla || rejilla->isAncestorOf(QApplication::focusWidget()));
            }
            const QString tallas = dm().connection()
                                       .selectValue(QStringLiteral("SELECT LIST(TRIM(C_ARTICULO) || ' ' || CAST(TB AS INTEGER), ',') "
                                                                   "FROM TDETALLETICKET WHERE C_TICKET = ? AND C_ARTICULO IS NOT NULL"),
                                                    {codigo})
                                       .toString();
            EXPECT_TRUE(tallas.startsWith(QStringLiteral("CAM001 "))) << qPrintable(tallas);
            EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));

            // Enter on the payment method's "..." button opens its list, as a click does.
            bool abierta = false;
            usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), [&](QDialog &) {
                abierta = true;
                return int(QDialog::Rejected);
            });
            auto *boton = qvtest::hijo<QToolButton>(f, QStringLiteral("SBFormaPago"));
            boton->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), boton);
            qvtest::teclea(boton, QString(), true);
            usuario().quitar(QStringLiteral("TTFRBrowseTable"));
            EXPECT_TRUE(abierta);
            EXPECT_EQ(cantidad(), esperada);
        });
    });
}

// The till's buttons each carry a key, shown on them; the ticket window's too.
TEST_F(MostradorDemo, EveryTillButtonHasItsKey)
{
    auto sinTecla = [](QWidget &w, const QList<QAction *> &acciones, const QStringList &salvo) {
        QStringList r;
        for (QAction *a : acciones) {
            if (a->isSeparator() || salvo.contains(a->objectName()))
                continue;
            const QString tecla = a->shortcut().toString(QKeySequence::PortableText);
            if (tecla.isEmpty() || !a->text().contains(tecla, Qt::CaseInsensitive))
                r << a->objectName() + QStringLiteral(" \"") + a->text() + QStringLiteral("\" ") + tecla;
        }
        (void)w;
        return r;
    };
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        QList<QAction *> botones;
        for (QToolButton *b : tpv.findChildren<QToolButton *>())
            if (b->defaultAction())
                botones << b->defaultAction();
        EXPECT_EQ(sinTecla(tpv, botones, {}), QStringList());
        // The windows the till opens for the desk's money: the movements (F8) and the X (F11).
        QStringList abiertas;
        for (const char *ventana : {"TFrIngresosGastos", "TFrDatosCierre"})
            usuario().alAbrir(QString::fromLatin1(ventana), [&, ventana](QDialog &v) {
                abiertas << QString::fromLatin1(ventana);
                QList<QAction *> barra;
                for (QToolBar *t : v.findChildren<QToolBar *>())
                    for (QAction *a : t->actions())
                        if (a->isVisible())
                            barra << a;
                EXPECT_EQ(sinTecla(v, barra, {}), QStringList()) << ventana;
                return int(QDialog::Rejected);
            });
        qvtest::abreCajaEn(tpv);
        qvtest::pulsaEn(tpv, QStringLiteral("AcMovimientoCaja"));
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
        for (const char *ventana : {"TFrIngresosGastos", "TFrDatosCierre"})
            usuario().quitar(QString::fromLatin1(ventana));
        EXPECT_EQ(abiertas, QStringList({QStringLiteral("TFrIngresosGastos"), QStringLiteral("TFrDatosCierre")}));
        enTicketNuevo(tpv, [&](TFRDatosTicket &d) {
            QList<QAction *> barra;
            for (QToolBar *t : d.findChildren<QToolBar *>())
                barra << t->actions();
            // F4 is the calculator of every record form; Ctrl+Delete reads "ctrl+supr" on its button.
            EXPECT_EQ(sinTecla(d, barra, {QStringLiteral("AcCalc"), QStringLiteral("AcBorrarLinea"), QStringLiteral("AcCancelar")}),
                      QStringList());
            // The cashier has no button: its label shows the key that drops its list down.
            auto *cajero = d.findChild<QAction *>(QStringLiteral("AcCajero"));
            auto *rotulo = d.findChild<QLabel *>(QStringLiteral("LAgente"));
            ASSERT_TRUE(cajero && rotulo);
            EXPECT_EQ(sinTecla(d, {cajero}, {}), QStringList());
            EXPECT_TRUE(rotulo->text().startsWith(cajero->shortcut().toString(QKeySequence::PortableText))) << qPrintable(rotulo->text());

            // The windows the ticket opens by its keys: the charge (F10) and the bar codes (F7).
            const struct {
                const char *ventana;
                Qt::Key tecla;
            } subventanas[] = {{"FrAltaCB", Qt::Key_F7}, {"TFrCobrarTicket", Qt::Key_F10}};
            qvtest::escanea(&d, kCamisetaM);
            QApplication::processEvents();
            for (const auto &s : subventanas) {
                SCOPED_TRACE(s.ventana);
                bool vista = false;
                usuario().alAbrir(QString::fromLatin1(s.ventana), [&](QDialog &v) {
                    vista = true;
                    v.show();
                    QApplication::processEvents();
                    QList<QAction *> acciones;
                    for (QAction *a : v.findChildren<QAction *>())
                        if (a->isVisible() && !a->text().isEmpty())
                            acciones << a;
                    EXPECT_FALSE(acciones.isEmpty());
                    EXPECT_EQ(sinTecla(v, acciones, {}), QStringList());
                    return int(QDialog::Rejected);
                });
                // The ticket window is the active one again once the window before it closed.
                d.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
                QTest::keyClick(d.focusWidget() ? d.focusWidget() : static_cast<QWidget *>(&d), s.tecla);
                QApplication::processEvents();
                usuario().quitar(QString::fromLatin1(s.ventana));
                EXPECT_TRUE(vista) << qPrintable(usuario().visto.avisos.join(u'\n'));
            }
        });
    });
}

// Escape (or the close box) on a new ticket: with typed work the cashier is asked before it is
// thrown away (No keeps the window and the ticket), an empty ticket closes without a question.
TEST_F(MostradorDemo, EscapeAsksAboutTypedWorkAndClosesAnEmptyTicket)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    const QString pregunta = QStringLiteral("Se perderán los datos introducidos");
    const struct {
        const char *nombre;
        QString codigo;        // scanned (13 digits) or typed into the lines and entered ("" none)
        bool cierre;           // the close box instead of Escape
        QList<int> respuestas; // to the question, for each try until the window closes
    } casos[] = {
        {"an empty ticket", QString(), false, {}},
        {"an empty ticket, close box", QString(), true, {}},
        {"a scanned article", kCamisetaM, false, {MsgBox::IdNo, MsgBox::IdYes}},
        {"a scanned article, close box", kCamisetaM, true, {MsgBox::IdNo, MsgBox::IdYes}},
        {"an article code typed", QStringLiteral("CAM001"), false, {MsgBox::IdYes}},
    };
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            const int tickets = entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET"));
            int cerrada = -1;
            usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
                d.show();
                QApplication::processEvents();
                if (c.codigo.size() == 13)
                    qvtest::escanea(&d, c.codigo);
                else if (!c.codigo.isEmpty()) {
                    for (QChar ch : c.codigo)
                        QTest::keyClick(d.focusWidget(), ch.toLatin1());
                    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
                }
                QApplication::processEvents();
                usuario().visto = {};
                for (int i = 0; i <= c.respuestas.size() && d.isVisible(); ++i) {
                    if (i < c.respuestas.size())
                        usuario().responde(pregunta, c.respuestas[i]);
                    if (c.cierre)
                        d.close();
                    else
                        QTest::keyClick(&d, Qt::Key_Escape);
                    QApplication::processEvents();
                    EXPECT_EQ(usuario().visto.avisos.filter(pregunta).size(), std::min<int>(i + 1, int(c.respuestas.size())))
                        << qPrintable(usuario().visto.avisos.join(u'\n'));
                    // Kept after No: the window and its ticket stay.
                    if (i < c.respuestas.size() && c.respuestas[i] == MsgBox::IdNo)
                        EXPECT_TRUE(d.isVisible());
                }
                cerrada = d.isVisible() ? 0 : 1;
                if (d.isVisible())
                    d.reject();
                return d.result();
            });
            qvtest::abreCajaEn(tpv);
            qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
            usuario().quitar(QStringLiteral("TFRDatosTicket"));
            EXPECT_EQ(cerrada, 1);
            EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
        }
    });
}

// Escape on the payment methods that F2 opens closes that list and leaves the ticket as it was.
TEST_F(MostradorDemo, EscapeOnThePaymentListClosesOnlyTheList)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        bool lista = false, listaCerrada = false, ticketAbierto = false;
        enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
            qvtest::escanea(&f, kCamisetaM);
            QTest::keyClick(f.focusWidget(), Qt::Key_F2);
            QApplication::processEvents();
            QWidget *popup = QApplication::activePopupWidget();
            lista = popup != nullptr;
            QTest::keyClick(popup ? popup : f.focusWidget(), Qt::Key_Escape);
            QApplication::processEvents();
            listaCerrada = QApplication::activePopupWidget() == nullptr;
            ticketAbierto = f.isVisible();
        });
        EXPECT_TRUE(lista);
        EXPECT_TRUE(listaCerrada);
        EXPECT_TRUE(ticketAbierto);
    });
}

// The cashier changed with the keyboard alone, from the window's opening focus: Shift+F2 drops the
// cashiers' list down, Escape closes only the list, a letter typed finds a cashier by name, Enter
// picks it, and the charged ticket is stored with the cashier picked.
TEST_F(MostradorDemo, TheCashierIsChangedByKeysAndStoredWithTheTicket)
{
    {
        // A second cashier of the shop, added at another workstation.
        const auto otra = otroPuesto();
        Transaction tx(*otra);
        tx.start();
        otra->executeSql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE, PORCENTAGE, COMFACTURADOS, COMNOFACTURADOS) "
                                        "VALUES (7, 'ZURINE CAJERA', 0, 0, 0)"));
        tx.commit();
    }
    if (dm().TAgente.active())
        dm().TAgente.refresh();
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        cobraCon("AcTicketContado1");
        int codigo = 0;
        bool lista = false, soloLista = false;
        QString cajero;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            const auto foco = [&f] { return f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f); };
            const auto enLista = [] {
                QWidget *p = QApplication::activePopupWidget();
                return p && p->focusWidget() ? p->focusWidget() : p;
            };
            qvtest::escanea(&f, kCamisetaM);
            QApplication::processEvents();
            QTest::keyClick(foco(), Qt::Key_F2, Qt::ShiftModifier);
            QApplication::processEvents();
            lista = enLista() != nullptr;
            if (!lista)
                return;
            QTest::keyClick(enLista(), Qt::Key_Escape);
            QApplication::processEvents();
            soloLista = enLista() == nullptr && f.isVisible();
            QTest::keyClick(foco(), Qt::Key_F2, Qt::ShiftModifier);
            QApplication::processEvents();
            if (!enLista())
                return;
            QTest::keyClick(enLista(), 'z');
            QTest::keyClick(enLista(), Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(enLista(), nullptr);
            cajero = f.DBLCAgente->currentText();
            codigo = f.Venta().Codigo();
            QTest::keyClick(foco(), Qt::Key_F10);
            QApplication::processEvents();
        });
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        EXPECT_TRUE(lista);
        EXPECT_TRUE(soloLista);
        EXPECT_EQ(cajero, QStringLiteral("ZURINE CAJERA"));
        ASSERT_GT(codigo, 0);
        EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
        EXPECT_EQ(entero(QStringLiteral("SELECT C_AGENTE FROM TTICKET WHERE CODIGO = ?"), {codigo}), 7);
    });
}

// The size columns follow the line the cashier is on: after a scan the new empty line shows the
// columns' own titles, none of the scanned article's sizes; an article of another size set typed
// into it shows that set's sizes.
TEST_F(MostradorDemo, TheSizeColumnsShowTheSizesOfTheLineTheCashierIsOn)
{
    const auto tallas = [&](const QString &articulo) {
        QStringList r;
        for (const QString &t : TTallas::NombresTallas(dm().Tallas.NombreTallas(articulo)))
            r << t.trimmed();
        return r;
    };
    const QStringList camiseta = tallas(QStringLiteral("CAM001")), zapatilla = tallas(QStringLiteral("ZAP001"));
    ASSERT_EQ(camiseta.first(), QStringLiteral("S"));
    ASSERT_EQ(zapatilla.first(), QStringLiteral("36"));
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    enMostrador([&](QDialog &tpv) {
        QStringList nueva, propios, tecleada;
        enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
            const auto foco = [&f] { return f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f); };
            const auto titulos = [&f] { return titulosTallasTicket(f); };
            propios = titulosPropiosTallas(f);
            qvtest::escanea(&f, kCamisetaM);
            QApplication::processEvents();
            nueva = titulos();
            for (QChar c : QStringLiteral("ZAP001"))
                QTest::keyClick(foco(), c.toLatin1());
            QTest::keyClick(foco(), Qt::Key_Return);
            QApplication::processEvents();
            tecleada = titulos();
        });
        EXPECT_EQ(nueva, propios);
        for (const QString &t : camiseta)
            if (t != QLatin1String("--"))
                EXPECT_FALSE(nueva.contains(t)) << qPrintable(t);
        EXPECT_EQ(tecleada, zapatilla);
    });
}

} // namespace
