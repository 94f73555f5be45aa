#pragma once

// Memory the XML library hands over (a node's content, a serialised buffer) goes back through the
// library's own release function. xmlFree itself is a variable of the library, which cannot be
// reached while the library is opened at its first use (cmake/BibliotecaDiferida.cmake).

#include <libxml/xmlmemory.h>

inline void liberaXml(void *p)
{
    xmlFreeFunc libera = nullptr;
    xmlMemGet(&libera, nullptr, nullptr, nullptr);
    if (p && libera)
        libera(p);
}
