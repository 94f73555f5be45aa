#pragma once

// The embedded engine's first attachment in a process costs most of the start: the engine is
// loaded, it looks for its character-set libraries and the file is opened. PrecargaMotor makes that
// attachment to the multi-company database in a thread of its own while the start builds its data
// modules and the selection window; the company selection then takes it over as its own attachment
// instead of making a second one.
//
//   auto precarga = std::make_unique<PrecargaMotor>(carpeta + "/qvmultiemp.gdb");
//   ...                                 // the rest of the start, meanwhile
//   precarga->entrega(conexion);        // waits; `conexion` attached when it names the same file
//   conexion.connect();                 // attaches itself when not handed over, and meets the error
//
// A failure is kept quiet here: the selection's own attachment meets it and says so.

#include "platform/db/Connection.h"

#include <QString>

#include <thread>

class PrecargaMotor
{
public:
    // `ruta`: a database file on this machine.
    explicit PrecargaMotor(const QString &ruta);
    // Waits for the thread; an attachment not handed over is let go.
    ~PrecargaMotor();
    PrecargaMotor(const PrecargaMotor &) = delete;
    PrecargaMotor &operator=(const PrecargaMotor &) = delete;

    // Waits until the attachment was made or refused and hands it to `destino` when `destino` names
    // the same file and user and is not attached. Returns whether it did.
    bool entrega(Connection &destino);

private:
    void espera();

    Connection m_conexion;
    std::thread m_hilo;
};
