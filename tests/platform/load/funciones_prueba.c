/* A library the tests open at first use: its functions take their arguments in every way the
   calling convention passes them, so a binding that loses one shows. */
#include <stdarg.h>

/* Integers and floating values in registers and on the stack, interleaved. */
double qvp_mezcla(long a1, double d1, long a2, double d2, long a3, double d3, long a4, double d4, long a5,
                  double d5, long a6, double d6, long a7, double d7, double d8, double d9, long a8)
{
    const long a[] = {a1, a2, a3, a4, a5, a6, a7, a8};
    const double d[] = {d1, d2, d3, d4, d5, d6, d7, d8, d9};
    double r = 0;
    for (int i = 0; i < 8; ++i)
        r += (double)a[i] * (i + 1);
    for (int i = 0; i < 9; ++i)
        r += d[i] * (i + 1) * 1000;
    return r;
}

/* A variadic call: the count of vector registers travels in %al. */
double qvp_variadica(int n, ...)
{
    va_list l;
    va_start(l, n);
    double r = 0;
    for (int i = 0; i < n; ++i)
        r += va_arg(l, double) * (i + 1);
    va_end(l);
    return r;
}

/* Returned through memory the caller hands in. */
struct QvpGrande
{
    long v[5];
};

struct QvpGrande qvp_grande(long base)
{
    struct QvpGrande g;
    for (int i = 0; i < 5; ++i)
        g.v[i] = base + i;
    return g;
}

/* First called by several threads at once. */
long qvp_hilos(long x)
{
    return x * 3 + 1;
}
