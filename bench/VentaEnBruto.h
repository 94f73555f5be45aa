#pragma once

// The floor of the counter sale: the statements the sale logic (pos/TVentaTicket) sends for one
// ticket of a series subject to TicketBAI, no more and no fewer, in its order, through the raw
// client API (bench/ClienteCrudo.h), the record built and signed by the bare library
// (bench/RegistroEnBruto.h). Prepared once; each runs in the till's one transaction, which a
// charge commits and the next ticket's reads follow.
//  empieza()   the desk's open closing; the ticket and line tables scoped to no ticket (the
//              tickets already done leave them); the new ticket's code (PC_TICKETSIGUIENTE).
//  escanea()   on the first scan, the ticket's row inserted and read back and its lines read;
//              then per scan: the bar code with its article, the line's code
//              (PC_DETALLETICKETSIGUIENTE), the line inserted and read back, the ticket's totals.
//  cobra()     the lines counted, the payment method's kind, the series' TicketBAI mark; the
//              charge's savepoint; the amount handed over written (a post of the ticket's row: read
//              back and its rows touched asked); the till's own step (its savepoint, the moment of
//              sale posted the same way, the last sale's file mark cleared, the record's reads, the
//              savepoint released); the shared step (its savepoint; one block that takes the
//              series' number in the server, locks the closing and gives it back, stores the
//              number that moves the stock and locks and gives back the chain head; the record
//              signed and stored with the head and its file's mark); the commit, which ends the
//              step's savepoint.
//  tras()      the next transaction: the ticket's row and lines read back, the stored record read
//              as bytes and its file written, synced and renamed.
// A conflict with another till is answered as the program answers it: the shared step goes back
// to its savepoint and runs again (the series' own wait is retried inside the server).
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "pos/TTicketBAI.h"
#include "pos/TNumeracionTicket.h"
#include "pos/TVentaTicket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace bench {

class VentaEnBruto
{
public:
    // On `c`, selling on desk `caja` in series `serie`; records go to `carpeta`.
    VentaEnBruto(Connection &c, const QString &carpeta, int caja, const char *serie = "A")
        : m_c(c), m_caja(caja), m_serie(serie), m_tx(std::in_place, c), m_cierre(*m_tx, kCierre),
          m_tickets(*m_tx, kTickets.c_str()), m_lineasTicket(*m_tx, kLineas), m_codigo(*m_tx, "EXECUTE PROCEDURE PC_TICKETSIGUIENTE"),
          m_cabecera(*m_tx, kCabecera.c_str()), m_busca(*m_tx, kBusca), m_codigoLinea(*m_tx, "EXECUTE PROCEDURE PC_DETALLETICKETSIGUIENTE"),
          m_linea(*m_tx, kLinea), m_totales(*m_tx, "SELECT SUBTOTAL, SUMACANTIDAD FROM TTICKET WHERE CODIGO = ?"),
          m_sugerir(*m_tx, "SELECT SUGERIRENTREGADO FROM TFORMAPAGO WHERE CODIGO = ?"),
          m_cuenta(*m_tx, "SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"),
          m_tipoForma(*m_tx, "SELECT C_TIPOFORMAPAGOTICKET FROM TFORMAPAGO WHERE CODIGO = ?"),
          m_sujeta(*m_tx, "SELECT SUJETATBAI FROM TSERIE WHERE CODIGO = ?"), m_entregado(*m_tx, kEntregado.c_str()),
          m_momento(*m_tx, kMomento.c_str()), m_serieNumero(*m_tx, kSerie), m_releeTicket(*m_tx, kReleeTicket.c_str()),
          m_registro(*m_tx, RegistroEnBruto::Documento::Ticket, carpeta)
    {
    }

    // Called at the charge's steps, named as the sale logic names them (TVentaTicket::AlPaso).
    std::function<void(const char *paso)> alPaso;

    // The ticket in hand (0 before the first).
    long long ticket() const { return m_ticket; }

    // A new ticket on the desk.
    void empieza()
    {
        abierta();
        m_cierre.entero(0, m_caja);
        m_cierre.abre();
        if (!m_cierre.siguiente())
            throw std::runtime_error("la caja no tiene cierre abierto");
        m_cierreAbierto = m_cierre.entero(0);
        m_cierre.cierra();
        m_tickets.nulo(0);
        m_tickets.leeTodo();
        m_lineasTicket.nulo(0);
        m_lineasTicket.leeTodo();
        m_codigo.ejecuta();
        m_ticket = m_codigo.entero(0);
        m_alta = QDateTime::currentDateTime();
        m_lineas = 0;
    }

    void escanea(std::string_view ean)
    {
        if (m_lineas++ == 0) {
            m_cabecera.entero(0, m_ticket);
            m_cabecera.entero(1, m_cierreAbierto);
            m_cabecera.entero(2, 0);
            m_cabecera.texto(3, m_serie);
            m_cabecera.entero(4, 1);
            m_cabecera.entero(5, 1);
            m_cabecera.momento(6, m_alta);
            m_cabecera.real(7, 0);
            m_cabecera.entero(8, 0);
            m_cabecera.real(9, 0);
            m_cabecera.entero(10, 0);
            m_cabecera.ejecuta();
            m_cabecera.leeFila();
            m_lineasTicket.entero(0, m_ticket);
            m_lineasTicket.leeTodo();
        }
        m_busca.texto(0, ean);
        m_busca.abre();
        if (!m_busca.siguiente())
            throw std::runtime_error("codigo de barras desconocido");
        m_busca.leeFila();
        m_busca.cierra();
        m_codigoLinea.ejecuta();
        m_linea.comoColumna(0, m_codigoLinea, 0);
        m_linea.entero(1, m_ticket);
        m_linea.comoColumna(2, m_busca, 0);
        m_linea.entero(3, 1);
        m_linea.comoColumna(4, m_busca, 3);
        m_linea.comoColumna(5, m_busca, 15);
        m_linea.comoColumna(6, m_busca, 1);
        m_linea.entero(7, 1);
        m_linea.ejecuta();
        m_linea.leeFila();
        m_totales.entero(0, m_ticket);
        m_totales.abre();
        m_totales.siguiente();
        m_totales.leeFila();
        m_totales.cierra();
    }

    // What the charge dialog reads before it shows (not part of the charge).
    void datosParaCobro()
    {
        unoDe(m_sugerir, 1);
    }

    // The charge, `entregado` handed over, committed. `limiteMs`: the charge's time bound, within
    // which a conflict with another till is retried. Returns the retries of the shared step.
    int cobra(double entregado, int limiteMs = 15000)
    {
        QElapsedTimer reloj;
        reloj.start();
        unoDe(m_cuenta, m_ticket);
        unoDe(m_tipoForma, 1);
        unoDe(m_sujeta, m_serie);
        m_tx->ejecuta("SAVEPOINT QV_COBRO");
        m_entregado.real(0, entregado);
        m_entregado.entero(1, m_ticket);
        m_entregado.real(2, 0);
        m_entregado.ejecuta();
        m_entregado.leeFila();
        m_entregado.filasTocadas();
        // The till's own step.
        paso("numerar");
        m_tx->ejecuta("SAVEPOINT QV_REINTENTO_1");
        const QDateTime ahora = QDateTime::currentDateTime();
        m_momento.momento(0, ahora);
        m_momento.entero(1, m_ticket);
        m_momento.momento(2, m_alta);
        m_momento.ejecuta();
        m_momento.leeFila();
        m_momento.filasTocadas();
        m_registro.borraMarca(*m_tx);
        m_registro.lee(int(m_ticket));
        m_tx->ejecuta("RELEASE SAVEPOINT QV_REINTENTO_1");
        // The shared step: the rows every till needs, until the commit.
        int reintentos = 0;
        paso("emitir");
        for (;;) {
            if (reintentos > 0)
                paso("reintentar");
            m_tx->ejecuta("SAVEPOINT QV_REINTENTO_1");
            try {
                m_serieNumero.texto(0, m_serie);
                m_serieNumero.entero(1, std::max<qint64>(1, limiteMs - reloj.elapsed()));
                m_serieNumero.entero(2, 0);
                m_serieNumero.entero(3, m_cierreAbierto);
                m_serieNumero.entero(4, m_ticket);
                m_serieNumero.entero(5, 0);
                m_serieNumero.entero(6, m_registro.empresa());
                m_serieNumero.abre();
                m_serieNumero.siguiente();
                if (m_serieNumero.esNulo(1))
                    throw std::logic_error("cierre cerrado");
                const long long numero = m_serieNumero.entero(0);
                paso("serie");
                paso("stock");
                m_registro.emite(TTicketBAI::SerieTicket(ahora.date(), QString::fromLatin1(m_serie)), int(numero), ahora,
                                 m_serieNumero, 2);
                m_serieNumero.cierra();
                paso("firmado");
                break;
            } catch (const std::runtime_error &e) {
                const std::string_view texto(e.what());
                const bool conflicto = texto.find("conflict") != texto.npos || texto.find("deadlock") != texto.npos
                                       || texto.find("lock time-out") != texto.npos;
                if (!conflicto || reloj.elapsed() >= limiteMs)
                    throw;
                m_serieNumero.cierra();
                m_tx->ejecuta("ROLLBACK TO SAVEPOINT QV_REINTENTO_1");
                m_tx->ejecuta("RELEASE SAVEPOINT QV_REINTENTO_1");
                ++reintentos;
            }
        }
        paso("confirmar");
        m_tx->commit();
        m_tx.reset();
        paso("confirmado");
        return reintentos;
    }

    // After the commit: the ticket and its lines read back in the next transaction, the record's file.
    void tras()
    {
        abierta();
        m_releeTicket.entero(0, m_ticket);
        m_releeTicket.leeTodo();
        m_lineasTicket.entero(0, m_ticket);
        m_lineasTicket.leeTodo();
        m_registro.escribeFichero(*m_tx);
    }

    // A sale undone (a failed charge): the transaction rolled back, a new one for the next ticket.
    void deshaz()
    {
        if (m_tx) {
            m_tx->rollback();
            m_tx.reset();
        }
    }

    long long suma() const
    {
        return m_tickets.suma() + m_lineasTicket.suma() + m_busca.suma() + m_linea.suma() + m_totales.suma() + m_registro.suma();
    }

private:
    static constexpr const char *kCierre = "Select CODIGO from tcierre where c_caja = ? and abierto = 1";
    static constexpr const char *kColumnasTicket =
        "CODIGO, C_CIERRE, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_AGENTE, FECHAHORA, SUBTOTAL, SELECCION, "
        "PENDIENTE, ENTREGADO, RAZONPENDIENTE, C_PROMOCIONPUNTOS, PUNTOS, CONTABILIZADO, PAGOPARCIAL, FORMAPAGOPARCIAL, "
        "RECTIFICATIVA, NUMEROFACTURARECTIFICADA, SERIEFACTURARECTIFICADA, CAUSANOSUJETA, CODIGORECTIFICATIVA, "
        "TIPORECTIFICATIVA, SUSTITUCIONSIMPLIFICADA, IDTBAI, SIGNATURETBAI, FECHATBAI, XMLTBAI, QRTBAI, STORE_PL, STORE_PH, "
        "ANTERIORSERIETBAI, ANTERIORNUMEROTBAI, ANTERIORFECHATBAI, ANTERIORSIGNATURETBAI, CAUSARECTIFICATIVA, RESPUESTATBAI, "
        "CODIGORESPUESTATBAI, ENCODEBASE64, CPOSTAL, DIFERENCIA, C_FORMAPAGOPARCIAL, SUMACANTIDAD, IDRESPUESTATBAI, "
        "FECHAFACTURARECTIFICADA";
    static inline const std::string kTickets = std::string("SELECT ") + kColumnasTicket + " FROM TTICKET WHERE CODIGO = ?";
    static constexpr const char *kLineas =
        "SELECT CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, DESCRIPCION, CANTIDAD, PRECIO, DESCUENTO, SUBTOTAL, C_COLOR, TA, TB, "
        "TC, TD, TE, TF, TG, TH, TI, TJ, TK, C_LINEAORIGEN FROM TDETALLETICKET WHERE C_TICKET = ? ORDER BY C_TICKET, CODIGO";
    static inline const std::string kCabecera =
        std::string("INSERT INTO TTICKET (CODIGO, C_CIERRE, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO, FECHAHORA, ENTREGADO, "
                    "CONTABILIZADO, PAGOPARCIAL, RECTIFICATIVA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ")
        + kColumnasTicket;
    static constexpr const char *kBusca =
        "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.TARIFA1, B.TARIFA2, B.TARIFA3, B.TARIFA4, B.TARIFA5, "
        "B.TARIFA6, B.TARIFA7, B.TARIFA8, B.TARIFA9, B.TARIFA10, B.PRECIOCOMPRA, B.PVP, B.FECHAINIREBAJAS, B.FECHAFINREBAJAS, "
        "B.DESCUENTOREBAJAS, B.C_IVA, A.ANULADO, B.C_PROVEEDOR1, B.C_ACABADO, B.PEDIRPRECIO, B.PEDIRCANTIDAD "
        "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?";
    static constexpr const char *kLinea =
        "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, DESCRIPCION, PRECIO, C_COLOR, TB) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?) RETURNING CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, DESCRIPCION, CANTIDAD, PRECIO, DESCUENTO, "
        "SUBTOTAL, C_COLOR, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK, C_LINEAORIGEN";
    static inline const std::string kEntregado =
        std::string("UPDATE TTICKET SET ENTREGADO = ? WHERE CODIGO = ? AND ENTREGADO IS NOT DISTINCT FROM ? RETURNING ")
        + kColumnasTicket;
    static inline const std::string kMomento =
        std::string("UPDATE TTICKET SET FECHAHORA = ? WHERE CODIGO = ? AND FECHAHORA IS NOT DISTINCT FROM ? RETURNING ")
        + kColumnasTicket;
    // The program's own statement: the floor sends exactly what the charge sends.
    static constexpr const char *const &kSerie = TNumeracionTicket::kSentencia;
    static inline const std::string kReleeTicket =
        "SELECT CODIGO, C_CIERRE, NUMEROTICKET, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_AGENTE, FECHAHORA, SUBTOTAL, SELECCION, "
        "PENDIENTE, ENTREGADO, RAZONPENDIENTE, C_PROMOCIONPUNTOS, PUNTOS, CONTABILIZADO, PAGOPARCIAL, FORMAPAGOPARCIAL, "
        "RECTIFICATIVA, NUMEROFACTURARECTIFICADA, SERIEFACTURARECTIFICADA, CAUSANOSUJETA, CODIGORECTIFICATIVA, "
        "TIPORECTIFICATIVA, SUSTITUCIONSIMPLIFICADA, IDTBAI, SIGNATURETBAI, FECHATBAI, QRTBAI, STORE_PL, STORE_PH, "
        "ANTERIORSERIETBAI, ANTERIORNUMEROTBAI, ANTERIORFECHATBAI, ANTERIORSIGNATURETBAI, CAUSARECTIFICATIVA, "
        "CODIGORESPUESTATBAI, CPOSTAL, DIFERENCIA, C_FORMAPAGOPARCIAL, SUMACANTIDAD, IDRESPUESTATBAI, FECHAFACTURARECTIFICADA "
        "FROM TTICKET WHERE CODIGO = ?";

    void paso(const char *nombre)
    {
        if (alPaso)
            alPaso(nombre);
    }

    // The till's transaction, started again after a commit; every statement follows it.
    void abierta()
    {
        if (m_tx)
            return;
        m_tx.emplace(m_c);
        for (crudo::Sentencia *s : {&m_cierre, &m_tickets, &m_lineasTicket, &m_codigo, &m_cabecera, &m_busca, &m_codigoLinea,
                                    &m_linea, &m_totales, &m_sugerir, &m_cuenta, &m_tipoForma, &m_sujeta, &m_entregado,
                                    &m_momento, &m_serieNumero, &m_releeTicket})
            s->en(*m_tx);
        m_registro.en(*m_tx);
    }

    // A one-value read by key, its cursor closed at once.
    static void unoDe(crudo::Sentencia &s, long long clave)
    {
        s.entero(0, clave);
        s.abre();
        s.siguiente();
        s.cierra();
    }
    static void unoDe(crudo::Sentencia &s, const char *clave)
    {
        s.texto(0, clave);
        s.abre();
        s.siguiente();
        s.cierra();
    }

    Connection &m_c;
    int m_caja;
    const char *m_serie;
    // Declared first: the statements are released before their last transaction ends.
    std::optional<crudo::Transaccion> m_tx;
    crudo::Sentencia m_cierre, m_tickets, m_lineasTicket, m_codigo, m_cabecera, m_busca, m_codigoLinea, m_linea, m_totales,
        m_sugerir, m_cuenta, m_tipoForma, m_sujeta, m_entregado, m_momento, m_serieNumero, m_releeTicket;
    RegistroEnBruto m_registro;
    long long m_ticket = 0, m_cierreAbierto = 0;
    QDateTime m_alta;
    int m_lineas = 0;
};

} // namespace bench
