#include "core/TObjLista.h"

namespace {
TObjLista *g_global = nullptr;
}

TObjLista::TObjLista()
{
    if (!g_global)
        g_global = this;
}

TObjLista::~TObjLista()
{
    // In the order added, not the reverse a vector would use.
    for (auto &p : ListaLocalString)
        p.reset();
    ListaLocalString.clear();
    if (g_global == this)
        g_global = nullptr;
}

TObjLista &TObjLista::Global()
{
    if (g_global)
        return *g_global;
    static TObjLista respaldo;  // registers itself as the global list
    return g_global ? *g_global : respaldo;
}
