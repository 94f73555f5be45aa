#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>

void ScriptedDialogService::answerBox(int result, const QString &expectedText)
{
    Answer a;
    a.kind = Answer::Box;
    a.result = result;
    a.expected = expectedText;
    m_queue.append(a);
}

void ScriptedDialogService::answerInput(const QString &text, bool ok, const QString &expectedPrompt)
{
    Answer a;
    a.kind = Answer::Input;
    a.text = text;
    a.ok = ok;
    a.expected = expectedPrompt;
    m_queue.append(a);
}

void ScriptedDialogService::answerDialog(std::function<int(QDialog &)> handler, const QString &expectedObjectName)
{
    Answer a;
    a.kind = Answer::Dialog;
    a.handler = std::move(handler);
    a.expected = expectedObjectName;
    m_queue.append(a);
}

ScriptedDialogService::Answer ScriptedDialogService::take(Answer::Kind kind, const QString &description,
                                                          const QString &matchText)
{
    QString problem;
    if (m_queue.isEmpty())
        problem = QStringLiteral("no answer queued");
    else if (m_queue.first().kind != kind)
        problem = QStringLiteral("the queued answer is for another kind of dialog");
    else if (!m_queue.first().expected.isEmpty() && !matchText.contains(m_queue.first().expected))
        problem = QStringLiteral("expected \"%1\"").arg(m_queue.first().expected);
    if (!problem.isEmpty()) {
        const QString msg = QStringLiteral("Unexpected %1 (%2)").arg(description, problem);
        m_unexpected.append(msg);
        throw UnexpectedDialog(msg);
    }
    return m_queue.takeFirst();
}

int ScriptedDialogService::messageBox(const QString &caption, const QString &text, int flags)
{
    m_shown.append({caption, text, flags, QStringLiteral("box")});
    return take(Answer::Box, QStringLiteral("message box \"%1\": \"%2\"").arg(caption, text), text).result;
}

bool ScriptedDialogService::inputText(const QString &caption, const QString &prompt, QString &value)
{
    m_shown.append({caption, prompt, 0, QStringLiteral("input")});
    const Answer a = take(Answer::Input, QStringLiteral("input box \"%1\": \"%2\"").arg(caption, prompt), prompt);
    if (a.ok)
        value = a.text;
    return a.ok;
}

int ScriptedDialogService::execDialog(QDialog &dialog)
{
    m_shown.append({dialog.windowTitle(), QString(), 0, dialog.objectName()});
    const Answer a = take(Answer::Dialog,
                          QStringLiteral("dialog %1 \"%2\"").arg(dialog.objectName(), dialog.windowTitle()),
                          dialog.objectName());
    const int result = a.handler ? a.handler(dialog) : int(QDialog::Rejected);
    dialog.setResult(result);
    return result;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto s = std::make_unique<ScriptedDialogService>();
    m_service = s.get();
    m_previous = DialogService::install(std::move(s));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    DialogService::install(std::move(m_previous));
}
