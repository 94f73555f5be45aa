#pragma once

// The work of the remittance and receipt forms that does not need a window: totals, the bulk
// changes of a collection remittance's receipts, the copy of a returned receipt, the verification findings with their "DocMal.txt" text, and
// the accounting file "remesa.txt". Every statement runs in the given transaction (the form's
// opener's), so what it changes stays only when the remittance is accepted.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;
class Transaction;

struct HallazgoRecibo {
    int recibo = 0;
    int error = 0;
    QString descripcion;
    QString tipo;       // "E" error, "W" warning
    QString concepto;
};

struct ReciboGSE {
    int codigo = 0;
    QVariant cliente;
    double importe = 0;
};

class TServicioRemesa
{
public:
    TServicioRemesa(Connection &db, Transaction *tx);

    // Sum and count of the documents of a collection (cobros) or payment remittance.
    struct Totales {
        double total = 0;
        int documentos = 0;
    };
    Totales LeerTotales(bool cobros, int codigo);

    // Every receipt of the remittance due on `fecha`.
    void IgualarFechas(int cobro, const QDateTime &fecha);
    // Every receipt's concept: the text, or when empty "Cobro Nº Factura: <series>/<number>".
    void CambiarConceptos(int cobro, const QString &texto);
    // IBAN and BIC of every receipt from its customer; a receipt whose customer is missing stops it
    // before anything changes ("No se encuentra el cliente").
    void ActualizarIBAN(int cobro);
    // Every document of the remittance paid (the remittance's own mark is the form's).
    void TodosPagados(bool cobros, int codigo);
    // One document's mark `campo` ("PAGADO" or "DEVUELTO") set or cleared.
    void Marcar(bool cobros, int documento, const QString &campo, bool marcado);
    // Links a free document to the remittance: refused when it is in another remittance or of
    // another currency.
    void Anadir(bool cobros, int documento, int codigo);
    // Frees a document of the remittance.
    void Quitar(bool cobros, int documento);
    // The copy of a returned receipt (PRECIBODEVUELTO), of the opposite sign when `negativo`; the
    // receipt is left marked returned. Returns the copy's code, 0 when the receipt is gone.
    int DuplicarDevuelto(int recibo, bool negativo);

    // A new remittance (PGENERACOBRO or PGENERAPAGO) holding exactly the given free documents: the
    // marks are written and consumed in one transaction of the service's own (retried when another
    // workstation meets the same rows), so no mark outlives a failure. A document no longer free
    // stops it, naming the document. Returns the new remittance's code.
    int Generar(bool cobros, const QList<int> &documentos, const QString &serie, const QVariant &banco,
                const QVariant &divisa, const QDate &fecha);
    // A new remittance for one document, in the caller's transaction (the document actions).
    int GenerarPara(bool cobros, int documento, const QString &serie, const QVariant &banco, const QVariant &divisa,
                    const QDate &fecha);

    // The findings of PVALIDACOBRO for a norm (0 check, 19, 58, 190 SEPA).
    QList<HallazgoRecibo> Validar(int cobro, int norma);
    // The "DocMal.txt" text of the findings.
    static QString TextoIncidencias(const QList<HallazgoRecibo> &h);

    // "remesa.txt" in `carpeta` for the remittance; returns the file's path. Checks every value
    // before writing; the file appears under its name only when complete.
    QString ContabilizarGSE(int cobro, const QString &carpeta);
    // The file's lines (without line ends); raises naming the value that does not fit.
    static QStringList LineasGSE(const QDate &fecha, const QString &cuentaBanco, const QList<ReciboGSE> &recibos);

private:
    Connection &m_db;
    Transaction *m_tx;
};
