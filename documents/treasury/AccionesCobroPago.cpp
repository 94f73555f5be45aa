#include "documents/treasury/AccionesCobroPago.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "documents/treasury/TFRDatosCobro.h"
#include "documents/treasury/TFRDatosPago.h"
#include "documents/treasury/TServicioRemesa.h"
#include "forms/framework/TFRCustomDatos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDate>

int AccionesCobroPago::UltimoCobroCreado = 0;
int AccionesCobroPago::UltimoPagoCreado = 0;

namespace {

DataSet *listaDe(const QVariantMap &p)
{
    return qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
}

QString enlace(bool cobros)
{
    return cobros ? QStringLiteral("C_COBRO") : QStringLiteral("C_PAGO");
}

// The document's table on the list's current document (refreshed: the list may be older).
Table &sincronizar(TDM &d, DataSet *lista, bool cobros)
{
    Table &t = cobros ? d.TRecibo : d.TDocPago;
    if (!t.active())
        t.open();
    const QVariant codigo = lista && lista->active() && !lista->isEmpty() ? lista->fieldValue(QStringLiteral("CODIGO")) : QVariant();
    if (codigo.isNull() || !t.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_NO_RECIBO")));
    t.refreshRecord();
    return t;
}

bool abrir(QWidget *owner, int codigo, bool cobros)
{
    TDM &d = DmRegistro();
    Table &t = cobros ? d.TCobro : d.TPago;
    if (!t.active())
        t.open();
    t.refresh();
    if (!t.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_NO_REMESA")));
    t.edit();
    try {
        std::unique_ptr<QDialog> f;
        if (cobros)
            f = std::make_unique<TFRDatosCobro>(owner);
        else
            f = std::make_unique<TFRDatosPago>(owner);
        const bool ok = DialogService::instance().execDialog(*f) == QDialog::Accepted;
        f.reset();
        if (t.isEditing())
            t.cancel();
        return ok;
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
}

} // namespace

QString AccionesCobroPago::TextoNuevo(bool cobros, const QVariant &c)
{
    if (c.isNull())
        return cobros ? QStringLiteral("Nuevo Cobro") : QStringLiteral("Nuevo Pago");
    return (cobros ? QStringLiteral("Editar el Cobro Nº ") : QStringLiteral("Editar el Pago Nº ")) + c.toString();
}

QString AccionesCobroPago::TextoMeter(bool cobros)
{
    const int u = cobros ? UltimoCobroCreado : UltimoPagoCreado;
    if (u <= 0)
        return cobros ? QStringLiteral("Meter en el último Cobro") : QStringLiteral("Meter en el último Pago");
    return (cobros ? QStringLiteral("Meter en el Cobro Nº ") : QStringLiteral("Meter en el Pago Nº ")) + QString::number(u);
}

bool AccionesCobroPago::MeterHabilitado(bool cobros, const QVariant &c)
{
    return c.isNull() && (cobros ? UltimoCobroCreado : UltimoPagoCreado) > 0;
}

void AccionesCobroPago::AcVerFactura(QWidget *owner, DataSet *lista)
{
    TDM &d = DmRegistro();
    Table &recibo = sincronizar(d, lista, true);
    const QVariant factura = recibo.fieldValue(QStringLiteral("C_FACTURA"));
    if (!d.TFactura.active())
        d.TFactura.open();
    if (factura.isNull() || !d.TFactura.locate(QStringLiteral("CODIGO"), factura))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")) + QLatin1Char(' ') + factura.toString());
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRDatosFacturaCliente"), owner);
    DialogService::instance().execDialog(*w);
}

bool AccionesCobroPago::AbrirCobro(QWidget *owner, int codigo)
{
    return abrir(owner, codigo, true);
}

bool AccionesCobroPago::AbrirPago(QWidget *owner, int codigo)
{
    return abrir(owner, codigo, false);
}

void AccionesCobroPago::AcNuevoCobro(QWidget *owner, DataSet *lista, bool cobros)
{
    TDM &d = DmRegistro();
    Transaction &t = d.connection().defaultTransaction();
    TransactionGuard tx(t);
    Table &doc = sincronizar(d, lista, cobros);
    QVariant codigo = doc.fieldValue(enlace(cobros));
    if (codigo.isNull()) {
        if (!d.TSerie.active())
            d.TSerie.open();
        QString serie = lista && lista->findField(QStringLiteral("C_SERIE")) ? lista->fieldValue(QStringLiteral("C_SERIE")).toString() : QString();
        if (serie.trimmed().isEmpty())
            serie = d.TSerie.fieldValue(QStringLiteral("CODIGO")).toString();
        TServicioRemesa s(d.connection(), &t);
        codigo = s.GenerarPara(cobros, doc.fieldValue(QStringLiteral("CODIGO")).toInt(), serie.trimmed(),
                               doc.fieldValue(QStringLiteral("C_BANCO")), doc.fieldValue(QStringLiteral("C_DIVISA")),
                               QDate::currentDate());
        doc.refreshRecord();
    }
    if (!abrir(owner, codigo.toInt(), cobros)) {
        tx.rollback();
        return;
    }
    tx.commit();
    (cobros ? UltimoCobroCreado : UltimoPagoCreado) = codigo.toInt();
}

void AccionesCobroPago::AcMeterEnCobro(QWidget *, DataSet *lista, bool cobros)
{
    TDM &d = DmRegistro();
    Transaction &t = d.connection().defaultTransaction();
    TransactionGuard tx(t);
    Table &doc = sincronizar(d, lista, cobros);
    if (!MeterHabilitado(cobros, doc.fieldValue(enlace(cobros))))
        return;
    TServicioRemesa(d.connection(), &t)
        .Anadir(cobros, doc.fieldValue(QStringLiteral("CODIGO")).toInt(), cobros ? UltimoCobroCreado : UltimoPagoCreado);
    tx.commit();
    doc.refreshRecord();
}

void AccionesCobroPago::Registrar()
{
    auto registra = [](const QString &caption, std::function<void(QWidget *, DataSet *)> fn,
                       std::function<void(QAction *, DataSet *)> estado) {
        const QString rutina = QStringLiteral("AccionDocumento.") + caption;
        TRegistroVentanas::RegistrarAccion(rutina, [fn](QWidget *o, const QVariantMap &p) { fn(o, listaDe(p)); });
        TRegistroVentanas::RegistrarAccion(rutina + QStringLiteral(".Estado"), [estado](QWidget *, const QVariantMap &p) {
            auto *a = qobject_cast<QAction *>(p.value(QStringLiteral("accion")).value<QObject *>());
            if (a)
                estado(a, listaDe(p));
        });
    };
    auto valor = [](DataSet *l, bool cobros) {
        return l && l->active() && !l->isEmpty() && l->findField(enlace(cobros)) ? l->fieldValue(enlace(cobros)) : QVariant();
    };
    registra(QStringLiteral("Ver Factura (F2)"), [](QWidget *o, DataSet *l) { AcVerFactura(o, l); },
             [](QAction *, DataSet *) {});
    for (bool cobros : {true, false}) {
        registra(cobros ? QStringLiteral("Nuevo Cobro") : QStringLiteral("Nuevo Pago"),
                 [cobros](QWidget *o, DataSet *l) { AcNuevoCobro(o, l, cobros); },
                 [cobros, valor](QAction *a, DataSet *l) { a->setText(TextoNuevo(cobros, valor(l, cobros))); });
        registra(cobros ? QStringLiteral("Meter En Cobro") : QStringLiteral("Meter En Pago"),
                 [cobros](QWidget *o, DataSet *l) { AcMeterEnCobro(o, l, cobros); },
                 [cobros, valor](QAction *a, DataSet *l) {
                     a->setText(TextoMeter(cobros));
                     a->setEnabled(MeterHabilitado(cobros, valor(l, cobros)));
                 });
    }
}
