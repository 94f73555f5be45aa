// Libraries opened at their first use (cmake/BibliotecaDiferida.cmake): nothing is loaded before
// the first call, every argument arrives, threads racing to the first call all get there, and a
// library or function that is missing ends the program saying which.
#include <gtest/gtest.h>

#ifdef QV_PRUEBA_CARGA_DIFERIDA

#include "platform/load/CargaDiferida.h"

#include <dlfcn.h>

#include <barrier>
#include <thread>
#include <vector>

extern "C" {
double qvp_mezcla(long a1, double d1, long a2, double d2, long a3, double d3, long a4, double d4, long a5,
                  double d5, long a6, double d6, long a7, double d7, double d8, double d9, long a8);
double qvp_variadica(int n, ...);
struct QvpGrande
{
    long v[5];
};
QvpGrande qvp_grande(long base);
long qvp_hilos(long x);
void qvp_inexistente();
void qvp_ausente();
}

namespace {

bool cargada(const char *biblioteca)
{
    void *h = dlopen(biblioteca, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(CargaDiferida, TheLibraryOpensAtTheFirstCallAndEveryArgumentArrives)
{
    ASSERT_FALSE(cargada(QV_BIBLIOTECA_PRUEBA));
    const double r = qvp_mezcla(1, 0.5, 2, 0.25, 3, 1.5, 4, 2.5, 5, 3.5, 6, 4.5, 7, 5.5, 6.5, 7.5, 8);
    EXPECT_TRUE(cargada(QV_BIBLIOTECA_PRUEBA));
    double esperado = 0;
    for (int i = 1; i <= 8; ++i)
        esperado += i * i;
    const double d[] = {0.5, 0.25, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
    for (int i = 0; i < 9; ++i)
        esperado += d[i] * (i + 1) * 1000;
    EXPECT_DOUBLE_EQ(r, esperado);
    // Bound now: the same again.
    EXPECT_DOUBLE_EQ(qvp_mezcla(1, 0.5, 2, 0.25, 3, 1.5, 4, 2.5, 5, 3.5, 6, 4.5, 7, 5.5, 6.5, 7.5, 8), esperado);

    EXPECT_DOUBLE_EQ(qvp_variadica(3, 1.5, 2.0, 4.0), 1.5 + 4.0 + 12.0);
    const QvpGrande g = qvp_grande(40);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.v[i], 40 + i);
}

TEST(CargaDiferida, ThreadsCallingFirstAtOnceAllGetTheirResult)
{
    constexpr int kHilos = 8;
    std::barrier salida(kHilos);
    std::vector<long> resultados(kHilos, -1);
    std::vector<std::thread> hilos;
    for (int i = 0; i < kHilos; ++i)
        hilos.emplace_back([&, i] {
            salida.arrive_and_wait();
            resultados[i] = qvp_hilos(i);
        });
    for (auto &h : hilos)
        h.join();
    for (int i = 0; i < kHilos; ++i)
        EXPECT_EQ(resultados[i], i * 3 + 1);
}

TEST(CargaDiferidaDeathTest, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(qvp_ausente(), "no se puede cargar la biblioteca libqv_no_existe\\.so\\.9");
    EXPECT_DEATH(qvp_inexistente(), "no se puede cargar la función qvp_inexistente");
}

TEST(CargaDiferida, NoOptionalLibraryIsLoadedByLinkingThePlatform)
{
    // What a start does not need stays out of it: the program's libraries link these through
    // entry points, so none is loaded until used.
    for (const char *b : {"libcurl.so.4", "libxmlsec1-openssl.so.1", "libxml2.so.2", "libgmime-3.0.so.0",
                          "libcups.so.2", "libxlsxwriter.so.4", "libfreeimage.so.3", "libzint.so.2.11",
                          "libqrencode.so.4", "libcrypto.so.3"})
        EXPECT_FALSE(cargada(b)) << b;
}

// Once the start is over the program opens them all, to say which one is missing while it can.
TEST(CargaDiferidaTodas, OpeningThemAllNamesOnlyTheMissingOneAndLeavesTheOthersOpen)
{
    ASSERT_FALSE(cargada(QV_BIBLIOTECA_PRUEBA));
    const std::vector<CargaDiferida::Fallo> fallos = CargaDiferida::abreTodas();
    ASSERT_EQ(fallos.size(), 1u);
    EXPECT_EQ(fallos[0].biblioteca, "libqv_no_existe.so.9");
    EXPECT_NE(fallos[0].motivo.find("libqv_no_existe.so.9"), std::string::npos) << fallos[0].motivo;
    EXPECT_TRUE(cargada(QV_BIBLIOTECA_PRUEBA));
    // Opened already: a call binds without opening again.
    EXPECT_EQ(qvp_hilos(5), 16);
    EXPECT_EQ(CargaDiferida::abreTodas(), fallos);
}

} // namespace

#endif
