#include "platform/ui/QvApplication.h"

#include "platform/ui/DialogService.h"

#include <QEvent>

QvApplication::QvApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

namespace {
std::function<void()> &beforeUserAction()
{
    static std::function<void()> hook;
    return hook;
}
bool inHook = false;
} // namespace

void QvApplication::setBeforeUserAction(std::function<void()> hook)
{
    beforeUserAction() = std::move(hook);
}

bool QvApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (beforeUserAction() && !inHook && receiver->isWidgetType()
        && (t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)) {
        inHook = true;
        try {
            beforeUserAction()();
        } catch (...) {
        }
        inHook = false;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        DialogService::showException(std::current_exception());
        return false;
    }
}
