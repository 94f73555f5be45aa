#pragma once

// "Datos de Pedido CV": the common record form of purchase and sales orders. A header over the
// order table and a lines grid over its lines; the header is posted before the first line (in
// the opener's transaction) and its amount follows the lines, which the database keeps. An
// article typed or scanned into a line fills the line (TServicioLineasPedido); the tools add
// lines by size and colour or by bar code, apply packs, discounts and the sign change.

#include "documents/notes/ColumnasLineas.h"
#include "platform/db/DataSet.h"
#include "forms/framework/TFRCDMasterDetail.h"

#include <QColor>
#include <array>
#include <functional>

#include <memory>

class DataSet;
class DBEdit;
class DBCheckBox;
class DBNombreCodigo;
class QKeyEvent;
class DBGrid;
class Field;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class Query;
class TServicioLineasPedido;

class TFRDatosPedidoCV : public TFRCDMasterDetail
{
    Q_OBJECT
public:
    explicit TFRDatosPedidoCV(QWidget *owner = nullptr);
    ~TFRDatosPedidoCV() override;

    bool esventas = false;      // the header has C_CLIENTE
    bool modificando = false;   // the form itself is changing header or lines
    std::unique_ptr<TServicioLineasPedido> Servicio;

    QCheckBox *CBForzarTemporada = nullptr, *CBForzarPacks = nullptr;
    QPushButton *BtTemporada = nullptr, *BitBtn1 = nullptr;   // season, "Tarifas"
    QPushButton *BBuscar = nullptr;         // "..." of the party field
    QPushButton *BBuscarAgente = nullptr;   // "..." of the agent field (headers with C_AGENTE)
    DBEdit *DBEImporte = nullptr;
    QAction *AcVerArticulo = nullptr, *AcArticuloColor = nullptr, *AcBorrarLinea = nullptr, *AcAltaCB = nullptr,
            *AcDescuento = nullptr, *AcMostrarPatrones = nullptr, *AcExcel = nullptr, *AcCambiarSigno = nullptr;
    DBGrid *DBGServidas = nullptr;   // served (received) quantities of the same lines

    // ---- virtual operations ----
    virtual double PrecioTarifa();
    virtual void NuevoClienteProveedor();
    virtual void NuevoArticuloLinea();

    // ---- handlers ----
    virtual void DSPedidoCVDataChange(Field *campo);
    void DSDetalleDataChange(Field *campo);
    virtual void BtTemporadaClick();
    // "..." of the header: the customer search into C_CLIENTE; the concrete forms choose by the
    // button's tag. Read-only: silent stop; focus moves on.
    virtual void BBuscarClick(int tag);
    void BBuscarAgenteClick();
    // "Importe": re-reads the header, whose amount the database keeps from the lines.
    void DBEdit6Click();
    void AcVerArticuloExecute();
    void AcArticuloColorExecute();
    void AcBorrarLineaExecute();
    void AcAltaCBExecute();
    void AcDescuentoExecute();
    void AcMostrarPatronesExecute();
    void AcExcelExecute();
    void AcCambiarSignoExecute();
    void BitBtn1Click();
    // Titles the size columns of both grids after the current line's article.
    void TitulaTallas();
    // The line actions as the line in hand allows them: the card needs its article.
    void ActualizaAccionesLinea();
    // The header's column `i` (0..2), a form layout.
    QWidget *Columna(int i) const { return m_columnas.value(i); }

    // Background of a line that carries a pack.
    static inline const QColor ColorPack = QColor(192, 220, 192);
    static constexpr int HerramientasPorFila = 9;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // Before the window first shows: the header walked column by column, top to bottom (fields a
    // concrete form added to a column come after that column's own, not after the last column).
    void showEvent(QShowEvent *e) override;
    // Binds header and lines and builds the header fields: the party field and its caption, the
    // order and delivery date fields; then runs the base creation.
    void Construir(DataSet *cabecera, DataSet *lineas, const QString &campoParte, const QString &rotuloParte,
                   const QString &campoFecha, const QString &campoEntrega, const QString &retrasar,
                   const QString &rotuloEntrega = QStringLiteral("Fecha Entrega"));
    // The lines grid's columns (the article's with its ellipsis, which runs F6).
    void ColumnasLineasPedido(const QList<ColumnasLineas::Columna> &columnas);
    // Goods delivered or received against this order: the line and header typed are posted first
    // (the window reads them stored), `abre` runs the window and says whether it made a note; the
    // header is read again then, put back in edit if it was, and the lines refreshed.
    void ConPedidoGrabado(const std::function<bool()> &abre);
    // An edit of a header field on `pagina` (a form layout) with its "..." search button beside
    // it, and the name of its code (`campoNombre` of `tabla`) when `nombreEtiqueta` is given; the
    // caller connects the button.
    QPushButton *EditConBusqueda(QWidget *pagina, const QString &nombre, const QString &rotulo, const QString &campo,
                                 const QString &nombreBoton, const QString &nombreEtiqueta = QString(),
                                 DataSet *tabla = nullptr, const QString &campoNombre = QString());
    // An edit of a code with its name beside it.
    DBNombreCodigo *EditConNombre(QWidget *pagina, const QString &nombre, const QString &rotulo, const QString &campo,
                                  const QString &nombreEtiqueta, DataSet *tabla, const QString &campoNombre);
    DBNombreCodigo *NombreDeCodigo(QWidget *padre, const QString &nombre, const QString &campo, DataSet *tabla,
                                   const QString &campoNombre);
    // Check boxes (name, caption, field) side by side in one row of the third column.
    QList<DBCheckBox *> FilaMarcas(const QList<std::array<QString, 3>> &marcas);
    // A key typed in a cell of the lines: true when it was taken.
    bool TeclaLinea(QKeyEvent *k);
    // In a view ("Ver") every control that writes is disabled: the view changes nothing.
    void SoloVer(std::initializer_list<QObject *> controles);
    // A button of the concrete form under the header.
    QPushButton *Boton(const QString &nombre, const QString &texto);
    // An action with its key, shown as a button of the tools row; runs guarded.
    QAction *Accion(const QString &nombre, const QString &texto, const QKeySequence &tecla, std::function<void()> f);
    // Posts a header in edit or insert and puts it back in edit (lines need it stored).
    void GrabaYEditaCabecera();
    // The header's row read again after a line changed (its amount is the database's).
    void RefrescarCabecera();
    // A colour typed in the lines' colour column, by code or name: the line's colour, or refused
    // saying why.
    void ColorTecleado(const QString &tecleado);
    // The packs of the lines (AsignaPacks): the header stored first, back in edit afterwards.
    // Nothing while consulting.
    void AsignaPacksLineas();
    // Takes the pattern off the current line; nothing while consulting.
    void QuitaPatronLinea();
    // The season search; false when cancelled.
    bool EligeTemporada();
    // F8: `q` (parameters fecha, c_articulo and c_proveedor or c_cliente) on the current line's
    // article, the order's date and party, shown in a query window.
    void MuestraUltimosPrecios(Query &q);

    QWidget *PCabecera = nullptr;
    QWidget *PCampos = nullptr;   // the header fields (a form layout)
    QWidget *PHerramientas = nullptr;
    QWidget *PTotales = nullptr;   // counters and hints under the tools
    QLabel *LServidas = nullptr;
    QList<QWidget *> m_columnas;
    DataSet::Event m_afterPostLineas, m_afterDeleteLineas;
    bool m_refrescoEnganchado = false;
    bool m_ordenColumnas = false;
};
