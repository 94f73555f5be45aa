/*
 * Moves the cursor over the view of visible rows, fetching more rows from the provider when
 * needed, and finds rows by field values or by bookmark. m_pos indexes m_view (-1 when empty), and
 * m_bof and m_eof mark the two ends. Each move checks that the set is active and in browse mode,
 * fires beforeScroll, changes position, emits the current change and fires afterScroll. withRow
 * lets field reads see another row by setting m_override for the duration of a callback, which
 * lookup uses to read its result fields. A bookmark holds a record id and its primary-key values,
 * so the record can be found by key when no row in the view carries that id.
 */
#include "platform/db/DataSet.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetSupport.h"

using namespace datasetdetail;

// ------------------------------------------------------------------ navigation

bool DataSet::isEmpty() const
{
    if (!active())
        return true;
    // One fetch is tried before reporting empty while the provider still has rows.
    if (m_view.isEmpty() && m_moreRows)
        const_cast<DataSet *>(this)->fetchMoreRows();
    return m_view.isEmpty();
}

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    // Counting needs every row, so the rest are fetched first; the insert placeholder row is not
    // counted.
    const_cast<DataSet *>(this)->fetchAll();
    return int(m_view.size()) - (m_insertPlaceholder ? 1 : 0);
}

// Unlike recordCount, this counts only the rows fetched so far, placeholder included.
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
    // Fetches until row n exists or the provider runs out; n is then clamped, so with 700 rows n =
    // 900 lands on row 699 and n = 0 on row 0.
    while (n > m_view.size() && m_moreRows)
        fetchMoreRows();
    // Returns before beforeScroll fires, so an empty view raises no scroll events.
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
    // beforeScroll fires even when the view stays empty; m_pos is then -1 and both flags are set.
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
    // Going to the end means fetching every remaining row.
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
    // At the end in the direction asked, nothing moves, no current change is emitted and 0 is
    // returned, yet both scroll events still fire.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        if (distance > 0) {
            m_bof = false;
            while (moved < distance) {
                // At the last fetched row one batch is fetched, and the loop ends if that fails;
                // for example, moveBy(3) from the last row with nothing left returns 0 and sets
                // m_eof.
                if (m_pos + 1 >= m_view.size() && !fetchMoreRows())
                    break;
                // A fetch that returned true without adding a row goes round the loop again
                // instead of moving.
                if (m_pos + 1 >= m_view.size())
                    continue;
                ++m_pos;
                ++moved;
            }
            if (moved < distance)
                m_eof = true;
        } else {
            m_eof = false;
            // Going back needs no fetch: moveBy(-5) from row 2 stops at row 0, returns -2 and sets
            // m_bof.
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

// No activity, mode or range checks are done here; pos must already be a valid view index.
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
    // The row under edit is read from the edit buffer, so the callback sees the unsaved values.
    if (isEditing() && (r == m_editing || r == m_insertPlaceholder))
        r = m_buf.get();
    // The previous override is restored on both return and exception, so nested calls unwind to
    // the right row.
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

// ------------------------------------------------------------------ search

QList<int> DataSet::fieldIndexes(const QString &names) const
{
    QList<int> out;
    // An unknown name fails inside fieldByName; a list that is empty or only separators raises the
    // no-fields error.
    for (const QString &n : splitNames(names))
        out << fieldByName(n)->index();
    if (out.isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_SIN_CAMPOS_BUSQUEDA"));
    return out;
}

bool DataSet::recMatches(Rec *r, const QList<int> &fields, const QVariantList &values, LocateOptions opts) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const Field *f = m_fields[size_t(fields[i])].get();
        QVariant v;
        if (f->kind() == FieldKind::Data) {
            v = valueAt(r, f->dataIndex());
        } else {
            ensureCalc(r);
            v = r->calc ? r->calc->values.value(f->dataIndex()) : QVariant();
        }
        const QVariant key = values.value(i);
        // A null matches only a null.
        if (key.isNull() || v.isNull()) {
            if (key.isNull() != v.isNull())
                return false;
            continue;
        }
        // Text is compared as strings, honouring CaseInsensitive and PartialKey; with PartialKey,
        // "Gar" matches "García".
        if (fieldtype::isText(f->dataType()) || v.metaType().id() == QMetaType::QString) {
            const QString a = v.toString(), b = key.toString();
            const Qt::CaseSensitivity cs = (opts & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((opts & PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        QVariant k;
        try {
            // Other keys are converted to the field's type; a key that cannot be converted matches
            // nothing.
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
    // With one field the value is taken as it is; with several, a list with one value per field is
    // expected.
    const QVariantList values = toValueList(keyValues, int(fields.size()));
    fire(beforeScroll);
    // beforeScroll has fired even when nothing is found, but afterScroll fires only on a hit.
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
    // With no options the match is exact and case-sensitive, and the cursor does not move.
    const int i = findPos([&](const Rec *r) { return recMatches(const_cast<Rec *>(r), fields, values, 0); });
    if (i < 0)
        return QVariant();
    QVariantList out;
    withRow(i, [&] {
        for (int k : results)
            out << m_fields[size_t(k)]->value();
    });
    // One result field gives its value; several give a list in the order they were named.
    return results.size() == 1 ? out.first() : QVariant(out);
}

// ------------------------------------------------------------------ bookmarks

QVariantList DataSet::keyOf(const Rec *r) const
{
    QVariantList out;
    // The values of the primary-key columns, in field-definition order.
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].inPrimaryKey)
            out << valueAt(r, i);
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
    // The insert placeholder has no stored record to come back to, so it gets an empty bookmark.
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
    // A row in the view carrying the id is enough; otherwise a search by key values through
    // findPos decides.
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
    // An invalid bookmark throws even if some row happened to match.
    if (pos < 0 || !b.isValid())
        throw DataSetError(Textos::texto("RSE_BD_REGISTRO_NO_ENCONTRADO"));
    scrollTo(pos);
}
