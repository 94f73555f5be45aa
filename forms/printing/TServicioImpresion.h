#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class DataSet;
class TOpcionesImpresosForm;

// One REPORTS row as printing needs it.
struct TImpresoFila {
    int codigo = 0;
    QString reportName, mostrar;
    int tipo = 0;              // 1 card, 2 listing, 3 parametrised listing, 0 none
    int copias = 1;
    int motor = 0;             // FASTREPORT column
    QString seguimiento;
    QString version;
    QString parametros, parametrosAdicionales;
    QByteArray datos;

    static TImpresoFila DeRegistro(const DataSet &reports);   // the current row
    QString nombreVisible() const { return mostrar.isEmpty() ? reportName : mostrar; }
    // The name as a user reads it (window titles, the preview): in the workstation's language. File
    // names keep nombreVisible.
    QString nombreMostrado() const;
};

// Runs a report for a window: loads our layout from the row's blob (a legacy blob is refused with
// a clear message), binds it to the caller's data, lays it out and prints, previews or writes it.
class TServicioImpresion
{
public:
    // The engine for `fila`, bound as the print window binds: a card gets the caller's key in the
    // parameter `ParametroCampoCodigoFicha` (every query of the layout); a listing gets the caller's
    // query text in the dataset `QueryImpreso` ("QDatos") or, when the layout leaves that dataset to
    // the host, the caller's dataset itself. Company fields and host functions are set.
    static std::unique_ptr<report::Engine> Preparar(const TImpresoFila &fila, Connection &db,
                                                    TOpcionesImpresosForm *opciones);
    // Company fields (EMPRESA.RAZONSOCIAL...), LETRAS(importe) and TR(texto).
    static void ValoresComunes(report::Engine &engine, Connection &db);

    // Prints on `impresora` (empty: the default one) `copias` copies; throws ReportError.
    static void Imprimir(const report::Document &doc, const QString &impresora, int copias);
    // Writes a PDF under a name not yet used in `carpeta`; returns the path.
    static QString ExportarPdf(const report::Document &doc, const QString &carpeta, const QString &base);

    // Sets the caller's emitted flag of the printed document (not from a record form).
    static void MarcarEmitido(TOpcionesImpresosForm &opciones);

    // The printer printing uses unless told (tests set a PDF file printer through this hook).
    static std::function<void(const report::Document &, const QString &impresora, int copias)> &SalidaImpresora();
};
