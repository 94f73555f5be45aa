#include "documents/invoices/TFRCDMDFactura.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "data/TTallas.h"
#include "documents/invoices/TServicioFactura.h"
#include "documents/notes/ColumnasLineas.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/articles/TFrArticuloColor.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QGroupBox>

TFRCDMDFactura::TFRCDMDFactura(QWidget *owner) : TFRCDMDFacturaPadre(owner)
{
    setObjectName(QStringLiteral("TFRCDMDFactura"));
    AcVerArticulo = accion("AcVerArticulo", "Ver Artículo (F9)", Qt::Key_F9);
    AcArticuloColor = accion("AcArticuloColor", "Articulos (F6)", Qt::Key_F6);
    connect(AcVerArticulo, &QAction::triggered, this, [this] { runGuarded([this] { VerArticulo(); }); });
    connect(AcArticuloColor, &QAction::triggered, this, [this] { runGuarded([this] { ArticuloColor(); }); });
}

TFRCDMDFactura::~TFRCDMDFactura() = default;

void TFRCDMDFactura::FormCreateFacturaSumario(const QString &sqlSumario)
{
    QsumarioEx = new Query(dm.connection(), this);
    QsumarioEx->setObjectName(QStringLiteral("QsumarioEx"));
    QsumarioEx->setSqlText(sqlSumario);
    Desglose = QsumarioEx;
    FormCreateFactura();
    GBDesglose->setTitle(QStringLiteral("Sumario"));
    QsumarioEx->setParam(QStringLiteral("CODIGO"), CodigoFactura());
    QsumarioEx->open();
    ReaplicarExenciones();
    connect(QDtFactura, &DataSet::recordChanged, this, [this](Field *f) {
        runGuarded([&] {
            nuevoArticuloLinea(f);
            if (f && f->fieldName().compare(QLatin1String("C_ARTICULO"), Qt::CaseInsensitive) == 0)
                TitulaTallas();
        });
    });
    // The size columns are titled after the current line's article.
    connect(QDtFactura, &DataSet::currentChanged, this, [this] { runGuarded([this] { TitulaTallas(); }); });
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(QDtFactura, senal, this, [this] { actualizaFicha(); });
    connect(QDtFactura, &DataSet::recordChanged, this, [this] { actualizaFicha(); });
    actualizaFicha();
    // A size typed in a cell is followed by "X" inside the cell's editor, a child of the viewport.
    DBGDetalles->viewport()->installEventFilter(this);
    // "..." in any cell but the article's: an article searched, then its sizes by colour.
    connect(DBGDetalles, &DBGrid::editButtonClicked, this, [this](Field *f) {
        if (!f || Consultando || f->fieldName().compare(QLatin1String("C_ARTICULO"), Qt::CaseInsensitive) == 0)
            return;
        runGuarded([this] { ArticuloColor(); });
    });
}

void TFRCDMDFactura::ColumnasDeLineas(const QList<QPair<QString, QString>> &columnas)
{
    QStringList elipsis;
    for (const auto &c : columnas) {
        if (c.first == ColumnasLineas::Tallas) {
            for (int i = 1; i <= TTallas::NumeroTallas; ++i)
                elipsis << TTallas::NombreCampoTalla(i, false);
        } else if (c.first.compare(QLatin1String("C_ARTICULO"), Qt::CaseInsensitive) != 0) {
            elipsis << c.first;
        }
    }
    ColumnasLineas::Aplica(*DBGDetalles, columnas, elipsis);
}

bool TFRCDMDFactura::SaltoAPrecio(QKeyEvent *e)
{
    if (e->text().compare(QLatin1String("x"), Qt::CaseInsensitive) != 0)
        return false;
    Field *f = DBGDetalles->selectedField();
    if (!f || !f->fieldName().startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return false;
    DataSetModel *m = DBGDetalles->dataModel();
    for (int c = 0; c < m->columnCount(); ++c)
        if (Field *p = m->fieldAt(c); p && p->fieldName().compare(QLatin1String("PRECIO"), Qt::CaseInsensitive) == 0) {
            // Leaving the cell commits what its editor holds.
            DBGDetalles->setCurrentIndex(m->index(qMax(0, DBGDetalles->currentIndex().row()), c));
            return true;
        }
    return false;
}

bool TFRCDMDFactura::eventFilter(QObject *o, QEvent *e)
{
    if (DBGDetalles) {
        if (e->type() == QEvent::ChildAdded && o == DBGDetalles->viewport()) {
            QObject *hijo = static_cast<QChildEvent *>(e)->child();
            if (hijo->isWidgetType())
                hijo->installEventFilter(this);
        } else if (e->type() == QEvent::KeyPress && o->isWidgetType()
                   && (o == DBGDetalles || DBGDetalles->viewport()->isAncestorOf(static_cast<QWidget *>(o)))
                   && SaltoAPrecio(static_cast<QKeyEvent *>(e))) {
            return true;
        }
    }
    return TFRCDMDFacturaPadre::eventFilter(o, e);
}

void TFRCDMDFactura::ComprobarFactura()
{
    if (TablaDatos->fieldValue(QStringLiteral("C_SERIE")).toString().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(ClaveSerieIncorrecta));
    if (!ExisteCodigo(CampoAsociacion == QLatin1String("C_CLIENTE") ? QStringLiteral("TCLIENTE") : QStringLiteral("TPROVEEDOR"),
                      CampoAsociacion))
        throw DataSetError(TraduceMensaje(ClaveParteIncorrecta));
    TFRCDMDFacturaPadre::ComprobarFactura();
    // Numbers and dates of a series run together: a number not typed yet is the series' next.
    TServicioFactura(dm.connection())
        .ComprobarFechaSerie(CampoAsociacion != QLatin1String("C_CLIENTE"), TablaDatos->fieldValue(QStringLiteral("C_SERIE")),
                             TablaDatos->fieldValue(CampoNumero), CodigoFactura(), TablaDatos->fieldValue(QStringLiteral("FECHAFACTURA")));
}

void TFRCDMDFactura::CabeceraANotas()
{
    (*TDetail)[QStringLiteral("C_SERIE")].setValue(TablaDatos->fieldValue(QStringLiteral("C_SERIE")));
    (*TDetail)[CampoAsociacion].setValue(TablaDatos->fieldValue(CampoAsociacion));
    (*TDetail)[CampoFechaDetail].setValue(TablaDatos->fieldValue(QStringLiteral("FECHAFACTURA")));
    TFRCDMDFacturaPadre::CabeceraANotas();
}

void TFRCDMDFactura::grabaCabecera()
{
    if (QDtFactura->isEditing())
        QDtFactura->checkBrowseMode();
    if (TablaDatos->isEditing()) {
        TablaDatos->post();
        EditarCabecera();
    }
}

void TFRCDMDFactura::SobreTodasLasLineas(const std::function<void()> &f)
{
    grabaCabecera();
    SinRefresco = true;
    try {
        f();
    } catch (...) {
        SinRefresco = false;
        RefrescarTrasGrabar(nullptr);
        throw;
    }
    SinRefresco = false;
    RefrescarTrasGrabar(nullptr);
}

void TFRCDMDFactura::MostrarUltimosPrecios(const QString &sql)
{
    const QString articulo = QDtFactura->isEmpty() ? QString() : QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    if (dm.connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = ?"), {articulo}).toInt() == 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    Query q(dm.connection());
    q.setSqlText(sql);
    q.setParam(CampoAsociacion, TablaDatos->fieldValue(CampoAsociacion));
    q.setParam(QStringLiteral("C_ARTICULO"), articulo);
    q.open();
    TFRConsulta::CreateFromDataset(QStringLiteral("Últimos Precios "), q);
}

void TFRCDMDFactura::nuevoArticuloLinea(Field *campo)
{
    if (m_enLinea || !campo || campo->isNull() || campo->fieldName().compare(QLatin1String("C_ARTICULO"), Qt::CaseInsensitive) != 0)
        return;
    m_enLinea = true;
    try {
        DataSet &l = *QDtFactura;
        const QVariant parte = TablaDatos->fieldValue(CampoAsociacion);
        const QString divisa = TablaDatos->fieldValue(QStringLiteral("C_DIVISA")).toString();
        int talla = 0, tallaDefecto = 0, color = -1;
        if (TDetail == &dm.TAlbaran)
            dm.DoDtAlbaranNewArticulo(campo->asString(), divisa, parte.isNull() ? 0 : parte.toInt(), l, talla, tallaDefecto, color);
        else
            dm.DoDtPedidoNewArticulo(campo->asString(), divisa, parte.isNull() ? 0 : parte.toInt(), l, talla, tallaDefecto, color);
        if (color >= 0)
            l[QStringLiteral("C_COLOR")].setValue(color);
        if (tallaDefecto > 0) {
            const QString campoTalla = TTallas::NombreCampoTalla(tallaDefecto, false);
            l[campoTalla].setValue(1);
            // The grid goes to that size once the cell being left has moved on, so the next key
            // (another unit, "X" to the price) lands there.
            QMetaObject::invokeMethod(
                this,
                [this, campoTalla] {
                    DataSetModel *m = DBGDetalles ? DBGDetalles->dataModel() : nullptr;
                    const int c = m ? m->columnOf(campoTalla) : -1;
                    if (c >= 0)
                        DBGDetalles->setCurrentIndex(m->index(qMax(0, DBGDetalles->currentIndex().row()), c));
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
        m_enLinea = false;
        throw;
    }
    m_enLinea = false;
}

void TFRCDMDFactura::TitulaTallas()
{
    if (!QDtFactura->active())
        return;
    const QString articulo = QDtFactura->isEmpty() && !QDtFactura->isEditing()
                                 ? QString()
                                 : QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (m_articuloTallas && articulo == *m_articuloTallas)
        return;
    m_articuloTallas = articulo;
    dm.Tallas.TitulaLinea(*DBGDetalles, articulo);
}

void TFRCDMDFactura::actualizaFicha()
{
    const bool linea = QDtFactura && QDtFactura->active() && (!QDtFactura->isEmpty() || QDtFactura->isEditing());
    AcVerArticulo->setEnabled(linea && !QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed().isEmpty());
}

void TFRCDMDFactura::VerArticulo()
{
    if (QDtFactura->isEmpty() && !QDtFactura->isEditing())
        return;
    const QString articulo = QDtFactura->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (articulo.isEmpty())
        return;
    Table &art = dm.TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {articulo}));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    if (art.isEditing())
        art.cancel();
}

void TFRCDMDFactura::ArticuloColor()
{
    if (Consultando)
        return;
    const QVariant articulo = GestionArticulos(this, true, -1, -1);
    if (articulo.isNull())
        return;
    if (QDtFactura->isEditing())
        QDtFactura->post();
    TFrArticuloColor f(this, articulo.toString(), QDtFactura, -1);
    DialogService::instance().execDialog(f);
    RefrescarTrasGrabar(nullptr);
}
