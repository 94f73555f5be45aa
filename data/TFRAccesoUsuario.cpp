#include "data/TFRAccesoUsuario.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFRAccesoUsuario::TFRAccesoUsuario(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRAccesoUsuario"));
    setWindowTitle(QStringLiteral("Acceso"));
    auto *rejilla = new QGridLayout(this);
    auto *lNombre = new QLabel(QStringLiteral("Usuario"), this);
    lNombre->setObjectName(QStringLiteral("LNombre"));
    auto *lClave = new QLabel(QStringLiteral("Clave"), this);
    lClave->setObjectName(QStringLiteral("LPassword"));
    ENombre = new QLineEdit(this);
    ENombre->setObjectName(QStringLiteral("ENombre"));
    EPassword = new QLineEdit(this);
    EPassword->setObjectName(QStringLiteral("EPassword"));
    EPassword->setEchoMode(QLineEdit::Password);
    BAcceder = new QPushButton(QStringLiteral("Acceder"), this);
    BAcceder->setObjectName(QStringLiteral("BAcceder"));
    BAcceder->setAutoDefault(false);
    BCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setAutoDefault(false);
    rejilla->addWidget(lNombre, 0, 0);
    rejilla->addWidget(ENombre, 0, 1);
    rejilla->addWidget(lClave, 1, 0);
    rejilla->addWidget(EPassword, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BAcceder);
    botones->addWidget(BCancelar);
    rejilla->addLayout(botones, 2, 0, 1, 2);

    connect(BAcceder, &QPushButton::clicked, this, &TFRAccesoUsuario::acceder);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ENombre, &QLineEdit::returnPressed, EPassword, qOverload<>(&QWidget::setFocus));
    connect(EPassword, &QLineEdit::returnPressed, this, &TFRAccesoUsuario::acceder);
}

void TFRAccesoUsuario::acceder()
{
    ENombre->setText(ENombre->text().toUpper());
    EPassword->setText(EPassword->text().toUpper());
    accept();
}
