// The record form base on the agents table: the OK/Cancel choreography by mode, the give-back of a
// proposed code, repeat mode committing each record, a refused post, and the opener's transaction.
#include "FormsFixture.h"
#include "forms/framework/TFRCustomDatos.h"
#include "platform/ui/DBEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QPushButton>

namespace {

// A small agent form, built as every concrete record form is.
class TFRDatosAgentePrueba : public TFRCustomDatos
{
public:
    TFRDatosAgentePrueba(TDM &dm, const QString &procedimiento) : TFRCustomDatos(nullptr)
    {
        TablaDatos = &dm.TAgente;
        setWindowTitle(QStringLiteral("Datos Agente"));
        DBENombre = new DBEdit(Panel3);
        DBENombre->setObjectName(QStringLiteral("DBENombre"));
        Panel3->layout()->addWidget(DBENombre);
        DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
        DBENombre->bind(TablaDatos, QStringLiteral("NOMBRE"));
        FormCreate();
        DevolverCodigoCon(procedimiento);
    }
    DBEdit *DBENombre;
};

enum class Modo { Alta, Modificar, Ver };
enum class Codigo { Propuesto, Cambiado, DevolucionFalla };

struct CasoCierre {
    const char *nombre;
    Modo modo;
    bool aceptar;
    Codigo codigo;
    bool quedaAbierto;     // after the first close request
    bool filaPropuesta;    // committed row with the proposed code at the end
    bool filaTecleada;     // committed row with code 500
    int pasoGenerador;     // generator at the end, relative to before the form
    int avisosDevolucion;  // warnings about a code that could not be given back
};
void PrintTo(const CasoCierre &c, std::ostream *os) { *os << c.nombre; }


class TFRCustomDatosCasos : public FormsDbTest, public ::testing::WithParamInterface<CasoCierre>
{
};

const QString kNoExiste = QStringLiteral("PRETRASACONTADORNOEXISTE");
const QString kAgente = QStringLiteral("PRETRASACONTADORAGENTE");

TEST_P(TFRCustomDatosCasos, CierreSegunModoYCodigo)
{
    const CasoCierre c = GetParam();
    sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (7, 'SIETE')"));
    dm->TAgente.open();
    const int g0 = generador(QStringLiteral("GC_AGENTE"));
    if (c.modo == Modo::Alta) {
        dm->TAgente.insert();
    } else {
        ASSERT_TRUE(dm->TAgente.locate(QStringLiteral("CODIGO"), 7));
        if (c.modo == Modo::Modificar)
            dm->TAgente.edit();
    }
    const QVariant propuesto = dm->TAgente["CODIGO"].value();
    TFRDatosAgentePrueba f(*dm, c.codigo == Codigo::DevolucionFalla ? kNoExiste : kAgente);
    f.show();
    if (c.modo != Modo::Ver)
        dm->TAgente["NOMBRE"].setValue(QStringLiteral("NUEVO"));
    if (c.codigo != Codigo::Propuesto && c.modo == Modo::Alta)
        dm->TAgente["CODIGO"].setValue(500);
    for (int i = 0; i < c.avisosDevolucion; ++i)
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("No se ha podido devolver"));

    (c.aceptar ? f.BBTOk : f.BBTCancelar)->click();
    EXPECT_EQ(f.isVisible(), c.quedaAbierto);
    if (f.isVisible()) {
        // Repeat mode: the next record is already there with its own proposed code.
        EXPECT_EQ(dm->TAgente.state(), DataSetState::Insert);
        EXPECT_EQ(f.ValorSugerido, dm->TAgente["CODIGO"].value());
        f.BBTCancelar->click();
        EXPECT_FALSE(f.isVisible());
    }

    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    const int conPropuesto = comprometido(QStringLiteral("SELECT COUNT(*) FROM TAGENTE WHERE CODIGO = ?"), {propuesto}).toInt();
    EXPECT_EQ(conPropuesto == 1, c.filaPropuesta || (c.modo != Modo::Alta));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TAGENTE WHERE CODIGO = 500")).toInt(), c.filaTecleada ? 1 : 0);
    EXPECT_EQ(generador(QStringLiteral("GC_AGENTE")) - g0, c.pasoGenerador);
    EXPECT_EQ(avisos(QStringLiteral("No se ha podido devolver")), c.avisosDevolucion);
    const QString nombre = comprometido(QStringLiteral("SELECT NOMBRE FROM TAGENTE WHERE CODIGO = 7")).toString();
    EXPECT_EQ(nombre, c.modo == Modo::Modificar && c.aceptar ? QStringLiteral("NUEVO") : QStringLiteral("SIETE"));
}

// Alta + OK: the record is committed and the form stays open on the next one (closed afterwards
// with Cancel, which gives that next code back).
INSTANTIATE_TEST_SUITE_P(
    Casos, TFRCustomDatosCasos,
    ::testing::Values(
        CasoCierre{"AltaAceptarPropuesto", Modo::Alta, true, Codigo::Propuesto, true, true, false, 1, 0},
        CasoCierre{"AltaAceptarCambiado", Modo::Alta, true, Codigo::Cambiado, true, false, true, 0, 0},
        CasoCierre{"AltaAceptarDevolucionFalla", Modo::Alta, true, Codigo::DevolucionFalla, true, false, true, 2, 2},
        CasoCierre{"AltaCancelar", Modo::Alta, false, Codigo::Propuesto, false, false, false, 0, 0},
        CasoCierre{"AltaCancelarCambiado", Modo::Alta, false, Codigo::Cambiado, false, false, false, 0, 0},
        CasoCierre{"AltaCancelarDevolucionFalla", Modo::Alta, false, Codigo::DevolucionFalla, false, false, false, 1, 1},
        CasoCierre{"ModificarAceptar", Modo::Modificar, true, Codigo::Propuesto, false, false, false, 0, 0},
        CasoCierre{"ModificarCancelar", Modo::Modificar, false, Codigo::Propuesto, false, false, false, 0, 0},
        CasoCierre{"VerAceptar", Modo::Ver, true, Codigo::Propuesto, false, false, false, 0, 0},
        CasoCierre{"VerCancelar", Modo::Ver, false, Codigo::Propuesto, false, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<CasoCierre> &i) { return std::string(i.param.nombre); });

class TFRCustomDatosTest : public FormsDbTest
{
};

TEST_F(TFRCustomDatosTest, RepeticionConfirmaCadaRegistroAntesDelSiguiente)
{
    dm->TAgente.open();
    dm->TAgente.insert();
    TFRDatosAgentePrueba f(*dm, kAgente);
    f.show();
    QList<int> aceptados;
    for (const char *nombre : {"UNO", "DOS", "TRES"}) {
        aceptados << dm->TAgente["CODIGO"].asInteger();
        dm->TAgente["NOMBRE"].setValue(QString::fromLatin1(nombre));
        f.BBTOk->click();
        ASSERT_TRUE(f.isVisible());
        // Already visible to another workstation while the form is still open.
        EXPECT_EQ(comprometido(QStringLiteral("SELECT NOMBRE FROM TAGENTE WHERE CODIGO = ?"), {aceptados.last()}).toString(),
                  QString::fromLatin1(nombre));
    }
    f.BBTCancelar->click();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TAGENTE")).toInt(), 3);
    EXPECT_EQ(generador(QStringLiteral("GC_AGENTE")), aceptados.last());
}

TEST_F(TFRCustomDatosTest, PostRechazadoDejaElFormularioAbiertoConLoTecleado)
{
    sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (7, 'SIETE')"));
    dm->TAgente.open();
    dm->TAgente.insert();
    const int propuesto = dm->TAgente["CODIGO"].asInteger();
    TFRDatosAgentePrueba f(*dm, kAgente);
    f.show();
    dm->TAgente["CODIGO"].setValue(7);
    dm->TAgente["NOMBRE"].setValue(QStringLiteral("REPETIDO"));
    dialogos->answerBox(MsgBox::IdOk);
    f.BBTOk->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dm->TAgente.state(), DataSetState::Insert);
    EXPECT_EQ(dm->TAgente["NOMBRE"].asString(), QStringLiteral("REPETIDO"));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NOMBRE FROM TAGENTE WHERE CODIGO = 7")).toString(), QStringLiteral("SIETE"));
    // The proposed code was not used: given back on Cancel.
    f.BBTCancelar->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(generador(QStringLiteral("GC_AGENTE")), propuesto - 1);
}

TEST_F(TFRCustomDatosTest, DentroDeLaTransaccionDelQueAbreNoRepiteNiConfirma)
{
    dm->TAgente.open();
    db().defaultTransaction().start();
    dm->TAgente.insert();
    TFRDatosAgentePrueba f(*dm, kAgente);
    EXPECT_FALSE(f.repetible);
    EXPECT_FALSE(f.TransaccionPropia());
    f.show();
    dm->TAgente["NOMBRE"].setValue(QStringLiteral("DEL QUE ABRE"));
    f.BBTOk->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TAGENTE")).toInt(), 0);
    db().defaultTransaction().rollback();
}

TEST_F(TFRCustomDatosTest, CodigoNoEnlazadoNuncaProponeNiDevuelve)
{
    dm->TAgente.open();
    const int g0 = generador(QStringLiteral("GC_AGENTE"));
    dm->TAgente.insert();
    TFRCustomDatos f;
    f.TablaDatos = &dm->TAgente;
    f.FormCreate();
    int devoluciones = 0;
    f.OnCancelaCodigo = [&](const QVariant &) { ++devoluciones; };
    EXPECT_TRUE(f.ValorSugerido.isNull());
    f.show();
    f.BBTCancelar->click();
    EXPECT_EQ(devoluciones, 0);
    EXPECT_EQ(generador(QStringLiteral("GC_AGENTE")), g0 + 1);
}

TEST(TFRCustomDatosTitulo, TituloPorModoEIdioma)
{
    const struct {
        const char *caption;
        DataSetState estado;
        const char *idioma;
        const char *esperado;
    } casos[] = {
        {"Datos Cliente", DataSetState::Insert, "ESP", "Introduciendo Datos Cliente"},
        {"Datos Cliente", DataSetState::Browse, "ESP", "Ver Datos Cliente"},
        {"Datos Cliente", DataSetState::Edit, "ESP", "Modificando Datos Cliente"},
        {"Datos Cliente", DataSetState::Insert, "EUS", "Bezeroa datuak sartzen"},
        {"Cliente", DataSetState::Browse, "EUS", "Bezeroa datuak ikusi"},
        // Editing changes a record: "aldatzen", never "altatu" (creating it).
        {"DATOS Fecha", DataSetState::Edit, "EUS", "Data datuak aldatzen"},
        // The whole caption when the dictionary has it; no Spanish word left in the title.
        {"Datos del Ticket", DataSetState::Insert, "EUS", "Tiketaren datuak sartzen"},
        {"Datos de Artículo", DataSetState::Edit, "EUS", "Artikuluaren datuak aldatzen"},
        {"Datos de la Empresa", DataSetState::Browse, "EUS", "Enpresaren datuak ikusi"},
        // A caption already in Basque keeps its single "datuak".
        {"Itxieraren datuak", DataSetState::Edit, "EUS", "Itxieraren datuak aldatzen"},
        // A caption that names no entity: the dictionary's whole title, never two glued translations.
        {"Cerrar Caja", DataSetState::Edit, "EUS", "Kutxaren itxiera aldatzen"},
        {"Cerrar Caja", DataSetState::Edit, "ESP", "Modificando Cerrar Caja"},
    };
    for (const auto &c : casos) {
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QString::fromLatin1(c.idioma)));
        EXPECT_EQ(TFRCustomDatos::TituloEstado(QString::fromUtf8(c.caption), c.estado, QString::fromLatin1(c.idioma)),
                  QString::fromUtf8(c.esperado))
            << c.caption << " " << c.idioma;
        TIdioma::instalar(std::move(previo));
    }
}

TEST(TFRCustomDatosCodigo, SoloUnCodigoEnteroSePuedeDevolver)
{
    EXPECT_EQ(TFRCustomDatos::CodigoEntero(12), QVariant(12));
    EXPECT_EQ(TFRCustomDatos::CodigoEntero(QStringLiteral(" 0042 ")), QVariant(42));
    EXPECT_TRUE(TFRCustomDatos::CodigoEntero(QStringLiteral("A12")).isNull());
    EXPECT_TRUE(TFRCustomDatos::CodigoEntero(QVariant()).isNull());
    EXPECT_TRUE(TFRCustomDatos::CodigoEntero(0).isNull());
}

} // namespace

namespace {

TEST_F(TFRCustomDatosTest, TeclasDelFormulario)
{
    dm->TAgente.open();
    dm->TAgente.insert();
    TFRDatosAgentePrueba f(*dm, kAgente);
    auto *comision = new DBEdit(f.Panel3);
    f.Panel3->layout()->addWidget(comision);
    f.show();
    QApplication::setActiveWindow(&f);
    // The commission: the account number, though stored as a float, takes only digits.
    Field *numerico = dm->TAgente.findField(QStringLiteral("PORCENTAGE"));
    ASSERT_NE(numerico, nullptr);
    ASSERT_TRUE(fieldtype::isFloat(numerico->dataType()));
    comision->bind(&dm->TAgente, numerico->fieldName());

    // Enter moves on from an edit.
    f.DBENombre->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.DBENombre);
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(f.DBENombre, &intro);
    EXPECT_NE(QApplication::focusWidget(), f.DBENombre);

    // "." is a decimal comma in a numeric field and stays a dot in a text field.
    const QChar sep = QLocale().decimalPoint().at(0);
    for (DBEdit *e : {comision, f.DBENombre}) {
        e->setFocus();
        e->clear();
        for (const auto &[tecla, texto] : {std::pair{Qt::Key_1, "1"}, {Qt::Key_Period, "."}, {Qt::Key_5, "5"}}) {
            QKeyEvent k(QEvent::KeyPress, tecla, Qt::NoModifier, QString::fromLatin1(texto));
            QApplication::sendEvent(e, &k);
        }
        const bool esNumero = e == comision && sep == QLatin1Char(',');
        EXPECT_EQ(e->text(), esNumero ? QStringLiteral("1,5") : QStringLiteral("1.5")) << e->objectName().toStdString();
    }
    f.DBENombre->clear();
    f.BBTCancelar->click();
}

} // namespace
