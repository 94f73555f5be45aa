#include "core/QProcessLauncher.h"

#include <QProcess>

bool QProcessLauncher::start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    return QProcess::startDetached(program, arguments, workDir);
}
