#pragma once

// The hold of a document window (note, order, quote, invoice): while the window is open its
// transaction (its own, or the one its list's action opened) is a held document
// (data/DocumentoRetenido: no row lock is kept while the person types, OK writes everything in one
// short transaction, Cancel writes nothing), named after the document, so a workstation that meets
// one of its rows during a step is told which document holds it, and a step that waits for another
// workstation shows the wait cursor. The form bases own one while a window that edits a document is
// open; what the transaction keeps stays until it ends.

#include <QString>
#include <memory>

class DataSet;
class DocumentoRetenido;
class Transaction;

class RetencionDocumento
{
public:
    // Holds the transaction `cabecera` reads and writes in (none for a dataset without one), named
    // `titulo` and the header's code.
    RetencionDocumento(DataSet &cabecera, const QString &titulo);
    ~RetencionDocumento();
    RetencionDocumento(const RetencionDocumento &) = delete;
    RetencionDocumento &operator=(const RetencionDocumento &) = delete;

    Transaction *transaccion() const { return m_transaccion; }

private:
    // A step that waits for another workstation shows the wait cursor (DocumentoRetenido::setAvisoEspera).
    static void MuestraEsperas();

    Transaction *m_transaccion = nullptr;
    std::unique_ptr<DocumentoRetenido> m_retenido;
};
