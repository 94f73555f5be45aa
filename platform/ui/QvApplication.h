#pragma once
// The program's application object: an exception escaping an event handler is shown by the default
// error handler (a silent abort is not) instead of ending the program.
#include <QApplication>

class QvApplication : public QApplication
{
    Q_OBJECT
public:
    QvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
