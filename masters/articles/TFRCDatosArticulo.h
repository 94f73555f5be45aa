#pragma once
// The record form of one article: its fields, stock by colour or warehouse, hidden colours,
// annulled bar codes, stock regeneration, documents holding it, its picture, bar codes imported
// from another article and the web-shop file of this one article. The database work is
// TServicioFichaArticulo's and TCSVEnlaceWeb's.
#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/Query.h"

class DBGrid;
class DBImage;
class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class Table;

class TFRCDatosArticulo : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRCDatosArticulo(QWidget *owner = nullptr);
    // The name shown beside a code field ("C_FAMILIA", ...): read by key; "----" for a code
    // with no row, empty for a field without a name.
    static QString NombreCodigo(const QString &campo, const QVariant &codigo);
    ~TFRCDatosArticulo() override;

    Query QResumenStock;
    Query QResumenStock2;
    QTabWidget *PageControl;
    DBGrid *DBGrid1;
    DBGrid *DBGPatronArticulo;
    DBGrid *DBGPatrones;
    QLabel *LTarifa[4];
    // The captions "&P.V.P.", "%Dto Rebajas", "F. Inicio Reb.", "F. Fin Reb.": a click renames like a tariff's.
    QList<QLabel *> LPrecios;
    QLabel *Imagen;
    DBImage *DBIGrafico;
    QPushButton *BTColores, *BTAlmacenes;
    QAction *AcOcultarMostrar, *AcAnular, *AcActivar, *AcStocks, *AcCodigosBarras, *AcStockTiendas, *AcTarifas,
        *AcRegenrarStock, *AcImportarCB, *AcCSV, *AcCargarImagen, *AcQuitarImagen, *AcImprimirHistorial,
        *AcCodigosExternos, *AcCargarGrafico, *AcCortar, *AcPegar, *AcLimpiar;
    QList<QAction *> AccionesDocumentos;   // the six document lists, then "Ver Almacenes"
    QList<QAction *> AccionesMovimientos;  // DtCompras, DtVentas, DtTickets, Sumas.Mov.

    // Text of the document lists (0..7) and of the movement lists of one colour in warehouse 1
    // (0..3); parameters :codigo and, for movements, :color.
    static QStringList SqlDocumento(int indice);
    static QStringList SqlMovimiento(int indice);

    static QString selectPatron();

    void PonerSoloLectura(bool soloLectura) override;
    void NuevoRegistro() override;
    bool FormCloseQuery(int resultado) override;
    void FormCreate();

    void LeerTarifas();
    // `numero` 1..4 names a tariff caption, 5..8 the price captions in the order above.
    void CambiarNombreTarifa(int numero);
    // Leaving the reference edit; false (and the focus kept) when it is too long.
    bool CodigoExit();
    void MostrarResumen(bool porColor);
    // "Colores": the article's colours window (the colours it has and those it may take), then the
    // colour summary with what changed; a read-only card only shows the summary.
    void BTColoresClick();
    void AcOcultarMostrarExecute();
    void AcAnularExecute(int tag);
    void AcStocksExecute();
    void AcCodigosBarrasExecute();
    void AcStockTiendasExecute();
    void AcTarifasExecute();
    void AcRegenrarStockExecute();
    void AcImportarCBExecute();
    void AcCSVExecute();
    void AcDocumentoExecute(int indice);
    void AcMovimientoExecute(int indice);
    // The purchase note `nota` in its record form (opened by name), on the line of this article
    // and colour; a note no longer there stops silently.
    void AbrirAlbaranCompra(const QVariant &nota, const QVariant &color);
    void AbrirAlbaranVenta(const QVariant &nota, const QVariant &color);
    // The note `nota` of `cabecera` in its form `forma`, on the line of this article and `color`.
    void AbrirNota(Table &cabecera, Table &lineas, const QString &forma, const QVariant &nota, const QVariant &color);
    // The catalogue pickers beside the colour, supplier, size-set, season and base-season fields.
    void BuscarCampo(const QString &campo);
    void AcCargarImagenExecute();
    void AcQuitarImagenExecute();
    void AcImprimirHistorialExecute();
    void AcCodigosExternosExecute();
    void AcCargarGraficoExecute();
    void AcCortarExecute();
    void AcPegarExecute();
    void AcLimpiarExecute();
    // Picks the file of "Cargar Imagen" (a file dialog; tests replace it). Empty: cancelled.
    std::function<QString()> ElegirFichero;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QString codigo() const;
    void actualizaEstado();
    void reabreResumen();
    void defectos();
    // Keeps what one of the card's own actions wrote (colours, bar codes, stock rows) where it
    // ran, as the card opened to look does; the article's fields still wait for OK.
    void ConfirmaAccion();
    bool m_controlesCreados = false;   // actualizaEstado needs every control
};
