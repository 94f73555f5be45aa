// A stand-in for the main program in the updater's tests: it appends its arguments to the file
// named by QV_FICTICIO_REGISTRO and, with QV_FICTICIO_ESCUCHA set, keeps running until asked to
// close under the caption "QV 4.0" (never, with QV_FICTICIO_NO_CIERRA). It ends by itself after
// a minute. (Not a *.cpp: the test folder's helpers are linked into every test program.)
#include "platform/ui/CloseRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString registro = qEnvironmentVariable("QV_FICTICIO_REGISTRO");
    if (!registro.isEmpty()) {
        QFile f(registro);
        if (f.open(QIODevice::Append))
            f.write((QCoreApplication::arguments().mid(1).join(u' ') + u'\n').toUtf8());
    }
    if (!qEnvironmentVariableIsSet("QV_FICTICIO_ESCUCHA"))
        return 0;
    const bool cierra = !qEnvironmentVariableIsSet("QV_FICTICIO_NO_CIERRA");
    CloseRequestServer escucha(QStringLiteral("QV 4.0"), [cierra] {
        if (cierra)
            QCoreApplication::quit();
    });
    QFile listo(registro + QStringLiteral(".escucha"));
    if (escucha.listening() && listo.open(QIODevice::WriteOnly))
        listo.close();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
