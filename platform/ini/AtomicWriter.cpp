#include "platform/ini/AtomicWriter.h"
#include "platform/ini/AtomicFile.h"
#include "platform/text/Textos.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

} // namespace

QString AtomicWriter::systemError(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EDQUOT: return QStringLiteral("se ha agotado la cuota de disco");
    case EACCES:
    case EPERM: return QStringLiteral("permiso denegado");
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case EROFS: return QStringLiteral("el disco es de solo lectura");
    case EIO: return QStringLiteral("error de entrada/salida del disco");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}

AtomicWriter::AtomicWriter(const QString &path, QFileDevice::Permissions permissions, const QString &tempFolder)
{
    const QFileInfo info(path);
    m_shown = QDir::toNativeSeparators(path);
    m_target = QFile::encodeName(info.absoluteFilePath());
    m_folder = QFile::encodeName(info.absolutePath());
    if (info.isDir()) {
        m_why = Textos::texto("RSE_FICHERO_ES_CARPETA");
        return;
    }
    if (info.exists() && !info.isWritable()) {
        m_why = Textos::texto("RSE_FICHERO_SOLO_LECTURA");
        return;
    }
    mode_t mode;
    struct stat old {};
    if (!permissions.toInt() && ::stat(m_target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else if (permissions.toInt()) {
        mode = modeOf(permissions);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const QString folder = tempFolder.isEmpty() ? info.absolutePath() : QDir(tempFolder).absolutePath();
    QByteArray tmpl = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno);
        return;
    }
    m_tmp = tmpl;
    // Set before any byte reaches the file, so a secret is never readable by others.
    if (::fchmod(m_fd, mode) != 0)
        fail(errno);
}

AtomicWriter::~AtomicWriter()
{
    abandon();
}

void AtomicWriter::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tmp.isEmpty())
        ::unlink(m_tmp.constData());
    m_tmp.clear();
}

bool AtomicWriter::fail(int code)
{
    if (m_why.isEmpty())
        m_why = systemError(code);
    abandon();
    return false;
}

int AtomicWriter::writeFully(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= n;
    }
    return 0;
}

bool AtomicWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return false;
    if (const int e = writeFully(m_fd, bytes))
        return fail(e);
    return true;
}

bool AtomicWriter::restart()
{
    if (m_fd < 0)
        return false;
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return fail(errno);
    return true;
}

bool AtomicWriter::commit(QString *error)
{
    auto told = [&] {
        if (error)
            *error = Textos::texto("RSE_FICHERO_NO_ESCRIBE", {m_shown, m_why});
        return false;
    };
    if (m_fd < 0)
        return told();
    // Some file systems report a full disk only when the data reaches the device.
    if (::fsync(m_fd) != 0) {
        fail(errno);
        return told();
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
        return told();
    }
    if (::rename(m_tmp.constData(), m_target.constData()) != 0) {
        fail(errno);
        return told();
    }
    m_tmp.clear();
    // The rename itself must survive a power cut.
    AtomicFile::syncFolder(QFile::decodeName(m_folder));
    return true;
}
