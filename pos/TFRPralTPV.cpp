#include "pos/TFRPralTPV.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "data/DMEnUso.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "pos/TCajaActual.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TFrDatosCierre.h"
#include "pos/TFrIngresosGastos.h"
#include "pos/TLineaAvisoTBAI.h"
#include "pos/TLineaConexion.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormFRGestionDeCajas("FRGestionDeCajas");
} // namespace

namespace {

TCajaActual &cajaActual()
{
    TCajaActual *c = TCajaActual::Global();
    if (!c)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CAJA_ACTUAL")));
    return *c;
}

void abrePralTPV(DataSet &d)
{
    if (!d.active())
        d.open();
}

const QString kFiltroFormasPago = QStringLiteral("formapagoticket = 1");

} // namespace

TFRPralTPV::TFRPralTPV(QWidget *owner, TDM *dm) : QDialog(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRPralTPV"));
    setWindowTitle(QStringLiteral("Terminal Punto de Venta"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(900, 620);
    // Only the counter's own buttons (direct children) take the large look, with the palette's own
    // button colours: a descendant rule would also reach the tool buttons of every window the counter
    // opens (ticket, charge, lists), where fixed white text on their light buttons cannot be read.
    setStyleSheet(QStringLiteral("QDialog#TFRPralTPV { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                 "stop:0 #1d3557, stop:1 #457b9d); }"
                                 "QDialog#TFRPralTPV > QToolButton { color: palette(button-text); background: palette(button); "
                                 "font-size: 16pt; font-weight: bold; "
                                 "border: 1px solid palette(mid); border-radius: 6px; padding: 8px; }"
                                 // A button that does nothing now (the desk closed) must look it.
                                 "QDialog#TFRPralTPV > QToolButton:disabled { color: palette(mid); background: palette(window); "
                                 "border: 1px dashed palette(mid); }"));

    auto accion = [this](QAction *&a, const char *nombre, const char *texto, Qt::Key tecla) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (tecla)
            a->setShortcut(tecla);
        addAction(a);
    };
    accion(AcCajas, "AcCajas", "F2-Cajas", Qt::Key_F2);
    accion(AcCajeros, "AcCajeros", "F3-Agentes", Qt::Key_F3);
    accion(AcCierres, "AcCierres", "F4-Cierres", Qt::Key_F4);
    accion(AcHistTickets, "AcHistTickets", "F6-Histórico Tickets", Qt::Key_F6);
    accion(AcTicketsPendientes, "AcTicketsPendientes", "F7-Tickets Pendientes", Qt::Key_F7);
    accion(AcMovimientoCaja, "AcMovimientoCaja", "F8-Movimientos de Caja", Qt::Key_F8);
    accion(AcNuevoTicket, "AcNuevoTicket", "F10-Tickets", Qt::Key_F10);
    accion(AcCambioTallaColor, "AcCambioTallaColor", "F5-Cambio Talla/Color", Qt::Key_F5);
    AcCambioTallaColor->setData(1);
    accion(AcAbrirCerrarCaja, "AcAbrirCerrarCaja", "F9-Abrir Caja", Qt::Key_F9);
    accion(AcVerX, "AcVerX", "F11-X", Qt::Key_F11);
    accion(AcImpresion, "AcImpresion", "F12-Impresión", Qt::Key_F12);
    accion(AcSalir, "AcSalir", "ESC-Salir", Qt::Key_Escape);

    auto *raiz = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->setSpacing(12);
    const QList<QList<QAction *>> filas{{AcNuevoTicket, AcCambioTallaColor, AcTicketsPendientes},
                                        {AcAbrirCerrarCaja, AcVerX, AcMovimientoCaja},
                                        {AcCajas, AcCajeros, AcCierres},
                                        {AcHistTickets, AcImpresion, AcSalir}};
    for (int f = 0; f < filas.size(); ++f)
        for (int c = 0; c < filas[f].size(); ++c) {
            QAction *a = filas[f][c];
            auto *b = new QToolButton(this);
            b->setObjectName(QStringLiteral("B") + a->objectName().mid(2));
            b->setDefaultAction(a);
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setMinimumSize(180, 90);
            g->addWidget(b, f, c);
        }
    raiz->addLayout(g);
    raiz->addWidget(new TLineaConexion(m_dm, this));
    raiz->addWidget(new TLineaAvisoTBAI(this));

    auto guardado = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [f] { runGuarded(f); });
    };
    guardado(AcCajas, [this] { AcCajasExecute(); });
    guardado(AcCajeros, [this] { GestionAgentes(this, false); });
    guardado(AcCierres, [this] { GestionCierres(this, false); });
    guardado(AcHistTickets, [this] { GestionTickets(this, false); });
    guardado(AcTicketsPendientes, [this] { AcTicketsPendientesExecute(); });
    guardado(AcMovimientoCaja, [this] { AcMovimientoCajaExecute(); });
    guardado(AcNuevoTicket, [this] { AcNuevoTicketExecute(AcNuevoTicket); });
    guardado(AcCambioTallaColor, [this] { AcNuevoTicketExecute(AcCambioTallaColor); });
    guardado(AcAbrirCerrarCaja, [this] { AcAbrirCerrarCajaExecute(); });
    guardado(AcVerX, [this] { AcVerXExecute(); });
    guardado(AcImpresion, [this] { AcImpresionExecute(); });
    connect(AcSalir, &QAction::triggered, this, &QDialog::accept);

    // The tables the counter works on.
    for (DataSet *d : {static_cast<DataSet *>(&m_dm.TCaja), static_cast<DataSet *>(&m_dm.TCierre),
                       static_cast<DataSet *>(&m_dm.TTicket), static_cast<DataSet *>(&m_dm.TDtTicket),
                       static_cast<DataSet *>(&m_dm.TMovimientosCaja)})
        abrePralTPV(*d);
    // Only the counter's payment methods in every list while the window lives.
    DataSet &fp = m_dm.TFormaPago;
    m_filtroPrevio = fp.filter();
    m_filtradaPrevia = fp.filtered();
    fp.setFiltered(false);
    fp.setFilter(kFiltroFormasPago);
    fp.setFiltered(true);

    KeyFilter::install(this);
    CompruebaCajaAbierta();
}

TFRPralTPV::~TFRPralTPV()
{
    DataSet &fp = m_dm.TFormaPago;
    fp.setFiltered(false);
    fp.setFilter(m_filtroPrevio);
    fp.setFiltered(m_filtradaPrevia);
}

int TFRPralTPV::caja() const
{
    return m_dm.config().DefaultCaja();
}

QStringList TFRPralTPV::SQLTicketsPendientes()
{
    return {QStringLiteral("select * from tticket"), QStringLiteral("where C_CIERRE is null"), QStringLiteral("and 1=1"),
            QStringLiteral("order by codigo desc")};
}

void TFRPralTPV::CompruebaCajaAbierta()
{
    int abierta = 0;
    try {
        abierta = cajaActual().CierreActual(caja(), false) >= 1 ? 1 : 0;
    } catch (...) {
        ActualizarAcciones();
        throw;
    }
    cajaabierta = abierta;
    ActualizarAcciones();
}

void TFRPralTPV::ActualizarAcciones()
{
    const bool abierta = cajaabierta == 1;
    // A closed desk sells nothing: the desk button is the way on.
    AcNuevoTicket->setEnabled(abierta);
    AcCambioTallaColor->setEnabled(abierta);
    AcAbrirCerrarCaja->setEnabled(cajaabierta >= 0);
    AcVerX->setEnabled(cajaabierta >= 0);
    AcAbrirCerrarCaja->setText(TIdioma::instancia().traduce(abierta ? QStringLiteral("F9-Cerrar Caja")
                                                                    : QStringLiteral("F9-Abrir Caja")));
}

void TFRPralTPV::showEvent(QShowEvent *e)
{
    TIdioma::instancia().DiccionarioFormlario(this);
    ActualizarAcciones();
    findChild<TLineaAvisoTBAI *>()->Actualizar();
    QDialog::showEvent(e);
}

void TFRPralTPV::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_minimizando)
        return;
    const auto *ev = static_cast<QWindowStateChangeEvent *>(e);
    if (isMinimized() && !(ev->oldState() & Qt::WindowMinimized)) {
        // The counter is put away: the program's other windows go with it, showing the desktop.
        m_minimizando = true;
        MinimizaTodo();
        m_minimizando = false;
    }
}

void TFRPralTPV::AcNuevoTicketExecute(QAction *accion)
{
    if (cajaabierta != 1)
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("Caja Cerrada")));
    const QString serie = accion == AcCambioTallaColor ? QStringLiteral("C") : QStringLiteral("A");
    try {
        TRegistroVentanas::Ejecutar(QStringLiteral("NuevoTicketTPV"), this, {{QStringLiteral("serie"), serie}});
    } catch (...) {
        runGuarded([&] { CompruebaCajaAbierta(); });
        throw;
    }
    // The ticket window may have found the desk closed meanwhile.
    CompruebaCajaAbierta();
}

void TFRPralTPV::AcAbrirCerrarCajaExecute()
{
    const int estado = cajaabierta;
    try {
        if (estado == 1)
            cajaActual().CerrarCaja(caja());
        else if (estado == 0)
            cajaActual().AbrirCaja(caja());
    } catch (...) {
        runGuarded([&] { CompruebaCajaAbierta(); });
        throw;
    }
    CompruebaCajaAbierta();
}

void TFRPralTPV::AcVerXExecute()
{
    const int cierre = cajaActual().CierreActual(caja(), true);
    DataSet &c = m_dm.TCierre;
    abrePralTPV(c);
    if (!c.locate(QStringLiteral("CODIGO"), cierre)) {
        c.refresh();
        if (!c.locate(QStringLiteral("CODIGO"), cierre))
            throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("No se encuentra el cierre")));
    }
    c.edit();
    try {
        TFrDatosCierre f(this);
        f.AcRecalcularExecute();
        DialogService::instance().execDialog(f);
    } catch (...) {
        if (c.isEditing())
            c.cancel();
        throw;
    }
    if (c.isEditing())
        c.cancel();
}

void TFRPralTPV::AcCajasExecute()
{
    try {
        TTFRBrowseTable b(this, &m_dm.TCaja);
        b.TformDeDatos = QStringLiteral("TFRDatosCaja");
        b.UsarEsteNombreDeFormulario = kFormFRGestionDeCajas.nombre();
        b.setTitulo(TIdioma::instancia().traduce(QStringLiteral("Gestión de Cajas")));
        b.setModoBusqueda(false);
        TTFRBrowse::Mostrar(b);
    } catch (...) {
        runGuarded([&] { CompruebaCajaAbierta(); });
        throw;
    }
    CompruebaCajaAbierta();
}

void TFRPralTPV::AcTicketsPendientesExecute()
{
    // The tickets list reads the parked tickets only for this call; its own text comes back
    // whatever way the list ends, so the next list shows every ticket again.
    struct Restaura {
        Query &q;
        QStringList previo = q.sql();
        ~Restaura()
        {
            if (q.active())
                q.close();
            q.setSql(previo);
        }
    } restaura{m_dm.QTickets};
    if (m_dm.QTickets.active())
        m_dm.QTickets.close();
    m_dm.QTickets.setSql(SQLTicketsPendientes());
    GestionTickets(this, false);
}

void TFRPralTPV::AcMovimientoCajaExecute()
{
    TFrIngresosGastos f(this);
    DialogService::instance().execDialog(f);
}

void TFRPralTPV::AcImpresionExecute()
{
    TFRTPVPrint f(this);
    DialogService::instance().execDialog(f);
}
