/*
 * Holds a provider's rows and moves a cursor over them. Fetched rows go into block-allocated
 * records (m_blocks, listed in provider order in m_recs). The visible records, after the master
 * link and filter and in sort order, are kept as pointers in m_view, and m_pos indexes into it.
 * Open runs providerOpen, bindFields and buildFilter, stores the first batch, then builds the
 * view. Later batches arrive only when asked for (fetchMore, findPos, a sort, fetchAll). Field
 * reads go through activeRec, so withRow, calc and filter can point m_override at any record.
 * Calculated values are cached per record and stay valid until m_calcGen changes. Signals are held
 * back while controls are disabled.
 */
#include "platform/db/DataSet.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetSupport.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <atomic>

using namespace datasetdetail;

namespace {
// A process-wide atomic counter starting at 1, so two calls, from any dataset or thread, get
// different values.
quint64 nuevaGeneracion()
{
    static std::atomic<quint64> siguiente{1};
    return siguiente++;
}
} // namespace

// Each dataset starts with its own generation, so fieldsGeneration() differs between two datasets
// even before they open.
DataSet::DataSet(QObject *parent) : QObject(parent), m_fieldsGen(nuevaGeneracion()) {}

DataSet::~DataSet()
{
    // The link to the master's signal is cut here so the master cannot call into a destroyed
    // detail.
    if (m_masterConn)
        disconnect(m_masterConn);
}

// ------------------------------------------------------------------ provider defaults

bool DataSet::providerFetchMore(QList<Row> &, int) { return false; }

// Adapts a list-based provider to the sink. Each row is moved into its slots, cut to the sink
// width or padded with nulls. For example, with width 5, a 3-value row leaves slots 3 and 4 null.
// The nulls are needed because next() may hand back slots left over from a row that was not kept.
bool DataSet::providerFetchInto(RowSink &sink, int max)
{
    QList<Row> rows;
    const bool more = providerFetchMore(rows, max);
    for (Row &r : rows) {
        QVariant *cells = sink.next();
        const int n = std::min(int(r.size()), sink.width());
        std::move(r.begin(), r.begin() + n, cells);
        std::fill(cells + n, cells + sink.width(), QVariant());
        sink.keep();
    }
    return more;
}
// Reads up to max rows, with no limit when max is negative. A fetch that fails leaves its slots
// unkept. The result is whether the cursor is still open, which is taken to mean that more rows
// may follow.
bool DataSet::fetchInto(Statement &cursor, RowSink &sink, int max)
{
    for (int i = 0; max < 0 || i < max; ++i) {
        if (!cursor.fetchInto(sink.next(), sink.width()))
            break;
        sink.keep();
    }
    return cursor.cursorOpen();
}

// Writes and close do nothing by default, so a read-only provider need override none of them.
void DataSet::providerInsert(Row &) {}
void DataSet::providerUpdate(Row &, const Row &) {}
void DataSet::providerDelete(const Row &) {}
void DataSet::providerClose() {}
QVariant DataSet::aggregateValue(const Field *) const { return QVariant(); }
// Unsupported makes rereadRecord fall back to a full refresh().
DataSet::RecordReread DataSet::providerRefreshRecord(const QVariant *, int, Row &, const QList<int> &)
{
    return RecordReread::Unsupported;
}

// ------------------------------------------------------------------ life cycle

void DataSet::open()
{
    if (active())
        return;
    doOpen(true);
}

void DataSet::close()
{
    if (!active())
        return;
    doClose(true);
}

// With events false, nothing fires and no signal is sent, only the state and rows change.
void DataSet::doOpen(bool events)
{
    if (events)
        fire(beforeOpen);
    QList<FieldDef> defs;
    QList<Row> rows;
    providerOpen(defs, rows);
    // If binding or the filter fails, the provider is closed before rethrowing, and the state
    // stays Inactive.
    try {
        bindFields(defs);
        buildFilter();
    } catch (...) {
        providerClose();
        throw;
    }
    clearRecs();
    m_view.clear();
    for (Row &r : rows)
        newRec(std::move(r));
    // A provider that gave everything at once answers false on the first fetchMore.
    m_moreRows = !rows.isEmpty();
    // A streaming provider's rows come only through providerFetchInto, so the first batch is
    // fetched here. If that fetch fails, the partial records are dropped and the provider is
    // closed.
    if (providerStreamsRows()) {
        try {
            m_moreRows = fetchBatch(kFetchBatch);
        } catch (...) {
            clearRecs();
            providerClose();
            throw;
        }
    }
    m_state = DataSetState::Browse;
    rebuildView(false);
    m_pos = m_view.isEmpty() ? -1 : 0;
    // If the master link or the filter hides the whole first batch, one further batch is tried
    // before the cursor is left empty.
    if (m_view.isEmpty() && m_moreRows && fetchMoreRows())
        m_pos = m_view.isEmpty() ? -1 : 0;
    // After an open, bof is always true, and eof is true only for an empty view.
    m_bof = true;
    m_eof = m_view.isEmpty();
    if (events) {
        emitState();
        notifyDataChanged();
        fire(afterOpen);
        // AfterScroll fires only when a record became current.
        if (!m_view.isEmpty())
            fire(afterScroll);
    }
}

// Any edit buffer is dropped without a post or cancel event. The provider is closed before the
// records are freed.
void DataSet::doClose(bool events)
{
    if (events) {
        fire(beforeClose);
    }
    m_buf.reset();
    m_editing = nullptr;
    m_insertPlaceholder = nullptr;
    m_modified = false;
    providerClose();
    m_view.clear();
    clearRecs();
    m_pos = -1;
    m_bof = m_eof = true;
    m_moreRows = false;
    m_state = DataSetState::Inactive;
    if (events) {
        emitState();
        notifyDataChanged();
        fire(afterClose);
    }
}

// checkBrowseMode first posts a modified edit or cancels an unmodified one, so the reopen never
// discards typed values unnoticed.
void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    fire(beforeRefresh);
    const int oldPos = m_pos;
    const Rec *cur = currentRec();
    const QVariantList key = cur ? keyOf(cur) : QVariantList();
    const Row values = rowOf(cur);
    // When some field is in the primary key, the record is found again by its key values.
    // Otherwise every value must match.
    const bool hasKey = std::any_of(m_defs.begin(), m_defs.end(), [](const FieldDef &d) { return d.inPrimaryKey; });

    // Reopening rebinds the fields, so Field pointers whose name and type are unchanged stay the
    // same objects.
    providerClose();
    QList<FieldDef> defs;
    QList<Row> rows;
    providerOpen(defs, rows);
    bindFields(defs);
    buildFilter();
    m_view.clear();
    clearRecs();
    for (Row &r : rows)
        newRec(std::move(r));
    m_moreRows = !rows.isEmpty();
    if (providerStreamsRows())
        m_moreRows = fetchBatch(kFetchBatch);
    rebuildView(false);

    int pos = -1;
    if (cur) {
        // findPos may fetch further batches to find the record. If it is gone, the cursor keeps
        // its old index clamped to the view: old position 7 in a 5-row view becomes 4.
        pos = findPos([&](const Rec *r) { return hasKey ? keyOf(r) == key : rowOf(r) == values; });
        if (pos < 0 && !m_view.isEmpty())
            pos = std::min(oldPos, int(m_view.size()) - 1);
    }
    if (pos < 0 && !m_view.isEmpty())
        pos = 0;
    m_pos = pos;
    m_bof = m_pos <= 0;
    m_eof = m_view.isEmpty();
    notifyDataChanged();
    fire(afterRefresh);
}

void DataSet::refreshRecord()
{
    rereadRecord({});
}

// The cache is reused only for the very same list data (isSharedWith) of the same size.
// indexFields clears it, so new fields force a new resolution. fieldByName throws when a name is
// absent.
void DataSet::refreshRecord(const QStringList &columns)
{
    checkActive();
    // The same list asked again (a line's post re-reads its ticket's totals) keeps its indexes
    // until the fields change.
    if (!columns.isSharedWith(m_refreshNames) || m_refreshIndexes.size() != columns.size()) {
        QList<int> indexes;
        indexes.reserve(columns.size());
        for (const QString &c : columns) {
            const Field *f = fieldByName(c);
            // A calculated or lookup field is not stored: only the source's columns are re-read.
            if (f->kind() != FieldKind::Data)
                throw DataSetError(Textos::texto("RSE_BD_CAMPO_CALCULADO", {f->displayLabel()}));
            indexes << f->dataIndex();
        }
        m_refreshNames = columns;
        m_refreshIndexes = indexes;
    }
    // A copy: a handler of the re-read may ask for another list.
    const QList<int> indexes = m_refreshIndexes;
    rereadRecord(indexes);
}

// With no current record there is nothing to re-read one by one, so the whole dataset is
// refreshed.
void DataSet::rereadRecord(const QList<int> &columns)
{
    checkActive();
    checkBrowseMode();
    Rec *cur = currentRec();
    if (!cur) {
        refresh();
        return;
    }
    // The values go into storage kept from one re-read to the next (a line's post re-reads two
    // totals of a wide ticket), taken out while in use in case a handler re-reads again. Only a
    // whole record's re-read starts from a copy of the values: a few columns read back need no
    // copy of the rest, which is per line for a wide ticket.
    Row row = std::move(m_rereadRow);
    // For a column list, only the listed slots are expected from the provider. The other slots
    // keep whatever they held.
    row.resize(m_width);
    if (columns.isEmpty())
        std::copy(cur->values, cur->values + m_width, row.begin());
    // The provider reads the key from the record's current stored values and writes the stored
    // ones into row.
    const RecordReread result = providerRefreshRecord(cur->values, m_width, row, columns);
    if (result == RecordReread::Unsupported) {
        refresh();
        return;
    }
    // Gone throws before BeforeRefresh, with the record and cursor untouched.
    if (result == RecordReread::Gone)
        throw DataSetError(Textos::texto("RSE_BD_REGISTRO_BORRADO", {objectName().isEmpty() ? Textos::texto("RSE_BD_CONJUNTO_DATOS") : objectName()}));
    fire(beforeRefresh);
    if (columns.isEmpty()) {
        setRow(cur, row);
    } else {
        // Only the columns read are new: a line's post re-reads two totals of a wide ticket.
        for (int c : columns)
            if (c >= 0 && c < m_width && c < row.size()) {
                cur->values[c] = std::move(row[c]);
                trimFixedChar(cur->values[c], c);
            }
    }
    // Calculated values may depend on the columns just read, so they are computed again on their
    // next read.
    cur->invalidateCalc();
    // The buffer goes back to m_rereadRow only on these paths. A throw or a fall back to refresh
    // leaves m_rereadRow empty for the next call.
    m_rereadRow = std::move(row);
    // A record that no longer belongs to the view (filter, master link) leaves it as a refresh would.
    if (!acceptRec(cur))
        rebuildView(true);
    notifyDataChanged();
    fire(afterRefresh);
}

// Rebuilds the field list for new definitions. Data fields come first, in definition order. An
// existing Field is reused when its name matches case-insensitively and its type is unchanged, so
// pointers held by callers survive a reopen. Calculated, lookup and aggregate fields follow in
// their former order. Data fields absent from the new definitions are destroyed with `old`.
void DataSet::bindFields(const QList<FieldDef> &defs)
{
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    std::vector<std::unique_ptr<Field>> extra;   // calc / lookup / aggregate, kept in order
    for (auto &f : old)
        if (f && f->kind() != FieldKind::Data)
            extra.push_back(std::move(f));
    for (const FieldDef &d : defs) {
        std::unique_ptr<Field> mine;
        for (auto &f : old) {
            if (f && f->fieldName().compare(d.name, Qt::CaseInsensitive) == 0) {
                mine = std::move(f);
                break;
            }
        }
        if (mine && mine->dataType() == d.type) {
            mine->m_def = d;
        } else {
            mine = std::make_unique<Field>(this, d, FieldKind::Data);
        }
        m_fields.push_back(std::move(mine));
    }
    // Non-data fields are numbered 0, 1, ... as their slot in Calc::values. For example, with defs
    // A, B and one TOTAL, TOTAL has index 2 and dataIndex 0.
    int calcIdx = 0;
    for (auto &f : extra) {
        f->m_dataIndex = calcIdx++;
        m_fields.push_back(std::move(f));
    }
    // Since data fields come first, a data field's position is also its column in the definitions
    // and in the record values.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        if (m_fields[i]->kind() == FieldKind::Data)
            m_fields[i]->m_dataIndex = int(i);
    }
    m_defs = defs;
    m_width = int(defs.size());
    // When no column is FixedChar, trimFixedChars can return without looking at any value.
    m_hasFixedChar = std::any_of(defs.begin(), defs.end(), [](const FieldDef &d) { return d.type == FieldType::FixedChar; });
    indexFields();
}

// ------------------------------------------------------------------ fields

Field *DataSet::findField(const QString &name) const
{
    // Names come in upper case nearly always: no upper-cased copy for them.
    if (Field *f = m_fieldIndex.value(name, nullptr))
        return f;
    return m_fieldIndex.value(name.toUpper(), nullptr);
}

void DataSet::indexFields()
{
    // A new generation marks the name index as rebuilt. The refreshRecord cache is cleared with
    // it, since its indexes may no longer hold.
    m_fieldsGen = nuevaGeneracion();
    m_refreshNames.clear();
    m_refreshIndexes.clear();
    m_fieldIndex.clear();
    for (const auto &f : m_fields)
        m_fieldIndex.insert(f->fieldName().toUpper(), f.get());
}

// The message names the dataset, or a generic label when it has no object name.
Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DataSetError(Textos::texto("RSE_BD_CONJUNTO_SIN_CAMPO", {objectName().isEmpty() ? Textos::texto("RSE_BD_CONJUNTO_DATOS") : objectName(), name}));
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->fieldName();
    return out;
}

// Refused while open, since records then hold no calc slot for the field. A name already present
// returns that field, whatever its kind or type.
Field *DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_CALCULADOS_ABIERTO"));
    if (Field *f = findField(name))
        return f;
    auto f = std::make_unique<Field>(this, makeFieldDef(name.toUpper(), type, size), FieldKind::Calculated);
    int calcCount = 0;
    for (const auto &x : m_fields)
        if (x->kind() != FieldKind::Data)
            ++calcCount;
    // The slot in Calc::values is the number of non-data fields before this one.
    f->m_dataIndex = calcCount;
    f->m_index = int(m_fields.size());
    Field *raw = f.get();
    m_fields.push_back(std::move(f));
    indexFields();
    return raw;
}

// Unlike calculated fields, an aggregate may be added while open, since its value is never stored
// per record.
Field *DataSet::addAggregate(const QString &name, FieldType type)
{
    if (Field *f = findField(name))
        return f;
    auto f = std::make_unique<Field>(this, makeFieldDef(name.toUpper(), type), FieldKind::Aggregate);
    int calcCount = 0;
    for (const auto &x : m_fields)
        if (x->kind() != FieldKind::Data)
            ++calcCount;
    f->m_dataIndex = calcCount;
    f->m_index = int(m_fields.size());
    Field *raw = f.get();
    m_fields.push_back(std::move(f));
    indexFields();
    return raw;
}

// Goes through addCalculatedField, so it throws while open. If the name exists, that existing
// field is the one turned into a lookup.
Field *DataSet::addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                               DataSet *lookupDataSet, const QString &lookupKeyFields,
                               const QString &lookupResultField)
{
    Field *f = addCalculatedField(name, type, size);
    f->m_kind = FieldKind::Lookup;
    f->setLookup(lookupDataSet, keyFields, lookupKeyFields, lookupResultField);
    return f;
}

Row DataSet::currentValues() const
{
    return rowOf(activeRec());
}

// Null when the cursor is before, after or off an empty view.
DataSet::Rec *DataSet::currentRec() const
{
    if (m_pos < 0 || m_pos >= m_view.size())
        return nullptr;
    return m_view[m_pos];
}

// Precedence: a record set by withRow, calc or filter, then the edit buffer while editing, then
// the cursor's record.
DataSet::Rec *DataSet::activeRec() const
{
    if (m_override)
        return m_override;
    if (isEditing())
        return m_buf.get();
    return currentRec();
}

// While the field's onValidate runs, it reads the value being written rather than the stored one.
// Aggregates come from aggregateValue, and data fields from the active record.
QVariant DataSet::readField(const Field *f) const
{
    if (f == m_validating)
        return m_validatingValue;
    if (f->kind() == FieldKind::Aggregate)
        return aggregateValue(f);
    Rec *r = activeRec();
    if (!r)
        return QVariant();
    if (f->kind() == FieldKind::Data) {
        return valueAt(r, f->dataIndex());
    }
    // While OnCalcFields runs for this same record, values are read as they stand, without
    // computing again.
    if (!(m_overrideState == DataSetState::CalcFields && m_override == r))
        ensureCalc(r);
    const int i = f->dataIndex();
    // A slot beyond the calc values, or a record without them, reads as null.
    return r->calc && i >= 0 && i < r->calc->values.size() ? r->calc->values[i] : QVariant();
}

// In Edit, this returns the stored record's values from before the edit. In Browse, the cursor's
// values. In Insert or with no record, null.
QVariant DataSet::oldFieldValue(const Field *f) const
{
    if (f->kind() != FieldKind::Data)
        return readField(f);
    const Rec *r = nullptr;
    if (m_state == DataSetState::Edit)
        r = m_editing;
    else if (m_state == DataSetState::Browse)
        r = currentRec();
    if (!r)
        return QVariant();
    return valueAt(r, f->dataIndex());
}

void DataSet::writeField(Field *f, const QVariant &v)
{
    checkActive();
    if (f->kind() == FieldKind::Aggregate)
        throw DataSetError(Textos::texto("RSE_BD_CAMPO_NO_MODIFICABLE", {f->displayLabel()}));
    // During OnCalcFields, only calculated and lookup fields can be set, into the record being
    // computed.
    if (m_overrideState == DataSetState::CalcFields) {
        if (f->kind() == FieldKind::Data)
            throw DataSetError(Textos::texto("RSE_BD_CAMPO_NO_MODIFICABLE_CALCULO", {f->displayLabel()}));
        Rec *r = m_override;
        if (!r->calc)
            r->calc = std::make_unique<Calc>();
        if (r->calc->values.size() <= f->dataIndex())
            r->calc->values.resize(f->dataIndex() + 1);
        r->calc->values[f->dataIndex()] = f->convert(v);
        return;
    }
    if (!isEditing())
        throw DataSetError(Textos::texto("RSE_BD_NO_EDICION", {objectName().isEmpty() ? f->fieldName() : objectName()}));
    // The value is searched among the lookup dataset's result field, and the matching row's key
    // values are set through setValue, each call going through writeField. With keys "A;B", the
    // found list sets A to its first item and B to its second. A null value, or no match, sets
    // every key to null.
    if (f->kind() == FieldKind::Lookup && f->lookupDataSet()) {
        // A lookup field is set through its key fields: those of the row showing that value.
        const QStringList keys = splitNames(f->keyFields());
        const QVariant found = v.isNull() ? QVariant()
                                          : f->lookupDataSet()->lookup(f->lookupResultField(), v, f->lookupKeyFields());
        const QVariantList values = keys.size() == 1 ? QVariantList{found} : found.toList();
        for (int i = 0; i < keys.size(); ++i)
            fieldByName(keys[i])->setValue(values.value(i));
        return;
    }
    if (f->kind() != FieldKind::Data)
        throw DataSetError(Textos::texto("RSE_BD_CAMPO_CALCULADO", {f->displayLabel()}));
    if (f->readOnly())
        throw DataSetError(Textos::texto("RSE_BD_CAMPO_NO_MODIFICABLE", {f->displayLabel()}));
    // Conversion comes first, so onValidate sees the value as the field will hold it.
    const QVariant nv = f->convert(v);
    if (f->onValidate) {
        m_validating = f;
        m_validatingValue = nv;
        try {
            f->onValidate(*f);
        } catch (...) {
            // m_validating is reset on both paths, so a throwing validator does not leave later
            // reads seeing the rejected value.
            m_validating = nullptr;
            m_validatingValue = QVariant();
            throw;
        }
        m_validating = nullptr;
        m_validatingValue = QVariant();
    }
    Rec *r = m_buf.get();
    if (f->kind() == FieldKind::Data) {
        r->values[f->dataIndex()] = nv;
        // The buffer records which columns were set by the caller.
        m_buf->noteWritten(f->dataIndex());
    } else {
        if (!r->calc)
            r->calc = std::make_unique<Calc>();
        if (r->calc->values.size() <= f->dataIndex())
            r->calc->values.resize(f->dataIndex() + 1);
        r->calc->values[f->dataIndex()] = nv;
    }
    if (f->kind() == FieldKind::Data)
        r->invalidateCalc();
    // modified drives checkBrowseMode: a modified edit is posted and an unmodified one is
    // cancelled.
    m_modified = true;
    if (f->onChange)
        f->onChange(*f);
    emitRecord(f);
}

// The cache is stale once m_calcGen moves, which happens on every data change and cursor move.
void DataSet::ensureCalc(Rec *r) const
{
    if (!r->calc || r->calc->gen != m_calcGen)
        computeCalc(r);
}

// Fills a record's calculated and lookup values. With no such fields and no handler, nothing is
// computed and the values read as null. Otherwise lookups are resolved first, then OnCalcFields
// runs with the record as the override, so it can read the lookups. The override is restored on
// return or throw.
void DataSet::computeCalc(Rec *r) const
{
    int calcCount = 0;
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Calculated || f->kind() == FieldKind::Lookup)
            ++calcCount;
    if (calcCount == 0 && !onCalcFields)
        return;   // nothing to hold
    Rec *saveO = m_override;
    const DataSetState saveS = m_overrideState;
    if (!r->calc)
        r->calc = std::make_unique<Calc>();
    r->calc->gen = m_calcGen;   // set first: reads inside OnCalcFields must not recurse
    r->calc->values = Row(int(m_fields.size()));
    m_override = r;
    m_overrideState = DataSetState::CalcFields;
    try {
        for (const auto &f : m_fields) {
            if (f->kind() != FieldKind::Lookup || !f->lookupDataSet())
                continue;
            QVariantList keys;
            for (const QString &k : splitNames(f->keyFields()))
                keys << fieldByName(k)->value();
            // A null key, or an inactive lookup dataset, leaves the lookup null. Several keys are
            // passed as a QVariantList.
            const bool anyNull = std::any_of(keys.begin(), keys.end(), [](const QVariant &x) { return x.isNull(); });
            QVariant res;
            if (!anyNull && f->lookupDataSet()->active())
                res = f->lookupDataSet()->lookup(f->lookupKeyFields(),
                                                 keys.size() == 1 ? keys.first() : QVariant(keys),
                                                 f->lookupResultField());
            r->calc->values[f->dataIndex()] = res;
        }
        if (onCalcFields)
            onCalcFields(const_cast<DataSet &>(*this));
    } catch (...) {
        m_override = saveO;
        m_overrideState = saveS;
        throw;
    }
    m_override = saveO;
    m_overrideState = saveS;
}

// ------------------------------------------------------------------ view

void DataSet::trimFixedChars(QVariant *values) const
{
    if (!m_hasFixedChar)
        return;
    for (int i = 0; i < m_width; ++i)
        trimFixedChar(values[i], i);
}

// Strips trailing spaces from a FixedChar string in place: "AB  " becomes "AB". A value without a
// trailing space is left untouched, with no copy made.
void DataSet::trimFixedChar(QVariant &value, int i) const
{
    if (m_defs[i].type != FieldType::FixedChar || value.metaType().id() != QMetaType::QString)
        return;
    const QString &s = *static_cast<const QString *>(std::as_const(value).constData());
    if (!s.endsWith(QLatin1Char(' ')))
        return;
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    value = s.left(n);
}

// Copies at most m_width values, sets the rest to null, then trims the FixedChar columns.
void DataSet::setRow(Rec *r, const Row &values) const
{
    const int n = std::min(int(values.size()), m_width);
    std::copy(values.begin(), values.begin() + n, r->values);
    std::fill(r->values + n, r->values + m_width, QVariant());
    trimFixedChars(r->values);
}

namespace {
// Upper bound, in bytes, of one block's value array.
constexpr size_t kBlockBytes = 64 * 1024;
}

// Returns the next record's slots, opening a block when the last is full. Capacities start at 16
// and double, capped at 64 KiB worth of values per block, with a floor of 16. If a QVariant took
// 32 bytes, at width 20 the cap is 65536/640 = 102, giving 16, 32, 64, 102, 102... The max with 1
// avoids dividing by zero for a width of 0. Calling it again without commitSlots returns the same
// slots.
QVariant *DataSet::freeSlots()
{
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
        // Small results stay small. A block stays under the allocator's mmap threshold (128 KiB),
        // so a dataset opened again reuses the heap instead of faulting fresh pages in.
        const int largest = std::max(16, int(kBlockBytes / (sizeof(QVariant) * size_t(std::max(m_width, 1)))));
        const int capacity = m_blocks.empty() ? 16 : std::min(largest, m_blocks.back().capacity * 2);
        RecBlock b;
        b.recs = std::make_unique<Rec[]>(size_t(capacity));
        b.values = std::make_unique<QVariant[]>(size_t(capacity) * size_t(m_width));
        b.capacity = capacity;
        m_blocks.push_back(std::move(b));
    }
    RecBlock &b = m_blocks.back();
    return b.values.get() + size_t(b.used) * size_t(m_width);
}

// Blocks never move their arrays, so a Rec* stays valid until clearRecs, even when m_blocks grows.
// Each record gets the next id.
DataSet::Rec *DataSet::commitSlots()
{
    RecBlock &b = m_blocks.back();
    Rec *r = &b.recs[size_t(b.used)];
    r->values = b.values.get() + size_t(b.used) * size_t(m_width);
    r->id = m_nextId++;
    ++b.used;
    trimFixedChars(r->values);
    m_recs.push_back(r);
    return r;
}

DataSet::Rec *DataSet::newRec(Row values)
{
    QVariant *cells = freeSlots();
    const int n = std::min(int(values.size()), m_width);
    std::move(values.begin(), values.begin() + n, cells);
    std::fill(cells + n, cells + m_width, QVariant());
    return commitSlots();
}

// Frees every record, so m_view and any other Rec* into the store must be dropped with them.
void DataSet::clearRecs()
{
    m_recs.clear();
    m_blocks.clear();
}

bool DataSet::fetchBatch(int max)
{
    RowSink sink(*this);
    return providerFetchInto(sink, max);
}

// An edited record's buffer copies its values and calc, and keeps its id. A new record's buffer
// gets width nulls and id 0. values points into `own`, so the buffer owns its storage.
std::unique_ptr<DataSet::BufRec> DataSet::makeBuf(const Rec *from) const
{
    auto b = std::make_unique<BufRec>();
    if (from) {
        b->own = rowOf(from);
        if (from->calc)
            b->calc = std::make_unique<Calc>(*from->calc);
        b->id = from->id;
    } else {
        b->own = Row(m_width);
    }
    b->values = b->own.data();
    return b;
}

// The master link is checked first and always. The filter applies only when filtered.
// onFilterRecord runs only for records that the expression accepted.
bool DataSet::acceptRec(Rec *r)
{
    if (!matchesMaster(r))
        return false;
    if (!m_filtered)
        return true;
    if (!m_filterExpr && !onFilterRecord)
        return true;
    Rec *saveO = m_override;
    const DataSetState saveS = m_overrideState;
    m_override = r;
    m_overrideState = DataSetState::Filter;
    bool ok = true;
    try {
        if (m_filterExpr)
            ok = m_filterExpr->accepts([this](Field *f) { return readField(f); },
                                       m_filterOptions & FilterCaseInsensitive,
                                       !(m_filterOptions & FilterNoPartialCompare));
        if (ok && onFilterRecord)
            onFilterRecord(*this, ok);
    } catch (...) {
        m_override = saveO;
        m_overrideState = saveS;
        throw;
    }
    m_override = saveO;
    m_overrideState = saveS;
    return ok;
}

// A client-side sort needs every row, so all remaining batches are fetched first. With
// keepCurrent, the cursor follows its record. If that record left the view, the old index is
// clamped: 9 in a 4-row view becomes 3.
void DataSet::rebuildView(bool keepCurrent)
{
    Rec *cur = keepCurrent ? currentRec() : nullptr;
    if (!m_order.isEmpty() && !providerOrdersRows())
        while (m_moreRows)
            m_moreRows = fetchBatch(kFetchBatch);
    prepareLink();
    m_view.clear();
    m_view.reserve(qsizetype(m_recs.size()));
    for (Rec *r : m_recs)
        if (acceptRec(r))
            m_view.push_back(r);
    sortView();
    if (keepCurrent) {
        const int p = cur ? int(m_view.indexOf(cur)) : -1;
        if (p >= 0)
            m_pos = p;
        else
            m_pos = m_view.isEmpty() ? -1 : std::clamp(m_pos, 0, int(m_view.size()) - 1);
        m_bof = m_pos <= 0 && m_view.isEmpty();
        m_eof = m_view.isEmpty();
    }
}

// Fetches a single batch. Accepted records join the view's end, but before an append's
// placeholder. The result is true when a visible row was added or more rows may follow.
bool DataSet::fetchMoreRows()
{
    if (!m_moreRows)
        return false;
    const size_t from = m_recs.size();
    m_moreRows = fetchBatch(kFetchBatch);
    prepareLink();
    bool added = false;
    for (size_t k = from; k < m_recs.size(); ++k) {
        Rec *r = m_recs[k];
        if (acceptRec(r)) {
            // With a placeholder at the end (append), keep it last.
            if (m_insertPlaceholder && !m_view.isEmpty() && m_view.last() == m_insertPlaceholder)
                m_view.insert(m_view.size() - 1, r);
            else
                m_view.push_back(r);
            added = true;
        }
    }
    // With a client sort, the view is sorted again and the cursor follows its record to its new
    // index.
    if (added && !m_order.isEmpty() && !providerOrdersRows()) {
        Rec *cur = currentRec();
        sortView();
        if (cur)
            m_pos = int(m_view.indexOf(cur));
    }
    return added || m_moreRows;
}

// Views are reset only when the batch added visible rows.
void DataSet::fetchMore()
{
    if (!active() || !m_moreRows)
        return;
    const int before = int(m_view.size());
    fetchMoreRows();
    if (m_view.size() != before)
        notifyDataChanged();
}

// The insert placeholder is never matched.
int DataSet::findPos(const std::function<bool(const Rec *)> &match)
{
    int i = 0;
    for (;;) {
        for (; i < m_view.size(); ++i)
            if (m_view[i] != m_insertPlaceholder && match(m_view[i]))
                return i;
        if (!m_moreRows)
            return -1;
        const int before = int(m_view.size());
        fetchMoreRows();
        // New rows join the end, unless a client sort moved them anywhere: then search again.
        i = (m_order.isEmpty() || providerOrdersRows()) ? std::max(0, before - 1) : 0;
    }
}

void DataSet::fetchAll()
{
    while (m_moreRows)
        fetchMoreRows();
}

// Every held record in provider order, whatever the filter or link. An unposted edit buffer is not
// included.
QList<Row> DataSet::heldRows() const
{
    QList<Row> out;
    out.reserve(qsizetype(m_recs.size()));
    for (const Rec *r : m_recs)
        out << rowOf(r);
    return out;
}

// Pending edits are discarded without events, and no further batches follow. The cursor goes back
// to the same record, by key or by values, else to its old index clamped.
void DataSet::reloadRows(const QList<Row> &rows)
{
    if (!active())
        return;
    const Rec *cur = currentRec();
    const QVariantList key = cur ? keyOf(cur) : QVariantList();
    const Row values = rowOf(cur);
    const int oldPos = m_pos;
    m_buf.reset();
    m_editing = nullptr;
    m_insertPlaceholder = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    m_view.clear();
    clearRecs();
    for (const Row &r : rows)
        newRec(r);
    m_moreRows = false;
    rebuildView(false);
    int pos = -1;
    const bool hasKey = std::any_of(m_defs.begin(), m_defs.end(), [](const FieldDef &d) { return d.inPrimaryKey; });
    if (cur)
        for (int i = 0; i < m_view.size() && pos < 0; ++i)
            if (hasKey ? keyOf(m_view[i]) == key : rowOf(m_view[i]) == values)
                pos = i;
    if (pos < 0 && !m_view.isEmpty())
        pos = std::clamp(oldPos, 0, int(m_view.size()) - 1);
    m_pos = pos;
    m_bof = m_pos <= 0;
    m_eof = m_view.isEmpty();
    notifyDataChanged();
}

// The calc generation moves even while signals are held back, so no stale calculated value is read
// in between.
void DataSet::notifyDataChanged()
{
    ++m_calcGen;
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit dataChanged();
    emit currentChanged();
}

void DataSet::emitCurrent()
{
    ++m_calcGen;
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit currentChanged();
}

// Unlike emitCurrent, this leaves calculated values cached.
void DataSet::emitRecord(Field *f)
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit recordChanged(f);
}

// stateChanged is sent only on an actual change.
void DataSet::setState(DataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emitState();
}

void DataSet::emitState()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit stateChanged();
}

void DataSet::checkActive() const
{
    if (!active())
        throw DataSetError(Textos::texto("RSE_BD_CONJUNTO_CERRADO", {objectName().isEmpty() ? Textos::texto("RSE_BD_CONJUNTO_DATOS") : objectName()}));
}

// ------------------------------------------------------------------ controls

void DataSet::disableControls() { ++m_disableCount; }

// An enable without a matching disable is ignored. On the last matching call, if anything was held
// back, all three signals are sent once, whichever ones were held.
void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit stateChanged();
        emit dataChanged();
        emit currentChanged();
    }
}
