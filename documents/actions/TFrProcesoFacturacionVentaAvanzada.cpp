#include "documents/actions/TFrProcesoFacturacionVentaAvanzada.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TVistaListaSeleccion.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

Connection &dbAvanzada() { return TDM::Global()->connection(); }

QList<Row> filas(const QString &sql, const QVariantList &p = {}, QList<FieldDef> *defs = nullptr)
{
    Statement st(dbAvanzada(), dbAvanzada().defaultTransaction().inTransaction() ? &dbAvanzada().defaultTransaction() : nullptr);
    st.prepare(sql);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p[i]);
    st.execute();
    if (defs)
        *defs = st.fields();
    QList<Row> r;
    st.fetchRows(r, -1);
    st.close();
    return r;
}

void llenarAvanzada(QComboBox *c, const QString &sql)
{
    for (const Row &f : filas(sql))
        c->addItem(f.value(0).toString().trimmed() + QStringLiteral(" - ") + f.value(1).toString().trimmed(), f.value(0));
}

QGroupBox *grupo(QWidget *parent, const char *nombre, const char *caption, QCheckBox *&check, QWidget *editor)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(nombre));
    auto *h = new QHBoxLayout(g);
    check = new QCheckBox(QString::fromUtf8(caption), g);
    check->setObjectName(QStringLiteral("CB") + QString::fromLatin1(nombre).mid(2));
    h->addWidget(check);
    if (editor) {
        editor->setParent(g);
        h->addWidget(editor, 1);
    }
    return g;
}

} // namespace

TFrProcesoFacturacionVentaAvanzada::TFrProcesoFacturacionVentaAvanzada(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrProcesoFacturacionVentaAvanzada"));
    setWindowTitle(QStringLiteral("Facturación Avanzada"));
    consulta = QStringLiteral(
        "select a.codigo, a.refpedidocliente, a.c_serie, a.fechaalbaran, a.c_cliente, b.razonsocial, a.subtotal, a.seleccion, "
        "a.c_agente, a.c_formapago, c.descripcion, a.C_PROVEEDORALBARAN, d.razonsocial as razonsocialproveedor, "
        "a.c_temporada, e.descripcion as temporada from talbaran a left outer join tcliente b on a.c_cliente = b.codigo "
        "left outer join tformapago c on a.c_formapago = c.codigo left outer join tproveedor d on a.C_PROVEEDORALBARAN = d.codigo "
        "left outer join tacabado e on a.c_temporada = e.codigo where a.c_factura is null");
    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar"));
    AcSalir = barra->addAction(QStringLiteral("&Salir"));
    AcSalir->setObjectName(QStringLiteral("AcSalir"));
    AcSeleccionar = barra->addAction(QStringLiteral("Seleccionar"));
    AcSeleccionar->setObjectName(QStringLiteral("AcSeleccionar"));
    AcQuitar = barra->addAction(QStringLiteral("Quitar Selección"));
    AcQuitar->setObjectName(QStringLiteral("AcQuitar"));
    AcImporteMinimo = barra->addAction(QStringLiteral("Importe Mínimo"));
    AcImporteMinimo->setObjectName(QStringLiteral("AcImporteMinimo"));
    AcFacturar = barra->addAction(QStringLiteral("Facturar"));
    AcFacturar->setObjectName(QStringLiteral("AcFacturar"));
    lay->addWidget(barra);

    auto *criterios = new QHBoxLayout;
    auto *lSerie = new QLabel(QStringLiteral("Serie"), this);
    lSerie->setObjectName(QStringLiteral("LSerie"));
    DBLCBSerieFactura = new QComboBox(this);
    DBLCBSerieFactura->setObjectName(QStringLiteral("DBLCBSerieFactura"));
    for (const Row &f : filas(QStringLiteral("SELECT CODIGO FROM TSERIE ORDER BY CODIGO")))
        DBLCBSerieFactura->addItem(f.value(0).toString().trimmed());
    DBLCBSerieFactura->setCurrentIndex(std::max(0, DBLCBSerieFactura->findText(QStringLiteral("A"))));
    criterios->addWidget(lSerie);
    criterios->addWidget(DBLCBSerieFactura);
    ECliente = new QLineEdit;
    ECliente->setObjectName(QStringLiteral("ECliente"));
    GBCliente = grupo(this, "GBCliente", "Cliente", CBCliente, ECliente);
    AcBuscarCliente = new QAction(QStringLiteral("..."), this);
    AcBuscarCliente->setObjectName(QStringLiteral("AcBuscarCliente"));
    auto *bBuscar = new QToolBar(GBCliente);
    bBuscar->addAction(AcBuscarCliente);
    GBCliente->layout()->addWidget(bBuscar);
    DBLCBAgente = new QComboBox;
    DBLCBAgente->setObjectName(QStringLiteral("DBLCBAgente"));
    llenarAvanzada(DBLCBAgente, QStringLiteral("SELECT CODIGO, NOMBRE FROM TAGENTE ORDER BY NOMBRE, CODIGO"));
    GBAgente = grupo(this, "GBAgente", "Agente", CBAgente, DBLCBAgente);
    DBLCBFormaPago = new QComboBox;
    DBLCBFormaPago->setObjectName(QStringLiteral("DBLCBFormaPago"));
    llenarAvanzada(DBLCBFormaPago, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TFORMAPAGO ORDER BY CODIGO"));
    GBFormaPago = grupo(this, "GBFormaPago", "Forma de Pago", CBFormaPago, DBLCBFormaPago);
    auto *fechas = new QWidget;
    auto *hf = new QHBoxLayout(fechas);
    hf->setContentsMargins(0, 0, 0, 0);
    DEDesde = new FechaEdit(QDate::currentDate(), fechas);
    DEDesde->setObjectName(QStringLiteral("DEDesde"));
    DEHasta = new FechaEdit(QDate::currentDate(), fechas);
    DEHasta->setObjectName(QStringLiteral("DEHasta"));
    for (QDateEdit *d : {DEDesde, DEHasta})
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    hf->addWidget(DEDesde);
    hf->addWidget(DEHasta);
    GBFecha = grupo(this, "GBFecha", "Fecha", CBFecha, fechas);
    DBLCBProveedor = new QComboBox;
    DBLCBProveedor->setObjectName(QStringLiteral("DBLCBProveedor"));
    llenarAvanzada(DBLCBProveedor, QStringLiteral("SELECT CODIGO, RAZONSOCIAL FROM TPROVEEDOR ORDER BY RAZONSOCIAL, CODIGO"));
    GBProveedor = grupo(this, "GBProveedor", "Proveedor", CBProveedor, DBLCBProveedor);
    DBLCBTemporada = new QComboBox;
    DBLCBTemporada->setObjectName(QStringLiteral("DBLCBTemporada"));
    llenarAvanzada(DBLCBTemporada, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TACABADO ORDER BY CODIGO"));
    GBTemporada = grupo(this, "GBTemporada", "Temporada", CBTemporada, DBLCBTemporada);
    for (QGroupBox *g : {GBCliente, GBAgente, GBFormaPago, GBFecha, GBProveedor, GBTemporada})
        criterios->addWidget(g);
    lay->addLayout(criterios);

    auto *pie = new QHBoxLayout;
    auto *lFecha = new QLabel(QStringLiteral("Fecha Facturación"), this);
    lFecha->setObjectName(QStringLiteral("LFecha"));
    DEFecha = new FechaEdit(QDate::currentDate(), this);
    DEFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DEFecha->setObjectName(QStringLiteral("DEFecha"));
    pie->addWidget(lFecha);
    pie->addWidget(DEFecha);
    pie->addStretch(1);
    lay->addLayout(pie);

    Vista = new TVistaListaSeleccion(Lista, this);
    lay->addWidget(Vista, 1);

    connect(AcSalir, &QAction::triggered, this, &QDialog::accept);
    connect(AcSeleccionar, &QAction::triggered, this, [this] { runGuarded([this] { AcSeleccionarExecute(0); }); });
    connect(AcQuitar, &QAction::triggered, this, [this] { runGuarded([this] { AcSeleccionarExecute(1); }); });
    connect(AcImporteMinimo, &QAction::triggered, this, [this] { runGuarded([this] { AcImporteMinimoExecute(); }); });
    connect(AcFacturar, &QAction::triggered, this, [this] { runGuarded([this] { AcFacturarExecute(); }); });
    connect(AcBuscarCliente, &QAction::triggered, this, [this] {
        runGuarded([this] {
            const QVariant c = tipo() == TServicioFacturacion::Venta ? GestionClientes(this, true) : GestionProveedores(this, true);
            if (!c.isNull()) {
                ECliente->setText(c.toString());
                CBCliente->setChecked(true);
            }
        });
    });
    // "Facturar" only with something selected.
    connect(&Lista, &TListaSeleccion::cambiada, this, [this] { AcFacturar->setEnabled(Lista.Lineas() > 0); });
    AcFacturar->setEnabled(false);
}

void TFrProcesoFacturacionVentaAvanzada::prepararCompra()
{
    setObjectName(QStringLiteral("TFrProcesoFacturacionCompraAvanzada"));
    setWindowTitle(QStringLiteral("Proceso Facturación Compra Avanzada"));
    consulta = QStringLiteral(
        "select a.codigo, a.c_serie, a.fechapedido, a.c_proveedor, b.razonsocial, a.subtotal, a.seleccion, a.c_centropesaje, "
        "a.c_formapago, c.descripcion from tpedido a left outer join tproveedor b on a.c_proveedor = b.codigo "
        "left outer join tformapago c on a.c_formapago = c.codigo where a.c_facturapago is null");
    CBCliente->setText(QStringLiteral("Proveedor"));
    // The supplier is the party group here; the agent, the sales note's supplier and the season add nothing.
    GBAgente->hide();
    GBProveedor->hide();
    GBTemporada->hide();
    // The minimum amount works on sales notes and customers only.
    AcImporteMinimo->setVisible(false);
}

void TFrProcesoFacturacionVentaAvanzada::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_cargada)
        return;
    m_cargada = true;
    TIdioma::instancia().DiccionarioFormlario(this);
    runGuarded([this] { CargarAlbaranes(consulta); });
}

void TFrProcesoFacturacionVentaAvanzada::CargarAlbaranes(const QString &sql)
{
    QList<FieldDef> defs;
    const QList<Row> r = filas(sql, {}, &defs);
    Lista.Cargar(defs, r);
    m_cargada = true;
    AcFacturar->setEnabled(Lista.Lineas() > 0);
}

int TFrProcesoFacturacionVentaAvanzada::entero(QLineEdit *e) const
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FAC_NO_NUMERO"), {e->text().trimmed()}));
    return v;
}

QList<TListaSeleccion::Criterio> TFrProcesoFacturacionVentaAvanzada::FiltrarPorCriterios()
{
    using L = TListaSeleccion;
    const bool venta = tipo() == TServicioFacturacion::Venta;
    QList<L::Criterio> c{L::Igual(QStringLiteral("C_SERIE"), DBLCBSerieFactura->currentText())};
    if (CBCliente->isChecked())
        c << L::Igual(venta ? QStringLiteral("C_CLIENTE") : QStringLiteral("C_PROVEEDOR"), entero(ECliente));
    if (venta && CBAgente->isChecked() && DBLCBAgente->currentIndex() >= 0)
        c << L::Igual(QStringLiteral("C_AGENTE"), DBLCBAgente->currentData().toInt());
    if (CBFormaPago->isChecked() && DBLCBFormaPago->currentIndex() >= 0)
        c << L::Igual(QStringLiteral("C_FORMAPAGO"), DBLCBFormaPago->currentData().toInt());
    if (CBFecha->isChecked()) {
        if (DEDesde->date() > DEHasta->date())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FAC_FECHAS")));
        c << L::EntreFechas(venta ? QStringLiteral("FECHAALBARAN") : QStringLiteral("FECHAPEDIDO"), DEDesde->date(), DEHasta->date());
    }
    if (venta && CBProveedor->isChecked() && DBLCBProveedor->currentIndex() >= 0)
        c << L::Igual(QStringLiteral("C_PROVEEDORALBARAN"), DBLCBProveedor->currentData().toInt());
    if (venta && CBTemporada->isChecked() && DBLCBTemporada->currentIndex() >= 0)
        c << L::Igual(QStringLiteral("C_TEMPORADA"), DBLCBTemporada->currentData().toInt());
    return c;
}

void TFrProcesoFacturacionVentaAvanzada::AcSeleccionarExecute(int tag)
{
    Lista.Seleccionar(tag, FiltrarPorCriterios());
}

void TFrProcesoFacturacionVentaAvanzada::AcImporteMinimoExecute()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_EXCLUYE_ALBARAN"), 1))
        return;
    const double minimo = TFrInsertaCantidad::Ejecutar(QStringLiteral("Valor mínimo"), 2, 999, 0);
    const qint64 centimos = std::llround(minimo * 100.0);
    MemDataSet CDSClonImporteMinimo;
    QList<FieldDef> defs;
    const QList<Row> clientes = TServicioFacturacion(dbAvanzada(), TServicioFacturacion::Venta)
                                    .ClientesBajoMinimo(Lista.ClavesSeleccionadas(), centimos, &defs);
    CDSClonImporteMinimo.loadRows(defs, clientes);
    TIdioma::instancia().DiccionarioDataSet(CDSClonImporteMinimo);
    TFrConsultaCDS::CreateFromDataset(TIdioma::instancia().traduce(
                                          QStringLiteral("Clientes que no cumplen el criterio de importe mínimo de facturación")),
                                      CDSClonImporteMinimo);
    for (const Row &f : clientes)
        Lista.Seleccionar(1, {TListaSeleccion::Igual(QStringLiteral("C_CLIENTE"), f.value(0))});
}

void TFrProcesoFacturacionVentaAvanzada::AcFacturarExecute()
{
    const QList<QVariant> notas = Lista.ClavesSeleccionadas();
    if (notas.isEmpty())
        return;
    const QDate fecha = DEFecha->date();
    Ultimo = TServicioFacturacion(dbAvanzada(), tipo()).FacturarSeleccion(notas, fecha);
    TServicioFacturacion::MostrarResumen(tipo(), Ultimo);
    CargarAlbaranes(consulta);
    if (tipo() == TServicioFacturacion::Venta && Ultimo.pendienteTBAI && TUtilMensajes::Pregunta(QStringLiteral("MSG_FRA_TBAI"), 1))
        TRegistroVentanas::Ejecutar(QStringLiteral("TFrSincronizaTBAI.Ejecutar"), this, {{QStringLiteral("fecha"), fecha}});
}
