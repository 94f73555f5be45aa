#pragma once

#include <QUrl>

// Opens a document or a web address with the desktop's application for it. The program passes
// DesktopUrlOpener; tests pass a fake.
class IUrlOpener
{
public:
    virtual ~IUrlOpener() = default;
    // False when the desktop has nothing to open it with.
    virtual bool open(const QUrl &url) = 0;
};
