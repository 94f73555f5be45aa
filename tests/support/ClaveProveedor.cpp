#include "support/ClaveProveedor.h"

#include "platform/net/ClaveDescargas.h"
#include "platform/net/ListaFirmada.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace qvtest {

ClaveProveedor::ClaveProveedor()
{
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY *)> k(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    std::unique_ptr<BIO, int (*)(BIO *)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!k || !bio || PEM_write_bio_PrivateKey(bio.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("no se ha podido crear la clave de prueba");
    char *datos = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &datos);
    m_privada = QByteArray(datos, int(n));
    m_publica = ListaFirmada::clavePublicaDe(m_privada);
}

void ClaveProveedor::firma(const QString &carpeta) const
{
    ListaFirmada::firmaCarpeta(carpeta, m_privada);
}

ClaveAdministrador::ClaveAdministrador(const QString &carpeta, const QString &clave)
    : m_ruta(QDir(carpeta).filePath(QStringLiteral("ClavePublicaDescargas")))
{
    QDir().mkpath(carpeta);
    ::chmod(QFile::encodeName(carpeta).constData(), 0755);
    QFile f(m_ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("# Clave del proveedor\n" + clave.toLatin1() + '\n') < 0)
        throw std::runtime_error("no se ha podido escribir la clave del administrador");
    f.close();
    ::chmod(QFile::encodeName(m_ruta).constData(), 0644);
    ClaveDescargas::setFicheroPrueba(m_ruta, ::getuid());
}

ClaveAdministrador::~ClaveAdministrador()
{
    ClaveDescargas::setFicheroPrueba(QString(), 0);
}

} // namespace qvtest
