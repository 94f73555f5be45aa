#include "core/TUtilXML.h"

#include <QDomDocument>

bool TUtilXML::AnadeNodo(QDomNode padre, const QString &nombre, QDomElement &nuevo, const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || padre.isNull())
        return false;
    QDomDocument doc = padre.isDocument() ? padre.toDocument() : padre.ownerDocument();
    QDomElement e = doc.createElement(nombre);
    e.appendChild(doc.createTextNode(t));
    padre.appendChild(e);
    nuevo = e;
    return true;
}

bool TUtilXML::AnadeNodo(QDomNode padre, const QString &nombre, const QString &texto)
{
    QDomElement ignorado;
    return AnadeNodo(padre, nombre, ignorado, texto);
}
