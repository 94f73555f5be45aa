#include "documents/actions/TFrProcesoFacturacionVenta.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "documents/actions/TFrProcesoFacturacionVentaAvanzada.h"
#include "forms/framework/GestionBrowses.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

Connection &db() { return TDM::Global()->connection(); }

// The rows of a small code table (series, listings) for a list.
void llenar(QComboBox *c, const QString &sql, bool conDescripcion)
{
    Statement st(db(), db().defaultTransaction().inTransaction() ? &db().defaultTransaction() : nullptr);
    st.prepare(sql);
    st.execute();
    QList<Row> filas;
    st.fetchRows(filas, -1);
    st.close();
    for (const Row &f : filas) {
        const QString codigo = f.value(0).toString().trimmed();
        c->addItem(conDescripcion ? codigo + QStringLiteral(" - ") + f.value(1).toString().trimmed() : codigo, f.value(0));
    }
}

QComboBox *series(QWidget *parent, const char *nombre)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(nombre));
    llenar(c, QStringLiteral("SELECT CODIGO FROM TSERIE ORDER BY CODIGO"), false);
    const int a = c->findText(QStringLiteral("A"));
    if (a >= 0)
        c->setCurrentIndex(a);
    return c;
}

} // namespace

TFrProcesoFacturacionVenta::TFrProcesoFacturacionVenta(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrProcesoFacturacionVenta"));
    setWindowTitle(QStringLiteral("Proceso de Facturación"));
    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar"));
    AcSalir = barra->addAction(QStringLiteral("&Salir"));
    AcSalir->setObjectName(QStringLiteral("AcSalir"));
    AcSalir->setShortcut(QKeySequence(Qt::Key_Escape));
    AcFacturar = barra->addAction(QStringLiteral("&Facturar"));
    AcFacturar->setObjectName(QStringLiteral("AcFacturar"));
    AcFacAvanzada = barra->addAction(QStringLiteral("Fac. Avanzada"));
    AcFacAvanzada->setObjectName(QStringLiteral("AcFacAvanzada"));
    lay->addWidget(barra);

    auto *rejilla = new QGridLayout;
    const char *captions[] = {nullptr, "Facturar código de listado", "Facturar una s&erie", "Facturar un &cliente",
                              "Facturar un &albarán", "Facturarlo &todo"};
    const char *nombres[] = {nullptr, "RBListado", "RBSerie", "RBCliente", "RBAlbaran", "RBTodo"};
    for (int tag = 1; tag <= 5; ++tag) {
        auto *rb = new QRadioButton(QString::fromUtf8(captions[tag]), this);
        rb->setObjectName(QString::fromLatin1(nombres[tag]));
        rb->setProperty("Tag", tag);
        rb->setAutoExclusive(false);
        connect(rb, &QRadioButton::clicked, this, [this, tag] { SeleccionClick(tag); });
        Opciones[tag] = rb;
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(tag));
        auto *h = new QHBoxLayout(panel);
        h->setContentsMargins(0, 0, 0, 0);
        Paneles[tag] = panel;
        rejilla->addWidget(rb, tag, 0);
        rejilla->addWidget(panel, tag, 1);
    }
    DBLCBSerie3 = series(Paneles[1], "DBLCBSerie3");
    DBLCBListado = new QComboBox(Paneles[1]);
    DBLCBListado->setObjectName(QStringLiteral("DBLCBListado"));
    llenar(DBLCBListado, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TLISTADO ORDER BY CODIGO"), true);
    Paneles[1]->layout()->addWidget(DBLCBSerie3);
    Paneles[1]->layout()->addWidget(DBLCBListado);
    DBLCBSerie1 = series(Paneles[2], "DBLCBSerie1");
    Paneles[2]->layout()->addWidget(DBLCBSerie1);
    DBLCBSerie2 = series(Paneles[3], "DBLCBSerie2");
    LCliente = new QLabel(QStringLiteral("Cliente:"), Paneles[3]);
    LCliente->setObjectName(QStringLiteral("LCliente"));
    ECliente = new QLineEdit(Paneles[3]);
    ECliente->setObjectName(QStringLiteral("ECliente"));
    BCliente = new QPushButton(QStringLiteral("Cliente"), Paneles[3]);
    BCliente->setObjectName(QStringLiteral("BCliente"));
    AcCliente = new QAction(QStringLiteral("Cliente"), this);
    AcCliente->setObjectName(QStringLiteral("AcCliente"));
    connect(BCliente, &QPushButton::clicked, AcCliente, &QAction::trigger);
    for (QWidget *w : {static_cast<QWidget *>(DBLCBSerie2), static_cast<QWidget *>(LCliente), static_cast<QWidget *>(ECliente),
                       static_cast<QWidget *>(BCliente)})
        Paneles[3]->layout()->addWidget(w);
    EAlbaran = new QLineEdit(Paneles[4]);
    EAlbaran->setObjectName(QStringLiteral("EAlbaran"));
    BAlbaran = new QPushButton(QStringLiteral("Albarán"), Paneles[4]);
    BAlbaran->setObjectName(QStringLiteral("BAlbaran"));
    AcAlbaran = new QAction(QStringLiteral("Albarán"), this);
    AcAlbaran->setObjectName(QStringLiteral("AcAlbaran"));
    connect(BAlbaran, &QPushButton::clicked, AcAlbaran, &QAction::trigger);
    Paneles[4]->layout()->addWidget(EAlbaran);
    Paneles[4]->layout()->addWidget(BAlbaran);
    lay->addLayout(rejilla);

    auto *fecha = new QHBoxLayout;
    auto *lFecha = new QLabel(QStringLiteral("Fecha Facturación"), this);
    lFecha->setObjectName(QStringLiteral("LFecha"));
    DEFecha = new FechaEdit(QDate::currentDate(), this);
    DEFecha->setObjectName(QStringLiteral("DEFecha"));
    DEFecha->setCalendarPopup(true);
    DEFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fecha->addWidget(lFecha);
    fecha->addWidget(DEFecha);
    fecha->addStretch(1);
    lay->addLayout(fecha);

    connect(AcSalir, &QAction::triggered, this, [this] {
        Transaction &tx = db().defaultTransaction();
        if (tx.inTransaction())
            tx.commit();
        accept();
    });
    connect(AcFacturar, &QAction::triggered, this, [this] { runGuarded([this] { AcFacturarExecute(); }); });
    connect(AcFacAvanzada, &QAction::triggered, this, [this] { runGuarded([this] { abrirAvanzada(); }); });
    connect(AcCliente, &QAction::triggered, this, [this] { runGuarded([this] { buscarTercero(); }); });
    connect(AcAlbaran, &QAction::triggered, this, [this] { runGuarded([this] { buscarAlbaran(); }); });
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrProcesoFacturacionVenta::prepararCompra()
{
    setObjectName(QStringLiteral("TFrProcesoFacturacionCompra"));
    setWindowTitle(QStringLiteral("Proceso Facturación Compra"));
    LCliente->setText(QStringLiteral("Proveedor:"));
    Opciones[3]->setText(QStringLiteral("Facturar un &Proveedor"));
    BCliente->setText(QStringLiteral("Proveedor"));
    AcCliente->setText(QStringLiteral("Proveedor"));
    // Purchases are invoiced by series or by supplier: one note and everything have no panel
    // here (their radio buttons stay, and say the process is not available).
    Paneles[4]->hide();
    Paneles[5]->hide();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrProcesoFacturacionVenta::DeshabilitarOpciones()
{
    for (int tag = 1; tag <= 5; ++tag)
        Paneles[tag]->setEnabled(false);
    AcCliente->setEnabled(false);
    AcAlbaran->setEnabled(false);
}

void TFrProcesoFacturacionVenta::DesmarcarOpciones()
{
    for (int tag = 1; tag <= 5; ++tag)
        Opciones[tag]->setChecked(false);
}

void TFrProcesoFacturacionVenta::SeleccionClick(int tag)
{
    DeshabilitarOpciones();
    Paneles[tag]->setEnabled(true);
    if (tag == 3)
        AcCliente->setEnabled(true);
    if (tag == 4)
        AcAlbaran->setEnabled(true);
    for (int t = 1; t <= 5; ++t)
        Opciones[t]->setChecked(t == tag);
    if (tag == 1)
        DBLCBSerie3->setFocus();
    else if (tag == 2 && DBLCBSerie1->isEnabled())
        DBLCBSerie1->setFocus();
    else if (tag == 3)
        DBLCBSerie2->setFocus();
    else if (tag == 4)
        EAlbaran->setFocus();
}

int TFrProcesoFacturacionVenta::OpcionElegida() const
{
    for (int tag = 1; tag <= 5; ++tag)
        if (Opciones[tag]->isChecked())
            return tag;
    return 0;
}

int TFrProcesoFacturacionVenta::entero(QLineEdit *e) const
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FAC_NO_NUMERO"), {e->text().trimmed()}));
    return v;
}

void TFrProcesoFacturacionVenta::AcFacturarExecute()
{
    const int opcion = OpcionElegida();
    if (opcion == 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FAC_SIN_OPCION")));
    if (tipo() == TServicioFacturacion::Compra && (opcion == 4 || opcion == 5))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FAC_NO_DISPONIBLE")));
    TServicioFacturacion s(db(), tipo());
    const QDate fecha = DEFecha->date();
    switch (opcion) {
    case 1:
        if (DBLCBListado->currentIndex() < 0)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FAC_SIN_LISTADO")));
        Ultimo = s.FacturarListadoSerie(DBLCBSerie3->currentText(), DBLCBListado->currentData().toInt(), fecha);
        break;
    case 2:
        Ultimo = s.FacturarSerie(DBLCBSerie1->currentText(), fecha);
        break;
    case 3: {
        const int tercero = entero(ECliente);
        if (!s.ExisteTercero(tercero))
            throw DataSetError(TraduceMensajeFmt(tipo() == TServicioFacturacion::Venta ? QStringLiteral("RSE_FAC_CLIENTE_NO_EXISTE")
                                                                                    : QStringLiteral("RSE_FAC_PROVEEDOR_NO_EXISTE"),
                                                 {ECliente->text().trimmed()}));
        Ultimo = s.FacturarTerceroSerie(tercero, DBLCBSerie2->currentText(), fecha);
        break;
    }
    case 4:
        Ultimo = s.FacturarAlbaran(entero(EAlbaran), fecha);
        break;
    default:
        Ultimo = s.FacturarTodo(fecha);
        break;
    }
    TServicioFacturacion::MostrarResumen(tipo(), Ultimo);
    if (tipo() == TServicioFacturacion::Venta && Ultimo.pendienteTBAI && TUtilMensajes::Pregunta(QStringLiteral("MSG_FRA_TBAI"), 1))
        TRegistroVentanas::Ejecutar(QStringLiteral("TFrSincronizaTBAI.Ejecutar"), this, {{QStringLiteral("fecha"), fecha}});
    DeshabilitarOpciones();
    DesmarcarOpciones();
}

void TFrProcesoFacturacionVenta::abrirAvanzada()
{
    TFrProcesoFacturacionVentaAvanzada f(this);
    DialogService::instance().execDialog(f);
}

void TFrProcesoFacturacionVenta::buscarTercero()
{
    const QVariant c = GestionClientes(this, true);
    if (!c.isNull())
        ECliente->setText(c.toString());
}

void TFrProcesoFacturacionVenta::buscarAlbaran()
{
    const int a = GestionAlbaranes(this, true);
    if (a != 0)
        EAlbaran->setText(QString::number(a));
}
