#pragma once
// The stock rows of the current article, one per warehouse and colour, with the colour's seasons.
// The writes are TServicioStocksArticulo's, inside the form's transaction.
#include "forms/framework/TFRDatos.h"
#include "platform/db/Table.h"

#include <QHash>

class QPushButton;

class TFRStocksArticulo : public TFRDatos
{
    Q_OBJECT
public:
    explicit TFRStocksArticulo(QWidget *owner = nullptr);
    ~TFRStocksArticulo() override;

    Table TDtAlmacenesArticulo;
    bool doubleclick = false;
    int c_colorSelec = 0;
    bool ReadOnly = false;

    QPushButton *BitBtn1;          // Borrar
    QPushButton *BitBtn2;          // + Colores
    QPushButton *addcolor;         // + Todos Colores
    QPushButton *BtCambiarTemporada;
    QPushButton *BtCambiarTemporadaBase;
    QPushButton *BtRegenerarStock;
    QPushButton *BBTEtiquetas;

    void FormCreate();
    void FormShow();
    void RxDBGrid1DblClick();
    void TDtAlmacenesArticuloCalcFields(DataSet &d);
    void addcolorClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void BtCambiarTemporadaClick(int tag);
    void BtRegenerarStockClick();
    void BBTEtiquetasClick();

    // The warehouse asked of the user; false when the dialog was cancelled.
    static bool PideAlmacen(int &almacen);

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool tallaConValores(QChar talla);
    void ajustarTamano();

private:
    QString articulo() const;
    void refrescar();
    // Season descriptions by code, read once per opening or refresh of the rows: the calculated
    // fields run again on every cursor move.
    QHash<int, QString> m_temporadas;
    // What a new document left alone in the rows' transaction (a note typed in the window that
    // opened this one) will still move in each row, by warehouse and colour, read once per row
    // shown: the stock shown is what its lines leave, without moving it.
    QHash<QPair<int, int>, QList<double>> m_pendiente;
    double pendiente(DataSet &d, int talla);
    Transaction &transaccion();
};
