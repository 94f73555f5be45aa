#include "documents/accounting/TExportaUtil.h"

#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicWriter.h"
#include "platform/ini/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBloque = 1 << 16;

} // namespace

TExportaUtil::~TExportaUtil()
{
    Descartar();
}

void TExportaUtil::NuevoFichero(const QString &Path)
{
    if (Abierto())
        return;
    Descartar();
    const QFileInfo info(Path);
    const QString dir = info.absolutePath();
    QByteArray plantilla = QFile::encodeName(dir + QLatin1Char('/') + QLatin1Char('.') + info.fileName()
                                             + QStringLiteral(".XXXXXX"));
    const int fd = info.fileName().isEmpty() || info.isDir() ? -1 : ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd < 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_NO_CREA_FICHERO"), {QDir::toNativeSeparators(Path)}));
    // The final file keeps its permissions; a new one gets the usual ones.
    struct stat previo {};
    mode_t modo;
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &previo) == 0) {
        modo = previo.st_mode & 07777;
    } else {
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        modo = 0666 & ~mascara;
    }
    ::fchmod(fd, modo);
    m_fd = fd;
    m_ruta = info.absoluteFilePath();
    m_temporal = plantilla;
    m_buffer.clear();
    m_buffer.reserve(kBloque + 1024);
    m_completo = false;
}

void TExportaUtil::WriteBuffer(const QString &cadena)
{
    if (!Abierto())
        return;
    // Latin-1 characters outside 0x80-0x9F are their own byte; the rest go through the code page.
    const qsizetype inicio = m_buffer.size();
    m_buffer.resize(inicio + cadena.size());
    char *p = m_buffer.data() + inicio;
    for (const QChar ch : cadena) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *p++ = char(u);
            continue;
        }
        QByteArray b;
        QChar malo;
        if (!Cp1252::encode(QString(ch), &b, &malo)) {
            m_buffer.resize(inicio);
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_CARACTER_FICHERO"),
                                                 {QString(malo), QStringLiteral("%1").arg(malo.unicode(), 4, 16, QLatin1Char('0')),
                                                  QDir::toNativeSeparators(m_ruta)}));
        }
        *p++ = b.at(0);
    }
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= kBloque)
        vuelca();
}

void TExportaUtil::vuelca()
{
    if (const int e = AtomicWriter::writeFully(m_fd, m_buffer))
        fallo(e);
    m_buffer.clear();
}

void TExportaUtil::fallo(int codigo)
{
    const QString ruta = m_ruta;
    Descartar();
    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_NO_ESCRIBE_FICHERO"),
                                         {QDir::toNativeSeparators(ruta), AtomicWriter::systemError(codigo)}));
}

void TExportaUtil::Completar()
{
    if (!Abierto())
        return;
    vuelca();
    // Some file systems report a full disk only when the data reaches the device.
    if (::fsync(m_fd) != 0)
        fallo(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fallo(errno);
    m_completo = true;
}

void TExportaUtil::Publicar()
{
    if (!m_completo)
        return;
    const QByteArray destino = QFile::encodeName(m_ruta);
    if (::rename(m_temporal.constData(), destino.constData()) != 0)
        fallo(errno);
    m_completo = false;
    m_temporal.clear();
    const int dir = ::open(QFile::encodeName(QFileInfo(m_ruta).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void TExportaUtil::CierraFichero()
{
    Completar();
    Publicar();
}

void TExportaUtil::Descartar()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporal.isEmpty())
        ::unlink(m_temporal.constData());
    m_temporal.clear();
    m_buffer.clear();
    m_completo = false;
}

QString TExportaUtil::ConvertirString(bool isAlineadoIzq, int nuevaLongitud, const QString &cadena,
                                      const QString &relleno) const
{
    QString r;
    AnadirString(r, isAlineadoIzq, nuevaLongitud, cadena, relleno);
    return r;
}

void TExportaUtil::AnadirString(QString &linea, bool isAlineadoIzq, int nuevaLongitud, QStringView cadena,
                                const QString &relleno) const
{
    const qsizetype inicio = linea.size();
    const qsizetype n = std::max(nuevaLongitud, 0);
    const qsizetype falta = n - cadena.size();
    if (falta < 0) {
        linea.append(cadena.left(n));
    } else if (relleno.size() == 1) {
        if (isAlineadoIzq) {
            linea.append(cadena);
            linea.resize(inicio + n, relleno.at(0));
        } else {
            linea.resize(inicio + falta, relleno.at(0));
            linea.append(cadena);
        }
    } else {
        const QString pad = relleno.repeated(falta);
        if (isAlineadoIzq) {
            linea.append(cadena);
            linea.append(pad);
        } else {
            linea.append(pad);
            linea.append(cadena);
        }
    }
    if (isAlineadoIzq || SeparadorDecimal.isEmpty())
        return;
    const QChar viejo = SeparadorDecimal == QLatin1String(".") ? QLatin1Char(',') : QLatin1Char('.');
    if (QStringView(linea).mid(inicio).contains(viejo)) {
        const QString campo = sustituirComaDecimal(linea.mid(inicio), SeparadorDecimal);
        linea.truncate(inicio);
        linea.append(campo);
    }
}

QString TExportaUtil::sustituirComaDecimal(const QString &cadena, const QString &nuevoSeparadorDecimal)
{
    QString r = cadena;
    if (nuevoSeparadorDecimal == QLatin1String("."))
        r.replace(QLatin1Char(','), QLatin1Char('.'));
    else
        r.replace(QLatin1Char('.'), nuevoSeparadorDecimal);
    return r;
}
