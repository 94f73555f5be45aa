/*
 * Keeps the visible row list (m_view) in step with the filter text, the filter switch, the filter
 * options and the order keys. Each setter stores its value. While the set is active it then checks
 * browse mode, rebuilds the view and notifies listeners. On an inactive set, a filter text is only
 * stored, and buildFilter or setFiltered compiles it later. For sorting, key names are resolved to
 * fields once per sort and rows are compared key by key, so a stable sort keeps provider order
 * among rows with equal keys.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DataSetSupport.h"
#include "platform/db/FilterExpression.h"

#include <algorithm>

using namespace datasetdetail;

// An order key whose name no field answers to is dropped without error, so it simply stops
// counting.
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
    // This shared null stands in for a missing value; compareForOrder puts nulls first, so a row
    // lacking the value sorts ahead.
    static const QVariant none;
    for (const ResolvedKey &k : keys) {
        const Field *f = k.field;
        const int i = f->dataIndex();
        const QVariant *px, *py;
        if (f->kind() == FieldKind::Data) {
            px = i < m_width ? &a->values[i] : &none;
            py = i < m_width ? &b->values[i] : &none;
        } else {
            // Calculated values are filled lazily, so both rows are computed before reading; a row
            // without a calc block, or one too short, compares as null.
            ensureCalc(const_cast<Rec *>(a));
            ensureCalc(const_cast<Rec *>(b));
            px = a->calc && i < a->calc->values.size() ? &a->calc->values.at(i) : &none;
            py = b->calc && i < b->calc->values.size() ? &b->calc->values.at(i) : &none;
        }
        const QVariant &x = *px;
        const QVariant &y = *py;
        // Example with keys A ascending and B descending: equal A values give c = 0 and the loop
        // moves on; on B, 3 against 5 gives -1, negated to 1, so b sorts before a.
        int c = compareForOrder(x, y, k.caseInsensitive);
        if (k.descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    // All keys are equal, so the answer is "not less", which lets stable_sort keep the pair in its
    // current order.
    return false;
}

void DataSet::sortView()
{
    // Nothing is sorted without keys, or when the provider already delivers rows in order.
    if (m_order.isEmpty() || providerOrdersRows())
        return;
    const std::vector<ResolvedKey> keys = resolvedOrder();
    std::stable_sort(m_view.begin(), m_view.end(), [&](const Rec *a, const Rec *b) { return lessThan(keys, a, b); });
}

// ------------------------------------------------------------------ filter and order

void DataSet::setFilter(const QString &text)
{
    // Returns early only when the text is unchanged and either already compiled or blank; an
    // unchanged text that failed to compile before is tried again.
    if (text == m_filterText && (m_filterExpr || text.trimmed().isEmpty()))
        return;
    std::shared_ptr<FilterExpression> expr;
    // The text is compiled only while active, because names resolve against the open fields; if
    // the constructor throws, the text and the expression stay as they were.
    if (!text.trimmed().isEmpty() && active())
        expr = std::make_shared<FilterExpression>(text, [this](const QString &n) { return findField(n); });
    m_filterText = text;
    m_filterExpr = expr;
    // The view changes only while filtering is on; otherwise the new text waits for setFiltered.
    if (active() && m_filtered) {
        checkBrowseMode();
        rebuildView(true);
        notifyDataChanged();
    }
}

void DataSet::buildFilter()
{
    // The expression is cleared first, so a failed compile never leaves the expression of an older
    // text in place.
    m_filterExpr.reset();
    if (m_filterText.trimmed().isEmpty())
        return;
    // A bad text is tolerated while filtering is off (the expression just stays empty) but is
    // rethrown while it is on.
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
        // Compiles a text that was stored while inactive or failed before; a throw here leaves
        // m_filtered unchanged.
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
    // Each name becomes an OrderKey holding only the field name, with its other settings left at
    // their defaults.
    QList<OrderKey> keys;
    for (const QString &n : splitNames(names)) {
        if (active())
            fieldByName(n);   // unknown names fail now
        OrderKey k;
        k.field = n;
        keys << k;
    }
    // The names are stored only after every one has been checked, so an unknown name keeps the
    // previous names and order.
    m_indexFieldNames = names;
    setOrderKeys(keys);
}

void DataSet::setOrderKeys(const QList<OrderKey> &keys)
{
    m_order = keys;
    if (!active())
        return;
    checkBrowseMode();
    // The current record is taken before the rebuild, so the cursor can follow that same record.
    Rec *cur = currentRec();
    if (keys.isEmpty()) {
        // Back to provider order.
        prepareLink();
        m_view.clear();
        for (Rec *r : m_recs)
            if (acceptRec(r))
                m_view.push_back(r);
        // The cursor takes the same record's new position, or -1 if that record no longer passes;
        // with no current record it goes to the first row, or -1 on an empty view.
        m_pos = cur ? int(m_view.indexOf(cur)) : (m_view.isEmpty() ? -1 : 0);
    } else {
        rebuildView(true);
    }
    notifyDataChanged();
}
