#include "platform/ini/IniFile.h"
#include "platform/text/Textos.h"

#include "platform/ini/AtomicFile.h"
#include "platform/ini/Cp1252.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(const QString &v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(const QString &fileName, bool autoFlush)
    : m_fileName(fileName), m_autoFlush(autoFlush)
{
    Reload();
}

bool IniFile::Reload()
{
    m_lines.clear();
    m_error.clear();
    m_readFailed = false;
    m_utf8 = false;
    QFile f(m_fileName);
    if (!f.exists())
        return true;
    auto refuse = [&](const QString &why) {
        m_lines.clear();
        m_readFailed = true;
        m_error = Textos::texto("RSE_INI_NO_LEE", {m_fileName, why});
        return false;
    };
    if (!f.open(QIODevice::ReadOnly))
        return refuse(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return refuse(f.errorString());
    // Only what reads back byte for byte is taken; anything else would come out empty or garbled
    // and be written over on the next change.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0'))
        return refuse(QStringLiteral("está en UTF-16 o no es un fichero de texto; guárdelo como ANSI o UTF-8"));
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(QByteArrayView(bytes).sliced(3));
        if (utf8.hasError())
            return refuse(QStringLiteral("dice estar en UTF-8 pero tiene caracteres que no lo son"));
        m_utf8 = true;
        parse(text);
        return true;
    }
    parse(Cp1252::decode(bytes));
    return true;
}

void IniFile::parse(const QString &text)
{
    // Lines end with CRLF, LF or a lone CR (old Mac editors).
    QStringList rows;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        rows.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        rows.append(text.mid(start));
    bool inSection = false;
    for (const QString &row : rows) {
        Line line;
        line.raw = row;
        const QString t = row.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            line.kind = Kind::Section;
            line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            inSection = true;
        } else if (inSection && !t.startsWith(u';') && !t.startsWith(u'#')) {
            const qsizetype eq = t.indexOf(u'=');
            if (eq > 0) {
                line.name = t.left(eq).trimmed();
                if (!line.name.isEmpty()) {
                    line.kind = Kind::Key;
                    line.value = unquote(t.mid(eq + 1).trimmed());
                }
            }
        }
        m_lines.append(line);
    }
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    bool in = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Section)
            in = sameName(l.name, section);
        else if (in && l.kind == Kind::Key && sameName(l.name, key))
            return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    return i < 0 ? def : m_lines[i].value;
}

bool IniFile::ParseInteger(const QString &text, int *value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    for (QChar c : t) // toULongLong would also take blanks and signs
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 127)
            return false;
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    qint64 v;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return false;
        v = qint32(quint32(magnitude)); // hex spells the 32 bits, as the Windows reader does
    } else {
        if (magnitude > 2147483648ull)
            return false;
        v = qint64(magnitude);
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    if (value)
        *value = int(v);
    return true;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int v;
    return ParseInteger(ReadString(section, key), &v) ? v : def;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const QString &section) const
{
    for (const Line &l : m_lines)
        if (l.kind == Kind::Section && sameName(l.name, section))
            return true;
    return false;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    QSet<QString> seen;
    bool in = false;
    for (const Line &l : m_lines) {
        if (l.kind == Kind::Section) {
            in = sameName(l.name, section);
        } else if (in && l.kind == Kind::Key) {
            const QString folded = l.name.toCaseFolded();
            if (!seen.contains(folded)) {
                seen.insert(folded);
                keys.append(l.name);
            }
        }
    }
    return keys;
}

bool IniFile::checkName(const QString &what, const QString &name, const QString &forbidden,
                        const QString &forbiddenFirst)
{
    bool bad = name.trimmed().isEmpty() || name.trimmed() != name || forbiddenFirst.contains(name.front());
    for (QChar c : forbidden)
        bad = bad || name.contains(c);
    if (bad)
        m_error = Textos::texto("RSE_INI_NOMBRE_MAL", {what, m_fileName, name});
    return !bad;
}

bool IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_error.clear();
    // A key may not start like a section or a comment, or it would not read back.
    if (!checkName(QStringLiteral("sección"), section, QStringLiteral("]\r\n"), QString())
        || !checkName(QStringLiteral("clave"), key, QStringLiteral("=\r\n"), QStringLiteral("[;#")))
        return false;
    if (value.contains(u'\r') || value.contains(u'\n')) {
        m_error = Textos::texto("RSE_INI_VALOR_VARIAS_LINEAS", {key, m_fileName});
        return false;
    }
    QChar bad;
    if (!m_utf8 && !Cp1252::canEncode(section + key + value, &bad)) {
        m_error = Textos::texto("RSE_INI_CARACTER_CLAVE", {QString(bad), key, m_fileName});
        return false;
    }
    const QString stored = value.trimmed();
    const int i = findKey(section, key);
    if (i >= 0) {
        Line &l = m_lines[i];
        l.raw = l.name + u'=' + stored; // the key keeps the spelling it has in the file
        l.value = unquote(stored);
        return afterChange();
    }
    Line nl;
    nl.kind = Kind::Key;
    nl.name = key;
    nl.raw = key + u'=' + stored;
    nl.value = unquote(stored);
    // After the last non-blank line of the first section of that name.
    int insertAt = -1;
    bool in = false;
    for (int j = 0; j < m_lines.size(); ++j) {
        const Line &l = m_lines[j];
        if (l.kind == Kind::Section) {
            if (in)
                break;
            in = sameName(l.name, section);
            if (in)
                insertAt = j + 1;
        } else if (in && !l.raw.trimmed().isEmpty()) {
            insertAt = j + 1;
        }
    }
    if (insertAt < 0) {
        Line head;
        head.kind = Kind::Section;
        head.name = section;
        head.raw = u'[' + section + u']';
        m_lines.append(head);
        m_lines.append(nl);
    } else {
        m_lines.insert(insertAt, nl);
    }
    return afterChange();
}

bool IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::EraseSection(const QString &section)
{
    m_error.clear();
    bool in = false;
    bool changed = false;
    for (int i = 0; i < m_lines.size();) {
        if (m_lines[i].kind == Kind::Section)
            in = sameName(m_lines[i].name, section);
        if (in) {
            m_lines.removeAt(i);
            changed = true;
        } else {
            ++i;
        }
    }
    return changed ? afterChange() : true;
}

bool IniFile::DeleteKey(const QString &section, const QString &key)
{
    m_error.clear();
    bool changed = false;
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        m_lines.removeAt(i);
        changed = true;
    }
    return changed ? afterChange() : true;
}

bool IniFile::afterChange()
{
    return m_autoFlush ? UpdateFile() : true;
}

bool IniFile::UpdateFile()
{
    m_error.clear();
    if (m_readFailed) {
        m_error = Textos::texto("RSE_INI_NO_GUARDA_SIN_LEER", {m_fileName});
        return false;
    }
    QString text;
    for (const Line &l : m_lines) {
        text += l.raw;
        text += QLatin1String("\r\n");
    }
    QByteArray bytes;
    QChar bad;
    if (m_utf8) {
        bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(); // written back as it was found
    } else if (!Cp1252::encode(text, &bytes, &bad)) { // only lines read from the file are unchecked, and they decode from bytes
        m_error = Textos::texto("RSE_INI_CARACTER", {QString(bad), m_fileName});
        return false;
    }
    return AtomicFile::write(m_fileName, bytes, &m_error);
}
