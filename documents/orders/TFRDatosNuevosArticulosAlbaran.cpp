#include "documents/orders/TFRDatosNuevosArticulosAlbaran.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TTallas.h"
#include "documents/orders/TServicioNuevosArticulos.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/articles/TFrAnadirColores.h"
#include "masters/articles/TFrCodigosBarras.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using nombrescampo::kCodigo;

} // namespace

TFRDatosNuevosArticulosAlbaran::TFRDatosNuevosArticulosAlbaran(QWidget *owner, DataSet &cabecera, DataSet &lineas)
    : QDialog(owner), Tabladatos(&cabecera), TablaDatosDetalle(&lineas)
{
    setObjectName(QStringLiteral("TFRDatosNuevosArticulosAlbaran"));
    setWindowTitle(QStringLiteral("Alta de Artículos desde Albarán"));
    TDM &d = DmRegistro();
    Servicio = std::make_unique<TServicioNuevosArticulos>(d, cabecera, lineas);
    if (!d.TArticulo.active())
        d.TArticulo.open();
    auto *l = new QVBoxLayout(this);
    auto *arriba = new QFormLayout;
    l->addLayout(arriba);
    EC_Articulo = new QLineEdit(this);
    EC_Articulo->setObjectName(QStringLiteral("EC_Articulo"));
    EC_Articulo->installEventFilter(this);
    arriba->addRow(QStringLiteral("Referencia"), EC_Articulo);
    auto *fdoc = new QHBoxLayout;
    auto *doc = new QLabel(cabecera.fieldValue(kCodigo).toString(), this);
    doc->setObjectName(QStringLiteral("LDocumento"));
    fdoc->addWidget(doc);
    fdoc->addWidget(new QLabel(QStringLiteral("(Nueva o existente)"), this));
    arriba->addRow(QStringLiteral("Albarán"), fdoc);
    auto *prov = new QLabel(cabecera.fieldValue(QStringLiteral("C_PROVEEDOR")).toString(), this);
    prov->setObjectName(QStringLiteral("LProveedor"));
    arriba->addRow(QStringLiteral("Proveedor"), prov);

    auto accion = [this](QAction *&a, const char *nombre, const char *texto, const QKeySequence &tecla, QLayout *donde,
                         std::function<void()> f) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (!tecla.isEmpty())
            a->setShortcut(tecla);
        addAction(a);
        connect(a, &QAction::triggered, this, [f] { runGuarded(f); });
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        donde->addWidget(b);
    };
    auto boton = [this](QPushButton *&b, const char *nombre, const char *texto, QLayout *donde, std::function<void()> f) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        donde->addWidget(b);
        connect(b, &QPushButton::clicked, this, [f] { runGuarded(f); });
    };

    // Group 1: the article's data and colours.
    PArticulo = new QWidget(this);
    PArticulo->setObjectName(QStringLiteral("PArticulo"));
    l->addWidget(PArticulo);
    auto *la = new QVBoxLayout(PArticulo);
    auto *campos = new QWidget(PArticulo);
    la->addWidget(campos);
    TConstructorCampos c(campos, &d.TArticulo);
    c.edit(QStringLiteral("DBEDescripcion"), QStringLiteral("Descripción"), QStringLiteral("DESCRIPCION"));
    c.edit(QStringLiteral("DBEFamilia"), QStringLiteral("Cod. Familia"), QStringLiteral("C_FAMILIA"));
    c.edit(QStringLiteral("DBETallaje"), QStringLiteral("Tallaje"), QStringLiteral("C_TALLA"));
    c.edit(QStringLiteral("DBEPVP"), QStringLiteral("PVP"), QStringLiteral("PVP"));
    c.edit(QStringLiteral("DBEPrecioCompra"), QStringLiteral("Precio Compra"), QStringLiteral("PRECIOCOMPRA"));
    c.edit(QStringLiteral("DBEProveedor"), QStringLiteral("C. Proveedor"), QStringLiteral("C_PROVEEDOR1"));
    c.edit(QStringLiteral("DBETemporada"), QStringLiteral("Cod. Temporada"), QStringLiteral("C_ACABADO"));
    auto *fila = new QHBoxLayout;
    la->addLayout(fila);
    boton(BTallaje, "BTallaje", "Cargar de &archivo", fila, [this] { BTallajeClick(); });
    boton(BTemporada, "BTemporada", "Cargar de &archivo", fila, [this] { BTemporadaClick(); });
    auto *factor = new QLabel(QStringLiteral("Factor"), PArticulo);
    fila->addWidget(factor);
    EFactor = new QLineEdit(QStringLiteral("1"), PArticulo);
    EFactor->setObjectName(QStringLiteral("EFactor"));
    fila->addWidget(EFactor);
    fila->addWidget(new QLabel(QStringLiteral("X"), PArticulo));
    auto etiquetaPrecio = [&](QLabel *&lp, const char *nombre) {
        lp = new QLabel(PArticulo);
        lp->setObjectName(QString::fromLatin1(nombre));
        lp->installEventFilter(this);
        fila->addWidget(lp);
    };
    etiquetaPrecio(LNormal, "LNormal");
    etiquetaPrecio(LRedondeado, "LRedondeado");
    etiquetaPrecio(Lpsicologico, "Lpsicologico");
    la->addWidget(new QLabel(QStringLiteral("Colores"), PArticulo));
    DBGColores = new DBGrid(PArticulo);
    DBGColores->setObjectName(QStringLiteral("DBGColores"));
    DBGColores->setReadOnly(true);
    la->addWidget(DBGColores);
    auto *bc = new QHBoxLayout;
    la->addLayout(bc);
    boton(BMasColores, "BMasColores", "+ Colores", bc, [this] { MasColoresClick(); });
    boton(BMenosColor, "BMenosColor", "- Color", bc, [this] { MenosColorClick(); });
    accion(AcArticuloCorrecto, "AcArticuloCorrecto", "F8 - Artículo Correcto", Qt::Key_F8, bc, [this] { AcArticuloCorrectoExecute(); });
    accion(AcArticuloIncorrecto, "AcArticuloIncorrecto", "Artículo Incorrecto", {}, bc, [this] { AcArticuloIncorrectoExecute(); });

    // Group 2: the quantities.
    PCantidades = new QWidget(this);
    PCantidades->setObjectName(QStringLiteral("PCantidades"));
    l->addWidget(PCantidades, 1);
    auto *lc = new QVBoxLayout(PCantidades);
    DBGLineas = new DBGrid(PCantidades);
    DBGLineas->setObjectName(QStringLiteral("DBGLineas"));
    lc->addWidget(DBGLineas, 1);
    auto *bq = new QHBoxLayout;
    lc->addLayout(bq);
    CBBorrarAuto = new QCheckBox(QStringLiteral("Borrar Autom. las lineas a 0"), PCantidades);
    CBBorrarAuto->setObjectName(QStringLiteral("CBBorrarAuto"));
    CBBorrarAuto->setChecked(true);
    bq->addWidget(CBBorrarAuto);
    bq->addWidget(new QLabel(QStringLiteral("Almacén\r\npor defecto"), PCantidades));
    Ealmacen = new QLineEdit(QStringLiteral("1"), PCantidades);
    Ealmacen->setObjectName(QStringLiteral("Ealmacen"));
    bq->addWidget(Ealmacen);
    accion(AcCorregirArticulo, "AcCorregirArticulo", "F9 - Corregir Artículo", Qt::Key_F9, bq, [this] { EditarArticulo(); });
    accion(AcOtroArticulo, "AcOtroArticulo", "F10 - Otro Artículo", Qt::Key_F10, bq, [this] { AcOtroArticuloExecute(); });

    auto *siempre = new QHBoxLayout;
    l->addLayout(siempre);
    boton(BBIgual, "BBIgual", "=", siempre, [this] { BBIgualClick(); });
    accion(AcCodigoBarras, "AcCodigoBarras", "F7 - Códigos de barras", Qt::Key_F7, siempre, [this] { AcCodigoBarrasExecute(); });
    auto *cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BCerrar"));
    siempre->addWidget(cerrar);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);

    // The lines shown are those of the article handled last; the filter goes when the window closes.
    m_filtroPrevio = lineas.filtered();
    lineas.onFilterRecord = [this](DataSet &ds, bool &aceptar) {
        aceptar = ds.fieldValue(QStringLiteral("C_ARTICULO")).toString() == m_articulo;
    };
    habilita(PArticulo, false);
    habilita(PCantidades, false);
    TIdioma::instancia().DiccionarioFormlario(this);
    setWindowTitle(QString());
}

TFRDatosNuevosArticulosAlbaran::~TFRDatosNuevosArticulosAlbaran()
{
    if (TablaDatosDetalle && TablaDatosDetalle->onFilterRecord) {
        TablaDatosDetalle->onFilterRecord = nullptr;
        TablaDatosDetalle->setFiltered(m_filtroPrevio);
    }
}

void TFRDatosNuevosArticulosAlbaran::done(int r)
{
    // Typed quantities and article data are kept: a line or article that cannot be stored keeps
    // the window open with its message. Closing with Cancel drops an unstored article.
    if (TablaDatosDetalle && TablaDatosDetalle->isEditing() && !runGuarded([this] { TablaDatosDetalle->post(); }))
        return;
    TDM &d = DmRegistro();
    if (d.TArticulo.isEditing()) {
        if (r != QDialog::Accepted)
            d.TArticulo.cancel();
        else if (!runGuarded([&d] { d.TArticulo.post(); }))
            return;
    }
    // The document's lines show all of them again.
    if (TablaDatosDetalle) {
        TablaDatosDetalle->onFilterRecord = nullptr;
        TablaDatosDetalle->setFiltered(m_filtroPrevio);
    }
    QDialog::done(r);
}

void TFRDatosNuevosArticulosAlbaran::habilita(QWidget *grupo, bool si)
{
    grupo->setEnabled(si);
    if (grupo == PArticulo && si)
        abreColores();
    if (grupo == PCantidades && si)
        DBGLineas->setDataSet(TablaDatosDetalle);
}

void TFRDatosNuevosArticulosAlbaran::abreColores()
{
    DBGColores->setDataSet(&DmRegistro().TArticuloAlmacen);
    TDM &d = DmRegistro();
    if (!d.TArticuloAlmacen.active())
        d.TArticuloAlmacen.open();
    d.TArticuloAlmacen.refresh();
}

bool TFRDatosNuevosArticulosAlbaran::eventFilter(QObject *o, QEvent *e)
{
    if (o == EC_Articulo && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runGuarded([this] { Referencia(); });
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick)
        if (auto *l = qobject_cast<QLabel *>(o); l && (l == LNormal || l == LRedondeado || l == Lpsicologico)) {
            runGuarded([this, l] { CopiaPrecio(l); });
            return true;
        }
    return QDialog::eventFilter(o, e);
}

void TFRDatosNuevosArticulosAlbaran::Referencia()
{
    const QString ref = TServicioNuevosArticulos::Referencia(EC_Articulo->text());
    EC_Articulo->setText(ref);
    TDM &d = DmRegistro();
    if (d.TArticulo.isEditing())
        d.TArticulo.cancel();
    if (Servicio->Localiza(ref)) {
        cantidades();
        return;
    }
    EC_Articulo->setReadOnly(true);
    Servicio->NuevoArticulo(ref);
    EditarArticulo();
}

void TFRDatosNuevosArticulosAlbaran::EditarArticulo()
{
    EC_Articulo->setReadOnly(true);
    habilita(PArticulo, true);
    habilita(PCantidades, false);
    setWindowTitle(TIdioma::instancia().traduce(QStringLiteral("Modificando Artículo ")));
    LNormal->setText(QStringLiteral("PrecioNormal"));
    LRedondeado->setText(QStringLiteral("PrecioRedondeado"));
    Lpsicologico->setText(QStringLiteral("PrecioPsicológico"));
    LNormal->setEnabled(false);
    LRedondeado->setEnabled(false);
    Lpsicologico->setEnabled(false);
    TDM &d = DmRegistro();
    const QVariant familia = d.TArticulo.fieldValue(QStringLiteral("C_FAMILIA"));
    const QVariant factor = familia.isNull() ? QVariant() : d.TFamilia.lookup(kCodigo, familia, QStringLiteral("FACTOR"));
    if (!factor.isNull() && factor.isValid())
        EFactor->setText(QLocale().toString(factor.toDouble()));
    if (auto *w = findChild<QWidget *>(QStringLiteral("DBEDescripcion")))
        w->setFocus();
}

void TFRDatosNuevosArticulosAlbaran::BBIgualClick()
{
    const double factor = TServicioNuevosArticulos::Numero(EFactor->text(), QStringLiteral("Factor"));
    Table &a = DmRegistro().TArticulo;
    if (!a.isEditing())
        a.edit();
    const QVariant pc = a.fieldValue(QStringLiteral("PRECIOCOMPRA"));
    const auto p = TServicioNuevosArticulos::PreciosPropuestos(pc.isNull() ? 0.0 : pc.toDouble(), factor);
    LNormal->setText(DisplayFormat::formatAmount(p.normal));
    LRedondeado->setText(DisplayFormat::formatAmount(p.redondeado));
    Lpsicologico->setText(DisplayFormat::formatAmount(p.psicologico));
    for (QLabel *l : {LNormal, LRedondeado, Lpsicologico})
        l->setEnabled(true);
    if (auto *w = findChild<QWidget *>(QStringLiteral("DBEPVP")))
        w->setFocus();
}

void TFRDatosNuevosArticulosAlbaran::CopiaPrecio(QLabel *l)
{
    const std::optional<double> v = DisplayFormat::parseFloat(l->text());
    if (!l->isEnabled() || !v)
        return;
    Table &a = DmRegistro().TArticulo;
    if (!a.isEditing())
        a.edit();
    a[QStringLiteral("PVP")].setAsFloat(*v);
}

void TFRDatosNuevosArticulosAlbaran::MasColoresClick()
{
    Table &a = DmRegistro().TArticulo;
    if (a.isEditing())
        a.post();
    QString texto = QStringLiteral("1");
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Almacén")),
                                             TIdioma::instancia().traduce(QStringLiteral("Indique el almacén")), texto))
        return;
    const int almacen = TServicioNuevosArticulos::Entero(texto, QStringLiteral("Almacén"));
    Servicio->ColoresQueFaltan(almacen);
    TFrAnadirColores f(this, a.fieldValue(kCodigo).toString(), almacen);
    DialogService::instance().execDialog(f);
    abreColores();
    if (auto *w = findChild<QWidget *>(QStringLiteral("DBEPrecioCompra")))
        w->setFocus();
}

void TFRDatosNuevosArticulosAlbaran::MenosColorClick()
{
    DataSet &c = DmRegistro().TArticuloAlmacen;
    if (!c.active() || c.isEmpty() || !TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        return;
    c.deleteRecord();
}

void TFRDatosNuevosArticulosAlbaran::AcArticuloCorrectoExecute()
{
    Servicio->ComprobarArticulo();
    const QVariant pvp = DmRegistro().TArticulo.fieldValue(QStringLiteral("PVP"));
    if ((pvp.isNull() || pvp.toDouble() == 0) && !TUtilMensajes::Pregunta(QStringLiteral("MSG_PVP_BLANCO")))
        return;
    cantidades();
}

void TFRDatosNuevosArticulosAlbaran::cantidades()
{
    const int almacen = TServicioNuevosArticulos::Entero(Ealmacen->text(), QStringLiteral("Almacén"));
    EC_Articulo->setReadOnly(true);
    habilita(PArticulo, false);
    habilita(PCantidades, true);
    const QString articulo = DmRegistro().TArticulo.fieldValue(kCodigo).toString();
    filtraLineas(articulo);
    m_creadas += Servicio->LineasPorColor(almacen);
    TablaDatosDetalle->setFiltered(false);
    TablaDatosDetalle->setFiltered(true);
    TTallas::NombraTallaColumnasGrid(*DBGLineas, DmRegistro().Tallas.NombreTallas(articulo), false);
    setWindowTitle(TIdioma::instancia().traduce(QStringLiteral("Introducir Cantidades del Albarán")));
    DBGLineas->setFocus();
}

void TFRDatosNuevosArticulosAlbaran::filtraLineas(const QString &articulo)
{
    m_articulo = articulo;
    TablaDatosDetalle->setFiltered(false);
    TablaDatosDetalle->setFiltered(true);
}

void TFRDatosNuevosArticulosAlbaran::AcOtroArticuloExecute()
{
    if (TablaDatosDetalle->isEditing())
        TablaDatosDetalle->post();
    habilita(PArticulo, false);
    habilita(PCantidades, false);
    EC_Articulo->setReadOnly(false);
    EC_Articulo->clear();
    EC_Articulo->setFocus();
    setWindowTitle(TIdioma::instancia().traduce(QStringLiteral("Altas de Artículos")));
}

void TFRDatosNuevosArticulosAlbaran::AcArticuloIncorrectoExecute()
{
    Table &a = DmRegistro().TArticulo;
    if (a.state() == DataSetState::Insert) {
        a.cancel();
    } else {
        if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
            return;
        Servicio->BorrarArticulo(m_creadas);
    }
    AcOtroArticuloExecute();
}

void TFRDatosNuevosArticulosAlbaran::AcCodigoBarrasExecute()
{
    Servicio->ComprobarArticulo();
    TFrCodigosBarras f(this, DmRegistro().TArticulo.fieldValue(kCodigo).toString());
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        throw SilentAbort();
}

void TFRDatosNuevosArticulosAlbaran::BTallajeClick()
{
    const QVariant v = GestionTallas(this, true);
    if (!v.isValid() || v.isNull())
        return;
    Table &a = DmRegistro().TArticulo;
    if (!a.isEditing())
        a.edit();
    a[QStringLiteral("C_TALLA")].setValue(v);
}

void TFRDatosNuevosArticulosAlbaran::BTemporadaClick()
{
    const QVariant v = GestionTemporadas(this, true);
    if (!v.isValid() || v.isNull())
        return;
    Table &a = DmRegistro().TArticulo;
    if (!a.isEditing())
        a.edit();
    a[QStringLiteral("C_ACABADO")].setValue(v);
}
