#pragma once

// What a return ticket may give back of the ticket it returns: never more than that ticket sold,
// counting every earlier return ticket of it. Each line of a return names the sold line it gives
// back (C_LINEAORIGEN); procedure PTICKETRESTANTE says what is left of each sold line.
//
//   TDevolucionTicket::ComprobarAbonable(db, ticket, "R");   // before the return is made
//   TDevolucionTicket::ComprobarAbono(db, abono);            // before the return is committed
//
// Reads run in the caller's open transaction (so a return being made counts), else in a short
// read-only one. A refusal is a DataSetError with the user's text, naming the earlier returns.

#include <QString>
#include <QStringList>

class Connection;

class TDevolucionTicket
{
public:
    // Makes the return ticket of what is left to return of `ticket`, in the caller's open
    // transaction (the default one of `c`), and gives its code; 0 when nothing is left. Its codes
    // are taken first and the rows written by one statement that writes the same rows each time it
    // runs, so a held transaction runs it again after a pause (nothing stays locked meanwhile).
    // No number is taken here: the return's charge numbers it.
    static int Crear(Connection &c, int ticket, int cierre, const QString &serie);
    // Refuses a ticket with nothing left to return, and a ticket with a TicketBAI record returned
    // in a series that is not subject to TicketBAI (the return would carry no record).
    static void ComprobarAbonable(Connection &c, int ticket, const QString &serieAbono);
    // The lines of return ticket `abono` typed or scanned at the counter (no sold line named) are
    // matched to the unreturned sold lines of the ticket it returns, in the caller's open
    // transaction: the sold line of the same article and colour with enough left of each size the
    // line gives back, or several of them, the typed line then split by what each gives. A line of
    // an article, colour or size that ticket sold, with too little left, is matched to it all the
    // same (ComprobarAbono refuses it naming the earlier returns); a line that matches none is left
    // for ComprobarAbono to refuse. Each line matched takes its sold line's price and discount.
    // Touches only the return's own lines, before it is numbered (procedure PTICKETENLAZAABONO).
    static void EnlazarLineas(Connection &c, int abono);
    // Refuses a return ticket that gives back a line its ticket did not sell or more than is left
    // of it (quantities or amount). Nothing to check for a ticket that returns none of this
    // database's tickets.
    static void ComprobarAbono(Connection &c, int abono);
    // The return tickets of the ticket of series and number given, "R-3 (13/12/2026)", oldest
    // first, leaving out `excepto`.
    static QStringList Abonos(Connection &c, const QString &serie, int numero, int excepto = 0);
};
