#include "data/TFRAccesoUsuario.h"

#include "core/TIdioma.h"
#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QScreen>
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

void TFRAccesoUsuario::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    ApartaDeProgreso();
}

void TFRAccesoUsuario::ApartaDeProgreso()
{
    // The "Abriendo..." window stays in sight: the box goes below it, or above when there is no room.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *progreso = qobject_cast<ProgressWindow *>(w);
        if (!progreso || !progreso->isVisible() || !progreso->frameGeometry().intersects(frameGeometry()))
            continue;
        const QRect p = progreso->frameGeometry();
        const QRect pantalla = progreso->screen() ? progreso->screen()->availableGeometry() : QRect();
        QRect r = frameGeometry();
        r.moveTop(p.bottom() + 8);
        if (pantalla.isValid() && r.bottom() > pantalla.bottom())
            r.moveBottom(p.top() - 8);
        move(r.topLeft());
    }
}

void TFRAccesoUsuario::acceder()
{
    ENombre->setText(ENombre->text().toUpper());
    EPassword->setText(EPassword->text().toUpper());
    accept();
}
