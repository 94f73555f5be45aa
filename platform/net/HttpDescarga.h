#pragma once
#include "platform/net/NetError.h"

#include <QByteArray>
#include <QString>

// One HTTP GET into memory through libcurl, bounded in time and size. Only http and https are
// followed, so an address from the settings cannot reach a local file.
class HttpDescarga
{
public:
    struct Opciones {
        long segundosConexion = 10;
        long segundosTotal = 30;
        qint64 maxBytes = 20 * 1024 * 1024;
        QString accept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        QString userAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    };
    // Throws NetError: Connect (server down, time-out), NotFound (404), Transfer (other answers).
    static QByteArray Get(const QString &url, const Opciones &opciones);
    static QByteArray Get(const QString &url) { return Get(url, Opciones()); }
};
