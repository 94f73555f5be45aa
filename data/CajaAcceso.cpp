#include "data/CajaAcceso.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CajaAcceso CajaAcceso::Monta(QDialog *d, const Nombres &n, const std::function<void()> &aceptar)
{
    CajaAcceso c;
    d->setWindowTitle(QStringLiteral("Acceso"));
    auto *rejilla = new QGridLayout(d);
    c.rotuloUsuario = new QLabel(QStringLiteral("Usuario"), d);
    c.rotuloUsuario->setObjectName(QLatin1String(n.rotuloUsuario));
    c.rotuloClave = new QLabel(QStringLiteral("Clave"), d);
    c.rotuloClave->setObjectName(QLatin1String(n.rotuloClave));
    c.usuario = new QLineEdit(d);
    c.usuario->setObjectName(QLatin1String(n.usuario));
    c.clave = new QLineEdit(d);
    c.clave->setObjectName(QLatin1String(n.clave));
    c.clave->setEchoMode(QLineEdit::Password);
    // Neither button takes Enter from the boxes: Enter there moves on or accepts, as said above.
    c.acceder = new QPushButton(QStringLiteral("Acceder"), d);
    c.acceder->setObjectName(QStringLiteral("BAcceder"));
    c.acceder->setAutoDefault(false);
    c.cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    c.cancelar->setObjectName(QStringLiteral("BCancelar"));
    c.cancelar->setAutoDefault(false);
    rejilla->addWidget(c.rotuloUsuario, 0, 0);
    rejilla->addWidget(c.usuario, 0, 1);
    rejilla->addWidget(c.rotuloClave, 1, 0);
    rejilla->addWidget(c.clave, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(c.acceder);
    botones->addWidget(c.cancelar);
    rejilla->addLayout(botones, 2, 0, 1, 2);

    QObject::connect(c.acceder, &QPushButton::clicked, d, aceptar);
    QObject::connect(c.cancelar, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(c.usuario, &QLineEdit::returnPressed, c.clave, qOverload<>(&QWidget::setFocus));
    QObject::connect(c.clave, &QLineEdit::returnPressed, d, aceptar);
    return c;
}
