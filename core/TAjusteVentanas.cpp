#include "core/TAjusteVentanas.h"

#include "core/TIdioma.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QHash>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QBoxLayout>
#include <QTableView>
#include <QTimer>

namespace {
// Room for the window icon and the title bar's buttons.
constexpr int kMargenTitulo = 140;
constexpr const char *kAjustada = "qv_ventanaAjustada";

// Captions of the columns that lists and lookups show by their bare name.
const QHash<QString, QString> &rotulosColumnas()
{
    static const QHash<QString, QString> r{
        {"C_ARTICULO", "Artículo"}, {"ARTICULO", "Artículo"}, {"DESCRIPCION", "Descripción"},
        {"RAZONSOCIAL", "Razón Social"}, {"C_CLIENTE", "Cliente"}, {"C_PROVEEDOR", "Proveedor"},
        {"C_PROVEEDOR1", "Proveedor"}, {"STOCKACTUAL", "Stock Actual"}, {"FECHAHORA", "Fecha/Hora"},
        {"C_ALMACEN", "Almacén"}, {"CODIGOBARRAS", "Código de Barras"}, {"DESCRIPCIONTALLA", "Talla"},
        {"DESCUENTO", "Descuento"}, {"C_COLOR", "Color"}, {"C_TALLA", "Tallaje"}, {"FECHA", "Fecha"},
        {"CODIGO", "Código"}, {"IMPORTE", "Importe"}, {"CANTIDAD", "Cantidad"}, {"PVP", "P.V.P."},
        {"NOMBRE", "Nombre"}, {"TEMPORADA", "Temporada"}, {"C_TEMPORADA", "Temporada"}, {"SECCION", "Sección"},
        {"C_FAMILIA", "Familia"}, {"C_AGENTE", "Agente"}, {"C_CAJA", "Caja"}, {"C_SERIE", "Serie"},
        {"C_FORMAPAGO", "Forma de Pago"}, {"FECHAINICIAL", "Fecha Inicial"}, {"FECHAFINAL", "Fecha Final"},
        {"REFPROVEEDOR", "Referencia"}, {"VISIBLE", "Visible"}, {"SUMAACTUAL", "Stock Actual"},
        {"SUMAREAL", "Stock Real"}, {"SUMAPOSITIVO", "Stock Positivo"}, {"DESCUENTOREBAJAS", "Descuento Rebajas"},
        {"FECHAINIREBAJAS", "Inicio Rebajas"}, {"FECHAFINREBAJAS", "Fin Rebajas"}, {"C_ACABADO", "Temporada"},
        {"POBLACION", "Población"}, {"PROVINCIA", "Provincia"}, {"TELEFONO", "Teléfono"}, {"NIF", "NIF"},
        {"TEMPORADABASE", "Temporada"}, {"PATRONESENCAJADOS", "Patrones Encajados"},
        {"C_ARTICULO_INT", "Artículo Interno"}, {"C_TALLAINT", "Tallaje Interno"}, {"IDTALLA_INT", "Id. Talla Interna"},
        {"ARTICULO_EXT", "Artículo Externo"}, {"DESCRIPCION_EXT", "Descripción Externa"},
        {"CODIGOBARRAS_EXT", "Código de Barras Externo"}, {"PVPTIENDA", "PVP Tienda"},
        {"REF_PROVEEDOR_EXT", "Referencia Proveedor"}, {"COMPOSICION", "Composición"}, {"IMPORTADO", "Importado"},
        {"TOTAL", "Total"}, {"SUBTOTAL", "Subtotal"}, {"NUMEROTICKET", "Nº Ticket"}, {"OBSERVACIONES", "Observaciones"},
        {"RAZONPENDIENTE", "Razón"},
    };
    return r;
}

// Captions the window's own translation leaves alone because they carry no name (a form row's
// label, a menu's items), outside the inner parts of the toolkit's compound widgets.
void traduceSinNombre(const TIdioma &idioma, QWidget *ventana)
{
    for (QObject *o : ventana->findChildren<QObject *>()) {
        // A button's pop-up menu is titled like the button; as a submenu its title is what shows.
        if (auto *m = qobject_cast<QMenu *>(o))
            m->setTitle(idioma.BuscarDiccionario(m->title()));
        // A link label ("<a href=...>Buscar...</a>"): its visible text.
        if (auto *l = qobject_cast<QLabel *>(o)) {
            static const QRegularExpression enlace(QStringLiteral("^(<a [^>]*>)(.*)(</a>)$"));
            const QRegularExpressionMatch m = enlace.match(l->text());
            if (m.hasMatch()) {
                l->setText(m.captured(1) + idioma.BuscarDiccionario(m.captured(2)) + m.captured(3));
                continue;
            }
        }
        if (!o->objectName().isEmpty()
            || !(qobject_cast<QLabel *>(o) || qobject_cast<QAbstractButton *>(o) || qobject_cast<QGroupBox *>(o)
                 || qobject_cast<QAction *>(o)))
            continue;
        bool interior = false;
        for (QObject *p = o->parent(); p && p != ventana && !interior; p = p->parent())
            interior = qobject_cast<QCalendarWidget *>(p) || qobject_cast<QAbstractSpinBox *>(p);
        if (!interior)
            idioma.DiccionarioComponentes(o);
    }
}

// A grid column titled with its bare column name gets the column's caption.
void rotulaColumnas(QWidget *ventana)
{
    static const QRegularExpression nombreColumna(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (QTableView *g : ventana->findChildren<QTableView *>()) {
        QAbstractItemModel *m = g->model();
        if (!m)
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString t = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!nombreColumna.match(t).hasMatch())
                continue;
            const auto it = rotulosColumnas().constFind(t);
            if (it != rotulosColumnas().cend())
                m->setHeaderData(c, Qt::Horizontal, it.value(), Qt::DisplayRole);
        }
    }
}
} // namespace

int TAjusteVentanas::AnchoTitulo(const QWidget *ventana)
{
    QString titulo = ventana->windowTitle();
    titulo.remove(QStringLiteral("[*]"));
    // The title bar also carries the program's name.
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && titulo != programa)
        titulo += QStringLiteral(" \u2014 ") + programa;
    QFont f = QApplication::font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(titulo) + kMargenTitulo;
}

void TAjusteVentanas::AjustaAncho(QWidget *ventana)
{
    int ancho = AnchoTitulo(ventana);
    if (const QScreen *s = ventana->screen())
        ancho = qMin(ancho, s->availableGeometry().width());
    if (ventana->width() >= ancho || ventana->maximumWidth() < ancho)
        return;
    ventana->setMinimumWidth(ancho);
    ventana->resize(ancho, ventana->height());
}

QSize TAjusteVentanas::Limite()
{
    // The screen the shops use (1366x768), less the desktop's panel and the title bar: a window
    // made for it opens the same on any larger screen.
    return QSize(1366, 768 - 40);
}

void TAjusteVentanas::AjustaAPantalla(QWidget *ventana)
{
    const QSize limite = Limite();
    QLayout *l = ventana->layout();
    if (!l)
        return;
    const QSize necesita = ventana->size().expandedTo(l->minimumSize());
    if (necesita.height() <= limite.height() && necesita.width() <= limite.width())
        return;
    // The window's content scrolls; a closing row of buttons stays below it, always in sight.
    QLayoutItem *botones = nullptr;
    auto *caja = qobject_cast<QBoxLayout *>(l);
    if (caja && caja->direction() == QBoxLayout::TopToBottom && caja->count() > 1) {
        QLayoutItem *ultimo = caja->itemAt(caja->count() - 1);
        QWidget *w = ultimo->widget();
        bool conBotones = w && (qobject_cast<QAbstractButton *>(w) || !w->findChildren<QAbstractButton *>().isEmpty());
        if (QLayout *fila = ultimo->layout())
            for (int i = 0; i < fila->count() && !conBotones; ++i)
                conBotones = fila->itemAt(i)->widget() && qobject_cast<QAbstractButton *>(fila->itemAt(i)->widget());
        if (conBotones)
            botones = caja->takeAt(caja->count() - 1);
    }
    auto *contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("qv_contenido"));
    contenido->setLayout(l);   // takes the layout and reparents its widgets
    auto *desplazable = new QScrollArea(ventana);
    desplazable->setObjectName(QStringLiteral("qv_desplazable"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    desplazable->setWidget(contenido);
    auto *nuevo = new QVBoxLayout(ventana);
    nuevo->setContentsMargins(0, 0, 0, 0);
    nuevo->addWidget(desplazable, 1);
    if (botones) {
        if (QWidget *w = botones->widget()) {
            nuevo->addWidget(w);
            delete botones;
        } else if (QLayout *fila = botones->layout()) {
            nuevo->addLayout(fila);   // the item is the layout itself
        }
    }
    ventana->setMinimumSize(0, 0);
    ventana->resize(std::min(necesita.width(), limite.width()), std::min(necesita.height(), limite.height()));
}

bool TAjusteVentanas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow() || !qobject_cast<QDialog *>(w) || w->property(kAjustada).toBool())
        return false;
    w->setProperty(kAjustada, true);
    // The boxes the toolkit builds carry no names for the window translation: their buttons and
    // caption are translated here.
    const TIdioma &idioma = TIdioma::instancia();
    if (idioma.VerificaIdioma() && (qobject_cast<QMessageBox *>(w) || qobject_cast<QInputDialog *>(w))) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            b->setText(idioma.traduce(b->text()));
        w->setWindowTitle(idioma.traduce(w->windowTitle()));
    } else {
        // Every other window: captions instead of column names, then the whole window in the
        // workstation's language, whether or not the window translates itself.
        if (idioma.VerificaIdioma()) {
            idioma.DiccionarioFormlario(w);
            traduceSinNombre(idioma, w);
        }
        // Grids are often opened by the window's own show: their columns once the show is done.
        QTimer::singleShot(0, w, [w] {
            rotulaColumnas(w);
            TIdioma::instancia().DiccionarioDBGrid(w->findChildren<QTableView *>());
        });
    }
    AjustaAPantalla(w);
    AjustaAncho(w);
    return false;
}
