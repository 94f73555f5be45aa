#pragma once

#include "platform/db/FieldDef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class DataSet;

enum class FieldKind { Data, Calculated, Lookup, Aggregate };

// Where a field takes part when a provider writes a row (key, WHERE clause, SET list).
enum ProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };

// One column of a dataset, owned by it. Reads and writes go to the dataset's active record (the
// current one, or the edit buffer in edit/insert state). Field objects survive close/open by name,
// so formats, labels and handlers set once stay in force after a refresh.
class Field
{
public:
    using Notify = std::function<void(Field &)>;
    // text := what to show; displayText is true for display, false for the edit text.
    using GetText = std::function<void(Field &, QString &text, bool displayText)>;
    using SetText = std::function<void(Field &, const QString &text)>;

    Field(DataSet *dataSet, const FieldDef &def, FieldKind kind);

    DataSet *dataSet() const { return m_dataSet; }
    const FieldDef &def() const { return m_def; }
    QString fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind == FieldKind::Calculated; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }
    int size() const { return m_def.size; }
    int scale() const { return m_def.scale; }
    int index() const { return m_index; }          // position among the dataset's fields
    int dataIndex() const { return m_dataIndex; }  // position in Row (data fields), else in the calc buffer

    // --- values of the active record ---
    QVariant value() const;
    void setValue(const QVariant &v);
    bool isNull() const { return value().isNull(); }
    void clear() { setValue(QVariant()); }
    QVariant oldValue() const;     // value before the current edit (null in insert)

    QString asString() const;
    void setAsString(const QString &s);
    int asInteger() const;
    void setAsInteger(int v) { setValue(v); }
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 v) { setValue(v); }
    double asFloat() const;
    void setAsFloat(double v) { setValue(v); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    QDate asDate() const { return asDateTime().date(); }
    bool asBoolean() const;
    void setAsBoolean(bool v) { setValue(v); }
    QByteArray asBytes() const;

    // Text for a grid cell (display format, OnGetText) and for an editor (edit format).
    QString displayText() const;
    QString text() const;
    // What an editor hands back: OnSetText when set, else the text parsed by the field's type.
    void setText(const QString &text);

    // --- presentation and rules ---
    // The caption users read: the label given (or the column's own caption when none was), in the
    // workstation's language (PresentacionCampo).
    QString displayLabel() const;
    void setDisplayLabel(const QString &s) { m_displayLabel = s; }
    // The label as it was given, untranslated; empty when none was.
    QString labelDado() const { return m_displayLabel; }
    QString displayName() const { return displayLabel(); }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int w) { m_displayWidth = w; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    // False for read-only, calculated and aggregate fields and on a read-only dataset.
    bool canModify() const;
    // Asks the bound editor of this field to take the focus (through the dataset's signal).
    void focusControl();
    bool required() const { return m_required; }
    void setRequired(bool v) { m_required = v; }
    // A text longer than the field is cut to its size, unless the field refuses it: then setting
    // it raises DataSetError naming the field and both lengths, and the value stays as it was
    // (a password hash cut short would never verify).
    bool refusesOverlong() const { return m_refusesOverlong; }
    void setRefusesOverlong(bool v) { m_refusesOverlong = v; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &f) { m_displayFormat = f; }
    QString editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &f) { m_editFormat = f; }
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &m) { m_editMask = m; }
    // Value given to the field of a new record ("0", "'A'"), before OnNewRecord.
    QString defaultExpression() const { return m_defaultExpression; }
    void setDefaultExpression(const QString &e) { m_defaultExpression = e; }
    int providerFlags() const { return m_providerFlags; }
    void setProviderFlags(int f) { m_providerFlags = f; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a) { m_alignment = a; m_alignmentSet = true; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    // --- lookup fields: value of lookupResultField in lookupDataSet where lookupKeyFields = keyFields ---
    DataSet *lookupDataSet() const { return m_lookupDataSet; }
    QString keyFields() const { return m_keyFields; }
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }
    void setLookup(DataSet *lookupDataSet, const QString &keyFields, const QString &lookupKeyFields,
                   const QString &lookupResultField);

    // --- aggregate fields (MemDataSet): "SUM(IMPORTE)", "COUNT(CODIGO)" over the visible rows ---
    QString expression() const { return m_expression; }
    void setExpression(const QString &e) { m_expression = e; }

    // Events. OnValidate sees the new value through value() and may throw to refuse it.
    Notify onValidate;
    Notify onChange;
    GetText onGetText;
    SetText onSetText;

    // Converts v to this field's type (text cut to size, CHAR trailing blanks removed). Throws
    // DataSetError on a value that does not convert.
    QVariant convert(const QVariant &v) const;
    // Default text of a value of this field, without handlers.
    QString formatValue(const QVariant &v, bool displayText) const;

private:
    friend class DataSet;
    DataSet *m_dataSet;
    FieldDef m_def;
    FieldKind m_kind;
    int m_index = -1;
    int m_dataIndex = -1;
    QString m_displayLabel;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_refusesOverlong = false;
    QString m_displayFormat, m_editFormat, m_editMask, m_defaultExpression;
    int m_providerFlags = pfInUpdate | pfInWhere;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    int m_tag = 0;
    DataSet *m_lookupDataSet = nullptr;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    QString m_expression;
};
