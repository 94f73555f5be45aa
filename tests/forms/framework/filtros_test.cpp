// Stored conditions (the filter language) and the quick "contains" filter, on an in-memory dataset.
#include "forms/framework/TFiltroManual.h"
#include "forms/framework/TFiltroStorage.h"
#include "forms/framework/TextoFechaFiltro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Every row's FECHA is 1 January 2024 plus the row's code minus one, so code N falls on day N. The
// date cases below rely on this. Row 3 has a null NOMBRE, and row 6's name is a lone minus.
class Filtros : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.addFieldDef("CODIGO", FieldType::Integer);
        ds.addFieldDef("NOMBRE", FieldType::String, 40);
        ds.addFieldDef("FECHA", FieldType::Date);
        ds.createDataSet();
        // The caption "Nombre" is what TextString shows in place of NOMBRE. CODIGO and FECHA keep
        // the captions they already have.
        ds["NOMBRE"].setDisplayLabel("Nombre");
        const QList<QPair<int, QVariant>> filas = {{1, "ANA"}, {2, "anabel"}, {3, QVariant()}, {4, "MADRID-ANA"},
                                                   {5, "O'NEIL"}, {6, "-"}, {7, "ANDRES"}};
        for (const auto &f : filas)
            ds.appendRecord({f.first, f.second, QDate(2024, 1, f.first)});
        ds.first();
    }
    // Walks from first to eof, so it lists only the rows the current filter lets through. It
    // leaves the cursor at eof.
    QList<int> codigos()
    {
        QList<int> r;
        for (ds.first(); !ds.eof(); ds.next())
            r << ds["CODIGO"].asInteger();
        return r;
    }
    // Returns the DataSetError's message, or an empty string when f throws nothing. Any other
    // exception passes through to the test.
    static QString mensaje(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const DataSetError &e) {
            return e.message();
        }
        return {};
    }
    MemDataSet ds;
};

TEST_F(Filtros, ConditionsBecomeTheFilterExpression)
{
    struct {
        const char *campo, *op, *valor, *esperado;
    } casos[] = {
        {"CODIGO", ">", "5", "CODIGO > 5"},
        {"NOMBRE", "Empieza", "ANA", "NOMBRE = 'ANA*'"},
        {"NOMBRE", "=", "O'NEIL", "NOMBRE = 'O''NEIL'"},
        {"FECHA", ">=", "01/02/2024", "FECHA >= '01/02/2024'"},
        {"NOMBRE", "is null", "", "NOMBRE is null"},
    };
    for (const auto &c : casos) {
        // The join word "AND" given here does not appear in a single condition's FilterString, as
        // every expected string shows.
        TFiltro f(ds.fieldByName(c.campo), c.op, "AND", c.valor);
        EXPECT_EQ(f.FilterString(), QString::fromUtf8(c.esperado)) << c.campo << c.op;
    }
    TFiltroStorage s;
    s.Add(ds.fieldByName("CODIGO"), ">", "AND", "5");
    s.Add(ds.fieldByName("NOMBRE"), "Empieza", "AND", "ANA");
    // The result opens with a space, and the join word sits between conditions. The first
    // condition's own "AND" does not appear.
    EXPECT_EQ(s.FullFilterString(), " CODIGO > 5 AND NOMBRE = 'ANA*'");
    EXPECT_EQ(s.At(1).TextString(), "Nombre Empieza por ANA");
    // With two conditions, index 2 is past the end. The throw leaves both in place, so Delete(0)
    // then leaves only the NOMBRE condition.
    EXPECT_EQ(mensaje([&] { s.Delete(2); }), "Index out of bounds");
    s.Delete(0);
    EXPECT_EQ(s.FullFilterString(), " NOMBRE = 'ANA*'");
}

TEST_F(Filtros, RefusedConditionsAddNothing)
{
    // Each case is refused for a different rule: a text operator on a numeric field, an operator
    // outside the list, and a value that is not a number. That last rule keeps "5 OR 1=1" out of
    // the expression.
    struct {
        const char *campo, *op, *valor, *mensaje;
    } casos[] = {
        {"CODIGO", "LIKE", "1", "No puede aplicar un filtro \"Contiene\" ó \"Empieza\" a un campo numérico"},
        {"CODIGO", "Empieza", "1", "No puede aplicar un filtro \"Contiene\" ó \"Empieza\" a un campo numérico"},
        {"NOMBRE", "CONTAINS", "x", "El operador \"CONTAINS\" no se encuentra entre los disponibles "},
        {"CODIGO", "=", "5 OR 1=1", "El valor \"5 OR 1=1\" no es un número válido para el campo Código"},
    };
    TFiltroStorage s;
    for (const auto &c : casos)
        EXPECT_EQ(mensaje([&] { s.Add(ds.fieldByName(c.campo), c.op, "AND", c.valor); }), QString::fromUtf8(c.mensaje));
    EXPECT_EQ(mensaje([&] { s.Add(nullptr, "=", "AND", "1"); }), "El campo es nil, no se puede añadir al filtro");
    // Zero after five refused calls shows that no refusal left a partial condition behind.
    EXPECT_EQ(s.Count(), 0);
}

TEST_F(Filtros, StoredExpressionFiltersTheDataset)
{
    TFiltroStorage s;
    s.Add(ds.fieldByName("NOMBRE"), "Empieza", "AND", "ana");
    s.Add(ds.fieldByName("CODIGO"), "<", "AND", "7");
    // The storage's options are set before the expression. With them, "ana*" matches both "ANA"
    // and "anabel". "MADRID-ANA" has ANA only in the middle, and "ANDRES" does not start with ANA.
    ds.setFilterOptions(s.Options());
    ds.setFilter(s.FullFilterString());
    ds.setFiltered(true);
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
}

// A leading minus negates the search, and a null counts as not containing the text. A lone minus
// is searched as a character, so rows 4 and 6 match. Both "null" and the empty text select row 3
// only.
TEST_F(Filtros, QuickFilterRules)
{
    struct {
        const char *texto;
        QList<int> esperado;
    } casos[] = {
        {"ana", {1, 2, 4}},
        {"-ana", {3, 5, 6, 7}},            // rows without "ANA", empty ones included
        {"-", {4, 6}},                     // a lone minus is searched as itself
        {"null", {3}},                     // upper-cased to NULL: the empty values
        {"", {3}},
        {"NOT NULL", {1, 2, 4, 5, 6, 7}},
        {"o'n", {5}},
    };
    // One filter object serves every case. Each new text is set first, and setActive(true) then
    // applies it again.
    TFiltroManual f(&ds, ds.fieldByName("NOMBRE"));
    for (const auto &c : casos) {
        f.setCadenaContenida(c.texto);
        f.setActive(true);
        EXPECT_EQ(codigos(), c.esperado) << c.texto;
    }
    f.setActive(false);
    EXPECT_EQ(codigos().size(), 7);
}

// A date is compared as its cell shows it, whatever the field's mask; the day written as the
// field shows it (as "Fecha de hoy" writes it) finds that day's rows only.
TEST_F(Filtros, QuickFilterOnADateReadsItAsTheCellsShowIt)
{
    struct {
        const char *mascara;
        const char *texto;
        QList<int> esperado;
    } casos[] = {
        {"dd/mm/yy", "03/01/24", {3}},
        {"dd/mm/yy", "03/01/2024", {}},     // not how these cells read
        {"dd/mm/yyyy", "03/01/2024", {3}},
        {"", "05/01/2024", {5}},            // no mask: the day as dd/mm/yyyy
        {"dd/mm/yyyy", "/01/2024", {1, 2, 3, 4, 5, 6, 7}},
    };
    // The same filter is reused while the field's mask changes per case. The "/01/2024" case
    // matches every row because all seven dates fall in January 2024.
    TFiltroManual f(&ds, ds.fieldByName("FECHA"));
    for (const auto &c : casos) {
        ds["FECHA"].setDisplayFormat(QString::fromLatin1(c.mascara));
        f.setCadenaContenida(c.texto);
        f.setActive(true);
        EXPECT_EQ(codigos(), c.esperado) << c.mascara << " " << c.texto;
    }
    // The mask carries a time part, yet Texto gives "03/01/24". Only the date is written, in the
    // mask's two-digit year.
    ds["FECHA"].setDisplayFormat(QStringLiteral("dd/mm/yy hh:nn"));
    EXPECT_EQ(TextoFechaFiltro::Texto(ds["FECHA"], QDate(2024, 1, 3)), "03/01/24");
    f.setActive(false);
}

TEST_F(Filtros, QuickFilterKeepsTheRowAndRestoresTheDatasetWhenFreed)
{
    bool previo = false;
    // A handler installed before the quick filter. Calling it after the filter is gone proves the
    // dataset got its own handler back.
    ds.onFilterRecord = [&](DataSet &, bool &) { previo = true; };
    // Row 4, "MADRID-ANA", contains "ana", so the filtered view still holds the row the cursor was
    // on.
    ds.locate("CODIGO", 4);
    {
        TFiltroManual f(&ds, ds.fieldByName("NOMBRE"));
        f.FiltrarSegun("ana");
        EXPECT_EQ(ds["CODIGO"].asInteger(), 4);
        EXPECT_TRUE(ds.filtered());
    }
    // Leaving the scope destroys f, which turns filtering off and keeps the cursor on row 4.
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds["CODIGO"].asInteger(), 4);
    ASSERT_TRUE(ds.onFilterRecord);
    bool ok = true;
    ds.onFilterRecord(ds, ok);
    EXPECT_TRUE(previo);
    EXPECT_EQ(mensaje([&] { TFiltroManual g(&ds, nullptr); }), "no se puede inicializar el filtro con un campo nil");
    EXPECT_EQ(mensaje([&] { TFiltroManual g(nullptr, ds.fieldByName("NOMBRE")); }),
              "no se puede inicializar el filtro sin un dataset");
}

} // namespace

#include "core/TIdioma.h"
#include "forms/framework/TFRCrearFiltro.h"

#include <QPushButton>

namespace {

// A workstation in Basque: the list's messages and the dialog's captions come from the packets.
TEST_F(Filtros, BasqueWorkstationGetsBasqueTexts)
{
    // instalar hands back the language that was active. It is reinstalled at the end, so later
    // tests run in the previous language. The EXPECTs above that line do not stop the test, so it
    // always runs.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    TFiltroStorage s;
    EXPECT_EQ(mensaje([&] { s.Add(ds.fieldByName("CODIGO"), "LIKE", "AND", "1"); }),
              "Ezin zaio \"Dauka\" edo \"Hasten da\" iragazkirik aplikatu zenbakizko eremu bati");
    // The storage is empty at this point, so index 0 is out of bounds.
    EXPECT_EQ(mensaje([&] { s.Delete(0); }), "Indizea mugetatik kanpo dago");
    TFRCrearFiltro d(nullptr, &ds, &s);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Iragazkia sortu");
    // The button keeps an accelerator in Basque (its caption's letter is not in the translation).
    EXPECT_EQ(d.BBTCancelar->text(), "&Ez iragazi");
    TIdioma::instalar(std::move(previo));
}

} // namespace
