#pragma once

#include <QDomElement>
#include <QString>

// Building XML documents without empty optional elements.
class TUtilXML
{
public:
    // Trims `texto`; when something remains, appends a child element `nombre` holding it to `padre`,
    // returns it in `nuevo` and gives true. A blank text adds nothing (and leaves `nuevo` alone).
    static bool AnadeNodo(QDomNode padre, const QString &nombre, QDomElement &nuevo, const QString &texto);
    static bool AnadeNodo(QDomNode padre, const QString &nombre, const QString &texto);
};
