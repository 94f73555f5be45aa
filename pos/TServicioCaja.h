#pragma once

// The cash-desk work behind the movement, closing and desk windows, without any window: amounts
// asked through the number dialog, cash movements filed and printed, a closing stored and
// recomputed after each entry, the payment-method detail of a closing, and the movements of one
// closing shown through a filter that never outlives the call.
//
//   TServicioCaja s(*TDM::Global());
//   s.AltaMovimiento("Ingreso Cambios Cierre", 50);          // stored, then printed once
//   s.RefrescarCierre(dm.TCierre, true);                   // post, recompute, keep, re-edit

#include <QString>
#include <QStringList>
#include <functional>

class DataSet;
class TDM;

class TServicioCaja
{
public:
    explicit TServicioCaja(TDM &dm);

    // The takings of a closing per payment method (parameter "codigo"): main and partial payments
    // added up per method; tickets without a method give no row.
    static QStringList SQLFormaPagoCierre();

    // Asks an amount with the number dialog (2 decimals); SilentAbort when cancelled.
    static double PideImporte(const QString &etiqueta, double limite, double defecto);

    // Files a cash movement in the open closing of this workstation's desk and prints it once.
    // The movement is stored before the paper: `confirmar` (when given) runs between the two and
    // makes it durable; without it a transaction of our own is committed, or, inside a caller's
    // transaction, the caller keeps it. The closing form names its own closing in `cierre`.
    void AltaMovimiento(const QString &concepto, double importe, const std::function<void()> &confirmar = {},
                        int cierre = 0);

    // "Ingreso" / "Gasto": asks the concept (cancel ends it) and the amount (cancel ends it);
    // an expense is stored negative. SilentAbort when cancelled.
    void IngresoGasto(bool gasto, const std::function<void()> &confirmar = {});

    // Posts the closing, recomputes its totals, commits when `confirmar` (the form owns the
    // transaction), stands on the same closing again and puts it back in edit.
    void RefrescarCierre(DataSet &cierre, bool confirmar);

    // Shows the movements of one closing through `mostrar`; the shared movements table is
    // filtered only during the call, whatever way it ends.
    void MovimientosDelCierre(int cierre, const std::function<void()> &mostrar);

    // Prints "iCierre.txt" of the closing the data module stands on; a printer failure is a
    // warning only (the closing is already stored).
    static void ImprimirCierre();

private:
    TDM &m_dm;
};
