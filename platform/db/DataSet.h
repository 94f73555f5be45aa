#pragma once

// Record sets in the style the business code is written in.
//
//   ds.open();                                   // BeforeOpen, rows, AfterOpen, AfterScroll
//   for (ds.first(); !ds.eof(); ds.next()) ds.fieldByName("CODIGO")->asInteger();
//   ds.insert();  ds["NOMBRE"].setAsString("X");  ds.post();   // or edit() / cancel() / deleteRecord()
//   ds.beforePost = [](DataSet &d) { if (d["NOMBRE"].isNull()) throw DataSetError("..."); };
//   ds["PRECIO"].setDisplayFormat("#,#0.00##");  ds["PRECIO"].displayText();  // "1.234,50"
//   ds.locate("NOMBRE;CIUDAD", QVariantList{"gar", "bil"}, CaseInsensitive | PartialKey);
//   ds.addCalculatedField("TOTAL", FieldType::Float);   // while closed; filled in onCalcFields
//   lines.setMasterSource(&hdr); lines.setMasterFields("CODIGO"); lines.setDetailFields("C_ALBARAN");
//
// Events are std::function members called in the toolkit's order (insert: BeforeInsert,
// BeforeScroll, OnNewRecord, AfterInsert, AfterScroll; post: BeforePost, write, AfterPost).
// A throwing Before* handler stops the operation; throw SilentAbort to stop it without a message.
// A failed write leaves the dataset in edit/insert state with every typed value kept.
// Grids and bound editors listen to the Qt signals; disableControls() holds them back until
// the matching enableControls(), which then sends one dataChanged().
//
// Subclasses supply rows through the provider hooks at the end of the class.

#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDef.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

enum class DataSetState { Inactive, Browse, Edit, Insert, SetKey, CalcFields, Filter };
enum class DataAction { Fail, Abort, Retry };

enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;
enum FilterOption { FilterCaseInsensitive = 1, FilterNoPartialCompare = 2 };
using FilterOptions = int;

// Position of a record, valid while the dataset is open; after a reopen it finds the same record
// again by its primary-key values when the dataset knows them.
class Bookmark
{
public:
    bool isValid() const { return m_id != 0; }
    bool operator==(const Bookmark &o) const { return m_id == o.m_id && m_key == o.m_key; }

private:
    friend class DataSet;
    quint64 m_id = 0;
    QVariantList m_key;
};

class FilterExpression;
class Statement;

class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // ---- life cycle ----
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    bool isActive() const { return active(); }
    void setActive(bool a) { a ? open() : close(); }
    // CalcFields / Filter while OnCalcFields / OnFilterRecord run, else the record state.
    DataSetState state() const { return m_overrideState != DataSetState::Inactive ? m_overrideState : m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // Re-reads the rows and returns to the same record (by key values, else by position).
    virtual void refresh();
    // Re-reads only the current record from its source (other rows and the cursor stay), with the
    // refresh events and notifications. A source that cannot read one row falls back to refresh().
    // Throws DataSetError when the record no longer exists there: the cursor is not moved to
    // another record behind the caller's back.
    void refreshRecord();
    // The same for the named columns only: those another write can have changed (totals a
    // trigger keeps), so a wide row is not read again for two values.
    void refreshRecord(const QStringList &columns);

    // ---- fields ----
    QList<FieldDef> fieldDefs() const { return m_defs; }
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int i) const { return m_fields.at(size_t(i)).get(); }
    Field *findField(const QString &name) const;                 // null when absent
    Field *fieldByName(const QString &name) const;               // throws DataSetError when absent
    Field &operator[](const QString &name) const { return *fieldByName(name); }
    QStringList fieldNames() const;
    // Changes whenever the fields are made or named anew (open, reopen, a field added), and is
    // never the same for two datasets: a field found by name stays the same while this holds.
    quint64 fieldsGeneration() const { return m_fieldsGen; }
    QVariant fieldValue(const QString &name) const { return fieldByName(name)->value(); }
    void setFieldValue(const QString &name, const QVariant &v) { fieldByName(name)->setValue(v); }
    // Calculated and lookup fields are declared while the dataset is closed and kept across opens.
    Field *addCalculatedField(const QString &name, FieldType type, int size = 0);
    Field *addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                          DataSet *lookupDataSet, const QString &lookupKeyFields,
                          const QString &lookupResultField);

    // ---- navigation ----
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const;          // records visible (filter, master link), fetching all first
    int recNo() const;                // 1-based, 0 when there is no current record
    bool canFetchMore() const { return m_moreRows; }   // a large result not yet fully read
    void fetchMore();                 // next batch (grid models call it on demand)
    void setRecNo(int n);

    // ---- editing ----
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode();           // posts a modified edit, cancels an unmodified one
    bool modified() const { return m_modified; }
    void appendRecord(const QVariantList &values);    // by field position; nulls for missing ones
    // A new record's values before OnNewRecord runs, as insert() and append() start them: the
    // master's link values, then the fields' defaults.
    Row newRecordValues() const;
    // append() and post() of a record with these values (each as its field holds it: see
    // Field::convert), without an edit buffer: the provider writes the row and reads back what it
    // stored, and the stored row becomes the last record and the current one, in browse state, as
    // a post leaves it. Only AfterPost runs: the caller gives what OnNewRecord would set, and no
    // field handler runs. A failed write leaves the rows as they were. A pending edit is posted or
    // cancelled first, as append() does.
    void appendWritten(Row values);
    bool canModify() const { return !m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }

    // ---- search ----
    // keyFields "A;B"; keyValues one value or a QVariantList, one per field. Moves on success.
    virtual bool locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = 0);
    // Value of resultFields ("X" or "X;Y" -> QVariantList) in the first matching record, without
    // moving; null when none matches.
    virtual QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- bookmarks ----
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &b) const;
    void gotoBookmark(const Bookmark &b);   // throws DataSetError when the record is gone

    // ---- filter and order ----
    // Filter text: comparisons (= <> < > <= >=, LIKE with %/_, IS [NOT] NULL) of fields and
    // literals joined by AND/OR/NOT and parentheses; 'abc*' compares a prefix.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool f);
    bool filtered() const { return m_filtered; }
    void setFilterOptions(FilterOptions o);
    FilterOptions filterOptions() const { return m_filterOptions; }
    std::function<void(DataSet &, bool &accept)> onFilterRecord;
    // "A;B": ascending order of the held rows by those fields (fetches every row first, unless
    // the provider orders rows itself). Virtual so a server-side dataset can reopen instead.
    virtual void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexFieldNames; }

    // ---- master-detail ----
    // Detail rows are those whose detailFields equal the master's masterFields ("A;B"); an
    // inserted detail record takes the master's values. detailFields defaults to masterFields.
    void setMasterSource(DataSet *master);
    DataSet *masterSource() const { return m_master; }
    void setMasterFields(const QString &masterFields);
    QString masterFields() const { return m_masterFields; }
    void setDetailFields(const QString &detailFields);
    QString detailFields() const { return m_detailFields.isEmpty() ? m_masterFields : m_detailFields; }

    // ---- bound controls ----
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- access to any visible row for grid models (no events, cursor unchanged) ----
    int rowCount() const;             // visible rows, counting an inserted record not yet posted
    int currentRow() const;           // 0-based, -1 when none
    // Runs fn with row `row` as the active record, so Field::value()/displayText() read that row.
    void withRow(int row, const std::function<void()> &fn) const;

    // ---- events ----
    using Event = std::function<void(DataSet &)>;
    using ErrorEvent = std::function<void(DataSet &, const std::exception &, DataAction &)>;
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, onNewRecord, afterInsert;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event beforeRefresh, afterRefresh;
    Event onCalcFields;
    ErrorEvent onPostError, onDeleteError, onEditError;

    // Row of the active record (for copying); calc fields excluded.
    Row currentValues() const;

    // Used by Field.
    QVariant readField(const Field *f) const;
    void writeField(Field *f, const QVariant &v);
    QVariant oldFieldValue(const Field *f) const;
    // Asks the bound editor of a field to take the focus.
    void focusField(Field *f) { emit focusRequested(f); }

signals:
    void dataChanged();                 // rows, order or filter changed: reset views
    void recordChanged(Field *field);   // a value of the current record changed (null: whole record)
    void currentChanged();              // the cursor moved
    void stateChanged();                // open/close, browse/edit/insert
    void focusRequested(Field *field);
    void updateRecordRequested();       // before post: bound editors write their pending text

protected:
    // Provider hooks, implemented by Table/Query/StoredProc and MemDataSet.
    // Open: fill the field definitions and the first batch (or all) of rows.
    virtual void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) = 0;
    // More rows of a large result; returns false once exhausted. Default: false.
    virtual bool providerFetchMore(QList<Row> &rows, int max);
    // Writes. `row` may be updated in place with values read back (triggers, generators).
    virtual void providerInsert(Row &row);
    virtual void providerUpdate(Row &row, const Row &original);
    virtual void providerDelete(const Row &original);
    virtual void providerClose();
    // False when providerUpdate and providerDelete find the stored row of writtenRecordId() by
    // themselves: the record's former values are then not copied for them (`original` is empty).
    virtual bool providerNeedsOriginal() const { return true; }
    // Where fetched rows go: straight into the held storage, one row's slots at a time, so a
    // batch costs no allocation per row.
    class RowSink
    {
    public:
        int width() const { return m_ds.m_width; }
        // width() slots for the next row, null or left over from a row not kept: set every one.
        QVariant *next() { return m_ds.freeSlots(); }
        // Keeps the row written into the slots next() gave.
        void keep() { m_ds.commitSlots(); }

    private:
        friend class DataSet;
        explicit RowSink(DataSet &ds) : m_ds(ds) {}
        DataSet &m_ds;
    };
    // Next batch written into `sink`; returns false once exhausted. Default: providerFetchMore.
    virtual bool providerFetchInto(RowSink &sink, int max);
    // True when providerOpen only opens the source (its rows left empty) and every row, the first
    // batch included, comes through providerFetchInto.
    virtual bool providerStreamsRows() const { return false; }
    // providerFetchInto for a source that is an open cursor.
    static bool fetchInto(Statement &cursor, RowSink &sink, int max);
    // Re-reads one record: `current` holds its `width` values (the key is read there) and `row`
    // receives the stored ones, in the columns listed (indexes into the field definitions; empty:
    // every column, `row` then starting as a copy of the values). Default Unsupported.
    enum class RecordReread { Unsupported, Found, Gone };
    virtual RecordReread providerRefreshRecord(const QVariant *current, int width, Row &row, const QList<int> &columns);
    // Called when the master of a master-detail link moved; default filters held rows.
    // Table/Query override to reopen with the link values.
    virtual void masterChanged();
    // True when providerOpen/providerFetchMore already deliver rows in indexFieldNames() order
    // (ORDER BY on the server): the client sort and the fetch-all before it are skipped.
    virtual bool providerOrdersRows() const { return false; }
    // Called when an edit ends (post or cancel), before AfterPost/AfterCancel; default nothing.
    virtual void editEnded() {}
    // Value of an aggregate field over the visible rows; base: null.
    virtual QVariant aggregateValue(const Field *f) const;

    // For subclasses.
    QVariantList masterLinkValues() const;   // the master's current values of masterFields
    QStringList detailFieldList() const;
    // Rows held now (all, in provider order), for writers such as MemDataSet::saveToFile.
    QList<Row> heldRows() const;
    // Replaces the held rows (edits discarded) and rebuilds the view; keeps the cursor near its row.
    void reloadRows(const QList<Row> &rows);
    // Sort keys with descending flags (MemDataSet indexes); empty = provider order.
    struct OrderKey { QString field; bool descending = false; bool caseInsensitive = false; };
    void setOrderKeys(const QList<OrderKey> &keys);
    QList<OrderKey> orderKeys() const { return m_order; }
    // Record identities, for a provider that holds rows of its own (MemDataSet): the rows
    // providerOpen gives or reloadRows takes, and the row providerInsert writes, become records
    // numbered from nextRecordId() on, in that order; writtenRecordId() is the record that
    // providerUpdate or providerDelete writes (0 outside them).
    quint64 nextRecordId() const { return m_nextId; }
    quint64 writtenRecordId() const { return m_writtenId; }
    // Sends the notifications for a change made behind the dataset's back (unless disabled).
    void notifyDataChanged();
    void fetchAll();
    // An aggregate field (no row storage); allowed open or closed. Returns the existing one by name.
    Field *addAggregate(const QString &name, FieldType type);

private:
    // Calculated and lookup values of a record, made the first time they are read.
    struct Calc {
        Row values;
        quint64 gen = 0;   // they hold while this equals m_calcGen (0: to compute again)
    };
    struct Rec {
        QVariant *values = nullptr;   // m_width slots: in a block of the store, or the edit buffer's own
        quint64 id = 0;
        std::unique_ptr<Calc> calc;
        void invalidateCalc() { if (calc) calc->gen = 0; }
    };
    // The edit/insert buffer keeps its values apart from the store, and which of them were set.
    struct BufRec : Rec {
        Row own;
        QVarLengthArray<int, 8> written;
        void noteWritten(int i)
        {
            if (!written.contains(i))
                written.append(i);
        }
    };
    // Held records, allocated by blocks that grow with the result: a record and its values sit
    // next to the previous record's.
    struct RecBlock {
        std::unique_ptr<Rec[]> recs;
        std::unique_ptr<QVariant[]> values;
        int capacity = 0;
        int used = 0;
    };

    void doOpen(bool events);
    void doClose(bool events);
    void rereadRecord(const QList<int> &columns);
    void bindFields(const QList<FieldDef> &defs);
    Rec *newRec(Row values);
    QVariant *freeSlots();
    Rec *commitSlots();
    void clearRecs();
    // Fetches one batch into the store; returns whether more rows may follow.
    bool fetchBatch(int max);
    std::unique_ptr<BufRec> makeBuf(const Rec *from) const;
    Row rowOf(const Rec *r) const { return r ? Row(r->values, r->values + m_width) : Row(); }
    QVariant valueAt(const Rec *r, int i) const { return i >= 0 && i < m_width ? r->values[i] : QVariant(); }
    void setRow(Rec *r, const Row &values) const;
    void trimFixedChars(QVariant *values) const;
    void trimFixedChar(QVariant &value, int i) const;
    void rebuildView(bool keepCurrent = true);
    bool acceptRec(Rec *r);
    bool matchesMaster(const Rec *r) const;
    void sortView();
    struct ResolvedKey { const Field *field; bool descending; bool caseInsensitive; };
    std::vector<ResolvedKey> resolvedOrder() const;
    bool lessThan(const std::vector<ResolvedKey> &keys, const Rec *a, const Rec *b) const;
    // Whether `values` sort as r's values do under keys (so r keeps its place in the view).
    bool sameOrderKeys(const std::vector<ResolvedKey> &keys, const Rec *r, const Row &values) const;
    void prepareLink();
    void indexFields();
    Rec *currentRec() const;
    Rec *activeRec() const;
    void ensureCalc(Rec *r) const;
    void computeCalc(Rec *r) const;
    bool fetchMoreRows();
    void checkActive() const;
    void scrollTo(int pos);
    void beginInsertAppend(bool append);
    void runWrite(const std::function<void()> &op, const ErrorEvent &handler);
    void checkRequired(const QVariant *values);
    void fillNewValues(QVariant *values) const;
    void setState(DataSetState s);
    void fire(const Event &e) { if (e) e(*this); }
    void emitCurrent();
    void emitState();
    void emitRecord(Field *f);
    void onMasterMoved();
    void buildFilter();
    QList<int> fieldIndexes(const QString &names) const;
    bool recMatches(Rec *r, const QList<int> &fields, const QVariantList &values, LocateOptions opts) const;
    QVariantList keyOf(const Rec *r) const;
    int findRecPos(const Rec *r) const;
    int viewIndexOf(const Rec *r) const;
    // First visible record that matches, fetching further batches only as far as needed.
    int findPos(const std::function<bool(const Rec *)> &match);

    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_width = 0;                              // data fields per record
    std::vector<RecBlock> m_blocks;               // storage of the held records
    std::vector<Rec *> m_recs;                    // held rows, provider order
    QVector<Rec *> m_view;                        // visible rows in order
    int m_pos = -1;                               // index in m_view
    bool m_bof = true, m_eof = true;
    bool m_moreRows = false;
    quint64 m_nextId = 1;
    quint64 m_writtenId = 0;                      // see writtenRecordId()
    // Bumped whenever the cursor moves or the rows change, so calculated and lookup values are
    // computed again (they may depend on other datasets), as a record read anew would be.
    mutable quint64 m_calcGen = 1;

    DataSetState m_state = DataSetState::Inactive;
    std::unique_ptr<BufRec> m_buf;                // edit/insert buffer
    Rec *m_editing = nullptr;                     // record being edited (Edit)
    Rec *m_insertPlaceholder = nullptr;           // placeholder in m_view while inserting
    bool m_modified = false;
    bool m_readOnly = false;
    mutable Rec *m_override = nullptr;            // withRow / calc / filter
    mutable DataSetState m_overrideState = DataSetState::Inactive;
    const Field *m_validating = nullptr;
    QVariant m_validatingValue;

    QString m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions = 0;
    std::shared_ptr<FilterExpression> m_filterExpr;

    QString m_indexFieldNames;
    QList<OrderKey> m_order;

    QPointer<DataSet> m_master;
    QString m_masterFields, m_detailFields;
    // Both split once when set: the link values are asked at every line posted and every re-read.
    QStringList m_masterFieldList, m_detailFieldList;
    QMetaObject::Connection m_masterConn;
    QVariantList m_lastLink;
    struct LinkKey { int dataIndex; QVariant value; };
    QVector<LinkKey> m_link;
    bool m_linkActive = false, m_linkNone = false;
    QHash<QString, Field *> m_fieldIndex;   // upper-case name -> field
    bool m_hasFixedChar = false;
    bool m_linkApplied = false;

    int m_disableCount = 0;
    bool m_pendingNotify = false;
    Row m_rereadRow;   // storage of rereadRecord's row, kept between calls
    quint64 m_fieldsGen;
    // The link a new record takes, resolved once per generation of both sides' fields.
    struct NewLink {
        const Field *master;   // null: no master field at that place
        Field *detail;
    };
    mutable std::vector<NewLink> m_newLink;
    mutable quint64 m_newLinkGen = 0, m_newLinkMasterGen = 0;
    mutable const DataSet *m_newLinkMaster = nullptr;
    // The last column list refreshRecord was given and its fields' indexes.
    QStringList m_refreshNames;
    QList<int> m_refreshIndexes;
};
