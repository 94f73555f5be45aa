/*
 * Runs the editing cycle of a DataSet. insert and append open a buffer row that sits in the view
 * as a placeholder, and edit opens a buffer over the current record. post writes the buffer
 * through the provider and moves it into the store and the view, re-sorting when the set keeps its
 * own order. cancel drops the buffer and deleteRecord writes a removal. Every provider write goes
 * through runWrite, and m_buf, m_editing, m_insertPlaceholder, m_modified and m_state are cleared
 * together whenever an edit ends.
 */
#include "platform/db/DataSet.h"
#include "platform/text/Textos.h"

#include "platform/db/DataSetSupport.h"
#include "platform/db/SilentAbort.h"

using namespace datasetdetail;

namespace {
// Names the record a provider write goes to while it runs.
struct WrittenRecord {
    // Refers to the caller's slot, m_writtenId, so the guard must not outlive the DataSet.
    quint64 &id;
    // Sets the slot for the guard's scope and zeroes it in the destructor, so it is cleared even
    // when the write throws.
    WrittenRecord(quint64 &slot, quint64 value) : id(slot) { id = value; }
    ~WrittenRecord() { id = 0; }
};
} // namespace

// ------------------------------------------------------------------ editing

void DataSet::runWrite(const std::function<void()> &op, const ErrorEvent &handler)
{
    // Repeats op until it returns. A handler answering Retry twice before a success means op runs
    // three times.
    for (;;) {
        try {
            op();
            return;
        } catch (const SilentAbort &) {
            // A user's cancel passes straight out without reaching the handler.
            throw;
        } catch (const std::exception &e) {
            // Starts at Fail, so with no handler, or one that leaves it alone, the original
            // exception is rethrown.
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

void DataSet::checkRequired(const QVariant *values)
{
    // Stops at the first writable, required data field whose slot is null. Fields whose dataIndex
    // falls outside 0..m_width-1 are skipped.
    for (const auto &f : m_fields) {
        if (f->kind() == FieldKind::Data && f->required() && !f->readOnly()
            && f->dataIndex() >= 0 && f->dataIndex() < m_width && values[f->dataIndex()].isNull()) {
            // The focus request is emitted before the throw, so an editor can show the offending
            // field.
            emit focusRequested(f.get());
            throw DataSetError(Textos::texto("RSE_BD_CAMPO_OBLIGATORIO", {f->displayLabel()}));
        }
    }
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (!isEditing())
        return;
    // Bound editors store their pending input first, so m_modified reflects it before choosing
    // between post and cancel.
    emit updateRecordRequested();
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::insert() { beginInsertAppend(false); }

void DataSet::append() { beginInsertAppend(true); }

// Shared by insert() and append(). Any open edit is posted or cancelled first.
void DataSet::beginInsertAppend(bool append)
{
    checkActive();
    checkBrowseMode();
    if (m_readOnly)
        throw DataSetError(Textos::texto("RSE_BD_SOLO_LECTURA"));
    fire(beforeInsert);
    fire(beforeScroll);
    // All rows are fetched so an appended placeholder lands after the true last row, not after the
    // last one held.
    if (append)
        fetchAll();
    m_buf = makeBuf(nullptr);
    m_editing = nullptr;
    // With 5 rows and m_pos 2, insert puts the buffer at index 2. Append, or an empty cursor
    // (m_pos -1), puts it at index 5.
    int at = append || m_pos < 0 ? int(m_view.size()) : m_pos;
    m_view.insert(at, m_buf.get());
    // post() later finds this pointer to replace the slot with the written record, and cancel()
    // finds it to remove the slot.
    m_insertPlaceholder = m_buf.get();
    m_pos = at;
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;
    m_modified = false;
    try {
        // The master's link values, then defaults, then the handler.
        fillNewValues(m_buf->values);
        emitState();
        notifyDataChanged();
        fire(onNewRecord);
    } catch (...) {
        m_view.removeOne(m_insertPlaceholder);
        m_insertPlaceholder = nullptr;
        m_buf.reset();
        m_state = DataSetState::Browse;
        // Restores browse state. If an append at index 3 of 3 rows fails, the view is back to 3
        // rows and the position becomes min(3, 2) = 2.
        m_pos = m_view.isEmpty() ? -1 : std::min(at, int(m_view.size()) - 1);
        m_eof = m_view.isEmpty();
        emitState();
        notifyDataChanged();
        throw;
    }
    // Values set by defaults or by the onNewRecord handler do not count as changes, so
    // checkBrowseMode cancels an untouched new record instead of posting it.
    m_modified = false;
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::fillNewValues(QVariant *values) const
{
    if (m_master && !m_masterFields.isEmpty()) {
        // An inactive master gives each detail link field its converted null.
        if (!m_master->active()) {
            const QStringList df = detailFieldList();
            for (int i = 0; i < df.size(); ++i)
                if (Field *f = findField(df[i]); f && f->kind() == FieldKind::Data)
                    values[f->dataIndex()] = f->convert(QVariant());
        } else {
            // Each line of a document takes its header's link: the fields are found by name once.
            if (m_newLinkGen != m_fieldsGen || m_newLinkMaster != m_master.data()
                || m_newLinkMasterGen != m_master->fieldsGeneration()) {
                // Zeroed before rebuilding, so a throw part-way leaves the cache marked stale.
                m_newLinkGen = 0;
                m_newLink.clear();
                const QStringList df = detailFieldList();
                for (int i = 0; i < df.size(); ++i)
                    if (Field *f = findField(df[i]); f && f->kind() == FieldKind::Data)
                        m_newLink.push_back({i < m_masterFieldList.size() ? m_master->fieldByName(m_masterFieldList[i]) : nullptr, f});
                m_newLinkMaster = m_master.data();
                m_newLinkMasterGen = m_master->fieldsGeneration();
                m_newLinkGen = m_fieldsGen;
            }
            for (const NewLink &l : m_newLink)
                values[l.detail->dataIndex()] = l.detail->convert(l.master ? l.master->value() : QVariant());
        }
    }
    // Defaults are literals, not evaluated expressions. Whitespace is trimmed, and an empty result
    // leaves the slot alone.
    for (const auto &f : m_fields) {
        if (f->kind() != FieldKind::Data || f->defaultExpression().isEmpty())
            continue;
        QString e = f->defaultExpression().trimmed();
        if (e.isEmpty())
            continue;
        if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\'')))
            e = e.mid(1, e.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        // For float types '.' becomes ',' before conversion, so 3.5 is passed as 3,5.
        values[f->dataIndex()] = f->convert(fieldtype::isFloat(f->dataType()) ? QVariant(e.replace(QLatin1Char('.'), QLatin1Char(','))) : QVariant(e));
    }
}

// Builds the values insert() would start with, without opening an edit or touching the view.
Row DataSet::newRecordValues() const
{
    checkActive();
    Row values(m_width);
    fillNewValues(values.data());
    return values;
}

// Writes a complete row directly, without an insert state or buffer. A short row is padded with
// nulls and a long one is truncated to m_width.
void DataSet::appendWritten(Row values)
{
    checkActive();
    checkBrowseMode();
    if (m_readOnly)
        throw DataSetError(Textos::texto("RSE_BD_SOLO_LECTURA"));
    if (values.size() != m_width)
        values.resize(m_width);
    // Every held row before the write, as append() fetches them: a cursor still open on the
    // source could otherwise meet the new row too.
    fetchAll();
    runWrite([&] {
        checkRequired(values.constData());
        providerInsert(values);
    }, onPostError);
    Rec *rec = newRec(std::move(values));
    m_view.push_back(rec);
    int at = int(m_view.size()) - 1;
    // When the set orders rows itself, the record is placed by binary search. upper_bound puts it
    // after any rows with equal keys.
    if (!m_order.isEmpty() && !providerOrdersRows()) {
        const std::vector<ResolvedKey> keys = resolvedOrder();
        m_view.removeLast();
        auto it = std::upper_bound(m_view.begin(), m_view.end(), rec,
                                   [&](const Rec *a, const Rec *b) { return lessThan(keys, a, b); });
        at = int(it - m_view.begin());
        m_view.insert(it, rec);
    }
    m_pos = at;
    m_bof = m_eof = false;
    emitState();
    notifyDataChanged();
    fire(afterPost);
}

// Does nothing while already editing. On an empty set it opens an insert instead.
void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    // beforeEdit fires only after the read-only check, and before the current record is looked up.
    if (m_readOnly)
        throw DataSetError(Textos::texto("RSE_BD_SOLO_LECTURA"));
    fire(beforeEdit);
    Rec *cur = currentRec();
    if (!cur)
        throw DataSetError(Textos::texto("RSE_BD_SIN_REGISTRO_ACTUAL"));
    m_editing = cur;
    m_buf = makeBuf(cur);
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
    // A beforePost handler may call cancel(), which leaves the edit state, so nothing is written.
    if (!isEditing())
        return;   // the handler cancelled
    const bool inserting = m_state == DataSetState::Insert;
    Row row;
    {
        // The guard's scope ends right after the write, so m_writtenId is zero again before the
        // view is updated.
        const WrittenRecord written(m_writtenId, !inserting && m_editing ? m_editing->id : 0);
        runWrite([&] {
            checkRequired(m_buf->values);
            // The provider receives a copy of the buffer's values and may replace it with its own
            // row.
            row = m_buf->own;
            if (inserting)
                providerInsert(row);
            else
                providerUpdate(row, providerNeedsOriginal() ? rowOf(m_editing) : Row());
        }, onPostError);
    }
    bool ordered = !m_order.isEmpty() && !providerOrdersRows();
    const std::vector<ResolvedKey> keys = ordered ? resolvedOrder() : std::vector<ResolvedKey>();
    Rec *rec;
    int at;   // view index of the posted record
    if (inserting) {
        rec = newRec(std::move(row));
        at = viewIndexOf(m_insertPlaceholder);
        // Held rows keep the place the record was inserted at; an appended one stays last.
        const bool appended = at == int(m_view.size()) - 1;
        // Moves the store's last record next to the view neighbour of the slot. In view [A, P, B]
        // with P at index 1, it goes right after A. When the slot is first, it goes before the
        // next row.
        if (!appended && at >= 0 && m_view.size() > 1) {
            Rec *neighbour = at > 0 ? m_view[at - 1] : m_view[1];
            const bool after = at > 0;
            Rec *tmp = m_recs.back();
            m_recs.pop_back();
            auto it = std::find(m_recs.begin(), m_recs.end(), neighbour);
            if (it == m_recs.end())
                m_recs.push_back(tmp);
            else
                m_recs.insert(after ? it + 1 : it, tmp);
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
        // An edit that leaves the order keys as they were leaves the record where it stands.
        if (ordered && sameOrderKeys(keys, rec, row))
            ordered = false;
        // Equal data pointers mean the row still shares the buffer's storage. Only the indices in
        // m_buf->written are copied and trimmed; otherwise the whole row is taken.
        if (row.constData() == m_buf->own.constData()) {
            // The provider kept the buffer's values: only the fields set differ from the record's.
            for (const int i : std::as_const(m_buf->written)) {
                rec->values[i] = row.at(i);
                trimFixedChar(rec->values[i], i);
            }
        } else {
            setRow(rec, row);
        }
        rec->invalidateCalc();
    }
    m_buf.reset();
    m_editing = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    // An ordered view takes the record to its place.
    if (ordered && at >= 0) {
        m_view.remove(at);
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

// Returns false on any calculated key or out-of-range index, so an order using one always re-sorts
// after an edit.
bool DataSet::sameOrderKeys(const std::vector<ResolvedKey> &keys, const Rec *r, const Row &values) const
{
    for (const ResolvedKey &k : keys) {
        // A calculated key may follow any field: only stored keys are compared.
        const int i = k.field->dataIndex();
        if (k.field->kind() != FieldKind::Data || i >= m_width || i >= values.size())
            return false;
        if (compareForOrder(r->values[i], values[i], k.caseInsensitive) != 0)
            return false;
    }
    return true;
}

void DataSet::cancel()
{
    checkActive();
    if (!isEditing())
        return;
    fire(beforeCancel);
    if (m_state == DataSetState::Insert) {
        // Removing placeholder P from [A, P, B] at index 1 leaves [A, B] with position 1, on B. An
        // edit keeps m_pos as it was.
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
    // An unsaved new record is just discarded, with no provider write.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    // A set in Edit state deletes the record being edited; its buffer is dropped further down.
    if (isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_CONJUNTO_VACIO"));
    if (m_readOnly)
        throw DataSetError(Textos::texto("RSE_BD_SOLO_LECTURA"));
    Rec *cur = currentRec();
    fire(beforeDelete);
    fire(beforeScroll);
    {
        const WrittenRecord written(m_writtenId, cur ? cur->id : 0);
        runWrite([&] { providerDelete(providerNeedsOriginal() ? rowOf(cur) : Row()); }, onDeleteError);
    }
    // The view index is looked up after the write, since error handlers may run in between.
    const int at = viewIndexOf(cur);
    if (at >= 0)
        m_view.remove(at);
    for (auto it = m_recs.begin(); it != m_recs.end(); ++it)
        if (*it == cur) {
            m_recs.erase(it);
            break;
        }
    // Its place in the store stays unused until the rows are let go; its values go now.
    std::fill(cur->values, cur->values + m_width, QVariant());
    cur->calc.reset();
    m_buf.reset();
    m_editing = nullptr;
    m_modified = false;
    m_state = DataSetState::Browse;
    // When the deleted row was the last one held and more rows remain, the next batch is fetched
    // so the cursor can move onto it.
    if (at >= m_view.size() && m_moreRows)
        fetchMoreRows();
    // Deleting C from [A, B, C] with no more rows gives position 1, on B, with eof set.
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

// Values are matched to fields by position. Non-data fields are skipped, and extra values are
// ignored.
void DataSet::appendRecord(const QVariantList &values)
{
    // A failure leaves the record in insert state with the values given, as post() does.
    append();
    for (int i = 0; i < values.size() && i < fieldCount(); ++i)
        if (field(i)->kind() == FieldKind::Data)
            field(i)->setValue(values[i]);
    post();
}
