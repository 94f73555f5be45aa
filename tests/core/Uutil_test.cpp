#include "core/EUtilError.h"
#include "core/TConstantes.h"
#include "core/TCript.h"
#include "core/Uutil.h"
#include "platform/db/MemDataSet.h"
#include "support/TempDir.h"

#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// A workstation whose configuration folder is inside the test's folder.
class ConfigTest : public qvtest::TempDirTest
{
protected:
    std::unique_ptr<TConstantes> constantes;
    TConstantes *anterior = nullptr;
    void SetUp() override
    {
        constantes = std::make_unique<TConstantes>();
        constantes->setRaizConfiguracion(path(QStringLiteral("config")));
        constantes->setRaizDatos(path(QStringLiteral("datos")));
        constantes->setDirPrograma(path(QStringLiteral("prog")));
        QDir().mkpath(constantes->DirIni());
        anterior = TConstantes::Global();
        TConstantes::SetGlobal(constantes.get());
    }
    void TearDown() override { TConstantes::SetGlobal(anterior); }
    QByteArray ini() const
    {
        QFile f(constantes->CIniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ConfigTest, LeeConfigOfAMissingKeyLeavesItEmptyInTheFile)
{
    EXPECT_EQ(LeeConfig(QStringLiteral("AlmacenDefecto")), QString());
    EXPECT_TRUE(ini().contains("[CONFIG]\r\nAlmacenDefecto=\r\n"));
    EXPECT_EQ(LeeConfig(QStringLiteral("AlmacenDefecto")), QString());
    EXPECT_EQ(ini().count("AlmacenDefecto="), 1);
    EscribeConfig(QStringLiteral("AlmacenDefecto"), QStringLiteral("3"));
    EXPECT_EQ(LeeConfig(QStringLiteral("AlmacenDefecto")), QStringLiteral("3"));
    EXPECT_EQ(LeeIni(constantes->CIniFile(), QStringLiteral("ACCESO"), QStringLiteral("MASTER")), QString());
    EXPECT_TRUE(ini().contains("[ACCESO]\r\nMASTER=\r\n"));
    EXPECT_EQ(LeerValorIni(constantes->CIniFile(), QStringLiteral("ACCESO"), QStringLiteral("MASTER")), QString());
    EXPECT_EQ(ini().count("MASTER="), 1);
}

TEST_F(ConfigTest, PrintButtonAndInvoiceSeries)
{
    const struct
    {
        const char *stored;
        bool pressed;
    } cases[] = {{"S", true}, {"s", false}, {"SI", false}, {"", false}, {"N", false}};
    for (const auto &c : cases) {
        EscribeConfig(QStringLiteral("BotonImprimirPulsado"), QString::fromLatin1(c.stored));
        EXPECT_EQ(BotonImprimirPulsado(), c.pressed) << c.stored;
    }
    EscribeConfig(QStringLiteral("SerieFacturas"), QStringLiteral("B"));
    EXPECT_EQ(SerieFacturasDefecto(), QStringLiteral("B"));
}

TEST_F(ConfigTest, EncodedValuesStoreTheUpperCaseEncoding)
{
    const struct
    {
        const char *typed, *stored, *read;
    } cases[] = {
        {"clave2024", "FYEZ0XLBZ", "CLAVE2024"},
        {"MANTENIMIENTO1", "4YCKAAVGOK3DDX", "MANTENIMIENTO1"},
        {"Z9", "N3", "Z9"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EscribeConfigCifrado(QStringLiteral("mantenimiento"), QString::fromLatin1(c.typed));
        EXPECT_TRUE(ini().contains("mantenimiento=" + QByteArray(c.stored) + "\r\n"));
        EXPECT_EQ(LeeConfigCifrado(QStringLiteral("mantenimiento")), QString::fromLatin1(c.read));
    }
}

TEST_F(ConfigTest, EncodedValuesRefuseOtherCharactersAndWriteNothing)
{
    EscribeConfigCifrado(QStringLiteral("mantenimiento"), QStringLiteral("ANTES"));
    const QByteArray before = ini();
    const struct
    {
        QString value;
        QString named;
    } cases[] = {
        {QStringLiteral("año1"), QStringLiteral("ñ")},
        {QStringLiteral("DOS PALABRAS"), QStringLiteral(" ")},
        {QStringLiteral("A-1"), QStringLiteral("-")},
    };
    for (const auto &c : cases) {
        try {
            EscribeConfigCifrado(QStringLiteral("mantenimiento"), c.value);
            ADD_FAILURE() << "no error for " << c.value.toStdString();
        } catch (const EUtilError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Carácter \"%1\" no permitido, la cadena solo puede contener "
                                                  "letras A-Z (excepto la ñ) y números ")
                                       .arg(c.named));
        }
        EXPECT_EQ(ini(), before);
    }
}

TEST_F(ConfigTest, EncodedKeyIsASetting)
{
    setClaveConfigCifrado(QStringLiteral("OTRACLAVE"));
    EscribeConfigCifrado(QStringLiteral("k"), QStringLiteral("ABC"));
    EXPECT_FALSE(ini().contains("k=FYEZ"));
    EXPECT_EQ(LeeConfigCifrado(QStringLiteral("k")), QStringLiteral("ABC"));
    setClaveConfigCifrado(QStringLiteral("QWPLMZNBXCVTRYUIOA"));
    EXPECT_NE(LeeConfigCifrado(QStringLiteral("k")), QStringLiteral("ABC"));
}

TEST(Uutil, TextAndNumberHelpers)
{
    EXPECT_EQ(PrimeraMayuscula(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(PrimeraMayuscula(QStringLiteral("")), QString());
    EXPECT_EQ(PrimeraMayuscula(QStringLiteral("ñandú rojo")), QStringLiteral("Ñandú rojo"));
    EXPECT_EQ(PrimeraMayuscula(QStringLiteral("aBC")), QStringLiteral("ABC"));
    EXPECT_EQ(Entrecomilla(QStringLiteral("x y")), QStringLiteral("\"x y\""));
    EXPECT_EQ(Redondea(2.5, 0), 3);
    EXPECT_EQ(Redondea(-2.5, 0), -3);
    EXPECT_DOUBLE_EQ(Redondea(1.005, 2), 1.01);
    EXPECT_EQ(Checkslash(QStringLiteral("/datos"), 1), QStringLiteral("/datos/"));
    EXPECT_TRUE(DirectorioTemporal().endsWith(QLatin1Char('/')));
}

TEST(Uutil, HabilitaControlesKeepsGridsEnabledAndLocksDateFields)
{
    QWidget ventana;
    QPalette fondo = ventana.palette();
    fondo.setColor(QPalette::Window, QColor(10, 120, 10));
    ventana.setPalette(fondo);
    auto *grid = new DBGrid(&ventana);
    auto *fecha = new DBDateEdit(&ventana);

    HabilitaControles({grid, fecha}, false);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Base), QColor(10, 120, 10));
    EXPECT_FALSE(fecha->isEnabled());
    EXPECT_EQ(fecha->palette().color(QPalette::Active, QPalette::Base), QColor(10, 120, 10));

    HabilitaControles({grid, fecha}, true);
    const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
    EXPECT_TRUE(fecha->isEnabled());
    EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Base), base);
    EXPECT_EQ(fecha->palette().color(QPalette::Active, QPalette::Base), base);
}

TEST(Uutil, AnadeBotonAccionAndMinimizaTodo)
{
    QWidget ventana, otra, oculta;
    auto *barra = new QToolBar(&ventana);
    QAction accion(QStringLiteral("Imprimir"), &ventana);
    QToolButton *boton = AnadeBotonAccion(barra, &accion, 4);
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(boton->defaultAction(), &accion);
    EXPECT_EQ(boton->property("imageIndex").toInt(), 4);
    EXPECT_EQ(barra->actions().size(), 1);

    ventana.show();
    otra.show();
    QApplication::processEvents();
    MinimizaTodo();
    EXPECT_TRUE(ventana.isMinimized());
    EXPECT_TRUE(otra.isMinimized());
    EXPECT_FALSE(oculta.isVisible()) << "a hidden window is not shown by minimising";
}

// --- datasets -------------------------------------------------------------------------------------

namespace {

std::unique_ptr<MemDataSet> tabla(const QList<QVariantList> &filas)
{
    auto m = std::make_unique<MemDataSet>();
    m->addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    m->addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 30);
    m->addFieldDef(QStringLiteral("PRECIO"), FieldType::Float);
    m->createDataSet();
    for (const QVariantList &f : filas)
        m->appendRecord(f);
    m->first();
    return m;
}

QList<int> codigos(DataSet &d, const QString &campo = QStringLiteral("CODIGO"))
{
    QList<int> r;
    for (d.first(); !d.eof(); d.next())
        r << d[campo].asInteger();
    return r;
}

} // namespace

TEST(UutilDatos, AnadeTodosRegistrosCopiesFromTheCurrentRowByPosition)
{
    auto s = tabla({{1, "uno", 1.5}, {2, "dos", 2.5}, {3, "tres", 3.5}, {4, "cuatro", 4.5}});
    auto t = std::make_unique<MemDataSet>();  // other names, same positions
    t->addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("TEXTO"), FieldType::String, 30);
    t->addFieldDef(QStringLiteral("IMPORTE"), FieldType::Float);
    t->createDataSet();
    t->appendRecord({9, "previo", 0.0});
    t->edit();
    t->fieldByName(QStringLiteral("TEXTO"))->setAsString(QStringLiteral("pendiente"));

    s->setRecNo(3);
    AnadeTodosRegistros(*s, *t);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(codigos(*t, QStringLiteral("ID")), (QList<int>{9, 3, 4}));
    t->locate(QStringLiteral("ID"), 9);
    EXPECT_EQ(t->fieldByName(QStringLiteral("TEXTO"))->asString(), QStringLiteral("pendiente"));
    t->locate(QStringLiteral("ID"), 4);
    EXPECT_EQ(t->fieldByName(QStringLiteral("TEXTO"))->asString(), QStringLiteral("cuatro"));
    EXPECT_DOUBLE_EQ(t->fieldByName(QStringLiteral("IMPORTE"))->asFloat(), 4.5);

    auto vacia = tabla({});
    try {
        AnadeTodosRegistros(*vacia, *t);
        ADD_FAILURE();
    } catch (const EUtilError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La tabla origen está vacía"));
    }
}

TEST(UutilDatos, CopiaCamposAndLists)
{
    auto s = tabla({{1, "uno", 1.5}});
    auto t = tabla({{2, "dos", 1.5}});
    int cambios = 0;
    t->fieldByName(QStringLiteral("PRECIO"))->onChange = [&](Field &) { ++cambios; };
    t->edit();
    CopiaCampos(*s, *t, {QStringLiteral("NOMBRE"), QStringLiteral("PRECIO")}, true);
    EXPECT_EQ(t->fieldByName(QStringLiteral("NOMBRE"))->asString(), QStringLiteral("uno"));
    EXPECT_EQ(cambios, 0);  // equal values are not assigned with the flag set
    CopiaCampos(*s, *t, {QStringLiteral("PRECIO")}, false);
    EXPECT_EQ(cambios, 1);
    EXPECT_EQ(t->state(), DataSetState::Edit);

    CopiaCamposLista(*s, *t, {QStringLiteral("CODIGO")}, {QStringLiteral("PRECIO")});
    EXPECT_DOUBLE_EQ(t->fieldByName(QStringLiteral("PRECIO"))->asFloat(), 1.0);
    try {
        CopiaCamposLista(*s, *t, {QStringLiteral("NOMBRE"), QStringLiteral("CODIGO")}, {QStringLiteral("NOMBRE")});
        ADD_FAILURE();
    } catch (const EUtilError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error copiando campos. La longitud del origen y el destino es distinta"));
    }
    EXPECT_THROW(CopiaCampos(*s, *t, {QStringLiteral("NO_EXISTE")}, false), std::exception);
}

TEST(UutilDatos, RefrescaTablaKeepsTheRowOrFallsBackToTheFirst)
{
    auto m = tabla({{1, "a", 0.0}, {2, "b", 0.0}, {3, "c", 0.0}});
    m->setRecNo(2);
    RefrescaTabla(*m);
    EXPECT_EQ(m->fieldByName(QStringLiteral("CODIGO"))->asInteger(), 2);

    MemDataSet otra;  // another cursor over the same rows deletes the current one
    otra.cloneCursor(m.get(), true);
    otra.locate(QStringLiteral("CODIGO"), 2);
    otra.deleteRecord();
    const int donde = m->fieldByName(QStringLiteral("CODIGO"))->asInteger();
    EXPECT_NE(donde, 2);
    EXPECT_NO_THROW(RefrescaTabla(*m));
    EXPECT_EQ(m->fieldByName(QStringLiteral("CODIGO"))->asInteger(), donde);
    EXPECT_EQ(codigos(*m), (QList<int>{1, 3}));
}
