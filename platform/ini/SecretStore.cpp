#include "platform/ini/SecretStore.h"
#include "platform/text/Textos.h"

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
        m_error = Textos::texto("RSE_CLAVES_NO_LEE", {m_filePath, f.errorString()});
        return false;
    }
    if ((f.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        f.setPermissions(kOwnerOnly); // someone widened it: narrow it again before trusting it further
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_error = Textos::texto("RSE_CLAVES_NO_LEE", {m_filePath, f.errorString()});
        return false;
    }
    // One encoding: UTF-8, read line by line. A line that is not UTF-8 (a value typed in by hand in
    // another code page) is reported by its number and kept byte for byte on every rewrite, so one
    // bad line neither hides the other secrets nor blocks writing them; its own secret reads as
    // missing until it is written again.
    QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;   // a hand editor's mark
    const QList<QByteArray> rows = body.split('\n');
    QStringList damaged;
    for (qsizetype n = 0; n < rows.size(); ++n) {
        QByteArray row = rows[n];
        if (row.endsWith('\r'))
            row.chop(1);
        if (row.isEmpty() && n == rows.size() - 1)
            break;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(row);
        if (utf8.hasError() || row.contains('\0')) {
            const qsizetype eq = row.indexOf('=');
            Entry e;
            e.raw = row;
            QStringDecoder keyDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString key = eq > 0 ? keyDecoder(row.left(eq)) : QString();
            if (!keyDecoder.hasError())
                e.key = unescape(key);
            damaged << QString::number(n + 1);
            entries->append(e);
            continue;
        }
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0)
            continue;
        entries->append({unescape(text.left(eq)), unescape(text.mid(eq + 1)), {}});
    }
    if (!damaged.isEmpty())
        m_error = Textos::texto("RSE_CLAVES_NO_UTF8", {m_filePath, damaged.join(QStringLiteral(", "))});
    return true;
}

bool SecretStore::save(const QList<Entry> &entries)
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir(dir).exists()) {
        if (!QDir().mkpath(dir)) {
            m_error = Textos::texto("RSE_CARPETA_NO_CREA", {dir});
            return false;
        }
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray bytes;
    for (const Entry &e : entries)
        bytes += e.raw.isNull() ? (escape(e.key) + u'=' + escape(e.value) + u'\n').toUtf8() : e.raw + '\n';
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
            return e.raw.isNull() ? e.value : def;
    return def;
}

bool SecretStore::SetValue(const QString &key, const QString &value)
{
    if (key.isEmpty() || key.contains(u'=')) {
        m_error = Textos::texto("RSE_CLAVES_NOMBRE_MAL", {key});
        return false;
    }
    QList<Entry> entries;
    if (!load(&entries))
        return false;
    bool found = false;
    for (Entry &e : entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            e.raw = QByteArray();   // written again: the damaged line is replaced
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
