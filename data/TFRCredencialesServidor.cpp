#include "data/TFRCredencialesServidor.h"

#include "core/TIdioma.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFRCredencialesServidor::TFRCredencialesServidor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRCredencialesServidor"));
    setWindowTitle(QStringLiteral("Acceso"));
    auto *rejilla = new QGridLayout(this);
    auto *lUsuario = new QLabel(QStringLiteral("Usuario"), this);
    lUsuario->setObjectName(QStringLiteral("LUsuario"));
    auto *lClave = new QLabel(QStringLiteral("Clave"), this);
    lClave->setObjectName(QStringLiteral("LClave"));
    EUsuario = new QLineEdit(this);
    EUsuario->setObjectName(QStringLiteral("EUsuario"));
    EClave = new QLineEdit(this);
    EClave->setObjectName(QStringLiteral("EClave"));
    EClave->setEchoMode(QLineEdit::Password);
    lUsuario->setBuddy(EUsuario);
    lClave->setBuddy(EClave);
    BAcceder = new QPushButton(QStringLiteral("Acceder"), this);
    BAcceder->setObjectName(QStringLiteral("BAcceder"));
    BAcceder->setAutoDefault(false);
    BCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setAutoDefault(false);
    rejilla->addWidget(lUsuario, 0, 0);
    rejilla->addWidget(EUsuario, 0, 1);
    rejilla->addWidget(lClave, 1, 0);
    rejilla->addWidget(EClave, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BAcceder);
    botones->addWidget(BCancelar);
    rejilla->addLayout(botones, 2, 0, 1, 2);

    connect(BAcceder, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(EUsuario, &QLineEdit::returnPressed, EClave, qOverload<>(&QWidget::setFocus));
    connect(EClave, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void TFRCredencialesServidor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    // The user is usually the one proposed: the password is what is typed first.
    (EUsuario->text().isEmpty() ? EUsuario : EClave)->setFocus(Qt::OtherFocusReason);
}

bool TFRCredencialesServidor::Pedir(QString &usuario, QString &clave)
{
    TFRCredencialesServidor d(QApplication::activeWindow());
    d.EUsuario->setText(usuario);
    if (DialogService::instance().execDialog(d) != QDialog::Accepted)
        return false;
    usuario = d.EUsuario->text().trimmed();
    clave = d.EClave->text();
    return true;
}
