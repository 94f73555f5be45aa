#include "documents/treasury/TFRDatosCobro.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/treasury/TFrSepa19.h"
#include "documents/treasury/TServicioRemesa.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>

TFRDatosCobro::TFRDatosCobro(QWidget *owner) : TFRDatosCobroPago(owner)
{
    setObjectName(QStringLiteral("TFRDatosCobro"));
    setWindowTitle(QStringLiteral("Datos del Cobro"));
    TablaDatos = TablaRegistro(owner, m_dm.TCobro);
    TablaRecibos = &m_dm.TRecibo;
    C_COBROPAGO = QStringLiteral("C_COBRO");
    FormRecibos = QStringLiteral("TFRDatosDocumentoCobro");
    for (DataSet *t : {static_cast<DataSet *>(&m_dm.TBanco), static_cast<DataSet *>(&m_dm.TDivisa), static_cast<DataSet *>(&m_dm.TSerie)})
        if (!t->active())
            t->open();
    // The banks' list is short and may have grown at another workstation since it was read.
    m_dm.TBanco.refresh();
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    TConstructorCampos c(m_cabecera, TablaDatos);
    c.fecha(QStringLiteral("DBEFechaEmision"), QStringLiteral("Fecha de Cobro"), QStringLiteral("FECHAEMISION"));
    c.lookup(QStringLiteral("DBLSerie"), QStringLiteral("Serie"), QStringLiteral("C_SERIE"), &m_dm.TSerie, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.lookup(QStringLiteral("DBLBanco"), QStringLiteral("Banco"), QStringLiteral("C_BANCO"), &m_dm.TBanco, QStringLiteral("CODIGO"),
             QStringLiteral("NOMBRE"));
    c.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &m_dm.TDivisa, QStringLiteral("CODIGO"),
             QStringLiteral("DESCRIPCION"));
    c.edit(QStringLiteral("DBEAnotaciones"), QStringLiteral("Anotaciones"), QStringLiteral("ANOTACIONES"));
    c.check(QStringLiteral("DBCBPagado"), QStringLiteral("Pagado"), QStringLiteral("COBRADO"));
    c.check(QStringLiteral("DBCBContabilizado"), QStringLiteral("Contabilizado"), QStringLiteral("CONTABILIZADO"));
    c.check(QStringLiteral("DBCBEmitido"), QStringLiteral("Emitido"), QStringLiteral("EMITIDO"));
    c.edit(QStringLiteral("DBEFechaSepa"), QStringLiteral("Fecha E. SEPA"), QStringLiteral("FECHAEMISIONSEPA"))->setReadOnly(true);
    c.edit(QStringLiteral("DBEIdFicheroSepa"), QStringLiteral("ID. Fichero SEPA"), QStringLiteral("IDFICHEROSEPA"))->setReadOnly(true);

    AcNorma19->setVisible(false);
    AcIgualarFechasVto = accion("AcIgualarFechasVto", QStringLiteral("Igualar\r\n&Fechas"), QString());
    Ac19Sepa = accion("Ac19Sepa", QStringLiteral("SEPA XML"), QString());
    AcCambiarConceptos = accion("AcCambiarConceptos", QStringLiteral("Conceptos"), QString());
    AcActualizarIBAN = accion("AcActualizarIBAN", QStringLiteral("Act. IBAN"), QString());
    AcVerificaSEPA = accion("AcVerificaSEPA", QStringLiteral("Ver. SEPA"), QString());
    AcClearSepa = accion("AcClearSepa", QStringLiteral("Limpiar"), QString());
    AcCopy = accion("AcCopy", QStringLiteral("Copiar"), QString());
    // The accounting file has no place of its own: it sits with the remittance's buttons.
    AcContabilizarGSE = accion("AcContabilizarGSE", QStringLiteral("GSE"), QString());
    DBGRecibos->addAction(AcIgualarFechasVto);
    AcTodosPagados->setText(QStringLiteral("Todos\r\n&Pagados"));

    auto con = [this](QAction *a, auto fn) {
        connect(a, &QAction::triggered, this, [this, fn] {
            runGuarded([this, fn] { fn(); });
            ActualizarAcciones();
        });
    };
    con(AcIgualarFechasVto, [this] { AcIgualarFechasVtoExecute(); });
    con(Ac19Sepa, [this] { Ac19SepaExecute(); });
    con(AcCambiarConceptos, [this] { AcCambiarConceptosExecute(); });
    con(AcActualizarIBAN, [this] { AcActualizarIBANExecute(); });
    con(AcVerificaSEPA, [this] { ValidarDocumentos(AcVerificaSEPA, 190); });
    con(AcClearSepa, [this] { AcClearSepaExecute(); });
    con(AcCopy, [this] { AcCopyExecute(); });
    con(AcContabilizarGSE, [this] { AcContabilizarGSEExecute(); });
    // "Norma &58" posts the remittance first and then says the old norm is gone.
    disconnect(AcNorma58, &QAction::triggered, nullptr, nullptr);
    con(AcNorma58, [this] {
        if (TablaDatos->isEditing())
            TablaDatos->post();
        AcNormaExecute();
    });
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRDatosCobro::CancelaCodigo(const QVariant &codigo)
{
    DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORCobro"), codigo);
}

QString TFRDatosCobro::TextoCancelar() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_CANCELAR_COBRO"));
}

QString TFRDatosCobro::TextoTodosPagados() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_TODOS_PAGADOS_COBRO"));
}

QString TFRDatosCobro::TextoQuitar() const
{
    return TraduceMensaje(QStringLiteral("MSG_REM_QUITAR_COBRO"));
}

void TFRDatosCobro::AcIgualarFechasVtoExecute()
{
    servicio().IgualarFechas(Codigo(), TablaDatos->fieldByName(QStringLiteral("FECHAEMISION"))->asDateTime());
    FiltrarDocumentos();
}

void TFRDatosCobro::AcAniadirExecute()
{
    if (Consultando)
        throw SilentAbort();
    RestaurarFiltro();
    TFRDatosCobroPago::AcAniadirExecute();
}

void TFRDatosCobro::Ac19SepaExecute()
{
    if (TablaDatos->isEditing())
        TablaDatos->post();
    if (TFrSepa19::Emitir(Codigo(), this) != QDialog::Accepted)
        return;
    TablaDatos->edit();
    TablaDatos->fieldByName(QStringLiteral("EMITIDO"))->setValue(1);
}

void TFRDatosCobro::AcClearSepaExecute()
{
    if (TablaDatos->isEditing())
        TablaDatos->post();
    TablaDatos->edit();
    TablaDatos->fieldByName(QStringLiteral("FECHAEMISIONSEPA"))->clear();
    TablaDatos->fieldByName(QStringLiteral("IDFICHEROSEPA"))->clear();
    TablaDatos->fieldByName(QStringLiteral("EMITIDO"))->setValue(0);
}

void TFRDatosCobro::AcCopyExecute()
{
    const TServicioRemesa::Totales t = servicio().LeerTotales(true, Codigo());
    // The plain text of the number as the user types it ("181,5"), without the display format.
    QApplication::clipboard()->setText(DisplayFormat::floatToStr(t.total));
}

void TFRDatosCobro::AcCambiarConceptosExecute()
{
    QString texto;
    if (!DialogService::pideTexto(QStringLiteral("Nuevo concepto"), QStringLiteral("Concepto:"), texto))
        throw SilentAbort();
    servicio().CambiarConceptos(Codigo(), texto.trimmed());
    FiltrarDocumentos();
}

void TFRDatosCobro::AcActualizarIBANExecute()
{
    servicio().ActualizarIBAN(Codigo());
    FiltrarDocumentos();
}

QString TFRDatosCobro::CarpetaContabilidad()
{
    Table &empresa = m_dm.TEmpresaEjercicio;
    if (!empresa.active())
        empresa.open();
    const QString c = empresa.fieldValue(QStringLiteral("DIRCONTABILIDAD")).toString().trimmed();
    if (!c.isEmpty())
        return c;
    return TConstantes::Global() ? TConstantes::Global()->DirDatosUsuario() : QDir::homePath();
}

void TFRDatosCobro::AcContabilizarGSEExecute()
{
    if (TablaDatos->isEditing())
        TablaDatos->post();
    servicio().ContabilizarGSE(Codigo(), CarpetaContabilidad());
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REM_CONTABILIZADA"), {QString::number(Codigo())});
}
