#pragma once

#include "platform/ini/FirmaFichero.h"
#include "pos/TTicketBAI.h"

#include <QByteArray>
#include <QString>

class TLocalConfig;

// The workstation settings a sale reads (its desk, the record's settings, the sending mode), read
// once and again only when the ini or the secrets file changes: read from the files at every
// charge, they cost more processor time than the rest of the till's own part.
class TAjustesVenta
{
public:
    int caja = 1;
    bool enviar = true;
    TTicketBAI::Ajustes registro;

    // Brings the values up to date with the files of `c`; `conRegistro`: the record's settings too
    // (only a sale of a subject series needs them).
    void actualizar(const TLocalConfig &c, bool conRegistro);

private:
    // The files' signatures and bytes when the settings were read: the settings stay while the
    // files do.
    QString m_ficheroIni, m_ficheroSecretos;
    FirmaFichero m_ini, m_secretos;
    QByteArray m_bytesIni, m_bytesSecretos;
    bool m_valido = false;      // read from the files as they still are
    bool m_conRegistro = false; // the record's settings read too
};
