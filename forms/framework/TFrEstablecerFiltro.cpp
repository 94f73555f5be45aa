#include "forms/framework/TFrEstablecerFiltro.h"

#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TDM &dmEstablecerFiltro()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

// A lookup combo over a table: the code as item data, the description shown.
void llena(QComboBox *c, DataSet &t, const QString &mostrado)
{
    if (!t.active())
        t.open();
    c->clear();
    const Bookmark b = t.isEmpty() ? Bookmark() : t.bookmark();
    for (t.first(); !t.eof(); t.next())
        c->addItem(t.fieldByName(mostrado)->asString(), t.fieldValue(QStringLiteral("CODIGO")));
    if (b.isValid())
        t.gotoBookmark(b);
}

void eligeActual(QComboBox *c, DataSet &t)
{
    c->setCurrentIndex(t.rowCount() > 0 ? c->findData(t.fieldValue(QStringLiteral("CODIGO"))) : -1);
}

int codigo(QComboBox *c, const QString &nombre)
{
    bool ok = false;
    const int v = c->currentData().toInt(&ok);
    if (c->currentIndex() < 0 || !ok)
        throw DataSetError(TextoRSE("RSE_ELIJA_FILTRO", {TIdioma::instancia().BuscarDiccionario(nombre)}));
    return v;
}

} // namespace

TFrEstablecerFiltro::TFrEstablecerFiltro(QWidget *owner, Query *consulta) : QDialog(owner), QDatos(consulta)
{
    setObjectName(QStringLiteral("TFrEstablecerFiltro"));
    setWindowTitle(QStringLiteral("Establecer filtro"));
    auto *l = new QVBoxLayout(this);
    auto grupo = [this, l](const QString &titulo, QComboBox *&c, const char *nombre) {
        auto *g = new QGroupBox(titulo, this);
        auto *lg = new QVBoxLayout(g);
        c = new QComboBox(g);
        c->setObjectName(QString::fromLatin1(nombre));
        lg->addWidget(c);
        l->addWidget(g);
    };
    grupo(QStringLiteral("Proveedor/Marca"), RxDBLCProveedor, "RxDBLCProveedor");
    grupo(QStringLiteral("Temporada 1"), RxDBLCTemporada1, "RxDBLCTemporada1");
    grupo(QStringLiteral("Temporada 2"), RxDBLCTemporada2, "RxDBLCTemporada2");
    auto *b = new QHBoxLayout;
    BFiltrar = new QToolButton(this);
    BFiltrar->setObjectName(QStringLiteral("BFiltrar"));
    BFiltrar->setText(QStringLiteral("Filtar"));
    BQuitar = new QToolButton(this);
    BQuitar->setObjectName(QStringLiteral("BQuitar"));
    BQuitar->setText(QStringLiteral("Quitar Filtros"));
    b->addWidget(BFiltrar);
    b->addWidget(BQuitar);
    l->addLayout(b);
    connect(BFiltrar, &QToolButton::clicked, this, &QDialog::accept);
    connect(BQuitar, &QToolButton::clicked, this, &QDialog::reject);

    QuitarFiltro();
    TDM &d = dmEstablecerFiltro();
    llena(RxDBLCProveedor, d.TProveedores, QStringLiteral("RAZONSOCIAL"));
    llena(RxDBLCTemporada1, d.TTemporada, QStringLiteral("DESCRIPCION"));
    llena(RxDBLCTemporada2, d.TTemporada, QStringLiteral("DESCRIPCION"));
    eligeActual(RxDBLCTemporada1, d.TTemporada);
    eligeActual(RxDBLCTemporada2, d.TTemporada);
    eligeActual(RxDBLCProveedor, d.TProveedores);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrEstablecerFiltro::Ejecutar(QWidget *owner, Query *consulta)
{
    TFrEstablecerFiltro d(owner, consulta);
    if (DialogService::instance().execDialog(d) == QDialog::Accepted)
        d.Filtrar();
    else
        d.QuitarFiltro();
}

void TFrEstablecerFiltro::QuitarFiltro()
{
    TDM &d = dmEstablecerFiltro();
    QDatos->close();
    QDatos->setSql(d.ConsultaArticulos);
    Table &t = d.TTemporadaFiltro;
    t.close();
    t.setFilter(QString());
    t.setFiltered(false);
    t.open();
}

void TFrEstablecerFiltro::Filtrar()
{
    // Every choice is read first: a missing one leaves the query as it was.
    const int t1 = codigo(RxDBLCTemporada1, QStringLiteral("Temporada 1"));
    const int t2 = codigo(RxDBLCTemporada2, QStringLiteral("Temporada 2"));
    const int proveedor = codigo(RxDBLCProveedor, QStringLiteral("Proveedor/Marca"));
    QStringList sql = QDatos->sql();
    LineaParaMiOrderBy = -1;
    for (int i = 0; i < sql.size(); ++i)
        if (sql.at(i).toUpper().contains(QLatin1String("ORDER BY")))
            LineaParaMiOrderBy = i;
    if (LineaParaMiOrderBy < 0) {
        sql.append(QString());
        LineaParaMiOrderBy = sql.size() - 1;
    }
    const QString orden = sql.at(LineaParaMiOrderBy);
    sql = sql.mid(0, LineaParaMiOrderBy);
    sql << QStringLiteral("AND C_ACABADO IN (%1, %2)").arg(t1).arg(t2) << QStringLiteral("AND C_PROVEEDOR1 = %1").arg(proveedor)
        << orden;
    QDatos->close();
    QDatos->setSql(sql);
    QDatos->open();
    Table &t = dmEstablecerFiltro().TTemporadaFiltro;
    t.close();
    t.setFilter(QStringLiteral("CODIGO = %1 or codigo = %2").arg(t1).arg(t2));
    t.setFiltered(true);
    t.open();
}
