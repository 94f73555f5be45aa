#pragma once

// The end the desktop asks for (SIGTERM at logout or shutdown, SIGHUP when its session goes, and
// SIGINT from the terminal) taken as the user's "Salir": the work in every open window is
// cancelled, as its Cancel does (a ticket being typed is rolled back), and the message loop ends,
// so the program's own shutdown closes the databases.
//
//   FinPorSenal fin;                  // while it lives the signals end the program this way
//   return QApplication::exec();
//
// A thread of its own waits for the signals (the creating thread, and the threads it starts while
// this object lives, block them) and writes a byte to a socket pair; the work runs on the event
// loop. A signal sent to this process (kill), not to one of its threads, reaches it.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class FinPorSenal : public QObject
{
    Q_OBJECT
public:
    // `terminar` runs on the event loop for each signal received (default: Terminar()).
    explicit FinPorSenal(std::function<void()> terminar = {}, QObject *parent = nullptr);
    ~FinPorSenal() override;
    FinPorSenal(const FinPorSenal &) = delete;
    FinPorSenal &operator=(const FinPorSenal &) = delete;

    // Blocks the signals in the calling thread, so that every thread it starts from now on leaves
    // them to the object made later: called first thing in main(), before any thread exists.
    static void ReservarSenales();
    // Cancels the open dialogs from the topmost down (each one's own Cancel).
    static void CancelarVentanas();
    // CancelarVentanas, then every message loop ends.
    static void Terminar();
    // A signal arrived while this object lives. Set by the handler itself, so it is seen before any
    // loop runs (a start checks it after each step); from then on no box opens (DialogService).
    static bool Pedido();

signals:
    void recibida(int senal);

private:
    struct Hilo;
    QSocketNotifier *m_aviso = nullptr;
    std::function<void()> m_terminar;
    // The thread that waits for the signals; the creating thread blocks them while this lives.
    std::unique_ptr<Hilo> m_hilo;
};
