#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A Windows-style ini file ("[SECCION]" lines, then "clave=valor" lines) byte-compatible with the
// workstation files: CP1252 text, CRLF line ends on write (CRLF, LF or CR accepted on read), sections
// and keys matched without regard to case, the first occurrence of a key wins, keys and values are
// trimmed and a value enclosed in one pair of matching quotes loses them (as the Windows profile
// functions do). Comments (";" or "#"), lines without "=" and keys before the first section are
// kept untouched when the file is rewritten.
//
// The constructor reads the file once (a missing file is an empty one). Every write, delete or
// erase changes the lines in memory and, with autoFlush on (the default), rewrites the file at once.
// Errors never throw: the operation returns false and ErrorString() holds a Spanish text. A change
// whose save failed stays in memory, so nothing is lost and UpdateFile() can try again. A file that
// exists but could not be read is never overwritten. A file that starts with the UTF-8 mark is read
// and written as UTF-8; UTF-16 and binary files are refused with an error, never read as empty.
class IniFile
{
public:
    explicit IniFile(const QString &fileName, bool autoFlush = true);

    QString FileName() const { return m_fileName; }
    QString ErrorString() const { return m_error; }
    bool AutoFlush() const { return m_autoFlush; }
    void SetAutoFlush(bool on) { m_autoFlush = on; }

    // Reads the file again, dropping unsaved changes.
    bool Reload();
    // Writes the lines in memory to the file (CRLF, CP1252), atomically.
    bool UpdateFile();

    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives `def`.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer, non-zero being true; a value that is no number gives `def`.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // The keys of the section in file order, each once.
    QStringList ReadSection(const QString &section) const;
    // Every section of that name with its lines.
    bool EraseSection(const QString &section);
    // Every occurrence of the key in the section, so a duplicate cannot reappear.
    bool DeleteKey(const QString &section, const QString &key);

    // The lenient integer of the ini files: optional sign, decimal digits or "$"/"0x" and hex digits.
    static bool ParseInteger(const QString &text, int *value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        QString raw;   // the text as it stands in the file, without the line end
        QString name;  // section or key name, trimmed
        QString value; // value of a key line as read
    };

    void parse(const QString &text);
    // Index of the first key line of the section, -1 when none.
    int findKey(const QString &section, const QString &key) const;
    bool afterChange();
    bool checkName(const QString &what, const QString &name, const QString &forbidden, const QString &forbiddenFirst);

    QString m_fileName;
    QList<Line> m_lines;
    QString m_error;
    bool m_autoFlush = true;
    bool m_readFailed = false;
    bool m_utf8 = false; // the file began with a UTF-8 mark and is written back the same way
};
