#pragma once

// "Adquirir": one weighing through the scale program's files. The request is written (to a
// temporary name, then renamed), then the dialog waits in rounds of a second for the result file
// without blocking the window; "Cancelar Pesado" ends the wait at once. In configuration mode only
// the two paths are shown and kept.
//
//   double peso;  if (TFRAdquirir::Pesar(peso)) linea["CANTIDAD"].setAsFloat(peso);

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

class TFRAdquirir : public QDialog
{
    Q_OBJECT
public:
    explicit TFRAdquirir(QWidget *owner = nullptr, bool configurando = false);

    // Weighs; true with the weight when the dialog ended with OK.
    static bool Pesar(double &peso, QWidget *owner = nullptr);
    // Shows only the two paths; OK keeps them.
    static void Configurar(QWidget *owner = nullptr);

    // Where the two paths are kept (the user's data folder by default; tests point it elsewhere).
    static QString &FicheroAjustes();
    static QString RutaInicioDefecto();
    static QString RutaFinDefecto();

    double Peso = 0;
    bool PrimeraVez = true;
    QString RutaFInicio, RutaFFin;
    bool Configurando = false;
    int repeticiones = 0;
    int intervaloMs = 1000;   // one wait round

    QLabel *LEstado, *LFinicio, *LFFin;
    QPushButton *BBCancelar, *BBOk;
    QLineEdit *FEFinicio, *FEFFin;

    void BBCancelarClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void empezar();
    void ronda();
    void procesar();
    QTimer m_espera;
    int m_ronda = 0;
};
