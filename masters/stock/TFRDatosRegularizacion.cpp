#include "masters/stock/TFRDatosRegularizacion.h"

#include "core/TIdioma.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QVBoxLayout>

TFRDatosRegularizacion::TFRDatosRegularizacion(QWidget *owner, TDM *dm) : TFRCustomDatos(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRDatosRegularizacion"));
    setWindowTitle(QStringLiteral("Datos Regularizacion"));
    TablaDatos = &m_dm.TRegularizacion;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *pagina = new QWidget(Panel3);
    qobject_cast<QVBoxLayout *>(Panel3->layout())->addWidget(pagina);
    TConstructorCampos c(pagina, TablaDatos);
    c.edit(QStringLiteral("DBEDescripcion"), QStringLiteral("Descripción"), QStringLiteral("DESCRIPCION"));
    DBEArticulo = c.edit(QStringLiteral("DBEArticulo"), QStringLiteral("Artículo"), QStringLiteral("C_ARTICULO"));
    LDescripcionArticulo = new QLabel(pagina);
    LDescripcionArticulo->setObjectName(QStringLiteral("LDescripcionArticulo"));
    c.layout()->addRow(LDescripcionArticulo);
    BArticulo = c.boton(QStringLiteral("BArticulo"), QStringLiteral("..."));
    c.edit(QStringLiteral("DBEAlmacen"), QStringLiteral("Almacén"), QStringLiteral("C_ALMACEN"));
    BAlmacen = c.boton(QStringLiteral("BAlmacen"), QStringLiteral("..."));
    c.fecha(QStringLiteral("DBDEFecha"), QStringLiteral("Fecha"), QStringLiteral("FECHA"));
    c.edit(QStringLiteral("DBEColor"), QStringLiteral("Color"), QStringLiteral("C_COLOR"));
    BColor = c.boton(QStringLiteral("BColor"), QStringLiteral("..."));
    for (QChar l : QStringLiteral("ABCDEFGHIJK"))
        c.edit(QStringLiteral("DBET") + l, QStringLiteral("T") + l, QStringLiteral("T") + l);
    connect(BArticulo, &QPushButton::clicked, this, [this] { runGuarded([this] { BArticuloClick(); }); });
    connect(BColor, &QPushButton::clicked, this, [this] { runGuarded([this] { BColorClick(); }); });
    connect(BAlmacen, &QPushButton::clicked, this, [this] { runGuarded([this] { BAlmacenClick(); }); });
    BeforeAceptarCambios = [this] { ValidarArticulo(); };
    if (Field *f = TablaDatos->findField(QStringLiteral("C_ARTICULO"))) {
        f->onChange = [this](Field &) { resuelveArticulo(); };
        // With a text handler the edit hands the code over whole (Enter, Tab, a scan's Enter), not
        // at each keystroke: "c" of "CAM777" is no article yet.
        f->onSetText = [](Field &x, const QString &t) { x.setValue(t); };
    }
    FormCreate();
    DevolverCodigoCon(QStringLiteral("PRETRASACONTADORREGULARIZACION"));
    muestraArticulo();
}

void TFRDatosRegularizacion::muestraArticulo()
{
    const QString art = TablaDatos->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (art.isEmpty()) {
        LDescripcionArticulo->clear();
        return;
    }
    DataSet &t = m_dm.TArticulo;
    if (!t.active())
        t.open();
    if (t.locate(QStringLiteral("CODIGO"), art))
        LDescripcionArticulo->setText(t.fieldValue(QStringLiteral("DESCRIPCION")).toString());
}

TFRDatosRegularizacion::~TFRDatosRegularizacion()
{
    // The adjustments table outlives the form.
    if (Field *f = TablaDatos->findField(QStringLiteral("C_ARTICULO"))) {
        f->onChange = nullptr;
        f->onSetText = nullptr;
    }
}

void TFRDatosRegularizacion::ValidarArticulo()
{
    if (Consultando || !TablaDatos->isEditing())
        return;
    emit TablaDatos->updateRecordRequested();
    resuelveArticulo();
}

void TFRDatosRegularizacion::resuelveArticulo()
{
    if (m_resolviendo || Consultando || !TablaDatos->isEditing())
        return;
    struct Guarda {
        bool &b;
        ~Guarda() { b = false; }
    } guarda{m_resolviendo = true};
    const QString texto = TablaDatos->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (texto.isEmpty())
        return;
    Connection &c = m_dm.connection();
    if (c.selectValue(QStringLiteral("SELECT CODIGO FROM TARTICULO WHERE CODIGO = ?"), {texto}).isNull()) {
        QVariant codigo = c.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TARTICULO WHERE CODIGOBARRAS = ?"), {texto});
        if (codigo.isNull())
            codigo = c.selectValue(QStringLiteral("SELECT FIRST 1 C_ARTICULO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"), {texto});
        if (codigo.isNull())
            throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("No se encuentra el artículo")));
        TablaDatos->setFieldValue(QStringLiteral("C_ARTICULO"), codigo.toString().trimmed());
    }
    muestraArticulo();
}

void TFRDatosRegularizacion::BArticuloClick()
{
    if (Consultando)
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    BuscaArticulo(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_ARTICULO")), -1, -1);   // any supplier, any season
    muestraArticulo();
}

void TFRDatosRegularizacion::BColorClick()
{
    if (Consultando)
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    const QVariant color = GestionColores(this, true);
    if (color.isValid() && !color.isNull())
        TablaDatos->setFieldValue(QStringLiteral("C_COLOR"), color);
}

void TFRDatosRegularizacion::BAlmacenClick()
{
    if (Consultando)
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    const QString art = TablaDatos->fieldValue(QStringLiteral("C_ARTICULO")).toString().trimmed();
    if (!art.isEmpty()) {
        if (!m_dm.TArticulo.active())
            m_dm.TArticulo.open();
        m_dm.TArticulo.locate(QStringLiteral("CODIGO"), art);
    }
    // The warehouse of the row the picker was left on, whether or not it was accepted.
    TFRArticulosAlmacen::SelectFromTArticulo(false);
    DataSet &stock = m_dm.TArticuloAlmacen;
    if (stock.active() && !stock.isEmpty())
        TablaDatos->setFieldValue(QStringLiteral("C_ALMACEN"), stock.fieldValue(QStringLiteral("C_ALMACEN")));
}
