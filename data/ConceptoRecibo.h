#pragma once
// The concept the database writes on an invoice's receipts ("Cobro Nº Factura: A/1") is Spanish on
// every workstation: it is shown in the workstation's language and stored as the database wrote it,
// so workstations of either language share the same rows.
#include <QString>

class Field;

class ConceptoRecibo
{
public:
    // The concept as the user reads it; a concept typed by hand comes back unchanged.
    static QString Traduce(const QString &concepto);
    // The field's shown text follows Traduce; what is typed and stored is not touched.
    static void Mostrar(Field &campo);
};
