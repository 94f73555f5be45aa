#pragma once

// Export to the four comma-separated import files: fechas.txt, apuntes.txt, plan.txt and
// auxiliar.txt. One kind of document per run, or the point-of-sale tickets of a desk.
#include "documents/accounting/TFRExportarMasterRec.h"

class TFnpNumericEdit;

class TFRExportarContaproRec : public TFRExportarMasterRec
{
    Q_OBJECT
public:
    explicit TFRExportarContaproRec(QWidget *owner = nullptr);
    ~TFRExportarContaproRec() override;

    TExportaUtil *fechas = nullptr;
    TExportaUtil *apuntes = nullptr;
    TExportaUtil *plan = nullptr;
    TExportaUtil *auxiliar = nullptr;
    QCheckBox *CBTPV;
    TFnpNumericEdit *ECaja;   // a negative desk code: every desk
    // "Configuración TPV": ticket sales, customers and cash
    QLineEdit *EVentasTPV3, *EVentasTPV4, *EVentasTPV5, *EClientesTPV3, *EClientesTPV4, *EClientesTPV5, *ECajaTPV3,
        *ECajaTPV4, *ECajaTPV5;

    bool DocumentosElegidos() override;
    void AbrirExportacion() override;
    void CerrarExportacion() override;
    void ExportarDatos() override;

    int PaginaTPV() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool PaginaVisible(int pagina) const override;
    QList<FilaRaices> FilasRaices(int pagina) const override;
    void CargarAjustes() override;
    void GuardarAjustesPropios(const TLocalConfig &c, const QString &grupo) override;

private:
    void elegido(QCheckBox *caja, bool marcado);
    QWidget *PTPV = nullptr;
    QMap<QString, QVariant> parametros() const;
    std::unique_ptr<Statement> m_diario, m_auxiliar;
};
