// The message packets built into the program: every key the code asks for has its Spanish text and
// a Basque one of its own, with the same placeholders in the same order.
#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"
#include "platform/report/ReportLayout.h"
#include "platform/text/Textos.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Keys written in the program's sources (tests and the dictionary itself aside), with a file each.
QMap<QString, QString> clavesDelCodigo()
{
    QMap<QString, QString> r;
    const QRegularExpression clave(QStringLiteral("\"((MSG|WRN|RSE)_[A-Z0-9_\\x{00D1}]+)\""));
    for (const char *carpeta : {"app", "core", "data", "forms", "masters", "pos", "documents", "updater", "platform"}) {
        QDirIterator it(qvtest::sourceDir() + u'/' + QLatin1String(carpeta), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString texto = QString::fromUtf8(file.readAll());
            for (auto m = clave.globalMatch(texto); m.hasNext();)
                r.insert(m.next().captured(1), f.mid(qvtest::sourceDir().size() + 1));
        }
    }
    return r;
}

QStringList marcadores(const QString &texto)
{
    QStringList r;
    static const QRegularExpression m(QStringLiteral("%(\\d+:)?-?\\d*(\\.\\d+)?[sdufngemx]"));
    for (auto i = m.globalMatch(texto); i.hasNext();)
        r << i.next().captured(0);
    return r;
}

TEST(PaquetesDeMensajes, EveryKeyTheCodeAsksForHasItsSpanishAndBasqueText)
{
    const TIdioma eus(QStringLiteral("EUS"));
    const TIdioma esp(QStringLiteral("ESP"));
    const QMap<QString, QString> claves = clavesDelCodigo();
    ASSERT_FALSE(claves.isEmpty());
    for (auto it = claves.cbegin(); it != claves.cend(); ++it) {
        const QString &k = it.key();
        if (k.endsWith(u'_')) {
            // The start of keys the code builds ("RSE_BD_EXC_" + an exception's name): some row has it.
            const TIdioma::Tabla &t = esp.tabla(k.left(3).toLower());
            EXPECT_TRUE(std::any_of(t.filas.cbegin(), t.filas.cend(),
                                    [&](const auto &fila) { return fila.value(k.left(3)).startsWith(k); }))
                << k.toStdString() << " (" << it.value().toStdString() << ") starts no key of the packet";
            continue;
        }
        const QString es = esp.TraduceFormat(k);
        const QString eu = eus.TraduceFormat(k);
        EXPECT_NE(es, k) << k.toStdString() << " (" << it.value().toStdString() << ") has no row";
        EXPECT_NE(eu, es) << k.toStdString() << " has no Basque text of its own";
    }
}

TEST(PaquetesDeMensajes, EveryRowHasABasqueTextWithTheSamePlaceholders)
{
    const TIdioma d;
    for (const auto &[paquete, columna] : {std::pair{"msg", "MSG"}, std::pair{"wrn", "WRN"}, std::pair{"rse", "RSE"}}) {
        const TIdioma::Tabla &t = d.tabla(QString::fromLatin1(paquete));
        ASSERT_FALSE(t.filas.isEmpty()) << paquete;
        for (const auto &fila : t.filas) {
            const QString clave = fila.value(QString::fromLatin1(columna));
            const QString es = fila.value(QStringLiteral("ESP"));
            const QString eu = fila.value(QStringLiteral("EUS"));
            EXPECT_FALSE(eu.isEmpty()) << clave.toStdString();
            EXPECT_NE(eu, es) << clave.toStdString() << ": the Basque column repeats the Spanish one";
            EXPECT_EQ(marcadores(eu), marcadores(es)) << clave.toStdString();
        }
    }
}

// The platform layer keeps a Spanish copy of its texts for use before a dictionary exists: it must
// say what the dictionary says, or the program would speak two ways.
TEST(PaquetesDeMensajes, PlatformTextsMatchTheDictionary)
{
    const TIdioma esp(QStringLiteral("ESP"));
    const auto textos = Textos::espanol();
    ASSERT_FALSE(textos.isEmpty());
    for (const auto &[clave, espanol] : textos)
        EXPECT_EQ(esp.TraduceFormat(clave), espanol) << clave.toStdString();
}

// Above the platform layer a text raised, warned or asked of the user is a key of the message
// packets, so a Basque workstation reads it in Basque. Prose written straight into a throw, an
// error helper, a warning or a question is caught here; the few that must stay are listed with
// the reason.
TEST(PaquetesDeMensajes, TextsRaisedAboveThePlatformComeFromTheDictionary)
{
    const struct {
        const char *fichero, *texto, *motivo;
    } admitidos[] = {
        {"core/TIdioma.cpp", "Falta el diccionario incorporado", "the dictionary itself is what is missing"},
        {"data/TDM.cpp", "Table error %1", "the name of a table that failed, as the engine gives it"},
        {"data/DocumentoRetenidoSeguimiento.cpp", "undeclared write (Writes)", "a refusal of test builds only, read by the developer"},
        {"data/DocumentoRetenidoSeguimiento.cpp", "a procedure declared repeatable returns nothing to compare (Writes)",
         "a refusal of test builds only, read by the developer"},
    };
    const QRegularExpression literal(QStringLiteral(
        "(?:throw\\s+[\\w:]+|\\bLanza|\\bAviso(?:Fmt)?|\\bPregunta\\w*|\\bError|\\brechaza|\\binvalido)\\s*\\(\\s*"
        "(?:QStringLiteral|QString::fromUtf8|tr)\\s*\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    const QRegularExpression prosa(QStringLiteral("[a-z\\x{00E1}\\x{00E9}\\x{00ED}\\x{00F3}\\x{00FA}\\x{00F1}]"));
    QStringList sueltos;
    for (const char *carpeta : {"core", "data", "forms", "masters", "pos", "documents", "updater", "app"}) {
        QDirIterator it(qvtest::sourceDir() + u'/' + QLatin1String(carpeta), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString relativo = f.mid(qvtest::sourceDir().size() + 1);
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relativo.toStdString();
            const QString codigo = QString::fromUtf8(file.readAll());
            for (auto m = literal.globalMatch(codigo); m.hasNext();) {
                const auto hallado = m.next();
                const QString texto = hallado.captured(1);
                if (!prosa.match(texto).hasMatch())
                    continue;
                const bool admitido = std::any_of(std::begin(admitidos), std::end(admitidos), [&](const auto &a) {
                    return relativo == QLatin1String(a.fichero) && texto.startsWith(QString::fromUtf8(a.texto));
                });
                if (!admitido)
                    sueltos << QStringLiteral("%1:%2: %3").arg(relativo).arg(codigo.left(hallado.capturedStart()).count(u'\n') + 1).arg(texto);
            }
        }
    }
    EXPECT_TRUE(sueltos.isEmpty()) << "texts not in the message packets:\n" << sueltos.join(u'\n').toStdString();
}

// Errors raised below the dictionary come in the workstation's language once one is installed.
TEST(PaquetesDeMensajes, PlatformErrorsFollowTheInstalledLanguage)
{
    QTemporaryDir tmp;
    const QString noHay = tmp.filePath(QStringLiteral("no-hay.xml"));
    const struct {
        const char *label;
        std::function<QString()> error;
        const char *espanol;
        const char *euskera;
    } casos[] = {
        {"a data packet that is none", [] {
             try { DataPacket::fromXml("<nada/>"); } catch (const DataSetError &e) { return e.message(); }
             return QString();
         }, "El contenido no es un paquete de datos", "Edukia ez da datu-pakete bat"},
        {"a data packet file that is missing", [&] {
             try { DataPacket::loadFile(noHay); } catch (const DataSetError &e) { return e.message(); }
             return QString();
         }, "No se puede abrir el fichero", "fitxategia ireki"},
        {"a report layout of another program", [] {
             try { report::Layout::parse("<otro/>", QStringLiteral("Ventas")); } catch (const std::exception &e) { return QString::fromUtf8(e.what()); }
             return QString();
         }, "El informe \"Ventas\" no tiene un diseño", "\"Ventas\" txostenak ez du"},
        {"two workstations on one row", [] { return ConflictRetry::MensajeConflicto(); },
         "Otro puesto está grabando", "Beste postu bat"},
    };
    for (const char *idioma : {"ESP", "EUS"}) {
        auto anterior = TIdioma::instalar(std::make_unique<TIdioma>(QString::fromLatin1(idioma)));
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(idioma) + ": " + c.label);
            const QString texto = c.error();
            EXPECT_TRUE(texto.contains(QString::fromUtf8(QByteArray(idioma) == "EUS" ? c.euskera : c.espanol)))
                << texto.toStdString();
        }
        TIdioma::instalar(std::move(anterior));
    }
}

} // namespace
