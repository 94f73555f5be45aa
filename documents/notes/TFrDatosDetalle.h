#pragma once

// Record form of a commercial document made of one header row and its lines, edited on the main
// data module's tables inside the opener's transaction. It serves sales headers (a C_CLIENTE
// column) and purchase headers (C_PROVEEDOR) alike: header checks and defaults, the line lookup
// of a typed or scanned code, price and VAT tools over all lines and moving a line up or down.
//
//   class TFrDatosAlbaranVenta : public TFrDatosDetalle {
//       ... Tabladatos = &dm.TAlbaran; TablaDatosDetalle = &dm.TDtAlbaran;
//           ProcedureNameRetrasar = "PRETRASACONTADORALBARAN"; nombreFormImpresos = "...";
//           FormCreateDetalle(); VigilarEsteCampoDt = "C_ARTICULO"; ... }
//
// OK posts the lines and the header, runs the header checks and then commits the transaction the
// form works in; a refused check keeps the form and the transaction open with the header back in
// edit. The line tools are plain routines over a line dataset, so lists and tests reach them.

#include "forms/framework/TFRDatos.h"

#include <QSet>

#include <optional>

class QAction;
class QPushButton;
class TDM;
class TOpcionesImpresosForm;

class TFrDatosDetalle : public TFRDatos
{
    Q_OBJECT
public:
    explicit TFrDatosDetalle(QWidget *owner = nullptr);
    ~TFrDatosDetalle() override;

    // Which document table the header is, by identity with the data module's tables.
    enum Origen { PedidoVenta = 1, Albaran = 2, Factura = 3, PedidoCompra = 4, Pedido = 5, FacturaProveedor = 6,
                  Presupuesto = 7, Otra = -1 };
    static int TablaOrigenDe(TDM &dm, const DataSet *cabecera);

    bool esVentas = false;
    int TablaOrigen = Otra;
    QSet<int> FormSinAgente;
    DBGrid *RxDbDetalle = nullptr;
    TOpcionesImpresosForm *OpcionesImpresos = nullptr;
    QString nombreFormImpresos;
    QString CampoMaster;
    QString CampoDetalle;
    DataSet::Event NewRegDetalle;

    QAction *AcCalcularBase, *AcAplicarDto, *AcCambiarIVA, *AcCambiarSigno, *AcCantidad, *AcCopy, *AcImprimir,
        *AcBorrarLinea;
    // The bar-code window (F7), the party search into the header, the article search into the
    // line, the season search (the concrete form's), the article-warehouse picker and the labels of
    // the document; "F6" has no handler.
    QAction *AcAltaArticuloCB, *AcBuscar, *AcBuscarArticulo, *AcBuscarTemporada, *AcAlmacen, *AcEtiquetas, *AcPreciosArt;
    QPushButton *SBSubir, *SBBajar, *SBAltaCB, *BBuscar, *BtTemporada;

    // ---- virtual operations ----
    virtual void ComprobarCabecera();
    virtual void CabeceraPorDefecto();
    virtual void NuevoCliente();
    virtual void NuevoProveedor();
    virtual void DespuesNuevoCliente() {}
    virtual void NuevoArticuloLinea();
    void NuevoArticuloLineaCompra();
    // Assigns the source field's value to the named field; any error (a missing field) is ignored.
    static void AsignarCampo(const Field *origen, DataSet &ds, const QString &campo);

    // ---- line tools ----
    // PRECIO of the current line := the retail price without the line's VAT, at 2 decimals.
    static void CalcularBase(DataSet &lineas, double pvp);
    // One discount on every line.
    static void AplicarDto(DataSet &lineas, double descuento);
    // Every line takes the VAT type whose rate is `iva`; a rate no type has changes no line.
    static void CambiarIVA(DataSet &lineas, DataSet &tiva, double iva);
    // The rate "Nuevo IVA:" proposes: the default VAT type's (a rate no type has would only be
    // refused), 21 while no type is the default.
    static double IvaPropuesto(TDM &dm);
    // The lines as text: quantity, " UNIDADES " and the long description when more than one unit.
    static QString TextoCopia(DataSet &lineas);
    // Swaps the current line with the previous (sentido < 0) or next one, in a savepoint.
    void MoverLinea(int sentido);

    void AltaArticuloCB();
    // Customer (sales) or supplier search into the header; the focus moves on.
    void Buscar();
    void BuscarArticulo();
    void Almacen();
    void Etiquetas();
    // Titles the lines' size columns after the current line's article.
    void vertallas();

    // The OK path without closing: lines and header posted, checks, commit. False when refused
    // (shown to the user; form and transaction stay open).
    bool AceptarDocumento();

    bool FormCloseQuery(int resultado) override;

protected:
    void showEvent(QShowEvent *e) override;
    // Creation code the concrete form calls once the datasets and names are set.
    void FormCreateDetalle();
    // In a view ("Ver") the actions that write are disabled (their buttons follow them).
    void SoloVer(std::initializer_list<QAction *> acciones);
    // A printing step after the document is committed; a failure is a warning, never an undo.
    void ImprimirTrasAceptar(const std::function<void()> &imprimir);

    TDM &dm;

    // A button of the tools under the lines (the row wraps to the window's width).
    void AnadeHerramienta(QWidget *w);
    // A scanned size: 1 in its column, which the grid selects.
    void PonTallaEscaneada(int talla);
    // F7: the customer search while its code is being typed, else the bar-code window.
    virtual void TeclaF7();
    // The widget holding the header's party code (F7 searches there).
    QWidget *EditParte = nullptr;

private:
    void DatosCambiados(Field *campo);
    void DetalleCambiado(Field *campo);
    bool m_modificando = false;
    bool m_aceptado = false;
    bool m_tamanoPuesto = false;
    std::optional<QString> m_articuloTallas;   // the article the size titles belong to (none yet)
};
