#pragma once

// A held document: the transaction of a window that waits for a person (a note, an order, a
// quote, an invoice, a return) holds no row lock while the person types. DocumentoRetenido.md
// says how; in short:
//  - every write of the transaction declares whether it can be repeated (Writes); what can is kept,
//    in order, with its values;
//  - the moment the program waits for the person, the engine transaction is let go (rolled back):
//    no stock, served quantity, total or series row stays locked;
//  - the next statement takes a new engine transaction and repeats the kept writes, with their
//    triggers, so reads see the window's work as before; a repeat that would write other rows or
//    other values than the user saw refuses the step, with nothing written; OK repeats them once more
//    and commits; Cancel forgets them;
//  - a new document of a kind in DocumentosDiferibles (a note, an order, a quote) whose triggers
//    leave the shared rows alone until OK holds none of them: its engine transaction is kept across
//    pauses, and OK moves what it left (a note's stock) before committing;
//  - a write that cannot be repeated keeps the engine transaction, with its locks, until the
//    transaction ends (or a rollback to a savepoint before it undoes it): the first time the window
//    then waits for the person, that fall-back is logged (qv.retencion) with the window and the
//    statement, and counted (caidas()).
//
// Holds nest on one transaction: the first makes its follower (Transaction::Follower), the last one's
// end stops letting it go; what is kept stays until the transaction ends.
//
//   DocumentoRetenido retenido(db.defaultTransaction(), QStringLiteral("Albarán de venta 12"));
//
// Single thread, as the transaction. A transaction outlives the holds on it.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Transaction;

class DocumentoRetenido
{
public:
    // Holds `tx` from now on; `nombre` names the window in the log and for other workstations
    // (Transaction::setDescription), empty to leave the name alone.
    explicit DocumentoRetenido(Transaction &tx, const QString &nombre = QString());
    ~DocumentoRetenido();
    DocumentoRetenido(const DocumentoRetenido &) = delete;
    DocumentoRetenido &operator=(const DocumentoRetenido &) = delete;

    Transaction &transaccion() const { return m_tx; }
    // Lets the engine transaction go now, when it can (held, not inside a step, every write kept
    // repeatable); true when let go. The idle program does this by itself.
    bool suelta();
    // Writes kept to be repeated.
    int guardadas() const;
    // A write that cannot be repeated keeps the engine transaction until the end.
    bool caida() const;

    // A new document left alone in `tx` leaves the shared rows until OK (DocumentoRetenido.md):
    // before a work that counts its lines as they are (a rebuild of the stock from every
    // document's lines), they are brought up to its lines, and it is an ordinary held document
    // from there. A read of the stock adds Pendiente instead. Nothing to do for any other
    // transaction.
    static void Completa(Transaction &tx);

    // What the documents left alone in `tx` will still move in one stock row at OK, size by size
    // (A to K; a sales note's lines negative): a read of the stock adds it instead of calling
    // Completa, and the document stays left alone. Empty when none is (the stock rows hold it all).
    static QList<double> Pendiente(Transaction &tx, const QString &articulo, int color, int almacen);

    // The same on whatever holds `tx`: false, 0 when nothing does.
    static bool Retenida(const Transaction &tx);
    static bool Suelta(Transaction &tx);
    static int Guardadas(const Transaction &tx);
    static bool Caida(const Transaction &tx);

    // ---- settings shared by every held document ----
    // Let go once no statement has run for this long while the event loop turns (it is let go
    // at once when the loop is about to wait for input).
    static void setSueltaTrasMs(int ms);
    static int sueltaTrasMs();
    // How long a step waits in all for rows other workstations hold before the conflict is shown.
    static void setEsperaMaximaMs(int ms);
    static int esperaMaximaMs();
    // A new document kept across pauses (DocumentosDiferibles) still holds back the server's garbage
    // collection of the rows the tills rewrite: its engine transaction is let go once the person has
    // stopped for `diferidaInactivaMs` (default a minute) and once it is `diferidaMaximaMs` old
    // (default ten minutes), whichever comes first; the next step repeats the document.
    static void setDiferidaInactivaMs(int ms);
    static int diferidaInactivaMs();
    static void setDiferidaMaximaMs(int ms);
    static int diferidaMaximaMs();
    // Told true once a step has waited a moment for another workstation's rows, false when it ends.
    static void setAvisoEspera(std::function<void(bool)> aviso);
    // Whether a write that declares nothing (Writes::ByType) in a held transaction is refused (it
    // still keeps the engine transaction): on in the test programs (QV_ESCRITURAS_DECLARADAS set),
    // off in the shops, where it only falls back.
    static void setRechazaSinDeclarar(bool si);
    static bool rechazaSinDeclarar();

    // ---- figures, for tests and benchmarks ----
    struct Cifras {
        quint64 retomas = 0;          // engine transactions taken again with the kept writes
        quint64 repetidas = 0;        // kept writes run again
        quint64 retomasFallidas = 0;  // tries that met another workstation's row and gave way
        quint64 cesiones = 0;         // statements that gave way to another workstation's row
        quint64 retomaUs = 0;         // time taking the engine again and repeating
        quint64 sueltas = 0, sueltaUs = 0, sueltaLecturaUs = 0, sueltaDeshacerUs = 0;
        // How long engine transactions of held documents held the rows they wrote: how many,
        // in all and the longest, in microseconds.
        quint64 tenencias = 0, tenenciaUs = 0, tenenciaMaximaUs = 0;
        // Pauses at which a new note's engine transaction was kept (it held none of the rows others
        // need), and notes whose stock was then moved at OK.
        quint64 pausasRetenidas = 0, notasDiferidas = 0;
    };
    static Cifras cifras();
    // Tries and statements of every thread so far that met another workstation's row and gave way
    // (retomasFallidas and cesiones), safe to read from any thread: a test's other workstation
    // holds its row until a held document has met it.
    static quint64 encuentros();
    // The last repeat that was refused: which kept write, its text (never its values), the rows or
    // values then and now, or the key that refused it; empty when the last repeat ran whole.
    static QString ultimoDesajuste();
    // Fall-backs to holding locks since the program started, and the last ones logged (window and
    // statement).
    static quint64 caidas();
    static QStringList ultimasCaidas();

private:
    class Seguimiento;
    Transaction &m_tx;
    Seguimiento *m_s;
    bool m_nombra = false;
    QString m_descripcionAnterior;   // the transaction's name before this hold named it
};
