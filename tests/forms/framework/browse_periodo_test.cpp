// The period and the day of a list's filters, in the customer list opened from the main window: a
// choice of the month, quarter or interval menu sets both dates and filters once, whatever the dates
// were; dates typed by hand are still checked; "Fecha de hoy" writes today as the cells write it
// and finds today's rows.
#include "lanzador_fixture.h"

#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/framework/TextoFechaFiltro.h"
#include "platform/db/Query.h"
#include "platform/ui/FechaEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

class PeriodoLista : public Lanzador
{
protected:
    static QAction *item(QMenu *menu, const QString &texto)
    {
        for (QAction *a : menu->actions())
            if (a->text() == texto)
                return a;
        ADD_FAILURE() << "no hay " << texto.toStdString();
        return nullptr;
    }
    static void tecleaFecha(QWidget *w, const QString &texto)
    {
        w->setFocus();
        for (QChar c : texto) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &k);
        }
        QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &intro);
    }
};

struct Eleccion {
    const char *menu;   // "mes", "trimestre", "intervalo"
    const char *texto;
    QDate inicio, fin;
};

QList<Eleccion> elecciones()
{
    const QDate hoy = QDate::currentDate();
    const int y = hoy.year();
    const auto fin = [](int a, int m) { return QDate(a, m, 1).addMonths(1).addDays(-1); };
    QList<Eleccion> t;
    const char *meses[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                           "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    for (int m = 1; m <= 12; ++m)
        t << Eleccion{"mes", meses[m - 1], QDate(y, m, 1), fin(y, m)};
    const char *trimestres[] = {"1º trimestre", "2º trimestre", "3º trimestre", "4º trimestre"};
    for (int q = 0; q < 4; ++q)
        t << Eleccion{"trimestre", trimestres[q], QDate(y, 1 + 3 * q, 1), fin(y, 3 + 3 * q)};
    t << Eleccion{"intervalo", "De &Hoy", hoy, hoy} << Eleccion{"intervalo", "De un &Mes atras", hoy.addDays(-31), hoy}
      << Eleccion{"intervalo", "De Este Mes", QDate(y, hoy.month(), 1), fin(y, hoy.month())};
    return t;
}

// Every month, quarter and interval, chosen after every other one in turn forwards and then
// backwards: each choice gives its two dates, filters once and shows no message.
TEST_F(PeriodoLista, MenuChoiceSetsBothDatesAndFiltersOnce)
{
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA, FECHANACIMIENTO) "
        "VALUES (701, 'ALBARRACIN', 0, 0, ?)", {QDateTime(QDate(QDate::currentDate().year(), 12, 24), QTime(0, 0))});
    enLista<TTFRBrowseQuery>(&TFRPral25TPV::AcClientes, [&](TTFRBrowseQuery &b) {
        ASSERT_TRUE(b.GBFiltroPeriodo->isVisibleTo(&b));
        b.CBFiltroFechas->setCurrentIndex(b.CBFiltroFechas->findText(b.QDatos->fieldByName("FECHANACIMIENTO")->displayName()));
        b.CBPorPeriodo->click();
        ASSERT_TRUE(b.CBPorPeriodo->isChecked());
        int aperturas = 0;
        const auto previo = b.QDatos->afterOpen;
        b.QDatos->afterOpen = [&](DataSet &ds) {
            ++aperturas;
            if (previo)
                previo(ds);
        };
        QList<Eleccion> orden = elecciones();
        for (int i = orden.size() - 1; i >= 0; --i)
            orden << orden.at(i);
        for (const Eleccion &e : orden) {
            const QString que = QStringLiteral("%1 %2").arg(e.menu, QString::fromUtf8(e.texto));
            QMenu *menu = QByteArray(e.menu) == "mes" ? b.PMMes : QByteArray(e.menu) == "trimestre" ? b.PMTrimestre : b.PMFecha;
            QAction *a = item(menu, QString::fromUtf8(e.texto));
            ASSERT_TRUE(a);
            ASSERT_TRUE(a->isEnabled()) << que.toStdString();
            aperturas = 0;
            a->trigger();
            EXPECT_EQ(b.DTPIni->date(), e.inicio) << que.toStdString();
            EXPECT_EQ(b.DTPFin->date(), e.fin) << que.toStdString();
            EXPECT_EQ(aperturas, 1) << que.toStdString();
            const QDate navidad(QDate::currentDate().year(), 12, 24);
            EXPECT_EQ(b.QDatos->locate("CODIGO", 701), e.inicio <= navidad && navidad <= e.fin) << que.toStdString();
        }
        b.QDatos->afterOpen = previo;
    });
}

// Dates typed by hand are still checked: a start after the end is refused with its message and
// the list keeps the period it had.
TEST_F(PeriodoLista, TypedStartAfterEndIsRefused)
{
    enLista<TTFRBrowseQuery>(&TFRPral25TPV::AcClientes, [&](TTFRBrowseQuery &b) {
        b.CBPorPeriodo->click();
        item(b.PMMes, "Marzo")->trigger();
        const int y = QDate::currentDate().year();
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("La fecha inicial 01/12/%1 es posterior a la final 31/03/%1").arg(y));
        tecleaFecha(b.DTPIni, QStringLiteral("01/12/%1").arg(y));
        EXPECT_EQ(dialogos->pending(), 0);
        // A menu choice afterwards sets both dates again without a message.
        item(b.PMTrimestre, QString::fromUtf8("4º trimestre"))->trigger();
        EXPECT_EQ(b.DTPIni->date(), QDate(y, 10, 1));
        EXPECT_EQ(b.DTPFin->date(), QDate(y, 12, 31));
    });
}

// "Fecha de hoy" on a date column writes today as its cells show it and keeps today's rows only;
// a day typed as the cells show it finds its rows too.
TEST_F(PeriodoLista, TodayInTheQuickFilterFindsTodaysRows)
{
    const QDate hoy = QDate::currentDate();
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA, FECHANACIMIENTO) VALUES (710, 'HOY UNO', 0, 0, ?)",
        {QDateTime(hoy, QTime(0, 0))});
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA, FECHANACIMIENTO) VALUES (711, 'HOY DOS', 0, 0, ?)",
        {QDateTime(hoy, QTime(0, 0))});
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA, FECHANACIMIENTO) VALUES (712, 'AYER', 0, 0, ?)",
        {QDateTime(hoy.addDays(-1), QTime(0, 0))});
    enLista<TTFRBrowseQuery>(&TFRPral25TPV::AcClientes, [&](TTFRBrowseQuery &b) {
        Field *fecha = b.QDatos->fieldByName("FECHANACIMIENTO");
        b.CBFiltroRS->setCurrentIndex(b.CBFiltroRS->findText(fecha->displayName()));
        ASSERT_TRUE(b.AcEscribehoy->isEnabled());
        b.AcEscribehoy->trigger();
        ASSERT_TRUE(b.QDatos->locate("CODIGO", 710));
        EXPECT_EQ(b.EFiltroRS->text(), fecha->displayText());
        QList<int> codigos;
        for (b.QDatos->first(); !b.QDatos->eof(); b.QDatos->next())
            codigos << b.QDatos->fieldValue("CODIGO").toInt();
        EXPECT_EQ(codigos, (QList<int>{710, 711}));

        // Yesterday typed as the cells write it, then Enter.
        b.EFiltroRS->setFocus();
        b.EFiltroRS->selectAll();
        tecleaFecha(b.EFiltroRS, TextoFechaFiltro::Texto(*fecha, hoy.addDays(-1)));
        ASSERT_TRUE(b.QDatos->locate("CODIGO", 712));
        EXPECT_FALSE(b.QDatos->locate("CODIGO", 710));
    });
}

} // namespace
