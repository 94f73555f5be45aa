#pragma once
// Quantities per size and colour of one article, turned on OK into new rows of the caller's
// dataset (document lines, ticket lines or the label queue).
//
//   TFrArticuloColor f(this, codigo, &lineas, temporada);   // TDM.TArticulo is located on it
//   f.exec();                                               // rows appended on OK only
#include "platform/db/MemDataSet.h"

#include <QDialog>
#include <QString>

class DataSet;
class DBGrid;
class QAction;
class QCheckBox;
class QPushButton;
class TServicioArticuloColor;

class TFrArticuloColor : public QDialog
{
    Q_OBJECT
public:
    // The kind of destination, recognised by its fields (first match wins: C_TICKET, then
    // C_PEDIDO or C_PEDIDOCOMPRA, then CBARRAS).
    enum TTipoTabla { esVentas = 0, esCompras = 1, esTpv = 2, esEtiquetas = 3 };
    static TTipoTabla ReconocerTipo(const DataSet &destino);

    // Raises "No se encuentra el artículo" when the article is not in TDM.TArticulo.
    TFrArticuloColor(QWidget *aowner, const QString &c_articulo, DataSet *TablaDestino, int temporada);
    ~TFrArticuloColor() override;

    DataSet *TablaDatos = nullptr;   // not owned
    TTipoTabla tipoTabla = esVentas;
    int c_temporada = -1;            // negative: no season filter

    MemDataSet CDSArticuloColor;
    DBGrid *DBGArticuloColor = nullptr;
    QCheckBox *CBFiltroTemporada = nullptr;
    QPushButton *BOk = nullptr;
    QPushButton *BCancel = nullptr;
    QAction *AcOk = nullptr;

    void AcOkExecute();
    void CBFiltroTemporadaClick();
    // Price fields of the destination's new row, from the article's current row.
    virtual void AsignaPrecios(DataSet &destino);

protected:
    // Writes the rows when closed with OK; an error keeps the window open and nothing written.
    void done(int resultado) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The first size cell of `fila`, where the quantities of that colour are typed.
    void aPrimeraTalla(int fila);

    std::unique_ptr<TServicioArticuloColor> m_servicio;
};
