// The bulk tariff change: the filter, multiplying with rounding, copying, writing typed values
// (bound, by the column's type), the sale period, stock labels and undoing the transaction.
#include "articulos_fixture.h"

#include "masters/tariffs/TFRIncrementoTarifas.h"
#include "masters/tariffs/TServicioIncrementoTarifas.h"

#include "platform/db/Statement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using Servicio = TServicioIncrementoTarifas;

// The text of what `f` raises; empty when it raises nothing.
QString mensaje(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DataSetError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

class IncrementoTarifas : public ArticulosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArticulosTest::SetUp());
        sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (5, 'PROVEEDOR')"));
        const struct {
            const char *codigo, *descripcion;
            double tarifa;
            int proveedor;
        } arts[] = {{"A1", "50% ALGODON", 12.00, 5}, {"A2", "50X ALGODON", 12.30, 5}, {"A3", "LINO_AZUL", 12.50, 0},
                    {"A4", "LINO AZUL", 12.70, 0},   {"B1", "BOTA", 10.00, 5}};
        for (const auto &a : arts)
            sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, TARIFA2, C_IVA, C_PROVEEDOR1) VALUES (?, ?, ?, 1, 1, ?)"),
                {QString::fromLatin1(a.codigo), QString::fromLatin1(a.descripcion), a.tarifa, a.proveedor});
        s = std::make_unique<Servicio>(db(), db().defaultTransaction());
    }
    void TearDown() override
    {
        s.reset();
        ArticulosTest::TearDown();
    }
    // Codes of the articles the filter takes.
    QStringList filtrados(const Servicio::Filtro &f)
    {
        const auto c = Servicio::CondicionFiltro(f);
        const QString t = c.texto;
        QStringList r;
        Statement st(db());
        st.prepare(QStringLiteral("SELECT CODIGO FROM TARTICULO WHERE ") + t + QStringLiteral(" ORDER BY CODIGO"), false);
        for (int i = 0; i < c.valores.size(); ++i)
            st.setParam(i, c.valores.at(i));
        st.execute();
        Row row;
        while (st.fetch(row))
            r << row.value(0).toString();
        return r;
    }
    double precio(const QString &art, const QString &col = QStringLiteral("TARIFA1"))
    {
        return valor(QStringLiteral("SELECT %1 FROM TARTICULO WHERE CODIGO = ?").arg(col), {art}).toDouble();
    }
    static Servicio::Filtro soloA()
    {
        Servicio::Filtro f;
        f.desde = QStringLiteral("A");
        f.hasta = QStringLiteral("AZ");
        return f;
    }
    std::unique_ptr<Servicio> s;
};

TEST_F(IncrementoTarifas, TheFilterTakesCodesTextsAndCodesBoundAndRefusesNoCriterion)
{
    struct Caso {
        const char *nombre;
        std::function<void(Servicio::Filtro &)> ajusta;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"rango por defecto", [](Servicio::Filtro &) {},
         {"A1", "A2", "A3", "A4", "B1", "CAM"}},
        {"solo proveedor", [](Servicio::Filtro &f) { f.desde.clear(); f.proveedor = 5; }, {"A1", "A2", "B1"}},
        {"contiene con %", [](Servicio::Filtro &f) { f.descripcion = QStringLiteral("50%"); }, {"A1"}},
        {"contiene con _", [](Servicio::Filtro &f) { f.descripcion = QStringLiteral("O_A"); }, {"A3"}},
        {"comienza", [](Servicio::Filtro &f) { f.descripcion = QStringLiteral("LINO"); f.modo = Servicio::Comienza; }, {"A3", "A4"}},
        {"termina con apóstrofo", [](Servicio::Filtro &f) { f.descripcion = QStringLiteral("O'"); f.modo = Servicio::Termina; }, {}},
        {"rango y texto", [](Servicio::Filtro &f) { f.desde = QStringLiteral("A3"); f.descripcion = QStringLiteral("AZUL"); },
         {"A3", "A4"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Servicio::Filtro f;
        c.ajusta(f);
        EXPECT_EQ(filtrados(f), c.esperado);
    }
    Servicio::Filtro vacio;
    vacio.desde.clear();
    EXPECT_EQ(mensaje([&] { Servicio::CondicionFiltro(vacio); }),
              QStringLiteral("Debe elejir al menos un criterio de filtrado (entre códigos, proveedor ó familia)"));
    Servicio::Filtro sinFinal;
    sinFinal.hasta.clear();
    EXPECT_EQ(mensaje([&] { Servicio::CondicionFiltro(sinFinal); }), QStringLiteral("Debe escribir un código de final"));
}

TEST_F(IncrementoTarifas, MultiplyingWithRoundingRisesToTheHalfOrTheNextWhole)
{
    struct Caso {
        const char *factor;
        double a1, a2, a3, a4;
    };
    const Caso casos[] = {{"1", 12.00, 12.50, 13.00, 13.00}, {"1,2", 14.50, 15.00, 15.00, 15.50}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(s->Multiplicar(soloA(), QStringLiteral("Tarifa1"), QString::fromLatin1(c.factor), true), 4);
        EXPECT_EQ(precio("A1"), c.a1);
        EXPECT_EQ(precio("A2"), c.a2);
        EXPECT_EQ(precio("A3"), c.a3);
        EXPECT_EQ(precio("A4"), c.a4);
        s->Deshacer();
    }
    // A whole price times a factor with a binary remainder stays whole.
    Servicio::Filtro b;
    b.desde = b.hasta = QStringLiteral("B1");
    s->Multiplicar(b, QStringLiteral("Tarifa1"), QStringLiteral("1.2"), true);
    EXPECT_EQ(precio("B1"), 12.0);
    s->Deshacer();
}

TEST_F(IncrementoTarifas, TypedValuesAreParsedByTheColumnAndNothingIsHalfApplied)
{
    EXPECT_EQ(s->Escribir(soloA(), QStringLiteral("FechaIniRebajas"), QStringLiteral("05/03/2026")), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT FECHAINIREBAJAS FROM TARTICULO WHERE CODIGO = 'A2'")).toDateTime().date(),
              QDate(2026, 3, 5));
    EXPECT_EQ(s->Escribir(soloA(), QStringLiteral("pvp"), QStringLiteral("9,95")), 4);
    EXPECT_EQ(precio("A3", QStringLiteral("PVP")), 9.95);
    const struct {
        const char *columna, *valor, *mensaje;
    } malos[] = {{"PVP", "1' OR 1=1", "no es un valor numérico"},
                 {"FechaFinRebajas", "31/02/2026", "no es una fecha"},
                 {"c_familia", "2,5", "no es un valor entero"},
                 {"Tarifa1 = 0, PVP", "1", "no se puede modificar"},
                 {"CODIGO", "X", "no se puede modificar"}};
    for (const auto &m : malos) {
        SCOPED_TRACE(m.columna);
        const QString t = mensaje([&] { s->Escribir(soloA(), QString::fromLatin1(m.columna), QString::fromLatin1(m.valor)); });
        EXPECT_TRUE(t.contains(QString::fromUtf8(m.mensaje))) << t.toStdString();
    }
    EXPECT_TRUE(mensaje([&] { s->Multiplicar(soloA(), QStringLiteral("PVP"), QStringLiteral("x"), false); })
                    .contains(QStringLiteral("no es un valor numérico")));
    EXPECT_EQ(precio("A3", QStringLiteral("PVP")), 9.95);
    EXPECT_EQ(precio("CAM", QStringLiteral("PVP")), 20);
}

TEST_F(IncrementoTarifas, UndoAfterThreeStatementsBringsBackEveryPrice)
{
    const double tarifa2 = precio("A2", QStringLiteral("TARIFA2"));
    s->Multiplicar(soloA(), QStringLiteral("Tarifa1"), QStringLiteral("2"), false);
    s->Traspasar(soloA(), QStringLiteral("Tarifa1"), QStringLiteral("Tarifa2"));
    s->EstablecerRebajas(soloA(), QDate(2026, 7, 1), QDate(2026, 7, 31), 30);
    EXPECT_EQ(precio("A2", QStringLiteral("TARIFA2")), 24.6);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TARIFA1 FROM TARTICULO WHERE CODIGO = 'A2'")).toDouble(), 12.3);
    s->Deshacer();
    EXPECT_EQ(precio("A2"), 12.3);
    EXPECT_EQ(precio("A2", QStringLiteral("TARIFA2")), tarifa2);
    EXPECT_TRUE(valor(QStringLiteral("SELECT FECHAINIREBAJAS FROM TARTICULO WHERE CODIGO = 'A2'")).isNull());
    s->EstablecerRebajas(soloA(), QDate(2026, 7, 1), QDate(2026, 7, 31), 30);
    s->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT DESCUENTOREBAJAS FROM TARTICULO WHERE CODIGO = 'A4'")).toDouble(), 30);
}

TEST_F(IncrementoTarifas, StockLabelsCountSizeKAndNeverResetTheLabelCounter)
{
    sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (3, 'VERANO')"));
    sql(QStringLiteral("UPDATE TARTICULO SET C_ACABADO = 3 WHERE CODIGO = 'CAM'"));
    sql(QStringLiteral("UPDATE TARTICULOALMACEN SET TK = 4 WHERE C_ARTICULO = 'CAM' AND C_ALMACEN = 1 AND C_COLOR = 2"));
    sql(QStringLiteral("INSERT INTO TTEMPETIQUETA (CODIGO, C_ARTICULO) VALUES (GEN_ID(GC_TEMPETIQUETA, 1), 'CAM')"));
    const int antes = generador(QStringLiteral("GC_TEMPETIQUETA"));
    EXPECT_EQ(s->EtiquetasStock(3, false), 2);
    s->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), 2);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT CANTIDAD FROM TTEMPETIQUETA WHERE COLOR = 'ROJO'")).toDouble(), 14);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TTEMPETIQUETA")).toInt(), antes + 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT PRECIODESC FROM TTEMPETIQUETA WHERE COLOR = 'AZUL'")).toDouble(), 15);
    s->EtiquetasStock(3, true);
    s->Aceptar();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA")).toInt(), 4);
}

TEST_F(IncrementoTarifas, TheWindowAsksBeforeClosingWithPendingWork)
{
    struct Caso {
        int respuesta;
        bool cierra;
        double queda;
    };
    const Caso casos[] = {{MsgBox::IdCancel, false, 24.0}, {MsgBox::IdNo, true, 12.0}, {MsgBox::IdYes, true, 24.0}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.respuesta);
        TFRIncrementoTarifas w(nullptr, dm.get());
        w.EStart->setText(QStringLiteral("A1"));
        w.EEnd->setText(QStringLiteral("A1"));
        w.AcFiltrarExecute();
        EXPECT_TRUE(w.GridAbierto());
        w.CBColumnaMultiplicar->setCurrentIndex(w.CBColumnaMultiplicar->findData(QStringLiteral("Tarifa1")));
        w.EMultiplicar->setText(QStringLiteral("2"));
        dialogos->answerBox(MsgBox::IdYes, QStringLiteral("cambia el precio"));
        w.AcMultiplicarExecute();
        dialogos->answerBox(c.respuesta, QStringLiteral("operaciones pendientes"));
        w.done(QDialog::Rejected);
        EXPECT_EQ(w.Servicio().EnTransaccion(), !c.cierra);
        w.Servicio().Deshacer();
        EXPECT_EQ(precio("A1"), c.respuesta == MsgBox::IdCancel ? 12.0 : c.queda);
        if (c.respuesta == MsgBox::IdYes) {
            sql(QStringLiteral("UPDATE TARTICULO SET TARIFA1 = 12 WHERE CODIGO = 'A1'"));
        }
    }
    // Missing choices stop before anything runs.
    TFRIncrementoTarifas w(nullptr, dm.get());
    EXPECT_EQ(mensaje([&] { w.AcMultiplicarExecute(); }), QStringLiteral("debe seleccionar la tarifa que quiere modificar"));
    EXPECT_EQ(mensaje([&] { w.AcEtiquetasExecute(); }), QStringLiteral("Debe al menos seleccionar una temporada"));
    EXPECT_FALSE(w.Servicio().EnTransaccion());
}

// Work another window has open on the connection's shared transaction survives whatever this window
// accepts, undoes or leaves when it closes.
TEST_F(IncrementoTarifas, TheWindowNeverEndsWorkItDidNotStart)
{
    Transaction &compartida = db().defaultTransaction();
    for (const bool acepta : {true, false}) {
        SCOPED_TRACE(acepta ? "acepta" : "deshace");
        compartida.start();
        db().executeSql(QStringLiteral("UPDATE TARTICULO SET PRECIOCOMPRA = 7 WHERE CODIGO = 'B1'"));
        {
            TFRIncrementoTarifas w(nullptr, dm.get());
            w.EStart->setText(QStringLiteral("A1"));
            w.EEnd->setText(QStringLiteral("A1"));
            w.AcFiltrarExecute();
            w.CBColumnaMultiplicar->setCurrentIndex(w.CBColumnaMultiplicar->findData(QStringLiteral("Tarifa1")));
            w.EMultiplicar->setText(QStringLiteral("2"));
            dialogos->answerBox(MsgBox::IdYes, QStringLiteral("cambia el precio"));
            w.AcMultiplicarExecute();
            if (acepta)
                w.AcAceptarExecute();
            else
                w.AcDeshacerExecute();
            EXPECT_TRUE(compartida.inTransaction());
            EXPECT_EQ(precio("A1"), acepta ? 24.0 : 12.0);
            // pending work of the window when it is destroyed is its own to undo
            w.AcFiltrarExecute();
            dialogos->answerBox(MsgBox::IdYes, QStringLiteral("cambia el precio"));
            w.AcMultiplicarExecute();
        }
        ASSERT_TRUE(compartida.inTransaction());
        EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT PRECIOCOMPRA FROM TARTICULO WHERE CODIGO = 'B1'")).toDouble(), 7);
        compartida.rollback();
        EXPECT_EQ(precio("A1"), acepta ? 24.0 : 12.0);
        EXPECT_TRUE(comprometido(QStringLiteral("SELECT PRECIOCOMPRA FROM TARTICULO WHERE CODIGO = 'B1'")).isNull());
        sql(QStringLiteral("UPDATE TARTICULO SET TARIFA1 = 12 WHERE CODIGO = 'A1'"));
    }
}

} // namespace
