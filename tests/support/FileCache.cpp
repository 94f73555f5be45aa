#include "support/FileCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QStringList>

namespace qvtest {

QString cachedFolder(const QString &key, const std::function<void(const QString &)> &build)
{
    QString root = qEnvironmentVariable("QV_TEST_CACHE");
    if (root.isEmpty())
        root = QString::fromUtf8(QV_TEST_CACHE_DEFAULT);
    QDir().mkpath(root);
    const QString folder = QDir(root).filePath(key);
    const QString doneMark = folder + QStringLiteral("/.complete");

    QLockFile lock(folder + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a build may take minutes; a crashed holder is detected by its pid
    lock.lock();
    if (!QFile::exists(doneMark)) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        try {
            build(folder);
        } catch (...) {
            QDir(folder).removeRecursively();
            throw;
        }
        QFile mark(doneMark);
        mark.open(QIODevice::WriteOnly);
    }
    lock.unlock();
    return folder;
}

QString hashOfTree(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString &f : files) {
        h.addData(QDir(dir).relativeFilePath(f).toUtf8());
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
    }
    return QString::fromLatin1(h.result().toHex());
}

} // namespace qvtest
