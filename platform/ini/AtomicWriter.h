#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// A file replaced as AtomicFile replaces it, its bytes given in pieces as they are made (a long log
// never held whole): they go to a new temporary file beside the target; commit() syncs it and
// renames it over the old one. Until then, and whenever anything failed, the old file stays as it
// was; a writer destroyed without commit() removes its temporary file.
class AtomicWriter
{
public:
    // `permissions` and `tempFolder` as AtomicFile::write takes them. The temporary file is made
    // here; a failure is kept and told by commit().
    explicit AtomicWriter(const QString &path, QFileDevice::Permissions permissions = {},
                          const QString &tempFolder = QString());
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter &) = delete;
    AtomicWriter &operator=(const AtomicWriter &) = delete;

    // False once anything has failed; later pieces are not written.
    bool write(QByteArrayView bytes);
    // Drops what was written so far: the file starts again empty.
    bool restart();
    // Syncs, closes and renames over the target; false with a Spanish text when anything failed.
    bool commit(QString *error);

    // A file system's error (errno) as the user reads it, in Spanish.
    static QString systemError(int code);
    // All of `bytes` written to `fd`, retried when a signal interrupts: 0, or the error (a write that
    // takes nothing is a full device, never a loop).
    static int writeFully(int fd, QByteArrayView bytes);

private:
    bool fail(int code);
    void abandon();

    QString m_shown;
    QByteArray m_target, m_tmp, m_folder;
    QString m_why;   // the first failure
    int m_fd = -1;
};
