/*
 * Answers the character-set queries with fixed values and hands the storable-text check to
 * Cp1252::canEncode.
 */
#include "platform/db/DatabaseCharset.h"

#include "platform/ini/Cp1252.h"

const char *DatabaseCharset::name()
{
    return "WIN1252";
}

bool DatabaseCharset::canStore(const QString &text, QChar *bad)
{
    return Cp1252::canEncode(text, bad);
}

QString DatabaseCharset::blockTextBlob()
{
    return QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8");
}
