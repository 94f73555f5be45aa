// Date literals for SQL texts, compact date texts, periods and date arithmetic.
#include "core/EConversion.h"
#include "core/TUtilFechas.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QDateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

class UtilFechasFile : public qvtest::TempDirTest {};

} // namespace

// Each database literal style is checked with a date and with a date-time. The short forms drop
// the time, so 23:59 still gives '7/5/2021'. The Interbase and Access forms write month, day,
// hour, minute and second without leading zeros. MySQL, SQL Server and DateStr pad their parts
// instead; DateStr writes month, day and year, giving "07052021".
TEST(UtilFechas, SqlLiterals)
{
    EXPECT_EQ(TUtilFechas::FechaTextoInterbase(QDate(2021, 12, 31)), "'12/31/2021'");
    EXPECT_EQ(TUtilFechas::FechaTextoInterbase(QDate(2021, 7, 5)), "'7/5/2021'");
    EXPECT_EQ(TUtilFechas::FechaTextoInterbase(dt(2021, 7, 5, 23, 59)), "'7/5/2021'");
    EXPECT_EQ(TUtilFechas::FechaTextoInterbaseLarga(dt(2021, 7, 5, 9, 3, 0)), "'7/5/2021 9:3:0'");
    EXPECT_EQ(TUtilFechas::FechaTextoInterbaseLarga(dt(2021, 12, 31, 23, 59, 59)), "'12/31/2021 23:59:59'");
    EXPECT_EQ(TUtilFechas::FechaTextoAccess(dt(2021, 7, 5, 9, 3, 0)), "#7/5/2021 9:3:0#");
    EXPECT_EQ(TUtilFechas::FechaTextoMySQL(QDate(2021, 7, 5)), "'2021-07-05'");
    EXPECT_EQ(TUtilFechas::FechaTextoSQLServer(QDate(2021, 7, 5)), "'20210705'");
    EXPECT_EQ(FechaMDA(QDate(2021, 7, 5)), "7/5/2021");
    EXPECT_EQ(FechaMDA(dt(2021, 11, 26, 10)), "11/26/2021");
    EXPECT_EQ(TUtilFechas::DateStr(QDate(2021, 7, 5)), "07052021");

    // A missing date never becomes a literal.
    EXPECT_THROW(TUtilFechas::FechaTextoInterbase(QDate()), EConversion);
    // An invalid date-time is refused in the same way as an invalid date.
    EXPECT_THROW(TUtilFechas::FechaTextoInterbaseLarga(QDateTime()), EConversion);
    EXPECT_THROW(FechaMDA(QDate()), EConversion);
}

TEST(UtilFechas, DaysSince2000)
{
    // The text is the day count since 1 January 2000, padded to the given width. So 31 January is
    // day 30, and 18:00 on that day still counts as 30.
    EXPECT_EQ(TUtilFechas::FechaTextoJuliana2000(QDate(2000, 1, 1), 4), "0000");
    EXPECT_EQ(TUtilFechas::FechaTextoJuliana2000(QDate(2000, 1, 31), 4), "0030");
    EXPECT_EQ(TUtilFechas::FechaTextoJuliana2000(dt(2000, 1, 31, 18), 4), "0030");
    // If the width is smaller than the number, every digit is still kept. A date before 2000 is
    // counted as a positive distance: 30 December 1999 is 2 days away and is padded to "002".
    EXPECT_EQ(TUtilFechas::FechaTextoJuliana2000(QDate(2030, 1, 1), 2), "10958");   // keeps all digits
    EXPECT_EQ(TUtilFechas::FechaTextoJuliana2000(QDate(1999, 12, 30), 3), "002");   // counted positive
}

TEST(UtilFechas, CompactDateTexts)
{
    struct Row { const char *text; QDate date; };
    // Six-digit texts are read as yymmdd in the 2000s, so 99 becomes 2099. "000229" is valid
    // because 2000 is a leap year. Eight-digit texts are read as yyyymmdd.
    const Row rows[] = {
        {"210705", QDate(2021, 7, 5)},
        {"20210705", QDate(2021, 7, 5)},
        {"991231", QDate(2099, 12, 31)},
        {"000229", QDate(2000, 2, 29)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilFechas::codificaFecha(r.text), r.date) << r.text;
    // Each of these must throw EConversion rather than yield a date. They are: empty text, lengths
    // 4, 7 and 9, a letter, month 13, day 32, 29 February 2021, separators and a leading space.
    for (const char *bad : {"", "2107", "2107051", "202107051", "21a705", "211305", "210732", "210229",
                            "2021-7-5", " 210705"})
        EXPECT_THROW(TUtilFechas::codificaFecha(QString::fromLatin1(bad)), EConversion) << bad;
}

TEST(UtilFechas, Periods)
{
    const QDate hoy = QDate::currentDate();
    // The argument plays no part here: a 1990 date still gives the current year.
    EXPECT_EQ(TUtilFechas::anioActual(QDate(1990, 1, 1)), hoy.year());
    EXPECT_EQ(TUtilFechas::primerDiaAnio(), QDate(hoy.year(), 1, 1));
    EXPECT_EQ(TUtilFechas::UltimoDiaAnio(), QDate(hoy.year(), 12, 31));
    EXPECT_EQ(TUtilFechas::primerDiaMes(), QDate(hoy.year(), hoy.month(), 1));
    // The last day of the month is checked indirectly, so the test holds in any month: the next
    // day is the 1st, and the result is still in the current month.
    EXPECT_EQ(TUtilFechas::UltimoDiaMes().addDays(1).day(), 1);
    EXPECT_EQ(TUtilFechas::UltimoDiaMes().month(), hoy.month());

    struct Row { QDate d; int days; };
    // The rows cover the leap rules: 2000 is leap, 1900 is not, 2024 is and 2023 is not. They also
    // cover 30- and 31-day months. The member DiasMes and the free DiasMes must agree on every
    // row.
    const Row rows[] = {
        {QDate(2000, 2, 10), 29}, {QDate(1900, 2, 1), 28}, {QDate(2024, 2, 29), 29}, {QDate(2023, 2, 1), 28},
        {QDate(2021, 4, 30), 30}, {QDate(2021, 11, 1), 30}, {QDate(2021, 12, 31), 31}, {QDate(2021, 1, 15), 31},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(TUtilFechas::DiasMes(r.d), r.days) << r.d.toString().toStdString();
        EXPECT_EQ(DiasMes(r.d), r.days);
    }
    // A date-time is reduced to its date, so 23:59 on 10 February 2024 still gives 29 days.
    EXPECT_EQ(DiasMes(dt(2024, 2, 10, 23, 59)), 29);
    EXPECT_EQ(TUtilFechas::DiasMes(dt(2021, 6, 30, 12)), 30);
    EXPECT_THROW(DiasMes(QDate()), EConversion);
}

TEST(UtilFechas, AddingIntervals)
{
    // Days, hours and minutes carry into the next day or year and borrow back when negative. For
    // example, 00:05 minus 10 minutes is 23:55 on the previous day.
    EXPECT_EQ(TUtilFechas::addDia(dt(2021, 12, 31, 10, 30), 1), dt(2022, 1, 1, 10, 30));
    EXPECT_EQ(TUtilFechas::addDia(dt(2021, 3, 1), -1), dt(2021, 2, 28));
    // Across a daylight-saving change the time of day stays.
    EXPECT_EQ(TUtilFechas::addDia(dt(2021, 3, 27, 12), 1), dt(2021, 3, 28, 12));
    EXPECT_EQ(TUtilFechas::addHoras(dt(2021, 7, 5, 23), 2), dt(2021, 7, 6, 1));
    EXPECT_EQ(TUtilFechas::addMinutos(dt(2021, 7, 5, 9, 50), 15), dt(2021, 7, 5, 10, 5));
    EXPECT_EQ(TUtilFechas::addMinutos(dt(2021, 7, 5, 0, 5), -10), dt(2021, 7, 4, 23, 55));

    struct Row { QDate d; int months; QDate expected; };
    // Adding months clamps the day to the length of the target month. 31 January plus one month is
    // 28 February in 2021 but 29 February in 2024. 31 March minus one is 28 February, and zero
    // months leaves the date unchanged.
    const Row rows[] = {
        {QDate(2021, 1, 31), 1, QDate(2021, 2, 28)},
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
        {QDate(2021, 3, 31), -1, QDate(2021, 2, 28)},
        {QDate(2021, 11, 15), 3, QDate(2022, 2, 15)},
        {QDate(2021, 5, 31), 0, QDate(2021, 5, 31)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TUtilFechas::addMes(r.d, r.months), r.expected) << r.d.toString().toStdString();
    // The time of day survives a clamped month step.
    EXPECT_EQ(TUtilFechas::addMes(dt(2021, 1, 31, 8, 15), 1), dt(2021, 2, 28, 8, 15));

    // The date comes from the first argument and the whole time, milliseconds included, from the
    // second. So 1 January 1999 and 1:02:03 are both discarded.
    const QDateTime unido = TUtilFechas::UnirFechaHora(dt(2021, 7, 5, 1, 2, 3),
                                                      QDateTime(QDate(1999, 1, 1), QTime(9, 8, 7, 654)));
    EXPECT_EQ(unido, QDateTime(QDate(2021, 7, 5), QTime(9, 8, 7, 654)));
    EXPECT_THROW(TUtilFechas::addDia(QDateTime(), 1), EConversion);
}

TEST(UtilFechas, MonthsAndAges)
{
    struct Months { QDate fin, ini; int months; };
    // Get_Meses counts whole months from ini to fin. 20 January to 15 March is one month because
    // day 15 falls short of day 20, while 20 March makes two. Swapping the dates gives a negative
    // count, and 31 December to 1 January is zero.
    const Months m[] = {
        {QDate(2021, 3, 15), QDate(2021, 1, 20), 1},
        {QDate(2021, 3, 20), QDate(2021, 1, 20), 2},
        {QDate(2022, 1, 1), QDate(2021, 12, 31), 0},
        {QDate(2021, 1, 20), QDate(2021, 3, 20), -2},
        {QDate(2021, 1, 20), QDate(2021, 1, 20), 0},
    };
    for (const auto &r : m)
        EXPECT_EQ(TUtilFechas::Get_Meses(r.fin, r.ini), r.months);

    // These results match whole days divided by 365. 366 days give 1, 1826 days (2000 to 2004,
    // with two leap days) give 5, and 364 days give 0.
    EXPECT_EQ(TUtilFechas::Edad(QDate(2020, 1, 1), QDate(2021, 1, 1)), 1);
    EXPECT_EQ(TUtilFechas::Edad(QDate(2000, 1, 1), QDate(2004, 12, 31)), 5);   // leap days counted
    EXPECT_EQ(TUtilFechas::Edad(QDate(2021, 1, 1), QDate(2021, 12, 31)), 0);
    // With one argument the age is measured up to now: 3×365+10 days back gives 3.
    EXPECT_EQ(TUtilFechas::Edad(QDateTime::currentDateTime().addDays(-(365 * 3 + 10))), 3);

    // The Julian day number changes at noon, not at midnight. 11:59:59 still gives 2451544, while
    // 12:00 gives 2451545.
    EXPECT_EQ(TUtilFechas::FechaJuliana(dt(2000, 1, 1)), 2451544);
    EXPECT_EQ(TUtilFechas::FechaJuliana(dt(2000, 1, 1, 11, 59, 59)), 2451544);
    EXPECT_EQ(TUtilFechas::FechaJuliana(dt(2000, 1, 1, 12)), 2451545);
}

TEST(UtilFechas, RandomSpreadStaysInRange)
{
    // Only hours and minutes are compared: 11:00 minus 9:30 is 90 minutes. The 59 seconds and the
    // different dates are ignored.
    const QDateTime ini = dt(2021, 7, 5, 9, 30, 59);
    const QDateTime fin = dt(1999, 1, 1, 11, 0, 0);   // dates and seconds play no part: base 90
    EXPECT_EQ(TUtilFechas::DiferenciaMinutos(ini, fin, 0), 90);
    // With a spread of 5 the result must fall in [85, 95). 200 draws make a value outside that
    // range likely to show up.
    for (int i = 0; i < 200; ++i) {
        const int r = TUtilFechas::DiferenciaMinutos(ini, fin, 5);
        EXPECT_GE(r, 85);
        EXPECT_LT(r, 95);
    }

    const QDateTime base = dt(2021, 7, 5, 12);
    // A zero spread returns the base unchanged. A spread of 2 moves forward by less than 120
    // seconds, and -2 moves back by the same bound, never past it.
    EXPECT_EQ(TUtilFechas::RandomMinutos(base, 0), base);
    for (int i = 0; i < 200; ++i) {
        const qint64 adelante = base.secsTo(TUtilFechas::RandomMinutos(base, 2));
        EXPECT_GE(adelante, 0);
        EXPECT_LT(adelante, 120);
        const qint64 atras = base.secsTo(TUtilFechas::RandomMinutos(base, -2));
        EXPECT_LE(atras, 0);
        EXPECT_GT(atras, -120);
    }
}

// The file uses a fixed modification time so the expected value is known exactly.
TEST_F(UtilFechasFile, FileDate)
{
    const QString f = writeFile("a.txt", "x");
    const QDateTime cuando = dt(2020, 5, 6, 7, 8, 9);
    {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(cuando, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(TUtilFechas::GetFileDate(f), cuando);
    // A path that does not exist must throw EConversion rather than return an invalid date-time.
    EXPECT_THROW(TUtilFechas::GetFileDate(path("no-existe.txt")), EConversion);
}
