#include "forms/framework/TextoFechaFiltro.h"

#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"

namespace {

const QString kMascaraDia = QStringLiteral("dd/mm/yyyy");

// Tokens of a day mask in SQL; empty when the mask holds something else.
QString traduce(const QString &origen, const QString &mascara)
{
    QStringList partes;
    QString literal;
    const auto cierraLiteral = [&] {
        if (!literal.isEmpty())
            partes << QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        literal.clear();
    };
    const auto parte = [&](const char *que, int ancho, bool modulo) {
        const QString valor = modulo ? QStringLiteral("MOD(EXTRACT(%1 FROM %2), 100)").arg(QLatin1String(que), origen)
                                     : QStringLiteral("EXTRACT(%1 FROM %2)").arg(QLatin1String(que), origen);
        const QString texto = QStringLiteral("CAST(%1 AS VARCHAR(4))").arg(valor);
        return ancho > 1 ? QStringLiteral("LPAD(%1, %2, '0')").arg(texto).arg(ancho) : texto;
    };
    for (int i = 0; i < mascara.size();) {
        const QChar c = mascara.at(i).toLower();
        int n = 1;
        while (i + n < mascara.size() && mascara.at(i + n).toLower() == c)
            ++n;
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) {
            cierraLiteral();
            if (c == QLatin1Char('y') && (n == 2 || n == 4))
                partes << parte("YEAR", n == 2 ? 2 : 1, n == 2);
            else if (c != QLatin1Char('y') && n <= 2)
                partes << parte(c == QLatin1Char('d') ? "DAY" : "MONTH", n, false);
            else
                return QString();
        } else if (c.isLetter() || c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            return QString();
        } else {
            literal += QString(n, mascara.at(i));
        }
        i += n;
    }
    cierraLiteral();
    return partes.join(QLatin1String(" || "));
}

} // namespace

QString TextoFechaFiltro::MascaraDia(const Field &campo)
{
    QString m = campo.displayFormat();
    // The time part starts at the first hour, minute, second or time letter.
    for (int i = 0; i < m.size(); ++i)
        if (QStringLiteral("hnstHNST").contains(m.at(i))) {
            m.truncate(i);
            break;
        }
    m = m.trimmed();
    return m.isEmpty() ? kMascaraDia : m;
}

QString TextoFechaFiltro::Texto(const Field &campo, const QDate &dia)
{
    return DisplayFormat::formatDateTime(MascaraDia(campo), QDateTime(dia, QTime(0, 0)));
}

QString TextoFechaFiltro::ExpresionSql(const QString &origen, const QString &mascara)
{
    const QString e = traduce(origen, mascara);
    return e.isEmpty() ? traduce(origen, kMascaraDia) : e;
}
