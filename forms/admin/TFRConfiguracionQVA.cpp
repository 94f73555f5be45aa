#include "forms/admin/TFRConfiguracionQVA.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/TConfiguracionServicio.h"
#include "forms/admin/TFrConfiguracionLocal.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/ui/DBImage.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QColorDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {
// A framed panel that answers a double click.
class PanelColor : public QFrame
{
public:
    PanelColor(QWidget *parent, std::function<void()> alDobleClic) : QFrame(parent), m_alDobleClic(std::move(alDobleClic)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        m_alDobleClic();
        QFrame::mouseDoubleClickEvent(e);
    }

private:
    std::function<void()> m_alDobleClic;
};
} // namespace

std::function<QColor(QWidget *, const QColor &)> &TFRConfiguracionQVA::PedirColor()
{
    static std::function<QColor(QWidget *, const QColor &)> f = [](QWidget *w, const QColor &c) {
        return QColorDialog::getColor(c, w);
    };
    return f;
}

TFRConfiguracionQVA::TFRConfiguracionQVA(QWidget *owner) : TFRConfiguracion(owner)
{
    setObjectName(QStringLiteral("TFRConfiguracionQVA"));
    TDM &d = dm();
    Pestana &emp = anadePestana(QStringLiteral("&Empresa"), &d.TEmpresaEjercicio,
                                {{"RAZONSOCIAL", "Razón social"}, {"NOMBRE", "Nombre"}, {"NIF", "NIF"},
                                 {"DOMICILIO", "Domicilio"}, {"POBLACION", "Población"}, {"PROVINCIA", "Provincia"},
                                 {"CPOSTAL", "C. Postal"}, {"TELEFONO", "Teléfono"}, {"REPRESENTANTE", "Representante"},
                                 {"NIFREPRESENTANTE", "NIF Representante"}, {"DESCRIPCION", "Decripción Ejercicio"}});
    emp.sinNuevo = true;
    if (d.TEmpresaEjercicio.findField(QStringLiteral("LOGOTIPO"))) {
        auto *logo = new DBImage(emp.edicion);
        logo->setObjectName(QStringLiteral("DBLOGOTIPO"));
        logo->bind(&d.TEmpresaEjercicio, QStringLiteral("LOGOTIPO"));
        qobject_cast<QFormLayout *>(emp.edicion->layout())->addRow(QStringLiteral("Logotipo"), logo);
    }

    auto boton = [&](int pestana, const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, m_pestanas[pestana].edicion);
        b->setObjectName(QLatin1String(nombre));
        qobject_cast<QFormLayout *>(m_pestanas[pestana].edicion->layout())->addRow(QString(), b);
        return b;
    };
    BMarcarIva = boton(0, "BMarcarIva", QStringLiteral("Marcar"));
    BMarcarDivisa = boton(2, "BMarcarDivisa", QStringLiteral("Marcar"));
    for (QPushButton *b : {BMarcarIva, BMarcarDivisa})
        b->setProperty("soloEdicion", true);
    // The series' colour: a panel and its "..." in the place of the stored number.
    QWidget *series = m_pestanas[1].edicion;
    auto *fs = qobject_cast<QFormLayout *>(series->layout());
    if (QWidget *numero = series->findChild<QWidget *>(QStringLiteral("DBOTROCOLOR"))) {
        fs->setRowVisible(numero, false);
    }
    auto *filaColor = new QWidget(series);
    filaColor->setObjectName(QStringLiteral("FColor"));
    filaColor->setProperty("siempreActivo", true);
    auto *lc = new QHBoxLayout(filaColor);
    lc->setContentsMargins(0, 0, 0, 0);
    PColor = new PanelColor(filaColor, [this] { runGuarded([this] { PintaColor(); }); });
    PColor->setObjectName(QStringLiteral("PColor"));
    PColor->setFrameShape(QFrame::Box);
    PColor->setMinimumSize(60, 20);
    PColor->setAutoFillBackground(true);
    lc->addWidget(PColor);
    BColor = new QToolButton(filaColor);
    BColor->setObjectName(QStringLiteral("BColor"));
    BColor->setText(QStringLiteral("..."));
    lc->addWidget(BColor);
    lc->addStretch();
    fs->addRow(QStringLiteral("Color"), filaColor);
    AcConfLocal = new QAction(QStringLiteral("Conf. Local"), this);
    AcConfLocal->setObjectName(QStringLiteral("AcConfLocal"));
    ToolBar1->addAction(AcConfLocal);

    connect(BMarcarIva, &QPushButton::clicked, this, [this] { runGuarded([this] { MarcarIva(); }); });
    connect(BMarcarDivisa, &QPushButton::clicked, this, [this] { runGuarded([this] { MarcarDivisa(); }); });
    connect(BColor, &QToolButton::clicked, this, [this] { runGuarded([this] { EligeColor(); }); });
    connect(AcConfLocal, &QAction::triggered, this, [this] { runGuarded([this] { ConfLocal(); }); });
    modoEdicion(false);
    TUtilAdministracion::Traduce(this);
    actualizaTitulo();
}

namespace {
void marca(TDM &dm, DataSet &tabla, TConfiguracionServicio::PorDefecto que)
{
    const bool iva = que == TConfiguracionServicio::PorDefecto::Iva;
    if (tabla.isEmpty())
        return;
    if (tabla.fieldValue(QStringLiteral("PORDEFECTO")).toInt() == 1)
        throw TUtilAdministracion::Error(iva ? "RSE_IVA_DEFECTO" : "RSE_DIVISA_DEFECTO");
    if (!TUtilMensajes::Pregunta(iva ? QStringLiteral("MSG_CAMBIA_IVA") : QStringLiteral("MSG_CAMBIA_DIVISA"), 2))
        return;
    const QVariant codigo = tabla.fieldValue(QStringLiteral("CODIGO"));
    if (tabla.isEditing())
        tabla.post();
    TConfiguracionServicio::MarcaPorDefecto(dm.connection(), que, codigo);
    tabla.refresh();
    tabla.locate(QStringLiteral("CODIGO"), codigo);
}
} // namespace

void TFRConfiguracionQVA::MarcarIva()
{
    marca(dm(), dm().TIva, TConfiguracionServicio::PorDefecto::Iva);
}

void TFRConfiguracionQVA::MarcarDivisa()
{
    marca(dm(), dm().TDivisa, TConfiguracionServicio::PorDefecto::Divisa);
}

void TFRConfiguracionQVA::EligeColor()
{
    DataSet &s = dm().TSerie;
    if (!s.findField(QStringLiteral("OTROCOLOR")) || !Editando())
        return;
    const QColor c = PedirColor()(this, TConfiguracionServicio::ColorDeWindows(s.fieldValue(QStringLiteral("OTROCOLOR")).toInt()));
    if (!c.isValid())
        return;
    s.setFieldValue(QStringLiteral("OTROCOLOR"), TConfiguracionServicio::ColorAWindows(c));
    PintaColor();
}

void TFRConfiguracionQVA::PintaColor()
{
    DataSet &s = dm().TSerie;
    if (!s.findField(QStringLiteral("OTROCOLOR")) || s.isEmpty())
        return;
    const QVariant v = s.fieldValue(QStringLiteral("OTROCOLOR"));
    QPalette p = PColor->palette();
    p.setColor(QPalette::Window, v.isNull() ? palette().color(QPalette::Window) : TConfiguracionServicio::ColorDeWindows(v.toInt()));
    PColor->setPalette(p);
}

void TFRConfiguracionQVA::ConfLocal()
{
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrConfiguracionLocal"), this);
    DialogService::instance().execDialog(*w);
}
