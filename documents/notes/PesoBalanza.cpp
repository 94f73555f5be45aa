#include "documents/notes/PesoBalanza.h"

#include "core/TIdioma.h"

#include <QRegularExpression>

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
    peso = n.toDouble(&ok);
    if (!ok && error)
        *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_NUMERO"), {t});
    return ok;
}

bool PesoBalanza::LeerMensaje(const QByteArray &mensaje, double &peso, QString *error)
{
    QByteArray m = mensaje;
    if (m.endsWith('\n'))
        m.chop(1);
    if (m.endsWith('\r'))
        m.chop(1);
    if (m.contains('\n') || m.contains('\r') || m.size() > kMaxMensaje) {
        if (error)
            *error = TraduceMensajeFmt(QStringLiteral("RSE_BAL_MENSAJE_LARGO"), {kMaxMensaje});
        return false;
    }
    return Leer(QString::fromLatin1(m), peso, error);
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
    if (fin >= 0)
        campo.truncate(fin);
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
