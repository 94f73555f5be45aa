#pragma once

#include "core/IUrlOpener.h"

// Documents and web links opened through QDesktopServices.
class DesktopUrlOpener : public IUrlOpener
{
public:
    bool open(const QUrl &url) override;
};
