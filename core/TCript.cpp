#include "core/TCript.h"

#include <atomic>

const QString TCript::PatronPorDefecto = QStringLiteral(
    "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0Fe.Dc,Ba;zY@xW)vU/tS&rQ$pO=nM#lK<jI>hG-fE*dC?bA: Í+Ó(Éªéºá¿ñíóúÚÁÑ");

namespace {
std::atomic<int> g_key2{7};
}

int TCript::Key2PorDefecto()
{
    return g_key2.load();
}

void TCript::setKey2PorDefecto(int k)
{
    g_key2.store(k);
}

TCript::TCript(QObject *AOwner)
    : QObject(AOwner), Patron(PatronPorDefecto), FKey2(Key2PorDefecto())
{
}

// Position 1..L from any integer: "mod" keeping the sign of the dividend, then 0 -> L, below 1 -> +L.
int TCript::ajusta(int n, int L)
{
    n %= L;
    if (n < 1)
        n += L;
    return n;
}

QString TCript::sustitucion(const QString &text, const QString &key, bool codificar) const
{
    const int L = int(Patron.size());
    if (key.isEmpty() || L == 0)
        return text;
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int pc = int(Patron.indexOf(text[i])) + 1;
        if (pc == 0)
            continue;
        const int pk = int(Patron.indexOf(key[i % key.size()])) + 1;
        out[i] = Patron[ajusta(codificar ? pc + pk : pc - pk, L) - 1];
    }
    return out;
}

QString TCript::desplazamiento(const QString &text, bool codificar) const
{
    const int L = int(Patron.size());
    if (L == 0)
        return text;
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int pc = int(Patron.indexOf(text[i])) + 1;
        if (pc == 0)
            continue;
        out[i] = Patron[ajusta(codificar ? pc + FKey2 % L : pc - FKey2 % L, L) - 1];
    }
    return out;
}

QString TCript::transposicion(const QString &text, bool codificar)
{
    static const int P[6] = {2, 5, 4, 6, 1, 3};
    static const int Q[6] = {5, 1, 6, 3, 2, 4};
    const int *orden = codificar ? P : Q;
    QString out = text;
    for (qsizetype b = 0; b + 6 <= text.size(); b += 6)
        for (int j = 0; j < 6; ++j)
            out[b + j] = text[b + orden[j] - 1];
    return out;
}

QString TCript::Encriptacion(const QString &text, const QString &key, bool uno, bool dos, bool tres) const
{
    QString s = text;
    if (uno)
        s = sustitucion(s, key, true);
    if (dos)
        s = desplazamiento(s, true);
    if (tres)
        s = transposicion(s, true);
    return s;
}

QString TCript::Desencriptacion(const QString &text, const QString &key, bool uno, bool dos, bool tres) const
{
    QString s = text;
    if (tres)
        s = transposicion(s, false);
    if (dos)
        s = desplazamiento(s, false);
    if (uno)
        s = sustitucion(s, key, false);
    return s;
}

QString TCript::Encriptar(const QString &text) const
{
    return Encriptacion(text, FKey1, FMetod1, FMetod2, FMetod3);
}

QString TCript::Desencriptar(const QString &text) const
{
    return Desencriptacion(text, FKey1, FMetod1, FMetod2, FMetod3);
}
