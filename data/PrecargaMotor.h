#pragma once

// The embedded engine's first attachment in a process costs most of the start: the engine is
// loaded, the file opened, and the engine looks for its character-set libraries. PrecargaMotor
// makes that attachment to the multi-company database in a thread of its own while the start builds
// its main window, data modules and selection window; the company selection then takes it over as
// its own attachment instead of making a second one.
//
//   auto precarga = std::make_unique<PrecargaMotor>(carpeta + "/qvmultiemp.gdb");
//   ...                                 // the rest of the start, meanwhile
//   precarga->entrega(conexion);        // waits; `conexion` attached when it names the same file
//   conexion.connect();                 // attaches itself when not handed over, and meets the error
//
// Once attached, the thread goes on with the work it was given on that attachment (the selection's
// first reads), whose prepared statements the attachment then carries to its new owner; whoever has
// something else to do meanwhile waits only for the attachment (esperaAdjunto).
//
// A failure is kept quiet here: the selection's own attachment meets it and says so.

#include "platform/db/Connection.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class PrecargaMotor
{
public:
    // `ruta`: a database file on this machine. `despues`, when given, runs in the thread on the
    // attachment once made (not when it failed); what it throws is dropped.
    explicit PrecargaMotor(const QString &ruta, std::function<void(Connection &)> despues = {});
    // Waits for the thread; an attachment not handed over is let go.
    ~PrecargaMotor();
    PrecargaMotor(const PrecargaMotor &) = delete;
    PrecargaMotor &operator=(const PrecargaMotor &) = delete;

    // Waits until the attachment was made or refused and hands it to `destino` when `destino` names
    // the same file and user and is not attached. Returns whether it did.
    bool entrega(Connection &destino);
    // Waits until the attachment was made or refused; the work after it may still run.
    void esperaAdjunto();

private:
    void espera();

    Connection m_conexion;
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    bool m_adjuntado = false;
    std::thread m_hilo;
};
