#pragma once

#include <QByteArray>

class Connection;
class TTicketBAI;
class Transaction;

// Stores a signed TicketBAI record in its document's row (ticket or invoice) and moves the chain
// head of the fiscal year to it, with the mark of its file still to be written, in one statement
// of the caller's transaction.
class TGuardadoTBAI
{
public:
    // `t`: the record with its identifier and QR set; `firmado`: the signed document; `empresa`:
    // the company whose chain head moves. Raises ETicketBAI when the document already has its
    // record or the document cannot be stored.
    static void Guardar(Connection &c, Transaction &tx, const TTicketBAI &t, const QByteArray &firmado, int empresa);
};
