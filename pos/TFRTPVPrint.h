#pragma once

// Ticket-printer output: the one entry point Imprimir(template, copies), and shown as a window a
// small workbench to preview, open and test-print the templates of the configuration folder.
//
//   TFRTPVPrint::Imprimir("iTicket.txt", 1);          // the data module's current ticket
//   TFRTPVPrint::Imprimir("iTicket.txt", 1, codigo);   // that ticket's TicketBAI QR
//   TFRTPVPrint::Imprimir("iAperturaCajon.txt", 1);    // the cash drawer
//
// The output itself (destinations, QR and cut) is TSalidaTPV's; printing builds no window.

#include <QByteArray>
#include <QDialog>
#include <memory>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TCajaActual;
class TDM;
class TLocalConfig;
class TPlantillaTPV;
class TSalidaTPV;

class TFRTPVPrint : public QDialog
{
    Q_OBJECT
public:
    // Null arguments: the program's global data module, settings and folders.
    explicit TFRTPVPrint(QWidget *parent = nullptr, TDM *dm = nullptr, const TLocalConfig *config = nullptr,
                         const QString &dirIni = QString(), const QString &dirDatos = QString());
    ~TFRTPVPrint() override;

    static void Imprimir(const QString &plantilla, int copias, int ticketQR = 0);
    static void Previsualizar(int plantilla, QWidget *owner = nullptr);

    // Loads a template of the configuration folder.
    void Cargar(const QString &nombre);
    // 1: ticket printer, 0: cash drawer.
    void EnviarImpresora(int destino);
    void ImprimirQRTBAI(int ticket);
    // The expansion of the loaded template.
    QByteArray Expandido();

    static QString AjustarColumna(const QString &texto, int ancho, bool izquierda);
    TPlantillaTPV &PageProducer1();

    bool InPreview = false;
    QComboBox *CBImpresos = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QListWidget *LBAyuda = nullptr;
    QPushButton *Preview = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;

    void PreviewClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button3Click();
    void Button4Click();

    static const QStringList &Plantillas();

private:
    QString plantillaElegida() const;

    std::unique_ptr<TSalidaTPV> m_salida;
};
