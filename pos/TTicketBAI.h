#pragma once

// The TicketBAI record of one ticket or customer invoice: read the row, build the XML document,
// sign it (XAdES-EPES), derive identifier and QR text, store everything in the row and move the
// chain head of the fiscal-year database.
//
//   QString ruta = TTicketBAI::createFromTicket(codigo, enviar);   // "" when nothing to do
//
// One unit of work: in the caller's open transaction when there is one (never committed here; the
// caller commits, then calls TFicherosTBAI::EnviarPendientes), else in a transaction of its own
// committed at the end. The document is read and checked first; the chain head row is locked only
// to sign and store the record, so two tills chain one after the other; a conflict with another
// till is retried from a savepoint. Every failure undoes what the unit wrote (row columns, head)
// and raises ETicketBAI with a Spanish text.
//
// A till makes its ticket's record in two steps (PrepararTicket, EmitirTicket), so that what it
// reads and checks is done before it holds any row another till needs. The record's file in
// RUTATBAI is a copy written after the commit from the stored row; until it is in place the record
// stays marked (TTBAIFICHEROPENDIENTE); failing to write it is told at once (a warning after the
// commit, and the counter's line while it lasts), and the file is written as soon as it can be. A till clears
// the marks of the files it wrote in its next sale's transaction (DiferirMarcas).
//
// Here: reading the document and building, signing and checking the record. The row's statement
// is TGuardadoTBAI's; the file and what follows the commit, TFicherosTBAI's; the document's XML,
// TTicketBAIXML.cpp.

#include "platform/db/FieldDef.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TTipoFactura.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

class Connection;
class QDomDocument;
class QDomElement;
class TLocalConfig;

class ETicketBAI : public std::runtime_error
{
public:
    explicit ETicketBAI(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
    // Raises the text of message key `clave` in the workstation's language (`espanol` when the
    // packet lacks it), formatted with `args`.
    [[noreturn]] static void Rechazar(const char *clave, const char *espanol, const QVariantList &args = {});

private:
    QString m_message;
};

class TTicketBAI
{
public:
    // Workstation settings the record needs, read once per record.
    struct Ajustes {
        bool HabilitarTBAI = false;
        QString CertificadoTBAI;
        QString PassCertTBAI;
        QString NumeroSerieDispositivoTBAI;
        bool DebugModeTBAI = false;
        QString LicenciaTBAI;
        QString LicenciaTBAIPruebas;
        QString NIFDesarrolladorTBAI;
        QString Version;               // "V4.0.0.0"
        static Ajustes desde(const TLocalConfig &config);
    };

    // Where a record is made. The program uses Global(); tests give their own database, clock and Ids.
    struct Entorno {
        Connection *conexion = nullptr;
        Ajustes ajustes;
        std::function<QDateTime()> reloj;       // local date and time; default: now
        std::function<QString()> idFirma;       // Id of the signature; default: a fresh UUID
        static Entorno Global();
    };

    // One line of the record, amounts already as the record writes them.
    struct Linea {
        QString Descripcion;
        double Cantidad = 0;
        double ImporteUnitario = 0;
        double Descuento = 0;
        double ImporteTotal = 0;
    };
    // One VAT group of the breakdown.
    struct GrupoIVA {
        QString CausaExencion;
        double Tipo = 0;
        double Base = 0;
        double Cuota = 0;
        bool ConRecargo = false;
        double TipoRecargo = 0;
        double CuotaRecargo = 0;
    };

    // A ticket's record read and checked, waiting for its number and its chain link.
    class Borrador;
    // Reads the ticket (its number may still be 0), its lines and the company in the caller's open
    // transaction and checks what can be checked; touches no row another workstation needs. Null
    // when the ticket needs no record (series not subject, already emitted).
    static std::unique_ptr<Borrador> PrepararTicket(const Entorno &entorno, int codigo, bool enviar);
    // The prepared record with the ticket's number (already stored in the row, series locked by the
    // caller): locks the chain head, signs, stores the record and moves the head, in the caller's
    // open transaction; it is handed to EnviarPendientes when the caller commits. May run again
    // after a rollback to a savepoint taken before it. The record's file path.
    static QString EmitirTicket(Borrador &borrador, int numero);
    // The same with the chain head read and locked by the caller in that transaction, with the
    // statement that takes the number (one trip to the server less while the shared rows are held):
    // the company's ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI and ULTIMASIGNATURETBAI.
    static QString EmitirTicket(Borrador &borrador, int numero, const Row &cabeza);

    static QString createFromTicket(int codigo, bool enviar);
    static QString createFromFactura(int codigo, bool enviar);
    static QString createFromTicket(const Entorno &entorno, int codigo, bool enviar);
    static QString createFromFactura(const Entorno &entorno, int codigo, bool enviar);

    // Submission of a stored record (Gipuzkoa, Araba) after its transaction has committed; filled by
    // the submission service. Its failures are swallowed: the row stays stored without an answer.
    static std::function<void(Connection &, int codigo, bool esTicket)> &EnvioTrasCommit();
    // The viewer of one row's TicketBAI columns, opened after the commit in debug mode.
    static std::function<void(int codigo, bool esTicket)> &VisorDepuracion();
    // Told, after a commit, when the first record file of a run of failures could not be written
    // (why, one line); the program's registration shows it as a warning.
    static std::function<void(const QString &motivo)> &AvisoFicheroNoEscrito();
    // The series a ticket's record states: "TK-", the year, "-", the series code ("TK-2026-A").
    static QString SerieTicket(const QDate &fecha, const QString &serie);

    // ---- pure routines ----
    static QString FormatoImporte(double importe);
    static quint8 CalcularCRC8(const QString &texto, quint8 polinomio = 7, quint8 inicial = 0);
    // Reads the value as UTC and gives the workstation's local time; unchanged when invalid.
    static QDateTime HoraLocal(const QDateTime &fechaHora);
    static QString Identificador(const QString &nif, const QDate &fecha, const QString &firma);
    static QString TextoQR(int hacienda, const QString &identificador, const QString &serie, int numero, double importe,
                           bool entornoPruebas = false);
    static void StorePLPH(const QString &qr, int &pl, int &ph);

    // The QR text of facturaActual (identifier already set).
    QString GenerarQR() const;

    // The document of facturaActual with its lines, groups and chain link (unsigned, UTF-8).
    QByteArray GenerarXML() const;
    // The document cut where the number and the chain link go, made before either is known.
    struct Esqueleto {
        QByteArray antes, entre, despues;
    };
    // False when the document cannot be cut (then GenerarXML builds it whole).
    bool PrepararEsqueleto(Esqueleto &esqueleto);
    // GenerarXML()'s bytes from the skeleton with the number and chain link set now.
    QByteArray XMLDesdeEsqueleto(const Esqueleto &esqueleto) const;
    // Signs the document with the PKCS#12 certificate: the signed bytes, the signature value in
    // `firma`. Raises ETicketBAI with the user's text for a missing file, a wrong password or a
    // certificate without key.
    QByteArray FirmarFichero(const QByteArray &xml, const QString &certificado, QString &firma, const QString &clave,
                             const QString &idFirma, const QDateTime &ahora) const;
    XadesSigner::Params ConfigurarFirmaXAdES(const QString &idFirma, const QDateTime &ahora) const;

    // ---- state of one record ----
    QString ruta;
    TTipoFactura facturaActual;
    TTipoFactura facturaAnterior;
    bool hayAnterior = false;
    QString DispositivoTBAI;
    QString idvesionSoftwareTBAI;
    QString ExpedidorRegimenSimplificado = QStringLiteral("N");
    QString DescripcionFactura_Ticket;
    QString DescripcionFactura_Factura;
    int HaciendaTBAI = 0;
    bool EntornoPruebasTBAI = false;
    QString LicenciaTBAI;
    QString NIFDesarrollador;
    QList<Linea> lineas;
    QList<GrupoIVA> grupos;

    // Checks what the schema and the database columns would refuse; raises ETicketBAI naming it.
    void ValidarDatos() const;

private:
    struct Unidad;
    // A document with the record's document element and nothing in it.
    static QByteArray DocumentoVacio();
    static QString crear(const Entorno &entorno, int codigo, bool enviar, bool esTicket);
    void NodoRectificativa(QDomDocument &doc, QDomElement &cabecera) const;
    void NodoDetalles(QDomDocument &doc, QDomElement &datos) const;
    void DesgloseSujeta(QDomDocument &doc, QDomElement &desglose) const;
    void EncadenamientoAnterior(QDomDocument &doc, QDomElement &huella) const;
};

class TTicketBAI::Borrador
{
public:
    ~Borrador();
    // The company whose row holds the chain head the record takes.
    int Empresa() const;
    Borrador(const Borrador &) = delete;
    Borrador &operator=(const Borrador &) = delete;

private:
    friend class TTicketBAI;
    explicit Borrador(const Entorno &entorno);
    Entorno m_entorno;
    std::unique_ptr<Unidad> m_unidad;
};
