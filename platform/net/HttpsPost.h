#pragma once

#include "platform/net/NetError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTPS POST with a client certificate, through libcurl. The certificate and its key arrive as
// PEM bytes in memory: they are never written to disk.
//
//   HttpsPost::Peticion p;
//   p.url = "https://host/path";  p.cuerpo = xml;  p.certificadoPem = ...;  p.clavePem = ...;
//   HttpsPost::Respuesta r = HttpsPost::post(p);   // throws NetError; any HTTP status comes back
class HttpsPost
{
public:
    struct Peticion
    {
        QString url;
        QByteArray cuerpo;
        QByteArray tipoContenido;        // "application/xml"
        QList<QByteArray> cabeceras;     // extra lines, "Name: value"
        bool aceptaGzip = false;         // sends "Accept-Encoding: gzip" and inflates such an answer
        QByteArray certificadoPem;       // client certificate; empty = none
        QByteArray clavePem;             // its private key
        QString ficheroCA;               // trusted roots; empty = the system's
        long conexionMs = 4000;          // name resolution and connect
        long sinDatosMs = 10000;         // a transfer with no byte for this long is a timeout
        qint64 maxRespuesta = 16 * 1024 * 1024;
    };

    struct Respuesta
    {
        long estado = 0;                 // HTTP status
        QByteArray cuerpo;
        QList<QPair<QByteArray, QByteArray>> cabeceras;   // of the final response, in order
    };

    static Respuesta post(const Peticion &peticion);
};
