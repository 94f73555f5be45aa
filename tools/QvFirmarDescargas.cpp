// The vendor's signing of its download folders: writes SHA256SUMS (the SHA-256 of every file of the
// folder) and SHA256SUMS.sig (its Ed25519 signature) into each folder given, and prints the public
// key that the programs must carry (built in with -DQV_CLAVE_PUBLICA_DESCARGAS, or the machine
// administrator's replacement file, see ClaveDescargas).
//
//   QvFirmarDescargas --clave proveedor.pem CARPETA [CARPETA ...]
#include "platform/net/ListaFirmada.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <stdexcept>

namespace {

const char *kUso =
    "Uso: QvFirmarDescargas --clave FICHERO.pem CARPETA [CARPETA ...]\n"
    "  --clave  clave privada Ed25519 del proveedor en formato PEM (si está cifrada, se pide su frase)\n"
    "  CARPETA  carpeta tal como se publica en el servidor FTP; se firman todos sus ficheros\n"
    "Escribe en cada carpeta SHA256SUMS y SHA256SUMS.sig, que se publican junto a sus ficheros.\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString clave;
    QStringList carpetas;
    bool desconocida = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--clave") && i + 1 < args.size())
            clave = args.at(++i);
        else if (args.at(i).startsWith(QLatin1String("--")))
            desconocida = true;
        else
            carpetas << args.at(i);
    }
    if (desconocida || clave.isEmpty() || carpetas.isEmpty()) {
        err << kUso;
        return 2;
    }
    try {
        QFile f(clave);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("No se puede leer la clave \"%1\": %2").arg(clave, f.errorString()).toStdString());
        const QByteArray pem = f.read(64 * 1024);
        for (const QString &c : carpetas) {
            const int n = ListaFirmada::firmaCarpeta(c, pem);
            out << QStringLiteral("%1: firmada la lista de %2 ficheros").arg(c).arg(n) << Qt::endl;
        }
        out << QStringLiteral("Clave pública (QV_CLAVE_PUBLICA_DESCARGAS): ") << ListaFirmada::clavePublicaDe(pem) << Qt::endl;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    return 0;
}
