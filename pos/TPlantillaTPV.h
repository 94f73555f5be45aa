#pragma once

// The ticket-printer template engine: a template (the shop's file, CP1252 bytes, line ends kept)
// is copied byte for byte except for its tags "<#NAME ...>", each replaced by its expansion
// against the rows the main data module stands on. Data values go out in CP1252 ("?" for a
// character the code page lacks); printer codes go out as the bytes they name.
//
//   TPlantillaTPV p(dm, config, dirIni);
//   QByteArray bytes = p.Expandir(p.Cargar("iTicket.txt"));
//
// Tag order: LINK/IMAGE/TABLE/IMAGEMAP/OBJECT/EMBED -> "nose"; DATE, DATETIME, TIME; T... (up
// to TZ) a data-module table or "table + field"; I... (up to IZ) codes of ECP.ini; BR; C<n>;
// print modes (U, U1, B, B1, N, N1, K, K1, BK, BK1); then the document blocks (CustomTag); any
// other prints "<??#tag>".

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>

class DataSet;
class Field;
class IniFile;
class TCajaActual;
class TDM;
class TLocalConfig;
class Transaction;

// A template that cannot be read or is malformed.
class EPlantillaTPV : public std::runtime_error
{
public:
    explicit EPlantillaTPV(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class TPlantillaTPV
{
public:
    TPlantillaTPV(TDM &dm, const TLocalConfig &config, const QString &dirIni, TCajaActual *caja = nullptr);
    ~TPlantillaTPV();

    // True while building a preview: control codes and print modes expand to nothing.
    bool InPreview = false;

    // The bytes of dirIni + name.
    QByteArray Cargar(const QString &nombre) const;
    QByteArray Expandir(const QByteArray &plantilla);

    // The document blocks: true and `texto` set for a known tag (upper-cased name).
    bool CustomTag(const QString &tag, QByteArray &texto);

    // The TicketBAI QR of a ticket as printer commands (GS ( k: model, size, error level, store,
    // print), empty when its series is not subject or it has no QR text yet.
    QByteArray ComandoQR(int ticket);

    // Ends the read-only transaction of this engine's reads (one per printout, not per read: each
    // transaction costs the engine a header write).
    void TerminarLectura();
    // The caller's open transaction (a sale not yet committed is read as it stands), else one
    // read-only transaction for all the reads of this engine.
    Transaction &Lectura() { return lectura(); }

    // Text cut to `ancho` characters and padded with blanks to exactly `ancho`.
    static QString AjustarColumna(const QString &texto, int ancho, bool izquierda);
    // A number right-aligned in `ancho`: padded, never cut (a wider amount widens the row).
    static QString ColumnaNumero(const QString &texto, int ancho);

    // The ticket printer's port as the settings stand for this printout (read with the layout).
    QString PuertoImpresora() { return disposicion().puertoImpresora; }

    // The printer command that selects the code page the printout's text is in (CP1252): the key
    // IPAGINACODIGOS of ECP.ini where the shop's printer needs its own ("27;116;16" is ESC t 16;
    // a value without codes selects nothing), ESC t 16 (WPC1252 on ESC/POS printers) otherwise.
    QByteArray SeleccionPagina();

    // Characters that had no CP1252 byte in the last expansions (each printed as "?").
    int SustituidosCp1252() const { return m_sustituidos; }

private:
    QByteArray etiqueta(const QString &escrito);
    std::optional<QByteArray> etiquetaT(const QString &nombre, const QString &escrito);
    QByteArray codigosECP(const QString &nombre);
    IniFile *ficheroECP();
    QByteArray texto(const QString &s);
    // A stretch of the template between tags, its texts translated when the workstation is in Basque.
    QByteArray literal(const QByteArray &bytes);
    static QString tr(const QString &espanol);
    void posicionaCliente();
    struct LineaTicket;
    QString lineaDetalleTicket(const LineaTicket &l, bool conPrecio);
    // The size row(s) of a line.
    QString filaTallas(const LineaTicket &l, int ancho);
    // What a return ticket says of itself and of the ticket it corrects (empty for a sale).
    QString rectificativo();
    // Whether the current closing's cash has been counted.
    bool arqueado();
    QString desgloseIva();
    QString ventasFamilia();
    QString formaPago();
    const QList<LineaTicket> &lineasTicket();
    TCajaActual &caja();
    Transaction &lectura();

    TDM &m_dm;
    const TLocalConfig &m_config;
    QString m_dirIni;
    TCajaActual *m_caja;
    std::unique_ptr<TCajaActual> m_cajaPropia;
    // The tables a T tag can name (upper-cased names, longest first), listed at the first T tag.
    const QList<QPair<QString, DataSet *>> &tablas();
    QList<QPair<QString, DataSet *>> m_tablas;
    bool m_tablasListas = false;
    std::unique_ptr<IniFile> m_ecp;
    bool m_ecpLeido = false;
    int m_sustituidos = 0;
    // The layout settings and the printer's port, read once per expansion (each settings read
    // opens the ini file).
    struct Disposicion {
        int ticket, descripcion, cantidad, precio, subtotal;
        QString mascara;
        bool conceptoDescripcion;
        QString puertoImpresora;
    };
    const Disposicion &disposicion();
    std::optional<Disposicion> m_disposicion;
    std::unique_ptr<Transaction> m_lectura;
    // A stored line of the ticket as the blocks print it: its colour name and the caption of its
    // size already resolved.
    struct LineaTicket {
        QString descripcion, articulo, color;
        QList<QPair<QString, double>> tallas;   // caption, quantity: the sizes with one
        double cantidad, precio, subtotal, descuento;
    };
    // The ticket's lines, read once per expansion (both blocks share them).
    bool m_ticketLeido = false;
    QVariant m_ticketCodigo;
    QList<LineaTicket> m_lineas;
};
