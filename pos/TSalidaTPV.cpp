/*
 * Loads a template through a TPlantillaTPV engine, expands it and delivers the bytes to the ticket
 * printer or the cash drawer. Delivery takes one of three routes: raw bytes to a port, a printer
 * queue, or a folder of readable copies. EnviarImpresora drives a printout. It expands the
 * template and reads the TicketBAI QR inside the engine's single read transaction, then ends that
 * transaction. It then prefixes the code page selection and sends the bytes, and last prints the
 * QR, as a report or as printer commands. m_porPuerto pins the port setting for one printout, and
 * m_anexar makes the QR join the last readable copy. Cargar must come before Expandido or
 * EnviarImpresora.
 */
#include "pos/TSalidaTPV.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/DataSetError.h"
#include "platform/print/RawPrinting.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/DialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TCopiaLegibleTPV.h"
#include "pos/TPlantillaTPV.h"

#include <exception>
#include <functional>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QImage>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

// The given data module, else the global one; with neither, a translated DataSetError stops
// construction.
TDM &dmGlobal(TDM *dm)
{
    if (dm)
        return *dm;
    if (!TDM::Global())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CONEXION_EMPRESA")));
    return *TDM::Global();
}

// Only these two templates get the TicketBAI QR printed after them.
bool esPlantillaTicket(const QString &nombre)
{
    return nombre == QLatin1String("iTicket.txt") || nombre == QLatin1String("iTicket2.txt");
}

} // namespace

TSalidaTPV::TSalidaTPV(TDM *dm, const TLocalConfig *config, const QString &dirIni, const QString &dirDatos)
    : m_dm(dmGlobal(dm)), m_config(config ? *config : m_dm.config())
{
    const TConstantes *c = TConstantes::Global();
    // Each directory falls back from the argument to the global constants, then to empty (ini) or
    // the writable app data folder with a trailing slash (data).
    m_dirIni = !dirIni.isEmpty() ? dirIni : c ? c->DirIni() : QString();
    m_dirDatos = !dirDatos.isEmpty() ? dirDatos
                 : c                 ? c->DirDatosUsuario()
                                     : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
    m_motor = std::make_unique<TPlantillaTPV>(m_dm, m_config, m_dirIni, TCajaActual::Global());
}

TSalidaTPV::~TSalidaTPV() = default;

void TSalidaTPV::Cargar(const QString &nombre)
{
    m_plantilla = m_motor->Cargar(nombre);
    m_nombre = nombre;
}

QByteArray TSalidaTPV::Expandido()
{
    return m_motor->Expandir(m_plantilla);
}

namespace {
// The printer layer's failures told in the user's language (its own texts are Spanish only).
void traduceErrores(const QString &puerto, const std::function<void()> &envio)
{
    // Every other printer error is retold as a failure of the document "TPV", whatever its own
    // message said.
    const QString documento = QStringLiteral("TPV");
    try {
        envio();
    } catch (const ERAWPrintErrorPrinterName &) {
        // A blank port means the default printer was meant, so the message names no port.
        if (puerto.trimmed().isEmpty())
            throw ERAWPrintErrorPrinterName(TraduceMensaje(QStringLiteral("RSE_IMPRESORA_PREDETERMINADA")));
        throw ERAWPrintErrorPrinterName(TraduceMensajeFmt(QStringLiteral("RSE_IMPRESORA_NO_DISPONIBLE"), {puerto}));
    } catch (const ERAWPrintError &) {
        throw ERAWPrintError(TraduceMensajeFmt(QStringLiteral("RSE_IMPRESORA_ERROR_DOCUMENTO"), {documento}));
    }
}
} // namespace

// Example: bytes "A ESC@ B" with selection S give "S A ESC@ S B": the selection goes first and
// again after every reset.
QByteArray TSalidaTPV::ConPaginaCodigos(const QByteArray &bytes, const QByteArray &seleccion)
{
    // The templates and the data are written in CP1252. A reset (ESC @) puts the printer back on
    // its own default, so the selection follows each one.
    if (seleccion.isEmpty())
        return bytes;
    static const QByteArray kReinicio("\x1B@", 2);
    QByteArray out = seleccion;
    out.reserve(bytes.size() + 16);
    qsizetype desde = 0;
    // Each search starts past the previous reset, so consecutive resets each get their own
    // selection.
    for (qsizetype i = bytes.indexOf(kReinicio); i >= 0; i = bytes.indexOf(kReinicio, desde)) {
        out += bytes.mid(desde, i + kReinicio.size() - desde);
        out += seleccion;
        desde = i + kReinicio.size();
    }
    out += bytes.mid(desde);
    return out;
}

QString TSalidaTPV::CarpetaLegible(const QString &puerto) const
{
    const QString nombre = puerto.trimmed();
    if (nombre.isEmpty() || nombre.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive) || !porPuerto())
        return QString();
    const QString ruta = nombre.contains(u'/') ? nombre : QDir(m_dirDatos).filePath(nombre);
    return QFileInfo(ruta).isDir() ? QFileInfo(ruta).absoluteFilePath() : QString();
}

bool TSalidaTPV::porPuerto() const
{
    // Inside EnviarImpresora the setting read at its start is used, so one printout never mixes
    // routes.
    return m_porPuerto ? *m_porPuerto : m_config.PrintPuerto.GetValor().toBool();
}

void TSalidaTPV::Enviar(const QString &puerto, const QByteArray &bytes)
{
    // An installed sender replaces all delivery, folders included.
    if (m_envio)
        return m_envio(puerto, bytes);
    if (const QString carpeta = CarpetaLegible(puerto); !carpeta.isEmpty()) {
        // The QR's bytes join the copy just written for the ticket instead of starting a new file.
        if (m_anexar && !m_ultimaCopia.isEmpty())
            TCopiaLegibleTPV::Anadir(m_ultimaCopia, bytes);
        else
            m_ultimaCopia = TCopiaLegibleTPV::Escribir(carpeta, m_nombre, bytes);
        // The user is told where the printouts are, once per run and folder.
        static QSet<QString> avisadas;
        if (!avisadas.contains(carpeta)) {
            avisadas.insert(carpeta);
            TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_TPV_IMPRESORA_CARPETA"), {QDir::toNativeSeparators(carpeta)}),
                                 TUtilMensajes::IconoInfo);
        }
        return;
    }
    traduceErrores(puerto, [&] {
        // In port mode the port is a device reached with the data folder; otherwise it names a
        // queue.
        if (porPuerto())
            PrintPuertoRAW(puerto, QStringLiteral("TPV"), bytes, m_dirDatos);
        else
            PrintRAW(puerto, QStringLiteral("TPV"), bytes);
    });
}

void TSalidaTPV::EnviarDispositivo(const QString &puerto, const QByteArray &bytes)
{
    // Always raw to a device, bypassing both the readable folder and the port setting.
    traduceErrores(puerto, [&] { PrintPuertoRAW(puerto, QStringLiteral("TPV"), bytes, m_dirDatos); });
}

namespace {

// A report page as the ticket printer's raster image command (GS v 0), in strips of at most 255
// dots: a printer reached through a port has no driver that would rasterise it for us.
QByteArray rasterEscPos(const report::Document &doc)
{
    QByteArray out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QImage img = report::renderPage(doc, p, 203).convertToFormat(QImage::Format_Grayscale8);
        const int ancho = (img.width() + 7) / 8;
        for (int y0 = 0; y0 < img.height(); y0 += 255) {
            const int alto = qMin(255, img.height() - y0);
            out += QByteArray("\x1Dv0\x00", 4);
            out += char(ancho % 256);
            out += char(ancho / 256);
            out += char(alto % 256);
            out += char(alto / 256);
            for (int y = y0; y < y0 + alto; ++y) {
                const uchar *linea = img.constScanLine(y);
                for (int b = 0; b < ancho; ++b) {
                    uchar v = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        const int x = b * 8 + bit;
                        // Grey below 128 prints black, most significant bit leftmost; pad bits
                        // past the width stay white.
                        if (x < img.width() && linea[x] < 128)
                            v |= uchar(0x80 >> bit);
                    }
                    out += char(v);
                }
            }
        }
    }
    return out;
}

} // namespace

bool TSalidaTPV::ImprimirInformeQR(int ticket)
{
    Connection &db = m_dm.connection();
    TImpresoFila fila;
    {
        // Read within the engine's read transaction; the lowest CODIGO wins if several reports
        // share the name.
        Statement st(db, &m_motor->Lectura());
        st.prepare(QStringLiteral("SELECT FIRST 1 CODIGO, REPORTNAME, MOSTRAR, REPORTDATA FROM REPORTS "
                                  "WHERE REPORTNAME = 'QRTBAI' ORDER BY CODIGO"));
        st.execute();
        Row r;
        // False tells the caller to print the QR as printer commands instead.
        if (!st.fetch(r)) {
            qWarning() << "Sin informe QRTBAI; QR del ticket" << ticket << "por comandos de impresora";
            TUtilMensajes::Aviso(TraduceMensaje(QStringLiteral("WRN_QRTBAI_SIN_INFORME")));
            return false;
        }
        fila.codigo = r.value(0).toInt();
        fila.reportName = r.value(1).toString();
        fila.mostrar = r.value(2).toString();
        fila.datos = r.value(3).toByteArray();
    }
    try {
        auto engine = TServicioImpresion::Preparar(fila, db, nullptr);
        engine->setParam(QStringLiteral("CODIGO"), ticket);
        const auto doc = engine->run();
        // Port mode has no driver, so the page goes as a raster image; otherwise through the print
        // service.
        if (porPuerto()) {
            Enviar(m_config.PrinterPort(), rasterEscPos(*doc));
        } else {
            // The queue named by the port, or the default printer when there is none of that name.
            const QString puerto = m_config.PrinterPort();
            // An unknown queue name becomes an empty name, which selects the default printer.
            TServicioImpresion::Imprimir(*doc, QPrinterInfo::printerInfo(puerto).isNull() ? QString() : puerto, 1);
        }
        return true;
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "Informe QRTBAI del ticket" << ticket << "no impreso:" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_QRTBAI_INFORME_FALLA"), {texto}));
        return false;
    }
}

void TSalidaTPV::ImprimirQRTBAI(int ticket)
{
    imprimirQR(ticket, nullptr);
}

void TSalidaTPV::imprimirQR(int ticket, const std::function<QByteArray()> &leido)
{
    // No ticket number, no QR.
    if (ticket <= 0)
        return;
    imprimirQR(m_config.PrinterPort(), ticket, leido);
}

void TSalidaTPV::imprimirQR(const QString &puerto, int ticket, const std::function<QByteArray()> &leido)
{
    try {
        // Empty for a ticket of a series not subject to TicketBAI or not emitted yet.
        const QByteArray qr = leido ? leido() : m_motor->ComandoQR(ticket);
        if (qr.isEmpty())
            return;
        // Readable copies get the command QR, appended to the ticket's file; Fin clears m_anexar
        // even if Enviar throws.
        if (!CarpetaLegible(puerto).isEmpty()) {
            // A readable copy names its QR by the text it holds, after the ticket it belongs to.
            m_anexar = true;
            struct Fin {
                bool &b;
                ~Fin() { b = false; }
            } fin{m_anexar};
            Enviar(puerto, qr);
            return;
        }
        // The report is tried first; the command QR goes only if it fails.
        if (!ImprimirInformeQR(ticket))
            Enviar(puerto, qr);
        // Queue mode ends the QR's job with the expanded cut template.
        if (!porPuerto()) {
            const QByteArray corte = m_motor->Expandir(m_motor->Cargar(QStringLiteral("iCorte.txt")));
            Enviar(puerto, corte);
        }
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "QR TicketBAI del ticket" << ticket << "no impreso:" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_QR_TBAI_SIN_IMPRIMIR"), {texto}));
    }
}

void TSalidaTPV::EnviarImpresora(int destino)
{
    // Olvida clears this on every exit, exceptions included.
    m_porPuerto = m_config.PrintPuerto.GetValor().toBool();
    struct Olvida {
        std::optional<bool> &v;
        ~Olvida() { v.reset(); }
    } olvida{m_porPuerto};
    // Destination 1 is the ticket printer; any other value sends to the cash drawer port, without
    // code page or QR.
    const bool conQR = destino == 1 && esPlantillaTicket(m_nombre);
    int ticket = 0;
    QByteArray bytes, qr;
    std::exception_ptr errorQR;
    try {
        bytes = Expandido();
        if (conQR) {
            // An explicit m_ticketQR wins; else the current row of TTicket if it has one.
            ticket = m_ticketQR;
            if (ticket <= 0 && m_dm.TTicket.active() && !m_dm.TTicket.isEmpty())
                ticket = m_dm.TTicket[QStringLiteral("CODIGO")].asInteger();
            // Read with the rest of the printout: one engine transaction for all its reads (each
            // start costs the engine a header write). A failure here is the QR's, told after.
            if (ticket > 0) {
                try {
                    qr = m_motor->ComandoQR(ticket);
                } catch (...) {
                    // Kept so the ticket still prints; the error is shown when the QR is printed.
                    errorQR = std::current_exception();
                }
            }
        }
    } catch (...) {
        // Ended before rethrowing so no read transaction outlives a failed expansion.
        m_motor->TerminarLectura();
        throw;
    }
    // Ended before sending, so no transaction stays open while the printer works.
    m_motor->TerminarLectura();
    // The printer's port comes with the layout the expansion read (one read of the settings).
    const QString puerto = destino == 1 ? m_motor->PuertoImpresora() : m_config.CajonPort();
    Enviar(puerto, destino == 1 ? ConPaginaCodigos(bytes, m_motor->SeleccionPagina()) : bytes);
    if (conQR && ticket > 0) {
        // The ticket printer's port, read above.
        imprimirQR(puerto, ticket, [&] {
            if (errorQR)
                std::rethrow_exception(errorQR);
            return qr;
        });
        // The report query or cut template may have opened a new read transaction; it is ended
        // here.
        m_motor->TerminarLectura();
    }
}
