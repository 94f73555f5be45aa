// The counter on the demo, as a cashier works it: the till opened from the main window, "F10-Tickets"
// on a closed desk, codes and colours typed into the lines, sales charged with the charge dialog's
// keys, returns made from the tickets list ("Abono TK") and charged in their own ticket window, the X
// slip printed from the X window, and the TicketBAI line of the till after a restart. What is
// printed is read back from the demo's printer folder, where each printout is kept as text.
#include "demo/SesionDemo.h"

#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Textos.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TFrSincronizaTBAI.h"
#include "pos/TLineaAvisoTBAI.h"
#include "pos/TTicketBAI.h"
#include "support/TinyDisk.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qvtest::Visto;

// Two sizes of the demo's T-shirt at 14,00 each: M and L.
const QString kCamisetaM = QStringLiteral("8412345000027");
const QString kCamisetaL = QStringLiteral("8412345000034");

class MostradorDemo : public qvtest::SesionDemo
{
protected:
    // The till opened from the main window; `f` works in it.
    Visto enMostrador(const std::function<void(QDialog &)> &f)
    {
        usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &tpv) {
            tpv.show();
            QApplication::processEvents();
            f(tpv);
            tpv.hide();
            return int(QDialog::Rejected);
        });
        const Visto v = pulsa(QStringLiteral("AcTPV"));
        usuario().quitar(QStringLiteral("TFRPralTPV"));
        return v;
    }

    // The charge dialog answered with the key of a kind of payment.
    void cobraCon(const char *tecla)
    {
        usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [tecla](QDialog &d) {
            qvtest::pulsaEn(d, QString::fromLatin1(tecla));
            return d.result();
        });
    }

    // "F10-Tickets" in the till (the desk opened first when the till asks): the codes scanned into
    // the ticket window, then charged with `tecla`. The ticket's code.
    int vende(QDialog &tpv, const QStringList &codigos, const char *tecla = "AcTicketContado1")
    {
        usuario().responde(QStringLiteral("está cerrada. ¿Desea abrirla ahora"), MsgBox::IdYes);
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        cobraCon(tecla);
        int codigo = 0;
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.show();
            QApplication::processEvents();
            for (const QString &c : codigos)
                qvtest::teclea(&f, c);
            codigo = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            // Repeat mode: the next ticket is left unmade.
            d.reject();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        return codigo;
    }

    // The tickets list of the till ("F6-Histórico Tickets") on ticket `codigo`, its action `accion` run.
    void enListaTickets(QDialog &tpv, int codigo, const QString &accion)
    {
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [&](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(b.DatasetDatos() && b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo)) << codigo;
            for (QAction *a : b.findChildren<QAction *>())
                if (a->text() == accion) {
                    a->trigger();
                    QApplication::processEvents();
                    break;
                }
            d.hide();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcHistTickets"));
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
    }

    // "Abono TK" on ticket `codigo` in series R; `enFormulario` works in the return's ticket window.
    void abona(QDialog &tpv, int codigo, const std::function<int(TFRDatosTicket &)> &enFormulario)
    {
        usuario().respondeEntrada(QStringLiteral("Serie"), QStringLiteral("r"));
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            return enFormulario(static_cast<TFRDatosTicket &>(d));
        });
        enListaTickets(tpv, codigo, QStringLiteral("Abono TK"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
    }

    // `texto` typed into the cell of column `campo` of the current line, then Enter: as a cashier
    // clicks the cell and types.
    static void enCelda(TFRDatosTicket &f, const char *campo, const QString &texto)
    {
        f.RxDBGrid1->setFocus();
        f.RxDBGrid1->setCurrentIndex(f.RxDBGrid1->model()->index(f.tabladatosdetalle->currentRow(),
                                                                 f.RxDBGrid1->dataModel()->columnOf(QString::fromLatin1(campo))));
        for (QChar c : texto)
            QTest::keyClick(f.focusWidget(), c.toLatin1());
        QTest::keyClick(f.focusWidget(), Qt::Key_Return);
    }

    int entero(const QString &sql, const QVariantList &p = {}) { return comprometido(sql, p).toInt(); }

    // Whether another workstation could number a ticket of series `serie` now, without waiting:
    // its row is not held by a window left open.
    bool serieLibre(const QString &serie)
    {
        Connection otra(dm().connection().database(), QStringLiteral("SYSDBA"), QString());
        otra.connect();
        Transaction tx(otra, Transaction::Isolation::ReadCommittedNoWait);
        tx.start();
        bool libre = true;
        try {
            Statement st(otra, &tx);
            st.prepare(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = ?"));
            st.setParam(0, serie);
            st.execute();
        } catch (const std::exception &) {
            libre = false;
        }
        tx.rollback();
        otra.disconnect();
        return libre;
    }

    // The newest printout of template `plantilla` in the demo's printer folder, as text.
    QString impreso(const QString &plantilla)
    {
        const QFileInfoList f = QDir(QDir(carpetaDemo()).filePath(QStringLiteral("impresora-tickets")))
                                    .entryInfoList({QStringLiteral("*-") + plantilla}, QDir::Files, QDir::Name);
        if (f.isEmpty())
            return QString();
        QFile x(f.last().absoluteFilePath());
        return x.open(QIODevice::ReadOnly) ? QString::fromUtf8(x.readAll()) : QString();
    }
    int impresos(const QString &plantilla)
    {
        return int(QDir(QDir(carpetaDemo()).filePath(QStringLiteral("impresora-tickets")))
                       .entryList({QStringLiteral("*-") + plantilla}, QDir::Files)
                       .size());
    }
    QStringList registros()
    {
        return QDir(QDir(carpetaDemo()).filePath(QStringLiteral("tbai"))).entryList({QStringLiteral("*.xml")}, QDir::Files);
    }
};

// "F10-Tickets" with the desk closed says so and offers "Abrir Caja"; opened there, the sale goes on
// in the ticket window at once.
TEST_F(MostradorDemo, TicketsOnAClosedDeskOffersToOpenItAndSells)
{
    int codigo = 0;
    const Visto v = enMostrador([&](QDialog &tpv) { codigo = vende(tpv, {kCamisetaM}); });
    EXPECT_FALSE(v.avisos.filter(QStringLiteral("La caja 1 está cerrada. ¿Desea abrirla ahora (Abrir Caja)")).isEmpty())
        << qPrintable(v.avisos.join(u'\n'));
    EXPECT_TRUE(v.ventanas.contains(QStringLiteral("TFRAbrirCierre"))) << qPrintable(v.ventanas.join(u' '));
    ASSERT_GT(codigo, 0);
    EXPECT_GT(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}), 0);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
}

// What a cashier types into the lines: each key does what it says or tells why not. Steps in one
// ticket window, each typed where the cursor stands, as a keyboard types.
TEST_F(MostradorDemo, TypingAtTheTill)
{
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    usuario().responde(QStringLiteral("está cerrada. ¿Desea abrirla ahora"), MsgBox::IdYes);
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
        {"a one-size article scanned: the typed line kept, its size titling the new line", {}, QStringLiteral("8412345000560"),
         {QStringLiteral("CAM001/3"), QStringLiteral("CAL001/1"), QStringLiteral("/")}, QStringLiteral("U"), {}},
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
                QTest::qWait(20);
                QStringList lineas;
                for (int i = 0; i < l.rowCount(); ++i)
                    l.withRow(i, [&] {
                        lineas << l[QStringLiteral("C_ARTICULO")].asString().trimmed() + u'/' + l[QStringLiteral("C_COLOR")].asString();
                    });
                EXPECT_EQ(lineas, p.lineas);
                const int ta = f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"));
                EXPECT_EQ(f.RxDBGrid1->dataModel()->headerData(ta, Qt::Horizontal).toString().trimmed(), p.tallaTA);
                if (p.aviso.isEmpty())
                    EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
                else
                    EXPECT_FALSE(usuario().visto.avisos.filter(p.aviso).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
            }
            d.reject();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
    });
}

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

// While the return's window waits for the cashier, another till returns the same ticket: the
// window's next step would write other quantities than it shows, so it is refused, saying so, and
// nothing of this return is stored.
TEST_F(MostradorDemo, AReturnMadeMeanwhileAtAnotherTillRefusesTheWindowsNextStep)
{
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

// The mid-day X slip: a partial reading, each payment once, amounts with their two decimals.
TEST_F(MostradorDemo, TheXSlipIsAPartialReading)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM, kCamisetaL}, "AcTarjeta2"), 0);
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            qvtest::pulsaEn(d, QStringLiteral("AcImprimir"));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
    });
    const QString x = impreso(QStringLiteral("iCierre.txt"));
    ASSERT_FALSE(x.isEmpty());
    EXPECT_TRUE(x.contains(QStringLiteral("LECTURA PARCIAL (X)"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("CIERRE DE CAJA"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("Otras ventas"))) << qPrintable(x);
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Tarjeta: +28,00\n")))) << qPrintable(x);
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Ventas: +42,00\n")))) << qPrintable(x);
    // No amount with one decimal.
    EXPECT_FALSE(x.contains(QRegularExpression(QStringLiteral("\\d,\\d(\\D|$)")))) << qPrintable(x);
    // Nothing counted yet: no counted figure, no difference.
    EXPECT_FALSE(x.contains(QStringLiteral("Contado final"))) << qPrintable(x);
    EXPECT_FALSE(x.contains(QStringLiteral("Diferencia"))) << qPrintable(x);
}

// Once the cash in the drawer is typed in the X window, its printout states it and the difference.
TEST_F(MostradorDemo, TheXSlipStatesTheCashOnceCounted)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [](QDialog &d) {
            d.show();
            QApplication::processEvents();
            auto *contado = d.findChild<QLineEdit *>(QStringLiteral("DBETOTALFINALCAJA"));
            EXPECT_TRUE(contado);
            if (contado) {
                contado->setFocus();
                contado->selectAll();
                QTest::keyClicks(contado, QStringLiteral("50"));
                QTest::keyClick(contado, Qt::Key_Tab);
            }
            qvtest::pulsaEn(d, QStringLiteral("AcImprimir"));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
    });
    const QString x = impreso(QStringLiteral("iCierre.txt"));
    EXPECT_TRUE(x.contains(QStringLiteral("LECTURA PARCIAL (X)"))) << qPrintable(x);
    // The difference is the counted cash less the balance the same slip states.
    const QRegularExpressionMatch saldo = QRegularExpression(QStringLiteral("Saldo en caja: +(-?\\d+),(\\d\\d)\n")).match(x);
    ASSERT_TRUE(saldo.hasMatch()) << qPrintable(x);
    const int centimos = 5000 - (saldo.captured(1).toInt() * 100 + (saldo.captured(1).startsWith(u'-') ? -1 : 1) * saldo.captured(2).toInt());
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Contado final: +50,00\n")))) << qPrintable(x);
    const QString diferencia = QStringLiteral("%1%2,%3").arg(centimos < 0 ? QStringLiteral("-") : QString())
                                   .arg(std::abs(centimos) / 100).arg(std::abs(centimos) % 100, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(x.contains(QRegularExpression(QStringLiteral("Diferencia: +%1\n").arg(diferencia))))
        << qPrintable(diferencia) << "\n" << qPrintable(x);
}

// The ticket printer is sent the printout in the code page it is told to use: "Ñ", accents and "€"
// as their CP1252 bytes, after the selection command of the printer code file (as shipped, ESC t 16;
// the shop's printer's own; none), never as UTF-8.
TEST_F(MostradorDemo, TheTicketPrinterGetsTheBytesOfItsCodePage)
{
    db().executeSql(QStringLiteral("UPDATE TCOLOR SET DESCRIPCION = 'AÑIL ÁÉÍÓÚ ü €'"));
    const QString papel = QDir(carpetaDemo()).filePath(QStringLiteral("papel.prn"));
    const QString ecp = TConstantes::Global()->DirIni() + QStringLiteral("ECP.ini");
    ASSERT_TRUE(QFileInfo::exists(ecp)) << qPrintable(ecp);
    const struct {
        const char *nombre;
        const char *valor;   // IPAGINACODIGOS (null: as shipped)
        QByteArray seleccion;
    } casos[] = {
        {"as shipped", nullptr, QByteArray("\x1Bt\x10", 3)},
        {"the printer's own number", "27;116;19", QByteArray("\x1Bt\x13", 3)},
        {"a printer that needs none", "0", QByteArray()},
    };
    const QByteArray color = "Color: A\xD1IL \xC1\xC9\xCD\xD3\xDA \xFC \x80";
    enMostrador([&](QDialog &tpv) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            if (c.valor) {
                IniFile ini(ecp);
                ASSERT_TRUE(ini.WriteString(QStringLiteral("ECP"), QStringLiteral("IPAGINACODIGOS"), QString::fromLatin1(c.valor)));
            }
            QFile::remove(papel);
            config().setPrinterPort(papel);
            ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
            QFile f(papel);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(usuario().visto.avisos.join(u'\n'));
            const QByteArray bytes = f.readAll();
            // First the selection, again after the template's printer reset (ESC @), then the text.
            EXPECT_TRUE(bytes.startsWith(c.seleccion + QByteArray("\x1B@", 2) + c.seleccion)) << bytes.left(40).toHex(' ').constData();
            EXPECT_TRUE(bytes.contains(color)) << bytes.constData();
            // No UTF-8 in the text (what follows is the QR's image).
            const QByteArray texto = bytes.left(bytes.indexOf(QByteArray("\x1Dv0", 3)));
            EXPECT_FALSE(texto.contains("\xC3") || texto.contains("\xE2\x82\xAC")) << texto.constData();
        }
    });
}

// What the till prints names every size of a line with its quantity; a return's slip says it is a
// return and names the ticket it corrects as the return's TicketBAI record does.
TEST_F(MostradorDemo, PrintoutsNameEverySizeAndTheTicketAReturnCorrects)
{
    enMostrador([&](QDialog &tpv) {
        const int venta = vende(tpv, {kCamisetaM, kCamisetaL});
        ASSERT_GT(venta, 0);
        const QString ticket = impreso(QStringLiteral("iTicket.txt"));
        EXPECT_TRUE(ticket.contains(QRegularExpression(QStringLiteral("\nTalla: 1xM, 1xL *\n")))) << qPrintable(ticket);
        EXPECT_FALSE(ticket.contains(QStringLiteral("RECTIFICATIVO"))) << qPrintable(ticket);

        cobraCon("AcTicketContado1");
        int abono = 0;
        abona(tpv, venta, [&](TFRDatosTicket &f) {
            abono = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            return f.result();
        });
        ASSERT_GT(abono, 0) << qPrintable(usuario().visto.avisos.join(u'\n'));
        const QString slip = impreso(QStringLiteral("iTicket.txt"));
        EXPECT_TRUE(slip.contains(QRegularExpression(QStringLiteral("\nTICKET RECTIFICATIVO \\(ABONO\\) *\n")))) << qPrintable(slip);
        EXPECT_TRUE(slip.contains(QRegularExpression(QStringLiteral("\nTalla: -1xM, -1xL *\n")))) << qPrintable(slip);
        const QString xml = QString::fromUtf8(
            TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {abono})));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<IDFacturaRectificadaSustituida>\\s*<SerieFactura>([^<]+)</SerieFactura>\\s*"
                                              "<NumFactura>(\\d+)</NumFactura>\\s*<FechaExpedicionFactura>(\\d\\d)-(\\d\\d)-(\\d{4})<"))
                .match(xml);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(xml.left(1500));
        const QString rectifica = QStringLiteral("\nRectifica: %1 %2  %3/%4/%5\n")
                                      .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5));
        EXPECT_TRUE(slip.contains(rectifica)) << qPrintable(rectifica) << "\n" << qPrintable(slip);
    });
}

// Records not accepted yet, counted from the start of a session: after a restart the till says how
// many wait, all of them, in the workstation's language; a record file the program could not write
// (a full disk) is told on the same line and written later from the stored record, at the next start
// or by the synchronisation window.
TEST_F(MostradorDemo, TheTillTellsTheUnsentRecordsFromTheStartAndAFileThatCouldNotBeWritten)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        ASSERT_GT(vende(tpv, {kCamisetaL}), 0);
    });
    reinicia();
    QString linea;
    enMostrador([&](QDialog &tpv) {
        auto *l = tpv.findChild<TLineaAvisoTBAI *>();
        ASSERT_TRUE(l);
        EXPECT_TRUE(l->isVisible());
        linea = l->text();
    });
    EXPECT_TRUE(linea.contains(QStringLiteral("TicketBAI: 2 registro(s) sin enviar"))) << qPrintable(linea);

    // The records' folder on a full disk: the sale is stored, its file is not, and the till says so.
    const QString carpeta = QDir(carpetaDemo()).filePath(QStringLiteral("tbai"));
    auto ventaEnDiscoLleno = [&](int sinEnviar) {
        qvtest::TinyDisk disco(carpeta);
        QVTEST_NEED_TINY_DISK(disco);
        disco.fill();
        enMostrador([&](QDialog &tpv) {
            ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
            linea = tpv.findChild<TLineaAvisoTBAI *>()->text();
        });
        EXPECT_TRUE(linea.contains(QStringLiteral("%1 registro(s) sin enviar").arg(sinEnviar))) << qPrintable(linea);
        EXPECT_TRUE(linea.contains(QStringLiteral("no se ha podido guardar el fichero de 1 registro(s)"))) << qPrintable(linea);
        EXPECT_TRUE(linea.contains(QStringLiteral("no queda espacio en el disco"))) << qPrintable(linea);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")), 1);
        // No temporary file left behind, beside the records or in their temporaries' folder.
        QStringList resto = disco.entries();
        resto.removeAll(QStringLiteral(".tmp"));
        EXPECT_TRUE(resto.isEmpty()) << qPrintable(resto.join(u' '));
        EXPECT_TRUE(QDir(disco.path(QStringLiteral(".tmp"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    };
    auto escritoYa = [&](int ficheros) {
        EXPECT_EQ(registros().size(), ficheros);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")), 0);
        enMostrador([&](QDialog &tpv) { linea = tpv.findChild<TLineaAvisoTBAI *>()->text(); });
        EXPECT_FALSE(linea.contains(QStringLiteral("fichero"))) << qPrintable(linea);
    };
    const int antes = int(registros().size());
    // Room again: the next start writes it from the stored record.
    ventaEnDiscoLleno(3);
    if (HasFatalFailure() || IsSkipped())
        return;
    reinicia();
    escritoYa(antes + 1);
    // And so does the synchronisation window.
    ventaEnDiscoLleno(4);
    if (HasFatalFailure())
        return;
    usuario().alAbrir(QStringLiteral("TFrSincronizaTBAI"), [](QDialog &d) {
        d.show();
        QApplication::processEvents();
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcTicketBai"));
    escritoYa(antes + 2);
}

} // namespace

namespace {

// The counter in Basque on a 1366x768 screen: its windows fit, and their amounts and times show whole
// however long the Basque captions beside them.
class MostradorDemoEus : public MostradorDemo
{
protected:
    void SetUp() override
    {
        idioma = QStringLiteral("EUS");
        MostradorDemo::SetUp();
    }
    // The fields whose text does not fit in them, "name: text".
    static QStringList cortados(QWidget &w)
    {
        QStringList r;
        for (QLineEdit *e : w.findChildren<QLineEdit *>())
            if (e->isVisibleTo(&w) && !e->text().isEmpty() && e->fontMetrics().horizontalAdvance(e->text()) + 8 > e->width())
                r << e->objectName() + QStringLiteral(": ") + e->text();
        return r;
    }
    static bool cabe(const QWidget &w) { return w.width() <= 1366 && w.height() <= 768 - 40; }
};

TEST_F(MostradorDemoEus, CounterWindowsFitAndShowTheirAmountsWhole)
{
    usuario().responde(QStringLiteral("kutxa itxita dago"), MsgBox::IdYes);
    QStringList fallos;
    auto mira = [&](const char *nombre, QDialog &d) {
        d.show();
        QApplication::processEvents();
        if (!(d.windowState() & Qt::WindowMaximized) && !cabe(d))
            fallos << QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(nombre)).arg(d.width()).arg(d.height());
        for (const QString &c : cortados(d))
            fallos << QString::fromLatin1(nombre) + QStringLiteral(" ") + c;
    };
    enMostrador([&](QDialog &tpv) {
        mira("TFRPralTPV", tpv);
        ASSERT_GT(vende(tpv, {kCamisetaM, kCamisetaL}), 0);
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        // The ticket window, out of its maximised state, in the screen's room: its lines in sight.
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.setWindowState(Qt::WindowNoState);
            d.resize(1366, 768 - 40);
            mira("TFRDatosTicket", d);
            const int filas = f.RxDBGrid1->viewport()->height() / f.RxDBGrid1->verticalHeader()->defaultSectionSize();
            EXPECT_GE(filas, 8);
            EXPECT_LE(d.minimumSizeHint().height(), 768 - 40);
            d.reject();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [&](QDialog &d) {
            mira("TFrDatosCierre", d);
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
        usuario().alAbrir(QStringLiteral("TFrCerrarCaja"), [&](QDialog &d) {
            mira("TFrCerrarCaja", d);
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        // "Impresión": the templates' window, titled, its buttons in the workstation's language.
        usuario().alAbrir(QStringLiteral("TFRTPVPrint"), [&](QDialog &d) {
            mira("TFRTPVPrint", d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Salmenta-puntuko inprimakiak"));
            QStringList botones;
            for (QPushButton *b : d.findChildren<QPushButton *>())
                botones << b->text();
            for (const char *t : {"Aurrebista", "Ireki", "Inprimatu", "Testua inprimatu"})
                EXPECT_TRUE(botones.contains(QString::fromUtf8(t))) << t << " " << qPrintable(botones.join(u'|'));
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcImpresion"));
    });
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
}

} // namespace

namespace {

// Escape (or the close box) on a new ticket: with typed work the cashier is asked before it is
// thrown away (No keeps the window and the ticket), an empty ticket closes without a question.
TEST_F(MostradorDemo, EscapeAsksAboutTypedWorkAndClosesAnEmptyTicket)
{
    usuario().responde(QStringLiteral("está cerrada. ¿Desea abrirla ahora"), MsgBox::IdYes);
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
                    qvtest::teclea(&d, c.codigo);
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
            qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
            usuario().quitar(QStringLiteral("TFRDatosTicket"));
            EXPECT_EQ(cerrada, 1);
            EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u'|'));
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTICKET")), tickets);
        }
    });
}

} // namespace

namespace {

// The records' folder on a full disk while the till sells: the first sale says at once that its
// record is stored and its file is not, the till's line keeps it in sight, and once there is room
// again the files are written without a restart: every few seconds while the till is idle, or with
// the next sale's file.
TEST_F(MostradorDemo, ARecordFileTheDiskRefusesIsToldAtOnceAndWrittenWhenRoomReturns)
{
    const QString carpeta = QDir(carpetaDemo()).filePath(QStringLiteral("tbai"));
    const QString aviso = QStringLiteral("El registro TicketBAI está grabado en la base de datos, pero no se ha podido guardar su fichero");
    const int antes = int(registros().size());
    struct Intervalo {
        ~Intervalo() { TTicketBAI::IntervaloReintentoFicheros(15000); }
    } intervalo;
    enMostrador([&](QDialog &tpv) {
        auto *linea = tpv.findChild<TLineaAvisoTBAI *>();
        ASSERT_TRUE(linea);
        const auto fichero = [&] { return linea->text().contains(QStringLiteral("fichero")); };
        const struct {
            const char *nombre;
            int intervalo;        // of the retries while files are unwritten, in ms
            bool ventaDespues;    // room comes back and the till sells again at once
        } episodios[] = {{"the till idle", 200, false}, {"the next sale", 600000, true}};
        int ficheros = antes;
        for (const auto &e : episodios) {
            SCOPED_TRACE(e.nombre);
            TTicketBAI::IntervaloReintentoFicheros(e.intervalo);
            auto disco = std::make_unique<qvtest::TinyDisk>(carpeta);
            QVTEST_NEED_TINY_DISK(*disco);
            disco->fill();
            usuario().visto = {};
            const int v1 = vende(tpv, {kCamisetaM}), v2 = vende(tpv, {kCamisetaL});
            ASSERT_GT(v1, 0);
            ASSERT_GT(v2, v1);
            EXPECT_EQ(usuario().visto.avisos.filter(aviso).size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
            EXPECT_FALSE(usuario().visto.avisos.filter(QStringLiteral("no queda espacio en el disco")).isEmpty());
            EXPECT_TRUE(linea->text().contains(QStringLiteral("no se ha podido guardar el fichero de 2 registro(s)")))
                << qPrintable(linea->text());
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE WHERE CODIGO IN (?, ?)"), {v1, v2}), 2);
            disco.reset();
            ficheros += 2;
            if (e.ventaDespues) {
                ASSERT_GT(vende(tpv, {kCamisetaM}), v2);
                ++ficheros;
            } else {
                for (int i = 0; i < 100 && (fichero() || int(registros().size()) < ficheros); ++i)
                    pausa(50);
            }
            EXPECT_EQ(int(registros().size()), ficheros) << qPrintable(registros().join(u' '));
            EXPECT_FALSE(fichero()) << qPrintable(linea->text());
            // Their marks go with the till's next sale, as a file written at once does.
            if (!e.ventaDespues)
                ASSERT_GT(vende(tpv, {kCamisetaL}), v2);
            ficheros += e.ventaDespues ? 0 : 1;
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE WHERE CODIGO IN (?, ?)"), {v1, v2}), 0);
            // The records in their files are the stored ones.
            for (int v : {v1, v2}) {
                const QString nombre = QStringLiteral("TK_%1_A_%2.xml")
                                           .arg(QDate::currentDate().year())
                                           .arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {v}));
                QFile f(QDir(carpeta).filePath(nombre));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(nombre) << " " << qPrintable(registros().join(u' '));
                EXPECT_EQ(f.readAll(), TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {v})));
            }
        }
    });
}

} // namespace

namespace {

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
        usuario().responde(QStringLiteral("está cerrada. ¿Desea abrirla ahora"), MsgBox::IdYes);
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        cobraCon("AcTicketContado1");
        int venta = 0;
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.show();
            QApplication::processEvents();
            for (const QString &c : {kCamisetaM, kCamisetaM, kCamisetaL, kCamisetaL})
                qvtest::teclea(&f, c);
            for (QChar ch : QStringLiteral("CAM001"))
                QTest::keyClick(d.focusWidget(), ch.toLatin1());
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            enCelda(f, "color", QStringLiteral("1"));
            enCelda(f, "TB", QStringLiteral("1"));
            qvtest::teclea(&f, sudaderaS);
            venta = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            d.reject();
            return d.result();
        });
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
                    qvtest::teclea(&f, e);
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

} // namespace
