#include "core/TIdioma.h"
#include "masters/articles/TFRDatosEtiqueta.h"

#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TTFRBrowse.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
TDM &dmDatosEtiqueta()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_CONEXION")));
    return *d;
}

DataSet *tablaDeOwner(QWidget *owner)
{
    if (auto *b = qobject_cast<TTFRBrowse *>(owner))
        return b->DatasetEdicion();
    return &dmDatosEtiqueta().TTempEtiqueta;
}
} // namespace

TFRDatosEtiqueta::TFRDatosEtiqueta(QWidget *owner)
    : TFRDatos(owner)
{
    setObjectName(QStringLiteral("FRDatosEtiqueta"));
    setWindowTitle(QStringLiteral("Etiqueta"));
    Tabladatos = tablaDeOwner(owner);
    PermitirCambiarElCodigo = false;

    auto *form = new QFormLayout;
    auto edit = [&](const char *campo, const QString &etiqueta, QWidget *extra = nullptr) {
        auto *e = new DBEdit(PDatos);
        e->setObjectName(QStringLiteral("DBE") + QString::fromLatin1(campo));
        e->bind(Tabladatos, QString::fromLatin1(campo));
        if (extra) {
            auto *fila = new QHBoxLayout;
            fila->addWidget(e, 1);
            fila->addWidget(extra);
            form->addRow(etiqueta, fila);
        } else {
            form->addRow(etiqueta, e);
        }
        return e;
    };
    SpeedButton1 = new QPushButton(QStringLiteral("..."), PDatos);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("..."), PDatos);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    Button1 = new QPushButton(QStringLiteral("Generar"), PDatos);
    Button1->setObjectName(QStringLiteral("Button1"));
    edit("CODIGO", QStringLiteral("Código"))->setReadOnly(true);
    edit("C_ARTICULO", QStringLiteral("Artículo"), SpeedButton1);
    edit("COLOR", QStringLiteral("Color"), SpeedButton2);
    edit("DA", QStringLiteral("Talla"));
    edit("CBARRAS", QStringLiteral("C. Barras"), Button1);
    edit("CANTIDAD", QStringLiteral("Nº Etiqu."));
    edit("DESCRIPCION", QStringLiteral("Descripción"));
    edit("PVP", QStringLiteral("PVP"));
    edit("DESCUENTOREBAJAS", QStringLiteral("Dto."));
    edit("PRECIODESC", QStringLiteral("PVP Dtado"));
    if (PDatos->layout())
        static_cast<QBoxLayout *>(PDatos->layout())->addLayout(form);
    else
        PDatos->setLayout(form);

    auto guardado = [this](auto f) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (...) {
                DialogService::showException(std::current_exception());
            }
        };
    };
    connect(SpeedButton1, &QPushButton::clicked, this, guardado(&TFRDatosEtiqueta::SpeedButton1Click));
    connect(SpeedButton2, &QPushButton::clicked, this, guardado(&TFRDatosEtiqueta::SpeedButton2Click));
    connect(Button1, &QPushButton::clicked, this, guardado(&TFRDatosEtiqueta::Button1Click));
    FormCreate();
}

void TFRDatosEtiqueta::FormCreate()
{
    TFRDatos::FormCreate();
    codigoColor = -1;
    connect(Tabladatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (f && f->fieldName() == QLatin1String("C_ARTICULO")) {
            try {
                DSDatosDataChange(f->fieldName());
            } catch (...) {
                DialogService::showException(std::current_exception());
            }
        }
    });
}

void TFRDatosEtiqueta::DSDatosDataChange(const QString &campo)
{
    if (campo != QLatin1String("C_ARTICULO") || m_rellenando)
        return;
    DataSet &d = *Tabladatos;
    const QString codigo = d[QStringLiteral("C_ARTICULO")].asString();
    if (codigo.isEmpty())
        return;
    Table &art = dmDatosEtiqueta().TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_ETIQUETA"), {codigo}));
    m_rellenando = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_rellenando};
    if (!d.isEditing())
        d.edit();
    d[QStringLiteral("DESCRIPCION")].setValue(art.fieldValue(QStringLiteral("DESCRIPCION")));
    d[QStringLiteral("PVP")].setValue(art.fieldValue(QStringLiteral("PVP")));
    if (TServicioArticulos::EnRebajas(art, TServicioArticulos::Ahora())) {
        const double pvp = art[QStringLiteral("PVP")].asFloat();
        const double dto = art[QStringLiteral("DESCUENTOREBAJAS")].asFloat();
        d[QStringLiteral("DESCUENTOREBAJAS")].setAsFloat(dto);
        d[QStringLiteral("PRECIODESC")].setAsFloat(pvp - dto * pvp / 100);
    }
}

void TFRDatosEtiqueta::SpeedButton1Click()
{
    if (Consultando)
        return;
    if (!Tabladatos->isEditing())
        Tabladatos->edit();
    const QVariant codigo = GestionArticulos(this, true);
    if (!codigo.isNull())
        (*Tabladatos)[QStringLiteral("C_ARTICULO")].setValue(codigo);
}

void TFRDatosEtiqueta::SpeedButton2Click()
{
    if (Consultando)
        return;
    if (!Tabladatos->isEditing())
        Tabladatos->edit();
    const QVariant codigo = GestionColores(this, true);
    if (!codigo.isNull()) {
        (*Tabladatos)[QStringLiteral("COLOR")].setAsString(codigo.toString());
        codigoColor = codigo.toInt();
    }
}

void TFRDatosEtiqueta::Button1Click()
{
    DataSet &d = *Tabladatos;
    const QString articulo = d[QStringLiteral("C_ARTICULO")].asString().trimmed();
    if (articulo.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_ETIQUETA_SIN_ARTICULO")));
    const QString da = d[QStringLiteral("DA")].asString();
    if (da.trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_ETIQUETA_SIN_TALLA")));
    Table &art = dmDatosEtiqueta().TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_ETIQUETA"), {articulo}));
    const QVariant tallas = dmDatosEtiqueta().connection().selectValue(
        QStringLiteral("SELECT COALESCE(DA, '') || '|' || COALESCE(DB, '') || '|' || COALESCE(DC, '') || '|' || COALESCE(DD, '') || '|' || "
                       "COALESCE(DE, '') || '|' || COALESCE(DF, '') || '|' || COALESCE(DG, '') || '|' || COALESCE(DH, '') "
                       "|| '|' || COALESCE(DI, '') || '|' || COALESCE(DJ, '') || '|' || COALESCE(DK, '') FROM TTALLA "
                       "WHERE CODIGO = ?"),
        {art.fieldValue(QStringLiteral("C_TALLA"))});
    // The last caption that matches wins, as in the size set's own order.
    const QStringList captions = tallas.toString().split(QLatin1Char('|'));
    int numero = 0;
    for (int i = 0; i < captions.size() && i < 11; ++i)
        if (captions.at(i).toUpper() == da.toUpper())
            numero = i + 1;
    if (numero == 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_ETIQUETA_TALLA"), {da}));
    QString cb = art[QStringLiteral("CODIGOINTERNO")].asString() + QLatin1Char('X') + TServicioArticulos::LetraTalla(numero);
    if (codigoColor >= 0)
        cb += QString::number(codigoColor);
    if (!d.isEditing())
        d.edit();
    d[QStringLiteral("CBARRAS")].setAsString(cb);
}
