#include "documents/orders/TFRRecepcionMatCompra.h"

#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "documents/orders/ComboSeries.h"
#include "documents/orders/TServicioRecepcion.h"
#include "masters/common/TablaRegistro.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const TFRMaterialPedido::Lado kRecepcion{"TFRRecepcionMatCompra",    "Recepción de Material", "Datos del Nuevo Albarán de compra:",
                                         "Cantidades a recepcionar", "Albarán de compra",     TServicioMaterialPedido::Compra};

} // namespace

TFRRecepcionMatCompra::TFRRecepcionMatCompra(QWidget *owner)
    : TFRMaterialPedido(owner, kRecepcion, DmRegistro().TPedidoCompra, DmRegistro().TDtPedidoCompra)
{
    Construye();
}

void TFRRecepcionMatCompra::DatosAntesDeFecha(QFormLayout &datos)
{
    ENumero = new QLineEdit(this);
    ENumero->setObjectName(QStringLiteral("ENumero"));
    ENumero->setMaxLength(12);
    connect(ENumero, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            ENumero->setText(t.toUpper());
    });
    datos.addRow(QStringLiteral("Su Nº de Albarán"), ENumero);
}

DBGrid *TFRRecepcionMatCompra::Anteriores(QVBoxLayout &l)
{
    l.addWidget(new QLabel(QStringLiteral("Cantidades recepcionadas anteriormente"), this));
    DBGRecibidas = RejillaAnteriores(this, "DBGRecibidas");
    l.addWidget(DBGRecibidas);
    return DBGRecibidas;
}

void TFRRecepcionMatCompra::TrasDescripcion(QVBoxLayout &l)
{
    auto *progreso = new QHBoxLayout;
    l.addLayout(progreso);
    PBProgreso = new QProgressBar(this);
    PBProgreso->setObjectName(QStringLiteral("PBProgreso"));
    progreso->addWidget(PBProgreso, 1);
    for (QLabel **e : {&LRegistros, &LPosicion, &LActual}) {
        *e = new QLabel(this);
        progreso->addWidget(*e);
    }
    LRegistros->setObjectName(QStringLiteral("LRegistros"));
    LPosicion->setObjectName(QStringLiteral("LPosicion"));
    LActual->setObjectName(QStringLiteral("LActual"));
    CBPreciosDescuentos = new QCheckBox(QStringLiteral("Confirmar Precios"), this);
    CBPreciosDescuentos->setObjectName(QStringLiteral("CBPreciosDescuentos"));
    l.addWidget(CBPreciosDescuentos);
}

void TFRRecepcionMatCompra::Botones(QHBoxLayout &fila)
{
    BImportarCSV = Boton(fila, "BImportarCSV", "Importar CSV", [this] { ImportarCSVClick(); });
}

void TFRRecepcionMatCompra::Prepara()
{
    ElegirFichero = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Importar CSV"), QString(), QStringLiteral("*.csv *.txt")); };
}

void TFRRecepcionMatCompra::ImportarCSVClick()
{
    const QString ruta = ElegirFichero ? ElegirFichero() : QString();
    if (ruta.isEmpty())
        return;
    grabaLinea();
    TServicioRecepcion s(DmRegistro().connection());
    const bool aviso = TLocalConfig::Global() ? TLocalConfig::Global()->avisoAnulado() : true;
    TServicioRecepcion::Resultado r;
    // The log is written as the file is applied (never held whole), put in place and opened at the
    // end; a refused file leaves its log too: why nothing of it was applied (a failure to save that
    // one is not told over the refusal).
    const QString carpeta = TUtilFicheros::RoamingDir();
    TServicioRecepcion::LogEnFichero log(carpeta);
    try {
        r = s.ImportarFichero(
            ruta, pedido(), CBPreciosDescuentos->isChecked(), aviso,
            [](const QString &) { return TUtilMensajes::Pregunta(QStringLiteral("MSG_CBARRAS_ANULADO")); },
            [this](int leidas, int total, const QString &codigo) {
                if (leidas == 1) {
                    LRegistros->setText(QString::number(total));
                    PBProgreso->setRange(0, total + 1);
                }
                // Shown at every half per cent, the first line and the last: a file of hundreds of
                // thousands of lines is not slowed by redrawing the window at each of them.
                if (leidas != 1 && leidas != total && qint64(leidas) * 200 / total == qint64(leidas - 1) * 200 / total)
                    return;
                PBProgreso->setValue(leidas);
                LPosicion->setText(QString::number(leidas));
                LActual->setText(codigo);
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            log.registro());
    } catch (const std::exception &e) {
        QString error;
        if (TServicioRecepcion::GuardarLog(carpeta, {QStringLiteral("ERROR - ") + MensajeError(e)}, &error))
            TUtilFicheros::ShellOpen(log.ruta());
        releer();
        throw;
    }
    QString error;
    if (!log.Cierra(&error))
        TUtilMensajes::Aviso(error);
    else
        TUtilFicheros::ShellOpen(log.ruta());
    releer();
}

int TFRRecepcionMatCompra::Convierte()
{
    return TServicioRecepcion(DmRegistro().connection()).Aceptar(pedido(), ComboSeries::Elegida(*ESerie), EFecha->date(), ENumero->text().trimmed());
}
