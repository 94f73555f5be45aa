#include "pos/TFRTPVPrint.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/Cp1252.h"
#include "platform/ui/DialogService.h"
#include "pos/TPlantillaTPV.h"
#include "pos/TSalidaTPV.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const QStringList &TFRTPVPrint::Plantillas()
{
    static const QStringList k = {QStringLiteral("iTicket.txt"), QStringLiteral("iTicket2.txt"), QStringLiteral("iVale.txt"),
                                  QStringLiteral("iCierre.txt"), QStringLiteral("iMovCaja.txt"), QStringLiteral("iPromocion.txt")};
    return k;
}

TFRTPVPrint::TFRTPVPrint(QWidget *parent, TDM *dm, const TLocalConfig *config, const QString &dirIni,
                         const QString &dirDatos)
    : QDialog(parent), m_salida(std::make_unique<TSalidaTPV>(dm, config, dirIni, dirDatos))
{
    setObjectName(QStringLiteral("TFRTPVPrint"));
    // A caption and buttons the cashier reads in the workstation's language.
    setWindowTitle(QStringLiteral("Impresos del TPV"));
    CBImpresos = new QComboBox(this);
    CBImpresos->setObjectName(QStringLiteral("CBImpresos"));
    for (const char *impreso : {"Ticket", "Ticket regalo", "Vale", "Cierre", "Movimiento de caja", "Promoción de puntos"})
        CBImpresos->addItem(TIdioma::instancia().traduce(QString::fromUtf8(impreso)));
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
                       QStringLiteral("<#DIFERENCIASALDOS>"), QStringLiteral("<#ARQUEOCAJA>"), QStringLiteral("<#RECTIFICATIVO>"),
                       QStringLiteral("<#OTRASVENTAS>"), QStringLiteral("<#VENTASFAMILIATPV>"),
                       QStringLiteral("<#TTICKETNUMEROTICKET>"), QStringLiteral("<#TCLIENTERAZONSOCIAL>"), QStringLiteral("<#DATE>"),
                       QStringLiteral("<#TIME>"), QStringLiteral("<#BR>"), QStringLiteral("<#C27>"), QStringLiteral("<#B>"),
                       QStringLiteral("<#ICORTE>")});

    auto boton = [this](const char *nombre, const char *texto, void (TFRTPVPrint::*accion)()) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        connect(b, &QPushButton::clicked, this, [this, accion] { runGuarded([&] { (this->*accion)(); }); });
        return b;
    };
    Preview = boton("Preview", "Vista previa", &TFRTPVPrint::PreviewClick);
    BitBtn1 = boton("BitBtn1", "Abrir", &TFRTPVPrint::BitBtn1Click);
    BitBtn2 = boton("BitBtn2", "Imprimir", &TFRTPVPrint::BitBtn2Click);
    Button3 = boton("Button3", "Imprimir texto", &TFRTPVPrint::Button3Click);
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

TPlantillaTPV &TFRTPVPrint::PageProducer1()
{
    return m_salida->Motor();
}

void TFRTPVPrint::Cargar(const QString &nombre)
{
    m_salida->Cargar(nombre);
}

QByteArray TFRTPVPrint::Expandido()
{
    return m_salida->Expandido();
}

void TFRTPVPrint::ImprimirQRTBAI(int ticket)
{
    m_salida->ImprimirQRTBAI(ticket);
}

void TFRTPVPrint::EnviarImpresora(int destino)
{
    m_salida->EnviarImpresora(destino);
}

void TFRTPVPrint::Imprimir(const QString &plantilla, int copias, int ticketQR)
{
    if (plantilla.isEmpty())
        return;
    TSalidaTPV salida;
    salida.Cargar(plantilla);
    salida.setTicketQR(ticketQR);
    const int destino = plantilla == QLatin1String("iAperturaCajon.txt") ? 0 : 1;
    for (int i = 0; i < copias; ++i)
        salida.EnviarImpresora(destino);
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
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PLANTILLA_NO_ELEGIDA")));
    return Plantillas().at(i);
}

void TFRTPVPrint::PreviewClick()
{
    InPreview = true;
    PageProducer1().InPreview = true;
    try {
        Cargar(plantillaElegida());
        Memo1->setPlainText(Cp1252::decode(Expandido()));
    } catch (...) {
        InPreview = false;
        PageProducer1().InPreview = false;
        throw;
    }
    InPreview = false;
    PageProducer1().InPreview = false;
}

void TFRTPVPrint::BitBtn1Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_salida->DirIni() + plantillaElegida()));
}

void TFRTPVPrint::BitBtn2Click()
{
    if (!m_salida->Cargada())
        Cargar(plantillaElegida());
    EnviarImpresora(1);
}

void TFRTPVPrint::Button3Click()
{
    QByteArray bytes;
    const QString texto = Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    if (!Cp1252::encode(texto, &bytes))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TEXTO_NO_IMPRIMIBLE")));
    m_salida->Enviar(m_salida->config().PrinterPort(), TSalidaTPV::ConPaginaCodigos(bytes, m_salida->Motor().SeleccionPagina()));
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
    m_salida->EnviarDispositivo(m_salida->config().PrinterPort(), carta);
}
