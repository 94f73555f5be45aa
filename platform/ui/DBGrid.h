#pragma once
// Grid over a dataset: follows the dataset's current record, moves it when the user changes row,
// and posts a pending edit when the row is left (a refused post keeps the user on that row).
//
// How the keyboard works it (setTeclado):
// - Lista: a list, as the view does it;
// - Celdas: a grid typed cell by cell: Enter moves on as Tab does, Tab and Enter skip the cells
//   that take no text (a key typed in one is refused with the reason beside it; entering the grid
//   or a new line puts the cursor on a cell that takes text), and on the last cell of the last line they stay (no line is added); a line
//   left as it came (inserted, nothing typed) is dropped, never stored;
// - Lineas: the lines of a document or a ticket: as Celdas, and Tab or Enter on the last cell of the
//   last line, or Down on that line, posts it and appends the next (the dataset's new-record
//   handler runs); Shift+Tab on the first cell of the first line goes back to the header's last
//   field (a line still empty dropped); Insert inserts a line; Ctrl+Delete deletes the current one after a question;
//   Escape cancels the line being typed (a cell whose text was changed goes back first; on a line
//   with nothing typed in it Escape is the window's, or drops that line where the grid says so);
//   a click below the last line appends one. A
//   line left empty is dropped, never stored.
//
// A scanner is a keyboard: it types a prefix character, the 13 digits of its code and Enter into
// whatever cell is current. A line grid keeps what was typed in one cell since the last Enter (a
// move to another cell, by Tab, an arrow or a click, starts it again: a person's typing there is
// never part of a scan) and, when that is a scan, hands the code to `escaneo` before the cell
// moves. Keys that reach the grid
// while it posts a line (an event loop run by the work) wait and follow afterwards, in order.
#include <QAbstractItemDelegate>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>

class DataSet;
class DataSetModel;
class Field;
class QToolButton;

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    // The view's own edit(index) stays callable beside the override below.
    using QTableView::edit;
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }
    // Field of the current column; null without one.
    Field *selectedField() const;

    void setReadOnly(bool r);
    bool isReadOnly() const { return m_readOnly; }

    enum class Teclado { Lista, Celdas, Lineas };
    void setTeclado(Teclado t) { m_teclado = t; }
    Teclado teclado() const { return m_teclado; }
    // What the keys of a line grid do, callable by a form's actions too. Each shows its own
    // refusal (the dataset's message) and leaves the grid where it was.
    // Next (paso > 0) or previous cell that takes text; past the last one of the last line a line
    // grid appends a line.
    void siguienteCelda(int paso = 1);
    // Posts the line in hand and appends one, the cursor on its first cell; a line still empty
    // takes no second one.
    void lineaNueva(int columna = -1);
    void insertaLinea();
    void borraLinea();
    void cancelaLinea();
    // The line in hand was appended or inserted and nothing was typed in it.
    bool lineaVacia() const;
    // Columns (by field name) Tab and Enter pass by on the current line: it has nothing to type
    // there (the sizes its article lacks). Set again by whoever follows the current line.
    void setColumnasSinValor(const QStringList &campos);
    // First (or last) column that takes text; -1 when none does.
    int primeraColumnaEditable() const;
    int ultimaColumnaEditable() const;
    // Escape on a line appended or inserted and still empty drops that line (a document's lines:
    // a second Escape is then the window's); off, Escape there is the window's at once (the till).
    bool escapeDescartaLineaVacia = false;
    // A line grid's hooks: how a line is appended (default: the line in hand posted, then the
    // dataset's append) and how one is deleted (default: asked, then the dataset's delete).
    std::function<void()> anadeLinea;
    std::function<void()> eliminaLinea;
    // Applies the fields' display widths (characters) to the columns, each at least as wide as its
    // title and a value of its kind (a code of up to kCaracteresCodigo characters read whole).
    void applyWidths();
    int minimumColumnWidth(int column) const;
    static constexpr int kCaracteresCodigo = 20;

    // Columns (by field name) whose current cell shows an ellipsis button; pressing it, or
    // Ctrl+Enter in such a cell (also while typing in it), emits editButtonClicked.
    void setEditButtonFields(const QStringList &fields);
    QStringList editButtonFields() const { return m_editButtonFields; }
    bool hasEditButton(int column) const;
    // The ellipsis button of the current cell (hidden where the column has none).
    QToolButton *editButton() const { return m_editButton; }
    // A cell's editor is open (its text being typed).
    bool celdaAbierta() const { return state() == QAbstractItemView::EditingState; }
    // Closes a cell editor without handing its text to the field (the record is being cancelled).
    void discardEdit();
    // Closes the open cell editor handing its text to the field (a form's action that posts the
    // line, F10 before Enter); nothing without one.
    void entregaEditor();
    // A key typed in a cell (also while its editor is open), seen first; true takes it.
    std::function<bool(QKeyEvent *)> cellKey;
    // A line grid's scanner: the code read (without its prefix); true takes the Enter that ended
    // it (the cell's editor is dropped first: what the scanner typed there is no value).
    std::function<bool(const QString &codigo)> escaneo;
    // The code in what was typed before Enter: 14 characters, trimmed, the scanner's prefix and 13
    // digits; empty when it is no scan (13 digits typed by hand are looked up as typed).
    static QString codigoEscaneado(const QString &tecleado);
    // A key a person moves to another cell with (Tab, an arrow): it ends what the buffer holds.
    static bool mueveCelda(const QKeyEvent *e);
    // Runs `f` with the grid's keys held: a key typed into the grid meanwhile waits and reaches
    // the focused control afterwards, in the order typed.
    void reteniendoTeclas(const std::function<void()> &f);
    bool reteniendo() const { return m_retenidas > 0; }

signals:
    void editButtonClicked(Field *field);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Every key of the grid or of a cell's editor comes here first; true when taken.
    bool tecla(QKeyEvent *e, QWidget *editor);
    // Keys of the line grid, seen in the grid or in a cell's editor; true when taken.
    bool teclaDeLinea(QKeyEvent *e, QWidget *editor);
    // The scanner's buffer on one key: true when it ended a scan that `escaneo` took.
    bool escaneado(QKeyEvent *e);
    void sueltaTeclas();
    bool reclamaTecla(const QKeyEvent *e) const;
    // A letter typed where the current cell is numeric: refused (true) with a beep.
    bool letraEnNumero(const QKeyEvent *e) const;
    // A letter or digit typed where the current cell takes no text: refused (true) with the reason.
    bool textoEnCeldaFija(const QKeyEvent *e) const;
    // Shift+Tab before the first cell of a document's lines: back to the header's last field.
    void vuelveACabecera();
    QWidget *editorAbierto() const;
    // The text in `editor` is not the value of its cell (typed and not handed over yet).
    bool celdaCambiada(QWidget *editor) const;
    // The cell's text handed to the field and the line posted (a refusal shown, the line kept).
    void guardaLinea();
    bool puedeEscribir() const;
    int columnaEditable(int desde, int paso) const;
    void followDataSet();
    void placeEditButton();
    void pressEditButton();

    DataSetModel *m_model;
    bool m_readOnly = false;
    Teclado m_teclado = Teclado::Lista;
    int m_syncing = 0;
    int m_lastColumn = 0;
    QStringList m_editButtonFields;
    QToolButton *m_editButton = nullptr;
    QStringList m_sinValor;
    QString m_tecleado;            // typed since the last Enter (the scanner's buffer)
    QEvent *m_vista = nullptr;     // the last key taken into the buffer, and the mark it was given:
    quint64 m_marca = 0;           // one key reaches the editor and then the grid, counted once
    quint64 m_teclas = 0;
    int m_retenidas = 0;
    bool m_soltando = false;
    QList<QKeyEvent *> m_pendientes;
};
