#pragma once

// The file copy of a stored TicketBAI record and what follows its commit. The row is the record;
// its file in RUTATBAI is written after the commit from the stored row, and until it is in place
// the record stays marked (TTBAIFICHEROPENDIENTE). A file that cannot be written is told and
// written again as soon as it can be; a till clears the marks of the files it wrote in its next
// sale's transaction (DiferirMarcas).

#include <QByteArray>
#include <QString>

class Connection;

class TFicherosTBAI
{
public:
    // A record stored in a transaction not yet committed.
    struct Pendiente {
        Connection *conexion;
        int codigo;
        bool esTicket;
        bool enviar;
        bool depurar;
        QString ruta;          // the record's file, written once the row is committed
        QByteArray firmado;    // the signed bytes stored in the row, should the row not be readable
    };

    // A record stored in the caller's open transaction, written out and sent once the caller
    // commits (EnviarPendientes). A step run again after a rollback to its savepoint stores the
    // same record again: it is kept once.
    static void Apuntar(const Pendiente &nuevo);
    // The committed record `p`: its file written, then submitted and shown as it asks.
    static void TrasCommit(Connection &c, const Pendiente &p);

    // Records stored in the caller's transaction wait here until the caller commits; then their
    // files are written and they are submitted.
    static void EnviarPendientes(Connection &conexion);
    static void DescartarPendientes(Connection &conexion);
    // A till on `conexion` (while one asks for it): the mark of a record whose file is in place is
    // cleared by BorrarMarcasEscritas in the till's next sale's transaction instead of a transaction
    // of its own per record, which costs the server a header write, an inventory write and a data
    // page write per sale. When the last till lets go, what is left is cleared at once.
    static void DiferirMarcas(Connection &conexion, bool diferir);
    // In the caller's open transaction: clears the marks of the files written since. They are
    // forgotten when the caller commits and calls EnviarPendientes, and kept for the next
    // transaction when it rolls back and calls DescartarPendientes. A mark never goes before its
    // file is in place, and one that stays only makes the next start write the file again.
    static void BorrarMarcasEscritas(Connection &conexion);
    // The files of committed records still marked unwritten (the program died before writing them,
    // or the disk refused them), written again from the stored rows; temporaries that a program
    // that died left in the records' folder are removed. Reads the marks only, never the tickets.
    // Returns the files written.
    static int EscribirFicherosPendientes(Connection &conexion);
    // The files of this program's records on `conexion` that could not be written (a full disk),
    // written again from their stored rows; the count still unwritten. The program does it by
    // itself: when a later record's file is written, and every few seconds while any is left
    // (IntervaloReintentoFicheros, 15 s unless a test sets it).
    static int ReintentarFicheros(Connection &conexion);
    static void IntervaloReintentoFicheros(int ms);
};
