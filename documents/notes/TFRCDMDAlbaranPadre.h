#pragma once

// Base of the delivery-note and quote record forms: a header with a lines grid whose totals the
// database keeps. A new header is stored as soon as the window opens (in the form's transaction,
// so Cancel takes it back), header and lines are re-read after every change of a line, and the
// line tools are offered: size-by-colour grid (F6), bar-code entry (F7) and one discount for all
// lines. Never opened by itself: a concrete form sets TablaDatos, TDetail, TAsociado and
// CampoAsociacion, then calls Construir().

#include "documents/notes/ColumnasLineas.h"
#include "forms/framework/TFRCDMasterDetail.h"

#include <memory>
#include <optional>
#include <vector>

class DBEdit;
class DBNombreCodigo;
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
    // After one line posted or deleted: the header alone (one keyed read for the totals its
    // triggers keep). The post already read the line back as stored; no other line changed, so
    // the lines are not read again: a long document costs each line the same.
    virtual void RefrescarTrasLinea();

    QAction *AcAltaArticuloColor, *AcAltaCB, *AcDto;
    QFrame *PDatosAlbaran, *PDatosCliente, *PPie, *PPie2;
    QFormLayout *LDatosAlbaran, *LDatosCliente, *LPie, *LPie2;
    DBEdit *DBECliente = nullptr, *DBESubtotal = nullptr;
    QLabel *LRazonSocial = nullptr;
    DBNombreCodigo *LDivisaTotal = nullptr;   // the currency code after the total
    QPushButton *BBrowseClientes;
    QAction *BTeclaArticulos;   // Alt+D: a key only, no button to show

    // The lines grid's column of `campo` (by field name); -1 when not shown.
    int ColumnaDetalle(const QString &campo) const;
    void SeleccionaColumna(const QString &campo);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // The lines grid's columns and the ones with an ellipsis; a concrete form sets its own before
    // Construir.
    QList<ColumnasLineas::Columna> ColumnasDetalle;
    QStringList ElipsisDetalle{QStringLiteral("C_ARTICULO"), QStringLiteral("DESCRIPCION")};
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
    // The header read again (kept in edit when it was), and the lines when `lineas`.
    void Refresca(bool lineas);
    std::optional<QString> m_articuloTallas;   // the article the size titles belong to (none yet)
};
