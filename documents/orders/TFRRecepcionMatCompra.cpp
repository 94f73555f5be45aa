#include "documents/orders/TFRRecepcionMatCompra.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/UUtil2.h"
#include "documents/orders/ComboSeries.h"
#include "documents/orders/TRejillasTallas.h"
#include "forms/framework/TamanoVentana.h"
#include "documents/orders/TServicioRecepcion.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"
#include "platform/ui/KeyFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFRRecepcionMatCompra::TFRRecepcionMatCompra(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFRRecepcionMatCompra"));
    setWindowTitle(QStringLiteral("Recepción de Material"));
    TDM &d = DmRegistro();
    tabladatos = &d.TDtPedidoCompra;
    if (!tabladatos->active())
        tabladatos->open();
    auto *l = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Datos del Nuevo Albarán de compra:"), this);
    titulo->setObjectName(QStringLiteral("LDatosNuevoAlbaran"));
    l->addWidget(titulo);
    auto *datos = new QFormLayout;
    l->addLayout(datos);
    ESerie = ComboSeries::Crear(this, QStringLiteral("ESerie"), d.connection(), QStringLiteral("A"));
    ENumero = new QLineEdit(this);
    ENumero->setObjectName(QStringLiteral("ENumero"));
    ENumero->setMaxLength(12);
    connect(ENumero, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            ENumero->setText(t.toUpper());
    });
    EFecha = new FechaEdit(QDate::currentDate(), this);
    EFecha->setObjectName(QStringLiteral("EFecha"));
    EFecha->setCalendarPopup(true);
    datos->addRow(QStringLiteral("Serie"), ESerie);
    datos->addRow(QStringLiteral("Su Nº de Albarán"), ENumero);
    datos->addRow(QStringLiteral("Fecha"), EFecha);
    l->addWidget(new QLabel(QStringLiteral("Cantidades a recepcionar"), this));
    DBGLineas = new DBGrid(this);
    DBGLineas->setObjectName(QStringLiteral("DBGLineas"));
    DBGLineas->setDataSet(tabladatos);
    TRejillasTallas::Columnas(*DBGLineas, QStringLiteral("R"), true, {}, true);
    TRejillasTallas::SoloCantidades(*DBGLineas, QStringLiteral("R"));
    l->addWidget(DBGLineas, 1);
    l->addWidget(new QLabel(QStringLiteral("Cantidades recepcionadas anteriormente"), this));
    DBGRecibidas = new DBGrid(this);
    DBGRecibidas->setObjectName(QStringLiteral("DBGRecibidas"));
    DBGRecibidas->setDataSet(tabladatos);
    DBGRecibidas->setReadOnly(true);
    TRejillasTallas::Columnas(*DBGRecibidas, QStringLiteral("S"), false);
    l->addWidget(DBGRecibidas);
    LDescripcion = new QLabel(this);
    LDescripcion->setObjectName(QStringLiteral("LDescripcion"));
    l->addWidget(LDescripcion);
    auto *progreso = new QHBoxLayout;
    l->addLayout(progreso);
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
    l->addWidget(CBPreciosDescuentos);
    auto *botones = new QHBoxLayout;
    l->addLayout(botones);
    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, void (TFRRecepcionMatCompra::*f)()) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f] { runGuarded([this, f] { (this->*f)(); }); });
    };
    boton(BLineaCompleta, "BLineaCompleta", "Linea Completa", &TFRRecepcionMatCompra::LineaCompletaClick);
    boton(BPedidoCompleto, "BPedidoCompleto", "Pedido Completo", &TFRRecepcionMatCompra::PedidoCompletoClick);
    auto orden = [&](QPushButton *&b, const char *nombre, const char *texto, const char *campos) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        const QString c = QString::fromLatin1(campos);
        connect(b, &QPushButton::clicked, this, [this, c] { runGuarded([this, c] { Ordena(c); }); });
    };
    orden(BPorArticulo, "BPorArticulo", "por Artículo", "C_PEDIDOCOMPRA;C_ARTICULO;CODIGO");
    orden(BPorColor, "BPorColor", "por Color", "C_PEDIDOCOMPRA;C_COLOR;C_ARTICULO");
    orden(BPorOrden, "BPorOrden", "por Orden Intro", "C_PEDIDOCOMPRA;CODIGO");
    boton(BImportarCSV, "BImportarCSV", "Importar CSV", &TFRRecepcionMatCompra::ImportarCSVClick);
    boton(BBTOk, "BBTOk", "&Aceptar", &TFRRecepcionMatCompra::BBTOkClick);
    BBTCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancel->setObjectName(QStringLiteral("BBTCancel"));
    botones->addWidget(BBTCancel);
    connect(BBTCancel, &QPushButton::clicked, this, &QDialog::reject);
    ElegirFichero = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Importar CSV"), QString(), QStringLiteral("*.csv *.txt")); };
    connect(tabladatos, &DataSet::currentChanged, this, [this] { runGuarded([this] { lineaActual(); }); });
    connect(tabladatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || f->fieldName() == QLatin1String("C_ARTICULO"))
            runGuarded([this] { lineaActual(); });
    });
    // The order form has them open; opened here too, so the window stands on its own.
    if (!tabladatos->active())
        tabladatos->open();
    tabladatos->first();
    TRejillasTallas::SinBotonPorDefecto(*this);
    // Enter moves on, "." is the decimal comma in a quantity.
    KeyFilter::install(this);
    TIdioma::instancia().DiccionarioFormlario(this);
    lineaActual();
    // The quantities are typed here: ten lines in sight, the window as large as the screen allows.
    TamanoVentana::Documento(*this, *DBGLineas);
}

void TFRRecepcionMatCompra::lineaActual()
{
    const bool hay = tabladatos->active() && !tabladatos->isEmpty();
    const QString articulo = hay ? tabladatos->fieldValue(QStringLiteral("C_ARTICULO")).toString() : QString();
    TRejillasTallas::Titula(*DBGLineas, articulo, QStringLiteral("R"));
    TRejillasTallas::Titula(*DBGRecibidas, articulo, QStringLiteral("S"));
    LDescripcion->setText(hay ? tabladatos->fieldValue(QStringLiteral("DESCRIPCION")).toString() : QString());
}

void TFRRecepcionMatCompra::Ordena(const QString &campos)
{
    if (tabladatos->isEditing())
        tabladatos->post();
    tabladatos->setIndexFieldNames(campos);
}

int TFRRecepcionMatCompra::pedido() const
{
    return DmRegistro().TPedidoCompra.fieldValue(QStringLiteral("CODIGO")).toInt();
}

void TFRRecepcionMatCompra::releer()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    tabladatos->refresh();
}

void TFRRecepcionMatCompra::LineaCompletaClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    if (tabladatos->isEmpty())
        return;
    TServicioRecepcion(DmRegistro().connection()).LineaCompleta(tabladatos->fieldValue(QStringLiteral("CODIGO")).toInt());
    releer();
}

void TFRRecepcionMatCompra::PedidoCompletoClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    TServicioRecepcion(DmRegistro().connection()).PedidoCompleto(pedido());
    releer();
}

void TFRRecepcionMatCompra::ImportarCSVClick()
{
    const QString ruta = ElegirFichero ? ElegirFichero() : QString();
    if (ruta.isEmpty())
        return;
    if (tabladatos->isEditing())
        tabladatos->post();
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

void TFRRecepcionMatCompra::BBTOkClick()
{
    if (tabladatos->isEditing())
        tabladatos->post();
    Connection &db = DmRegistro().connection();
    NotaCreada = TServicioRecepcion(db).Aceptar(pedido(), ComboSeries::Elegida(*ESerie), EFecha->date(), ENumero->text().trimmed());
    // The user is told a note exists: it is committed now, and the order form goes on in a new
    // transaction.
    Transaction &tx = db.defaultTransaction();
    if (tx.inTransaction()) {
        tx.commit();
        tx.start();
    }
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_REGISTRO_NUEVO"),
                            {TIdioma::instancia().traduce(QStringLiteral("Albarán de compra")), NotaCreada});
    tabladatos->refresh();
    accept();
}
