#include "pos/TFrCerrarCaja.h"
#include "pos/AnchoCamposCaja.h"

#include "core/TIdioma.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "pos/TServicioCaja.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TFrCerrarCaja::TFrCerrarCaja(QWidget *owner) : TFRDatos(owner), m_dm(DMEnUso())
{
    setObjectName(QStringLiteral("TFrCerrarCaja"));
    setWindowTitle(QStringLiteral("Cerrar Caja"));
    Tabladatos = &m_dm.TCierre;

    auto accion = [this](QAction *&a, const char *nombre, const char *texto) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
    };
    // Each amount button beside its amount: the amount is typed through it.
    accion(AcInicial, "AcInicial", "Importe");
    accion(AcFinal, "AcFinal", "Importe");
    accion(AcRetirado, "AcRetirado", "Importe");
    accion(AcIngresoCambio, "AcIngresoCambio", "Agregar Cambios");
    accion(AcRetirarDinero, "AcRetirarDinero", "Retirar Efectivo");

    GBImportes = new QGroupBox(this);
    GBImportes->setObjectName(QStringLiteral("GBImportes"));
    auto *g = new QGridLayout(GBImportes);
    int fila = 0;
    auto campo = [&](DBEdit *&e, const char *nombre, const char *etiqueta, const char *nota, QAction *boton) {
        auto *l = new QLabel(QString::fromUtf8(etiqueta), GBImportes);
        l->setObjectName(QStringLiteral("L") + QString::fromLatin1(nombre));
        e = new DBEdit(GBImportes);
        e->setObjectName(QStringLiteral("DBE") + QString::fromLatin1(nombre));
        e->bind(Tabladatos, QString::fromLatin1(nombre));
        e->setDataReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        g->addWidget(l, fila, 0);
        g->addWidget(e, fila, 1);
        if (boton) {
            auto *b = new QToolButton(GBImportes);
            b->setObjectName(QStringLiteral("SB") + boton->objectName().mid(2));
            b->setDefaultAction(boton);
            g->addWidget(b, fila, 2);
        }
        if (nota) {
            auto *n = new QLabel(QString::fromUtf8(nota), GBImportes);
            n->setObjectName(QStringLiteral("LNota") + QString::fromLatin1(nombre));
            g->addWidget(n, fila, 3);
        }
        ++fila;
    };
    campo(DBEFECHAHORAAPERTURA, "FECHAHORAAPERTURA", "F. Apertura", nullptr, nullptr);
    campo(DBEFECHAHORACIERRE, "FECHAHORACIERRE", "F Cierre", nullptr, nullptr);
    campo(DBETOTALINICIALCAJA, "TOTALINICIALCAJA", "Saldo Inicial", "(saldo de caja en la apertura)", AcInicial);
    campo(DBEIngresosContadoCalc, "IngresosContadoCalc", "Ingresos Contado", "(TK Cont. + Mov. Caja)", nullptr);
    campo(DBESaldoTeoricoCalc, "SaldoTeoricoCalc", "Saldo Teórico", "(Inicial + Contado + Cambios)", nullptr);
    campo(DBETOTALFINALCAJA, "TOTALFINALCAJA", "Saldo Final", "(saldo real al cierre de caja)", AcFinal);
    campo(DBEDescuadreCalc, "DescuadreCalc", "Descuadre", "(Final Caja - Saldo Teórico)", nullptr);
    DBEDescuadreCalc->setEnabled(false);
    campo(DBETOTALRETIRADO, "TOTALRETIRADO", "Total Retirado", nullptr, AcRetirado);
    // The counted cash is typed where it is shown; Enter or leaving the field stores it and
    // recomputes the difference, as the button beside it does.
    DBETOTALFINALCAJA->setDataReadOnly(false);
    connect(DBETOTALFINALCAJA, &QLineEdit::textEdited, this, [this] { m_finalTecleado = true; });
    connect(DBETOTALFINALCAJA, &QLineEdit::editingFinished, this, [this] {
        if (!m_finalTecleado)
            return;
        m_finalTecleado = false;
        runGuarded([&] {
            if (DBETOTALFINALCAJA->commit())
                RefrescarCierre();
        });
    });

    auto *botones = new QHBoxLayout;
    for (QAction *a : {AcIngresoCambio, AcRetirarDinero}) {
        auto *b = new QToolButton(GBImportes);
        b->setObjectName(QStringLiteral("B") + a->objectName().mid(2));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    g->addLayout(botones, fila, 0, 1, 4);
    PDatos->layout()->addWidget(GBImportes);

    auto guardado = [this](QAction *a, void (TFrCerrarCaja::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { runGuarded([&] { (this->*f)(); }); });
    };
    guardado(AcInicial, &TFrCerrarCaja::AcInicialExecute);
    guardado(AcFinal, &TFrCerrarCaja::AcFinalExecute);
    guardado(AcRetirado, &TFrCerrarCaja::AcRetiradoExecute);
    guardado(AcIngresoCambio, &TFrCerrarCaja::AcIngresoCambioExecute);
    guardado(AcRetirarDinero, &TFrCerrarCaja::AcRetirarDineroExecute);

    FormCreate();
    AnchoCamposCaja(*this);
}

void TFrCerrarCaja::showEvent(QShowEvent *e)
{
    TFRDatos::showEvent(e);
    // The closing's own caption, never the mode's ("Modificando …"): the cashier is closing the desk.
    setWindowTitle(TIdioma::instancia().traduce(QStringLiteral("Cerrar Caja")));
    GBImportes->setEnabled(true);
    // A closing only looked at takes no entries: each one would be stored at once.
    for (QAction *a : {AcInicial, AcFinal, AcRetirado, AcIngresoCambio, AcRetirarDinero})
        a->setEnabled(!Consultando);
}

void TFrCerrarCaja::importe(const QString &campo)
{
    DataSet &c = *Tabladatos;
    const double valor = TServicioCaja::PideImporte(QStringLiteral("Importe:"), 10000, c[campo].asFloat());
    if (!c.isEditing())
        c.edit();
    c[campo].setAsFloat(valor);
    RefrescarCierre();
}

void TFrCerrarCaja::AcInicialExecute() { importe(QStringLiteral("TOTALINICIALCAJA")); }
void TFrCerrarCaja::AcFinalExecute() { importe(QStringLiteral("TOTALFINALCAJA")); }
void TFrCerrarCaja::AcRetiradoExecute() { importe(QStringLiteral("TOTALRETIRADO")); }

void TFrCerrarCaja::movimiento(const QString &concepto, bool retirar)
{
    double valor = TServicioCaja::PideImporte(QStringLiteral("Importe"), 999, 0);
    if (retirar)
        valor = -valor;
    // In the closing on screen (whichever desk it belongs to); the movement and the recomputed
    // closing are stored together, before the paper.
    TServicioCaja(m_dm).AltaMovimiento(concepto, valor, [this] { RefrescarCierre(); },
                                       (*Tabladatos)[QStringLiteral("CODIGO")].asInteger());
}

void TFrCerrarCaja::AcIngresoCambioExecute() { movimiento(QStringLiteral("Ingreso Cambios Cierre"), false); }
void TFrCerrarCaja::AcRetirarDineroExecute() { movimiento(QStringLiteral("Retirar Efectivo Cierre"), true); }

void TFrCerrarCaja::RefrescarCierre()
{
    TServicioCaja(m_dm).RefrescarCierre(*Tabladatos, TransaccionPropia());
}
