/*
 * Exports one kind of document per run, or the point-of-sale tickets of one desk, to four files.
 * fechas.txt gets the run's header line, apuntes.txt the journal entries with "," as decimal
 * separator, and plan.txt and auxiliar.txt one line each per sub-account row. The constructor adds
 * a ticket checkbox and a desk code to the first page, and a "Configuración TPV" page before the
 * last one. elegido keeps the five document checkboxes exclusive, PaginaVisible shows the sales
 * and ticket pages when tickets are chosen, and parametros gives both queries that
 * AbrirExportacion opens the desk and the ticket sub-accounts.
 */
#include "documents/accounting/TFRExportarContaproRec.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

TFRExportarContaproRec::TFRExportarContaproRec(QWidget *owner) : TFRExportarMasterRec(owner)
{
    setObjectName(QStringLiteral("TFRExportarContaproRec"));
    setWindowTitle(QStringLiteral("Exportar a Contapro"));
    // Page 1: the tickets of a desk
    auto *g = qobject_cast<QGridLayout *>(Notebook->widget(0)->layout()->itemAt(1)->layout());
    CBTPV = new QCheckBox(QStringLiteral("Tickets TPV caja (negativo):"));
    CBTPV->setObjectName(QStringLiteral("CBTPV"));
    ECaja = new TFnpNumericEdit;
    ECaja->setDecimals(0);
    ECaja->setMinValue(-999999);
    ECaja->setMaxValue(999999);
    // The desk starts at -1, a negative code meaning every desk. ECaja stays disabled until
    // tickets are ticked.
    ECaja->setValue(-1);
    ECaja->setObjectName(QStringLiteral("ECaja"));
    g->addWidget(CBTPV, 5, 0);
    g->addWidget(ECaja, 5, 1);
    // Each connection passes its own checkbox, so elegido can tell the box that changed from the
    // others.
    for (QCheckBox *c : {CBVentas, CBCompras, CBBancos, CBPagos, CBTPV})
        connect(c, &QCheckBox::toggled, this, [this, c](bool m) { elegido(c, m); });

    // "Configuración TPV", before the last page
    QGridLayout *r = nullptr;
    // The base constructor has already set PUltima, so NuevaPagina inserts this page just before
    // "Datos de Contabilidad" instead of appending it.
    PTPV = NuevaPagina(QStringLiteral("Configuración TPV"), &r);
    // One row per account root: its caption, the base of its widget names, the three edits to
    // create and their default roots. Caja has a default only for level 3.
    const struct {
        const char *titulo, *base;
        QLineEdit **e[3];
        const char *defecto[3];
    } filas[] = {{"Ventas", "VentasTPV", {&EVentasTPV3, &EVentasTPV4, &EVentasTPV5}, {"700", "00", "0001"}},
                 {"Clientes", "ClientesTPV", {&EClientesTPV3, &EClientesTPV4, &EClientesTPV5}, {"430", "00", "0000"}},
                 {"Caja", "CajaTPV", {&ECajaTPV3, &ECajaTPV4, &ECajaTPV5}, {"570", "", ""}}};
    int f = 0;
    for (const auto &fila : filas) {
        auto *l = new QLabel(QString::fromUtf8(fila.titulo));
        // The label is named "L" plus the base, for example LVentasTPV. FilasRaices gives TextoDe
        // this name to find the row's caption for error messages.
        l->setObjectName(QStringLiteral("L") + QString::fromLatin1(fila.base));
        r->addWidget(l, f, 0);
        for (int i = 0; i < 3; ++i) {
            *fila.e[i] = new QLineEdit(QString::fromLatin1(fila.defecto[i]));
            (*fila.e[i])->setObjectName(QStringLiteral("E%1%2").arg(QString::fromLatin1(fila.base)).arg(i + 3));
            r->addWidget(*fila.e[i], f, i + 1);
        }
        ++f;
    }
    // The stretch below the three rows keeps them at the top of the page.
    r->setRowStretch(f, 1);
}

TFRExportarContaproRec::~TFRExportarContaproRec() = default;

void TFRExportarContaproRec::showEvent(QShowEvent *e)
{
    TFRExportarMasterRec::showEvent(e);
    // Runs after the base showEvent, which loads the stored desk on the first show. The desk edit
    // then follows the checkbox every time the window appears.
    ECaja->setEnabled(CBTPV->isChecked());
}

// One kind of document per run: ticking one unticks and disables the others; unticking it
// brings them all back, so another kind can be chosen without leaving the wizard.
void TFRExportarContaproRec::elegido(QCheckBox *caja, bool marcado)
{
    for (QCheckBox *c : {CBVentas, CBCompras, CBBancos, CBPagos, CBTPV})
        if (c != caja) {
            // The blocker keeps setChecked(false) from running elegido again for that box. Without
            // it, that call would enable the other boxes again, undoing the choice just made.
            const QSignalBlocker b(c);
            if (marcado)
                c->setChecked(false);
            c->setEnabled(!marcado);
        }
    // ECaja is enabled only while tickets are the ticked kind. Ticking or unticking any other box
    // disables it.
    ECaja->setEnabled(marcado && caja == CBTPV);
}

int TFRExportarContaproRec::PaginaTPV() const
{
    return Notebook->indexOf(PTPV);
}

bool TFRExportarContaproRec::PaginaVisible(int pagina) const
{
    // The tickets' VAT goes to the sales page's VAT account; the ticket page serves tickets only.
    if (pagina == PaginaVentas())
        return TFRExportarMasterRec::PaginaVisible(pagina) || CBTPV->isChecked();
    // The ticket page shows only with tickets ticked. Otherwise PaginasAvanzar skips it and
    // Terminar does not check its roots.
    if (pagina == PaginaTPV())
        return CBTPV->isChecked();
    return TFRExportarMasterRec::PaginaVisible(pagina);
}

QList<TFRExportarMasterRec::FilaRaices> TFRExportarContaproRec::FilasRaices(int pagina) const
{
    // The three ticket rows all require level 3, and their usual roots serve as examples in the
    // error messages. Their levels go through the same checks as the base pages' rows.
    if (pagina == PaginaTPV())
        return {{"LVentasTPV", {EVentasTPV3, EVentasTPV4, EVentasTPV5}, true, "700"},
                {"LClientesTPV", {EClientesTPV3, EClientesTPV4, EClientesTPV5}, true, "430"},
                {"LCajaTPV", {ECajaTPV3, ECajaTPV4, ECajaTPV5}, true, "570"}};
    return TFRExportarMasterRec::FilasRaices(pagina);
}

void TFRExportarContaproRec::CargarAjustes()
{
    TFRExportarMasterRec::CargarAjustes();
    // The base settings are loaded first. Without a workstation configuration the desk keeps its
    // starting -1.
    const TLocalConfig *c = TLocalConfig::Global();
    if (!c)
        return;
    // The desk as the last run of this workstation left it; the ticket roots start as the page
    // proposes them at every run (typed ones serve that run only).
    const QString grupo = GrupoAjustes();
    bool ok = false;
    // A stored value that is not a whole number is ignored. An empty or missing value does not
    // parse, so the desk stays as it was.
    const int caja = c->LeerRegistro(ClaveAjuste("Caja"), QString(), grupo).trimmed().toInt(&ok);
    if (ok)
        ECaja->setValue(caja);
}

void TFRExportarContaproRec::GuardarAjustesPropios(const TLocalConfig &c, const QString &grupo)
{
    // The desk is kept only after runs that exported tickets, so a sales run leaves the last
    // stored desk in place.
    if (!CBTPV->isChecked())
        return;
    c.EscribirRegistro(ClaveAjuste("Caja"), ECaja->text().trimmed(), grupo);
}

bool TFRExportarContaproRec::DocumentosElegidos()
{
    // Tickets alone count as a choice. Otherwise the base class decides, and it throws when none
    // of its four kinds is ticked.
    if (CBTPV->isChecked())
        return true;
    return TFRExportarMasterRec::DocumentosElegidos();
}

QMap<QString, QVariant> TFRExportarContaproRec::parametros() const
{
    // Both queries receive this one map. AbrirConsulta passes each query only the parameters its
    // SQL names, matched without regard to case.
    QMap<QString, QVariant> p = ParametrosComunes();
    p[QStringLiteral("subRetencionVentas")] = SubcuentaRetencion(true);
    p[QStringLiteral("subRetencionCompras")] = SubcuentaRetencion(false);
    // Without tickets, the flags and the desk are 0 and the three ticket sub-accounts stay out of
    // the map.
    p[QStringLiteral("par_tpv")] = 0;
    p[QStringLiteral("par_caja")] = 0;
    p[QStringLiteral("tpv")] = 0;
    if (CBTPV->isChecked()) {
        // A desk code that is no number would export tickets without their sub-accounts.
        bool ok = false;
        // The edit's text is parsed, not its value. "-1" parses and asks for every desk.
        const int caja = ECaja->text().trimmed().toInt(&ok);
        if (!ok)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_CAJA_NUMERO")));
        p[QStringLiteral("par_tpv")] = 1;
        p[QStringLiteral("tpv")] = 1;
        p[QStringLiteral("par_caja")] = caja;
        // Each ticket sub-account is built from the page's three roots. A root that needs more
        // digits than its level has throws and names the row: with 3 digits for level 3, "7000"
        // throws, while "0700" is taken as 700.
        p[QStringLiteral("subVentasTpv")] = CreaSubcuenta(EVentasTPV3->text(), EVentasTPV4->text(), EVentasTPV5->text(), QStringLiteral("Ventas"));
        p[QStringLiteral("subClienteTPV")] = CreaSubcuenta(EClientesTPV3->text(), EClientesTPV4->text(), EClientesTPV5->text(), QStringLiteral("Clientes"));
        p[QStringLiteral("subCajaTPV")] = CreaSubcuenta(ECajaTPV3->text(), ECajaTPV4->text(), ECajaTPV5->text(), QStringLiteral("Caja"));
    }
    return p;
}

void TFRExportarContaproRec::AbrirExportacion()
{
    // The parameters are built before any writer exists, so an invalid desk or root stops the run
    // without creating a temporary file.
    const QMap<QString, QVariant> p = parametros();
    fechas = &NuevoFichero(QStringLiteral("fechas.txt"), QStringLiteral("."));
    // Only apuntes.txt writes "," as its decimal separator; the other three files use ".".
    apuntes = &NuevoFichero(QStringLiteral("apuntes.txt"), QStringLiteral(","));
    plan = &NuevoFichero(QStringLiteral("plan.txt"), QStringLiteral("."));
    auxiliar = &NuevoFichero(QStringLiteral("auxiliar.txt"), QStringLiteral("."));
    // Both queries run in the snapshot that AbrirConsulta starts on its first call, so the entries
    // and the sub-accounts read the same data.
    m_diario = AbrirConsulta(QStringLiteral(
        "SELECT * FROM PEXPORTACONTAPRO (:ventas,:compras,:bancos,:pagos,:par_tpv,:par_caja,:serieVentas,:serieCompras,"
        ":serieBancos,:fechaIni,:fechaFin,:diario,:subVentas,:subClientes,:subIvaRepercutido,:subRecargoRepercutido,"
        ":subRetencionVentas,:subCompras,:subProveedores,:subIvaSoportado,:subRecargoSoportado,:subRetencionCompras,"
        ":divisa,:subVentasTpv,:subClienteTPV,:subCajaTPV)"), p);
    m_auxiliar = AbrirConsulta(QStringLiteral(
        "SELECT * FROM PAUXILIARCONTAPRO (:ventas,:compras,:bancos,:pagos,:tpv,:serieVentas,:serieCompras,"
        ":serieBancos,:fechaIni,:fechaFin,:diario,:subVentas,:subClientes,:subIvaRepercutido,:subRecargoRepercutido,"
        ":subRetencionVentas,:subCompras,:subProveedores,:subIvaSoportado,:subRecargoSoportado,:subRetencionCompras,"
        ":divisa,:subVentasTpv,:subClienteTPV,:subCajaTPV)"), p);
}

void TFRExportarContaproRec::ExportarDatos()
{
    const TDatosEmpresa &e = TDM::Global()->DatosEmpresa;
    // The header line is written first and never passed to AvanceExportacion. A run whose queries
    // return no rows therefore still counts as empty, and no file is published.
    fechas->WriteBuffer(TLineasContables::Fechas(EEmpresa->text().trimmed(), QDate::currentDate(), DEDesde->date(),
                                                 DEHasta->date(), e.DigitosN4, e.DigitosN5, CBCompras->isChecked(),
                                                 CBVentas->isChecked(), CBBancos->isChecked(), CBPagos->isChecked(),
                                                 CBTPV->isChecked(), CBDivisa->currentText()));
    Row r;
    int fila = 0, escritas = 0;
    while (m_diario->fetch(r)) {
        TFilaDiario f;
        f.asiento = r[0].toInt();
        f.fecha = r[1].toDate();
        f.cuenta = r[2].toString().trimmed();
        // Only the columns the apuntes line needs are read; column 11 is the journal code.
        f.dh = r[4].toString();
        f.importe = r[5].toDouble();
        f.concepto = r[6].toString();
        f.diario = r[11].toString();
        f.documento = TLineasContables::NombreDocumento(r.value(14).toString());
        apuntes->WriteBuffer(TLineasContables::Apunte(*apuntes, f, ++fila));
        AvanceExportacion(++escritas);
    }
    fila = 0;
    while (m_auxiliar->fetch(r)) {
        const QString cuenta = r[0].toString().trimmed();
        const TFilaSubcuenta s{cuenta, r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString(),
                               r[5].toString(), r[6].toString(), r[7].toString(), r[8].toString(),
                               TLineasContables::NombreDocumento(QStringLiteral("SC:") + cuenta)};
        // plan.txt and auxiliar.txt each get a line per sub-account row under the same number, so
        // their lines match one to one.
        ++fila;
        plan->WriteBuffer(TLineasContables::Plan(*plan, s, fila));
        auxiliar->WriteBuffer(TLineasContables::Auxiliar(*auxiliar, s, fila));
        AvanceExportacion(++escritas);
    }
}

void TFRExportarContaproRec::CerrarExportacion()
{
    // The statements are released before the base class rolls back their snapshot. The four
    // writers are only forgotten, because the base class owns them.
    m_diario.reset();
    m_auxiliar.reset();
    fechas = apuntes = plan = auxiliar = nullptr;
}
