#include "documents/notes/TFRCDMDAlbaran.h"

#include "core/TUtilMensajes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TRegistroVentanas.h"
#include "data/UUtil2.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TFRCDMDAlbaran::TFRCDMDAlbaran(QWidget *owner)
    : TFRCDMDAlbaranPadre(owner)
{
    setObjectName(QStringLiteral("TFRCDMDAlbaran"));
    // Notes are typed one after another in the same window, also when their list holds the
    // transaction: each accepted note is committed before the next one starts.
    RepetirEnTransaccionAjena = true;
    SBAceptarPrint = new QToolButton(PPie);
    SBAceptarPrint->setObjectName(QStringLiteral("SBAceptarPrint"));
    SBAceptarPrint->setCheckable(true);
    SBAceptarPrint->setText(QStringLiteral("Imprimir"));
    SBAceptarPrint->setToolTip(QStringLiteral("Imprimir este albarán al aceptar"));
    SBAceptarPrint->setVisible(false);
    // A key with nothing to click: an action of the window, not a button drawn at no size.
    BAceptarPrintTecla = new QAction(QStringLiteral("&i"), this);
    BAceptarPrintTecla->setObjectName(QStringLiteral("BAceptarPrintTecla"));
    BAceptarPrintTecla->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    BAceptarPrintTecla->setShortcutContext(Qt::WindowShortcut);
    addAction(BAceptarPrintTecla);
    connect(BAceptarPrintTecla, &QAction::triggered, this, [this] { SBAceptarPrint->toggle(); });
    LPie->addRow(SBAceptarPrint);

    auto accion = [this](const char *nombre, const QString &texto, QKeySequence tecla) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        return a;
    };
    AcVerFichaArticulo = accion("AcVerFichaArticulo", QStringLiteral("Ficha Artículo"), QKeySequence(Qt::Key_F9));
    connect(AcVerFichaArticulo, &QAction::triggered, this, [this] { runGuarded([this] { AcVerFichaArticuloExecute(); }); });
    // F6 belongs to the inherited action; this one is its caption on the note's own bar.
    AcArticuloColor = accion("AcArticuloColor", QStringLiteral("Articulos (F6)"), QKeySequence());
    connect(AcArticuloColor, &QAction::triggered, AcAltaArticuloColor, &QAction::trigger);
    AcBorrarLinea = accion("AcBorrarLinea", QStringLiteral("Borrar Linea"), QKeySequence());
    connect(AcBorrarLinea, &QAction::triggered, this, [this] { runGuarded([this] { AcBorrarLineaExecute(); }); });
}

TFRCDMDAlbaran::Propuesta TFRCDMDAlbaran::ProponerNumero(int propuesto, int ultimo, const std::function<bool(int)> &existe)
{
    Propuesta p;
    p.codigo = propuesto;
    if (ultimo == 0)
        return p;
    p.siguiente = ultimo + 1;
    // A generator already past the typed series is never questioned.
    if (propuesto >= p.siguiente)
        return p;
    if (existe && existe(p.siguiente))
        p.yaIntroducido = true;
    else
        p.codigo = p.siguiente;
    return p;
}

void TFRCDMDAlbaran::Construir(const QString &campoFecha, const QString &rotuloFecha, bool devolver)
{
    if (CampoFechaAlbaran.isEmpty())
        CampoFechaAlbaran = campoFecha.isEmpty() ? QStringLiteral("FECHAALBARAN") : campoFecha;
    TConstructorCampos pie(PPie2, TablaDatos);
    pie.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"))->setMaximumHeight(48);
    auto *ficha = new QLabel(QStringLiteral("(ficha artículo F9)"), PPie);
    ficha->setObjectName(QStringLiteral("LFichaArticulo"));
    LPie->addRow(ficha);
    UltimaFechaTecleada = QDate();
    UltimoCodigoTecleado = 0;
    TFRCDMDAlbaranPadre::Construir(CampoFechaAlbaran, rotuloFecha, devolver);
    const bool visible = EstadoOriginal == DataSetState::Insert && repetible;
    SBAceptarPrint->setVisible(visible);
    BAceptarPrintTecla->setEnabled(visible);
    if (visible)
        SBAceptarPrint->setChecked(TLocalConfig::Global()
                                   && TLocalConfig::Global()->LeerCadena(QStringLiteral("BotonImprimirPulsado"), QStringLiteral("N"))
                                          == QLatin1String("S"));
    // The card follows the line in hand: there as soon as an article is typed into it.
    if (TDetail) {
        for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
            connect(TDetail, senal, this, [this] { ActualizaAccionesNota(); });
        connect(TDetail, &DataSet::recordChanged, this, [this] { ActualizaAccionesNota(); });
    }
    ActualizaAccionesNota();
}

void TFRCDMDAlbaran::ActualizaAccionesNota()
{
    const bool conArticulo = TDetail && TDetail->active() && (!TDetail->isEmpty() || TDetail->isEditing())
                             && !TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty();
    AcVerFichaArticulo->setEnabled(conArticulo);
    AcBorrarLinea->setEnabled(!Consultando);
}

void TFRCDMDAlbaran::CabeceraPorDefecto()
{
    Field *codigo = TablaDatos->findField(QStringLiteral("CODIGO"));
    if (codigo && UltimoCodigoTecleado != 0) {
        const int generador = codigo->value().toInt();
        const auto p = ProponerNumero(generador, UltimoCodigoTecleado, [this](int n) {
            auto *t = qobject_cast<Table *>(TablaDatos);
            return t ? CuentaRegistros(*t, QStringLiteral("CODIGO"), n) > 0 : false;
        });
        if (p.yaIntroducido) {
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_ALB_NUMERO_INTRODUCIDO"), {p.siguiente});
        } else if (p.codigo != generador) {
            codigo->setValue(p.codigo);
            // The generator's number was taken for nothing: give it back while nobody else took one.
            if (OnCancelaCodigo)
                DevolverCodigoSugerido(generador);
        }
    }
    if (UltimaFechaTecleada.isValid() && TablaDatos->findField(CampoFechaAlbaran))
        TablaDatos->setFieldValue(CampoFechaAlbaran, QDateTime(UltimaFechaTecleada, QTime(0, 0)));
    TFRCDMDAlbaranPadre::CabeceraPorDefecto();
}

void TFRCDMDAlbaran::NuevoRegistro()
{
    // The note just committed: printed when asked (a printer failure never undoes it), remembered.
    if (!SBAceptarPrint->isHidden() && SBAceptarPrint->isChecked()) {
        try {
            ImprimirAlAceptar();
        } catch (...) {
            if (!DialogService::isSilentAbort(std::current_exception()))
                TUtilMensajes::Aviso(DialogService::exceptionText(std::current_exception()));
        }
    }
    if (Field *f = TablaDatos->findField(CampoFechaAlbaran))
        UltimaFechaTecleada = f->value().toDate();
    UltimoCodigoTecleado = TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt();
    UltimaSerieTecleada = TablaDatos->findField(QStringLiteral("C_SERIE"))
                              ? TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString()
                              : QString();
    TFRCDMDAlbaranPadre::NuevoRegistro();
}

void TFRCDMDAlbaran::AcVerFichaArticuloExecute()
{
    if (!TDetail || (TDetail->isEmpty() && !TDetail->isEditing()))
        return;
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (articulo.isEmpty())
        return;
    Table &art = DmRegistro().TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    art.edit();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    if (art.isEditing())
        art.cancel();
}

void TFRCDMDAlbaran::AcBorrarLineaExecute()
{
    if (Consultando || !TDetail)
        return;
    if (TDetail->isEditing())
        TDetail->cancel();
    if (!TDetail->isEmpty())
        TDetail->deleteRecord();
}
