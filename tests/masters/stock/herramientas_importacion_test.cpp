// The supplier EAN catalogue import: the line parser, the matching and creation against the
// articles, the size-set assignment, the bar codes, the bad inputs and the window.
#include "herramientas_fixture.h"

#include "data/TRegistroVentanas.h"
#include "masters/stock/RegistroHerramientasStock.h"
#include "masters/stock/TFrAsignarTallaje.h"
#include "masters/stock/TFrImportacionEAN.h"
#include "masters/stock/TServicioImportacionEAN.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/ini/Cp1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using Linea = TServicioImportacionEAN::Linea;

TEST(ImportacionEANParser, ReadsTheTwelveColumns)
{
    struct Caso {
        const char *nombre;
        QString linea;
        QString articulo, talla, familia, seccion, composicion, ref;
        double pvc, pvp, pvpTienda;
    } casos[] = {
        {"final separator dropped, comma and point",
         QStringLiteral("ref-1;camisa lino ; azul;m;8412345678905;10,5;20.25;35;P-77;camisas;hombre;100% lino;"),
         QStringLiteral("CAMISA LINO"), QStringLiteral("M"), QStringLiteral("CAMISAS"), QStringLiteral("HOMBRE"),
         QStringLiteral("100% LINO"), QStringLiteral("P-77"), 10.5, 20.25, 35},
        {"composition keeps its separators", QStringLiteral("R;A;B;S;8412345678905;1;2;3;X;F;S;LINO;ALGODON"), QStringLiteral("A"),
         QStringLiteral("S"), QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("LINO;ALGODON"), QStringLiteral("X"), 1, 2, 3},
        {"eleven fields: no section, the eleventh is the composition", QStringLiteral("R;A;B;S;8412345678905;1;2;3;X;F;LANA"),
         QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("F"), QString(), QStringLiteral("LANA"), QStringLiteral("X"), 1, 2, 3},
        {"zero reads as empty, empty number as zero", QStringLiteral("R;A;B;S;8412345678905; ;;3;0;0;0;0"), QStringLiteral("A"),
         QStringLiteral("S"), QString(), QString(), QString(), QString(), 0, 0, 3},
        {"ten fields: no section, no composition", QStringLiteral("R;A;B;S;8412345678905;1;2;3;X;F"), QStringLiteral("A"),
         QStringLiteral("S"), QStringLiteral("F"), QString(), QString(), QStringLiteral("X"), 1, 2, 3},
        {"eight fields: the retail price is the last one read", QStringLiteral("R;A;B;S;8412345678905;1;2;3;"), QStringLiteral("A"),
         QStringLiteral("S"), QString(), QString(), QString(), QString(), 1, 2, 3},
        {"five fields: every price zero", QStringLiteral("R;A;B;S;8412345678905"), QStringLiteral("A"), QStringLiteral("S"), QString(),
         QString(), QString(), QString(), 0, 0, 0},
        {"size of six", QStringLiteral("R;A;B;XXL-LA;8412345678905;1;1;1;X;F;S;C"), QStringLiteral("A"), QStringLiteral("XXL-LA"),
         QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("X"), 1, 1, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Linea l = TServicioImportacionEAN::Parsear(c.linea);
        EXPECT_EQ(l.articuloExt, c.articulo);
        EXPECT_EQ(l.tallaExt, c.talla);
        EXPECT_EQ(l.familia, c.familia);
        EXPECT_EQ(l.seccion, c.seccion);
        EXPECT_EQ(l.composicion, c.composicion);
        EXPECT_EQ(l.refProveedor, c.ref);
        EXPECT_DOUBLE_EQ(l.pvc, c.pvc);
        EXPECT_DOUBLE_EQ(l.pvp, c.pvp);
        EXPECT_DOUBLE_EQ(l.pvpTienda, c.pvpTienda);
    }
}

TEST(ImportacionEANParser, LineErrorsNameTheFault)
{
    struct Caso {
        QString linea, contiene;
    } casos[] = {
        // A short line reads its missing fields as empty: an empty one has no bar code.
        {QStringLiteral(""), QStringLiteral("\"\" no es un EAN-13")},
        {QStringLiteral("R;A;B;S"), QStringLiteral("\"\" no es un EAN-13")},
        {QStringLiteral("R;A;B;S;8412345678905;diez;2;3;X;F;S"), QStringLiteral("columna 6")},
        {QStringLiteral("R;A;B;S;8412345678905;1;1.234,5;3;X;F;S"), QStringLiteral("columna 7")},
        // Numbers that parse but are no price.
        {QStringLiteral("R;A;B;S;8412345678905;nan;2;3;X;F;S"), QStringLiteral("columna 6 no es un precio")},
        {QStringLiteral("R;A;B;S;8412345678905;1;inf;3;X;F;S"), QStringLiteral("columna 7 no es un precio")},
        {QStringLiteral("R;A;B;S;8412345678905;1;2;1e300;X;F;S"), QStringLiteral("columna 8 no es un precio")},
        {QStringLiteral("R;A;B;S;8412345678905;-5;2;3;X;F;S"), QStringLiteral("columna 6 no es un precio")},
        // Bar codes: thirteen digits with their check digit, never cut or let through.
        {QStringLiteral("R;A;B;S;84123456789050;1;2;3;X;F;S"), QStringLiteral("\"84123456789050\" no es un EAN-13")},
        {QStringLiteral("R;A;B;S;84123456789AB;1;2;3;X;F;S"), QStringLiteral("\"84123456789AB\" no es un EAN-13")},
        {QStringLiteral("R;A;B;S;;1;2;3;X;F;S"), QStringLiteral("\"\" no es un EAN-13")},
        {QStringLiteral("R;A;B;S;8412345678906;1;2;3;X;F;S"), QStringLiteral("\"8412345678906\" no es un EAN-13")},
        // Values longer than their column are named, never cut.
        {QStringLiteral("R;A;B;XXL-LARGA;8412345678905;1;2;3;X;F;S"), QStringLiteral("columna 4 tiene 9 caracteres y admite 6")},
        {QString(121, QLatin1Char('D')) + QStringLiteral(";A;B;S;8412345678905;1;2;3;X;F;S"), QStringLiteral("columna 1 tiene 121 caracteres")},
        {QStringLiteral("R;A;B;S;8412345678905;1;2;3;X;F;S;") + QString(201, QLatin1Char('C')), QStringLiteral("columna 12 tiene 201 caracteres")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea.toStdString());
        try {
            TServicioImportacionEAN::Parsear(c.linea);
            ADD_FAILURE() << "parsed";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(c.contiene)) << e.message().toStdString();
        }
    }
}

TEST(ImportacionEANParser, Utf8WithMarkAndWindows1252ReadTheSame)
{
    const QString texto = QStringLiteral("R;MUÑECA;AÑIL;S;8412345678905;1;1;1;X;F;S;C");
    QByteArray cp;
    ASSERT_TRUE(Cp1252::encode(texto, &cp));
    EXPECT_EQ(TServicioImportacionEAN::Decodificar(cp), texto);
    EXPECT_EQ(TServicioImportacionEAN::Decodificar("\xEF\xBB\xBF" + texto.toUtf8()), texto);
}

class ImportacionTest : public HerramientasTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HerramientasTest::SetUp());
        sql(QStringLiteral("INSERT INTO TSECCION (CODIGO, DESCRIPCION) VALUES (4, 'HOMBRE')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (3, 'NEGRO')"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_PROVEEDOR1, C_ACABADO, C_IVA) "
                           "VALUES ('ABRIGO-LARGO-V26', 'OTRO ABRIGO', 7, 26, 1)"));
        sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) "
                           "VALUES ('8400000000093', 'PAN', 'A', 1, 0)"));
        s = std::make_unique<TServicioImportacionEAN>(db());
        s->p = {7, 26, 0, QStringLiteral("v26"), true, true};
        s->Log = [this](const QString &l) { log << l; };
    }
    void TearDown() override
    {
        s.reset();   // its prepared statements go before the connection
        HerramientasTest::TearDown();
    }
    QString fichero(const QStringList &lineas)
    {
        const QString f = tmp.filePath(QStringLiteral("catalogo.csv"));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray b;
        EXPECT_TRUE(Cp1252::encode(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), &b));
        out.write(b);
        return f;
    }
    bool fila(const QString &articuloExt, const QString &talla)
    {
        return cds.locate(QStringLiteral("ARTICULO_EXT;TALLA_EXT"), QVariantList{articuloExt, talla});
    }
    int logs(const QString &texto) const
    {
        return int(std::count_if(log.begin(), log.end(), [&](const QString &l) { return l.contains(texto); }));
    }
    std::unique_ptr<TServicioImportacionEAN> s;
    MemDataSet cds;
    QStringList log;
};

const QStringList kCatalogo = {
    QStringLiteral("CAM-26;CAMISA;AZUL;M;8400000000093;11;20;35;P'1;0;0;0"),          // existing article, new prices
    QStringLiteral("VES-26;VESTIDO;AZUL;S;8400000000109;10;20;30;0;0;0;0"),          // another season: continuity
    QStringLiteral("CAM-26;CAMISA;VERDE;S;8400000000116;11;20;35;0;0;0;0"),          // a new colour
    QStringLiteral("PAN-26;PANTALON;ROJO;L;8400000000123;10;20;30;0;0;0;0"),         // an existing colour, new to the article
    QStringLiteral("ABRIGO-LARGO;ABRIGO D'ORO;NEGRO;M;8400000000130;50;80;120;0;ABRIGOS;HOMBRE;LANA 100%"),
    QStringLiteral("ABRIGO-LARGO;ABRIGO D'ORO;NEGRO;L;8400000000147;50;80;120;0;ABRIGOS;HOMBRE;LANA 100%"),
    QStringLiteral("CAM-26;CAMISA;AZUL;XL;8400000000154;11;20;35;0;0;0;0"),         // no such size in the set
    QStringLiteral("MAL;CAMISA;AZUL;M;8400000000161;once;20;35;0;0;0;0"),           // not a number
    QStringLiteral("CORTA;CAMISA;AZUL"),                                            // short: no bar code
};

// One catalogue against the shop: matching, continuity, prices, colours, a created article with its
// family and section, and the line errors, all in the caller's transaction.
TEST_F(ImportacionTest, MatchesCreatesAndLogsLineByLine)
{
    db().defaultTransaction().start();
    EXPECT_EQ(s->Importar(fichero(kCatalogo), cds), 9);
    EXPECT_EQ(cds.recordCount(), 7);
    QStringList errores;
    for (const QString &l : log)
        if (l.startsWith(QLatin1String("Error ")))
            errores << l;
    // "Error " and the message, line after line; reading goes on
    EXPECT_EQ(errores, (QStringList{QStringLiteral("Error La columna 6 no es un número: \"once\""),
                                    QStringLiteral("Error El código de barras \"\" no es un EAN-13 válido (13 cifras con su "
                                                   "dígito de control)")}))
        << errores.join('|').toStdString();

    struct Esperado {
        QString articuloExt, talla;
        QString interno;
        int artOk, tallaOk, colorNew;
        QString idTalla;
    } esperados[] = {
        {QStringLiteral("CAMISA"), QStringLiteral("M"), QStringLiteral("CAM"), 1, 1, 0, QStringLiteral("B")},
        {QStringLiteral("VESTIDO"), QStringLiteral("S"), QStringLiteral("VES"), 1, 1, 0, QStringLiteral("A")},
        {QStringLiteral("CAMISA"), QStringLiteral("S"), QStringLiteral("CAM"), 1, 1, 2, QStringLiteral("A")},
        {QStringLiteral("PANTALON"), QStringLiteral("L"), QStringLiteral("PAN"), 1, 1, 1, QStringLiteral("C")},
        // The code of the first 12 characters is taken: its last character becomes "A".
        {QStringLiteral("ABRIGO D'ORO"), QStringLiteral("M"), QStringLiteral("ABRIGO-LARGO-V2A"), 1, 2, 1, QString()},
        {QStringLiteral("CAMISA"), QStringLiteral("XL"), QStringLiteral("CAM"), 1, 0, 0, QString()},
    };
    for (const Esperado &e : esperados) {
        SCOPED_TRACE((e.articuloExt + QLatin1Char('/') + e.talla).toStdString());
        ASSERT_TRUE(fila(e.articuloExt, e.talla));
        EXPECT_EQ(cds[QStringLiteral("C_ARTICULO_INT")].asString(), e.interno);
        EXPECT_EQ(cds[QStringLiteral("ART_OK")].asInteger(), e.artOk);
        EXPECT_EQ(cds[QStringLiteral("TALLA_OK")].asInteger(), e.tallaOk);
        EXPECT_EQ(cds[QStringLiteral("COLOR_NEW")].asInteger(), e.colorNew);
        EXPECT_EQ(cds[QStringLiteral("IDTALLA_INT")].asString(), e.idTalla);
        EXPECT_EQ(cds[QStringLiteral("IMPORTADO")].asInteger(), 0);
    }
    // Prices and continuity.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT PRECIOCOMPRA FROM TARTICULO WHERE CODIGO = 'CAM'")).toDouble(), 11);
    EXPECT_EQ(logs(QStringLiteral("Modificado el precio del articulo CAM")), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_ACABADO FROM TARTICULO WHERE CODIGO = 'VES'")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT SELECCIONIMPORTACION FROM TARTICULO WHERE CODIGO = 'VES'")).toInt(), 1);
    EXPECT_EQ(s->Continuidad, QStringList{QStringLiteral("Cambio;VES;Continuidad;")});
    // Colours: VERDE created, ROJO added to PAN in warehouse 1 with the season.
    const QVariant verde = valor(QStringLiteral("SELECT CODIGO FROM TCOLOR WHERE DESCRIPCION = 'VERDE'"));
    ASSERT_FALSE(verde.isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT C_TEMPORADA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'PAN' AND C_COLOR = 2 AND C_ALMACEN = 1")).toInt(), 26);
    // The created article: its data, the family created for it and the existing section, both assigned.
    const QString nuevo = QStringLiteral("ABRIGO-LARGO-V2A");
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toString(), QStringLiteral("ABRIGO D'ORO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COMPOSICION FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toString(), QStringLiteral("LANA 100%"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT PVP FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toDouble(), 120);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_FAMILIA FROM TARTICULO WHERE CODIGO = ?"), {nuevo}),
              valor(QStringLiteral("SELECT CODIGO FROM TFAMILIA WHERE DESCRIPCION = 'ABRIGOS'")));
    EXPECT_EQ(valor(QStringLiteral("SELECT C_SECCION FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toInt(), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TFAMILIA WHERE DESCRIPCION = 'ABRIGOS'")).toInt(), 1);
    EXPECT_EQ(logs(QStringLiteral("Articulo creado ABRIGO-LARGO-V2A-ABRIGO D'ORO")), 1);

    // Nothing was committed: the main window's cancel drops it all.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toInt(), 0);
    db().defaultTransaction().rollback();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE DESCRIPCION = 'VERDE'")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_ACABADO FROM TARTICULO WHERE CODIGO = 'VES'")).toInt(), 25);
}

// Lines end in CRLF, LF or CR, the last one with or without its end; a blank line is a line error.
TEST_F(ImportacionTest, LineEndsOfEveryKind)
{
    const QByteArray a = kCatalogo.at(0).toLatin1(), b = kCatalogo.at(2).toLatin1();
    struct Caso {
        const char *nombre;
        QByteArray texto;
        int lineas, filas;
    } casos[] = {
        {"CRLF", a + "\r\n" + b + "\r\n", 2, 2},
        {"LF, last without its end", a + "\n" + b, 2, 2},
        {"CR", a + "\r" + b + "\r", 2, 2},
        {"blank line between", a + "\r\n\r\n" + b + "\n", 3, 2},
        {"empty file", QByteArray(), 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString f = tmp.filePath(QStringLiteral("finales.csv"));
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.texto);
        out.close();
        db().defaultTransaction().start();
        MemDataSet filas;
        EXPECT_EQ(s->Importar(f, filas), c.lineas);
        EXPECT_EQ(filas.recordCount(), c.filas);
        db().defaultTransaction().rollback();
    }
}

TEST_F(ImportacionTest, NewCodesFromTheSupplierKey)
{
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES ('ABCDEFGHIJKLMNOPQRS', 'X', 1)"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA) VALUES ('ABCDEFGHIJKLMNOPQRA', 'Y', 1)"));
    db().defaultTransaction().start();
    s->Importar(fichero({QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ;UNO;AZUL;S;8412345678905;1;1;1;0;0;0;0"),
                         QStringLiteral("CORTO;DOS;AZUL;S;8412345678912;1;1;1;0;0;0;0"),
                         QStringLiteral("1234567890123456;TRES;AZUL;S;8412345678929;1;1;1;0;0;0;0")}),
                cds);
    struct Caso {
        QString articulo, codigo;
    } casos[] = {
        {QStringLiteral("UNO"), QStringLiteral("ABCDEFGHIJKLMNOPQRB")},   // 19 characters; S and A taken
        {QStringLiteral("DOS"), QStringLiteral("CORTO-V26")},
        {QStringLiteral("TRES"), QStringLiteral("1234567890123456")},     // 16 characters: no suffix
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.articulo.toStdString());
        EXPECT_EQ(valor(QStringLiteral("SELECT CODIGO FROM TARTICULO WHERE DESCRIPCION = ?"), {c.articulo}).toString(), c.codigo);
    }
    db().defaultTransaction().rollback();
}

// Size sets for the created articles, deleting one, and the bar codes written bound: a code held by
// another article is moved and said in the log.
TEST_F(ImportacionTest, SizeSetsDeletionAndBarCodes)
{
    db().defaultTransaction().start();
    s->Importar(fichero(kCatalogo + QStringList{QStringLiteral("BORRAR;PARA BORRAR;AZUL;S;8400000000178;1;1;1;0;0;0;0")}), cds);
    const QString nuevo = QStringLiteral("ABRIGO-LARGO-V2A");
    try {
        s->AsignarTallaje(cds, nuevo, QStringLiteral("NOHAY"));
        ADD_FAILURE() << "accepted";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La talla no es correcta"));
    }
    s->AsignarTallaje(cds, nuevo, QStringLiteral("SML"));
    EXPECT_EQ(valor(QStringLiteral("SELECT C_TALLA FROM TARTICULO WHERE CODIGO = ?"), {nuevo}).toString(), QStringLiteral("SML"));
    ASSERT_TRUE(fila(QStringLiteral("ABRIGO D'ORO"), QStringLiteral("L")));
    EXPECT_EQ(cds[QStringLiteral("TALLA_OK")].asInteger(), 1);
    EXPECT_EQ(cds[QStringLiteral("IDTALLA_INT")].asString(), QStringLiteral("C"));

    const QString borrar = valor(QStringLiteral("SELECT CODIGO FROM TARTICULO WHERE DESCRIPCION = 'PARA BORRAR'")).toString();
    s->BorrarArticulo(cds, borrar);
    ASSERT_TRUE(fila(QStringLiteral("PARA BORRAR"), QStringLiteral("S")));
    EXPECT_EQ(cds[QStringLiteral("ART_OK")].asInteger(), 0);
    EXPECT_EQ(cds[QStringLiteral("TALLA_OK")].asInteger(), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT CODIGO FROM TARTICULO WHERE CODIGO = ?"), {borrar}).isNull());

    MemDataSet ok;
    ok.cloneCursor(&cds, true);
    ok.setFilter(QStringLiteral("(TALLA_OK=1)"));
    ok.setFiltered(true);
    EXPECT_EQ(ok.recordCount(), 6);
    EXPECT_EQ(s->AsignarCB(ok), 6);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_ARTICULO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '8400000000093'")).toString(), QStringLiteral("CAM"));
    EXPECT_EQ(valor(QStringLiteral("SELECT REFERENCIAPROVEEDOR FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '8400000000093'")).toString(),
              QStringLiteral("P'1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT C_TALLA || '/' || DESCRIPCIONTALLA FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '8400000000147'")).toString(),
              QStringLiteral("C/L"));
    EXPECT_EQ(logs(QStringLiteral("El código de barras 8400000000093 pasa del artículo PAN al artículo CAM")), 1);
    db().defaultTransaction().rollback();
}

TEST_F(ImportacionTest, BadParametersStopBeforeReading)
{
    const QString f = fichero(kCatalogo);
    const QString grande = tmp.filePath(QStringLiteral("grande.csv"));
    {
        QFile g(grande);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(65LL * 1024 * 1024));   // sparse: no disk spent
    }
    struct Caso {
        const char *nombre;
        QString fichero, id;
        int proveedor;
        QString mensaje;
    } casos[] = {
        {"missing file", tmp.filePath(QStringLiteral("no.csv")), QStringLiteral("V26"), 7,
         QStringLiteral("No se encuentra el fichero de importación")},
        {"empty season id", f, QStringLiteral("  "), 7, QStringLiteral("Debe asignar un valor de max. 4 caracteres para el Id temporada")},
        {"season id over 4", f, QStringLiteral("V2026"), 7, QStringLiteral("Debe asignar un valor de max. 4 caracteres para el Id temporada")},
        {"no supplier", f, QStringLiteral("V26"), 0, QStringLiteral("Debe elegir el proveedor")},
        // 300 MB of short lines would exhaust memory: the file is bounded before it is read.
        {"a file past the bound", grande, QStringLiteral("V26"), 7, QStringLiteral("El fichero \"") + grande + QStringLiteral("\" es demasiado grande")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        s->p.idTemporada = c.id;
        s->p.proveedor = c.proveedor;
        try {
            s->Importar(c.fichero, cds);
            ADD_FAILURE() << "imported";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().startsWith(c.mensaje)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR")).toInt(), 3);
}

// The window as the main window opens it: import, pending size sets, F10, bar codes.
TEST_F(ImportacionTest, WindowImportsAssignsAndWritesBarCodes)
{
    RegistrarHerramientasStock();
    QStringList abiertos;
    auto abrirPrevio = TFrImportacionEAN::AbrirFichero();
    TFrImportacionEAN::AbrirFichero() = [&](const QString &f) { abiertos << f; };
    db().defaultTransaction().start();
    {
        auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFrImportacionEAN"), nullptr);
        auto &w = dynamic_cast<TFrImportacionEAN &>(*base);
        w.show();
        const QStringList faltan = sinTraduccion(w, {QStringLiteral("c_proveedor"), QStringLiteral("temporada1"),
                                                     QStringLiteral("temporada2"), QStringLiteral("LContador"),
                                                     QStringLiteral("SGCampos"), QStringLiteral("DBGImportados"),
                                                     QStringLiteral("DBGOK"), QStringLiteral("DBGCreados")});
        EXPECT_TRUE(faltan.isEmpty()) << faltan.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(w.CBModificarPrecios->isChecked());
        EXPECT_TRUE(w.CBPermitirAltas->isChecked());
        w.c_proveedor->setCurrentIndex(w.c_proveedor->findData(7));
        w.temporada1->setCurrentIndex(w.temporada1->findData(26));
        w.temporada2->setCurrentIndex(w.temporada2->findData(0));
        w.EIDTemp->setText(QStringLiteral("V26"));
        w.FNOrigen->setText(fichero(kCatalogo));
        w.AcImportar->trigger();
        EXPECT_EQ(w.LContador->text(),
                  QStringLiteral("Total Importados: 7  --- Combinaciones válidas (articulo/color/talla): 4 --- Asignaciones pendientes: 2"));
        EXPECT_FALSE(w.AcAsignarCB->isEnabled());
        EXPECT_TRUE(w.AcAsignarTallaje->isEnabled());
        EXPECT_TRUE(w.MLog->toPlainText().contains(QStringLiteral("Articulo creado")));
        EXPECT_EQ(abiertos, QStringList{TFrImportacionEAN::FicheroContinuidad()});

        dialogos->answerDialog([](QDialog &d) {
            auto &t = dynamic_cast<TFrAsignarTallaje &>(d);
            EXPECT_EQ(t.LArticulo->text(), QStringLiteral("ABRIGO D'ORO-ABRIGO-LARGO-V2A"));
            t.RxDBLCTalla->setCurrentIndex(t.RxDBLCTalla->findData(QStringLiteral("SML")));
            return int(QDialog::Accepted);
        });
        w.CDSCreados.first();
        w.AcAsignarTallaje->trigger();
        EXPECT_TRUE(w.AcAsignarCB->isEnabled());
        EXPECT_EQ(w.CDSOK.recordCount(), 6);
        dialogos->answerBox(0, QStringLiteral("6"));
        w.AcAsignarCB->trigger();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS LIKE '84000000001%'")).toInt(), 5);
    }
    db().defaultTransaction().rollback();
    TFrImportacionEAN::AbrirFichero() = abrirPrevio;
}

} // namespace
