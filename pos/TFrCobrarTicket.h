#pragma once

// "Cobrar": takes the payment of a ticket. One key charges by kind (cash, card, Bizum, voucher),
// an optional partial payment goes by a second method, and the dialog shows the amount due, what
// was handed over and the change. It works on a copy of the ticket's values (TDatosCobro): the
// ticket takes them back from resultado() only after OK, so a cancelled charge changes nothing.
//
//   TFrCobrarTicket f(owner, datos);
//   if (DialogService::instance().execDialog(f) == QDialog::Accepted) datos = f.resultado();

#include "pos/TDatosCobro.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QStatusBar;
class TDM;
class TFnpNumericEdit;

class TFrCobrarTicket : public QDialog
{
    Q_OBJECT
public:
    // `dm`: null for the program's data module (the payment methods are read from its database).
    TFrCobrarTicket(QWidget *owner, const TDatosCobro &datos, TDM *dm = nullptr);

    // The dialog's values: what the ticket takes on OK.
    TDatosCobro resultado() const;

    // Amount due after the partial payment and the change, in whole cents (half away from zero).
    struct Cambio {
        double diferencia = 0;
        double cambio = 0;
    };
    static Cambio Calcula(double total, double parcial, double entregado);

    bool imprimir = true;
    int formapagoseleccionado = 1;
    bool modificando = false;

    TFnpNumericEdit *FNETotal, *FNEPagoParcial, *FNEDiferencia, *FNEEntregado, *FNCambio, *NECPostal;
    QComboBox *dblcbformapago, *DBLCPAgoParcial;
    QLabel *LCPostal;
    QCheckBox *CBFormato2;
    QStatusBar *StatusBar;
    QFrame *PTecladoNumerico;
    QAction *AcTicketContado1, *AcTarjeta2, *AcBizum3, *AcVale4, *AcSinImprmir, *AcCancelarCobro,
        *AcCambiaParcial, *AcImprimirVALE;

    // Handlers (public so tests reach them).
    // Checks the partial payment (resetting it with a warning when it has no method or the main
    // method's) and recomputes the amount due and the change. False when the partial was reset.
    bool CalcularCambio();
    void AcOKExecute(QAction *accion);
    void AcCambiaParcialExecute();
    void AcImprimirVALEExecute();
    // What a key refused in an amount field tells (in the status bar: the cashier goes on typing).
    void AvisaNoNumero(TFnpNumericEdit &e);
    // A cash charge whose amount handed over does not cover the amount due is refused, saying so;
    // false then, with the focus back on "Entregado".
    bool EntregadoCubre(int tipo);
    // The main or the partial method was changed by the user.
    void FormaPagoChange();
    void FormaPagoParcialChange();

protected:
    void showEvent(QShowEvent *e) override;
    // A "." typed in an amount is the decimal separator, whichever the workstation uses.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Metodo {
        int codigo = 0;
        QString descripcion;
        bool sugerirEntregado = false;
    };
    void cargaMetodos(int actual, int parcial);
    int codigoDe(const QComboBox *c) const;
    void selecciona(QComboBox *c, int codigo);
    void tecla(const QString &t);
    bool tactil() const;

    TDM &m_dm;
    TDatosCobro m_datos;
    QList<Metodo> m_metodos;
    QPointer<TFnpNumericEdit> m_ultimoNumero;
    bool m_calculando = false;
    // "Entregado" holds the method's proposal, not an amount the cashier typed.
    bool m_entregadoPropuesto = true;
    bool m_activado = false;
};
