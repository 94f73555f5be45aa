#include "documents/invoices/TFRDatosFacturaProveedoresPadre.h"

#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "documents/invoices/TServicioFactura.h"
#include "documents/notes/ColumnasLineas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/articles/TFRConsultaEtiquetas.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Query.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QMenu>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFRDatosFacturaProveedoresPadre::TFRDatosFacturaProveedoresPadre(QWidget *owner) : TFRCDMDFactura(owner)
{
    setObjectName(QStringLiteral("TFRDatosFacturaProveedoresPadre"));
    setWindowTitle(QStringLiteral("Facturas de Proveedores"));
    TablaDatos = TablaRegistro(owner, dm.TFacturaProveedor);
    TDetail = &dm.TPedido;
    CampoDatosDetail = QStringLiteral("C_FACTURAPAGO");
    TAsociado = &dm.TProveedores;
    CampoAsociacion = QStringLiteral("C_PROVEEDOR");
    TSubDetailTableName = QStringLiteral("TDETALLEPEDIDO");
    CampoDetailSubdetail = QStringLiteral("C_PEDIDO");
    CampoNumero = QStringLiteral("NUMEROFACTURAPAGO");
    CampoFechaDetail = QStringLiteral("FECHAPEDIDO");
    ClaveSerieIncorrecta = QStringLiteral("RSE_FRA_SERIE_INCOMPLETA");
    ClaveParteIncorrecta = QStringLiteral("RSE_FRA_PROVEEDOR_NO_EXISTE");

    AcAniadirPedido = accion("AcAniadirPedido", "A&ñadir Pedido");
    AcAniadirPedido->setToolTip(QStringLiteral("Añadir un pedido a esta factura"));
    AcBorrarPedido = accion("AcBorrarPedido", "&Borrar Pedido");
    AcVerVencimientos = accion("AcVerVencimientos", "Ver Vencimientos");
    AcUltimosPrecios = accion("AcUltimosPrecios", "Últimos Precios", Qt::Key_F8);
    AcEtiquetas = accion("AcEtiquetas", "Etiquetas");
    AcEtiquetas->setToolTip(QStringLiteral("Sacar Etiquetas según Albarán"));
    auto guardado = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] {
            runGuarded(f);
            actualizaAcciones();
        });
    };
    guardado(AcAniadirPedido, [this] { AniadirPedido(); });
    guardado(AcBorrarPedido, [this] { BorrarPedido(); });
    guardado(AcVerVencimientos, [this] { VerVencimientos(); });
    guardado(AcUltimosPrecios, [this] { UltimosPrecios(); });
    guardado(AcEtiquetas, [this] { Etiquetas(); });

    FormCreateFacturaSumario(QStringLiteral("select * from psumariofacturapro(:codigo)"));

    auto *barra = findChild<QWidget *>(QStringLiteral("PBotonesFactura"));
    boton(barra, "BTAniadirPedido", AcAniadirPedido)->setText(QStringLiteral("Añadir Albarán"));
    boton(barra, "BTBorrarPedido", AcBorrarPedido);
    boton(barra, "BTVerVencimientos", AcVerVencimientos);
    boton(barra, "BTEtiquetas", AcEtiquetas);
    auto *nota = new QLabel(QStringLiteral("(Últimos Precios artículo - Proveedor F8)"), barra);
    nota->setObjectName(QStringLiteral("LUltimosPrecios"));
    barra->layout()->addWidget(nota);
    qobject_cast<QHBoxLayout *>(barra->layout())->addStretch(1);
    PopupDetail->clear();
    PopupDetail->addActions({AcAniadirPedido, AcBorrarPedido});

    // The regime: ticked when special compensatory (REGIMENGENERAL = 0); the panel flips it.
    DBCRegimenEspecial = new DBCheckBox(PTotales);
    DBCRegimenEspecial->setObjectName(QStringLiteral("DBCRegimenEspecial"));
    DBCRegimenEspecial->setText(QStringLiteral("Regimen Especial Compensatorio"));
    DBCRegimenEspecial->setEnabled(false);
    BTRegimenEspecial = new QPushButton(QStringLiteral("Regimen Especial Compensatorio"), PTotales);
    BTRegimenEspecial->setObjectName(QStringLiteral("BTRegimenEspecial"));
    LTotales->addRow(DBCRegimenEspecial);
    LTotales2->addRow(BTRegimenEspecial);
    connect(BTRegimenEspecial, &QPushButton::clicked, this, [this] { runGuarded([this] { CambiarRegimen(); }); });
    auto pintaRegimen = [this] {
        DBCRegimenEspecial->setChecked(TablaDatos->fieldValue(QStringLiteral("REGIMENGENERAL")).toInt() == 0);
    };
    connect(TablaDatos, &DataSet::recordChanged, this, pintaRegimen);
    if (EstadoOriginal == DataSetState::Insert && TablaDatos->isEditing())
        (*TablaDatos)[QStringLiteral("REGIMENGENERAL")].setValue(1);
    pintaRegimen();

    // The supplier's own number beside ours.
    if (auto *izq = findChild<QWidget *>(QStringLiteral("PDatosFactura"))) {
        auto *form = qobject_cast<QFormLayout *>(izq->layout());
        DBEFacturaProveedor = new DBEdit(izq);
        DBEFacturaProveedor->setObjectName(QStringLiteral("DBEFacturaProveedor"));
        DBEFacturaProveedor->bind(TablaDatos, QStringLiteral("FACTURAPROVEEDOR"));
        auto *etiqueta = new QLabel(QStringLiteral("Nº Factura Prov"), izq);
        etiqueta->setObjectName(QStringLiteral("LDBEFacturaProveedor"));
        int fila = form->rowCount();
        QFormLayout::ItemRole papel;
        if (auto *numero = findChild<QWidget *>(QStringLiteral("DBENumero")))
            form->getWidgetPosition(numero, &fila, &papel);
        form->insertRow(fila + 1, etiqueta, DBEFacturaProveedor);
        // Typed right after our number, before the supplier.
        OrdenEntrada({findChild<QWidget *>(QStringLiteral("DBENumero")), DBEFacturaProveedor, DBEParte});
    }
    Columnas(DBGDetail, {{"CODIGO", "Código"}, {"FECHAPEDIDO", "Fecha"}, {"SUBTOTAL", "Subtotal"}});
    ColumnasDeLineas({{QStringLiteral("C_PEDIDO"), QStringLiteral("Nº Alb.")}, {QStringLiteral("C_ARTICULO"), QStringLiteral("Ref.")},
                      {QStringLiteral("C_ALMACEN"), QStringLiteral("Almacén")}, {QStringLiteral("C_COLOR"), QStringLiteral("C.Color")},
                      {QStringLiteral("color"), QStringLiteral("Color")},
                      {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")}, {ColumnasLineas::Tallas, {}},
                      {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")}, {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                      {QStringLiteral("IVA"), QStringLiteral("IVA")}, {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                      {QStringLiteral("SUBTOTAL"), QStringLiteral("Importe")}});
    TitulaTallas();
    actualizaAcciones();
}

TFRDatosFacturaProveedoresPadre::~TFRDatosFacturaProveedoresPadre() = default;

void TFRDatosFacturaProveedoresPadre::ComprobarFactura()
{
    TFRCDMDFactura::ComprobarFactura();
    TServicioFactura s(dm.connection());
    s.ComprobarNumeroFacturaPago(TablaDatos->fieldValue(QStringLiteral("C_SERIE")), TablaDatos->fieldValue(CampoNumero), CodigoFactura());
    s.ComprobarFacturaProveedor(TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")),
                                TablaDatos->fieldValue(QStringLiteral("FACTURAPROVEEDOR")), CodigoFactura());
}

void TFRDatosFacturaProveedoresPadre::actualizaAcciones()
{
    auto conValor = [this](const char *c) { return !TablaDatos->fieldValue(QString::fromLatin1(c)).isNull(); };
    const bool cabecera = conValor("C_PROVEEDOR") && conValor("C_DIVISA") && conValor("C_FORMAPAGO");
    AcAniadirPedido->setEnabled(!Consultando && cabecera);
    const bool notas = TDetail->active() && !TDetail->isEmpty();
    AcBorrarPedido->setEnabled(!Consultando && cabecera && notas && TDetail->fieldValue(QStringLiteral("CODIGO")).toInt() > 0);
    AcArticuloColor->setEnabled(!Consultando && conValor("C_PROVEEDOR"));
}

void TFRDatosFacturaProveedoresPadre::PonerSoloLectura(bool soloLectura)
{
    TFRCDMDFactura::PonerSoloLectura(soloLectura);
    if (auto *b = findChild<QPushButton *>(QStringLiteral("BTAniadirPedido")))
        b->setEnabled(!soloLectura);
}

QString TFRDatosFacturaProveedoresPadre::SiguienteCodigoNegativo()
{
    return dm.GeneradorNegativoPedido();
}

void TFRDatosFacturaProveedoresPadre::ReaplicarExenciones()
{
    MostrarDesglose(TablaDatos->fieldValue(QStringLiteral("EXENTOIMPUESTOS")).toInt(),
                    TablaDatos->fieldValue(QStringLiteral("EXENTORECARGO")).toInt());
}

void TFRDatosFacturaProveedoresPadre::AceptarEnBaseDatos()
{
    TServicioFactura s(dm.connection());
    const int codigo = CodigoFactura();
    if (EstadoOriginal == DataSetState::Insert || TablaDatos->fieldValue(CampoNumero).isNull())
        s.FijarNumeroFacturaPago(codigo, NumeroPropuesto);
    s.CrearDocumentosPago(codigo);
    TablaDatos->refreshRecord();
    NumeroPropuesto = QVariant();
}

void TFRDatosFacturaProveedoresPadre::BuscarParte()
{
    if (Consultando)
        return;
    EditarCabecera();
    const QVariant p = GestionProveedores(this, true);
    if (!p.isNull())
        (*TablaDatos)[QStringLiteral("C_PROVEEDOR")].setValue(p);
}

void TFRDatosFacturaProveedoresPadre::CampoCabeceraCambiado(Field *campo)
{
    const QString n = campo->fieldName().toUpper();
    if (n == QLatin1String("C_PROVEEDOR")) {
        if (!campo->isNull())
            dm.DoFacturaNewProveedor(campo->asInteger());
        ReaplicarExenciones();
        actualizaAcciones();
        return;
    }
    if (n == QLatin1String("REGIMENGENERAL")) {
        TablaDatos->post();
        TablaDatos->edit();
        RefrescarTrasGrabar(TablaDatos);
        return;
    }
    TFRCDMDFactura::CampoCabeceraCambiado(campo);
    if (n == QLatin1String("C_DIVISA") || n == QLatin1String("C_FORMAPAGO"))
        actualizaAcciones();
}

// ---- actions ----

void TFRDatosFacturaProveedoresPadre::AniadirPedido()
{
    if (Consultando)
        return;
    grabaCabecera();
    const int pedido = GestionAlbaranesCompra(this, true);
    if (pedido == 0)
        return;
    ConRecibosEditados([&] { TServicioFactura(dm.connection()).AnadirPedido(CodigoFactura(), pedido); });
    AcVerAlbaranes->trigger();
    RefrescarTrasGrabar(nullptr);
}

void TFRDatosFacturaProveedoresPadre::BorrarPedido()
{
    if (Consultando || TDetail->isEmpty())
        return;
    grabaCabecera();
    const int pedido = TDetail->fieldValue(QStringLiteral("CODIGO")).toInt();
    ConRecibosEditados([&] { TServicioFactura(dm.connection()).QuitarPedido(CodigoFactura(), pedido); });
    RefrescarTrasGrabar(nullptr);
}

void TFRDatosFacturaProveedoresPadre::VerVencimientos()
{
    grabaCabecera();
    if (!Consultando && !TablaDatos->fieldValue(CampoNumero).isNull())
        TServicioFactura(dm.connection()).CrearDocumentosPago(CodigoFactura());
    MostrarVencimientos(QStringLiteral("Documentos de Pago de la factura: %1 %2/%3")
                            .arg(TablaDatos->fieldValue(CampoNumero).toString(),
                                 TablaDatos->fieldValue(QStringLiteral("FACTURAPROVEEDOR")).toString(),
                                 TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString()),
                        false);
}

void TFRDatosFacturaProveedoresPadre::UltimosPrecios()
{
    MostrarUltimosPrecios(QStringLiteral("Select a.fechapedido, a.codigo, b.cantidad, b.precio, b.descuento, b.descripcion "
                                         "from tdetallePedido b, tpedido a where a.codigo = b.c_pedido "
                                         "and a.c_proveedor = :c_proveedor and b.c_articulo = :c_articulo order by fechapedido desc"));
}

void TFRDatosFacturaProveedoresPadre::Etiquetas()
{
    grabaCabecera();
    TFRConsultaEtiquetas::RellenaTablaEtiquetas(6, QString::number(CodigoFactura()), 0);
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRGestionTempEtiquetas"), this);
    DialogService::instance().execDialog(*w);
}

void TFRDatosFacturaProveedoresPadre::CambiarRegimen()
{
    if (Consultando)
        return;
    EditarCabecera();
    Field &r = (*TablaDatos)[QStringLiteral("REGIMENGENERAL")];
    r.setValue(r.asInteger() == 1 ? 0 : 1);
}
