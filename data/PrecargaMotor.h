#pragma once

// The embedded engine's first attachment in a process costs most of the start: the engine is
// loaded, it looks for its character-set libraries and the file is opened. PrecargaMotor makes that
// attachment to the multi-company database in a thread of its own while the start builds its
// data modules and the selection window; the company selection then attaches to an engine that is ready and to a
// file already open. The attachment does nothing else and is let go once the selection's own is
// made (or with this object).
//
//   auto precarga = std::make_unique<PrecargaMotor>(carpeta + "/qvmultiemp.gdb");
//   ...                        // the rest of the start, meanwhile
//   precarga->espera();        // before the selection attaches
//   precarga.reset();          // after it has
//
// A failure is kept quiet here: the selection's own attachment meets it and says so.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class PrecargaMotor
{
public:
    // `ruta`: a database file on this machine.
    explicit PrecargaMotor(const QString &ruta);
    // Lets the attachment go and waits for its thread.
    ~PrecargaMotor();
    PrecargaMotor(const PrecargaMotor &) = delete;
    PrecargaMotor &operator=(const PrecargaMotor &) = delete;

    // Waits until the attachment was made or refused.
    void espera();

private:
    void adjunta(const QString &ruta);

    std::mutex m_mutex;
    std::condition_variable m_cambio;
    bool m_hecha = false;
    bool m_soltar = false;
    std::thread m_hilo;
};
