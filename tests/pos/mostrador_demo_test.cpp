// The counter on the demo, as a cashier works it: the till opened from the main window, "F10-Tickets"
// on a closed desk, codes and colours typed into the lines, sales charged with the charge dialog's
// keys, returns made from the tickets list ("Abono TK") and charged in their own ticket window, the X
// slip printed from the X window, and the TicketBAI line of the till after a restart. What is
// printed is read back from the demo's printer folder, where each printout is kept as text.
#include "demo/SesionDemo.h"

#include "core/TConstantes.h"
#include "core/TFnpNumericEdit.h"
#include "core/TLocalConfig.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "forms/framework/TTFRBrowse.h"
#include "masters/articles/TFrArticuloColor.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Textos.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/db/Field.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TFRAbrirCierre.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TFrCobrarTicket.h"
#include "pos/TFrSincronizaTBAI.h"
#include "pos/TLineaAvisoTBAI.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "support/TinyDisk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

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
        cobraCon(tecla);
        int codigo = 0;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            for (const QString &c : codigos)
                qvtest::escanea(&f, c);
            codigo = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        return codigo;
    }

    // "F10-Tickets" in the till (the desk opened first when it is closed): `f` works in the ticket
    // window, which is then left (in repeat mode, its next ticket unmade).
    void enTicket(QDialog &tpv, const std::function<void(TFRDatosTicket &)> &f)
    {
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            f(static_cast<TFRDatosTicket &>(d));
            d.reject();
            return d.result();
        });
        qvtest::abreCajaEn(tpv);
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
    }

    // A new ticket ("F10-Tickets", the desk opened first when closed), `f` working in its window;
    // the window left with Cancel when `f` did not leave it.
    void enTicketNuevo(QDialog &tpv, const std::function<void(TFRDatosTicket &)> &f)
    {
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            f(static_cast<TFRDatosTicket &>(d));
            if (d.isVisible()) {
                usuario().consiente(true);
                d.reject();
                usuario().consiente(false);
            }
            return d.result();
        });
        qvtest::abreCajaEn(tpv);
        qvtest::pulsaEn(tpv, QStringLiteral("AcNuevoTicket"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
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

    // A letter typed into a size cell of a scanned line, first on the cell, then after a digit in
    // its open editor: each refused where typed, the reason `motivo` shown beside the cell, the
    // digit kept ("x" is not tried: in a size cell it jumps to the price).
    void letraEnTalla(const QString &motivo)
    {
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        enMostrador([&](QDialog &tpv) {
            enTicketNuevo(tpv, [&](TFRDatosTicket &f) {
                qvtest::escanea(&f, kCamisetaM);
                QApplication::processEvents();
                usuario().visto = {};
                f.RxDBGrid1->setFocus();
                f.RxDBGrid1->setCurrentIndex(
                    f.RxDBGrid1->model()->index(0, f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"))));
                QToolTip::hideText();
                QTest::keyClick(f.focusWidget(), 'a');
                EXPECT_EQ(QToolTip::text(), motivo.arg(QStringLiteral("a")));
                QToolTip::hideText();
                QTest::keyClick(f.focusWidget(), '2');
                QTest::keyClick(f.focusWidget(), 'b');
                EXPECT_EQ(QToolTip::text(), motivo.arg(QStringLiteral("b")));
                auto *editor = qobject_cast<QLineEdit *>(f.focusWidget());
                ASSERT_TRUE(editor);
                EXPECT_EQ(editor->text(), QStringLiteral("2"));
                EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
                QTest::keyClick(f.focusWidget(), Qt::Key_Escape);
            });
        });
    }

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
        {"a one-size article scanned: the typed line kept, its size titling the new line", {}, QStringLiteral("*8412345000560"),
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
        qvtest::abreCajaEn(tpv);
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

// The X window before anything is counted shows no counted cash and no difference, as the X slip
// prints them; typed there, both show.
TEST_F(MostradorDemo, TheXWindowLeavesTheCountBlankUntilCounted)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        QString finalAntes, descuadreAntes, teorico;
        usuario().alAbrir(QStringLiteral("TFrDatosCierre"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            finalAntes = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBETOTALFINALCAJA"))->text();
            descuadreAntes = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBEDescuadreCalc"))->text();
            teorico = qvtest::hijo<QLineEdit>(d, QStringLiteral("DBESaldoTeoricoCalc"))->text();
            return int(QDialog::Rejected);
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcVerX"));
        EXPECT_EQ(finalAntes, QString());
        EXPECT_EQ(descuadreAntes, QString());
        EXPECT_FALSE(teorico.isEmpty());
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
        // "&Salir" is Alt+S, its underlined letter.
        EXPECT_EQ(sinTecla(tpv, botones, {QStringLiteral("AcSalir")}), QStringList());
        enTicketNuevo(tpv, [&](TFRDatosTicket &d) {
            QList<QAction *> barra;
            for (QToolBar *t : d.findChildren<QToolBar *>())
                barra << t->actions();
            // F4 is the calculator of every record form; Ctrl+Delete reads "ctrl+supr" on its button.
            EXPECT_EQ(sinTecla(d, barra, {QStringLiteral("AcCalc"), QStringLiteral("AcBorrarLinea"), QStringLiteral("AcCancelar")}),
                      QStringList());
        });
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

TEST_F(MostradorDemoEus, ALetterInASizeCellIsRefusedInBasque)
{
    letraEnTalla(QStringLiteral("'%1' ez da zifra bat: zutabe honetan zenbakiak bakarrik idazten dira"));
}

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
        qvtest::abreCajaEn(tpv);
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
        ~Intervalo() { TFicherosTBAI::IntervaloReintentoFicheros(15000); }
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
            TFicherosTBAI::IntervaloReintentoFicheros(e.intervalo);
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

// Opening the desk: the cursor starts on the cash in the drawer, and what is typed there replaces
// the zero shown.
TEST_F(MostradorDemo, OpeningTheDeskTakesTheCashTypedFirst)
{
    enMostrador([&](QDialog &tpv) {
        QString foco;
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [&](QDialog &d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            foco = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            QTest::keyClicks(d.focusWidget(), QStringLiteral("100"));
            static_cast<TFRAbrirCierre &>(d).BBTOk->click();
            return d.result();
        });
        qvtest::pulsaEn(tpv, QStringLiteral("AcAbrirCerrarCaja"));
        EXPECT_EQ(foco, QStringLiteral("DBETOTALINICIALCAJA"));
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TOTALINICIALCAJA FROM TCIERRE WHERE C_CAJA = 1 AND ABIERTO = 1")).toDouble(),
                         100);
    });
}

// A mixed payment: the card part typed in the charge dialog leaves the proposed cash at what is
// left to pay, with no change; a cash amount left empty is the exact amount.
TEST_F(MostradorDemo, AMixedPaymentChargesWhatIsLeftWithoutChange)
{
    enMostrador([&](QDialog &tpv) {
        double entregado = -1, cambio = -1;
        usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [&](QDialog &d) {
            auto &c = static_cast<TFrCobrarTicket &>(d);
            d.show();
            // The card as partial method, chosen by its initial (the focus then goes to its
            // amount), then its amount.
            c.DBLCPAgoParcial->setFocus();
            QTest::keyClick(c.DBLCPAgoParcial, Qt::Key_T);
            QTest::keyClicks(d.focusWidget(), QStringLiteral("20"));
            // Charged at once with the cash key: what was typed counts.
            qvtest::pulsaEn(d, QStringLiteral("AcTicketContado1"));
            entregado = c.FNEEntregado->Value();
            cambio = c.FNCambio->Value();
            return d.result();
        });
        int codigo = 0;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            for (const QString &c : {kCamisetaM, kCamisetaL})
                qvtest::escanea(&f, c);
            codigo = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrCobrarTicket"));
        ASSERT_GT(codigo, 0);
        EXPECT_DOUBLE_EQ(entregado, 8);
        EXPECT_DOUBLE_EQ(cambio, 0);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PAGOPARCIAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 20);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 8);
    });
}

// A ticket parked while another is charged takes its number when it is charged, after the other:
// the numbers of the series follow the order of issue and of the TicketBAI chain.
TEST_F(MostradorDemo, AParkedTicketIsNumberedAndChainedWhenItIsCharged)
{
    enMostrador([&](QDialog &tpv) {
        usuario().respondeEntrada(QStringLiteral("Razón o cliente del ticket"), QStringLiteral("abrigo"));
        QString columnaHora;
        usuario().alAbrir(QStringLiteral("TFrAparcados"), [&](QDialog &d) {
            d.show();
            auto *g = qvtest::hijo<DBGrid>(d, QStringLiteral("DBGAparcados"));
            columnaHora = g ? g->model()->headerData(1, Qt::Horizontal).toString() : QString();
            qvtest::pulsaEn(d, QStringLiteral("AcOK"));
            return d.result();
        });
        cobraCon("AcTicketContado1");
        int aparcado = 0, otro = 0;
        QDateTime antes, despues;
        enTicket(tpv, [&](TFRDatosTicket &f) {
            qvtest::escanea(&f, kCamisetaM);
            aparcado = f.Venta().Codigo();
            antes = QDateTime::currentDateTime().addMSecs(-1);
            qvtest::pulsaEn(f, QStringLiteral("AcDejarPendiente"));
            despues = QDateTime::currentDateTime().addMSecs(1);
            EXPECT_EQ(entero(QStringLiteral("SELECT COALESCE(NUMEROTICKET, 0) FROM TTICKET WHERE CODIGO = ?"), {aparcado}), 0);
            qvtest::escanea(&f, kCamisetaL);
            otro = f.Venta().Codigo();
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
            qvtest::pulsaEn(f, QStringLiteral("AcRecuperarPendiente"));
            EXPECT_EQ(f.Venta().Codigo(), aparcado);
            qvtest::pulsaEn(f, QStringLiteral("AcCobrar"));
        });
        usuario().quitar(QStringLiteral("TFrAparcados"));
        ASSERT_GT(aparcado, 0);
        ASSERT_NE(otro, aparcado);
        const int nOtro = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {otro});
        const int nAparcado = entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {aparcado});
        EXPECT_GT(nOtro, 0);
        EXPECT_EQ(nAparcado, nOtro + 1);
        // Its record chains to the one charged before it, and was issued after it.
        EXPECT_EQ(entero(QStringLiteral("SELECT ANTERIORNUMEROTBAI FROM TTICKET WHERE CODIGO = ?"), {aparcado}), nOtro);
        EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toString().isEmpty());
        EXPECT_LE(comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {otro}).toDateTime(),
                  comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime());
        // The parking moment is kept beside the moment of the sale, and listed among the parked.
        const QDateTime aparcadoA = comprometido(QStringLiteral("SELECT FECHAHORAAPARCADO FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime();
        EXPECT_GE(aparcadoA, antes);
        EXPECT_LE(aparcadoA, despues);
        EXPECT_LE(aparcadoA, comprometido(QStringLiteral("SELECT FECHAHORA FROM TTICKET WHERE CODIGO = ?"), {aparcado}).toDateTime());
        EXPECT_EQ(columnaHora, QStringLiteral("Aparcado"));
    });
}

// An article that asks its quantity: the quantity typed for a scanned size is the line's, stored
// and charged.
TEST_F(MostradorDemo, TheQuantityAskedForAScannedSizeIsStoredAndCharged)
{
    {
        const auto otra = otroPuesto();
        Transaction tx(*otra);
        tx.start();
        otra->executeSql(QStringLiteral("UPDATE TARTICULO SET PEDIRCANTIDAD = 1 WHERE CODIGO = 'CAM001'"));
        tx.commit();
    }
    enMostrador([&](QDialog &tpv) {
        QString pregunta;
        usuario().alAbrir(QStringLiteral("TFrInsertaCantidad"), [&](QDialog &d) {
            d.show();
            pregunta = d.findChild<QLabel *>(QStringLiteral("LEtiqueta"))->text();
            QTest::keyClicks(d.focusWidget(), QStringLiteral("3"));
            qvtest::pulsaEn(d, QStringLiteral("AcAceptar"));
            return d.result();
        });
        const int codigo = vende(tpv, {kCamisetaM});
        usuario().quitar(QStringLiteral("TFrInsertaCantidad"));
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(pregunta, QStringLiteral("Cantidad:"));
        const auto otra = otroPuesto();
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT TB FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT CANTIDAD FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toDouble(), 3);
        EXPECT_DOUBLE_EQ(otra->selectValue(QStringLiteral("SELECT SUBTOTAL FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 42);
        EXPECT_GT(otra->selectValue(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 0);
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
        usuario().alAbrir(QStringLiteral("TFrArticuloColor"), [&](QDialog &a) {
            tallas = true;
            auto &ac = static_cast<TFrArticuloColor &>(a);
            a.show();
            QApplication::processEvents();
            EXPECT_TRUE(ac.CDSArticuloColor.locate(QStringLiteral("C_COLOR"), 1));
            DBGrid *g = ac.DBGArticuloColor;
            g->setFocus();
            g->setCurrentIndex(g->model()->index(ac.CDSArticuloColor.currentRow(), g->dataModel()->columnOf(QStringLiteral("TA"))));
            for (const char *t : {"1", "2", "3"}) {
                QTest::keyClicks(a.focusWidget(), QString::fromLatin1(t));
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
                if (l.fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed() == QLatin1String("CAM001"))
                    linea = QStringLiteral("%1 %2 %3 %4")
                                .arg(l.fieldValue(QStringLiteral("TA")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TB")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TC")).toDouble())
                                .arg(l.fieldValue(QStringLiteral("TD")).toDouble());
        });
        for (const char *v : {"TFrArticuloColor", "TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().quitar(QString::fromLatin1(v));
        EXPECT_TRUE(tallas);
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(linea, QStringLiteral("1 2 3 0"));
    });
}

} // namespace
