// The binding half of the libraries loaded at first use (cmake/BibliotecaDiferida.cmake): the
// generated entry point of a function that is not bound yet lands here, with its library and its
// index. The library is opened once, the function looked up and kept in the entry's slot, so later
// calls jump straight to it.
//
// A library that cannot be opened is what a missing one was before, when the program did not start
// at all: the program ends, saying which library and why, in place of running on without it.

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
    if (!b->manejador) {
        b->manejador = dlopen(b->soname, RTLD_NOW | RTLD_LOCAL);
        if (!b->manejador)
            falta("la biblioteca", b->soname, dlerror());
    }
    const char *nombre = b->nombres + b->desplazamientos[indice];
    void *funcion = dlsym(b->manejador, nombre);
    if (!funcion)
        falta("la función", nombre, dlerror());
    __atomic_store_n(&b->ranuras[indice], funcion, __ATOMIC_RELEASE);
    return funcion;
}
