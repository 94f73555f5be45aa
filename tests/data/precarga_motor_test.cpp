// The start's early attachment to the companies' database becomes the selection's own connection:
// one attachment, never two at once, and none left behind when it cannot be handed over.
#include "TemplateDb.h"
#include "data/PrecargaMotor.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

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

// The work given to the thread runs on the attachment, and what it prepared comes with it.
TEST(PrecargaMotor, LoQueHaceElHiloTrasAdjuntarLlegaConElAdjunto)
{
    QTemporaryDir tmp;
    const QString ruta = QDir(tmp.path()).filePath(QStringLiteral("qvmultiemp.gdb"));
    qvtest::copyTemplate(qvtest::multiCompanyTemplate(), ruta);
    const QString consulta = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS");
    QVariant leido;
    PrecargaMotor precarga(ruta, [&](Connection &c) { leido = c.selectValue(consulta); });
    precarga.esperaAdjunto();
    Connection destino(ruta, QStringLiteral("SYSDBA"), QString());
    ASSERT_TRUE(precarga.entrega(destino));
    ASSERT_TRUE(leido.isValid());
    const quint64 preparadas = destino.statementCache().prepares();
    EXPECT_EQ(destino.selectValue(consulta), leido);
    EXPECT_EQ(destino.statementCache().prepares(), preparadas);
}

TEST(ConnectionTakeAttachment, TomaLoPreparadoPeroNoObrasAbiertasNiPisaElPropio)
{
    QTemporaryDir tmp;
    const QString ruta = QDir(tmp.path()).filePath(QStringLiteral("qvmultiemp.gdb"));
    qvtest::copyTemplate(qvtest::multiCompanyTemplate(), ruta);
    const QString consulta = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS");
    Connection origen(ruta, QStringLiteral("SYSDBA"), QString());
    origen.connect();
    Connection propio(ruta, QStringLiteral("SYSDBA"), QString());
    propio.connect();
    EXPECT_FALSE(propio.takeAttachment(origen));   // it has one already
    EXPECT_TRUE(origen.connected());
    propio.disconnect();
    {
        Transaction abierta(origen);
        abierta.start();
        EXPECT_FALSE(propio.takeAttachment(origen));
        abierta.rollback();
    }
    {
        Statement viva(origen);
        viva.prepare(consulta);
        EXPECT_FALSE(propio.takeAttachment(origen));
    }
    EXPECT_TRUE(origen.connected());
    EXPECT_FALSE(propio.connected());

    // What it read and prepared comes along: the same text is not prepared again.
    const QVariant cuantas = origen.selectValue(consulta);
    ASSERT_TRUE(propio.takeAttachment(origen));
    EXPECT_FALSE(origen.connected());
    const quint64 preparadas = propio.statementCache().prepares();
    EXPECT_EQ(propio.selectValue(consulta), cuantas);
    EXPECT_EQ(propio.statementCache().prepares(), preparadas);
    EXPECT_GE(propio.statementCache().reuses(), 1u);
}

} // namespace
