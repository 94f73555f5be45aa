#pragma once

// The one place where a posting step that meets another workstation on the same row is retried.
// Firebird 3 answers a waiting transaction with an update conflict once the other commits (and a
// no-wait one with a lock conflict at once); neither is the user's error. The step runs again
// from a savepoint when the caller's transaction is open, or from its start in a transaction of
// its own; a bounded number of tries with a short growing pause (none when the step waited for the
// row and its holder committed: a read committed step finds it free at once), then a Spanish error
// with nothing of the step left behind.
//
//   ConflictRetry::Ejecutar(db.defaultTransaction(), [&] {
//       db.executeSql("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = ?", {serie});
//       ...
//   });
//
// The step must be repeatable: it re-reads what it needs and only writes through the transaction.
// Values it leaves in memory (a field of a record being inserted) are simply overwritten by the
// next try. A step runs in one engine transaction (Transaction::Step): a held document never lets
// it go inside one.
//
// A wait for a row is bounded (Transaction::lockTimeout), and so are the tries (`intentos`, and
// `maximoMs` in all): a row held past them is reported, naming the document that holds it when the
// holder published one (Transaction::setDescription) and the workstation it runs on.

#include "platform/db/DataSetError.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

class Connection;
class Transaction;

// A conflict that outlasted every try; nothing of the step stayed. Its text is MensajeConflicto's.
class ConflictoPersistente : public DataSetError
{
public:
    using DataSetError::DataSetError;
};

class ConflictRetry
{
public:
    struct Opciones {
        int intentos = 40;        // tries that met the row taken without waiting for it, the first included
        int pausaInicialMs = 5;   // pause before the second try; grows with each try
        int pausaMaximaMs = 200;
        int maximoMs = 15000;     // no new try once this long has passed since the first
        // What the step's writes that declare nothing themselves (Writes) are taken for, when a
        // held document (data/DocumentoRetenido) takes its engine transaction again; every step
        // says it (Repetible(), UnaVez()). true: they can be run again as they were written (their
        // values do not come from rows other workstations change: a swap of two lines of the
        // document); false: they must not, and a held document keeps its engine transaction after
        // them until it ends (a fall-back, logged) unless they declare themselves. A step that
        // takes a number, moves a counter or a chain head is not repeatable; it runs at OK, just
        // before the commit. Unsaid, its writes declare nothing, which a held transaction refuses
        // in the test programs.
        std::optional<bool> repetible;
        // The step's savepoint is released when it succeeds. A step that the caller's commit
        // follows at once leaves it to the commit: one trip to the server less while the step's
        // rows are held.
        bool liberar = true;
    };

    // The text shown when a conflict outlasts every try.
    static QString MensajeConflicto();
    // The same for the conflict `ultimo` met on `conexion`: names the holder when it is known.
    static QString MensajeConflicto(const std::exception_ptr &ultimo, Connection &conexion);
    // "document (workstation)" of the transaction that holds the row a conflict met, asked of the
    // engine's monitoring tables in a short transaction of its own; empty when it cannot be told
    // (not a conflict, no number in the error, the holder gone or nameless).
    static QString TitularBloqueo(Connection &conexion, const std::exception &conflicto);
    // Whether a step of Ejecutar runs on this thread: a conflict met there is the retry's to handle,
    // so whoever translates errors for the user lets it through as the engine raised it.
    static bool EnPaso();
    // The pause before try `intento` + 1.
    static void Pausa(const Opciones &opciones, int intento);

    // Whether the error is a conflict with another transaction (update conflict, lock conflict,
    // deadlock) that a later try can get past.
    static bool EsConflicto(const std::exception &e);

    // Runs `paso` in `tx`. Open transaction: from a savepoint, rolled back to on any error (the
    // caller's earlier work stays). Closed one: started here and committed after the step; rolled
    // back on any error. Errors that are not conflicts propagate at once.
    static void Ejecutar(Transaction &tx, const std::function<void()> &paso);
    static void Ejecutar(Transaction &tx, const std::function<void()> &paso, const Opciones &opciones);

    // Runs `sentencia`, one statement that takes the row other workstations queue for, inside a
    // step of Ejecutar: a conflict met after waiting for the row's holder, which then committed, is
    // answered by running the statement again at once. The engine undid the failed statement by
    // itself, so the queue moves on without a trip to the step's savepoint and back. Any other
    // error, or a conflict that outlasts the default options' tries and time, goes to the step.
    static void Tomar(Transaction &tx, const std::function<void()> &sentencia);
    // The same within `opciones`' tries and time (a charge that waits for as long as its time bound
    // allows passes intentos without limit).
    static void Tomar(Transaction &tx, const std::function<void()> &sentencia, const Opciones &opciones);

    // The options of Ejecutar without options (benchmarks measure with a single try).
    static Opciones OpcionesPorDefecto();
    // The same, for a step whose undeclared writes can be run again as they were written, or must
    // not be (see Opciones::repetible).
    static Opciones Repetible();
    static Opciones UnaVez();
    static void setOpcionesPorDefecto(const Opciones &opciones);

    // Tries made by the last Ejecutar of this thread (1 when the first try succeeded); for the
    // figures of benchmarks and tests.
    static int UltimosIntentos();
    // Tries beyond the first made by every Ejecutar of this thread so far (nested ones included).
    static quint64 ReintentosDelHilo();
    // Conflicts met by steps of every thread so far, for a test whose other till holds a row until
    // a step has met it.
    static quint64 ConflictosDelProceso();
};
