/*
 * Opens a URL with the desktop's handler, passing QDesktopServices' success flag through.
 */
#include "core/DesktopUrlOpener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
