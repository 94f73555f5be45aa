#include "masters/stock/TFRDatosMovAlmacen.h"

#include "forms/framework/GestionBrowses.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "masters/stock/TServicioAlmacen.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const QString kArticulo = QStringLiteral("C_ARTICULO");
}

TFRDatosMovAlmacen::TFRDatosMovAlmacen(QWidget *owner) : TFRCustomDatos(owner)
{
    TDM &d = DmRegistro();
    setObjectName(QStringLiteral("TFRDatosMovAlmacen"));
    setWindowTitle(QStringLiteral("Movimiento de Almacén"));
    TablaDatos = TablaRegistro(owner, d.TMovAlmacen);
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *pagina = new QWidget(Panel3);
    qobject_cast<QVBoxLayout *>(Panel3->layout())->addWidget(pagina);
    TConstructorCampos c(pagina, TablaDatos);
    auto conBoton = [&](DBEdit *e, QPushButton *&b, const char *nombre) {
        b = new QPushButton(QStringLiteral("..."), pagina);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        // The edit and its button share the row.
        const int fila = c.layout()->rowCount() - 1;
        QWidget *campo = c.layout()->itemAt(fila, QFormLayout::FieldRole)->widget();
        auto *caja = new QWidget(pagina);
        auto *l = new QHBoxLayout(caja);
        l->setContentsMargins(0, 0, 0, 0);
        c.layout()->removeWidget(campo);
        campo->setParent(caja);
        l->addWidget(campo, 1);
        l->addWidget(b);
        c.layout()->setWidget(fila, QFormLayout::FieldRole, caja);
        Q_UNUSED(e);
    };
    DBEArticulo = c.edit(QStringLiteral("DBEArticulo"), QStringLiteral("C. Artículo (Buscar F3)"), kArticulo);
    conBoton(DBEArticulo, BBuscarArticulo, "BBuscarArticulo");
    DBEOrigen = c.edit(QStringLiteral("DBEOrigen"), QStringLiteral("Origen"), QStringLiteral("C_ALMACENORIGEN"));
    conBoton(DBEOrigen, BOrigen, "BOrigen");
    DBEDestino = c.edit(QStringLiteral("DBEDestino"), QStringLiteral("Destino"), QStringLiteral("C_ALMACENDESTINO"));
    conBoton(DBEDestino, BDestino, "BDestino");
    c.fecha(QStringLiteral("DBEFecha"), QStringLiteral("Fecha"), QStringLiteral("FECHA"));
    c.edit(QStringLiteral("DBECantidad"), QStringLiteral("Cantidad"), QStringLiteral("CANTIDAD"));
    DBEDescripcion = c.edit(QStringLiteral("DBEDescripcion"), QStringLiteral("Descripción"), QStringLiteral("DESCRIPCION"));
    DBEArticulo->installEventFilter(this);
    DBEDescripcion->installEventFilter(this);

    connect(BBuscarArticulo, &QPushButton::clicked, this, [this] { runGuarded([this] { BuscarArticulo(); }); });
    connect(BOrigen, &QPushButton::clicked, this, [this] { runGuarded([this] { EligeAlmacen(true); }); });
    connect(BDestino, &QPushButton::clicked, this, [this] { runGuarded([this] { EligeAlmacen(false); }); });
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (f && f->fieldName().compare(kArticulo, Qt::CaseInsensitive) == 0 && !m_validando)
            runGuarded([this] { ValidaArticulo(); });
    });
    // With a text handler the edit hands the code over whole (Enter, Tab, a scan's Enter), not at
    // each keystroke: "c" of "CAM777" is no article yet.
    if (Field *f = TablaDatos->findField(kArticulo)) {
        f->onSetText = [](Field &x, const QString &t) { x.setValue(t); };
        m_tablaTexto = TablaDatos;
    }
    BeforeAceptarCambios = [this] {
        if (!TablaDatos->fieldValue(kArticulo).toString().isEmpty())
            ValidaArticulo();
    };
    FormCreate();
    DevolverCodigoCon(QStringLiteral("PRETRASACONTADORMOVIMIENTOALM"));
    fechaDeHoy();
    // The article of the movement is the current one of the articles table.
    const QString articulo = TablaDatos->fieldValue(kArticulo).toString();
    if (!articulo.isEmpty()) {
        if (!d.TArticulo.active())
            d.TArticulo.open();
        d.TArticulo.locate(QStringLiteral("CODIGO"), articulo);
    }
}

TFRDatosMovAlmacen::~TFRDatosMovAlmacen()
{
    // The movements table may outlive the form (or go first, with the browse that owns both).
    if (Field *f = m_tablaTexto ? m_tablaTexto->findField(kArticulo) : nullptr)
        f->onSetText = nullptr;
}

void TFRDatosMovAlmacen::fechaDeHoy()
{
    // A movement is written down the day it is made: a new one starts with today's date.
    if (TablaDatos->state() == DataSetState::Insert && TablaDatos->fieldValue(QStringLiteral("FECHA")).isNull())
        TablaDatos->setFieldValue(QStringLiteral("FECHA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void TFRDatosMovAlmacen::NuevoRegistro()
{
    TFRCustomDatos::NuevoRegistro();
    fechaDeHoy();
}

void TFRDatosMovAlmacen::BuscarArticulo()
{
    if (Consultando)
        throw SilentAbort();
    const QVariant codigo = GestionArticulos(this, true);
    if (codigo.isNull())
        return;
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->setFieldValue(kArticulo, codigo);
}

void TFRDatosMovAlmacen::ValidaArticulo()
{
    const QString tecleado = TablaDatos->fieldValue(kArticulo).toString();
    if (tecleado.isEmpty())
        return;
    const QString codigo = TServicioAlmacen::ResuelveArticulo(DmRegistro().connection(), tecleado);
    if (codigo != tecleado) {
        m_validando = true;
        struct Fin {
            bool &b;
            ~Fin() { b = false; }
        } fin{m_validando};
        TablaDatos->setFieldValue(kArticulo, codigo);
    }
    TDM &d = DmRegistro();
    if (!d.TArticulo.active())
        d.TArticulo.open();
    d.TArticulo.locate(QStringLiteral("CODIGO"), codigo);
}

void TFRDatosMovAlmacen::EligeAlmacen(bool origen)
{
    if (Consultando)
        return;
    if (!TFRArticulosAlmacen::SelectFromTArticulo(false))
        return;
    const QVariant almacen = DmRegistro().TArticuloAlmacen.fieldValue(QStringLiteral("C_ALMACEN"));
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->setFieldValue(origen ? QStringLiteral("C_ALMACENORIGEN") : QStringLiteral("C_ALMACENDESTINO"), almacen);
}

void TFRDatosMovAlmacen::DescripcionEnter()
{
    if (Consultando || !TablaDatos->isEditing() || !TablaDatos->fieldValue(QStringLiteral("DESCRIPCION")).toString().isEmpty())
        return;
    const QString articulo = TablaDatos->fieldValue(kArticulo).toString();
    const QString descripcion =
        articulo.isEmpty() ? QString()
                           : DmRegistro().connection()
                                 .selectValue(QStringLiteral("SELECT DESCRIPCION FROM TARTICULO WHERE CODIGO = ?"), {articulo})
                                 .toString();
    TablaDatos->setFieldValue(QStringLiteral("DESCRIPCION"),
                              TServicioAlmacen::DescripcionMovimiento(descripcion,
                                                                      TablaDatos->fieldValue(QStringLiteral("C_ALMACENORIGEN")),
                                                                      TablaDatos->fieldValue(QStringLiteral("C_ALMACENDESTINO"))));
}

bool TFRDatosMovAlmacen::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBEDescripcion && e->type() == QEvent::FocusIn)
        runGuarded([this] { DescripcionEnter(); });
    if (o == DBEArticulo && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        runGuarded([this] { BuscarArticulo(); });
        return true;
    }
    return TFRCustomDatos::eventFilter(o, e);
}
