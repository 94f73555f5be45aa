#include "documents/notes/TFrDatosAlbaranVenta.h"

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
        findChild<QWidget *>(QStringLiteral("PHerramientas"))->layout()->addWidget(b);
        return a;
    };
    AcComprobarStock = accion("AcComprobarStock", "Comprobar Stock");
    AcOrdenar = accion("AcOrdenar", "Ordenar");
    AcTicket = accion("AcTicket", "Ticket");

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
