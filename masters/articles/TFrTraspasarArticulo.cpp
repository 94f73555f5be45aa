#include "masters/articles/TFrTraspasarArticulo.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/AccionBarra.h"
#include "masters/articles/TServicioTraspasoArticulo.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

QString TFrTraspasarArticulo::Mitad::codigo() const
{
    return abierta() ? articulo.fieldValue(QStringLiteral("CODIGO")).toString().trimmed() : QString();
}

TFrTraspasarArticulo::TFrTraspasarArticulo(QWidget *owner)
    : QDialog(owner), Origen(TDM::Global()->connection()), Destino(TDM::Global()->connection())
{
    setObjectName(QStringLiteral("TFrTraspasarArticulo"));
    setWindowTitle(QStringLiteral("Traspasar Artículo"));
    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    AcOrigen = AccionBarra(barra, "AcOrigen", QStringLiteral("Origen"), [this] { AcOrigenExecute(); });
    AcDestino = AccionBarra(barra, "AcDestino", QStringLiteral("Destino"), [this] { AcDestinoExecute(); });
    AcTraspasar = AccionBarra(barra, "AcTraspasar", QStringLiteral("Traspasar"), [this] { AcTraspasarExecute(); });
    AcOk = AccionBarra(barra, "AcOk", QStringLiteral("Aceptar"), [this] { accept(); });
    AcCancel = AccionBarra(barra, "AcCancel", QStringLiteral("Cancelar"), [this] { reject(); });
    lay->addWidget(barra);
    auto *mitades = new QHBoxLayout;
    auto *po = new QWidget(this);
    auto *pd = new QWidget(this);
    crearMitad(Origen, QStringLiteral("Origen"), po);
    crearMitad(Destino, QStringLiteral("Destino"), pd);
    mitades->addWidget(po);
    mitades->addWidget(pd);
    lay->addLayout(mitades);
    MResult = new QPlainTextEdit(this);
    MResult->setObjectName(QStringLiteral("MResult"));
    MResult->setReadOnly(true);
    lay->addWidget(MResult);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrTraspasarArticulo::crearMitad(Mitad &m, const QString &nombre, QWidget *panel)
{
    m.articulo.setSql({QStringLiteral("select codigo, descripcion, c_talla from TArticulo"), QStringLiteral("where codigo = :codigo")});
    m.stock.setSql({QStringLiteral("select * from tarticuloalmacen where c_articulo = :codigo order by c_articulo, c_color")});
    m.codigos.setSql({QStringLiteral("select * from tcodigobarras where c_articulo = :codigo order by c_articulo, c_color")});
    auto *f = new QFormLayout(panel);
    m.LReferencia = new QLabel(panel);
    m.LReferencia->setObjectName(QStringLiteral("LReferencia") + nombre);
    m.LDescripcion = new QLabel(panel);
    m.LDescripcion->setObjectName(QStringLiteral("LDescripcion") + nombre);
    m.LTallaje = new QLabel(panel);
    m.LTallaje->setObjectName(QStringLiteral("LTallaje") + nombre);
    f->addRow(new QLabel(QStringLiteral("Referencia"), panel), m.LReferencia);
    f->addRow(new QLabel(QStringLiteral("Descripción"), panel), m.LDescripcion);
    f->addRow(new QLabel(QStringLiteral("Tallaje"), panel), m.LTallaje);
    m.DBGStock = new DBGrid(panel);
    m.DBGStock->setObjectName(QStringLiteral("DBGStock") + nombre);
    m.DBGCodigos = new DBGrid(panel);
    m.DBGCodigos->setObjectName(QStringLiteral("DBGCodigos") + nombre);
    for (DBGrid *g : {m.DBGStock, m.DBGCodigos})
        g->setReadOnly(true);
    f->addRow(m.DBGStock);
    f->addRow(m.DBGCodigos);
}

void TFrTraspasarArticulo::AbrirMitad(Mitad &m, const QString &codigo)
{
    for (Query *q : {&m.codigos, &m.stock, &m.articulo})
        q->close();
    m.articulo.setParam(QStringLiteral("codigo"), codigo);
    m.articulo.open();
    m.LReferencia->setText(m.abierta() ? m.codigo() : QString());
    m.LDescripcion->setText(m.abierta() ? m.articulo.fieldValue(QStringLiteral("DESCRIPCION")).toString() : QString());
    m.LTallaje->setText(m.abierta() ? m.articulo.fieldValue(QStringLiteral("C_TALLA")).toString() : QString());
    refrescar(m);
}

void TFrTraspasarArticulo::refrescar(Mitad &m)
{
    for (Query *q : {&m.stock, &m.codigos}) {
        q->close();
        q->setParam(QStringLiteral("codigo"), m.codigo());
        q->open();
    }
    m.DBGStock->setDataSet(&m.stock);
    m.DBGCodigos->setDataSet(&m.codigos);
}

void TFrTraspasarArticulo::AcOrigenExecute()
{
    for (Query *q : {&Origen.codigos, &Origen.stock, &Origen.articulo})
        q->close();
    const QVariant c = GestionArticulos(this, true);
    if (c.isNull())
        throw SilentAbort();
    AbrirMitad(Origen, c.toString());
}

void TFrTraspasarArticulo::AcDestinoExecute()
{
    for (Query *q : {&Destino.codigos, &Destino.stock, &Destino.articulo})
        q->close();
    const QVariant c = GestionArticulos(this, true);
    if (c.isNull())
        throw SilentAbort();
    AbrirMitad(Destino, c.toString());
}

void TFrTraspasarArticulo::AcTraspasarExecute()
{
    TServicioTraspasoArticulo s(TDM::Global()->connection());
    const QString o = Origen.codigo();
    const QString d = Destino.codigo();
    s.Comprobar(o, d);
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_TRASPASA_DATOS"),
                                    {QStringLiteral("'%1'").arg(o), QStringLiteral("'%1'").arg(d)}))
        return;
    MResult->clear();
    const QStringList lineas = s.Traspasar(o, d);
    MResult->setPlainText(lineas.join(QLatin1Char('\n')));
    refrescar(Origen);
    refrescar(Destino);
}
