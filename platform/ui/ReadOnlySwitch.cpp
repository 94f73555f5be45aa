#include "platform/ui/ReadOnlySwitch.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DataLink.h"

#include <QWidget>

void ReadOnlySwitch::apply(QWidget *window, bool readOnly)
{
    if (!window)
        return;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (auto *d = dynamic_cast<DataAware *>(w))
            d->setDataReadOnly(readOnly);
        else if (auto *g = qobject_cast<DBGrid *>(w))
            g->setReadOnly(readOnly);
    }
}
