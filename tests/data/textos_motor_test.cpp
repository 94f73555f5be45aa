// Every exception the schema creates has its words in both languages, and a refusal raised with the
// exception's own message reads in the workstation's language.
#include "TemplateDb.h"
#include "core/TIdioma.h"
#include "data/TextosMotor.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TextosMotorEsquema, EveryExceptionOfTheSchemaHasItsWordsInSpanishAndBasque)
{
    // A copy: the embedded engine lets one process at a time open a file.
    QTemporaryDir tmp;
    Connection db(qvtest::copyTemplate(qvtest::fiscalTemplate(), tmp.filePath(QStringLiteral("EJ.FDB"))), qvtest::kDbUser,
                  QString());
    db.connect();
    Statement st(db);
    st.prepare(QStringLiteral("SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS ORDER BY 1"));
    st.execute();
    QList<QPair<QString, QString>> excepciones;
    Row row;
    while (st.fetch(row))
        excepciones.append({row.value(0).toString(), row.value(1).toString()});
    db.disconnect();
    ASSERT_GT(excepciones.size(), 20);

    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const TIdioma::Tabla &rse = TIdioma::instancia().tabla(QStringLiteral("rse"));
    for (const auto &[nombre, mensaje] : excepciones) {
        SCOPED_TRACE(nombre.toStdString());
        const QList<int> filas = rse.variantes.value(TextosMotor::ClaveExcepcion(nombre));
        EXPECT_FALSE(filas.isEmpty()) << "add rows " << TextosMotor::ClaveExcepcion(nombre).toStdString()
                                      << " to resources/dictionary/rse.xml";
        bool base = false;
        for (const int i : filas) {
            const auto &f = rse.filas.at(i);
            base = base || f.value(QStringLiteral("RSE")) == TextosMotor::ClaveExcepcion(nombre);
            EXPECT_FALSE(f.value(QStringLiteral("ESP")).trimmed().isEmpty()) << f.value(QStringLiteral("RSE")).toStdString();
            EXPECT_FALSE(f.value(QStringLiteral("EUS")).trimmed().isEmpty()) << f.value(QStringLiteral("RSE")).toStdString();
        }
        EXPECT_TRUE(base) << "no row for the exception raised without words of its own";
        // The exception's own message, as a trigger raises it with no other words, reads in Basque.
        if (!mensaje.trimmed().isEmpty() && !filas.isEmpty()) {
            EXPECT_NE(TextosMotor::TraduceExcepcion(nombre, mensaje), mensaje.trimmed()) << mensaje.toStdString();
        }
    }
    TIdioma::instalar(std::move(previo));
}

// The rows of one exception are told apart by their wording; the parts a trigger filled in go
// into the translation; an unknown wording or name keeps the trigger's words.
TEST(TextosMotorEsquema, AWordingPicksItsRowAndCarriesItsParts)
{
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    struct Caso {
        const char *nombre;
        const char *texto;
        const char *esperado;
    } casos[] = {
        {"NOCAMBIO", "La divisa no tiene cambio", "Dibisak ez du truke-tasarik"},
        {"nocambio", "La divisa USD no tiene cambio", "USD dibisak ez du truke-tasarik"},
        {"ERECIBOSEDITADOS", "Documentos de cobro o pago modificados a mano: 12, 14",
         "Eskuz aldatutako kobrantza- edo ordainketa-agiriak: 12, 14"},
        {"NOCAMBIO", "Otra cosa", "Otra cosa"},
        {"NOEXISTE", "Texto del disparador", "Texto del disparador"},
        {"", "Sin nombre", "Sin nombre"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TextosMotor::TraduceExcepcion(QString::fromUtf8(c.nombre), QString::fromUtf8(c.texto)),
                  QString::fromUtf8(c.esperado))
            << c.nombre << " " << c.texto;
    TIdioma::instalar(std::move(previo));
}

} // namespace
