#pragma once

// The state of this program's TicketBAI records that the counter tells: how many stored records the
// authority has not accepted yet (counted once when the fiscal year opens, then kept current by
// the records stored and accepted here), which sends failed and why, and which record files could
// not be written. The counter shows one line from it while anything is pending. Kept in memory, so
// a sale never reads a table for it. User-interface thread only.
//
//   TEstadoEnvioTBAI &e = TEstadoEnvioTBAI::instancia();
//   e.SinAceptar(12);   e.Registrado();   e.Fallo(true, 12, motivo);   e.Aceptado(true, 12);
//   e.Linea();   // "" once nothing is pending

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

class TEstadoEnvioTBAI : public QObject
{
    Q_OBJECT
public:
    static TEstadoEnvioTBAI &instancia();

    // The stored count of records not accepted yet (read when the fiscal year opens, or by the
    // synchronisation window).
    void SinAceptar(int n);
    // A record was stored and committed here; it waits for the authority.
    void Registrado();
    // A send of the record of ticket (esTicket) or invoice `codigo` failed, or the service refused it.
    void Fallo(bool esTicket, int codigo, const QString &motivo);
    // The service holds that record now.
    void Aceptado(bool esTicket, int codigo);
    // The file copy of a stored record could not be written, or was written at last.
    void FicheroNoEscrito(const QString &ruta, const QString &motivo);
    void FicheroEscrito(const QString &ruta);

    int Fallidos() const { return int(m_fallidos.size()); }
    int SinAceptar() const { return std::max(m_sinAceptar, Fallidos()); }
    int FicherosSinEscribir() const { return int(m_ficheros.size()); }
    // Why the last record file could not be written (one line); empty when all are in place.
    QString ErrorFichero() const { return m_errorFichero; }
    QString UltimoError() const { return m_ultimoError; }
    QDateTime Cuando() const { return m_cuando; }
    // The counter's line, translated; empty while nothing is pending.
    QString Linea() const;

    // Forgets everything (a new fiscal year, tests).
    void Limpiar();

signals:
    void cambiado();

private:
    int m_sinAceptar = 0;
    QSet<qint64> m_fallidos;
    QString m_ultimoError;
    QDateTime m_cuando;
    QSet<QString> m_ficheros;
    QString m_errorFichero;
};
