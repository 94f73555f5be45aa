#pragma once

#include <QString>

// The character set the databases keep their texts in, named in this one place. Texts travel
// between program and engine as UTF-8 (the connection's set, text blobs included) and the engine
// converts them to and from this one; a caller never converts a text itself. What the set cannot
// hold is found here before it reaches the engine, which would refuse the whole statement.
class DatabaseCharset
{
public:
    // The engine's name of the set, for the databases this program creates.
    static const char *name();
    // Whether every character of `text` has a place in the set; `bad` receives the first that has
    // none.
    static bool canStore(const QString &text, QChar *bad = nullptr);
};
