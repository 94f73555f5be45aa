#include "forms/admin/TFrConfiguracionLocal.h"

#include "core/IUrlOpener.h"
#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/TFrSeleccionarImpresora.h"
#include "forms/admin/TInstantaneaConfig.h"
#include "forms/admin/TMantenimientoServicio.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
enum class Tipo { Texto, Entero, Logico, Secreto, Carpeta, Impresora, Idioma };
const QString kDesarrollador = QStringLiteral("QV40 Zev Software");
const QString kNifDesarrollador = QStringLiteral("B00000000");

const QStringList &regimenes()
{
    static const QStringList r{
        "01 - Régimen General", "02 - Exportación", "03 - Bienes usados, objetos arte, antiguedades o colecciones",
        "04 - Régimen especial del oro inversión", "05 - Agencias de viajes",
        "06 - Régimen especial grupo de entidade en IVA (Nivel Avanzado)", "07 - Criterio de caja",
        "08 - Op. sujetas a IPSI/IGIC", "09 - Agencias de viajes mediadoras (D.A. 3ª Reg. Facturación)",
        "10 - Cobros por cuenta de terceros por honorarios, propiedad industrial, de autor, asociados, colegios profesionales, etc.",
        "11 - Arrendamiento de local de negocio sujeto a retención",
        "12 - Arrendamiento de local de negocio NO sujeto a retención",
        "13 - Arrendamiento de local de negocio sujeto y no sujeto a retención",
        "14 - Facturas con IVA pte devengo en certificaciones de obra para Administración Pública",
        "15 - Facturas con IVA pte devengo en operaciones de tracto sucesivo",
        "51 - Operaciones en recargo de equivalencia", "52 - Operaciones en régimen simplificado"};
    return r;
}

// Labels of the generators the program knows; any other user generator is listed by its name.
const QHash<QString, QString> &nombresGenerador()
{
    static const QHash<QString, QString> n{
        {"GC_CLIENTE", "Cliente"}, {"GC_PROVEEDOR", "Proveedor"}, {"GC_AGENTE", "Agente"},
        {"GC_CENTROPESAJE", "Agente compra"}, {"GC_PEDIDOVENTA", "Generador de Pedido de Venta"},
        {"GC_PEDIDOCOMPRA", "Generador de Pedido de Compra"}, {"GC_ALBARAN", "Generador de Albarán"},
        {"GC_PEDIDO", "Generador de Albarán de Compra"}, {"GC_RECIBO", "Generador de documento de Cobro"},
        {"GC_DOCPAGO", "Generador de documento de Pago"}, {"GC_COBRO", "Generador de Cobro"},
        {"GC_PAGO", "Generador de Pago"}, {"GC_ARTICULO", "Generador de Artículo"},
        {"GC_REGULARIZACION", "Generador de Regularizaciones"}, {"GC_FAMILIA", "Generador de Familia"},
        {"GC_MOVIMIENTOALMACEN", "Generador de Mov. de Almacén"}, {"GC_COLOR", "Generador de Característica 1"},
        {"GC_BANCO", "Generador de Bancos"}, {"GC_ACABADO", "Generador de Característica 3"},
        {"GC_TICKET", "Generador de Tickets"}, {"GC_BARRAS", "Generador de Código de Barras"},
        {"GC_CIERRE", "Generador de Cierres"}};
    return n;
}

QString traduce(const QString &t)
{
    return TIdioma::instancia().traduce(t);
}
} // namespace

namespace {
// A label read as a link: underlined, a pointing hand, a click opens its page.
class EnlaceTicketBAI : public QLabel
{
public:
    EnlaceTicketBAI(QWidget *parent, std::function<void()> abre) : QLabel(QStringLiteral("TicketBAI"), parent), m_abre(std::move(abre))
    {
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        setPalette(p);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_abre();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> m_abre;
};
} // namespace

struct TFrConfiguracionLocal::Ajuste {
    QString pestana, etiqueta, nombre;
    Tipo tipo;
    std::function<QVariant(const TLocalConfig &)> lee;
    std::function<void(const TLocalConfig &, const QVariant &)> escribe;
};

#define AJ_T(p, e, prop, set) {p, e, #prop, Tipo::Texto, [](const TLocalConfig &c) { return QVariant(c.prop()); }, [](const TLocalConfig &c, const QVariant &v) { c.set(v.toString()); }}
#define AJ_F(p, e, prop, set, t) {p, e, #prop, t, [](const TLocalConfig &c) { return QVariant(c.prop()); }, [](const TLocalConfig &c, const QVariant &v) { c.set(v.toString()); }}
#define AJ_I(p, e, prop, set) {p, e, #prop, Tipo::Entero, [](const TLocalConfig &c) { return QVariant(c.prop()); }, [](const TLocalConfig &c, const QVariant &v) { c.set(v.toInt()); }}
#define AJ_B(p, e, prop, set) {p, e, #prop, Tipo::Logico, [](const TLocalConfig &c) { return QVariant(c.prop()); }, [](const TLocalConfig &c, const QVariant &v) { c.set(v.toBool()); }}
#define AJ_M(p, e, miembro, t) {p, e, #miembro, t, [](const TLocalConfig &c) { return c.miembro.Valor(); }, [](const TLocalConfig &c, const QVariant &v) { c.miembro.setValor(v); }}

const QList<TFrConfiguracionLocal::Ajuste> &TFrConfiguracionLocal::ajustes()
{
    static const QList<Ajuste> a{
        AJ_M("", "Idioma", Idioma, Tipo::Idioma),
        AJ_B("General", "Usar formularios Configurables", UsarNuevosForms, setUsarNuevosForms),
        AJ_I("General", "Nº de copias al imprimir", DefaultNCopias, setDefaultNCopias),
        AJ_T("General", "Responsable Presupuesto", ResponsablePresupuesto, setResponsablePresupuesto),
        AJ_I("General", "Almacén por defecto (0 = sin almacén por defecto)", AlmacenDefecto, setAlmacenDefecto),
        AJ_I("General", "Nº Decimales Calculadora", numerodecimalescalculadora, setNumerodecimalescalculadora),
        AJ_I("General", "Cantidad por defecto Ventas", CantidadDefectoAlbaran, setCantidadDefectoAlbaran),
        AJ_I("General", "Cantidad por defecto Compras", CantidadDefectoPedido, setCantidadDefectoPedido),
        AJ_T("General", "Contabilidad (CONTAPLUS-CONTAPRO-VISUALCONTA)", ProgramaContabilidad, setProgramaContabilidad),
        AJ_T("General", "Usuario por defecto (no se recomienda)", MiUsuarioLocal, setMiUsuarioLocal),
        AJ_F("General", "Password por defecto (no se recomienda)", MiPasswordLocal, setMiPasswordLocal, Tipo::Secreto),
        AJ_I("General", "Forma de Pago defecto Clientes (pte)", FormaPagoCliente, setFormaPagoCliente),
        AJ_F("General", "Ruta para las imágenes", RutaImg, setRutaImg, Tipo::Carpeta),
        AJ_I("General", "1ª Temporada activa", temporadaActiva1, setTemporadaActiva1),
        AJ_I("General", "2ª Temporada activa", temporadaActiva2, setTemporadaActiva2),
        AJ_B("General", "Filtro temporada", filtroTemporada, setFiltroTemporada),
        AJ_B("General", "Código del artículo automático", GeneradorCodigoArticulo, setGeneradorCodigoArticulo),
        AJ_B("General", "Ver siempre Últimos Precios (ventas)", UltimosPreciosDefectoVenta, setUltimosPreciosDefectoVenta),
        AJ_B("General", "Ver siempre Últimos Precios (compras)", UltimosPreciosDefectoCompra, setUltimosPreciosDefectoCompra),
        AJ_B("General", "Avisar de Stock Recomendado", AvisarStockNegativo, setAvisarStockNegativo),
        AJ_B("General", "Permitir editar Albaranes ya facturados", editarAlbaranFacturado, setEditarAlbaranFacturado),
        AJ_B("General", "Aviso Anulado", avisoAnulado, setAvisoAnulado),
        AJ_B("General", "Configurar Formularios", ConfigurarForms, setConfigurarForms),
        AJ_B("General", "Filtro Base (requiere reiniciar aplicación)", filtroBase, setFiltroBase),
        AJ_T("General", "Facturas", FiltroBaseFactura, setFiltroBaseFactura),
        AJ_B("General", "Recibos RCUR", AvisarStockSiSuma, setAvisarStockSiSuma),
        AJ_B("General", "Sepa CORE-COR1", sepaCORE, setSepaCORE),
        AJ_T("General", "Serie Reposición", serieReposicion, setSerieReposicion),
        AJ_F("General", "Ruta para Exportar Excel", RutaExcel, setRutaExcel, Tipo::Carpeta),
        AJ_I("TPV", "Caja por Defecto", DefaultCaja, setDefaultCaja),
        AJ_T("TPV", "Puerto Visor LCD", VisorLCDPort, setVisorLCDPort),
        AJ_I("TPV", "Nº de columnas totales", ColumnasTickets, setColumnasTickets),
        AJ_I("TPV", "Nº de columnas descripción", ColumnasDescripcion, setColumnasDescripcion),
        AJ_I("TPV", "Nº de columnas cantidad", ColumnasCantidad, setColumnasCantidad),
        AJ_I("TPV", "Nº de columnas precio", ColumnasPrecio, setColumnasPrecio),
        AJ_I("TPV", "Nº de columnas subtotal", ColumnasSubtotal, setColumnasSubtotal),
        AJ_F("TPV", "Puerto Impresora de Tickets", PrinterPort, setPrinterPort, Tipo::Impresora),
        AJ_F("TPV", "Puerto Cajón portamonedas", CajonPort, setCajonPort, Tipo::Impresora),
        AJ_T("TPV", "Máscara Impre. Tickets Terminal Server", MascaraImpresoraTickets, setMascaraImpresoraTickets),
        AJ_T("TPV", "Máscara Precios", MascaraPreciosTickets, setMascaraPreciosTickets),
        AJ_B("TPV", "Acceso Directo TPV", AccesoDirectoTPV, setAccesoDirectoTPV),
        AJ_B("TPV", "Agrupa Líneas por artículo", AgrupaLineasArticulo, setAgrupaLineasArticulo),
        AJ_B("TPV", "Concepto Ticket Descripción", conceptoTicketDescripcion, setConceptoTicketDescripcion),
        AJ_M("TPV", "Impresión directa en puerto", PrintPuerto, Tipo::Logico),
        AJ_M("TPV", "TPV Tactil", TPVTactil, Tipo::Logico),
        AJ_M("TPV", "Mostrar botón Sin Imprimir", MostrarBotonSinImprimir, Tipo::Logico),
        AJ_M("TPV", "Solicitar C.Postal en Tickets", cpostalTPV, Tipo::Logico),
        AJ_M("TPV", "Imprimir Ticket en Cobro Directo", ImprimirTicketCobroDirectoTPV, Tipo::Logico),
        AJ_T("Envío E-Mail", "Nombre del servidor SMTP", SmtpServerName, setSmtpServerName),
        AJ_I("Envío E-Mail", "Puerto", SmtpServerPort, setSmtpServerPort),
        AJ_T("Envío E-Mail", "Usuario", SmtpUserName, setSmtpUserName),
        AJ_F("Envío E-Mail", "Contraseña", SmtpUserPassword, setSmtpUserPassword, Tipo::Secreto),
        AJ_I("Envío E-Mail", "Auth. (0: atNone; 1:atLogin)", SmtpAuthType, setSmtpAuthType),
        AJ_T("Envío E-Mail", "E-Mail de Envío y confirmación", SmtpUserEmail, setSmtpUserEmail),
        AJ_B("Envío E-Mail", "Cuerpo Mensaje en HTML", cuerpoHTML, setCuerpoHTML),
        AJ_B("Envío E-Mail", "Solicitar confirmación de lectura", confirmacionLectura, setConfirmacionLectura),
        AJ_T("Envío E-Mail", "Cuerpo Albarán", FileCuerpoMsgAlbaran, setFileCuerpoMsgAlbaran),
        AJ_M("TicketBAI", "Habilitar Ticket BAI", HabilitarTBAI, Tipo::Logico),
        AJ_M("TicketBAI", "Depuración TicketBAI", DebugModeTBAI, Tipo::Logico),
        AJ_M("TicketBAI", "Modo Sincrono TicketBAI", ModoSincronoTicketBAI, Tipo::Logico),
        AJ_M("TicketBAI", "Verificar Datos Cliente", VerificarDatosCliente, Tipo::Logico),
        AJ_M("TicketBAI", "Certificado", CertificadoTBAI, Tipo::Carpeta),
        AJ_M("TicketBAI", "Password", PassCertTBAI, Tipo::Secreto),
        AJ_M("TicketBAI", "Dispositivo", DispositivoTBAI, Tipo::Texto),
        AJ_M("TicketBAI", "Nº Serie Dispositivo", NumeroSerieDispositivoTBAI, Tipo::Texto),
    };
    return a;
}

std::function<QString(QWidget *, const QString &)> &TFrConfiguracionLocal::PedirCarpeta()
{
    static std::function<QString(QWidget *, const QString &)> f = [](QWidget *w, const QString &actual) {
        return QFileDialog::getExistingDirectory(w, traduce(QStringLiteral("Seleccione el directorio")), actual);
    };
    return f;
}

std::function<QString(QWidget *, const QString &)> &TFrConfiguracionLocal::PedirCertificado()
{
    static std::function<QString(QWidget *, const QString &)> f = [](QWidget *w, const QString &actual) {
        return QFileDialog::getOpenFileName(w, QString(), actual,
                                            QStringLiteral("PFX-encoded certificate (*.pfx *.PFX);;PEM-encoded certificate "
                                                           "(*.pem *.PEM);;DER-encoded certificate (*.cer *.CER)"));
    };
    return f;
}

bool TFrConfiguracionLocal::CorreoValido(const QString &correo)
{
    if (correo.isEmpty())
        return true;
    const int arroba = int(correo.indexOf(QLatin1Char('@')));
    if (arroba < 1)
        return false;
    const int punto = int(correo.indexOf(QLatin1Char('.'), arroba + 1));
    return punto > arroba + 1 && punto < correo.size() - 1;
}

TFrConfiguracionLocal::TFrConfiguracionLocal(QWidget *owner)
    : QDialog(owner), m_dm(TUtilAdministracion::DM()), m_cfg(*TLocalConfig::Global())
{
    setObjectName(QStringLiteral("TFrConfiguracionLocal"));
    setWindowTitle(QStringLiteral("Configuración Local"));
    setModal(true);
    resize(860, 680);
    // Everything the window may change is kept as it is now, for Cancel.
    m_inicial = std::make_unique<TInstantaneaConfig>(m_cfg);
    // The row is edited in memory while the person works: no transaction is held open (a sale
    // moves the TicketBAI chain head of this very row). OK writes it in a short one.
    Transaction &t = m_dm.connection().defaultTransaction();
    if (t.inTransaction())
        throw TUtilAdministracion::Error("RSE_TERMINE_EDICION");
    m_transaccionPropia = true;
    try {
        construye();
        carga();
        DataSet &e = m_dm.TEmpresaEjercicio;
        if (!e.active())
            e.open();
        if (e.isEditing())
            e.post();
        if (!e.isEmpty())
            e.edit();
    } catch (...) {
        // No destructor runs for a window that was never made: its transaction ends here.
        if (m_dm.TEmpresaEjercicio.isEditing())
            m_dm.TEmpresaEjercicio.cancel();
        if (t.inTransaction())
            t.rollback();
        throw;
    }
    PageControl1->setCurrentIndex(0);
    TUtilAdministracion::Traduce(this);
}

TFrConfiguracionLocal::~TFrConfiguracionLocal()
{
    if (m_transaccionPropia) {
        DataSet &e = m_dm.TEmpresaEjercicio;
        if (e.isEditing())
            e.cancel();
        Transaction &t = m_dm.connection().defaultTransaction();
        if (t.inTransaction())
            t.rollback();
        e.refresh();
    }
}

QString TFrConfiguracionLocal::PaginaTicketBAI()
{
    return QStringLiteral("https://www.izenpe.eus");
}

QToolButton *TFrConfiguracionLocal::conBoton(QWidget *pagina, QWidget *campo, const QString &nombre)
{
    // The field and its "..." share the field's row.
    auto *f = qobject_cast<QFormLayout *>(pagina->layout());
    int fila = -1;
    QFormLayout::ItemRole rol;
    f->getWidgetPosition(campo, &fila, &rol);
    auto *b = new QToolButton(pagina);
    b->setText(QStringLiteral("..."));
    b->setObjectName(nombre);
    if (fila < 0)
        return b;
    f->removeWidget(campo);
    auto *h = new QWidget(pagina);
    auto *l = new QHBoxLayout(h);
    l->setContentsMargins(0, 0, 0, 0);
    campo->setParent(h);
    l->addWidget(campo, 1);
    b->setParent(h);
    l->addWidget(b);
    f->setWidget(fila, QFormLayout::FieldRole, h);
    return b;
}

void TFrConfiguracionLocal::eligeCarpeta(const QString &campo)
{
    DataSet &e = m_dm.TEmpresaEjercicio;
    QString v = PedirCarpeta()(this, e.fieldValue(campo).toString());
    while (v.endsWith(QLatin1Char('/')) && v.size() > 1)
        v.chop(1);
    if (v.isEmpty())
        return;
    if (!e.isEditing())
        e.edit();
    e.setFieldValue(campo, v);
}

QWidget *TFrConfiguracionLocal::pagina(const QString &titulo)
{
    if (QWidget *p = m_paginas.value(titulo))
        return p;
    auto *scroll = new QScrollArea(PageControl1);
    scroll->setWidgetResizable(true);
    auto *p = new QWidget(scroll);
    p->setObjectName(QStringLiteral("TS") + QString(titulo).remove(QLatin1Char(' ')).remove(QChar(u'í')));
    new QFormLayout(p);
    scroll->setWidget(p);
    PageControl1->addTab(scroll, titulo);
    m_paginas.insert(titulo, p);
    return p;
}

void TFrConfiguracionLocal::campoEmpresa(QWidget *p, const QString &campo, const QString &etiqueta, int tipo)
{
    DataSet &e = m_dm.TEmpresaEjercicio;
    if (!e.active())
        e.open();
    if (!e.findField(campo))
        return;   // a column this database does not have yet
    auto *f = qobject_cast<QFormLayout *>(p->layout());
    QWidget *w = nullptr;
    if (tipo == 1) {
        auto *m = new DBMemo(p);
        m->bind(&e, campo);
        w = m;
    } else if (tipo == 2) {
        auto *c = new DBCheckBox(p);
        c->bind(&e, campo);
        c->setValues(QStringLiteral("1"), QStringLiteral("0"));
        c->setText(etiqueta);
        w = c;
    } else {
        auto *d = new DBEdit(p);
        d->bind(&e, campo);
        w = d;
    }
    w->setObjectName(QStringLiteral("DB") + campo);
    if (tipo == 2)
        f->addRow(QString(), w);
    else
        f->addRow(etiqueta, w);
    m_controles.insert(campo, w);
}

void TFrConfiguracionLocal::construye()
{
    auto *raiz = new QVBoxLayout(this);
    auto *arriba = new QFormLayout;
    raiz->addLayout(arriba);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1, 1);
    for (const char *t : {"General", "TPV", "Generadores", "Emisión PDF", "Envío E-Mail", "TicketBAI"})
        pagina(QString::fromUtf8(t));

    for (const Ajuste &a : ajustes()) {
        QWidget *p = a.pestana.isEmpty() ? this : pagina(a.pestana);
        QWidget *w = nullptr;
        QWidget *fila = nullptr;
        if (a.tipo == Tipo::Logico) {
            auto *c = new QCheckBox(a.etiqueta, p);
            w = fila = c;
        } else if (a.tipo == Tipo::Idioma) {
            // The two languages of the dictionary, by name; the setting keeps the column's code.
            auto *c = new QComboBox(p);
            c->addItem(traduce(QStringLiteral("Castellano")), QStringLiteral("ESP"));
            c->addItem(traduce(QStringLiteral("Euskera")), QStringLiteral("EUS"));
            w = fila = c;
        } else {
            auto *e = new QLineEdit(p);
            if (a.tipo == Tipo::Secreto)
                e->setEchoMode(QLineEdit::Password);
            w = fila = e;
            if (a.tipo == Tipo::Carpeta || a.tipo == Tipo::Impresora || a.nombre == u"SmtpUserEmail") {
                fila = new QWidget(p);
                auto *h = new QHBoxLayout(fila);
                h->setContentsMargins(0, 0, 0, 0);
                e->setParent(fila);
                h->addWidget(e);
                auto *b = new QToolButton(fila);
                b->setText(QStringLiteral("..."));
                b->setObjectName(QStringLiteral("B") + a.nombre);
                h->addWidget(b);
                const QString nombre = a.nombre;
                const Tipo tipo = a.tipo;
                connect(b, &QToolButton::clicked, this, [this, e, nombre, tipo] {
                    runGuarded([&] {
                        QString v;
                        if (tipo == Tipo::Impresora) {
                            TFrSeleccionarImpresora s(this);
                            if (DialogService::instance().execDialog(s) != QDialog::Accepted)
                                return;
                            v = s.Seleccionada();
                        } else if (nombre == u"CertificadoTBAI") {
                            v = PedirCertificado()(this, e->text());
                        } else if (nombre == u"SmtpUserEmail") {
                            v = e->text();
                            if (!DialogService::pideTexto(traduce(QStringLiteral("Introduce el correo electrónico")),
                                                                     QStringLiteral("E-MAIL"), v))
                                return;
                            if (!CorreoValido(v))
                                throw TUtilAdministracion::Error("RSE_CORREO_INCORRECTO");
                            e->setText(v);
                            return;
                        } else {
                            v = PedirCarpeta()(this, e->text());
                            while (v.endsWith(QLatin1Char('/')) && v.size() > 1)
                                v.chop(1);
                        }
                        if (!v.isEmpty())
                            e->setText(v);
                    });
                });
                if (a.nombre == u"SmtpUserEmail")
                    e->setReadOnly(true);
            }
        }
        w->setObjectName(QStringLiteral("E") + a.nombre);
        if (a.pestana.isEmpty())
            arriba->addRow(a.etiqueta, fila);
        else if (a.tipo == Tipo::Logico)
            qobject_cast<QFormLayout *>(p->layout())->addRow(QString(), fila);
        else
            qobject_cast<QFormLayout *>(p->layout())->addRow(a.etiqueta, fila);
        m_controles.insert(a.nombre, w);
    }

    QWidget *general = pagina(QStringLiteral("General"));
    campoEmpresa(general, QStringLiteral("CORREOPEDIDOS"), QStringLiteral("Correo electrónico para recepción de notas de pedidos"));
    // The address is not typed in place: its button asks for it and checks it.
    if (auto *correo = qobject_cast<DBEdit *>(m_controles.value(QStringLiteral("CORREOPEDIDOS")))) {
        correo->setReadOnly(true);
        QToolButton *b = conBoton(general, correo, QStringLiteral("BCORREOPEDIDOS"));
        connect(b, &QToolButton::clicked, this, [this] {
            runGuarded([this] {
                DataSet &e = m_dm.TEmpresaEjercicio;
                QString v = e.fieldValue(QStringLiteral("CORREOPEDIDOS")).toString();
                if (!DialogService::pideTexto(traduce(QStringLiteral("Introduce el correo electrónico")), QStringLiteral("E-MAIL"), v))
                    return;
                v = v.trimmed();
                if (!CorreoValido(v))
                    throw TUtilAdministracion::Error("RSE_CORREO_INCORRECTO");
                if (!e.isEditing())
                    e.edit();
                e.setFieldValue(QStringLiteral("CORREOPEDIDOS"), v);
            });
        });
    }
    BFicheroConfig = new QPushButton(QStringLiteral("Fichero Config"), general);
    BFicheroConfig->setObjectName(QStringLiteral("BFicheroConfig"));
    qobject_cast<QFormLayout *>(general->layout())->addRow(QString(), BFicheroConfig);
    connect(BFicheroConfig, &QPushButton::clicked, this,
            [this] { TUtilAdministracion::Abridor().open(QUrl::fromLocalFile(m_cfg.FicheroIni())); });

    QWidget *tpv = pagina(QStringLiteral("TPV"));
    for (const auto &[c, e] : QList<QPair<QString, QString>>{{"DATADIR_CENTRAL", "Ruta Central"}, {"USUARIO_CENTRAL", "Usuario"},
                                                             {"CONTRASENA_CENTRAL", "Contraseña"}, {"C_CLIENTE_CENTRAL", "C.Cliente Central"}})
        campoEmpresa(tpv, c, e);
    if (auto *clave = qobject_cast<QLineEdit *>(m_controles.value(QStringLiteral("CONTRASENA_CENTRAL"))))
        clave->setEchoMode(QLineEdit::Password);
    BPruebaCentral = new QPushButton(QStringLiteral("Prueba"), tpv);
    BPruebaCentral->setObjectName(QStringLiteral("BPruebaCentral"));
    BPruebaCentral->setEnabled(m_controles.contains(QStringLiteral("DATADIR_CENTRAL")));
    qobject_cast<QFormLayout *>(tpv->layout())->addRow(QString(), BPruebaCentral);
    connect(BPruebaCentral, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            // The row is stored as it stands (a short transaction of its own, so no till waits on
            // it) and edited again: the test uses what is on screen, and Cancel undoes only what
            // is typed after it.
            DataSet &e = m_dm.TEmpresaEjercicio;
            if (e.isEditing())
                guardaFila();
            e.edit();
            m_dm.dmdb().ConectarDelegacion(true);
        });
    });

    QWidget *gen = pagina(QStringLiteral("Generadores"));
    TGeneradores = new QTableWidget(0, 3, gen);
    TGeneradores->setObjectName(QStringLiteral("TGeneradores"));
    TGeneradores->setHorizontalHeaderLabels({traduce(QStringLiteral("Generador")), traduce(QStringLiteral("Descripción")),
                                             traduce(QStringLiteral("Valor"))});
    TGeneradores->horizontalHeader()->setStretchLastSection(true);
    TGeneradores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TGeneradores->setSelectionBehavior(QAbstractItemView::SelectRows);
    TGeneradores->setMinimumHeight(300);
    BCambiarGenerador = new QPushButton(QStringLiteral("Cambiar Valor Generador"), gen);
    BCambiarGenerador->setObjectName(QStringLiteral("BCambiarGenerador"));
    qobject_cast<QFormLayout *>(gen->layout())->addRow(TGeneradores);
    qobject_cast<QFormLayout *>(gen->layout())->addRow(BCambiarGenerador);
    connect(BCambiarGenerador, &QPushButton::clicked, this,
            [this] { runGuarded([this] { CambiaGenerador(TGeneradores->currentRow()); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (PageControl1->tabText(i) == traduce(QStringLiteral("Generadores")))
            CargaGeneradores();
    });

    QWidget *pdf = pagina(QStringLiteral("Emisión PDF"));
    const QList<QPair<QString, QString>> documentos{{"FACTURA", "Facturas"}, {"ALBARAN", "Albaranes"},
                                                    {"PRESUPUESTO", "Presupuestos"}, {"PEDIDO", "Albaranes de Compra"},
                                                    {"PEDIDOVENTA", "Pedidos de Venta"}, {"PEDIDOCOMPRA", "Pedidos de Compra"}};
    for (const auto &[d, e] : documentos) {
        campoEmpresa(pdf, QStringLiteral("RUTAPDF_") + d, e);
        campoEmpresa(pdf, QStringLiteral("IMPRESO") + d, QStringLiteral("Impreso"));
        campoEmpresa(pdf, QStringLiteral("ASUNTO") + d, QStringLiteral("Asunto"));
    }
    campoEmpresa(pdf, QStringLiteral("RUTAPDF_LISTADOS"), QStringLiteral("Listados"));
    // Each folder field gets its folder picker; the answer goes into the row being edited.
    for (QWidget *w : pdf->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->objectName().startsWith(QLatin1String("DBRUTAPDF_")))
            continue;
        const QString campo = w->objectName().mid(2);
        QToolButton *b = conBoton(pdf, w, QStringLiteral("B") + campo);
        connect(b, &QToolButton::clicked, this, [this, campo] { runGuarded([&] { eligeCarpeta(campo); }); });
    }

    QWidget *correo = pagina(QStringLiteral("Envío E-Mail"));
    auto *fc = qobject_cast<QFormLayout *>(correo->layout());
    auto grupoRadio = [&](QWidget *p, const char *nombre, const QString &titulo, const QStringList &items) {
        auto *g = new QGroupBox(titulo, p);
        g->setObjectName(QLatin1String(nombre));
        auto *l = new QHBoxLayout(g);
        auto *bg = new QButtonGroup(g);
        for (int i = 0; i < items.size(); ++i) {
            auto *r = new QRadioButton(items.at(i), g);
            r->setObjectName(QLatin1String(nombre) + QString::number(i));
            l->addWidget(r);
            bg->addButton(r, i);
        }
        bg->button(0)->setChecked(true);
        qobject_cast<QFormLayout *>(p->layout())->addRow(g);
        return bg;
    };
    RGMetodoEnvio = grupoRadio(correo, "RGMetodoEnvio", QStringLiteral("Método de Envío"),
                               {QStringLiteral("Envío directo"), QStringLiteral("Envío a través de MS Outlook"), QStringLiteral("Envío GMail")});
    campoEmpresa(correo, QStringLiteral("CUERPOMENSAGE"), QStringLiteral("Cuerpo general del mensaje"), 1);
    RGTipoPrueba = grupoRadio(correo, "RGTipo", QStringLiteral("Tipo"), {QStringLiteral("Vista Previa"), QStringLiteral("Directo")});
    BPrueba = new QPushButton(QStringLiteral("Prueba"), correo);
    BPrueba->setObjectName(QStringLiteral("BPrueba"));
    BPruebaOutlook = new QPushButton(QStringLiteral("Prueba - Outlook"), correo);
    BPruebaOutlook->setObjectName(QStringLiteral("BPruebaOutlook"));
    fc->addRow(BPrueba, BPruebaOutlook);
    connect(BPrueba, &QPushButton::clicked, this, [this] { runGuarded([this] { PruebaCorreo(); }); });
    connect(BPruebaOutlook, &QPushButton::clicked, this, [this] { runGuarded([this] { PruebaCorreo(); }); });

    QWidget *tbai = pagina(QStringLiteral("TicketBAI"));
    DataSet &e = m_dm.TEmpresaEjercicio;
    auto radioEmpresa = [&](const char *campo, const QString &titulo, const QStringList &items) {
        if (!e.findField(QLatin1String(campo)))
            return;
        auto *r = new DBRadioGroup(tbai);
        r->setObjectName(QStringLiteral("DB") + QLatin1String(campo));
        r->setTitle(titulo);
        QStringList valores;
        for (int i = 0; i < items.size(); ++i)
            valores << QString::number(i);
        r->setItems(items, valores);
        r->bind(&e, QLatin1String(campo));
        qobject_cast<QFormLayout *>(tbai->layout())->addRow(r);
        m_controles.insert(QLatin1String(campo), r);
    };
    radioEmpresa("HACIENDATBAI", QStringLiteral("Hacienda"), {QStringLiteral("Gipuzkoa"), QStringLiteral("Bizkaia"), QStringLiteral("Araba")});
    radioEmpresa("TIPOEMPRESA", QStringLiteral("Hacienda"), {QStringLiteral("Persona Física"), QStringLiteral("Persona Jurídica")});
    radioEmpresa("ENTORNOPRUEBASTBAI", QStringLiteral("Entorno"), {QStringLiteral("Real"), QStringLiteral("Pruebas")});
    campoEmpresa(tbai, QStringLiteral("EXPEDIDORREGIMENSIMPLIFICADO"), QStringLiteral("Expedidor en Régimen Simplificado"), 2);
    if (e.findField(QStringLiteral("REGIMENIVA_DEFECTO"))) {
        CBRegimenIva = new QComboBox(tbai);
        CBRegimenIva->setObjectName(QStringLiteral("CBRegimenIva"));
        CBRegimenIva->addItems(regimenes());
        qobject_cast<QFormLayout *>(tbai->layout())->addRow(QStringLiteral("Régimen de IVA por defecto"), CBRegimenIva);
    }
    campoEmpresa(tbai, QStringLiteral("DESCRIPCIONTICKETTBAI"), QStringLiteral("Descripción Tickets"));
    campoEmpresa(tbai, QStringLiteral("DESCRIPCIONFACTURATBAI"), QStringLiteral("Descripción Facturas"));
    campoEmpresa(tbai, QStringLiteral("RUTATBAI"), QStringLiteral("Archivos"));
    // The TicketBAI files' folder: chosen with "...", opened with "Ficheros".
    if (QWidget *ruta = m_controles.value(QStringLiteral("RUTATBAI"))) {
        QToolButton *elegir = conBoton(tbai, ruta, QStringLiteral("BRUTATBAI"));
        connect(elegir, &QToolButton::clicked, this, [this] { runGuarded([this] { eligeCarpeta(QStringLiteral("RUTATBAI")); }); });
        BFicherosTBAI = new QPushButton(QStringLiteral("Ficheros"), tbai);
        BFicherosTBAI->setObjectName(QStringLiteral("BFicherosTBAI"));
        elegir->parentWidget()->layout()->addWidget(BFicherosTBAI);
        connect(BFicherosTBAI, &QPushButton::clicked, this, [this] {
            runGuarded([this] {
                QString ruta = m_dm.TEmpresaEjercicio.fieldValue(QStringLiteral("RUTATBAI")).toString().trimmed();
                while ((ruta.endsWith(QLatin1Char('/')) || ruta.endsWith(QLatin1Char('\\'))) && ruta.size() > 1)
                    ruta.chop(1);
                if (!ruta.isEmpty())
                    TUtilAdministracion::Abridor().open(QUrl::fromLocalFile(ruta));
            });
        });
    }
    for (const auto &[c, t] : QList<QPair<QString, QString>>{{"ULTIMANUMEROTBAI", "Número"}, {"ULTIMASERIETBAI", "Serie"},
                                                             {"ULTIMAFECHATBAI", "Fecha"}, {"ULTIMASIGNATURETBAI", "Firma"}}) {
        campoEmpresa(tbai, c, t);
        if (QWidget *w = m_controles.value(c))
            w->setEnabled(false);
    }
    auto *verif = new QGroupBox(QStringLiteral("Verificacion Presencial"), tbai);
    verif->setObjectName(QStringLiteral("GBVerificacion"));
    auto *lv = new QVBoxLayout(verif);
    QString version = QCoreApplication::applicationVersion();
    if (const TConstantes *c = TConstantes::Global())
        version = c->Version();
    for (const QString &t : {traduce(QStringLiteral("Razón Social")) + QStringLiteral(" : ") + kDesarrollador,
                             traduce(QStringLiteral("NIF")) + QStringLiteral(" : ") + kNifDesarrollador,
                             QStringLiteral("Software : QV40 ZEV"), traduce(QStringLiteral("Versión")) + QStringLiteral(" : ") + version}) {
        auto *l = new QLabel(t, verif);
        l->setObjectName(QStringLiteral("LVerificacion%1").arg(LVerificacion.size() + 1));
        lv->addWidget(l);
        LVerificacion << l;
    }
    qobject_cast<QFormLayout *>(tbai->layout())->addRow(verif);
    // The certification authority's page, where the TicketBAI certificates are asked for.
    LEnlaceTBAI = new EnlaceTicketBAI(tbai, [] { TUtilAdministracion::Abridor().open(QUrl(TFrConfiguracionLocal::PaginaTicketBAI())); });
    LEnlaceTBAI->setObjectName(QStringLiteral("LEnlaceTBAI"));
    qobject_cast<QFormLayout *>(tbai->layout())->addRow(LEnlaceTBAI);

    auto *botones = new QDialogButtonBox(this);
    BOk = botones->addButton(QDialogButtonBox::Ok);
    BOk->setObjectName(QStringLiteral("BOk"));
    BCancel = botones->addButton(QDialogButtonBox::Cancel);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    raiz->addWidget(botones);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrConfiguracionLocal::carga()
{
    for (const Ajuste &a : ajustes()) {
        QWidget *w = m_controles.value(a.nombre);
        QVariant v;
        try {
            v = a.lee(m_cfg);
        } catch (const std::exception &) {
            // A stored value that is no number is shown as it is, for the user to mend.
            v = m_cfg.LeerRegistro(a.nombre, QString(), QString::fromLatin1(TLocalConfig::kSeccionConfig));
        }
        if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setChecked(v.toBool());
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            cb->setCurrentIndex(std::max(0, cb->findData(v.toString().trimmed().toUpper())));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v.toString());
    }
    if (auto *b = RGMetodoEnvio->button(m_cfg.MetodoEnvioMail()))
        b->setChecked(true);
    if (CBRegimenIva) {
        const QString codigo = m_dm.TEmpresaEjercicio.fieldValue(QStringLiteral("REGIMENIVA_DEFECTO")).toString();
        for (int i = 0; i < CBRegimenIva->count(); ++i)
            if (CBRegimenIva->itemText(i).startsWith(codigo + QStringLiteral(" ")))
                CBRegimenIva->setCurrentIndex(i);
    }
}

QVariantMap TFrConfiguracionLocal::ValoresCorreo() const
{
    auto texto = [this](const char *n) { return qobject_cast<QLineEdit *>(m_controles.value(QLatin1String(n)))->text(); };
    QVariantMap p;
    p.insert(QStringLiteral("MetodoEnvioMail"), RGMetodoEnvio->checkedId());
    for (const char *n : {"SmtpServerName", "SmtpServerPort", "SmtpUserName", "SmtpUserPassword", "SmtpAuthType", "SmtpUserEmail"})
        p.insert(QLatin1String(n), texto(n));
    p.insert(QStringLiteral("cuerpoHTML"), qobject_cast<QCheckBox *>(m_controles.value(QStringLiteral("cuerpoHTML")))->isChecked());
    p.insert(QStringLiteral("confirmacionLectura"),
             qobject_cast<QCheckBox *>(m_controles.value(QStringLiteral("confirmacionLectura")))->isChecked());
    p.insert(QStringLiteral("destinatario"), texto("SmtpUserEmail"));
    p.insert(QStringLiteral("asunto"), QStringLiteral("Prueba envío QV40"));
    DataSet &e = m_dm.TEmpresaEjercicio;
    p.insert(QStringLiteral("cuerpo"), e.findField(QStringLiteral("CUERPOMENSAGE")) ? e.fieldValue(QStringLiteral("CUERPOMENSAGE")).toString() : QString());
    p.insert(QStringLiteral("vistaPrevia"), RGTipoPrueba->checkedId() == 0);
    return p;
}

void TFrConfiguracionLocal::PruebaCorreo()
{
    if (!TRegistroVentanas::Disponible(QStringLiteral("ProbarCorreo"))) {
        TUtilMensajes::Aviso(TRegistroVentanas::TextoNoDisponible());
        return;
    }
    TRegistroVentanas::Ejecutar(QStringLiteral("ProbarCorreo"), this, ValoresCorreo());
}

void TFrConfiguracionLocal::CargaGeneradores()
{
    Connection &db = TUtilAdministracion::Ejercicio();
    const QStringList gens = TMantenimientoServicio::Generadores(db);
    TGeneradores->setRowCount(0);
    for (const QString &g : gens) {
        const int r = TGeneradores->rowCount();
        TGeneradores->insertRow(r);
        TGeneradores->setItem(r, 0, new QTableWidgetItem(g));
        // A generator without a description of its own is known by its name, already in the first column.
        const QString descripcion = nombresGenerador().value(g);
        TGeneradores->setItem(r, 1, new QTableWidgetItem(descripcion.isEmpty() ? QString() : traduce(descripcion)));
        QString v;
        try {
            v = QString::number(TMantenimientoServicio::ValorGenerador(db, g));
        } catch (const std::exception &) {
            v = QStringLiteral("error");
        }
        TGeneradores->setItem(r, 2, new QTableWidgetItem(v));
    }
}

void TFrConfiguracionLocal::CambiaGenerador(int fila)
{
    if (fila < 0 || fila >= TGeneradores->rowCount())
        return;
    const QString nombre = TGeneradores->item(fila, 0)->text();
    QString valor = TGeneradores->item(fila, 2)->text();
    if (!DialogService::pideTexto(traduce(QStringLiteral("Generador")) + u' ' + nombre,
                                             traduce(QStringLiteral("Nuevo valor del generador:")), valor))
        return;
    // The window holds no transaction open: the change is committed here, other workstations take
    // the new value at once and Cancel does not undo it.
    TMantenimientoServicio::CambiaGenerador(TUtilAdministracion::Ejercicio(), nombre, valor);
    TGeneradores->item(fila, 2)->setText(QString::number(TMantenimientoServicio::ValorGenerador(TUtilAdministracion::Ejercicio(), nombre)));
}

void TFrConfiguracionLocal::guardaFila()
{
    // A sale moves the chain head of this same row: meeting one is retried, never the user's error.
    DataSet &e = m_dm.TEmpresaEjercicio;
    ConflictRetry::Ejecutar(m_dm.connection().defaultTransaction(), [&e] { e.post(); }, ConflictRetry::Repetible());
}

void TFrConfiguracionLocal::guardarValoresConfiguracionLocal()
{
    // 1. Every box is checked before anything is written.
    QHash<QString, QVariant> valores;
    for (const Ajuste &a : ajustes()) {
        QWidget *w = m_controles.value(a.nombre);
        if (auto *c = qobject_cast<QCheckBox *>(w)) {
            valores.insert(a.nombre, c->isChecked());
            continue;
        }
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            valores.insert(a.nombre, cb->currentData());
            continue;
        }
        const QString t = qobject_cast<QLineEdit *>(w)->text().trimmed();
        if (a.tipo == Tipo::Entero) {
            static const QRegularExpression entero(QStringLiteral("^-?\\d{1,9}$"));
            if (!entero.match(t).hasMatch()) {
                w->setFocus();
                throw TUtilAdministracion::Error("RSE_VALOR_NO_ENTERO", {traduce(a.etiqueta), t});
            }
            valores.insert(a.nombre, t.toInt());
        } else {
            valores.insert(a.nombre, qobject_cast<QLineEdit *>(w)->text());
        }
    }
    const int auth = valores.value(QStringLiteral("SmtpAuthType")).toInt();
    if (auth != 0 && auth != 1)
        throw TUtilAdministracion::Error("RSE_AUTENTIFICACION");
    if (!CorreoValido(valores.value(QStringLiteral("SmtpUserEmail")).toString()))
        throw TUtilAdministracion::Error("RSE_CORREO_INCORRECTO");
    if (QWidget *w = m_controles.value(QStringLiteral("CORREOPEDIDOS"))) {
        if (!CorreoValido(qobject_cast<QLineEdit *>(w)->text().trimmed()))
            throw TUtilAdministracion::Error("RSE_CORREO_INCORRECTO");
    }

    // 2. The row, then the files, in one short transaction; a failure puts the files back and
    // rolls the row back.
    DataSet &e = m_dm.TEmpresaEjercicio;
    Transaction &t = m_dm.connection().defaultTransaction();
    TransactionGuard guarda(t);
    QVariantMap tecleado;   // the row as typed, put back in edit if the writing fails
    if (e.isEditing()) {
        if (CBRegimenIva)
            e.setFieldValue(QStringLiteral("REGIMENIVA_DEFECTO"), CBRegimenIva->currentText().left(2));
        for (int i = 0; i < e.fieldCount(); ++i)
            if (!e.field(i)->readOnly())
                tecleado.insert(e.field(i)->fieldName(), e.field(i)->value());
        ConflictRetry::Ejecutar(t, [&e] { e.post(); }, ConflictRetry::Repetible());
    }
    const TInstantaneaConfig antes(m_cfg);
    try {
        for (const Ajuste &a : ajustes())
            a.escribe(m_cfg, valores.value(a.nombre));
        m_cfg.setMetodoEnvioMail(RGMetodoEnvio->checkedId());
        guarda.commit();
    } catch (...) {
        antes.Restaura();
        if (!tecleado.isEmpty()) {
            guarda.rollback();
            e.refresh();
            e.edit();
            for (auto it = tecleado.cbegin(); it != tecleado.cend(); ++it)
                if (e.fieldValue(it.key()) != it.value())
                    e.setFieldValue(it.key(), it.value());
        }
        throw;
    }
    // A new language applies at once: every window opened from now on speaks it. The main
    // window, already built, changes at the next start: the user is told so.
    const QString idioma = valores.value(QStringLiteral("Idioma")).toString();
    if (idioma != TIdioma::instancia().Idioma()) {
        const QString carpeta = TConstantes::Global() ? TConstantes::Global()->DirPrograma() : QString();
        TIdioma::instalar(std::make_unique<TIdioma>(idioma, carpeta));
        TUtilMensajes::Aviso(QStringLiteral("WRN_IDIOMA_CAMBIADO"), TUtilMensajes::IconoInfo);
    }
}

void TFrConfiguracionLocal::done(int r)
{
    if (r == QDialog::Accepted) {
        if (!runGuarded([this] { guardarValoresConfiguracionLocal(); }))
            return;   // stays open with everything as typed
        m_transaccionPropia = false;
        m_dm.TEmpresaEjercicio.refresh();
    } else {
        // Cancel: the files as they were when the window opened, the row rolled back.
        runGuarded([this] { m_inicial->Restaura(); });
    }
    QDialog::done(r);
}
