#pragma once

// Export to the desktop accounting program's fixed-width files: the journal XDiario.txt and the
// sub-accounts XSubcta.txt.
#include "documents/accounting/TFRExportarMasterRec.h"

class TFRExportarContaplusRec : public TFRExportarMasterRec
{
    Q_OBJECT
public:
    explicit TFRExportarContaplusRec(QWidget *owner = nullptr);
    ~TFRExportarContaplusRec() override;

    TExportaUtil *asientos = nullptr;
    TExportaUtil *subcuentas = nullptr;

    void AbrirExportacion() override;
    void CerrarExportacion() override;
    void ExportarDatos() override;

private:
    std::unique_ptr<Statement> m_diario, m_auxiliar;
};
