// Article pictures from an HTTP server on 127.0.0.1 (Debian's python3 http.server).
#include "masters/articles/TImagenWeb.h"
#include "platform/net/HttpDescarga.h"
#include "support/FreePort.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class ServidorImagenes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage a(8, 6, QImage::Format_RGB32);
        a.fill(QColor(255, 0, 0));
        ASSERT_TRUE(a.save(dir.filePath("a.png"), "PNG"));
        QImage b(5, 7, QImage::Format_RGB32);
        b.fill(QColor(0, 0, 255));
        ASSERT_TRUE(b.save(dir.filePath("b.jpg"), "JPG"));
        QFile t(dir.filePath("texto.jpg"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("esto no es una imagen");
        t.close();
        puerto = qvtest::freePort();
        ASSERT_GT(puerto, 0);
        servidor.start("/usr/bin/python3", {"-m", "http.server", QString::number(puerto), "--bind", "127.0.0.1",
                                            "--directory", dir.path()});
        ASSERT_TRUE(servidor.waitForStarted());
        QElapsedTimer reloj;
        reloj.start();
        for (;;) {
            try {
                HttpDescarga::Get(url("a.png"));
                break;
            } catch (const NetError &) {
                ASSERT_LT(reloj.elapsed(), 120000) << "the image server does not answer";
                QThread::msleep(100);
            }
        }
    }
    void TearDown() override
    {
        servidor.kill();
        servidor.waitForFinished();
    }
    QString url(const QString &nombre) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(puerto).arg(nombre); }

    QTemporaryDir dir;
    QProcess servidor;
    int puerto = 0;
};

TEST_F(ServidorImagenes, TwoImagesDecodeAndBadAnswersRaise)
{
    const QImage a = TImagenWeb::Cargar(url("a.png"));
    EXPECT_EQ(a.size(), QSize(8, 6));
    EXPECT_EQ(QColor(a.pixel(0, 0)), QColor(255, 0, 0));
    const QImage b = TImagenWeb::Cargar(url("b.jpg"));
    EXPECT_EQ(b.size(), QSize(5, 7));
    EXPECT_GT(qBlue(b.pixel(4, 6)), 200);

    try {
        TImagenWeb::Cargar(url("falta.jpg"));
        ADD_FAILURE();
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::NotFound);
    }
    EXPECT_THROW(TImagenWeb::Cargar(url("texto.jpg")), std::runtime_error);
    HttpDescarga::Opciones limite;
    limite.maxBytes = 10;
    EXPECT_THROW(HttpDescarga::Get(url("a.png"), limite), NetError);
    // Only http(s): an address naming a local file is refused.
    EXPECT_THROW(HttpDescarga::Get(QStringLiteral("file://") + dir.filePath("a.png")), NetError);

    TearDown();
    try {
        HttpDescarga::Get(url("a.png"));
        ADD_FAILURE();
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Connect);
    }
}

} // namespace
