#pragma once

// How a document window (note, order, quote, invoice) writes, so that no window waiting for a
// person holds a row a till or another workstation needs:
//  - the window works, as always, in one transaction from its opening to OK (its own, or the
//    transaction its list's action opened), posting header and lines with their triggers;
//  - that transaction is held while the window is open (Transaction, "held transactions"): what it
//    writes is kept and run again, in order and with its triggers, in a short engine transaction
//    each time the program works for the window; the moment the program waits for the person
//    again it is rolled back, so no stock, served-quantity, total or series row stays locked
//    longer than the program works for the window;
//  - OK runs it once more and commits in one short transaction; Cancel forgets it and writes nothing;
//  - numbers of a series and the TicketBAI chain head are taken only in the OK's steps (ConflictRetry,
//    which pins them until the commit, so they are never run again from their text);
//  - the transaction is named after the document, so a workstation that meets one of its rows during
//    a step is told which document holds it;
//  - a step that meets a row a till holds (its stock, the article's total) gives way to the till and
//    runs again after a short pause, without taking anything ahead of the tills; a wait cursor shows
//    after a moment, and only a wait past Transaction::waitBoundMs is reported, with nothing written.
// The form bases own one of these while a window that edits a document is open; it is released when
// the window closes (what is kept stays until its transaction ends).

#include <QString>
#include <memory>

#include "platform/db/Transaction.h"

class DataSet;

class RetencionDocumento
{
public:
    // Holds the transaction `cabecera` reads and writes in (none for a dataset without one), named
    // `titulo` and the header's code.
    RetencionDocumento(DataSet &cabecera, const QString &titulo);
    ~RetencionDocumento();
    RetencionDocumento(const RetencionDocumento &) = delete;
    RetencionDocumento &operator=(const RetencionDocumento &) = delete;

    Transaction *transaccion() const { return m_transaccion; }

private:
    // A step that waits for another workstation shows the wait cursor (Transaction::setWaitNotice).
    static void MuestraEsperas();

    Transaction *m_transaccion = nullptr;
    std::unique_ptr<Transaction::Hold> m_hold;
};
