#pragma once

// The SEPA core direct-debit file (pain.008.001.02) of one collection remittance, without a window.
// The receipts are read once with their customer's sequence (a snapshot); every receipt is checked
// before a byte is written; the file is built from the snapshot, saved by temporary file and rename,
// and only then are the remittance's first-collection customers switched to recurrent, in the
// caller's transaction. Amounts are handled in cents: each CtrlSum is the sum of the InstdAmt
// written under it. Only the EPC basic character set reaches the file.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class Connection;
class Transaction;

struct AcreedorSepa {
    QString carpeta;      // the bank's folder for its files
    QString nombre;       // company name
    QString at02;         // creditor identifier
    QString iban;         // the creditor bank's IBAN, cleaned
    QString bic;
    bool juridica = true; // OrgId (legal person) or PrvtId
    QString domicilio, poblacion, provincia;
    QVariant cpostal;
};

struct ReciboSepa {
    int codigo = 0;
    QVariant cliente;     // null: a receipt without customer
    QDate vence;
    double importe = 0;
    QString divisa;
    QString iban, bic, concepto;
    QDate firmaMandato;
    QVariant tipoAdeudo;  // 0 first collection, other recurrent; null counts as first
    QString razonSocial, pais, domicilio, poblacion, provincia;
    QVariant cpostal;
};

struct OpcionesSepa {
    int cobro = 0;
    QString idMensaje;
    QDateTime emision;          // the remittance's SEPA issue moment
    QDateTime creacion;         // the moment the file is made (CreDtTm); invalid: the issue moment
    bool verificarIBAN = true;  // Spanish length of 24 on top of the check that always applies
    bool todosRecurrentes = false;
};

class TEmisorSepa19
{
public:
    // The creditor as the database holds it now: the company of the fiscal year and the bank
    // `banco`, read in `tx` (never from tables held open since login). Raises when the bank is gone.
    static AcreedorSepa LeerAcreedor(Connection &db, Transaction *tx, const QVariant &banco);
    // The receipts of the remittance with their customer's data, in receipt-code order, in one read.
    static QList<ReciboSepa> LeerRecibos(Connection &db, Transaction *tx, int cobro);
    // Raises the Spanish text of the first receipt that cannot go into the file.
    static void Comprobar(const AcreedorSepa &a, const QList<ReciboSepa> &recibos, const OpcionesSepa &o);
    // The document, checked first (Comprobar); UTF-8 without any empty namespace declaration.
    static QByteArray Generar(const AcreedorSepa &a, const QList<ReciboSepa> &recibos, const OpcionesSepa &o);
    // The file under its name only when it passes the published schema and is complete; raises the
    // schema's or the system's reason otherwise, leaving any older file as it was.
    static void Guardar(const QString &ruta, const QByteArray &contenido);
    // The remittance's customers still in first collection become recurrent.
    static void PasarARecurrentes(Connection &db, Transaction *tx, int cobro);
    // Read, check, build, check against the schema, save and then switch the sequences; returns the
    // number of receipts written and, in `centimos`, their total. Without a creation moment the file
    // is stamped with the moment it is made.
    static int Emitir(Connection &db, Transaction *tx, const AcreedorSepa &a, OpcionesSepa o, const QString &ruta,
                      qint64 *centimos = nullptr);

    // Text for a SEPA element: accents folded, only the EPC basic set (a-z A-Z 0-9 / - ? : ( ) . , ' +
    // space), spaces collapsed, cut to maxLen.
    static QString TextoEPC(const QString &texto, int maxLen);
    // "FRST" or "RCUR" for a receipt.
    static QString Secuencia(const ReciboSepa &r, bool todosRecurrentes);
    // Half away from zero, as the amount is written (for amounts Comprobar accepted).
    static qint64 Centimos(double importe);
    // The moment the file carries as created, and the one its due dates are checked against.
    static QDateTime Creacion(const OpcionesSepa &o);
    // The receipts' total in cents (each at most the EPC maximum, so 10^7 of them still fit).
    static qint64 TotalCentimos(const QList<ReciboSepa> &recibos);
    // The largest amount a SEPA transaction may carry: 999,999,999.99.
    static constexpr qint64 kMaximoCentimos = 99999999999LL;
    static QString Importe(qint64 centimos);
};
