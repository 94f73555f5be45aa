#include "pos/TFRAbrirCierre.h"

#include "core/TIdioma.h"
#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/KeyFilter.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRAbrirCierre::TFRAbrirCierre(DataSet &cierre, QWidget *parent) : QDialog(parent), m_cierre(cierre)
{
    setObjectName(QStringLiteral("TFRAbrirCierre"));
    setWindowTitle(QStringLiteral("Apertura de Caja"));
    if (!m_cierre.isEditing())
        m_cierre.edit();
    m_cierre[QStringLiteral("FECHAHORAAPERTURA")].setValue(QDateTime::currentDateTime());

    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 6);
    setFont(grande);

    auto *forma = new QFormLayout;
    auto etiqueta = [this](const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    DBECodigo = new DBEdit(this);
    DBECodigo->setObjectName(QStringLiteral("DBECodigo"));
    DBECodigo->bind(&m_cierre, QStringLiteral("CODIGO"));
    DBECodigo->hide();

    DBEFechaApertura = new DBEdit(this);
    DBEFechaApertura->setObjectName(QStringLiteral("DBEFECHAHORAAPERTURA"));
    DBEFechaApertura->bind(&m_cierre, QStringLiteral("FECHAHORAAPERTURA"));
    DBEFechaApertura->setDataReadOnly(true);
    forma->addRow(etiqueta("LApertura", "Apertura"), DBEFechaApertura);

    LAnterior = new QLabel(this);
    LAnterior->setObjectName(QStringLiteral("LAnterior"));
    LAnterior->setStyleSheet(QStringLiteral("color: green"));
    forma->addRow(etiqueta("LTotalFinalAnt", "Total Final Ant."), LAnterior);

    DBETotalInicial = new DBEdit(this);
    DBETotalInicial->setObjectName(QStringLiteral("DBETOTALINICIALCAJA"));
    DBETotalInicial->bind(&m_cierre, QStringLiteral("TOTALINICIALCAJA"));
    forma->addRow(etiqueta("LTotalInicial", "Total Inicial"), DBETotalInicial);

    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTOk->setDefault(true);
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    connect(BBTOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBTCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BBTOk);
    botones->addWidget(BBTCancelar);
    auto *v = new QVBoxLayout(this);
    v->addLayout(forma);
    v->addLayout(botones);

    setSaldoAnterior(0);
    KeyFilter::install(this);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRAbrirCierre::setSaldoAnterior(double saldo)
{
    LAnterior->setText(DisplayFormat::formatFloat(QStringLiteral("#,##0.00"), saldo));
}

void TFRAbrirCierre::Aceptar()
{
    DBETotalInicial->commit();
    if (m_cierre.isEditing())
        m_cierre.post();
}
