#pragma once
// A vendor's Ed25519 key pair made for one test, and the signed digest list of a download folder.
//
//   qvtest::ClaveProveedor vendedor;
//   vendedor.firma(root + "/licencias/Zev");          // SHA256SUMS and SHA256SUMS.sig
//   qvtest::ClaveAdministrador admin(tmp.filePath("etc"), vendedor.publica());   // the key trusted
#include <QByteArray>
#include <QString>

namespace qvtest {

class ClaveProveedor
{
public:
    ClaveProveedor();
    QString publica() const { return m_publica; }      // base64 of the 32 bytes
    QByteArray privadaPem() const { return m_privada; }
    // Signs every file of the folder as the vendor's tool does.
    void firma(const QString &carpeta) const;

private:
    QByteArray m_privada;
    QString m_publica;
};

// The vendor's key where a machine's administrator puts it, while this object lives: the file
// "ClavePublicaDescargas" in `carpeta` (made 0755, the file 0644), its owner (the test's user) taken
// as the administrator (ClaveDescargas).
class ClaveAdministrador
{
public:
    ClaveAdministrador(const QString &carpeta, const QString &clave);
    ~ClaveAdministrador();
    ClaveAdministrador(const ClaveAdministrador &) = delete;
    ClaveAdministrador &operator=(const ClaveAdministrador &) = delete;
    QString ruta() const { return m_ruta; }

private:
    QString m_ruta;
};

} // namespace qvtest
