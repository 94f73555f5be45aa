#include "platform/db/DisplayFormat.h"
#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(DisplayFormat, NumberMasks)
{
    struct Case { const char *mask; double value; const char *expected; };
    const Case cases[] = {
        {",##########0.########", 1234567.5, "1.234.567,5"},
        {",##########0.########", 0, "0"},
        {",##########0.########", 0.123456789, "0,12345679"},
        {",##########0.########", -1000, "-1.000"},
        {"#,#0.00##", 1234.5, "1.234,50"},
        {"#,#0.00##", 1234.56789, "1.234,5679"},
        {"#,#0.00##", -3, "-3,00"},
        {"#,#0.00##", 0.5, "0,50"},
        {"#,#0.00##", 999999.999999, "1.000.000,00"},
        {"00000", 8001, "08001"},
        {"00000", 48950, "48950"},
        {"00000", 123456, "123456"},
        {"0.00", 2.5, "2,50"},
        {"0.00", 2.675, "2,68"},          // half away from zero on the intended decimal value
        {"0.00", 1.005, "1,01"},
        {"0.00", -2.675, "-2,68"},
        {"0.00", -0.001, "0,00"},
        // Either side of a rounding boundary, near and far from it, small and large.
        {"0.00", 0.285, "0,29"},
        {"0.00", 9.995, "10,00"},
        {"0.00", 99999.995, "100000,00"},
        {"0.00", 1.0049999, "1,00"},
        {"0.00", 10.5 * 3, "31,50"},
        {"0.00", 0.1 + 0.2, "0,30"},
        {"0.00", 123456789012.345, "123456789012,35"},
        {"0.000000", 0.0000005, "0,000001"},
        {"0.000000", 0.0000004999, "0,000000"},
        {"0", 1e15 + 2, "1000000000000000"},   // 15 significant digits
        {"#,#0.##", 1500, "1.500"},
        {"#,#0.##", 1500.1, "1.500,1"},
        {"#,#.##", 0, ""},
        {"#,#.##", 0.5, ",5"},
        {"#,#.##", 12345.678, "12.345,68"},
        {"0", 2.5, "3"},
        {"#", 0, ""},
        {"0.0;(0.0);cero", -1.25, "(1,3)"},
        {"0.0;(0.0);cero", 0.01, "cero"},
        {"0.00 \"€\"", 12, "12,00 €"},
        {"'Total: '#,##0.00", 1234, "Total: 1.234,00"},
        {"", 1234.5, "1234,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayFormat::formatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
            << c.mask << " " << c.value;
}

// Every amount a person reads goes through one routine: thousands grouped from the first thousand,
// whatever the size, and the sign before the digits.
TEST(DisplayFormat, AmountsAPersonReads)
{
    struct Case { double value; int decimals; const char *expected; };
    const Case cases[] = {
        {999.99, 2, "999,99"},
        {1000, 2, "1.000,00"},
        {9426.56, 2, "9.426,56"},
        {9426575.56, 2, "9.426.575,56"},
        {-0.5, 2, "-0,50"},
        {-1000, 2, "-1.000,00"},
        {-9426575.555, 2, "-9.426.575,56"},
        {0, 2, "0,00"},
        {-0.001, 2, "0,00"},
        {1234.5678, 3, "1.234,568"},
        {1234567, 0, "1.234.567"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DisplayFormat::formatAmount(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.value;
        // and it reads back as the value shown
        EXPECT_NEAR(*DisplayFormat::parseFloat(QString::fromUtf8(c.expected)), DisplayFormat::roundTo(c.value, c.decimals), 1e-9);
    }
    EXPECT_EQ(DisplayFormat::amountMask(2), QStringLiteral("#,##0.00"));
}

// Rounding works on the value's 15 significant digits, half away from zero; a value that already
// has no more decimals than asked comes back as the very same double.
TEST(DisplayFormat, RoundingToDecimals)
{
    struct Case { double value; int decimals; double expected; };
    const Case cases[] = {
        {2.675, 2, 2.68},   {1.005, 2, 1.01},   {-2.675, 2, -2.68}, {0.1 + 0.2, 2, 0.3},
        {1234.5, 0, 1235},  {-0.001, 2, 0},     {0.125, 2, 0.13},   {999999.999999, 2, 1000000},
        {12.34, 2, 12.34},  {-7.5, 1, -7.5},    {1e14 + 0.25, 2, 1e14},
        {123456789012345.6, 0, 123456789012346}, {3.0, 4, 3.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayFormat::roundTo(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    EXPECT_FALSE(std::signbit(DisplayFormat::roundTo(-0.0, 2)));
    // Amounts built in any way read as the decimal they mean.
    for (int cents = -20000; cents <= 20000; ++cents) {
        const double meant = QStringLiteral("%1%2.%3").arg(cents < 0 ? "-" : "").arg(std::abs(cents) / 100)
                                 .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0')).toDouble();
        ASSERT_EQ(DisplayFormat::roundTo(cents * 0.01, 2), meant) << cents;
        ASSERT_EQ(DisplayFormat::roundTo(cents / 100.0, 2), meant) << cents;
    }
}

TEST(DisplayFormat, DateMasks)
{
    const QDateTime t(QDate(2026, 3, 5), QTime(9, 7, 3, 45));
    struct Case { const char *mask; const char *expected; };
    const Case cases[] = {
        {"dd/MM/yyyy", "05/03/2026"},
        {"dd/mm/yyyy", "05/03/2026"},
        {"d/m/yy", "5/3/26"},
        {"dd/mm/yy", "05/03/26"},
        {"hh:nn", "09:07"},
        {"hh:mm", "09:07"},              // mm right after hh is minutes
        {"dd/mm/yy hh:mm:ss", "05/03/26 09:07:03"},
        {"dddd d \"de\" mmmm", "jueves 5 de marzo"},
        {"ddd dd-mmm-yyyy", "jue 05-mar-2026"},
        {"hh:nn:ss.zzz", "09:07:03.045"},
        {"h:nn am/pm", "9:07 am"},
        {"yyyymmdd", "20260305"},
        {"c", "05/03/2026 09:07:03"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayFormat::formatDateTime(QString::fromUtf8(c.mask), t), QString::fromUtf8(c.expected)) << c.mask;
    EXPECT_EQ(DisplayFormat::formatDateTime(QStringLiteral("c"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))),
              QStringLiteral("05/03/2026"));
    EXPECT_EQ(DisplayFormat::formatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime()), QString());
}

TEST(DisplayFormat, ParsingTypedText)
{
    struct Num { const char *text; bool ok; double value; };
    const Num nums[] = {
        {"1.234,5", true, 1234.5}, {"1234,5", true, 1234.5}, {"1234.5", true, 1234.5},
        {"-0,25", true, -0.25}, {" 7 ", true, 7}, {"1.234.567", true, 1234567}, {"", false, 0}, {"12a", false, 0},
    };
    for (const Num &n : nums) {
        const auto v = DisplayFormat::parseFloat(QString::fromUtf8(n.text));
        EXPECT_EQ(v.has_value(), n.ok) << n.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, n.value) << n.text;
        }
    }
    struct Day { const char *text; QDate value; };
    const Day days[] = {
        {"05/03/2026", QDate(2026, 3, 5)}, {"5-3-26", QDate(2026, 3, 5)}, {"5.3.99", QDate(1999, 3, 5)},
        {"2026-03-05", QDate(2026, 3, 5)}, {"31/02/2026", QDate()}, {"hoy", QDate()},
    };
    for (const Day &d : days) {
        const auto v = DisplayFormat::parseDate(QString::fromUtf8(d.text));
        EXPECT_EQ(v.value_or(QDate()), d.value) << d.text;
    }
    EXPECT_EQ(DisplayFormat::parseDateTime(QStringLiteral("05/03/2026 9:07")).value_or(QDateTime()),
              QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
}

// Fields use the masks for their display and edit texts, and the text handlers on top.
TEST(DisplayFormat, FieldTextsFollowFormatsAndHandlers)
{
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("PRECIO"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("CPOSTAL"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("FECHA"), FieldType::Date);
    ds.addFieldDef(QStringLiteral("HORA"), FieldType::DateTime);
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::String, 10);
    ds.createDataSet();
    ds["PRECIO"].setDisplayFormat(QStringLiteral("#,#0.00##"));
    ds["PRECIO"].setEditFormat(QStringLiteral("0.########"));
    ds["CPOSTAL"].setDisplayFormat(QStringLiteral("00000"));
    ds["HORA"].setDisplayFormat(QStringLiteral("hh:mm"));
    ds["CODIGO"].onSetText = [](Field &f, const QString &t) {
        QString s = t;
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        f.setAsString(s.toUpper());
    };
    ds["CODIGO"].onGetText = [](Field &f, QString &text, bool display) {
        if (display && !f.isNull())
            text = QStringLiteral("[%1]").arg(text);
    };
    ds.append();
    ds["PRECIO"].setText(QStringLiteral("1.234,5"));
    ds["CPOSTAL"].setText(QStringLiteral("1001"));
    ds["FECHA"].setText(QStringLiteral("05/03/2026"));
    ds["HORA"].setAsDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
    ds["CODIGO"].setText(QStringLiteral(" ab1  "));
    ds.post();
    EXPECT_EQ(ds["PRECIO"].displayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(ds["PRECIO"].text(), QStringLiteral("1234,5"));
    EXPECT_EQ(ds["PRECIO"].asString(), QStringLiteral("1234,5"));
    EXPECT_EQ(ds["CPOSTAL"].displayText(), QStringLiteral("01001"));
    EXPECT_EQ(ds["CPOSTAL"].text(), QStringLiteral("01001")) << "without an edit format the display format serves";
    EXPECT_EQ(ds["FECHA"].displayText(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(ds["HORA"].displayText(), QStringLiteral("14:30"));
    EXPECT_EQ(ds["HORA"].text(), QStringLiteral("05/03/2026 14:30:00")) << "dates edit in full";
    EXPECT_EQ(ds["CODIGO"].asString(), QStringLiteral(" AB1"));
    EXPECT_EQ(ds["CODIGO"].displayText(), QStringLiteral("[ AB1]"));
    EXPECT_EQ(ds["CODIGO"].text(), QStringLiteral(" AB1"));
    EXPECT_EQ(ds["PRECIO"].alignment(), Qt::AlignRight);
    ds.edit();
    ds["PRECIO"].clear();
    EXPECT_EQ(ds["PRECIO"].displayText(), QString());
    EXPECT_THROW(ds["FECHA"].setText(QStringLiteral("31/02/2026")), DataSetError);
    EXPECT_EQ(ds["FECHA"].displayText(), QStringLiteral("05/03/2026"));
}
