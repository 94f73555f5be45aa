#include "documents/orders/TFREntregaMatVenta.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "documents/orders/ComboSeries.h"
#include "documents/orders/TRejillasTallas.h"
#include "documents/orders/TServicioEntrega.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const TFRMaterialPedido::Lado kEntrega{"TFREntregaMatVenta",  "Entrega de Material", "Datos del Nuevo Albarán de Venta:",
                                       "Cantidades a Entregar", "Albarán de venta",   TServicioMaterialPedido::Venta};

} // namespace

TFREntregaMatVenta::TFREntregaMatVenta(QWidget *owner)
    : TFRMaterialPedido(owner, kEntrega, DmRegistro().TPedidoVenta, DmRegistro().TDtPedidoVenta),
      QSinStock(DmRegistro().connection()), QErrores(DmRegistro().connection())
{
    Construye();
}

QLineEdit *TFREntregaMatVenta::texto(QFormLayout &datos, const char *nombre, const char *rotulo, int largo, const char *campo)
{
    // Filled from the order: what the customer asked for stands on the note unless changed here.
    auto *e = new QLineEdit(DmRegistro().TPedidoVenta.fieldValue(QString::fromLatin1(campo)).toString(), this);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(largo);
    datos.addRow(QString::fromUtf8(rotulo), e);
    return e;
}

void TFREntregaMatVenta::DatosAntesDeFecha(QFormLayout &datos)
{
    ERefPedidoCliente = texto(datos, "ERefPedidoCliente", "Ref.Pedido Cliente", 25, "REFPEDIDOCLIENTE");
}

void TFREntregaMatVenta::DatosTrasFecha(QFormLayout &datos)
{
    ECentro = texto(datos, "ECentro", "Centro Destino", 50, "CENTRO");
    ECentroEntrega = texto(datos, "ECentroEntrega", "Centro Entrega", 50, "CENTROENTREGA");
}

DBGrid *TFREntregaMatVenta::Anteriores(QVBoxLayout &l)
{
    PCPaginas = new QTabWidget(this);
    PCPaginas->setObjectName(QStringLiteral("PCPaginas"));
    l.addWidget(PCPaginas);
    DBGServidas = RejillaAnteriores(PCPaginas, "DBGServidas");
    PCPaginas->addTab(DBGServidas, QStringLiteral("Cantidades Servidas anteriormente"));
    QErrores.sql() << QStringLiteral("select * from PERRORENTREGAMATERIAL (:codigo)");
    QSinStock.sql() << QStringLiteral("select * from PARTICULOSINSTOCK (:codigo)");
    QSinStock.setParam(QStringLiteral("codigo"), pedido());
    QSinStock.open();
    DBGSinStock = new DBGrid(PCPaginas);
    DBGSinStock->setObjectName(QStringLiteral("DBGSinStock"));
    DBGSinStock->setDataSet(&QSinStock);
    DBGSinStock->setReadOnly(true);
    TRejillasTallas::ColumnasSinStock(*DBGSinStock);
    PCPaginas->addTab(DBGSinStock, QStringLiteral("Artículos de los que no se dispone stock"));
    return DBGServidas;
}

void TFREntregaMatVenta::Botones(QHBoxLayout &fila)
{
    BStockAlmacenCentral = Boton(fila, "BStockAlmacenCentral", "Stock Almacen Central", [this] { StockAlmacenCentralClick(); });
    BStockTienda = Boton(fila, "BStockTienda", "Stock Tienda", [this] { StockTiendaClick(); });
    BStockTienda->setVisible(TLocalConfig::Global() && TLocalConfig::Global()->tarvo());
    BArticulosErroneos = Boton(fila, "BArticulosErroneos", "Artículos Erroneos", [this] { ArticulosErroneosClick(); });
}

void TFREntregaMatVenta::Prepara()
{
    ElegirDelegacion = [this] { return GestionDelegaciones(this, true); };
    auto titulaSinStock = [this] {
        runGuarded([this] {
            TRejillasTallas::TitulaSinStock(*DBGSinStock, QSinStock.isEmpty() ? QString()
                                                                              : QSinStock.fieldValue(QStringLiteral("VC_ARTICULO")).toString());
        });
    };
    connect(&QSinStock, &DataSet::currentChanged, this, titulaSinStock);
    titulaSinStock();
}

void TFREntregaMatVenta::StockTiendaClick()
{
    const int codigo = ElegirDelegacion ? ElegirDelegacion() : 0;
    if (codigo == 0)
        return;
    TDM &d = DmRegistro();
    if (!d.TDelegacion.active())
        d.TDelegacion.open();
    // A shop registered since the list of shops was read is found all the same.
    if (!d.TDelegacion.locate(QStringLiteral("CODIGO"), codigo)) {
        d.TDelegacion.refresh();
        if (!d.TDelegacion.locate(QStringLiteral("CODIGO"), codigo))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DELEGACION_NO_ENCONTRADA")));
    }
    grabaLinea();
    TServicioEntrega(d.connection()).StockTienda(d.dmdb(), d.TDelegacion.fieldValue(QStringLiteral("DATADIR")).toString(), pedido());
    releer();
}

void TFREntregaMatVenta::StockAlmacenCentralClick()
{
    grabaLinea();
    TServicioEntrega(DmRegistro().connection()).StockAlmacenCentral(pedido());
    releer();
}

void TFREntregaMatVenta::ArticulosErroneosClick()
{
    grabaLinea();
    // What the delivery would refuse, article and colour, in the dataset viewer.
    QErrores.close();
    QErrores.setParam(QStringLiteral("codigo"), pedido());
    QErrores.open();
    const QList<QPair<const char *, const char *>> titulos{{"VC_ARTICULO", "Artículo"}, {"VC_COLOR", "C.Color"}, {"VCOLOR", "Color"}};
    for (const auto &[campo, titulo] : titulos)
        if (Field *f = QErrores.findField(QString::fromLatin1(campo)))
            f->setDisplayLabel(TIdioma::instancia().traduce(QString::fromUtf8(titulo)));
    if (Field *f = QErrores.findField(QStringLiteral("VCOLOR")))
        f->setDisplayWidth(120);
    TFRConsulta::CreateFromDataset(QStringLiteral("Artículos Erroneos"), QErrores);
}

int TFREntregaMatVenta::Convierte()
{
    return TServicioEntrega(DmRegistro().connection())
        .Aceptar(pedido(), ComboSeries::Elegida(*ESerie), EFecha->date(), ERefPedidoCliente->text(), ECentro->text(), ECentroEntrega->text());
}
