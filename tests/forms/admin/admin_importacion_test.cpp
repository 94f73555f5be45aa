// The data import: reading files, converting and loading rows, the SQL console and its history.
#include "FormsFixture.h"
#include "forms/admin/TCatalogoTablas.h"
#include "forms/admin/TConsolaSQL.h"
#include "forms/framework/TExportacionXlsx.h"
#include "forms/admin/THistorialSQL.h"
#include "forms/admin/TImportadorTabla.h"
#include "forms/admin/TLectorImportacion.h"
#include "forms/admin/TPerfilesImportacion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ini/Cp1252.h"

#include <QFile>
#include <cstring>

namespace {
using Cod = TLectorImportacion::Codificacion;

QList<QStringList> texto(const QByteArray &b, QChar sep = u';', Cod c = Cod::Utf8)
{
    return TLectorImportacion::LeerTexto(b, {sep, c});
}

TCatalogoTablas::Columna col(FieldType t, int tam = 0)
{
    TCatalogoTablas::Columna c;
    c.nombre = QStringLiteral("X");
    c.tipo = t;
    c.tamano = tam;
    return c;
}
} // namespace

TEST(LectorImportacion, DelimitedTextCases)
{
    struct Caso {
        QByteArray datos;
        QChar sep;
        QList<QStringList> filas;
    } casos[] = {
        {"1;Uno\r\n2;Dos\r\n", u';', {{"1", "Uno"}, {"2", "Dos"}}},
        {"1,\"Hola, \"\"tú\"\"\"\n\n2,x", u',', {{"1", "Hola, \"tú\""}, {"2", "x"}}},
        {"a\tb\tc\n", u'\t', {{"a", "b", "c"}}},
        {"\"dos\nlíneas\";z", u';', {{"dos\nlíneas", "z"}}},
        {"\xEF\xBB\xBF" "a;;", u';', {{"a", "", ""}}},
        {"a;\"b\"\"\"", u';', {{"a", "b\""}}},   // the file ends on the closing quote
        // A quote inside an unquoted cell is text; text after a closing quote joins the cell.
        {"a\"b\"c;d\n", u';', {{"a\"b\"c", "d"}}},
        {"\"ab\"cd;\"\"\"x\"\n", u';', {{"abcd", "\"x"}}},
        {"x\ry\r\n\r\nz", u';', {{"x"}, {"y"}, {"z"}}},
        {";;\n\"\"\n", u';', {{"", "", ""}}},   // a line of one empty quoted cell is blank
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto(c.datos, c.sep), c.filas) << c.datos.toStdString();
}

TEST(LectorImportacion, EncodingsAreCheckedNotGuessed)
{
    QByteArray ansi;
    ASSERT_TRUE(Cp1252::encode(QStringLiteral("1;Peñalver €"), &ansi));
    EXPECT_EQ(texto(ansi, u';', Cod::Cp1252).value(0).value(1), QStringLiteral("Peñalver €"));
    // Windows-1252 bytes are no UTF-8: refused, not read as garbage.
    EXPECT_THROW(texto(ansi, u';', Cod::Utf8), DataSetError);
    EXPECT_THROW(texto("\xEF\xBB\xBF" "1;a", u';', Cod::Cp1252), DataSetError);
    // A file cut inside a quoted text.
    EXPECT_THROW(texto("1;\"abierto\n2;b"), DataSetError);
}

TEST(LectorImportacion, TextDeclaredWindows1252ThatIsUtf8OrTooManyCellsIsRefused)
{
    const struct {
        const char *label;
        QByteArray datos;
        Cod cod;
        const char *esperado;   // empty: read
    } casos[] = {
        {"UTF-8 letters declared Windows-1252", "1;Pe\xC3\xB1" "alver\n", Cod::Cp1252, "elija la codificación UTF-8"},
        {"UTF-8 euro sign declared Windows-1252", "1;10 \xE2\x82\xAC\n", Cod::Cp1252, "elija la codificación UTF-8"},
        {"plain ASCII either way", "1;Penalver\n", Cod::Cp1252, ""},
        {"true Windows-1252", "1;Pe\xF1" "alver \x80\n", Cod::Cp1252, ""},
        {"UTF-8 letter cut by a chunk's end, declared Windows-1252", QByteArray(256 * 1024 - 1, 'a') + "\xC3\xB1\n", Cod::Cp1252, "elija la codificación UTF-8"},
        {"a separator per byte past the cell bound", QByteArray(5000001, ';'), Cod::Utf8, "demasiadas celdas"},
        {"short lines past the cell bound", QByteArray("\n1").repeated(5000001), Cod::Utf8, "demasiadas celdas"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        try {
            texto(c.datos, u';', c.cod);
            EXPECT_STREQ(c.esperado, "") << "read";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(*c.esperado && e.message().contains(QString::fromUtf8(c.esperado))) << e.message().toStdString();
        }
    }
}

// The file is read in chunks of 256 KB: a character, a CRLF or a doubled quote cut by a chunk's end
// must read as if it were whole, whatever side of the cut each byte falls on.
TEST(LectorImportacion, TextCutByAChunkEndReadsAsWhole)
{
    constexpr int kTrozo = 256 * 1024;
    const struct {
        const char *label;
        QByteArray cola;         // written so that it straddles the chunk's end
        Cod cod;
        QStringList ultima;      // the row it ends
    } casos[] = {
        {"a two-byte letter", "Pe\xC3\xB1" "a\n", Cod::Utf8, {"x", "Peña"}},
        {"a three-byte euro sign", "10 \xE2\x82\xAC\n", Cod::Utf8, {"x", "10 €"}},
        {"a four-byte character", "\xF0\x9F\x91\x9F\n", Cod::Utf8, {"x", "👟"}},
        {"a doubled quote in quotes", "\"a\"\"b\";c\n", Cod::Utf8, {"x", "a\"b", "c"}},
        {"a closing quote", "\"ab\";c\n", Cod::Utf8, {"x", "ab", "c"}},
        {"a plain cell", "abcdef;g\n", Cod::Utf8, {"x", "abcdef", "g"}},
        {"a quoted cell with line ends and separators", "\"a;b\r\nc\";d\n", Cod::Utf8, {"x", "a;b\r\nc", "d"}},
        {"Windows-1252 letters", "Pe\xF1" "a \x80\n", Cod::Cp1252, {"x", "Peña €"}},
    };
    for (const auto &c : casos)
        for (int antes = 1; antes < c.cola.size(); ++antes) {
            SCOPED_TRACE(std::string(c.label) + ", bytes before the cut: " + std::to_string(antes));
            // A line of padding, then "x;" and the case, its first `antes` bytes before the cut.
            const int pad = kTrozo - 2 - antes;
            const QByteArray fichero = QByteArray(pad - 1, 'b') + "\n" + "x;" + c.cola;
            const auto filas = texto(fichero, u';', c.cod);
            ASSERT_EQ(filas.size(), 2);
            EXPECT_EQ(filas.at(0), (QStringList{QString(pad - 1, u'b')}));
            EXPECT_EQ(filas.at(1), c.ultima);
        }
}

// Chunks of different lengths one after another (the last one short) read as the whole text: what
// an earlier, longer chunk left in the buffers never reappears.
TEST(LectorImportacion, ManyChunksReadAsTheWholeText)
{
    QByteArray fichero = "\xEF\xBB\xBF";
    QList<QStringList> esperadas;
    for (int i = 0; fichero.size() < 2 * 256 * 1024 + 1000; ++i) {
        const QString texto = QStringLiteral("Peña %1 ").arg(i) + QString(i % 37, u'x');
        fichero += QByteArray::number(i) + ";" + texto.toUtf8() + ";\"q;" + QByteArray::number(i % 7) + "\"\r\n";
        esperadas << QStringList{QString::number(i), texto, QStringLiteral("q;%1").arg(i % 7)};
    }
    fichero += "fin";
    esperadas << QStringList{QStringLiteral("fin")};
    EXPECT_EQ(texto(fichero), esperadas);
}

TEST(LectorImportacion, SomethingThatIsNoWorkbookIsRefused)
{
    EXPECT_THROW(TLectorImportacion::LeerXlsx("1;2;3\n"), DataSetError);
    EXPECT_THROW(TLectorImportacion::LeerXlsx(QByteArray("PK\x03\x04 not really a zip", 22)), DataSetError);
}

// A text converted to a column's type: the value expected, or an invalid one where it must raise.
struct CasoConversion {
    FieldType tipo;
    QString texto;
    bool coma;
    QVariant esperado;
};

TEST(ImportadorTabla, ConversionTable)
{
    const CasoConversion casos[] = {
        {FieldType::Integer, "42", true, 42},
        {FieldType::Integer, "1.234", true, 1234},
        {FieldType::Integer, "12.0", false, 12},
        {FieldType::Integer, "12,5", true, {}},
        {FieldType::Integer, "abc", true, {}},
        {FieldType::SmallInt, "40000", true, {}},
        {FieldType::Float, "1.234,56", true, 1234.56},
        {FieldType::Float, "1,234.56", false, 1234.56},
        {FieldType::Float, "12,5", false, {}},
        {FieldType::Float, "uno", true, {}},
        {FieldType::DateTime, "05/03/2024", true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {FieldType::DateTime, "2024-03-05 10:30", true, QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        {FieldType::DateTime, "45356", true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {FieldType::DateTime, "31/02/2024", true, {}},
        {FieldType::DateTime, "03-05-24", true, {}},
        {FieldType::Boolean, "True", true, true},
        {FieldType::Boolean, "quizá", true, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        if (c.esperado.isValid())
            EXPECT_EQ(TImportadorTabla::Convierte(c.texto, col(c.tipo), c.coma), c.esperado);
        else
            EXPECT_THROW(TImportadorTabla::Convierte(c.texto, col(c.tipo), c.coma), DataSetError);
    }
    EXPECT_THROW(TImportadorTabla::Convierte(QStringLiteral("123456"), col(FieldType::String, 5), true), DataSetError);
    EXPECT_FALSE(TImportadorTabla::Convierte(QStringLiteral(" "), col(FieldType::Integer), true).isValid());
}

// Numbers and dates of the usual shapes are read without the general path; both must agree on
// every value and every refusal, at the edges of each shape too.
TEST(ImportadorTabla, CommonShapesConvertAsTheGeneralPath)
{
    const QDateTime medianoche(QDate(2024, 3, 5), QTime(0, 0));
    const CasoConversion casos[] = {
        {FieldType::Integer, " -42 ", true, -42},
        {FieldType::Integer, "+7", true, 7},
        {FieldType::Integer, "1 234", true, 1234},
        {FieldType::Integer, "1.234.567", true, 1234567},
        {FieldType::Integer, "1,234", false, 1234},
        {FieldType::Integer, "1.23", true, {}},            // a group of two figures
        {FieldType::Integer, "1234.567", true, {}},        // a first group of four
        {FieldType::Integer, "1.234.", true, {}},
        {FieldType::Integer, ".123", true, {}},
        {FieldType::Integer, "-", true, {}},
        {FieldType::Integer, "+-1", true, {}},
        {FieldType::Integer, "1-", true, {}},
        {FieldType::Integer, "12,0", true, 12},
        {FieldType::Integer, "12,", true, {}},
        {FieldType::Integer, "2147483647", true, 2147483647},
        {FieldType::Integer, "-2147483648", true, int(-2147483647 - 1)},
        {FieldType::Integer, "2147483648", true, {}},
        {FieldType::LargeInt, "123456789012345678", true, qint64(123456789012345678)},
        {FieldType::LargeInt, "9223372036854775807", true, qint64(9223372036854775807)},
        {FieldType::LargeInt, "99999999999999999999", true, {}},
        {FieldType::Integer, "٤٢", true, {}},                // digits of another script
        {FieldType::Float, "123,45", true, 123.45},
        {FieldType::Float, "-0,5", true, -0.5},
        {FieldType::Float, "0,1", true, 0.1},
        {FieldType::Float, "12,50 €", true, 12.5},
        {FieldType::Float, "1.234.567,891", true, 1234567.891},
        {FieldType::Float, "999999999999999", true, 999999999999999.0},
        {FieldType::Float, "0,000000000000001", true, 1e-15},
        {FieldType::Float, "1234567890123456,7", true, QStringLiteral("1234567890123456.7").toDouble()},
        {FieldType::Float, "0,1000000000000000055511151231257827", true, 0.1},
        {FieldType::Float, "1,5", false, {}},
        {FieldType::Float, "1.5", false, 1.5},
        {FieldType::Float, ",5", true, {}},
        {FieldType::Float, "5,", true, {}},
        {FieldType::Float, "1,2,3", true, {}},
        {FieldType::Float, "1.234,5.6", true, {}},
        {FieldType::DateTime, "5/3/2024", true, medianoche},
        {FieldType::DateTime, "05-03-2024", true, medianoche},
        {FieldType::DateTime, "05.03/2024", true, medianoche},
        {FieldType::DateTime, " 05/03/2024 ", true, medianoche},
        {FieldType::Date, "05/03/2024", true, QDate(2024, 3, 5)},
        {FieldType::DateTime, "29/02/2024", true, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {FieldType::DateTime, "29/02/2023", true, {}},
        {FieldType::DateTime, "31/04/2024", true, {}},
        {FieldType::DateTime, "05/13/2024", true, {}},
        {FieldType::DateTime, "00/03/2024", true, {}},
        {FieldType::DateTime, "005/03/2024", true, {}},
        {FieldType::DateTime, "05/03/20245", true, {}},
        {FieldType::DateTime, "05/03/0000", true, {}},
        {FieldType::DateTime, "05//2024", true, {}},
        {FieldType::DateTime, "05/03/2024/1", true, {}},
        {FieldType::DateTime, "05/03/2024 10:30", true, QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        {FieldType::DateTime, "2024-03-05", true, medianoche},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        if (!c.esperado.isValid()) {
            EXPECT_THROW(TImportadorTabla::Convierte(c.texto, col(c.tipo), c.coma), DataSetError);
            continue;
        }
        const QVariant v = TImportadorTabla::Convierte(c.texto, col(c.tipo), c.coma);
        EXPECT_EQ(v, c.esperado);
        EXPECT_EQ(v.typeId(), c.esperado.typeId());
        if (c.esperado.typeId() == QMetaType::Double) {   // the very same double, not a near one
            EXPECT_EQ(std::memcmp(v.constData(), c.esperado.constData(), sizeof(double)), 0);
        }
    }
}

class Importacion : public FormsDbTest
{
protected:
    Transaction &tr() { return *transaccion; }
    void SetUp() override
    {
        FormsDbTest::SetUp();
        transaccion = std::make_unique<Transaction>(db());
    }
    void TearDown() override
    {
        transaccion.reset();
        FormsDbTest::TearDown();
    }
    std::unique_ptr<Transaction> transaccion;
};

TEST_F(Importacion, BadRowsAreListedAndTheRestGoesOnInOneTransaction)
{
    TImportadorTabla imp(db(), tr(), QStringLiteral("tzona "));
    imp.MapeoPorTitulos({QStringLiteral("codigo"), QStringLiteral(" Descripcion")});
    imp.setColumnasEsperadas(2);
    const auto filas = texto("901;Norte\n902\nxx;Sur\n903;Este;sobra\n901;Repetida\n904;" + QByteArray(121, 'a') + "\n905;Oeste\n");
    const auto r = imp.Importar(filas, 2, TImportadorTabla::Modo::Anadir);
    EXPECT_EQ(r.anadidos, 2);
    EXPECT_EQ(r.rechazados, 5);
    ASSERT_EQ(r.errores.size(), 5);
    EXPECT_TRUE(r.errores.at(0).startsWith(QStringLiteral("Línea 3:"))) << r.errores.at(0).toStdString();
    EXPECT_TRUE(r.errores.at(1).contains(QStringLiteral("\"xx\" no es un número entero")));
    EXPECT_TRUE(r.errores.at(2).startsWith(QStringLiteral("Línea 5:")));
    EXPECT_TRUE(r.errores.at(3).startsWith(QStringLiteral("Línea 6:")));   // the key already exists
    // Nothing is visible to others until the window's transaction commits.
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO BETWEEN 901 AND 905").toInt(), 0);
    tr().commit();
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO BETWEEN 901 AND 905").toInt(), 2);
    EXPECT_EQ(comprometido("SELECT DESCRIPCION FROM TZONA WHERE CODIGO = 901").toString(), QStringLiteral("Norte"));
}

// A file of many bad rows lists the first ones and counts the rest: memory stays near the file's.
TEST_F(Importacion, RefusedRowsBeyondTheCapAreCountedNotListed)
{
    TImportadorTabla imp(db(), tr(), QStringLiteral("TZONA"));
    imp.MapeoPorTitulos({QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")});
    QByteArray malas;
    const int n = TImportadorTabla::kMaxErrores + 250;
    for (int i = 0; i < n; ++i)
        malas += "x" + QByteArray::number(i) + ";MALA\n";
    const auto r = imp.Importar(texto(malas + "906;Buena\n"), 1, TImportadorTabla::Modo::Anadir);
    EXPECT_EQ(r.anadidos, 1);
    EXPECT_EQ(r.rechazados, n);
    ASSERT_EQ(r.errores.size(), TImportadorTabla::kMaxErrores + 1);
    EXPECT_TRUE(r.errores.at(TImportadorTabla::kMaxErrores - 1).startsWith(QStringLiteral("Línea 1000:")));
    EXPECT_EQ(r.errores.last().toStdString(), "... y 250 líneas rechazadas más (se muestran las 1000 primeras)");
}

TEST_F(Importacion, AFaultOfTheFileFoundLateUndoesThatFileAndKeepsEarlierWork)
{
    TImportadorTabla imp(db(), tr(), QStringLiteral("TZONA"));
    imp.setMapeo({{QStringLiteral("CODIGO"), 0}, {QStringLiteral("DESCRIPCION"), 1}});
    ASSERT_EQ(imp.Importar({{"941", "Antes"}}, 1, TImportadorTabla::Modo::Anadir).anadidos, 1);
    const struct {
        const char *label;
        QByteArray datos;
        Cod cod;
        const char *esperado;
    } casos[] = {
        {"UTF-8 text declared Windows-1252", "942;Norte\n943;Pe\xC3\xB1" "a\n", Cod::Cp1252, "elija la codificación UTF-8"},
        {"a quote left open in the last line", "942;Norte\n943;\"Sur\n", Cod::Utf8, "comillas"},
        {"a byte that is no UTF-8 in the last line", "942;Norte\n943;Pe\xF1" "a\n", Cod::Utf8, "no está en UTF-8"},
        {"a NUL in the last line", QByteArray("942;Norte\n943;S\0r\n", 16), Cod::Utf8, "no es de texto"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        TLectorImportacion lector(c.datos, false, {u';', c.cod});
        try {
            imp.Importar(lector, 1, TImportadorTabla::Modo::Anadir);
            ADD_FAILURE() << "imported";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.esperado))) << e.message().toStdString();
        }
        Statement st(db(), &tr());
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM TZONA WHERE CODIGO IN (941, 942, 943)"), false);
        st.execute();
        Row fila;
        ASSERT_TRUE(st.fetch(fila));
        EXPECT_EQ(fila.value(0).toInt(), 1);   // the row imported before stays; none of this file
        st.close();
    }
    // The same rows, sound, go in after the failed tries.
    TLectorImportacion bueno(QByteArray("942;Norte\n943;Sur\n"), false, {});
    EXPECT_EQ(imp.Importar(bueno, 1, TImportadorTabla::Modo::Anadir).anadidos, 2);
    tr().commit();
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO IN (941, 942, 943)").toInt(), 3);
}

TEST_F(Importacion, UpdateByKeyNeedsTheKeyAndChangesOnlyMappedColumns)
{
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION, OBSERVACIONES) VALUES (911, 'Vieja', 'nota')");
    TImportadorTabla imp(db(), tr(), QStringLiteral("TZONA"));
    imp.setMapeo({{QStringLiteral("DESCRIPCION"), 1}});
    EXPECT_THROW(imp.Importar({{"911", "Nueva"}}, 1, TImportadorTabla::Modo::AnadirOActualizar), DataSetError);
    imp.setMapeo({{QStringLiteral("CODIGO"), 0}, {QStringLiteral("DESCRIPCION"), 1}});
    const auto r = imp.Importar({{"911", "Nueva"}, {"912", "Otra"}}, 1, TImportadorTabla::Modo::AnadirOActualizar);
    EXPECT_EQ(r.anadidos, 2);
    tr().commit();
    EXPECT_EQ(comprometido("SELECT DESCRIPCION FROM TZONA WHERE CODIGO = 911").toString(), QStringLiteral("Nueva"));
    EXPECT_EQ(comprometido("SELECT OBSERVACIONES FROM TZONA WHERE CODIGO = 911").toString(), QStringLiteral("nota"));
    EXPECT_EQ(comprometido("SELECT COUNT(*) FROM TZONA WHERE CODIGO = 912").toInt(), 1);
}

TEST_F(Importacion, DecimalCommaAndDatesReachTheirColumns)
{
    TImportadorTabla imp(db(), tr(), QStringLiteral("TDIANONATURAL"));
    imp.setMapeo({{QStringLiteral("CODIGO"), 0}, {QStringLiteral("DIA"), 1}, {QStringLiteral("DESCRIPCION"), 2}});
    imp.setComaDecimal(true);
    const auto r = imp.Importar(texto("9001;24/12/2026;Nochebuena\n9002;2026-12-31;Nochevieja\n9003;31/13/2026;Mal\n"),
                                1, TImportadorTabla::Modo::Anadir);
    EXPECT_EQ(r.anadidos, 2);
    ASSERT_EQ(r.errores.size(), 1);
    EXPECT_TRUE(r.errores.first().contains(QStringLiteral("fecha")));
    tr().commit();
    EXPECT_EQ(comprometido("SELECT DIA FROM TDIANONATURAL WHERE CODIGO = 9001").toDateTime().date(), QDate(2026, 12, 24));

    TImportadorTabla cuotas(db(), tr(), QStringLiteral("TDETALLEFORMAPAGO"));
    cuotas.setMapeo({{QStringLiteral("CODIGO"), 0}, {QStringLiteral("CUOTA"), 1}});
    cuotas.setComaDecimal(true);
    EXPECT_EQ(cuotas.Importar({{"9001", "33,33"}}, 1, TImportadorTabla::Modo::Anadir).anadidos, 1);
    tr().commit();
    EXPECT_DOUBLE_EQ(comprometido("SELECT CUOTA FROM TDETALLEFORMAPAGO WHERE CODIGO = 9001").toDouble(), 33.33);
}

TEST_F(Importacion, WorkbookRoundTripAndShortRows)
{
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("DESCRIPCION"), FieldType::String, 80);
    ds.createDataSet();
    ds.appendRecord({921, QStringLiteral("Desde Excel")});
    ds.appendRecord({922, QVariant()});   // a trailing empty cell is left out of the sheet
    const QString f = tmp.filePath(QStringLiteral("zonas.xlsx"));
    TExportacionXlsx::Escribir(f, ds, {{"CODIGO", "CODIGO"}, {"DESCRIPCION", "DESCRIPCION"}});
    auto filas = TLectorImportacion::Leer(f, {});
    ASSERT_EQ(filas.size(), 3);
    EXPECT_EQ(filas.at(1), (QStringList{"921", "Desde Excel"}));
    TImportadorTabla imp(db(), tr(), QStringLiteral("TZONA"));
    imp.MapeoPorTitulos(filas.takeFirst());
    imp.setCompletarFilasCortas(true);
    const auto r = imp.Importar(filas, 2, TImportadorTabla::Modo::Anadir);
    EXPECT_EQ(r.anadidos, 2) << r.errores.join(u'\n').toStdString();
}

TEST_F(Importacion, UnknownTableOrColumnIsRefusedBeforeAnySql)
{
    EXPECT_THROW(TImportadorTabla(db(), tr(), QStringLiteral("TZONA; DROP TABLE TZONA")), DataSetError);
    TImportadorTabla imp(db(), tr(), QStringLiteral("TZONA"));
    EXPECT_THROW(imp.setMapeo({{QStringLiteral("NOEXISTE"), 0}}), DataSetError);
}

TEST_F(Importacion, ConsoleAsksThePreparedStatementItsKind)
{
    TConsolaSQL consola(db(), tr());
    struct Caso {
        const char *sql;
        TConsolaSQL::Tipo tipo;
    } casos[] = {
        {"select * from tzona", TConsolaSQL::Tipo::Consulta},
        {"   SELECT 1 FROM RDB$DATABASE", TConsolaSQL::Tipo::Consulta},
        {"/* nota */ with z as (select codigo from tzona) select * from z", TConsolaSQL::Tipo::Consulta},
        {"update tzona set descripcion = descripcion where 1 = 0", TConsolaSQL::Tipo::Modificacion},
        {"delete from tzona where codigo = -1", TConsolaSQL::Tipo::Modificacion},
        {"create table tprueba_consola (a integer)", TConsolaSQL::Tipo::Esquema},
    };
    for (const auto &c : casos)
        EXPECT_EQ(consola.TipoSentencia(QString::fromUtf8(c.sql)), c.tipo) << c.sql;
    EXPECT_ANY_THROW(consola.TipoSentencia(QStringLiteral("selec * from tzona")));
}

TEST_F(Importacion, ConsoleConfirmsChangesAndCountsRows)
{
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (931, 'a')");
    sql("INSERT INTO TZONA (CODIGO, DESCRIPCION) VALUES (932, 'b')");
    TConsolaSQL consola(db(), tr());
    Query q(db());
    int preguntas = 0;
    bool respuesta = false;
    consola.setConfirmacion([&](TConsolaSQL::Tipo) { ++preguntas; return respuesta; });
    const QString upd = QStringLiteral("update tzona set descripcion = 'z' where codigo in (931, 932)");
    EXPECT_FALSE(consola.Ejecutar(upd, q).ejecutada);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM TZONA WHERE DESCRIPCION = 'z'").toInt(), 0);
    respuesta = true;
    const auto r = consola.Ejecutar(upd, q);
    EXPECT_TRUE(r.ejecutada);
    EXPECT_EQ(r.filas, 2);
    const auto s = consola.Ejecutar(QStringLiteral("select * from tzona where codigo in (931, 932)"), q);
    EXPECT_EQ(s.filas, 2);
    EXPECT_EQ(preguntas, 2);   // the select was not asked about
    EXPECT_EQ(q.fieldValue(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("z"));
}

TEST(HistorialSQL, BackForwardAndAFreshEditor)
{
    THistorialSQL h;
    h.Guarda(QStringLiteral("uno"));
    h.Guarda(QStringLiteral("dos"));
    h.Guarda(QStringLiteral("tres"));
    EXPECT_EQ(h.Atras(), QStringLiteral("dos"));
    EXPECT_EQ(h.Atras(), QStringLiteral("uno"));
    EXPECT_EQ(h.Adelante(), QStringLiteral("dos"));
    EXPECT_EQ(h.Adelante(), QStringLiteral("tres"));
    EXPECT_EQ(h.Adelante(), QString());   // past the newest: an empty editor, saved as newest
    EXPECT_EQ(h.Texto(9), QStringLiteral("tres"));
    EXPECT_EQ(h.Adelante(), QString());   // and not saved twice
    EXPECT_EQ(h.Texto(9), QStringLiteral("tres"));
    for (int i = 0; i < 20; ++i)
        h.Atras();
    EXPECT_EQ(h.Posicion(), 1);
    for (int i = 0; i < 12; ++i)
        h.Guarda(QString::number(i));
    EXPECT_EQ(h.Texto(1), QStringLiteral("2"));   // the oldest were dropped
}

TEST(PerfilesImportacion, AProfileFieldOfTheWrongKindIsNamedNeverCoerced)
{
    QTemporaryDir tmp;
    const QString f = tmp.filePath(QStringLiteral("perfiles.json"));
    const struct {
        const char *perfil;
        const char *campo;   // named in the message
    } casos[] = {
        {R"({"p":5})", "\"p\""},
        {R"({})", "\"tabla\""},
        {R"({"tabla":""})", "\"tabla\""},
        {R"({"tabla":7})", "\"tabla\""},
        {R"({"tabla":"TZONA","mapeo":{"CODIGO":"1"}})", "\"CODIGO\""},
        {R"({"tabla":"TZONA","mapeo":{"CODIGO":1.5}})", "\"CODIGO\""},
        {R"({"tabla":"TZONA","mapeo":{"CODIGO":-2}})", "\"CODIGO\""},
        {R"({"tabla":"TZONA","mapeo":{"CODIGO":1e9}})", "\"CODIGO\""},
        {R"({"tabla":"TZONA","mapeo":[1,2]})", "\"mapeo\""},
        {R"({"tabla":"TZONA","separador":"abc"})", "\"separador\""},
        {R"({"tabla":"TZONA","separador":""})", "\"separador\""},
        {R"({"tabla":"TZONA","utf8":"no"})", "\"utf8\""},
        {R"({"tabla":"TZONA","actualizar":1})", "\"actualizar\""},
        {R"("TZONA")", "no es un objeto"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.perfil);
        const QByteArray fichero = QByteArray(R"({"bueno":{"tabla":"TZONA","mapeo":{"CODIGO":0}},"malo":)") + c.perfil + "}";
        {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(fichero);
        }
        TPerfilesImportacion perfiles(f);
        EXPECT_EQ(perfiles.Nombres(), (QStringList{QStringLiteral("bueno"), QStringLiteral("malo")}));
        try {
            perfiles.Lee(QStringLiteral("malo"));
            ADD_FAILURE() << "accepted";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"malo\""))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.campo))) << e.message().toStdString();
        }
        // The others stay usable, and saving one keeps the damaged profile as it was.
        EXPECT_EQ(perfiles.Lee(QStringLiteral("bueno")).mapeo.value(QStringLiteral("CODIGO"), -1), 0);
        TPerfilesImportacion::Perfil nuevo;
        nuevo.tabla = QStringLiteral("TZONA");
        nuevo.utf8 = false;
        nuevo.mapeo.insert(QStringLiteral("NOMBRE"), 3);
        perfiles.Guarda(QStringLiteral("nuevo"), nuevo);
        EXPECT_FALSE(perfiles.Lee(QStringLiteral("nuevo")).utf8);
        EXPECT_EQ(perfiles.Lee(QStringLiteral("nuevo")).mapeo.value(QStringLiteral("NOMBRE")), 3);
        EXPECT_THROW(perfiles.Lee(QStringLiteral("malo")), DataSetError);
    }
}

namespace {

quint32 crc32De(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void le(QByteArray &o, quint32 v, int n)
{
    for (int i = 0; i < n; ++i)
        o += char((v >> (8 * i)) & 0xFF);
}

// A workbook of stored (uncompressed) parts; `crcMalo` names a part whose recorded CRC is wrong.
QByteArray libro(const QList<QPair<QString, QByteArray>> &partes, const QString &crcMalo = QString())
{
    QByteArray zip, central;
    for (const auto &[nombre, datos] : partes) {
        const quint32 crc = crc32De(datos) ^ (nombre == crcMalo ? 1u : 0u);
        const QByteArray n = nombre.toUtf8();
        const quint32 local = quint32(zip.size());
        le(zip, 0x04034b50, 4); le(zip, 20, 2); le(zip, 0, 2); le(zip, 0, 2); le(zip, 0, 4);
        le(zip, crc, 4); le(zip, quint32(datos.size()), 4); le(zip, quint32(datos.size()), 4);
        le(zip, quint32(n.size()), 2); le(zip, 0, 2);
        zip += n + datos;
        le(central, 0x02014b50, 4); le(central, 20, 2); le(central, 20, 2); le(central, 0, 2); le(central, 0, 2);
        le(central, 0, 4); le(central, crc, 4); le(central, quint32(datos.size()), 4); le(central, quint32(datos.size()), 4);
        le(central, quint32(n.size()), 2); le(central, 0, 2); le(central, 0, 2); le(central, 0, 2); le(central, 0, 2);
        le(central, 0, 4); le(central, local, 4);
        central += n;
    }
    const quint32 inicio = quint32(zip.size());
    zip += central;
    le(zip, 0x06054b50, 4); le(zip, 0, 2); le(zip, 0, 2); le(zip, quint32(partes.size()), 2); le(zip, quint32(partes.size()), 2);
    le(zip, quint32(central.size()), 4); le(zip, inicio, 4); le(zip, 0, 2);
    return zip;
}

const QByteArray kWorkbook = R"(<workbook><sheets><sheet name="H" r:id="rId1" xmlns:r="urn:r"/></sheets></workbook>)";
QByteArray rels(const char *destino)
{
    return QByteArray(R"(<Relationships><Relationship Id="rId1" Target=")") + destino + R"("/></Relationships>)";
}
QByteArray hoja(const QByteArray &filas) { return "<worksheet><sheetData>" + filas + "</sheetData></worksheet>"; }

} // namespace

TEST(LectorImportacion, HostileWorkbooksAreRefusedNamingThePartOrCell)
{
    const QByteArray buena = hoja(R"(<row r="1"><c r="A1"><v>1234</v></c></row>)");
    auto normal = [&](const QByteArray &h) {
        return QList<QPair<QString, QByteArray>>{{"xl/workbook.xml", kWorkbook},
                                                 {"xl/_rels/workbook.xml.rels", rels("worksheets/sheet1.xml")},
                                                 {"xl/worksheets/sheet1.xml", h}};
    };
    QByteArray muchas;
    for (int i = 1; i <= 400; ++i)
        muchas += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"XFD" + QByteArray::number(i) + "\"><v>1</v></c></row>";
    const struct {
        const char *label;
        QByteArray fichero;
        const char *esperado;
    } casos[] = {
        {"a damaged member", libro(normal(buena), "xl/worksheets/sheet1.xml"), "\"xl/worksheets/sheet1.xml\" no pasa la comprobación CRC"},
        {"a formula without its value", libro(normal(hoja(R"(<row r="1"><c r="B1"><f>1/0</f></c></row>)"))), "celda B1"},
        {"an error value", libro(normal(hoja(R"(<row r="1"><c r="C3" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>)"))), "celda C3"},
        {"an entity declared", libro(normal(R"(<!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>)" + hoja(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&x;</t></is></c></row>)"))), "entidades"},
        {"the first sheet is the workbook", libro({{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", rels("workbook.xml")}}), "\"xl/workbook.xml\", que no es una hoja"},
        {"a cell repeated", libro(normal(hoja(R"(<row r="1"><c r="B1"><v>1</v></c><c r="B1"><v>2</v></c></row>)"))), "celda B1 está repetida"},
        {"a cell left of the one before", libro(normal(hoja(R"(<row r="2"><c r="C2"><v>1</v></c><c r="A2"><v>2</v></c></row>)"))), "celda A2 está repetida"},
        {"a sheet cut short", libro(normal("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>")), "dañado (hoja)"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        try {
            TLectorImportacion::LeerXlsx(c.fichero);
            ADD_FAILURE() << "read";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.esperado))) << e.message().toStdString();
        }
    }
    // Rows stay sparse: one cell in the last column is one cell, and many such rows are within the
    // cell bound (padded out they would be 6.5 million cells).
    {
        TLectorImportacion lector(libro(normal(hoja(muchas))), true, {});
        TFilaImportacion fila;
        qint64 filas = 0;
        while (lector.Siguiente(fila)) {
            ++filas;
            ASSERT_EQ(fila.size(), 16384);
            ASSERT_EQ(fila.Celdas(), 1);
            ASSERT_EQ(fila.value(16383), QStringLiteral("1"));
            ASSERT_EQ(fila.value(0), QString());
        }
        EXPECT_EQ(filas, 400);
    }
    // The same workbook, sound, reads its value, and a formula with its saved value imports that value.
    EXPECT_EQ(TLectorImportacion::LeerXlsx(libro(normal(buena))), (QList<QStringList>{{QStringLiteral("1234")}}));
    EXPECT_EQ(TLectorImportacion::LeerXlsx(libro(normal(hoja(R"(<row r="1"><c r="A1"><f>2*3</f><v>6</v></c></row>)")))),
              (QList<QStringList>{{QStringLiteral("6")}}));
}
