// The registration of the forms library: its windows open by name, the data module's number
// dialog and the SQL channel's viewer are the library's windows.
#include "FormsFixture.h"
#include "SuperUsuario.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/RegistroForms.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "core/TFnpNumericEdit.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

class RegistroFormsTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        RegistrarVentanasForms();
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        qvtest::EntraComo(*dm);
    }
};

TEST_F(RegistroFormsTest, VentanasPorNombreSeAbren)
{
    for (const char *n : {"TFRConsulta", "TFrConsultaCDS", "TFrInsertaCantidad", "TFRMemoDB"}) {
        ASSERT_TRUE(TRegistroVentanas::Disponible(QString::fromLatin1(n))) << n;
        auto w = TRegistroVentanas::CrearVentana(QString::fromLatin1(n), nullptr);
        w->show();
        EXPECT_TRUE(w->isVisible()) << n;
        EXPECT_EQ(w->objectName(), QString::fromLatin1(n));
    }
}

TEST_F(RegistroFormsTest, PedirNumeroDelModuloEsElDialogoDeCantidad)
{
    ASSERT_TRUE(bool(dm->PedirNumero));
    for (bool aceptar : {true, false}) {
        dialogos->answerDialog(
            [&](QDialog &d) {
                auto &f = static_cast<TFrInsertaCantidad &>(d);
                d.show();
                EXPECT_EQ(f.LEtiqueta->text(), QStringLiteral("Cantidad:"));
                EXPECT_DOUBLE_EQ(f.NECantidad->Value(), 1);
                f.NECantidad->setValue(3);
                (aceptar ? f.BAceptar : f.BCancelar)->click();
                return d.result();
            },
            QStringLiteral("TFrInsertaCantidad"));
        double valor = 1;
        EXPECT_EQ(dm->PedirNumero(QStringLiteral("Cantidad:"), 2, 999, valor), aceptar);
        EXPECT_DOUBLE_EQ(valor, aceptar ? 3 : 1);
    }
}

TEST_F(RegistroFormsTest, VisorDelCanalSQLEsElSelector)
{
    sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (1, 'ANA')"));
    dialogos->answerDialog(
        [](QDialog &d) {
            auto &f = static_cast<TFrConsultaCDS &>(d);
            d.show();
            EXPECT_EQ(f.PTitulo->text(), QStringLiteral("Agentes"));
            f.ACOk->trigger();
            return d.result();
        },
        QStringLiteral("TFrConsultaCDS"));
    EXPECT_TRUE(dm->Canal.AbreConsultaDirecta(QStringLiteral("SELECT CODIGO, NOMBRE FROM TAGENTE"), QStringLiteral("Agentes")));
}

} // namespace
