#include "masters/stock/TFrConsultaStock.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/mail/TUtilMail.h"
#include "masters/stock/TServicioConsultaStock.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using nombrescampo::kCodigo;

} // namespace

TFrConsultaStock::TFrConsultaStock(QWidget *owner, TDM *dm) : QDialog(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFrConsultaStock"));
    setWindowTitle(QStringLiteral("Consulta Stock"));
    resize(800, 500);
    auto *raiz = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    auto *la = new QLabel(QStringLiteral("Artículo"), this);
    la->setObjectName(QStringLiteral("LArticulo"));
    EArticulo = new QLineEdit(this);
    EArticulo->setObjectName(QStringLiteral("EArticulo"));
    BBuscarArticulo = new QPushButton(QStringLiteral("..."), this);
    BBuscarArticulo->setObjectName(QStringLiteral("BBuscarArticulo"));
    BAnadir = new QPushButton(QStringLiteral("Añadir"), this);
    BAnadir->setObjectName(QStringLiteral("BAnadir"));
    BStock = new QPushButton(QStringLiteral("Stock"), this);
    BStock->setObjectName(QStringLiteral("BStock"));
    for (QPushButton *b : {BBuscarArticulo, BAnadir, BStock})
        b->setAutoDefault(false);
    arriba->addWidget(la);
    arriba->addWidget(EArticulo);
    arriba->addWidget(BBuscarArticulo);
    arriba->addStretch(1);
    arriba->addWidget(BAnadir);
    arriba->addWidget(BStock);
    raiz->addLayout(arriba);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *primera = new QWidget(PageControl1);
    primera->setObjectName(QStringLiteral("TSDelegaciones"));
    auto *lp = new QVBoxLayout(primera);
    DBGDelegaciones = new DBGrid(primera);
    DBGDelegaciones->setObjectName(QStringLiteral("DBGDelegaciones"));
    DBGDelegaciones->setReadOnly(true);
    lp->addWidget(DBGDelegaciones);
    PageControl1->addTab(primera, QStringLiteral("Delegaciones"));
    raiz->addWidget(PageControl1, 1);

    DataSet &delegaciones = m_dm.TDelegacion;
    if (!delegaciones.active())
        delegaciones.open();
    DBGDelegaciones->setDataSet(&delegaciones);
    DBGDelegaciones->dataModel()->setColumns({kCodigo, QStringLiteral("DESCRIPCION"), QStringLiteral("CORREO")});

    connect(BAnadir, &QPushButton::clicked, this, [this] { runGuarded([this] { BAnadirClick(); }); });
    connect(DBGDelegaciones, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { BAnadirClick(); }); });
    connect(BStock, &QPushButton::clicked, this, [this] { runGuarded([this] { BStockClick(); }); });
    connect(BBuscarArticulo, &QPushButton::clicked, this, [this] { runGuarded([this] { BBuscarArticuloClick(); }); });
    KeyFilter::install(this);
}

TFrConsultaStock::~TFrConsultaStock()
{
    DBGDelegaciones->setDataSet(nullptr);
    for (auto &t : m_tiendas) {
        t->grid->setDataSet(nullptr);
        t->qr.reset();
        t->tx.reset();
        t->db->disconnect();
    }
}

QVariant TFrConsultaStock::articulo() const
{
    return EArticulo->text();
}

void TFrConsultaStock::setArticulo(const QVariant &a)
{
    EArticulo->setText(a.toString());
}

QVariant TFrConsultaStock::codigoPropio() const
{
    DataSet &e = m_dm.TEmpresaEjercicio;
    if (!e.active())
        e.open();
    return e.isEmpty() ? QVariant() : e.fieldValue(QStringLiteral("C_DELEGACION"));
}

QString TFrConsultaStock::descripcionPropia() const
{
    const QVariant propio = codigoPropio();
    if (propio.isNull())
        return {};
    return m_dm.TDelegacion.lookup(kCodigo, propio, QStringLiteral("DESCRIPCION")).toString();
}

void TFrConsultaStock::BAnadirClick()
{
    DataSet &d = m_dm.TDelegacion;
    if (!d.active() || d.isEmpty())
        return;
    auto t = std::make_unique<Tienda>();
    t->codigo = d.fieldValue(kCodigo).toInt();
    t->descripcion = d.fieldValue(QStringLiteral("DESCRIPCION")).toString();
    t->correo = d.fieldValue(QStringLiteral("CORREO")).toString();
    const QString ruta = TServicioConsultaStock::RutaTienda(t->codigo, d.fieldValue(QStringLiteral("DATADIR")).toString(),
                                                           codigoPropio(), m_dm.connection().database());
    t->db = std::make_unique<Connection>();
    // A shop that cannot be reached leaves nothing behind: no page, no connection.
    m_dm.dmdb().parametrosConexion(*t->db, ruta);
    t->tx = std::make_unique<Transaction>(*t->db, Transaction::Isolation::ReadOnly);
    t->qr = std::make_unique<Query>(*t->db);
    const QString nombre = QStringLiteral("TS%1").arg(t->codigo);
    t->qr->setObjectName(QStringLiteral("qr") + nombre);
    t->qr->setTransaction(t->tx.get());
    t->pagina = new QWidget(PageControl1);
    t->pagina->setObjectName(nombre);
    t->pagina->setProperty("tag", t->codigo);
    auto *l = new QVBoxLayout(t->pagina);
    t->grid = new DBGrid(t->pagina);
    t->grid->setObjectName(QStringLiteral("grid") + nombre);
    t->grid->setProperty("tag", t->codigo);
    t->grid->setReadOnly(true);
    l->addWidget(t->grid);
    PageControl1->addTab(t->pagina, t->descripcion);
    const int indice = int(m_tiendas.size());
    DBGrid *grid = t->grid;
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this, indice](const QModelIndex &i) { runGuarded([this, indice, i] { PideMaterial(indice, i.column()); }); });
    m_tiendas.push_back(std::move(t));
    PageControl1->setCurrentIndex(PageControl1->count() - 1);
    PageControl1->setCurrentIndex(0);
}

void TFrConsultaStock::BStockClick()
{
    const QString articulo = EArticulo->text().trimmed();
    for (auto &t : m_tiendas) {
        Query &q = *t->qr;
        q.close();
        q.setSql({TServicioConsultaStock::SqlStock()});
        q.setParam(QStringLiteral("ARTICULO"), articulo);
        q.open();
        if (t->grid->dataSet() != &q)
            t->grid->setDataSet(&q);
        if (!q.isEmpty()) {
            q.first();
            const QStringList tallas = TServicioConsultaStock::CaptionsTallas(q.fieldValue(QStringLiteral("TALLAS")).toString());
            DataSetModel *m = t->grid->dataModel();
            for (int i = 0; i < 11; ++i) {
                const int c = m->columnOf(QStringLiteral("T") + QChar(u'A' + i));
                if (c >= 0)
                    m->setHeaderData(c, Qt::Horizontal, i < tallas.size() ? tallas.at(i) : QString());
            }
        }
    }
}

void TFrConsultaStock::BBuscarArticuloClick()
{
    const QVariant codigo = GestionArticulos(this, true);
    if (!codigo.isNull())
        EArticulo->setText(codigo.toString());
}

void TFrConsultaStock::PideMaterial(int indice, int columna)
{
    if (indice < 0 || indice >= int(m_tiendas.size()))
        return;
    Tienda &t = *m_tiendas.at(indice);
    Query &q = *t.qr;
    if (!q.active() || q.isEmpty())
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("No hay datos")));
    const QVariant propio = codigoPropio();
    const bool esPropia = !propio.isNull() && propio.toInt() == t.codigo;
    Field *f = t.grid->dataModel()->fieldAt(columna);
    const QString talla =
        f ? TServicioConsultaStock::CaptionTalla(q.fieldValue(QStringLiteral("TALLAS")).toString(), f->fieldName()) : QString();
    const auto s = TServicioConsultaStock::PreparaSolicitud(descripcionPropia(), t.descripcion, t.correo, esPropia,
                                                            q.fieldValue(QStringLiteral("C_ARTICULO")).toString(),
                                                            q.fieldValue(QStringLiteral("DESCRIPCION")).toString(), talla);
    TUtilMail mail;
    mail.destinatario = s.destinatario;
    mail.asunto = s.asunto;
    mail.cuerpo = s.cuerpo;
    mail.mostrarRutaFormularioMail = true;
    // A mail that could not leave says why.
    if (!EnviarCorreo(mail, TVerCorreo::VistaPrevia) && !mail.incidencias.isEmpty())
        throw DataSetError(mail.incidencias.last());
}

void TFrConsultaStock::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_mostrada)
        return;
    m_mostrada = true;
    PageControl1->setCurrentIndex(0);
    TIdioma::instancia().DiccionarioFormlario(this);
}
