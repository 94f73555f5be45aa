#include "platform/print/RawPrinting.h"
#include "platform/text/Textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

#include <cups/cups.h>

namespace {

QString noDisponible(const QString &name)
{
    return Textos::texto("RSE_IMPRESORA_NO_DISPONIBLE", {name});
}

QString errorDocumento(const QString &doc)
{
    return Textos::texto("RSE_IMPRESORA_ERROR_DOCUMENTO", {doc});
}

void escribeSocket(const QString &port, const QString &doc, const QByteArray &bytes, int timeoutMs)
{
    const QUrl url(port);
    const QString host = url.host();
    const int puerto = url.port(9100);
    if (host.isEmpty() || puerto <= 0 || puerto > 65535)
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    QTcpSocket s;
    s.connectToHost(host, quint16(puerto));
    if (!s.waitForConnected(timeoutMs))
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    qint64 enviado = 0;
    while (enviado < bytes.size()) {
        const qint64 n = s.write(bytes.constData() + enviado, bytes.size() - enviado);
        if (n <= 0)
            throw ERAWPrintError(errorDocumento(doc));
        enviado += n;
        while (s.bytesToWrite() > 0)
            if (!s.waitForBytesWritten(timeoutMs))
                throw ERAWPrintError(errorDocumento(doc));
    }
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState && !s.waitForDisconnected(timeoutMs))
        throw ERAWPrintError(errorDocumento(doc));
}

void escribeDispositivo(const QString &ruta, const QString &port, const QString &doc, const QByteArray &bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw ERAWPrintError(errorDocumento(doc));
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw ERAWPrintError(errorDocumento(doc));
}

void escribeFichero(const QString &ruta, const QString &port, const QString &doc, const QByteArray &bytes)
{
    // A port file stands for a printer's paper: each job follows the last one (the drawer's
    // command after the ticket never wipes the ticket out).
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw ERAWPrintError(errorDocumento(doc));
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw ERAWPrintError(errorDocumento(doc));
}

} // namespace

QString RutaPuertoFichero(const QString &port, const QString &dataDir)
{
    if (port.isEmpty() || port.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive) || port.contains(u'/'))
        return QString();
    return QDir(dataDir).filePath(port);
}

void PrintPuertoRAW(const QString &port, const QString &documentName, const QByteArray &bytes,
                    const QString &dataDir, int timeoutMs)
{
    const QString nombre = port.trimmed();
    if (nombre.isEmpty())
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    if (nombre.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive)) {
        escribeSocket(nombre, documentName, bytes, timeoutMs);
        return;
    }
    // A bare name (LPT1, COM1) is no device here: it becomes a file of the user's data folder.
    const QString ruta = nombre.contains(u'/') ? nombre : QDir(dataDir).filePath(nombre);
    const QFileInfo info(ruta);
    if (info.exists() && !info.isFile())
        escribeDispositivo(ruta, port, documentName, bytes);
    else if (!info.exists() && !QFileInfo(info.absolutePath()).isDir())
        throw ERAWPrintErrorPrinterName(noDisponible(port));
    else
        escribeFichero(ruta, port, documentName, bytes);
}

void PrintRAW(const QString &printerName, const QString &documentName, const QByteArray &bytes)
{
    const QByteArray nombre = printerName.trimmed().toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nombre.isEmpty() ? nullptr : nombre.constData(), nullptr);
    if (!dest) {
        if (nombre.isEmpty())
            throw ERAWPrintErrorPrinterName(Textos::texto("RSE_IMPRESORA_SIN_PREDETERMINADA"));
        throw ERAWPrintErrorPrinterName(noDisponible(printerName));
    }
    const QByteArray cola = QByteArray(dest->name);
    cupsFreeDests(1, dest);
    const QByteArray doc = documentName.toUtf8();

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, cola.constData(), doc.constData(), 0, nullptr);
    if (job <= 0) {
        // A queue that exists but refuses jobs is a failed document, not a missing printer.
        throw ERAWPrintError(errorDocumento(documentName));
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, cola.constData(), job, doc.constData(), CUPS_FORMAT_RAW, 1)
              == HTTP_STATUS_CONTINUE;
    if (ok && !bytes.isEmpty())
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t fin = cupsFinishDocument(CUPS_HTTP_DEFAULT, cola.constData());
    ok = ok && fin <= IPP_STATUS_OK_CONFLICTING;
    if (!ok) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cola.constData(), job, 0);
        throw ERAWPrintError(errorDocumento(documentName));
    }
}
