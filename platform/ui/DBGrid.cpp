#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/AvisoTecla.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/text/Textos.h"

#include <QApplication>
#include <QHeaderView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {

bool isCtrlEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
}

Qt::KeyboardModifiers modificadores(const QKeyEvent *e)
{
    return e->modifiers() & ~Qt::KeypadModifier;
}

// A letter refused in a numeric cell: a beep, and beside the cell the reason, in the user's
// language, without a box to close (the cashier goes on typing digits).
void avisaLetra(QWidget *donde, const QRect &celda, QChar letra)
{
    AvisoTecla::Muestra(donde, celda, Textos::texto("RSE_CELDA_SOLO_CIFRAS", {QString(letra)}));
}

bool esEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && modificadores(e) == Qt::NoModifier;
}

// Time stamps given to the keys the scanner's buffer took: far above any real one.
constexpr quint64 kMarcaTeclas = 0x7ead000000000000ULL;

// Refuses any text with a letter in it (a numeric cell's editor).
class ValidadorSinLetras : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &texto, int &) const override
    {
        for (const QChar c : texto)
            if (c.isLetter()) {
                auto *editor = qobject_cast<QWidget *>(parent());
                avisaLetra(editor, editor ? editor->rect() : QRect(), c);
                return Invalid;
            }
        return Acceptable;
    }
};

} // namespace

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // While the model resets (rows added or re-read under the grid), the view moves its own
    // current cell: that is no user leaving a row, and posts nothing.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (currentIndex().isValid())
            m_lastColumn = currentIndex().column();
        ++m_syncing;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_syncing > 0)
            --m_syncing;
        applyWidths();
        followDataSet();
        placeEditButton();
    });
    m_editButton = new QToolButton(viewport());
    m_editButton->setObjectName(QStringLiteral("BotonElipsis"));
    m_editButton->setText(QStringLiteral("..."));
    m_editButton->setFocusPolicy(Qt::NoFocus);
    m_editButton->hide();
    connect(m_editButton, &QToolButton::clicked, this, &DBGrid::pressEditButton);
    // Editors opened in a cell pass Ctrl+Enter on to the ellipsis.
    viewport()->installEventFilter(this);
    // A title changed later (a layout, an article's sizes) still fits its column.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            for (int c = first; c <= last; ++c)
                setColumnWidth(c, qMax(columnWidth(c), minimumColumnWidth(c)));
    });
}

DBGrid::~DBGrid()
{
    qDeleteAll(m_pendientes);
}

void DBGrid::setEditButtonFields(const QStringList &fields)
{
    m_editButtonFields = fields;
    placeEditButton();
}

bool DBGrid::hasEditButton(int column) const
{
    const Field *f = m_model->fieldAt(column);
    if (!f || column < 0)
        return false;
    for (const QString &n : m_editButtonFields)
        if (n.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void DBGrid::placeEditButton()
{
    // Geometry updates come while the view is being built, before the button exists.
    if (!m_editButton)
        return;
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !hasEditButton(i.column()) || !isEnabled()) {
        m_editButton->hide();
        return;
    }
    const QRect celda = visualRect(i);
    if (!celda.isValid() || !viewport()->rect().intersects(celda)) {
        m_editButton->hide();
        return;
    }
    const int ancho = qMin(celda.height() + 4, qMax(12, celda.width() / 2));
    m_editButton->setGeometry(celda.right() - ancho + 1, celda.top(), ancho, celda.height());
    m_editButton->show();
    m_editButton->raise();
}

void DBGrid::pressEditButton()
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !hasEditButton(i.column()))
        return;
    // What was typed in the cell reaches the field before the button acts on it.
    if (QWidget *w = QApplication::focusWidget(); w && w != m_editButton && w->parentWidget() == viewport())
        commitData(w);
    emit editButtonClicked(m_model->fieldAt(i.column()));
}

void DBGrid::discardEdit()
{
    if (QWidget *w = editorAbierto())
        QTableView::closeEditor(w, QAbstractItemDelegate::NoHint);
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    if (tecla(e, nullptr)) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool DBGrid::tecla(QKeyEvent *e, QWidget *editor)
{
    if (m_retenidas > 0) {
        // A line is being posted: the key waits its turn instead of landing in another cell.
        m_pendientes << new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        return true;
    }
    if (escaneado(e))
        return true;
    const bool botonElipsis = isCtrlEnter(e) && currentIndex().isValid() && hasEditButton(currentIndex().column());
    if (editor && botonElipsis) {
        pressEditButton();
        return true;
    }
    if (cellKey && cellKey(e))
        return true;
    // In an editor the letter is refused by its validator, after the window's keys had their turn.
    if (!editor && (letraEnNumero(e) || textoEnCeldaFija(e)))
        return true;
    if (botonElipsis) {
        pressEditButton();
        return true;
    }
    if (m_teclado == Teclado::Lista)
        return false;
    bool tomada = false;
    reteniendoTeclas([&] { tomada = teclaDeLinea(e, editor); });
    return tomada;
}

bool DBGrid::escaneado(QKeyEvent *e)
{
    if (m_teclado != Teclado::Lineas || !escaneo)
        return false;
    // One key reaches a cell's editor and, left there, the grid: it is taken once.
    if (e == m_vista && e->timestamp() == m_marca)
        return false;
    m_vista = e;
    m_marca = kMarcaTeclas + (++m_teclas);
    e->setTimestamp(m_marca);
    if (!esEnter(e)) {
        if (!e->text().isEmpty() && e->text().at(0).isPrint())
            m_tecleado += e->text();
        else if (mueveCelda(e))
            // A scan is typed into one cell: what a person typed in another (Tab, an arrow between
            // them) is never part of it.
            m_tecleado.clear();
        return false;
    }
    const QString codigo = codigoEscaneado(m_tecleado);
    m_tecleado.clear();
    if (codigo.isEmpty() || !puedeEscribir())
        return false;
    // What the scanner typed into a cell is not its value.
    discardEdit();
    bool tomado = false;
    reteniendoTeclas([&] { tomado = escaneo(codigo); });
    return tomado;
}

bool DBGrid::mueveCelda(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

QString DBGrid::codigoEscaneado(const QString &tecleado)
{
    const QString t = tecleado.trimmed();
    if (t.size() != 14)
        return QString();
    for (const QChar c : QStringView(t).mid(1))
        if (!c.isDigit())
            return QString();
    return t.mid(1);
}

void DBGrid::reteniendoTeclas(const std::function<void()> &f)
{
    ++m_retenidas;
    try {
        f();
    } catch (...) {
        // The keys held follow once the failure has been shown.
        if (--m_retenidas == 0)
            QMetaObject::invokeMethod(this, [this] { sueltaTeclas(); }, Qt::QueuedConnection);
        throw;
    }
    --m_retenidas;
    sueltaTeclas();
}

void DBGrid::sueltaTeclas()
{
    // One key at a time, each whole before the next: a key given back is not interrupted by the
    // ones after it (its own work ends with a release too).
    if (m_soltando)
        return;
    m_soltando = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_soltando};
    // Each key goes where the focus is now, as it would have had it come after the work.
    while (m_retenidas == 0 && !m_pendientes.isEmpty()) {
        std::unique_ptr<QKeyEvent> k(m_pendientes.takeFirst());
        QWidget *destino = QApplication::focusWidget();
        if (!destino || destino->window() != window())
            destino = window()->focusWidget();
        QApplication::sendEvent(destino ? destino : this, k.get());
    }
}

bool DBGrid::event(QEvent *e)
{
    // The keys of a line grid are the grid's before any shortcut of its window (the counter's
    // Escape cancels the ticket, not the line being typed). A cell's editor passes them up here.
    if (e->type() == QEvent::ShortcutOverride && reclamaTecla(static_cast<QKeyEvent *>(e))) {
        e->accept();
        return true;
    }
    return QTableView::event(e);
}

bool DBGrid::reclamaTecla(const QKeyEvent *e) const
{
    if (m_teclado != Teclado::Lineas)
        return false;
    const Qt::KeyboardModifiers m = modificadores(e);
    const DataSet *ds = dataSet();
    switch (e->key()) {
    case Qt::Key_Escape:
        // Only a line with something typed in it (or an empty new one the grid drops): on a line
        // still empty Escape is otherwise the window's.
        return m == Qt::NoModifier && ds && ds->active() && ds->isEditing()
               && (ds->modified() || celdaCambiada(editorAbierto()) || (escapeDescartaLineaVacia && lineaVacia()));
    case Qt::Key_Insert:
        return m == Qt::NoModifier && puedeEscribir();
    case Qt::Key_Delete:
        return m == Qt::ControlModifier && puedeEscribir();
    default:
        return false;
    }
}

bool DBGrid::teclaDeLinea(QKeyEvent *e, QWidget *editor)
{
    const Qt::KeyboardModifiers m = modificadores(e);
    const bool lineas = m_teclado == Teclado::Lineas;
    switch (e->key()) {
    case Qt::Key_Tab:
        if (m != Qt::NoModifier)
            return false;
        siguienteCelda(1);
        return true;
    case Qt::Key_Backtab:
        if (m & ~Qt::ShiftModifier)
            return false;
        siguienteCelda(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m != Qt::NoModifier)
            return false;
        siguienteCelda(1);
        return true;
    case Qt::Key_Down: {
        if (m != Qt::NoModifier)
            return false;
        const int filas = m_model->rowCount();
        const QModelIndex i = currentIndex();
        if (filas > 0 && (!i.isValid() || i.row() < filas - 1))
            return false;
        if (lineas) {
            // A new line starts at its first cell, where its code is typed.
            lineaNueva(-1);
            return true;
        }
        // The last line of a grid that adds none: what was typed is kept and the line posted.
        guardaLinea();
        return true;
    }
    case Qt::Key_Insert:
        if (!lineas || m != Qt::NoModifier)
            return false;
        insertaLinea();
        return true;
    case Qt::Key_Delete:
        if (!lineas || m != Qt::ControlModifier)
            return false;
        borraLinea();
        return true;
    case Qt::Key_Escape: {
        if (!lineas || m != Qt::NoModifier)
            return false;
        // A cell whose text was changed goes back to its value first (the editor's own Escape).
        if (celdaCambiada(editor))
            return false;
        // A line with nothing typed in it leaves Escape to the window: a cell's editor, always open
        // here, is no step of its own (the key, ignored, goes on to the window).
        DataSet *ds = dataSet();
        if (escapeDescartaLineaVacia && lineaVacia()) {
            cancelaLinea();
            return true;
        }
        if (!ds || !ds->active() || !ds->isEditing() || !ds->modified()) {
            if (!editor)
                return false;
            discardEdit();
            e->ignore();
            return true;
        }
        cancelaLinea();
        return true;
    }
    default:
        return false;
    }
}

bool DBGrid::letraEnNumero(const QKeyEvent *e) const
{
    // A letter typed into a numeric cell is refused where it is typed: never shown, never opening
    // the cell, so what was typed before it stays and the next digit goes on from there.
    if (e->text().size() != 1 || !e->text().at(0).isLetter() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const Field *f = selectedField();
    if (!f || !fieldtype::isNumeric(f->dataType()) || !currentIndex().isValid() || !m_model->esEditable(currentIndex().column()))
        return false;
    avisaLetra(viewport(), visualRect(currentIndex()), e->text().at(0));
    return true;
}

bool DBGrid::textoEnCeldaFija(const QKeyEvent *e) const
{
    // A grid typed cell by cell says why a key typed where nothing is typed goes nowhere (the
    // amount a line makes, the VAT its type gives), instead of swallowing it.
    if (m_teclado == Teclado::Lista || e->text().size() != 1 || !e->text().at(0).isLetterOrNumber()
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QModelIndex i = currentIndex();
    if (!i.isValid() || m_model->esEditable(i.column()) || !puedeEscribir())
        return false;
    AvisoTecla::Muestra(viewport(), visualRect(i),
                        Textos::texto("RSE_CELDA_NO_SE_TECLEA", {m_model->headerData(i.column(), Qt::Horizontal).toString().trimmed()}));
    return true;
}

bool DBGrid::celdaCambiada(QWidget *editor) const
{
    if (!editor)
        return false;
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() && p.read(editor).toString() != m_model->data(currentIndex(), Qt::EditRole).toString();
}

bool DBGrid::puedeEscribir() const
{
    const DataSet *ds = dataSet();
    return ds && ds->active() && ds->canModify() && !m_readOnly && isEnabled() && primeraColumnaEditable() >= 0;
}

int DBGrid::columnaEditable(int desde, int paso) const
{
    for (int c = desde; c >= 0 && c < m_model->columnCount(); c += paso) {
        if (isColumnHidden(c) || !m_model->esEditable(c))
            continue;
        if (const Field *f = m_model->fieldAt(c); f && m_sinValor.contains(f->fieldName(), Qt::CaseInsensitive))
            continue;
        return c;
    }
    return -1;
}

void DBGrid::setColumnasSinValor(const QStringList &campos)
{
    m_sinValor = campos;
}

int DBGrid::primeraColumnaEditable() const
{
    return columnaEditable(0, 1);
}

int DBGrid::ultimaColumnaEditable() const
{
    return columnaEditable(m_model->columnCount() - 1, -1);
}

QWidget *DBGrid::editorAbierto() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // A closed editor is hidden at once and deleted later: the one shown is the open one.
    for (QObject *o : viewport()->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w != m_editButton && w->isVisibleTo(viewport()))
            return w;
    return nullptr;
}

void DBGrid::entregaEditor()
{
    if (QWidget *w = editorAbierto()) {
        commitData(w);
        QTableView::closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

bool DBGrid::lineaVacia() const
{
    const DataSet *ds = dataSet();
    return ds && ds->active() && ds->state() == DataSetState::Insert && !ds->modified();
}

void DBGrid::siguienteCelda(int paso)
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    const int filas = m_model->rowCount();
    const int primera = primeraColumnaEditable();
    if (m_teclado == Teclado::Lista || primera < 0) {
        // Nothing takes text here (a view): cell by cell, as the view moves.
        const QModelIndex i = moveCursor(paso > 0 ? MoveNext : MovePrevious, Qt::NoModifier);
        if (i.isValid())
            setCurrentIndex(i);
        return;
    }
    // The cell's text reaches its field first: what it sets (an article and its sizes) decides
    // which cell comes next.
    entregaEditor();
    if (filas == 0) {
        if (m_teclado == Teclado::Lineas)
            lineaNueva(primera);
        return;
    }
    const QModelIndex actual = currentIndex();
    const int fila = actual.isValid() ? actual.row() : qBound(0, ds->currentRow(), filas - 1);
    const int desde = actual.isValid() ? actual.column() + paso : (paso > 0 ? 0 : m_model->columnCount() - 1);
    const int siguiente = columnaEditable(desde, paso);
    if (siguiente >= 0) {
        setCurrentIndex(m_model->index(fila, siguiente));
        return;
    }
    if (paso < 0) {
        if (fila > 0)
            setCurrentIndex(m_model->index(fila - 1, ultimaColumnaEditable()));
        else
            vuelveACabecera();
        return;
    }
    if (fila + 1 < filas) {
        setCurrentIndex(m_model->index(fila + 1, primera));
        return;
    }
    if (m_teclado == Teclado::Lineas) {
        lineaNueva(primera);
        return;
    }
    // The last cell of a grid that adds no line: what was typed is kept and the line posted.
    guardaLinea();
}

void DBGrid::vuelveACabecera()
{
    // Only a document's lines have a header above them to go back to.
    QWidget *campo = KeyFilter::lastHeaderField(window());
    if (m_teclado != Teclado::Lineas || !campo)
        return;
    // The line waiting empty goes, as leaving the lines drops it; one with work in it stays in
    // hand (posted, as leaving the lines posts it).
    if (lineaVacia())
        cancelaLinea();
    campo->setFocus(Qt::BacktabFocusReason);
}

void DBGrid::guardaLinea()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    entregaEditor();
    try {
        ds->checkBrowseMode();
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}

void DBGrid::lineaNueva(int columna)
{
    DataSet *ds = dataSet();
    if (!puedeEscribir())
        return;
    entregaEditor();
    if (columna < 0)
        columna = primeraColumnaEditable();
    if (lineaVacia()) {
        // An empty line takes no second one: the cursor goes back to its first cell.
        setCurrentIndex(m_model->index(qMax(0, ds->currentRow()), columna));
        return;
    }
    try {
        if (anadeLinea) {
            anadeLinea();
        } else {
            ds->checkBrowseMode();
            ds->append();
        }
    } catch (...) {
        DialogService::showException(std::current_exception());
        return;
    }
    const int fila = ds->currentRow();
    if (fila >= 0 && fila < m_model->rowCount())
        setCurrentIndex(m_model->index(fila, columna));
}

void DBGrid::insertaLinea()
{
    DataSet *ds = dataSet();
    if (!puedeEscribir())
        return;
    entregaEditor();
    const int columna = primeraColumnaEditable();
    try {
        ds->insert();
    } catch (...) {
        DialogService::showException(std::current_exception());
        return;
    }
    const int fila = ds->currentRow();
    if (fila >= 0 && fila < m_model->rowCount())
        setCurrentIndex(m_model->index(fila, columna));
}

void DBGrid::borraLinea()
{
    DataSet *ds = dataSet();
    if (!puedeEscribir() || m_model->rowCount() == 0)
        return;
    discardEdit();
    try {
        // A line never stored is only dropped.
        if (ds->state() == DataSetState::Insert) {
            ds->cancel();
            return;
        }
        if (DialogService::instance().messageBox(Textos::rotulo(QStringLiteral("Atención")), Textos::texto("RSE_REJILLA_BORRAR_LINEA"),
                                                 MsgBox::YesNo | MsgBox::IconQuestion)
            != MsgBox::IdYes)
            return;
        if (eliminaLinea) {
            eliminaLinea();
            return;
        }
        if (ds->isEditing())
            ds->cancel();
        if (!ds->isEmpty())
            ds->deleteRecord();
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}

void DBGrid::cancelaLinea()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active() || !ds->isEditing())
        return;
    discardEdit();
    const int columna = currentIndex().isValid() ? currentIndex().column() : primeraColumnaEditable();
    try {
        ds->cancel();
    } catch (...) {
        DialogService::showException(std::current_exception());
        return;
    }
    const int fila = ds->currentRow();
    if (fila >= 0 && fila < m_model->rowCount() && columna >= 0)
        setCurrentIndex(m_model->index(fila, columna));
}

void DBGrid::mousePressEvent(QMouseEvent *e)
{
    // A click picks another cell: what was typed before it is no scan's.
    m_tecleado.clear();
    // A click below the last line of a line grid is where the next line goes.
    if (m_teclado == Teclado::Lineas && e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid()
        && puedeEscribir()) {
        const int filas = m_model->rowCount();
        const int fondo = filas > 0 ? rowViewportPosition(filas - 1) + rowHeight(filas - 1) : 0;
        if (e->position().y() >= fondo) {
            setFocus(Qt::MouseFocusReason);
            lineaNueva();
            e->accept();
            return;
        }
    }
    QTableView::mousePressEvent(e);
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in a cell's editor moves as Tab in the grid does (skipping what takes no text; at the
    // end of a line grid, the next line).
    if (m_teclado != Teclado::Lista
        && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        siguienteCelda(hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

bool DBGrid::focusNextPrevChild(bool next)
{
    // A cell's editor hidden while the grid works on a line (its rows read again) would have the
    // view move on by a Tab of its own, held and then replayed as if typed: the work places the
    // cursor itself, the focus stays in the grid.
    if (m_retenidas > 0) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void DBGrid::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    // Entered from a field, a grid typed cell by cell has a current cell that takes text: the
    // first key typed lands there.
    DataSet *ds = dataSet();
    if (m_teclado == Teclado::Lista || !ds || !ds->active() || m_model->rowCount() == 0 || primeraColumnaEditable() < 0)
        return;
    const QModelIndex i = currentIndex();
    if (i.isValid() && m_model->esEditable(i.column()))
        return;
    // The dataset's current line, never another: only the column changes.
    const int fila = qBound(0, ds->currentRow(), m_model->rowCount() - 1);
    ++m_syncing;
    setCurrentIndex(m_model->index(fila, primeraColumnaEditable()));
    --m_syncing;
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeEditButton();
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool r = QTableView::edit(index, trigger, event);
    if (r) {
        // A numeric cell's editor takes no letter: refused as it is typed, after the keys the
        // window gives a meaning to ("X" to the price) had their turn.
        const Field *f = m_model->fieldAt(index.column());
        if (auto *le = qobject_cast<QLineEdit *>(editorAbierto()); le && f && fieldtype::isNumeric(f->dataType()) && !le->validator())
            le->setValidator(new ValidadorSinLetras(le));
        // Installed again, the grid sees a cell's keys before the editor's delegate does.
        for (QObject *o : viewport()->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w != m_editButton)
                w->installEventFilter(this);
        placeEditButton();
    }
    return r;
}

bool DBGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == viewport() && e->type() == QEvent::ChildAdded) {
        auto *hijo = static_cast<QChildEvent *>(e)->child();
        if (hijo->isWidgetType() && hijo != m_editButton)
            hijo->installEventFilter(this);
    } else if (o != viewport() && e->type() == QEvent::KeyPress) {
        if (auto *w = qobject_cast<QWidget *>(o); w && tecla(static_cast<QKeyEvent *>(e), w))
            return true;
    }
    return QTableView::eventFilter(o, e);
}

void DBGrid::setDataSet(DataSet *ds)
{
    if (DataSet *old = m_model->dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSet(ds);
    if (ds)
        connect(ds, &DataSet::currentChanged, this, &DBGrid::followDataSet);
    followDataSet();
}

DataSet *DBGrid::dataSet() const
{
    return m_model->dataSet();
}

Field *DBGrid::selectedField() const
{
    return m_model->fieldAt(currentIndex().isValid() ? currentIndex().column() : 0);
}

void DBGrid::setReadOnly(bool r)
{
    m_readOnly = r;
    m_model->setReadOnly(r);
}

void DBGrid::applyWidths()
{
    const int ch = fontMetrics().averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int w = m_model->displayWidth(c);
        const int ancho = w > 0 ? qMax(w, 3) * ch + 12 : columnWidth(c);
        setColumnWidth(c, qMax(ancho, minimumColumnWidth(c)));
    }
}

int DBGrid::minimumColumnWidth(int column) const
{
    // The title, with room for the sort marker, and a value of the column's kind read whole: codes
    // and figures by their size, never by reading rows (a list may hold 100,000 of them, and a
    // row's calculated values are the dataset's to compute when it needs them).
    const QFontMetrics titulo(horizontalHeader()->font());
    int w = titulo.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString()) + 24;
    const Field *f = m_model->fieldAt(column);
    if (!f)
        return w;
    // Figures and dates are measured on digits, wider than the font's average character.
    const QFontMetrics valores = fontMetrics();
    int v = 0;
    if (fieldtype::isText(f->dataType()))
        // Bank accounts, BICs and codes are digits and capitals: wider than the average letter.
        v = f->size() > 0 ? valores.horizontalAdvance(QString(qMin(f->size(), kCaracteresCodigo), u'X')) : 0;
    else if (fieldtype::isFloat(f->dataType()))
        v = valores.horizontalAdvance(QStringLiteral("0000000000"));   // an amount in millions, a bank account
    else if (fieldtype::isInteger(f->dataType()))
        v = valores.horizontalAdvance(QStringLiteral("000000"));
    else if (f->dataType() == FieldType::DateTime)
        v = valores.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00"));
    else if (fieldtype::isDateTime(f->dataType()))
        v = valores.horizontalAdvance(QStringLiteral("00/00/0000"));
    // A field that says how many characters it shows (an account's ten digits) is read whole.
    if (f->displayWidth() > 0)
        v = qMax(v, valores.horizontalAdvance(QString(qMin(f->displayWidth(), kCaracteresCodigo), u'0')));
    return qMax(w, v + 12);
}

void DBGrid::followDataSet()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    const int row = ds->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : qMin(m_lastColumn, m_model->columnCount() - 1);
    // A line just added starts where its first value is typed, not on a column nobody types.
    if (m_teclado != Teclado::Lista && lineaVacia() && !m_model->esEditable(col) && primeraColumnaEditable() >= 0)
        col = primeraColumnaEditable();
    if (currentIndex().row() == row && currentIndex().column() == col)
        return;
    ++m_syncing;
    setCurrentIndex(m_model->index(row, col));
    --m_syncing;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    placeEditButton();
    DataSet *ds = dataSet();
    if (m_syncing || !ds || !ds->active() || !current.isValid())
        return;
    if (current.row() == ds->currentRow())
        return;
    try {
        int destino = current.row();
        if (ds->isEditing()) {
            if (m_teclado == Teclado::Lista) {
                ds->post();
            } else {
                // A line left as it came is dropped, never stored; the lines below it move up.
                const bool vacia = lineaVacia();
                const int desde = ds->currentRow();
                ds->checkBrowseMode();
                if (vacia && desde >= 0 && desde < destino)
                    --destino;
            }
        }
        if (destino >= 0 && destino < ds->rowCount())
            ds->setRecNo(destino + 1);
    } catch (...) {
        DialogService::showException(std::current_exception());
        // Back to the record that could not be posted; its typed values are kept.
        ++m_syncing;
        const int row = ds->currentRow();
        if (row >= 0)
            setCurrentIndex(m_model->index(row, current.column()));
        --m_syncing;
    }
}
