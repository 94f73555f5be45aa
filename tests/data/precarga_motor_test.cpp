// The start's early attachment to the companies' database becomes the selection's own connection:
// one attachment, never two at once, and none left behind when it cannot be handed over.
#include "TemplateDb.h"
#include "data/PrecargaMotor.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int adjuntos(const QString &ruta)
{
    Connection mira(ruta, QStringLiteral("SYSDBA"), QString());
    mira.connect();
    // Without the one looking.
    return mira.selectValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                           "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
        .toInt();
}

struct CasoEntrega {
    const char *nombre;
    const char *destino;   // in the folder; "./x" names the same file as "x"
    const char *usuario;
    bool entregada;
};

void PrintTo(const CasoEntrega &c, std::ostream *os) { *os << c.nombre; }

class PrecargaMotorTest : public ::testing::TestWithParam<CasoEntrega>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        multi = tmp.filePath(QStringLiteral("qvmultiemp.gdb"));
        otra = tmp.filePath(QStringLiteral("otra.gdb"));
        qvtest::copyTemplate(qvtest::multiCompanyTemplate(), multi);
        qvtest::copyTemplate(qvtest::multiCompanyTemplate(), otra);
    }
    QTemporaryDir tmp;
    QString multi, otra;
};

TEST_P(PrecargaMotorTest, EntregaSuAdjuntoSoloALaMismaBase)
{
    const CasoEntrega &c = GetParam();
    Connection destino(QDir(tmp.path()).filePath(QString::fromLatin1(c.destino)), QString::fromLatin1(c.usuario),
                       QString());
    {
        PrecargaMotor precarga(multi);
        EXPECT_EQ(precarga.entrega(destino), c.entregada);
        EXPECT_EQ(destino.connected(), c.entregada);
    }
    // Once the early one is gone, what is left on the companies' database is the handed one alone.
    EXPECT_EQ(adjuntos(multi), c.entregada ? 1 : 0);
    if (c.entregada) {
        // It is a working attachment of its own, and it reconnects to its own file.
        EXPECT_GT(destino.selectValue(QStringLiteral("SELECT COUNT(*) FROM TEMPRESA")).toInt(), 0);
        destino.reconnect();
        EXPECT_EQ(adjuntos(multi), 1);
    }
    destino.disconnect();
    EXPECT_EQ(adjuntos(multi), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, PrecargaMotorTest,
                         ::testing::Values(CasoEntrega{"misma", "qvmultiemp.gdb", "SYSDBA", true},
                                           CasoEntrega{"mismaConPuntos", "./qvmultiemp.gdb", "sysdba", true},
                                           CasoEntrega{"otraBase", "otra.gdb", "SYSDBA", false},
                                           CasoEntrega{"otroUsuario", "qvmultiemp.gdb", "ADMIN", false}),
                         [](const auto &info) { return std::string(info.param.nombre); });

TEST(PrecargaMotor, UnaBaseQueNoExisteNoEntregaNadaYLaConexionPropiaDaElError)
{
    QTemporaryDir tmp;
    const QString ruta = QDir(tmp.path()).filePath(QStringLiteral("noexiste.gdb"));
    Connection destino(ruta, QStringLiteral("SYSDBA"), QString());
    PrecargaMotor precarga(ruta);
    EXPECT_FALSE(precarga.entrega(destino));
    EXPECT_FALSE(destino.connected());
    EXPECT_ANY_THROW(destino.connect());
}

TEST(ConnectionTakeAttachment, NoTomaUnoConObrasAbiertasNiPisaElPropio)
{
    QTemporaryDir tmp;
    const QString ruta = QDir(tmp.path()).filePath(QStringLiteral("qvmultiemp.gdb"));
    qvtest::copyTemplate(qvtest::multiCompanyTemplate(), ruta);
    Connection origen(ruta, QStringLiteral("SYSDBA"), QString());
    origen.connect();
    Connection propio(ruta, QStringLiteral("SYSDBA"), QString());
    propio.connect();
    EXPECT_FALSE(propio.takeAttachment(origen));   // it has one already
    EXPECT_TRUE(origen.connected());
    propio.disconnect();
    origen.selectValue(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));   // something prepared on it
    EXPECT_FALSE(propio.takeAttachment(origen));
    EXPECT_TRUE(origen.connected());
    EXPECT_FALSE(propio.connected());
}

} // namespace
