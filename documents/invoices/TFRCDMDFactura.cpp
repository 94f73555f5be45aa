#include "documents/invoices/TFRCDMDFactura.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/articles/TFrArticuloColor.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QGroupBox>

TFRCDMDFactura::TFRCDMDFactura(QWidget *owner) : TFRCDMDFacturaPadre(owner)
{
    setObjectName(QStringLiteral("TFRCDMDFactura"));
    AcVerArticulo = accion("AcVerArticulo", "Ver Artículo (F9)", Qt::Key_F9);
    AcArticuloColor = accion("AcArticuloColor", "Articulos (F6)", Qt::Key_F6);
    connect(AcVerArticulo, &QAction::triggered, this, [this] { runGuarded([this] { VerArticulo(); }); });
    connect(AcArticuloColor, &QAction::triggered, this, [this] { runGuarded([this] { ArticuloColor(); }); });
}

TFRCDMDFactura::~TFRCDMDFactura() = default;

void TFRCDMDFactura::FormCreateFacturaSumario(const QString &sqlSumario)
{
    QsumarioEx = new Query(dm.connection(), this);
    QsumarioEx->setObjectName(QStringLiteral("QsumarioEx"));
    QsumarioEx->setSqlText(sqlSumario);
    Desglose = QsumarioEx;
    FormCreateFactura();
    GBDesglose->setTitle(QStringLiteral("Sumario"));
    QsumarioEx->setParam(QStringLiteral("CODIGO"), CodigoFactura());
    QsumarioEx->open();
    ReaplicarExenciones();
}

void TFRCDMDFactura::VerArticulo()
{
    if (QDtFactura->isEmpty())
        return;
    const QString articulo = QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    if (articulo.isEmpty())
        return;
    Table &art = dm.TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    if (art.isEditing())
        art.cancel();
}

void TFRCDMDFactura::ArticuloColor()
{
    if (Consultando)
        return;
    const QVariant articulo = GestionArticulos(this, true, -1, -1);
    if (articulo.isNull())
        return;
    if (QDtFactura->isEditing())
        QDtFactura->post();
    TFrArticuloColor f(this, articulo.toString(), QDtFactura, -1);
    DialogService::instance().execDialog(f);
    RefrescarTrasGrabar(nullptr);
}
