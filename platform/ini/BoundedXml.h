#pragma once

#include <QByteArray>
#include <QString>

class QXmlStreamReader;

// XML that comes from a file is read within bounds: no DTD (so no declared entity can expand),
// no entity reference beyond the five predefined ones and character references, a cap on nesting
// and on size. The checks run on the stream reader, which keeps no recursion, before anything
// that builds a tree (and recurses) sees the text.
class BoundedXml
{
public:
    struct Limits {
        qint64 maxBytes;
        int maxDepth;
    };

    // The whole text passes, or false with a Spanish reason (line included) in `error`.
    static bool check(const QByteArray &xml, const Limits &limits, QString *error);
    // Text already decoded (the caller handled the encoding).
    static bool check(const QString &xml, const Limits &limits, QString *error);
    // One token of a reader the caller drives: false, with the reason, on a DTD or an entity
    // reference. `depth` follows start and end elements and is checked against `maxDepth`.
    static bool accept(const QXmlStreamReader &reader, int &depth, int maxDepth, QString *error);

    // The encoding named in the XML declaration ("" when none), read from the first bytes.
    static QString declaredEncoding(const QByteArray &xml);
};
