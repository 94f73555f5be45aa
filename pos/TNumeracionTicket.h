#pragma once

#include "platform/db/FieldDef.h"

#include <QString>

class Connection;
class TPlazoCobro;
class Transaction;

// The ticket's number in the charge's shared step: the one it keeps, or the next of its series,
// whose row stays locked until the commit, with the desk's closing locked, the number stored on
// the ticket and the TicketBAI chain head locked and read, in one statement.
class TNumeracionTicket
{
public:
    // The one statement of that step; the bare clients of bench/ send it too.
    static const char *const kSentencia;

    // What the step is given: the ticket `ticket` of `serie` whose stored number is `actual`;
    // `propio` the number it keeps (0: the next of the series); `cierre` the closing to lock (0:
    // none); `empresa` the company whose chain head is locked (0: none).
    struct Peticion {
        QString serie;
        int ticket = 0;
        int actual = 0;
        int propio = 0;
        int cierre = 0;
        int empresa = 0;
    };

    // The number, with the chain head read into `cabeza` (ULTIMASERIETBAI, ULTIMANUMEROTBAI,
    // ULTIMAFECHATBAI, ULTIMASIGNATURETBAI), in `tx`, retried within `plazo`. A closing closed
    // meanwhile is refused with the user's message.
    static int Numerar(Connection &c, Transaction &tx, const Peticion &p, Row &cabeza, const TPlazoCobro &plazo);
};
