#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// One document as a TicketBAI record describes it (a ticket or a customer invoice). Plain data:
// TTicketBAI fills it from the row and writes it out.
struct TTipoFactura {
    bool esTicket = true;
    int IDFactura = 0;
    QString PrintFacturaTBAI;            // the TicketBAI identifier
    QString serie;                       // "TK-2022-A", "FR-2022-B"
    int numerofactura = 0;
    QDate FechaExpedicion;
    QString HoraExpedicion;              // "hh:mm:ss"
    QDate FechaOperacion;
    QString FirmaTBAI;                   // SignatureValue, Base64
    QString QRTBAI;
    QString EmisorNIF;
    QString EmisorRazonSocial;
    QString DestinatarioNIF;
    QString DestinatarioRazonSocial;
    QString DestinatarioCodigoPostal;
    QString DestinatarioDireccion;
    QString DescripcionFactura;
    double ImporteTotal = 0;
    double RentecionSoportada = 0;
    QString FacturaSimplificada;         // "S" tickets, "N" invoices
    bool FacturaRectificativa = false;
    QString CodigoFacturaRectificactiva; // "R1".."R5"
    QString TipoFacturaRectificactiva;   // "S" or "I"
    int NumeroFacturaRectificactiva = 0;
    QDate FechaFacturaRectificativa;
    QString SerieFacturaRectificativa;
    double BaseFacturaRectificativa = 0;
    double CuotaFacturaRectificativa = 0;
    double CuotaRecargoFacturaRectificativa = 0;
    QString RegimenIVA = QStringLiteral("01");
    bool SujetaIVA = true;
    QString CausaNoSujeta;
    bool Enviar = false;
    QString IDTicketBAI;
};
