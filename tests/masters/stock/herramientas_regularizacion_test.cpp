// The stock count: the adjustment triggers, the count grid, regularising against the stock read at
// writing time, the grid filter, the work file, the warehouse reset, the window and the record form.
#include "herramientas_fixture.h"

#include "data/DocumentoRetenido.h"
#include "data/TRegistroVentanas.h"
#include "masters/stock/RegistroHerramientasStock.h"
#include "masters/stock/TFRDatosRegularizacion.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/stock/TFrRegularizacionAutomatica.h"
#include "masters/articles/TServicioAltaCB.h"
#include "masters/stock/TServicioAlmacen.h"
#include "masters/stock/TServicioRegularizacion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBEdit.h"

#include <QComboBox>
#include <QFile>
#include <limits>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class RegularizacionTest : public HerramientasTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HerramientasTest::SetUp());
        // Bar codes of CAM: S and M in AZUL, S in ROJO; of VES (another season): S in AZUL.
        for (auto [cb, art, t, c] : {std::tuple{"8400000000017", "CAM", "A", 1}, {"8400000000024", "CAM", "B", 1},
                                     {"8400000000031", "CAM", "A", 2}, {"8400000000048", "PAN", "C", 1},
                                     {"8400000000055", "VES", "A", 1}})
            sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES (?, ?, ?, ?, 0)"),
                {QString::fromLatin1(cb), QString::fromLatin1(art), QString::fromLatin1(t), c});
        s = std::make_unique<TServicioRegularizacion>(*dm);
        TServicioRegularizacion::DefinirGrid(cds);
    }
    // Scans through the real scanning service, count mode, into the grid.
    void escanea(const QStringList &codigos, DataSet &grid)
    {
        const auto alta = servicioCuenta(grid);
        for (const QString &c : codigos) {
            double cantidad = 1;
            ASSERT_TRUE(alta->Escanear(c, cantidad)) << c.toStdString();
        }
    }
    // The scanning service of a count window of supplier 7, season 26, warehouse 1.
    std::unique_ptr<TServicioAltaCB> servicioCuenta(DataSet &grid)
    {
        auto alta = std::make_unique<TServicioAltaCB>(*dm);
        alta->tabladatos = &grid;
        alta->TipoTabla = TFrAltaCB::esRegularizaciones;
        alta->c_proveedorTabla = 7;
        alta->c_temporadaTabla = 26;
        alta->c_almacen = 1;
        return alta;
    }
    bool fila(const QString &art, int color) { return cds.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{art, color}); }
    int adjustments() { return valor(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION")).toInt(); }

    std::unique_ptr<TServicioRegularizacion> s;
    MemDataSet cds;
};

// One window's scans keep finding their row while the grid changes under them: rows moving among
// those of one article as they are posted, a row the count adds, a reload, another order, a row
// removed by hand.
TEST_F(RegularizacionTest, ScansOfOneWindowFindTheirRowWhateverBecameOfTheGrid)
{
    // ABR sorts first and has no stock row: its first scan adds a row at the top of the grid.
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_PROVEEDOR1, C_ACABADO, C_IVA, PRECIOCOMPRA, TARIFA1) "
                       "VALUES ('ABR', 'ABRIGO', 'SML', 7, 26, 1, 10, 20)"));
    sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) "
                       "VALUES ('8400000000062', 'ABR', 'A', 2, 0)"));
    s->Cargar(cds, 1, 7, 26);
    const auto servicio = servicioCuenta(cds);
    TServicioAltaCB &alta = *servicio;
    struct Paso {
        const char *codigo, *articulo;
        int color;
        const char *campo;
        double contado;
        int filas;
    };
    auto sigue = [&](std::initializer_list<Paso> pasos) {
        for (const Paso &p : pasos) {
            SCOPED_TRACE(p.codigo);
            double cantidad = 1;
            ASSERT_TRUE(alta.Escanear(QString::fromLatin1(p.codigo), cantidad));
            const QVariant v = cds.lookup(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{QString::fromLatin1(p.articulo), p.color},
                                          QString::fromLatin1(p.campo));
            EXPECT_DOUBLE_EQ(v.toDouble(), p.contado);
            EXPECT_EQ(cds.recordCount(), p.filas);
        }
    };
    // CAM AZUL, posted, goes behind CAM ROJO; ABR's new row pushes every other one down.
    sigue({{"8400000000017", "CAM", 1, "TAR", 1, 3}, {"8400000000031", "CAM", 2, "TAR", 1, 3},
           {"8400000000024", "CAM", 1, "TBR", 1, 3}, {"8400000000062", "ABR", 2, "TAR", 1, 4},
           {"8400000000048", "PAN", 1, "TCR", 1, 4}, {"8400000000062", "ABR", 2, "TAR", 2, 4},
           {"8400000000017", "CAM", 1, "TAR", 2, 4}});
    s->Cargar(cds, 1, 7, 26);
    sigue({{"8400000000031", "CAM", 2, "TAR", 1, 3}, {"8400000000062", "ABR", 2, "TAR", 1, 4}});
    cds.setIndexFieldNames(QStringLiteral("C_COLOR"));
    sigue({{"8400000000048", "PAN", 1, "TCR", 1, 4}, {"8400000000031", "CAM", 2, "TAR", 2, 4}});
    ASSERT_TRUE(fila(QStringLiteral("CAM"), 1));
    cds.deleteRecord();
    sigue({{"8400000000062", "ABR", 2, "TAR", 2, 3}, {"8400000000024", "CAM", 1, "TBR", 1, 4}});
}

// The three triggers keep the stock row equal to what the adjustments say, and a missing stock row
// is created instead of the adjustment being dropped.
TEST_F(RegularizacionTest, AdjustmentTriggersMoveTheStockRow)
{
    struct Caso {
        const char *nombre;
        QString sql;
        QString articulo;
        int color;
        double ta, tb, stockActual;
    } casos[] = {
        {"insert adds", QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES (1, 'CAM', 1, 1, 2, -1)"),
         QStringLiteral("CAM"), 1, 7, 2, 9},
        {"update moves", QStringLiteral("UPDATE TREGULARIZACION SET TA = -5, TB = 0 WHERE CODIGO = 1"), QStringLiteral("CAM"), 1, 0, 3, 3},
        {"delete takes off", QStringLiteral("DELETE FROM TREGULARIZACION WHERE CODIGO = 1"), QStringLiteral("CAM"), 1, 5, 3, 8},
        {"missing row created", QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES (2, 'PAN', 1, 2, 4, 1)"),
         QStringLiteral("PAN"), 2, 4, 1, 5},
        {"null sizes count as zero", QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES (3, 'PAN', 1, 2, NULL, 2)"),
         QStringLiteral("PAN"), 2, 4, 3, 7},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sql(c.sql);
        EXPECT_DOUBLE_EQ(talla(c.articulo, c.color, 'A'), c.ta);
        EXPECT_DOUBLE_EQ(talla(c.articulo, c.color, 'B'), c.tb);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT STOCKACTUAL FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = 1"),
                               {c.articulo, c.color})
                             .toDouble(),
                         c.stockActual);
    }
}

TEST_F(RegularizacionTest, LoadsTheSelectionWithSumsAndAggregates)
{
    EXPECT_EQ(s->Cargar(cds, 1, 7, 26), 3);   // VES is of another season
    cds.first();
    EXPECT_EQ(cds[QStringLiteral("C_ARTICULO")].asString(), QStringLiteral("CAM"));
    EXPECT_EQ(cds[QStringLiteral("MOTIVO")].asString(), QStringLiteral("INVENTARIO"));
    ASSERT_TRUE(fila(QStringLiteral("CAM"), 1));
    EXPECT_DOUBLE_EQ(cds[QStringLiteral("SUMAACTUAL")].asFloat(), 8);
    EXPECT_DOUBLE_EQ(cds[QStringLiteral("AcumuladoActual")].asFloat(), 11);
    EXPECT_DOUBLE_EQ(cds[QStringLiteral("AcumuladoReal")].asFloat(), 0);
    EXPECT_EQ(s->Cargar(cds, 2, 7, 26), 0);
}

// Counted minus the stock as it stands when the adjustment is written: a sale made after the grid
// was loaded is not lost, unscanned rows get nothing, a row found outside the selection counts.
TEST_F(RegularizacionTest, RegularisesCountedMinusTheStockReadWhenWriting)
{
    s->Cargar(cds, 1, 7, 26);
    // CAM AZUL: 3 S and 1 M counted; CAM ROJO: 2 S; VES (another season) is refused by the scanner.
    escanea({QStringLiteral("8400000000017"), QStringLiteral("8400000000017"), QStringLiteral("8400000000017"),
             QStringLiteral("8400000000024"), QStringLiteral("8400000000031"), QStringLiteral("8400000000031")},
            cds);
    ASSERT_TRUE(fila(QStringLiteral("CAM"), 1));
    EXPECT_EQ(cds[QStringLiteral("INVENTARIAR")].asInteger(), 1);
    // Another workstation sells one S of CAM AZUL after the grid was loaded.
    otro.executeSql(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = TA - 1 WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 AND C_ALMACEN = 1"));
    Transaction tx(db(), Transaction::Isolation::ReadCommittedNoWait);
    const auto r = s->Regularizar(cds, tx, 1, QDateTime(QDate(2026, 3, 10), QTime()));
    tx.commit();
    EXPECT_EQ(r.escritas, 2);
    EXPECT_TRUE(r.errores.isEmpty());
    // The count is the stock now, whatever was sold in between.
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 1, 'A'), 3);
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 1, 'B'), 1);
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 2, 'A'), 2);
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("PAN"), 1, 'C'), 2);   // never scanned: untouched
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TA FROM TREGULARIZACION WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1")).toDouble(), -1);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TB FROM TREGULARIZACION WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1")).toDouble(), -2);
}

// Held, as the window holds it while it asks whether to apply: once let go no stock row stays
// locked, a till sells meanwhile without waiting, and "Sí" adds the differences to the stock as the
// till left it (the sale is kept); "No" leaves the stock as the till left it.
TEST_F(RegularizacionTest, HeldAdjustmentsLockNothingAndKeepASaleMadeMeanwhile)
{
    for (const bool aplica : {false, true}) {
        SCOPED_TRACE(aplica ? "Sí" : "No");
        const double enS = talla(QStringLiteral("CAM"), 1, 'A'), enM = talla(QStringLiteral("CAM"), 1, 'B');
        s->Cargar(cds, 1, 7, 26);
        // CAM AZUL: every S the stock holds and one M counted.
        QStringList codigos;
        for (int i = 0; i < int(enS); ++i)
            codigos << QStringLiteral("8400000000017");
        codigos << QStringLiteral("8400000000024");
        escanea(codigos, cds);
        const quint64 caidas = DocumentoRetenido::caidas();
        {
            Transaction tx(db(), Transaction::Isolation::ReadCommittedNoWait);
            DocumentoRetenido retenido(tx, QStringLiteral("Regularización"));
            EXPECT_EQ(s->Regularizar(cds, tx, 1, QDateTime::currentDateTime()).escritas, 1);
            ASSERT_TRUE(retenido.suelta());
            // A till sells an S, never waiting for a row.
            Transaction venta(otro, Transaction::Isolation::ReadCommittedNoWait);
            venta.start();
            Statement st(otro, &venta);
            st.prepare(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = TA - 1 WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 "
                                      "AND C_ALMACEN = 1"));
            st.execute();
            venta.commit();
            aplica ? tx.commit() : tx.rollback();
        }
        EXPECT_EQ(DocumentoRetenido::caidas(), caidas);
        EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 1, 'A'), enS - 1);
        EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 1, 'B'), aplica ? 1 : enM);
        EXPECT_EQ(adjustments(), aplica ? 1 : 0);
    }
}

TEST_F(RegularizacionTest, RowsMarkedTwoAndMissingStockRowsAreRegularised)
{
    s->Cargar(cds, 1, 7, 26);
    // PAN in ROJO has no stock row: the scanned row is added marked 2 and adjusts from zero.
    cds.append();
    cds[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("PAN"));
    cds[QStringLiteral("C_COLOR")].setAsInteger(2);
    cds[QStringLiteral("TCR")].setAsFloat(2);
    cds[QStringLiteral("INVENTARIAR")].setAsInteger(2);
    cds.post();
    Transaction tx(db(), Transaction::Isolation::ReadCommittedNoWait);
    EXPECT_EQ(s->Regularizar(cds, tx, 1, QDateTime::currentDateTime()).escritas, 1);
    tx.commit();
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("PAN"), 2, 'C'), 2);
}

// The adjustments live in their own transaction: work pending in the main one is neither committed
// with them nor undone by their rollback, and an article that cannot be written is reported.
TEST_F(RegularizacionTest, OwnTransactionCommitsNoForeignWorkAndReportsFailures)
{
    s->Cargar(cds, 1, 7, 26);
    escanea({QStringLiteral("8400000000048")}, cds);
    ASSERT_TRUE(fila(QStringLiteral("PAN"), 1));
    cds.edit();
    cds[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("NOEXISTE"));
    cds.post();
    escanea({QStringLiteral("8400000000017")}, cds);
    db().defaultTransaction().start();
    sql(QStringLiteral("UPDATE TPROVEEDOR SET RAZONSOCIAL = 'PENDIENTE' WHERE CODIGO = 7"));
    Transaction tx(db(), Transaction::Isolation::ReadCommittedNoWait);
    QStringList avisados;
    const auto r = s->Regularizar(cds, tx, 1, QDateTime::currentDateTime(), [&](const QString &a) { avisados << a; });
    EXPECT_EQ(r.escritas, 1);
    EXPECT_EQ(avisados, QStringList{QStringLiteral("NOEXISTE")});
    tx.commit();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT RAZONSOCIAL FROM TPROVEEDOR WHERE CODIGO = 7")).toString(), QStringLiteral("TEXTIL NORTE"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION")).toInt(), 1);
    db().defaultTransaction().rollback();
}

// The filter takes the typed texts literally (quotes and wildcards included) and the stock choices.
TEST_F(RegularizacionTest, FilterMatchesTextsLiterallyAndStockChoices)
{
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_PROVEEDOR1, C_ACABADO, C_IVA) "
                       "VALUES ('JER', 'JERSEY D''ANGELO 100%', 'SML', 7, 26, 1)"));
    stock(QStringLiteral("JER"), 2, -1, 0, 0);
    s->Cargar(cds, 1, 7, 26);
    escanea({QStringLiteral("8400000000017")}, cds);
    struct Caso {
        const char *nombre;
        TServicioRegularizacion::Filtro f;
        QStringList esperados;   // "ART/COLOR", sorted
    } casos[] = {
        {"no filter", {}, {"CAM/1", "CAM/2", "JER/2", "PAN/1"}},
        {"quote in the text", {{}, QStringLiteral("d'angelo"), {}}, {"JER/2"}},
        {"percent is a character", {{}, QStringLiteral("100%"), {}}, {"JER/2"}},
        {"underscore is a character", {QStringLiteral("C_M"), {}, {}}, {}},
        {"colour", {{}, {}, QStringLiteral("roj")}, {"CAM/2", "JER/2"}},
        {"theoretical below zero", {{}, {}, {}, 2}, {"JER/2"}},
        {"theoretical zero", {{}, {}, {}, 1}, {}},
        {"real above zero", {{}, {}, {}, 0, 3}, {"CAM/1"}},
        {"positive sum zero", {{}, {}, {}, 0, 0, 1}, {"JER/2"}},
        {"counted only", {{}, {}, {}, 0, 0, 0, 2}, {"CAM/1"}},
        {"not counted", {{}, {}, {}, 0, 0, 0, 1}, {"CAM/2", "JER/2", "PAN/1"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TServicioRegularizacion::AplicarFiltro(cds, c.f);
        QStringList vistos;
        for (cds.first(); !cds.eof(); cds.next())
            vistos << cds[QStringLiteral("C_ARTICULO")].asString() + QLatin1Char('/') + cds[QStringLiteral("C_COLOR")].asString();
        vistos.sort();
        EXPECT_EQ(vistos, c.esperados);
    }
    TServicioRegularizacion::QuitarFiltro(cds);
    EXPECT_EQ(cds.recordCount(), 4);
}

TEST_F(RegularizacionTest, WorkFileKeepsCountsAndMarksAndRefusesAnotherLayout)
{
    s->Cargar(cds, 1, 7, 26);
    escanea({QStringLiteral("8400000000017"), QStringLiteral("8400000000017")}, cds);
    const QString f = tmp.filePath(QStringLiteral("cuenta.bin"));
    TServicioRegularizacion::GuardarTrabajo(cds, f);

    MemDataSet otra;
    TServicioRegularizacion::DefinirGrid(otra);
    TServicioRegularizacion::CargarTrabajo(otra, f);
    EXPECT_EQ(otra.recordCount(), 3);
    ASSERT_TRUE(otra.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{QStringLiteral("CAM"), 1}));
    EXPECT_DOUBLE_EQ(otra[QStringLiteral("TAR")].asFloat(), 2);
    EXPECT_EQ(otra[QStringLiteral("INVENTARIAR")].asInteger(), 1);
    EXPECT_DOUBLE_EQ(otra[QStringLiteral("SUMAREAL")].asFloat(), 2);

    // Another layout or no packet at all: a clear message and the grid as it was.
    MemDataSet ajeno;
    ajeno.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ajeno.createDataSet();
    ajeno.appendRecord({1});
    const QString malo = tmp.filePath(QStringLiteral("ajeno.bin"));
    ajeno.saveToFile(malo);
    const QString basura = tmp.filePath(QStringLiteral("basura.bin"));
    QFile b(basura);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("\x01\x02 no es un paquete");
    b.close();
    for (const QString &fichero : {malo, basura, tmp.filePath(QStringLiteral("no.bin"))}) {
        SCOPED_TRACE(fichero.toStdString());
        try {
            TServicioRegularizacion::CargarTrabajo(otra, fichero);
            ADD_FAILURE() << "loaded";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(fichero)) << e.message().toStdString();
        }
        EXPECT_EQ(otra.recordCount(), 3);
    }
}

TEST_F(RegularizacionTest, WorkFileWithACountOutOfRangeOrARowWithoutArticleIsRefused)
{
    s->Cargar(cds, 1, 7, 26);
    const QString bueno = tmp.filePath(QStringLiteral("cuenta.bin"));
    TServicioRegularizacion::GuardarTrabajo(cds, bueno);
    QFile in(bueno);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(in.readAll());
    in.close();
    const int filas = int(texto.count(QStringLiteral("<ROW ")));
    ASSERT_GE(filas, 2);
    // The file is edited by hand: one value of its last row is replaced (or removed when null).
    const struct {
        const char *label;
        const char *campo;
        const char *valor;       // nullptr: the attribute is removed
        bool porFila;            // named by row and field; otherwise the packet reader refuses it
        bool comoTexto;          // the file declares the field as text
    } casos[] = {
        {"a count of 1e308", "TAR", "1e308", true, false},
        {"a negative huge count", "TBR", "-5e7", true, false},
        {"a row without article", "C_ARTICULO", nullptr, true, false},
        {"an article of blanks", "C_ARTICULO", "   ", true, false},
        {"not a number", "TAR", "nan", false, false},
        {"a count column declared as text, holding a word", "TAR", "tres", true, true},
        {"a count column declared as text, holding a huge number", "TBR", "1e308", true, true},
    };
    // The file's header declaring a count column as text, as another program may write it.
    const auto comoTexto = [](QString t, const char *campo) {
        t.replace(QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"r8\"/>").arg(QLatin1String(campo)),
                  QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"20\"/>").arg(QLatin1String(campo)));
        return t;
    };
    ASSERT_NE(comoTexto(texto, "TAR"), texto);
    // The file with one value of its last row replaced (or removed when null).
    const auto editado = [&](const char *campo, const char *valor, bool declaradoTexto) {
        QString t = declaradoTexto ? comoTexto(texto, campo) : texto;
        const qsizetype inicio = t.lastIndexOf(QStringLiteral("<ROW "));
        const qsizetype fin = t.indexOf(QStringLiteral("/>"), inicio);
        QString fila = t.mid(inicio, fin - inicio);
        fila.remove(QRegularExpression(QStringLiteral(" %1=\"[^\"]*\"").arg(QLatin1String(campo))));
        if (valor)
            fila += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(campo), QLatin1String(valor));
        t.replace(inicio, fin - inicio, fila);
        const QString ruta = tmp.filePath(QStringLiteral("malo.bin"));
        QFile out(ruta);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(t.toUtf8());
        return ruta;
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        const QString malo = editado(c.campo, c.valor, c.comoTexto);
        MemDataSet otra;
        TServicioRegularizacion::DefinirGrid(otra);
        try {
            TServicioRegularizacion::CargarTrabajo(otra, malo);
            ADD_FAILURE() << "loaded";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(malo)) << e.message().toStdString();
            if (c.porFila) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("fila %1").arg(filas))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.campo))) << e.message().toStdString();
            }
        }
        EXPECT_EQ(otra.recordCount(), 0);
    }
    // A number written as text in such a column is read as the number it is.
    const QString numerosComoTexto = editado("TAR", " 3 ", true);
    MemDataSet otra;
    TServicioRegularizacion::DefinirGrid(otra);
    TServicioRegularizacion::CargarTrabajo(otra, numerosComoTexto);
    EXPECT_EQ(otra.recordCount(), filas);
    double contado = 0;
    for (otra.first(); !otra.eof(); otra.next())
        contado += otra.fieldValue(QStringLiteral("TAR")).toDouble();
    EXPECT_EQ(contado, 3);
}

// The warehouse form's "Inicializar Stock" zeroes every size through adjustments that the stock
// triggers apply, all or nothing, and counts the warehouse's rows.
TEST_F(RegularizacionTest, WarehouseResetZeroesSizesThroughAdjustments)
{
    sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')"));
    stock(QStringLiteral("CAM"), 1, 9, 0, 0, 2);
    // codes already taken just above the generator (typed by hand, or from an older copy): stepped over
    const int generador = comprometido(QStringLiteral("SELECT GEN_ID(GC_REGULARIZACION, 0) FROM RDB$DATABASE")).toInt();
    for (int c : {generador + 1, generador + 2})
        sql(QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, CANTIDAD) VALUES (?, 'CAM', 2, 1, 0)"), {c});
    EXPECT_EQ(TServicioAlmacen::InicializarStock(db(), 1), 4);
    for (auto [art, color] : {std::pair{"CAM", 1}, {"CAM", 2}, {"PAN", 1}, {"VES", 1}}) {
        SCOPED_TRACE(art);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT STOCKACTUAL FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = 1"),
                                      {QString::fromLatin1(art), color})
                             .toDouble(),
                         0);
        for (char l : {'A', 'B', 'C'})
            EXPECT_DOUBLE_EQ(talla(QString::fromLatin1(art), color, l), 0);
    }
    EXPECT_DOUBLE_EQ(talla(QStringLiteral("CAM"), 1, 'A', 2), 9);   // another warehouse
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION WHERE C_ALMACEN = 1")).toInt(), 4);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TREGULARIZACION WHERE C_ALMACEN = 1")).toInt(), generador + 3);
}

// The window as the main window opens it: load, count through the scanning hook, regularise with
// the three questions, and the reload that shows the new stock.
TEST_F(RegularizacionTest, WindowLoadsCountsAndRegularises)
{
    RegistrarHerramientasStock();
    auto contarPrevio = TFrRegularizacionAutomatica::Contar();
    TFrRegularizacionAutomatica::Contar() = [this](DataSet *grid, int prov, int temp, int alm) {
        EXPECT_EQ(prov, 7);
        EXPECT_EQ(temp, 26);
        EXPECT_EQ(alm, 1);
        escanea({QStringLiteral("8400000000024"), QStringLiteral("8400000000024"), QStringLiteral("8400000000024"),
                 QStringLiteral("8400000000024")},
                *grid);
    };
    {
        auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFrRegularizacionAutomatica"), nullptr);
        auto &w = dynamic_cast<TFrRegularizacionAutomatica &>(*base);
        w.show();
        const QStringList faltan = sinTraduccion(w, {QStringLiteral("DBLCAlmacen"), QStringLiteral("RxLEProveedor"),
                                                     QStringLiteral("RxLETemporada"), QStringLiteral("LAcumulado"),
                                                     QStringLiteral("DBGRegularizar")});
        EXPECT_TRUE(faltan.isEmpty()) << faltan.join(QStringLiteral(" | ")).toStdString();
        w.RxLEProveedor->setCurrentIndex(w.RxLEProveedor->findData(7));
        w.RxLETemporada->setCurrentIndex(w.RxLETemporada->findData(26));
        w.DBLCAlmacen->setCurrentIndex(w.DBLCAlmacen->findData(1));
        EXPECT_FALSE(w.AcRegularizar->isEnabled());
        dialogos->answerBox(6, QStringLiteral("3"));
        dialogos->answerBox(6, QStringLiteral("11"));
        w.AcInicializarAlmacen->trigger();
        EXPECT_TRUE(w.AcRegularizar->isEnabled());
        w.AcManual->trigger();
        // Loading again asks first; No keeps the count.
        dialogos->answerBox(7, QStringLiteral("SE PERDERA EL TRABAJO"));
        w.AcInicializarAlmacen->trigger();
        ASSERT_TRUE(w.CDSRegularizar.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{QStringLiteral("CAM"), 1}));
        EXPECT_DOUBLE_EQ(w.CDSRegularizar[QStringLiteral("TBR")].asFloat(), 4);

        dialogos->answerBox(6, QStringLiteral("1 art"));
        dialogos->answerBox(6, QStringLiteral("11"));
        dialogos->answerBox(6, QStringLiteral("aplicar"));
        // the reload is the load step: the rows found and the new initial value
        dialogos->answerBox(6, QStringLiteral("Se han encontrado 3 registros"));
        dialogos->answerBox(6, QStringLiteral("El valor inicial del inventario es"));
        w.AcRegularizar->trigger();
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TB FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 AND C_ALMACEN = 1")).toDouble(), 4);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 AND C_ALMACEN = 1")).toDouble(), 0);
        // The grid shows the new stock.
        ASSERT_TRUE(w.CDSRegularizar.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{QStringLiteral("CAM"), 1}));
        EXPECT_DOUBLE_EQ(w.CDSRegularizar[QStringLiteral("TB")].asFloat(), 4);
        EXPECT_EQ(w.CDSRegularizar[QStringLiteral("INVENTARIAR")].asInteger(), 0);

        // A run answered No at the end leaves nothing behind.
        w.AcManual->trigger();
        dialogos->answerBox(6, QStringLiteral("1 art"));
        dialogos->answerBox(6);
        dialogos->answerBox(7, QStringLiteral("aplicar"));
        dialogos->answerBox(6, QStringLiteral("Se han encontrado 3 registros"));
        dialogos->answerBox(6, QStringLiteral("El valor inicial del inventario es"));
        w.AcRegularizar->trigger();
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TREGULARIZACION")).toInt(), 1);
        EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TB FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM' AND C_COLOR = 1 AND C_ALMACEN = 1")).toDouble(), 4);
    }
    TFrRegularizacionAutomatica::Contar() = contarPrevio;
}

// A count is a grid in memory: a selection of more rows than a count holds is refused naming the
// bound, and the count on screen stays; a count grown past it by scanning is not saved, since it
// could not be loaded again.
TEST_F(RegularizacionTest, ACountLargerThanItsBoundIsRefusedAndTheGridKept)
{
    RegistrarHerramientasStock();
    auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFrRegularizacionAutomatica"), nullptr);
    auto &w = dynamic_cast<TFrRegularizacionAutomatica &>(*base);
    w.show();
    w.RxLEProveedor->setCurrentIndex(w.RxLEProveedor->findData(7));
    w.RxLETemporada->setCurrentIndex(w.RxLETemporada->findData(26));
    w.DBLCAlmacen->setCurrentIndex(w.DBLCAlmacen->findData(1));
    dialogos->answerBox(6, QStringLiteral("3"));
    dialogos->answerBox(6, QStringLiteral("11"));
    w.AcInicializarAlmacen->trigger();
    ASSERT_EQ(w.CDSRegularizar.recordCount(), 3);

    // A bound below the selection's three rows stands for the real one (25,000 rows, which the
    // hostile files' table meets).
    TServicioRegularizacion::setMaxFilasPrueba(2);
    dialogos->answerBox(6, QStringLiteral("SE PERDERA EL TRABAJO"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("La selección tiene más filas de las que admite un recuento (máximo 2)"));
    w.AcInicializarAlmacen->trigger();
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_EQ(w.CDSRegularizar.recordCount(), 3);

    // The count on screen, larger than the bound, is not saved: it could not be loaded again.
    const QString f = tmp.filePath(QStringLiteral("grande.bin"));
    const auto pedirPrevio = TFrRegularizacionAutomatica::PedirFichero();
    TFrRegularizacionAutomatica::PedirFichero() = [&](QWidget *, bool) { return f; };
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El recuento tiene 3 filas y un fichero de recuento admite como mucho 2; no se ha guardado."));
    w.AcGuardarTrabajo->trigger();
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_FALSE(QFile::exists(f));
    TFrRegularizacionAutomatica::PedirFichero() = pedirPrevio;
    TServicioRegularizacion::setMaxFilasPrueba(0);
}

// The adjustment form takes an article code or a bar code, and refuses anything else.
TEST_F(RegularizacionTest, RecordFormResolvesBarCodesToTheArticle)
{
    RegistrarHerramientasStock();
    sql(QStringLiteral("UPDATE TARTICULO SET CODIGOBARRAS = '1234567890128' WHERE CODIGO = 'PAN'"));
    dm->TRegularizacion.open();
    struct Caso {
        QString tecleado, esperado;
        bool error;
    } casos[] = {
        {QStringLiteral("CAM"), QStringLiteral("CAM"), false},
        {QStringLiteral("8400000000031"), QStringLiteral("CAM"), false},   // a size bar code
        {QStringLiteral("1234567890128"), QStringLiteral("PAN"), false},   // the article's own bar code
        {QStringLiteral("NADA'"), QString(), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado.toStdString());
        dm->TRegularizacion.insert();
        auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosRegularizacion"), nullptr);
        auto &f = dynamic_cast<TFRDatosRegularizacion &>(*base);
        f.show();
        const QStringList faltan = sinTraduccion(f, {QStringLiteral("LDescripcionArticulo"), QStringLiteral("PTituloDatos"),
                                                     QStringLiteral("<titulo>")});
        EXPECT_TRUE(faltan.isEmpty()) << faltan.join(QStringLiteral(" | ")).toStdString();
        // Resolved as the value is entered in the field, whatever control enters it.
        if (c.error) {
            try {
                dm->TRegularizacion[QStringLiteral("C_ARTICULO")].setText(c.tecleado);
                ADD_FAILURE() << "accepted";
            } catch (const DataSetError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("No se encuentra el artículo"));
            }
        } else {
            dm->TRegularizacion[QStringLiteral("C_ARTICULO")].setText(c.tecleado);
            EXPECT_EQ(dm->TRegularizacion[QStringLiteral("C_ARTICULO")].asString(), c.esperado);
            f.ValidarArticulo();   // and again before the post
            EXPECT_EQ(dm->TRegularizacion[QStringLiteral("C_ARTICULO")].asString(), c.esperado);
        }
        f.reject();
    }
}

} // namespace
