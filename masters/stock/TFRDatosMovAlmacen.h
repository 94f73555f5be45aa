#pragma once
// "Movimiento de Almacén": record form of one warehouse movement. A movement is a record only:
// it does not change the stock rows.
#include "forms/framework/TFRCustomDatos.h"

#include <QPointer>

class DBEdit;
class QPushButton;

class TFRDatosMovAlmacen : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRDatosMovAlmacen(QWidget *owner = nullptr);
    ~TFRDatosMovAlmacen() override;

    DBEdit *DBEArticulo, *DBEOrigen, *DBEDestino, *DBEDescripcion;
    QPushButton *BBuscarArticulo, *BOrigen, *BDestino;

    // F3 or "...": the articles browse in search mode.
    void BuscarArticulo();
    // A new movement, dated today.
    void NuevoRegistro() override;
    // The article code or bar code typed: replaced by the article's code; raises
    // "No se encuentra el artículo" when it matches none.
    void ValidaArticulo();
    // "..." of origin (true) or destination: the article-warehouse picker.
    void EligeAlmacen(bool origen);
    // Entering the description while it is empty proposes one.
    void DescripcionEnter();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fechaDeHoy();
    bool m_validando = false;
    QPointer<DataSet> m_tablaTexto;   // whose article field got the form's text handler
};
