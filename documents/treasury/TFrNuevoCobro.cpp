#include "documents/treasury/TFrNuevoCobro.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "core/UtilRedondeo.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char *kCandidatosCobro =
    "select b.numerofactura, b.c_serie, b.fechafactura, a.fechavencimiento, a.importe, a.c_cliente, c.razonsocial, "
    "a.concepto, a.NOMBREBANCO, d.descripcion, a.iban, a.bic, a.codigo, cast(0 as smallint) seleccionado, b.c_formapago, "
    "a.entidad, a.c_factura, a.pagado from trecibo a left outer join tfactura b on a.c_factura = b.codigo "
    "left outer join tcliente c on a.c_cliente = c.codigo left outer join tformapago d on b.c_formapago = d.codigo "
    "where a.c_cobro is null order by b.numerofactura desc, b.c_serie, b.fechafactura desc";
const char *kCandidatosPago =
    "select b.numerofacturapago, b.c_serie, b.fechafactura, a.fechavencimiento, a.importe, a.c_proveedor, c.razonsocial, "
    "a.concepto, a.NOMBREBANCO, d.descripcion, a.codigo, cast(0 as smallint) seleccionado, b.c_formapago, a.entidad, "
    "a.c_facturapago, a.pagado from tdocpago a left outer join tfacturapago b on a.c_facturapago = b.codigo "
    "left outer join tproveedor c on a.c_proveedor = c.codigo left outer join tformapago d on b.c_formapago = d.codigo "
    "where a.c_pago is null order by b.numerofacturapago desc, b.c_serie, b.fechafactura desc";

// A short list of codes and names for a combo; the code is the item's data.
void llenar(QComboBox *c, Connection &db, const QString &sql)
{
    c->clear();
    Statement st(db);
    st.prepare(sql);
    st.execute();
    QList<Row> r;
    st.fetchRows(r, -1);
    st.close();
    for (const Row &f : r)
        c->addItem(f.value(0).toString().trimmed() + QStringLiteral(" - ") + f.value(1).toString().trimmed(), f.value(0));
}

QDateEdit *fecha(QWidget *p, const char *nombre)
{
    auto *d = new QDateEdit(QDate::currentDate(), p);
    d->setObjectName(QLatin1String(nombre));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

TFrNuevoCobro::TFrNuevoCobro(QWidget *owner) : TFrNuevoCobro(owner, true) {}

TFrNuevoCobro::TFrNuevoCobro(QWidget *owner, bool cobros) : QDialog(owner), m_cobros(cobros), m_dm(DmRegistro())
{
    setObjectName(cobros ? QStringLiteral("TFrNuevoCobro") : QStringLiteral("TFrNuevoPago"));
    setWindowTitle(cobros ? QStringLiteral("Nuevo Cobro") : QStringLiteral("Nuevo Pago"));
    construir();
    consulta = QString::fromLatin1(cobros ? kCandidatosCobro : kCandidatosPago);
    CargarRecibos(consulta);
    if (cobros)
        TIdioma::instancia().DiccionarioFormlario(this);
    setWindowState(Qt::WindowMaximized);
}

TFrNuevoCobro::~TFrNuevoCobro() = default;

void TFrNuevoCobro::construir()
{
    auto *v = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    v->addLayout(arriba);

    // Criteria: each group counts when ticked.
    auto grupo = [this](const char *nombre, const QString &texto) {
        auto *g = new QGroupBox(texto, this);
        g->setObjectName(QLatin1String(nombre));
        g->setCheckable(true);
        g->setChecked(false);
        new QFormLayout(g);
        return g;
    };
    GBFactura = grupo("GBFactura", QStringLiteral("Criterios de la Factura"));
    CBSerieFactura = new QComboBox(GBFactura);
    CBSerieFactura->setObjectName(QStringLiteral("CBSerieFactura"));
    llenar(CBSerieFactura, m_dm.connection(), QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TSERIE ORDER BY CODIGO"));
    CBSerieFactura->setCurrentIndex(std::max(0, CBSerieFactura->findData(QStringLiteral("A"))));
    CBFormaPago = new QComboBox(GBFactura);
    CBFormaPago->setObjectName(QStringLiteral("CBFormaPago"));
    llenar(CBFormaPago, m_dm.connection(), QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TFORMAPAGO ORDER BY CODIGO"));
    qobject_cast<QFormLayout *>(GBFactura->layout())->addRow(QStringLiteral("Serie"), CBSerieFactura);
    qobject_cast<QFormLayout *>(GBFactura->layout())->addRow(QStringLiteral("F. de Pago"), CBFormaPago);

    GBCliente = grupo("GBCliente", m_cobros ? QStringLiteral("Criterios del Cli&ente") : QStringLiteral("Criterios del Proveedor"));
    ECliente = new QLineEdit(GBCliente);
    ECliente->setObjectName(QStringLiteral("ECliente"));
    ECliente->setValidator(new QIntValidator(0, 999999999, ECliente));
    BBuscarCliente = new QPushButton(QStringLiteral("..."), GBCliente);
    BBuscarCliente->setObjectName(QStringLiteral("BBuscarCliente"));
    auto *filaCliente = new QHBoxLayout;
    filaCliente->addWidget(ECliente);
    filaCliente->addWidget(BBuscarCliente);
    qobject_cast<QFormLayout *>(GBCliente->layout())->addRow(m_cobros ? QStringLiteral("Cliente") : QStringLiteral("Proveedor"),
                                                             filaCliente);
    connect(BBuscarCliente, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            const QVariant c = m_cobros ? GestionClientes(this, true) : GestionProveedores(this, true);
            if (!c.isNull())
                ECliente->setText(c.toString());
        });
    });

    GBFecha = grupo("GBFecha", QStringLiteral("Fecha del Recibo"));
    DEDesde = fecha(GBFecha, "DEDesde");
    DEHasta = fecha(GBFecha, "DEHasta");
    CBPagados = new QCheckBox(QStringLiteral("Marcados como Pagados"), GBFecha);
    CBPagados->setObjectName(QStringLiteral("CBPagados"));
    CBPagados->setTristate(true);
    CBPagados->setCheckState(Qt::PartiallyChecked);
    auto *fF = qobject_cast<QFormLayout *>(GBFecha->layout());
    fF->addRow(QStringLiteral("Desde"), DEDesde);
    fF->addRow(QStringLiteral("Hasta"), DEHasta);
    fF->addRow(CBPagados);

    GBBancoCliente = grupo("GBBancoCliente", m_cobros ? QStringLiteral("Criterios del Banco Cliente")
                                                      : QStringLiteral("Criterios del Banco Proveeedor"));
    EEntidad = new QLineEdit(GBBancoCliente);
    EEntidad->setObjectName(QStringLiteral("EEntidad"));
    EEntidad->setValidator(new QIntValidator(0, 9999, EEntidad));
    qobject_cast<QFormLayout *>(GBBancoCliente->layout())->addRow(QStringLiteral("Entidad"), EEntidad);
    for (QGroupBox *g : {GBFactura, GBCliente, GBFecha, GBBancoCliente})
        arriba->addWidget(g);

    auto *datos = new QGroupBox(QStringLiteral("Datos del Nuevo Cobro"), this);
    datos->setObjectName(QStringLiteral("GBNuevoCobro"));
    auto *fD = new QFormLayout(datos);
    CBBanco = new QComboBox(datos);
    CBBanco->setObjectName(QStringLiteral("CBBanco"));
    llenar(CBBanco, m_dm.connection(), QStringLiteral("SELECT CODIGO, NOMBRE FROM TBANCO ORDER BY CODIGO"));
    CBDivisa = new QComboBox(datos);
    CBDivisa->setObjectName(QStringLiteral("CBDivisa"));
    llenar(CBDivisa, m_dm.connection(), QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TDIVISA ORDER BY PORDEFECTO DESC, CODIGO"));
    DEFechaCobro = fecha(datos, "DEFechaCobro");
    ESerie = new QLineEdit(QStringLiteral("A"), datos);
    ESerie->setObjectName(QStringLiteral("ESerie"));
    ESerie->setMaxLength(1);
    fD->addRow(QStringLiteral("Banco"), CBBanco);
    fD->addRow(QStringLiteral("Divisa"), CBDivisa);
    fD->addRow(m_cobros ? QStringLiteral("Fecha de Cobro") : QStringLiteral("Fecha Organizativa)"), DEFechaCobro);
    fD->addRow(QStringLiteral("Se&rie"), ESerie);
    arriba->addWidget(datos);

    auto boton = [this](QAction *a, QLayout *l) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("BB") + a->objectName().mid(2));
        b->setDefaultAction(a);
        l->addWidget(b);
    };
    auto accion = [this](const char *nombre, const QString &texto, int tag) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nombre));
        a->setData(tag);
        addAction(a);
        return a;
    };
    AcNuevoCobro = accion("AcNuevoCobro", QStringLiteral("Nuevo Cobro"), 0);
    AcSalir = accion("AcSalir", QStringLiteral("Salir"), 0);
    AcSalir->setShortcut(Qt::Key_Escape);
    AcSeleccionar = accion("AcSeleccionar", QStringLiteral("Seleccionar"), 0);
    AcQuitarSeleccion = accion("AcQuitarSeleccion", QStringLiteral("Quitar Selección"), 1);
    AcVerFactura = accion("AcVerFactura", QStringLiteral("Ver Factura"), 0);
    AcVerFactura->setShortcut(Qt::Key_F2);
    AcVerFacturaSel = accion("AcVerFacturaSel", QStringLiteral("Ver Factura (Sel.)"), 1);
    AcVerFacturaSel->setVisible(m_cobros);
    auto *botones = new QHBoxLayout;
    for (QAction *a : {AcSeleccionar, AcQuitarSeleccion, AcNuevoCobro, AcSalir})
        boton(a, botones);
    botones->addStretch();
    v->addLayout(botones);

    CDSPosibles = new MemDataSet(this);
    CDSPosibles->setObjectName(QStringLiteral("CDSPosibles"));
    CDSSeleccionados = new MemDataSet(this);
    CDSSeleccionados->setObjectName(QStringLiteral("CDSSeleccionados"));
    auto *partido = new QSplitter(Qt::Vertical, this);
    DBGPosibles = new DBGrid(partido);
    DBGPosibles->setObjectName(QStringLiteral("DBGPosibles"));
    DBGPosibles->setReadOnly(true);
    DBGPosibles->addAction(AcVerFactura);
    DBGPosibles->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGSeleccionados = new DBGrid(partido);
    DBGSeleccionados->setObjectName(QStringLiteral("DBGSeleccionados"));
    DBGSeleccionados->setReadOnly(true);
    DBGSeleccionados->addAction(AcVerFacturaSel);
    DBGSeleccionados->setContextMenuPolicy(Qt::ActionsContextMenu);
    v->addWidget(partido, 1);
    auto *pie = new QHBoxLayout;
    LImporteTotal = new QLabel(this);
    LImporteTotal->setObjectName(QStringLiteral("LImporteTotal"));
    LNumRecibos = new QLabel(this);
    LNumRecibos->setObjectName(QStringLiteral("LNumRecibos"));
    pie->addWidget(new QLabel(QStringLiteral("Importe Total"), this));
    pie->addWidget(LImporteTotal);
    pie->addWidget(new QLabel(QStringLiteral("Nº Recibos"), this));
    pie->addWidget(LNumRecibos);
    pie->addStretch();
    v->addLayout(pie);

    connect(AcSeleccionar, &QAction::triggered, this, [this] { runGuarded([this] { Seleccionar(0); }); });
    connect(AcQuitarSeleccion, &QAction::triggered, this, [this] { runGuarded([this] { Seleccionar(1); }); });
    connect(AcNuevoCobro, &QAction::triggered, this, [this] { runGuarded([this] { NuevoCobro(); }); });
    connect(AcSalir, &QAction::triggered, this, &QDialog::reject);
    connect(AcVerFactura, &QAction::triggered, this, [this] { runGuarded([this] { VerFactura(*CDSPosibles); }); });
    connect(AcVerFacturaSel, &QAction::triggered, this, [this] { runGuarded([this] { VerFactura(*CDSSeleccionados); }); });
    connect(DBGPosibles, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { Alternar(*CDSPosibles); }); });
    connect(DBGSeleccionados, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded([this] { Alternar(*CDSSeleccionados); }); });
}

void TFrNuevoCobro::CargarRecibos(const QString &consultaSql)
{
    Query q(m_dm.connection());
    q.setSqlText(consultaSql);
    q.open();
    CDSPosibles->setFiltered(false);
    CDSPosibles->loadFromDataSet(q);
    q.close();
    CDSSeleccionados->cloneCursor(CDSPosibles, true);
    CDSPosibles->setFilter(QStringLiteral("SELECCIONADO = 0"));
    CDSPosibles->setFiltered(true);
    CDSSeleccionados->setFilter(QStringLiteral("SELECCIONADO = 1"));
    CDSSeleccionados->setFiltered(true);
    DBGPosibles->setDataSet(CDSPosibles);
    DBGSeleccionados->setDataSet(CDSSeleccionados);
    for (MemDataSet *d : {CDSPosibles, CDSSeleccionados})
        connect(d, &DataSet::dataChanged, this, [this] { actualizar(); }, Qt::UniqueConnection);
    actualizar();
}

void TFrNuevoCobro::actualizar()
{
    qint64 centimos = 0;
    int n = 0;
    for (int i = 0; i < CDSSeleccionados->rowCount(); ++i)
        CDSSeleccionados->withRow(i, [&] {
            centimos += qint64(UtilRedondeo::escaladoRedondeado(CDSSeleccionados->fieldValue(QStringLiteral("IMPORTE")).toDouble(), 2));
            ++n;
        });
    LImporteTotal->setText(QLocale().toString(double(centimos) / 100, 'f', 2));
    LNumRecibos->setText(QString::number(n));
    AcSeleccionar->setEnabled(CDSPosibles->rowCount() > 0);
    AcQuitarSeleccion->setEnabled(n > 0);
}

bool TFrNuevoCobro::CumpleCriterios(MemDataSet &ds) const
{
    auto valor = [&ds](const char *c) { return ds.fieldValue(QString::fromLatin1(c)); };
    if (GBFactura->isChecked()) {
        if (valor("C_SERIE").toString().trimmed() != CBSerieFactura->currentData().toString().trimmed())
            return false;
    }
    if (GBCliente->isChecked() && valor(m_cobros ? "C_CLIENTE" : "C_PROVEEDOR").toString() != ECliente->text().trimmed())
        return false;
    if (GBFactura->isChecked() && valor("C_FORMAPAGO") != CBFormaPago->currentData()
        && valor("C_FORMAPAGO").toInt() != CBFormaPago->currentData().toInt())
        return false;
    if (GBFecha->isChecked()) {
        const QDate d = valor("FECHAVENCIMIENTO").toDate();
        if (!d.isValid() || d < DEDesde->date() || d > DEHasta->date())
            return false;
    }
    if (GBBancoCliente->isChecked() && valor("ENTIDAD").toString() != QString::number(EEntidad->text().toInt()))
        return false;
    const int pagado = valor("PAGADO").toInt();
    if (CBPagados->checkState() == Qt::Unchecked && pagado != 0)
        return false;
    if (CBPagados->checkState() == Qt::Checked && pagado != 1)
        return false;
    return true;
}

void TFrNuevoCobro::Seleccionar(int tag)
{
    if (!GBFactura->isChecked() && !GBCliente->isChecked() && !GBFecha->isChecked() && !GBBancoCliente->isChecked())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_SIN_FILTRO")));
    if (GBBancoCliente->isChecked() && !EEntidad->hasAcceptableInput())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_ENTIDAD")));
    MemDataSet &ds = tag == 0 ? *CDSPosibles : *CDSSeleccionados;
    // The rows that meet the criteria, then each one moved to the other list.
    QVariantList codigos;
    ds.onFilterRecord = [this](DataSet &d, bool &ok) { ok = CumpleCriterios(static_cast<MemDataSet &>(d)); };
    try {
        ds.setFiltered(false);
        ds.setFiltered(true);
        for (int i = 0; i < ds.rowCount(); ++i)
            ds.withRow(i, [&] { codigos << ds.fieldValue(QStringLiteral("CODIGO")); });
    } catch (...) {
        ds.onFilterRecord = nullptr;
        ds.setFiltered(false);
        ds.setFiltered(true);
        throw;
    }
    ds.onFilterRecord = nullptr;
    ds.setFiltered(false);
    ds.setFiltered(true);
    setEnabled(false);
    struct Fin {
        TFrNuevoCobro *w;
        ~Fin()
        {
            for (MemDataSet *d : {w->CDSPosibles, w->CDSSeleccionados}) {
                d->setFiltered(false);
                d->setFiltered(true);
            }
            w->setEnabled(true);
            w->actualizar();
        }
    } fin{this};
    for (const QVariant &c : codigos)
        if (ds.locate(QStringLiteral("CODIGO"), c))
            Alternar(ds);
}

void TFrNuevoCobro::Alternar(MemDataSet &ds)
{
    if (ds.isEmpty())
        return;
    ds.edit();
    Field *f = ds.fieldByName(QStringLiteral("SELECCIONADO"));
    f->setValue(f->asInteger() == 1 ? 0 : 1);
    ds.post();
}

void TFrNuevoCobro::VerFactura(MemDataSet &ds)
{
    if (ds.isEmpty())
        return;
    const QVariant factura = ds.fieldValue(m_cobros ? QStringLiteral("C_FACTURA") : QStringLiteral("C_FACTURAPAGO"));
    Table &t = m_cobros ? m_dm.TFactura : m_dm.TFacturaProveedor;
    if (!t.active())
        t.open();
    if (factura.isNull() || !t.locate(QStringLiteral("CODIGO"), factura))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")) + QLatin1Char(' ') + factura.toString());
    auto w = TRegistroVentanas::CrearVentana(m_cobros ? QStringLiteral("TFRDatosFacturaCliente")
                                                      : QStringLiteral("TFRDatosFacturaAgricultores"),
                                             this);
    DialogService::instance().execDialog(*w);
}

int TFrNuevoCobro::NuevoCobro()
{
    QList<int> codigos;
    for (int i = 0; i < CDSSeleccionados->rowCount(); ++i)
        CDSSeleccionados->withRow(i, [&] { codigos << CDSSeleccionados->fieldValue(QStringLiteral("CODIGO")).toInt(); });
    TServicioRemesa s(m_dm.connection(), nullptr);
    const int codigo = s.Generar(m_cobros, codigos, ESerie->text().trimmed().toUpper(), CBBanco->currentData(),
                                 CBDivisa->currentData(), DEFechaCobro->date());
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"),
                            {TIdioma::instancia().traduce(m_cobros ? QStringLiteral("cobro") : QStringLiteral("pago")), codigo});
    CargarRecibos(consulta);
    return codigo;
}
