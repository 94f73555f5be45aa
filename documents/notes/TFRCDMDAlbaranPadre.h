#pragma once

// Base of the delivery-note and quote record forms: a header with a lines grid whose totals the
// database keeps. A new header is stored as soon as the window opens (in the form's transaction,
// so Cancel takes it back), header and lines are re-read after every change of a line, and the
// line tools are offered: size-by-colour grid (F6), bar-code entry (F7) and one discount for all
// lines. Never opened by itself: a concrete form sets TablaDatos, TDetail, TAsociado and
// CampoAsociacion, then calls Construir().

#include "forms/framework/TFRCDMasterDetail.h"

#include <memory>
#include <vector>

class DBEdit;
class QLabel;
class QPushButton;
class QFormLayout;

class TFRCDMDAlbaranPadre : public TFRCDMasterDetail
{
    Q_OBJECT
public:
    explicit TFRCDMDAlbaranPadre(QWidget *owner = nullptr);
    ~TFRCDMDAlbaranPadre() override;

    // ---- virtual operations ----
    // Checks the header before OK is accepted; throws the reason to refuse.
    virtual void ComprobarCabecera() {}
    // Gives back a proposed code that was not kept.
    virtual void DevolverCodigo(const QVariant &codigo) = 0;
    // Defaults of a new header: the default currency.
    virtual void CabeceraPorDefecto();

    void NuevoRegistro() override;
    bool FormCloseQuery(int resultado) override;

    // ---- actions and handlers ----
    void AcDtoExecute();
    void AcAltaArticuloColorExecute();
    void AcAltaCBExecute();
    virtual void BBrowseClientesClick();
    virtual void DBGDetailEditButtonClick() {}
    void TeclaRapidaArticulosClick();
    // Re-reads header (kept in edit when it was) and lines: totals kept by the database show at once.
    virtual void Refrescar();

    QAction *AcAltaArticuloColor, *AcAltaCB, *AcDto;
    QFrame *PDatosAlbaran, *PDatosCliente, *PPie;
    QFormLayout *LDatosAlbaran, *LDatosCliente, *LPie;
    DBEdit *DBECliente = nullptr, *DBESubtotal = nullptr;
    QLabel *LRazonSocial = nullptr, *LDivisaTotal = nullptr;
    QPushButton *BBrowseClientes, *BTeclaArticulos;

    // The lines grid's column of `campo` (by field name); -1 when not shown.
    int ColumnaDetalle(const QString &campo) const;
    void SeleccionaColumna(const QString &campo);

protected:
    // Binds the common controls and runs the creation: defaults on insert, give-back bound to
    // DevolverCodigo (unless `devolver` is false), the new header posted at once, refresh hooks.
    void Construir(const QString &campoFecha, const QString &rotuloFecha, bool devolver = true);
    // Hooks the refresh after line posts and deletes and header posts; undone by SoltarEnganches.
    void EngancharRefresco();
    void SoltarEnganches();
    void ActualizaAccionesAlbaran();
    void ActualizaRazonSocial();
    // The size columns of the lines grid titled with the current line's article sizes.
    void TitulaTallas();

private:
    class Enganche;
    std::vector<std::unique_ptr<Enganche>> m_enganches;
    bool m_refrescando = false;
    QString m_articuloTallas;   // the article the size titles belong to
};
