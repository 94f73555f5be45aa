#include "masters/parties/TFRCDatosClienteAZ.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/parties/TPanelGemelo.h"
#include "masters/parties/TServicioCliente.h"
#include "masters/parties/TServicioIBAN.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFRCDatosClienteAZ::TFRCDatosClienteAZ(QWidget *owner, TDM *dm) : TFRCDatosCliente(owner, dm)
{
    setObjectName(QStringLiteral("TFRCDatosClienteAZ"));
    RefCircular = owner && owner->inherits("TFRCDatosProveedorQVA");
    ElegirAgente = [](QWidget *o) { return GestionAgentes(o, true); };

    TConstructorCampos cab(m_cabecera, TablaDatos);
    sbverificacif = cab.boton(QStringLiteral("sbverificacif"), QStringLiteral("..."));
    sbverificacif->setToolTip(QStringLiteral("Verificar NIF"));
    BEMailDocumentos = cab.boton(QStringLiteral("BEMailDocumentos"), QStringLiteral("E-MAIL"));
    DBCBEsProveedor = cab.check(QStringLiteral("DBCBEsProveedor"), QStringLiteral("Es &Proveedor"), QStringLiteral("ESPROVEEDOR"));

    TConstructorCampos ban(TSBancarios, TablaDatos);
    AcIBAN = ban.boton(QStringLiteral("AcIBAN"), QStringLiteral("IBAN"));
    AcCambiarDatosBanco = ban.boton(QStringLiteral("AcCambiarDatosBanco"), QStringLiteral("Cambiar Rec. Ptes."));

    TConstructorCampos fin(TSFinancieros, TablaDatos);
    m_tarifas = new MemDataSet(this);
    m_tarifas->addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    m_tarifas->addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 40);
    m_tarifas->createDataSet();
    for (int i = 1; i <= 4; ++i) {
        QString nombre = QStringLiteral("Tarifa %1").arg(i);
        if (i <= m_dm.Starifas.size() && !m_dm.Starifas.at(i - 1).isEmpty())
            nombre = m_dm.Starifas.at(i - 1);
        m_tarifas->appendRecord({i, nombre});
    }
    fin.lookup(QStringLiteral("DBLCBTarifa"), QStringLiteral("Tarifa"), QStringLiteral("NTARIFA"), m_tarifas,
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    BitBtn2 = fin.boton(QStringLiteral("BitBtn2"), QStringLiteral("?"));
    AcDTo = fin.boton(QStringLiteral("AcDTo"), QStringLiteral("Dto. por artículo"));

    TConstructorCampos adi(TSAdicionales, TablaDatos);
    DBEAgente = adi.edit(QStringLiteral("DBEAgente"), QStringLiteral("Agente"), QStringLiteral("C_AGENTE"));
    DBEAgente->installEventFilter(this);
    BBrowseAgentes = adi.boton(QStringLiteral("BBrowseAgentes"), QStringLiteral("..."));
    adi.lookup(QStringLiteral("DBLCBZona"), QStringLiteral("Zona"), QStringLiteral("C_ZONA"), &m_dm.TZona,
               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));

    auto pagina = [this](QWidget *&p, const char *nombre, const char *titulo) {
        p = new QWidget(PageControl1);
        p->setObjectName(QString::fromLatin1(nombre));
        PageControl1->addTab(p, QString::fromUtf8(titulo));
    };
    pagina(TSRiesgo, "TSRiesgo", "Riesgo");
    pagina(TSProveedor, "TSProveedor", "P&roveedor");
    pagina(TSAgentes, "TSAgentes", "Agentes");

    TConstructorCampos rie(TSRiesgo, TablaDatos);
    DBCBCreditoCaucion = rie.check(QStringLiteral("DBCBCreditoCaucion"), QStringLiteral("Cliente de Credito y Caución"),
                                   QStringLiteral("CREDITOYCAUCION"));
    DBERiesgo = rie.edit(QStringLiteral("DBERiesgo"), QStringLiteral("Riesgo"), QStringLiteral("RIESGO"));
    rie.fecha(QStringLiteral("DBEFechaAltaCredito"), QStringLiteral("Fecha Alta"), QStringLiteral("FECHAALTACREDITO"));
    rie.fecha(QStringLiteral("DBEFechaModificacionCredito"), QStringLiteral("Fecha Modificación"),
              QStringLiteral("FECHAMODIFICACIONCREDITO"));
    rie.edit(QStringLiteral("DBERiesgoCYC"), QStringLiteral("Riesgo C.y C."), QStringLiteral("RIESGOCYC"))->setReadOnly(true);
    DBGRiesgo = new DBGrid(TSRiesgo);
    DBGRiesgo->setObjectName(QStringLiteral("DBGRiesgo"));
    rie.layout()->addRow(DBGRiesgo);

    auto *lp = new QVBoxLayout(TSProveedor);
    PanelGemelo = new TPanelGemelo(LadoGemelo::Cliente, m_dm.TCliente, m_dm.TProveedores, this);
    lp->addWidget(PanelGemelo);

    TConstructorCampos age(TSAgentes, &m_dm.TAgenteCliente);
    DBGAgentes = new DBGrid(TSAgentes);
    DBGAgentes->setObjectName(QStringLiteral("DBGAgentes"));
    DBGAgentes->setReadOnly(true);
    age.layout()->addRow(DBGAgentes);
    AcAnadeAgente = age.boton(QStringLiteral("AcAnadeAgente"), QStringLiteral("+"));
    AcQuitaAgente = age.boton(QStringLiteral("AcQuitaAgente"), QStringLiteral("-"));

    auto conecta = [this](QPushButton *b, void (TFRCDatosClienteAZ::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] {
            runGuarded([&] { (this->*fn)(); });
            ActualizarEstado();
        });
    };
    conecta(AcIBAN, &TFRCDatosClienteAZ::AcIBANExecute);
    conecta(AcCambiarDatosBanco, &TFRCDatosClienteAZ::AcCambiarDatosBancoExecute);
    conecta(sbverificacif, &TFRCDatosClienteAZ::sbverificacifClick);
    conecta(BEMailDocumentos, &TFRCDatosClienteAZ::EMailDocumentosClick);
    conecta(BBrowseAgentes, &TFRCDatosClienteAZ::BBrowseAgentesClick);
    conecta(BitBtn2, &TFRCDatosClienteAZ::BitBtn2Click);
    conecta(AcDTo, &TFRCDatosClienteAZ::AcDToExecute);
    conecta(AcAnadeAgente, &TFRCDatosClienteAZ::AcAnadeAgenteExecute);
    conecta(AcQuitaAgente, &TFRCDatosClienteAZ::AcQuitaAgenteExecute);
    for (QPushButton *b : {PanelGemelo->AcNuevo, PanelGemelo->AcModificar, PanelGemelo->AcVer, PanelGemelo->AcBorrar})
        connect(b, &QPushButton::clicked, this, [this] { ActualizarEstado(); });
    connect(DBCBEsProveedor, &QCheckBox::clicked, this, [this] {
        runGuarded([this] { EsProveedorClick(); });
        ActualizarEstado();
    });
    connect(DBCBCreditoCaucion, &QCheckBox::clicked, this, [this] { AplicarReglaRiesgo(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ActualizarEstado(); });
    connect(TablaDatos, &DataSet::recordChanged, this, [this] { ActualizarEstado(); });

    // Copy to the twin in the transaction of the customer's post, so both rows change together.
    BeforeAceptarCambios = [this] {
        if (RefCircular || TablaDatos->fieldValue(QStringLiteral("ESPROVEEDOR")).toInt() != 1)
            return;
        PanelGemelo->Servicio().CopiarAlGemelo(LadoGemelo::Cliente);
    };

    if (!m_dm.TRiesgo.active())
        m_dm.TRiesgo.open();
    DBGRiesgo->setDataSet(&m_dm.TRiesgo);
    if (!m_dm.TAgenteCliente.active())
        m_dm.TAgenteCliente.open();
    DBGAgentes->setDataSet(&m_dm.TAgenteCliente);
    if (RefCircular)
        DBCBEsProveedor->setEnabled(false);
    if (Consultando)
        PonerSoloLectura(true);   // the controls added here too
    AplicarReglaImpuestos();
    AplicarReglaDiasPago();
    AplicarReglaRiesgo();
    ActualizarEstado();
}

TFRCDatosClienteAZ::~TFRCDatosClienteAZ() = default;

void TFRCDatosClienteAZ::ActualizarEstado()
{
    const bool esProveedor = TablaDatos->fieldValue(QStringLiteral("ESPROVEEDOR")).toInt() == 1;
    const bool enlazado = !TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).isNull();
    PageControl1->setTabVisible(PageControl1->indexOf(TSProveedor), esProveedor);
    PanelGemelo->ActualizarAcciones(PageControl1->currentWidget() == TSProveedor
                                    && TablaDatos->state() != DataSetState::Browse && !RefCircular);
    BBTOk->setEnabled(!(esProveedor && !enlazado));
    ActualizarListados();
}

void TFRCDatosClienteAZ::AplicarReglaRiesgo()
{
    const bool cyc = DBCBCreditoCaucion->isChecked();
    DBERiesgo->setEnabled(cyc);
    DBGRiesgo->setEnabled(cyc);
}

void TFRCDatosClienteAZ::EsProveedorClick()
{
    const bool marcado = TablaDatos->fieldValue(QStringLiteral("ESPROVEEDOR")).toInt() == 1;
    if (marcado) {
        PageControl1->setTabVisible(PageControl1->indexOf(TSProveedor), true);
        PageControl1->setCurrentWidget(TSProveedor);
        return;
    }
    if (TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).isNull())
        return;
    const int r = DialogService::instance().messageBox(
        TIdioma::instancia().traduce(QStringLiteral("Atención")),
        TIdioma::instancia().BuscarDiccionarioMSG(QStringLiteral("MSG_DESMARCA_PROVEEDOR")),
        MsgBox::OkCancel | MsgBox::IconWarning);
    if (r != MsgBox::IdOk) {
        TablaDatos->setFieldValue(QStringLiteral("ESPROVEEDOR"), 1);
        return;
    }
    PanelGemelo->Servicio().Desvincular(LadoGemelo::Cliente);
}

void TFRCDatosClienteAZ::AcIBANExecute()
{
    TServicioIBAN::Proponer(*TablaDatos, m_dm.TBIC, TablaDatos->fieldValue(QStringLiteral("PAIS")).toString());
}

void TFRCDatosClienteAZ::AcCambiarDatosBancoExecute()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_APLICA_BANCO")))
        return;
    TServicioCliente::AplicarBancoRecibos(*TablaDatos);
}

void TFRCDatosClienteAZ::sbverificacifClick()
{
    TServicioCliente::ComprobarNIF(*TablaDatos);
}

void TFRCDatosClienteAZ::EMailDocumentosClick()
{
    QString correo = TablaDatos->fieldValue(QStringLiteral("E_MAIL_DOCUMENTOS")).toString();
    if (!DialogService::pideTexto(QStringLiteral("Introduce el correo electrónico"), QStringLiteral("E-MAIL"),
                                             correo))
        return;
    TServicioCliente::GuardarEmailDocumentos(*TablaDatos, correo);
}

bool TFRCDatosClienteAZ::eventFilter(QObject *o, QEvent *e)
{
    // Ctrl+Enter in the agent field opens the agents list, as its "..." button does.
    if (o == DBEAgente && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            runGuarded([this] { BBrowseAgentesClick(); });
            return true;
        }
    }
    return TFRCDatosCliente::eventFilter(o, e);
}

void TFRCDatosClienteAZ::BBrowseAgentesClick()
{
    if (TablaDatos->state() == DataSetState::Browse)
        throw SilentAbort();
    const QVariant agente = ElegirAgente(this);
    if (agente.isNull())
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->setFieldValue(QStringLiteral("C_AGENTE"), agente);
}

void TFRCDatosClienteAZ::BitBtn2Click()
{
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRTarifas"), this);
    w->setProperty("tarifa", TablaDatos->fieldValue(QStringLiteral("NTARIFA")));
    DialogService::instance().execDialog(*w);
}

void TFRCDatosClienteAZ::AcDToExecute()
{
    if (TablaDatos->state() == DataSetState::Insert) {
        TablaDatos->post();
        // The prices hang on the posted customer: the form now accepts or cancels it as a whole.
        BBTCancelar->setEnabled(false);
    }
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRArticuloCliente"), this);
    DialogService::instance().execDialog(*w);
}

void TFRCDatosClienteAZ::AcAnadeAgenteExecute()
{
    const QVariant agente = ElegirAgente(this);
    if (agente.isNull())
        return;
    if (TablaDatos->state() == DataSetState::Insert)
        TablaDatos->post();
    TServicioCliente::AnadirAgente(m_dm.TAgenteCliente, agente, TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}

void TFRCDatosClienteAZ::AcQuitaAgenteExecute()
{
    if (m_dm.TAgenteCliente.isEmpty())
        return;
    m_dm.TAgenteCliente.deleteRecord();
}
