#pragma once

// The end the desktop asks for (SIGTERM at logout or shutdown, SIGHUP when its session goes)
// taken as the user's "Salir": the work in every open window is cancelled, as its Cancel does
// (a ticket being typed is rolled back), and the message loop ends, so the program's own
// shutdown closes the databases.
//
//   FinPorSenal fin;                  // while it lives the signals end the program this way
//   return QApplication::exec();
//
// The handler only writes a byte to a socket pair; the work runs on the event loop.

#include <QObject>
#include <functional>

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
    QSocketNotifier *m_aviso = nullptr;
    std::function<void()> m_terminar;
};
