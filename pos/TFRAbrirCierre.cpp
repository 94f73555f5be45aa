#include "pos/TFRAbrirCierre.h"
#include "pos/AnchoCamposCaja.h"

#include "core/TIdioma.h"
#include "platform/db/DataSet.h"
#include "platform/db/DisplayFormat.h"
#include "platform/ui/DBEdit.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const char *const kTitulo = "Apertura de Caja";
}

TFRAbrirCierre::TFRAbrirCierre(DataSet &cierre, QWidget *parent) : TFRCustomDatos(parent)
{
    setObjectName(QStringLiteral("TFRAbrirCierre"));
    setWindowTitle(QString::fromUtf8(kTitulo));
    TablaDatos = &cierre;
    if (!cierre.isEditing())
        cierre.edit();
    cierre[QStringLiteral("FECHAHORAAPERTURA")].setValue(QDateTime::currentDateTime());

    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 6);
    setFont(grande);

    auto *forma = new QFormLayout;
    auto etiqueta = [this](const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), Panel3);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    DBECodigo->bind(&cierre, QStringLiteral("CODIGO"));
    DBECodigo->hide();
    PTituloDatos->hide();

    DBEFechaApertura = new DBEdit(Panel3);
    DBEFechaApertura->setObjectName(QStringLiteral("DBEFECHAHORAAPERTURA"));
    DBEFechaApertura->bind(&cierre, QStringLiteral("FECHAHORAAPERTURA"));
    DBEFechaApertura->setDataReadOnly(true);
    forma->addRow(etiqueta("LApertura", "Apertura"), DBEFechaApertura);

    LAnterior = new QLabel(Panel3);
    LAnterior->setObjectName(QStringLiteral("LAnterior"));
    LAnterior->setStyleSheet(QStringLiteral("color: green"));
    forma->addRow(etiqueta("LTotalFinalAnt", "Total Final Ant."), LAnterior);

    DBETotalInicial = new DBEdit(Panel3);
    DBETotalInicial->setObjectName(QStringLiteral("DBETOTALINICIALCAJA"));
    DBETotalInicial->bind(&cierre, QStringLiteral("TOTALINICIALCAJA"));
    forma->addRow(etiqueta("LTotalInicial", "Total Inicial"), DBETotalInicial);
    static_cast<QBoxLayout *>(Panel3->layout())->addLayout(forma);
    BBTOk->setDefault(true);
    // The one amount typed, Enter opens the desk.
    setProperty("enterAcepta", true);

    setSaldoAnterior(0);
    FormCreate();
    AnchoCamposCaja(*this);
    // One closing per opening: never in repeat mode.
    repetible = false;
}

void TFRAbrirCierre::showEvent(QShowEvent *e)
{
    TFRCustomDatos::showEvent(e);
    // The title panel is hidden: the caption stays the dialog's own, not the mode's.
    setWindowTitle(TIdioma::instancia().traduce(QString::fromUtf8(kTitulo)));
    // The one thing the cashier types here is the cash in the drawer: the cursor starts on it.
    DBETotalInicial->setFocus(Qt::OtherFocusReason);
    DBETotalInicial->selectAll();
}

void TFRAbrirCierre::setSaldoAnterior(double saldo)
{
    LAnterior->setText(DisplayFormat::formatFloat(QStringLiteral("#,##0.00"), saldo));
}

void TFRAbrirCierre::Aceptar()
{
    DBETotalInicial->commit();
    if (TablaDatos->isEditing())
        TablaDatos->post();
}
