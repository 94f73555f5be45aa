// Returns on the demo: "Abono TK" from the tickets list, the return charged in its own window, its
// record and slip, and what another till returned meanwhile.
#include "mostrador_demo.h"

#include "core/TIdioma.h"

namespace {

// A ticket of two T-shirts returned twice and then refused: each return is a TicketBAI record of
// its own (file, identifier, QR, in the list to send), its slip says what goes back with its sign
// and sizes, a voucher is printed only for a return paid back in vouchers, and a third return finds
// nothing left, naming the earlier ones.
TEST_F(MostradorDemo, ReturnsGiveBackWhatIsLeftEachWithItsRecordAndSlip)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, kCamisetaL});
        ASSERT_GT(venta, 0);
        const QString tbaiVenta = comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {venta}).toString();
        ASSERT_FALSE(tbaiVenta.isEmpty());
        const QString serieVenta = QStringLiteral("A-%1").arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {venta}));

        // First return: the L left out (its quantity typed as 0 in the return's line), the M paid
        // back in cash.
        cobraCon("AcTicketContado1");
        int abono1 = 0;
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            DataSet &l = *f.tabladatosdetalle;
            EXPECT_EQ(l.rowCount(), 1);   // the two sizes of one article and colour share a line
            l.first();
            // While the cashier works in the window, another till returns in the same series.
            EXPECT_TRUE(serieLibre(QStringLiteral("R")));
            enCelda(f, "TC", QStringLiteral("0"));
            abono1 = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            return f.result();
        });
        ASSERT_GT(abono1, 0) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {abono1}).toDouble(), -14.0);
        const QString id1 = comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {abono1}).toString();
        EXPECT_TRUE(id1.startsWith(QStringLiteral("TBAI-B12345674-"))) << qPrintable(id1);
        EXPECT_FALSE(comprometido(QStringLiteral("SELECT QRTBAI FROM TTICKET WHERE CODIGO = ?"), {abono1}).toString().isEmpty());
        EXPECT_EQ(registros().size(), 2) << qPrintable(registros().join(u' '));
        const QString slip = impreso(QStringLiteral("iTicket.txt"));
        EXPECT_TRUE(slip.contains(QRegularExpression(QStringLiteral("TOTAL EUR: +-14,00")))) << qPrintable(slip);
        EXPECT_TRUE(slip.contains(QStringLiteral("Talla: M"))) << qPrintable(slip);
        EXPECT_FALSE(slip.contains(QRegularExpression(QStringLiteral("Talla: *\n")))) << qPrintable(slip);
        // The slip names the return by the series and number its record states.
        const QString xml = QString::fromUtf8(
            TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {abono1})));
        const QRegularExpressionMatch serie =
            QRegularExpression(QStringLiteral("<SerieFactura>([^<]+)</SerieFactura>\\s*<NumFactura>(\\d+)</NumFactura>")).match(xml);
        ASSERT_TRUE(serie.hasMatch()) << qPrintable(xml.left(600));
        EXPECT_TRUE(serie.captured(1).endsWith(QStringLiteral("-R"))) << qPrintable(serie.captured(1));
        // A return states what it gives back: a correction by differences of its own (negative)
        // amount, never the ticket as it stands afterwards.
        EXPECT_EQ(comprometido(QStringLiteral("SELECT CODIGORECTIFICATIVA || TIPORECTIFICATIVA FROM TTICKET WHERE CODIGO = ?"), {abono1})
                      .toString(),
                  QStringLiteral("R5I"));
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<Codigo>R5</Codigo>\\s*<Tipo>I</Tipo>")))) << qPrintable(xml);
        EXPECT_FALSE(xml.contains(QStringLiteral("ImporteRectificacionSustitutiva"))) << qPrintable(xml);
        EXPECT_TRUE(xml.contains(QStringLiteral("<ImporteTotalFactura>-"))) << qPrintable(xml);
        EXPECT_TRUE(slip.contains(QStringLiteral("Ticket: %1 %2 ").arg(serie.captured(1), serie.captured(2)))) << qPrintable(slip);
        EXPECT_EQ(impresos(QStringLiteral("iVale.txt")), 0) << "paid back in cash: no voucher";

        // Second return: what is left (the L), paid back in a voucher.
        cobraCon("AcVale4");
        int abono2 = 0;
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            EXPECT_EQ(f.tabladatosdetalle->rowCount(), 1);
            EXPECT_DOUBLE_EQ(f.tabladatosdetalle->fieldValue(QStringLiteral("TB")).toDouble(), 0);
            EXPECT_DOUBLE_EQ(f.tabladatosdetalle->fieldValue(QStringLiteral("TC")).toDouble(), -1);
            abono2 = f.Venta().Codigo();
            // Two L given back where one was sold: refused at the charge, naming the earlier return.
            enCelda(f, "TC", QStringLiteral("-2"));
            usuario().visto = {};
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            EXPECT_FALSE(usuario().visto.avisos.filter(QStringLiteral("El abono devuelve más de lo que queda por abonar del ticket ")
                                                       + serieVenta).isEmpty())
                << qPrintable(usuario().visto.avisos.join(u'\n'));
            EXPECT_TRUE(f.isVisible());
            // The refused charge took back all it wrote, and the window forgot it: nothing keeps
            // the return's rows while the cashier reads why.
            Transaction &tx = db().defaultTransaction();
            EXPECT_FALSE(DocumentoRetenido::Caida(tx)) << qPrintable(DocumentoRetenido::ultimasCaidas().join(u'\n'));
            pausa();
            EXPECT_TRUE(tx.engineReleased());
            enCelda(f, "TC", QStringLiteral("-1"));
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            return f.result();
        });
        ASSERT_GT(abono2, abono1);
        // Numbered at their charge, one after the other.
        const int numero1 = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {abono1});
        EXPECT_GT(numero1, 0);
        EXPECT_EQ(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {abono2}), numero1 + 1);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {abono2}).toDouble(), -14.0);
        EXPECT_TRUE(impreso(QStringLiteral("iTicket.txt")).contains(QStringLiteral("Talla: L")));
        EXPECT_EQ(impresos(QStringLiteral("iVale.txt")), 1);
        EXPECT_TRUE(impreso(QStringLiteral("iVale.txt")).contains(QStringLiteral("14,00"))) << qPrintable(impreso(QStringLiteral("iVale.txt")));

        // Nothing left: refused before anything is made, naming both returns.
        const int tickets = entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET"));
        usuario().visto = {};
        abona(tpv, venta, [](TFRDatosTicket &f) {
            ADD_FAILURE() << "a return of nothing opened its window";
            return f.result();
        });
        const QStringList avisos = usuario().visto.avisos.filter(QStringLiteral("ya está abonado por completo"));
        ASSERT_EQ(avisos.size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_TRUE(avisos.first().contains(serieVenta)) << qPrintable(avisos.first());
        for (int a : {abono1, abono2})
            EXPECT_TRUE(avisos.first().contains(QStringLiteral("R-%1").arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {a}))))
                << qPrintable(avisos.first());
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
        // Both returns wait in the list of records to send.
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO IN (?, ?) AND IDTBAI IS NOT NULL "
                                        "AND IDRESPUESTATBAI IS NULL"), {abono1, abono2}), 2);
    });
    // In the synchronisation window, among the records to send.
    usuario().alAbrir(QStringLiteral("TFrInsertaFecha"), [](QDialog &) { return int(QDialog::Accepted); });
    int enLista = -1;
    usuario().alAbrir(QStringLiteral("TFrSincronizaTBAI"), [&](QDialog &d) {
        auto &w = static_cast<TFrSincronizaTBAI &>(d);
        d.show();
        QApplication::processEvents();
        qvtest::pulsaEn(w, QStringLiteral("AcInicializar"));
        enLista = 0;
        for (w.CDSSincronizacion.first(); !w.CDSSincronizacion.eof(); w.CDSSincronizacion.next())
            if (w.CDSSincronizacion.fieldByName(QStringLiteral("C_SERIE"))->asString().trimmed() == QLatin1String("R"))
                ++enLista;
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcTicketBai"));
    EXPECT_EQ(enLista, 2);
}

// While the return's window waits for the cashier past the time a return keeps its engine
// transaction (its age limit, here none), another till returns the same ticket: the window's next
// step would write other quantities than it shows, so it is refused, saying so, and nothing of this
// return is stored.
TEST_F(MostradorDemo, AReturnMadeMeanwhileAtAnotherTillRefusesTheWindowsNextStep)
{
    const int maxima = DocumentoRetenido::diferidaMaximaMs();
    DocumentoRetenido::setDiferidaMaximaMs(0);
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, kCamisetaL});
        ASSERT_GT(venta, 0);
        cobraCon("AcTicketContado1");
        int tickets = 0;
        usuario().visto = {};
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            pausa();
            EXPECT_TRUE(db().defaultTransaction().engineReleased());
            {
                const int cierre = entero(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {venta});
                std::unique_ptr<Connection> otro = otroPuesto();
                Transaction t(*otro);
                t.start();
                try {
                    const QList<Row> r = Statement::allRows(*otro, &t, QStringLiteral("SELECT PARCODIGO FROM PTICKETDEVOLUCION(?, ?, 'R')"),
                                                            {venta, cierre});
                    EXPECT_FALSE(r.isEmpty() || r.first().value(0).isNull());
                    t.commit();
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                }
            }
            tickets = entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET"));
            enCelda(f, "TC", QStringLiteral("0"));
            // The return charged (F10): its first statement takes the transaction back and finds
            // the sold ticket changed. Titling the sizes meanwhile is no such step.
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f), Qt::Key_F10);
            QApplication::processEvents();
            usuario().consiente(true);
            qvtest::pulsaEn(f, QStringLiteral("AcCancelar"));
            usuario().consiente(false);
            return f.result();
        });
        EXPECT_FALSE(usuario().visto.avisos.filter(Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO")).isEmpty())
            << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_FALSE(DocumentoRetenido::ultimoDesajuste().isEmpty());
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
    });
    DocumentoRetenido::setDiferidaMaximaMs(maxima);
}

// A new return writes only its own ticket and lines until its charge numbers it: the window keeps
// its engine transaction across the cashier's pauses (a step costs its own write, not the return),
// and holds nothing a till needs meanwhile: another till numbers in the return's series, writes the
// article's stock and returns the same ticket at once. What that till returned is then counted at
// the charge, which refuses to give it back twice, naming it, and nothing of this return is stored.
TEST_F(MostradorDemo, ANewReturnKeepsItsTransactionAcrossPausesAndItsChargeCountsWhatAnotherTillReturned)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, kCamisetaL});
        ASSERT_GT(venta, 0);
        const QString serieVenta = QStringLiteral("A-%1").arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {venta}));
        cobraCon("AcTicketContado1");
        int tickets = 0;
        usuario().visto = {};
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            Transaction &tx = db().defaultTransaction();
            const DocumentoRetenido::Cifras antes = DocumentoRetenido::cifras();
            pausa();
            EXPECT_FALSE(tx.engineReleased());
            EXPECT_TRUE(serieLibre(QStringLiteral("R")));
            {
                std::unique_ptr<Connection> otro = otroPuesto();
                Transaction t(*otro, Transaction::Isolation::ReadCommittedNoWait);
                t.start();
                try {
                    const int cierre = entero(QStringLiteral("SELECT C_CIERRE FROM TTICKET WHERE CODIGO = ?"), {venta});
                    const QList<Row> r = Statement::allRows(*otro, &t, QStringLiteral("SELECT PARCODIGO FROM PTICKETDEVOLUCION(?, ?, 'R')"),
                                                            {venta, cierre});
                    EXPECT_FALSE(r.isEmpty() || r.first().value(0).isNull());
                    Statement st(*otro, &t);
                    st.prepare(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = TA WHERE C_ARTICULO = (SELECT C_ARTICULO FROM "
                                              "TCODIGOBARRAS WHERE CODIGOBARRAS = ?)"));
                    st.setParam(0, kCamisetaM);
                    st.execute();
                    t.commit();
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                    t.rollback();
                }
            }
            tickets = entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET"));
            // A step: the L left out, then the cashier stops again.
            enCelda(f, "TC", QStringLiteral("0"));
            pausa();
            EXPECT_FALSE(tx.engineReleased());
            EXPECT_GE(DocumentoRetenido::cifras().pausasRetenidas - antes.pausasRetenidas, quint64(2));
            EXPECT_EQ(DocumentoRetenido::cifras().sueltas, antes.sueltas);
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            EXPECT_TRUE(f.isVisible());
            usuario().consiente(true);
            qvtest::pulsaEn(f, QStringLiteral("AcCancelar"));
            usuario().consiente(false);
            return f.result();
        });
        EXPECT_FALSE(usuario().visto.avisos.filter(QStringLiteral("El abono devuelve más de lo que queda por abonar del ticket ") + serieVenta)
                         .isEmpty())
            << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
    });
}

// A return whose record cannot be signed: neither its charge nor the window's OK commits it (nor
// can it be parked), the cashier reads why, and once the window is left nothing of it is stored.
TEST_F(MostradorDemo, AReturnWhoseRecordFailsLeavesNothingStored)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM});
        ASSERT_GT(venta, 0);
        // The signer fails from now on: a wrong password for the workstation's certificate.
        config().PassCertTBAI.SetValor(QStringLiteral("no-es-la-clave"));
        const int tickets = entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET"));
        const int numeroR = entero(QStringLiteral("SELECT COALESCE(SNUMEROTICKET, 0) FROM TSERIE WHERE CODIGO = 'R'"));
        const QStringList antes = registros();
        cobraCon("AcTicketContado1");
        usuario().visto = {};
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            // Parked, a return would stand without its record: refused, saying why.
            qvtest::pulsaEn(f, QStringLiteral("AcDejarPendiente"));
            EXPECT_FALSE(usuario().visto.avisos.filter(QStringLiteral("Un abono no se puede dejar pendiente")).isEmpty())
                << qPrintable(usuario().visto.avisos.join(u'\n'));
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            EXPECT_TRUE(f.isVisible()) << "a failed charge keeps the return's window open";
            // The window's own OK does not commit it either.
            f.accept();
            QApplication::processEvents();
            EXPECT_TRUE(f.isVisible());
            qvtest::pulsaEn(f, QStringLiteral("AcCancelar"));
            return f.result();
        });
        const QStringList fallos = usuario().visto.avisos.filter(QStringLiteral("Check user and password"));
        EXPECT_EQ(fallos.size(), 2) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_TRUE(usuario().visto.avisos.filter(QStringLiteral("grabad")).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
        EXPECT_EQ(entero(QStringLiteral("SELECT COALESCE(SNUMEROTICKET, 0) FROM TSERIE WHERE CODIGO = 'R'")), numeroR);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")), 0);
        EXPECT_EQ(registros(), antes);
    });
}

// A return paid back in vouchers while the printer is gone: the return is stored with its record,
// and the cashier reads that it is, for the slip and then for the voucher, never that nothing was.
TEST_F(MostradorDemo, AReturnStoredBeforeThePrinterFailsIsOnlyAWarning)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM});
        ASSERT_GT(venta, 0);
        config().setPrinterPort(QDir(carpetaDemo()).filePath(QStringLiteral("no-hay-impresora/LPT1")));
        cobraCon("AcVale4");
        usuario().visto = {};
        int abono = 0;
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            abono = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            return f.result();
        });
        ASSERT_GT(abono, 0);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {abono}).toDouble(), -14.0);
        EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {abono}).toString().isEmpty());
        const QStringList &avisos = usuario().visto.avisos;
        EXPECT_FALSE(avisos.filter(QStringLiteral("Venta guardada, pero no se pudo imprimir")).isEmpty()) << qPrintable(avisos.join(u'\n'));
        EXPECT_FALSE(avisos.filter(QStringLiteral("El abono está grabado con su registro, pero después ha fallado")).isEmpty())
            << qPrintable(avisos.join(u'\n'));
        EXPECT_TRUE(avisos.filter(QStringLiteral("No se ha guardado")).isEmpty()) << qPrintable(avisos.join(u'\n'));
    });
}

// Returns typed at the counter: "Abono TK" on a sold ticket, the lines it proposes deleted, and what
// the customer brings back scanned (given back, -1 each), a quantity typed over where the case
// needs it. Each line is matched to an unreturned sold line of its article, colour and sizes,
// several sold lines sharing it when one has too little left; what no sold line matches is
// refused saying why.
TEST_F(MostradorDemo, TypedReturnLinesAreMatchedToTheUnreturnedSoldLines)
{
    const QString camisetaS2 = QStringLiteral("8412345000072");   // CAM001 in white, M
    const QString calcetin = QStringLiteral("8412345000560");     // CAL001, one size
    const QString sudaderaS = QStringLiteral("8412345000164");    // SUD001 grey, S
    enMostrador([&](QDialog &tpv) {
        // Sold: the black T-shirt in M, M, L, L on one line, one more M typed on a line of its own,
        // and a sweatshirt in S.
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        cobraCon("AcTicketContado1");
        int venta = 0;
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.show();
            QApplication::processEvents();
            for (const QString &c : {kCamisetaM, kCamisetaM, kCamisetaL, kCamisetaL})
                qvtest::escanea(&f, c);
            for (QChar ch : QStringLiteral("CAM001"))
                QTest::keyClick(d.focusWidget(), ch.toLatin1());
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            enCelda(f, "color", QStringLiteral("1"));
            enCelda(f, "TB", QStringLiteral("1"));
            qvtest::escanea(&f, sudaderaS);
            venta = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            d.reject();
            return d.result();
        });
        qvtest::abreCajaEn(tpv);
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
        ASSERT_GT(venta, 0);
        // The sold lines by their order: 1, 2, 3.
        QHash<int, int> orden;
        {
            const auto otra = otroPuesto();
            Statement st(*otra);
            st.prepare(QStringLiteral("SELECT CODIGO, C_ARTICULO, TB, TC, TA FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO"));
            st.setParam(0, venta);
            st.execute();
            Row r;
            QStringList vendido;
            while (st.fetch(r)) {
                orden.insert(r[0].toInt(), int(orden.size()) + 1);
                vendido << QStringLiteral("%1 %2 %3 %4").arg(r[1].toString().trimmed()).arg(r[2].toDouble()).arg(r[3].toDouble()).arg(r[4].toDouble());
            }
            ASSERT_EQ(vendido, (QStringList{QStringLiteral("CAM001 2 2 0"), QStringLiteral("CAM001 1 0 0"), QStringLiteral("SUD001 0 0 1")}));
        }
        const QString ticket = QStringLiteral("A-%1").arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {venta}));

        const struct {
            const char *nombre;
            QStringList escaneos;     // scanned into the return, in order
            QString ta;               // then typed into the first size of the current line ("" none)
            QStringList lineas;       // stored: "ARTICULO TB TC TA <sold line>"; empty when refused
            QString rechazo;          // the refusal read
        } casos[] = {
            {"one size of a line of several", {kCamisetaL}, {}, {QStringLiteral("CAM001 0 -1 0 <1>")}, {}},
            {"several sizes in one line", {kCamisetaM, kCamisetaL}, {}, {QStringLiteral("CAM001 -1 -1 0 <1>")}, {}},
            {"more of a size than one sold line has left", {kCamisetaM, kCamisetaM}, {},
             {QStringLiteral("CAM001 -1 0 0 <1>"), QStringLiteral("CAM001 -1 0 0 <2>")}, {}},
            {"a size already given back", {kCamisetaL}, {}, {},
             QStringLiteral("El abono devuelve más de lo que queda por abonar del ticket %1 (abonos anteriores: R-").arg(ticket)},
            {"another article", {calcetin}, {}, {}, QStringLiteral("del abono no es una línea del ticket %1.").arg(ticket)},
            {"another colour", {camisetaS2}, {}, {}, QStringLiteral("del abono no es una línea del ticket %1.").arg(ticket)},
            {"a quantity typed as sold", {sudaderaS}, QStringLiteral("1"), {},
             QStringLiteral("La línea SUD001 SUDADERA CAPUCHA del abono no devuelve nada")},
            {"what is left", {sudaderaS}, {}, {QStringLiteral("SUD001 0 0 -1 <3>")}, {}},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            cobraCon("AcTicketContado1");
            int abono = 0;
            QStringList avisos;
            abona(tpv, venta, [&](TFRDatosTicket &f) {
                DataSet &l = *f.tabladatosdetalle;
                for (int i = 0; i < 10 && l.rowCount() > 0; ++i) {
                    usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
                    qvtest::pulsaEn(f, QStringLiteral("AcBorrarLinea"));
                }
                EXPECT_EQ(l.rowCount(), 0);
                for (const QString &e : c.escaneos)
                    qvtest::escanea(&f, e);
                if (!c.ta.isEmpty()) {
                    l.first();
                    enCelda(f, "TA", c.ta);
                }
                abono = f.Venta().Codigo();
                usuario().visto = {};
                qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
                avisos = usuario().visto.avisos;
                if (f.isVisible())
                    f.reject();
                return f.result();
            });
            ASSERT_GT(abono, 0);
            QStringList lineas;
            const auto otra = otroPuesto();
            Statement st(*otra);
            st.prepare(QStringLiteral("SELECT C_ARTICULO, TB, TC, TA, C_LINEAORIGEN FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO"));
            st.setParam(0, abono);
            st.execute();
            Row r;
            while (st.fetch(r))
                lineas << QStringLiteral("%1 %2 %3 %4 <%5>")
                              .arg(r[0].toString().trimmed())
                              .arg(r[1].toDouble())
                              .arg(r[2].toDouble())
                              .arg(r[3].toDouble())
                              .arg(orden.value(r[4].toInt()));
            st.close();
            EXPECT_EQ(lineas, c.lineas) << qPrintable(avisos.join(u'\n'));
            if (c.rechazo.isEmpty()) {
                EXPECT_TRUE(avisos.isEmpty()) << qPrintable(avisos.join(u'\n'));
                EXPECT_GT(otra->selectValue(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {abono}).toInt(), 0);
            } else {
                EXPECT_EQ(avisos.filter(c.rechazo).size(), 1) << qPrintable(avisos.join(u'\n'));
            }
        }
        // Everything sold has come back once, and no more.
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(SUBTOTAL) FROM TTICKET WHERE RECTIFICATIVA = 1 AND "
                                                     "NUMEROFACTURARECTIFICADA = (SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?)"),
                                      {venta})
                             .toDouble(),
                         -comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {venta}).toDouble());
    });
}

// A return pays back what each sold line was sold at, its line and ticket discounts included, even
// when the article costs more today and a typed line splits across two sold lines; the charge shows
// that amount and the whole ticket can still be given back.
TEST_F(MostradorDemo, AReturnPaysBackWhatEachSoldLineWasSoldAt)
{
    enMostrador([&](QDialog &tpv) {
        // Sold: M and L of the black T-shirt (14,00) on one line and 5 % off the whole ticket, then
        // one more M on a line of its own with 20 % off: 26,60 + 11,20.
        usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [](QDialog &d) {
            d.show();
            QTest::keyClicks(d.focusWidget(), QStringLiteral("5"));
            qvtest::pulsaEn(d, QStringLiteral("AcAceptar"));
            return d.result();
        });
        cobraCon("AcTicketContado1");
        int venta = 0;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            for (const QString &c : {kCamisetaM, kCamisetaL})
                qvtest::escanea(&f, c);
            qvtest::pulsaEn(f, QStringLiteral("AcAplicarDto"));
            // Down on the last line opens the next one.
            f.RxDBGrid1->setFocus();
            QTest::keyClick(f.RxDBGrid1, Qt::Key_Down);
            enCelda(f, "C_ARTICULO", QStringLiteral("CAM001"));
            QApplication::processEvents();
            enCelda(f, "color", QStringLiteral("1"));
            enCelda(f, "TB", QStringLiteral("1"));
            enCelda(f, "DESCUENTO", QStringLiteral("20"));
            venta = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrInsertaCantidad"));
        ASSERT_GT(venta, 0);
        ASSERT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {venta}).toDouble(), 37.8);
        // The T-shirt costs more today.
        {
            const auto otra = otroPuesto();
            Transaction tx(*otra);
            tx.start();
            otra->executeSql(QStringLiteral("UPDATE TARTICULO SET PVP = 20 WHERE CODIGO = 'CAM001'"));
            tx.commit();
        }

        const struct {
            const char *nombre;
            QStringList escaneos;
            double total;            // paid back, as the charge dialog shows it and as stored
            QStringList lineas;      // "TB TC PRECIO DESCUENTO SUBTOTAL"
        } casos[] = {
            {"a size of the discounted ticket", {kCamisetaL}, -13.3, {QStringLiteral("0 -1 14 5 -13.3")}},
            {"two M split across both sold lines", {kCamisetaM, kCamisetaM}, -24.5,
             {QStringLiteral("-1 0 14 5 -13.3"), QStringLiteral("-1 0 14 20 -11.2")}},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            double mostrado = 0;
            usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [&](QDialog &d) {
                mostrado = static_cast<TFrCobrarTicket &>(d).FNETotal->Value();
                qvtest::pulsaEn(d, QStringLiteral("AcTicketContado1"));
                return d.result();
            });
            int abono = 0;
            abona(tpv, venta, [&](TFRDatosTicket &f) {
                DataSet &l = *f.tabladatosdetalle;
                for (int i = 0; i < 10 && l.rowCount() > 0; ++i) {
                    usuario().responde(QStringLiteral("borrar esta línea"), MsgBox::IdYes);
                    qvtest::pulsaEn(f, QStringLiteral("AcBorrarLinea"));
                }
                for (const QString &e : c.escaneos)
                    qvtest::escanea(&f, e);
                abono = f.Venta().Codigo();
                usuario().visto = {};
                qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
                EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
                if (f.isVisible())
                    f.reject();
                return f.result();
            });
            ASSERT_GT(abono, 0);
            EXPECT_DOUBLE_EQ(mostrado, c.total);
            EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {abono}).toDouble(), c.total);
            QStringList lineas;
            const auto otra = otroPuesto();
            Statement st(*otra);
            st.prepare(QStringLiteral("SELECT TB, TC, PRECIO, DESCUENTO, SUBTOTAL FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY CODIGO"));
            st.setParam(0, abono);
            st.execute();
            Row r;
            while (st.fetch(r))
                lineas << QStringLiteral("%1 %2 %3 %4 %5").arg(r[0].toDouble()).arg(r[1].toDouble()).arg(r[2].toDouble())
                              .arg(r[3].toDouble()).arg(r[4].toDouble());
            st.close();
            EXPECT_EQ(lineas, c.lineas);
            // The record states what is paid back.
            const QString xml = QString::fromUtf8(
                TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {abono})));
            EXPECT_TRUE(xml.contains(QStringLiteral("<ImporteTotalFactura>%1</ImporteTotalFactura>").arg(c.total, 0, 'f', 2)))
                << qPrintable(xml.left(2000));
        }
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        // All of it has come back, to the cent.
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUM(SUBTOTAL) FROM TTICKET WHERE RECTIFICATIVA = 1 AND "
                                                     "NUMEROFACTURARECTIFICADA = (SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?)"),
                                      {venta})
                             .toDouble(),
                         -37.8);
    });
}

// The size columns of a return's window, in Spanish and in Basque: titled with the sizes of the
// current line's article as the window opens (never the columns' own "Talla A".."Talla K"), and
// with those of the next line's article, of another size set, when the cashier goes down to it.
class DevolucionIdioma : public MostradorDemo, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        idioma = QString::fromLatin1(GetParam());
        MostradorDemo::SetUp();
    }
};

TEST_P(DevolucionIdioma, TheReturnsSizeColumnsShowTheSoldArticlesSizes)
{
    const QString calcetin = QStringLiteral("8412345000560");   // CAL001, one size
    const auto tallas = [&](const QString &articulo) {
        QStringList r;
        for (const QString &t : TTallas::NombresTallas(dm().Tallas.NombreTallas(articulo)))
            r << t.trimmed();
        return r;
    };
    const QStringList camiseta = tallas(QStringLiteral("CAM001")), unica = tallas(QStringLiteral("CAL001"));
    ASSERT_EQ(camiseta.mid(0, 3), QStringList({QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")}));
    ASSERT_EQ(unica.first(), QStringLiteral("U"));
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, calcetin});
        ASSERT_GT(venta, 0);
        cobraCon("AcTicketContado1");
        QStringList alAbrir, segunda, propios;
        // "Abono TK" and its series question as the workstation's language words them.
        usuario().respondeEntrada(TIdioma::instancia().traduce(QStringLiteral("Serie")), QStringLiteral("r"));
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.show();
            QApplication::processEvents();
            const auto titulos = [&f] { return titulosTallasTicket(f); };
            propios = titulosPropiosTallas(f);
            EXPECT_EQ(f.tabladatosdetalle->rowCount(), 2);
            alAbrir = titulos();
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget *>(&f), Qt::Key_Down);
            QApplication::processEvents();
            segunda = titulos();
            usuario().consiente(true);
            qvtest::pulsaEn(f, QStringLiteral("AcCancelar"));
            usuario().consiente(false);
            return f.result();
        });
        enListaTickets(tpv, venta, TIdioma::instancia().traduce(QStringLiteral("Abono TK")));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
        EXPECT_EQ(alAbrir, camiseta);
        EXPECT_EQ(segunda, unica);
        EXPECT_NE(alAbrir.first(), propios.first()) << "the column's own title";
    });
}

INSTANTIATE_TEST_SUITE_P(Idiomas, DevolucionIdioma, ::testing::Values("ESP", "EUS"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

} // namespace
