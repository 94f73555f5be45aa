#include "platform/ini/BoundedXml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

bool run(QXmlStreamReader &r, const BoundedXml::Limits &limits, QString *error)
{
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!BoundedXml::accept(r, depth, limits.maxDepth, error))
            return false;
    }
    // Well-formedness is left to the reader that follows, which reports it in its own words.
    return true;
}

QString tooBig(const BoundedXml::Limits &limits)
{
    return QStringLiteral("el fichero es demasiado grande (más de %1 KB)").arg(limits.maxBytes / 1024);
}

} // namespace

bool BoundedXml::accept(const QXmlStreamReader &r, int &depth, int maxDepth, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1 (línea %2)").arg(why).arg(r.lineNumber());
        return false;
    };
    switch (r.tokenType()) {
    case QXmlStreamReader::DTD:
        return refuse(QStringLiteral("no se admiten declaraciones DTD"));
    case QXmlStreamReader::EntityReference:
        return refuse(QStringLiteral("no se admiten entidades (&%1;)").arg(r.name().toString()));
    case QXmlStreamReader::StartElement:
        if (++depth > maxDepth)
            return refuse(QStringLiteral("demasiados niveles de elementos anidados (máximo %1)").arg(maxDepth));
        return true;
    case QXmlStreamReader::EndElement:
        --depth;
        return true;
    default:
        return true;
    }
}

bool BoundedXml::check(const QByteArray &xml, const Limits &limits, QString *error)
{
    if (xml.size() > limits.maxBytes) {
        if (error)
            *error = tooBig(limits);
        return false;
    }
    QXmlStreamReader r(xml);
    return run(r, limits, error);
}

bool BoundedXml::check(const QString &xml, const Limits &limits, QString *error)
{
    if (xml.size() > limits.maxBytes) {
        if (error)
            *error = tooBig(limits);
        return false;
    }
    QXmlStreamReader r(xml);
    return run(r, limits, error);
}

QString BoundedXml::declaredEncoding(const QByteArray &xml)
{
    QByteArray head = xml.left(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (!head.startsWith("<?xml"))
        return QString();
    const qsizetype end = head.indexOf("?>");
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(end < 0 ? head : head.left(end)));
    return m.hasMatch() ? m.captured(1) : QString();
}
