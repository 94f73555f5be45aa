#pragma once

// The kinds of new document a held window keeps across pauses (DocumentoRetenido.md): while one is
// typed, its triggers leave the rows every till and workstation needs (stock, served quantities)
// alone and the document is moved whole at OK. One more kind is one more entry here, with its
// upgrade's triggers and procedure.
//
// Every kind's triggers act only while the engine transaction is marked QV_DIFERIBLE; the first
// document of the kind inserted there is named in the kind's own context variable; any other
// write of its tables meanwhile sets QV_COMPARTIDO, and the window then lets go as any held
// document does. The procedure moves what the document's triggers left, from its final rows, and
// clears the kind's variable last (a step that fails there runs again whole).

#include <QString>
#include <QStringList>
#include <QList>

struct DocumentoDiferible
{
    QString nombre;          // for the log: "Albarán de venta"
    QStringList tablas;      // the document's own tables: a write declared to one of them is its own
    QString variable;        // USER_TRANSACTION context variable naming the document left alone
    QString procedimiento;   // moves its shared effects at OK, or before a read of them (Completa);
                             // empty when its triggers write nothing shared
    // The stock its lines move at OK, for a read of the stock before it (DocumentoRetenido::
    // Pendiente): its header and lines tables, the lines' link to the header, and +1 when its lines
    // add to stock, -1 when they take out; empty tables when it moves none.
    QString cabecera, lineas, enlace;
    int signo = 0;
};

namespace DocumentosDiferibles
{
// Every kind, in the order their procedures run at OK.
const QList<DocumentoDiferible> &Tipos();
// Whether `tabla` belongs to some kind (case aside).
bool TablaPropia(const QString &tabla);
}
