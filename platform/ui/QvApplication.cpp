#include "platform/ui/QvApplication.h"

#include "platform/ui/DialogService.h"

QvApplication::QvApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool QvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        DialogService::showException(std::current_exception());
        return false;
    }
}
