#pragma once
// A dialog's action with its key, shown as a push button in the row of buttons: the button is
// named "B" + the action's name and triggers it.
#include <QAction>
#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

inline QAction *BotonAccion(QWidget *ventana, QBoxLayout *fila, const char *nombre, const char *texto, Qt::Key tecla)
{
    auto *a = new QAction(QString::fromUtf8(texto), ventana);
    a->setObjectName(QString::fromLatin1(nombre));
    a->setShortcut(tecla);
    ventana->addAction(a);
    auto *b = new QPushButton(a->text(), ventana);
    b->setObjectName(QStringLiteral("B") + QString::fromLatin1(nombre));
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    fila->addWidget(b);
    return a;
}
