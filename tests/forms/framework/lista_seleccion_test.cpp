// The selection list: one row set seen by two cursors split by SELECCION, typed criteria turned
// into filter conditions, the totals of the selection and the moves between the two cursors.
#include "forms/framework/TListaSeleccion.h"
#include "forms/framework/TVistaListaSeleccion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

FieldDef campo(const char *nombre, FieldType tipo, int tam = 0)
{
    FieldDef d;
    d.name = QString::fromLatin1(nombre);
    d.type = tipo;
    d.size = tam;
    return d;
}

// Five notes: code, series, customer, date, amount, mark.
QList<FieldDef> defs()
{
    return {campo("CODIGO", FieldType::Integer),    campo("C_SERIE", FieldType::String, 1),
            campo("C_CLIENTE", FieldType::Integer), campo("FECHAALBARAN", FieldType::DateTime),
            campo("RAZONSOCIAL", FieldType::String, 40), campo("SUBTOTAL", FieldType::Float),
            campo("SELECCION", FieldType::Integer)};
}

QList<Row> filas()
{
    const QDateTime d1(QDate(2026, 3, 1), QTime(0, 0)), d2(QDate(2026, 3, 2), QTime(17, 30));
    return {Row{1, "A", 7, d1, "O'HARA", 10.0, 0}, Row{2, "A", 7, d2, "O'HARA", 20.5, 0},
            Row{3, "B", 7, d1, "O'HARA", 5.0, 0},  Row{4, "A", 8, d1, "LUR", 1.25, 1},
            Row{5, "A", 9, d2, "ZUBI", 2.0, QVariant()}};
}

QList<int> codigos(MemDataSet &ds)
{
    QList<int> r;
    for (ds.first(); !ds.eof(); ds.next())
        r << ds.fieldByName(QStringLiteral("CODIGO"))->asInteger();
    std::sort(r.begin(), r.end());
    return r;
}

class ListaSeleccionTest : public ::testing::Test
{
protected:
    void SetUp() override { lista.Cargar(defs(), filas()); }
    TListaSeleccion lista;
};

TEST_F(ListaSeleccionTest, EachRowStartsInTheCursorOfItsStoredMarkWithTheSelectionTotals)
{
    EXPECT_EQ(codigos(lista.Posibles), (QList<int>{1, 2, 3, 5}));
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{4}));
    EXPECT_DOUBLE_EQ(lista.Seleccionados.fieldByName(QStringLiteral("SUMA"))->asFloat(), 1.25);
    EXPECT_EQ(lista.Seleccionados.fieldByName(QStringLiteral("LINEAS"))->asInteger(), 1);
    EXPECT_EQ(lista.Seleccionados.property("Tag").toInt(), 1);
    EXPECT_EQ(lista.Posibles.property("Tag").toInt(), 0);
}

TEST_F(ListaSeleccionTest, SelectingByCriteriaMovesOnlyTheMatchingRowsAndBackAgain)
{
    using L = TListaSeleccion;
    const QList<L::Criterio> serieA7{L::Igual(QStringLiteral("C_SERIE"), QStringLiteral("A")),
                                     L::Igual(QStringLiteral("C_CLIENTE"), 7)};
    EXPECT_EQ(lista.Seleccionar(0, serieA7), 2);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{1, 2, 4}));
    EXPECT_EQ(codigos(lista.Posibles), (QList<int>{3, 5}));
    EXPECT_DOUBLE_EQ(lista.Suma(), 31.75);
    EXPECT_EQ(lista.Lineas(), 3);
    // The cursors are back on their own mark alone.
    EXPECT_EQ(lista.Posibles.filter(), QStringLiteral("(SELECCION = 0)"));
    EXPECT_EQ(lista.Seleccionados.filter(), QStringLiteral("(SELECCION = 1)"));

    EXPECT_EQ(lista.Seleccionar(1, serieA7), 2);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{4}));
    EXPECT_EQ(lista.ClavesSeleccionadas(), (QList<QVariant>{4}));
}

TEST_F(ListaSeleccionTest, DateRangeTakesTheWholeLastDayAndTextIsQuoted)
{
    using L = TListaSeleccion;
    // Note 2 is dated 2/3 at 17:30: a range ending on 2/3 takes it.
    EXPECT_EQ(lista.Seleccionar(0, {L::EntreFechas(QStringLiteral("FECHAALBARAN"), QDate(2026, 3, 2), QDate(2026, 3, 2))}), 2);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{2, 4, 5}));
    // An apostrophe in a value stays a value.
    EXPECT_EQ(L::Condicion(L::Igual(QStringLiteral("RAZONSOCIAL"), QStringLiteral("O'HARA"))),
              QStringLiteral("(RAZONSOCIAL = 'O''HARA')"));
    EXPECT_EQ(lista.Seleccionar(0, {L::Igual(QStringLiteral("RAZONSOCIAL"), QStringLiteral("O'HARA"))}), 2);
    EXPECT_EQ(codigos(lista.Posibles), (QList<int>{}));
}

TEST(ListaSeleccionCondiciones, JoinsTheFirstWithEveryNonEmptyOneAndRefusesOddFieldNames)
{
    EXPECT_EQ(TListaSeleccion::UnirCondiciones({"(a = 1)", "", "(b = 2)", "  "}), QStringLiteral("(a = 1) AND (b = 2)"));
    EXPECT_EQ(TListaSeleccion::UnirCondiciones({"(a = 1)"}), QStringLiteral("(a = 1)"));
    EXPECT_EQ(TListaSeleccion::UnirCondiciones({}), QString());
    EXPECT_EQ(TListaSeleccion::FiltroCriterios(1, {TListaSeleccion::Igual(QStringLiteral("C_CLIENTE"), 7)}),
              QStringLiteral("(SELECCION = 1) AND (C_CLIENTE = 7)"));
    EXPECT_THROW(TListaSeleccion::Condicion(TListaSeleccion::Igual(QStringLiteral("A) OR (1=1"), 1)), DataSetError);
}

TEST_F(ListaSeleccionTest, ToggleMovesTheCurrentRowAndTheViewFollows)
{
    TVistaListaSeleccion vista(lista);
    ASSERT_TRUE(lista.Posibles.locate(QStringLiteral("CODIGO"), 3));
    lista.AlternarSeleccion(lista.Posibles);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{3, 4}));
    EXPECT_EQ(vista.ENumero->text(), QStringLiteral("2"));
    EXPECT_EQ(vista.EImporte->text(), QStringLiteral("6,25"));
    EXPECT_EQ(vista.GridSeleccionados->model()->rowCount(), 2);
    EXPECT_EQ(vista.GridPosibles->model()->rowCount(), 3);
    ASSERT_TRUE(lista.Seleccionados.locate(QStringLiteral("CODIGO"), 4));
    lista.AlternarSeleccion(lista.Seleccionados);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{3}));
    // Reloading takes the stored marks again.
    lista.Cargar(defs(), filas());
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{4}));
}

// A list on another mark field (receipts carry SELECCIONADO and IMPORTE) splits, filters and moves
// by that field; a list that expects it refuses rows without it.
TEST(ListaSeleccionCarga, AnotherMarkFieldSplitsAndFiltersByIt)
{
    TListaSeleccion lista(QStringLiteral("IMPORTE"), QStringLiteral("CODIGO"), QStringLiteral("SELECCIONADO"));
    const QList<FieldDef> d{campo("CODIGO", FieldType::Integer), campo("PAGADO", FieldType::Integer),
                            campo("IMPORTE", FieldType::Float), campo("SELECCIONADO", FieldType::Integer)};
    lista.Cargar(d, {Row{1, 0, 10.0, 0}, Row{2, 1, 20.0, 0}, Row{3, 0, 30.0, 1}});
    EXPECT_EQ(lista.Posibles.filter(), QStringLiteral("(SELECCIONADO = 0)"));
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{3}));
    EXPECT_EQ(lista.Seleccionar(0, {TListaSeleccion::Igual(QStringLiteral("PAGADO"), 0)}), 1);
    EXPECT_EQ(codigos(lista.Seleccionados), (QList<int>{1, 3}));
    EXPECT_DOUBLE_EQ(lista.Suma(), 40.0);
    EXPECT_EQ(lista.Seleccionados.filter(), QStringLiteral("(SELECCIONADO = 1)"));
    EXPECT_THROW(lista.Cargar(defs(), filas()), DataSetError);
}

TEST(ListaSeleccionCarga, RowsWithoutTheNeededFieldsAreRefused)
{
    TListaSeleccion lista;
    EXPECT_THROW(lista.Cargar({campo("CODIGO", FieldType::Integer)}, {}), DataSetError);
}

} // namespace
