#include "documents/orders/TFREntregaMatVenta.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "core/TLocalConfig.h"
#include "data/TDMDB.h"
#include "documents/orders/ComboSeries.h"
#include "documents/orders/TRejillasTallas.h"
#include "forms/framework/TamanoVentana.h"
#include "documents/orders/TServicioEntrega.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRConsulta.h"
#include "platform/db/DataSetError.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFREntregaMatVenta::TFREntregaMatVenta(QWidget *owner)
    : QDialog(owner), QSinStock(DmRegistro().connection()), QErrores(DmRegistro().connection())
{
    setObjectName(QStringLiteral("TFREntregaMatVenta"));
    setWindowTitle(QStringLiteral("Entrega de Material"));
    TDM &d = DmRegistro();
    tabladatos = &d.TDtPedidoVenta;
    if (!tabladatos->active())
        tabladatos->open();
    auto *l = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Datos del Nuevo Albarán de Venta:"), this);
    titulo->setObjectName(QStringLiteral("LDatosNuevoAlbaran"));
    l->addWidget(titulo);
    auto *datos = new QFormLayout;
    l->addLayout(datos);
    auto linea = [&](QLineEdit *&e, const char *nombre, const char *rotulo, int largo, const QString &valor) {
        e = new QLineEdit(valor, this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(largo);
        datos->addRow(QString::fromUtf8(rotulo), e);
    };
    DataSet &cab = d.TPedidoVenta;
    ESerie = ComboSeries::Crear(this, QStringLiteral("ESerie"), d.connection(), QStringLiteral("A"));
    datos->addRow(QStringLiteral("Serie"), ESerie);
    linea(ERefPedidoCliente, "ERefPedidoCliente", "Ref.Pedido Cliente", 25, cab.fieldValue(QStringLiteral("REFPEDIDOCLIENTE")).toString());
    EFecha = new FechaEdit(QDate::currentDate(), this);
    EFecha->setObjectName(QStringLiteral("EFecha"));
    EFecha->setCalendarPopup(true);
    datos->addRow(QStringLiteral("Fecha"), EFecha);
    linea(ECentro, "ECentro", "Centro Destino", 50, cab.fieldValue(QStringLiteral("CENTRO")).toString());
    linea(ECentroEntrega, "ECentroEntrega", "Centro Entrega", 50, cab.fieldValue(QStringLiteral("CENTROENTREGA")).toString());
    l->addWidget(new QLabel(QStringLiteral("Cantidades a Entregar"), this));
    DBGLineas = new DBGrid(this);
    DBGLineas->setObjectName(QStringLiteral("DBGLineas"));
    DBGLineas->setDataSet(tabladatos);
    TRejillasTallas::Columnas(*DBGLineas, QStringLiteral("R"), true, {}, true);
    TRejillasTallas::SoloCantidades(*DBGLineas, QStringLiteral("R"));
    l->addWidget(DBGLineas, 1);
    PCPaginas = new QTabWidget(this);
    PCPaginas->setObjectName(QStringLiteral("PCPaginas"));
    l->addWidget(PCPaginas);
    DBGServidas = new DBGrid(PCPaginas);
    DBGServidas->setObjectName(QStringLiteral("DBGServidas"));
    DBGServidas->setDataSet(tabladatos);
    DBGServidas->setReadOnly(true);
    TRejillasTallas::Columnas(*DBGServidas, QStringLiteral("S"), false);
    PCPaginas->addTab(DBGServidas, QStringLiteral("Cantidades Servidas anteriormente"));
    QErrores.sql() << QStringLiteral("select * from PERRORENTREGAMATERIAL (:codigo)");
    QSinStock.sql() << QStringLiteral("select * from PARTICULOSINSTOCK (:codigo)");
    QSinStock.setParam(QStringLiteral("codigo"), pedido());
    QSinStock.open();
    DBGSinStock = new DBGrid(PCPaginas);
    DBGSinStock->setObjectName(QStringLiteral("DBGSinStock"));
    DBGSinStock->setDataSet(&QSinStock);
    DBGSinStock->setReadOnly(true);
    TRejillasTallas::ColumnasSinStock(*DBGSinStock);
    PCPaginas->addTab(DBGSinStock, QStringLiteral("Artículos de los que no se dispone stock"));
    LDescripcion = new QLabel(this);
    LDescripcion->setObjectName(QStringLiteral("LDescripcion"));
    l->addWidget(LDescripcion);
    auto *botones = new QHBoxLayout;
    l->addLayout(botones);
    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, void (TFREntregaMatVenta::*f)()) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f] { runGuarded([this, f] { (this->*f)(); }); });
    };
    boton(BLineaCompleta, "BLineaCompleta", "Linea Completa", &TFREntregaMatVenta::LineaCompletaClick);
    boton(BPedidoCompleto, "BPedidoCompleto", "Pedido Completo", &TFREntregaMatVenta::PedidoCompletoClick);
    auto orden = [&](QPushButton *&b, const char *nombre, const char *texto, const char *campos) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        const QString c = QString::fromLatin1(campos);
        connect(b, &QPushButton::clicked, this, [this, c] { runGuarded([this, c] { Ordena(c); }); });
    };
    orden(BPorArticulo, "BPorArticulo", "por Artículo", "C_PEDIDOVENTA;C_ARTICULO;CODIGO");
    orden(BPorColor, "BPorColor", "por Color", "C_PEDIDOVENTA;C_COLOR;C_ARTICULO");
    orden(BPorOrden, "BPorOrden", "por Orden Intro", "C_PEDIDOVENTA;CODIGO");
    boton(BStockAlmacenCentral, "BStockAlmacenCentral", "Stock Almacen Central", &TFREntregaMatVenta::StockAlmacenCentralClick);
    boton(BStockTienda, "BStockTienda", "Stock Tienda", &TFREntregaMatVenta::StockTiendaClick);
    BStockTienda->setVisible(TLocalConfig::Global() && TLocalConfig::Global()->tarvo());
    boton(BArticulosErroneos, "BArticulosErroneos", "Artículos Erroneos", &TFREntregaMatVenta::ArticulosErroneosClick);
    boton(BBTOk, "BBTOk", "&Aceptar", &TFREntregaMatVenta::BBTOkClick);
    BBTCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancel->setObjectName(QStringLiteral("BBTCancel"));
    botones->addWidget(BBTCancel);
    connect(BBTCancel, &QPushButton::clicked, this, &QDialog::reject);
    ElegirDelegacion = [this] { return GestionDelegaciones(this, true); };
    connect(tabladatos, &DataSet::currentChanged, this, [this] { runGuarded([this] { lineaActual(); }); });
    auto titulaSinStock = [this] {
        runGuarded([this] {
            TRejillasTallas::TitulaSinStock(*DBGSinStock, QSinStock.isEmpty() ? QString()
                                                                              : QSinStock.fieldValue(QStringLiteral("VC_ARTICULO")).toString());
        });
    };
    connect(&QSinStock, &DataSet::currentChanged, this, titulaSinStock);
    titulaSinStock();
    // The order form has them open; opened here too, so the window stands on its own.
    if (!tabladatos->active())
        tabladatos->open();
    tabladatos->first();
    TRejillasTallas::SinBotonPorDefecto(*this);
    // Enter moves on, "." is the decimal comma in a quantity.
    KeyFilter::install(this);
    TIdioma::instancia().DiccionarioFormlario(this);
    lineaActual();
    // The quantities are typed here: ten lines in sight, the window as large as the screen allows.
    TamanoVentana::Documento(*this, *DBGLineas);
}

void TFREntregaMatVenta::lineaActual()
{
    const bool hay = tabladatos->active() && !tabladatos->isEmpty();
    const QString articulo = hay ? tabladatos->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    TRejillasTallas::Titula(*DBGLineas, articulo, QStringLiteral("R"));
    TRejillasTallas::Titula(*DBGServidas, articulo, QStringLiteral("S"));
    LDescripcion->setText(hay ? tabladatos->fieldValue(QStringLiteral("DESCRIPCION")).toString() : QString());
}

void TFREntregaMatVenta::Ordena(const QString &campos)
{
    if (tabladatos->isEditing())
        tabladatos->post();
    tabladatos->setIndexFieldNames(campos);
}

void TFREntregaMatVenta::StockTiendaClick()
{
    const int codigo = ElegirDelegacion ? ElegirDelegacion() : 0;
    if (codigo == 0)
        return;
    TDM &d = DmRegistro();
    if (!d.TDelegacion.active())
        d.TDelegacion.open();
    // A shop registered since the list of shops was read is found all the same.
    if (!d.TDelegacion.locate(QStringLiteral("CODIGO"), codigo)) {
        d.TDelegacion.refresh();
        if (!d.TDelegacion.locate(QStringLiteral("CODIGO"), codigo))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_DELEGACION_NO_ENCONTRADA")));
    }
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioEntrega(d.connection()).StockTienda(d.dmdb(), d.TDelegacion.fieldValue(QStringLiteral("DATADIR")).toString(), pedido());
    releer();
}

int TFREntregaMatVenta::pedido() const
{
    return DmRegistro().TPedidoVenta.fieldValue(QStringLiteral("CODIGO")).toInt();
}

void TFREntregaMatVenta::releer()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    tabladatos->refresh();
}

void TFREntregaMatVenta::LineaCompletaClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    if (tabladatos->isEmpty())
        return;
    TServicioEntrega(DmRegistro().connection()).LineaCompleta(tabladatos->fieldValue(QStringLiteral("CODIGO")).toInt());
    releer();
}

void TFREntregaMatVenta::PedidoCompletoClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioEntrega(DmRegistro().connection()).PedidoCompleto(pedido());
    releer();
}

void TFREntregaMatVenta::StockAlmacenCentralClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioEntrega(DmRegistro().connection()).StockAlmacenCentral(pedido());
    releer();
}

void TFREntregaMatVenta::ArticulosErroneosClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    // What the delivery would refuse, article and colour, in the dataset viewer.
    QErrores.close();
    QErrores.setParam(QStringLiteral("codigo"), pedido());
    QErrores.open();
    const QList<QPair<const char *, const char *>> titulos{{"VC_ARTICULO", "Artículo"}, {"VC_COLOR", "C.Color"}, {"VCOLOR", "Color"}};
    for (const auto &[campo, titulo] : titulos)
        if (Field *f = QErrores.findField(QString::fromLatin1(campo)))
            f->setDisplayLabel(TIdioma::instancia().traduce(QString::fromUtf8(titulo)));
    if (Field *f = QErrores.findField(QStringLiteral("VCOLOR")))
        f->setDisplayWidth(120);
    TFRConsulta::CreateFromDataset(QStringLiteral("Artículos Erroneos"), QErrores);
}

void TFREntregaMatVenta::BBTOkClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    Connection &db = DmRegistro().connection();
    NotaCreada = TServicioEntrega(db).Aceptar(pedido(), ComboSeries::Elegida(*ESerie), EFecha->date(),
                                              ERefPedidoCliente->text(), ECentro->text(), ECentroEntrega->text());
    // The user is told a note exists: it is committed now, and the order form goes on in a new
    // transaction.
    Transaction &tx = db.defaultTransaction();
    if (tx.inTransaction()) {
        tx.commit();
        tx.start();
    }
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"),
                            {TIdioma::instancia().traduce(QStringLiteral("Albarán de venta")), NotaCreada});
    tabladatos->refresh();
    accept();
}
