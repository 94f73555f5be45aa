#include "documents/orders/TFRMaterialPedido.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "documents/orders/ComboSeries.h"
#include "documents/orders/TRejillasTallas.h"
#include "forms/framework/TamanoVentana.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"
#include "platform/ui/KeyFilter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRMaterialPedido::TFRMaterialPedido(QWidget *owner, const Lado &lado, DataSet &cabecera, DataSet &lineas)
    : QDialog(owner), tabladatos(&lineas), m_lado(lado), m_cabecera(cabecera)
{
    setObjectName(QString::fromLatin1(lado.objeto));
    setWindowTitle(QString::fromUtf8(lado.titulo));
    if (!tabladatos->active())
        tabladatos->open();
}

void TFRMaterialPedido::Construye()
{
    auto *l = new QVBoxLayout(this);
    auto *titulo = new QLabel(QString::fromUtf8(m_lado.datosNota), this);
    titulo->setObjectName(QStringLiteral("LDatosNuevoAlbaran"));
    l->addWidget(titulo);
    auto *datos = new QFormLayout;
    l->addLayout(datos);
    ESerie = ComboSeries::Crear(this, QStringLiteral("ESerie"), DmRegistro().connection(), QStringLiteral("A"));
    datos->addRow(QStringLiteral("Serie"), ESerie);
    DatosAntesDeFecha(*datos);
    EFecha = new FechaEdit(QDate::currentDate(), this);
    EFecha->setObjectName(QStringLiteral("EFecha"));
    EFecha->setCalendarPopup(true);
    datos->addRow(QStringLiteral("Fecha"), EFecha);
    DatosTrasFecha(*datos);
    l->addWidget(new QLabel(QString::fromUtf8(m_lado.aMover), this));
    DBGLineas = new DBGrid(this);
    DBGLineas->setObjectName(QStringLiteral("DBGLineas"));
    DBGLineas->setDataSet(tabladatos);
    TRejillasTallas::Columnas(*DBGLineas, QStringLiteral("R"), true, {}, true);
    TRejillasTallas::SoloCantidades(*DBGLineas, QStringLiteral("R"));
    l->addWidget(DBGLineas, 1);
    m_anteriores = Anteriores(*l);
    LDescripcion = new QLabel(this);
    LDescripcion->setObjectName(QStringLiteral("LDescripcion"));
    l->addWidget(LDescripcion);
    TrasDescripcion(*l);
    auto *botones = new QHBoxLayout;
    l->addLayout(botones);
    BLineaCompleta = Boton(*botones, "BLineaCompleta", "Linea Completa", [this] { LineaCompletaClick(); });
    BPedidoCompleto = Boton(*botones, "BPedidoCompleto", "Pedido Completo", [this] { PedidoCompletoClick(); });
    const QString enlace = QString::fromLatin1(m_lado.pedido.enlace);
    auto orden = [&](const char *nombre, const char *texto, const QString &resto) {
        const QString campos = enlace + u';' + resto;
        return Boton(*botones, nombre, texto, [this, campos] { Ordena(campos); });
    };
    BPorArticulo = orden("BPorArticulo", "por Artículo", QStringLiteral("C_ARTICULO;CODIGO"));
    BPorColor = orden("BPorColor", "por Color", QStringLiteral("C_COLOR;C_ARTICULO"));
    BPorOrden = orden("BPorOrden", "por Orden Intro", QStringLiteral("CODIGO"));
    Botones(*botones);
    BBTOk = Boton(*botones, "BBTOk", "&Aceptar", [this] { BBTOkClick(); });
    BBTCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancel->setObjectName(QStringLiteral("BBTCancel"));
    botones->addWidget(BBTCancel);
    connect(BBTCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The grids' sizes are titled after the current line's article.
    connect(tabladatos, &DataSet::currentChanged, this, [this] { runGuarded([this] { lineaActual(); }); });
    connect(tabladatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || f->fieldName() == QLatin1String("C_ARTICULO"))
            runGuarded([this] { lineaActual(); });
    });
    Prepara();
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

QPushButton *TFRMaterialPedido::Boton(QHBoxLayout &fila, const char *nombre, const char *texto, const std::function<void()> &f)
{
    auto *b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(QString::fromLatin1(nombre));
    fila.addWidget(b);
    connect(b, &QPushButton::clicked, this, [f] { runGuarded(f); });
    return b;
}

DBGrid *TFRMaterialPedido::RejillaAnteriores(QWidget *padre, const char *nombre)
{
    auto *g = new DBGrid(padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setDataSet(tabladatos);
    g->setReadOnly(true);
    TRejillasTallas::Columnas(*g, QStringLiteral("S"), false);
    return g;
}

void TFRMaterialPedido::lineaActual()
{
    const bool hay = tabladatos->active() && !tabladatos->isEmpty();
    const QString articulo = hay ? tabladatos->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    TRejillasTallas::Titula(*DBGLineas, articulo, QStringLiteral("R"));
    if (m_anteriores)
        TRejillasTallas::Titula(*m_anteriores, articulo, QStringLiteral("S"));
    LDescripcion->setText(hay ? tabladatos->fieldValue(QStringLiteral("DESCRIPCION")).toString() : QString());
}

int TFRMaterialPedido::pedido() const
{
    return m_cabecera.fieldValue(QStringLiteral("CODIGO")).toInt();
}

void TFRMaterialPedido::grabaLinea()
{
    // A quantity still in its cell counts as typed: a button pressed by its shortcut leaves the
    // cell's editor open.
    DBGLineas->entregaEditor();
    if (tabladatos->isEditing())
        tabladatos->post();
}

void TFRMaterialPedido::releer()
{
    grabaLinea();
    tabladatos->refresh();
}

void TFRMaterialPedido::Ordena(const QString &campos)
{
    grabaLinea();
    tabladatos->setIndexFieldNames(campos);
}

void TFRMaterialPedido::LineaCompletaClick()
{
    grabaLinea();
    if (tabladatos->isEmpty())
        return;
    TServicioMaterialPedido(DmRegistro().connection(), m_lado.pedido).LineaCompleta(tabladatos->fieldValue(QStringLiteral("CODIGO")).toInt());
    releer();
}

void TFRMaterialPedido::PedidoCompletoClick()
{
    grabaLinea();
    TServicioMaterialPedido(DmRegistro().connection(), m_lado.pedido).PedidoCompleto(pedido());
    releer();
}

void TFRMaterialPedido::BBTOkClick()
{
    grabaLinea();
    NotaCreada = Convierte();
    // The user is told a note exists: it is committed now, and the order form goes on in a new
    // transaction.
    Transaction &tx = DmRegistro().connection().defaultTransaction();
    if (tx.inTransaction()) {
        tx.commit();
        tx.start();
    }
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"), {TIdioma::instancia().traduce(QString::fromUtf8(m_lado.nota)), NotaCreada});
    tabladatos->refresh();
    accept();
}
