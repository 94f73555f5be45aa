#include "pos/TSalidaTPV.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/print/RawPrinting.h"
#include "platform/ui/DialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TPlantillaTPV.h"

#include <functional>
#include <QDebug>
#include <QStandardPaths>

namespace {

TDM &dmGlobal(TDM *dm)
{
    if (dm)
        return *dm;
    if (!TDM::Global())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CONEXION_EMPRESA")));
    return *TDM::Global();
}

bool esPlantillaTicket(const QString &nombre)
{
    return nombre == QLatin1String("iTicket.txt") || nombre == QLatin1String("iTicket2.txt");
}

} // namespace

TSalidaTPV::TSalidaTPV(TDM *dm, const TLocalConfig *config, const QString &dirIni, const QString &dirDatos)
    : m_dm(dmGlobal(dm)), m_config(config ? *config : m_dm.config())
{
    const TConstantes *c = TConstantes::Global();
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
    const QString documento = QStringLiteral("TPV");
    try {
        envio();
    } catch (const ERAWPrintErrorPrinterName &) {
        if (puerto.trimmed().isEmpty())
            throw ERAWPrintErrorPrinterName(TraduceMensaje(QStringLiteral("RSE_IMPRESORA_PREDETERMINADA")));
        throw ERAWPrintErrorPrinterName(TraduceMensajeFmt(QStringLiteral("RSE_IMPRESORA_NO_DISPONIBLE"), {puerto}));
    } catch (const ERAWPrintError &) {
        throw ERAWPrintError(TraduceMensajeFmt(QStringLiteral("RSE_IMPRESORA_ERROR_DOCUMENTO"), {documento}));
    }
}
} // namespace

void TSalidaTPV::Enviar(const QString &puerto, const QByteArray &bytes)
{
    traduceErrores(puerto, [&] {
        if (m_config.PrintPuerto.GetValor().toBool())
            PrintPuertoRAW(puerto, QStringLiteral("TPV"), bytes, m_dirDatos);
        else
            PrintRAW(puerto, QStringLiteral("TPV"), bytes);
    });
}

void TSalidaTPV::EnviarDispositivo(const QString &puerto, const QByteArray &bytes)
{
    traduceErrores(puerto, [&] { PrintPuertoRAW(puerto, QStringLiteral("TPV"), bytes, m_dirDatos); });
}

QByteArray TSalidaTPV::ImprimirQRTBAI(int ticket)
{
    if (ticket <= 0)
        return QByteArray();
    try {
        QByteArray qr = m_motor->ComandoQR(ticket);
        if (qr.isEmpty())
            return QByteArray();
        const QByteArray corte = m_motor->Cargar(QStringLiteral("iCorte.txt"));
        return qr + m_motor->Expandir(corte);
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "QR TicketBAI del ticket" << ticket << "no impreso:" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_QR_TBAI_SIN_IMPRIMIR"), {texto}));
        return QByteArray();
    }
}

void TSalidaTPV::EnviarImpresora(int destino)
{
    const QString puerto = destino == 1 ? m_config.PrinterPort() : m_config.CajonPort();
    QByteArray bytes;
    try {
        bytes = Expandido();
        if (destino == 1 && esPlantillaTicket(m_nombre)) {
            int ticket = m_ticketQR;
            if (ticket <= 0 && m_dm.TTicket.active() && !m_dm.TTicket.isEmpty())
                ticket = m_dm.TTicket[QStringLiteral("CODIGO")].asInteger();
            bytes += ImprimirQRTBAI(ticket);
        }
    } catch (...) {
        m_motor->TerminarLectura();
        throw;
    }
    m_motor->TerminarLectura();
    Enviar(puerto, bytes);
}
