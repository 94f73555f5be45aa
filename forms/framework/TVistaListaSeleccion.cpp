#include "forms/framework/TVistaListaSeleccion.h"

#include "forms/framework/TListaSeleccion.h"
#include "platform/db/DisplayFormat.h"
#include "platform/ui/DBGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

TVistaListaSeleccion::TVistaListaSeleccion(TListaSeleccion &lista, QWidget *parent) : QWidget(parent), m_lista(lista)
{
    setObjectName(QStringLiteral("TVistaListaSeleccion"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Divisor = new QSplitter(Qt::Vertical, this);
    Divisor->setObjectName(QStringLiteral("Divisor"));
    GridPosibles = new DBGrid(Divisor);
    GridPosibles->setObjectName(QStringLiteral("GridPosibles"));
    GridPosibles->setReadOnly(true);
    GridSeleccionados = new DBGrid(Divisor);
    GridSeleccionados->setObjectName(QStringLiteral("GridSeleccionados"));
    GridSeleccionados->setReadOnly(true);
    Divisor->addWidget(GridPosibles);
    Divisor->addWidget(GridSeleccionados);
    lay->addWidget(Divisor, 1);

    auto *pie = new QHBoxLayout;
    LImporte = new QLabel(QStringLiteral("Importe"), this);
    LImporte->setObjectName(QStringLiteral("LImporte"));
    EImporte = new QLineEdit(this);
    EImporte->setObjectName(QStringLiteral("EImporte"));
    EImporte->setReadOnly(true);
    EImporte->setAlignment(Qt::AlignRight);
    LNumero = new QLabel(QStringLiteral("Nº Albaranes"), this);
    LNumero->setObjectName(QStringLiteral("LNumero"));
    ENumero = new QLineEdit(this);
    ENumero->setObjectName(QStringLiteral("ENumero"));
    ENumero->setReadOnly(true);
    ENumero->setAlignment(Qt::AlignRight);
    pie->addStretch(1);
    pie->addWidget(LImporte);
    pie->addWidget(EImporte);
    pie->addWidget(LNumero);
    pie->addWidget(ENumero);
    lay->addLayout(pie);

    GridPosibles->setDataSet(&m_lista.Posibles);
    GridSeleccionados->setDataSet(&m_lista.Seleccionados);
    connect(GridPosibles, &QAbstractItemView::doubleClicked, this,
            [this] { m_lista.AlternarSeleccion(m_lista.Posibles); });
    connect(GridSeleccionados, &QAbstractItemView::doubleClicked, this,
            [this] { m_lista.AlternarSeleccion(m_lista.Seleccionados); });
    connect(&m_lista, &TListaSeleccion::cambiada, this, &TVistaListaSeleccion::ActualizarTotales);
    ActualizarTotales();
}

void TVistaListaSeleccion::ActualizarTotales()
{
    EImporte->setText(DisplayFormat::formatFloat(QStringLiteral(",#0.00"), m_lista.Suma()));
    ENumero->setText(QString::number(m_lista.Lineas()));
}
