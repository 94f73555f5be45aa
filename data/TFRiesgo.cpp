/*
 * Builds a dialog that only shows figures: five right-aligned value labels, each beside its
 * caption in a two-column grid, with an "Aceptar" button under them that spans both columns and
 * accepts the dialog. setValores writes the five amounts through DisplayFormat::formatAmount and
 * can be called before or after the dialog is shown. The window's dictionary translation runs only
 * on the first show.
 */
#include "data/TFRiesgo.h"

#include "core/TIdioma.h"
#include "platform/db/DisplayFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds one value cell. It is right-aligned and framed, at least 120 pixels wide, and can be
// selected with the mouse, so a figure can be copied even though it cannot be edited.
QLabel *cifra(QWidget *padre, const char *nombre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(120);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TFRiesgo::TFRiesgo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRiesgo"));
    setWindowTitle(QStringLiteral("Riego del cliente sobrepasado"));
    auto *rejilla = new QGridLayout(this);
    ERiesgo = cifra(this, "ERiesgo");
    EConsumidoAlbaranes = cifra(this, "EConsumidoAlbaranes");
    EConsumidoRecibos = cifra(this, "EConsumidoRecibos");
    ETotalConsumido = cifra(this, "ETotalConsumido");
    ESobrepasado = cifra(this, "ESobrepasado");
    // Each row pairs a caption with the value label created just above. The loop puts them on grid
    // rows 0 to 4, so `fila` ends at 5 and the button row goes under the last figure.
    const struct {
        const char *nombre;
        const char *texto;
        QLabel *valor;
    } filas[] = {
        {"LRiesgo", "RIESGO CONCEDIDO", ERiesgo},
        {"LConsumidoAlbaranes", "CONSUMIDO ALBARANES", EConsumidoAlbaranes},
        {"LConsumidoRecibos", "CONSUMIDO RECIBOS", EConsumidoRecibos},
        {"LTotalConsumido", "TOTAL CONSUMIDO", ETotalConsumido},
        {"LSobrepasado", "SOBREPASADO", ESobrepasado},
    };
    int fila = 0;
    for (const auto &f : filas) {
        auto *etiqueta = new QLabel(QString::fromLatin1(f.texto), this);
        etiqueta->setObjectName(QString::fromLatin1(f.nombre));
        rejilla->addWidget(etiqueta, fila, 0);
        rejilla->addWidget(f.valor, fila, 1);
        ++fila;
    }
    BAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BAceptar->setObjectName(QStringLiteral("BAceptar"));
    BAceptar->setDefault(true);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BAceptar);
    // The stretch before the button pushes it to the right edge of the two columns it spans.
    rejilla->addLayout(botones, fila, 0, 1, 2);
    connect(BAceptar, &QPushButton::clicked, this, &QDialog::accept);
}

void TFRiesgo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag makes a reused dialog skip the dictionary pass when it is shown again.
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
}

// No check is made on the values: the caller works out the total and the exceeded amount, and each
// one is only formatted into its label.
void TFRiesgo::setValores(double riesgo, double consumidoAlbaranes, double consumidoRecibos, double totalConsumido,
                          double sobrepasado)
{
    ERiesgo->setText(DisplayFormat::formatAmount(riesgo));
    EConsumidoAlbaranes->setText(DisplayFormat::formatAmount(consumidoAlbaranes));
    EConsumidoRecibos->setText(DisplayFormat::formatAmount(consumidoRecibos));
    ETotalConsumido->setText(DisplayFormat::formatAmount(totalConsumido));
    ESobrepasado->setText(DisplayFormat::formatAmount(sobrepasado));
}
