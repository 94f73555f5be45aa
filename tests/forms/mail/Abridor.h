#pragma once
// A link opener that notes what the mail code asked to open instead of starting a browser or a
// mail program.
#include "core/IUrlOpener.h"

#include <QList>
#include <QUrl>

namespace qvtest {

struct Abridor : IUrlOpener
{
    QList<QUrl> urls;
    bool open(const QUrl &u) override
    {
        urls << u;
        return true;
    }
};

} // namespace qvtest
