#include "platform/ui/FechaEdit.h"

#include "platform/text/Textos.h"
#include "platform/ui/AvisoTecla.h"
#include "platform/ui/DialogService.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

const int kLargoMaximo = 10;   // dd/mm/yyyy

bool esCaracterFecha(QChar c)
{
    return c.isDigit() || c == u'/' || c == u'-' || c == u'.';
}

int anio(const QString &a)
{
    bool ok = false;
    const int n = a.toInt(&ok);
    if (!ok)
        return -1;
    if (a.size() == 2)
        return 2000 + n;
    return a.size() == 4 ? n : -1;
}

} // namespace

FechaEdit::FechaEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

FechaEdit::FechaEdit(const QDate &fecha, QWidget *parent)
    : QDateEdit(fecha, parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

QDate FechaEdit::Interpreta(const QString &texto)
{
    const QString t = texto.trimmed();
    static const QRegularExpression conSeparadores(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression seguido(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = conSeparadores.match(t);
    if (!m.hasMatch())
        m = seguido.match(t);
    if (!m.hasMatch())
        return {};
    const int a = anio(m.captured(3));
    return a < 0 ? QDate() : QDate(a, m.captured(2).toInt(), m.captured(1).toInt());
}

void FechaEdit::setFechaVacia(const QDate &vacia)
{
    m_vacia = vacia;
    setMinimumDate(vacia);
    setSpecialValueText(QStringLiteral(" "));
}

QValidator::State FechaEdit::validate(QString &input, int &pos) const
{
    if (!m_tecleando)
        return QDateEdit::validate(input, pos);
    // While typing any text made of digits and separators may still become a date; it is read as
    // one when the field is left.
    if (input.size() > kLargoMaximo)
        return QValidator::Invalid;
    for (QChar c : input)
        if (!esCaracterFecha(c))
            return QValidator::Invalid;
    return QValidator::Intermediate;
}

void FechaEdit::muestraFecha()
{
    // The editor's own display of its date: its parser then reads the text it wrote.
    setDateTime(dateTime());
}

bool FechaEdit::aplicaTecleado()
{
    if (!m_tecleando)
        return true;
    const QString texto = lineEdit()->text().trimmed();
    m_tecleando = false;
    if (texto.isEmpty()) {
        // Emptied: no date where the field may have none, else the date it had.
        setDate(m_vacia.isValid() ? m_vacia : date());
        muestraFecha();
        return true;
    }
    const QDate d = Interpreta(texto);
    if (!d.isValid() || d < minimumDate() || d > maximumDate() || (m_vacia.isValid() && d == m_vacia)) {
        muestraFecha();
        DialogService::instance().messageBox(Textos::rotulo(QStringLiteral("Atención")), Textos::texto("RSE_FECHA_TECLEADA", {texto}),
                                             MsgBox::Ok | MsgBox::IconWarning);
        return false;
    }
    setDate(d);
    // The same date typed again leaves the text as typed: shown as the editor shows dates.
    muestraFecha();
    return true;
}

void FechaEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(e);
        return;
    }
    const QString texto = e->text();
    const bool escribe = !texto.isEmpty() && (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0
                         && esCaracterFecha(texto.at(0));
    // A letter goes nowhere in a date: the tip says so, as a numeric field does.
    if (texto.size() == 1 && texto.at(0).isLetter() && (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        AvisoTecla::Muestra(this, QRect(), Textos::texto("RSE_CAMPO_SOLO_CIFRAS", {texto}));
        e->accept();
        return;
    }
    if (escribe) {
        if (!m_tecleando) {
            m_tecleando = true;
            // The first key replaces the whole date, as a date is typed all at once.
            lineEdit()->selectAll();
        }
        lineEdit()->insert(texto);
        return;
    }
    if (m_tecleando) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            aplicaTecleado();
            break;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Plain text editing while the date is being typed.
            lineEdit()->event(e);
            return;
        case Qt::Key_Escape:
            m_tecleando = false;
            muestraFecha();
            return;
        default:
            if (!aplicaTecleado())
                return;
            break;
        }
    }
    QDateEdit::keyPressEvent(e);
}

bool FechaEdit::focusNextPrevChild(bool next)
{
    if (m_tecleando || (m_vacia.isValid() && date() == m_vacia) || text().trimmed().isEmpty())
        return QWidget::focusNextPrevChild(next);
    return QDateEdit::focusNextPrevChild(next);
}

void FechaEdit::focusOutEvent(QFocusEvent *e)
{
    aplicaTecleado();
    QDateEdit::focusOutEvent(e);
}

void FechaEdit::PreparaCalendario(QCalendarWidget &c)
{
    const QLocale idioma = Textos::idioma();
    if (c.locale() != idioma)
        c.setLocale(idioma);
}

void FechaEdit::MarcaHoy(QCalendarWidget &c)
{
    const QDate hoy = QDate::currentDate();
    c.setCurrentPage(hoy.year(), hoy.month());
    // The page keeps the day of the date that stands for none (the 14th) as its marked cell: today
    // is marked instead, without choosing it (choosing would write it into the field).
    auto *vista = c.findChild<QTableView *>();
    if (!vista || !vista->model() || !vista->selectionModel())
        return;
    QAbstractItemModel *m = vista->model();
    // Today's cell is the one of this month holding today's day (the grid starts with the days
    // of the month before, numbered higher, and ends with the next month's, numbered lower).
    bool enMes = false;
    // The first column holds the weeks' numbers when the calendar shows them.
    const int primera = c.verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    for (int f = 0; f < m->rowCount(); ++f)
        for (int col = primera; col < m->columnCount(); ++col) {
            const QModelIndex i = m->index(f, col);
            bool numero = false;
            const int dia = m->data(i, Qt::DisplayRole).toInt(&numero);
            if (!numero)
                continue;   // the heading with the days' names
            if (dia == 1)
                enMes = !enMes;
            if (enMes && dia == hoy.day()) {
                vista->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
                vista->viewport()->update();
                return;
            }
        }
}

void FechaEdit::mousePressEvent(QMouseEvent *e)
{
    aplicaTecleado();
    QDateEdit::mousePressEvent(e);
    if (!calendarPopup())
        return;
    if (QCalendarWidget *c = calendarWidget()) {
        PreparaCalendario(*c);
        // A field without a date opens its calendar on today, not on the date that stands for none.
        if (m_vacia.isValid() && date() == m_vacia)
            MarcaHoy(*c);
    }
}
