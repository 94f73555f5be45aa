#pragma once

// Ticket-printer output without a window: loads a template of the configuration folder, expands
// it against the main data module and sends the bytes to the ticket printer or the cash drawer as
// the workstation settings say. TFRTPVPrint::Imprimir and the workbench both use it.
//
// Destinations: PrintPuerto false sends a raw CUPS job named "TPV" to the queue PrinterPort or
// CajonPort ("" = default queue); true writes to that port (device, "socket://host[:port]" or a
// file, a bare name landing in the user's data folder), and a port that is a folder keeps each
// printout there as a text file a person reads (TCopiaLegibleTPV), the folder told once per run.
// What goes to the ticket printer is CP1252 and selects that code page first and after every printer
// reset (ESC t 16, or the shop's printer's own command in ECP.ini), so "Ñ" prints as "Ñ".
// After a ticket template ("iTicket.txt", "iTicket2.txt") of a series subject to TicketBAI the
// ticket's QR follows as a job of its own: through the shop's stored report "QRTBAI" when it has
// one, otherwise (or when the report fails, with a warning) as printer commands; then, in raw mode
// only, "iCorte.txt". A failure there is a warning and never undoes the ticket already sent.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TDM;
class TLocalConfig;
class TPlantillaTPV;

class TSalidaTPV
{
public:
    // Null arguments: the program's global data module, settings and folders.
    explicit TSalidaTPV(TDM *dm = nullptr, const TLocalConfig *config = nullptr, const QString &dirIni = QString(),
                        const QString &dirDatos = QString());
    ~TSalidaTPV();

    void Cargar(const QString &nombre);
    QString Nombre() const { return m_nombre; }
    bool Cargada() const { return !m_nombre.isEmpty(); }
    QByteArray Expandido();
    // 1: ticket printer, 0: cash drawer.
    void EnviarImpresora(int destino);
    // Prints the QR of a ticket of a series subject to TicketBAI on the ticket printer (nothing for
    // other tickets); failures are warnings.
    void ImprimirQRTBAI(int ticket);
    // The ticket whose QR follows a ticket template (0: the data module's current ticket).
    void setTicketQR(int ticket) { m_ticketQR = ticket; }
    // Sends bytes to a port as the settings say.
    void Enviar(const QString &puerto, const QByteArray &bytes);
    // Where Enviar's bytes go instead of the printer (tests); empty: the printer.
    void setEnvio(std::function<void(const QString &puerto, const QByteArray &bytes)> envio) { m_envio = std::move(envio); }
    // Writes bytes to the device named by the port, whatever the output mode.
    void EnviarDispositivo(const QString &puerto, const QByteArray &bytes);

    // The bytes of a printout for the ticket printer with the code page of its text selected by
    // `seleccion` (TPlantillaTPV::SeleccionPagina), first and after every printer reset.
    static QByteArray ConPaginaCodigos(const QByteArray &bytes, const QByteArray &seleccion);
    // The folder a port names when it is one (readable copies), else empty.
    QString CarpetaLegible(const QString &puerto) const;

    TPlantillaTPV &Motor() { return *m_motor; }
    TDM &dm() const { return m_dm; }
    const TLocalConfig &config() const { return m_config; }
    QString DirIni() const { return m_dirIni; }

private:
    // PrintPuerto as the settings say; during EnviarImpresora the value it read at its start (each
    // settings read parses the workstation's file again).
    bool porPuerto() const;
    // The QR after a ticket; `qr` gives its commands when the printout has read them already.
    void imprimirQR(int ticket, const std::function<QByteArray()> &qr);
    void imprimirQR(const QString &puerto, int ticket, const std::function<QByteArray()> &qr);
    // The stored report "QRTBAI" for the ticket on the ticket printer; false (warned) when the
    // database has none or it fails.
    bool ImprimirInformeQR(int ticket);

    TDM &m_dm;
    const TLocalConfig &m_config;
    QString m_dirIni;
    QString m_dirDatos;
    std::unique_ptr<TPlantillaTPV> m_motor;
    QString m_nombre;
    QByteArray m_plantilla;
    int m_ticketQR = 0;
    std::function<void(const QString &, const QByteArray &)> m_envio;
    // The output settings of the printout under way: read once for all of its sends.
    std::optional<bool> m_porPuerto;
    // The last readable copy written, which the ticket's QR joins.
    QString m_ultimaCopia;
    bool m_anexar = false;
};
