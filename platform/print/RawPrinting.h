#pragma once

// Raw output to ticket printers and cash drawers: the bytes go out exactly as given.
//
//   PrintRAW("TICKETS", "TPV", bytes);                 // CUPS queue ("" = the default queue)
//   PrintPuertoRAW("socket://10.0.0.9", "TPV", bytes, dataDir);
//
// Port names (PrintPuertoRAW): "socket://host[:port]" (TCP, port 9100 by default); a path with a
// "/" is a device or a file written as given; a bare name such as "LPT1" is a file in `dataDir`.
// Every failure raises ERAWPrintErrorPrinterName (nothing reachable under that name) or
// ERAWPrintError (the job failed part-way: refused, short write, timeout).

#include <QByteArray>
#include <QString>
#include <stdexcept>

class ERAWPrintError : public std::runtime_error
{
public:
    explicit ERAWPrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class ERAWPrintErrorPrinterName : public ERAWPrintError
{
public:
    using ERAWPrintError::ERAWPrintError;
};

// One raw job of `bytes` named `documentName` on the CUPS queue `printerName`.
void PrintRAW(const QString &printerName, const QString &documentName, const QByteArray &bytes);

// The bytes written to the port `port`; `timeoutMs` bounds the connection and each write.
void PrintPuertoRAW(const QString &port, const QString &documentName, const QByteArray &bytes,
                    const QString &dataDir, int timeoutMs = 10000);

// The file a bare port name lands in (empty for sockets and paths).
QString RutaPuertoFichero(const QString &port, const QString &dataDir);
