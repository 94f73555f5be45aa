#pragma once

// "Albaranes del pedido": the delivery notes made from a sales order, line by line, read-only,
// with the size columns titled after the current row's article.

#include "platform/db/Query.h"

#include <QDialog>

class DBGrid;
class QPushButton;

class TFrAlbaranesDelPedido : public QDialog
{
    Q_OBJECT
public:
    TFrAlbaranesDelPedido(QWidget *owner, int pedido);

    Query QAlbaranes;
    DBGrid *DBGAlbaranes;
    QPushButton *BOk;

    void TitulaTallas();

protected:
    // The variant's own query; the parameter :codigo is the order.
    TFrAlbaranesDelPedido(QWidget *owner, int pedido, const QStringList &sql);
    void showEvent(QShowEvent *e) override;

private:
    // Opens the list once (the window is modal: what it shows is read when it opens).
    void abre();

    int m_pedido;
};
