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
    // The PSQL type of a text blob handed to a block or procedure (an input of EXECUTE BLOCK, the
    // values of a held document's replay): the set texts travel in. The engine passes such a value
    // on in that set; moved into a variable of another set (this one, a column's type) it was at
    // times kept unconverted, its UTF-8 bytes then stored as this set's. From a variable of the
    // travelling set the assignment to the column converts it every time. Strings (VARCHAR) are
    // converted by value and may take any set.
    static QString blockTextBlob();
};
