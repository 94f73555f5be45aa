#pragma once

// The state of this program's TicketBAI sends: which records' latest send failed or was refused,
// and why. Every send (after a sale, from the synchronisation window) reports here; the counter
// shows one line from it while sends are failing. Kept in memory, so a sale never reads a table for
// it. User-interface thread only.
//
//   TEstadoEnvioTBAI &e = TEstadoEnvioTBAI::instancia();
//   e.Fallo(true, 12, motivo);   e.Aceptado(true, 12);   e.Linea();   // "" once nothing fails

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

class TEstadoEnvioTBAI : public QObject
{
    Q_OBJECT
public:
    static TEstadoEnvioTBAI &instancia();

    // A send of the record of ticket (esTicket) or invoice `codigo` failed, or the service refused it.
    void Fallo(bool esTicket, int codigo, const QString &motivo);
    // The service holds that record now.
    void Aceptado(bool esTicket, int codigo);

    int Fallidos() const { return int(m_fallidos.size()); }
    QString UltimoError() const { return m_ultimoError; }
    QDateTime Cuando() const { return m_cuando; }
    // The counter's warning, translated; empty while no send is failing.
    QString Linea() const;

    // Forgets everything (a new fiscal year, tests).
    void Limpiar();

signals:
    void cambiado();

private:
    QSet<qint64> m_fallidos;
    QString m_ultimoError;
    QDateTime m_cuando;
};
