#pragma once

// Submission of stored TicketBAI records to the Gipuzkoa and Araba reception services, one record
// per post over TLS with the company's certificate as client certificate.
//
//   TEnvioTBAI::Resultado r;
//   TEnvioTBAI::EnviarTBAI(xmlFirmado, hacienda, entornoPruebas, r);     // throws ETicketBAI
//   TEnvioTBAI::EnviarRegistro(conexion, codigo, esTicket);              // the row's own record
//
// The record goes exactly as stored: never rebuilt nor signed again. A record already accepted
// (state "00") is never posted. An answer saying the service already holds the record counts as
// received. A failed post leaves its reason in RESPUESTATBAI and the record offered for resending.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;

class TEnvioTBAI
{
public:
    struct Resultado {
        QString respuesta;   // the whole answer body
        QString csv;         // the service's verification code
        QString estado;      // "00" received, "01" rejected
        QStringList codigos; // validation codes of the answer
        QString descripcion; // first validation code and its text, for a rejected record
    };

    // Where the posts go and with which certificate. The program reads the workstation settings;
    // tests give a local server and its CA.
    struct Config {
        QString certificado;    // PFX file
        QString clave;          // its password; never logged
        QString baseUrl;        // replaces scheme and host of the service address when set
        QString ficheroCA;      // trusted roots; empty = the system's
        long conexionMs = 4000;
        long sinDatosMs = 10000;
    };
    static Config ConfigActual();
    // Tests only: the configuration every submission uses instead of the settings (null = settings).
    static void SetConfigPrueba(const Config *config);

    // The reception address of a province (0 Gipuzkoa, 2 Araba); empty for Bizkaia and any other.
    static QString Direccion(int hacienda, bool entornoPruebas);
    // The address with its scheme and host replaced by the base address (kept when base is empty).
    static QString ConBase(const QString &direccion, const QString &base);
    // Answer codes by which a service says it already holds the record.
    static const QStringList &CodigosYaRegistrado();

    // Posts the signed record. Bizkaia and unknown provinces: nothing is posted, empty result.
    // Throws ETicketBAI for a certificate that does not load, a network failure, an HTTP error
    // status or an answer that is no TicketBAI answer.
    static void EnviarTBAI(const QByteArray &xml, int hacienda, bool entornoPruebas, Resultado &resultado);
    static void EnviarTBAI(const QByteArray &xml, int hacienda, bool entornoPruebas, Resultado &resultado,
                           const Config &config);
    // Largest answer body read; a larger one is refused unread.
    static constexpr qint64 kMaxRespuesta = 1024 * 1024;
    // Reads a service answer; throws ETicketBAI, naming the fault, when the status is no success or
    // the body is not an answer of the authority's schema (LectorRespuestaTBAI).
    static Resultado LeerRespuesta(long estadoHttp, const QByteArray &cuerpo);

    // Sends the stored record of one ticket (esTicket) or invoice and writes its answer columns in
    // one transaction of its own. False when nothing was posted (accepted already, no record,
    // Bizkaia). A failure is stored as the answer text and raised.
    static bool EnviarRegistro(Connection &conexion, int codigo, bool esTicket);
    static bool EnviarRegistro(Connection &conexion, int codigo, bool esTicket, const Config &config);

    // PEM text of the PFX's certificate and key, for the TLS client. Throws ETicketBAI with the
    // user's texts.
    static void CredencialPem(const QString &pfx, const QString &clave, QByteArray &certificado, QByteArray &llave);

    // Translated text of a message key; the Spanish text when the packet lacks it.
    static QString Texto(const char *clave, const char *espanol, const QVariantList &args = {});
    // Why an answer is no acceptance, for the user: its first validation code, else its state.
    static QString Motivo(const Resultado &r);
    // The bytes of a text blob as stored.
    static QByteArray Bytes(const QVariant &valor);
};
