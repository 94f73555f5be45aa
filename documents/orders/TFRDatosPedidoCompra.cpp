/*
 * Builds the purchase-order record form on top of the common order form. It binds the purchase
 * header and lines, adds the confirmation fields, the goods-receipt button, the pack tools and the
 * F8, new-article, notes and cancellation actions. The counters under the tools come from
 * QTotales, a per-order sum over the lines table. RefrescaTotales re-runs it whenever the lines'
 * data change and after the receipt or new-article windows; it then calls ActualizaEstado.
 * ActualizaEstado enables the tools from whether lines exist, the current line's article, the
 * supplier, the confirmation and the consulting state. The windows that write lines run only once
 * the header is stored.
 */
#include "documents/orders/TFRDatosPedidoCompra.h"

#include "documents/notes/PrecioReposicion.h"

#include "documents/orders/TFRDatosNuevosArticulosPedidoCompra.h"
#include "documents/orders/TFRRecepcionMatCompra.h"
#include "documents/orders/TFrAlbaranesDelPedidoCompra.h"
#include "documents/orders/TServicioLineasPedido.h"
#include "documents/orders/TServicioNuevosArticulos.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

// The three queries share the registry's connection; they are built here and get their SQL text in
// the body below.
TFRDatosPedidoCompra::TFRDatosPedidoCompra(QWidget *owner)
    : TFRDatosPedidoCV(owner), QTotales(DmRegistro().connection()), QUltimosPrecios(DmRegistro().connection()),
      QAnulaciones(DmRegistro().connection())
{
    setObjectName(QStringLiteral("TFRDatosPedidoCompra"));
    setWindowTitle(QStringLiteral("Datos del Pedido de Compra"));
    TDM &d = DmRegistro();
    // Runs first because the rest of the body works on what it binds and builds: the header and
    // lines, the columns, the totals panel and the tools row.
    Construir(TablaRegistro(owner, d.TPedidoCompra), &d.TDtPedidoCompra, QStringLiteral("C_PROVEEDOR"),
              QStringLiteral("C. Proveedor"), QStringLiteral("FECHAPEDIDOCOMPRA"), QStringLiteral("FECHAENTREGAPEDIDOCOMPRA"),
              QStringLiteral("PRETRASACONTADORPEDIDOCOMPRA"));
    // The "\r\n" splits the served-grid caption over two lines.
    LServidas->setText(QStringLiteral("Cantidades\r\nRecibidas"));
    {
        // Fields added here go after the third column's own fields.
        TConstructorCampos c2(Columna(2), TablaDatos);
        // The confirmation order code can only be read here; the confirmation text below it can be
        // typed. AcAnulaciones is enabled only while this code is not null.
        c2.edit(QStringLiteral("DBEPedidoConfirmacion"), QStringLiteral("Pedido Confirmación"), QStringLiteral("C_PEDIDOCONFIRMACION"))
            ->setReadOnly(true);
        c2.edit(QStringLiteral("DBEConfirmacion"), QStringLiteral("Confirmación"), QStringLiteral("CONFIRMACION"));
    }
    BRecepcion = Boton(QStringLiteral("BRecepcion"), QStringLiteral("Recepción de Material"));
    // Button clicks are wrapped in runGuarded by hand; Accion already runs its function guarded,
    // so the action lambdas below are not wrapped.
    connect(BRecepcion, &QPushButton::clicked, this, [this] { runGuarded([this] { RecepcionClick(); }); });
    SBClearPatron = Boton(QStringLiteral("SBClearPatron"), QStringLiteral("Clear Pack"));
    connect(SBClearPatron, &QPushButton::clicked, this, [this] { runGuarded([this] { SBClearPatronClick(); }); });
    AcUltimosPrecios = Accion(QStringLiteral("AcUltimosPrecios"), QStringLiteral("Últimos Precios"), Qt::Key_F8, [this] { AcUltimosPreciosExecute(); });
    AcAltaArticulos = Accion(QStringLiteral("AcAltaArticulos"), QStringLiteral("Alta Articulos"), {}, [this] { AcAltaArticulosExecute(); });
    AcVerAlbaranesGenerados = Accion(QStringLiteral("AcVerAlbaranesGenerados"), QStringLiteral("Ver Alb. del Pedido"), {},
                                     [this] { AcVerAlbaranesGeneradosExecute(); });
    AcAnulaciones = Accion(QStringLiteral("AcAnulaciones"), QStringLiteral("Detalle Anulaciones"), {}, [this] { AcAnulacionesExecute(); });
    AcPatrones = Accion(QStringLiteral("AcPatrones"), QStringLiteral("Ajuste Packs"), {}, [this] { AcPatronesExecute(); });
    auto *ultimos = new QLabel(QStringLiteral("(Últimos Precios artículo - Proveedor F8)"), PTotales);
    ultimos->setObjectName(QStringLiteral("LUltimosPrecios"));
    PTotales->layout()->addWidget(ultimos);
    // Adds a caption and a value label to the totals row and stores the value label through the
    // reference. The caption's name is "LL" plus the name without its first letter: "LCantTotal"
    // gives "LLCantTotal".
    auto etiqueta = [this](QLabel *&l, const char *nombre, const char *texto) {
        auto *r = new QLabel(QString::fromUtf8(texto), PTotales);
        r->setObjectName(QStringLiteral("LL") + QString::fromLatin1(nombre).mid(1));
        PTotales->layout()->addWidget(r);
        l = new QLabel(PTotales);
        l->setObjectName(QString::fromLatin1(nombre));
        PTotales->layout()->addWidget(l);
    };
    etiqueta(LLineas, "LLineas", "Líneas");
    etiqueta(LCantTotal, "LCantTotal", "Cant. Total");
    etiqueta(LRecibida, "LRecibida", "Recibida");
    // One row per order: the line count and the sums of ordered and served quantity.
    // RefrescaTotales reads the aliases back as LINEAS, CANTIDADTOTOAL and SERVIDA, so the alias
    // spelling must stay as written.
    QTotales.sql() << QStringLiteral("select count(*) lineas, sum(cantidad) cantidadtotoal, sum(CANTIDADservida) Servida")
                   << QStringLiteral("from tdetallepedidocompra") << QStringLiteral("where c_pedidocompra = :codigo");
    // The orders the replenishment price is taken from, newest first.
    QUltimosPrecios.setSqlText(PrecioReposicion::SqlUltimosPrecios(PrecioReposicion::PedidoCompra));
    // The cancellations are fetched by the confirmation code, not by the order code.
    QAnulaciones.sql() << QStringLiteral("SELECT * FROM PANULACIONES(:C_PEDIDOCONFIRMACION)");
    BitBtn1->hide();
    // The Tallas entry stands for the size columns, which TitulaTallas titles after the current
    // line's article.
    ColumnasLineasPedido({{QStringLiteral("C_ARTICULO"), QStringLiteral("Artículo")},
                          {QStringLiteral("C_ALMACEN"), QStringLiteral("Almacén")},
                          {QStringLiteral("C_COLOR"), QStringLiteral("C.Color")},
                          {QStringLiteral("color"), QStringLiteral("Color")},
                          {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                          {ColumnasLineas::Tallas, {}},
                          {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")},
                          {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                          {QStringLiteral("IVA"), QStringLiteral("IVA")},
                          {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                          {QStringLiteral("SUBTOTAL"), QStringLiteral("Subtotal")},
                          {QStringLiteral("C_PATRON"), QStringLiteral("Pack")},
                          {QStringLiteral("CANTIDADPATRON"), QStringLiteral("Cant. Pack")},
                          {QStringLiteral("PEDIDOORIGINAL"), QStringLiteral("Pedido Original")}});
    // In a view the pack tools are disabled along with the base's writing controls.
    SoloVer({SBClearPatron, AcPatrones});
    connect(TablaDatos, &DataSet::recordChanged, this, [this] { ActualizaEstado(); });
    connect(TDetail, &DataSet::currentChanged, this, [this] { ActualizaEstado(); });
    // Each change to the lines' data re-runs the totals query, one query per change.
    connect(TDetail, &DataSet::dataChanged, this, [this] { runGuarded([this] { RefrescaTotales(); }); });
    RefrescaTotales();
}

void TFRDatosPedidoCompra::RefrescaTotales()
{
    // Closed before the parameter is set, so the reopen reads the current order's code.
    QTotales.close();
    QTotales.setParam(QStringLiteral("codigo"), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
    QTotales.open();
    auto texto = [this](const char *campo) {
        const Field &f = QTotales[QString::fromLatin1(campo)];
        // A null sum (an order with no lines) shows "0". Whole numbers show no decimals and others
        // show two: 12 gives "12" and 12.5 gives "12.50", in the user's locale.
        return f.isNull() ? QStringLiteral("0") : QLocale().toString(f.asFloat(), 'f', f.asFloat() == qRound(f.asFloat()) ? 0 : 2);
    };
    LLineas->setText(texto("LINEAS"));
    LCantTotal->setText(texto("CANTIDADTOTOAL"));
    LRecibida->setText(texto("SERVIDA"));
    ActualizaEstado();
}

void TFRDatosPedidoCompra::ActualizaEstado()
{
    const bool conLineas = TDetail->active() && !TDetail->isEmpty();
    BRecepcion->setEnabled(conLineas && !Consultando);
    // F8 needs an article on the current line.
    AcUltimosPrecios->setEnabled(conLineas && !TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().isEmpty());
    // New articles are added for the header's supplier, so they need one and need the form to be
    // editable.
    AcAltaArticulos->setEnabled(!TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).isNull() && !Consultando);
    AcAnulaciones->setEnabled(!TablaDatos->fieldValue(QStringLiteral("C_PEDIDOCONFIRMACION")).isNull());
}

void TFRDatosPedidoCompra::RecepcionClick()
{
    // ConPedidoGrabado stores the line and header first and re-reads them afterwards; the lambda
    // reports whether the receipt window was accepted.
    ConPedidoGrabado([this] {
        TFRRecepcionMatCompra w(this);
        return DialogService::instance().execDialog(w) == QDialog::Accepted;
    });
    // Re-run even when the receipt was cancelled.
    RefrescaTotales();
}

void TFRDatosPedidoCompra::BtTemporadaClick()
{
    // The base handler runs first, then the season search; a cancelled search leaves nothing more
    // to do.
    TFRDatosPedidoCV::BtTemporadaClick();
    EligeTemporada();
}

void TFRDatosPedidoCompra::BBuscarClick(int)
{
    // The tag is not used: the purchase header has one "..." button. Focus then moves to the next
    // control.
    BuscaProveedor(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_PROVEEDOR")));
    focusNextChild();
}

void TFRDatosPedidoCompra::AcUltimosPreciosExecute()
{
    MuestraUltimosPrecios(QUltimosPrecios);
}

void TFRDatosPedidoCompra::AcAltaArticulosExecute()
{
    // The header is stored and put back in edit, so the window can add lines to a stored order.
    GrabaYEditaCabecera();
    // Only the zero lines this window makes are cleaned up afterwards.
    TFRDatosNuevosArticulosPedidoCompra w(this);
    DialogService::instance().execDialog(w);
    // A line the window left in edit is posted before the zero-line cleanup and the refresh.
    if (TDetail->isEditing())
        TDetail->post();
    // Only the lines this window reports as created are candidates for removal, and only when its
    // box is checked.
    if (w.CBBorrarAuto->isChecked())
        TServicioNuevosArticulos::BorrarLineasCero(DmRegistro().connection(), QStringLiteral("TDETALLEPEDIDOCOMPRA"), w.LineasCreadas());
    // Re-read so the grid shows the lines the window added or removed.
    TDetail->refresh();
    RefrescaTotales();
}

void TFRDatosPedidoCompra::AcVerAlbaranesGeneradosExecute()
{
    TFrAlbaranesDelPedidoCompra w(this, TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt());
    DialogService::instance().execDialog(w);
}

void TFRDatosPedidoCompra::AcAnulacionesExecute()
{
    const QVariant confirmacion = TablaDatos->fieldValue(QStringLiteral("C_PEDIDOCONFIRMACION"));
    // Without a confirmation there is nothing to show; the action is also disabled then.
    if (confirmacion.isNull())
        return;
    QAnulaciones.close();
    QAnulaciones.setParam(QStringLiteral("C_PEDIDOCONFIRMACION"), confirmacion);
    QAnulaciones.open();
    // The window is titled with the confirmation code.
    TFRConsulta::CreateFromDatasetTallas(QStringLiteral("Cancelaciones ") + confirmacion.toString(), QAnulaciones);
}

void TFRDatosPedidoCompra::AcPatronesExecute()
{
    AsignaPacksLineas();
}

void TFRDatosPedidoCompra::SBClearPatronClick()
{
    QuitaPatronLinea();
}
