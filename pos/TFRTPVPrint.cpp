#include "pos/TFRTPVPrint.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/Cp1252.h"
#include "platform/print/RawPrinting.h"
#include "platform/ui/DialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TPlantillaTPV.h"

#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TDM &dmGlobal(TDM *dm)
{
    if (dm)
        return *dm;
    if (!TDM::Global())
        throw DataSetError(QStringLiteral("No hay conexión con la base de datos de la empresa"));
    return *TDM::Global();
}

bool esPlantillaTicket(const QString &nombre)
{
    return nombre == QLatin1String("iTicket.txt") || nombre == QLatin1String("iTicket2.txt");
}

} // namespace

const QStringList &TFRTPVPrint::Plantillas()
{
    static const QStringList k = {QStringLiteral("iTicket.txt"), QStringLiteral("iTicket2.txt"), QStringLiteral("iVale.txt"),
                                  QStringLiteral("iCierre.txt"), QStringLiteral("iMovCaja.txt"), QStringLiteral("iPromocion.txt")};
    return k;
}

TFRTPVPrint::TFRTPVPrint(QWidget *parent, TDM *dm, const TLocalConfig *config, const QString &dirIni,
                         const QString &dirDatos)
    : QDialog(parent), m_dm(dmGlobal(dm)), m_config(config ? *config : m_dm.config())
{
    const TConstantes *c = TConstantes::Global();
    m_dirIni = !dirIni.isEmpty() ? dirIni : c ? c->DirIni() : QString();
    m_dirDatos = !dirDatos.isEmpty() ? dirDatos
                 : c                 ? c->DirDatosUsuario()
                                     : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
    m_motor = std::make_unique<TPlantillaTPV>(m_dm, m_config, m_dirIni, TCajaActual::Global());

    setObjectName(QStringLiteral("TFRTPVPrint"));
    setWindowTitle(QStringLiteral("'"));
    CBImpresos = new QComboBox(this);
    CBImpresos->setObjectName(QStringLiteral("CBImpresos"));
    CBImpresos->addItems({QStringLiteral("Ticket"), QStringLiteral("Ticket2"), QStringLiteral("Vale"), QStringLiteral("Cierre"),
                          QStringLiteral("MovCaja"), QStringLiteral("PromocionPuntos")});
    CBImpresos->setCurrentIndex(-1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    Memo1->setFont(mono);
    LBAyuda = new QListWidget(this);
    LBAyuda->setObjectName(QStringLiteral("LBAyuda"));
    LBAyuda->addItems({QStringLiteral("<#DETALLETICKET>"), QStringLiteral("<#DETALLETICKETSINPRECIO>"),
                       QStringLiteral("<#SUMATOTALESTICKET>"), QStringLiteral("<#DESGLOSEIVA>"), QStringLiteral("<#FORMAPAGO>"),
                       QStringLiteral("<#VALEIMPRIMIR>"), QStringLiteral("<#PROMOCIONPUNTOS>"), QStringLiteral("<#SALDOCAJA>"),
                       QStringLiteral("<#DIFERENCIASALDOS>"), QStringLiteral("<#OTRASVENTAS>"), QStringLiteral("<#VENTASFAMILIATPV>"),
                       QStringLiteral("<#TTICKETNUMEROTICKET>"), QStringLiteral("<#TCLIENTERAZONSOCIAL>"), QStringLiteral("<#DATE>"),
                       QStringLiteral("<#TIME>"), QStringLiteral("<#BR>"), QStringLiteral("<#C27>"), QStringLiteral("<#B>"),
                       QStringLiteral("<#ICORTE>")});

    auto boton = [this](const char *nombre, const char *texto, void (TFRTPVPrint::*accion)()) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        connect(b, &QPushButton::clicked, this, [this, accion] { runGuarded([&] { (this->*accion)(); }); });
        return b;
    };
    Preview = boton("Preview", "Preview", &TFRTPVPrint::PreviewClick);
    BitBtn1 = boton("BitBtn1", "Open", &TFRTPVPrint::BitBtn1Click);
    BitBtn2 = boton("BitBtn2", "Print", &TFRTPVPrint::BitBtn2Click);
    Button3 = boton("Button3", "Imp Memo", &TFRTPVPrint::Button3Click);
    Button4 = boton("Button4", "Caracteres", &TFRTPVPrint::Button4Click);

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(CBImpresos, 1);
    for (QPushButton *b : {Preview, BitBtn1, BitBtn2, Button3, Button4})
        arriba->addWidget(b);
    auto *centro = new QHBoxLayout;
    centro->addWidget(Memo1, 3);
    centro->addWidget(LBAyuda, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(arriba);
    v->addLayout(centro);
    resize(820, 560);
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFRTPVPrint::~TFRTPVPrint() = default;

QString TFRTPVPrint::AjustarColumna(const QString &texto, int ancho, bool izquierda)
{
    return TPlantillaTPV::AjustarColumna(texto, ancho, izquierda);
}

void TFRTPVPrint::Cargar(const QString &nombre)
{
    m_plantilla = m_motor->Cargar(nombre);
    m_nombre = nombre;
}

QByteArray TFRTPVPrint::Expandido()
{
    return m_motor->Expandir(m_plantilla);
}

void TFRTPVPrint::enviar(const QString &puerto, const QByteArray &bytes)
{
    if (m_config.PrintPuerto.GetValor().toBool())
        PrintPuertoRAW(puerto, QStringLiteral("TPV"), bytes, m_dirDatos);
    else
        PrintRAW(puerto, QStringLiteral("TPV"), bytes);
}

QByteArray TFRTPVPrint::ImprimirQRTBAI(int ticket)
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

void TFRTPVPrint::EnviarImpresora(int destino)
{
    const QString puerto = destino == 1 ? m_config.PrinterPort() : m_config.CajonPort();
    QByteArray bytes = Expandido();
    if (destino == 1 && esPlantillaTicket(m_nombre)) {
        int ticket = m_ticketQR;
        if (ticket <= 0 && m_dm.TTicket.active() && !m_dm.TTicket.isEmpty())
            ticket = m_dm.TTicket[QStringLiteral("CODIGO")].asInteger();
        bytes += ImprimirQRTBAI(ticket);
    }
    enviar(puerto, bytes);
}

void TFRTPVPrint::Imprimir(const QString &plantilla, int copias, int ticketQR)
{
    if (plantilla.isEmpty())
        return;
    TFRTPVPrint f;
    f.Cargar(plantilla);
    f.setTicketQR(ticketQR);
    const int destino = plantilla == QLatin1String("iAperturaCajon.txt") ? 0 : 1;
    for (int i = 0; i < copias; ++i)
        f.EnviarImpresora(destino);
}

void TFRTPVPrint::Previsualizar(int plantilla, QWidget *owner)
{
    TFRTPVPrint f(owner);
    f.CBImpresos->setCurrentIndex(plantilla);
    f.PreviewClick();
    DialogService::instance().execDialog(f);
}

QString TFRTPVPrint::plantillaElegida() const
{
    const int i = CBImpresos->currentIndex();
    if (i < 0 || i >= Plantillas().size())
        throw DataSetError(QStringLiteral("Debe seleccionar una plantilla de impreso!"));
    return Plantillas().at(i);
}

void TFRTPVPrint::PreviewClick()
{
    InPreview = true;
    m_motor->InPreview = true;
    try {
        Cargar(plantillaElegida());
        Memo1->setPlainText(Cp1252::decode(Expandido()));
    } catch (...) {
        InPreview = false;
        m_motor->InPreview = false;
        throw;
    }
    InPreview = false;
    m_motor->InPreview = false;
}

void TFRTPVPrint::BitBtn1Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_dirIni + plantillaElegida()));
}

void TFRTPVPrint::BitBtn2Click()
{
    if (m_plantilla.isEmpty() && m_nombre.isEmpty())
        Cargar(plantillaElegida());
    EnviarImpresora(1);
}

void TFRTPVPrint::Button3Click()
{
    QByteArray bytes;
    const QString texto = Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    if (!Cp1252::encode(texto, &bytes))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TEXTO_NO_IMPRIMIBLE")));
    enviar(m_config.PrinterPort(), bytes);
}

void TFRTPVPrint::Button4Click()
{
    QByteArray carta("    12345 12345\r\n");
    for (int n = 30; n <= 250; n += 10) {
        carta += QByteArray::number(n).leftJustified(3, ' ') + ':';
        for (int k = 1; k <= 10 && n + k <= 255; ++k) {
            carta += char(n + k);
            if (k == 5)
                carta += ' ';
        }
        carta += "\r\n";
    }
    PrintPuertoRAW(m_config.PrinterPort(), QStringLiteral("TPV"), carta, m_dirDatos);
}
