#include "pos/TFRDatosCaja.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "data/DMEnUso.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TTFRBrowse.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TFrDatosCierre.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormFRGestionDeCierres("FRGestionDeCierres");
} // namespace

namespace {

using nombrescampo::kCodigo;

void abreDatosCaja(DataSet &d)
{
    if (!d.active())
        d.open();
}

} // namespace

TFRDatosCaja::TFRDatosCaja(QWidget *owner) : TFRCustomDatos(owner), m_dm(DMEnUso())
{
    setObjectName(QStringLiteral("TFRDatosCaja"));
    setWindowTitle(QStringLiteral("Datos de Caja"));
    auto *lista = qobject_cast<TTFRBrowse *>(owner);
    TablaDatos = lista && lista->DatasetEdicion() ? lista->DatasetEdicion() : &m_dm.TCaja;
    for (DataSet *d : {static_cast<DataSet *>(&m_dm.TCliente), static_cast<DataSet *>(&m_dm.TFormaPago),
                       static_cast<DataSet *>(&m_dm.TAgente), static_cast<DataSet *>(&m_dm.TSerie)})
        abreDatosCaja(*d);

    auto *g = new QGridLayout;
    int fila = 0;
    auto etiqueta = [&](const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), Panel3);
        l->setObjectName(QString::fromLatin1(nombre));
        g->addWidget(l, fila, 0);
    };
    auto edit = [&](DBEdit *&e, const char *campo) {
        e = new DBEdit(Panel3);
        e->setObjectName(QStringLiteral("DBE") + QString::fromLatin1(campo));
        e->bind(TablaDatos, QString::fromLatin1(campo));
        g->addWidget(e, fila, 1);
    };
    auto lookup = [&](DBLookupCombo *&c, const char *nombre, const char *campo, DataSet &lista, const char *mostrar,
                      bool soloLectura, int columna) {
        c = new DBLookupCombo(Panel3);
        c->setObjectName(QString::fromLatin1(nombre));
        c->setListSource(&lista, kCodigo, QString::fromLatin1(mostrar));
        c->bind(TablaDatos, QString::fromLatin1(campo));
        if (soloLectura) {
            c->setDataReadOnly(true);
            c->setEnabled(false);
        }
        g->addWidget(c, fila, columna, 1, columna == 1 ? 3 : 1);
    };
    auto picker = [&](QToolButton *&b, const char *nombre) {
        b = new QToolButton(Panel3);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setText(QStringLiteral("..."));
        g->addWidget(b, fila, 3);
    };

    etiqueta("LCodigo", "Código");
    DBECodigo->bind(TablaDatos, kCodigo);
    Panel3->layout()->removeWidget(DBECodigo);
    g->addWidget(DBECodigo, fila++, 1);
    etiqueta("LDescripcion", "Descripcón");
    edit(DBEDescripcion, "DESCRIPCION");
    ++fila;
    etiqueta("LClienteDefecto", "Cliente por defecto para esta caja");
    edit(DBEC_CLIENTEDEFECTO, "C_CLIENTEDEFECTO");
    lookup(DBLCCliente, "DBLCCliente", "C_CLIENTEDEFECTO", m_dm.TCliente, "RAZONSOCIAL", true, 2);
    picker(SBCliente, "SBCliente");
    ++fila;
    etiqueta("LFormaPagoDefecto", "Forma de Pago por defecto");
    edit(DBEC_FORMAPAGODEFECTO, "C_FORMAPAGODEFECTO");
    lookup(DBLCFormaPago, "DBLCFormaPago", "C_FORMAPAGODEFECTO", m_dm.TFormaPago, "DESCRIPCION", true, 2);
    picker(SBFormaPago, "SBFormaPago");
    ++fila;
    etiqueta("LAgenteDefecto", "Cajero (agente) por defecto");
    edit(DBEC_AGENTEDEFECTO, "C_AGENTEDEFECTO");
    lookup(DBLCAgente, "DBLCAgente", "C_AGENTEDEFECTO", m_dm.TAgente, "NOMBRE", true, 2);
    picker(SBAgente, "SBAgente");
    ++fila;
    etiqueta("LSerie", "Serie de esta caja");
    lookup(DBLCSerie, "DBLCSerie", "C_SERIE", m_dm.TSerie, "DESCRIPCION", false, 1);
    ++fila;

    auto *botones = new QHBoxLayout;
    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto) {
        b = new QPushButton(QString::fromUtf8(texto), Panel3);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
    };
    boton(BVerUltimoCierre, "BVerUltimoCierre", "Ver Último Cierre");
    boton(BHistoricoCierres, "BHistoricoCierres", "Historico de Cierres");
    boton(BCerrarCaja, "BCerrarCaja", "Cerrar Caja");
    boton(BAbrirCaja, "BAbrirCaja", "Abrir Caja");
    g->addLayout(botones, fila, 0, 1, 4);
    static_cast<QBoxLayout *>(Panel3->layout())->addLayout(g);

    auto guardado = [this](QAbstractButton *b, void (TFRDatosCaja::*f)()) {
        connect(b, &QAbstractButton::clicked, this, [this, f] {
            runGuarded([&] { (this->*f)(); });
            ActualizarBotones();
        });
    };
    guardado(SBCliente, &TFRDatosCaja::SBClienteClick);
    guardado(SBFormaPago, &TFRDatosCaja::SBFormaPagoClick);
    guardado(SBAgente, &TFRDatosCaja::SBAgenteClick);
    guardado(BVerUltimoCierre, &TFRDatosCaja::BVerUltimoCierreClick);
    guardado(BHistoricoCierres, &TFRDatosCaja::BHistoricoCierresClick);
    guardado(BAbrirCaja, &TFRDatosCaja::BAbrirCajaClick);
    guardado(BCerrarCaja, &TFRDatosCaja::BCerrarCajaClick);

    FormCreate();
    // Never in repeat mode: a desk is opened from its own record.
    repetible = false;
}

void TFRDatosCaja::showEvent(QShowEvent *e)
{
    TFRCustomDatos::showEvent(e);
    ActualizarBotones();
}

int TFRDatosCaja::caja() const { return (*TablaDatos)[kCodigo].asInteger(); }

bool TFRDatosCaja::insertando() const { return TablaDatos->state() == DataSetState::Insert; }

TCajaActual &TFRDatosCaja::cajaActual()
{
    if (TCajaActual *c = TCajaActual::Global())
        return *c;
    if (!m_cajaLocal)
        m_cajaLocal = std::make_unique<TCajaActual>(m_dm);
    return *m_cajaLocal;
}

void TFRDatosCaja::ActualizarBotones()
{
    bool abierta = false;
    const bool nueva = insertando();
    if (!nueva) {
        try {
            abierta = cajaActual().CierreActual(caja(), false) > 0;
        } catch (...) {
            // An unreadable state offers opening; AbrirCaja itself refuses an open desk.
        }
    }
    BCerrarCaja->setEnabled(abierta && !nueva);
    BAbrirCaja->setEnabled(!BCerrarCaja->isEnabled());
    BVerUltimoCierre->setEnabled(!nueva);
    BHistoricoCierres->setEnabled(!nueva);
}

void TFRDatosCaja::editaParaElegir()
{
    if (Consultando)
        throw SilentAbort();
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
}

void TFRDatosCaja::SBClienteClick()
{
    editaParaElegir();
    BuscaCliente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_CLIENTEDEFECTO")));
}

void TFRDatosCaja::SBAgenteClick()
{
    editaParaElegir();
    BuscaAgente(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_AGENTEDEFECTO")));
}

void TFRDatosCaja::SBFormaPagoClick()
{
    editaParaElegir();
    BuscaFormaPago(this, m_dm.TFormaPago, TablaDatos->fieldByName(QStringLiteral("C_FORMAPAGODEFECTO")));
}

void TFRDatosCaja::BVerUltimoCierreClick()
{
    if (insertando())
        return;
    cajaActual().UltimoCierre(caja());
    DataSet &c = m_dm.TCierre;
    if (c.isEditing())
        c.cancel();
    TFrDatosCierre f(this);
    DialogService::instance().execDialog(f);
}

void TFRDatosCaja::BHistoricoCierresClick()
{
    if (insertando())
        return;
    DataSet &c = m_dm.TCierre;
    abreDatosCaja(c);
    // The closings table is shared: its filter is put back as it was, whatever way the list ends.
    struct RestauraFiltro {
        DataSet &c;
        QString texto = c.filter();
        FilterOptions opciones = c.filterOptions();
        bool filtrada = c.filtered();
        ~RestauraFiltro()
        {
            c.setFiltered(false);
            c.setFilterOptions(opciones);
            c.setFilter(texto);
            c.setFiltered(filtrada);
        }
    } restaura{c};
    TTFRBrowseTable b(this, &c);
    b.TformDeDatos = QStringLiteral("TFrDatosCierre");
    b.UsarEsteNombreDeFormulario = kFormFRGestionDeCierres.nombre();
    b.setTitulo(TIdioma::instancia().traduce(QStringLiteral("Histórico de Cierres")));
    b.Filtrar(c.fieldByName(QStringLiteral("C_CAJA")), QStringLiteral("="), QString::number(caja()));
    b.Ordenar(c.fieldByName(QStringLiteral("FECHAHORAAPERTURA")));
    TTFRBrowse::Mostrar(b);
}

void TFRDatosCaja::fueraDeTransaccion(const std::function<void(int)> &operacion)
{
    DataSet &t = *TablaDatos;
    if (t.isEditing())
        t.post();
    ConfirmaTransaccionPropia();
    // The posted desk is no longer a proposal to give back.
    ValorSugerido = QVariant();
    const QVariant codigo = t[kCodigo].value();
    struct Reanuda {
        TFRDatosCaja &f;
        DataSet &t;
        QVariant codigo;
        ~Reanuda()
        {
            try {
                if (t.active() && t[kCodigo].value() != codigo && !t.locate(kCodigo, codigo)) {
                    t.refresh();
                    t.locate(kCodigo, codigo);
                }
                if (!f.Consultando) {
                    f.IniciaTransaccionPropia();
                    if (!t.isEditing())
                        t.edit();
                }
            } catch (...) {
            }
        }
    } reanuda{*this, t, codigo};
    operacion(codigo.toInt());
}

void TFRDatosCaja::BAbrirCajaClick()
{
    fueraDeTransaccion([this](int c) { cajaActual().AbrirCaja(c); });
}

void TFRDatosCaja::BCerrarCajaClick()
{
    fueraDeTransaccion([this](int c) { cajaActual().CerrarCaja(c); });
}
