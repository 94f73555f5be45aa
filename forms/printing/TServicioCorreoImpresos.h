#pragma once

#include "forms/mail/TUtilMail.h"

#include <QString>
#include <QStringList>
#include <functional>

class TOpcionesImpresosForm;

// The document PDF and its delivery: file names, the addressee's address, signing, mailing with
// the company's subject and body, and paper when the mail does not leave. Every outcome goes to the
// mail sender's incident list; the run goes on with the next document after any incident.
class TServicioCorreoImpresos
{
public:
    // A field text as a piece of a file name: "/", "\", ":" and control characters become "-".
    static QString NombreSeguro(const QString &texto);
    // RutaPDF + D + ".pdf" (D from CampoDesPDF1 [+ "_" + CampoDesPDF2], "file.pdf" when empty);
    // sets NombreDocumento.
    static QString NombreFichero(TOpcionesImpresosForm &o);
    // The name a PDF of the document takes from the preview: the report's name and the document,
    // as its naming fields give it (else its code), so two documents never share one name.
    static QString NombrePdfDocumento(const QString &informe, const TOpcionesImpresosForm *o);
    // The listing PDF: folder and report name without blanks, numbered when the name is taken
    // (a mail may still be reading the previous one). Throws EUtilError when `carpeta` is empty.
    static QString RutaPDFListado(const QString &carpeta, const QString &mostrar);

    enum class Destino { Encontrado, SinCampo, NoEncontrado };
    // The addressee's document address (also stored in DestinoEmail).
    static Destino EmailDestino(TOpcionesImpresosForm &o, QString &direccion);
    // Sets the mailed flag; "Envio Mail: %s :: %s".
    static QString MarcarEmitidoEmail(TOpcionesImpresosForm &o);

    enum class Resultado {
        Guardado,      // PDF written, no mail asked
        Enviado,       // accepted by the server, marked as mailed
        Entregado,     // handed to the desktop's composer: not marked
        Papel,         // not sent: printed on paper and marked as emitted
        SinFirma       // signing failed: neither mailed nor printed
    };
    struct Entrega
    {
        bool firmar = false;
        bool email = false;
        TVerCorreo ver = TVerCorreo::Ejecutar;
        QStringList cuerpo;                                 // CUERPOMENSAGE lines
        std::function<void(const QString &pdf)> firmador;   // throws on failure
        std::function<void()> imprimirPapel;
    };
    // The delivery of a document PDF already written at `pdf`. A cancelled mail dialog, and a mail
    // asked for a document with no addressee field or whose addressee is not found, raise
    // SilentAbort (the whole print stops).
    static Resultado Entregar(TOpcionesImpresosForm &o, const QString &pdf, const Entrega &e, TUtilMail &mail);
};
