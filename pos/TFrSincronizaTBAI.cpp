#include "pos/TFrSincronizaTBAI.h"

#include "core/TIdioma.h"
#include "core/TUtilDatos.h"
#include "core/TUtilFormularios.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProgressWindow.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TFrInsertaFecha.h"
#include "pos/TLoteBatuz.h"
#include "pos/TSincronizaTBAI.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

TDM &dm()
{
    TDM *d = TDM::Global();
    if (!d)
        throw ETicketBAI(TraduceMensaje(QStringLiteral("RSE_SIN_BASE_ABIERTA")));
    return *d;
}

int filas(MemDataSet &cds)
{
    return cds.active() ? cds.recordCount() : 0;
}

} // namespace

TFrSincronizaTBAI::TFrSincronizaTBAI(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrSincronizaTBAI"));
    setWindowTitle(QStringLiteral("TBAI"));
    setModal(true);
    resize(900, 560);
    CDSEmision.setObjectName(QStringLiteral("CDSEmision"));
    CDSSincronizacion.setObjectName(QStringLiteral("CDSSincronizacion"));
    CDSBatuz.setObjectName(QStringLiteral("CDSBatuz"));

    auto accion = [this](QAction *&a, const char *nombre, const QString &texto) {
        a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
    };
    accion(AcInicializar, "AcInicializar", QStringLiteral("Inicializar"));
    accion(AcGenerarTBAI, "AcGenerarTBAI", QStringLiteral("TBAI"));
    accion(AcSalir, "AcSalir", QStringLiteral("Salir"));
    AcSalir->setShortcut(Qt::Key_Escape);
    accion(AcSincronizar, "AcSincronizar", QStringLiteral("Sincronizar"));
    accion(AcInicializarBatuz, "AcInicializarBatuz", QStringLiteral("Preparar"));
    accion(AcGenerarBatuz, "AcGenerarBatuz", QStringLiteral("BATUZ"));
    connect(AcInicializar, &QAction::triggered, this, [this] { runGuarded([this] { AcInicializarExecute(); }); });
    connect(AcGenerarTBAI, &QAction::triggered, this, [this] { runGuarded([this] { AcGenerarTBAIExecute(); }); });
    connect(AcSincronizar, &QAction::triggered, this, [this] { runGuarded([this] { SincronizarEnvios(); }); });
    connect(AcInicializarBatuz, &QAction::triggered, this, [this] { runGuarded([this] { AcInicializarBatuzExecute(); }); });
    connect(AcGenerarBatuz, &QAction::triggered, this, [this] { runGuarded([this] { AcGenerarBatuzExecute(); }); });
    connect(AcSalir, &QAction::triggered, this, [this] {
        if (!m_ocupado)
            reject();
    });

    auto *raiz = new QVBoxLayout(this);
    LEstadoEnvios = new QLabel(this);
    LEstadoEnvios->setObjectName(QStringLiteral("LEstadoEnvios"));
    LEstadoEnvios->setWordWrap(true);
    LEstadoEnvios->setTextFormat(Qt::PlainText);
    raiz->addWidget(LEstadoEnvios);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    raiz->addWidget(PC);
    auto pagina = [this](QWidget *&p, const char *nombre, const QString &titulo, DBGrid *&grid, const char *nombreGrid,
                         MemDataSet &cds) {
        p = new QWidget(PC);
        p->setObjectName(QString::fromLatin1(nombre));
        PC->addTab(p, titulo);
        auto *v = new QVBoxLayout(p);
        grid = new DBGrid(p);
        grid->setObjectName(QString::fromLatin1(nombreGrid));
        grid->setReadOnly(true);
        grid->setDataSet(&cds);
        v->addWidget(grid, 1);
        DBGrid *g = grid;
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, g] { runGuarded([this, g] { verMemo(g); }); });
        return v;
    };
    pagina(TSEmision, "TSEmision", QStringLiteral("Emision"), DBGDatos, "DBGDatos", CDSEmision);
    pagina(TSGipuzkoa, "TSGipuzkoa", QStringLiteral("Gipuzkoa/Araba"), DBGSincronizacion, "DBGSincronizacion",
           CDSSincronizacion);
    QVBoxLayout *batuz = pagina(TSBatuz, "TSBatuz", QStringLiteral("Batuz"), dbgbatuz, "dbgbatuz", CDSBatuz);
    ProgressBar1 = new QProgressBar(TSBatuz);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Marquee style: a busy bar while the batch is posted.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    batuz->insertWidget(0, ProgressBar1);

    auto barra = [this](QWidget *p, std::initializer_list<std::pair<QAction *, const char *>> acciones) {
        auto *h = new QHBoxLayout;
        h->addStretch(1);
        for (const auto &[a, n] : acciones)
            h->addWidget(boton(p, a, n));
        static_cast<QVBoxLayout *>(p->layout())->addLayout(h);
    };
    barra(TSEmision, {{AcInicializar, "BInicializar"}, {AcGenerarTBAI, "BGenerarTBAI"}, {AcSalir, "BSalir"}});
    barra(TSGipuzkoa, {{AcSincronizar, "BSincronizar"}, {AcSalir, "BSalir2"}});
    barra(TSBatuz, {{AcInicializarBatuz, "BInicializarBatuz"}, {AcGenerarBatuz, "BGenerarBatuz"}, {AcSalir, "BSalir3"}});
    ActualizarAcciones();
}

QPushButton *TFrSincronizaTBAI::boton(QWidget *pagina, QAction *accion, const char *nombre)
{
    auto *b = new QPushButton(accion->text(), pagina);
    b->setObjectName(QString::fromLatin1(nombre));
    connect(b, &QPushButton::clicked, accion, &QAction::trigger);
    connect(accion, &QAction::changed, b, [b, accion] {
        b->setEnabled(accion->isEnabled());
        b->setText(accion->text());
    });
    return b;
}

void TFrSincronizaTBAI::showEvent(QShowEvent *e)
{
    TIdioma::instancia().DiccionarioFormlario(this);
    PC->tabBar()->hide();
    PC->setCurrentIndex(0);
    runGuarded([this] {
        // Record files a program that died left unwritten are written before anything is listed.
        TFicherosTBAI::EscribirFicherosPendientes(dm().connection());
        ActualizarEstadoEnvios();
    });
    QDialog::showEvent(e);
}

void TFrSincronizaTBAI::ActualizarAcciones()
{
    const int emision = filas(CDSEmision);
    AcInicializar->setEnabled(!m_ocupado);
    AcGenerarTBAI->setEnabled(!m_ocupado && emision > 0);
    AcSincronizar->setEnabled(!m_ocupado && filas(CDSSincronizacion) > 0 && emision == 0);
    AcInicializarBatuz->setEnabled(!m_ocupado);
    AcGenerarBatuz->setEnabled(!m_ocupado && filas(CDSBatuz) > 0);
    AcSalir->setEnabled(!m_ocupado);
}

void TFrSincronizaTBAI::ActualizarEstadoEnvios()
{
    const TSincronizaTBAI::EstadoEnvios e = TSincronizaTBAI::LeerEstadoEnvios(dm().connection());
    // The counter's line follows the stored count.
    TEstadoEnvioTBAI::instancia().SinAceptar(e.pendientes);
    // Loaded, each count is that of the list it names; before, the records not accepted of any date.
    QString texto;
    if (CDSEmision.active() || CDSSincronizacion.active()) {
        const QString desde = TSincronizaTBAI::DesdeLiteral(fechaStr).date().toString(QStringLiteral("dd/MM/yyyy"));
        texto = TEnvioTBAI::Texto("RSE_TBAI_SIN_REGISTRO_DESDE", "Documentos sin registro TicketBAI desde el %s: %d",
                                  {desde, filas(CDSEmision)})
                + QLatin1Char('\n')
                + TEnvioTBAI::Texto("RSE_TBAI_SIN_ACEPTAR_DESDE", "Registros TicketBAI sin aceptar desde el %s: %d",
                                    {desde, filas(CDSSincronizacion)});
        if (e.pendientes > filas(CDSSincronizacion))
            texto += TEnvioTBAI::Texto("RSE_TBAI_SIN_ACEPTAR_TOTAL", " (%d contando los anteriores)", {e.pendientes});
    } else {
        texto = TEnvioTBAI::Texto("RSE_TBAI_PENDIENTES_ENVIO", "Registros TicketBAI sin aceptar: %d", {e.pendientes});
    }
    if (e.pendientes > 0 && !e.ultimoError.isEmpty())
        texto += QLatin1Char('\n')
                 + TEnvioTBAI::Texto("RSE_TBAI_ULTIMO_ERROR", "Último error (%s): %s",
                                     {QLocale().toString(e.fecha, QLocale::ShortFormat), e.ultimoError});
    LEstadoEnvios->setText(texto);
}

void TFrSincronizaTBAI::CargarDatos(const QString &fecha)
{
    TDM &d = dm();
    const QDateTime desde = TSincronizaTBAI::DesdeLiteral(fecha);
    TSincronizaTBAI::CargarEmision(d.Canal, CDSEmision, desde);
    TSincronizaTBAI::CargarSincronizacion(d.Canal, CDSSincronizacion, desde);
    TUtilDatos::PreparaTablas({&CDSEmision, &CDSSincronizacion}, false);
    if (CDSEmision.isEmpty())
        PC->setCurrentIndex(TSincronizaTBAI::HaciendaTBAI(d.connection()) == TTicketBAIConstantes::kBizkaia ? 2 : 1);
    ActualizarAcciones();
    ActualizarEstadoEnvios();
}

void TFrSincronizaTBAI::AcInicializarExecute()
{
    const QDate fecha = TFrInsertaFecha::Ejecutar(false, true, TSincronizaTBAI::UltimaFechaTBAI(dm().connection()));
    fechaStr = TSincronizaTBAI::FechaLiteral(fecha);
    CargarDatos(fechaStr);
}

void TFrSincronizaTBAI::AcGenerarTBAIExecute()
{
    try {
        GenerarPendientes();
    } catch (...) {
        // Rows done before the failure keep their records: the lists show what is left.
        if (!fechaStr.isEmpty())
            CargarDatos(fechaStr);
        throw;
    }
    if (!fechaStr.isEmpty())
        CargarDatos(fechaStr);
}

void TFrSincronizaTBAI::GenerarPendientes()
{
    if (filas(CDSEmision) == 0)
        return;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_FRA_TBAI"), {QStringLiteral("Ticket BAI")}, 2))
        return;
    ProgressWindow progreso(QStringLiteral("TBAI"), this, true);
    progreso.setRange(0, filas(CDSEmision));
    m_ocupado = true;
    ActualizarAcciones();
    struct Fin {
        TFrSincronizaTBAI *w;
        ~Fin() { w->m_ocupado = false; w->ActualizarAcciones(); }
    } fin{this};
    for (CDSEmision.first(); !CDSEmision.eof(); CDSEmision.next()) {
        if (progreso.cancelled())
            return;
        const int codigo = CDSEmision.fieldByName(QStringLiteral("CODIGO"))->asInteger();
        if (CDSEmision.fieldByName(QStringLiteral("TIPO"))->asInteger() != 0)
            TTicketBAI::createFromTicket(codigo, true);
        else
            TTicketBAI::createFromFactura(codigo, true);
        progreso.step();
    }
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"));
}

void TFrSincronizaTBAI::SincronizarEnvios()
{
    TDM &d = dm();
    if (filas(CDSSincronizacion) == 0 || filas(CDSEmision) > 0)
        return;
    const int hacienda = TSincronizaTBAI::HaciendaTBAI(d.connection());
    if (TEnvioTBAI::Direccion(hacienda, false).isEmpty())
        return;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_FRA_TBAI"), {QStringLiteral("Ticket BAI")}, 2))
        return;
    ProgressWindow progreso(QStringLiteral("Sincronizar"), this, true);
    progreso.setRange(0, filas(CDSSincronizacion));
    m_ocupado = true;
    ActualizarAcciones();
    bool cancelado = false;
    try {
        for (CDSSincronizacion.first(); !CDSSincronizacion.eof(); CDSSincronizacion.next()) {
            if (progreso.cancelled()) {
                cancelado = true;
                break;
            }
            // The stored record, as it is: never rebuilt nor signed again.
            TEnvioTBAI::EnviarRegistro(d.connection(), CDSSincronizacion.fieldByName(QStringLiteral("CODIGO"))->asInteger(),
                                       CDSSincronizacion.fieldByName(QStringLiteral("TIPO"))->asInteger() == 1);
            progreso.step();
        }
    } catch (...) {
        m_ocupado = false;
        if (!fechaStr.isEmpty())
            CargarDatos(fechaStr);
        else
            ActualizarEstadoEnvios();
        ActualizarAcciones();
        throw;
    }
    m_ocupado = false;
    ActualizarAcciones();
    // The lists and their counts show what the service took.
    if (!fechaStr.isEmpty())
        CargarDatos(fechaStr);
    if (cancelado)
        return;
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"));
    accept();
}

void TFrSincronizaTBAI::AcInicializarBatuzExecute()
{
    TFrInsertaFecha f(this);
    const QDate hoy = f.hoy();
    f.DEFecha->setDate(QDate(hoy.year(), hoy.month(), 1));
    f.DEFechaFinal->setDate(QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
    f.verFechaFin = true;
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        return;
    if (f.DEFechaFinal->date() < f.DEFecha->date())
        throw ETicketBAI(TEnvioTBAI::Texto("RSE_BATUZ_FECHAS", "La fecha final del lote Batuz es anterior a la inicial."));
    f_ini = f.DEFecha->date();
    f_fin = f.DEFechaFinal->date();
    TSincronizaTBAI::CargarBatuz(dm().Canal, CDSBatuz, f_ini, f_fin);
    TUtilDatos::PreparaTablas({&CDSBatuz}, false);
    ActualizarAcciones();
}

void TFrSincronizaTBAI::AcGenerarBatuzExecute()
{
    if (filas(CDSBatuz) > TLoteBatuz::kMaxRegistros)
        throw ETicketBAI(TEnvioTBAI::Texto("RSE_BATUZ_MAXIMO",
                                           "Máximo de registros superado (1000). Realice la operación en varios tramos"));
    if (filas(CDSBatuz) == 0)
        return;
    m_ocupado = true;
    ActualizarAcciones();
    ProgressBar1->setRange(0, 0);
    QApplication::processEvents();
    struct Fin {
        TFrSincronizaTBAI *w;
        ~Fin()
        {
            w->ProgressBar1->setRange(0, 1);
            w->ProgressBar1->setValue(0);
            w->m_ocupado = false;
            w->ActualizarAcciones();
        }
    } fin{this};
    TLoteBatuz::GenerarBatuz(f_fin, f_ini);
    // The answers are stored per record: reload so the list shows what the service took.
    TSincronizaTBAI::CargarBatuz(dm().Canal, CDSBatuz, f_ini, f_fin);
    TUtilDatos::PreparaTablas({&CDSBatuz}, false);
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"));
}

void TFrSincronizaTBAI::verMemo(DBGrid *grid)
{
    Field *f = grid->selectedField();
    if (!f || !grid->dataSet())
        return;
    const QString n = f->fieldName().toUpper();
    if (n == QStringLiteral("XMLTBAI") || n == QStringLiteral("ENCODEBASE64"))
        TUtilFormularios::EditaMemo(*grid->dataSet(), f->fieldName(), true);
}

void TFrSincronizaTBAI::Ejecutar(const QDate &fecha)
{
    TFrSincronizaTBAI f(QApplication::activeWindow());
    f.fechaStr = TSincronizaTBAI::FechaLiteral(fecha);
    f.CargarDatos(f.fechaStr);
    DialogService::instance().execDialog(f);
}
