#include "forms/printing/TFRDialogoPadre.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/printing/TFRImpresosDeForm.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TFRDialogoPadre::TFRDialogoPadre(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FRDialogoPadre"));
    setWindowTitle(QStringLiteral("Configuración del Informe"));
    auto *lay = new QVBoxLayout(this);
    barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    QAction *salir = barra->addAction(QStringLiteral("Salir"));
    salir->setObjectName(QStringLiteral("AcSalir"));
    connect(salir, &QAction::triggered, this, [this] { Salir(); });
    AcPrevio = barra->addAction(QStringLiteral("&Ver previo"));
    AcPrevio->setObjectName(QStringLiteral("AcVerPrevio"));
    connect(AcPrevio, &QAction::triggered, this, [this] { runGuarded([&] { Imprimir(true); }); });
    AcImprimir = barra->addAction(QStringLiteral("&Imprimir"));
    AcImprimir->setObjectName(QStringLiteral("AcImprimir"));
    AcImprimir->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    connect(AcImprimir, &QAction::triggered, this, [this] {
        runGuarded([&] {
            CBFormato->setCurrentIndex(0);
            Imprimir(false);
        });
    });
    QAction *conf = barra->addAction(QStringLiteral("Conf. Impresora"));
    conf->setObjectName(QStringLiteral("AcConfImpresora"));
    connect(conf, &QAction::triggered, this, [this] { runGuarded([&] { ConfigurarImpresora(LBImpresoras, this); }); });
    lay->addWidget(barra);
    LTitulo = new QLabel(QStringLiteral("Impresión de"), this);
    LTitulo->setObjectName(QStringLiteral("LTitulo"));
    QFont f = LTitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    LTitulo->setFont(f);
    lay->addWidget(LTitulo);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    paginaImpresion = new QWidget;
    paginaImpresion->setObjectName(QStringLiteral("TSImpresionNormal"));
    paginaNormal = new QVBoxLayout(paginaImpresion);
    LBImpresoras = new QListWidget(paginaImpresion);
    LBImpresoras->setObjectName(QStringLiteral("LBImpresoras"));
    LBImpresoras->setMaximumHeight(90);
    const QString defecto = QPrinterInfo::defaultPrinterName();
    for (const QString &p : QPrinterInfo::availablePrinterNames()) {
        LBImpresoras->addItem(p);
        if (p == defecto)
            LBImpresoras->setCurrentRow(LBImpresoras->count() - 1);
    }
    paginaNormal->addWidget(LBImpresoras);
    CBFormato = new QComboBox(paginaImpresion);
    CBFormato->setObjectName(QStringLiteral("CBFormato"));
    CBFormato->addItems({QStringLiteral("Normal"), QStringLiteral("PDF"), QStringLiteral("Mail")});
    paginaNormal->addWidget(CBFormato);
    PC->addTab(paginaImpresion, QStringLiteral("Impresión normal"));
    lay->addWidget(PC);

    TDM *d = TDM::Global();
    if (!d)
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_EMPRESA")));
    if (!d->TImpreso.active() || d->TImpreso.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("MSG_FALTA_IMPRESO")));
    fila = TImpresoFila::DeRegistro(d->TImpreso);
    PonerTitulo();
    CargarParametros();
    KeyFilter::install(this);
}

TFRDialogoPadre::~TFRDialogoPadre() = default;

void TFRDialogoPadre::PonerTitulo()
{
    LTitulo->setText(fila.nombreMostrado());
}

void TFRDialogoPadre::CargarParametros()
{
    Parametros.clear();
    for (const QString &l : fila.parametros.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!l.trimmed().isEmpty())
            Parametros << l.trimmed();
    ParametrosCount = Parametros.size();
    Valores = QVariantList(ParametrosCount);
}

void TFRDialogoPadre::SetValorParametro(int index, const QVariant &value)
{
    if (index < 0 || index >= Valores.size())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_REGISTRO_VALIDO"), {index}));
    Valores[index] = value;
}

void TFRDialogoPadre::DespuesCargarInforme(report::Engine &) {}
void TFRDialogoPadre::AntesParametrosConsulta(const QString &, Query &) {}

void TFRDialogoPadre::Salir()
{
    if (HaImpreso)
        accept();
    else
        reject();
}

void TFRDialogoPadre::Imprimir(bool preview)
{
    TDM &d = *TDM::Global();
    auto engine = TServicioImpresion::Preparar(fila, d.connection(), nullptr);
    engine->beforeOpenQuery = [this](const QString &nombre, Query &q) { AntesParametrosConsulta(nombre, q); };
    engine->afterDataSetsOpened = [this](report::Engine &e) { DespuesCargarInforme(e); };
    const QString impresora = LBImpresoras->currentItem() ? LBImpresoras->currentItem()->text() : QString();
    if (preview) {
        report::ReportPreview vista(this);
        vista.onPrint = [&](const report::Document &doc) { TServicioImpresion::Imprimir(doc, impresora, 1); };
        vista.onPdf = [&](const report::Document &doc) {
            UltimoPDF = TServicioImpresion::ExportarPdf(doc, CarpetaPDF.isEmpty() ? TUtilFicheros::GetMisDocumentosQV40() : CarpetaPDF,
                                                        fila.nombreVisible());
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDF_GUARDADO"), {QDir::toNativeSeparators(UltimoPDF)},
                                    TUtilMensajes::IconoInfo);
        };
        vista.runEngine(*engine);
        HaImpreso = true;
        DialogService::instance().execDialog(vista);
        return;
    }
    const auto doc = engine->run();
    switch (CBFormato->currentIndex()) {
    case 0:
        TServicioImpresion::Imprimir(*doc, impresora, 1);
        break;
    default: {
        // A unique name each time: a mail being written may still be attaching the previous file.
        UltimoPDF = TServicioImpresion::ExportarPdf(*doc, CarpetaPDF.isEmpty() ? TUtilFicheros::GetMisDocumentosQV40() : CarpetaPDF,
                                                    fila.nombreVisible());
        if (CBFormato->currentIndex() == 2) {
            if (!TRegistroVentanas::Disponible(QStringLiteral("EnviarMail")))
                throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CORREO_NO_DISPONIBLE"), {UltimoPDF}));
            TRegistroVentanas::Ejecutar(QStringLiteral("EnviarMail"), this,
                                        {{QStringLiteral("asunto"), TIdioma::instancia().traduce(QStringLiteral("Envío listado estadístico"))},
                                         {QStringLiteral("adjunto"), UltimoPDF},
                                         {QStringLiteral("vistaPrevia"), true}});
        } else {
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PDF_GUARDADO"), {UltimoPDF}, TUtilMensajes::IconoInfo);
        }
        break;
    }
    }
    HaImpreso = true;
}
