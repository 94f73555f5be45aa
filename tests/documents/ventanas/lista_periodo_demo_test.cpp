// The customer list's period and day filters on the demo, as ADMIN opens it from the main window:
// every month, quarter and interval of the period menus, chosen after one another in both
// directions, sets its two dates and filters without a message; "Fecha de hoy" on a date column
// keeps today's rows.
#include "DocumentosDemo.h"

#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/FechaEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

namespace {

class ListaPeriodoDemo : public qvtest::DocumentosDemo
{
};

TEST_F(ListaPeriodoDemo, PeriodMenusAndTodayOnTheCustomerList)
{
    const QDate hoy = QDate::currentDate();
    const int y = hoy.year();
    // Last day of month m: e.g. fin(2026, 2) takes 1 Feb, adds a month to reach 1 Mar, then steps
    // back a day to 28 Feb.
    const auto fin = [](int a, int m) { return QDate(a, m, 1).addMonths(1).addDays(-1); };
    struct Eleccion {
        QString texto;
        QDate inicio, fin;
    };
    QList<Eleccion> orden;
    const char *meses[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                           "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    for (int m = 1; m <= 12; ++m)
        orden << Eleccion{QString::fromUtf8(meses[m - 1]), QDate(y, m, 1), fin(y, m)};
    // Quarter q covers months 1+3q to 3+3q, so q = 1 runs from 1 April to 30 June.
    for (int q = 0; q < 4; ++q)
        orden << Eleccion{QStringLiteral("%1º trimestre").arg(q + 1), QDate(y, 1 + 3 * q, 1), fin(y, 3 + 3 * q)};
    orden << Eleccion{QStringLiteral("De &Hoy"), hoy, hoy} << Eleccion{QStringLiteral("De un &Mes atras"), hoy.addDays(-31), hoy}
          << Eleccion{QStringLiteral("De Este Mes"), QDate(y, hoy.month(), 1), fin(y, hoy.month())};
    // Appends the choices again in reverse order, so each one is also chosen right after its later
    // neighbour. With 19 choices the list grows to 38; the loop starts at the original size, so
    // appended items are not read again.
    for (int i = int(orden.size()) - 1; i >= 0; --i)
        orden << orden.at(i);
    // The lowest active customer gets today as its birth date, so a period's result shows whether
    // today falls inside it.
    const int cliente = comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TCLIENTE WHERE BAJA = 0")).toInt();
    ejecuta(QStringLiteral("UPDATE TCLIENTE SET FECHANACIMIENTO = 'TODAY' WHERE CODIGO = ?"), {cliente});

    const qvtest::Visto visto = enLista(QStringLiteral("AcClientes"), [&](TTFRBrowse &lista) {
        auto *b = qobject_cast<TTFRBrowseQuery *>(&lista);
        ASSERT_TRUE(b);
        Field *fecha = b->QDatos->fieldByName(QStringLiteral("FECHANACIMIENTO"));
        // The period filter works on the birth date column, which is picked by its caption.
        b->CBFiltroFechas->setCurrentIndex(b->CBFiltroFechas->findText(fecha->displayName()));
        b->CBPorPeriodo->click();
        for (const Eleccion &e : orden) {
            QAction *a = nullptr;
            // Searches all three period menus by caption; the last match found is the one kept.
            for (QMenu *m : {b->PMMes, b->PMTrimestre, b->PMFecha})
                for (QAction *x : m->actions())
                    if (x->text() == e.texto)
                        a = x;
            ASSERT_TRUE(a) << e.texto.toStdString();
            a->trigger();
            EXPECT_EQ(b->DTPIni->date(), e.inicio) << e.texto.toStdString();
            EXPECT_EQ(b->DTPFin->date(), e.fin) << e.texto.toStdString();
            // The customer stays among the rows only when today lies between the two dates.
            EXPECT_EQ(b->QDatos->locate(QStringLiteral("CODIGO"), cliente), e.inicio <= hoy && hoy <= e.fin) << e.texto.toStdString();
        }
        // Period filtering is switched off before the day filter is tried.
        b->CBPorPeriodo->click();

        b->CBFiltroRS->setCurrentIndex(b->CBFiltroRS->findText(fecha->displayName()));
        ASSERT_TRUE(b->AcEscribehoy->isEnabled());
        // Writes today into the filter field of the chosen column, so every remaining row must
        // carry today's date.
        b->AcEscribehoy->trigger();
        ASSERT_TRUE(b->QDatos->locate(QStringLiteral("CODIGO"), cliente));
        EXPECT_EQ(b->EFiltroRS->text(), fecha->displayText());
        for (b->QDatos->first(); !b->QDatos->eof(); b->QDatos->next())
            EXPECT_EQ(fecha->asDateTime().date(), hoy);
    });
    EXPECT_TRUE(visto.avisos.isEmpty()) << visto.avisos.join(QLatin1Char('\n')).toStdString();
}

} // namespace
