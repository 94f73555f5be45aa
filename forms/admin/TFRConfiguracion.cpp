#include "forms/admin/TFRConfiguracion.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/admin/TConfiguracionServicio.h"
#include "forms/admin/TFRInsertaFormaPago.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/FechaEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString sinAmpersand(QString s)
{
    return s.remove(QLatin1Char('&'));
}
} // namespace

TFRConfiguracion::TFRConfiguracion(QWidget *owner) : QDialog(owner), m_dm(&TUtilAdministracion::DM())
{
    setObjectName(QStringLiteral("TFRConfiguracion"));
    setWindowTitle(QStringLiteral("Configuración"));
    setModal(true);
    resize(900, 640);
    auto *raiz = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto accion = [&](QAction *&a, const char *n, const QString &t, const QKeySequence &k = {}) {
        a = new QAction(t, this);
        a->setObjectName(QLatin1String(n));
        if (!k.isEmpty())
            a->setShortcut(k);
        ToolBar1->addAction(a);
    };
    accion(AcNuevo, "AcNuevo", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    accion(AcModificar, "AcModificar", QStringLiteral("&Modificar"), QKeySequence(Qt::CTRL | Qt::Key_M));
    accion(AcBorrar, "AcBorrar", QStringLiteral("&Borrar"), QKeySequence(Qt::CTRL | Qt::Key_B));
    accion(AcVerCuotas, "AcVerCuotas", QStringLiteral("&Ver Cuotas"));
    accion(AcAyuda, "AcAyuda", QStringLiteral("A&yuda"));
    accion(AcSalir, "AcSalir", QStringLiteral("&Salir"));
    raiz->addWidget(ToolBar1);
    PTitulo = new QLabel(this);
    PTitulo->setObjectName(QStringLiteral("PTitulo"));
    raiz->addWidget(PTitulo);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1, 1);
    auto *botones = new QHBoxLayout;
    BCuotas = new QPushButton(QStringLiteral("C&uotas"), this);
    BCuotas->setObjectName(QStringLiteral("BCuotas"));
    BAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BAceptar->setObjectName(QStringLiteral("BAceptar"));
    BCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    botones->addWidget(BCuotas);
    botones->addStretch(1);
    botones->addWidget(BAceptar);
    botones->addWidget(BCancelar);
    raiz->addLayout(botones);
    LEstado = new QLabel(this);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    raiz->addWidget(LEstado);

    TDM &d = dm();
    anadePestana(QStringLiteral("&Iva"), &d.TIva,
                 {{"IVA", "I.V.A."}, {"RECARGO", "Recargo:"}, {"PORDEFECTO", "IVA por defecto"},
                  {"IVANIVEL5", "IVA Op. Internas (N5)"}, {"RECARGONIVEL5", "Recargo Op. Internas (N5)"},
                  {"IVAREPINTRACOMUNITARIO", "IVA rep. intracomunitario"}, {"IVAEXPORTACION", "IVA exportación"},
                  {"IVASOPINTRACOMUNITARIO", "IVA sop. intracomunitario"}},
                 {QStringLiteral("PORDEFECTO")});
    anadePestana(QStringLiteral("S&eries"), &d.TSerie,
                 {{"CODIGO", "Código:"}, {"DESCRIPCION", "Descripción"}, {"SNUMEROFACTURA", "Nº Factura Siguiente"},
                  {"SNUMEROFACTURAPAGO", "Nº Factura Compra"}, {"SNUMEROTICKET", "Nº Ticket Siguiente"},
                  {"CONTABILIZARSTOCK", "Repercute en el Stock"}, {"USARCOLORWINDOWS", "Utilizar el color de Windows"},
                  {"OTROCOLOR", "Color"}, {"SUJETATBAI", "Sujeta TBAI"}},
                 // The purchase-invoice and ticket counters move only with their documents: one moved
                 // by hand leaves a gap in a fiscal series.
                 {QStringLiteral("SNUMEROFACTURAPAGO"), QStringLiteral("SNUMEROTICKET"), QStringLiteral("CONTABILIZARSTOCK"),
                  QStringLiteral("OTROCOLOR")});
    anadePestana(QStringLiteral("&Divisas"), &d.TDivisa,
                 {{"CODIGO", "Código:"}, {"DESCRIPCION", "Descripción"}, {"CAMBIO", "Tipo de cambio"}, {"NDECIMALES", "Decimales"},
                  {"NDECIMALESPRECIO", "Número de decimales para los precios de los artículos"},
                  {"PORDEFECTO", "Divisa por defecto"}},
                 {QStringLiteral("NDECIMALESPRECIO"), QStringLiteral("PORDEFECTO")});
    m_listas.insert(QStringLiteral("C_BANCO"), {&d.TBanco, QStringLiteral("NOMBRE")});
    m_listas.insert(QStringLiteral("C_TIPOFORMAPAGOTICKET"), {&d.TTipoFormaPagoTicket, QStringLiteral("DESCRIPCION")});
    Pestana &fp = anadePestana(QStringLiteral("&Formas de Pago"), &d.TFormaPago,
                               {{"DESCRIPCION", "Descripción"}, {"C_BANCO", "Banco"}, {"GRUPO", "Grupo (remesas)"},
                                {"C_CONTABLE", "Cod. Contable"}, {"FORMAPAGOTICKET", "F. Pago para TPV"},
                                {"EFECTIVOTICKET", "Tipo TPV"}, {"C_TIPOFORMAPAGOTICKET", "Tipo de pago TPV"},
                                {"SUGERIRENTREGADO", "Sugerir entregado"}, {"REQUIERERECIBO", "Genera Doc. de cobro"}},
                               {QStringLiteral("REQUIERERECIBO")});
    fp.transaccion = true;
    // Non-working days are generated from a period, not typed row by row.
    Pestana &dias = anadePestana(QStringLiteral("Dias N&o Naturales"), &d.TDiaNoNatural, {});
    dias.dias = true;
    auto *fd = qobject_cast<QFormLayout *>(dias.edicion->layout());
    EDesde = new FechaEdit(QDate::currentDate(), dias.edicion);
    EDesde->setObjectName(QStringLiteral("EDesde"));
    EHasta = new FechaEdit(QDate::currentDate(), dias.edicion);
    EHasta->setObjectName(QStringLiteral("EHasta"));
    CHSabados = new QCheckBox(QStringLiteral("Sábados"), dias.edicion);
    CHSabados->setObjectName(QStringLiteral("CHSabados"));
    CHDomingos = new QCheckBox(QStringLiteral("Domingos"), dias.edicion);
    CHDomingos->setObjectName(QStringLiteral("CHDomingos"));
    EDescripcionDia = new QLineEdit(dias.edicion);
    EDescripcionDia->setObjectName(QStringLiteral("EDescripcionDia"));
    fd->addRow(QStringLiteral("Desde el día"), EDesde);
    fd->addRow(QStringLiteral("al día"), EHasta);
    fd->addRow(CHSabados, CHDomingos);
    fd->addRow(QStringLiteral("Descripción"), EDescripcionDia);
    dias.primero = EDesde;
    anadePestana(QStringLiteral("Código de &Listado"), &d.TListado, {{"CODIGO", "Código:"}, {"DESCRIPCION", "Descripción"}});
    Pestana &cont = anadePestana(
        QStringLiteral("Da&tos Contables"), &d.TSerie,
        {{"CLIENTENIVEL3", "Clientes (N3)"}, {"CLIENTENIVEL4", "Clientes (N4)"}, {"VENTASNIVEL3", "Ventas (N3)"},
         {"VENTASNIVEL4", "Ventas (N4)"}, {"VENTASNIVEL5", "Ventas (N5)"}, {"IVAREPERCUTIDONIVEL3", "IVA repercutido (N3)"},
         {"IVAREPERCUTIDONIVEL4", "IVA repercutido (N4)"}, {"RECARGOREPERCUTIDONIVEL3", "Recargo repercutido (N3)"},
         {"RECARGOREPERCUTIDONIVEL4", "Recargo repercutido (N4)"}, {"PROVEEDORNIVEL3", "Proveedores (N3)"},
         {"PROVEEDORNIVEL4", "Proveedores (N4)"}, {"COMPRASNIVEL3", "Compras (N3)"}, {"COMPRASNIVEL4", "Compras (N4)"},
         {"COMPRASNIVEL5", "Compras (N5)"}, {"IVASOPORTADONIVEL3", "IVA soportado (N3)"},
         {"IVASOPORTADONIVEL4", "IVA soportado (N4)"}, {"RECARGOSOPORTADONIVEL3", "Recargo soportado (N3)"},
         {"RECARGOSOPORTADONIVEL4", "Recargo soportado (N4)"}, {"RETENCIONPNIVEL3", "Retenciones (N3)"},
         {"RETENCIONPNIVEL4", "Retenciones (N4)"}, {"RETENCIONPNIVEL5", "Retenciones (N5)"}});
    cont.sinNuevo = true;
    // The accounts of the series split in their sales and purchase tabs.
    {
        auto *form = qobject_cast<QFormLayout *>(cont.edicion->layout());
        auto *subpestanas = new QTabWidget(cont.edicion);
        subpestanas->setObjectName(QStringLiteral("PCDatosContables"));
        QFormLayout *destino = nullptr;
        for (const char *titulo : {"Ventas", "Compras"}) {
            auto *pagina = new QWidget(subpestanas);
            pagina->setObjectName(QStringLiteral("TS") + QLatin1String(titulo));
            auto *fl = new QFormLayout(pagina);
            subpestanas->addTab(pagina, QString::fromLatin1(titulo));
            if (!destino)
                destino = fl;
        }
        auto *compras = qobject_cast<QFormLayout *>(subpestanas->widget(1)->layout());
        while (form->rowCount() > 0) {
            const QFormLayout::TakeRowResult fila = form->takeRow(0);
            QWidget *campo = fila.fieldItem ? fila.fieldItem->widget() : nullptr;
            if (campo && campo->objectName() == QLatin1String("DBPROVEEDORNIVEL3"))
                destino = compras;
            QWidget *etiqueta = fila.labelItem ? fila.labelItem->widget() : nullptr;
            if (campo) {
                campo->setParent(destino->parentWidget());
                if (etiqueta) {
                    etiqueta->setParent(destino->parentWidget());
                    destino->addRow(etiqueta, campo);
                } else {
                    destino->addRow(campo);
                }
            }
            delete fila.labelItem;
            delete fila.fieldItem;
        }
        form->addRow(subpestanas);
    }

    connect(AcNuevo, &QAction::triggered, this, [this] { runGuarded([this] { Nuevo(); }); });
    connect(AcModificar, &QAction::triggered, this, [this] { runGuarded([this] { Modificar(); }); });
    connect(AcBorrar, &QAction::triggered, this, [this] { runGuarded([this] { Borrar(); }); });
    connect(AcSalir, &QAction::triggered, this, [this] { close(); });
    connect(AcAyuda, &QAction::triggered, this, [this] {
        runGuarded([this] { TRegistroVentanas::Ejecutar(QStringLiteral("Ayuda"), this, {{QStringLiteral("contexto"), 50}}); });
    });
    connect(AcVerCuotas, &QAction::triggered, this, [this] { runGuarded([this] { Cuotas(false); }); });
    connect(BCuotas, &QPushButton::clicked, this, [this] { runGuarded([this] { Cuotas(true); }); });
    connect(BAceptar, &QPushButton::clicked, this, [this] { runGuarded([this] { Aceptar(); }); });
    connect(BCancelar, &QPushButton::clicked, this, [this] { runGuarded([this] { Cancelar(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == m_anterior)
            return;
        if (!PuedeDejarPestana()) {
            QSignalBlocker b(PageControl1);
            PageControl1->setCurrentIndex(m_anterior);
            return;
        }
        m_anterior = i;
        modoEdicion(false);
    });
    PageControl1->setCurrentIndex(0);
    modoEdicion(false);
    // Enter moves to the next control, as in every data window.
    KeyFilter::install(this);
    if (!d.TDtFormaPago.active())
        d.TDtFormaPago.open();
    LEstado->setText(QStringLiteral("%1 %2     %3 %4")
                         .arg(TIdioma::instancia().traduce(QStringLiteral("Empresa:")), d.DatosEmpresa.NombreEmpresa,
                              TIdioma::instancia().traduce(QStringLiteral("Ejercicio:")), d.DatosEmpresa.DescripcionEjercicio));
}

TFRConfiguracion::~TFRConfiguracion() = default;

TFRConfiguracion::Pestana &TFRConfiguracion::anadePestana(const QString &titulo, DataSet *tabla,
                                                          const QList<QPair<QString, QString>> &campos,
                                                          const QStringList &soloLectura)
{
    if (!tabla->active())
        tabla->open();
    Pestana p;
    p.tabla = tabla;
    p.pagina = new QWidget(PageControl1);
    p.pagina->setObjectName(QStringLiteral("TS") + sinAmpersand(titulo).remove(QLatin1Char(' ')));
    auto *l = new QVBoxLayout(p.pagina);
    p.grid = new DBGrid(p.pagina);
    p.grid->setObjectName(p.pagina->objectName() + QStringLiteral("Grid"));
    p.grid->setDataSet(tabla);
    // The grid lists the columns the page edits, under their captions, not every column by name.
    {
        QStringList columnas;
        for (const auto &c : campos)
            if (tabla->findField(c.first))
                columnas << c.first;
        DataSetModel *m = p.grid->dataModel();
        m->setColumns(columnas);
        for (const auto &c : campos) {
            const int i = m->columnOf(c.first);
            if (i < 0)
                continue;
            QString rotulo = sinAmpersand(c.second).trimmed();
            if (rotulo.endsWith(u':'))
                rotulo.chop(1);
            m->setHeaderData(i, Qt::Horizontal, rotulo, Qt::DisplayRole);
        }
    }
    l->addWidget(p.grid, 1);
    p.edicion = new QGroupBox(QStringLiteral("Inserción / Modificación de Datos"), p.pagina);
    p.edicion->setObjectName(p.pagina->objectName() + QStringLiteral("Edicion"));
    auto *f = new QFormLayout(p.edicion);
    for (const auto &c : campos) {
        Field *campo = tabla->findField(c.first);
        if (!campo)
            continue;   // a column this database does not have yet
        QWidget *w;
        const auto lista = m_listas.constFind(c.first);
        if (lista != m_listas.constEnd()) {
            // A code chosen by its name from another table.
            auto *combo = new DBLookupCombo(p.edicion);
            if (!lista->tabla->active())
                lista->tabla->open();
            combo->setListSource(lista->tabla, QStringLiteral("CODIGO"), lista->campo);
            combo->bind(tabla, c.first);
            w = combo;
            f->addRow(c.second, w);
        } else if (c.first == u"EFECTIVOTICKET") {
            auto *grupo = new DBRadioGroup(c.second, p.edicion);
            grupo->setItems({QStringLiteral("VISA TPV"), QStringLiteral("CONTADO TPV"), QStringLiteral("VALE TPV")},
                            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
            grupo->bind(tabla, c.first);
            w = grupo;
            f->addRow(QString(), w);
        } else if (campo->dataType() == FieldType::SmallInt && (c.first == u"PORDEFECTO" || c.first.startsWith(u"USAR")
                                                         || c.first == u"CONTABILIZARSTOCK" || c.first == u"SUJETATBAI"
                                                         || c.first == u"REQUIERERECIBO" || c.first == u"SUGERIRENTREGADO"
                                                         || c.first == u"FORMAPAGOTICKET")) {
            auto *cb = new DBCheckBox(p.edicion);
            cb->bind(tabla, c.first);
            cb->setValues(1, 0);
            cb->setText(c.second);
            w = cb;
            f->addRow(QString(), w);
        } else {
            auto *e = new DBEdit(p.edicion);
            e->bind(tabla, c.first);
            w = e;
            f->addRow(c.second, w);
        }
        w->setObjectName(QStringLiteral("DB") + c.first);
        if (soloLectura.contains(c.first)) {
            // Shown only, in every mode: a default changes with "Marcar", a counter with its documents.
            w->setProperty("soloLectura", true);
            if (auto *cb = qobject_cast<DBCheckBox *>(w))
                cb->setReadOnly(true);
            else if (auto *e = qobject_cast<DBEdit *>(w))
                e->setReadOnly(true);
        }
        if (!p.primero && !soloLectura.contains(c.first))
            p.primero = w;
    }
    l->addWidget(p.edicion);
    PageControl1->addTab(p.pagina, titulo);
    connect(p.grid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { Modificar(); }); });
    m_pestanas << p;
    return m_pestanas.last();
}

TFRConfiguracion::Pestana &TFRConfiguracion::actual()
{
    return m_pestanas[PageControl1->currentIndex()];
}

DataSet *TFRConfiguracion::TablaActiva() const
{
    return m_pestanas.value(PageControl1->currentIndex()).tabla;
}

void TFRConfiguracion::actualizaTitulo(const QString &estado)
{
    QString t = windowTitle() + u' ' + sinAmpersand(PageControl1->tabText(PageControl1->currentIndex()));
    if (!estado.isEmpty())
        t += QStringLiteral(" Estado: ") + TIdioma::instancia().traduce(estado);
    PTitulo->setText(t);
}

void TFRConfiguracion::modoEdicion(bool editando)
{
    m_editando = editando;
    Pestana &p = actual();
    // Accounting levels the company does not use (0 digits) stay closed.
    QList<int> digitos{1, 1, 1, 1, 1, 1};
    if (p.sinNuevo && p.tabla == &dm().TSerie) {
        DataSet &e = dm().TEmpresaEjercicio;
        if (!e.active())
            e.open();
        for (int n = 3; n <= 5; ++n)
            if (Field *f = e.findField(QStringLiteral("DIGITOSN%1").arg(n)); f && !e.isEmpty())
                digitos[n] = f->value().toDouble() > 0 ? 1 : 0;
    }
    QList<QWidget *> controles = p.edicion->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The controls of sub-tabs (the accounting data) count as the group's own.
    if (auto *sub = p.edicion->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly))
        for (int i = 0; i < sub->count(); ++i)
            controles += sub->widget(i)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : controles) {
        if (qobject_cast<QTabWidget *>(w))
            continue;
        // A button shown only while editing ("Marcar" of the defaults).
        if (w->property("soloEdicion").toBool()) {
            w->setVisible(editando);
            w->setEnabled(editando);
            continue;
        }
        // A row that shows in every mode (the series' colour panel) keeps only its buttons for editing.
        if (w->property("siempreActivo").toBool()) {
            w->setEnabled(true);
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                b->setEnabled(editando);
            continue;
        }
        const QString n = w->objectName();
        const int nivel = n.size() > 1 && n.contains(QLatin1String("NIVEL")) ? n.right(1).toInt() : 0;
        const bool nivelActivo = nivel < 3 || nivel > 5 || digitos[nivel];
        w->setEnabled(editando && nivelActivo && !w->property("soloLectura").toBool());
    }
    p.grid->setEnabled(!editando);
    BAceptar->setEnabled(editando);
    BCancelar->setEnabled(editando);
    const bool vacia = p.tabla->isEmpty();
    // The tool bar keeps its buttons where they are on every tab: what a tab does not offer is
    // disabled, never hidden, so no button ever stands where another was.
    AcNuevo->setEnabled(!editando && !p.sinNuevo);
    AcModificar->setEnabled(!editando && !vacia && !p.dias);
    AcBorrar->setEnabled(!editando && !vacia && !p.sinNuevo);
    BCuotas->setVisible(p.transaccion);
    BCuotas->setEnabled(p.transaccion && editando);
    AcVerCuotas->setEnabled(p.transaccion && !editando && !vacia);
    if (!editando)
        actualizaTitulo();
}

void TFRConfiguracion::Nuevo()
{
    Pestana &p = actual();
    actualizaTitulo(QStringLiteral("Insertando"));
    if (p.transaccion && !dm().connection().defaultTransaction().inTransaction())
        dm().connection().defaultTransaction().start();
    modoEdicion(true);
    actualizaTitulo(QStringLiteral("Insertando"));
    if (!p.dias)
        p.tabla->append();
    if (p.primero)
        p.primero->setFocus();
}

void TFRConfiguracion::Modificar()
{
    Pestana &p = actual();
    if (p.tabla->isEmpty() || p.dias || m_editando)
        return;
    if (p.transaccion && !dm().connection().defaultTransaction().inTransaction())
        dm().connection().defaultTransaction().start();
    modoEdicion(true);
    actualizaTitulo(QStringLiteral("Modificando"));
    p.tabla->edit();
    if (p.primero)
        p.primero->setFocus();
}

void TFRConfiguracion::Borrar()
{
    Pestana &p = actual();
    if (p.tabla->isEmpty())
        return;
    actualizaTitulo(QStringLiteral("Borrando"));
    if (TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        p.tabla->deleteRecord();
    modoEdicion(false);
}

void TFRConfiguracion::Aceptar()
{
    Pestana &p = actual();
    if (p.dias) {
        generaDias();
        modoEdicion(false);
        return;
    }
    if (p.tabla->isEditing()) {
        if (p.transaccion && p.tabla->findField(QStringLiteral("C_BANCO"))
            && p.tabla->fieldValue(QStringLiteral("C_BANCO")).isNull())
            throw TUtilAdministracion::Error("RSE_BANCO_FORMA_PAGO");
        p.tabla->post();
    }
    if (p.transaccion) {
        // The instalments must be whole before the payment method is kept.
        TConfiguracionServicio::CompruebaTotal(dm().TDtFormaPago);
        Transaction &t = dm().connection().defaultTransaction();
        if (t.inTransaction())
            t.commit();
    }
    modoEdicion(false);
}

void TFRConfiguracion::Cancelar()
{
    Pestana &p = actual();
    if (p.tabla->isEditing())
        p.tabla->cancel();
    if (p.transaccion) {
        Transaction &t = dm().connection().defaultTransaction();
        if (t.inTransaction())
            t.rollback();
        p.tabla->refresh();
        dm().TDtFormaPago.refresh();
    }
    modoEdicion(false);
}

void TFRConfiguracion::generaDias()
{
    const auto lista = TConfiguracionServicio::DiasDelPeriodo(EDesde->date(), EHasta->date(), CHSabados->isChecked(),
                                                              CHDomingos->isChecked(), EDescripcionDia->text());
    TConfiguracionServicio::GeneraDias(dm().TDiaNoNatural, lista, [](const QDate &d, const QString &ant, const QString &nueva) {
        return TUtilMensajes::PreguntaCancelar(TIdioma::instancia().TraduceFormat(
            QStringLiteral("MSG_DIA_EXISTE"), {d.toString(QStringLiteral("dd/MM/yyyy")), ant, nueva}));
    });
}

void TFRConfiguracion::Cuotas(bool entrada)
{
    Pestana &p = actual();
    if (!p.transaccion)
        return;
    DataSet &fp = *p.tabla;
    if (entrada && fp.isEditing()) {
        if (fp.findField(QStringLiteral("C_BANCO")) && fp.fieldValue(QStringLiteral("C_BANCO")).isNull())
            throw TUtilAdministracion::Error("RSE_BANCO_FORMA_PAGO");
        fp.post();
    }
    actualizaTitulo(entrada ? QStringLiteral("Modificando cuotas") : QStringLiteral("Ver Cuotas"));
    dm().TDtFormaPago.refresh();
    TFRInsertaFormaPago d(this, dm().TDtFormaPago, fp.fieldValue(QStringLiteral("CODIGO")).toInt(), entrada);
    DialogService::instance().execDialog(d);
    dm().TDtFormaPago.refresh();
    if (entrada && fp.findField(QStringLiteral("REQUIERERECIBO"))) {
        fp.edit();
        fp.setFieldValue(QStringLiteral("REQUIERERECIBO"), dm().TDtFormaPago.isEmpty() ? 0 : 1);
        fp.post();
        fp.edit();   // still editing until Aceptar or Cancelar
    }
    actualizaTitulo(m_editando ? QStringLiteral("Modificando") : QString());
}

bool TFRConfiguracion::PuedeDejarPestana()
{
    if (!m_editando)
        return true;
    const int r = TUtilMensajes::PreguntaCancelar(QStringLiteral("MSG_ACEPTAR_EDICION"));
    if (r == MsgBox::IdCancel)
        return false;
    // The tab being left is still the current one for the cycle's routines.
    const int nuevo = PageControl1->currentIndex();
    {
        QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(m_anterior);
    }
    const bool ok = runGuarded([&] { r == MsgBox::IdYes ? Aceptar() : Cancelar(); });
    if (ok) {
        QSignalBlocker b(PageControl1);
        PageControl1->setCurrentIndex(nuevo);
    }
    return ok;
}

void TFRConfiguracion::reject()
{
    close();
}

void TFRConfiguracion::closeEvent(QCloseEvent *e)
{
    if (m_cerrando) {
        e->accept();
        return;
    }
    if (!PuedeDejarPestana()) {
        e->ignore();
        return;
    }
    Transaction &t = dm().connection().defaultTransaction();
    if (t.inTransaction()) {
        TUtilMensajes::Aviso(QStringLiteral("WRN_ACTUALIZACION_PENDIENTE"));
        if (!runGuarded([&t] { t.commit(); })) {
            e->ignore();
            return;
        }
    }
    m_cerrando = true;
    e->accept();
    done(QDialog::Accepted);
}
