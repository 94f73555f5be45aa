#include "platform/ini/Cp1252.h"

namespace {

// Unicode of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool byteOf(char16_t u, char *out)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *out = char(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u) {
            *out = char(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QString Cp1252::decode(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s.append(QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b)));
    }
    return s;
}

bool Cp1252::encode(const QString &text, QByteArray *bytes, QChar *bad)
{
    // Written in place: a ticket printout encodes thousands of characters at a time.
    QByteArray out(bytes ? text.size() : 0, Qt::Uninitialized);
    char *d = out.data();
    const QChar *s = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        char b;
        if (!byteOf(s[i].unicode(), &b)) {
            if (bad)
                *bad = s[i];
            return false;
        }
        if (bytes)
            d[i] = b;
    }
    if (bytes)
        *bytes = std::move(out);
    return true;
}

bool Cp1252::canEncode(const QString &text, QChar *bad)
{
    return encode(text, nullptr, bad);
}
