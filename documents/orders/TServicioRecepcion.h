#pragma once

// The logic of the goods receipt against a purchase order, without a screen: over what it shares
// with the delivery of sales orders (whole-line and whole-order fills, the conversion), the scanner
// file (bar code; quantity; price; discount) with its log. The window collects input and calls
// these; statements run in the connection's default transaction (the order form's).

#include "documents/orders/TServicioMaterialPedido.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AtomicWriter;
class Connection;
class Statement;

class TServicioRecepcion : public TServicioMaterialPedido
{
public:
    struct LineaFichero {
        QString codigo;
        double cantidad = 0, precio = 0, descuento = 0;
    };
    // The log ("logimp.txt", one line per processed code) as it is made: each line once, in order.
    using Registro = std::function<void(const QString &linea)>;
    // Lines of the log a Resultado keeps: a file of hundreds of thousands of reads has its whole log
    // written as it goes (a Registro), never held.
    static constexpr int MaxLogEnMemoria = 1000;
    struct Resultado {
        QStringList log;   // the log's first MaxLogEnMemoria lines
        int lineasLog = 0;   // lines of the whole log
        int confirmados = 0, rechazados = 0;
    };
    // "logimp.txt" in a folder, written line by line as an import makes it and put in place, over
    // the old one, by Cierra; until then (and when anything failed) the old log stays as it was.
    class LogEnFichero
    {
    public:
        explicit LogEnFichero(const QString &carpeta);
        ~LogEnFichero();
        Registro registro();
        // False with the error text when the log could not be written whole.
        bool Cierra(QString *error);
        QString ruta() const { return m_ruta; }

    private:
        QString m_ruta;
        std::unique_ptr<AtomicWriter> m_escritor;
    };
    // Asked for an annulled bar code; false rejects it.
    using PreguntaAnulado = std::function<bool(const QString &codigo)>;
    // Line being read, lines in the file, and the code of that line (empty until it is read).
    using Progreso = std::function<void(int leidas, int total, const QString &codigo)>;
    // Longest line the file may hold (bytes); a longer one refuses the file, naming the limit.
    static constexpr int MaxLinea = 4096;

    // What became of one bar code.
    struct Confirmacion {
        bool confirmado = false;
        // Confirmed: the log line ("OK - CB:... Confirmado.", or a warning when more than ordered
        // is now confirmed). Refused: why, for the line after "Error: " + code.
        QString texto;
    };

    explicit TServicioRecepcion(Connection &db);
    ~TServicioRecepcion();

    // One text line of the file; a trailing ";" is dropped, the code is cut to 120 characters,
    // trimmed and upper-cased, numbers take "." or "," and empty means 0. False (with a Spanish
    // text) when a number is not one.
    static bool LeerLinea(const QString &texto, LineaFichero &linea, QString *error);
    // The file's text: UTF-8 with BOM, otherwise Windows-1252.
    static QString Decodificar(const QByteArray &bytes);

    // Why a read line cannot be taken (empty when it can): a code longer than the bar-code column
    // (`largoCodigo`, 0: no limit), a quantity that is not a finite number from 0 up, or, when
    // prices are confirmed, such a price or a discount outside 0-100.
    static QString CompruebaLinea(const LineaFichero &linea, bool confirmarPrecios, int largoCodigo);
    // Adds the file's quantities to the matching lines of the order, size by size; with
    // `confirmarPrecios` the line also takes the file's price and discount. Only a regular file is
    // read. Every line is read and checked first: a bad one refuses the file naming its line, with
    // nothing applied; then the file is applied whole or not at all (a savepoint of the caller's
    // transaction). A missing or unreadable file raises a Spanish error; a rejected code (unknown,
    // annulled, not in the order) is logged "Error: " + code and the reading goes on. Each log line
    // goes to `registro` as it is made; the result keeps the first ones.
    Resultado ImportarFichero(const QString &ruta, int pedido, bool confirmarPrecios, bool avisoAnulado,
                              const PreguntaAnulado &pregunta, const Progreso &progreso = {}, const Registro &registro = {});
    // One code of the file: the size of the bar code, in the first line of the order with its
    // article and colour, gets `linea.cantidad` more to receive (or confirmed); with
    // `confirmarPrecios` the line also takes the price and discount. Refused, with the reason,
    // when the code is unknown, annulled and not accepted, of no valid size, or not in the order.
    // `numero` is the file line (0: none) the texts name. Statements are prepared once per service.
    Confirmacion ConfirmarCodigoBarras(const LineaFichero &linea, int pedido, bool confirmarPrecios, bool avisoAnulado,
                                       const PreguntaAnulado &pregunta, int numero = 0);
    // Writes the log as "logimp.txt" in `carpeta` (replacing it whole); false with the error text.
    static bool GuardarLog(const QString &carpeta, const QStringList &log, QString *error);

    // Runs the receipt: a new purchase note with what is to receive now (none: a note without
    // lines, which finishes an order already received in full); returns its number. Raises a
    // Spanish error for a supplier note number over 12 characters or no series.
    int Aceptar(int pedido, const QString &serie, const QDate &fecha, const QString &suAlbaran);

private:
    Statement &sentencia(std::vector<std::unique_ptr<Statement>> &lista, int talla, const QString &sql);
    Statement &sentenciaCodigo();
    std::unique_ptr<Statement> m_codigo;
    std::vector<std::unique_ptr<Statement>> m_linea, m_suma, m_sumaPrecio;   // per size
};
