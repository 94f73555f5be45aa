#pragma once
// The counter on the demo, as a cashier works it: the till opened from the main window, "F10-Tickets"
// on a closed desk, codes and colours typed into the lines, sales charged with the charge dialog's
// keys, returns made from the tickets list ("Abono TK") and charged in their own ticket window, the X
// slip printed from the X window, and the TicketBAI line of the till after a restart. What is
// printed is read back from the demo's printer folder, where each printout is kept as text.
// This is the fixture the counter's demo tests share.
#include "demo/SesionDemo.h"

#include "core/TConstantes.h"
#include "core/TFnpNumericEdit.h"
#include "core/TLocalConfig.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "data/TTallas.h"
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
#include "pos/TFrCerrarCaja.h"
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


// The size columns' titles the ticket's grid shows now, and the columns' own titles (the neutral ones).
inline QStringList titulosTallasTicket(TFRDatosTicket &f)
{
    QStringList r;
    for (int n = 1; n <= TTallas::NumeroTallas; ++n)
        r << f.RxDBGrid1->model()
                 ->headerData(f.RxDBGrid1->dataModel()->columnOf(TTallas::NombreCampoTalla(n, false)), Qt::Horizontal)
                 .toString()
                 .trimmed();
    return r;
}

inline QStringList titulosPropiosTallas(TFRDatosTicket &f)
{
    QStringList r;
    for (int n = 1; n <= TTallas::NumeroTallas; ++n)
        r << f.tabladatosdetalle->fieldByName(TTallas::NombreCampoTalla(n, false))->displayLabel().trimmed();
    return r;
}

class MostradorDemo : public qvtest::SesionDemo
{
protected:
    using Visto = qvtest::Visto;

    // Two sizes of the demo's T-shirt at 14,00 each: M and L.
    static inline const QString kCamisetaM = QStringLiteral("8412345000027");
    static inline const QString kCamisetaL = QStringLiteral("8412345000034");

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
