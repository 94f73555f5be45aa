#include "masters/parties/TFRCDatosCliente.h"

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

TFRCDatosCliente::TFRCDatosCliente(QWidget *owner, TDM *dm) : TFRCustomDatos(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRCDatosCliente"));
    setWindowTitle(QStringLiteral("Datos del Cliente"));
    TablaDatos = &m_dm.TCliente;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *raiz = qobject_cast<QVBoxLayout *>(Panel3->layout());

    m_cabecera = new QWidget(Panel3);
    m_cabecera->setObjectName(QStringLiteral("PCabecera"));
    raiz->addWidget(m_cabecera);
    TConstructorCampos cab(m_cabecera, TablaDatos);
    DBERazonSocial = cab.edit(QStringLiteral("DBERazonSocial"), QStringLiteral("Razón Social"), QStringLiteral("RAZONSOCIAL"));
    LRazonSocial = qobject_cast<QLabel *>(cab.layout()->labelForField(DBERazonSocial));
    cab.edit(QStringLiteral("DBETitular"), QStringLiteral("Titular"), QStringLiteral("TITULAR"));
    DBENIF = cab.edit(QStringLiteral("DBENIF"), QStringLiteral("NIF"), QStringLiteral("NIF"));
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
    DBEDigitoControl = ban.edit(QStringLiteral("DBEDigitoControl"), QStringLiteral("D.C."), QStringLiteral("DIGITOCONTROL"));
    DBEDigitoControl->setReadOnly(true);
    ban.edit(QStringLiteral("DBECuentaCorriente"), QStringLiteral("Cuenta"), QStringLiteral("CUENTACORRIENTE"));
    ban.edit(QStringLiteral("DBEIBAN"), QStringLiteral("IBAN"), QStringLiteral("IBAN"));
    ban.edit(QStringLiteral("DBEBIC"), QStringLiteral("BIC"), QStringLiteral("BIC"));
    ban.fecha(QStringLiteral("DBEFechaFirmaMandato"), QStringLiteral("Fecha firma mandato"), QStringLiteral("FECHAFIRMAMANDATO"));
    ban.check(QStringLiteral("DBCBModMandato"), QStringLiteral("Mandato modificado"), QStringLiteral("MOD_MANDATO"));
    // The SEPA sequence type must be set before the first remittance is built.
    ban.lookup(QStringLiteral("DBLCBTipoAdeudo"), QStringLiteral("Tipo Adeudo"), QStringLiteral("TIPOADEUDO"),
               ListaCodigos(this, {{0, QStringLiteral("Primero")}, {1, QStringLiteral("Recurrente")}}),
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    ban.edit(QStringLiteral("DBEIBANModificado"), QStringLiteral("IBAN Modificado"), QStringLiteral("IBANMODIFICADO"));

    TConstructorCampos fin(TSFinancieros, TablaDatos);
    fin.lookup(QStringLiteral("DBLCBFormaPago"), QStringLiteral("Forma de Pago"), QStringLiteral("C_FORMAPAGO"),
               &m_dm.TFormaPago, QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    DBCBUsaDiaPago = fin.check(QStringLiteral("DBCBUsaDiaPago"), QStringLiteral("Usar días de pago"), QStringLiteral("USADIAPAGO"));
    DBEDiaPago = fin.edit(QStringLiteral("DBEDiaPago"), QStringLiteral("1º Día pago"), QStringLiteral("DIAPAGO"));
    DBEDiaPago2 = fin.edit(QStringLiteral("DBEDiaPago2"), QStringLiteral("2º Día pago"), QStringLiteral("DIAPAGO2"));
    DBEMesNoPago = fin.edit(QStringLiteral("DBEMesNoPago"), QStringLiteral("Mes no pago"), QStringLiteral("MESNOPAGO"));
    fin.check(QStringLiteral("DBCBFacturaPorAlbaran"), QStringLiteral("Factura por Albarán"), QStringLiteral("FACTURAPORALBARAN"));
    fin.edit(QStringLiteral("DBENCopiasFactura"), QStringLiteral("Copias Factura"), QStringLiteral("NCOPIASFACTURA"));
    fin.edit(QStringLiteral("DBEDescuento"), QStringLiteral("% Descuento"), QStringLiteral("DESCUENTO"));
    DBERetencion = fin.edit(QStringLiteral("DBERetencion"), QStringLiteral("% Retención"), QStringLiteral("RETENCION"));
    DBCBExentoImpuestos = fin.check(QStringLiteral("DBCBExentoImpuestos"), QStringLiteral("Exento impuestos"),
                                    QStringLiteral("EXENTOIMPUESTOS"));
    DBCBIvaCliente = fin.check(QStringLiteral("DBCBIvaCliente"), QStringLiteral("IVA en el cliente"), QStringLiteral("IVAENCLIENTE"));
    DBLCBIva = fin.lookup(QStringLiteral("DBLCBIva"), QStringLiteral("IVA"), QStringLiteral("C_IVA"), &m_dm.TIva,
                          QStringLiteral("CODIGO"), QStringLiteral("IVA"));
    DBCBExentoRecargo = fin.check(QStringLiteral("DBCBExentoRecargo"), QStringLiteral("Exento Recargo"), QStringLiteral("EXENTORECARGO"));

    // The VAT operation type and regime must be set before the first invoice.
    fin.lookup(QStringLiteral("DBLCBTipoIva"), QStringLiteral("Tipo IVA"), QStringLiteral("TIPOIVA"),
               ListaCodigos(this, {{0, QStringLiteral("Op. Internas")}, {1, QStringLiteral("Op. Intracomunitarias")},
                                   {2, QStringLiteral("Exportaciones")}}),
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    fin.edit(QStringLiteral("DBERegimenIva"), QStringLiteral("Régimen IVA"), QStringLiteral("REGIMENIVA"));
    fin.edit(QStringLiteral("DBECausaNoSujeta"), QStringLiteral("Causa No Sujeta"), QStringLiteral("CAUSANOSUJETA"));

    TConstructorCampos adi(TSAdicionales, TablaDatos);
    adi.edit(QStringLiteral("DBEDireccionEntrada"), QStringLiteral("Dirección Entrada"), QStringLiteral("DIRECCIONENTRADA"));
    adi.edit(QStringLiteral("DBEHorarioEntrega"), QStringLiteral("Horario Entrega"), QStringLiteral("HORARIOENTREGA"));
    adi.fecha(QStringLiteral("DBEFechaNacimiento"), QStringLiteral("Fecha Nacimiento"), QStringLiteral("FECHANACIMIENTO"));
    adi.edit(QStringLiteral("DBEPrioridadServicio"), QStringLiteral("Prioridad"), QStringLiteral("PRIORIDADSERVICIO"));
    adi.edit(QStringLiteral("DBEListado"), QStringLiteral("Listado"), QStringLiteral("C_LISTADO"));
    adi.edit(QStringLiteral("DBENCodExterno"), QStringLiteral("Nº Cód. Externo"), QStringLiteral("NCODEXTERNO"));
    adi.edit(QStringLiteral("DBECuentaContable"), QStringLiteral("Cuenta Contable"), QStringLiteral("CUENTACONTABLE"));
    adi.edit(QStringLiteral("DBENProveedor"), QStringLiteral("Mi Nº de Proveedor"), QStringLiteral("NPROVEEDOR"));
    adi.edit(QStringLiteral("DBEPortes"), QStringLiteral("Portes"), QStringLiteral("PORTES"));
    adi.edit(QStringLiteral("DBEPais"), QStringLiteral("País"), QStringLiteral("PAIS"));
    adi.edit(QStringLiteral("DBEUsuarioEnlace"), QStringLiteral("Usuario Tienda"), QStringLiteral("USUARIOENLACE"));
    // The shop password is typed masked and never shown.
    DBEPasswordEnlace = adi.edit(QStringLiteral("DBEPasswordEnlace"), QStringLiteral("Contraseña Tienda"),
                                 QStringLiteral("PASSWORDENLACE"));
    DBEPasswordEnlace->setEchoMode(QLineEdit::Password);
    adi.check(QStringLiteral("DBCBBaja"), QStringLiteral("Baja"), QStringLiteral("BAJA"));
    adi.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"));

    auto *listas = new QHBoxLayout;
    raiz->addLayout(listas);
    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, void (TFRCDatosCliente::*fn)()) {
        b = new QPushButton(QString::fromUtf8(texto), Panel3);
        b->setObjectName(QString::fromLatin1(nombre));
        listas->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, fn] { runGuarded([&] { (this->*fn)(); }); });
    };
    boton(AcVerAlbaranes, "AcVerAlbaranes", "Ver Albaranes", &TFRCDatosCliente::AcVerAlbaranesExecute);
    boton(AcVerFacturas, "AcVerFacturas", "Ver Facturas", &TFRCDatosCliente::AcVerFacturasExecute);
    boton(AcVerDocumentos, "AcVerDocumentos", "Ver Documentos", &TFRCDatosCliente::AcVerDocumentosExecute);

    connect(DBCBExentoImpuestos, &QCheckBox::clicked, this, [this] { AplicarReglaImpuestos(); });
    connect(DBCBIvaCliente, &QCheckBox::clicked, this, [this] { AplicarReglaImpuestos(); });
    connect(DBCBUsaDiaPago, &QCheckBox::clicked, this, [this] { AplicarReglaDiasPago(); });

    FormCreate();
    DevolverCodigoCon(QStringLiteral("PRETRASACONTADORCLIENTE"));
    PageControl1->setCurrentWidget(TSBancarios);
    if (m_dm.TIva.active())
        m_dm.TIva.refresh();
    AplicarReglaImpuestos();
    if (EstadoOriginal == DataSetState::Insert)
        AsignarFormaPagoDefecto();
    AplicarReglaDiasPago();
    ActualizarListados();
}

void TFRCDatosCliente::NuevoRegistro()
{
    TFRCustomDatos::NuevoRegistro();
    AsignarFormaPagoDefecto();
    ActualizarListados();
}

void TFRCDatosCliente::AsignarFormaPagoDefecto()
{
    TServicioCliente::AsignarFormaPagoDefecto(*TablaDatos, m_dm.TFormaPago);
}

void TFRCDatosCliente::AplicarReglaImpuestos()
{
    TReglasTercero::Impuestos(DBCBExentoImpuestos, DBCBIvaCliente, DBERetencion, DBCBExentoRecargo, DBLCBIva);
}

void TFRCDatosCliente::AplicarReglaDiasPago()
{
    TReglasTercero::DiasPago(DBCBUsaDiaPago, {DBEDiaPago, DBEDiaPago2, DBEMesNoPago});
}

void TFRCDatosCliente::ActualizarListados()
{
    TReglasTercero::Listados(*TablaDatos, {AcVerAlbaranes, AcVerFacturas, AcVerDocumentos});
}

void TFRCDatosCliente::AcVerAlbaranesExecute()
{
    TListadoTercero::Mostrar(QStringLiteral("Albaranes Sin Facturar del cliente ") + TReglasTercero::Titulo(*TablaDatos),
                             TListadoTercero::AlbaranesCliente(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}

void TFRCDatosCliente::AcVerFacturasExecute()
{
    TListadoTercero::Mostrar(QStringLiteral("Facturas del cliente ") + TReglasTercero::Titulo(*TablaDatos),
                             TListadoTercero::FacturasCliente(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}

void TFRCDatosCliente::AcVerDocumentosExecute()
{
    TListadoTercero::Mostrar(QStringLiteral("Documentos de cobro del cliente ") + TReglasTercero::Titulo(*TablaDatos),
                             TListadoTercero::DocumentosCliente(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}
