#pragma once

// The lists of the TicketBAI synchronisation window: documents of subject series still without a
// record, records of Gipuzkoa or Araba not accepted yet, and the Bizkaia records of a date range.
// Every value reaches the SQL bound.
#include <QDate>
#include <QDateTime>
#include <QString>

class Connection;
class MemDataSet;
class TCanalSQL;

class TSincronizaTBAI
{
public:
    static QString SqlEmision();
    static QString SqlSincronizacion();
    static QString SqlBatuz();

    // Loaded through the direct-query channel (a clone of its cursor).
    static void CargarEmision(TCanalSQL &canal, MemDataSet &cds, const QDateTime &desde);
    static void CargarSincronizacion(TCanalSQL &canal, MemDataSet &cds, const QDateTime &desde);
    static void CargarBatuz(TCanalSQL &canal, MemDataSet &cds, const QDate &ini, const QDate &fin);
    // The moment a stored record was issued: its day (FECHATBAI) and the time the record states.
    static QDateTime MomentoDelRegistro(const QDateTime &fechaTBAI, const QByteArray &xml);
    // The list of stored records shows, as each row's date and time, the record's own.
    static void HoraDelRegistro(MemDataSet &cds);
    // The lists show the kind of document by its name ("Ticket", "Factura"), not its code.
    static void NombreDelTipo(MemDataSet &cds);

    // Fiscal-year settings: the province (0 Gipuzkoa, 1 Bizkaia, 2 Araba) and the date of the last record.
    static int HaciendaTBAI(Connection &conexion);
    static QDate UltimaFechaTBAI(Connection &conexion);

    // Stored records not accepted yet, whatever their date, and the reason of the latest one that
    // has an answer or a failure (empty when none has). Read when the window opens or reloads,
    // never per sale.
    struct EstadoEnvios {
        int pendientes = 0;
        QString ultimoError;
        QDateTime fecha; // of the record that failed last
    };
    static EstadoEnvios LeerEstadoEnvios(Connection &conexion);
    // Stored records the authority has not accepted, tickets and invoices, through the indexes
    // that hold those rows only (cheap with any number of tickets).
    static int ContarSinAceptar(Connection &conexion);

    // "fechaStr": the date as a date-time literal, and back.
    static QString FechaLiteral(const QDate &fecha);
    static QDateTime DesdeLiteral(const QString &literal);
};
