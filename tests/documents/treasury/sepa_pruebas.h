#pragma once
// Shared by the SEPA tests: the outside checks a bank would run on a direct-debit file.
#include "support/TempDir.h"

#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

namespace sepa {

struct Salida {
    int codigo = -1;
    QString texto;
};

// xmllint against the published pain.008.001.02 schema (local copy, no network).
inline Salida validarEsquema(const QString &fichero)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                        qvtest::standardsDir() + QStringLiteral("/sepa/pain.008.001.02.xsd"), fichero});
    Salida s;
    if (!p.waitForFinished(60000))
        return s;
    s.codigo = p.exitCode();
    s.texto = QString::fromUtf8(p.readAll());
    return s;
}

// The schema has no character rule: every text node must hold only the EPC basic set. Returns the
// first offending text, empty when all pass.
inline QString fueraDelJuegoEPC(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isCharacters() && !r.isWhitespace()) {
            for (const QChar c : r.text()) {
                const char16_t u = c.unicode();
                const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                                || QStringView(u"/-?:().,'+ ").contains(c);
                if (!ok)
                    return r.text().toString();
            }
        }
    }
    if (r.hasError())
        return QStringLiteral("XML mal formado: ") + r.errorString();
    return {};
}

} // namespace sepa
