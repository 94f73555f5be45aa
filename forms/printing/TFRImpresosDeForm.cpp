#include "forms/printing/TFRImpresosDeForm.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilDatos.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "forms/printing/TCatalogoImpresos.h"
#include "forms/printing/TFRParametrosListado.h"
#include "forms/printing/TFrDatosImpreso.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "forms/printing/TServicioCorreoImpresos.h"
#include "forms/mail/TFirmaPDF.h"
#include "core/TLocalConfig.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ScreenListing.h"
#include "platform/report/ShippedReports.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <utility>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormGestionImpresos("GESTION IMPRESOS");
} // namespace

namespace {

TDM &dmImpresosDeForm()
{
    TDM *d = TDM::Global();
    if (!d)
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_EMPRESA")));
    return *d;
}

// The unattached reports, one chosen: the search of "add a report to this list".
QVariant elegirImpresoLibre(QWidget *owner, Connection &db)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("BusquedaImpresos"));
    dlg.setWindowTitle(QStringLiteral("Búsqueda de Impresos"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *lista = new QListWidget(&dlg);
    lista->setObjectName(QStringLiteral("LBImpresosLibres"));
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT CODIGO, MOSTRAR, REPORTNAME FROM REPORTS WHERE C_FORMULARIO IS NULL ORDER BY MOSTRAR"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString texto = q.fieldValue(QStringLiteral("MOSTRAR")).toString();
        auto *item = new QListWidgetItem(texto.isEmpty() ? q.fieldValue(QStringLiteral("REPORTNAME")).toString()
                                                         : TIdioma::instancia().traduce(texto), lista);
        item->setData(Qt::UserRole, q.fieldValue(QStringLiteral("CODIGO")));
    }
    lay->addWidget(lista);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    lay->addWidget(botones);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || !lista->currentItem())
        return {};
    return lista->currentItem()->data(Qt::UserRole);
}

} // namespace

TFRImpresosDeForm::TFRImpresosDeForm(QWidget *owner, QWidget *form, TOpcionesImpresosForm *opciones)
    : QDialog(owner), FForm(form), Opciones(opciones)
{
    setObjectName(QStringLiteral("FRImpresosDeForm"));
    setWindowTitle(QStringLiteral("Imprimir"));
    QImpresosVisibles = std::make_unique<Query>(dmImpresosDeForm().connection());
    QImpresosVisibles->setObjectName(QStringLiteral("QImpresosVisibles"));

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto accion = [&](const char *nombre, const QString &texto, const QKeySequence &tecla, void (TFRImpresosDeForm::*slot)()) {
        QAction *a = bar->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty())
            a->setShortcut(tecla);
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([&] { (this->*slot)(); }); });
        addAction(a);
        return a;
    };
    QAction *conf = bar->addAction(QStringLiteral("Conf. Imp."));
    conf->setObjectName(QStringLiteral("AcConfigurarImpresora"));
    connect(conf, &QAction::triggered, this, [this] { runGuarded([&] { ConfigurarImpresora(LBImpresoras, this); }); });
    accion("AcPrevisualizar", QStringLiteral("&Ver Previo"), QKeySequence(QStringLiteral("Ctrl+V")), &TFRImpresosDeForm::Previsualizar);
    accion("AcImprimir", QStringLiteral("&Imprimir "), QKeySequence(QStringLiteral("Ctrl+I")), &TFRImpresosDeForm::Imprimir);
    AcEmitirPDF = bar->addAction(QStringLiteral("Emisión en PDF"));
    AcEmitirPDF->setObjectName(QStringLiteral("AcEmitirPDF"));
    AcPDF = bar->addAction(QStringLiteral("PDF"));
    AcPDF->setObjectName(QStringLiteral("AcPDF"));
    AcMail = bar->addAction(QStringLiteral("Mail"));
    AcMail->setObjectName(QStringLiteral("AcMail"));
    QAction *sel = bar->addAction(QStringLiteral("Imp. Selecc."));
    sel->setObjectName(QStringLiteral("AcImpresoSeleccionado"));
    AcLista = accion("AcLista", QStringLiteral("Imp. &Registros Visibles"), QKeySequence(QStringLiteral("Ctrl+L")), &TFRImpresosDeForm::ImprimirRegistrosVisibles);
    AcFirma = bar->addAction(QStringLiteral("Firma Electrónica"));
    AcFirma->setObjectName(QStringLiteral("AcFirma"));
    QAction *ruta = bar->addAction(QStringLiteral("..."));
    ruta->setObjectName(QStringLiteral("RutaPDF"));
    connect(ruta, &QAction::triggered, this, [this] { runGuarded([this] { AbrirRutaPDF(); }); });
    QAction *prior = bar->addAction(QStringLiteral("<"));
    prior->setObjectName(QStringLiteral("AcPrior"));
    QAction *next = bar->addAction(QStringLiteral(">"));
    next->setObjectName(QStringLiteral("AcNext"));
    accion("AcPrevFrx", QStringLiteral("Previsualizar"), {}, &TFRImpresosDeForm::PrevisualizarListadoPantalla);
    accion("AcEditFrx", QStringLiteral("Editar"), {}, &TFRImpresosDeForm::EditarListadoPantalla);
    accion("AcExportarFrx", QStringLiteral("Exportar"), {}, &TFRImpresosDeForm::ExportarListadoPantalla);
    accion("AcImportFrx", QStringLiteral("Importar"), {}, &TFRImpresosDeForm::ImportarListadoPantalla);
    accionesGestion = {
        accion("AcNuevoimpreso", QStringLiteral("Nuevo"), {}, &TFRImpresosDeForm::NuevoImpreso),
        accion("AcModificarImpreso", QStringLiteral("Modificar"), {}, &TFRImpresosDeForm::ModificarImpreso),
        accion("AcMasimpreso", QStringLiteral("+"), {}, &TFRImpresosDeForm::AnadirImpreso),
        accion("AcMenosImpreso", QStringLiteral("-"), {}, &TFRImpresosDeForm::QuitarImpreso),
        accion("AcDuplicarImpreso", QStringLiteral("Duplicar"), {}, &TFRImpresosDeForm::DuplicarImpreso)};
    accionesGestion[0]->setToolTip(QStringLiteral("Nuevo impreso en Blanco"));
    accionesGestion[1]->setToolTip(QStringLiteral("Modificar el Impreso Existente"));
    accionesGestion[2]->setToolTip(QStringLiteral("Añadir un impreso a esta lista"));
    accionesGestion[3]->setToolTip(QStringLiteral("Quitar un impreso de esta lista"));
    accionesGestion[4]->setToolTip(QStringLiteral("Duplicar un impreso"));
    QAction *salir = bar->addAction(QStringLiteral("&Salir"));
    salir->setObjectName(QStringLiteral("AcSalir"));
    salir->setShortcut(Qt::Key_Escape);
    connect(salir, &QAction::triggered, this, &QDialog::accept);
    lay->addWidget(bar);

    DBGImpresos = new DBGrid(this);
    DBGImpresos->setObjectName(QStringLiteral("DBGImpresos"));
    lay->addWidget(DBGImpresos);

    auto *fila = new QHBoxLayout;
    auto *colImpresora = new QVBoxLayout;
    LImpresora = new QLabel(QStringLiteral("Impresora"), this);
    LImpresora->setObjectName(QStringLiteral("LImpresora"));
    colImpresora->addWidget(LImpresora);
    LBImpresoras = new QListWidget(this);
    LBImpresoras->setObjectName(QStringLiteral("LBImpresoras"));
    const QString defecto = QPrinterInfo::defaultPrinterName();
    for (const QString &p : QPrinterInfo::availablePrinterNames()) {
        LBImpresoras->addItem(p);
        if (p == defecto)
            LBImpresoras->setCurrentRow(LBImpresoras->count() - 1);
    }
    colImpresora->addWidget(LBImpresoras);
    fila->addLayout(colImpresora);
    auto *colCopias = new QVBoxLayout;
    LCopias = new QLabel(QStringLiteral("Copias"), this);
    LCopias->setObjectName(QStringLiteral("LCopias"));
    colCopias->addWidget(LCopias);
    RxCopias = new QSpinBox(this);
    RxCopias->setObjectName(QStringLiteral("RxCopias"));
    RxCopias->setRange(0, 999);
    RxCopias->setValue(1);
    colCopias->addWidget(RxCopias);
    fila->addLayout(colCopias);
    GBOpciones = new QGroupBox(QStringLiteral("Opciones"), this);
    GBOpciones->setObjectName(QStringLiteral("GBOpciones"));
    GBOpciones->setEnabled(false);
    auto *op = new QVBoxLayout(GBOpciones);
    auto check = [&](const char *nombre, const QString &texto) {
        auto *c = new QCheckBox(texto, GBOpciones);
        c->setObjectName(QLatin1String(nombre));
        op->addWidget(c);
        return c;
    };
    CBPdf = check("CBPdf", QStringLiteral("Emisión en PDF"));
    CBEnvioEMAIL = check("CBEnvioEMAIL", QStringLiteral("Envío MAIL"));
    CBFirmaCertificado = check("CBFirmaCertificado", QStringLiteral("Firma Electronica"));
    CBImpresoSeleccionado = check("CBImpresoSeleccionado", QStringLiteral("Impreso Seleccionado"));
    fila->addWidget(GBOpciones);
    lay->addLayout(fila);

    connect(AcPDF, &QAction::triggered, this, [this] {
        CBPdf->setChecked(!CBPdf->isChecked());
        if (!CBPdf->isChecked()) {
            CBEnvioEMAIL->setChecked(false);
            CBFirmaCertificado->setChecked(false);
        }
    });
    connect(AcMail, &QAction::triggered, this, [this] {
        CBEnvioEMAIL->setChecked(!CBEnvioEMAIL->isChecked());
        CBPdf->setChecked(CBEnvioEMAIL->isChecked());
    });
    connect(AcFirma, &QAction::triggered, this, [this] {
        CBFirmaCertificado->setChecked(!CBFirmaCertificado->isChecked());
        CBPdf->setChecked(CBFirmaCertificado->isChecked());
    });
    Firmador = [](const QString &pdf) {
        TLocalConfig *c = TLocalConfig::Global();
        if (!c)
            throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_CONFIG_PUESTO")));
        TFirmaPDF::DelPuesto(*c).Firmar(pdf);
    };
    connect(sel, &QAction::triggered, this, [this] { CBImpresoSeleccionado->setChecked(!CBImpresoSeleccionado->isChecked()); });
    connect(prior, &QAction::triggered, this, [this] { if (Opciones && Opciones->Dataset) Opciones->Dataset->prior(); });
    connect(next, &QAction::triggered, this, [this] { if (Opciones && Opciones->Dataset) Opciones->Dataset->next(); });
    connect(QImpresosVisibles.get(), &DataSet::currentChanged, this, [this] {
        if (!QImpresosVisibles->isEmpty())
            RxCopias->setValue(QImpresosVisibles->fieldValue(QStringLiteral("COPIAS")).toInt());
        actualizarAcciones();
    });
    // Support: a click on either label shows which window name and parent class the reports are
    // looked up by.
    for (QLabel *l : {LImpresora, LCopias})
        l->installEventFilter(this);
    KeyFilter::install(this);
}

TFRImpresosDeForm::~TFRImpresosDeForm() = default;

bool TFRImpresosDeForm::eventFilter(QObject *o, QEvent *e)
{
    if ((o == LImpresora || o == LCopias) && e->type() == QEvent::MouseButtonRelease)
        LImpresora->setText(nombreFormulario() + QStringLiteral("  ") + TCatalogoImpresos::NombreClasePadre(FForm));
    return QDialog::eventFilter(o, e);
}

void ConfigurarImpresora(QListWidget *lista, QWidget *owner)
{
    const QString actual = lista->currentItem() ? lista->currentItem()->text() : QString();
    QPrinter printer(actual.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(actual));
    QPrintDialog dlg(&printer, owner);
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    const auto encontrados = lista->findItems(printer.printerName(), Qt::MatchExactly);
    if (!encontrados.isEmpty())
        lista->setCurrentItem(encontrados.first());
}

QString TFRImpresosDeForm::nombreFormulario() const
{
    if (Opciones && !Opciones->UsarEsteNombreDeFormulario.isEmpty())
        return Opciones->UsarEsteNombreDeFormulario;
    return FForm ? FForm->objectName() : QString();
}

QString TFRImpresosDeForm::ImpresoraSeleccionada() const
{
    return LBImpresoras->currentItem() ? LBImpresoras->currentItem()->text() : QString();
}

int TFRImpresosDeForm::tipoActual() const
{
    return QImpresosVisibles->active() && !QImpresosVisibles->isEmpty()
               ? QImpresosVisibles->fieldValue(QStringLiteral("TIPO")).toInt() : 0;
}

void TFRImpresosDeForm::actualizarAcciones()
{
    const bool ficha = tipoActual() == 1;
    AcEmitirPDF->setEnabled(ficha);
    for (QCheckBox *c : {CBPdf, CBEnvioEMAIL, CBFirmaCertificado})
        c->setEnabled(ficha);
    AcPDF->setEnabled(ficha);
    AcMail->setEnabled(ficha);
    AcLista->setEnabled(ficha);
    AcFirma->setEnabled(ficha);
    for (QAction *a : accionesGestion)
        a->setEnabled(permisoGestion);
}

void TFRImpresosDeForm::CargarImpresos()
{
    TDM &d = dmImpresosDeForm();
    TCatalogoImpresos::CargarImpresos(*QImpresosVisibles, nombreFormulario(), Opciones && Opciones->SoloUnRegistro,
                                      !Opciones || Opciones->SoporteUsuario, d.usuario, d.password);
    if (Field *tipo = QImpresosVisibles->findField(QStringLiteral("TIPO")))
        tipo->onGetText = [](Field &f, QString &text, bool) {
            text = TIdioma::instancia().traduce(f.isNull() ? QStringLiteral("<ninguno>") : f.value().toInt() == 1 ? QStringLiteral("Ficha")
                                                : f.value().toInt() == 2 ? QStringLiteral("Listado") : QString());
        };
    // The shipped reports' names in the workstation's language; a shop's own name as it wrote it.
    if (Field *mostrar = QImpresosVisibles->findField(QStringLiteral("MOSTRAR")))
        mostrar->onGetText = [](Field &f, QString &text, bool mostrarTexto) {
            if (mostrarTexto)
                text = TIdioma::instancia().traduce(f.asString());
        };
    const struct { const char *campo, *titulo; } columnas[] = {
        {"MOSTRAR", "Informe:"}, {"TIPO", "Tipo"}, {"VERSION", "Versión"}, {"ORDEN", "Orden"},
        {"PORDEFECTO", "Por defecto"}, {"COPIAS", "Copias"}};
    QStringList nombres;
    for (const auto &c : columnas) {
        if (Field *f = QImpresosVisibles->findField(QLatin1String(c.campo)))
            f->setDisplayLabel(QString::fromUtf8(c.titulo));
        nombres << QLatin1String(c.campo);
    }
    DBGImpresos->setDataSet(QImpresosVisibles.get());
    DBGImpresos->dataModel()->setColumns(nombres);
    DBGImpresos->setReadOnly(true);
    if (!QImpresosVisibles->isEmpty())
        RxCopias->setValue(QImpresosVisibles->fieldValue(QStringLiteral("COPIAS")).toInt());
    actualizarAcciones();
}

void TFRImpresosDeForm::ejecutar(const TImpresoFila &fila, Modo modo)
{
    TDM &d = dmImpresosDeForm();
    auto engine = TServicioImpresion::Preparar(fila, d.connection(), Opciones);
    if (modo == Modo::Previo) {
        report::ReportPreview preview(this);
        preview.onPrint = [&](const report::Document &doc) {
            TServicioImpresion::Imprimir(doc, ImpresoraSeleccionada(), RxCopias->value());
        };
        preview.onPdf = [&](const report::Document &doc) {
            const QString ruta = TServicioImpresion::ExportarPdf(
                doc, TUtilFicheros::GetMisDocumentosQV40(), TServicioCorreoImpresos::NombrePdfDocumento(fila.nombreVisible(), Opciones));
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDF_GUARDADO"), {ruta}, TUtilMensajes::IconoInfo);
        };
        preview.runEngine(*engine);
        DialogService::instance().execDialog(preview);
        return;
    }
    if (RxCopias->value() == 0)
        RxCopias->setValue(1);
    const bool pdf = CBPdf->isChecked() && Opciones && !Opciones->RutaPDF.isEmpty() && QDir(Opciones->RutaPDF).exists();
    if (pdf) {
        // A document PDF uses the company's PDF layout unless "Impreso Seleccionado" says otherwise;
        // paper, when the mail does not leave, uses the selected one.
        const bool otro = fila.tipo == 1 && !CBImpresoSeleccionado->isChecked();
        const TImpresoFila filaPdf = otro ? ImpresoPDF(fila) : fila;
        if (otro && filaPdf.codigo != fila.codigo)
            engine = TServicioImpresion::Preparar(filaPdf, d.connection(), Opciones);
        const auto docPdf = engine->run();
        salidaPdf(fila, *docPdf, [&] {
            TServicioImpresion::Imprimir(*TServicioImpresion::Preparar(fila, d.connection(), Opciones)->run(),
                                         ImpresoraSeleccionada(), 1);
        });
        return;
    }
    const auto doc = engine->run();
    TServicioImpresion::Imprimir(*doc, ImpresoraSeleccionada(), RxCopias->value());
    if (fila.tipo == 1 && Opciones)
        TServicioImpresion::MarcarEmitido(*Opciones);
}

namespace {

// A column of the company's current fiscal-year row.
QVariant datoEmpresa(TDM &d, const QString &columna)
{
    Table &t = d.TEmpresaEjercicio;
    if (t.active() && !t.isEmpty())
        if (const Field *f = t.findField(columna))
            return f->value();
    Query q(d.connection());
    q.setSqlText(QStringLiteral("SELECT FIRST 1 RUTAPDF_LISTADOS, CUERPOMENSAGE FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"));
    q.open();
    return q.isEmpty() ? QVariant() : q.fieldValue(columna);
}

} // namespace

TImpresoFila TFRImpresosDeForm::ImpresoPDF(const TImpresoFila &seleccionado)
{
    if (!Opciones || Opciones->NombreImpresoPDF.isEmpty())
        return seleccionado;
    Query q(dmImpresosDeForm().connection());
    q.setSqlText(QStringLiteral("SELECT * FROM REPORTS WHERE REPORTNAME = :NOMBRE"));
    q.setParam(QStringLiteral("NOMBRE"), Opciones->NombreImpresoPDF);
    q.open();
    if (q.isEmpty())
        return seleccionado;
    return TImpresoFila::DeRegistro(q);
}

// A card goes to its document file (replacing an older print of the same document), is signed and
// mailed as asked, and marked for what really happened; a listing goes to a new file in the
// company's listings folder and opens.
void TFRImpresosDeForm::salidaPdf(const TImpresoFila &fila, const report::Document &doc,
                                  const std::function<void()> &imprimirPapel)
{
    TDM &d = dmImpresosDeForm();
    if (fila.tipo != 1) {
        const QString ruta = TServicioCorreoImpresos::RutaPDFListado(datoEmpresa(d, QStringLiteral("RUTAPDF_LISTADOS")).toString(),
                                                                     fila.mostrar);
        report::writePdf(doc, ruta);
        TUtilFicheros::ShellOpen(ruta);
        return;
    }
    const QString ruta = TServicioCorreoImpresos::NombreFichero(*Opciones);
    report::writePdf(doc, ruta);
    TServicioCorreoImpresos::Entrega e;
    e.firmar = CBFirmaCertificado->isChecked();
    e.email = CBEnvioEMAIL->isChecked() && utilmail && correoConectado;
    e.ver = vistaPreviaMail;
    const QString cuerpo = datoEmpresa(d, QStringLiteral("CUERPOMENSAGE")).toString();
    e.cuerpo = cuerpo.isEmpty() ? QStringList() : cuerpo.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    e.firmador = Firmador;
    e.imprimirPapel = imprimirPapel;
    TUtilMail sinCorreo;
    const auto r = TServicioCorreoImpresos::Entregar(*Opciones, ruta, e, utilmail ? *utilmail : sinCorreo);
    if (r == TServicioCorreoImpresos::Resultado::Papel || r == TServicioCorreoImpresos::Resultado::SinFirma)
        hayIncidencias = true;
    if (r == TServicioCorreoImpresos::Resultado::Guardado)
        pdfsGuardados << ruta;
    if (!utilmail && !sinCorreo.incidencias.isEmpty())
        sinCorreo.mostrarInicidencias();
}

void TFRImpresosDeForm::iniciarCorreo(TVerCorreo ver)
{
    utilmail.reset();
    vistaPreviaMail = ver;
    if (!CBEnvioEMAIL->isChecked() || !Opciones || Opciones->RutaPDF.isEmpty() || !QDir(Opciones->RutaPDF).exists())
        return;
    utilmail = std::make_unique<TUtilMail>();
    // Without a connection the mail is off for this print: the PDFs are still written, nothing goes
    // to paper or is marked as mailed, and the user is told once why, before the run.
    correoConectado = utilmail->ConectarSMTP();
    if (!correoConectado)
        TUtilMensajes::Aviso(QStringLiteral("WRN_CORREO_SIN_CONEXION"));
}

void TFRImpresosDeForm::AbrirRutaPDF()
{
    if (Opciones && !Opciones->RutaPDF.isEmpty())
        TUtilFicheros::ShellOpen(QDir::cleanPath(Opciones->RutaPDF));
}

void TFRImpresosDeForm::Previsualizar()
{
    if (!QImpresosVisibles->active() || QImpresosVisibles->isEmpty())
        return;
    const TImpresoFila fila = TImpresoFila::DeRegistro(*QImpresosVisibles);
    if (fila.tipo == 3) {
        TDM &d = dmImpresosDeForm();
        if (!d.TImpreso.active())
            d.TImpreso.open();
        if (!d.TImpreso.locate(QStringLiteral("CODIGO"), fila.codigo))
            throw EUtilError(TraduceMensaje(QStringLiteral("MSG_FALTA_IMPRESO")));
        TFRParametrosListado::execute(this);
        return;
    }
    ejecutar(fila, Modo::Previo);
}

void TFRImpresosDeForm::Imprimir()
{
    if (!QImpresosVisibles->active() || QImpresosVisibles->isEmpty())
        return;
    iniciarCorreo(TVerCorreo::VistaPrevia);
    struct Fin { std::unique_ptr<TUtilMail> &m; ~Fin() { if (m) m->DesconectarSMTP(); m.reset(); } } fin{utilmail};
    hayIncidencias = false;
    pdfsGuardados.clear();
    ejecutar(TImpresoFila::DeRegistro(*QImpresosVisibles), Modo::Imprimir);
    if (utilmail && hayIncidencias)
        utilmail->mostrarInicidencias();
    avisaPdfsGuardados();
}

// A PDF written and nothing else done with it says where it is: one file by its path, several by
// their folder.
void TFRImpresosDeForm::avisaPdfsGuardados()
{
    const QStringList rutas = std::exchange(pdfsGuardados, {});
    if (rutas.size() == 1)
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDF_GUARDADO"), {QDir::toNativeSeparators(rutas.first())},
                                TUtilMensajes::IconoInfo);
    else if (rutas.size() > 1)
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDFS_GUARDADOS"),
                                {int(rutas.size()), QDir::toNativeSeparators(QFileInfo(rutas.last()).absolutePath())},
                                TUtilMensajes::IconoInfo);
}

void TFRImpresosDeForm::ImprimirRegistrosVisibles()
{
    if (!Opciones || !Opciones->Dataset || QImpresosVisibles->isEmpty())
        return;
    DataSet &ds = *Opciones->Dataset;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_EXPORTA_REGISTRO"), {ds.recordCount()}))
        return;
    const TImpresoFila fila = TImpresoFila::DeRegistro(*QImpresosVisibles);
    iniciarCorreo(TVerCorreo::Ejecutar);
    struct Fin { std::unique_ptr<TUtilMail> &m; ~Fin() { if (m) m->DesconectarSMTP(); m.reset(); } } fin{utilmail};
    pdfsGuardados.clear();
    for (ds.first(); !ds.eof(); ds.next())
        ejecutar(fila, Modo::Imprimir);
    if (utilmail)
        utilmail->mostrarInicidencias();
    avisaPdfsGuardados();
}

bool TFRImpresosDeForm::abrirEditor()
{
    return TFrDatosImpreso::Editar(dmImpresosDeForm().TImpreso, this);
}

void TFRImpresosDeForm::NuevoImpreso()
{
    TDM &d = dmImpresosDeForm();
    if (!d.TImpreso.active())
        d.TImpreso.open();
    TCatalogoImpresos::Nuevo(d.TImpreso, d.connection(), nombreFormulario(), d.usuario, [this] { return abrirEditor(); });
    TUtilDatos::RefrescaQuery(*QImpresosVisibles);
}

void TFRImpresosDeForm::ModificarImpreso()
{
    if (QImpresosVisibles->isEmpty())
        return;
    TDM &d = dmImpresosDeForm();
    if (!d.TImpreso.active())
        d.TImpreso.open();
    TCatalogoImpresos::Modificar(d.TImpreso, QImpresosVisibles->fieldValue(QStringLiteral("CODIGO")), [this] { return abrirEditor(); });
    TUtilDatos::RefrescaQuery(*QImpresosVisibles);
}

void TFRImpresosDeForm::AnadirImpreso()
{
    TDM &d = dmImpresosDeForm();
    if (!d.TImpreso.active())
        d.TImpreso.open();
    TCatalogoImpresos::Anadir(d.TImpreso, d.connection(), nombreFormulario(),
                              [&] { return elegirImpresoLibre(this, d.connection()); });
    TUtilDatos::RefrescaQuery(*QImpresosVisibles);
}

void TFRImpresosDeForm::QuitarImpreso()
{
    if (QImpresosVisibles->isEmpty())
        return;
    TDM &d = dmImpresosDeForm();
    if (!d.TImpreso.active())
        d.TImpreso.open();
    try {
        TCatalogoImpresos::Quitar(d.TImpreso, QImpresosVisibles->fieldValue(QStringLiteral("CODIGO")));
    } catch (...) {
        TUtilDatos::RefrescaQuery(*QImpresosVisibles);
        throw;
    }
    TUtilDatos::RefrescaQuery(*QImpresosVisibles);
}

void TFRImpresosDeForm::DuplicarImpreso()
{
    if (QImpresosVisibles->isEmpty())
        return;
    TDM &d = dmImpresosDeForm();
    if (!d.TImpreso.active())
        d.TImpreso.open();
    TCatalogoImpresos::Duplicar(d.TImpreso, d.connection(), QImpresosVisibles->fieldValue(QStringLiteral("CODIGO")),
                                d.usuario, [this] { return abrirEditor(); });
    TUtilDatos::RefrescaQuery(*QImpresosVisibles);
}

// ---- screen listing ----

// The list's columns as its grid shows them (in their order, hidden ones left out); the dataset's
// visible fields when the caller holds no grid over it.
static QList<report::ListColumn> columnasDeLaLista(const QWidget *form, DataSet *ds)
{
    if (!ds)
        return {};
    if (form)
        for (const DBGrid *g : form->findChildren<DBGrid *>())
            if (g->dataSet() == ds && g->dataModel()) {
                QList<const Field *> campos;
                const QHeaderView *h = g->horizontalHeader();
                for (int v = 0; v < h->count(); ++v) {
                    const int columna = h->logicalIndex(v);
                    if (h->isSectionHidden(columna))
                        continue;
                    if (const Field *f = g->dataModel()->fieldAt(columna))
                        campos << f;
                }
                return report::columnsOf(campos);
            }
    return report::columnsOf(*ds);
}

static report::Layout layoutPantalla(const TCatalogoImpresos::ListadoPantalla &f, const QString &titulo, const QWidget *form, DataSet *ds)
{
    if (report::Layout::isOurs(f.datos))
        return report::Layout::parse(f.datos, titulo);
    if (!f.datos.isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_LISTADO_PANTALLA_ANTIGUO"), {titulo}));
    // A listing made here for a list without one fits the page: columns that do not fit are left
    // out from the end, and the title says how many.
    return report::screenListing(titulo, columnasDeLaLista(form, ds), [](int fuera, int total) {
        return TraduceMensajeFmt(QStringLiteral("WRN_LISTADO_COLUMNAS_FUERA"), {fuera, total});
    });
}

void TFRImpresosDeForm::PrevisualizarListadoPantalla()
{
    TDM &d = dmImpresosDeForm();
    const TCatalogoImpresos::ListadoPantalla f = TCatalogoImpresos::LeerListadoPantalla(d.connection(), nombreFormulario());
    DataSet *ds = Opciones ? Opciones->Dataset : nullptr;
    const QString titulo = FForm && !FForm->windowTitle().isEmpty() ? FForm->windowTitle() : nombreFormulario();
    report::Engine engine(layoutPantalla(f, titulo, FForm, ds), titulo);
    TServicioImpresion::ValoresComunes(engine, d.connection());
    if (ds)
        engine.bindDataSet(QStringLiteral("QDatos"), ds);
    const std::shared_ptr<report::Document> doc = engine.run();
    report::ReportPreview preview(this);
    preview.onPrint = [&](const report::Document &dd) { TServicioImpresion::Imprimir(dd, ImpresoraSeleccionada(), RxCopias->value()); };
    preview.onPdf = [&](const report::Document &dd) {
        const QString ruta =
            TServicioImpresion::ExportarPdf(dd, TUtilFicheros::GetMisDocumentosQV40(), TServicioCorreoImpresos::NombrePdfDocumento(titulo, Opciones));
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDF_GUARDADO"), {ruta}, TUtilMensajes::IconoInfo);
    };
    preview.setDocument(doc);
    DialogService::instance().execDialog(preview);
}

void TFRImpresosDeForm::EditarListadoPantalla()
{
    TDM &d = dmImpresosDeForm();
    const TCatalogoImpresos::ListadoPantalla f = TCatalogoImpresos::LeerListadoPantalla(d.connection(), nombreFormulario());
    const QString titulo = nombreFormulario();
    DataSet *ds = Opciones ? Opciones->Dataset : nullptr;
    report::ReportDesignerDialog dlg(layoutPantalla(f, titulo, FForm, ds), this);
    // The live preview runs on the window's own rows, the grid kept where it was.
    dlg.runner = [this, ds, &d](const report::Layout &l) {
        report::Engine engine(l, nombreFormulario());
        TServicioImpresion::ValoresComunes(engine, d.connection());
        if (ds)
            engine.bindDataSet(QStringLiteral("QDatos"), ds);
        return engine.run();
    };
    dlg.translateCaptions([](const QString &s) { return TIdioma::instancia().traduce(s); });
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    TCatalogoImpresos::GuardarListadoPantalla(d.connection(), f.codigo, dlg.layout().toText());
}

void TFRImpresosDeForm::ExportarListadoPantalla()
{
    TDM &d = dmImpresosDeForm();
    const TCatalogoImpresos::ListadoPantalla f = TCatalogoImpresos::LeerListadoPantalla(d.connection(), nombreFormulario());
    QFileDialog dlg(this, QStringLiteral("Exportar listado de pantalla"));
    dlg.setObjectName(QStringLiteral("SDListadoPantalla"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.selectFile(nombreFormulario() + QStringLiteral(".qvr"));
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString ruta = dlg.selectedFiles().first();
    if (!ruta.endsWith(QStringLiteral(".qvr"), Qt::CaseInsensitive))
        ruta += QStringLiteral(".qvr");
    const QByteArray datos = f.datos.isEmpty() ? layoutPantalla(f, nombreFormulario(), FForm, Opciones ? Opciones->Dataset : nullptr).toText() : f.datos;
    QSaveFile out(ruta);
    if (!out.open(QIODevice::WriteOnly) || out.write(datos) != datos.size() || !out.commit())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_ESCRITO"), {ruta, out.errorString()}));
}

void TFRImpresosDeForm::ImportarListadoPantalla()
{
    TDM &d = dmImpresosDeForm();
    const TCatalogoImpresos::ListadoPantalla f = TCatalogoImpresos::LeerListadoPantalla(d.connection(), nombreFormulario());
    QFileDialog dlg(this, QStringLiteral("Importar listado de pantalla"));
    dlg.setObjectName(QStringLiteral("ODListadoPantalla"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QFile in(dlg.selectedFiles().first());
    if (in.size() > 16 * 1024 * 1024 || !in.open(QIODevice::ReadOnly))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_LEIDO"), {in.fileName()}));
    const QByteArray datos = in.readAll();
    // Checked before it is stored: a file that is not a layout of ours changes nothing.
    report::Layout layout = report::Layout::parse(datos, in.fileName());
    TCatalogoImpresos::GuardarListadoPantalla(d.connection(), f.codigo, datos);
    report::ReportDesignerDialog dlg2(layout, this);
    dlg2.translateCaptions([](const QString &s) { return TIdioma::instancia().traduce(s); });
    if (DialogService::instance().execDialog(dlg2) == QDialog::Accepted)
        TCatalogoImpresos::GuardarListadoPantalla(d.connection(), f.codigo, dlg2.layout().toText());
}

bool TFRImpresosDeForm::Ver(QWidget *form, TOpcionesImpresosForm *opciones, bool DesdeFormDatos)
{
    if (opciones)
        opciones->SoloUnRegistro = DesdeFormDatos;
    TFRImpresosDeForm w(nullptr, form, opciones);
    TDM &d = dmImpresosDeForm();
    if (opciones && opciones->ImpresionDirecta) {
        const QString nombre = !opciones->UsarEsteNombreDeFormulario.isEmpty() ? opciones->UsarEsteNombreDeFormulario
                               : form ? form->objectName() : QString();
        if (!TCatalogoImpresos::SeleccionDirecta(*w.QImpresosVisibles, nombre, TCatalogoImpresos::NombreClasePadre(form),
                                                 d.usuario, d.password))
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_FICHA_DIRECTA"), {nombre}));
        w.RxCopias->setValue(w.QImpresosVisibles->fieldValue(QStringLiteral("COPIAS")).toInt());
        w.Imprimir();
        return false;
    }
    w.CargarImpresos();
    w.permisoGestion = d.validausuario(kFormGestionImpresos.nombre()) == 0 && d.EditarImpresos;
    const bool hayRuta = opciones && !opciones->RutaPDF.isEmpty() && QDir(opciones->RutaPDF).exists();
    for (QWidget *c : std::initializer_list<QWidget *>{w.CBPdf, w.CBEnvioEMAIL, w.CBFirmaCertificado})
        c->setVisible(hayRuta);
    if (QAction *ruta = w.findChild<QAction *>(QStringLiteral("RutaPDF")))
        ruta->setVisible(hayRuta);
    w.AcEmitirPDF->setVisible(hayRuta);
    w.AcLista->setVisible(!(opciones && opciones->SoloUnRegistro));
    w.actualizarAcciones();
    TIdioma::instancia().DiccionarioFormlario(&w);
    return DialogService::instance().execDialog(w) == QDialog::Accepted;
}
