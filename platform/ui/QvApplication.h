#pragma once
// The program's application object: an exception escaping an event handler is shown by the default
// error handler (a silent abort is not) instead of ending the program.
#include <QApplication>
#include <functional>

class QvApplication : public QApplication
{
    Q_OBJECT
public:
    QvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs before a key or mouse press reaches a widget, that is before the user's next action,
    // never re-entered. The data layer reconnects a lost server there; the hook handles its own
    // failures (the action then goes on and says what it finds).
    static void setBeforeUserAction(std::function<void()> hook);
};
