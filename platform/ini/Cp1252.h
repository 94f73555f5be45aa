#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page, which Qt's core has no codec for without ICU. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// number, as Windows does, so every byte survives a read and a write unchanged.
class Cp1252
{
public:
    static QString decode(const QByteArray &bytes);
    // The bytes of `text`, or false when a character has no byte in the code page; `bad` then
    // receives the first such character.
    static bool encode(const QString &text, QByteArray *bytes, QChar *bad = nullptr);
    static bool canEncode(const QString &text, QChar *bad = nullptr);
};
