#pragma once
// The one door through which every message box and helper dialog is shown. The program installs the
// Qt implementation; tests install ScriptedDialogService, so any window can be driven with no user.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

// Flags and results of a message box, with the values of the Windows message box that callers pass.
namespace MsgBox {
enum : int {
    Ok = 0x00, OkCancel = 0x01, YesNoCancel = 0x03, YesNo = 0x04, ButtonMask = 0x0F,
    IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40, IconMask = 0xF0,
    DefButton2 = 0x100, DefButton3 = 0x200, DefButton4 = 0x300, DefMask = 0xF00,
};
enum Result : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };
}

class DialogService
{
public:
    virtual ~DialogService();

    // A modal message box; returns one of MsgBox::Result. Closing the box counts as Cancel (or No
    // when the box has no Cancel button).
    virtual int messageBox(const QString &caption, const QString &text, int flags) = 0;
    // A one-line input box; false when cancelled. `value` is the proposed text and the answer.
    virtual bool inputText(const QString &caption, const QString &prompt, QString &value) = 0;
    // Shows a helper dialog modally and returns its result (QDialog::Accepted / Rejected).
    virtual int execDialog(QDialog &dialog) = 0;

    // The input box with its caption and prompt in the workstation's language: what callers use.
    static bool pideTexto(const QString &caption, const QString &prompt, QString &value);

    // The installed service; the Qt one unless something else was installed.
    static DialogService &instance();
    // Installs a service and returns the previous one (so a test can put it back).
    static std::unique_ptr<DialogService> install(std::unique_ptr<DialogService> service);

    // The application's default error handler: shows the exception's Spanish text with the caption
    // "Atención"; a user's cancel (SilentAbort) is never shown. Returns true when something was shown.
    static bool showException(std::exception_ptr error);
    // The Spanish text of an exception, as the default handler shows it; empty for a silent abort.
    static QString exceptionText(std::exception_ptr error);
    static bool isSilentAbort(std::exception_ptr error);

    // A look at each exception before the default handler shows it: it may replace the text, or
    // return false so that nothing is shown (a lost server is told once, not by every refresh
    // that fails after it). Unset: everything is shown as it is.
    using ExceptionFilter = std::function<bool(std::exception_ptr error, QString &text)>;
    static void setExceptionFilter(ExceptionFilter filter);
    // The text of an exception the layers above know better (an engine error: its translation, never
    // the engine's own words); empty leaves the exception's own text. Unset: every exception says
    // its own text.
    using ExceptionTranslator = std::function<QString(std::exception_ptr error)>;
    static void setExceptionTranslator(ExceptionTranslator translator);
};

// Message boxes and dialogs on screen; once the desktop ends the program (FinPorSenal::Pedido) none
// opens, each answers as if closed.
class QtDialogService : public DialogService
{
public:
    int messageBox(const QString &caption, const QString &text, int flags) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value) override;
    int execDialog(QDialog &dialog) override;
    // The window a box or an input box opens over: the modal window in front, else the active one,
    // else the window holding the focus, else the last visible top-level window. Null when none.
    static QWidget *ventanaDelante();
};

// Runs `body` and sends any exception to the default error handler; returns false when one arrived.
template <typename F>
bool runGuarded(F &&body)
{
    try {
        body();
        return true;
    } catch (...) {
        DialogService::showException(std::current_exception());
        return false;
    }
}
