#pragma once
// Edit box for amounts, prices and quantities: always a well-formed number with a fixed number of
// decimals, edited in place (digits before the separator are inserted, decimals are overwritten).
#include <QLineEdit>

class TFnpNumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TFnpNumericEdit(QWidget *parent = nullptr);

    int Decimals() const { return m_decimals; }
    void setDecimals(int d);                 // clamped to 0..9; reformats without a change event
    double MinValue() const { return m_min; }
    void setMinValue(double v) { m_min = v; }
    double MaxValue() const { return m_max; }
    void setMaxValue(double v) { m_max = v; }
    QString Version() const { return QStringLiteral("1.00.08"); }
    void setVersion(const QString &) {}
    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool a) { m_autoSelect = a; }
    QString FormatMask() const;

    double Value() const;
    void setValue(double v);                 // replaces the text only when it differs
    double AsFloat() const { return Value(); }
    void setAsFloat(double v);
    int AsInteger() const;
    void setAsInteger(int v);
    double AsCurrency() const;               // four decimals, as a currency value holds
    void setAsCurrency(double v);

    // Clipboard operations that keep the number well formed.
    void cutNumber();
    void pasteNumber();
    void pasteText(const QString &text);

    // One typed character through the control's rules (what a key press does); one that is no part
    // of a number here (a letter, a "-" where no negative is allowed) changes nothing.
    void typeChar(QChar c);
    bool admite(QChar c) const;
    void pressDelete();

    QChar decimalSeparator() const;

signals:
    void changed();                          // OnChange: every text change unless detached
    void validChange();                      // after a change, when MinValue <= value <= MaxValue
    void invalidEntry();                     // on leaving, when a range is set and the value is outside
    void caracterRechazado(QChar c);         // a key typed that no number takes here; nothing changed

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    QString format(double v) const;
    void put(const QString &text, int caret);
    void borraCaracter(int p, bool isDelete);
    void borraSeleccion();
    bool negative() const { return text().startsWith(QLatin1Char('-')); }
    void onTextChanged();

    int m_decimals = 2;
    double m_min = 0;
    double m_max = 0;
    bool m_autoSelect = true;
    int m_detached = 0;
};
