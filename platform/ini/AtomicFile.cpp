#include "platform/ini/AtomicFile.h"
#include "platform/ini/AtomicWriter.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error,
                       QFileDevice::Permissions permissions, const QString &tempFolder)
{
    AtomicWriter w(path, permissions, tempFolder);
    w.write(bytes);
    return w.commit(error);
}

bool AtomicFile::syncFolder(const QString &folder)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const bool ok = ::fsync(dirFd) == 0;
    ::close(dirFd);
    return ok;
}
