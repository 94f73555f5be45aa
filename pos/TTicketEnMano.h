#pragma once

// The ticket in hand at the counter (TTicket of the main data module with its lines TDtTicket):
// its state, the reads and the checks that both the sale (TVentaTicket, which derives from it) and
// the charge (TCobroTicket, which works on it) need. It knows neither of them, so the charge
// depends on the ticket alone and the sale on both.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DataSet;
class TAjustesVenta;
class TDM;
class TLocalConfig;
class Transaction;

enum TTipoFormatoTicket { frtTicket, frtTicketRegalo };

class TTicketEnMano
{
public:
    explicit TTicketEnMano(TDM &dm, const TLocalConfig *config = nullptr);
    ~TTicketEnMano();
    TTicketEnMano(const TTicketEnMano &) = delete;
    TTicketEnMano &operator=(const TTicketEnMano &) = delete;

    TDM &dm() const { return m_dm; }
    // The sale's transaction: the main connection's default one.
    Transaction &transaccion() const;

    // ---- state of the ticket in hand ----
    int NUMEROTICKETOriginal = 0;
    int CIERREOriginal = 0;
    bool Impreso = false;
    int c_contado = 0;
    TTipoFormatoTicket FormatoTicket = frtTicket;
    // What the last charge showed: total, delivered and change.
    double UltimoTotal = 0, UltimoEntregado = 0, UltimoCambio = 0;

    // Printing (template name, ticket whose QR follows or 0); the sale sets the ticket printer.
    std::function<void(const QString &plantilla, int ticketQR)> Imprimir;
    // Called at each step of the charge ("numerar", "emitir": the shared rows are taken from here,
    // "firmado", "confirmar", "confirmado").
    std::function<void(const char *paso)> AlPaso;

    // The four kinds of ticket payment must exist (cash with EFECTIVOTICKET = 1); sets c_contado.
    void ComprobarFormasPago();
    // The method of `kind` to file the payment under: the picked one when it is of that kind.
    int FormaPagoDeTipo(int tipo, int elegida);

    // The desk that new tickets and the window start on.
    int CajaInicial() const;
    bool TieneLineas() const;
    int Codigo() const;
    // Posts the header (lines need it) and leaves it in edit.
    void GrabarCabecera();
    // Posts a pending line edit when it has an article, else cancels it.
    void GrabarLineaPendiente();
    // Refuses an exchange ticket with an amount.
    void ComprobarCambio();
    // True when the ticket in hand already has its TicketBAI record: its number, series, date,
    // desk, customer, lines and amounts can no longer change.
    bool Emitido() const;
    // Raises the user's message when the ticket in hand is emitted.
    void ComprobarNoEmitido() const;

    // Reconnects a lost server before an action (the sale puts the ticket in hand back).
    void conexion();
    void paso(const char *nombre);
    // The ticket `codigo` and its lines read again (its own row by key, never the whole table).
    void releerTicket(int codigo);
    // The number the ticket keeps (its own, or the one it had on its first desk when it is back
    // there); 0 when it needs a new one.
    int numeroPropio() const;
    // The workstation settings a sale reads, kept while their files stay the same.
    const TAjustesVenta &ajustes(bool conRegistro) const;
    // The ticket is committed: its code never goes back on cancel, and the number it keeps is the
    // one it now has.
    void Guardado();

    // Whole cents of an amount (DECISIONS 10: half away from zero, binary error corrected).
    static qint64 centimos(double v);
    // The amount in `campo` of the current row of `d`, 0 when null.
    static double importe(const DataSet &d, const char *campo);

protected:
    const TLocalConfig &config() const;
    // Re-reads the current row of `t` (only `columnas` when given); false when it is no longer in
    // the database.
    static bool releerFila(DataSet &t, const QStringList &columnas = {});

    TDM &m_dm;
    const TLocalConfig *m_config;
    // True while NUMEROTICKETOriginal and CIERREOriginal hold what the ticket had on its first desk.
    bool m_recordado = false;
    int m_codigoNuevo = 0;   // the ticket inserted by this sale (its code goes back on cancel)

private:
    mutable std::unique_ptr<TAjustesVenta> m_ajustes;
};
