#include "core/TIdioma.h"
#include "data/FormularioPrograma.h"
#include "masters/articles/TFRGestionTempEtiquetas.h"

#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TPropiedadesColumnas.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/articles/TServicioEtiquetas.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ShippedReports.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QVBoxLayout>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormGestionTempEtiquetas("GestionTempEtiquetas");
} // namespace

namespace {
TDM &dmGestionTempEtiquetas()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_CONEXION")));
    return *d;
}

template <typename F>
void protegido(F &&f)
{
    try {
        f();
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}

const QString kLayoutEtiquetas = QStringLiteral("etiquetas_3x8.qvr");
} // namespace

TFRGestionTempEtiquetas::TFRGestionTempEtiquetas(QWidget *owner)
    : TTFRBrowseTable(owner, &dmGestionTempEtiquetas().TTempEtiqueta)
{
    setObjectName(QStringLiteral("FRGestionTempEtiquetas"));
    TformDeDatos = QStringLiteral("TFRDatosEtiqueta");
    UsarEsteNombreDeFormulario = kFormGestionTempEtiquetas.nombre();
    setTitulo(QStringLiteral("Impresión de etiquetas"));
    setEscribirEnElGrid(true);

    // New rows come from the size-by-colour grid; printing is the labels'.
    disconnect(AcAlta, &QAction::triggered, nullptr, nullptr);
    connect(AcAlta, &QAction::triggered, this, [this] { protegido([this] { AcAltaExecute(); }); });
    disconnect(AcImprimir, &QAction::triggered, nullptr, nullptr);
    connect(AcImprimir, &QAction::triggered, this, [this] {
        const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
        protegido([this, ctrl] { AcImprimirExecute(ctrl); });
    });
    AcBorrarTodas = new QAction(QStringLiteral("Borrar todas"), this);
    AcBorrarTodas->setObjectName(QStringLiteral("AcBorrarTodas"));
    connect(AcBorrarTodas, &QAction::triggered, this, [this] { protegido([this] { AcBorrarTodasExecute(); }); });
    AnadeAccion(AcBorrarTodas, true);
    connect(DatasetDatos(), &DataSet::dataChanged, this, [this] { AcBorrarUpdate(); });
    connect(DatasetDatos(), &DataSet::stateChanged, this, [this] { AcBorrarUpdate(); });
    FormCreate();
}

void TFRGestionTempEtiquetas::FormCreate()
{
    Table &t = dmGestionTempEtiquetas().TTempEtiqueta;
    // Only re-read: the caller's transaction (a document being edited) is the caller's to end.
    if (t.active())
        t.refresh();
    else
        t.open();
    for (const char *oculto : {"CODIGO"})
        if (Field *f = t.findField(QString::fromLatin1(oculto)))
            f->setVisible(false);
    const struct {
        const char *campo;
        const char *titulo;
    } titulos[] = {{"DA", "Talla"}, {"C_ARTICULO", "Artículo"}, {"COLOR", "Color"}, {"CBARRAS", "C. Barras"},
                   {"CANTIDAD", "Nº Etiqu."}, {"DESCUENTOREBAJAS", "Dto."}, {"PRECIODESC", "PVP Dtado"}};
    for (const auto &c : titulos)
        if (Field *f = t.findField(QString::fromLatin1(c.campo)))
            f->setDisplayLabel(QString::fromUtf8(c.titulo));
    // Columns: code printed, article, colour and size first, then the rest (the code is hidden).
    // The list's default layout: one the user saved for this list takes its place.
    GuardaColumnas.GridCols.clear();
    for (const char *c : {"CBARRAS", "C_ARTICULO", "COLOR", "DA", "CANTIDAD", "DESCRIPCION", "PVP", "DESCUENTOREBAJAS", "PRECIODESC"})
        if (Field *f = t.findField(QString::fromLatin1(c)))
            GuardaColumnas.GridCols.append(TPropiedadesColumnas::PorDefecto(*f));
    GuardaColumnas.Aplicar();
    AcBorrarUpdate();
}

void TFRGestionTempEtiquetas::AcBorrarUpdate()
{
    DataSet *d = DatasetDatos();
    AcBorrar->setEnabled(d && d->active() && !d->isEmpty() && !SoloLectura);
}

void TFRGestionTempEtiquetas::AcAltaExecute()
{
    Table &t = dmGestionTempEtiquetas().TTempEtiqueta;
    if (t.isEditing())
        t.post();
    if (SoloLectura)
        return;
    const QVariant codigo = GestionArticulos(this, true);
    if (codigo.isNull())
        return;
    TFrArticuloColor f(this, codigo.toString(), &t, 0);
    DialogService::instance().execDialog(f);
    if (!t.isEmpty())
        dmGestionTempEtiquetas().TArticulo.locate(QStringLiteral("CODIGO"), t.fieldValue(QStringLiteral("C_ARTICULO")));
    AcBorrarUpdate();
}

void TFRGestionTempEtiquetas::AcBorrarTodasExecute()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        return;
    TServicioEtiquetas::VaciaCola(dmGestionTempEtiquetas().connection());
    Table &t = dmGestionTempEtiquetas().TTempEtiqueta;
    t.disableControls();
    t.refresh();
    t.enableControls();
    AcBorrarUpdate();
}

void TFRGestionTempEtiquetas::AcImprimirExecute(bool conCtrl)
{
    Table &t = dmGestionTempEtiquetas().TTempEtiqueta;
    if (t.isEditing())
        t.post();
    if (conCtrl) {
        QVariantMap p{{QStringLiteral("browse"), QVariant::fromValue<QObject *>(this)},
                      {QStringLiteral("dataset"), QVariant::fromValue<QObject *>(DatasetDatos())},
                      {QStringLiteral("opciones"), OpcionesImpresos},
                      {QStringLiteral("desdeFicha"), false}};
        TRegistroVentanas::Ejecutar(QStringLiteral("TFRImpresosDeForm.Ver"), this, p);
        return;
    }
    const QByteArray blob = report::ShippedReports::layout(kLayoutEtiquetas);
    if (blob.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_FORMATO_ETIQUETAS")));
    report::Engine motor(report::Layout::parse(blob, QStringLiteral("ETIQUETAS ARTICULOS")),
                         QStringLiteral("ETIQUETAS ARTICULOS"));
    motor.setConnection(&dmGestionTempEtiquetas().connection());
    QDialog ventana(this);
    ventana.setObjectName(QStringLiteral("FRVistaEtiquetas"));
    ventana.setWindowTitle(QStringLiteral("Impresión de etiquetas"));
    auto *lay = new QVBoxLayout(&ventana);
    auto *vista = new report::ReportPreview(&ventana);
    lay->addWidget(vista);
    vista->runEngine(motor);
    ventana.resize(900, 700);
    DialogService::instance().execDialog(ventana);
}
