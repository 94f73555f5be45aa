#pragma once

#include <QString>

#include <sys/types.h>

// The vendor's public key that every downloaded program and data file is checked against
// (ListaFirmada). It is built into the program; a machine's administrator may replace it (the
// vendor changed its key) with a file only the administrator can write:
//   /etc/QV40Zev/ClavePublicaDescargas   one line, base64 of the key's 32 bytes ('#' starts a comment)
// That file is trusted only when it is a regular file (no link) owned by the administrator (root),
// not writable by group or others, and every folder above it is owned by root or the administrator
// and not writable by others (sticky folders such as /tmp aside). A replacement that fails those
// checks, or holds no valid key, raises NetError (Signature): nothing is downloaded rather than
// trusting it. The user's own settings never name the key: whoever can write them could otherwise
// have any program of theirs installed and run.
//
//   const QString clave = ClaveDescargas::deConfianza();   // throws NetError
class ClaveDescargas
{
public:
    static QString deConfianza();

    // The administrator's replacement file of this machine.
    static QString ficheroAdministrador();

    // Tests only: read the replacement from `ruta`, owned by `administrador`; an empty path
    // returns to the machine's file and root.
    static void setFicheroPrueba(const QString &ruta, uid_t administrador);
};
