#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <functional>

using qvtest::TempDirTest;

namespace {

QList<FieldDef> everyType()
{
    FieldDef num = makeFieldDef(QStringLiteral("IMPORTE"), FieldType::Numeric, 18, 2);
    FieldDef code = makeFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    code.required = true;
    return {code,
            makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 40),
            makeFieldDef(QStringLiteral("SERIE"), FieldType::FixedChar, 3),
            makeFieldDef(QStringLiteral("CORTO"), FieldType::SmallInt),
            makeFieldDef(QStringLiteral("GRANDE"), FieldType::LargeInt),
            makeFieldDef(QStringLiteral("PRECIO"), FieldType::Float),
            num,
            makeFieldDef(QStringLiteral("FECHA"), FieldType::Date),
            makeFieldDef(QStringLiteral("HORA"), FieldType::Time),
            makeFieldDef(QStringLiteral("MOMENTO"), FieldType::DateTime),
            makeFieldDef(QStringLiteral("ACTIVO"), FieldType::Boolean),
            makeFieldDef(QStringLiteral("NOTAS"), FieldType::Memo),
            makeFieldDef(QStringLiteral("IMAGEN"), FieldType::Blob)};
}

} // namespace

TEST_F(TempDirTest, PacketRoundTripKeepsEveryTypeNullsAndNonAsciiText)
{
    MemDataSet ds;
    for (const FieldDef &d : everyType())
        ds.addFieldDef(d);
    ds.createDataSet();
    const QByteArray blob("\x00\x01\xff<&>\"", 8);
    ds.appendRecord({1, QStringLiteral("Ñoño & \"Cía\" <€> 'x'"), QStringLiteral("A"), -32768,
                     Q_INT64_C(9007199254740993), 0.1 + 0.2, 1234.56, QDate(2026, 2, 28), QTime(23, 59, 58, 123),
                     QDateTime(QDate(1999, 12, 31), QTime(7, 5, 3, 9)), true,
                     QStringLiteral("línea 1\r\nlínea 2\ttab € ñ 😀"), blob});
    ds.appendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), false, QVariant(), QVariant()});
    ds.appendRecord({3, QStringLiteral(""), QStringLiteral("  "), 0, 0, 0.0, 0.0});
    const QString file = path() + QStringLiteral("/datos.xml");
    ds.saveToFile(file);

    const QByteArray xml = readFile(QStringLiteral("datos.xml"));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    EXPECT_TRUE(xml.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"));
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"NOMBRE\" fieldtype=\"string\" WIDTH=\"40\"/>"));
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"NOTAS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"));
    EXPECT_TRUE(xml.contains("FECHA=\"20260228\""));
    EXPECT_TRUE(xml.contains("&#209;o&#241;o &amp; &quot;C&#237;a&quot; &lt;&#8364;&gt; &apos;x&apos;"));

    MemDataSet back;
    back.loadFromFile(file);
    ASSERT_EQ(back.fieldCount(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(back.field(i)->fieldName(), everyType()[i].name);
        EXPECT_EQ(back.field(i)->dataType(), everyType()[i].type) << i;
    }
    EXPECT_EQ(back["NOMBRE"].size(), 40);
    EXPECT_EQ(back["IMPORTE"].scale(), 2);
    EXPECT_TRUE(back["CODIGO"].required());
    ASSERT_EQ(back.recordCount(), 3);
    back.first();
    EXPECT_EQ(back["NOMBRE"].asString(), QStringLiteral("Ñoño & \"Cía\" <€> 'x'"));
    EXPECT_EQ(back["SERIE"].asString(), QStringLiteral("A"));
    EXPECT_EQ(back["CORTO"].asInteger(), -32768);
    EXPECT_EQ(back["GRANDE"].asLargeInt(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(back["PRECIO"].asFloat(), 0.1 + 0.2) << "doubles keep every bit";
    EXPECT_DOUBLE_EQ(back["IMPORTE"].asFloat(), 1234.56);
    EXPECT_EQ(back["FECHA"].value().toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(back["HORA"].value().toTime(), QTime(23, 59, 58, 123));
    EXPECT_EQ(back["MOMENTO"].asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(7, 5, 3, 9)));
    EXPECT_TRUE(back["ACTIVO"].asBoolean());
    EXPECT_EQ(back["NOTAS"].asString(), QStringLiteral("línea 1\r\nlínea 2\ttab € ñ 😀"));
    EXPECT_EQ(back["IMAGEN"].asBytes(), blob);
    back.next();
    for (const char *n : {"NOMBRE", "SERIE", "CORTO", "PRECIO", "FECHA", "HORA", "MOMENTO", "NOTAS", "IMAGEN"})
        EXPECT_TRUE(back[QString::fromLatin1(n)].isNull()) << n;
    EXPECT_FALSE(back["ACTIVO"].isNull());
    EXPECT_FALSE(back["ACTIVO"].asBoolean());
    back.next();
    EXPECT_FALSE(back["NOMBRE"].isNull()) << "an empty text is not a null";
    EXPECT_EQ(back["NOMBRE"].asString(), QString());
    EXPECT_EQ(back["SERIE"].asString(), QString()) << "CHAR blanks trimmed";
    EXPECT_EQ(back["CORTO"].asInteger(), 0);
    EXPECT_FALSE(back["CORTO"].isNull());

    // Saving the loaded set again gives the same bytes.
    back.saveToFile(path() + QStringLiteral("/otra.xml"));
    EXPECT_EQ(readFile(QStringLiteral("otra.xml")), xml);
}

// The shape of the message dictionary's packets: parameters, field parameters, an auto-increment
// key, an empty first row, entities, and rows that carry only some attributes.
TEST_F(TempDirTest, DictionaryPacketLoadsAndKeepsItsParameters)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"CODIGO\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\">"
        "<PARAM Name=\"PROVFLAGS\" Value=\"7\" Type=\"i4\"/></FIELD>"
        "<FIELD attrname=\"MSG\" fieldtype=\"string\" WIDTH=\"100\"/>"
        "<FIELD attrname=\"ESP\" fieldtype=\"string\" WIDTH=\"500\"/>"
        "<FIELD attrname=\"EUS\" fieldtype=\"string\" WIDTH=\"500\"/>"
        "</FIELDS><PARAMS AUTOINCVALUE=\"95\" DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1034\"/></METADATA>"
        "<ROWDATA><ROW/>"
        "<ROW CODIGO=\"7\" MSG=\"MSG_CONTINUAR\" ESP=\"&#191;Desea continuar con la operaci&#243;n?\"/>"
        "<ROW CODIGO=\"3\" MSG=\"MSG_BORRAR_REGISTRO\" ESP=\"¿Esta seguro que quiere borrar este Registro?\" EUS=\"Ezabatu?\"/>"
        "</ROWDATA></DATAPACKET>";
    const QString file = writeFile(QStringLiteral("msgMultiLeng.XML"), xml);
    MemDataSet msg;
    msg.loadFromFile(file);
    ASSERT_TRUE(msg.active());
    EXPECT_EQ(msg.recordCount(), 3);
    EXPECT_TRUE(msg["CODIGO"].readOnly());
    EXPECT_TRUE(msg.locate(QStringLiteral("MSG"), QStringLiteral("MSG_CONTINUAR")));
    EXPECT_EQ(msg["ESP"].asString(), QStringLiteral("¿Desea continuar con la operación?"));
    EXPECT_TRUE(msg["EUS"].isNull());
    EXPECT_EQ(msg.lookup(QStringLiteral("MSG"), QStringLiteral("MSG_BORRAR_REGISTRO"), QStringLiteral("EUS")).toString(),
              QStringLiteral("Ezabatu?"));
    msg.first();
    EXPECT_TRUE(msg["CODIGO"].isNull()) << "the empty row sorts first";
    msg.next();
    EXPECT_EQ(msg["CODIGO"].asInteger(), 3) << "DEFAULT_ORDER orders by the first field";

    // A new row takes the next auto-increment value; the parameters are written back.
    msg.append();
    msg["MSG"].setAsString(QStringLiteral("MSG_NUEVO"));
    msg.post();
    EXPECT_EQ(msg["CODIGO"].asInteger(), 95);
    const DataPacket pk = msg.packet();
    EXPECT_EQ(pk.param(QStringLiteral("AUTOINCVALUE")), QStringLiteral("96"));
    EXPECT_EQ(pk.param(QStringLiteral("LCID")), QStringLiteral("1034"));
    ASSERT_EQ(pk.fields[0].params.size(), 1);
    EXPECT_EQ(pk.fields[0].params[0].name, QStringLiteral("PROVFLAGS"));
    const QByteArray out = pk.toXml();
    EXPECT_TRUE(out.contains("<FIELD attrname=\"CODIGO\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\">"
                             "<PARAM Name=\"PROVFLAGS\" Value=\"7\" Type=\"i4\"/></FIELD>"));
    EXPECT_TRUE(out.contains("<PARAMS AUTOINCVALUE=\"96\" DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1034\"/>"));
    EXPECT_EQ(DataPacket::fromXml(out).rows.size(), 4);
}

TEST_F(TempDirTest, PacketsFromWindowsAndBadPackets)
{
    // Memos written by the Windows program hold Windows-1252 bytes; WIDTH of string.uni counts bytes.
    const QByteArray cp1252 = QByteArray("Precio 5\x80 a\xf1o").toBase64();
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                           "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
                           "<FIELD attrname=\"T\" fieldtype=\"dateTime\"/>"
                           "<FIELD attrname=\"D\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
                           "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                           "<ROW RowState=\"4\" M=\"" + cp1252 + "\" W=\"x\" T=\"20240229T13:45:30000\" D=\"12.5\"/>"
                           "</ROWDATA></DATAPACKET>";
    const DataPacket pk = DataPacket::fromXml(xml);
    ASSERT_EQ(pk.rows.size(), 1);
    EXPECT_EQ(pk.rows[0][0].toString(), QStringLiteral("Precio 5€ año"));
    EXPECT_EQ(pk.fields[1].def.size, 10);
    EXPECT_EQ(pk.rows[0][2].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
    EXPECT_EQ(pk.fields[3].def.type, FieldType::Numeric);
    EXPECT_DOUBLE_EQ(pk.rows[0][3].toDouble(), 12.5);

    struct Bad { const char *xml; const char *message; };
    const Bad bad[] = {
        {"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>", "incorrecto"},
        {"<hola/>", "no es un paquete"},
        {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"variant\"/></FIELDS></METADATA></DATAPACKET>",
         "desconocido"},
        {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
         "<ROWDATA><ROW A=\"uno\"/></ROWDATA></DATAPACKET>", "entero"},
    };
    for (const Bad &b : bad) {
        try {
            DataPacket::fromXml(b.xml);
            ADD_FAILURE() << b.xml;
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.message))) << e.message().toStdString();
        }
    }
    MemDataSet ds;
    EXPECT_THROW(ds.loadFromFile(path() + QStringLiteral("/no-existe.xml")), DataSetError);
    EXPECT_FALSE(ds.active());
    const QString binary = writeFile(QStringLiteral("bic.xml"), QByteArray("\x96\x19\xe0\xbd\x01\x00\x00\x00", 8));
    try {
        ds.loadFromFile(binary);
        ADD_FAILURE() << "a binary packet was taken for XML";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("binario"))) << e.message().toStdString();
    }
}

TEST_F(TempDirTest, CloneCursorsShareRowsAndAggregatesFollowTheFilter)
{
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.addFieldDef(QStringLiteral("IMPORTE"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("SELECCIONADO"), FieldType::SmallInt);
    ds.createDataSet();
    ds.appendRecord({1, 10.5, 1});
    ds.appendRecord({2, 20.25, 0});
    ds.appendRecord({3, 5.0, 1});

    MemDataSet sel;
    sel.cloneCursor(&ds, true);
    sel.setFilter(QStringLiteral("SELECCIONADO = 1"));
    sel.setFiltered(true);
    sel.close();
    sel.setAggregatesActive(true);
    sel.addAggregateField(QStringLiteral("SUMA"), QStringLiteral("SUM(IMPORTE)"), QStringLiteral("Total"));
    sel.addAggregateField(QStringLiteral("LINEAS"), QStringLiteral("Count(CODIGO)"), QStringLiteral("Lineas"));
    EXPECT_EQ(sel.addAggregateField(QStringLiteral("SUMA"), QStringLiteral("SUM(IMPORTE)")), sel.findField(QStringLiteral("SUMA")))
        << "added once";
    sel.open();
    EXPECT_EQ(sel.recordCount(), 2);
    EXPECT_DOUBLE_EQ(sel["SUMA"].asFloat(), 15.5);
    EXPECT_EQ(sel["LINEAS"].asInteger(), 2);
    EXPECT_EQ(sel["SUMA"].displayLabel(), QStringLiteral("Total"));

    // A change through the first cursor shows in the clone.
    ds.locate(QStringLiteral("CODIGO"), 2);
    ds.edit();
    ds["SELECCIONADO"].setAsInteger(1);
    ds.post();
    EXPECT_EQ(sel.recordCount(), 3);
    EXPECT_DOUBLE_EQ(sel["SUMA"].asFloat(), 35.75);
    MemDataSet copy;
    copy.loadFromDataSet(sel);
    EXPECT_EQ(copy.recordCount(), 3) << "a copy takes the visible rows";
    EXPECT_EQ(copy.fieldCount(), 3) << "and the data fields only";
    sel.last();
    sel.deleteRecord();
    EXPECT_EQ(copy.recordCount(), 3) << "a copy does not share rows";
    EXPECT_EQ(ds.recordCount(), 2);
    // A cursor that is editing catches up with the others' writes when its edit ends.
    sel.first();
    sel.edit();
    sel["IMPORTE"].setAsFloat(1);
    ds.appendRecord({9, 9.0, 1});
    EXPECT_EQ(sel.rowCount(), 2);
    sel.post();
    EXPECT_EQ(sel.recordCount(), 3);
    EXPECT_DOUBLE_EQ(sel["SUMA"].asFloat(), 1 + 20.25 + 9);
    ds.emptyDataSet();
    EXPECT_TRUE(sel.isEmpty());
    EXPECT_EQ(sel["LINEAS"].asInteger(), 0);
    EXPECT_TRUE(sel["SUMA"].isNull());
}

namespace {

QByteArray onePacket(const QByteArray &field, const QByteArray &badValue)
{
    return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/>" + field
           + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW N=\"1\"/><ROW N=\"2\" A=\"" + badValue
           + "\"/></ROWDATA></DATAPACKET>";
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DataSetError &e) {
        return e.message();
    }
    return QStringLiteral("<sin error>");
}

} // namespace

TEST(PacketValues, AValueTheFieldCannotHoldIsRefusedNamingRowAndField)
{
    const struct {
        const char *field;
        QByteArray value;
        const char *reason;
    } cases[] = {
        {"<FIELD attrname=\"A\" fieldtype=\"i2\"/>", "70000", "rango"},
        {"<FIELD attrname=\"A\" fieldtype=\"ui1\"/>", "-5", "rango"},
        {"<FIELD attrname=\"A\" fieldtype=\"i1\"/>", "128", "rango"},
        {"<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "3000000000", "rango"},
        {"<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "12abc", "entero"},
        {"<FIELD attrname=\"A\" fieldtype=\"r8\"/>", "NaN", "numérico"},
        {"<FIELD attrname=\"A\" fieldtype=\"r8\"/>", "inf", "numérico"},
        {"<FIELD attrname=\"A\" fieldtype=\"boolean\"/>", "maybe", "lógico"},
        {"<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"5\"/>", "abcdef", "caracteres"},
        {"<FIELD attrname=\"A\" fieldtype=\"string.uni\" WIDTH=\"4\"/>", "abc", "caracteres"},
        {"<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"20\"/>", QByteArray(1 << 20, 'x'), "caracteres"},
        {"<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "@@@@", "base64"},
        {"<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>", "QUJD*", "base64"},
        {"<FIELD attrname=\"A\" fieldtype=\"date\"/>", "20231301", "fecha"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.value.left(20).toStdString());
        const QString e = errorOf([&] { DataPacket::fromXml(onePacket(c.field, c.value)); });
        EXPECT_TRUE(e.contains(QStringLiteral("fila 2, campo A"))) << qPrintable(e.left(200));
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.reason))) << qPrintable(e.left(200));
    }
    // The same fields take their good values, base64 broken over lines included.
    const DataPacket ok = DataPacket::fromXml(onePacket("<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>",
                                                        "QU&#10;JD"));
    EXPECT_EQ(ok.rows[1][1].toByteArray(), QByteArray("ABC"));
}

TEST(PacketValues, MalformedAndHostilePacketsAreRefused)
{
    QByteArray bomb = "<!DOCTYPE DATAPACKET [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/></FIELDS></METADATA>"
                      "<ROWDATA>";
    for (int i = 0; i < 20000; ++i)
        bomb += "<ROW A=\"&b;&b;&b;&b;\"/>";
    bomb += "</ROWDATA></DATAPACKET>";
    const struct {
        const char *what;
        QByteArray xml;
        const char *reason;
    } cases[] = {
        {"entity expansion", bomb, "DTD"},
        {"field named twice", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
                              "<FIELD attrname=\"a\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>", "repetido"},
        {"width that is no number", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"x\"/>"
                                    "</FIELDS></METADATA></DATAPACKET>", "anchura"},
        {"deep nesting", "<DATAPACKET>" + QByteArray("<X>").repeated(20000) + QByteArray("</X>").repeated(20000)
                             + "</DATAPACKET>", "niveles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString e = errorOf([&] { DataPacket::fromXml(c.xml); });
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.reason))) << qPrintable(e.left(200));
    }
}

TEST_F(TempDirTest, WriterRefusesWhatItsReaderWouldNotTakeBackAndKeepsTheOldFile)
{
    DataPacket good;
    DataPacket::FieldInfo name, small, price;
    name.def = makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 5);
    small.def = makeFieldDef(QStringLiteral("CORTO"), FieldType::SmallInt);
    price.def = makeFieldDef(QStringLiteral("PRECIO"), FieldType::Float);
    good.fields << name << small << price;
    good.rows << Row{QStringLiteral("bien"), 1, 2.5};
    const QString file = path(QStringLiteral("p.xml"));
    good.saveFile(file);
    const QByteArray before = readFile(QStringLiteral("p.xml"));

    const struct {
        const char *what;
        std::function<void(DataPacket &)> spoil;
        const char *reason;
    } cases[] = {
        {"control character", [](DataPacket &p) { p.rows << Row{QStringLiteral("a\x01" "b"), 1, 1.0}; }, "fila 2, campo NOMBRE"},
        {"longer than its width", [](DataPacket &p) { p.rows << Row{QStringLiteral("seis c"), 1, 1.0}; }, "fila 2, campo NOMBRE"},
        {"small integer out of range", [](DataPacket &p) { p.rows << Row{QStringLiteral("a"), 70000, 1.0}; }, "fila 2, campo CORTO"},
        {"not a number", [](DataPacket &p) { p.rows << Row{QStringLiteral("a"), 1, qQNaN()}; }, "fila 2, campo PRECIO"},
        {"parameter name", [](DataPacket &p) { p.setParam(QStringLiteral("a\"b c"), QStringLiteral("1")); }, "parámetro"},
        {"field named twice", [](DataPacket &p) { p.fields << p.fields[0]; }, "mismo nombre"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataPacket p = good;
        c.spoil(p);
        const QString e = errorOf([&] { p.saveFile(file); });
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.reason))) << qPrintable(e);
        EXPECT_EQ(readFile(QStringLiteral("p.xml")), before);
    }
    EXPECT_EQ(DataPacket::loadFile(file).rows.size(), 1);
}

// The packets the program carries pass the reader's checks (widths, types), or the program would not start.
TEST(PacketValues, ShippedPacketsLoad)
{
    for (const char *name : {"label", "msg", "wrn", "rse"}) {
        SCOPED_TRACE(name);
        const QString file = qvtest::sourceDir() + QStringLiteral("/resources/dictionary/%1.xml").arg(QString::fromLatin1(name));
        try {
            EXPECT_FALSE(DataPacket::loadFile(file).fields.isEmpty());
        } catch (const DataSetError &e) {
            ADD_FAILURE() << qPrintable(e.message());
        }
    }
}
