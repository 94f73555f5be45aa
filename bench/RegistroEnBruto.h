#pragma once

// The floor of the TicketBAI benchmarks: what any program must do for each record, with nothing of
// the program's record service in between. Each record is that document's own: its lines read
// through the raw client API (bench/ClienteCrudo.h), its VAT groups summed in cents, the chain head
// read with the lock the chain needs, the record document built from those values (number, date,
// amounts, the record it chains to), signed, its identifier and QR text derived, the row and the
// head updated by raw prepared statements; after the commit the signed bytes are written to the
// record's file under a temporary name, synced and renamed, the folder synced.
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TTicketBAI.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QUuid>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace bench {

class RegistroEnBruto
{
public:
    enum class Documento { Ticket, Factura };

    // Statements prepared once in `tx`; `carpeta` receives the record files.
    RegistroEnBruto(crudo::Transaccion &tx, Documento doc, const QString &carpeta)
        : m_doc(doc), m_carpeta(carpeta),
          m_lineas(tx, doc == Documento::Ticket
                           ? "SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, I.IVA "
                             "FROM TDETALLETICKET D JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                             "JOIN TIVA I ON I.CODIGO = A.C_IVA WHERE D.C_TICKET = ? ORDER BY D.CODIGO"
                           : "SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, I.IVA "
                             "FROM TDETALLEALBARAN D JOIN TALBARAN A ON A.CODIGO = D.C_ALBARAN "
                             "JOIN TIVA I ON I.CODIGO = D.C_IVA WHERE A.C_FACTURA = ? ORDER BY D.CODIGO"),
          m_cabeza(tx, "SELECT ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI, ULTIMASIGNATURETBAI, NIF, RAZONSOCIAL "
                       "FROM TEMPRESA_EJERCICIO WHERE CODIGO = 1 WITH LOCK"),
          m_guarda(tx, doc == Documento::Ticket
                           ? "UPDATE TTICKET SET IDTBAI = ?, FECHATBAI = ?, SIGNATURETBAI = ?, QRTBAI = ?, STORE_PL = ?, "
                             "STORE_PH = ?, ANTERIORSERIETBAI = ?, ANTERIORNUMEROTBAI = ?, ANTERIORFECHATBAI = ?, "
                             "ANTERIORSIGNATURETBAI = ?, XMLTBAI = ? WHERE CODIGO = ?"
                           : "UPDATE TFACTURA SET IDTBAI = ?, FECHATBAI = ?, SIGNATURETBAI = ?, QRTBAI = ?, STORE_PL = ?, "
                             "STORE_PH = ?, ANTERIORSERIETBAI = ?, ANTERIORNUMEROTBAI = ?, ANTERIORFECHATBAI = ?, "
                             "ANTERIORSIGNATURETBAI = ?, XMLTBAI = ? WHERE CODIGO = ?"),
          m_mueve(tx, "UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = ?, ULTIMANUMEROTBAI = ?, ULTIMAFECHATBAI = ?, "
                      "ULTIMASIGNATURETBAI = ? WHERE CODIGO = 1"),
          m_cred(Pkcs12Credential::cached(certificadoPrueba(), QStringLiteral("prueba")))
    {
    }

    // The statements run in `tx` from now on.
    void en(crudo::Transaccion &tx)
    {
        for (crudo::Sentencia *s : {&m_lineas, &m_cabeza, &m_guarda, &m_mueve})
            s->en(tx);
    }

    // The record of document `codigo`, number `numero` of `serie`, issued at `momento`: built,
    // signed and stored, the head moved to it, in the transaction of en() (not committed).
    void emite(int codigo, const QString &serie, int numero, const QDateTime &momento)
    {
        const bool ticket = m_doc == Documento::Ticket;
        TTicketBAI t;
        identificaSoftware(t);
        TTipoFactura &f = t.facturaActual;
        f.esTicket = ticket;
        f.IDFactura = codigo;
        f.serie = serie;
        f.numerofactura = numero;
        f.FechaExpedicion = momento.date();
        f.HoraExpedicion = momento.time().toString(QStringLiteral("HH:mm:ss"));
        f.FacturaSimplificada = ticket ? QStringLiteral("S") : QStringLiteral("N");
        f.DescripcionFactura = ticket ? QStringLiteral("TICKET DE CAJA") : QStringLiteral("FACTURA");

        // The lines and, per VAT rate, the sum of their totals in cents; base and quota rounded
        // once per rate.
        QMap<qint64, qint64> porTipo;
        qint64 totalCent = 0;
        m_lineas.entero(0, codigo);
        m_lineas.abre();
        while (m_lineas.siguiente()) {
            const double tipo = m_lineas.real(5);
            const double unidades = m_lineas.real(1);
            const qint64 cent = std::llround(m_lineas.real(4) * 100);
            t.lineas.append({texto(m_lineas, 0), unidades,
                             std::round(m_lineas.real(2) / (1 + tipo / 100) * 100) / 100, m_lineas.real(3), cent / 100.0});
            porTipo[std::llround(tipo * 100)] += cent;
            totalCent += cent;
        }
        for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
            const double tipo = it.key() / 100.0;
            const qint64 base = std::llround(it.value() / (1 + tipo / 100));
            t.grupos.append({QString(), tipo, base / 100.0, (it.value() - base) / 100.0, false, 0, 0});
        }
        f.ImporteTotal = totalCent / 100.0;

        m_cabeza.abre();
        if (!m_cabeza.siguiente())
            throw std::runtime_error("sin empresa");
        f.EmisorNIF = texto(m_cabeza, 4).trimmed();
        f.EmisorRazonSocial = texto(m_cabeza, 5).trimmed();
        t.hayAnterior = !m_cabeza.esNulo(1);
        if (t.hayAnterior) {
            TTipoFactura &a = t.facturaAnterior;
            a.serie = texto(m_cabeza, 0);
            a.numerofactura = int(m_cabeza.entero(1));
            a.FechaExpedicion = QDate::fromJulianDay(qint64(m_cabeza.dia(2)) + 2400001);
            a.FirmaTBAI = texto(m_cabeza, 3);
        }
        while (m_cabeza.siguiente()) {
        }

        XadesSigner::Params p = firmaTicketBAI();
        p.signatureId = QStringLiteral("Signature-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.signingTime = QDateTime::currentDateTimeUtc();
        const XadesSigner::Result r = XadesSigner::sign(t.GenerarXML(), *m_cred, p);
        f.FirmaTBAI = r.signatureValue;
        f.PrintFacturaTBAI = TTicketBAI::Identificador(f.EmisorNIF, f.FechaExpedicion, f.FirmaTBAI);
        f.QRTBAI = t.GenerarQR();
        int pl = 0, ph = 0;
        TTicketBAI::StorePLPH(f.QRTBAI, pl, ph);

        const QByteArray id = f.PrintFacturaTBAI.toUtf8(), firma = f.FirmaTBAI.toUtf8(), qr = f.QRTBAI.toUtf8();
        m_guarda.texto(0, id.toStdString());
        m_guarda.momento(1, momento);
        m_guarda.texto(2, firma.toStdString());
        m_guarda.texto(3, qr.toStdString());
        m_guarda.entero(4, pl);
        m_guarda.entero(5, ph);
        if (t.hayAnterior) {
            const TTipoFactura &a = t.facturaAnterior;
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
        m_guarda.entero(11, codigo);
        m_guarda.ejecuta();
        if (m_guarda.filasTocadas() != 1)
            throw std::runtime_error("documento sin fila");
        m_mueve.texto(0, f.serie.toStdString());
        m_mueve.entero(1, numero);
        m_mueve.momento(2, QDateTime(f.FechaExpedicion, QTime(0, 0)));
        m_mueve.texto(3, firma.toStdString());
        m_mueve.ejecuta();

        m_ruta = QDir(m_carpeta).filePath(QStringLiteral("%1_%2_%3.xml").arg(ticket ? QStringLiteral("TK") : QStringLiteral("FR"))
                                              .arg(f.FechaExpedicion.year())
                                              .arg(numero));
        m_firmado = r.signedXml;
    }

    // After the commit: the last record's file, under a temporary name, synced and renamed, the
    // folder synced.
    void escribeFichero()
    {
        const QByteArray destino = QFile::encodeName(m_ruta), temporal = destino + ".tmp";
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, m_firmado.constData(), size_t(m_firmado.size())) == m_firmado.size();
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
    }

private:
    // A text column as a string; null as empty.
    static QString texto(const crudo::Sentencia &s, unsigned c)
    {
        if (s.esNulo(c))
            return QString();
        const std::string_view v = s.texto(c);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }

    Documento m_doc;
    QString m_carpeta;
    crudo::Sentencia m_lineas, m_cabeza, m_guarda, m_mueve;
    std::shared_ptr<const Pkcs12Credential> m_cred;
    QString m_ruta;
    QByteArray m_firmado;
};

} // namespace bench
