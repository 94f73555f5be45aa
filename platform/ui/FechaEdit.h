#pragma once
// Date editor that takes a date as people type it in Spain: dd/mm/yyyy, d/m/yy, ddmmyy or
// ddmmyyyy ("/", "-" or "." between the parts; a two-digit year is 20yy). Typing replaces the
// whole date and is read when the field is left or Enter is pressed; a text that is no date is
// refused with a message and the previous date stays. The calendar opens on the date shown, or on
// today (marked as such) when there is none, its months and days in the workstation's language. Arrows still step the day, month or year under the cursor.
#include <QDateEdit>

class QCalendarWidget;

class FechaEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit FechaEdit(QWidget *parent = nullptr);
    explicit FechaEdit(const QDate &fecha, QWidget *parent = nullptr);

    // The date a typed text stands for; invalid when it stands for none.
    static QDate Interpreta(const QString &texto);
    // A calendar as it opens: its months and days named in the workstation's language.
    static void PreparaCalendario(QCalendarWidget &calendario);
    // A calendar opened on no date: today's month, today's cell marked, nothing chosen yet.
    static void MarcaHoy(QCalendarWidget &calendario);

    // A date that means "no date" (shown blank) for editors of a field that may be empty; an
    // empty text then stores it. Without one an emptied text brings the previous date back.
    void setFechaVacia(const QDate &vacia);
    QDate fechaVacia() const { return m_vacia; }
    bool tecleando() const { return m_tecleando; }

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Tab steps through day, month and year and leaves after the year; a date shown empty, or
    // being typed, has no parts to step through, so Tab leaves it at once.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    // Reads what was typed into the date; false when it was refused.
    bool aplicaTecleado();
    void muestraFecha();

    QDate m_vacia;
    bool m_tecleando = false;
};
