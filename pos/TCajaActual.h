#pragma once

// The current cash desk services: which closing of a desk is open, the lowest open desk, a desk's
// series and defaults, and opening and closing a desk. One instance for the whole run (Global());
// it keeps no state: every answer is read from the database when asked. Methods that find a row
// leave the main data module's table (TCaja, TCierre, TFormaPago) standing on it.
//
//   TCajaActual::Global()->AbrirCaja(config.DefaultCaja());
//   int cierre = TCajaActual::Global()->CierreActual(caja, false);   // 0: desk not open
//
// Windows used: TFRAbrirCierre (opening) and, by name through TRegistroVentanas, the closing form
// "TFrCerrarCaja", which works on the data module's current closing.

#include <QString>
#include <functional>

class TDM;
class TLocalConfig;

class TCajaActual
{
public:
    explicit TCajaActual(TDM &dm, const TLocalConfig *config = nullptr);

    static TCajaActual *Global();
    static void SetGlobal(TCajaActual *c);

    QString NombreFpago(int formaPago);
    int Agente(int caja);
    int Cliente(int caja);
    int fpago(int caja);
    int CajaDelcierre(int cierre);
    // The open closing of the desk; 0 when none and `lanzar` is false.
    int CierreActual(int caja, bool lanzar);
    QString NombreCajaDelcierre(int cierre);
    QString Serie(int caja);
    void UltimoCierre(int caja);
    void CerrarCaja(int caja);
    void AbrirCaja(int caja);
    // The lowest desk with an open closing.
    int CajaDefecto();

    // Prints a template on the ticket printer (set by the point-of-sale library to
    // TFRTPVPrint::Imprimir; unset: nothing is printed).
    std::function<void(const QString &plantilla)> Imprimir;

private:
    const TLocalConfig &config() const;
    void localizaCaja(int caja);
    // Opening cash of a new closing; raises when the desk is already open.
    double SaldoCierreAnterior(int caja);
    // The quick closing's counted cash; false when cancelled.
    bool pideSaldoFinal(double &valor);
    void imprimeCierre();

    TDM &m_dm;
    const TLocalConfig *m_config;
};
