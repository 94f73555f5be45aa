#pragma once

// The one place where a posting step that meets another workstation on the same row is retried.
// Firebird 3 answers a waiting transaction with an update conflict once the other commits (and a
// no-wait one with a lock conflict at once); neither is the user's error. The step runs again
// from a savepoint when the caller's transaction is open, or from its start in a transaction of
// its own; a bounded number of tries with a short growing pause, then a Spanish error with
// nothing of the step left behind.
//
//   ConflictRetry::Ejecutar(db.defaultTransaction(), [&] {
//       db.executeSql("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = ?", {serie});
//       ...
//   });
//
// The step must be repeatable: it re-reads what it needs and only writes through the transaction.
// Values it leaves in memory (a field of a record being inserted) are simply overwritten by the
// next try.

#include <QString>
#include <exception>
#include <functional>

class Transaction;

class ConflictRetry
{
public:
    struct Opciones {
        int intentos = 40;        // tries in all, the first included
        int pausaInicialMs = 5;   // pause before the second try; grows with each try
        int pausaMaximaMs = 200;
    };

    // The text shown when a conflict outlasts every try.
    static QString MensajeConflicto();

    // Whether the error is a conflict with another transaction (update conflict, lock conflict,
    // deadlock) that a later try can get past.
    static bool EsConflicto(const std::exception &e);

    // Runs `paso` in `tx`. Open transaction: from a savepoint, rolled back to on any error (the
    // caller's earlier work stays). Closed one: started here and committed after the step; rolled
    // back on any error. Errors that are not conflicts propagate at once.
    static void Ejecutar(Transaction &tx, const std::function<void()> &paso);
    static void Ejecutar(Transaction &tx, const std::function<void()> &paso, const Opciones &opciones);

    // The options of Ejecutar without options (benchmarks measure with a single try).
    static Opciones OpcionesPorDefecto();
    static void setOpcionesPorDefecto(const Opciones &opciones);

    // Tries made by the last Ejecutar of this thread (1 when the first try succeeded); for the
    // figures of benchmarks and tests.
    static int UltimosIntentos();
};
