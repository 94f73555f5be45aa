#include "platform/ui/DialogService.h"
#include "platform/text/Textos.h"

#include "platform/ui/FinPorSenal.h"
#include "platform/ui/ScriptedDialogService.h"

#if __has_include("platform/db/SilentAbort.h")
#include "platform/db/SilentAbort.h"
#define QV_HAS_SILENT_ABORT 1
#endif

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<DialogService> &slot()
{
    static std::unique_ptr<DialogService> s;
    return s;
}

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & MsgBox::IconMask) {
    case MsgBox::IconError: return QMessageBox::Critical;
    case MsgBox::IconQuestion: return QMessageBox::Question;
    case MsgBox::IconWarning: return QMessageBox::Warning;
    case MsgBox::IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

DialogService::~DialogService() = default;

DialogService &DialogService::instance()
{
    auto &s = slot();
    if (!s)
        s = std::make_unique<QtDialogService>();
    return *s;
}

std::unique_ptr<DialogService> DialogService::install(std::unique_ptr<DialogService> service)
{
    auto previous = std::move(slot());
    slot() = std::move(service);
    return previous;
}

bool DialogService::isSilentAbort(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    }
#ifdef QV_HAS_SILENT_ABORT
    catch (const SilentAbort &) {
        return true;
    }
#endif
    catch (...) {
    }
    return false;
}

namespace {
DialogService::ExceptionTranslator &exceptionTranslator()
{
    static DialogService::ExceptionTranslator translator;
    return translator;
}
} // namespace

void DialogService::setExceptionTranslator(ExceptionTranslator translator)
{
    exceptionTranslator() = std::move(translator);
}

QString DialogService::exceptionText(std::exception_ptr error)
{
    if (!error || isSilentAbort(error))
        return QString();
    if (exceptionTranslator()) {
        const QString t = exceptionTranslator()(error);
        if (!t.isEmpty())
            return t;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (...) {
        return Textos::texto("RSE_ERROR_DESCONOCIDO");
    }
}

namespace {
DialogService::ExceptionFilter &exceptionFilter()
{
    static DialogService::ExceptionFilter filter;
    return filter;
}
} // namespace

bool DialogService::showException(std::exception_ptr error)
{
    if (!error || isSilentAbort(error))
        return false;
    // A box a test did not expect is the test's failure, not a message to show in another box.
    try {
        std::rethrow_exception(error);
    } catch (const UnexpectedDialog &) {
        throw;
    } catch (...) {
    }
    QString text = exceptionText(error);
    if (exceptionFilter() && !exceptionFilter()(error, text))
        return false;
    instance().messageBox(Textos::rotulo(QStringLiteral("Atención")), text, MsgBox::Ok | MsgBox::IconError);
    return true;
}

void DialogService::setExceptionFilter(ExceptionFilter filter)
{
    exceptionFilter() = std::move(filter);
}

namespace {

// A button's caption: the toolkit's own text as the installed translator gives it (the program's
// dictionary, in the workstation's language), else the Spanish one.
QString textoBoton(const char *ingles, const char *espanol)
{
    const QString t = QCoreApplication::translate("QPlatformTheme", ingles);
    return t == QLatin1String(ingles) ? QString::fromUtf8(espanol) : t;
}

} // namespace

QWidget *QtDialogService::ventanaDelante()
{
    // Without a parent the box opens wherever the desktop puts a new window (its top-left corner
    // on some), far from the window that asked.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    if (QWidget *w = QApplication::focusWidget())
        return w->window();
    // A modal window shown first, then any other.
    const QWidgetList ventanas = QApplication::topLevelWidgets();
    QWidget *otra = nullptr;
    for (QWidget *w : ventanas) {
        if (!w->isVisible() || w->isMinimized() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
            continue;
        if (w->isModal())
            return w;
        otra = w;
    }
    return otra;
}

int QtDialogService::messageBox(const QString &caption, const QString &text, int flags)
{
    QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, ventanaDelante());
    QList<QPair<QPushButton *, int>> buttons;
    auto add = [&](const QString &label, QMessageBox::ButtonRole role, int result) {
        buttons.append({box.addButton(label, role), result});
    };
    switch (flags & MsgBox::ButtonMask) {
    case MsgBox::YesNoCancel:
        add(textoBoton("&Yes", "&Sí"), QMessageBox::YesRole, MsgBox::IdYes);
        add(textoBoton("&No", "&No"), QMessageBox::NoRole, MsgBox::IdNo);
        add(textoBoton("Cancel", "Cancelar"), QMessageBox::RejectRole, MsgBox::IdCancel);
        break;
    case MsgBox::YesNo:
        add(textoBoton("&Yes", "&Sí"), QMessageBox::YesRole, MsgBox::IdYes);
        add(textoBoton("&No", "&No"), QMessageBox::NoRole, MsgBox::IdNo);
        break;
    case MsgBox::OkCancel:
        add(textoBoton("OK", "Aceptar"), QMessageBox::AcceptRole, MsgBox::IdOk);
        add(textoBoton("Cancel", "Cancelar"), QMessageBox::RejectRole, MsgBox::IdCancel);
        break;
    default:
        add(textoBoton("OK", "Aceptar"), QMessageBox::AcceptRole, MsgBox::IdOk);
        break;
    }
    const int def = (flags & MsgBox::DefMask) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons.at(def).first);
    // Closing the box presses the last button: Cancel where there is one, otherwise No or OK.
    box.setEscapeButton(buttons.last().first);
    if (FinPorSenal::Pedido())
        return buttons.last().second;   // the desktop ends the program: closed unseen
    box.exec();
    for (const auto &b : buttons)
        if (box.clickedButton() == b.first)
            return b.second;
    return buttons.last().second;
}

bool DialogService::pideTexto(const QString &caption, const QString &prompt, QString &value)
{
    return instance().inputText(Textos::rotulo(caption), Textos::rotulo(prompt), value);
}

bool QtDialogService::inputText(const QString &caption, const QString &prompt, QString &value)
{
    if (FinPorSenal::Pedido())
        return false;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(ventanaDelante(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

int QtDialogService::execDialog(QDialog &dialog)
{
    if (FinPorSenal::Pedido())
        return QDialog::Rejected;
    return dialog.exec();
}
