#include "forms/framework/TFRCustomDatos.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDMPadre.h"
#include "forms/framework/OrdenLinea.h"
#include "forms/framework/RetencionDocumento.h"
#include "forms/framework/TCambiosFormulario.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/ReadOnlySwitch.h"

#include <QRegularExpression>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TFRCustomDatos::TFRCustomDatos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFRCustomDatos"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    PTituloDatos = new QLabel(this);
    PTituloDatos->setObjectName(QStringLiteral("PTituloDatos"));
    PTituloDatos->setStyleSheet(QStringLiteral("color: navy; font-family: serif;"));
    // Its size is known before the window is first shown, when the window is fitted to the screen.
    PTituloDatos->setMinimumHeight(45);
    QFont ft = PTituloDatos->font();
    ft.setPointSize(14);
    PTituloDatos->setFont(ft);
    raiz->addWidget(PTituloDatos);

    auto *cuerpo = new QHBoxLayout;
    raiz->addLayout(cuerpo, 1);
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *l3 = new QVBoxLayout(Panel3);
    DBECodigo = new DBEdit(Panel3);
    DBECodigo->setObjectName(QStringLiteral("DBECodigo"));
    l3->addWidget(DBECodigo);
    cuerpo->addWidget(Panel3, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *l1 = new QVBoxLayout(Panel1);
    l1->addStretch(1);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *l2 = new QVBoxLayout(Panel2);
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), Panel2);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), Panel2);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    l2->addWidget(BBTOk);
    l2->addWidget(BBTCancelar);
    l1->addWidget(Panel2);
    cuerpo->addWidget(Panel1);

    AcCalcular = new QAction(QStringLiteral("Calculadora"), this);
    AcCalcular->setObjectName(QStringLiteral("AcCalcular"));
    addAction(AcCalcular);
    // F4 itself is the key filter's: the action is the menu-less way to the same calculator.
    connect(AcCalcular, &QAction::triggered, this, [this] { AcCalcularExecute(); });

    connect(BBTOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBTCancelar, &QPushButton::clicked, this, [this] {
        if (!m_cambios->RetieneCancelar(Consultando))
            reject();
    });
    m_cambios = new TCambiosFormulario(this);
    KeyFilter::install(this);
}

TFRCustomDatos::~TFRCustomDatos()
{
    m_retencion.reset();
    // A form closed without its close query (destroyed while open) leaves nothing half-done.
    if (m_txPropia) {
        if (Transaction *t = TablaDatos ? TransaccionDe(*TablaDatos) : nullptr; t && t->inTransaction()) {
            try {
                t->rollback();
            } catch (...) {
            }
        }
    }
}

// ---- shared routines ----

Transaction *TFRCustomDatos::TransaccionDe(DataSet &ds)
{
    if (auto *t = qobject_cast<Table *>(&ds))
        return t->transaction() ? t->transaction() : &t->connection().defaultTransaction();
    if (auto *q = qobject_cast<Query *>(&ds))
        return q->transaction() ? q->transaction() : &q->connection().defaultTransaction();
    return nullptr;
}

void TFRCustomDatos::CompruebaTransaccionAjena(DataSet &ds, bool propia)
{
    if (propia)
        return;
    if (Transaction *t = TransaccionDe(ds); t && t->inTransaction())
        t->resumeEngine();
}

QVariant TFRCustomDatos::CodigoEntero(const QVariant &codigo)
{
    if (codigo.isNull() || !codigo.isValid())
        return QVariant();
    bool ok = false;
    const qlonglong n = codigo.toString().trimmed().toLongLong(&ok);
    if (!ok || n <= 0 || n > std::numeric_limits<int>::max())
        return QVariant();
    return int(n);
}

void TFRCustomDatos::DevolverCodigo(DataSet &ds, const QString &procedimiento, const QVariant &codigo)
{
    const QVariant n = CodigoEntero(codigo);
    Transaction *t = TransaccionDe(ds);
    if (n.isNull() || !t)
        return;
    TDMPadre::DevuelveCodigo(*t, procedimiento, n.toInt());
}

namespace {
// Whether a row with `codigo` exists, read in the document's own transaction (which sees what the
// document itself created, an article made from its lines included).
bool existe(Transaction &t, const QString &sql, const QVariant &codigo)
{
    Statement st(t.connection(), &t);
    st.prepare(sql);
    st.declare(Writes::Nothing);
    st.setParam(0, codigo);
    st.execute();
    Row r;
    const bool hay = st.fetch(r) && !r.isEmpty() && r.first().toInt() > 0;
    st.close();
    return hay;
}
} // namespace

void TFRCustomDatos::ConfirmaSinLineas(DataSet *lineas)
{
    if (!lineas || !lineas->active())
        return;
    int n = lineas->rowCount();
    if (lineas->state() == DataSetState::Insert && !lineas->modified())
        --n;
    if (n > 0)
        return;
    // No is the default: a stray Enter stores no empty document.
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_DOC_SIN_LINEAS"), 2))
        throw SilentAbort();
}

void TFRCustomDatos::CompruebaParte(DataSet &cabecera, const QString &campo)
{
    Field *f = campo.isEmpty() ? nullptr : cabecera.findField(campo);
    if (!f)
        return;
    const bool cliente = campo.compare(QLatin1String("C_CLIENTE"), Qt::CaseInsensitive) == 0;
    if (f->isNull() || f->text().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(cliente ? QStringLiteral("RSE_DOC_SIN_CLIENTE") : QStringLiteral("RSE_DOC_SIN_PROVEEDOR")));
    Transaction *t = TransaccionDe(cabecera);
    if (!t)
        return;
    const QString sql = cliente ? QStringLiteral("SELECT COUNT(*) FROM TCLIENTE WHERE CODIGO = ?")
                                : QStringLiteral("SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = ?");
    if (!existe(*t, sql, f->value()))
        throw DataSetError(TraduceMensaje(cliente ? QStringLiteral("RSE_DET_CLIENTE_INCORRECTO")
                                                  : QStringLiteral("RSE_ALB_PROVEEDOR_INCORRECTO")));
}

void TFRCustomDatos::CompruebaLinea(DataSet &lineas)
{
    Transaction *t = TransaccionDe(lineas);
    if (!t)
        return;
    static const struct {
        const char *campo;
        const char *sql;
        const char *mensaje;
    } reglas[] = {
        {"C_ALMACEN", "SELECT COUNT(*) FROM TALMACEN WHERE CODIGO = ?", "RSE_LINEA_ALMACEN_NO_EXISTE"},
        {"C_ARTICULO", "SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = ?", "RSE_LINEA_ARTICULO_NO_EXISTE"},
    };
    for (const auto &r : reglas) {
        const Field *f = lineas.findField(QLatin1String(r.campo));
        if (!f || f->isNull() || f->asString().trimmed().isEmpty())
            continue;
        if (lineas.state() == DataSetState::Edit && f->value() == f->oldValue())
            continue;
        if (!existe(*t, QLatin1String(r.sql), f->value()))
            throw DataSetError(TraduceMensajeFmt(QLatin1String(r.mensaje), {f->asString().trimmed()}));
    }
}

DataSet::Event TFRCustomDatos::CompruebaLineasAlGrabar(DataSet &lineas)
{
    DataSet::Event previo = lineas.beforePost;
    lineas.beforePost = [previo](DataSet &d) {
        if (previo)
            previo(d);
        // A line the previous check dropped (cancelled) is not checked.
        if (d.isEditing()) {
            CompruebaLinea(d);
            OrdenLinea::Coloca(d);
        }
    };
    return previo;
}

QString TFRCustomDatos::TituloEstado(const QString &caption, DataSetState estado, const QString &idioma)
{
    // One text per state with the caption's place marked, so each language puts the caption where
    // its grammar wants it ("Modificando %s", "%s aldatzen").
    QString plantilla;
    switch (estado) {
    case DataSetState::Insert: plantilla = QStringLiteral("Introduciendo %s"); break;
    case DataSetState::Edit: plantilla = QStringLiteral("Modificando %s"); break;
    default: plantilla = QStringLiteral("Ver %s"); break;
    }
    const QString entero = TIdioma::Formatea(plantilla, {caption});
    if (idioma == QLatin1String("ESP"))
        return entero;
    const TIdioma &d = TIdioma::instancia();
    // The whole title when the dictionary has it (a caption that is no entity, "Cerrar Caja").
    if (d.TieneEtiqueta(entero))
        return d.traduce(entero);
    // The whole caption when the dictionary knows it ("Datos del Ticket" -> "Tiketaren datuak"), else
    // the entity after "Datos" and its Spanish article ("del Ticket" -> "Tiketa"), so no Spanish
    // word stays in the title; a caption already in Basque keeps its own "datuak".
    QString base;
    if (d.TieneEtiqueta(caption)) {
        base = d.traduce(caption);
    } else {
        QString entidad = caption.trimmed();
        if (entidad.left(5).toUpper() == QLatin1String("DATOS"))
            entidad = entidad.mid(5).trimmed();
        static const QRegularExpression articulo(QStringLiteral("^(de\\s+la|de\\s+los|de\\s+las|del|de)\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption);
        entidad.remove(articulo);
        base = d.traduce(entidad);
    }
    if (!base.contains(QLatin1String("datuak"), Qt::CaseInsensitive))
        base += QStringLiteral(" datuak");
    return TIdioma::Formatea(d.traduce(plantilla), {base});
}

// ---- life cycle ----

bool TFRCustomDatos::CodigoEnlazado() const
{
    return DBECodigo->dataLink()->dataSet() && !DBECodigo->dataLink()->fieldName().isEmpty()
           && DBECodigo->dataLink()->field();
}

QVariant TFRCustomDatos::ValorCodigo() const
{
    Field *f = DBECodigo->dataLink()->field();
    return f ? f->value() : QVariant();
}

void TFRCustomDatos::FormCreate()
{
    if (!TablaDatos)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FORMULARIO_SIN_TABLA")));
    m_creado = true;
    ValorSugerido = QVariant();
    EstadoOriginal = TablaDatos->state();
    TituloDatosInicial = windowTitle();
    if (EstadoOriginal == DataSetState::Browse || EstadoOriginal == DataSetState::Edit) {
        // The code of an existing record is not changed here.
        DBECodigo->setEnabled(false);
        DBECodigo->setBackgroundRole(QPalette::Window);
    }
    Consultando = EstadoOriginal == DataSetState::Browse;
    if (Consultando)
        PonerSoloLectura(true);
    if (EstadoOriginal == DataSetState::Edit)
        emit TablaDatos->updateRecordRequested();
    if (EstadoOriginal == DataSetState::Insert) {
        repetible = true;
        if (CodigoEnlazado())
            ValorSugerido = ValorCodigo();
    }
    if (!Consultando)
        IniciaTransaccionPropia();
    if (RetenerTransaccion && !Consultando)
        m_retencion = std::make_unique<RetencionDocumento>(*TablaDatos, TituloDatosInicial);
    // Records accepted into the opener's transaction would be undone by its final rollback, unless
    // the form commits each one itself.
    if (!m_txPropia && TransaccionDe(*TablaDatos) && !RepetirEnTransaccionAjena)
        repetible = false;
}

void TFRCustomDatos::OrdenEntrada(std::initializer_list<QWidget *> campos)
{
    QWidget *anterior = nullptr;
    for (QWidget *w : campos) {
        if (!w)
            continue;
        if (anterior)
            QWidget::setTabOrder(anterior, w);
        anterior = w;
    }
}

void TFRCustomDatos::DevolverCodigoCon(const QString &procedimiento)
{
    OnCancelaCodigo = [this, procedimiento](const QVariant &codigo) {
        DevolverCodigo(*TablaDatos, procedimiento, codigo);
    };
}

void TFRCustomDatos::IniciaTransaccionPropia()
{
    Transaction *t = TablaDatos ? TransaccionDe(*TablaDatos) : nullptr;
    if (!t)
        return;
    if (!t->inTransaction()) {
        t->start();
        m_txPropia = true;
    }
}

void TFRCustomDatos::ConfirmaTransaccionPropia()
{
    Transaction *t = TablaDatos ? TransaccionDe(*TablaDatos) : nullptr;
    if (m_txPropia && t && t->inTransaction())
        t->commit();
}

void TFRCustomDatos::ConfirmaParaRepetir()
{
    Transaction *t = TablaDatos ? TransaccionDe(*TablaDatos) : nullptr;
    if (!t)
        return;
    if (m_txPropia) {
        ConfirmaTransaccionPropia();
        IniciaTransaccionPropia();
        return;
    }
    if (RepetirEnTransaccionAjena && t->inTransaction()) {
        t->commit();
        t->start();
    }
}

void TFRCustomDatos::DeshaceTransaccionPropia()
{
    Transaction *t = TablaDatos ? TransaccionDe(*TablaDatos) : nullptr;
    if (m_txPropia && t && t->inTransaction())
        t->rollback();
}

void TFRCustomDatos::DevolverCodigoSugerido(const QVariant &codigo)
{
    if (!OnCancelaCodigo)
        return;
    try {
        OnCancelaCodigo(codigo);
    } catch (...) {
        const QString causa = DialogService::exceptionText(std::current_exception());
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_CODIGO_NO_DEVUELTO"), {codigo.toString(), causa});
    }
}

void TFRCustomDatos::showEvent(QShowEvent *e)
{
    m_cerrada = false;
    FormShow();
    QDialog::showEvent(e);
    // A form opens on its first field, never on a button a first Enter would press.
    KeyFilter::focusFirstField(this);
    // Again once the window is up: its fitting may have moved the fields, and its activation may
    // have given the focus to a button.
    QMetaObject::invokeMethod(this, [this] { KeyFilter::focusFirstField(this, false); }, Qt::QueuedConnection);
    if (!m_vigilando)
        VigilaCambios();
}

void TFRCustomDatos::VigilaCambios()
{
    m_vigilando = true;
    m_cambios->Vigilar(TablaDatos, LineasVigiladas());
}

void TFRCustomDatos::keyPressEvent(QKeyEvent *e)
{
    if (!m_cambios->RetieneEscape(e, Consultando))
        QDialog::keyPressEvent(e);
}

void TFRCustomDatos::closeEvent(QCloseEvent *e)
{
    if (m_cambios->RetieneCierre(isVisible(), Consultando))
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TFRCustomDatos::FormShow()
{
    // From the caption the form was made with, so showing it again does not stack the prefix.
    const QString base = m_creado ? TituloDatosInicial : windowTitle();
    const QString titulo = TituloEstado(base, EstadoOriginal, TIdioma::instancia().Idioma());
    setWindowTitle(titulo);
    PTituloDatos->setText(titulo);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRCustomDatos::done(int r)
{
    if (!FormCloseQuery(r))
        return;
    // Closed: the focus leaving its controls while it hides changes no record any more, and its
    // transaction is no longer held (what is kept stays until the transaction ends).
    m_cerrada = true;
    m_retencion.reset();
    QDialog::done(r);
}

bool TFRCustomDatos::FormCloseQuery(int resultado)
{
    if (!TablaDatos || !m_creado)
        return true;
    // A view never posts: closing it undoes whatever put its table in edit.
    if (resultado != QDialog::Accepted || Consultando) {
        return runGuarded([&] {
            if (TablaDatos->isEditing())
                TablaDatos->cancel();
            DeshaceTransaccionPropia();
            if (!ValorSugerido.isNull())
                DevolverCodigoSugerido(ValorSugerido);
            ValorSugerido = QVariant();
        });
    }
    bool cerrar = false;
    runGuarded([&] {
        if (BeforeAceptarCambios)
            BeforeAceptarCambios();
        if (TablaDatos->state() != DataSetState::Browse)
            TablaDatos->post();
        // The give-back decision is taken in the transaction of the post, before it commits.
        if (!ValorSugerido.isNull() && CodigoEnlazado() && ValorCodigo() != ValorSugerido)
            DevolverCodigoSugerido(ValorSugerido);
        ConfirmaTransaccionPropia();
        CompruebaTransaccionAjena(*TablaDatos, m_txPropia);
        if (repetible) {
            IniciaTransaccionPropia();
            NuevoRegistro();
            ValorSugerido = CodigoEnlazado() ? ValorCodigo() : QVariant();
            VigilaCambios();
            return;
        }
        cerrar = true;
    });
    return cerrar;
}

// ---- virtual operations ----

void TFRCustomDatos::PonerSoloLectura(bool soloLectura)
{
    ReadOnlySwitch::apply(this, soloLectura);
}

void TFRCustomDatos::NuevoRegistro()
{
    TablaDatos->insert();
    if (DBECodigo->isEnabled() && DBECodigo->focusPolicy() != Qt::NoFocus)
        DBECodigo->setFocus();
}

void TFRCustomDatos::SetSelfFocusClick()
{
    if (auto *w = qobject_cast<QWidget *>(sender()); w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus();
    // Whatever had the focus hands its pending value over now.
    if (TablaDatos && TablaDatos->isEditing())
        emit TablaDatos->updateRecordRequested();
}

void TFRCustomDatos::AcCalcularExecute()
{
    // The control being worked on: the focused one when it is in this window, else the one this
    // window last had focused (a tool button pressed with the mouse keeps it).
    QWidget *control = QApplication::focusWidget();
    if (!control || control->window() != window())
        control = focusWidget();
    if (auto h = KeyFilter::calculatorHandler())
        h(control);
}
