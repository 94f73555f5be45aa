#include "forms/admin/TFRInsertaFormaPago.h"

#include "core/TIdioma.h"
#include "forms/admin/TUtilAdministracion.h"
#include "forms/admin/TConfiguracionServicio.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFRInsertaFormaPago::TFRInsertaFormaPago(QWidget *owner, DataSet &cuotas, int formaPago, bool entrada)
    : QDialog(owner), m_cuotas(cuotas), m_formaPago(formaPago), m_entrada(entrada)
{
    setObjectName(QStringLiteral("TFRInsertaFormaPago"));
    setWindowTitle(QStringLiteral("Cuotas"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    GCuotas = new DBGrid(this);
    GCuotas->setObjectName(QStringLiteral("GCuotas"));
    GCuotas->setDataSet(&m_cuotas);
    raiz->addWidget(GCuotas, 1);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PEntrada"));
    auto *f = new QFormLayout(panel);
    ECuota = new QLineEdit(panel);
    ECuota->setObjectName(QStringLiteral("ECuota"));
    EDias = new QSpinBox(panel);
    EDias->setObjectName(QStringLiteral("EDias"));
    EDias->setRange(0, 9999);
    f->addRow(QStringLiteral("Cuota (%)"), ECuota);
    f->addRow(QStringLiteral("Días diferido"), EDias);
    raiz->addWidget(panel);
    LResta = new QLabel(this);
    LResta->setObjectName(QStringLiteral("LResta"));
    raiz->addWidget(LResta);
    auto *b = new QHBoxLayout;
    BAnadir = new QPushButton(QStringLiteral("Añadir"), this);
    BAnadir->setObjectName(QStringLiteral("BAnadir"));
    BQuitar = new QPushButton(QStringLiteral("Quitar"), this);
    BQuitar->setObjectName(QStringLiteral("BQuitar"));
    BSalir = new QPushButton(QStringLiteral("&Salir"), this);
    BSalir->setObjectName(QStringLiteral("BSalir"));
    b->addWidget(BAnadir);
    b->addWidget(BQuitar);
    b->addStretch(1);
    b->addWidget(BSalir);
    raiz->addLayout(b);
    panel->setEnabled(entrada);
    BAnadir->setEnabled(entrada);
    BQuitar->setEnabled(entrada);
    connect(BAnadir, &QPushButton::clicked, this, [this] { runGuarded([this] { Anadir(); }); });
    connect(BQuitar, &QPushButton::clicked, this, [this] { runGuarded([this] { Quitar(); }); });
    connect(BSalir, &QPushButton::clicked, this, &QDialog::accept);
    ActualizaResta();
    TUtilAdministracion::Traduce(this);
}

void TFRInsertaFormaPago::ActualizaResta()
{
    const int resta = 10000 - TConfiguracionServicio::SumaCuotas(m_cuotas);
    LResta->setText(QStringLiteral("%1 %2 %").arg(TIdioma::instancia().traduce(QStringLiteral("Resta")),
                                                 DisplayFormat::formatFloat(QStringLiteral("0.00"), resta / 100.0)));
}

void TFRInsertaFormaPago::Anadir()
{
    const int c = TConfiguracionServicio::Centesimas(ECuota->text());
    TConfiguracionServicio::AnadeCuota(m_cuotas, m_formaPago, c, EDias->value());
    ECuota->clear();
    EDias->setValue(0);
    ECuota->setFocus();
    ActualizaResta();
}

void TFRInsertaFormaPago::Quitar()
{
    if (m_cuotas.isEmpty())
        return;
    ECuota->setText(DisplayFormat::formatFloat(QStringLiteral("0.00"), m_cuotas.fieldValue(QStringLiteral("CUOTA")).toDouble()));
    EDias->setValue(m_cuotas.fieldValue(QStringLiteral("DIASDIFERIDO")).toInt());
    m_cuotas.deleteRecord();
    ActualizaResta();
}

void TFRInsertaFormaPago::done(int r)
{
    if (m_entrada) {
        const bool ok = runGuarded([this] { TConfiguracionServicio::CompruebaTotal(m_cuotas); });
        if (!ok)
            return;
    }
    QDialog::done(r);
}
