#include "core/TObjLista.h"
#include "core/TUtilFormularios.h"
#include "core/TUtilIni.h"
#include "core/TUtilNumeros.h"
#include "core/TUtilXML.h"
#include "platform/db/MemDataSet.h"
#include "platform/ini/EIniFileError.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QDomDocument>

TEST(TUtilNumeros, RedondeaHalvesAwayFromZeroOnCorrectedValues)
{
    const struct
    {
        int decimals;
        double value, expected;
    } cases[] = {
        {0, 2.5, 3},    {0, -2.5, -3},   {2, 0, 0},          {2, 2.675, 2.68},  {2, 1.005, 1.01},
        {2, -1.005, -1.01}, {2, 12.005, 12.01}, {2, 1.004999, 1.0}, {0, 0.4999, 0}, {3, 1.23456, 1.235},
        {2, -0.001, 0}, {0, 123456.5, 123457}, {0, -123456.5, -123457},
    };
    for (const auto &c : cases) {
        const double r = TUtilNumeros::Redondea(c.decimals, c.value);
        EXPECT_DOUBLE_EQ(r, c.expected) << c.value << " a " << c.decimals;
        EXPECT_FALSE(std::signbit(r) && r == 0) << "negative zero for " << c.value;
    }
}

TEST(TUtilNumeros, FlagsAndDefaults)
{
    EXPECT_TRUE(TUtilNumeros::IntToBool(-3));
    EXPECT_FALSE(TUtilNumeros::IntToBool(0));
    EXPECT_EQ(TUtilNumeros::BoolToInt(true), 1);
    EXPECT_EQ(TUtilNumeros::BoolToInt(false), 0);
    EXPECT_EQ(TUtilNumeros::NoNegativo(-0.01), 0);
    EXPECT_EQ(TUtilNumeros::NoNegativo(4.5), 4.5);
    EXPECT_EQ(TUtilNumeros::VariantToFloat(QVariant(), 7.5), 7.5);
    EXPECT_EQ(TUtilNumeros::VariantToFloat(QVariant(QMetaType(QMetaType::Double)), 7.5), 7.5);
    EXPECT_EQ(TUtilNumeros::VariantToFloat(QVariant(3), 7.5), 3.0);
}

using UtilIniTest = qvtest::TempDirTest;

TEST(TUtilNumeros, AlternaCampoTogglesOneAndZero)
{
    MemDataSet m;
    m.addFieldDef(QStringLiteral("SELECCION"), FieldType::SmallInt);
    m.createDataSet();
    m.appendRecord({QVariant()});
    m.edit();
    Field &f = m[QStringLiteral("SELECCION")];
    const struct
    {
        QVariant before;
        int after;
    } cases[] = {{QVariant(), 1}, {0, 1}, {1, 0}, {2, 1}, {-1, 1}};
    for (const auto &c : cases) {
        f.setValue(c.before);
        TUtilNumeros::AlternaCampo(f);
        EXPECT_EQ(f.asInteger(), c.after) << c.before.toString().toStdString();
    }
}

TEST(TUtilFormularios, IndiceOrdenAlternatesAscendingAndDescending)
{
    MemDataSet m;
    m.addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 10);
    m.addFieldDef(QStringLiteral("NOTAS"), FieldType::Memo);
    m.createDataSet();
    for (const char *n : {"b", "c", "a"})
        m.appendRecord({QString::fromLatin1(n), QStringLiteral("x")});
    const auto orden = [&m] {
        QString r;
        for (m.first(); !m.eof(); m.next())
            r += m[QStringLiteral("NOMBRE")].asString();
        return r;
    };
    EXPECT_TRUE(TUtilFormularios::IndiceOrden(m, QStringLiteral("NOMBRE")));
    EXPECT_EQ(m.indexName(), QStringLiteral("NOMBRE__IdxA"));
    EXPECT_EQ(orden(), QStringLiteral("abc"));
    EXPECT_TRUE(TUtilFormularios::IndiceOrden(m, QStringLiteral("NOMBRE")));
    EXPECT_EQ(m.indexName(), QStringLiteral("NOMBRE__IdxD"));
    EXPECT_EQ(orden(), QStringLiteral("cba"));
    EXPECT_TRUE(TUtilFormularios::IndiceOrden(m, QStringLiteral("NOMBRE")));
    EXPECT_EQ(orden(), QStringLiteral("abc"));

    EXPECT_FALSE(TUtilFormularios::IndiceOrden(m, QStringLiteral("NOTAS")));
    EXPECT_FALSE(TUtilFormularios::IndiceOrden(m, QStringLiteral("FALTA")));
    EXPECT_EQ(m.indexName(), QStringLiteral("NOMBRE__IdxA"));
    EXPECT_EQ(m.indexDefs().size(), 2);
}

TEST_F(UtilIniTest, WritesDefaultsBack)
{
    const QString f = writeFile(QStringLiteral("p.ini"), "[CONFIG]\r\nVacia=\r\nTexto=hola\r\nNum=12\r\nSi=1\r\n");
    const QString S = QStringLiteral("CONFIG");
    QString v;
    TUtilIni::LeerCadena(f, S, v, QStringLiteral("defecto"), QStringLiteral("Vacia"));
    EXPECT_EQ(v, QStringLiteral("defecto"));
    TUtilIni::LeerCadena(f, S, v, QStringLiteral("defecto"), QStringLiteral("Texto"));
    EXPECT_EQ(v, QStringLiteral("hola"));
    EXPECT_EQ(TUtilIni::LeerEntero(f, S, 5, QStringLiteral("Num")), 12);
    EXPECT_EQ(TUtilIni::LeerEntero(f, S, 5, QStringLiteral("NumFalta")), 5);
    EXPECT_TRUE(TUtilIni::LeerBool(f, S, false, QStringLiteral("Si")));
    EXPECT_FALSE(TUtilIni::LeerBool(f, S, false, QStringLiteral("BoolFalta")));
    const QByteArray text = readFile(QStringLiteral("p.ini"));
    EXPECT_TRUE(text.contains("Vacia=defecto\r\n"));
    EXPECT_TRUE(text.contains("NumFalta=5\r\n"));
    EXPECT_TRUE(text.contains("BoolFalta=0\r\n"));

    TUtilIni::EscribeBool(f, S, true, QStringLiteral("B"));
    TUtilIni::EscribeEntero(f, S, -4, QStringLiteral("E"));
    TUtilIni::EscribeCadena(f, QStringLiteral("OTRA"), QStringLiteral("año"), QStringLiteral("C"));
    EXPECT_TRUE(TUtilIni::LeerBool(f, S, false, QStringLiteral("B")));
    EXPECT_EQ(TUtilIni::LeerEntero(f, S, 0, QStringLiteral("E")), -4);
    TUtilIni::LeerCadena(f, QStringLiteral("OTRA"), v, QString(), QStringLiteral("C"));
    EXPECT_EQ(v, QStringLiteral("año"));
    EXPECT_TRUE(readFile(QStringLiteral("p.ini")).contains("C=a\xf1o\r\n"));  // the ini files are CP1252

    // A missing file gives the defaults and is created by their write.
    EXPECT_EQ(TUtilIni::LeerEntero(path(QStringLiteral("nuevo.ini")), S, 9, QStringLiteral("X")), 9);
    EXPECT_TRUE(readFile(QStringLiteral("nuevo.ini")).contains("X=9"));
    EXPECT_THROW(TUtilIni::EscribeCadena(path(QStringLiteral("no/hay/carpeta.ini")), S, QStringLiteral("v"),
                                         QStringLiteral("k")),
                 EIniFileError);
}

TEST(TUtilXML, AnadeNodoSkipsBlankTexts)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Factura"));
    doc.appendChild(root);
    const struct
    {
        const char *text;
        bool added;
        const char *stored;
    } cases[] = {{"  12,50  ", true, "12,50"}, {"   ", false, ""}, {"", false, ""}, {"\tA B\n", true, "A B"}};
    for (const auto &c : cases) {
        QDomElement nuevo;
        EXPECT_EQ(TUtilXML::AnadeNodo(root, QStringLiteral("Importe"), nuevo, QString::fromLatin1(c.text)), c.added);
        EXPECT_EQ(nuevo.isNull(), !c.added);
        if (c.added) {
            EXPECT_EQ(nuevo.text(), QString::fromLatin1(c.stored));
            EXPECT_EQ(root.lastChildElement(), nuevo);
        }
    }
    EXPECT_EQ(root.childNodes().size(), 2);
}

namespace {

struct Contador
{
    QList<int> *freed;
    int id;
    ~Contador() { freed->append(id); }
};

class TFRPadreFake : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
};
class TFRHijoFake : public TFRPadreFake
{
    Q_OBJECT
public:
    explicit TFRHijoFake(QWidget *owner = nullptr) : TFRPadreFake(owner)
    {
        QMetaObject::invokeMethod(this, [this] { done(5); }, Qt::QueuedConnection);
    }
};

} // namespace

TEST(TObjLista, GlobalListFreesInOrderOfAddition)
{
    QList<int> freed;
    {
        TObjLista global;
        TObjLista otra;  // additions through any instance go to the global one
        global.AddObjeto(new Contador{&freed, 1});
        otra.AddObjeto(new Contador{&freed, 2});
        global.AddObjeto(static_cast<Contador *>(nullptr));
        EXPECT_EQ(global.Count(), 2);
        EXPECT_EQ(otra.Count(), 0);
        EXPECT_EQ(&TObjLista::Global(), &global);
    }
    EXPECT_EQ(freed, (QList<int>{1, 2}));
}

TEST(TUtilFormularios, ParentClassNameAndModalResult)
{
    TFRHijoFake hijo;
    EXPECT_EQ(TUtilFormularios::NombreClasePadre(&hijo), QStringLiteral("FRPadreFake"));
    EXPECT_EQ(TUtilFormularios::NombreClasePadre(nullptr), QString());
    EXPECT_EQ(TUtilFormularios::MuestraModal<TFRHijoFake>(nullptr), 5);
}

#include "TUtilHelpers_test.moc"
