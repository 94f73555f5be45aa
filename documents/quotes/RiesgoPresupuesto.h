#pragma once

// The credit check of a quote: a known customer with a credit limit (RIESGO, rounded to a whole
// number, not 0) may not go over it with his unpaid receipts plus this quote, both in euros.
// Amounts are compared in cents. A currency without a usable rate stops the check (and with it the
// acceptance) naming the currency: dividing by 0 or dropping the receipt would hide debt.

#include <QString>
#include <QVariant>

class Connection;

class RiesgoPresupuesto
{
public:
    // Whether the quote is checked at all.
    static bool Comprobar(const QVariant &cliente, const QVariant &riesgo);
    // The quote's amount in euros (CAMBIO = units per euro). Raises "La divisa "X" no está
    // registrada en la base de datos" or "La divisa "X" no tiene cambio".
    static double ImporteEuros(double subtotal, const QString &divisa, bool registrada, const QVariant &cambio);
    static bool Superado(double riesgo, double deuda, double importeEuros);
    // The unpaid receipts of the customer in euros (0 with none), in the connection's default
    // transaction; raises naming the first currency of an unpaid receipt without a usable rate.
    static double Deuda(Connection &db, const QVariant &cliente);
    // The text of the warning, with the debt as the workstation shows money.
    static QString Mensaje(double deuda);
};
