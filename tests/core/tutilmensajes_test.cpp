/*
 * Drives TUtilMensajes's message boxes through a scripted dialog service. Each test queues answers
 * with answerBox, then calls Aviso, AvisoFmt, Pregunta, PreguntaFmt or PreguntaCancelar, and
 * checks the caption, text and flags that shown() recorded. Answers must be queued before the call
 * that raises the box, in the order the boxes appear; some answers also carry a fragment of the
 * text expected in their box. TearDown fails any test that left a queued answer unused or raised a
 * box nobody scripted.
 */
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "platform/ui/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace {

// Caption the boxes carry under the default Spanish language; the Basque test expects a different
// one.
const QString kAtencion = QStringLiteral("Atención");

class TUtilMensajesTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so queued answers and the shown list never carry
    // over from one test to the next.
    ScopedScriptedDialogs boxes;
    void TearDown() override
    {
        // Any box shown without a queued answer is listed here, one per line, and pending() must
        // be zero, so an answer that was never consumed also fails the test.
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << boxes->unexpected().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes->pending(), 0);
    }
};

TEST_F(TUtilMensajesTest, PreguntaShowsTheQuestionTextWithNoAsDefault)
{
    boxes->answerBox(TUtilMensajes::Si);
    EXPECT_TRUE(TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO"), 2));
    ASSERT_EQ(boxes->shown().size(), 1);
    const auto &b = boxes->shown().first();
    EXPECT_EQ(b.caption, kAtencion);
    EXPECT_EQ(b.text, QStringLiteral("¿Está seguro de que quiere borrar este registro?"));
    // 36 is the value with the first button as default; asking for button 2 adds 256.
    EXPECT_EQ(b.flags, 36 + 256);
}

TEST_F(TUtilMensajesTest, DefaultButtonArgumentGivesItsFlag)
{
    // Buttons 1 to 4 add (button - 1) * 256 to 36, e.g. 3 gives 36 + 512 = 548; 0 and 7 are out of
    // range and fall back to 36, the same as button 1.
    const struct {
        int button;
        int flags;
    } cases[] = {{1, 36}, {2, 292}, {3, 548}, {4, 804}, {0, 36}, {7, 36}};
    for (const auto &c : cases) {
        // One No answer per case, so each call returns false and consumes exactly its own answer.
        boxes->answerBox(TUtilMensajes::No);
        EXPECT_FALSE(TUtilMensajes::Pregunta(QStringLiteral("¿Seguro?"), c.button));
        EXPECT_EQ(boxes->shown().last().flags, c.flags) << c.button;
    }
}

// Only question keys are translated: free text, a warning key and MSG_NO_EXISTE are shown as they
// stand, and a found question keeps its %d because Pregunta does no formatting.
TEST_F(TUtilMensajesTest, QuestionsResolveOnlyQuestionKeys)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"Texto libre con 100%", "Texto libre con 100%"},
        {"WRN_PROCESO_TERMINADO", "WRN_PROCESO_TERMINADO"},
        {"MSG_NO_EXISTE", "MSG_NO_EXISTE"},
        // Without formatting a placeholder is shown as it stands.
        {"MSG_EXPORTA_REGISTRO", "Va a exportar/imprimir %d registros, esta operación puede tardar varios minutos. ¿Está seguro de que quiere continuar?"},
    };
    for (const auto &c : cases) {
        boxes->answerBox(TUtilMensajes::Si);
        // This is the free Pregunta, not the class member, called without a default button.
        EXPECT_TRUE(Pregunta(QString::fromUtf8(c.text)));
        EXPECT_EQ(boxes->shown().last().text.toStdString(), c.shown);
    }
}

TEST_F(TUtilMensajesTest, PreguntaFmtFillsTheQuestion)
{
    boxes->answerBox(TUtilMensajes::No);
    // The key is translated first and then the argument list fills its %d, e.g. {1500}; default
    // button 2 gives 292 just as in Pregunta.
    EXPECT_FALSE(TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_EXPORTA_REGISTRO"), {1500}, 2));
    EXPECT_EQ(boxes->shown().last().text,
              QStringLiteral("Va a exportar/imprimir 1500 registros, esta operación puede tardar varios minutos. ¿Está seguro de que quiere continuar?"));
    EXPECT_EQ(boxes->shown().last().flags, 292);

    boxes->answerBox(TUtilMensajes::Si);
    // Text that is not a key is still formatted: {3} fills the %d.
    EXPECT_TRUE(TUtilMensajes::PreguntaFmt(QStringLiteral("¿Borrar %d líneas?"), {3}));
    EXPECT_EQ(boxes->shown().last().text, QStringLiteral("¿Borrar 3 líneas?"));
}

TEST_F(TUtilMensajesTest, PreguntaFmtWithMissingArgumentsWarnsAndStillAsks)
{
    // Two answers in the order the boxes appear: first the translation error, then the question
    // itself.
    boxes->answerBox(1, QStringLiteral("Error traducción: "));
    boxes->answerBox(TUtilMensajes::Si);
    // An empty argument list cannot fill %d, so the error gets its own box with flags 48; the
    // question is still asked and returns the Si answer.
    EXPECT_TRUE(TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_EXPORTA_REGISTRO"), {}));
    ASSERT_EQ(boxes->shown().size(), 2);
    EXPECT_EQ(boxes->shown().at(0).flags, 48);
    // The question keeps the text it had before the step that failed.
    EXPECT_EQ(boxes->shown().at(1).text, QStringLiteral("MSG_EXPORTA_REGISTRO"));
}

TEST_F(TUtilMensajesTest, AvisoFmtFillsTheWarning)
{
    boxes->answerBox(1);
    // The arguments fill the warning's two placeholders in order, the number first and then the
    // text; the requested flags pass through unchanged.
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_STOCK_RECOMENDADO"), {5, QStringLiteral("B")}, 48);
    EXPECT_EQ(boxes->shown().last().text, QStringLiteral("Artículo stock recomendado (5) en la talla B."));
    EXPECT_EQ(boxes->shown().last().flags, 48);
    EXPECT_EQ(boxes->shown().last().caption, kAtencion);
}

TEST_F(TUtilMensajesTest, AvisoFmtThatCannotBeFilledShowsOnlyTheTranslationError)
{
    // With one argument for two placeholders only the error box appears, always with flags 48
    // whatever was requested, and the warning itself is never shown.
    boxes->answerBox(1, QStringLiteral("Error traducción: "));
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_STOCK_RECOMENDADO"), {5}, 64);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown().first().flags, 48);
}

TEST_F(TUtilMensajesTest, AvisoNeverFormats)
{
    boxes->answerBox(1);
    // The free Aviso leaves a translated warning's %s in place.
    Aviso(QStringLiteral("WRN_FECHA"), 48);
    EXPECT_EQ(boxes->shown().last().text,
              QStringLiteral("La fecha que ha introducido (%s) es de un año diferente al actual. Compruebe que es correcta."));
    boxes->answerBox(1);
    // Aviso does not resolve MSG_CONTINUAR, so the key itself is shown.
    TUtilMensajes::Aviso(QStringLiteral("MSG_CONTINUAR"), 64);
    EXPECT_EQ(boxes->shown().last().text, QStringLiteral("MSG_CONTINUAR"));
    EXPECT_EQ(boxes->shown().last().flags, 64);
}

TEST_F(TUtilMensajesTest, PreguntaCancelarReturnsTheButton)
{
    const struct {
        int answer;
        int result;
    } cases[] = {{6, 6}, {7, 7}, {2, 2}, {1, 2}};
    for (const auto &c : cases) {
        boxes->answerBox(c.answer);
        EXPECT_EQ(TUtilMensajes::PreguntaCancelar(QStringLiteral("MSG_CONTINUAR")), c.result);
        // Every case uses the same flags, 35, whatever the answer.
        EXPECT_EQ(boxes->shown().last().flags, 35);
        EXPECT_EQ(boxes->shown().last().text, QStringLiteral("¿Desea continuar con la operación?"));
    }
    // The general routine does no key lookup.
    boxes->answerBox(2);
    EXPECT_EQ(PreguntaCancelar(QStringLiteral("MSG_CONTINUAR")), 2);
    EXPECT_EQ(boxes->shown().last().text, QStringLiteral("MSG_CONTINUAR"));
    EXPECT_EQ(boxes->shown().last().caption, kAtencion);
}

TEST_F(TUtilMensajesTest, InBasqueTheCaptionAndTheTextAreBasque)
{
    // instalar returns the language it replaces; it is put back before any check runs, so Basque
    // is never left in force for later tests.
    auto previous = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    boxes->answerBox(1);
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"));
    TIdioma::instalar(std::move(previous));
    EXPECT_EQ(boxes->shown().last().caption, QStringLiteral("Kontuz"));
    EXPECT_EQ(boxes->shown().last().text, QStringLiteral("Prozesua amaitu da"));
}

TEST_F(TUtilMensajesTest, AnUnexpectedBoxFailsInsteadOfWaiting)
{
    // With no answer queued, the scripted service throws UnexpectedDialog instead of blocking, and
    // it records the box's text in unexpected().
    EXPECT_THROW(TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO")), UnexpectedDialog);
    ASSERT_EQ(boxes->unexpected().size(), 1);
    EXPECT_TRUE(boxes->unexpected().first().contains(QStringLiteral("Proceso terminado")));
    // Clearing the record lets TearDown's emptiness check pass for this deliberate case.
    boxes->forgetUnexpected();
}

} // namespace
