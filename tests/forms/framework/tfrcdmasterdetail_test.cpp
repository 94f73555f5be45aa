// The master-detail base on sales orders and their lines: the early header post inside the form's
// transaction, its rollback on Cancel, repeat mode committing each document, the number give-back,
// the line-post latch, a refused header change and the view mode.
#include "FormsFixture.h"
#include "forms/framework/TFRCDMasterDetail.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBEdit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include "platform/ui/DBGrid.h"

namespace {

const QString kGen = QStringLiteral("GC_PEDIDOVENTA");

class TFRDatosPedidoPrueba : public TFRCDMasterDetail
{
public:
    explicit TFRDatosPedidoPrueba(TDM &dm, bool repetir = true) : TFRCDMasterDetail(nullptr)
    {
        TablaDatos = &dm.TPedidoVenta;
        TDetail = &dm.TDtPedidoVenta;
        setWindowTitle(QStringLiteral("Datos Pedido"));
        DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
        FormCreate();
        if (!repetir)
            repetible = false;
        DevolverCodigoCon(QStringLiteral("PRETRASACONTADORPEDIDOVENTA"));
    }
};

class TFRCDMasterDetailTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        if (db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TSERIE WHERE CODIGO = 'A'")).toInt() == 0)
            sql(QStringLiteral("INSERT INTO TSERIE (CODIGO) VALUES ('A')"));
        dm->TPedidoVenta.open();
        dm->TDtPedidoVenta.open();
    }
    int cabeceras(const QVariant &codigo) const
    {
        return const_cast<TFRCDMasterDetailTest *>(this)
            ->comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA WHERE CODIGO = ?"), {codigo})
            .toInt();
    }
    int propias(const QVariant &codigo)
    {
        return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA WHERE CODIGO = ?"), {codigo}).toInt();
    }
};

TEST_F(TFRCDMasterDetailTest, CabeceraAnticipadaSeDeshaceAlCancelarSinPerderNumero)
{
    const int g0 = generador(kGen);
    dm->TPedidoVenta.insert();
    const QVariant numero = dm->TPedidoVenta["CODIGO"].value();
    TFRDatosPedidoPrueba f(*dm);
    ASSERT_TRUE(f.TransaccionPropia());
    f.show();
    f.DBGDetailEnter();
    // Stored for its lines, inside the form's transaction only.
    EXPECT_EQ(propias(numero), 1);
    EXPECT_EQ(cabeceras(numero), 0);
    EXPECT_EQ(dm->TPedidoVenta.state(), DataSetState::Edit);
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Insert);

    f.BBTCancelar->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(propias(numero), 0);
    EXPECT_EQ(cabeceras(numero), 0);
    EXPECT_EQ(generador(kGen), g0);
}

struct CasoRepeticion {
    const char *nombre;
    bool repetir;
    bool cambiarNumero;
    int pasoGenerador;   // after the document is accepted (before any further Cancel)
};
void PrintTo(const CasoRepeticion &c, std::ostream *os) { *os << c.nombre; }


class TFRCDMasterDetailRepeticion : public TFRCDMasterDetailTest, public ::testing::WithParamInterface<CasoRepeticion>
{
};

TEST_P(TFRCDMasterDetailRepeticion, AceptarConfirmaYDevuelveElNumeroNoUsado)
{
    const CasoRepeticion c = GetParam();
    const int g0 = generador(kGen);
    dm->TPedidoVenta.insert();
    const QVariant numero = dm->TPedidoVenta["CODIGO"].value();
    TFRDatosPedidoPrueba f(*dm, c.repetir);
    f.show();
    f.DBGDetailEnter();
    dm->TDtPedidoVenta["DESCRIPCION"].setValue(QStringLiteral("LINEA"));
    f.DBGDetailExit();
    const QVariant usado = c.cambiarNumero ? QVariant(900) : numero;
    if (c.cambiarNumero)
        dm->TPedidoVenta["CODIGO"].setValue(900);   // a watched field: the header is posted again
    EXPECT_EQ(propias(usado), 1);

    f.BBTOk->click();
    EXPECT_EQ(cabeceras(usado), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {usado}).toInt(), 1);
    EXPECT_EQ(f.isVisible(), c.repetir);
    if (c.repetir) {
        // The next document is already stored in the new transaction, with the next free number.
        const QVariant siguiente = dm->TPedidoVenta["CODIGO"].value();
        EXPECT_EQ(f.ValorSugerido, siguiente);
        EXPECT_EQ(propias(siguiente), 1);
        EXPECT_EQ(cabeceras(siguiente), 0);
        EXPECT_EQ(dm->TPedidoVenta.state(), DataSetState::Edit);
        f.BBTCancelar->click();
        EXPECT_EQ(propias(siguiente), 0);
    }
    EXPECT_EQ(generador(kGen) - g0, c.pasoGenerador);
}

INSTANTIATE_TEST_SUITE_P(Casos, TFRCDMasterDetailRepeticion,
                         ::testing::Values(CasoRepeticion{"RepiteNumeroPropuesto", true, false, 1},
                                           CasoRepeticion{"RepiteNumeroCambiado", true, true, 0},
                                           CasoRepeticion{"SinRepetirNumeroPropuesto", false, false, 1},
                                           CasoRepeticion{"SinRepetirNumeroCambiado", false, true, 0}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(TFRCDMasterDetailTest, LineaRechazadaSuspendeElPostHastaElSiguientePostCorrecto)
{
    dm->TPedidoVenta.insert();
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    f.DBGDetailEnter();
    dm->TDtPedidoVenta["C_ARTICULO"].setValue(QStringLiteral("NOEXISTE"));
    EXPECT_ANY_THROW(f.DBGDetailExit());
    EXPECT_TRUE(f.OnException());
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Insert);   // what was typed stays
    // While latched, leaving and entering the grid post nothing.
    EXPECT_NO_THROW(f.DBGDetailExit());
    EXPECT_NO_THROW(f.DBGDetailEnter());

    dm->TDtPedidoVenta["C_ARTICULO"].clear();
    f.DataSetPost1->trigger();
    EXPECT_FALSE(f.OnException());
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Browse);
    // Automatic posting is back: a new modified line is posted on leaving the grid.
    dm->TDtPedidoVenta.append();
    dm->TDtPedidoVenta["DESCRIPCION"].setValue(QStringLiteral("OTRA"));
    f.DBGDetailExit();
    EXPECT_EQ(dm->TDtPedidoVenta.state(), DataSetState::Browse);
    // Cancel with lines stored asks before it throws them away.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Se perderán los datos introducidos"));
    f.BBTCancelar->click();
}

TEST_F(TFRCDMasterDetailTest, CambioDeCabeceraRechazadoVuelveAlCodigoAnterior)
{
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (5, 'A')"));
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (6, 'A')"));
    dm->TPedidoVenta.refresh();
    ASSERT_TRUE(dm->TPedidoVenta.locate(QStringLiteral("CODIGO"), 5));
    dm->TPedidoVenta.edit();
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    dialogos->answerBox(MsgBox::IdOk);
    dm->TPedidoVenta["CODIGO"].setValue(6);
    EXPECT_EQ(dm->TPedidoVenta["CODIGO"].asInteger(), 5);
    EXPECT_TRUE(f.acabado);
    f.BBTCancelar->click();
    EXPECT_EQ(cabeceras(5), 1);
}

TEST_F(TFRCDMasterDetailTest, VerNuncaCuentaComoAceptado)
{
    sql(QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (5, 'A')"));
    dm->TPedidoVenta.refresh();
    ASSERT_TRUE(dm->TPedidoVenta.locate(QStringLiteral("CODIGO"), 5));
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    EXPECT_FALSE(f.DataSetDelete1->isEnabled());
    f.BBTOk->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Rejected));
}

TEST_F(TFRCDMasterDetailTest, BorrarLineaPreguntaYRespetaElNo)
{
    dm->TPedidoVenta.insert();
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    f.DBGDetailEnter();
    dm->TDtPedidoVenta["DESCRIPCION"].setValue(QStringLiteral("LINEA"));
    f.DBGDetailExit();
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("borrar"));
    f.DataSetDelete1->trigger();
    EXPECT_EQ(dm->TDtPedidoVenta.recordCount(), 1);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("borrar"));
    f.DataSetDelete1->trigger();
    EXPECT_EQ(dm->TDtPedidoVenta.recordCount(), 0);
    f.BBTCancelar->click();
}

TEST(TFRCDMasterDetailRutinas, EnlaceDelDetalleSeRestauraAlCerrar)
{
    MemDataSet cab, lin;
    cab.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    cab.createDataSet();
    lin.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    lin.addFieldDef(QStringLiteral("C_DOC"), FieldType::Integer);
    lin.createDataSet();
    lin.setMasterSource(&cab);
    lin.setMasterFields(QStringLiteral("CODIGO"));
    lin.setDetailFields(QStringLiteral("C_DOC"));
    cab.appendRecord({1});
    cab.appendRecord({2});
    {
        TFRCDMasterDetail f;
        f.TablaDatos = &cab;
        f.TDetail = &lin;
        f.FormCreate();
        TFRCDMasterDetail::PonerEnMasterDetail(lin, nullptr, QStringLiteral("CODIGO"), QString());
        EXPECT_EQ(lin.masterSource(), nullptr);
        f.show();
        f.BBTCancelar->click();
    }
    EXPECT_EQ(lin.masterSource(), &cab);
    EXPECT_EQ(lin.masterFields(), QStringLiteral("CODIGO"));
    EXPECT_EQ(lin.detailFields(), QStringLiteral("C_DOC"));
    EXPECT_TRUE(TFRCDMasterDetail::ExisteEnTabla(&lin["CODIGO"], cab, QStringLiteral("CODIGO")) == false);
    lin.append();
    lin["CODIGO"].setValue(2);
    EXPECT_TRUE(TFRCDMasterDetail::ExisteEnTabla(&lin["CODIGO"], cab, QStringLiteral("CODIGO")));
    lin["CODIGO"].setValue(9);
    EXPECT_FALSE(TFRCDMasterDetail::ExisteEnTabla(&lin["CODIGO"], cab, QStringLiteral("CODIGO")));
    lin.cancel();
}

} // namespace

namespace {

TEST_F(TFRCDMasterDetailTest, MasterExistGrabaLaCabeceraYHabilitaLasLineas)
{
    dm->TPedidoVenta.insert();
    const QVariant numero = dm->TPedidoVenta["CODIGO"].value();
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    EXPECT_FALSE(f.MasterExist());
    f.HabilitarDetalle(false);
    f.setMasterExist(true);
    EXPECT_TRUE(f.DBGDetail->isEnabled());
    EXPECT_EQ(dm->TPedidoVenta.state(), DataSetState::Edit);
    EXPECT_EQ(propias(numero), 1);
    f.setMasterExist(false);
    EXPECT_FALSE(f.DBGDetail->isEnabled());
    f.BBTCancelar->click();
    EXPECT_EQ(propias(numero), 0);
}

TEST_F(TFRCDMasterDetailTest, CampoVigiladoDeLaCabeceraLaGraba)
{
    sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (3, 'TRES')"));
    dm->TPedidoVenta.insert();
    const QVariant numero = dm->TPedidoVenta["CODIGO"].value();
    TFRDatosPedidoPrueba f(*dm);
    f.DSVerificarCampos << QStringLiteral("C_AGENTE");
    f.show();
    dm->TPedidoVenta["FECHAENTREGA"].setValue(QDateTime::currentDateTime());   // not watched
    EXPECT_EQ(propias(numero), 0);
    dm->TPedidoVenta["C_AGENTE"].setValue(3);
    EXPECT_EQ(propias(numero), 1);
    EXPECT_EQ(dm->TPedidoVenta.state(), DataSetState::Edit);
    f.BBTCancelar->click();
    EXPECT_EQ(propias(numero), 0);
}

} // namespace

namespace {

TEST_F(TFRCDMasterDetailTest, IntroEnLasLineasPasaALaCeldaSiguiente)
{
    dm->TPedidoVenta.insert();
    TFRDatosPedidoPrueba f(*dm);
    f.show();
    f.DBGDetailEnter();
    QAbstractItemModel *m = f.DBGDetail->model();
    ASSERT_GT(m->columnCount(), 2);
    f.DBGDetail->setCurrentIndex(m->index(0, 0));
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(f.DBGDetail, &intro);
    EXPECT_EQ(f.DBGDetail->currentIndex().column(), 1);
    f.BBTCancelar->click();
}

} // namespace
