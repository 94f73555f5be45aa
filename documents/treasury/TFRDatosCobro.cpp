/*
 * Builds the collection side of the remittance record form on top of the shared form. It adds two
 * read-only SEPA header fields and the collection's extra actions, and wires each action through
 * the base's `conecta`, so every handler runs guarded and is followed by a refresh of the action
 * states. Most handlers post any pending header edit first. They then hand the remittance code to
 * the remittance service or the SEPA window, and reread the document list so the grid shows what
 * was written. `FormCreate` and the dictionary pass come last, once every field and action exists.
 */
#include "documents/treasury/TFRDatosCobro.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/treasury/TFrSepa19.h"
#include "documents/treasury/TServicioRemesa.h"
#include "masters/common/TConstructorCampos.h"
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

TFRDatosCobro::TFRDatosCobro(QWidget *owner) : TFRDatosCobroPago(LadoRemesa::Cobro(), owner)
{
    // The form itself only ever clears these two fields (`AcClearSepaExecute`), so they are shown
    // but not typed into.
    TConstructorCampos c(m_cabecera, TablaDatos);
    c.edit(QStringLiteral("DBEFechaSepa"), QStringLiteral("Fecha E. SEPA"), QStringLiteral("FECHAEMISIONSEPA"))->setReadOnly(true);
    c.edit(QStringLiteral("DBEIdFicheroSepa"), QStringLiteral("ID. Fichero SEPA"), QStringLiteral("IDFICHEROSEPA"))->setReadOnly(true);

    // Hiding the action also hides its toolbar button, because the base ties each button's
    // visibility to its action's `changed` signal.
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
    // The grid shows its actions as a context menu, so this puts "Igualar Fechas" on the
    // right-click menu as well as on the button row.
    DBGRecibos->addAction(AcIgualarFechasVto);
    AcTodosPagados->setText(QStringLiteral("Todos\r\n&Pagados"));

    conecta(AcIgualarFechasVto, [this] { AcIgualarFechasVtoExecute(); });
    conecta(Ac19Sepa, [this] { Ac19SepaExecute(); });
    conecta(AcCambiarConceptos, [this] { AcCambiarConceptosExecute(); });
    conecta(AcActualizarIBAN, [this] { AcActualizarIBANExecute(); });
    // Because this action is not `AcVerificar`, the findings dialog offers "Continuar"; 190 is the
    // norm code handed to the service's validation.
    conecta(AcVerificaSEPA, [this] { ValidarDocumentos(AcVerificaSEPA, 190); });
    conecta(AcClearSepa, [this] { AcClearSepaExecute(); });
    conecta(AcCopy, [this] { AcCopyExecute(); });
    conecta(AcContabilizarGSE, [this] { AcContabilizarGSEExecute(); });
    // "Norma &58" posts the remittance first and then says the old norm is gone.
    disconnect(AcNorma58, &QAction::triggered, nullptr, nullptr);
    conecta(AcNorma58, [this] {
        GrabarPendiente();
        AcNormaExecute();
    });
    // This must run last: it fills the grid and totals and enables the actions, all of which need
    // the widgets made above.
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRDatosCobro::AcIgualarFechasVtoExecute()
{
    // Every receipt of the remittance gets the header's issue date; the grid is reread because the
    // service writes outside the query.
    servicio().IgualarFechas(Codigo(), TablaDatos->fieldByName(QStringLiteral("FECHAEMISION"))->asDateTime());
    FiltrarDocumentos();
}

void TFRDatosCobro::Ac19SepaExecute()
{
    // The emitter works from the saved header row. Only an accepted emission marks the remittance
    // as issued, and the row is left in edit for the form's own save.
    GrabarPendiente();
    if (TFrSepa19::Emitir(Codigo(), this) != QDialog::Accepted)
        return;
    TablaDatos->edit();
    TablaDatos->fieldByName(QStringLiteral("EMITIDO"))->setValue(1);
}

void TFRDatosCobro::AcClearSepaExecute()
{
    // Posting first means the edit below starts from the stored row rather than from half-typed
    // values.
    GrabarPendiente();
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
    // A cancelled prompt stops the action through `SilentAbort` instead of applying an empty
    // concept; an accepted text is trimmed but may still be empty.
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
    // The company table is opened on demand. A blank folder falls back to the user's data folder,
    // or to the home folder when no global constants exist.
    if (!empresa.active())
        empresa.open();
    const QString c = empresa.fieldValue(QStringLiteral("DIRCONTABILIDAD")).toString().trimmed();
    if (!c.isEmpty())
        return c;
    return TConstantes::Global() ? TConstantes::Global()->DirDatosUsuario() : QDir::homePath();
}

void TFRDatosCobro::AcContabilizarGSEExecute()
{
    // The service reads the posted header; the notice then names the remittance code.
    GrabarPendiente();
    servicio().ContabilizarGSE(Codigo(), CarpetaContabilidad());
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REM_CONTABILIZADA"), {QString::number(Codigo())});
}
