#include "documents/invoices/TFRDatosFacturaClientePadre.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/invoices/TServicioFactura.h"
#include "documents/notes/ColumnasLineas.h"
#include "documents/notes/TFrDatosDetalle.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFRMemoDB.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBRadioGroup.h"
#include "pos/TTicketBAI.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QLocale>
#include <QPushButton>

namespace {

// A number typed by the user, with either decimal separator; false when it is none.
bool numeroTecleado(const QString &texto, double &valor)
{
    bool ok = false;
    QString t = texto.trimmed();
    valor = QLocale(QLocale::Spanish).toDouble(t, &ok);
    if (!ok)
        valor = QLocale::c().toDouble(t.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

} // namespace

TFRDatosFacturaClientePadre::TFRDatosFacturaClientePadre(QWidget *owner) : TFRCDMDFactura(owner)
{
    setObjectName(QStringLiteral("TFRDatosFacturaClientePadre"));
    setWindowTitle(QStringLiteral("Facturas de Clientes"));
    TablaDatos = TablaRegistro(owner, dm.TFactura);
    TDetail = &dm.TAlbaran;
    CampoDatosDetail = QStringLiteral("C_FACTURA");
    TAsociado = &dm.TCliente;
    CampoAsociacion = QStringLiteral("C_CLIENTE");
    TSubDetailTableName = QStringLiteral("TDETALLEALBARAN");
    CampoDetailSubdetail = QStringLiteral("C_ALBARAN");
    CampoNumero = QStringLiteral("NUMEROFACTURA");
    CampoFechaDetail = QStringLiteral("FECHAALBARAN");
    ClaveSerieIncorrecta = QStringLiteral("RSE_ALB_SERIE_INCORRECTA");
    ClaveParteIncorrecta = QStringLiteral("RSE_FRA_CLIENTE_INCORRECTO");

    AcAnadirAlbaran = accion("AcAnadirAlbaran", "Añadir Albarán");
    AcQuitarAlbaran = accion("AcQuitarAlbaran", "Quitar Albarán");
    AcVerVencimientos = accion("AcVerVencimientos", "Ver Vencimientos");
    AcDescuento = accion("AcDescuento", "Aplicar Dto.");
    AcCambiarIva = accion("AcCambiarIva", "IVA");
    AcAmpliar = accion("AcAmpliar", "Ampliar (F3)", Qt::Key_F3);
    AcStocks = accion("AcStocks", "Stocks (F5)", Qt::Key_F5);
    AcUltimosPrecios = accion("AcUltimosPrecios", "Últimos Precios", Qt::Key_F8);
    AcVerRectiticativa = accion("AcVerRectiticativa", "Rectificativa");
    AcEstadoTBAI = accion("AcEstadoTBAI", "TBAI");
    AcCambiarRefPedidoCliente = accion("AcCambiarRefPedidoCliente", "Ref.Ped.Cliente");
    AcCambiaCentro = accion("AcCambiaCentro", "Centro");
    AcCambiarCentroEntrega = accion("AcCambiarCentroEntrega", "C.Entrega");
    AcCambiarAgente = accion("AcCambiarAgente", "Cambiar Agente");
    AcEditaRecibo = accion("AcEditaRecibo", "Edita Recibo");
    AcEditaRecibo->setVisible(false);

    auto guardado = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] {
            runGuarded(f);
            actualizaAcciones();
        });
    };
    guardado(AcAnadirAlbaran, [this] { AnadirAlbaran(); });
    guardado(AcQuitarAlbaran, [this] { QuitarAlbaran(); });
    guardado(AcVerVencimientos, [this] { VerVencimientos(); });
    guardado(AcDescuento, [this] { Descuento(); });
    guardado(AcCambiarIva, [this] { CambiarIva(); });
    guardado(AcUltimosPrecios, [this] { UltimosPrecios(); });
    guardado(AcVerRectiticativa, [this] { VerRectificativa(); });
    guardado(AcCambiarRefPedidoCliente, [this] { CambiarColumnaAlbaran(0); });
    guardado(AcCambiaCentro, [this] { CambiarColumnaAlbaran(1); });
    guardado(AcCambiarCentroEntrega, [this] { CambiarColumnaAlbaran(2); });
    guardado(AcCambiarAgente, [this] { CambiarColumnaAlbaran(3); });
    guardado(AcAmpliar, [this] {
        if (QDtFactura->isEmpty())
            return;
        const bool editando = QDtFactura->isEditing();
        if (editando)
            QDtFactura->post();
        if (!Consultando)
            QDtFactura->edit();
        TFRMemoDB::Select(QDtFactura->findField(QStringLiteral("DESCRIPCIONLARGA")), QDtFactura, Consultando);
        if (QDtFactura->isEditing())
            QDtFactura->checkBrowseMode();
    });
    guardado(AcStocks, [this] {
        const QString articulo = QDtFactura->isEmpty() ? QString() : QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString();
        if (!dm.TArticulo.active())
            dm.TArticulo.open();
        if (articulo.isEmpty() || !dm.TArticulo.locate(QStringLiteral("CODIGO"), articulo))
            return;
        TFRArticulosAlmacen::SelectFromTArticulo(true);
    });
    guardado(AcEstadoTBAI, [this] {
        if (TTicketBAI::VisorDepuracion())
            TTicketBAI::VisorDepuracion()(CodigoFactura(), false);
    });

    FormCreateFacturaSumario(QStringLiteral("select * from psumariofactura(:codigo)"));

    // Buttons of the customer side, and the notes grid's popup.
    auto *barra = findChild<QWidget *>(QStringLiteral("PBotonesFactura"));
    boton(barra, "BTAnadirAlbaran", AcAnadirAlbaran);
    boton(barra, "BTQuitarAlbaran", AcQuitarAlbaran);
    boton(barra, "BTVerVencimientos", AcVerVencimientos);
    boton(barra, "BTDescuento", AcDescuento);
    boton(barra, "BTCambiarIva", AcCambiarIva);
    boton(barra, "BTRectificativa", AcVerRectiticativa);
    boton(barra, "BTEstadoTBAI", AcEstadoTBAI);
    qobject_cast<QHBoxLayout *>(barra->layout())->addStretch(1);
    PopupDetail->clear();
    PopupDetail->addActions({AcCambiarRefPedidoCliente, AcCambiaCentro, AcCambiarCentroEntrega, AcCambiarAgente});
    Columnas(DBGDetail, {{"CODIGO", "Código"}, {"FECHAALBARAN", "Fecha albarán"}, {"SUBTOTAL", "Subtotal"},
                         {"C_AGENTE", "C.Agente"}, {"AGENTE", "Agente"}, {"C_TEMPORADA", "C.Temporada"}, {"C_PEDIDOVENTA", "C.PedidoVenta"},
                         {"REFPEDIDOCLIENTE", "Ref.Ped.Cliente"}, {"CENTRO", "Centro"}, {"CENTROENTREGA", "C.Entrega"}});
    ColumnasDeLineas({{QStringLiteral("C_ALBARAN"), QStringLiteral("Albarán")}, {QStringLiteral("C_ARTICULO"), QStringLiteral("Referencia")},
                      {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")}, {QStringLiteral("C_COLOR"), QStringLiteral("Color")},
                      {ColumnasLineas::Tallas, {}}, {QStringLiteral("CAJAS"), QStringLiteral("Cajas")},
                      {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")}, {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                      {QStringLiteral("IVA"), QStringLiteral("IVA")}, {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                      {QStringLiteral("SUBTOTAL"), QStringLiteral("Importe")}});
    CrearRectificativa();
    TitulaTallas();
    // TicketBAI state only where the series signs its invoices.
    AcEstadoTBAI->setVisible(TServicioFactura(dm.connection()).PideTicketBAI(CodigoFactura())
                             || !TablaDatos->fieldValue(QStringLiteral("IDTBAI")).isNull());
    // The due dates need what the receipts are made of: they follow the header as it changes.
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(TablaDatos, senal, this, [this] { actualizaAcciones(); });
    connect(TablaDatos, &DataSet::recordChanged, this, [this] { actualizaAcciones(); });
    actualizaAcciones();
}

TFRDatosFacturaClientePadre::~TFRDatosFacturaClientePadre() = default;

void TFRDatosFacturaClientePadre::CrearRectificativa()
{
    TConstructorCampos o(TSObservaciones, TablaDatos);
    o.edit(QStringLiteral("DBEAuxiliar"), QStringLiteral("Auxiliar"), QStringLiteral("AUXILIARFACTURA"));

    // A corrective invoice typed by hand: the flag, its reason and kind, and the invoice it corrects.
    auto *pagina = new QWidget(PCAdicional);
    pagina->setObjectName(QStringLiteral("TSRectificativa"));
    PCAdicional->addTab(pagina, QStringLiteral("Fra. Rectificativa"));
    auto *g = new QGridLayout(pagina);
    g->setContentsMargins(2, 2, 2, 2);
    DBCRectificativa = new DBCheckBox(pagina);
    DBCRectificativa->setObjectName(QStringLiteral("DBCRectificativa"));
    DBCRectificativa->setText(QStringLiteral("Fra. Rectificativa"));
    DBCRectificativa->bind(TablaDatos, QStringLiteral("RECTIFICATIVA"));
    DBRGCodigoRectificativa = new DBRadioGroup(QStringLiteral("Código"), pagina);
    DBRGCodigoRectificativa->setObjectName(QStringLiteral("DBRGCodigoRectificativa"));
    DBRGCodigoRectificativa->setItems({QStringLiteral("R1 - Art. 80.1 y 80.2 - Error Fundado en Derecho"), QStringLiteral("R2 - Art. 80.3"),
                                       QStringLiteral("R3 - Art. 80.4"), QStringLiteral("R4 - Resto")},
                                      {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R4")});
    DBRGCodigoRectificativa->bind(TablaDatos, QStringLiteral("CODIGORECTIFICATIVA"));
    DBRGTipoRectificativa = new DBRadioGroup(QStringLiteral("Tipo"), pagina);
    DBRGTipoRectificativa->setObjectName(QStringLiteral("DBRGTipoRectificativa"));
    // Its two kinds side by side, the page no taller than the header beside it.
    delete DBRGTipoRectificativa->layout();
    new QHBoxLayout(DBRGTipoRectificativa);
    DBRGTipoRectificativa->setItems({QStringLiteral("S - Por sustitución"), QStringLiteral("I - Por diferencias")},
                                    {QStringLiteral("S"), QStringLiteral("I")});
    DBRGTipoRectificativa->bind(TablaDatos, QStringLiteral("TIPORECTIFICATIVA"));
    auto *rectificada = new QGroupBox(QStringLiteral("Factura rectificada"), pagina);
    rectificada->setObjectName(QStringLiteral("GBFacturaRectificada"));
    TConstructorCampos r(rectificada, TablaDatos);
    r.edit(QStringLiteral("DBESerieRectificada"), QStringLiteral("Serie"), QStringLiteral("SERIEFACTURARECTIFICADA"));
    r.edit(QStringLiteral("DBENumeroRectificada"), QStringLiteral("Número"), QStringLiteral("NUMEROFACTURARECTIFICADA"));
    r.fecha(QStringLiteral("DBEFechaRectificada"), QStringLiteral("Fecha"), QStringLiteral("FECHAFACTURARECTIFICADA"));
    g->addWidget(DBCRectificativa, 0, 0);
    g->addWidget(DBRGCodigoRectificativa, 1, 0, 2, 1);
    g->addWidget(DBRGTipoRectificativa, 0, 1, 2, 1);
    g->addWidget(rectificada, 2, 1);
}

void TFRDatosFacturaClientePadre::ComprobarFactura()
{
    TFRCDMDFactura::ComprobarFactura();
    // A corrective invoice names the reason, the kind and the invoice it corrects.
    if (TablaDatos->fieldValue(QStringLiteral("RECTIFICATIVA")).toInt() == 1) {
        static const QStringList codigos{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R4"),
                                         QStringLiteral("R5")};
        const QString codigo = TablaDatos->fieldValue(QStringLiteral("CODIGORECTIFICATIVA")).toString().trimmed();
        const QString tipo = TablaDatos->fieldValue(QStringLiteral("TIPORECTIFICATIVA")).toString().trimmed();
        if (!codigos.contains(codigo) || (tipo != QLatin1String("S") && tipo != QLatin1String("I"))
            || TablaDatos->fieldValue(QStringLiteral("SERIEFACTURARECTIFICADA")).toString().trimmed().isEmpty()
            || TablaDatos->fieldValue(QStringLiteral("NUMEROFACTURARECTIFICADA")).isNull()
            || TablaDatos->fieldValue(QStringLiteral("FECHAFACTURARECTIFICADA")).isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_RECTIFICATIVA_INCOMPLETA")));
    }
}

void TFRDatosFacturaClientePadre::actualizaAcciones()
{
    const bool notas = TDetail->active() && !TDetail->isEmpty();
    for (QAction *a : {AcCambiarRefPedidoCliente, AcCambiaCentro, AcCambiarCentroEntrega, AcCambiarAgente})
        a->setEnabled(notas && !Consultando);
    for (QAction *a : {AcAnadirAlbaran, AcQuitarAlbaran, AcDescuento, AcCambiarIva})
        a->setEnabled(!Consultando);
    AcArticuloColor->setEnabled(!Consultando && !TablaDatos->fieldValue(QStringLiteral("C_CLIENTE")).isNull());
    bool recibos = TablaDatos->active();
    for (const char *c : {"C_FORMAPAGO", "FECHAFACTURA", "TOTALFACTURA", "NUMEROFACTURA", "C_DIVISA"})
        recibos = recibos && !TablaDatos->fieldValue(QString::fromLatin1(c)).isNull();
    AcVerVencimientos->setEnabled(recibos);
}

// ---- overrides ----

void TFRDatosFacturaClientePadre::AceptarEnBaseDatos()
{
    TServicioFactura s(dm.connection());
    const int codigo = CodigoFactura();
    const bool numerar = EstadoOriginal == DataSetState::Insert || TablaDatos->fieldValue(CampoNumero).isNull();
    const bool tbai = ConTicketBAI();
    // Submitted at once only where the workstation works in synchronous mode; otherwise the
    // synchronisation window sends it.
    const bool enviar = dm.config().ModoSincronoTicketBAI.Valor().toBool();
    m_avisoTbai.clear();
    m_conRegistro = false;
    for (;;) {
        try {
            if (numerar)
                s.AceptarFactura(codigo, NumeroPropuesto, tbai, &m_avisoTbai, enviar);
            else {
                s.RecalcularFactura(codigo);
                s.CrearRecibos(codigo);
                if (tbai && s.PideTicketBAI(codigo))
                    try {
                        TTicketBAI::createFromFactura(codigo, enviar);
                    } catch (const ETicketBAI &e) {
                        m_avisoTbai = e.message();
                    }
            }
            break;
        } catch (const DbError &e) {
            // A typed number another workstation stored meanwhile.
            if (e.constraintName() != QLatin1String("FACTUNICA"))
                throw;
            const QString serie = TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString();
            if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_FRA_NUMERO_TOMADO"), {serie}))
                throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FACTURA_EXISTE_SERIE")));
            s.QuitarNumeroTomado(codigo);
        }
    }
    m_conRegistro = tbai && m_avisoTbai.isEmpty();
    TablaDatos->refreshRecord();
    NumeroPropuesto = QVariant();
}

void TFRDatosFacturaClientePadre::BuscarParte()
{
    if (Consultando)
        return;
    EditarCabecera();
    BuscaCliente(this, Consultando, TablaDatos->findField(QStringLiteral("C_CLIENTE")));
}

void TFRDatosFacturaClientePadre::CampoCabeceraCambiado(Field *campo)
{
    if (campo->fieldName().compare(QLatin1String("C_CLIENTE"), Qt::CaseInsensitive) == 0) {
        if (!campo->isNull())
            dm.DoFacturaNewCliente(campo->asInteger());
        ReaplicarExenciones();
        actualizaAcciones();
        return;
    }
    TFRCDMDFactura::CampoCabeceraCambiado(campo);
}

// ---- actions ----

void TFRDatosFacturaClientePadre::AnadirAlbaran()
{
    if (Consultando)
        return;
    grabaCabecera();
    const QVariant albaran = TFrConsultaCDS::CreateFromQuery(
        QStringLiteral("Albaranes pendientes"),
        QStringLiteral("select a.codigo, a.c_serie, a.fechaalbaran, a.c_cliente, c.razonsocial, a.subtotal, a.c_agente, "
                       "a.c_temporada, a.refpedidocliente, a.emitido, a.emitidoemail, c.titular, c.domicilio, c.poblacion, "
                       "c.cpostal, c.provincia, c.telefono, c.movil, a.c_proveedoralbaran, c.creditoycaucion "
                       "from talbaran a left outer join tcliente c on a.c_cliente = c.codigo "
                       "where a.c_factura is null and a.c_cliente = :CLIENTE and a.c_serie = :SERIE "
                       "order by a.fechaalbaran desc, a.codigo desc"),
        QStringLiteral("CODIGO"),
        {{QStringLiteral("CLIENTE"), TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"))},
         {QStringLiteral("SERIE"), TablaDatos->fieldValue(QStringLiteral("C_SERIE"))}});
    ConRecibosEditados([&] { TServicioFactura(dm.connection()).AnadirAlbaran(CodigoFactura(), albaran.toInt()); });
    RefrescarTrasGrabar(nullptr);
}

void TFRDatosFacturaClientePadre::QuitarAlbaran()
{
    if (Consultando || QDtFactura->isEmpty())
        return;
    grabaCabecera();
    const int albaran = QDtFactura->fieldValue(QStringLiteral("C_ALBARAN")).toInt();
    TDetail->locate(QStringLiteral("CODIGO"), albaran);
    const int notas = dm.connection()
                          .selectValue(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA = ?"), {CodigoFactura()})
                          .toInt();
    if (notas < 2)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_QUITAR_TODOS")));
    if (albaran < 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_QUITAR_NEGATIVO")));
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_QUITA_RECIBO"), {QStringLiteral("albarán"), QStringLiteral("factura")}))
        throw SilentAbort();
    ConRecibosEditados([&] { TServicioFactura(dm.connection()).QuitarAlbaran(CodigoFactura(), albaran); });
    RefrescarTrasGrabar(nullptr);
}

void TFRDatosFacturaClientePadre::VerVencimientos()
{
    grabaCabecera();
    // Receipts carry the invoice's number: an invoice numbered on OK gets them then.
    if (!Consultando && !TablaDatos->fieldValue(CampoNumero).isNull())
        TServicioFactura(dm.connection()).CrearRecibos(CodigoFactura());
    MostrarVencimientos(QStringLiteral("Documentos de Cobro de la factura: %1/%2")
                            .arg(TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString(), TablaDatos->fieldValue(CampoNumero).toString()),
                        true);
}

void TFRDatosFacturaClientePadre::Descuento()
{
    if (Consultando)
        return;
    QString texto = QStringLiteral("0");
    if (!DialogService::pideTexto(QStringLiteral("Descuento Global"), QStringLiteral("Dto:"), texto))
        throw SilentAbort();
    double dto = 0;
    if (!numeroTecleado(texto, dto))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_DESCUENTO_NO_NUMERO")));
    SobreTodasLasLineas([&] { TFrDatosDetalle::AplicarDto(*QDtFactura, dto); });
}

void TFRDatosFacturaClientePadre::CambiarIva()
{
    if (Consultando)
        return;
    const double iva = TFrInsertaCantidad::Ejecutar(QStringLiteral("Nuevo IVA:"), 2, 999, TFrDatosDetalle::IvaPropuesto(dm));
    SobreTodasLasLineas([&] { TFrDatosDetalle::CambiarIVA(*QDtFactura, dm.TIva, iva); });
}

void TFRDatosFacturaClientePadre::UltimosPrecios()
{
    MostrarUltimosPrecios(QStringLiteral("Select a.fechaalbaran, a.codigo, b.cantidad, b.precio, b.descuento "
                                         "from tdetallealbaran b, talbaran a where a.codigo = b.c_albaran "
                                         "and a.c_cliente = :c_cliente and b.c_articulo = :c_articulo order by fechaalbaran desc"));
}

void TFRDatosFacturaClientePadre::VerRectificativa()
{
    grabaCabecera();
    TFrConsultaCDS::CreateFromQuery(QStringLiteral("Diferencias rectificativas"),
                                    QStringLiteral("select * FROM PDIFERENCIARECTIFICATIVA(:FACTURA)"), QStringLiteral("TIPO"),
                                    {{QStringLiteral("FACTURA"), CodigoFactura()}});
}

void TFRDatosFacturaClientePadre::CambiarColumnaAlbaran(int tag)
{
    static const char *const columnas[] = {"REFPEDIDOCLIENTE", "CENTRO", "CENTROENTREGA", "C_AGENTE"};
    if (Consultando || tag < 0 || tag > 3 || TDetail->isEmpty())
        return;
    grabaCabecera();
    const int albaran = TDetail->fieldValue(QStringLiteral("CODIGO")).toInt();
    QString texto = TDetail->fieldValue(QString::fromLatin1(columnas[tag])).toString();
    if (!DialogService::pideTexto(QStringLiteral("Introduzca el nuevo valor"), QStringLiteral("Valor"), texto))
        throw SilentAbort();
    QVariant valor = texto;
    if (tag == TServicioFactura::Agente && !texto.trimmed().isEmpty()) {
        bool ok = false;
        valor = texto.trimmed().toInt(&ok);
        if (!ok)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_AGENTE_INCORRECTO")));
    }
    TServicioFactura(dm.connection()).CambiarColumnaAlbaran(albaran, tag, valor);
    TDetail->refresh();
    TDetail->locate(QStringLiteral("CODIGO"), albaran);
}
