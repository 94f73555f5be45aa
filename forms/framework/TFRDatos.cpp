/*
 * Runs a modal dialog that edits the current record of Tabladatos, with an optional grid of lines
 * from TablaDatosDetalle shown under the concrete form's fields in PDatos. A concrete form sets
 * Tabladatos, and TablaDatosDetalle when it has lines, and then calls FormCreate. FormCreate reads
 * the header's state to choose view, edit or insert mode, chains its own handlers into the detail
 * table's events and may start a transaction of its own. Showing the window titles it and reloads
 * the lines. done goes through FormCloseQuery, which posts or cancels, gives back an unused
 * proposed code and ends the form's own transaction. An application-wide event filter collects
 * typed characters so that Enter can hand a scanned code to the bar-code entry.
 */
#include "forms/framework/TFRDatos.h"

#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "forms/framework/IEntradaCodigoBarras.h"
#include "forms/framework/RetencionDocumento.h"
#include "forms/framework/TCambiosFormulario.h"
#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/ReadOnlySwitch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFRDatos::TFRDatos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFRDatos"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    PTituloDatos = new QLabel(this);
    PTituloDatos->setObjectName(QStringLiteral("PTituloDatos"));
    PTituloDatos->setStyleSheet(QStringLiteral("color: navy; font-family: serif;"));
    raiz->addWidget(PTituloDatos);
    PDatos = new QFrame(this);
    PDatos->setObjectName(QStringLiteral("PDatos"));
    new QVBoxLayout(PDatos);
    raiz->addWidget(PDatos);
    RxDBGrid1 = new DBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setAlternatingRowColors(true);
    RxDBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Enter moves to the next cell, as Tab does; a form whose lines are typed as lines says so.
    RxDBGrid1->setTeclado(DBGrid::Teclado::Celdas);
    // Hidden here; FormShow shows the grid only when the form has lines.
    RxDBGrid1->setVisible(false);
    raiz->addWidget(RxDBGrid1, 1);
    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    BBTOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    pie->addWidget(BBTOk);
    pie->addWidget(BBTCancelar);
    raiz->addLayout(pie);
    connect(BBTOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBTCancelar, &QPushButton::clicked, this, [this] {
        // reject() runs only when RetieneCancelar returns false for the current view flag.
        if (!m_cambios->RetieneCancelar(Consultando))
            reject();
    });
    // Created after the button lambdas that use it, but before any click can reach them, so those
    // lambdas always find it set.
    m_cambios = new TCambiosFormulario(this);

    auto accion = [this](const char *nombre, const char *texto) {
        auto *a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
        return a;
    };
    AcDtDelete = accion("AcDtDelete", "Borrar");
    AcDtPost = accion("AcDtPost", "Aceptar");
    AcDTCancel = accion("AcDTCancel", "Cancelar");
    AcCalculadora = accion("AcCalculadora", "Calculadora");
    // Each line action calls the given DataSet member on the detail table through runGuarded, so
    // an error is reported instead of leaving the slot. With no detail table it does nothing.
    auto sobreLineas = [this](QAction *a, void (DataSet::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] {
            runGuarded([&] {
                if (TablaDatosDetalle)
                    (TablaDatosDetalle->*f)();
            });
        });
    };
    sobreLineas(AcDtDelete, &DataSet::deleteRecord);
    sobreLineas(AcDtPost, &DataSet::post);
    sobreLineas(AcDTCancel, &DataSet::cancel);
    connect(AcCalculadora, &QAction::triggered, this, [] {
        // Does nothing when no calculator handler is registered with KeyFilter; otherwise the
        // handler gets the focused widget.
        if (auto h = KeyFilter::calculatorHandler())
            h(QApplication::focusWidget());
    });
    PMDetalle = new QMenu(this);
    PMDetalle->setObjectName(QStringLiteral("PMDetalle"));
    PMDetalle->addActions({AcDtDelete, AcDtPost, AcDTCancel});
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PMDetalle->popup(RxDBGrid1->viewport()->mapToGlobal(p)); });

    KeyFilter::install(this);
    // Seen before the focused control and before the window's key filter (key preview).
    qApp->installEventFilter(this);
    // Kept in m_conns so the destructor can disconnect it; qApp outlives this dialog.
    m_conns << connect(qApp, &QApplication::focusChanged, this, &TFRDatos::focoCambiado);
}

TFRDatos::~TFRDatos()
{
    // Removed first, so no application key event reaches a dialog that is being torn down.
    qApp->removeEventFilter(this);
    for (const auto &c : m_conns)
        disconnect(c);
    // The detail table's handlers are put back only if FormCreate replaced them. beforePost was
    // replaced only when RetenerTransaccion was set, so only then is it restored.
    if (TablaDatosDetalle && m_creado) {
        TablaDatosDetalle->afterPost = OldAfterPost;
        if (RetenerTransaccion)
            TablaDatosDetalle->beforePost = OldBeforePost;
        TablaDatosDetalle->afterDelete = OldAfterDelete;
    }
    // The retention is released before any rollback below.
    m_retencion.reset();
    // Only a transaction this form started is rolled back; errors are swallowed because a
    // destructor must not throw.
    if (m_txPropia && Tabladatos) {
        if (Transaction *t = TFRCustomDatos::TransaccionDe(*Tabladatos); t && t->inTransaction()) {
            try {
                t->rollback();
            } catch (...) {
            }
        }
    }
}

void TFRDatos::FormCreate()
{
    // Precondition: the concrete form must set Tabladatos before calling FormCreate.
    if (!Tabladatos)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FORMULARIO_SIN_TABLA")));
    m_creado = true;
    buffer.clear();
    // The mode is taken once, from the header's state at creation: Edit sets EnModificacion,
    // Insert sets EnAlta, Browse sets Consultando, and any other state sets none of them.
    EstadoOriginal = Tabladatos->state();
    EnModificacion = EstadoOriginal == DataSetState::Edit;
    EnAlta = EstadoOriginal == DataSetState::Insert;
    Consultando = EstadoOriginal == DataSetState::Browse;
    Modificando = false;
    // This is reset to true here, so a form that must lock the code has to clear it after
    // FormCreate and before the window is shown.
    PermitirCambiarElCodigo = true;
    MasterDetail = TablaDatosDetalle != nullptr;
    CambiandoCodigo = excepcionDetalle = AltaCBAutomatico = false;
    AutoRefrescarDTOnCodigoChange = true;
    AutoRefrescarOnDtChange = false;
    // Header field changes go to DSDatosDataChange; runGuarded keeps its exceptions from escaping
    // the signal.
    m_conns << connect(Tabladatos, &DataSet::recordChanged, this, [this](Field *f) {
        runGuarded([&] { DSDatosDataChange(f); });
    });
    if (MasterDetail) {
        // A document's lines name what they refer to when it does not exist.
        if (RetenerTransaccion)
            OldBeforePost = TFRCustomDatos::CompruebaLineasAlGrabar(*TablaDatosDetalle);
        OldAfterPost = TablaDatosDetalle->afterPost;
        // The handler that was there before is kept in OldAfterPost and called from
        // despuesDePostLinea, so the two handlers run one after the other.
        TablaDatosDetalle->afterPost = [this](DataSet &d) { despuesDePostLinea(d); };
        // A line deleted changes the header's totals as a line posted does.
        OldAfterDelete = TablaDatosDetalle->afterDelete;
        TablaDatosDetalle->afterDelete = [this](DataSet &d) {
            if (AutoRefrescarOnDtChange)
                RefrescarCabecera();
            if (OldAfterDelete)
                OldAfterDelete(d);
        };
        CambiandoCampoVigilado = false;
        RxDBGrid1->setDataSet(TablaDatosDetalle);
        m_conns << connect(TablaDatosDetalle, &DataSet::recordChanged, this, [this](Field *f) {
            runGuarded([&] { DSDetalleDataChange(f); });
        });
    }
    if (Consultando)
        PonerSoloLectura(true);
    if (EnModificacion)
        emit Tabladatos->updateRecordRequested();
    // Only an insert without lines is marked repetible.
    repetible = EnAlta && !MasterDetail;
    CampoRetrasaContador = Tabladatos->findField(QStringLiteral("CODIGO"));
    // Example: in insert mode a CODIGO holding 125 gives propuesto 125 and a tag of 125; a null or
    // non-integer code gives a null propuesto, and the counter is then not delayed.
    const QVariant propuesto = CampoRetrasaContador ? TFRCustomDatos::CodigoEntero(CampoRetrasaContador->value())
                                                    : QVariant();
    RetrasaContador = CampoRetrasaContador && EnAlta && !propuesto.isNull();
    if (RetrasaContador)
        CampoRetrasaContador->setTag(propuesto.toInt());
    if (CampoRetrasaContador)
        m_codigoInicial = CampoRetrasaContador->value();
    if (!Consultando) {
        // A view form never starts a transaction. Otherwise one is started only when the header
        // has a transaction and it is not already open; m_txPropia then makes closing commit or
        // roll it back.
        if (Transaction *t = TFRCustomDatos::TransaccionDe(*Tabladatos); t && !t->inTransaction()) {
            t->start();
            m_txPropia = true;
        }
        if (RetenerTransaccion)
            m_retencion = std::make_unique<RetencionDocumento>(*Tabladatos, windowTitle());
    }
}

void TFRDatos::showEvent(QShowEvent *e)
{
    // FormShow runs before the base show, so the title and the grid's visibility are set before
    // the window appears.
    FormShow();
    QDialog::showEvent(e);
    // Keys typed at once go to the first field (the title panel takes none); after the header's
    // last field Enter goes to the lines.
    if (MasterDetail)
        KeyFilter::setLinesGrid(this, RxDBGrid1);
    KeyFilter::focusFirstField(this);
    // Again once the window is up: its fitting may have moved the fields, and its activation may
    // have given the focus to a button.
    QMetaObject::invokeMethod(this, [this] { KeyFilter::focusFirstField(this, false); }, Qt::QueuedConnection);
    // m_vigilando makes Vigilar run only once, even when the dialog is shown again.
    if (!m_vigilando) {
        m_vigilando = true;
        m_cambios->Vigilar(Tabladatos, TablaDatosDetalle);
    }
}

void TFRDatos::keyPressEvent(QKeyEvent *e)
{
    // Keys, Escape included, reach the base handling, which rejects on Escape, only when
    // TCambiosFormulario does not hold the key back.
    if (!m_cambios->RetieneEscape(e, Consultando))
        QDialog::keyPressEvent(e);
}

void TFRDatos::closeEvent(QCloseEvent *e)
{
    // The close is ignored, and the dialog stays open, when RetieneCierre holds it back.
    if (m_cambios->RetieneCierre(isVisible(), Consultando))
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TFRDatos::FormShow()
{
    QString titulo;
    // From the caption the form was made with, so showing it again does not stack the prefix.
    if (m_tituloInicial.isNull())
        m_tituloInicial = windowTitle();
    PonerTitulo(m_tituloInicial, titulo);
    // With nothing focused, the title label takes the focus so that keys have a target.
    if (!focusWidget())
        PTituloDatos->setFocus();
    RxDBGrid1->setVisible(MasterDetail);
    // The lines are read only when the header moves to another document: opened again on the
    // same one, they would be as a cancelled window left them or as this workstation last read
    // them, not as committed now.
    if (MasterDetail && EstadoOriginal != DataSetState::Insert && TablaDatosDetalle->active() && !TablaDatosDetalle->isEditing())
        runGuarded([&] { TablaDatosDetalle->refresh(); });
    // Applies in edit mode only: every DBEdit bound to CODIGO, in any letter case, is disabled and
    // made read-only.
    if (EnModificacion && !PermitirCambiarElCodigo) {
        for (DBEdit *e : findChildren<DBEdit *>()) {
            if (e->dataLink()->fieldName().compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0) {
                e->setEnabled(false);
                e->setDataReadOnly(true);
            }
        }
    }
    // Runs last, so it sees the title and the enabled state set above.
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFRDatos::PonerTitulo(const QString &titulo, QString &resultado)
{
    fTitulo = titulo;
    // The title shown comes from TituloEstado for the mode taken at creation and the current
    // language.
    resultado = TFRCustomDatos::TituloEstado(titulo, EstadoOriginal, TIdioma::instancia().Idioma());
    if (TIdioma::instancia().Idioma() != QLatin1String("ESP")) {
        const int datuak = int(resultado.lastIndexOf(QLatin1String(" datuak ")));
        // When the marker is found, fTitulo is cut just after it. Example: if " datuak " starts at
        // index 10, fTitulo keeps the first 18 characters, its trailing space included; without
        // the marker it is the whole title.
        fTitulo = datuak >= 0 ? resultado.left(datuak + 8) : resultado;
    }
    setWindowTitle(resultado);
    PTituloDatos->setText(resultado);
}

void TFRDatos::PonerSoloLectura(bool soloLectura)
{
    ReadOnlySwitch::apply(this, soloLectura);
}

void TFRDatos::CambioCampoVigilado() {}

void TFRDatos::RefrescarDataset(DataSet &ds)
{
    if (!ds.active())
        return;
    // Tables, and any dataset that is not a Query, are refreshed in place; a query is closed and
    // opened again so that it runs again.
    if (qobject_cast<Table *>(&ds) || !qobject_cast<Query *>(&ds)) {
        ds.refresh();
    } else {
        ds.close();
        ds.open();
    }
}

// ---- close ----

void TFRDatos::done(int r)
{
    // The dialog stays open when FormCloseQuery returns false.
    if (!FormCloseQuery(r))
        return;
    // Closed: its transaction is no longer held (what is kept stays until the transaction ends).
    m_retencion.reset();
    QDialog::done(r);
}

void TFRDatos::devuelveCodigo(int codigo)
{
    try {
        // A failure is reported as a warning with the code and its cause instead of being thrown,
        // so the close goes on.
        TFRCustomDatos::DevolverCodigo(*Tabladatos, ProcedureNameRetrasar, codigo);
    } catch (...) {
        const QString causa = DialogService::exceptionText(std::current_exception());
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_CODIGO_NO_DEVUELTO"), {QString::number(codigo), causa});
    }
}

bool TFRDatos::FormCloseQuery(int resultado)
{
    // A form whose FormCreate never ran closes freely.
    if (!Tabladatos || !m_creado)
        return true;
    Transaction *t = TFRCustomDatos::TransaccionDe(*Tabladatos);
    // A view never posts: closing it undoes whatever put its tables in edit.
    const bool aceptado = resultado == QDialog::Accepted && !Consultando;
    // The result is runGuarded's, so whether a failing post or commit keeps the dialog open
    // depends on what runGuarded returns.
    return runGuarded([&] {
        if (aceptado) {
            if (TablaDatosDetalle && TablaDatosDetalle->isEditing())
                TablaDatosDetalle->checkBrowseMode();
            if (Tabladatos->state() != DataSetState::Browse)
                Tabladatos->post();
        } else {
            // What a cell holds half-typed goes with the cancelled line, never into it afterwards.
            RxDBGrid1->discardEdit();
            if (TablaDatosDetalle && TablaDatosDetalle->isEditing())
                TablaDatosDetalle->cancel();
            if (Tabladatos->isEditing())
                Tabladatos->cancel();
            // Only a transaction this form started is rolled back; the opener's is left as it was.
            if (m_txPropia && t && t->inTransaction())
                t->rollback();
        }
        if (RetrasaContador && !ProcedureNameRetrasar.isEmpty()) {
            const int propuesto = CampoRetrasaContador->tag();
            const QVariant actual = TFRCustomDatos::CodigoEntero(CampoRetrasaContador->value());
            // Example: with 125 proposed, the code is given back on Cancel, when CODIGO is
            // emptied, or when OK is pressed with 130 typed; OK with 125 keeps it.
            if (!aceptado || actual.isNull() || actual.toInt() != propuesto)
                devuelveCodigo(propuesto);
            // Cleared so that a second close attempt never gives the same code back twice.
            RetrasaContador = false;
        }
        // The code is given back before this commit, so with an own transaction that give-back
        // happens inside it.
        if (aceptado && m_txPropia && t && t->inTransaction())
            t->commit();
        if (aceptado)
            TFRCustomDatos::CompruebaTransaccionAjena(*Tabladatos, m_txPropia);
    });
}

// ---- keys and scanner ----

bool TFRDatos::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && isVisible()) {
        auto *w = qobject_cast<QWidget *>(o);
        // Only keys for the focused widget of this window count. As the filter is on qApp, this
        // keeps other windows' keys, and the same key passed on to parent widgets, out of the
        // buffer.
        if (w && w->window() == this && w == QApplication::focusWidget()) {
            auto *k = static_cast<QKeyEvent *>(e);
            // The scanner's code reaches the lines from any field; Enter then moves on as it does
            // there (in the lines, the grid's). Ctrl+Enter is the ellipsis button of a lines cell.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
                runGuarded([&] { IntroPulsada(); });
            } else if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
                TeclaPulsada(k->text());
            }
        }
    }
    // The event is never consumed here; it still reaches the focused widget.
    return QDialog::eventFilter(o, e);
}

void TFRDatos::TeclaPulsada(const QString &texto)
{
    buffer += texto;
}

void TFRDatos::IntroPulsada()
{
    const QString codigo = buffer;
    // The buffer is emptied on every Enter, whether or not it held a code.
    buffer.clear();
    // Example: 13 characters, or "*" followed by 14 more, count as a code; 14 characters, or 15
    // without the leading "*", do not.
    const bool esCodigo = codigo.size() == 13 || (codigo.size() == 15 && codigo.startsWith(QLatin1Char('*')));
    if (!AltaCBAutomatico || !esCodigo || !TablaDatosDetalle)
        return;
    IEntradaCodigoBarras *entrada = IEntradaCodigoBarras::Actual();
    if (!entrada)
        throw DataSetError(TIdioma::instancia().TraduceFormat(QStringLiteral("RSE_ENTRADA_CB_NO_DISPONIBLE")));
    // The header is posted so that the new line refers to a stored header, then put back in edit
    // when the form is inserting or editing.
    if (Tabladatos->state() != DataSetState::Browse && Tabladatos->isEditing()) {
        Tabladatos->post();
        if (EnAlta || EnModificacion)
            Tabladatos->edit();
    }
    // A half-typed line is dropped so that the scan starts a line of its own.
    if (TablaDatosDetalle->isEditing())
        TablaDatosDetalle->cancel();
    TUtilFicheros::log(QStringLiteral("Código de barras leído: ") + codigo);
    try {
        entrada->EjecutarCB(*TablaDatosDetalle, codigo);
    } catch (...) {
        // An unknown code changes no line.
        if (TablaDatosDetalle->isEditing())
            TablaDatosDetalle->cancel();
        throw;
    }
}

// ---- lines ----

void TFRDatos::focoCambiado(QWidget *antes, QWidget *ahora)
{
    if (!m_creado || !MasterDetail || !isVisible())
        return;
    // The grid's children count as inside it, so moving between cells or into a cell editor is not
    // an exit.
    auto dentro = [this](QWidget *w) { return w && (w == RxDBGrid1 || RxDBGrid1->isAncestorOf(w)); };
    const bool estaba = dentro(antes), esta = dentro(ahora);
    if (!estaba && esta)
        runGuarded([&] { RxDBGrid1Enter(); });
    else if (estaba && !esta)
        runGuarded([&] { RxDBGrid1Exit(); });
}

void TFRDatos::RxDBGrid1Enter()
{
    // After a refused line, entering the grid again does nothing until a post succeeds.
    if (excepcionDetalle || !TablaDatosDetalle)
        return;
    // The header is stored and edited again, so that lines can be written against it.
    if (Tabladatos->isEditing()) {
        Tabladatos->post();
        Tabladatos->edit();
    }
    // An empty, open grid gets a blank line to type into, except in a view form.
    if (TablaDatosDetalle->active() && TablaDatosDetalle->isEmpty() && !TablaDatosDetalle->isEditing()
        && !Consultando)
        TablaDatosDetalle->append();
}

void TFRDatos::RxDBGrid1Exit()
{
    if (!TablaDatosDetalle || !TablaDatosDetalle->isEditing())
        return;
    // A refused line stays with what was typed (never cancelled behind the user's back).
    try {
        TablaDatosDetalle->checkBrowseMode();
    } catch (...) {
        // The flag is raised and the error passed on to runGuarded in focoCambiado; the line keeps
        // its values.
        excepcionDetalle = true;
        throw;
    }
    excepcionDetalle = false;
}

void TFRDatos::despuesDePostLinea(DataSet &d)
{
    // A stored line clears the flag left by a refused one.
    excepcionDetalle = false;
    if (AutoRefrescarOnDtChange)
        RefrescarCabecera();
    if (OldAfterPost)
        OldAfterPost(d);
}

void TFRDatos::RefrescarCabecera()
{
    // The totals the database keeps from the lines: the header's own row read again by key, never
    // the whole table of headers.
    if (Tabladatos->isEditing())
        Tabladatos->post();
    // An inactive or empty header table has no row to read again.
    if (Tabladatos->active() && !Tabladatos->isEmpty())
        Tabladatos->refreshRecord();
}

QVariant TFRDatos::CodigoARestaurar() const
{
    if (EnModificacion)
        return m_codigoInicial;
    // A tag of 0 means no code was proposed.
    if (CampoRetrasaContador && CampoRetrasaContador->tag() != 0)
        return CampoRetrasaContador->tag();
    return QVariant();
}

void TFRDatos::DSDatosDataChange(Field *campo)
{
    // CambiandoCodigo stops the call from running again inside itself: the post, the edit and the
    // restoring setValue below raise recordChanged again.
    if (!campo || !MasterDetail || !AutoRefrescarDTOnCodigoChange || CambiandoCodigo || !Tabladatos->isEditing())
        return;
    if (campo->fieldName().compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) != 0)
        return;
    CambiandoCodigo = true;
    try {
        // Posting on a code change stores the header under its new code, so the lines can be read
        // again for it.
        Tabladatos->post();
        Tabladatos->edit();
    } catch (...) {
        // On failure the code goes back to the value CodigoARestaurar gives, the focus is set
        // again and the error is passed on.
        const QVariant anterior = CodigoARestaurar();
        if (!anterior.isNull() && Tabladatos->isEditing())
            campo->setValue(anterior);
        if (QWidget *w = QApplication::focusWidget())
            w->setFocus();
        CambiandoCodigo = false;
        throw;
    }
    // The lines are reloaded for the new code once the header is stored.
    RefrescarDataset(*TablaDatosDetalle);
    CambiandoCodigo = false;
}

void TFRDatos::DSDetalleDataChange(Field *campo)
{
    // Does nothing when no line field is watched. The flag keeps a CambioCampoVigilado that writes
    // the same field from calling itself again.
    if (!campo || !MasterDetail || CambiandoCampoVigilado || VigilarEsteCampoDt.isEmpty())
        return;
    if (campo->fieldName().compare(VigilarEsteCampoDt, Qt::CaseInsensitive) != 0)
        return;
    CambiandoCampoVigilado = true;
    try {
        CambioCampoVigilado();
    } catch (...) {
        CambiandoCampoVigilado = false;
        throw;
    }
    CambiandoCampoVigilado = false;
}
