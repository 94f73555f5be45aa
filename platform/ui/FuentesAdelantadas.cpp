#include "platform/ui/FuentesAdelantadas.h"

#include <fontconfig/fontconfig.h>

namespace {
FuentesAdelantadas *g_viva = nullptr;
}

FuentesAdelantadas::FuentesAdelantadas()
    : m_hilo([] { FcInit(); })
{
    g_viva = this;
}

FuentesAdelantadas::~FuentesAdelantadas()
{
    espera();
    if (g_viva == this)
        g_viva = nullptr;
}

void FuentesAdelantadas::espera()
{
    if (g_viva && g_viva->m_hilo.joinable())
        g_viva->m_hilo.join();
}
