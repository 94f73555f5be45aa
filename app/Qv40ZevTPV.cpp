#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qv40ZevTPV"));
    QApplication::setApplicationDisplayName(QStringLiteral("QV 4.0"));
    return 0;
}
