// The workstation settings' mail test: it sends with the values on screen (not the stored ones),
// keeps nothing of them afterwards and always ends showing the incident list.
#include "mail/Abridor.h"
#include "core/TUtilFicheros.h"
#include "data/TRegistroVentanas.h"
#include "forms/mail/RegistroCorreo.h"
#include "support/SmtpServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using qvtest::Abridor;

class PruebaCorreo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("datos"))));
        TUtilFicheros::setUrlOpener(&abridor);
        RegistrarCorreo();
    }
    void TearDown() override
    {
        for (const char *n : {"TFrMailImpreso", "TFrContactosOutlook", "EnviarMail", "ProbarCorreo"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        TUtilFicheros::setUrlOpener(nullptr);
        qputenv("XDG_DATA_HOME", oldData);
    }
    QVariantMap valores(int puerto) const
    {
        return {{"MetodoEnvioMail", 0},         {"SmtpServerName", "127.0.0.1"},
                {"SmtpServerPort", puerto},     {"SmtpUserName", ""},
                {"SmtpUserPassword", ""},       {"SmtpAuthType", 0},
                {"SmtpUserEmail", "tienda@ejemplo.test"}, {"cuerpoHTML", true},
                {"confirmacionLectura", false}, {"destinatario", "tienda@ejemplo.test"},
                {"asunto", "Prueba envio QV40"}, {"cuerpo", "Hola"},
                {"vistaPrevia", false}};
    }
    QTemporaryDir tmp;
    QByteArray oldData;
    Abridor abridor;
};

TEST_F(PruebaCorreo, SendsWithTheValuesOnScreenAndShowsTheIncidents)
{
    qvtest::SmtpServer servidor;
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("recibidos"))));
    ASSERT_TRUE(servidor.start(tmp.filePath(QStringLiteral("recibidos")))) << servidor.error().toStdString();
    TRegistroVentanas::Ejecutar(QStringLiteral("ProbarCorreo"), nullptr, valores(servidor.port()));
    const QList<QByteArray> recibidos = servidor.received();
    QString incidencias;
    if (!abridor.urls.isEmpty()) {
        QFile f(abridor.urls.last().toLocalFile());
        if (f.open(QIODevice::ReadOnly))
            incidencias = QString::fromLatin1(f.readAll());
    }
    ASSERT_EQ(recibidos.size(), 1) << incidencias.toStdString();
    EXPECT_TRUE(recibidos.first().contains("tienda@ejemplo.test"));
    ASSERT_FALSE(abridor.urls.isEmpty());   // the incident list is opened
    EXPECT_TRUE(abridor.urls.last().toLocalFile().endsWith(QStringLiteral("IncidenciasEMail.txt")));
}

TEST_F(PruebaCorreo, AnUnreachableServerIsReportedNotRaised)
{
    QVariantMap v = valores(1);   // nothing listens on port 1
    EXPECT_NO_THROW(TRegistroVentanas::Ejecutar(QStringLiteral("ProbarCorreo"), nullptr, v));
    ASSERT_FALSE(abridor.urls.isEmpty());
    QFile f(abridor.urls.last().toLocalFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().trimmed().isEmpty());
}

} // namespace
