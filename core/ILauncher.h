#pragma once

#include <QString>
#include <QStringList>

// Starts outside programs (PDF signer, legacy printing, remote support, the updater). The program
// passes QProcessLauncher; tests pass a fake that records the calls.
class ILauncher
{
public:
    virtual ~ILauncher() = default;
    // Starts `program` detached with its arguments, each passed as one argument, in `workDir` (empty:
    // the current folder). False when it could not be started.
    virtual bool start(const QString &program, const QStringList &arguments, const QString &workDir) = 0;
};
