// The vendor's signed digest list: what verifies, what is refused and why, and a download checked
// against it from a local FTP server.
#include "platform/net/ClaveDescargas.h"
#include "platform/net/ListaFirmada.h"
#include "support/ClaveProveedor.h"
#include "support/FtpServer.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace {

QByteArray suma(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

QString motivoLista(const std::function<void()> &f)
{
    try {
        f();
    } catch (const NetError &e) {
        return e.message();
    }
    return QStringLiteral("<sin error>");
}

TEST(ListaFirmada, OnlyTheVendorsUnalteredListVerifies)
{
    const qvtest::ClaveProveedor vendedor, otro;
    const QByteArray lista = suma("programa") + "  QV40.exe\n" + suma("version") + " *version.xml\r\n\n";
    const QByteArray firma = ListaFirmada::firma(lista, vendedor.privadaPem());

    const ListaFirmada buena = ListaFirmada::verifica(lista, firma, vendedor.publica(), "licencias/", "ftp", "QV40.exe");
    EXPECT_EQ(buena.sha256De(QStringLiteral("QV40.exe")), QString::fromLatin1(suma("programa")));
    EXPECT_EQ(buena.sha256De(QStringLiteral("version.xml")), QString::fromLatin1(suma("version")));
    EXPECT_EQ(motivoLista([&] { buena.sha256De(QStringLiteral("bic.xml")); }),
              QStringLiteral("El fichero bic.xml no figura en la lista firmada de sumas de la carpeta licencias/; no se ha descargado."));

    QByteArray alterada = lista;
    alterada[3] = alterada[3] == 'a' ? 'b' : 'a';
    const QByteArray mala = ListaFirmada::firma(lista + "x  y\n", vendedor.privadaPem());
    const QString noValida = QStringLiteral("La lista de sumas de la carpeta licencias/ del servidor ftp no lleva una firma "
                                            "válida del proveedor (está alterada o firmada con otra clave); no se ha descargado QV40.exe.");
    const struct
    {
        const char *nombre;
        QByteArray lista, firma;
        QString clave;
        QString mensaje;
    } casos[] = {
        {"digest changed after signing", alterada, firma, vendedor.publica(), noValida},
        {"line added after signing", lista + suma("otro") + "  otro.exe\n", firma, vendedor.publica(), noValida},
        {"signed with another key", lista, ListaFirmada::firma(lista, otro.privadaPem()), vendedor.publica(), noValida},
        {"signature of another list", lista, mala, vendedor.publica(), noValida},
        {"empty signature", lista, QByteArray(), vendedor.publica(), noValida},
        {"signature not base64", lista, "no es base64!", vendedor.publica(), noValida},
        {"signature too short", lista, QByteArray(32, 'A'), vendedor.publica(), noValida},
        {"key not base64", lista, firma, QStringLiteral("clave?"),
         QStringLiteral("La clave pública del proveedor no es válida; no se descarga nada.")},
        {"key of another length", lista, firma, QStringLiteral("AAAA"),
         QStringLiteral("La clave pública del proveedor no es válida; no se descarga nada.")},
        {"signed but malformed", "abc  QV40.exe\n", ListaFirmada::firma("abc  QV40.exe\n", vendedor.privadaPem()),
         vendedor.publica(), QStringLiteral("La lista firmada de sumas de la carpeta licencias/ no es válida (línea 1); no se ha descargado QV40.exe.")},
        {"signed, a name twice", lista + suma("x") + "  QV40.exe\n", ListaFirmada::firma(lista + suma("x") + "  QV40.exe\n", vendedor.privadaPem()),
         vendedor.publica(), QStringLiteral("La lista firmada de sumas de la carpeta licencias/ no es válida (línea 4); no se ha descargado QV40.exe.")},
        {"signed, a path", suma("x") + "  ../QV40.exe\n", ListaFirmada::firma(suma("x") + "  ../QV40.exe\n", vendedor.privadaPem()),
         vendedor.publica(), QStringLiteral("La lista firmada de sumas de la carpeta licencias/ no es válida (línea 1); no se ha descargado QV40.exe.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(motivoLista([&] { ListaFirmada::verifica(c.lista, c.firma, c.clave, "licencias/", "ftp", "QV40.exe"); }), c.mensaje);
    }
    // The key built in is a well-formed key (a list it did not sign is refused, not misread).
    EXPECT_EQ(motivoLista([&] { ListaFirmada::verifica(lista, firma, ListaFirmada::clavePublicaPorDefecto(), "licencias/", "ftp", "QV40.exe"); }),
              noValida);
}

// The vendor's side refuses what it cannot sign honestly: a key of another kind, no key, no folder.
TEST(ListaFirmada, SigningNeedsAnEd25519KeyAndAFolder)
{
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    std::unique_ptr<BIO, int (*)(BIO *)> bio(BIO_new(BIO_s_mem()), BIO_free);
    ASSERT_TRUE(ec && bio && PEM_write_bio_PrivateKey(bio.get(), ec.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1);
    char *datos = nullptr;
    const long largo = BIO_get_mem_data(bio.get(), &datos);
    const QByteArray pemEc(datos, int(largo));
    for (const QByteArray &clave : {pemEc, QByteArray("no es una clave")})
        EXPECT_THROW(ListaFirmada::firma("lista", clave), std::runtime_error);
    EXPECT_THROW(ListaFirmada::generaLista(QStringLiteral("/no/existe")), std::runtime_error);
}

// What the vendor publishes, as the signing tool writes it, and the download checked against it.
class ListaFirmadaFtp : public qvtest::TempDirTest
{
protected:
    void SetUp() override
    {
        QDir().mkpath(path(QStringLiteral("srv/pub")));
        QDir().mkpath(path(QStringLiteral("local")));
        ASSERT_TRUE(server.start(path(QStringLiteral("srv")), QStringLiteral("u"), QStringLiteral("p")))
            << server.error().toStdString();
    }
    CurlTransfer::Account cuenta() const { return {server.host(), QStringLiteral("pub"), QStringLiteral("u"), QStringLiteral("p")}; }
    void descarga(const QString &nombre)
    {
        ListaFirmada::descargaFichero(cuenta(), vendedor.publica(), nombre, path(QStringLiteral("local/") + nombre));
    }

    qvtest::FtpServer server;
    qvtest::ClaveProveedor vendedor;
};

TEST_F(ListaFirmadaFtp, ADownloadIsKeptOnlyWhenTheSignedListVouchesForIt)
{
    writeFile(QStringLiteral("srv/pub/bic.xml"), "tabla");
    writeFile(QStringLiteral("srv/pub/.oculto"), "no se lista");
    EXPECT_EQ(ListaFirmada::firmaCarpeta(path(QStringLiteral("srv/pub")), vendedor.privadaPem()), 1);
    EXPECT_EQ(readFile(QStringLiteral("srv/pub/SHA256SUMS")), suma("tabla") + "  bic.xml\n");
    descarga(QStringLiteral("bic.xml"));
    EXPECT_EQ(readFile(QStringLiteral("local/bic.xml")), QByteArray("tabla"));

    const QString host = server.host();
    const struct
    {
        const char *nombre;
        std::function<void()> prepara;
        QString mensaje;
    } casos[] = {
        {"altered after signing", [&] { writeFile(QStringLiteral("srv/pub/bic.xml"), "tabla falsa"); },
         QStringLiteral("El fichero descargado bic.xml no coincide con su suma SHA-256 publicada; no se ha instalado")},
        {"no signature",
         [&] { QFile::remove(path(QStringLiteral("srv/pub/SHA256SUMS.sig"))); },
         QStringLiteral("El servidor %1 no publica la firma (SHA256SUMS.sig) de la lista de sumas de la carpeta pub; no se ha descargado bic.xml.")
             .arg(host)},
        {"no list",
         [&] { QFile::remove(path(QStringLiteral("srv/pub/SHA256SUMS"))); },
         QStringLiteral("El servidor %1 no publica la lista firmada de sumas SHA-256 (SHA256SUMS) de la carpeta pub; no se ha descargado bic.xml.")
             .arg(host)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        writeFile(QStringLiteral("srv/pub/bic.xml"), "tabla");
        vendedor.firma(path(QStringLiteral("srv/pub")));
        c.prepara();
        EXPECT_EQ(motivoLista([&] { descarga(QStringLiteral("bic.xml")); }), c.mensaje);
        EXPECT_EQ(readFile(QStringLiteral("local/bic.xml")), QByteArray("tabla"));
        EXPECT_EQ(QDir(path(QStringLiteral("local"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bic.xml")});
    }
}

// The key that checks downloads: built in, or the administrator's replacement file when that file
// is the administrator's alone; a replacement it cannot vouch for stops every download.
TEST(ClaveDescargas, OnlyAFileTheAdministratorAloneCanWriteReplacesTheBuiltInKey)
{
    QTemporaryDir tmp;
    const qvtest::ClaveProveedor nueva;
    const QString etc = tmp.filePath(QStringLiteral("etc"));
    const QString fichero = etc + QStringLiteral("/ClavePublicaDescargas");
    const bool root = ::getuid() == 0;
    const auto modo = [](const QString &ruta, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), m), 0); };
    const auto escribe = [&](const QByteArray &texto) {
        QFile::remove(fichero);
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        modo(fichero, 0644);
    };
    const QString noConfia = QStringLiteral("No se confía en el fichero de clave del proveedor %1: ").arg(fichero);
    struct Caso {
        const char *nombre;
        std::function<void()> prepara;
        QString clave;     // the key trusted; empty: refused
        QString motivo;    // what the refusal says after the file's name
    };
    const Caso casos[] = {
        {"no replacement", [&] { QFile::remove(fichero); }, ListaFirmada::clavePublicaPorDefecto(), {}},
        {"the administrator's file", [&] { escribe("# clave nueva\n" + nueva.publica().toLatin1() + "\n"); }, nueva.publica(), {}},
        {"writable by the group", [&] { escribe(nueva.publica().toLatin1()); modo(fichero, 0664); }, {},
         QStringLiteral("otros usuarios pueden modificarlo (permisos 0664)")},
        {"writable by anyone", [&] { escribe(nueva.publica().toLatin1()); modo(fichero, 0646); }, {},
         QStringLiteral("otros usuarios pueden modificarlo (permisos 0646)")},
        {"another user's file",
         [&] {
             escribe(nueva.publica().toLatin1());
             if (root)
                 ASSERT_EQ(::chown(QFile::encodeName(fichero).constData(), 54321, 54321), 0);
         },
         {}, QStringLiteral("pertenece al usuario 54321 y no al administrador")},
        {"a link to another file",
         [&] {
             QFile::remove(fichero);
             const QString otro = tmp.filePath(QStringLiteral("clave"));
             QFile f(otro);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(nueva.publica().toLatin1());
             f.close();
             ASSERT_TRUE(QFile::link(otro, fichero));
         },
         {}, QStringLiteral("es un enlace simbólico")},
        {"in a folder others can write",
         [&] {
             escribe(nueva.publica().toLatin1());
             modo(etc, 0777);
         },
         {}, QStringLiteral("la carpeta %1 no es solo del administrador (permisos 0777)").arg(etc)},
        {"not a key", [&] { escribe("clave: ninguna\n"); }, {}, QStringLiteral("no contiene una sola clave pública válida")},
        {"two keys", [&] { escribe(nueva.publica().toLatin1() + "\n" + ListaFirmada::clavePublicaPorDefecto().toLatin1()); }, {},
         QStringLiteral("no contiene una sola clave pública válida")},
        {"a folder, not a file",
         [&] {
             QFile::remove(fichero);
             QDir().mkpath(fichero);
         },
         {}, QStringLiteral("no es un fichero normal")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        if (QString::fromLatin1(c.nombre) == QLatin1String("another user's file") && !root)
            continue;   // only the administrator can give a file away
        QDir(fichero).removeRecursively();
        QDir().mkpath(etc);
        modo(etc, 0755);
        c.prepara();
        ClaveDescargas::setFicheroPrueba(fichero, ::getuid());
        const QString leida = [&] {
            try {
                return ClaveDescargas::deConfianza();
            } catch (const NetError &e) {
                EXPECT_EQ(e.kind(), NetError::Kind::Signature);
                return QStringLiteral("!") + e.message();
            }
        }();
        ClaveDescargas::setFicheroPrueba(QString(), 0);
        if (!c.clave.isEmpty())
            EXPECT_EQ(leida, c.clave);
        else
            EXPECT_EQ(leida, QStringLiteral("!") + noConfia + c.motivo + QStringLiteral(". No se descarga nada."));
    }
    // The machine's own file is the administrator's place.
    EXPECT_EQ(ClaveDescargas::ficheroAdministrador(), QStringLiteral("/etc/QV40Zev/ClavePublicaDescargas"));
}

} // namespace
