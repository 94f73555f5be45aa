#pragma once
// A DialogService for tests: every box or dialog takes the next queued answer. A box that arrives
// with nothing queued for it, or that does not match what was queued, is recorded and raises
// UnexpectedDialog, so a test fails instead of hanging on a window nobody answers.
#include "platform/ui/DialogService.h"

#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

class UnexpectedDialog : public std::runtime_error
{
public:
    explicit UnexpectedDialog(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class ScriptedDialogService : public DialogService
{
public:
    // One box as it was shown.
    struct Shown {
        QString caption;
        QString text;
        int flags = 0;
        QString kind;   // "box", "input" or the dialog's objectName
    };

    // Answers the next message box with `result`. `expectedText`, when given, must be contained in
    // the box's text.
    void answerBox(int result, const QString &expectedText = QString());
    // Answers the next input box with `text` (ok) or cancels it.
    void answerInput(const QString &text, bool ok = true, const QString &expectedPrompt = QString());
    // Answers the next helper dialog: `handler` may fill the dialog's controls and returns its result.
    void answerDialog(std::function<int(QDialog &)> handler, const QString &expectedObjectName = QString());

    int messageBox(const QString &caption, const QString &text, int flags) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value) override;
    int execDialog(QDialog &dialog) override;

    const QList<Shown> &shown() const { return m_shown; }
    // Descriptions of boxes nobody expected; empty in a passing test.
    const QStringList &unexpected() const { return m_unexpected; }
    // For a test that provokes an unexpected box on purpose.
    void forgetUnexpected() { m_unexpected.clear(); }
    // Answers queued but never used.
    int pending() const { return int(m_queue.size()); }

private:
    struct Answer {
        enum Kind { Box, Input, Dialog } kind = Box;
        int result = 0;
        QString text;
        bool ok = true;
        QString expected;
        std::function<int(QDialog &)> handler;
    };
    Answer take(Answer::Kind kind, const QString &description, const QString &matchText);

    QList<Answer> m_queue;
    QList<Shown> m_shown;
    QStringList m_unexpected;
};

// Installs a ScriptedDialogService for the life of a scope and puts the previous service back.
class ScopedScriptedDialogs
{
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs &) = delete;
    ScopedScriptedDialogs &operator=(const ScopedScriptedDialogs &) = delete;
    ScriptedDialogService &operator*() const { return *m_service; }
    ScriptedDialogService *operator->() const { return m_service; }

private:
    ScriptedDialogService *m_service;
    std::unique_ptr<DialogService> m_previous;
};
