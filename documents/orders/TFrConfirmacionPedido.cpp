#include "documents/orders/TFrConfirmacionPedido.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilFormularios.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "documents/orders/TServicioConfirmacion.h"
#include "documents/orders/TRejillasTallas.h"
#include "documents/orders/TServicioRecepcion.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Numeric cells are typed in the numeric edit, so quantities and prices stay well-formed numbers
// and the window's key filter can turn a typed "." into the decimal comma.
class DelegadoNumerico : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const Field *f = campo(i);
        if (!f || !fieldtype::isNumeric(f->dataType()))
            return QStyledItemDelegate::createEditor(parent, o, i);
        auto *e = new TFnpNumericEdit(parent);
        e->setDecimals(fieldtype::isInteger(f->dataType()) ? 0 : 2);
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &i) const override
    {
        auto *e = qobject_cast<TFnpNumericEdit *>(editor);
        if (!e)
            return QStyledItemDelegate::setEditorData(editor, i);
        e->setValue(QLocale().toDouble(i.data(Qt::EditRole).toString()));
        e->setProperty("inicial", e->text());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *m, const QModelIndex &i) const override
    {
        auto *e = qobject_cast<TFnpNumericEdit *>(editor);
        if (!e)
            return QStyledItemDelegate::setModelData(editor, m, i);
        // Leaving a cell untouched keeps its value, even one with more decimals than shown.
        if (e->text() != e->property("inicial").toString())
            m->setData(i, e->text(), Qt::EditRole);
    }

private:
    static const Field *campo(const QModelIndex &i)
    {
        auto *m = qobject_cast<const DataSetModel *>(i.model());
        return m ? m->fieldAt(i.column()) : nullptr;
    }
};

} // namespace

TFrConfirmacionPedido::TFrConfirmacionPedido(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrConfirmacionPedido"));
    setWindowTitle(QStringLiteral("Confirmación de Pedido"));
    TDM &d = DmRegistro();
    tabladatos = &d.TDtPedidoCompra;
    if (!tabladatos->active())
        tabladatos->open();
    auto *l = new QVBoxLayout(this);
    DBGLineas = new DBGrid(this);
    DBGLineas->setObjectName(QStringLiteral("DBGLineas"));
    DBGLineas->setDataSet(tabladatos);
    DBGLineas->setItemDelegate(new DelegadoNumerico(DBGLineas));
    // Each size's ordered quantity beside the confirmed one, titled after the line's article.
    TRejillasTallas::Columnas(*DBGLineas, QStringLiteral("R"), true, {QStringLiteral("PRECIO"), QStringLiteral("DESCUENTO")}, true);
    // What the supplier confirms: the quantities, and the price and discount he states.
    TRejillasTallas::SoloCantidades(*DBGLineas, QStringLiteral("R"), {QStringLiteral("PRECIO"), QStringLiteral("DESCUENTO")});
    l->addWidget(DBGLineas, 1);

    auto *totales = new QFormLayout;
    auto etiqueta = [this, totales](const char *nombre, const QString &texto) {
        auto *valor = new QLabel(this);
        valor->setObjectName(QLatin1String(nombre));
        auto *rotulo = new QLabel(texto, this);
        rotulo->setObjectName(QStringLiteral("L") + QLatin1String(nombre));
        totales->addRow(rotulo, valor);
        return valor;
    };
    LLineas = etiqueta("LLineas", QStringLiteral("Líneas"));
    LCantTotal = etiqueta("LCantTotal", QStringLiteral("Cant. Total"));
    LRecibida = etiqueta("LRecibida", QStringLiteral("Recibida"));
    LCantConfirmada = etiqueta("LCantConfirmada", QStringLiteral("Cant. Confirmada"));
    l->addLayout(totales);
    auto *progreso = new QHBoxLayout;
    LRegistros = new QLabel(this);
    LRegistros->setObjectName(QStringLiteral("LRegistros"));
    LPosicion = new QLabel(this);
    LPosicion->setObjectName(QStringLiteral("LPosicion"));
    LActual = new QLabel(this);
    LActual->setObjectName(QStringLiteral("LActual"));
    PBProgreso = new QProgressBar(this);
    PBProgreso->setObjectName(QStringLiteral("PBProgreso"));
    for (QWidget *w : {static_cast<QWidget *>(LRegistros), static_cast<QWidget *>(LPosicion), static_cast<QWidget *>(LActual),
                       static_cast<QWidget *>(PBProgreso)})
        progreso->addWidget(w);
    l->addLayout(progreso);
    CBConfirmarPrecios = new QCheckBox(QStringLiteral("Confirmar Precios"), this);
    CBConfirmarPrecios->setObjectName(QStringLiteral("CBConfirmarPrecios"));
    CBAcumular = new QCheckBox(QStringLiteral("ACUMULAR CONFIRMACION"), this);
    CBAcumular->setObjectName(QStringLiteral("CBAcumular"));
    CBAcumular->setChecked(true);
    l->addWidget(CBConfirmarPrecios);
    l->addWidget(CBAcumular);

    auto *barra = new QHBoxLayout;
    auto *menu = new QMenu(this);
    auto accion = [&](QAction *&a, const char *nombre, const QString &texto, QKeySequence tecla, std::function<void()> fn,
                      bool enMenu) {
        a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        connect(a, &QAction::triggered, this, [fn] { runGuarded(fn); });
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QStringLiteral("B") + QLatin1String(nombre).mid(2));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        barra->addWidget(b);
        if (enMenu)
            menu->addAction(a);
    };
    accion(AcArticulo, "AcArticulo", QStringLiteral("Por Artículo"), {}, [this] { ordenar(QStringLiteral("C_PEDIDOCOMPRA;C_ARTICULO;CODIGO")); }, false);
    accion(AcColor, "AcColor", QStringLiteral("Por Color"), {}, [this] { ordenar(QStringLiteral("C_PEDIDOCOMPRA;C_COLOR;C_ARTICULO")); }, false);
    accion(AcOrden, "AcOrden", QStringLiteral("Por Orden Intro"), {}, [this] { ordenar(QStringLiteral("C_PEDIDOCOMPRA;CODIGO")); }, false);
    accion(AcMarcaLinea, "AcMarcaLinea", QStringLiteral("F9 - Marca Linea"), QKeySequence(Qt::Key_F9), [this] { Marcar(true, false); }, true);
    accion(AcDesmarcaLinea, "AcDesmarcaLinea", QStringLiteral("F10 - Desmarca Linea"), QKeySequence(Qt::Key_F10),
           [this] { Marcar(false, false); }, true);
    accion(AcPedidoCompleta, "AcPedidoCompleta", QStringLiteral("Pedido Completa"), {}, [this] { Marcar(true, true); }, true);
    accion(AcDesmarcaPedido, "AcDesmarcaPedido", QStringLiteral("Desmarca Pedido"), {}, [this] { Marcar(false, true); }, true);
    accion(AcRefrescar, "AcRefrescar", QStringLiteral("Refrescar"), {}, [this] { Refrescar(); }, false);
    accion(AcImportarCSV, "AcImportarCSV", QStringLiteral("Importar CSV"), {}, [this] { AcImportarCSVExecute(); }, false);
    l->addLayout(barra);
    DBGLineas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGLineas, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(DBGLineas->viewport()->mapToGlobal(p)); });

    auto *botones = new QHBoxLayout;
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    botones->addStretch();
    botones->addWidget(BBTOk);
    botones->addWidget(BBTCancelar);
    l->addLayout(botones);
    connect(BBTOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBTCancelar, &QPushButton::clicked, this, [this] { reject(); });

    ElegirFichero = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Importar CSV"), QString(),
                                            QStringLiteral("CSV (*.csv *.txt);;* (*)"));
    };
    AbrirLog = [](const QString &ruta) { QDesktopServices::openUrl(QUrl::fromLocalFile(ruta)); };
    connect(tabladatos, &DataSet::dataChanged, this, [this] { actualizaAcciones(); });
    connect(tabladatos, &DataSet::currentChanged, this, [this] { TitulaTallas(); });
    KeyFilter::install(this);
    TRejillasTallas::SinBotonPorDefecto(*this);
    TitulaTallas();
    Refrescar();
}

void TFrConfirmacionPedido::TitulaTallas()
{
    const bool hay = tabladatos->active() && !tabladatos->isEmpty();
    TRejillasTallas::Titula(*DBGLineas, hay ? tabladatos->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString(),
                            QStringLiteral("R"));
}

int TFrConfirmacionPedido::pedido() const
{
    return DmRegistro().TPedidoCompra.fieldValue(QStringLiteral("CODIGO")).toInt();
}

void TFrConfirmacionPedido::actualizaAcciones()
{
    const bool lineas = tabladatos->active() && !tabladatos->isEmpty();
    for (QAction *a : {AcArticulo, AcColor, AcOrden, AcMarcaLinea, AcDesmarcaLinea, AcPedidoCompleta, AcDesmarcaPedido,
                       AcRefrescar, AcImportarCSV})
        a->setEnabled(lineas);
}

bool TFrConfirmacionPedido::Refrescar()
{
    TDM &d = DmRegistro();
    const auto t = TServicioConfirmacion(d.connection()).LeerTotales(pedido());
    const QLocale l;
    LLineas->setText(QString::number(t.lineas));
    LCantTotal->setText(l.toString(t.cantidadTotal, 'f', 2));
    LRecibida->setText(l.toString(t.servida, 'f', 2));
    LCantConfirmada->setText(l.toString(t.confirmada, 'f', 2));
    // The header is written and kept in edit, as the order form holds it.
    Table &cab = d.TPedidoCompra;
    if (cab.isEditing())
        cab.post();
    if (cab.state() == DataSetState::Browse && !cab.isEmpty())
        cab.edit();
    actualizaAcciones();
    return t.servida > 0;
}

bool TFrConfirmacionPedido::ConfirmaRecibidas()
{
    if (!Refrescar())
        return true;
    return TUtilMensajes::Pregunta(QStringLiteral("MSG_PEDIDO_STOCK"));
}

void TFrConfirmacionPedido::ordenar(const QString &campos)
{
    OrdenarTabla(*tabladatos, campos);
}

void TFrConfirmacionPedido::Marcar(bool confirmar, bool todoElPedido)
{
    if (tabladatos->isEditing())
        tabladatos->post();
    if (tabladatos->isEmpty())
        return;
    TServicioConfirmacion s(DmRegistro().connection());
    if (todoElPedido)
        s.MarcarPedido(pedido(), confirmar);
    else
        s.MarcarLinea(tabladatos->fieldValue(QStringLiteral("CODIGO")).toInt(), confirmar);
    tabladatos->refresh();
    Refrescar();
}

namespace {
bool avisoAnulado()
{
    return TLocalConfig::Global() ? TLocalConfig::Global()->avisoAnulado() : true;
}
bool aceptaAnulado(const QString &)
{
    return TUtilMensajes::Pregunta(QStringLiteral("MSG_CBARRAS_ANULADO"));
}
} // namespace

bool TFrConfirmacionPedido::ConfirmarCodigoBarras(const QString &codigo, QString &texto)
{
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioRecepcion::LineaFichero l;
    l.codigo = codigo.left(120).trimmed().toUpper();
    l.cantidad = cantidad;
    l.precio = precio;
    l.descuento = descuento;
    const auto c = TServicioRecepcion(DmRegistro().connection())
                       .ConfirmarCodigoBarras(l, pedido(), CBConfirmarPrecios->isChecked(), avisoAnulado(), aceptaAnulado);
    texto = c.texto;
    if (c.confirmado)
        tabladatos->refresh();
    return c.confirmado;
}

void TFrConfirmacionPedido::AcImportarCSVExecute()
{
    const QString ruta = ElegirFichero ? ElegirFichero() : QString();
    if (ruta.isEmpty())
        return;
    // Refused before the import starts, so the last import's log stays as it was.
    if (!QFileInfo::exists(ruta))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_FICHERO_NO_EXISTE")));
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioRecepcion::Resultado r;
    bool completo = false;
    // The log is written as the file is applied, never held whole; a refused file leaves an empty one.
    const QString carpeta = TUtilFicheros::RoamingDir();
    TServicioRecepcion::LogEnFichero log(carpeta);
    auto guardaLog = [&] {
        QString error;
        if (!(completo ? log.Cierra(&error) : TServicioRecepcion::GuardarLog(carpeta, {}, &error)))
            TUtilMensajes::Aviso(error);
        else if (AbrirLog)
            AbrirLog(log.ruta());
    };
    try {
        r = TServicioRecepcion(DmRegistro().connection())
                .ImportarFichero(ruta, pedido(), CBConfirmarPrecios->isChecked(), avisoAnulado(), aceptaAnulado,
                                 [this](int leidas, int total, const QString &codigo) {
                                     if (leidas == 1) {
                                         LRegistros->setText(QString::number(total));
                                         PBProgreso->setRange(0, total + 1);
                                     }
                                     PBProgreso->setValue(leidas);
                                     LPosicion->setText(QString::number(leidas));
                                     LActual->setText(codigo);
                                     QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                 },
                                 log.registro());
        completo = true;
    } catch (...) {
        guardaLog();
        tabladatos->refresh();
        throw;
    }
    guardaLog();
    if (completo) {
        tabladatos->refresh();
        Refrescar();
    }
}

void TFrConfirmacionPedido::done(int r)
{
    if (r == QDialog::Accepted) {
        bool seguir = false;
        runGuarded([&] {
            if (tabladatos->isEditing())
                tabladatos->post();
            seguir = ConfirmaRecibidas();
        });
        if (!seguir)
            return;
    } else if (tabladatos->isEditing()) {
        tabladatos->cancel();
    }
    QDialog::done(r);
}
