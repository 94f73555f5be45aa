#include "forms/framework/TFrInsertaCantidad.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrInsertaCantidad::TFrInsertaCantidad(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrInsertaCantidad"));
    setWindowTitle(QStringLiteral("Inserta Cantidad"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    LEtiqueta = new QLabel(this);
    LEtiqueta->setObjectName(QStringLiteral("LEtiqueta"));
    raiz->addWidget(LEtiqueta);
    auto *fila = new QHBoxLayout;
    NECantidad = new TFnpNumericEdit(this);
    NECantidad->setObjectName(QStringLiteral("NECantidad"));
    Button3 = new QPushButton(QStringLiteral("+/-"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    fila->addWidget(NECantidad, 1);
    fila->addWidget(Button3);
    raiz->addLayout(fila);

    PTecladoNumerico = new QFrame(this);
    PTecladoNumerico->setObjectName(QStringLiteral("PTecladoNumerico"));
    PTecladoNumerico->setStyleSheet(QStringLiteral("QFrame#PTecladoNumerico { background: qlineargradient("
                                                   "x1:0, y1:0, x2:0, y2:1, stop:0 grey, stop:1 silver); }"));
    auto *teclas = new QGridLayout(PTecladoNumerico);
    const QStringList rotulos{"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ",", "←"};
    for (int i = 0; i < rotulos.size(); ++i) {
        auto *b = new QPushButton(rotulos[i], PTecladoNumerico);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(40);
        teclas->addWidget(b, i / 3, i % 3);
        const QString r = rotulos[i];
        connect(b, &QPushButton::clicked, this, [this, r] {
            if (r == QStringLiteral("←"))
                NECantidad->pressDelete();
            else
                NECantidad->typeChar(r.at(0));
        });
    }
    PTecladoNumerico->setVisible(false);
    raiz->addWidget(PTecladoNumerico, 1);

    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    BAceptar = new QPushButton(QStringLiteral("&Aceptar (F10)"), this);
    BAceptar->setObjectName(QStringLiteral("BAceptar"));
    BCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    pie->addWidget(BAceptar);
    pie->addWidget(BCancelar);
    raiz->addLayout(pie);

    AcAceptar = new QAction(QStringLiteral("&Aceptar (F10)"), this);
    AcAceptar->setObjectName(QStringLiteral("AcAceptar"));
    AcAceptar->setShortcut(Qt::Key_F10);
    AcCancelar = new QAction(QStringLiteral("&Cancelar"), this);
    AcCancelar->setObjectName(QStringLiteral("AcCancelar"));
    AcCambiarSigno = new QAction(QStringLiteral("+/-"), this);
    AcCambiarSigno->setObjectName(QStringLiteral("AcCambiarSigno"));
    addActions({AcAceptar, AcCancelar, AcCambiarSigno});
    connect(AcAceptar, &QAction::triggered, this, [this] { accept(); });
    connect(AcCancelar, &QAction::triggered, this, [this] { reject(); });
    connect(AcCambiarSigno, &QAction::triggered, this, [this] { AcCambiarSignoExecute(); });
    connect(BAceptar, &QPushButton::clicked, AcAceptar, &QAction::trigger);
    connect(BCancelar, &QPushButton::clicked, AcCancelar, &QAction::trigger);
    connect(Button3, &QPushButton::clicked, AcCambiarSigno, &QAction::trigger);

    PTecladoNumerico->setVisible(tactil());
    // One number asked: Enter after typing it accepts, as "Aceptar" is drawn.
    BAceptar->setDefault(true);
    setProperty("enterAcepta", true);
    KeyFilter::install(this);
}

bool TFrInsertaCantidad::tactil() const
{
    const TLocalConfig *c = TLocalConfig::Global();
    return c && c->TPVTactil.Valor().toBool();
}

void TFrInsertaCantidad::showEvent(QShowEvent *e)
{
    resize(width(), tactil() ? AltoTactil : altoNormal);
    TIdioma::instancia().DiccionarioFormlario(this);
    QDialog::showEvent(e);
    // The value proposed is selected: what is typed replaces it.
    NECantidad->setFocus(Qt::OtherFocusReason);
    NECantidad->selectAll();
}

void TFrInsertaCantidad::AcCambiarSignoExecute()
{
    NECantidad->setValue(NECantidad->Value() * -1);
}

bool TFrInsertaCantidad::PideConfirmacion(double valor, double avisoCantidad)
{
    return avisoCantidad > 0 && valor > avisoCantidad;
}

void TFrInsertaCantidad::done(int r)
{
    if (r == QDialog::Accepted && PideConfirmacion(NECantidad->Value(), AvisaCantidad)
        && !TUtilMensajes::Pregunta(QStringLiteral("MSG_VALOR_ALTO")))
        return;
    QDialog::done(r);
}

double TFrInsertaCantidad::Ejecutar(const QString &Etiqueta, int Decimales, double avisoCantidadAlta,
                                    double DefaultValue)
{
    TFrInsertaCantidad f;
    f.LEtiqueta->setText(TIdioma::instancia().traduce(Etiqueta));
    f.NECantidad->setDecimals(Decimales);
    f.NECantidad->setValue(DefaultValue);
    f.AvisaCantidad = avisoCantidadAlta;
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        throw SilentAbort();
    return f.NECantidad->Value();
}
