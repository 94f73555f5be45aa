#pragma once

// The credit-risk window shown when a customer's consumed risk passes the risk granted. It only
// informs: "Aceptar" (or Escape) closes it. The first four figures are shown as the risk procedure
// gives them; the exceeded amount is a number shown with two decimals.
#include <QDialog>

class QLabel;
class QPushButton;

class TFRiesgo : public QDialog
{
    Q_OBJECT
public:
    explicit TFRiesgo(QWidget *parent = nullptr);

    void setValores(double riesgo, double consumidoAlbaranes, double consumidoRecibos, double totalConsumido,
                    double sobrepasado);

    QLabel *ERiesgo;
    QLabel *EConsumidoAlbaranes;
    QLabel *EConsumidoRecibos;
    QLabel *ETotalConsumido;
    QLabel *ESobrepasado;
    QPushButton *BAceptar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_traducida = false;
};
