#include "documents/notes/TFrDatosAlbaranVenta.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TRegistroVentanas.h"
#include "documents/notes/PrecioReposicion.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRMemoDB.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/tariffs/TFRTarifas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"

#include "data/TDM.h"
#include "data/UUtil2.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Query.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "pos/TFRTPVPrint.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TFrDatosAlbaranVenta::TFrDatosAlbaranVenta(QWidget *owner)
    : TFrDatosDetalle(owner)
{
    setObjectName(QStringLiteral("TFrDatosAlbaranVenta"));
    setWindowTitle(QStringLiteral("Albarán"));
    Tabladatos = TablaRegistro(owner, dm.TAlbaran);
    TablaDatosDetalle = &dm.TDtAlbaran;
    ProcedureNameRetrasar = QStringLiteral("PRETRASACONTADORALBARAN");
    nombreFormImpresos = QStringLiteral("FRGestionAlbaranesClientes");
    if (!TablaDatosDetalle->active())
        TablaDatosDetalle->open();
    // Lines in code order, so moving a line up or down shows where it went.
    if (TablaDatosDetalle->indexFieldNames().isEmpty())
        OrdenarTabla(*TablaDatosDetalle, QStringLiteral("C_ALBARAN;CODIGO"));

    auto *campos = new QWidget(PDatos);
    campos->setObjectName(QStringLiteral("PCabecera"));
    PDatos->layout()->addWidget(campos);
    TConstructorCampos c(campos, Tabladatos);
    c.edit(QStringLiteral("DBECodigo"), QStringLiteral("Código"), QStringLiteral("CODIGO"));
    c.edit(QStringLiteral("DBESerie"), QStringLiteral("C. Serie"), QStringLiteral("C_SERIE"));
    c.edit(QStringLiteral("DBECliente"), QStringLiteral("C. Cliente"), QStringLiteral("C_CLIENTE"));
    c.fecha(QStringLiteral("DBEFechaAlbaran"), QStringLiteral("Fecha"), QStringLiteral("FECHAALBARAN"));
    c.edit(QStringLiteral("DBEDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"));
    c.edit(QStringLiteral("DBEFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"));
    c.edit(QStringLiteral("DBEAgente"), QStringLiteral("Agente"), QStringLiteral("C_AGENTE"));
    c.edit(QStringLiteral("DBETemporada"), QStringLiteral("Temporada"), QStringLiteral("C_TEMPORADA"));
    c.edit(QStringLiteral("DBEProveedorAlbaran"), QStringLiteral("Proveedor"), QStringLiteral("C_PROVEEDORALBARAN"));
    c.edit(QStringLiteral("DBERefPedidoCliente"), QStringLiteral("Ref. Pedido Cliente"), QStringLiteral("REFPEDIDOCLIENTE"));
    c.edit(QStringLiteral("DBECentro"), QStringLiteral("Centro Destino"), QStringLiteral("CENTRO"));
    c.edit(QStringLiteral("DBECentroEntrega"), QStringLiteral("Centro Entrega"), QStringLiteral("CENTROENTREGA"));
    c.edit(QStringLiteral("DBETransporte"), QStringLiteral("Transporte"), QStringLiteral("TRANSPORTE"));
    c.edit(QStringLiteral("DBEPeso"), QStringLiteral("Peso"), QStringLiteral("PESO"));
    c.edit(QStringLiteral("DBEBultos"), QStringLiteral("Bultos"), QStringLiteral("BULTOS"));
    DBEdit *importe = c.edit(QStringLiteral("DBEImporte"), QStringLiteral("Importe"), QStringLiteral("SUBTOTAL"));
    importe->setReadOnly(true);
    c.check(QStringLiteral("DBCEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO"));
    c.check(QStringLiteral("DBCExportable"), QStringLiteral("Exportable Tienda"), QStringLiteral("EXPORTABLE"));
    LLineas = new QLabel(campos);
    LLineas->setObjectName(QStringLiteral("LLineas"));
    c.layout()->addRow(c.etiqueta(QStringLiteral("LLLineas"), QStringLiteral("Líneas")), LLineas);
    LCantidadTotal = new QLabel(campos);
    LCantidadTotal->setObjectName(QStringLiteral("LCantidadTotal"));
    c.layout()->addRow(c.etiqueta(QStringLiteral("LLCantidadTotal"), QStringLiteral("Cant. Total")), LCantidadTotal);

    auto accion = [this](const char *nombre, const char *texto) {
        auto *a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("Bt") + QString::fromLatin1(nombre).mid(2));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
        findChild<QWidget *>(QStringLiteral("PHerramientas"))->layout()->addWidget(b);
        return a;
    };
    AcComprobarStock = accion("AcComprobarStock", "Comprobar Stock");
    AcOrdenar = accion("AcOrdenar", "Ordenar");
    AcTicket = accion("AcTicket", "Ticket");
    auto herramienta = [&](const char *nombre, const char *texto, QKeySequence tecla, void (TFrDatosAlbaranVenta::*f)()) {
        QAction *a = accion(nombre, texto);
        a->setShortcut(tecla);
        connect(a, &QAction::triggered, this, [this, f] { runGuarded([this, f] { (this->*f)(); }); });
        return a;
    };
    AcAmpliarDescripcion = herramienta("AcAmpliarDescripcion", "F3", Qt::Key_F3, &TFrDatosAlbaranVenta::AmpliarDescripcion);
    AcStock = herramienta("AcStock", "F5 - Stock", Qt::Key_F5, &TFrDatosAlbaranVenta::Stock);
    AcAltaArticulo = herramienta("AcAltaArticulo", "F6 - Alta artículo", Qt::Key_F6, &TFrDatosAlbaranVenta::AltaArticulo);
    AcUltimosPrecios = herramienta("AcUltimosPrecios", "Ult. Precios", Qt::Key_F8, &TFrDatosAlbaranVenta::UltimosPrecios);
    AcFicha = herramienta("AcFicha", "Ficha (F9)", Qt::Key_F9, &TFrDatosAlbaranVenta::Ficha);
    AcTarifas = herramienta("AcTarifas", "F10 - Tarifas", Qt::Key_F10, &TFrDatosAlbaranVenta::Tarifas);
    QUltimosPrecios = new Query(dm.connection(), this);
    QUltimosPrecios->setSqlText(QStringLiteral("Select a.fechaalbaran, a.codigo, b.cantidad, b.precio, b.descuento, b.descripcion "
                                               "from tdetallealbaran b, talbaran a where a.codigo = b.c_albaran "
                                               "and a.fechaalbaran <> :fecha and a.c_cliente = :c_master "
                                               "and b.c_articulo = :c_detalle order by 1 desc"));

    QTotales = new Query(dm.connection(), this);
    QTotales->setSqlText(QStringLiteral("select count(*) lineas, sum(cantidad) cantidadtotal from TDetallealbaran where c_Albaran = :codigo"));
    QHayStock = new Query(dm.connection(), this);
    QHayStock->setSqlText(QStringLiteral("select * from PHAYSTOCK (:codigo)"));

    connect(AcComprobarStock, &QAction::triggered, this, [this] {
        runGuarded([this] {
            if (Tabladatos->isEditing())
                Tabladatos->post();
            QHayStock->close();
            QHayStock->setParam(QStringLiteral("CODIGO"), Tabladatos->fieldValue(QStringLiteral("CODIGO")));
            QHayStock->open();
            TFRConsulta::CreateFromDatasetTallas(QStringLiteral("Artículos sin stock"), *QHayStock);
            if (!Consultando && !Tabladatos->isEditing())
                Tabladatos->edit();
        });
    });
    connect(AcOrdenar, &QAction::triggered, this, [this] {
        runGuarded([this] { OrdenarTabla(*TablaDatosDetalle, QStringLiteral("C_ALBARAN;C_ARTICULO;CODIGO")); });
    });
    connect(AcTicket, &QAction::triggered, this, [this] { runGuarded([this] { Ticket(); }); });

    FormCreateDetalle();
    SoloVer({AcAltaArticulo, AcTarifas});
    VigilarEsteCampoDt = QStringLiteral("C_ARTICULO");
    CampoDetalle = QStringLiteral("C_ARTICULO");
    CampoMaster = QStringLiteral("C_CLIENTE");
    setStatusTip(QStringLiteral("F3-Ampliar;  F4-Calculadora;  F5: Stock; F6: Buscar Artículo; F8: Últimos precios; "
                                "F9: Ver Ficha; F10: Tarifas; F11: Imprimir; F12-Calcular Base"));
    connect(TablaDatosDetalle, &DataSet::dataChanged, this, [this] { runGuarded([this] { RefrescarTotales(); }); });
    RefrescarTotales();
}

TFrDatosAlbaranVenta::~TFrDatosAlbaranVenta() = default;

void TFrDatosAlbaranVenta::RefrescarTotales()
{
    QTotales->close();
    QTotales->setParam(QStringLiteral("CODIGO"), Tabladatos->fieldValue(QStringLiteral("CODIGO")));
    QTotales->open();
    LLineas->setText(QString::number(QTotales->fieldValue(QStringLiteral("LINEAS")).toInt()));
    LCantidadTotal->setText(QLocale().toString(QTotales->fieldValue(QStringLiteral("CANTIDADTOTAL")).toDouble()));
}

void TFrDatosAlbaranVenta::Ticket()
{
    ImprimirTrasAceptar([this] {
        // The template's customer tags print the note's customer, not whichever row stands current.
        const QVariant cliente = Tabladatos->fieldValue(QStringLiteral("C_CLIENTE"));
        if (!cliente.isNull()) {
            if (!dm.TCliente.active())
                dm.TCliente.open();
            dm.TCliente.locate(QStringLiteral("CODIGO"), cliente);
        }
        TFRTPVPrint::Imprimir(QStringLiteral("iAlbaran.txt"), 1);
    });
}

// ---- article tools ----

QString TFrDatosAlbaranVenta::articuloLinea(bool obligatorio)
{
    const QString articulo = TablaDatosDetalle->isEmpty() && !TablaDatosDetalle->isEditing()
                                 ? QString()
                                 : TablaDatosDetalle->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    // One bound read: the article table need not be open for it.
    if (articulo.isEmpty()
        || dm.connection().selectValue(QStringLiteral("SELECT 1 FROM TARTICULO WHERE CODIGO = ?"), {articulo}).isNull()) {
        if (obligatorio)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
        return QString();
    }
    return articulo;
}

void TFrDatosAlbaranVenta::NuevoArticuloLinea()
{
    TFrDatosDetalle::NuevoArticuloLinea();
    const TLocalConfig *config = TLocalConfig::Global();
    const QString serie = Tabladatos->fieldValue(QStringLiteral("C_SERIE")).toString();
    if (!PrecioReposicion::Aplica(serie, config ? config->serieReposicion() : QStringLiteral("P")))
        return;
    const QString articulo = articuloLinea(true);
    // The latest note dated before this one: a later note's price never comes back to an older one.
    const auto p = PrecioReposicion::Buscar(dm.connection(), PrecioReposicion::AlbaranVenta,
                                            Tabladatos->fieldValue(QStringLiteral("FECHAALBARAN")),
                                            Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")), articulo);
    if (!p)
        return;
    DataSet &l = *TablaDatosDetalle;
    if (!l.isEditing())
        l.edit();
    l[QStringLiteral("PRECIO")].setValue(p->precio);
    l[QStringLiteral("DESCUENTO")].setValue(p->descuento);
}

void TFrDatosAlbaranVenta::AmpliarDescripcion()
{
    DataSet &l = *TablaDatosDetalle;
    if (l.isEmpty() && !l.isEditing())
        return;
    if (l.isEditing())
        l.post();
    if (!Consultando)
        l.edit();
    TFRMemoDB::Select(l.findField(QStringLiteral("DESCRIPCIONLARGA")), &l, Consultando);
    if (l.isEditing())
        l.checkBrowseMode();
}

void TFrDatosAlbaranVenta::Stock()
{
    const QString articulo = articuloLinea(false);
    if (articulo.isEmpty())
        return;
    if (!dm.TArticulo.active())
        dm.TArticulo.open();
    if (!dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo))
        return;
    TFRStocksArticulo w(this);
    w.ReadOnly = true;
    DialogService::instance().execDialog(w);
}

void TFrDatosAlbaranVenta::AltaArticulo()
{
    if (Consultando || Tabladatos->fieldValue(QStringLiteral("C_CLIENTE")).isNull())
        return;
    // The note must exist for its lines.
    if (Tabladatos->isEditing())
        Tabladatos->post();
    Tabladatos->edit();
    const QVariant articulo = GestionArticulos(this, true, -1, -1);
    if (articulo.isNull())
        return;
    if (TablaDatosDetalle->isEditing())
        TablaDatosDetalle->post();
    TFrArticuloColor f(this, articulo.toString(), TablaDatosDetalle, -1);
    DialogService::instance().execDialog(f);
    RefrescarDataset(*TablaDatosDetalle);
    RefrescarTotales();
}

void TFrDatosAlbaranVenta::UltimosPrecios()
{
    const QString articulo = articuloLinea(true);
    QUltimosPrecios->close();
    QUltimosPrecios->setParam(QStringLiteral("FECHA"), Tabladatos->fieldValue(QStringLiteral("FECHAALBARAN")));
    QUltimosPrecios->setParam(QStringLiteral("C_MASTER"), Tabladatos->fieldValue(CampoMaster));
    QUltimosPrecios->setParam(QStringLiteral("C_DETALLE"), articulo);
    QUltimosPrecios->open();
    if (!TFRConsulta::CreateFromDataset(QStringLiteral("Ultimos Precios "), *QUltimosPrecios) || Consultando
        || QUltimosPrecios->isEmpty())
        return;
    DataSet &l = *TablaDatosDetalle;
    if (!l.isEditing())
        l.edit();
    l[QStringLiteral("PRECIO")].setValue(QUltimosPrecios->fieldValue(QStringLiteral("PRECIO")));
    l[QStringLiteral("DESCUENTO")].setValue(QUltimosPrecios->fieldValue(QStringLiteral("DESCUENTO")));
}

void TFrDatosAlbaranVenta::Ficha()
{
    const QString articulo = articuloLinea(true);
    if (!dm.TArticulo.active())
        dm.TArticulo.open();
    dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo);
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    if (dm.TArticulo.isEditing())
        dm.TArticulo.cancel();
}

void TFrDatosAlbaranVenta::Tarifas()
{
    if (articuloLinea(false).isEmpty())
        return;
    TFRTarifas t(this, &dm);
    t.SeleccionTarifas = true;
    t.FieldC_Articulo = TablaDatosDetalle->fieldByName(QStringLiteral("C_ARTICULO"));
    const QVariant cliente = Tabladatos->fieldValue(QStringLiteral("C_CLIENTE"));
    if (!cliente.isNull()) {
        const QVariant tarifa = dm.TCliente.lookup(QStringLiteral("CODIGO"), cliente, QStringLiteral("NTARIFA"));
        if (!tarifa.isNull())
            t.setTarifa(tarifa);
    }
    t.AbrirTarifas();
    if (DialogService::instance().execDialog(t) == QDialog::Accepted && t.PrecioSeleccionado != -1 && !Consultando) {
        if (!TablaDatosDetalle->isEditing())
            TablaDatosDetalle->edit();
        (*TablaDatosDetalle)[QStringLiteral("PRECIO")].setAsFloat(t.PrecioSeleccionado);
    }
}
