#include "platform/db/DataSet.h"

#include "platform/db/FilterExpression.h"
#include "platform/db/SilentAbort.h"

#include <algorithm>

namespace {

const int kFetchBatch = 500;

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QVariantList toValueList(const QVariant &v, int count)
{
    if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList) {
        QVariantList l = v.toList();
        if (count == 1 && l.size() != 1)
            return {v};
        return l;
    }
    return {v};
}

// Nulls first; numbers numerically; text by code point.
int compareForOrder(const QVariant &a, const QVariant &b, bool ci)
{
    if (a.isNull() || b.isNull())
        return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    const int ta = a.metaType().id();
    if (ta == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()),
                                *static_cast<const QString *>(b.constData()),
                                ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    switch (ta) {
    case QMetaType::Int:
        if (b.metaType().id() == QMetaType::Int) {
            const int x = *static_cast<const int *>(a.constData()), y = *static_cast<const int *>(b.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        [[fallthrough]];
    case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Bool: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDate:
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    case QMetaType::QTime:
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    case QMetaType::QDateTime:
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    case QMetaType::QByteArray:
        return a.toByteArray() < b.toByteArray() ? -1 : (a.toByteArray() > b.toByteArray() ? 1 : 0);
    default:
        return QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
}

} // namespace

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    if (m_masterConn)
        disconnect(m_masterConn);
}

// ------------------------------------------------------------------ provider defaults

bool DataSet::providerFetchMore(QList<Row> &, int) { return false; }
void DataSet::providerInsert(Row &) {}
void DataSet::providerUpdate(Row &, const Row &) {}
void DataSet::providerDelete(const Row &) {}
void DataSet::providerClose() {}
QVariant DataSet::aggregateValue(const Field *) const { return QVariant(); }

void DataSet::masterChanged()
{
    rebuildView(false);
    m_pos = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    notifyDataChanged();
    fire(afterScroll);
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

void DataSet::doOpen(bool events)
{
    if (events)
        fire(beforeOpen);
    QList<FieldDef> defs;
    QList<Row> rows;
    providerOpen(defs, rows);
    try {
        bindFields(defs);
        buildFilter();
    } catch (...) {
        providerClose();
        throw;
    }
    m_recs.clear();
    m_view.clear();
    for (const Row &r : rows)
        newRec(r);
    m_moreRows = true;
    if (rows.isEmpty())
        m_moreRows = false;
    // A provider that gave everything at once answers false on the first fetchMore.
    m_state = DataSetState::Browse;
    rebuildView(false);
    m_pos = m_view.isEmpty() ? -1 : 0;
    if (m_view.isEmpty() && m_moreRows && fetchMoreRows())
        m_pos = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    if (events) {
        emitState();
        notifyDataChanged();
        fire(afterOpen);
        if (!m_view.isEmpty())
            fire(afterScroll);
    }
}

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
    m_recs.clear();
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

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    fire(beforeRefresh);
    const int oldPos = m_pos;
    const Rec *cur = currentRec();
    const QVariantList key = cur ? keyOf(cur) : QVariantList();
    const Row values = cur ? cur->values : Row();
    const bool hasKey = std::any_of(m_defs.begin(), m_defs.end(), [](const FieldDef &d) { return d.inPrimaryKey; });

    providerClose();
    QList<FieldDef> defs;
    QList<Row> rows;
    providerOpen(defs, rows);
    bindFields(defs);
    buildFilter();
    m_recs.clear();
    m_view.clear();
    for (const Row &r : rows)
        newRec(r);
    m_moreRows = !rows.isEmpty();
    rebuildView(false);

    int pos = -1;
    if (cur) {
        pos = findPos([&](const Rec *r) { return hasKey ? keyOf(r) == key : r->values == values; });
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
    int calcIdx = 0;
    for (auto &f : extra) {
        f->m_dataIndex = calcIdx++;
        m_fields.push_back(std::move(f));
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        if (m_fields[i]->kind() == FieldKind::Data)
            m_fields[i]->m_dataIndex = int(i);
    }
    m_defs = defs;
    m_hasFixedChar = std::any_of(defs.begin(), defs.end(), [](const FieldDef &d) { return d.type == FieldType::FixedChar; });
    indexFields();
}

// ------------------------------------------------------------------ fields

Field *DataSet::findField(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), nullptr);
}

void DataSet::indexFields()
{
    m_fieldIndex.clear();
    for (const auto &f : m_fields)
        m_fieldIndex.insert(f->fieldName().toUpper(), f.get());
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DataSetError(QStringLiteral("%1: Campo '%2' no encontrado")
                               .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName(), name));
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->fieldName();
    return out;
}

Field *DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (active())
        throw DataSetError(QStringLiteral("Los campos calculados se añaden con el conjunto de datos cerrado"));
    if (Field *f = findField(name))
        return f;
    auto f = std::make_unique<Field>(this, makeFieldDef(name.toUpper(), type, size), FieldKind::Calculated);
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
    const Rec *r = activeRec();
    return r ? r->values : Row();
}

DataSet::Rec *DataSet::currentRec() const
{
    if (m_pos < 0 || m_pos >= m_view.size())
        return nullptr;
    return m_view[m_pos];
}

DataSet::Rec *DataSet::activeRec() const
{
    if (m_override)
        return m_override;
    if (isEditing())
        return m_buf.get();
    return currentRec();
}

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
        const int i = f->dataIndex();
        return i >= 0 && i < r->values.size() ? r->values[i] : QVariant();
    }
    if (!(m_overrideState == DataSetState::CalcFields && m_override == r))
        ensureCalc(r);
    const int i = f->dataIndex();
    return i >= 0 && i < r->calc.size() ? r->calc[i] : QVariant();
}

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
    return r->values.value(f->dataIndex());
}

void DataSet::writeField(Field *f, const QVariant &v)
{
    checkActive();
    if (f->kind() == FieldKind::Aggregate)
        throw DataSetError(QStringLiteral("El campo '%1' no se puede modificar").arg(f->displayLabel()));
    if (m_overrideState == DataSetState::CalcFields) {
        if (f->kind() == FieldKind::Data)
            throw DataSetError(QStringLiteral("El campo '%1' no se puede modificar al calcular").arg(f->displayLabel()));
        Rec *r = m_override;
        if (r->calc.size() <= f->dataIndex())
            r->calc.resize(f->dataIndex() + 1);
        r->calc[f->dataIndex()] = f->convert(v);
        return;
    }
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: el conjunto de datos no está en edición ni en inserción")
                               .arg(objectName().isEmpty() ? f->fieldName() : objectName()));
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
        throw DataSetError(QStringLiteral("El campo '%1' es calculado y no se puede modificar").arg(f->displayLabel()));
    if (f->readOnly())
        throw DataSetError(QStringLiteral("El campo '%1' no se puede modificar").arg(f->displayLabel()));
    const QVariant nv = f->convert(v);
    if (f->onValidate) {
        m_validating = f;
        m_validatingValue = nv;
        try {
            f->onValidate(*f);
        } catch (...) {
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
    } else {
        if (r->calc.size() <= f->dataIndex())
            r->calc.resize(f->dataIndex() + 1);
        r->calc[f->dataIndex()] = nv;
    }
    if (f->kind() == FieldKind::Data)
        r->calcValid = false;
    m_modified = true;
    if (f->onChange)
        f->onChange(*f);
    emitRecord(f);
}

void DataSet::ensureCalc(Rec *r) const
{
    if (!r->calcValid || r->calcGen != m_calcGen)
        computeCalc(r);
}

void DataSet::computeCalc(Rec *r) const
{
    int calcCount = 0;
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Calculated || f->kind() == FieldKind::Lookup)
            ++calcCount;
    if (calcCount == 0 && !onCalcFields) {
        r->calcValid = true;
        r->calcGen = m_calcGen;
        return;
    }
    Rec *saveO = m_override;
    const DataSetState saveS = m_overrideState;
    r->calcValid = true;   // set first: reads inside OnCalcFields must not recurse
    r->calcGen = m_calcGen;
    r->calc = Row(int(m_fields.size()));
    m_override = r;
    m_overrideState = DataSetState::CalcFields;
    try {
        for (const auto &f : m_fields) {
            if (f->kind() != FieldKind::Lookup || !f->lookupDataSet())
                continue;
            QVariantList keys;
            for (const QString &k : splitNames(f->keyFields()))
                keys << fieldByName(k)->value();
            const bool anyNull = std::any_of(keys.begin(), keys.end(), [](const QVariant &x) { return x.isNull(); });
            QVariant res;
            if (!anyNull && f->lookupDataSet()->active())
                res = f->lookupDataSet()->lookup(f->lookupKeyFields(),
                                                 keys.size() == 1 ? keys.first() : QVariant(keys),
                                                 f->lookupResultField());
            r->calc[f->dataIndex()] = res;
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

DataSet::Rec *DataSet::newRec(const Row &values)
{
    auto r = std::make_unique<Rec>();
    r->values = values;   // shared with the provider's batch until written
    if (r->values.size() != m_defs.size())
        r->values.resize(m_defs.size());
    if (m_hasFixedChar) {
        const Row &cv = std::as_const(r->values);
        for (int i = 0; i < m_defs.size(); ++i) {
            if (m_defs[i].type != FieldType::FixedChar || cv[i].metaType().id() != QMetaType::QString)
                continue;
            const QString &s = *static_cast<const QString *>(cv[i].constData());
            if (!s.endsWith(QLatin1Char(' ')))
                continue;
            int n = s.size();
            while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
                --n;
            r->values[i] = s.left(n);
        }
    }
    r->id = m_nextId++;
    Rec *raw = r.get();
    m_recs.push_back(std::move(r));
    return raw;
}

void DataSet::prepareLink()
{
    m_link.clear();
    m_linkActive = m_master && !m_masterFields.isEmpty();
    m_linkNone = false;
    if (!m_linkActive)
        return;
    const QVariantList mv = masterLinkValues();
    const QStringList df = detailFieldList();
    for (int i = 0; i < df.size(); ++i) {
        const Field *f = findField(df[i]);
        QVariant v;
        if (f && f->kind() == FieldKind::Data) {
            try {
                v = f->convert(mv.value(i));
            } catch (const DataSetError &) {
                v = QVariant();
            }
        }
        if (v.isNull()) {
            m_linkNone = true;   // no master record (or a null key): no detail rows
            return;
        }
        m_link.push_back({f->dataIndex(), v});
    }
}

bool DataSet::matchesMaster(const Rec *r) const
{
    if (!m_linkActive)
        return true;
    if (m_linkNone)
        return false;
    for (const LinkKey &k : m_link) {
        const QVariant &a = r->values.at(k.dataIndex);
        if (a.isNull() || compareForOrder(a, k.value, false) != 0)
            return false;
    }
    return true;
}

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

std::vector<DataSet::ResolvedKey> DataSet::resolvedOrder() const
{
    std::vector<ResolvedKey> out;
    for (const OrderKey &k : m_order)
        if (const Field *f = findField(k.field))
            out.push_back({f, k.descending, k.caseInsensitive});
    return out;
}

bool DataSet::lessThan(const std::vector<ResolvedKey> &keys, const Rec *a, const Rec *b) const
{
    static const QVariant none;
    for (const ResolvedKey &k : keys) {
        const Field *f = k.field;
        const int i = f->dataIndex();
        const Row *ra = &a->values, *rb = &b->values;
        if (f->kind() != FieldKind::Data) {
            ensureCalc(const_cast<Rec *>(a));
            ensureCalc(const_cast<Rec *>(b));
            ra = &a->calc;
            rb = &b->calc;
        }
        const QVariant &x = i < ra->size() ? ra->at(i) : none;
        const QVariant &y = i < rb->size() ? rb->at(i) : none;
        int c = compareForOrder(x, y, k.caseInsensitive);
        if (k.descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return false;
}

void DataSet::sortView()
{
    if (m_order.isEmpty() || providerOrdersRows())
        return;
    const std::vector<ResolvedKey> keys = resolvedOrder();
    std::stable_sort(m_view.begin(), m_view.end(), [&](const Rec *a, const Rec *b) { return lessThan(keys, a, b); });
}

void DataSet::rebuildView(bool keepCurrent)
{
    Rec *cur = keepCurrent ? currentRec() : nullptr;
    if (!m_order.isEmpty() && !providerOrdersRows())
        while (m_moreRows) {
            QList<Row> rows;
            m_moreRows = providerFetchMore(rows, kFetchBatch);
            for (const Row &r : rows)
                newRec(r);
        }
    prepareLink();
    m_view.clear();
    for (auto &r : m_recs)
        if (acceptRec(r.get()))
            m_view.push_back(r.get());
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

bool DataSet::fetchMoreRows()
{
    if (!m_moreRows)
        return false;
    QList<Row> rows;
    m_moreRows = providerFetchMore(rows, kFetchBatch);
    prepareLink();
    bool added = false;
    for (const Row &row : rows) {
        Rec *r = newRec(row);
        if (acceptRec(r)) {
            // With a placeholder at the end (append), keep it last.
            if (m_insertPlaceholder && !m_view.isEmpty() && m_view.last() == m_insertPlaceholder)
                m_view.insert(m_view.size() - 1, r);
            else
                m_view.push_back(r);
            added = true;
        }
    }
    if (added && !m_order.isEmpty() && !providerOrdersRows()) {
        Rec *cur = currentRec();
        sortView();
        if (cur)
            m_pos = int(m_view.indexOf(cur));
    }
    return added || m_moreRows;
}

void DataSet::fetchMore()
{
    if (!active() || !m_moreRows)
        return;
    const int before = int(m_view.size());
    fetchMoreRows();
    if (m_view.size() != before)
        notifyDataChanged();
}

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

QList<Row> DataSet::heldRows() const
{
    QList<Row> out;
    for (const auto &r : m_recs)
        out << r->values;
    return out;
}

void DataSet::reloadRows(const QList<Row> &rows)
{
    if (!active())
        return;
    const Rec *cur = currentRec();
    const QVariantList key = cur ? keyOf(cur) : QVariantList();
    const Row values = cur ? cur->values : Row();
    const int oldPos = m_pos;
    m_buf.reset();
    m_editing = nullptr;
    m_insertPlaceholder = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    m_recs.clear();
    m_view.clear();
    for (const Row &r : rows)
        newRec(r);
    m_moreRows = false;
    rebuildView(false);
    int pos = -1;
    const bool hasKey = std::any_of(m_defs.begin(), m_defs.end(), [](const FieldDef &d) { return d.inPrimaryKey; });
    if (cur)
        for (int i = 0; i < m_view.size() && pos < 0; ++i)
            if (hasKey ? keyOf(m_view[i]) == key : m_view[i]->values == values)
                pos = i;
    if (pos < 0 && !m_view.isEmpty())
        pos = std::clamp(oldPos, 0, int(m_view.size()) - 1);
    m_pos = pos;
    m_bof = m_pos <= 0;
    m_eof = m_view.isEmpty();
    notifyDataChanged();
}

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

void DataSet::emitRecord(Field *f)
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit recordChanged(f);
}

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
        throw DataSetError(QStringLiteral("%1: no se puede realizar esta operación con el conjunto de datos cerrado")
                               .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName()));
}

// ------------------------------------------------------------------ navigation

bool DataSet::isEmpty() const
{
    if (!active())
        return true;
    if (m_view.isEmpty() && m_moreRows)
        const_cast<DataSet *>(this)->fetchMoreRows();
    return m_view.isEmpty();
}

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    const_cast<DataSet *>(this)->fetchAll();
    return int(m_view.size()) - (m_insertPlaceholder ? 1 : 0);
}

int DataSet::rowCount() const { return active() ? int(m_view.size()) : 0; }

int DataSet::currentRow() const { return active() ? m_pos : -1; }

int DataSet::recNo() const
{
    if (!active() || m_pos < 0)
        return 0;
    return m_pos + 1;
}

void DataSet::setRecNo(int n)
{
    checkActive();
    checkBrowseMode();
    while (n > m_view.size() && m_moreRows)
        fetchMoreRows();
    if (m_view.isEmpty())
        return;
    const int target = std::clamp(n - 1, 0, int(m_view.size()) - 1);
    fire(beforeScroll);
    m_pos = target;
    m_bof = m_eof = false;
    emitCurrent();
    fire(afterScroll);
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    if (m_view.isEmpty() && m_moreRows)
        fetchMoreRows();
    m_pos = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    emitCurrent();
    fire(afterScroll);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    fetchAll();
    m_pos = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
    emitCurrent();
    fire(afterScroll);
}

void DataSet::next() { moveBy(1); }

void DataSet::prior() { moveBy(-1); }

int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    int moved = 0;
    fire(beforeScroll);
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        if (distance > 0) {
            m_bof = false;
            while (moved < distance) {
                if (m_pos + 1 >= m_view.size() && !fetchMoreRows())
                    break;
                if (m_pos + 1 >= m_view.size())
                    continue;
                ++m_pos;
                ++moved;
            }
            if (moved < distance)
                m_eof = true;
        } else {
            m_eof = false;
            while (moved > distance && m_pos > 0) {
                --m_pos;
                --moved;
            }
            if (moved > distance)
                m_bof = true;
        }
        emitCurrent();
    }
    fire(afterScroll);
    return moved;
}

void DataSet::scrollTo(int pos)
{
    fire(beforeScroll);
    m_pos = pos;
    m_bof = m_eof = false;
    emitCurrent();
    fire(afterScroll);
}

void DataSet::withRow(int row, const std::function<void()> &fn) const
{
    if (!active() || row < 0 || row >= m_view.size())
        return;
    Rec *r = m_view[row];
    if (isEditing() && (r == m_editing || r == m_insertPlaceholder))
        r = m_buf.get();
    Rec *save = m_override;
    m_override = r;
    try {
        fn();
    } catch (...) {
        m_override = save;
        throw;
    }
    m_override = save;
}

// ------------------------------------------------------------------ editing

void DataSet::runWrite(const std::function<void()> &op, const ErrorEvent &handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (const SilentAbort &) {
            throw;
        } catch (const std::exception &e) {
            DataAction action = DataAction::Fail;
            if (handler)
                handler(*this, e, action);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                throw SilentAbort();
            // Retry
        }
    }
}

void DataSet::checkRequired()
{
    for (const auto &f : m_fields) {
        if (f->kind() == FieldKind::Data && f->required() && !f->readOnly()
            && m_buf->values.value(f->dataIndex()).isNull()) {
            emit focusRequested(f.get());
            throw DataSetError(QStringLiteral("El campo '%1' debe tener un valor").arg(f->displayLabel()));
        }
    }
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (!isEditing())
        return;
    emit updateRecordRequested();
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::insert() { beginInsertAppend(false); }

void DataSet::append() { beginInsertAppend(true); }

void DataSet::beginInsertAppend(bool append)
{
    checkActive();
    checkBrowseMode();
    if (m_readOnly)
        throw DataSetError(QStringLiteral("No se puede modificar un conjunto de datos de solo lectura"));
    fire(beforeInsert);
    fire(beforeScroll);
    if (append)
        fetchAll();
    m_buf = std::make_unique<Rec>();
    m_buf->values = Row(m_defs.size());
    m_buf->calcValid = false;
    m_editing = nullptr;
    int at = append || m_pos < 0 ? int(m_view.size()) : m_pos;
    m_view.insert(at, m_buf.get());
    m_insertPlaceholder = m_buf.get();
    m_pos = at;
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;
    m_modified = false;
    try {
        // The master's link values, then defaults, then the handler.
        if (m_master && !m_masterFields.isEmpty()) {
            const QVariantList mv = masterLinkValues();
            const QStringList df = detailFieldList();
            for (int i = 0; i < df.size(); ++i)
                if (Field *f = findField(df[i]); f && f->kind() == FieldKind::Data)
                    m_buf->values[f->dataIndex()] = f->convert(mv.value(i));
        }
        for (const auto &f : m_fields) {
            QString e = f->defaultExpression().trimmed();
            if (f->kind() != FieldKind::Data || e.isEmpty())
                continue;
            if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\'')))
                e = e.mid(1, e.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            m_buf->values[f->dataIndex()] = f->convert(fieldtype::isFloat(f->dataType()) ? QVariant(e.replace(QLatin1Char('.'), QLatin1Char(','))) : QVariant(e));
        }
        emitState();
        notifyDataChanged();
        fire(onNewRecord);
    } catch (...) {
        m_view.removeOne(m_insertPlaceholder);
        m_insertPlaceholder = nullptr;
        m_buf.reset();
        m_state = DataSetState::Browse;
        m_pos = m_view.isEmpty() ? -1 : std::min(at, int(m_view.size()) - 1);
        m_eof = m_view.isEmpty();
        emitState();
        notifyDataChanged();
        throw;
    }
    m_modified = false;
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    if (m_readOnly)
        throw DataSetError(QStringLiteral("No se puede modificar un conjunto de datos de solo lectura"));
    fire(beforeEdit);
    Rec *cur = currentRec();
    if (!cur)
        throw DataSetError(QStringLiteral("No hay un registro actual"));
    m_editing = cur;
    m_buf = std::make_unique<Rec>(*cur);
    m_modified = false;
    setState(DataSetState::Edit);
    emitRecord(nullptr);
    fire(afterEdit);
}

void DataSet::post()
{
    checkActive();
    if (!isEditing())
        return;
    emit updateRecordRequested();
    fire(beforePost);
    if (!isEditing())
        return;   // the handler cancelled
    const bool inserting = m_state == DataSetState::Insert;
    Row row;
    runWrite([&] {
        checkRequired();
        row = m_buf->values;
        if (inserting)
            providerInsert(row);
        else
            providerUpdate(row, m_editing->values);
    }, onPostError);
    Rec *rec;
    int at;   // view index of the posted record
    if (inserting) {
        rec = newRec(row);
        at = viewIndexOf(m_insertPlaceholder);
        // Held rows keep the place the record was inserted at; an appended one stays last.
        const bool appended = at == int(m_view.size()) - 1;
        if (!appended && at >= 0 && m_view.size() > 1) {
            Rec *neighbour = at > 0 ? m_view[at - 1] : m_view[1];
            const bool after = at > 0;
            std::unique_ptr<Rec> tmp = std::move(m_recs.back());
            m_recs.pop_back();
            auto it = std::find_if(m_recs.begin(), m_recs.end(), [&](const auto &p) { return p.get() == neighbour; });
            if (it == m_recs.end())
                m_recs.push_back(std::move(tmp));
            else
                m_recs.insert(after ? it + 1 : it, std::move(tmp));
        }
        if (at >= 0) {
            m_view[at] = rec;
        } else {
            m_view.push_back(rec);
            at = int(m_view.size()) - 1;
        }
        m_insertPlaceholder = nullptr;
    } else {
        rec = m_editing;
        at = viewIndexOf(rec);
        for (int i = 0; i < m_defs.size() && i < row.size(); ++i)
            if (m_defs[i].type == FieldType::FixedChar && row[i].metaType().id() == QMetaType::QString) {
                QString s = row[i].toString();
                while (s.endsWith(QLatin1Char(' ')))
                    s.chop(1);
                row[i] = s;
            }
        rec->values = row;
        rec->values.resize(m_defs.size());
        rec->calcValid = false;
    }
    m_buf.reset();
    m_editing = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    // An ordered view takes the record to its place.
    if (!m_order.isEmpty() && !providerOrdersRows() && at >= 0) {
        m_view.remove(at);
        const std::vector<ResolvedKey> keys = resolvedOrder();
        auto it = std::upper_bound(m_view.begin(), m_view.end(), rec,
                                   [&](const Rec *a, const Rec *b) { return lessThan(keys, a, b); });
        at = int(it - m_view.begin());
        m_view.insert(it, rec);
    }
    m_pos = at;
    m_bof = m_eof = false;
    emitState();
    notifyDataChanged();
    editEnded();
    fire(afterPost);
}

void DataSet::cancel()
{
    checkActive();
    if (!isEditing())
        return;
    fire(beforeCancel);
    if (m_state == DataSetState::Insert) {
        const int at = viewIndexOf(m_insertPlaceholder);
        if (at >= 0)
            m_view.remove(at);
        m_insertPlaceholder = nullptr;
        m_pos = m_view.isEmpty() ? -1 : std::clamp(at, 0, int(m_view.size()) - 1);
    }
    m_buf.reset();
    m_editing = nullptr;
    m_modified = false;
    m_bof = m_pos <= 0 && m_view.isEmpty();
    m_eof = m_view.isEmpty();
    m_state = DataSetState::Browse;
    emitState();
    notifyDataChanged();
    editEnded();
    fire(afterCancel);
}

void DataSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DataSetError(QStringLiteral("No se puede realizar esta operación con un conjunto de datos vacío"));
    if (m_readOnly)
        throw DataSetError(QStringLiteral("No se puede modificar un conjunto de datos de solo lectura"));
    Rec *cur = currentRec();
    fire(beforeDelete);
    fire(beforeScroll);
    runWrite([&] { providerDelete(cur->values); }, onDeleteError);
    const int at = viewIndexOf(cur);
    if (at >= 0)
        m_view.remove(at);
    for (auto it = m_recs.begin(); it != m_recs.end(); ++it)
        if (it->get() == cur) {
            m_recs.erase(it);
            break;
        }
    m_buf.reset();
    m_editing = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    if (at >= m_view.size() && m_moreRows)
        fetchMoreRows();
    m_pos = m_view.isEmpty() ? -1 : std::clamp(at, 0, int(m_view.size()) - 1);
    m_bof = m_view.isEmpty();
    // Deleting the last record leaves the cursor on the new last one at eof, so a loop
    // "while not eof: delete or next" ends.
    m_eof = m_view.isEmpty() || at >= m_view.size();
    emitState();
    notifyDataChanged();
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::appendRecord(const QVariantList &values)
{
    // A failure leaves the record in insert state with the values given, as post() does.
    append();
    for (int i = 0; i < values.size() && i < fieldCount(); ++i)
        if (field(i)->kind() == FieldKind::Data)
            field(i)->setValue(values[i]);
    post();
}

// ------------------------------------------------------------------ search

QList<int> DataSet::fieldIndexes(const QString &names) const
{
    QList<int> out;
    for (const QString &n : splitNames(names))
        out << fieldByName(n)->index();
    if (out.isEmpty())
        throw DataSetError(QStringLiteral("No se ha indicado ningún campo"));
    return out;
}

bool DataSet::recMatches(Rec *r, const QList<int> &fields, const QVariantList &values, LocateOptions opts) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const Field *f = m_fields[size_t(fields[i])].get();
        QVariant v;
        if (f->kind() == FieldKind::Data) {
            v = r->values.value(f->dataIndex());
        } else {
            ensureCalc(r);
            v = r->calc.value(f->dataIndex());
        }
        const QVariant key = values.value(i);
        if (key.isNull() || v.isNull()) {
            if (key.isNull() != v.isNull())
                return false;
            continue;
        }
        if (fieldtype::isText(f->dataType()) || v.metaType().id() == QMetaType::QString) {
            const QString a = v.toString(), b = key.toString();
            const Qt::CaseSensitivity cs = (opts & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((opts & PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        QVariant k;
        try {
            k = f->convert(key);
        } catch (const DataSetError &) {
            return false;
        }
        if (k.isNull() || compareForOrder(v, k, false) != 0)
            return false;
    }
    return true;
}

bool DataSet::locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QList<int> fields = fieldIndexes(keyFields);
    const QVariantList values = toValueList(keyValues, int(fields.size()));
    fire(beforeScroll);
    const int i = findPos([&](const Rec *r) { return recMatches(const_cast<Rec *>(r), fields, values, options); });
    if (i < 0)
        return false;
    m_pos = i;
    m_bof = m_eof = false;
    emitCurrent();
    fire(afterScroll);
    return true;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    const QList<int> fields = fieldIndexes(keyFields);
    const QVariantList values = toValueList(keyValues, int(fields.size()));
    const QList<int> results = fieldIndexes(resultFields);
    const int i = findPos([&](const Rec *r) { return recMatches(const_cast<Rec *>(r), fields, values, 0); });
    if (i < 0)
        return QVariant();
    QVariantList out;
    withRow(i, [&] {
        for (int k : results)
            out << m_fields[size_t(k)]->value();
    });
    return results.size() == 1 ? out.first() : QVariant(out);
}

// ------------------------------------------------------------------ bookmarks

QVariantList DataSet::keyOf(const Rec *r) const
{
    QVariantList out;
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].inPrimaryKey)
            out << r->values.value(i);
    return out;
}

int DataSet::findRecPos(const Rec *r) const { return int(m_view.indexOf(const_cast<Rec *>(r))); }

int DataSet::viewIndexOf(const Rec *r) const
{
    // The current record and the last one are the usual answers; avoid the scan for them.
    if (m_pos >= 0 && m_pos < m_view.size() && m_view[m_pos] == r)
        return m_pos;
    if (!m_view.isEmpty() && m_view.back() == r)
        return int(m_view.size()) - 1;
    return findRecPos(r);
}

Bookmark DataSet::bookmark() const
{
    Bookmark b;
    const Rec *r = active() ? currentRec() : nullptr;
    if (!r || r == m_insertPlaceholder)
        return b;
    b.m_id = r->id;
    b.m_key = keyOf(r);
    return b;
}

bool DataSet::bookmarkValid(const Bookmark &b) const
{
    if (!b.isValid() || !active())
        return false;
    for (const Rec *r : m_view)
        if (r->id == b.m_id)
            return true;
    if (b.m_key.isEmpty())
        return false;
    return const_cast<DataSet *>(this)->findPos([&](const Rec *r) { return keyOf(r) == b.m_key; }) >= 0;
}

void DataSet::gotoBookmark(const Bookmark &b)
{
    checkActive();
    checkBrowseMode();
    int pos = -1;
    for (int i = 0; i < m_view.size() && pos < 0; ++i)
        if (m_view[i]->id == b.m_id)
            pos = i;
    if (pos < 0 && !b.m_key.isEmpty())
        pos = findPos([&](const Rec *r) { return keyOf(r) == b.m_key; });
    if (pos < 0 || !b.isValid())
        throw DataSetError(QStringLiteral("Registro no encontrado"));
    scrollTo(pos);
}

// ------------------------------------------------------------------ filter and order

void DataSet::setFilter(const QString &text)
{
    if (text == m_filterText && (m_filterExpr || text.trimmed().isEmpty()))
        return;
    std::shared_ptr<FilterExpression> expr;
    if (!text.trimmed().isEmpty() && active())
        expr = std::make_shared<FilterExpression>(text, [this](const QString &n) { return findField(n); });
    m_filterText = text;
    m_filterExpr = expr;
    if (active() && m_filtered) {
        checkBrowseMode();
        rebuildView(true);
        notifyDataChanged();
    }
}

void DataSet::buildFilter()
{
    m_filterExpr.reset();
    if (m_filterText.trimmed().isEmpty())
        return;
    try {
        m_filterExpr = std::make_shared<FilterExpression>(m_filterText, [this](const QString &n) { return findField(n); });
    } catch (const DataSetError &) {
        if (m_filtered)
            throw;
    }
}

void DataSet::setFiltered(bool f)
{
    if (f == m_filtered)
        return;
    if (active()) {
        checkBrowseMode();
        if (f && !m_filterExpr && !m_filterText.trimmed().isEmpty())
            m_filterExpr = std::make_shared<FilterExpression>(m_filterText, [this](const QString &n) { return findField(n); });
    }
    m_filtered = f;
    if (active()) {
        rebuildView(true);
        notifyDataChanged();
    }
}

void DataSet::setFilterOptions(FilterOptions o)
{
    if (o == m_filterOptions)
        return;
    m_filterOptions = o;
    if (active() && m_filtered) {
        checkBrowseMode();
        rebuildView(true);
        notifyDataChanged();
    }
}

void DataSet::setIndexFieldNames(const QString &names)
{
    QList<OrderKey> keys;
    for (const QString &n : splitNames(names)) {
        if (active())
            fieldByName(n);   // unknown names fail now
        OrderKey k;
        k.field = n;
        keys << k;
    }
    m_indexFieldNames = names;
    setOrderKeys(keys);
}

void DataSet::setOrderKeys(const QList<OrderKey> &keys)
{
    m_order = keys;
    if (!active())
        return;
    checkBrowseMode();
    Rec *cur = currentRec();
    if (keys.isEmpty()) {
        // Back to provider order.
        prepareLink();
        m_view.clear();
        for (auto &r : m_recs)
            if (acceptRec(r.get()))
                m_view.push_back(r.get());
        m_pos = cur ? int(m_view.indexOf(cur)) : (m_view.isEmpty() ? -1 : 0);
    } else {
        rebuildView(true);
    }
    notifyDataChanged();
}

// ------------------------------------------------------------------ master-detail

void DataSet::setMasterSource(DataSet *master)
{
    if (master == m_master)
        return;
    if (m_masterConn)
        disconnect(m_masterConn);
    m_master = master;
    m_linkApplied = false;
    if (master) {
        m_masterConn = connect(master, &DataSet::currentChanged, this, &DataSet::onMasterMoved);
    }
    onMasterMoved();
}

void DataSet::setMasterFields(const QString &masterFields)
{
    m_masterFields = masterFields;
    m_linkApplied = false;
    onMasterMoved();
}

void DataSet::setDetailFields(const QString &detailFields)
{
    m_detailFields = detailFields;
    m_linkApplied = false;
    onMasterMoved();
}

QVariantList DataSet::masterLinkValues() const
{
    QVariantList out;
    if (!m_master)
        return out;
    const QStringList mf = splitNames(m_masterFields);
    for (const QString &n : mf) {
        if (!m_master->active()) {
            out << QVariant();
            continue;
        }
        out << m_master->fieldByName(n)->value();
    }
    return out;
}

QStringList DataSet::detailFieldList() const { return splitNames(detailFields()); }

void DataSet::onMasterMoved()
{
    if (!active())
        return;
    const QVariantList link = masterLinkValues();
    if (m_linkApplied && link == m_lastLink)
        return;
    m_lastLink = link;
    m_linkApplied = true;
    if (isEditing()) {
        // The master moved while a detail record was being edited: keep the user's work.
        if (m_modified)
            post();
        else
            cancel();
    }
    masterChanged();
}

// ------------------------------------------------------------------ controls

void DataSet::disableControls() { ++m_disableCount; }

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
