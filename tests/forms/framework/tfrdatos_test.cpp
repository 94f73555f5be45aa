// The header-and-lines base: the give-back through the named procedure, the scanner rule into the
// lines, the early header post rolled back on Cancel, a refused line and a refused code change.
#include "FormsFixture.h"
#include "core/TUtilFicheros.h"
#include "forms/framework/IEntradaCodigoBarras.h"
#include "forms/framework/TFRDatos.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBEdit.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A colour card: header only, code counted by GC_COLOR.
class TFRDatosColorPrueba : public TFRDatos
{
public:
    TFRDatosColorPrueba(TDM &dm, const QString &procedimiento) : TFRDatos(nullptr)
    {
        Tabladatos = &dm.TColor;
        setWindowTitle(QStringLiteral("Datos Color"));
        FormCreate();
        ProcedureNameRetrasar = procedimiento;
    }
};

// A header-and-lines document (sales order) with scanner capture.
class TFRDatosPedidoLineas : public TFRDatos
{
public:
    explicit TFRDatosPedidoLineas(TDM &dm) : TFRDatos(nullptr)
    {
        Tabladatos = &dm.TPedidoVenta;
        TablaDatosDetalle = &dm.TDtPedidoVenta;
        setWindowTitle(QStringLiteral("Datos Pedido"));
        ENota = new QLineEdit(PDatos);
        ENota->setObjectName(QStringLiteral("ENota"));
        PDatos->layout()->addWidget(ENota);
        FormCreate();
        ProcedureNameRetrasar = QStringLiteral("PRETRASACONTADORPEDIDOVENTA");
        AltaCBAutomatico = true;
        VigilarEsteCampoDt = QStringLiteral("DESCRIPCION");
    }
    void CambioCampoVigilado() override { ++cambiosVigilados; }
    QLineEdit *ENota;
    int cambiosVigilados = 0;
};

// Records the codes it is given; an unknown code touches the line, then refuses (the form must
// leave no trace of it).
class EntradaCBPrueba : public IEntradaCodigoBarras
{
public:
    void EjecutarCB(DataSet &lineas, const QString &codigo) override
    {
        codigos << codigo;
        if (codigo.endsWith(QLatin1String("0000000000000"))) {
            lineas.append();
            lineas[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("A MEDIAS"));
            throw DataSetError(QStringLiteral("No se encuentra el artículo ó código de barras"));
        }
        lineas.append();
        lineas[QStringLiteral("DESCRIPCION")].setValue(codigo);
        lineas.post();
    }
    QStringList codigos;
};

class TFRDatosTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        if (db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TSERIE WHERE CODIGO = 'A'")).toInt() == 0)
            sql(QStringLiteral("INSERT INTO TSERIE (CODIGO) VALUES ('A')"));
        auto e = std::make_unique<EntradaCBPrueba>();
        entrada = e.get();
        previa = IEntradaCodigoBarras::Instalar(std::move(e));
    }
    void TearDown() override
    {
        IEntradaCodigoBarras::Instalar(std::move(previa));
        FormsDbTest::TearDown();
    }
    EntradaCBPrueba *entrada = nullptr;
    std::unique_ptr<IEntradaCodigoBarras> previa;
};

struct CasoDevolucion {
    const char *nombre;
    bool alta;
    bool aceptar;
    bool cambiar;
    int pasoGenerador;
};
void PrintTo(const CasoDevolucion &c, std::ostream *os) { *os << c.nombre; }

class TFRDatosDevolucion : public TFRDatosTest, public ::testing::WithParamInterface<CasoDevolucion>
{
};

TEST_P(TFRDatosDevolucion, DevuelveElCodigoSoloSiNoSeUso)
{
    const CasoDevolucion c = GetParam();
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (700, 'ROJO')"));
    dm->TColor.open();
    const int g0 = generador(QStringLiteral("GC_COLOR"));
    if (c.alta) {
        dm->TColor.insert();
    } else {
        ASSERT_TRUE(dm->TColor.locate(QStringLiteral("CODIGO"), 700));
        dm->TColor.edit();
    }
    TFRDatosColorPrueba f(*dm, QStringLiteral("PRETRASACONTADORCOLOR"));
    EXPECT_EQ(f.RetrasaContador, c.alta);
    f.show();
    dm->TColor["DESCRIPCION"].setValue(QStringLiteral("VERDE"));
    if (c.cambiar)
        dm->TColor["CODIGO"].setValue(900);
    (c.aceptar ? f.BBTOk : f.BBTCancelar)->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(generador(QStringLiteral("GC_COLOR")) - g0, c.pasoGenerador);
    const int verdes = comprometido(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE DESCRIPCION = 'VERDE'")).toInt();
    EXPECT_EQ(verdes, c.aceptar ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, TFRDatosDevolucion,
                         ::testing::Values(CasoDevolucion{"AltaAceptarPropuesto", true, true, false, 1},
                                           CasoDevolucion{"AltaAceptarCambiado", true, true, true, 0},
                                           CasoDevolucion{"AltaCancelar", true, false, false, 0},
                                           CasoDevolucion{"ModificarAceptar", false, true, false, 0},
                                           CasoDevolucion{"ModificarCancelar", false, false, false, 0}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(TFRDatosTest, LectorSoloTrece_OQuinceConAsterisco)
{
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    dm->TPedidoVenta.insert();
    TFRDatosPedidoLineas f(*dm);
    f.show();
    const struct {
        const char *tecleado;
        bool entra;
    } casos[] = {
        {"8400000000017", true},    {"840000000001", false},     {"84000000000171", false},
        {"*84000000000171", true},  {"884000000000171", false},  {"", false},
    };
    for (const auto &c : casos) {
        const int antes = entrada->codigos.size();
        for (QChar ch : QString::fromLatin1(c.tecleado))
            f.TeclaPulsada(QString(ch));
        f.IntroPulsada();
        EXPECT_EQ(entrada->codigos.size() - antes, c.entra ? 1 : 0) << c.tecleado;
        if (c.entra)
            EXPECT_EQ(entrada->codigos.last(), QString::fromLatin1(c.tecleado));
        EXPECT_TRUE(f.buffer.isEmpty());
    }
    // The header was stored for its lines; the lines hold the two scans.
    EXPECT_EQ(dm->TDtPedidoVenta.recordCount(), 2);
    // Cancel with lines read asks before it throws them away.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Se perderán los datos introducidos"));
    f.BBTCancelar->click();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA")).toInt(), 0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA")).toInt(), 0);
}

TEST_F(TFRDatosTest, LecturaDesconocidaLoDiceYNoCambiaLineas)
{
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    dm->TPedidoVenta.insert();
    TFRDatosPedidoLineas f(*dm);
    f.show();
    for (QChar ch : QStringLiteral("0000000000000"))
        f.TeclaPulsada(QString(ch));
    EXPECT_THROW(f.IntroPulsada(), DataSetError);
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Browse);
    EXPECT_EQ(dm->TDtPedidoVenta.recordCount(), 0);
    f.BBTCancelar->click();
}

TEST_F(TFRDatosTest, TeclasNoVanAlRegistroYUnaLecturaSi)
{
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    dm->TPedidoVenta.insert();
    TFRDatosPedidoLineas f(*dm);
    f.show();
    QApplication::setActiveWindow(&f);
    f.ENota->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.ENota);
    // A log of this test's own (tests running alongside write theirs).
    const QByteArray xdgPrevio = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    struct Restaura {
        QByteArray v;
        ~Restaura() { v.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", v); }
    } restaura{xdgPrevio};
    QFile log(TUtilFicheros::RutaLog());
    ASSERT_TRUE(log.fileName().startsWith(tmp.path()));
    const qint64 antes = log.exists() ? log.size() : 0;
    const QString codigo = QStringLiteral("8400000000017");
    for (QChar ch : codigo) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(f.ENota, &k);
    }
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(f.ENota, &intro);
    ASSERT_EQ(entrada->codigos, QStringList{codigo});
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(antes);
    const QString nuevo = QString::fromUtf8(log.readAll());
    EXPECT_EQ(nuevo.count(QStringLiteral("840000")), 1) << nuevo.toStdString();
    EXPECT_TRUE(nuevo.contains(QStringLiteral("Código de barras leído: ") + codigo));
    // Cancel with lines read asks before it throws them away.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Se perderán los datos introducidos"));
    f.BBTCancelar->click();
}

TEST_F(TFRDatosTest, SinServicioDeLecturaLoDice)
{
    auto propia = IEntradaCodigoBarras::Instalar(nullptr);
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    dm->TPedidoVenta.insert();
    TFRDatosPedidoLineas f(*dm);
    f.show();
    f.buffer = QStringLiteral("8400000000017");
    try {
        f.IntroPulsada();
        ADD_FAILURE() << "sin aviso";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no disponible")));
    }
    IEntradaCodigoBarras::Instalar(std::move(propia));
    f.BBTCancelar->click();
}

TEST_F(TFRDatosTest, LineaRechazadaSeQuedaYElCerrojoSeLevantaAlGrabar)
{
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    dm->TPedidoVenta.insert();
    TFRDatosPedidoLineas f(*dm);
    f.show();
    f.RxDBGrid1Enter();
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Insert);
    dm->TDtPedidoVenta["DESCRIPCION"].setValue(QStringLiteral("MALA"));
    EXPECT_EQ(f.cambiosVigilados, 1);
    dm->TDtPedidoVenta["C_ARTICULO"].setValue(QStringLiteral("NOEXISTE"));
    EXPECT_ANY_THROW(f.RxDBGrid1Exit());
    EXPECT_TRUE(f.excepcionDetalle);
    EXPECT_EQ(dm->TDtPedidoVenta["DESCRIPCION"].asString(), QStringLiteral("MALA"));
    dm->TDtPedidoVenta["C_ARTICULO"].clear();
    f.RxDBGrid1Exit();
    EXPECT_FALSE(f.excepcionDetalle);
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Browse);
    f.BBTOk->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE DESCRIPCION = 'MALA'")).toInt(), 1);
}

TEST_F(TFRDatosTest, CambioDeCodigoRechazadoEnModificacionVuelveAlDeApertura)
{
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (5, 'A')"));
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (6, 'A')"));
    dm->TPedidoVenta.open();
    dm->TDtPedidoVenta.open();
    ASSERT_TRUE(dm->TPedidoVenta.locate(QStringLiteral("CODIGO"), 5));
    dm->TPedidoVenta.edit();
    // A tag left on the shared field by an earlier insert must not be what is restored.
    dm->TPedidoVenta["CODIGO"].setTag(77);
    TFRDatosPedidoLineas f(*dm);
    f.show();
    EXPECT_EQ(f.CodigoARestaurar(), QVariant(5));
    dialogos->answerBox(MsgBox::IdOk);
    dm->TPedidoVenta["CODIGO"].setValue(6);
    EXPECT_EQ(dm->TPedidoVenta["CODIGO"].asInteger(), 5);
    EXPECT_FALSE(f.CambiandoCodigo);
    f.BBTCancelar->click();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA WHERE CODIGO IN (5, 6)")).toInt(), 2);
}

} // namespace

namespace {

TEST_F(TFRDatosTest, SinPermisoParaCambiarElCodigoNoSeEntraEnEl)
{
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (700, 'ROJO')"));
    dm->TColor.open();
    ASSERT_TRUE(dm->TColor.locate(QStringLiteral("CODIGO"), 700));
    dm->TColor.edit();
    TFRDatosColorPrueba f(*dm, QStringLiteral("PRETRASACONTADORCOLOR"));
    auto *codigo = new DBEdit(f.PDatos);
    codigo->bind(&dm->TColor, QStringLiteral("CODIGO"));
    f.PermitirCambiarElCodigo = false;
    f.show();
    EXPECT_FALSE(codigo->isEnabled());
    EXPECT_TRUE(codigo->dataLink()->readOnly());
    f.BBTCancelar->click();
}

TEST_F(TFRDatosTest, EnEuskeraTituloYBotones)
{
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (700, 'ROJO')"));
    dm->TColor.open();
    ASSERT_TRUE(dm->TColor.locate(QStringLiteral("CODIGO"), 700));
    {
        TFRDatosColorPrueba f(*dm, QStringLiteral("PRETRASACONTADORCOLOR"));
        f.setWindowTitle(QStringLiteral("Datos Cliente"));
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Bezeroa datuak ikusi"));
        EXPECT_EQ(f.PTituloDatos->text(), f.windowTitle());
        EXPECT_EQ(f.BBTCancelar->text().remove(QLatin1Char('&')), QStringLiteral("Utzi"));
        f.BBTCancelar->click();
    }
    TIdioma::instalar(std::move(previo));
}

} // namespace
