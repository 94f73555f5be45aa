#pragma once

#include "core/ILauncher.h"

// Outside programs started with QProcess, detached: they outlive this process.
class QProcessLauncher : public ILauncher
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workDir) override;
};
