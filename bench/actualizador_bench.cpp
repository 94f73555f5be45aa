// The updater's download of a program against a bare libcurl download of the same file from the
// same local FTP server, both doing the work a safe install needs: ask for TLS, write to a
// temporary file beside the target while its SHA-256 is computed, sync it, compare the digest with
// the published one, keep the previous copy as ".old" (a second name), rename over the target and
// sync the folder. Target: at most 1.2 x.
#include "BenchSupport.h"
#include "platform/net/CurlTransfer.h"
#include "support/FtpServer.h"
#include "updater/TFrActQv40.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Size of the served file: the count from bench::filas shifted left by 20, so in MiB; if it gives
// 64, that is 64 << 20 = 67,108,864 bytes.
const qint64 kTamano = qint64(bench::filas(64, 1)) << 20;

// Shared by both benchmarks: the temporary folder, the FTP server serving its "ftp" folder, the
// file's hex SHA-256 and the updater's target path.
struct Entorno {
    QTemporaryDir dir;
    qvtest::FtpServer servidor;
    QString sha256;
    QString local;
};
// Set by main's setup callback before any benchmark runs and reset to null by its teardown.
Entorno *g = nullptr;

struct Destino {
    FILE *f;
    EVP_MD_CTX *sha;
};

// libcurl write callback: returning anything other than tam * n makes libcurl abort the transfer
// with a write error, so a short fwrite stops the download.
size_t escribe(char *datos, size_t tam, size_t n, void *usuario)
{
    auto *d = static_cast<Destino *>(usuario);
    const size_t total = tam * n;
    if (std::fwrite(datos, 1, total, d->f) != total)
        return 0;
    // The digest is updated only after the bytes reached the file, so hash and file cover the same
    // data.
    EVP_DigestUpdate(d->sha, datos, total);
    return total;
}

void BM_DescargaLibcurl(benchmark::State &state)
{
    const QByteArray url = QStringLiteral("ftp://%1/Qv40ZevTPV").arg(g->servidor.host()).toUtf8();
    const QByteArray carpeta = g->dir.filePath(QStringLiteral("crudo")).toLocal8Bit();
    QDir(g->dir.path()).mkpath(QStringLiteral("crudo"));
    const QByteArray destino = carpeta + "/Qv40ZevTPV";
    const QByteArray temporal = carpeta + "/.Qv40ZevTPV.tmp";
    const QByteArray viejo = carpeta + "/Qv40ZevTPV.old";
    // Raw bytes, because EVP_DigestFinal_ex yields a raw digest rather than hex.
    const QByteArray esperado = QByteArray::fromHex(g->sha256.toLatin1());
    for (auto _ : state) {
        // "wb" truncates the temporary file, so each iteration starts from empty.
        Destino d{std::fopen(temporal.constData(), "wb"), EVP_MD_CTX_new()};
        EVP_DigestInit_ex(d.sha, EVP_sha256(), nullptr);
        CURL *c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_USERPWD, "remotequill:zx5831");
        // CURLUSESSL_TRY asks for TLS but carries on in plain text if the server refuses it.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, escribe);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &d);
        const CURLcode r = curl_easy_perform(c);
        curl_easy_cleanup(c);
        unsigned char sha[EVP_MAX_MD_SIZE];
        unsigned int largo = 0;
        EVP_DigestFinal_ex(d.sha, sha, &largo);
        EVP_MD_CTX_free(d.sha);
        // The stdio buffer must be flushed first, or fsync would miss bytes still held in memory.
        const bool escrito = std::fflush(d.f) == 0 && ::fsync(fileno(d.f)) == 0;
        std::fclose(d.f);
        // Any failure ends the loop, so the reported time covers only verified downloads.
        if (r != CURLE_OK || !escrito
            || QByteArray(reinterpret_cast<const char *>(sha), int(largo)) != esperado) {
            state.SkipWithError(r != CURLE_OK ? curl_easy_strerror(r) : "descarga no valida");
            break;
        }
        ::unlink(viejo.constData());
        ::link(destino.constData(), viejo.constData());
        // The hard link made just before keeps the previous copy under the .old name; on the first
        // run there is no target yet, so no .old appears.
        std::rename(temporal.constData(), destino.constData());
        // Syncing the folder makes the rename itself durable, not just the file's contents.
        const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
    // Gives the throughput figure as kTamano bytes per iteration.
    state.SetBytesProcessed(state.iterations() * kTamano);
}
BENCHMARK(BM_DescargaLibcurl)->Unit(benchmark::kMillisecond)->MinTime(bench::segundos(2.0));

void BM_DescargarFTPActualizador(benchmark::State &state)
{
    TFrActQv40::Entorno e;
    e.carpetaPrograma = g->dir.filePath(QStringLiteral("programa"));
    e.raizConfiguracion = g->dir.filePath(QStringLiteral("config"));
    e.raizDatos = g->dir.filePath(QStringLiteral("datos"));
    // The updater's program, settings and data folders all lie inside the temporary folder.
    TFrActQv40 v({}, e);
    // Same server, credentials, target and expected digest as the libcurl side.
    for (auto _ : state)
        v.DescargarFTP(g->servidor.host(), QString(), g->local, QStringLiteral("zx5831"), QStringLiteral("remotequill"),
                       g->sha256);
    state.SetBytesProcessed(state.iterations() * kTamano);
}
BENCHMARK(BM_DescargarFTPActualizador)->Unit(benchmark::kMillisecond)->MinTime(bench::segundos(2.0));

} // namespace

int main(int argc, char **argv)
{
    Entorno entorno;
    return bench::ejecutaConVentanas(
        argc, argv,
        [&] {
            g = &entorno;
            // The seeded generator gives the same contents on every run.
            QByteArray datos(kTamano, Qt::Uninitialized);
            QRandomGenerator r(7);
            // fillRange counts 32-bit words, so 64 MiB takes 16,777,216 of them.
            r.fillRange(reinterpret_cast<quint32 *>(datos.data()), int(kTamano / 4));
            QDir(entorno.dir.path()).mkpath(QStringLiteral("ftp"));
            QDir(entorno.dir.path()).mkpath(QStringLiteral("programa"));
            QFile f(entorno.dir.filePath(QStringLiteral("ftp/Qv40ZevTPV")));
            if (!f.open(QIODevice::WriteOnly) || f.write(datos) != kTamano)
                throw std::runtime_error("no se puede preparar el fichero");
            f.close();
            entorno.sha256 = QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
            entorno.local = entorno.dir.filePath(QStringLiteral("programa/Qv40ZevTPV"));
            // The server is started only after the file exists; failure aborts setup with its
            // error.
            if (!entorno.servidor.start(entorno.dir.filePath(QStringLiteral("ftp")), QStringLiteral("remotequill"),
                                        QStringLiteral("zx5831")))
                throw std::runtime_error(entorno.servidor.error().toStdString());
        },
        [] { g = nullptr; });
}
