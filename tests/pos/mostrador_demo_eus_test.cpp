// The counter of the demo in Basque.
#include "mostrador_demo.h"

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
        // The desk opened for the first sale says so in Basque word order: the desk, its state, the time.
        EXPECT_FALSE(usuario().visto.avisos.filter(QRegularExpression(QStringLiteral("Kutxa \\S+, ordua: "))).isEmpty())
            << qPrintable(usuario().visto.avisos.join(u'\n'));
        // The ticket window, out of its maximised state, in the screen's room: its lines in sight.
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            d.setWindowState(Qt::WindowNoState);
            d.resize(1366, 768 - 40);
            mira("TFRDatosTicket", d);
            // Every button of its bar in sight, none behind the bar's extension arrow.
            QStringList ocultos;
            for (QToolBar *t : d.findChildren<QToolBar *>())
                for (QAction *a : t->actions())
                    if (a->isVisible() && !a->isSeparator())
                        if (QWidget *w = t->widgetForAction(a); !w || !w->isVisible())
                            ocultos << a->objectName();
            EXPECT_EQ(ocultos, QStringList());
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
            // The closing's own caption, never the mode's.
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Kutxa itxi"));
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
