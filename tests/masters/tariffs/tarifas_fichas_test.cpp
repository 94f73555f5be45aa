// The small master record forms: opened by name as their browses open them, the warehouse stock
// reset, the movement's article entry and description, the season actions, and every caption of
// these windows with its Basque row.
#include "articulos_fixture.h"

#include "data/TRegistroVentanas.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "masters/tariffs/RegistroTarifas.h"
#include "masters/tariffs/TFRDatosAlmacen.h"
#include "masters/stock/TFRDatosMovAlmacen.h"
#include "masters/tariffs/TFrDatosTemporada.h"
#include "masters/stock/TServicioAlmacen.h"
#include "core/TFnpNumericEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSetModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

namespace {

class Fichas : public ArticulosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArticulosTest::SetUp());
        RegistrarTarifas();
    }
    std::unique_ptr<QDialog> abre(const QString &nombre) { return TRegistroVentanas::CrearVentana(nombre, nullptr); }
};

// The season form has no caption of its own: its title says what is being done.
TEST_F(Fichas, SeasonFormTitleFollowsTheStateItOpensIn)
{
    sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (41, 'OTONO')"));
    Table &t = dm->TTemporada;
    t.setFiltered(false);
    t.open();
    const struct {
        const char *estado, *titulo;
        std::function<void()> prepara;
    } casos[] = {
        {"insert", "Introduciendo Temporada", [&] { t.insert(); }},
        {"edit", "Modificando Temporada", [&] { t.locate(QStringLiteral("CODIGO"), 41); t.edit(); }},
        {"browse", "Ver Temporada", [&] { t.locate(QStringLiteral("CODIGO"), 41); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.estado);
        c.prepara();
        auto w = abre(QStringLiteral("TFrDatosTemporada"));
        w->show();
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.titulo));
        w->done(QDialog::Rejected);
        if (t.isEditing())
            t.cancel();
    }
}

// Each form opens on its table's new row and gives the proposed code back when cancelled.
TEST_F(Fichas, EachFormOpensOnItsTableAndGivesANewCodeBack)
{
    struct Caso {
        const char *ventana;
        Table *tabla;
        const char *generador;
    };
    const Caso casos[] = {{"TFRDatosAlmacen", &dm->TAlmacen, "GC_ALMACEN"},
                          {"TFRDatosMovAlmacen", &dm->TMovAlmacen, "GC_MOVIMIENTOALMACEN"},
                          {"TFRCDatosFamilia", &dm->TFamilia, "GC_FAMILIA"},
                          {"TFrDatosTemporada", &dm->TTemporada, "GC_ACABADO"},
                          {"TFrDatosColor", &dm->TColor, "GC_COLOR"},
                          {"TFrDatosPromocionPuntos", &dm->TPromocionPuntos, "GC_PROMOCIONPUNTOS"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ventana);
        if (!c.tabla->active())
            c.tabla->open();
        c.tabla->insert();
        auto w = abre(QString::fromLatin1(c.ventana));
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.ventana));
        const int codigo = c.tabla->fieldValue(QStringLiteral("CODIGO")).toInt();
        ASSERT_GT(codigo, 0);
        w->show();
        w->done(QDialog::Rejected);
        EXPECT_FALSE(c.tabla->isEditing());
        EXPECT_EQ(generador(QString::fromLatin1(c.generador)), codigo - 1);
    }
    auto tipos = abre(QStringLiteral("TFRGestionTiposMovimiento"));
    EXPECT_EQ(tipos->windowTitle(), QStringLiteral("Gestión de Tipos de Movimiento"));
}

TEST_F(Fichas, ResettingAWarehouseZeroesItsSizesThroughAdjustmentsAndCountsItsRowsEveryTime)
{
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        EXPECT_EQ(TServicioAlmacen::InicializarStock(db(), 1), 2);
    }
    // Only rows that held stock got an adjustment, each taking its sizes away.
    EXPECT_LE(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION WHERE C_ALMACEN = 1")).toInt(), 4);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION WHERE C_ALMACEN = 2")).toInt(), 0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(TA) FROM TREGULARIZACION")).toDouble(), -5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(CANTIDAD) FROM TREGULARIZACION")).toDouble(), -10);
    const bool ajustan = !comprometido(QStringLiteral(
                             "SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'PINCREMENTARSTOCK'")).isNull();
    if (ajustan) {
        EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(STOCKACTUAL) FROM TARTICULOALMACEN WHERE C_ALMACEN = 1")).toDouble(), 0);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION")).toInt(), 2);
    }
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(STOCKACTUAL) FROM TARTICULOALMACEN WHERE C_ALMACEN = 2")).toDouble(), 10);

    // Through the form: two questions, then the count.
    dm->TAlmacen.open();
    ASSERT_TRUE(dm->TAlmacen.locate(QStringLiteral("CODIGO"), 2));
    dm->TAlmacen.edit();
    TFRDatosAlmacen f;
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TODOS los artículos"));
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("almacén 2"));
    f.BInicializarStockClick();
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TODOS los artículos"));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("almacén 2"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("1 Artículos cambiados"));
    f.BInicializarStockClick();
    f.done(QDialog::Rejected);
}

TEST_F(Fichas, AMovementTakesAnArticleOrItsBarCodeAndProposesItsDescriptionOnce)
{
    sql(QStringLiteral("UPDATE TARTICULO SET CODIGOBARRAS = '8400000000999' WHERE CODIGO = 'CAM'"));
    EXPECT_EQ(TServicioAlmacen::ResuelveArticulo(db(), QStringLiteral("CAM")), QStringLiteral("CAM"));
    EXPECT_EQ(TServicioAlmacen::ResuelveArticulo(db(), QStringLiteral("8400000000999")), QStringLiteral("CAM"));
    EXPECT_THROW(TServicioAlmacen::ResuelveArticulo(db(), QStringLiteral("X'1")), DataSetError);

    Table &t = dm->TMovAlmacen;
    t.open();
    t.insert();
    TFRDatosMovAlmacen f;
    // A new movement is dated today.
    EXPECT_EQ(t.fieldValue(QStringLiteral("FECHA")).toDateTime().date(), QDate::currentDate());
    t.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("8400000000999"));
    EXPECT_EQ(t.fieldValue(QStringLiteral("C_ARTICULO")).toString(), QStringLiteral("CAM"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se encuentra el artículo"));
    t.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("NINGUNO"));
    t.setFieldValue(QStringLiteral("C_ARTICULO"), QStringLiteral("CAM"));
    t.setFieldValue(QStringLiteral("C_ALMACENORIGEN"), 1);
    t.setFieldValue(QStringLiteral("C_ALMACENDESTINO"), 2);
    f.DescripcionEnter();
    EXPECT_EQ(t.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("CAMISA||1 -> 2"));
    t.setFieldValue(QStringLiteral("C_ALMACENDESTINO"), 3);
    f.DescripcionEnter();
    EXPECT_EQ(t.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("CAMISA||1 -> 2"));
    t.setFieldValue(QStringLiteral("CANTIDAD"), 4);
    f.done(QDialog::Accepted);
    // A movement is a record: the stock rows stay as they were.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOALMACEN WHERE FECHA = CAST('TODAY' AS DATE)")).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(STOCKACTUAL) FROM TARTICULOALMACEN")).toDouble(), 30);
}

TEST_F(Fichas, SeasonActionsToggleWarnAndChangeItsArticlesInTheirOwnTransaction)
{
    sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION, ACTIVA, VISIBLE) VALUES (3, 'VERANO', 1, 1)"));
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (5, 'PROVEEDOR')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, C_ACABADO, C_PROVEEDOR1, BAJA) VALUES ('V1', 'V', 1, 3, 5, 0)"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, C_ACABADO, C_PROVEEDOR1, BAJA) VALUES ('V2', 'V', 1, 3, 6, 0)"));
    Table &t = dm->TTemporada;
    t.setFiltered(false);
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), 3));
    t.edit();
    TFrDatosTemporada f;
    // Deactivating with no user on it shows nothing; activating never warns.
    f.BActivarClick();
    EXPECT_EQ(t.fieldValue(QStringLiteral("ACTIVA")).toInt(), 0);
    f.BActivarClick();
    EXPECT_EQ(t.fieldValue(QStringLiteral("ACTIVA")).toInt(), 1);
    sql(QStringLiteral("UPDATE TUSUARIO SET TEMPORADA1 = 3"));
    if (valor(QStringLiteral("SELECT COUNT(*) FROM TUSUARIO")).toInt() > 0) {
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Debe revisar usuarios"));
        dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFRConsulta"));
        f.BActivarClick();
        f.BActivarClick();
    }
    // A supplier that does not exist: every article of the season.
    auto proveedor = [&](double v) {
        dialogos->answerDialog([v](QDialog &d) {
            static_cast<TFrInsertaCantidad &>(d).NECantidad->setValue(v);
            return int(QDialog::Accepted);
        }, QStringLiteral("TFrInsertaCantidad"));
    };
    proveedor(5);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("del proveedor PROVEEDOR"));
    f.BBajaArticulosClick();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(BAJA) FROM TARTICULO WHERE C_ACABADO = 3")).toInt(), 1);
    proveedor(77);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("todos los articulos de esta temporada"));
    f.BBajaArticulosClick();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(BAJA) FROM TARTICULO WHERE C_ACABADO = 3")).toInt(), 2);
    // Deleting articles with operations is refused as a whole.
    sql(QStringLiteral("INSERT INTO TMOVIMIENTOALMACEN (CODIGO, C_ARTICULO) VALUES (1, 'V2')"));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("borra todos los articulos"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("no se puede borrar la temporada"));
    EXPECT_THROW(f.BBorrarArticulosClick(), std::exception);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE C_ACABADO = 3")).toInt(), 2);
    f.BDefectoClick();
    EXPECT_EQ(config->temporadaDefecto(), 3);
    f.done(QDialog::Rejected);
}

// The captions a user reads on a window, as the translation checks collect them.
QStringList captions(QWidget &w, bool titulo)
{
    QStringList r;
    const auto toma = [&](const QString &t) {
        const QString s = t.trimmed();
        if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); }))
            r << s;
    };
    if (titulo)
        toma(w.windowTitle());
    for (QLabel *l : w.findChildren<QLabel *>())
        if (!l->objectName().startsWith(QLatin1String("qt_")) && l->objectName() != QLatin1String("PTituloDatos")
            && l->objectName() != QLatin1String("LEstado"))
            toma(l->text());
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        if (!b->objectName().startsWith(QLatin1String("qt_")))
            toma(b->text());
    for (QGroupBox *g : w.findChildren<QGroupBox *>())
        toma(g->title());
    for (QTabWidget *t : w.findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            if (t->widget(i)->objectName() == QLatin1String("TSDelegaciones"))
                toma(t->tabText(i));
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->isSeparator() && !a->objectName().startsWith(QLatin1String("qt_")))
            toma(a->text());
    r.removeDuplicates();
    return r;
}

TEST_F(Fichas, EveryCaptionOfTheseWindowsHasItsBasqueRow)
{
    dm->TAlmacen.open();
    dm->TAlmacen.insert();
    const QStringList ventanas = {QStringLiteral("TFRTarifas"), QStringLiteral("TFRIncrementoTarifas"),
                                  QStringLiteral("TFrConsultaStock"), QStringLiteral("TFRGestionTiposMovimiento"),
                                  QStringLiteral("TFRDatosAlmacen")};
    const TIdioma eus(QStringLiteral("EUS"));
    for (const QString &n : ventanas) {
        SCOPED_TRACE(n.toStdString());
        auto w = abre(n);
        w->show();
        QStringList sinFila;
        // A record form's title carries its mode ("Introduciendo ..."): its caption is checked alone.
        QStringList vistos = captions(*w, n != QLatin1String("TFRDatosAlmacen"));
        vistos << QStringLiteral("Datos de Almacén");
        for (const QString &c : std::as_const(vistos))
            if (!eus.TieneEtiqueta(c))
                sinFila << c;
        EXPECT_TRUE(sinFila.isEmpty()) << sinFila.join(QStringLiteral(" | ")).toStdString();
        w->done(QDialog::Rejected);
    }
}

} // namespace
