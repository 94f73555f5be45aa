#include "masters/stock/TFrRegularizacionAutomatica.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/DMEnUso.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFExportarExcel.h"
#include "masters/common/AccionBarra.h"
#include "masters/articles/TFrAltaCB.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString textoAcumulado(DataSet &d, const char *campo)
{
    Field *f = d.findField(QString::fromLatin1(campo));
    return DisplayFormat::formatAmount(f ? f->asFloat() : 0.0);
}
} // namespace

std::function<QString(QWidget *, bool)> &TFrRegularizacionAutomatica::PedirFichero()
{
    static std::function<QString(QWidget *, bool)> f = [](QWidget *o, bool guardar) {
        if (!guardar)
            return QFileDialog::getOpenFileName(o, QString(), QString(), QStringLiteral("*.bin;;*.*"));
        QString n = QFileDialog::getSaveFileName(o, QString(), QString(), QStringLiteral("*.bin"));
        return n;
    };
    return f;
}

std::function<void(DataSet *, int, int, int)> &TFrRegularizacionAutomatica::Contar()
{
    static std::function<void(DataSet *, int, int, int)> f = [](DataSet *grid, int prov, int temp, int alm) {
        TFrAltaCB::EjecutarRegularizaciones(grid, prov, temp, alm);
    };
    return f;
}

TFrRegularizacionAutomatica::TFrRegularizacionAutomatica(QWidget *owner, TDM *dm)
    : QDialog(owner), Servicio(DMEnUso(dm)), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFrRegularizacionAutomatica"));
    setWindowTitle(QStringLiteral("Regularización Automatica"));
    setWindowState(windowState() | Qt::WindowMaximized);
    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    auto accion = [&](QAction *&a, const char *nombre, const QString &texto, std::function<void()> fn) {
        a = AccionBarra(barra, nombre, texto, std::move(fn), [this] { ActualizarAcciones(); });
    };
    accion(AcInicializarAlmacen, "AcInicializarAlmacen", QStringLiteral("Inicializar Alm."), [this] { AcInicializarAlmacenExecute(); });
    accion(AcRegularizar, "AcRegularizar", QStringLiteral("Regularizar"), [this] { AcRegularizarExecute(); });
    accion(AcManual, "AcManual", QStringLiteral("Stock Actual"), [this] { AcManualExecute(); });
    accion(AcExportarExcel, "AcExportarExcel", QStringLiteral("Exportar Excel"), [this] { AcExportarExcelExecute(); });
    accion(AcFichaArticulo, "AcFichaArticulo", QStringLiteral("Ver Artículo"), [this] { AcFichaArticuloExecute(); });
    accion(AcGuardarTrabajo, "AcGuardarTrabajo", QStringLiteral("Guardar"), [this] { AcGuardarTrabajoExecute(); });
    accion(AcCargrTrabajo, "AcCargrTrabajo", QStringLiteral("Cargar"), [this] { AcCargrTrabajoExecute(); });
    accion(AcFiltrar, "AcFiltrar", QStringLiteral("F8 - Filtrar"), [this] { AcFiltrarExecute(); });
    AcFiltrar->setShortcut(QKeySequence(Qt::Key_F8));
    accion(AcSalir, "AcSalir", QStringLiteral("Salir"), [this] { reject(); });
    AcSalir->setShortcut(QKeySequence(Qt::Key_Escape));
    lay->addWidget(barra);

    auto *cab = new QHBoxLayout;
    auto *param = new QFormLayout;
    DBLCAlmacen = new QComboBox(this);
    DBLCAlmacen->setObjectName(QStringLiteral("DBLCAlmacen"));
    RxLEProveedor = new QComboBox(this);
    RxLEProveedor->setObjectName(QStringLiteral("RxLEProveedor"));
    RxLETemporada = new QComboBox(this);
    RxLETemporada->setObjectName(QStringLiteral("RxLETemporada"));
    BTemporada = new QPushButton(QStringLiteral("..."), this);
    BTemporada->setObjectName(QStringLiteral("BTemporada"));
    connect(BTemporada, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            const QVariant t = GestionTemporadas(this, true);
            if (t.isValid())
                RxLETemporada->setCurrentIndex(RxLETemporada->findData(t.toInt()));
        });
    });
    auto *filaTemp = new QHBoxLayout;
    filaTemp->addWidget(RxLETemporada, 1);
    filaTemp->addWidget(BTemporada);
    DEFecha = new FechaEdit(QDate::currentDate(), this);
    DEFecha->setObjectName(QStringLiteral("DEFecha"));
    DEFecha->setCalendarPopup(true);
    param->addRow(new QLabel(QStringLiteral("Almacén"), this), DBLCAlmacen);
    param->addRow(new QLabel(QStringLiteral("Proveedor"), this), RxLEProveedor);
    param->addRow(new QLabel(QStringLiteral("Temporada"), this), filaTemp);
    param->addRow(new QLabel(QStringLiteral("Fecha"), this), DEFecha);
    cab->addLayout(param);

    auto *filtros = new QFormLayout;
    auto edit = [this](const char *nombre) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        return e;
    };
    EFiltroc_Articulo = edit("EFiltroc_Articulo");
    EBusquedaAdicional1 = edit("EBusquedaAdicional1");
    EBusquedaAdicional2 = edit("EBusquedaAdicional2");
    filtros->addRow(new QLabel(QStringLiteral("Artículo"), this), EFiltroc_Articulo);
    filtros->addRow(new QLabel(QStringLiteral("Descripción"), this), EBusquedaAdicional1);
    filtros->addRow(new QLabel(QStringLiteral("Color"), this), EBusquedaAdicional2);
    cab->addLayout(filtros);
    const QStringList opciones{QStringLiteral("Sin filtro"), QStringLiteral("Igual cero"), QStringLiteral("Menor cero"),
                               QStringLiteral("Mayor cero")};
    cab->addWidget(radio(QStringLiteral("Stock Teórico"), "RGStockTeorico", RGStockTeorico, opciones));
    cab->addWidget(radio(QStringLiteral("Stock Real"), "RGStockReal", RGStockReal, opciones));
    cab->addWidget(radio(QStringLiteral("Suma Positivo"), "RGSumaPositivo", RGSumaPositivo, opciones));
    cab->addWidget(radio(QStringLiteral("Estado"), "RGEstado", RGEstado,
                         {QStringLiteral("Todos"), QStringLiteral("No Inventariables"), QStringLiteral("Inventariables"),
                          QStringLiteral("Otra temporada")}));
    lay->addLayout(cab);

    TServicioRegularizacion::DefinirGrid(CDSRegularizar);
    DBGRegularizar = new DBGrid(this);
    DBGRegularizar->setObjectName(QStringLiteral("DBGRegularizar"));
    DBGRegularizar->setDataSet(&CDSRegularizar);
    lay->addWidget(DBGRegularizar, 1);
    LAcumulado = new QLabel(this);
    LAcumulado->setObjectName(QStringLiteral("LAcumulado"));
    lay->addWidget(LAcumulado);
    // Counted rows light green, rows found outside the selection light red.
    DBGRegularizar->dataModel()->rowColor = [](DataSet &d) {
        const int i = d[QStringLiteral("INVENTARIAR")].asInteger();
        return i == 1 ? QColor(0xCC, 0xFF, 0xCC) : i >= 2 ? QColor(0xFF, 0xCC, 0xCC) : QColor();
    };
    // The size columns carry the captions of the current row's article.
    connect(&CDSRegularizar, &DataSet::currentChanged, this, [this] {
        if (!CDSRegularizar.active() || CDSRegularizar.isEmpty())
            return;
        const QString art = CDSRegularizar.fieldValue(QStringLiteral("C_ARTICULO")).toString();
        if (art == m_articuloTallas)
            return;
        m_articuloTallas = art;
        try {
            m_dm.Tallas.vertallas(*DBGRegularizar);
        } catch (...) {
            // A row whose article is gone keeps the previous titles.
        }
    });
    connect(&CDSRegularizar, &DataSet::dataChanged, this, [this] { ActualizarAcciones(); });
    connect(&CDSRegularizar, &DataSet::recordChanged, this, [this] { ActualizarAcciones(); });

    llenaCombo(DBLCAlmacen, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TALMACEN ORDER BY CODIGO"),
               m_dm.TAlmacen.active() && !m_dm.TAlmacen.isEmpty() ? m_dm.TAlmacen.fieldValue(QStringLiteral("CODIGO")) : QVariant());
    llenaCombo(RxLEProveedor, QStringLiteral("SELECT CODIGO, RAZONSOCIAL FROM TPROVEEDOR ORDER BY RAZONSOCIAL"),
               m_dm.TProveedores.active() && !m_dm.TProveedores.isEmpty() ? m_dm.TProveedores.fieldValue(QStringLiteral("CODIGO"))
                                                                          : QVariant());
    llenaCombo(RxLETemporada, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TACABADO ORDER BY CODIGO"),
               TLocalConfig::Global() ? QVariant(TLocalConfig::Global()->temporadaDefecto()) : QVariant());
    ActualizarAcciones();
    TIdioma::instancia().DiccionarioFormlario(this);
}

QGroupBox *TFrRegularizacionAutomatica::radio(const QString &titulo, const char *nombre, QButtonGroup *&grupo,
                                              const QStringList &items)
{
    auto *g = new QGroupBox(titulo, this);
    g->setObjectName(QString::fromLatin1(nombre));
    auto *l = new QVBoxLayout(g);
    grupo = new QButtonGroup(g);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), g);
        b->setObjectName(QString::fromLatin1(nombre) + QString::number(i));
        grupo->addButton(b, i);
        l->addWidget(b);
    }
    grupo->button(0)->setChecked(true);
    return g;
}

void TFrRegularizacionAutomatica::llenaCombo(QComboBox *c, const QString &sql, const QVariant &actual)
{
    Statement s(m_dm.connection());
    s.prepare(sql, false);
    s.execute();
    Row r;
    while (s.fetch(r))
        c->addItem(r.at(1).toString().trimmed(), r.at(0));
    c->setCurrentIndex(actual.isNull() ? (c->count() > 0 ? 0 : -1) : c->findData(actual));
}

int TFrRegularizacionAutomatica::Almacen() const
{
    return DBLCAlmacen->currentIndex() >= 0 ? DBLCAlmacen->currentData().toInt() : 0;
}

int TFrRegularizacionAutomatica::Proveedor() const
{
    return RxLEProveedor->currentIndex() >= 0 ? RxLEProveedor->currentData().toInt() : 0;
}

int TFrRegularizacionAutomatica::Temporada() const
{
    return RxLETemporada->currentIndex() >= 0 ? RxLETemporada->currentData().toInt() : 0;
}

void TFrRegularizacionAutomatica::ActualizarAcciones()
{
    const bool filas = CDSRegularizar.active() && CDSRegularizar.recordCount() > 0;
    AcRegularizar->setEnabled(filas);
    AcExportarExcel->setEnabled(filas);
    AcFiltrar->setText(FiltroActivo ? QStringLiteral("Quitar Filtro") : QStringLiteral("F8 - Filtrar"));
    const TIdioma &idioma = TIdioma::instancia();
    LAcumulado->setText(QStringLiteral("%1: %2   %3: %4   %5: %6")
                            .arg(idioma.traduce(QStringLiteral("Acum. Actual")), textoAcumulado(CDSRegularizar, "AcumuladoActual"),
                                 idioma.traduce(QStringLiteral("Acum. Real")), textoAcumulado(CDSRegularizar, "AcumuladoReal"),
                                 idioma.traduce(QStringLiteral("Acum. Posit.")), textoAcumulado(CDSRegularizar, "AcumuladoPositivo")));
}

void TFrRegularizacionAutomatica::AcInicializarAlmacenExecute()
{
    const int filas = CDSRegularizar.active() ? CDSRegularizar.recordCount() : 0;
    if (filas > 0 && !TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_REGISTRO"), {filas}))
        return;
    CargarConAvisos();
}

void TFrRegularizacionAutomatica::CargarConAvisos()
{
    Cargar();
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_ENCONTRADO_REGISTRO"), {CDSRegularizar.recordCount()});
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_VALOR_INI_INVENTARIO"), {RealInical});
}

void TFrRegularizacionAutomatica::Cargar()
{
    FiltroActivo = false;
    Servicio.Cargar(CDSRegularizar, Almacen(), Proveedor(), Temporada());
    RealInical = textoAcumulado(CDSRegularizar, "AcumuladoActual");
    ActualizarAcciones();
}

void TFrRegularizacionAutomatica::AcManualExecute()
{
    if (CDSRegularizar.isEditing())
        CDSRegularizar.post();
    const bool filtro = FiltroActivo;
    TServicioRegularizacion::QuitarFiltro(CDSRegularizar);
    QVariantList ultimo;
    try {
        Contar()(&CDSRegularizar, Proveedor(), Temporada(), Almacen());
    } catch (...) {
        if (filtro) {
            FiltroActivo = false;
            AcFiltrarExecute();
        }
        throw;
    }
    if (!CDSRegularizar.isEmpty())
        ultimo = {CDSRegularizar.fieldValue(QStringLiteral("C_ARTICULO")), CDSRegularizar.fieldValue(QStringLiteral("C_COLOR"))};
    if (filtro) {
        FiltroActivo = false;
        AcFiltrarExecute();
    }
    if (!ultimo.isEmpty())
        CDSRegularizar.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariant(ultimo));
}

void TFrRegularizacionAutomatica::AcFiltrarExecute()
{
    if (FiltroActivo) {
        TServicioRegularizacion::QuitarFiltro(CDSRegularizar);
        FiltroActivo = false;
        return;
    }
    if (CDSRegularizar.isEditing())
        CDSRegularizar.post();
    TServicioRegularizacion::Filtro f;
    f.articulo = EFiltroc_Articulo->text();
    f.descripcion = EBusquedaAdicional1->text();
    f.color = EBusquedaAdicional2->text();
    f.teorico = RGStockTeorico->checkedId();
    f.real = RGStockReal->checkedId();
    f.positivo = RGSumaPositivo->checkedId();
    f.estado = RGEstado->checkedId();
    TServicioRegularizacion::AplicarFiltro(CDSRegularizar, f);
    FiltroActivo = true;
}

void TFrRegularizacionAutomatica::AcRegularizarExecute()
{
    if (CDSRegularizar.isEditing())
        CDSRegularizar.post();
    CDSRegularizar.onFilterRecord = [](DataSet &d, bool &acepta) { acepta = d[QStringLiteral("INVENTARIAR")].asInteger() > 0; };
    CDSRegularizar.setFiltered(false);
    CDSRegularizar.setFiltered(true);
    FiltroActivo = true;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_REGULARIZA_ARTICULO"), {CDSRegularizar.recordCount()}))
        return;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_VALOR_INVENTARIO"),
                                    {RealInical, textoAcumulado(CDSRegularizar, "AcumuladoReal")})) {
        TServicioRegularizacion::QuitarFiltro(CDSRegularizar);
        FiltroActivo = false;
        return;
    }
    // Its own transaction: work pending on the main one is neither committed nor undone here. It is
    // held: while a warning or the final question waits for the person, no stock row stays locked
    // for the tills; "Sí" writes the adjustments again and commits, "No" leaves nothing.
    Transaction tx(m_dm.connection(), Transaction::Isolation::ReadCommittedNoWait);
    DocumentoRetenido retenido(tx, windowTitle());
    const QDateTime fecha(DEFecha->date(), QTime(0, 0));
    Servicio.Regularizar(CDSRegularizar, tx, Almacen(), fecha, [](const QString &articulo) {
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_ERROR_ARTICULO"), {articulo});
    });
    if (TUtilMensajes::Pregunta(QStringLiteral("MSG_FIN_REGULARIZACION")))
        tx.commit();
    else
        tx.rollback();
    if (m_dm.TRegularizacion.active())
        m_dm.TRegularizacion.refresh();
    // The grid is closed and loaded again as "Cargar" does, with its two warnings, so it shows
    // the new stock and the new initial value.
    CDSRegularizar.close();
    CargarConAvisos();
}

void TFrRegularizacionAutomatica::AcExportarExcelExecute()
{
    TFExportarExcel::Select(&CDSRegularizar);
}

void TFrRegularizacionAutomatica::AcFichaArticuloExecute()
{
    if (!CDSRegularizar.active() || CDSRegularizar.isEmpty())
        return;
    const QVariant art = CDSRegularizar.fieldValue(QStringLiteral("C_ARTICULO"));
    DataSet &t = m_dm.TArticulo;
    if (!t.active())
        t.open();
    if (!t.locate(QStringLiteral("CODIGO"), art))
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("No se encuetra el artículo")));
    t.edit();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
}

void TFrRegularizacionAutomatica::AcGuardarTrabajoExecute()
{
    QString f = PedirFichero()(this, true);
    if (f.isEmpty())
        throw SilentAbort();
    if (!f.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive))
        f += QStringLiteral(".bin");
    TServicioRegularizacion::GuardarTrabajo(CDSRegularizar, f);
}

void TFrRegularizacionAutomatica::AcCargrTrabajoExecute()
{
    const QString f = PedirFichero()(this, false);
    if (f.isEmpty())
        throw SilentAbort();
    TServicioRegularizacion::CargarTrabajo(CDSRegularizar, f);
    FiltroActivo = false;
    RealInical = textoAcumulado(CDSRegularizar, "AcumuladoActual");
}
