#pragma once
// The captions of a counter window that have no row in the label packet (title, labels, buttons,
// check boxes and actions; texts without a letter are no captions).
#include "core/TIdioma.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

inline QStringList captionsSinFila(QWidget &w)
{
    QStringList textos{w.windowTitle()};
    for (QLabel *l : w.findChildren<QLabel *>())
        textos << l->text();
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        auto *t = qobject_cast<QToolButton *>(b);
        if (!(t && t->defaultAction()) && !b->objectName().startsWith(QLatin1String("qt_")))
            textos << b->text();
    }
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->isSeparator() && !a->objectName().startsWith(QLatin1String("qt_")))
            textos << a->text();
    const TIdioma eus(QStringLiteral("EUS"));
    QStringList sinFila;
    for (const QString &t : textos)
        if (std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }) && !eus.TieneEtiqueta(t))
            sinFila << t;
    sinFila.removeDuplicates();
    return sinFila;
}
