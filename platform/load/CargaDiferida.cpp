// The binding half of the libraries loaded at first use (cmake/BibliotecaDiferida.cmake): the
// generated entry point of a function that is not bound yet lands here, with its library and its
// index. The library is opened once, the function looked up and kept in the entry's slot, so later
// calls jump straight to it.
//
// A library that cannot be opened is what a missing one was before, when the program did not start
// at all: the program ends, saying which library and why, in place of running on without it.

#include "platform/load/CargaDiferida.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Laid out by the generated assembly; keep both in step.
struct BibliotecaDiferida
{
    const char *soname;
    void **ranuras;
    const char *nombres;
    const std::uint32_t *desplazamientos;
    std::uint64_t cuantas;
    void *manejador;
};

std::mutex g_mutex;

// Each library's description is also listed in a section of its own, so all can be found.
extern "C" {
extern BibliotecaDiferida *const __start_qv_bibliotecas_diferidas[] __attribute__((weak, visibility("hidden")));
extern BibliotecaDiferida *const __stop_qv_bibliotecas_diferidas[] __attribute__((weak, visibility("hidden")));
}

// With the mutex held.
bool abre(BibliotecaDiferida *b, const char **motivo)
{
    if (!b->manejador)
        b->manejador = dlopen(b->soname, RTLD_NOW | RTLD_LOCAL);
    if (!b->manejador && motivo)
        *motivo = dlerror();
    return b->manejador != nullptr;
}

[[noreturn]] void falta(const char *que, const char *nombre, const char *motivo)
{
    std::fprintf(stderr, "Qv40Zev: no se puede cargar %s %s: %s\n", que, nombre, motivo ? motivo : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace

extern "C" __attribute__((visibility("hidden"))) void *qv_carga_diferida_resuelve(BibliotecaDiferida *b,
                                                                                 std::uint64_t indice)
{
    const std::lock_guard<std::mutex> cerrojo(g_mutex);
    void *const ya = __atomic_load_n(&b->ranuras[indice], __ATOMIC_ACQUIRE);
    if (ya)
        return ya;
    const char *motivo = nullptr;
    if (!abre(b, &motivo))
        falta("la biblioteca", b->soname, motivo);
    const char *nombre = b->nombres + b->desplazamientos[indice];
    void *funcion = dlsym(b->manejador, nombre);
    if (!funcion)
        falta("la función", nombre, dlerror());
    __atomic_store_n(&b->ranuras[indice], funcion, __ATOMIC_RELEASE);
    return funcion;
}

std::vector<CargaDiferida::Fallo> CargaDiferida::abreTodas()
{
    std::vector<Fallo> fallos;
    const std::lock_guard<std::mutex> cerrojo(g_mutex);
    if (!__start_qv_bibliotecas_diferidas)
        return fallos;
    for (auto *p = __start_qv_bibliotecas_diferidas; p != __stop_qv_bibliotecas_diferidas; ++p) {
        const char *motivo = nullptr;
        if (!abre(*p, &motivo))
            fallos.push_back({(*p)->soname, motivo ? motivo : ""});
    }
    return fallos;
}
