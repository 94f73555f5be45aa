/*
 * Carries out the cash-desk work against the data module with no window of its own: rounded
 * amounts asked through the number dialog, a movement filed in a closing, a closing reposted and
 * recomputed, the shared movements table filtered to one closing, and the closing ticket printed.
 * SinImprimir holds the data module's movement-print hook for the length of AltaMovimiento, so the
 * print runs only after the movement is confirmed or committed, and it puts the hook back on any
 * exit. RefrescarCierre and MovimientosDelCierre restore the data set's controls or filter even
 * when an exception escapes.
 */
#include "pos/TServicioCaja.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "forms/framework/TFRCustomDatos.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"
#include "pos/TCajaActual.h"

#include <QDebug>

namespace {

using nombrescampo::kCodigo;

// Holds back the data module's movement printout until the movement is durable.
class SinImprimir
{
public:
    // The hook is moved out and the member set to null, so altaIngresosGastos finds no print hook
    // while this guard lives; the guard keeps the hook for its owner to call later.
    explicit SinImprimir(TDM &dm) : m_dm(dm), m_hook(std::move(dm.ImprimirMovCaja)) { m_dm.ImprimirMovCaja = nullptr; }
    // Runs on every exit, including a throw from the filing or from confirmar, so later movements
    // print again.
    ~SinImprimir() { m_dm.ImprimirMovCaja = m_hook; }
    const std::function<void()> &hook() const { return m_hook; }

private:
    TDM &m_dm;
    std::function<void()> m_hook;
};

} // namespace

TServicioCaja::TServicioCaja(TDM &dm) : m_dm(dm) {}

QStringList TServicioCaja::SQLFormaPagoCierre()
{
    // UNION ALL: a method whose main and partial takings are equal counts both.
    return {QStringLiteral("select m.codigo, m.descripcion, f_redondear(sum(m.importe), 2) total from ("),
            QStringLiteral("  select b.codigo, b.descripcion, a.diferencia importe"),
            QStringLiteral("  from tticket a join tformapago b on a.c_formapago = b.codigo"),
            QStringLiteral("  where a.c_cierre = :codigo"),
            QStringLiteral("  union all"),
            QStringLiteral("  select b.codigo, b.descripcion, a.pagoparcial importe"),
            QStringLiteral("  from tticket a join tformapago b on a.c_formapagoparcial = b.codigo"),
            QStringLiteral("  where a.c_cierre = :codigo and a.pagoparcial <> 0"),
            QStringLiteral(") m"),
            QStringLiteral("group by m.codigo, m.descripcion"),
            QStringLiteral("order by m.codigo")};
}

double TServicioCaja::PideImporte(const QString &etiqueta, double limite, double defecto)
{
    // The dialog's value is rounded again to two decimals before it is returned, so a stored
    // amount carries no more than that.
    return DisplayFormat::roundTo(TFrInsertaCantidad::Ejecutar(etiqueta, 2, limite, defecto), 2);
}

void TServicioCaja::AltaMovimiento(const QString &concepto, double importe, const std::function<void()> &confirmar,
                                   int cierre)
{
    // From here the print is held back; if filing or confirming throws, the destructor restores
    // the hook and nothing is printed.
    SinImprimir retenida(m_dm);
    // With confirmar, the movement is filed first and the caller's step makes it durable; the
    // print below follows both.
    if (confirmar) {
        m_dm.altaIngresosGastos(importe, concepto, 0, cierre);
        confirmar();
    } else {
        // Without confirmar, a transaction found for the movements table wraps the filing, and its
        // commit comes before the print below.
        Transaction *t = TFRCustomDatos::TransaccionDe(m_dm.TMovimientosCaja);
        if (t) {
            TransactionGuard guard(*t);
            m_dm.altaIngresosGastos(importe, concepto, 0, cierre);
            guard.commit();
        } else {
            m_dm.altaIngresosGastos(importe, concepto, 0, cierre);
        }
    }
    // The hook is called while the guard still holds it, so it runs exactly once here; a null hook
    // prints nothing.
    if (retenida.hook())
        retenida.hook()();
}

void TServicioCaja::IngresoGasto(bool gasto, const std::function<void()> &confirmar)
{
    // A closed desk is refused before anything is typed: the movement has no closing to go to.
    const int caja = m_dm.config().DefaultCaja();
    m_dm.AbreConsultaDirectaToInteger(QStringLiteral("Select CODIGO from tcierre where c_caja = ? and abierto = 1"),
                                      QStringLiteral("No hay ningun cierre abierto para la caja %1").arg(caja), true, false,
                                      {caja});
    const QString titulo = TIdioma::instancia().traduce(gasto ? QStringLiteral("Gasto") : QStringLiteral("Ingreso"));
    QString concepto;
    // The concept box cancelled goes on with no concept; only the amount's Cancel stops.
    if (!DialogService::pideTexto(titulo, TIdioma::instancia().traduce(QStringLiteral("Concepto")), concepto))
        concepto.clear();
    // Limit 999, default 0. A gasto of 25 is stored as -25.
    double importe = PideImporte(QStringLiteral("Importe"), 999, 0);
    if (gasto)
        importe = -importe;
    AltaMovimiento(concepto, importe, confirmar);
}

void TServicioCaja::RefrescarCierre(DataSet &cierre, bool confirmar)
{
    // The key is read before posting so the same closing can be found again after a refresh.
    const QVariant codigo = cierre[kCodigo].value();
    // What the entry stores, to write it again when a try is rolled back to its savepoint.
    QList<QPair<QString, QVariant>> importes;
    // Only the total fields that exist in this data set are captured.
    for (const char *c : {"TOTALINICIALCAJA", "TOTALFINALCAJA", "TOTALRETIRADO"})
        if (const Field *f = cierre.findField(QString::fromLatin1(c)))
            importes.append({f->fieldName(), f->value()});
    Transaction *t = TFRCustomDatos::TransaccionDe(cierre);
    // Bound controls are kept from following edit, post, refresh and locate; they are enabled
    // again on the normal path and before a rethrow.
    cierre.disableControls();
    try {
        // Another workstation recomputing or closing the same closing is waited out and retried.
        auto paso = [&] {
            // After a rollback to the savepoint the data set is no longer in edit, so the stored
            // totals are written back before posting again.
            if (!cierre.isEditing()) {
                cierre.edit();
                for (const auto &[campo, valor] : importes)
                    cierre[campo].setValue(valor);
            }
            cierre.post();
            // The recompute runs after the post, so it reads the saved entry.
            m_dm.RecalcularCierre(codigo.toInt());
        };
        if (t)
            ConflictRetry::Ejecutar(*t, paso, ConflictRetry::UnaVez());
        else
            paso();
        if (confirmar && t && t->inTransaction()) {
            // A new transaction is started right after the commit, so the form still has one open
            // for its next edits.
            t->commit();
            t->start();
        }
        // When the closing is no longer found, the data set is refreshed and located again.
        if (cierre.active() && !cierre.locate(kCodigo, codigo)) {
            cierre.refresh();
            cierre.locate(kCodigo, codigo);
        }
        // Left in edit whatever the second locate finds.
        cierre.edit();
    } catch (...) {
        cierre.enableControls();
        throw;
    }
    cierre.enableControls();
}

void TServicioCaja::MovimientosDelCierre(int cierre, const std::function<void()> &mostrar)
{
    DataSet &m = m_dm.TMovimientosCaja;
    struct Restaura {
        DataSet &m;
        ~Restaura()
        {
            // A pending edit is cancelled so close does not fail on it; any failure is caught
            // here, because an exception leaving a destructor during unwinding would end the
            // program.
            try {
                if (m.isEditing())
                    m.cancel();
                m.close();
                m.setFiltered(false);
                m.setFilter(QString());
                m.open();
            } catch (...) {
                // The filter is already off; the table opens again on its next use.
                m.setFiltered(false);
                m.setFilter(QString());
            }
        }
    };
    // Built before the filter is set, so even a failing open clears it again.
    Restaura restaura{m};
    m.close();
    // For closing 42 the filter is "C_CIERRE = 42".
    m.setFilter(QStringLiteral("C_CIERRE = %1").arg(cierre));
    m.setFiltered(true);
    m.open();
    mostrar();
}

void TServicioCaja::ImprimirCierre()
{
    const QString plantilla = QStringLiteral("iCierre.txt");
    TCajaActual *c = TCajaActual::Global();
    // No current desk, or no print callback, returns without a message.
    if (!c || !c->Imprimir)
        return;
    try {
        // SilentAbort is a cancel and is dropped with no warning; any other failure is logged and
        // shown as a warning, not rethrown.
        c->Imprimir(plantilla);
    } catch (const SilentAbort &) {
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "No se pudo imprimir" << plantilla << ":" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_CIERRE_SIN_IMPRIMIR"), {texto}));
    }
}
