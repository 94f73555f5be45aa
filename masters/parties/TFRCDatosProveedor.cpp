#include "masters/parties/TFRCDatosProveedor.h"

#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "masters/common/ListaCodigos.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/parties/TListadoTercero.h"
#include "masters/parties/TReglasTercero.h"
#include "masters/parties/TServicioCliente.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

TFRCDatosProveedor::TFRCDatosProveedor(QWidget *owner, TDM *dm) : TFRCustomDatos(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRCDatosProveedor"));
    setWindowTitle(QStringLiteral("Datos del Proveedor"));
    TablaDatos = &m_dm.TProveedores;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *raiz = qobject_cast<QVBoxLayout *>(Panel3->layout());
    m_cabecera = new QWidget(Panel3);
    m_cabecera->setObjectName(QStringLiteral("PCabecera"));
    raiz->addWidget(m_cabecera);
    TConstructorCampos cab(m_cabecera, TablaDatos);
    DBERazonSocial = cab.edit(QStringLiteral("DBERazonSocial"), QStringLiteral("Razón Social"), QStringLiteral("RAZONSOCIAL"));
    cab.edit(QStringLiteral("DBETitular"), QStringLiteral("Titular"), QStringLiteral("TITULAR"));
    cab.edit(QStringLiteral("DBENIF"), QStringLiteral("NIF"), QStringLiteral("NIF"));
    cab.edit(QStringLiteral("DBEDomicilio"), QStringLiteral("Domicilio"), QStringLiteral("DOMICILIO"));
    cab.edit(QStringLiteral("DBECPostal"), QStringLiteral("C. Postal"), QStringLiteral("CPOSTAL"));
    cab.edit(QStringLiteral("DBEPoblacion"), QStringLiteral("Población"), QStringLiteral("POBLACION"));
    cab.edit(QStringLiteral("DBEProvincia"), QStringLiteral("Provincia"), QStringLiteral("PROVINCIA"));
    cab.edit(QStringLiteral("DBETelefono"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONO"));
    cab.edit(QStringLiteral("DBEMovil"), QStringLiteral("Móvil"), QStringLiteral("MOVIL"));
    cab.edit(QStringLiteral("DBETelefono2"), QStringLiteral("Teléfono 2"), QStringLiteral("TELEFONO2"));
    cab.edit(QStringLiteral("DBEFax"), QStringLiteral("Fax"), QStringLiteral("FAX"));
    cab.edit(QStringLiteral("DBEEmail"), QStringLiteral("E-Mail"), QStringLiteral("EMAIL"));

    PageControl1 = new QTabWidget(Panel3);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1, 1);
    auto pagina = [this](QWidget *&p, const char *nombre, const char *titulo) {
        p = new QWidget(PageControl1);
        p->setObjectName(QString::fromLatin1(nombre));
        PageControl1->addTab(p, QString::fromUtf8(titulo));
    };
    pagina(TSBancarios, "TSBancarios", "Datos &Bancarios");
    pagina(TSFinancieros, "TSFinancieros", "Datos &Financieros");
    pagina(TSAdicionales, "TSAdicionales", "A&dicionales");

    TConstructorCampos ban(TSBancarios, TablaDatos);
    ban.edit(QStringLiteral("DBENombreBanco"), QStringLiteral("Banco"), QStringLiteral("NOMBREBANCO"));
    ban.edit(QStringLiteral("DBEDireccionBanco"), QStringLiteral("Dirección"), QStringLiteral("DIRECCIONBANCO"));
    ban.edit(QStringLiteral("DBEPoblacionBanco"), QStringLiteral("Población"), QStringLiteral("POBLACIONBANCO"));
    ban.edit(QStringLiteral("DBECPostalBanco"), QStringLiteral("C. Postal"), QStringLiteral("CPOSTALBANCO"));
    ban.edit(QStringLiteral("DBETelefonoBanco"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONOBANCO"));
    ban.edit(QStringLiteral("DBEFaxBanco"), QStringLiteral("Fax"), QStringLiteral("FAXBANCO"));
    ban.edit(QStringLiteral("DBEEntidad"), QStringLiteral("Entidad"), QStringLiteral("ENTIDAD"));
    ban.edit(QStringLiteral("DBEAgencia"), QStringLiteral("Agencia"), QStringLiteral("AGENCIA"));
    ban.edit(QStringLiteral("DBEDigitoControl"), QStringLiteral("D.C."), QStringLiteral("DIGITOCONTROL"))->setReadOnly(true);
    ban.edit(QStringLiteral("DBECuentaCorriente"), QStringLiteral("Cuenta"), QStringLiteral("CUENTACORRIENTE"));

    TConstructorCampos fin(TSFinancieros, TablaDatos);
    fin.lookup(QStringLiteral("DBLCBFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"),
               &m_dm.TFormaPago, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    DBCBUsaDiaPago = fin.check(QStringLiteral("DBCBUsaDiaPago"), QStringLiteral("Usar días de pago"), QStringLiteral("USADIAPAGO"));
    DBEDiaPago = fin.edit(QStringLiteral("DBEDiaPago"), QStringLiteral("1º Día pago"), QStringLiteral("DIAPAGO"));
    DBEDiaPago2 = fin.edit(QStringLiteral("DBEDiaPago2"), QStringLiteral("2º Día pago"), QStringLiteral("DIAPAGO2"));
    DBEMesNoPago = fin.edit(QStringLiteral("DBEMesNoPago"), QStringLiteral("Mes no pago"), QStringLiteral("MESNOPAGO"));
    fin.check(QStringLiteral("DBCBFacturaPorPedido"), QStringLiteral("Factura por Albarán"), QStringLiteral("FACTURAPORPEDIDO"));
    fin.edit(QStringLiteral("DBENCopiasFactura"), QStringLiteral("Copias Factura"), QStringLiteral("NCOPIASFACTURA"));
    fin.edit(QStringLiteral("DBEDescuento"), QStringLiteral("% Descuento"), QStringLiteral("DESCUENTO"));
    DBERetencion = fin.edit(QStringLiteral("DBERetencion"), QStringLiteral("% Retención"), QStringLiteral("RETENCION"));
    DBCBExentoImpuestos = fin.check(QStringLiteral("DBCBExentoImpuestos"), QStringLiteral("Exento impuestos"),
                                    QStringLiteral("EXENTOIMPUESTOS"));
    DBCBIvaProveedor = fin.check(QStringLiteral("DBCBIvaProveedor"), QStringLiteral("Iva en el proveedor"),
                                 QStringLiteral("IVAENPROVEEDOR"));
    DBLCBIva = fin.lookup(QStringLiteral("DBLCBIva"), QStringLiteral("IVA"), QStringLiteral("C_IVA"), &m_dm.TIva,
                          QStringLiteral("CODIGO"), QStringLiteral("IVA"));
    DBCBExentoRecargo = fin.check(QStringLiteral("DBCBExentoRecargo"), QStringLiteral("Exento Recargo"), QStringLiteral("EXENTORECARGO"));
    fin.check(QStringLiteral("DBCBRegimenGeneral"), QStringLiteral("Régimen General"), QStringLiteral("REGIMENGENERAL"));
    fin.lookup(QStringLiteral("DBLCBTipoIva"), QStringLiteral("Tipo IVA"), QStringLiteral("TIPOIVA"),
               ListaCodigos(this, {{0, QStringLiteral("Op. Internas")}, {1, QStringLiteral("Op. Intracomunitarias")}}),
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));

    TConstructorCampos adi(TSAdicionales, TablaDatos);
    adi.edit(QStringLiteral("DBECuentaContable"), QStringLiteral("Cuenta Contable"), QStringLiteral("CUENTACONTABLE"));
    adi.edit(QStringLiteral("DBEListado"), QStringLiteral("Listado"), QStringLiteral("C_LISTADO"));
    adi.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"));

    auto *listas = new QHBoxLayout;
    raiz->addLayout(listas);
    AcVerAlbaranes = new QPushButton(QStringLiteral("Ver Albaranes"), Panel3);
    AcVerAlbaranes->setObjectName(QStringLiteral("AcVerAlbaranes"));
    AcVerFacturas = new QPushButton(QStringLiteral("Ver Facturas Agricultor"), Panel3);
    AcVerFacturas->setObjectName(QStringLiteral("AcVerFacturas"));
    listas->addWidget(AcVerAlbaranes);
    listas->addWidget(AcVerFacturas);
    connect(AcVerAlbaranes, &QPushButton::clicked, this, [this] { runGuarded([this] { AcVerAlbaranesExecute(); }); });
    connect(AcVerFacturas, &QPushButton::clicked, this, [this] { runGuarded([this] { AcVerFacturasExecute(); }); });
    connect(DBCBExentoImpuestos, &QCheckBox::clicked, this, [this] { AplicarReglaImpuestos(); });
    connect(DBCBIvaProveedor, &QCheckBox::clicked, this, [this] { AplicarReglaImpuestos(); });
    connect(DBCBUsaDiaPago, &QCheckBox::clicked, this, [this] { AplicarReglaDiasPago(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        // The first control of the new tab takes the focus.
        if (QWidget *p = PageControl1->currentWidget(); p && p->isVisible())
            if (QWidget *w = p->nextInFocusChain(); w && p->isAncestorOf(w))
                w->setFocus();
    });

    FormCreate();
    DevolverCodigoCon(QStringLiteral("PRETRASACONTADORPROVEEDOR"));
    PageControl1->setCurrentWidget(TSBancarios);
    if (m_dm.TIva.active())
        m_dm.TIva.refresh();
    AplicarReglaImpuestos();
    if (EstadoOriginal == DataSetState::Insert)
        AsignarFormaPagoDefecto();
    AplicarReglaDiasPago();
    ActualizarListados();
}

void TFRCDatosProveedor::NuevoRegistro()
{
    TFRCustomDatos::NuevoRegistro();
    AsignarFormaPagoDefecto();
    ActualizarListados();
}

void TFRCDatosProveedor::AsignarFormaPagoDefecto()
{
    TServicioCliente::AsignarFormaPagoDefecto(*TablaDatos, m_dm.TFormaPago);
}

void TFRCDatosProveedor::AplicarReglaImpuestos()
{
    TReglasTercero::Impuestos(DBCBExentoImpuestos, DBCBIvaProveedor, DBERetencion, DBCBExentoRecargo, DBLCBIva);
}

void TFRCDatosProveedor::AplicarReglaDiasPago()
{
    TReglasTercero::DiasPago(DBCBUsaDiaPago, {DBEDiaPago, DBEDiaPago2, DBEMesNoPago});
}

void TFRCDatosProveedor::ActualizarListados()
{
    TReglasTercero::Listados(*TablaDatos, {AcVerAlbaranes, AcVerFacturas});
}

void TFRCDatosProveedor::AcVerAlbaranesExecute()
{
    TListadoTercero::Mostrar(QStringLiteral("Albaranes Sin Facturar del proveedor ") + TReglasTercero::Titulo(*TablaDatos),
                             TListadoTercero::AlbaranesProveedor(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}

void TFRCDatosProveedor::AcVerFacturasExecute()
{
    TListadoTercero::Mostrar(QStringLiteral("Facturas del proveedor ") + TReglasTercero::Titulo(*TablaDatos),
                             TListadoTercero::FacturasProveedor(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}
