// The article windows' work on a real template database: transfer, colours, bar codes, card rules.
#include "forms/FormsFixture.h"
#include "masters/articles/TServicioCodigosBarras.h"
#include "masters/articles/TServicioFichaArticulo.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "masters/articles/TServicioTraspasoArticulo.h"

#include <QFile>
#include <QImage>

namespace {

class FichasDbTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DD) VALUES ('T4', 'S M L XL', 'S', 'M', 'L', 'XL')");
        sql("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('T2', '1 2', '1', '2')");
        sql("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')");
        for (int c = 1; c <= 3; ++c)
            sql("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)", {c, QStringLiteral("COLOR %1").arg(c)});
        for (const char *a : {"ORIG", "DEST", "OTRO"})
            sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_ACABADO, ARTICULOESPECIAL) VALUES (?, ?, ?, 0, 0)",
                {QString::fromLatin1(a), QString::fromLatin1(a), QString::fromLatin1(qstrcmp(a, "OTRO") ? "T4" : "T2")});
    }
    void stock(const QString &art, int alm, int color, int ta, int tar = 0)
    {
        sql("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TAR, STOCKACTUAL) VALUES (?, ?, ?, ?, ?, ?)",
            {art, alm, color, ta, tar, ta});
    }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }
    void espera(const QString &texto, const std::function<void()> &f)
    {
        try {
            f();
            ADD_FAILURE() << "no error, expected: " << texto.toStdString();
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), texto);
        }
    }
};

TEST_F(FichasDbTest, TraspasoChecksInOrderAndChangeNothing)
{
    TServicioTraspasoArticulo t(db());
    const struct { const char *o, *d, *msg; } casos[] = {
        {"", "DEST", "El origen debe estar seleccionado"},
        {"ORIG", "", "El destino debe estar seleccionado"},
        {"", "", "El origen debe estar seleccionado"},
        {"ORIG", "OTRO", "Origen y Destino deben tener asignado el mismo tallaje"},
        {"ORIG", "ORIG", "Origen y Destino no pueden ser el msimo artículo"},
    };
    for (const auto &c : casos)
        espera(QString::fromUtf8(c.msg), [&] { t.Traspasar(QString::fromLatin1(c.o), QString::fromLatin1(c.d)); });
}

TEST_F(FichasDbTest, TraspasoMovesStockByColourAndWarehouseAndOnlyOpenLines)
{
    // Source: colour 1 in warehouses 1 and 2, colour 2 in warehouse 1. Destination: colour 1 in
    // warehouse 2 only, colour 3 in warehouse 1.
    stock("ORIG", 1, 1, 5, 2);
    stock("ORIG", 2, 1, 7);
    stock("ORIG", 1, 2, 3);
    stock("DEST", 2, 1, 10);
    stock("DEST", 1, 3, 1);
    sql("UPDATE TARTICULO SET ARTICULOESPECIAL = 1 WHERE CODIGO = 'DEST'");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('111', 'ORIG', 'A', 1)");
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (901, 'A')");
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (902, 'B')");
    sql("INSERT INTO TARTICULOCLIENTE (C_CLIENTE, C_ARTICULO, PRECIO) VALUES (901, 'ORIG', 1)");
    sql("INSERT INTO TARTICULOCLIENTE (C_CLIENTE, C_ARTICULO, PRECIO) VALUES (902, 'ORIG', 2)");
    sql("INSERT INTO TARTICULOCLIENTE (C_CLIENTE, C_ARTICULO, PRECIO) VALUES (902, 'DEST', 3)");
    sql("INSERT INTO TPEDIDOVENTA (CODIGO, FINALIZADO) VALUES (801, 0)");
    sql("INSERT INTO TPEDIDOVENTA (CODIGO, FINALIZADO) VALUES (802, 1)");
    sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO) VALUES (8011, 801, 'ORIG')");
    sql("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO) VALUES (8021, 802, 'ORIG')");
    sql("INSERT INTO TPEDIDOCOMPRA (CODIGO, FINALIZADO) VALUES (701, 0)");
    sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO) VALUES (7011, 701, 'ORIG')");

    dialogos->forgetUnexpected();
    const QStringList memo = TServicioTraspasoArticulo(db()).Traspasar(QStringLiteral("ORIG"), QStringLiteral("DEST"));

    auto ta = [&](const char *art, int alm, int col) {
        return comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = ? AND C_COLOR = ?",
                            {QString::fromLatin1(art), alm, col});
    };
    EXPECT_EQ(ta("DEST", 1, 1).toInt(), 5);     // new row, same warehouse as the source
    EXPECT_EQ(ta("DEST", 2, 1).toInt(), 17);    // added to the same warehouse, not the first colour row
    EXPECT_EQ(ta("DEST", 1, 2).toInt(), 3);
    EXPECT_EQ(ta("DEST", 1, 3).toInt(), 1);
    EXPECT_EQ(comprometido("SELECT TAR FROM TARTICULOALMACEN WHERE C_ARTICULO = 'DEST' AND C_ALMACEN = 1 AND C_COLOR = 1").toInt(), 2);
    EXPECT_EQ(comprometido("SELECT SUM(TA + TAR) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG'").toInt(), 0);
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '111'").toString(), "DEST");
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TARTICULOCLIENTE WHERE C_CLIENTE = 901").toString(), "DEST");
    EXPECT_EQ(comprometido("SELECT PRECIO FROM TARTICULOCLIENTE WHERE C_CLIENTE = 902 AND C_ARTICULO = 'DEST'").toInt(), 3);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TARTICULOCLIENTE WHERE C_CLIENTE = 902 AND C_ARTICULO = 'ORIG'").toInt(), 1);
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 8011").toString(), "DEST");
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 8021").toString(), "ORIG");
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 7011").toString(), "DEST");
    // Each keeps its own stock-control setting.
    EXPECT_EQ(comprometido("SELECT ARTICULOESPECIAL FROM TARTICULO WHERE CODIGO = 'ORIG'").toInt(), 0);
    EXPECT_EQ(comprometido("SELECT ARTICULOESPECIAL FROM TARTICULO WHERE CODIGO = 'DEST'").toInt(), 1);
    EXPECT_TRUE(memo.contains("Códigos de barras: 1")) << memo.join('|').toStdString();
    EXPECT_TRUE(memo.contains("Precios especiales: 1"));
    EXPECT_TRUE(memo.contains("Líneas Pedidos de venta pendientes: 1"));
    EXPECT_TRUE(memo.contains("Líneas Pedidos de compra pendientes: 1"));
    EXPECT_TRUE(memo.contains("Precios especiales que ya tenía el destino (se quedan en el origen): 1"));
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

TEST_F(FichasDbTest, TraspasoThatFailsLeavesNothingHalfDone)
{
    stock("ORIG", 1, 1, 5);
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('111', 'ORIG', 'A', 1)");
    // A failure after stock and bar codes moved: the last update meets a trigger that refuses it.
    sql("CREATE EXCEPTION E_PRUEBA 'refused'");
    sql("CREATE TRIGGER TR_PRUEBA FOR TDETALLEPEDIDOCOMPRA BEFORE UPDATE AS BEGIN EXCEPTION E_PRUEBA; END");
    sql("INSERT INTO TPEDIDOCOMPRA (CODIGO, FINALIZADO) VALUES (701, 0)");
    sql("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO) VALUES (7011, 701, 'ORIG')");
    EXPECT_ANY_THROW(TServicioTraspasoArticulo(db()).Traspasar(QStringLiteral("ORIG"), QStringLiteral("DEST")));
    EXPECT_EQ(comprometido("SELECT C_ARTICULO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '111'").toString(), "ORIG");
    EXPECT_EQ(comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG'").toInt(), 5);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'DEST'").toInt(), 0);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

TEST_F(FichasDbTest, ColoursAddedPerWarehouseAndRemovedEverywhere)
{
    stock("ORIG", 1, 1, 0);
    stock("ORIG", 2, 2, 0);
    TServicioStocksArticulo s(db());
    EXPECT_EQ(s.AnadirTodosColores("ORIG", 2), 2);   // colours 1 and 3; 2 is already there
    EXPECT_EQ(comprometido("SELECT LIST(C_COLOR) FROM (SELECT C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' "
                           "AND C_ALMACEN = 2 ORDER BY C_COLOR)").toString(), "1,2,3");
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_ALMACEN = 1").toInt(), 1);
    s.AnadirColor("ORIG", 3, 1);
    EXPECT_EQ(s.QuitarColor("ORIG", 1), 2);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toInt(), 0);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG'").toInt(), 3);
}

// The rows of many articles in one step: each made only when missing, and told apart from those
// that were there (a repeated row is there by then).
TEST_F(FichasDbTest, StockRowsOfManyArticlesSayWhichWereMade)
{
    stock("ORIG", 1, 1, 4);
    const QList<bool> hechas = TServicioStocksArticulo::CrearFilas(db(), {{"ORIG", 1, 1}, {"ORIG", 1, 2}, {"DEST", 2, 3}, {"ORIG", 1, 2}});
    EXPECT_EQ(hechas, QList<bool>({false, true, true, false}));
    EXPECT_EQ(comprometido("SELECT LIST(F) FROM (SELECT TRIM(C_ARTICULO) || '/' || C_ALMACEN || '/' || C_COLOR AS F "
                           "FROM TARTICULOALMACEN ORDER BY 1)").toString(), "DEST/2/3,ORIG/1/1,ORIG/1/2");
    EXPECT_EQ(comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toInt(), 4);
    EXPECT_TRUE(TServicioStocksArticulo::CrearFilas(db(), {}).isEmpty());
}

TEST_F(FichasDbTest, RegenerationIsAllOrNothing)
{
    stock("ORIG", 1, 1, 4);
    stock("ORIG", 1, 2, 4);
    // A colour that the procedure cannot take stops the run: the rows before it are undone too.
    sql("CREATE EXCEPTION E_PRUEBA 'refused'");
    sql("CREATE OR ALTER PROCEDURE PREGENERARSTOCKARTICULO (A INTEGER, R VARCHAR(20), C INTEGER) AS BEGIN "
        "UPDATE TARTICULOALMACEN SET TA = 0 WHERE C_ALMACEN = :A AND C_ARTICULO = :R AND C_COLOR = :C; "
        "IF (C = 2) THEN EXCEPTION E_PRUEBA; END");
    EXPECT_ANY_THROW(TServicioFichaArticulo(db()).RegenerarStock("ORIG", 1, {1, 2}));
    EXPECT_EQ(comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toInt(), 4);
    EXPECT_ANY_THROW(TServicioStocksArticulo(db()).RegenerarStock("ORIG", {{1, 1}, {1, 2}}));
    EXPECT_EQ(comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toInt(), 4);
    TServicioFichaArticulo(db()).RegenerarStock("ORIG", 1, {1});
    EXPECT_EQ(comprometido("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toInt(), 0);
}

TEST_F(FichasDbTest, CardRules)
{
    EXPECT_NO_THROW(TServicioFichaArticulo::CompruebaReferencia(QString(20, 'A')));
    espera("La longitud máxima de la referencia ha de ser menor de 20.",
           [] { TServicioFichaArticulo::CompruebaReferencia(QString(21, 'A')); });
    const QVariant nulo;
    for (const auto &[temp, talla] : QList<QPair<QVariant, QVariant>>{{nulo, "T4"}, {0, nulo}, {0, ""}})
        espera("Es necesario vincular una temporada y tallaje por defecto",
               [&] { TServicioFichaArticulo::CompruebaTemporadaTallaje(temp, talla); });
    EXPECT_NO_THROW(TServicioFichaArticulo::CompruebaTemporadaTallaje(0, "T4"));
    for (const char *mal : {"A", "", "1.5"})
        espera("Valor incorrecto para el C.Almacén", [&] { TServicioFichaArticulo::AlmacenTecleado(mal); });
    EXPECT_EQ(TServicioFichaArticulo::AlmacenTecleado(" 2 "), 2);
}

TEST_F(FichasDbTest, HideShowAndAnnulEveryWarehouseOfTheColour)
{
    stock("ORIG", 1, 1, 0);
    stock("ORIG", 2, 1, 0);
    stock("ORIG", 1, 2, 0);
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('1', 'ORIG', 'A', 1, 0)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('2', 'ORIG', 'A', 2, 0)");
    TServicioFichaArticulo f(db());
    EXPECT_EQ(f.OcultarMostrar("ORIG", 1, 1), 0);
    EXPECT_EQ(comprometido("SELECT LIST(VISIBLE) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 1").toString(), "0,0");
    EXPECT_EQ(comprometido("SELECT VISIBLE FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG' AND C_COLOR = 2").toInt(), 1);
    EXPECT_EQ(f.OcultarMostrar("ORIG", 1, 0), 1);
    EXPECT_EQ(comprometido("SELECT MIN(VISIBLE) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ORIG'").toInt(), 1);
    f.Anular("ORIG", 1, 1);
    EXPECT_EQ(comprometido("SELECT ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '1'").toInt(), 1);
    EXPECT_EQ(comprometido("SELECT ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '2'").toInt(), 0);
    f.Anular("ORIG", 1, 0);
    EXPECT_EQ(comprometido("SELECT ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '1'").toInt(), 0);
}

TEST_F(FichasDbTest, ImportOfBarCodesChecksBeforeAnyChange)
{
    sql("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_ACABADO) VALUES ('VACIO', 'V', 'T4', 0)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('1', 'ORIG', 'A', 1)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('2', 'ORIG', 'B', 1)");
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('3', 'OTRO', 'A', 1)");
    TServicioFichaArticulo f(db());
    const struct { const char *origen, *msg; } casos[] = {
        {"  ", "Valor incorrecto para el C.Artículo"},
        {"vacio", "El articulo VACIO no tiene códigos de barra asociados"},
        {"NOEXISTE", "El articulo NOEXISTE no tiene códigos de barra asociados"},
        {"otro", "Origen y Destino deben tener asignado el mismo tallaje"},
    };
    for (const auto &c : casos) {
        QString o = QString::fromLatin1(c.origen);
        espera(QString::fromUtf8(c.msg), [&] { f.CompruebaImportacion(o, QStringLiteral("DEST")); });
    }
    QString o = QStringLiteral("orig");
    EXPECT_EQ(f.CompruebaImportacion(o, QStringLiteral("DEST")), 2);
    EXPECT_EQ(o, "ORIG");
    EXPECT_EQ(f.ImportarCB(o, QStringLiteral("DEST")), 2);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'DEST'").toInt(), 2);
}

TEST_F(FichasDbTest, BarCodesCompleteGenerateAndNeverStoreProvisional)
{
    stock("ORIG", 1, 1, 0);
    stock("ORIG", 1, 2, 0);
    stock("ORIG", 2, 3, 0);    // only in warehouse 2: no rows
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('7', 'ORIG', 'B', 1, 1)");
    TServicioCodigosBarras s(db());
    s.Cargar("ORIG");
    EXPECT_EQ(s.Completar({"S", "M", "L", "XL", "", "", "", "", "", "", ""}), 7);
    QStringList codigos;
    for (const auto &f : s.Filas())
        codigos << f.codigo;
    EXPECT_EQ(codigos.join(','), "-1,7,-2,-3,-4,-5,-6,-7");
    EXPECT_EQ(s.Filas().at(7).descripcionTalla, "XL");

    // Typed text that is no number needs a code; a valid code stays.
    s.CambiarCodigo(0, QStringLiteral("abc  "));
    EXPECT_EQ(s.Filas().at(0).codigo, "ABC");
    s.Aplicar();   // nothing provisional reaches the database; "ABC" is a typed code
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS STARTING WITH '-'").toInt(), 0);
    int n = 100;
    EXPECT_EQ(s.AutoGenerar([&] { return QString::number(++n); }), 7);
    EXPECT_EQ(s.Filas().at(1).codigo, "7");
    EXPECT_EQ(s.Filas().at(0).codigo, "101");
    s.Aplicar();
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ORIG'").toInt(), 8);
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS = 'ABC'").toInt(), 0);
    EXPECT_EQ(comprometido("SELECT ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '7'").toInt(), 1);
}

TEST_F(FichasDbTest, DuplicateCodeOnApplyKeepsEverythingPending)
{
    stock("ORIG", 1, 1, 0);
    sql("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR) VALUES ('500', 'DEST', 'A', 1)");
    TServicioCodigosBarras s(db());
    s.Cargar("ORIG");
    s.Completar({"S", "M"});
    s.CambiarCodigo(0, "499");
    s.CambiarCodigo(1, "500");
    espera("El código de barras 500 ya es del artículo DEST", [&] { s.Aplicar(); });
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ORIG'").toInt(), 0);
    EXPECT_TRUE(s.HayCambios());
    s.CambiarCodigo(1, "501");
    s.Aplicar();
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'ORIG'").toInt(), 2);
}

TEST(FichaImagen, LoadReplacesOnlyWhenTheNewPictureIsWholeAndStaysInTheFolder)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath("img");
    QDir().mkpath(carpeta);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath("nueva.jpg"), "JPG"));
    QFile basura(dir.filePath("no.jpg"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("esto no es una imagen");
    basura.close();

    const QString ruta = TServicioFichaArticulo::CargarImagen(carpeta, "ART1", dir.filePath("nueva.jpg"));
    EXPECT_EQ(ruta, carpeta + "/ART1.jpg");
    const qint64 tam = QFileInfo(ruta).size();
    EXPECT_ANY_THROW(TServicioFichaArticulo::CargarImagen(carpeta, "ART1", dir.filePath("no.jpg")));
    EXPECT_EQ(QFileInfo(ruta).size(), tam);   // the old picture is still there
    EXPECT_ANY_THROW(TServicioFichaArticulo::CargarImagen(carpeta, "ART1", dir.filePath("falta.jpg")));
    EXPECT_TRUE(QFileInfo::exists(ruta));
    for (const char *mala : {"../x", "a/b", "a\\b", ".."})
        EXPECT_ANY_THROW(TServicioFichaArticulo::RutaImagen(carpeta, QString::fromLatin1(mala))) << mala;
    TServicioFichaArticulo::QuitarImagen(carpeta, "ART1");
    EXPECT_FALSE(QFileInfo::exists(ruta));
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files).size(), 0);
}

} // namespace
