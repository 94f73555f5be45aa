#pragma once

// "Presupuesto": the record form of a quote, for a known customer or a prospect whose name is
// typed. Lines carry sizes and colours; the last reference used is shown as a hint; accepting a
// quote of a customer with a credit limit checks it against his unpaid receipts. One quote per
// window: no repeat mode, and a cancelled new quote keeps its number consumed.

#include "documents/notes/TFRCDMDAlbaranPadre.h"

class DBEdit;
class DBRadioGroup;
class Query;
class QLabel;

class TFRDatosPresupuesto : public TFRCDMDAlbaranPadre
{
    Q_OBJECT
public:
    explicit TFRDatosPresupuesto(QWidget *owner = nullptr);

    QLabel *LUltimaRef, *LLUltimaRef;
    DBEdit *DBEReferencia, *DBERiesgo;
    DBRadioGroup *DBRGAceptado;
    QAction *AcAmpliar, *AcStocks;

    void ComprobarDocumento() override;
    void ComprobarCabecera() override;
    void DevolverCodigo(const QVariant &) override {}
    void CabeceraPorDefecto() override;
    void NuevoRegistro() override;
    void DBGDetailEditButtonClick() override;

    void AcAmpliarExecute();
    void AcStocksExecute();

private:
    void enlazaRiesgo();
    bool m_cambiandoCliente = false;
    Query *QRiesgo = nullptr;   // the quote's customer's risk, read by its key
    bool m_cambiandoLinea = false;
};
