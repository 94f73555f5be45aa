#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/articles/TFrAnadirColores.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/printing/TServicioImpresion.h"
#include "masters/common/AccionBarra.h"
#include "platform/report/ReportPreview.h"
#include "masters/articles/TCSVEnlaceWeb.h"
#include "masters/articles/TFRDatosArticuloProveedores.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFrCodigosBarras.h"
#include "masters/articles/TServicioFichaArticulo.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBImage.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeySequence>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

TDM &dmCDatosArticulo() { return *TDM::Global(); }

struct FuenteNombre {
    const char *campo, *sql;
};
// Where each code's name is read, by key.
constexpr FuenteNombre kNombres[] = {
    {"C_IVA", "SELECT IVA FROM TIVA WHERE CODIGO = ?"},
    {"C_DIVISA", "SELECT DESCRIPCION FROM TDIVISA WHERE CODIGO = ?"},
    {"C_FAMILIA", "SELECT DESCRIPCION FROM TFAMILIA WHERE CODIGO = ?"},
    {"C_SECCION", "SELECT DESCRIPCION FROM TSECCION WHERE CODIGO = ?"},
    {"C_COLOR", "SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = ?"},
    {"C_TALLA", "SELECT DESCRIPCION FROM TTALLA WHERE CODIGO = ?"},
    {"C_ACABADO", "SELECT DESCRIPCION FROM TACABADO WHERE CODIGO = ?"},
    {"C_TEMPORADABASE", "SELECT DESCRIPCION FROM TACABADO WHERE CODIGO = ?"},
    {"C_PROVEEDOR1", "SELECT RAZONSOCIAL FROM TPROVEEDOR WHERE CODIGO = ?"},
    {"C_ALMACENDEFECTO", "SELECT DESCRIPCION FROM TALMACEN WHERE CODIGO = ?"},
};

struct Documento {
    const char *titulo;
    QStringList sql;
};

// Every list takes the article code as :codigo.
const QList<Documento> &documentos()
{
    static const QList<Documento> d{
        {"Pedidos Venta con el artículo: ",
         {"SELECT P.CODIGO, P.C_SERIE, P.C_CLIENTE, C.RAZONSOCIAL, P.FECHAPEDIDOVENTA, "
          "CASE WHEN P.FINALIZADO = 1 THEN 'Sí' ELSE 'No' END AS FINALIZADO, D.C_COLOR, D.C_ALMACEN, D.CANTIDAD, D.CANTIDADSERVIDA",
          "FROM TDETALLEPEDIDOVENTA D JOIN TPEDIDOVENTA P ON P.CODIGO = D.C_PEDIDOVENTA LEFT JOIN TCLIENTE C ON C.CODIGO = P.C_CLIENTE",
          "WHERE D.C_ARTICULO = :codigo ORDER BY P.FECHAPEDIDOVENTA DESC, P.CODIGO DESC"}},
        {"Pedidos Compra con el artículo: ",
         {"SELECT P.CODIGO, P.C_SERIE, P.C_PROVEEDOR, V.RAZONSOCIAL, P.FECHAPEDIDOCOMPRA, "
          "CASE WHEN P.FINALIZADO = 1 THEN 'Sí' ELSE 'No' END AS FINALIZADO, D.C_COLOR, D.C_ALMACEN, D.CANTIDAD, D.CANTIDADSERVIDA",
          "FROM TDETALLEPEDIDOCOMPRA D JOIN TPEDIDOCOMPRA P ON P.CODIGO = D.C_PEDIDOCOMPRA LEFT JOIN TPROVEEDOR V ON V.CODIGO = P.C_PROVEEDOR",
          "WHERE D.C_ARTICULO = :codigo ORDER BY P.FECHAPEDIDOCOMPRA, P.CODIGO"}},
        {"Albaranes Venta con el artículo: ",
         {"SELECT A.CODIGO, A.C_SERIE, A.FECHAALBARAN, A.C_AGENTE, A.C_CLIENTE, C.RAZONSOCIAL, D.C_COLOR, D.CANTIDAD, D.PRECIO, D.SUBTOTAL",
          "FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN LEFT JOIN TCLIENTE C ON C.CODIGO = A.C_CLIENTE",
          "WHERE D.C_ARTICULO = :codigo ORDER BY A.FECHAALBARAN DESC"}},
        {"Albaranes Compra con el artículo: ",
         {"SELECT P.CODIGO, P.C_SERIE, P.FECHAPEDIDO, P.C_PROVEEDOR, D.C_ARTICULO, D.C_ALMACEN, D.CANTIDAD, D.PRECIO, D.SUBTOTAL, D.DESCRIPCION",
          "FROM TDETALLEPEDIDO D JOIN TPEDIDO P ON P.CODIGO = D.C_PEDIDO",
          "WHERE D.C_ARTICULO = :codigo ORDER BY P.FECHAPEDIDO DESC"}},
        {"Facturas Venta con el artículo: ",
         {"SELECT F.CODIGO, F.NUMEROFACTURA, F.C_SERIE, F.FECHAFACTURA, F.C_CLIENTE, A.CODIGO AS ALBARAN, A.REFPEDIDOCLIENTE, "
          "D.C_ARTICULO, D.C_ALMACEN, D.CANTIDAD, D.SUBTOTAL, D.DESCRIPCION",
          "FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN JOIN TFACTURA F ON F.CODIGO = A.C_FACTURA",
          "WHERE D.C_ARTICULO = :codigo ORDER BY F.FECHAFACTURA DESC"}},
        {"Facturas Compra con el artículo: ",
         {"SELECT F.CODIGO, F.NUMEROFACTURAPAGO, F.C_SERIE, F.FECHAFACTURA, F.C_PROVEEDOR, P.CODIGO AS ALBARAN, "
          "D.C_ARTICULO, D.C_ALMACEN, D.CANTIDAD, D.SUBTOTAL, D.DESCRIPCION",
          "FROM TDETALLEPEDIDO D JOIN TPEDIDO P ON P.CODIGO = D.C_PEDIDO JOIN TFACTURAPAGO F ON F.CODIGO = P.C_FACTURAPAGO",
          "WHERE D.C_ARTICULO = :codigo ORDER BY F.FECHAFACTURA DESC"}},
        {"Tickets con el artículo: ",
         {"SELECT T.NUMEROTICKET, T.C_SERIE, T.FECHAHORA, D.C_ALMACEN, D.CANTIDAD, D.SUBTOTAL, D.DESCRIPCION",
          "FROM TDETALLETICKET D JOIN TTICKET T ON T.CODIGO = D.C_TICKET",
          "WHERE D.C_ARTICULO = :codigo ORDER BY T.FECHAHORA DESC"}},
        {"Stock del artículo: ",
         {"SELECT C_ALMACEN, C_ARTICULO, STOCKACTUAL, STOCKMINIMO, STOCKRECOMENDADO, STOCKINICIAL",
          "FROM TARTICULOALMACEN WHERE C_ARTICULO = :codigo ORDER BY C_ALMACEN, C_COLOR"}},
    };
    return d;
}

struct Movimiento {
    const char *accion, *titulo;
    QStringList sql;
};

QString sumaTallas(const char *alias)
{
    QStringList l;
    for (char c = 'A'; c <= 'K'; ++c)
        l << QStringLiteral("COALESCE(SUM(%1.T%2), 0) AS T%2").arg(QLatin1String(alias)).arg(QLatin1Char(c));
    return l.join(QStringLiteral(", "));
}

QString tallas(const char *alias)
{
    QStringList l;
    for (char c = 'A'; c <= 'K'; ++c)
        l << QStringLiteral("%1.T%2").arg(QLatin1String(alias)).arg(QLatin1Char(c));
    return l.join(QStringLiteral(", "));
}

const QList<Movimiento> &movimientos()
{
    static const QList<Movimiento> m{
        {"DtCompras", "Detalle Compras",
         {"SELECT P.C_SERIE, P.CODIGO AS ALBARAN, P.C_PROVEEDOR, V.RAZONSOCIAL, P.FECHAPEDIDO, " + tallas("D") + ", D.C_PEDIDO",
          "FROM TDETALLEPEDIDO D JOIN TPEDIDO P ON P.CODIGO = D.C_PEDIDO LEFT JOIN TPROVEEDOR V ON V.CODIGO = P.C_PROVEEDOR",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1",
          "AND P.C_SERIE NOT IN (SELECT CODIGO FROM TSERIE WHERE CONTABILIZARSTOCK = 0) ORDER BY P.FECHAPEDIDO"}},
        {"DtVentas", "Detalle Ventas",
         {"SELECT A.C_SERIE, A.CODIGO AS ALBARAN, A.C_CLIENTE, C.RAZONSOCIAL, A.FECHAALBARAN, " + tallas("D") + ", D.C_ALBARAN",
          "FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN LEFT JOIN TCLIENTE C ON C.CODIGO = A.C_CLIENTE",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1",
          "AND A.C_SERIE NOT IN (SELECT CODIGO FROM TSERIE WHERE CONTABILIZARSTOCK = 0) ORDER BY A.FECHAALBARAN DESC"}},
        {"DtTickets", "Detalle tickets",
         {"SELECT T.C_SERIE, T.NUMEROTICKET, T.FECHAHORA, " + tallas("D"),
          "FROM TDETALLETICKET D JOIN TTICKET T ON T.CODIGO = D.C_TICKET",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1 ORDER BY T.FECHAHORA DESC"}},
        {"Sumas.Mov.", "Movimientos",
         {"SELECT 'COMPRA' AS TIPO, " + sumaTallas("D") + " FROM TDETALLEPEDIDO D JOIN TPEDIDO P ON P.CODIGO = D.C_PEDIDO",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1 AND P.C_SERIE <> 'N'",
          // A ticket takes stock once numbered, as the ticket triggers and the stock regeneration count it.
          "UNION ALL SELECT 'TPV', " + sumaTallas("D") + " FROM TDETALLETICKET D JOIN TTICKET T ON T.CODIGO = D.C_TICKET",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1 AND COALESCE(T.NUMEROTICKET, 0) <> 0",
          "UNION ALL SELECT 'VENTA', " + sumaTallas("D") + " FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1 AND A.C_SERIE <> 'N'",
          "UNION ALL SELECT 'REGULA', " + sumaTallas("D") + " FROM TREGULARIZACION D",
          "WHERE D.C_ARTICULO = :codigo AND D.C_COLOR = :color AND D.C_ALMACEN = 1"}},
    };
    return m;
}

} // namespace

QStringList TFRCDatosArticulo::SqlDocumento(int indice)
{
    return documentos().at(indice).sql;
}

QStringList TFRCDatosArticulo::SqlMovimiento(int indice)
{
    return movimientos().at(indice).sql;
}

QString TFRCDatosArticulo::NombreCodigo(const QString &campo, const QVariant &codigo)
{
    for (const FuenteNombre &n : kNombres) {
        if (campo != QLatin1String(n.campo))
            continue;
        const QVariant v = dmCDatosArticulo().connection().selectValue(QString::fromLatin1(n.sql), {codigo});
        if (v.isNull())
            return QStringLiteral("----");
        // The VAT type shows its rate.
        if (campo == QLatin1String("C_IVA"))
            return QLocale().toString(v.toDouble(), 'f', 2) + QStringLiteral(" %");
        return v.toString().trimmed();
    }
    return QString();
}

TFRCDatosArticulo::TFRCDatosArticulo(QWidget *owner)
    : TFRCustomDatos(owner), QResumenStock(dmCDatosArticulo().connection()), QResumenStock2(dmCDatosArticulo().connection())
{
    setObjectName(QStringLiteral("TFRCDatosArticulo"));
    // Colours, bar codes and stock rows written from the card lock the article's rows the tills
    // move: the card's transaction is held like a document's, so none stays locked while the
    // person looks at the card.
    RetenerTransaccion = true;
    setWindowTitle(QStringLiteral("Datos de Artículo"));
    TablaDatos = &dmCDatosArticulo().TArticulo;
    QResumenStock.setSql({QStringLiteral("SELECT A.C_COLOR, C.DESCRIPCION AS COLOR, "
                                         "SUM(A.TA+A.TB+A.TC+A.TD+A.TE+A.TF+A.TG+A.TH+A.TI+A.TJ+A.TK), A.VISIBLE"),
                          QStringLiteral("FROM TARTICULOALMACEN A LEFT JOIN TCOLOR C ON C.CODIGO = A.C_COLOR"),
                          QStringLiteral("WHERE A.C_ARTICULO = :codigo"),
                          QStringLiteral("GROUP BY A.C_COLOR, C.DESCRIPCION, A.VISIBLE ORDER BY 2")});
    QResumenStock2.setSql({QStringLiteral("select c_almacen, sum(ta+tb+tc+td+te+tf+tg+th+ti+tj+tk)  from tarticuloalmacen"),
                           QStringLiteral("where c_articulo = :codigo"), QStringLiteral("group by c_almacen")});

    auto *lay = static_cast<QVBoxLayout *>(Panel3->layout());
    auto *barra = new QToolBar(Panel3);
    lay->addWidget(barra);
    AcStocks = AccionBarra(barra, "AcStocks", QStringLiteral("Stocks (F8)"), [this] { AcStocksExecute(); });
    AcStocks->setShortcut(Qt::Key_F8);
    AcCodigosBarras = AccionBarra(barra, "AcCodigosBarras", QStringLiteral("Códigos de Barras"), [this] { AcCodigosBarrasExecute(); });
    AcStockTiendas = AccionBarra(barra, "AcStockTiendas", QStringLiteral("Stock Tiendas"), [this] { AcStockTiendasExecute(); });
    AcTarifas = AccionBarra(barra, "AcTarifas", QStringLiteral("&Tarifas"), [this] { AcTarifasExecute(); });
    AcRegenrarStock = AccionBarra(barra, "AcRegenrarStock", QStringLiteral("Regenerar Stock"), [this] { AcRegenrarStockExecute(); });
    AcImportarCB = AccionBarra(barra, "AcImportarCB", QStringLiteral("Importar CB"), [this] { AcImportarCBExecute(); });
    AcCSV = AccionBarra(barra, "AcCSV", QStringLiteral("CSV"), [this] { AcCSVExecute(); });
    AcImprimirHistorial = AccionBarra(barra, "AcImprimirHistorial", QStringLiteral("Imprimir &Historial"), [this] { AcImprimirHistorialExecute(); });

    PageControl = new QTabWidget(Panel3);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    lay->addWidget(PageControl);

    // "Ficha"
    auto *ficha = new QWidget;
    ficha->setObjectName(QStringLiteral("TSFicha"));
    auto *g = new QGridLayout(ficha);
    auto *campos = new QFormLayout;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    DBECodigo->installEventFilter(this);
    campos->addRow(new QLabel(QStringLiteral("Referencia")), DBECodigo);
    const struct { const char *campo, *etiqueta; } edits[] = {
        {"DESCRIPCION", "Descripción"}, {"PRECIOCOMPRA", "Precio Compra"}, {"C_IVA", "IVA"}, {"C_DIVISA", "Divisa"},
        {"PVP", "&P.V.P."}, {"DESCUENTOREBAJAS", "%Dto Rebajas"}, {"FECHAINIREBAJAS", "F. Inicio Reb."},
        {"FECHAFINREBAJAS", "F. Fin Reb."}, {"CAUSAEXENCION", "Causa Exención"}, {"MARGEN", "Margen"},
        {"C_FAMILIA", "Familia"}, {"C_SECCION", "Sección Contabilidad"}, {"CODEXTERNO1", "Código Externo"},
        {"C_COLOR", "Color por Def."}, {"C_TALLA", "Tallaje"}, {"C_ACABADO", "Temporada"}, {"C_PROVEEDOR1", "Proveedor"},
        {"C_TEMPORADABASE", "Temporada BASE"}, {"UNIDADESPORCAJA", "Unidades por Caja"}, {"C_ALMACENDEFECTO", "Almacén por Defecto"},
    };
    // Codes with a name: the name beside the code, and the search button, saying what it opens,
    // on the same row.
    const struct { const char *campo, *busca; } conNombre[] = {
        {"C_IVA", nullptr}, {"C_DIVISA", nullptr}, {"C_FAMILIA", nullptr}, {"C_SECCION", nullptr},
        {"C_COLOR", "Buscar Color"}, {"C_TALLA", "Buscar Tallaje"}, {"C_ACABADO", "Buscar Temporada"},
        {"C_PROVEEDOR1", "Buscar Proveedor"}, {"C_TEMPORADABASE", "Buscar Temporada BASE"}, {"C_ALMACENDEFECTO", nullptr},
    };
    const QFontMetrics fm(font());
    const int margen = 16;
    for (const auto &e : edits) {
        auto *ed = new DBEdit(ficha);
        const QString campo = QString::fromLatin1(e.campo);
        ed->setObjectName(QStringLiteral("DBE") + campo);
        ed->bind(TablaDatos, campo);
        auto *l = new QLabel(QString::fromUtf8(e.etiqueta), ficha);
        l->setObjectName(QStringLiteral("L") + campo);
        for (const char *precio : {"PVP", "DESCUENTOREBAJAS", "FECHAINIREBAJAS", "FECHAFINREBAJAS"})
            if (qstrcmp(e.campo, precio) == 0) {
                l->installEventFilter(this);
                LPrecios << l;
            }
        const Field *f = TablaDatos->findField(campo);
        // Wide enough for what the field holds (a long description up to 40 characters).
        const int caracteres = std::clamp(f && f->size() > 0 ? f->size() : 10, 4, 40);
        ed->setMinimumWidth(fm.averageCharWidth() * caracteres + margen);
        const auto *n = std::find_if(std::begin(conNombre), std::end(conNombre),
                                     [&](const auto &c) { return qstrcmp(c.campo, e.campo) == 0; });
        if (n == std::end(conNombre)) {
            campos->addRow(l, ed);
            continue;
        }
        ed->setMinimumWidth(fm.averageCharWidth() * std::min(caracteres, 8) + margen);
        ed->setMaximumWidth(fm.averageCharWidth() * 10 + margen);
        auto *fila = new QHBoxLayout;
        fila->addWidget(ed);
        auto *nombre = new DBNombreCodigo(ficha);
        nombre->setObjectName(QStringLiteral("DBN") + campo);
        nombre->setMinimumWidth(fm.averageCharWidth() * 24);
        nombre->bind(TablaDatos, campo, [campo](const QVariant &codigo) { return NombreCodigo(campo, codigo); });
        fila->addWidget(nombre, 1);
        if (n->busca) {
            auto *b = new QPushButton(QStringLiteral("..."), ficha);
            b->setObjectName(QStringLiteral("SB") + campo);
            b->setToolTip(TIdioma::instancia().traduce(QString::fromUtf8(n->busca)));
            b->setFixedWidth(fm.horizontalAdvance(QStringLiteral("...")) + margen);
            connect(b, &QPushButton::clicked, this, [this, campo] { runGuarded([&] { BuscarCampo(campo); }); });
            fila->addWidget(b);
        }
        campos->addRow(l, fila);
    }
    for (int i = 0; i < 4; ++i) {
        auto *ed = new DBEdit(ficha);
        ed->setObjectName(QStringLiteral("DBETARIFA%1").arg(i + 1));
        ed->bind(TablaDatos, QStringLiteral("TARIFA%1").arg(i + 1));
        LTarifa[i] = new QLabel(ficha);
        LTarifa[i]->setObjectName(QStringLiteral("LTarifa%1").arg(i + 1));
        LTarifa[i]->installEventFilter(this);
        campos->addRow(LTarifa[i], ed);
    }
    const struct { const char *campo, *etiqueta; } checks[] = {
        {"BAJA", "Baja"}, {"SELECCIONIMPORTACION", "Sel.Imp."}, {"ENLACEWEB", "Enlace WEB"}, {"PEDIRPRECIO", "Pedir Precio"},
        {"PEDIRCANTIDAD", "Pedir Cantidad"}, {"ARTICULOESPECIAL", "Artículo sin control de stock"},
    };
    for (const auto &c : checks) {
        auto *cb = new DBCheckBox(ficha);
        cb->setObjectName(QStringLiteral("DBCB") + QString::fromLatin1(c.campo));
        cb->setText(QString::fromUtf8(c.etiqueta));
        cb->bind(TablaDatos, QString::fromLatin1(c.campo));
        cb->setValues(1, 0);
        campos->addRow(cb);
        if (qstrcmp(c.campo, "ARTICULOESPECIAL") == 0)
            connect(cb, &QCheckBox::toggled, this, [this] { actualizaEstado(); });
    }
    auto *memo = new DBMemo(ficha);
    memo->setObjectName(QStringLiteral("DBMOBSERVACIONES"));
    memo->bind(TablaDatos, QStringLiteral("OBSERVACIONES"));
    campos->addRow(new QLabel(QStringLiteral("Observaciones"), ficha), memo);
    auto *codExt = new QPushButton(QStringLiteral("..."), ficha);
    codExt->setObjectName(QStringLiteral("BTCodigosExternos"));
    codExt->setToolTip(TIdioma::instancia().traduce(QStringLiteral("Códigos del Proveedor")));
    AcCodigosExternos = new QAction(this);
    AcCodigosExternos->setObjectName(QStringLiteral("AcCodigosExternos"));
    connect(AcCodigosExternos, &QAction::triggered, this, [this] { runGuarded([&] { AcCodigosExternosExecute(); }); });
    connect(codExt, &QPushButton::clicked, AcCodigosExternos, &QAction::trigger);
    campos->addRow(codExt);
    g->addLayout(campos, 0, 0, 3, 1);

    // Stock box
    auto *caja = new QVBoxLayout;
    BTColores = new QPushButton(QStringLiteral("Colores"), ficha);
    BTColores->setObjectName(QStringLiteral("BTColores"));
    BTAlmacenes = new QPushButton(QStringLiteral("Almacenes"), ficha);
    BTAlmacenes->setObjectName(QStringLiteral("BTAlmacenes"));
    connect(BTColores, &QPushButton::clicked, this, [this] { runGuarded([&] { BTColoresClick(); }); });
    connect(BTAlmacenes, &QPushButton::clicked, this, [this] { runGuarded([&] { MostrarResumen(false); }); });
    DBGrid1 = new DBGrid(ficha);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    caja->addWidget(BTColores);
    caja->addWidget(BTAlmacenes);
    caja->addWidget(DBGrid1);
    auto *barraStock = new QToolBar(ficha);
    AcOcultarMostrar = AccionBarra(barra, "AcOcultarMostrar", QStringLiteral("Ocultar/Mostrar"), [this] { AcOcultarMostrarExecute(); });
    AcAnular = AccionBarra(barra, "AcAnular", QStringLiteral("Anular"), [this] { AcAnularExecute(1); });
    AcActivar = AccionBarra(barra, "AcActivar", QStringLiteral("Activar"), [this] { AcAnularExecute(0); });
    for (QAction *a : {AcOcultarMostrar, AcAnular, AcActivar})
        barraStock->addAction(a);
    caja->addWidget(barraStock);
    auto *docs = new QToolBar(ficha);
    const char *const nombresDocs[] = {"Pedidos Venta", "Pedido Compra", "Albaranes Venta", "Albaranes Compra", "Facturas Venta",
                                       "Facturas Compra", "Tickets Venta", "Ver Almacenes"};
    for (int i = 0; i < 8; ++i) {
        QAction *a = docs->addAction(QString::fromUtf8(nombresDocs[i]));
        a->setObjectName(QStringLiteral("AcDocumento%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { runGuarded([&] { AcDocumentoExecute(i); }); });
        AccionesDocumentos << a;
    }
    caja->addWidget(docs);
    auto *movs = new QToolBar(ficha);
    for (int i = 0; i < movimientos().size(); ++i) {
        QAction *a = movs->addAction(QString::fromUtf8(movimientos().at(i).accion));
        a->setObjectName(QStringLiteral("AcMovimiento%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { runGuarded([&] { AcMovimientoExecute(i); }); });
        AccionesMovimientos << a;
    }
    caja->addWidget(movs);
    g->addLayout(caja, 0, 1);
    PageControl->addTab(ficha, QStringLiteral("Ficha"));

    // "Imagen"
    auto *pimg = new QWidget;
    pimg->setObjectName(QStringLiteral("TSImagen"));
    auto *li = new QVBoxLayout(pimg);
    Imagen = new QLabel(pimg);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    li->addWidget(Imagen);
    auto *bi = new QToolBar(pimg);
    AcCargarImagen = AccionBarra(barra, "AcCargarImagen", QStringLiteral("Cargar Imagen"), [this] { AcCargarImagenExecute(); });
    AcQuitarImagen = AccionBarra(barra, "AcQuitarImagen", QStringLiteral("Quitar Imagen"), [this] { AcQuitarImagenExecute(); });
    bi->addAction(AcCargarImagen);
    bi->addAction(AcQuitarImagen);
    li->addWidget(bi);
    DBIGrafico = new DBImage(pimg);
    DBIGrafico->setObjectName(QStringLiteral("DBIGrafico"));
    DBIGrafico->bind(TablaDatos, QStringLiteral("GRAFICO"));
    li->addWidget(DBIGrafico);
    auto *bg = new QToolBar(pimg);
    AcCargarGrafico = AccionBarra(barra, "AcCargarGrafico", QStringLiteral("Cargar de &archivo"), [this] { AcCargarGraficoExecute(); });
    AcCargarGrafico->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    AcCortar = AccionBarra(barra, "AcCortar", QStringLiteral("Cor&tar"), [this] { AcCortarExecute(); });
    AcPegar = AccionBarra(barra, "AcPegar", QStringLiteral("&Pegar"), [this] { AcPegarExecute(); });
    AcLimpiar = AccionBarra(barra, "AcLimpiar", QStringLiteral("&Limpiar"), [this] { AcLimpiarExecute(); });
    AcLimpiar->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    for (QAction *a : {AcCargarGrafico, AcCortar, AcPegar, AcLimpiar})
        bg->addAction(a);
    li->addWidget(bg);
    PageControl->addTab(pimg, QStringLiteral("Imagen"));

    // "Patrones"
    auto *ppat = new QWidget;
    ppat->setObjectName(QStringLiteral("TSPatrones"));
    auto *lp = new QVBoxLayout(ppat);
    auto *cbPatron = new DBCheckBox(ppat);
    cbPatron->setObjectName(QStringLiteral("DBCBPATRON"));
    cbPatron->setText(QStringLiteral("Sujeto a Patrón de compra"));
    cbPatron->bind(TablaDatos, QStringLiteral("PATRON"));
    cbPatron->setValues(1, 0);
    lp->addWidget(cbPatron);
    DBGPatronArticulo = new DBGrid(ppat);
    DBGPatronArticulo->setObjectName(QStringLiteral("DBGPatronArticulo"));
    DBGPatronArticulo->setDataSet(&dmCDatosArticulo().TArticuloPatron);
    DBGPatrones = new DBGrid(ppat);
    DBGPatrones->setObjectName(QStringLiteral("DBGPatrones"));
    DBGPatrones->setDataSet(&dmCDatosArticulo().TPatron);
    lp->addWidget(DBGPatronArticulo);
    lp->addWidget(DBGPatrones);
    PageControl->addTab(ppat, QStringLiteral("Patrones"));

    ElegirFichero = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Bitmaps (*.jpg)"));
    };
    BeforeAceptarCambios = [this] {
        if (TablaDatos->isEditing())
            emit TablaDatos->updateRecordRequested();
        TServicioFichaArticulo::CompruebaReferencia(TablaDatos->fieldValue(QStringLiteral("CODIGO")).toString());
        TServicioFichaArticulo::CompruebaTemporadaTallaje(TablaDatos->fieldValue(QStringLiteral("C_ACABADO")),
                                                          TablaDatos->fieldValue(QStringLiteral("C_TALLA")));
    };
    KeyFilter::install(this);
    m_controlesCreados = true;
    FormCreate();
    // The document buttons, "Ver Almacenes" and the history follow the article's state.
    connect(TablaDatos, &DataSet::stateChanged, this, [this] { actualizaEstado(); });
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFRCDatosArticulo::~TFRCDatosArticulo() = default;

QString TFRCDatosArticulo::codigo() const
{
    return TablaDatos->fieldValue(QStringLiteral("CODIGO")).toString().trimmed();
}

void TFRCDatosArticulo::FormCreate()
{
    TFRCustomDatos::FormCreate();
    if (TablaDatos->state() == DataSetState::Insert)
        defectos();
    LeerTarifas();
    MostrarResumen(true);
    PageControl->setCurrentIndex(0);
    const QString img = TLocalConfig::Global() ? TLocalConfig::Global()->RutaImg() : QString();
    if (!img.isEmpty() && !codigo().isEmpty()) {
        try {
            const QString ruta = TServicioFichaArticulo::RutaImagen(img, codigo());
            if (QFileInfo::exists(ruta))
                Imagen->setPixmap(QPixmap(ruta));
        } catch (const std::exception &) {
            // A code that names no picture file simply has no picture.
        }
    }
    actualizaEstado();
}

void TFRCDatosArticulo::defectos()
{
    Connection &db = dmCDatosArticulo().connection();
    if (TablaDatos->fieldValue(QStringLiteral("C_DIVISA")).toString().isEmpty()) {
        const QVariant d = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TDIVISA WHERE PORDEFECTO = 1"));
        if (!d.isNull())
            TablaDatos->setFieldValue(QStringLiteral("C_DIVISA"), d);
    }
    if (TablaDatos->fieldValue(QStringLiteral("C_IVA")).isNull()) {
        const QVariant i = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TIVA WHERE PORDEFECTO = 1"));
        // No VAT type marked as the default: the card does not start.
        if (i.isNull())
            throw SilentAbort();
        TablaDatos->setFieldValue(QStringLiteral("C_IVA"), i);
    }
}

void TFRCDatosArticulo::NuevoRegistro()
{
    TFRCustomDatos::NuevoRegistro();
    defectos();
    // The next article of a repeated entry starts with its own (empty) summary.
    if (m_controlesCreados)
        MostrarResumen(true);
}

void TFRCDatosArticulo::ConfirmaAccion()
{
    // A new article is not stored for others until OK, and a card opened inside another window's
    // transaction leaves it to that window: both keep the action's work for their end.
    if (Consultando || EstadoOriginal != DataSetState::Edit || !TransaccionPropia())
        return;
    Transaction *t = TransaccionDe(*TablaDatos);
    if (!t || !t->inTransaction())
        return;
    t->commit();
    t->start();
}

void TFRCDatosArticulo::PonerSoloLectura(bool soloLectura)
{
    TFRCustomDatos::PonerSoloLectura(soloLectura);
    for (QAction *a : {AcCargarImagen, AcQuitarImagen, AcCargarGrafico, AcCortar, AcPegar, AcLimpiar})
        if (a)
            a->setEnabled(!soloLectura);
    if (m_controlesCreados)
        actualizaEstado();
}

void TFRCDatosArticulo::actualizaEstado()
{
    const bool especial = TablaDatos->active() && TablaDatos->fieldValue(QStringLiteral("ARTICULOESPECIAL")).toInt() == 1;
    DBGrid1->setEnabled(!especial);
    BTColores->setEnabled(!especial);
    BTAlmacenes->setEnabled(!especial);
    const DataSetState st = TablaDatos->state();
    const bool docs = !Consultando ? st != DataSetState::Insert : false;
    for (int i = 0; i < 6 && i < AccionesDocumentos.size(); ++i)
        AccionesDocumentos[i]->setEnabled(docs);
    const bool ver = st == DataSetState::Browse || st == DataSetState::Edit;
    if (AccionesDocumentos.size() > 7)
        AccionesDocumentos[7]->setEnabled(ver);
    AcImprimirHistorial->setEnabled(ver);
}

bool TFRCDatosArticulo::FormCloseQuery(int resultado)
{
    // The season and size-set rule runs as the base form's last check before its post
    // (BeforeAceptarCambios), so a refusal keeps the form open with the message shown.
    return TFRCustomDatos::FormCloseQuery(resultado);
}

void TFRCDatosArticulo::LeerTarifas()
{
    for (int i = 0; i < 4; ++i) {
        if (!LTarifa[i])
            throw std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_SIN_COMPONENTE_TARIFA"), {i + 1}).toStdString());
        QString n = dmCDatosArticulo().LeerNombreTarifa(i + 1);
        LTarifa[i]->setText(n.isEmpty() ? QStringLiteral("Tarifa %1").arg(i + 1) : n);
    }
}

void TFRCDatosArticulo::CambiarNombreTarifa(int numero)
{
    const QLabel *etiqueta = numero <= 4 ? LTarifa[numero - 1] : LPrecios.value(numero - 5);
    QString nombre = etiqueta ? etiqueta->text() : QString();
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Cambiar nombre Tarifa")),
                                             TIdioma::instancia().traduce(QStringLiteral("Introduzca el nuevo nombre de la Tarifa"))
                                                 + QLatin1Char(' ') + QString::number(numero),
                                             nombre))
        return;
    dmCDatosArticulo().GuardarNombreTarifa(numero, nombre);
    LeerTarifas();
}

bool TFRCDatosArticulo::CodigoExit()
{
    try {
        TServicioFichaArticulo::CompruebaReferencia(DBECodigo->text());
        return true;
    } catch (const std::exception &e) {
        DialogService::instance().messageBox(QStringLiteral("ERROR"), QString::fromUtf8(e.what()), MsgBox::IconError);
        DBECodigo->setFocus();
        return false;
    }
}

void TFRCDatosArticulo::MostrarResumen(bool porColor)
{
    Query &q = porColor ? QResumenStock : QResumenStock2;
    q.close();
    q.setParam(QStringLiteral("codigo"), codigo());
    q.open();
    DBGrid1->setDataSet(&q);
    if (porColor) {
        DBGrid1->dataModel()->setColumns({QStringLiteral("C_COLOR"), QStringLiteral("COLOR"), QStringLiteral("SUM"),
                                          QStringLiteral("VISIBLE")});
        DBGrid1->dataModel()->rowColor = [](DataSet &d) {
            return d.fieldValue(QStringLiteral("VISIBLE")).toInt() == 1 ? QColor(204, 255, 204) : QColor();
        };
    } else {
        DBGrid1->dataModel()->rowColor = nullptr;
    }
}

void TFRCDatosArticulo::reabreResumen()
{
    const QVariant color = QResumenStock.active() && !QResumenStock.isEmpty() ? QResumenStock.fieldValue(QStringLiteral("C_COLOR"))
                                                                               : QVariant();
    MostrarResumen(true);
    if (!color.isNull())
        QResumenStock.locate(QStringLiteral("C_COLOR"), color);
}

void TFRCDatosArticulo::AcOcultarMostrarExecute()
{
    if (!QResumenStock.active() || QResumenStock.isEmpty())
        return;
    TServicioFichaArticulo(dmCDatosArticulo().connection())
        .OcultarMostrar(codigo(), QResumenStock.fieldValue(QStringLiteral("C_COLOR")).toInt(),
                        QResumenStock.fieldValue(QStringLiteral("VISIBLE")).toInt());
    ConfirmaAccion();
    reabreResumen();
}

void TFRCDatosArticulo::AcAnularExecute(int tag)
{
    if (!QResumenStock.active() || QResumenStock.isEmpty())
        return;
    TServicioFichaArticulo(dmCDatosArticulo().connection()).Anular(codigo(), QResumenStock.fieldValue(QStringLiteral("C_COLOR")).toInt(), tag);
    ConfirmaAccion();
}

void TFRCDatosArticulo::BTColoresClick()
{
    // The colour summary first, then the colours to add to it.
    MostrarResumen(true);
    if (!Consultando && !codigo().isEmpty()) {
        // The colours hang on the stored article: one being entered is stored first, as for its stock.
        if (TablaDatos->state() == DataSetState::Insert) {
            TablaDatos->post();
            TablaDatos->edit();
        }
        TFrAnadirColores f(this, codigo(), 1);
        DialogService::instance().execDialog(f);
        ConfirmaAccion();
    }
    reabreResumen();
}

void TFRCDatosArticulo::AcStocksExecute()
{
    if (TablaDatos->state() == DataSetState::Insert) {
        TablaDatos->post();
        TablaDatos->edit();
    }
    {
        TFRStocksArticulo f(this);
        DialogService::instance().execDialog(f);
    }
    ConfirmaAccion();
    reabreResumen();
}

void TFRCDatosArticulo::AcCodigosBarrasExecute()
{
    TFrCodigosBarras f(this, codigo());
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        throw SilentAbort();
    ConfirmaAccion();
}

// Windows of the stock and tariff tools, by name; the article travels in the property "articulo"
// (the stock query puts it into its article edit, the tariff grid positions itself on it).
void TFRCDatosArticulo::AcStockTiendasExecute()
{
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrConsultaStock"), this);
    w->setProperty("articulo", codigo());
    DialogService::instance().execDialog(*w);
}

void TFRCDatosArticulo::AcTarifasExecute()
{
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRTarifas"), this);
    w->setProperty("articulo", codigo());
    DialogService::instance().execDialog(*w);
}

void TFRCDatosArticulo::AcRegenrarStockExecute()
{
    TUtilMensajes::Aviso(TIdioma::instancia().traduce(QStringLiteral(
        "Este proceso regenera el stock del artículo en el almacen según la siguiente fórmula: \n\rStockNuevo = Compras - Ventas(Alb y Tickets)")));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_PROCESO_LARGO")))
        return;
    QString texto = QStringLiteral("1");
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Almacén")),
                                             TIdioma::instancia().traduce(QStringLiteral("Introduzca el almacén a regularizar")), texto))
        return;
    const int almacen = TServicioFichaArticulo::AlmacenTecleado(texto);
    if (TablaDatos->isEditing()) {
        const bool insertando = TablaDatos->state() == DataSetState::Insert;
        TablaDatos->post();
        if (insertando)
            TablaDatos->edit();
    }
    QList<int> colores;
    MostrarResumen(true);
    for (QResumenStock.first(); !QResumenStock.eof(); QResumenStock.next())
        colores << QResumenStock.fieldValue(QStringLiteral("C_COLOR")).toInt();
    TServicioFichaArticulo(dmCDatosArticulo().connection()).RegenerarStock(codigo(), almacen, colores);
    ConfirmaAccion();
    reabreResumen();
}

void TFRCDatosArticulo::AcImportarCBExecute()
{
    QString origen = codigo();
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("C.Articulo ORIGEN")),
                                             TIdioma::instancia().traduce(QStringLiteral("Introduzca el artículo origen")), origen))
        return;
    TServicioFichaArticulo s(dmCDatosArticulo().connection());
    // Asked once, after counting, so the question shows the real figures.
    const int n = s.CompruebaImportacion(origen, codigo());
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_IMPORTA_CBARRAS"), {n, origen, codigo()}))
        return;
    s.ImportarCB(origen, codigo());
    ConfirmaAccion();
}

void TFRCDatosArticulo::AcCSVExecute()
{
    // The file is written also when building stops on an error, with what was made so far; the
    // error then goes on.
    QStringList lineas{TCSVEnlaceWeb::CabeceraFicha()};
    try {
        QList<TCSVEnlaceWeb::ColorStock> colores;
        const auto a = TCSVEnlaceWeb::LeerArticulo(dmCDatosArticulo().connection(), codigo(), &colores);
        lineas = TCSVEnlaceWeb::LineasFicha(a, colores, QDateTime::currentDateTime());
    } catch (...) {
        TCSVEnlaceWeb::Escribir(TCSVEnlaceWeb::RutaArticuloCsv(), lineas);
        throw;
    }
    TCSVEnlaceWeb::Escribir(TCSVEnlaceWeb::RutaArticuloCsv(), lineas);
}

void TFRCDatosArticulo::AcDocumentoExecute(int indice)
{
    const Documento &d = documentos().at(indice);
    Query q(dmCDatosArticulo().connection());
    q.setSql(d.sql);
    q.setParam(QStringLiteral("codigo"), codigo());
    q.open();
    QString titulo = TIdioma::instancia().traduce(QString::fromUtf8(d.titulo).trimmed()) + QLatin1Char(' ') + codigo();
    if (indice == 7)
        titulo += QLatin1Char(' ') + TablaDatos->fieldValue(QStringLiteral("DESCRIPCION")).toString();
    TFRConsulta::CreateFromDataset(titulo, q);
}

void TFRCDatosArticulo::AcMovimientoExecute(int indice)
{
    if (!QResumenStock.active() || QResumenStock.isEmpty())
        return;
    const Movimiento &m = movimientos().at(indice);
    Query q(dmCDatosArticulo().connection());
    q.setSql(m.sql);
    q.setParam(QStringLiteral("codigo"), codigo());
    const QVariant color = QResumenStock.fieldValue(QStringLiteral("C_COLOR"));
    q.setParam(QStringLiteral("color"), color);
    q.open();
    const bool elegido = TFRConsulta::CreateFromDatasetTallas(TIdioma::instancia().traduce(QString::fromUtf8(m.titulo)), q);
    // "Detalle Compras" and "Detalle Ventas": the chosen note opens on this article's line.
    if (indice == 0 && elegido && !q.isEmpty())
        AbrirAlbaranCompra(q.fieldValue(QStringLiteral("C_PEDIDO")), color);
    else if (indice == 1 && elegido && !q.isEmpty())
        AbrirAlbaranVenta(q.fieldValue(QStringLiteral("C_ALBARAN")), color);
}

void TFRCDatosArticulo::AbrirAlbaranVenta(const QVariant &nota, const QVariant &color)
{
    AbrirNota(dmCDatosArticulo().TAlbaran, dmCDatosArticulo().TDtAlbaran, QStringLiteral("TFrDatosAlbaranVenta"), nota, color);
}

void TFRCDatosArticulo::AbrirAlbaranCompra(const QVariant &nota, const QVariant &color)
{
    AbrirNota(dmCDatosArticulo().TPedido, dmCDatosArticulo().TDtPedido, QStringLiteral("TFRDatosPedidoAbierto"), nota, color);
}

void TFRCDatosArticulo::AbrirNota(Table &cabecera, Table &lineas, const QString &forma, const QVariant &nota, const QVariant &color)
{
    if (!cabecera.active())
        cabecera.open();
    // A note written after the table was read is found once it is read again.
    if (nota.isNull()
        || (!cabecera.locate(QStringLiteral("CODIGO"), nota) && (cabecera.refresh(), !cabecera.locate(QStringLiteral("CODIGO"), nota))))
        throw SilentAbort();
    cabecera.edit();
    // The note form lives with the documents; it joins this card's transaction, if any.
    auto w = TRegistroVentanas::CrearVentana(forma, this);
    if (lineas.active())
        lineas.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{codigo(), color});
    DialogService::instance().execDialog(*w);
}

void TFRCDatosArticulo::BuscarCampo(const QString &campo)
{
    QVariant v;
    const bool estadoLibre = campo == QLatin1String("C_ACABADO") || campo == QLatin1String("C_TEMPORADABASE");
    if ((campo == QLatin1String("C_COLOR") || campo == QLatin1String("C_PROVEEDOR1")) && Consultando)
        throw SilentAbort();
    if (campo == QLatin1String("C_COLOR"))
        v = GestionColores(this, true);
    else if (campo == QLatin1String("C_PROVEEDOR1"))
        v = GestionProveedores(this, true);
    else if (campo == QLatin1String("C_TALLA"))
        v = GestionTallas(this, true);
    else
        v = GestionTemporadas(this, true);
    if (v.isNull())
        throw SilentAbort();
    // Season fields write into the article as it stands (insert or edit); the others put it into edit.
    if (!estadoLibre && TablaDatos->state() == DataSetState::Browse)
        TablaDatos->edit();
    TablaDatos->setFieldValue(campo, v);
}

void TFRCDatosArticulo::AcCargarImagenExecute()
{
    const QString fichero = ElegirFichero ? ElegirFichero() : QString();
    if (fichero.isEmpty())
        return;
    const QString ruta = TServicioFichaArticulo::CargarImagen(TLocalConfig::Global()->RutaImg(), codigo(), fichero);
    Imagen->setPixmap(QPixmap(ruta));
}

void TFRCDatosArticulo::AcCargarGraficoExecute()
{
    const QString fichero = ElegirFichero ? ElegirFichero() : QString();
    if (fichero.isEmpty())
        return;
    QFile f(fichero);
    if (!QImageReader(fichero).canRead() || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error(TIdioma::Formatea(TIdioma::instancia().traduce(QStringLiteral("El fichero %s no es una imagen")),
                                                   {fichero}).toStdString());
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    DBIGrafico->setImageData(f.readAll());
}

void TFRCDatosArticulo::AcCortarExecute()
{
    if (!DBIGrafico->pixmap().isNull())
        QGuiApplication::clipboard()->setPixmap(DBIGrafico->pixmap());
    AcLimpiarExecute();
}

void TFRCDatosArticulo::AcPegarExecute()
{
    const QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull())
        return;
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    DBIGrafico->setImageData(bytes);
}

void TFRCDatosArticulo::AcLimpiarExecute()
{
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->setFieldValue(QStringLiteral("GRAFICO"), QVariant());
}

void TFRCDatosArticulo::AcQuitarImagenExecute()
{
    TServicioFichaArticulo::QuitarImagen(TLocalConfig::Global()->RutaImg(), codigo());
    Imagen->clear();
}

void TFRCDatosArticulo::AcImprimirHistorialExecute()
{
    const QString nombre = QStringLiteral("Historial de Artículo");
    Query r(dmCDatosArticulo().connection());
    r.setSqlText(QStringLiteral("SELECT * FROM REPORTS WHERE REPORTNAME = :NOMBRE"));
    r.setParam(QStringLiteral("NOMBRE"), nombre);
    r.open();
    if (r.isEmpty())
        throw std::runtime_error((TIdioma::instancia().traduce(QStringLiteral("Error. No se encuentra el impreso")) + QLatin1Char(' ') + nombre
                                  + QLatin1Char('.')).toStdString());
    auto engine = TServicioImpresion::Preparar(TImpresoFila::DeRegistro(r), dmCDatosArticulo().connection(), nullptr);
    const QString art = codigo();
    engine->beforeOpenQuery = [art](const QString &dataset, Query &q) {
        if (dataset.compare(QLatin1String("QStockInicial"), Qt::CaseInsensitive) != 0
            && q.paramNames().contains(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive))
            q.setParam(QStringLiteral("C_ARTICULO"), art);
    };
    report::ReportPreview p(this);
    p.runEngine(*engine);
    DialogService::instance().execDialog(p);
}

bool TFRCDatosArticulo::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBECodigo && e->type() == QEvent::FocusOut)
        CodigoExit();
    for (int i = 0; i < 4; ++i)
        if (o == LTarifa[i] && e->type() == QEvent::MouseButtonPress) {
            runGuarded([&] { CambiarNombreTarifa(i + 1); });
            return true;
        }
    for (int i = 0; i < LPrecios.size(); ++i)
        if (o == LPrecios.at(i) && e->type() == QEvent::MouseButtonPress) {
            runGuarded([&] { CambiarNombreTarifa(5 + i); });
            return true;
        }
    return TFRCustomDatos::eventFilter(o, e);
}

void TFRCDatosArticulo::AcCodigosExternosExecute()
{
    TFRDatosArticuloProveedores f(this, TablaDatos);
    f.FormReadOnly(Consultando);
    DialogService::instance().execDialog(f);
}

QString TFRCDatosArticulo::selectPatron()
{
    TFRCDatosArticulo f(nullptr);
    f.PageControl->setTabVisible(0, false);
    f.PageControl->setTabVisible(1, false);
    f.PageControl->setCurrentIndex(2);
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        throw SilentAbort();
    return dmCDatosArticulo().TArticuloPatron.active() && !dmCDatosArticulo().TArticuloPatron.isEmpty()
               ? dmCDatosArticulo().TArticuloPatron.fieldValue(QStringLiteral("C_PATRON")).toString()
               : QString();
}
