#include "documents/notes/PesoBalanza.h"

#include "core/TIdioma.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <charconv>

bool PesoBalanza::Leer(const QString &texto, double &peso, QString *error)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        if (error)
            *error = TraduceMensaje(QStringLiteral("RSE_BAL_SIN_PESO"));
        return false;
    }
    // One optional sign, digits, at most one decimal mark of either kind.
    static const QRegularExpression numero(QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!numero.match(t).hasMatch()) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_NUMERO"), {t});
        return false;
    }
    QString n = t;
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = n.toDouble(&ok);
    if (!ok) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_NUMERO"), {t});
        return false;
    }
    // A scale weighs from nothing up; what goes beyond the field it writes is no weight.
    if (!(v >= 0 && v <= kPesoMaximo)) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_FUERA_RANGO"), {t});
        return false;
    }
    peso = v;
    return true;
}

namespace {

// The common weight at the scale's pace: blanks, an optional sign, digits with at most one decimal
// mark, in range; read without building a text. Anything else is left to Leer, which decides and
// words the refusal, so both accept the same and give the same value (both round correctly).
bool pesoDirecto(QByteArrayView m, double &peso)
{
    qsizetype a = 0, z = m.size();
    while (a < z && (m[a] == ' ' || m[a] == '\t'))
        ++a;
    while (z > a && (m[z - 1] == ' ' || m[z - 1] == '\t'))
        --z;
    bool negativo = false;
    if (a < z && (m[a] == '+' || m[a] == '-'))
        negativo = m[a++] == '-';
    char cifras[PesoBalanza::kMaxMensaje + 1];
    int n = 0, digitos = 0, marcas = 0;
    for (qsizetype i = a; i < z; ++i) {
        const char c = m[i];
        if (c >= '0' && c <= '9') {
            ++digitos;
            cifras[n++] = c;
        } else if ((c == '.' || c == ',') && marcas++ == 0) {
            cifras[n++] = '.';
        } else {
            return false;
        }
    }
    double v = 0;
    if (digitos == 0 || std::from_chars(cifras, cifras + n, v).ptr != cifras + n)
        return false;
    if (negativo)
        v = -v;
    if (!(v >= 0 && v <= PesoBalanza::kPesoMaximo))
        return false;
    peso = v;
    return true;
}

} // namespace

bool PesoBalanza::LeerMensaje(const QByteArray &mensaje, double &peso, QString *error)
{
    QByteArrayView m = mensaje;
    if (m.endsWith('\n'))
        m.chop(1);
    if (m.endsWith('\r'))
        m.chop(1);
    if (m.contains('\n') || m.contains('\r') || m.size() > kMaxMensaje) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_MENSAJE_LARGO"), {kMaxMensaje});
        return false;
    }
    return pesoDirecto(m, peso) || Leer(QString::fromLatin1(m), peso, error);
}

bool PesoBalanza::LeerResultado(const QByteArray &contenido, double &peso, QString *error)
{
    if (contenido.size() <= kInicioPeso) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_RESULTADO_CORTO"), {kInicioPeso + 1});
        return false;
    }
    QByteArray campo = contenido.mid(kInicioPeso, kLargoPeso);
    const int fin = campo.indexOf('\r') >= 0 ? campo.indexOf('\r') : campo.indexOf('\n');
    if (fin >= 0) {
        campo.truncate(fin);
    } else if (contenido.size() > kInicioPeso + kLargoPeso) {
        const char sigue = contenido.at(kInicioPeso + kLargoPeso);
        if ((sigue >= '0' && sigue <= '9') || sigue == '.' || sigue == ',') {
            if (error)
                *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_PESO_LARGO"), {kLargoPeso});
            return false;
        }
    }
    const int lf = campo.indexOf('\n');
    if (lf >= 0)
        campo.truncate(lf);
    return Leer(QString::fromLatin1(campo), peso, error);
}

QByteArray PesoBalanza::Peticion()
{
    const QByteArray siete(7, ' ');
    QByteArray r = "1" "1" + siete + "1" + siete + "1" + siete + "1" + "2";
    for (int i = 0; i < 4; ++i)
        r += siete + "0" + "  0";
    r += "$";
    return r + "\r\n";
}
