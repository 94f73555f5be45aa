#pragma once

// The floor of the TicketBAI benchmarks: the statements the program sends for each record, through
// the raw client API (bench/ClienteCrudo.h), with nothing of the program's record service in
// between, and the record built and signed by the bare library. In the program's order:
//  - lee(): the document's row with its series (a ticket) or, for an invoice, its breakdown and
//    totals brought to its lines (PRECALCULARFACTURA, rows touched asked), its row with the customer
//    as issued, lines (read from its notes) and stored VAT groups, and the company's row, then a ticket's lines with their VAT
//    rate, sorted on "D.CODIGO + 0" (the bare key would walk the key index of every line of the
//    shop);
//  - emite(): the chain head read with its lock, an invoice's row checked for a record stored
//    meanwhile, the record document built from those values (number, date, amounts, the record it
//    chains to) and signed, its identifier and QR text derived, then one block that stores the row,
//    moves the head and marks the record's file as not yet written;
//  - after the commit, escribeFichero(): the stored record read back as bytes in the transaction
//    given (the file copies the row, never what is in memory), written to a temporary name in the
//    folder's ".tmp", synced and renamed, the folder synced; borraMarca() then clears the file's
//    mark in the transaction given (a till's next sale; a transaction of its own for an invoice).
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "platform/db/DatabaseCharset.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TTicketBAI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

class RegistroEnBruto
{
public:
    enum class Documento { Ticket, Factura };

    // Statements prepared once in `tx`; `carpeta` receives the record files.
    RegistroEnBruto(crudo::Transaccion &tx, Documento doc, const QString &carpeta)
        : m_conexion(tx.conexion()), m_doc(doc), m_carpeta(carpeta),
          m_documento(tx, doc == Documento::Ticket
                              ? "SELECT T.IDTBAI, T.CODIGO, T.NUMEROTICKET, T.C_SERIE, T.FECHAHORA, T.SUBTOTAL, S.SUJETATBAI, "
                                "T.RECTIFICATIVA, T.CODIGORECTIFICATIVA, T.TIPORECTIFICATIVA, T.NUMEROFACTURARECTIFICADA, "
                                "T.SERIEFACTURARECTIFICADA, T.FECHAFACTURARECTIFICADA, T.CAUSANOSUJETA FROM TTICKET T "
                                "LEFT JOIN TSERIE S ON S.CODIGO = T.C_SERIE WHERE T.CODIGO = ?"
                              : "SELECT F.IDTBAI, F.CODIGO, F.NUMEROFACTURA, F.C_SERIE, F.FECHAFACTURA, F.TOTALFACTURA, "
                                "F.TOTALRETENCION, COALESCE(F.DESTRAZONSOCIAL, C.RAZONSOCIAL), COALESCE(F.DESTNIF, C.NIF), "
                                "COALESCE(F.DESTCPOSTAL, C.CPOSTAL), COALESCE(F.DESTDOMICILIO, C.DOMICILIO), "
                                "S.SUJETATBAI, F.CAUSANOSUJETA, "
                                "F.RECTIFICATIVA, F.CODIGORECTIFICATIVA, F.TIPORECTIFICATIVA, F.NUMEROFACTURARECTIFICADA, "
                                "F.SERIEFACTURARECTIFICADA, F.FECHAFACTURARECTIFICADA, F.REGIMENIVA, F.EXENTOIMPUESTOS, "
                                "F.EXENTORECARGO, F.OBSERVACIONES FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE "
                                "LEFT JOIN TSERIE S ON S.CODIGO = F.C_SERIE WHERE F.CODIGO = ?"),
          m_empresa(tx, "SELECT CODIGO, RAZONSOCIAL, NIF, EXPEDIDORREGIMENSIMPLIFICADO, DESCRIPCIONFACTURATBAI, "
                        "DESCRIPCIONTICKETTBAI, RUTATBAI, HACIENDATBAI, ENTORNOPRUEBASTBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"),
          m_lineas(tx, doc == Documento::Ticket
                           ? "SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, I.IVA, A.CAUSAEXENCION, "
                             "D.C_ARTICULO FROM TDETALLETICKET D LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                             "LEFT JOIN TIVA I ON I.CODIGO = A.C_IVA WHERE D.C_TICKET = ? ORDER BY D.CODIGO + 0"
                           : "SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, D.IVA, D.RECARGO, "
                             "A.CAUSAEXENCION, D.C_ARTICULO FROM TALBARAN AL JOIN TDETALLEALBARAN D ON D.C_ALBARAN = AL.CODIGO + 0 "
                             "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO WHERE AL.C_FACTURA = ? ORDER BY AL.CODIGO, D.CODIGO"),
          m_cabeza(tx, "SELECT ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI, ULTIMASIGNATURETBAI FROM TEMPRESA_EJERCICIO "
                       "WHERE CODIGO = ? WITH LOCK"),
          m_guarda(tx, bloqueGuarda(doc == Documento::Ticket ? "TTICKET" : "TFACTURA").c_str()),
          m_leeXml(tx, doc == Documento::Ticket ? "SELECT CAST(XMLTBAI AS BLOB SUB_TYPE 0) FROM TTICKET WHERE CODIGO = ?"
                                                : "SELECT CAST(XMLTBAI AS BLOB SUB_TYPE 0) FROM TFACTURA WHERE CODIGO = ?"),
          m_borraMarca(tx, "DELETE FROM TTBAIFICHEROPENDIENTE WHERE TIPO = ? AND CODIGO = ?"),
          m_cred(Pkcs12Credential::cached(certificadoPrueba(), QStringLiteral("prueba")))
    {
        if (doc == Documento::Factura) {
            m_grupos.emplace(tx, "SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO FROM TFACTURAIVA "
                                 "WHERE C_FACTURA = ? AND IVA <> 0 ORDER BY IVA, RECARGO");
            m_emitida.emplace(tx, "SELECT IDTBAI FROM TFACTURA WHERE CODIGO = ?");
            m_recalcula.emplace(tx, "EXECUTE PROCEDURE PRECALCULARFACTURA ?");
        }
    }

    // The statements run in `tx` from now on.
    void en(crudo::Transaccion &tx)
    {
        for (crudo::Sentencia *s : {&m_documento, &m_empresa, &m_lineas, &m_cabeza, &m_guarda, &m_leeXml, &m_borraMarca})
            s->en(tx);
        if (m_grupos)
            m_grupos->en(tx);
        if (m_emitida)
            m_emitida->en(tx);
        if (m_recalcula)
            m_recalcula->en(tx);
    }

    // The program's reads for the record of document `codigo`: its row, lines and company.
    void lee(int codigo)
    {
        const bool ticket = m_doc == Documento::Ticket;
        m_codigo = codigo;
        m_t = TTicketBAI();
        identificaSoftware(m_t);
        TTipoFactura &f = m_t.facturaActual;
        f.esTicket = ticket;
        f.IDFactura = codigo;
        f.FacturaSimplificada = ticket ? QStringLiteral("S") : QStringLiteral("N");
        f.DescripcionFactura = ticket ? QStringLiteral("TICKET DE CAJA") : QStringLiteral("FACTURA");
        f.RegimenIVA = QStringLiteral("01");
        f.SujetaIVA = true;
        if (!ticket) {
            m_recalcula->entero(0, codigo);
            m_recalcula->ejecuta();
            m_recalcula->filasTocadas();
        }
        unaFila(m_documento, codigo);
        if (!ticket) {
            f.DestinatarioNIF = texto(m_documento, 8).trimmed();
            f.DestinatarioRazonSocial = texto(m_documento, 7).trimmed();
            lineas(codigo);
            m_grupos->entero(0, codigo);
            m_grupos->abre();
            while (m_grupos->siguiente())
                m_t.grupos.append({QString(), m_grupos->real(0), m_grupos->real(2), m_grupos->real(3), false, 0, 0});
        }
        unaFila(m_empresa);
        f.EmisorNIF = texto(m_empresa, 2).trimmed();
        f.EmisorRazonSocial = texto(m_empresa, 1).trimmed();
        m_empresaCodigo = int(m_empresa.entero(0));
        if (ticket)
            lineas(codigo);
    }

    // The record of the document read, number `numero` of `serie`, issued at `momento`: the head
    // locked, built, signed and stored with the head moved and its file marked, in the transaction
    // of en() (not committed).
    void emite(const QString &serie, int numero, const QDateTime &momento)
    {
        TTipoFactura &f = m_t.facturaActual;
        f.serie = serie;
        f.numerofactura = numero;
        f.FechaExpedicion = momento.date();
        f.HoraExpedicion = momento.time().toString(QStringLiteral("HH:mm:ss"));

        m_cabeza.entero(0, m_empresaCodigo);
        m_cabeza.abre();
        if (!m_cabeza.siguiente())
            throw std::runtime_error("sin empresa");
        cabeza(m_cabeza, 0);
        m_cabeza.cierra();
        firma(serie, numero, momento);
    }

    // The company whose row holds the chain head.
    int empresa() const { return m_empresaCodigo; }

    // emite() with the chain head already read and locked by the caller: the four columns of
    // `leida` from `primera` on, as the program takes it with the number.
    void emite(const QString &serie, int numero, const QDateTime &momento, const crudo::Sentencia &leida, unsigned primera)
    {
        TTipoFactura &f = m_t.facturaActual;
        f.serie = serie;
        f.numerofactura = numero;
        f.FechaExpedicion = momento.date();
        f.HoraExpedicion = momento.time().toString(QStringLiteral("HH:mm:ss"));
        cabeza(leida, primera);
        firma(serie, numero, momento);
    }

private:
    // The previous record as the head names it.
    void cabeza(const crudo::Sentencia &s, unsigned primera)
    {
        m_t.hayAnterior = !s.esNulo(primera + 1);
        if (m_t.hayAnterior) {
            TTipoFactura &a = m_t.facturaAnterior;
            a.serie = texto(s, primera);
            a.numerofactura = int(s.entero(primera + 1));
            a.FechaExpedicion = QDate::fromJulianDay(qint64(s.dia(primera + 2)) + 2400001);
            a.FirmaTBAI = texto(s, primera + 3);
        }
    }

    // The record signed and stored with the head and its file's mark.
    void firma(const QString &serie, int numero, const QDateTime &momento)
    {
        Q_UNUSED(serie);
        const bool ticket = m_doc == Documento::Ticket;
        TTipoFactura &f = m_t.facturaActual;
        if (m_emitida) {
            m_emitida->entero(0, m_codigo);
            m_emitida->abre();
            m_emitida->siguiente();
            m_emitida->cierra();
        }

        XadesSigner::Params p = firmaTicketBAI();
        p.signatureId = QStringLiteral("Signature-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.signingTime = QDateTime::currentDateTimeUtc();
        const XadesSigner::Result r = XadesSigner::sign(m_t.GenerarXML(), *m_cred, p);
        f.FirmaTBAI = r.signatureValue;
        f.PrintFacturaTBAI = TTicketBAI::Identificador(f.EmisorNIF, f.FechaExpedicion, f.FirmaTBAI);
        f.QRTBAI = m_t.GenerarQR();
        int pl = 0, ph = 0;
        TTicketBAI::StorePLPH(f.QRTBAI, pl, ph);

        m_ruta = QDir(m_carpeta).filePath(QStringLiteral("%1_%2_%3.xml").arg(ticket ? QStringLiteral("TK") : QStringLiteral("FR"))
                                              .arg(f.FechaExpedicion.year())
                                              .arg(numero));
        const QByteArray id = f.PrintFacturaTBAI.toUtf8(), firma = f.FirmaTBAI.toUtf8(), qr = f.QRTBAI.toUtf8(),
                         ruta = m_ruta.toUtf8();
        m_guarda.texto(0, id.toStdString());
        m_guarda.momento(1, ticket ? momento : QDateTime(momento.date(), QTime(0, 0)));
        m_guarda.texto(2, firma.toStdString());
        m_guarda.texto(3, qr.toStdString());
        m_guarda.entero(4, pl);
        m_guarda.entero(5, ph);
        if (m_t.hayAnterior) {
            const TTipoFactura &a = m_t.facturaAnterior;
            m_guarda.texto(6, a.serie.toStdString());
            m_guarda.entero(7, a.numerofactura);
            m_guarda.momento(8, QDateTime(a.FechaExpedicion, QTime(0, 0)));
            m_guarda.texto(9, a.FirmaTBAI.toStdString());
        } else {
            m_guarda.texto(6, {});
            m_guarda.entero(7, 0);
            m_guarda.momento(8, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
            m_guarda.texto(9, {});
        }
        m_guarda.blob(10, {r.signedXml.constData(), size_t(r.signedXml.size())});
        m_guarda.entero(11, m_codigo);
        m_guarda.texto(12, f.serie.toStdString());
        m_guarda.entero(13, numero);
        m_guarda.momento(14, QDateTime(f.FechaExpedicion, QTime(0, 0)));
        m_guarda.entero(15, m_empresaCodigo);
        m_guarda.entero(16, ticket ? 1 : 0);
        m_guarda.texto(17, ruta.toStdString());
        m_guarda.abre();
        if (!m_guarda.siguiente() || m_guarda.entero(0) != 1)
            throw std::runtime_error("documento sin fila o ya emitido");
        m_guarda.cierra();
    }

public:
    // lee() and emite() in one go.
    void emite(int codigo, const QString &serie, int numero, const QDateTime &momento)
    {
        lee(codigo);
        emite(serie, numero, momento);
    }

    // After the commit: the last record's file from the stored row, read in `lectura`, under a
    // temporary name, synced and renamed, the folder synced.
    void escribeFichero(crudo::Transaccion &lectura)
    {
        m_leeXml.en(lectura);
        m_leeXml.entero(0, m_codigo);
        m_leeXml.abre();
        if (!m_leeXml.siguiente())
            throw std::runtime_error("registro no guardado");
        const std::string datos = m_leeXml.blobLeido(0);
        m_leeXml.cierra();
        // The temporary goes where the program puts it, in the records' ".tmp" folder (a crash
        // leaves nothing half-written among the records): the new file's inode is sought from that
        // folder, as the program's is.
        const QByteArray carpetaTemporal = QFile::encodeName(m_carpeta + QStringLiteral("/.tmp"));
        if (::mkdir(carpetaTemporal.constData(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error("no se pudo crear la carpeta temporal de los registros");
        const QByteArray destino = QFile::encodeName(m_ruta),
                         temporal = carpetaTemporal + "/." + QFile::encodeName(QFileInfo(m_ruta).fileName()) + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, datos.data(), datos.size()) == ssize_t(datos.size());
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        if (fd >= 0)
            ::close(fd);
        ok = ok && ::rename(temporal.constData(), destino.constData()) == 0;
        const int dir = ::open(QFile::encodeName(m_carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ok && dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        if (!ok)
            throw std::runtime_error("no se pudo escribir el fichero del registro");
        m_marca = m_codigo;
    }

    // The same outside a till, as the program does it there: the row read in a short read-only
    // transaction, the file written, its mark cleared in a transaction of its own.
    void escribeFichero()
    {
        {
            crudo::Transaccion lectura(m_conexion, Transaction::Isolation::ReadOnly);
            escribeFichero(lectura);
            lectura.commit();
        }
        crudo::Transaccion marca(m_conexion);
        borraMarca(marca);
        marca.commit();
    }

    // The mark of the last file written, cleared in `tx`; nothing when there is none.
    void borraMarca(crudo::Transaccion &tx)
    {
        if (m_marca == 0)
            return;
        m_borraMarca.en(tx);
        m_borraMarca.entero(0, m_doc == Documento::Ticket ? 1 : 0);
        m_borraMarca.entero(1, m_marca);
        m_borraMarca.ejecuta();
        m_marca = 0;
    }

    // What was read, so that the reads are not optimised away.
    long long suma() const { return m_documento.suma() + m_empresa.suma() + m_lineas.suma(); }

private:
    // The program's block storing a record (a province other than Bizkaia): the row, the head, the
    // file's mark.
    static std::string bloqueGuarda(const char *tabla)
    {
        return QStringLiteral(
                   "EXECUTE BLOCK (ID TYPE OF COLUMN %1.IDTBAI = ?, FECHA TYPE OF COLUMN %1.FECHATBAI = ?, "
                   "FIRMA TYPE OF COLUMN %1.SIGNATURETBAI = ?, QR TYPE OF COLUMN %1.QRTBAI = ?, "
                   "PL TYPE OF COLUMN %1.STORE_PL = ?, PH TYPE OF COLUMN %1.STORE_PH = ?, "
                   "ASERIE TYPE OF COLUMN %1.ANTERIORSERIETBAI = ?, ANUMERO TYPE OF COLUMN %1.ANTERIORNUMEROTBAI = ?, "
                   "AFECHA TYPE OF COLUMN %1.ANTERIORFECHATBAI = ?, AFIRMA TYPE OF COLUMN %1.ANTERIORSIGNATURETBAI = ?, "
                   "XML %2 = ?, DOC INTEGER = ?, "
                   "SERIE TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMASERIETBAI = ?, "
                   "NUMERO TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMANUMEROTBAI = ?, "
                   "FECHADOC TYPE OF COLUMN TEMPRESA_EJERCICIO.ULTIMAFECHATBAI = ?, EMPRESA INTEGER = ?, "
                   "TIPO TYPE OF COLUMN TTBAIFICHEROPENDIENTE.TIPO = ?, RUTA TYPE OF COLUMN TTBAIFICHEROPENDIENTE.RUTA = ?) "
                   "RETURNS (FILAS INTEGER) AS BEGIN "
                   "UPDATE %1 SET IDTBAI = :ID, FECHATBAI = :FECHA, SIGNATURETBAI = :FIRMA, QRTBAI = :QR, STORE_PL = :PL, "
                   "STORE_PH = :PH, ANTERIORSERIETBAI = :ASERIE, ANTERIORNUMEROTBAI = :ANUMERO, "
                   "ANTERIORFECHATBAI = :AFECHA, ANTERIORSIGNATURETBAI = :AFIRMA, XMLTBAI = :XML "
                   "WHERE CODIGO = :DOC AND IDTBAI IS NULL; "
                   "FILAS = ROW_COUNT; "
                   "IF (FILAS = 1) THEN BEGIN "
                   "UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = :SERIE, ULTIMANUMEROTBAI = :NUMERO, "
                   "ULTIMAFECHATBAI = :FECHADOC, ULTIMASIGNATURETBAI = :FIRMA WHERE CODIGO = :EMPRESA; "
                   "UPDATE OR INSERT INTO TTBAIFICHEROPENDIENTE (TIPO, CODIGO, RUTA) VALUES (:TIPO, :DOC, :RUTA) "
                   "MATCHING (TIPO, CODIGO); "
                   "END SUSPEND; END")
            .arg(QLatin1String(tabla), DatabaseCharset::blockTextBlob())
            .toStdString();
    }

    // The one row of `s` by the key given (none: no parameter), its cursor closed at once.
    static void unaFila(crudo::Sentencia &s, std::optional<int> clave = std::nullopt)
    {
        if (clave)
            s.entero(0, *clave);
        s.abre();
        if (!s.siguiente())
            throw std::runtime_error("sin fila");
        s.leeFila();
        s.cierra();
    }

    // The document's lines and, for a ticket, its VAT groups summed in cents; base and quota
    // rounded once per rate.
    void lineas(int codigo)
    {
        const bool ticket = m_doc == Documento::Ticket;
        QMap<qint64, qint64> porTipo;
        qint64 totalCent = 0;
        m_lineas.entero(0, codigo);
        m_lineas.abre();
        while (m_lineas.siguiente()) {
            const double tipo = m_lineas.real(5);
            const double unidades = m_lineas.real(1);
            const qint64 cent = std::llround(m_lineas.real(4) * 100 * (ticket ? 1 : 1 + tipo / 100));
            m_t.lineas.append({texto(m_lineas, 0), unidades,
                               std::round(m_lineas.real(2) / (ticket ? 1 + tipo / 100 : 1) * 100) / 100, m_lineas.real(3),
                               cent / 100.0});
            porTipo[std::llround(tipo * 100)] += cent;
            totalCent += cent;
        }
        if (ticket)
            for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
                const double tipo = it.key() / 100.0;
                const qint64 base = std::llround(it.value() / (1 + tipo / 100));
                m_t.grupos.append({QString(), tipo, base / 100.0, (it.value() - base) / 100.0, false, 0, 0});
            }
        m_t.facturaActual.ImporteTotal = totalCent / 100.0;
    }

    // A text column as a string; null as empty.
    static QString texto(const crudo::Sentencia &s, unsigned c)
    {
        if (s.esNulo(c))
            return QString();
        const std::string_view v = s.texto(c);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }

    Connection &m_conexion;
    Documento m_doc;
    QString m_carpeta;
    crudo::Sentencia m_documento, m_empresa, m_lineas, m_cabeza, m_guarda, m_leeXml, m_borraMarca;
    std::optional<crudo::Sentencia> m_grupos, m_emitida, m_recalcula;
    std::shared_ptr<const Pkcs12Credential> m_cred;
    TTicketBAI m_t;
    int m_codigo = 0, m_empresaCodigo = 0, m_marca = 0;
    QString m_ruta;
};

} // namespace bench
