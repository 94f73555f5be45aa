#pragma once

// Export to the single import file Conexion.txt: entry heads, entry lines and VAT records of the
// sales and purchase invoices, fields separated by "|".
#include "documents/accounting/TFRExportarMasterRec.h"

class TFRExportarScPlus : public TFRExportarMasterRec
{
    Q_OBJECT
public:
    explicit TFRExportarScPlus(QWidget *owner = nullptr);
    ~TFRExportarScPlus() override;

    TExportaUtil *asientos = nullptr;

    void AbrirExportacion() override;
    void CerrarExportacion() override;
    void ExportarDatos() override;

private:
    std::unique_ptr<Statement> m_consulta;
};
