#include "platform/ini/SecretStore.h"

#include "platform/ini/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString escape(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

SecretStore::SecretStore(const QString &filePath) : m_filePath(filePath) {}

bool SecretStore::load(QList<Entry> *entries) const
{
    entries->clear();
    m_error.clear();
    QFile f(m_filePath);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("No se puede leer el fichero de claves \"%1\": %2").arg(m_filePath, f.errorString());
        return false;
    }
    if ((f.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        f.setPermissions(kOwnerOnly); // someone widened it: narrow it again before trusting it further
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("No se puede leer el fichero de claves \"%1\": %2").arg(m_filePath, f.errorString());
        return false;
    }
    // One encoding only: bytes that are not UTF-8 (a value typed in by hand in another code page)
    // would come back as U+FFFD and be written over on the next save, so the file is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError() || bytes.contains('\0')) {
        m_error = QStringLiteral("El fichero de claves \"%1\" tiene caracteres que no son UTF-8; "
                                 "corríjalo o bórrelo y vuelva a escribir las contraseñas").arg(m_filePath);
        return false;
    }
    // A hand editor may have added a byte-order mark or CRLF line ends.
    const QStringList rows = (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).split(u'\n');
    for (QString row : rows) {
        if (row.endsWith(u'\r'))
            row.chop(1);
        const qsizetype eq = row.indexOf(u'=');
        if (eq <= 0)
            continue;
        entries->append({unescape(row.left(eq)), unescape(row.mid(eq + 1))});
    }
    return true;
}

bool SecretStore::save(const QList<Entry> &entries)
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir(dir).exists()) {
        if (!QDir().mkpath(dir)) {
            m_error = QStringLiteral("No se puede crear la carpeta \"%1\"").arg(dir);
            return false;
        }
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray bytes;
    for (const Entry &e : entries)
        bytes += (escape(e.key) + u'=' + escape(e.value) + u'\n').toUtf8();
    // The temporary file is made 0600 before a byte of secret reaches it.
    return AtomicFile::write(m_filePath, bytes, &m_error, kOwnerOnly);
}

bool SecretStore::Contains(const QString &key) const
{
    QList<Entry> entries;
    load(&entries);
    for (const Entry &e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString SecretStore::Value(const QString &key, const QString &def) const
{
    QList<Entry> entries;
    load(&entries);
    for (const Entry &e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return def;
}

bool SecretStore::SetValue(const QString &key, const QString &value)
{
    if (key.isEmpty() || key.contains(u'=')) {
        m_error = QStringLiteral("Nombre de clave no válido: \"%1\"").arg(key);
        return false;
    }
    QList<Entry> entries;
    if (!load(&entries))
        return false;
    bool found = false;
    for (Entry &e : entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            found = true;
            break;
        }
    }
    if (!found)
        entries.append({key, value});
    return save(entries);
}

bool SecretStore::Remove(const QString &key)
{
    QList<Entry> entries;
    if (!load(&entries))
        return false;
    const qsizetype before = entries.size();
    entries.removeIf([&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
    return entries.size() == before ? true : save(entries);
}
