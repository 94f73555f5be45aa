/*
 * Keeps dataset rows in memory, in a Store that several MemDataSet cursors can share, and lets the
 * base DataSet read and write them through the provider hooks. Each cursor maps its record ids to
 * store positions, valid only while the store's version is the one it last saw. A write through
 * one cursor changes the store, takes a new version and reloads every other active cursor at once,
 * or when its edit ends. When a cursor's map is out of date, the store finds the row by its values
 * through a hash index it builds lazily. Index definitions become order keys, and aggregate fields
 * are computed by scanning the rows.
 */
#include "platform/db/MemDataSet.h"
#include "platform/text/Textos.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <vector>

namespace {

// QVariant::typeId() is a call into the library; the held type is read inline here, as it is
// asked for every value of a row on every post.
inline int tipo(const QVariant &v) { return v.data_ptr().typeId(); }

// A row's hash: whole numbers by their value whatever their integer type, texts, dates and times
// by their own hash, other values not at all. Floating-point values are left out: they are what
// an edit of a line or a count changes (quantities, amounts), so such an edit leaves the row's
// hash, and its entry in the index, as they were; the texts and codes beside them tell rows
// apart. Rows equal under QVariant's comparison share it, but for a whole number held as an
// integer in one and as a double in the other: the plain search finds those. The common types
// are read in place: a conversion through the meta-type system costs more than the hash itself.
size_t hashValor(const QVariant &v)
{
    // p points at the held value; each case below casts it only to the type the switch has just
    // read.
    const void *p = v.constData();
    switch (tipo(v)) {
    // An int is widened to qlonglong, so 5 held as Int and 5 held as LongLong hash alike.
    case QMetaType::Int: return qHash(qlonglong(*static_cast<const int *>(p)));
    case QMetaType::QString: return qHash(*static_cast<const QString *>(p));
    case QMetaType::LongLong: return qHash(*static_cast<const qlonglong *>(p));
    // Rarer integer types go through toLongLong and land on the same hash as an Int of equal
    // value.
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return qHash(v.toLongLong());
    // Dates hash by Julian day and date-times by milliseconds since the epoch.
    case QMetaType::QDate: return qHash(static_cast<const QDate *>(p)->toJulianDay());
    case QMetaType::QDateTime: return qHash(static_cast<const QDateTime *>(p)->toMSecsSinceEpoch());
    // Doubles, nulls, booleans and every other type add 0, so a row whose values are all of these
    // hashes to 0.
    default: return 0;
    }
}

// QVariant's own comparison of two rows, with the common types compared in place.
bool mismaFila(const Row &a, const Row &b)
{
    // Rows of different length are never equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant &x = a[i], &y = b[i];
        const int t = tipo(x);
        // Same held type: Double, Int and QString are compared in place. Mixed types and any other
        // type fall through to QVariant's operator== below.
        if (t == tipo(y)) {
            switch (t) {
            case QMetaType::Double:
                if (*static_cast<const double *>(x.constData()) != *static_cast<const double *>(y.constData()))
                    return false;
                continue;
            case QMetaType::Int:
                if (*static_cast<const int *>(x.constData()) != *static_cast<const int *>(y.constData()))
                    return false;
                continue;
            case QMetaType::QString:
                if (*static_cast<const QString *>(x.constData()) != *static_cast<const QString *>(y.constData()))
                    return false;
                continue;
            default:
                break;
            }
        }
        // Covers mixed types such as an int against a double, under QVariant's own rules.
        if (x != y)
            return false;
    }
    return true;
}

// Depends on order: for (1,2), h = hash(1)*31 + hash(2), which differs from (2,1); unsigned
// wrap-around is harmless here.
size_t hashFila(const Row &row)
{
    size_t h = 0;
    for (const QVariant &v : row)
        h = h * 31 + hashValor(v);
    return h;
}

} // namespace

// Shared by every cursor attached to it; a cursor holds it through a shared_ptr, so it lives as
// long as any of them does.
struct MemDataSet::Store {
    QList<DataPacket::FieldInfo> fields;
    QList<QPair<QString, QString>> params;
    QList<Row> rows;
    // QPointer turns into null when a cursor is destroyed, and notifyOthers skips it.
    QList<QPointer<MemDataSet>> users;
    // Moves on with every change of the rows; unique among stores, so a cursor attached to
    // another store never takes it for the one it followed.
    quint64 version = nuevaVersion();
    // One atomic counter for all stores, starting at 1, so no store ever has version 0: the 0 that
    // attach sets means "not following".
    static quint64 nuevaVersion()
    {
        static std::atomic<quint64> siguiente{1};
        return siguiente++;
    }

    // Where each row stands by its hash, for a write from a cursor that has not taken the latest
    // change of another (a cursor otherwise knows its records' rows): it finds the row among
    // thousands without comparing it with every row; each row's hash is kept beside it, so a
    // change hashes the old values once (to find them) and the new ones once. Appends and updates
    // keep it; whatever else moves rows drops it, to be built again by the next lookup.
    QMultiHash<size_t, int> posiciones;
    std::vector<size_t> hashes;   // of each row, while conPosiciones
    bool conPosiciones = false;
    static constexpr int kSinPosiciones = 32;   // fewer rows are compared one by one

    // The first row equal to `r`, as QList::indexOf.
    int indexOf(const Row &r)
    {
        // Below 32 rows a plain linear search is used, and no index is built.
        if (rows.size() < kSinPosiciones)
            return int(rows.indexOf(r));
        // Built on first need from every row; appends and replaces keep it up to date after that.
        if (!conPosiciones) {
            posiciones.clear();
            posiciones.reserve(rows.size());
            hashes.resize(size_t(rows.size()));
            for (int i = 0; i < rows.size(); ++i) {
                hashes[size_t(i)] = hashFila(rows[i]);
                posiciones.insert(hashes[size_t(i)], i);
            }
            conPosiciones = true;
        }
        const size_t h = hashFila(r);
        int primera = -1;
        // Walks every entry stored under h. Multi-hash order is not row order, so it keeps the
        // smallest matching position to give the same answer as QList::indexOf.
        for (auto it = posiciones.constFind(h); it != posiciones.cend() && it.key() == h; ++it)
            if ((primera < 0 || it.value() < primera) && mismaFila(rows[it.value()], r))
                primera = it.value();
        // Rows equal under QVariant but hashed differently, e.g. Int 5 (hash of 5) against Double
        // 5.0 (hash 0), are found by this linear search.
        return primera >= 0 ? primera : int(rows.indexOf(r));   // a value the hash reads apart
    }
    void append(const Row &r)
    {
        // Any change of the rows takes a fresh version, so a cursor whose map holds the old one
        // stops trusting it.
        version = nuevaVersion();
        rows << r;
        // The index is kept only if it is built; otherwise the next lookup builds it from all
        // rows.
        if (conPosiciones) {
            hashes.push_back(hashFila(r));
            posiciones.insert(hashes.back(), int(rows.size()) - 1);
        }
    }
    void replace(int i, const Row &r)
    {
        version = nuevaVersion();
        if (conPosiciones) {
            // A reference into hashes, so assigning h updates the stored hash. When the hash is
            // unchanged, e.g. an edit of a double amount only, the index is left alone.
            size_t &h = hashes[size_t(i)];
            if (const size_t nuevo = hashFila(r); nuevo != h) {
                // Removes only the (hash, i) pair, leaving other rows with the same hash.
                posiciones.remove(h, i);
                h = nuevo;
                posiciones.insert(h, i);
            }
        }
        rows[i] = r;
    }
    void removeAt(int i)
    {
        version = nuevaVersion();
        // Removing shifts every later row down one, so every stored position after it is wrong;
        // the index is dropped rather than renumbered.
        rows.removeAt(i);
        olvidaPosiciones();
    }
    void clear()
    {
        version = nuevaVersion();
        rows.clear();
        olvidaPosiciones();
    }
    void olvidaPosiciones()
    {
        conPosiciones = false;
        posiciones.clear();
        hashes.clear();
    }

    QList<FieldDef> defs() const
    {
        QList<FieldDef> out;
        for (const auto &f : fields)
            out << f.def;
        return out;
    }
};

namespace {

// Splits on ';', trims each name and skips blanks: "A; ;B" gives [A, B].
QStringList names(const QString &s)
{
    QStringList out;
    for (const QString &n : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

} // namespace

MemDataSet::MemDataSet(QObject *parent) : DataSet(parent) {}

// Unregisters from the store so notifyOthers no longer reaches this cursor.
MemDataSet::~MemDataSet()
{
    if (m_store)
        m_store->users.removeAll(QPointer<MemDataSet>(this));
}

// Resets the id map. A version of 0 never matches a store, so storedRowWritten returns -1 until
// followStore runs.
void MemDataSet::attach(std::shared_ptr<Store> store)
{
    m_ids.clear();
    m_idsVersion = 0;
    if (m_store)
        m_store->users.removeAll(QPointer<MemDataSet>(this));
    m_store = std::move(store);
    if (m_store)
        m_store->users << QPointer<MemDataSet>(this);
}

// Only other cursors that are open are touched. One in the middle of an edit is only marked stale,
// so its pending edit is not overwritten; editEnded reloads it.
void MemDataSet::notifyOthers()
{
    if (!m_store)
        return;
    for (const QPointer<MemDataSet> &u : std::as_const(m_store->users)) {
        if (!u || u == this || !u->active())
            continue;
        if (u->isEditing())
            u->m_stale = true;   // catches up when its edit ends
        else
            u->reloadFromStore();
    }
}

void MemDataSet::reloadFromStore()
{
    // The ids are numbered from nextRecordId() before reloadRows, one per store row in store
    // order, so each record can be traced back to its store position.
    if (active())
        followStore(nextRecordId());
    reloadRows(m_store->rows);
}

void MemDataSet::followStore(quint64 firstId)
{
    // Ids are consecutive and ascending: with firstId 100 and 3 rows they are 100, 101, 102, and
    // record 101 maps to row 1.
    m_ids.resize(size_t(m_store->rows.size()));
    for (size_t i = 0; i < m_ids.size(); ++i)
        m_ids[i] = firstId + i;
    m_idsVersion = m_store->version;
}

int MemDataSet::storedRowWritten() const
{
    const quint64 id = writtenRecordId();
    // Gives -1 when no record is being written, when the store has changed since the map was
    // built, or when the sizes disagree.
    if (id == 0 || m_idsVersion != m_store->version || m_ids.size() != size_t(m_store->rows.size()))
        return -1;
    // The binary search works because ids stay ascending: appends push a newer id at the end, and
    // erase keeps the order.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return it != m_ids.end() && *it == id ? int(it - m_ids.begin()) : -1;
}

bool MemDataSet::providerNeedsOriginal() const
{
    // When the record's row position is unknown, the base class must pass the original values so
    // indexOf can find the row.
    return storedRowWritten() < 0;
}

void MemDataSet::editEnded()
{
    // Runs only if notifyOthers marked this cursor stale during its edit.
    if (!m_stale || !m_store)
        return;
    m_stale = false;
    reloadFromStore();
}

void MemDataSet::addFieldDef(const FieldDef &def)
{
    // Pending definitions are used only by createDataSet or providerOpen; changing them while open
    // is refused.
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_ANADIR_CAMPOS_ABIERTO"));
    m_pendingDefs << def;
}

void MemDataSet::addFieldDef(const QString &name, FieldType type, int size, bool required)
{
    FieldDef d = makeFieldDef(name, type, size);
    d.required = required;
    addFieldDef(d);
}

void MemDataSet::clearFieldDefs()
{
    if (active())
        throw DataSetError(Textos::texto("RSE_BD_QUITAR_CAMPOS_ABIERTO"));
    m_pendingDefs.clear();
}

void MemDataSet::createDataSet()
{
    // With no pending definitions it reuses the current field definitions, so on an open dataset
    // it rebuilds the same structure with no rows.
    const QList<FieldDef> defs = m_pendingDefs.isEmpty() ? fieldDefs() : m_pendingDefs;
    if (defs.isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_SIN_CAMPOS"));
    // Closing first releases the old store. Clones attached to it keep it; the new store is not
    // shared with them.
    close();
    auto s = std::make_shared<Store>();
    for (const FieldDef &d : defs) {
        DataPacket::FieldInfo fi;
        fi.def = d;
        s->fields << fi;
    }
    attach(s);
    m_pendingDefs.clear();
    open();
}

void MemDataSet::emptyDataSet()
{
    checkBrowseMode();
    if (!m_store)
        return;
    // Clears the shared rows, so every cursor attached to the store is emptied, through
    // notifyOthers.
    m_store->clear();
    reloadFromStore();
    notifyOthers();
}

void MemDataSet::loadRows(const QList<FieldDef> &defs, const QList<Row> &rows)
{
    close();
    auto s = std::make_shared<Store>();
    for (const FieldDef &d : defs) {
        DataPacket::FieldInfo fi;
        fi.def = d;
        s->fields << fi;
    }
    s->rows = rows;
    attach(s);
    open();
}

void MemDataSet::loadFromDataSet(DataSet &source)
{
    if (!source.active())
        throw DataSetError(Textos::texto("RSE_BD_ORIGEN_CERRADO"));
    source.checkBrowseMode();
    // Reading the count first makes rowCount cover the whole result and not just the rows fetched
    // so far.
    source.recordCount();   // reads every row of a large result
    const QList<FieldDef> defs = source.fieldDefs();
    QList<Row> rows;
    const int n = source.rowCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        source.withRow(i, [&] { rows << source.currentValues(); });
    loadRows(defs, rows);
}

void MemDataSet::loadFromFile(const QString &path)
{
    loadPacket(DataPacket::loadFile(path));
}

void MemDataSet::loadFromXml(const QByteArray &xml)
{
    loadPacket(DataPacket::fromXml(xml));
}

void MemDataSet::loadPacket(const DataPacket &pk)
{
    close();
    auto s = std::make_shared<Store>();
    s->fields = pk.fields;
    s->params = pk.params;
    s->rows = pk.rows;
    attach(s);
    // Applied before open, so the first records already come in the default order.
    applyDefaultOrder();
    open();
}

void MemDataSet::applyDefaultOrder()
{
    // DEFAULT_ORDER names the 1-based fields the rows are shown in when no index is chosen.
    DataPacket pk;
    pk.params = m_store->params;
    // E.g. "2 1" orders by the second field, then the first, both ascending. Entries outside
    // 1..field count are skipped: with 3 fields, "0 9" gives no keys.
    const QStringList order = pk.param(QStringLiteral("DEFAULT_ORDER")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Does nothing when an index name or index field names have been chosen.
    if (order.isEmpty() || !m_indexName.isEmpty() || !indexFieldNames().isEmpty())
        return;
    QList<OrderKey> keys;
    for (const QString &o : order) {
        const int i = o.toInt() - 1;
        if (i >= 0 && i < m_store->fields.size()) {
            OrderKey k;
            k.field = m_store->fields[i].def.name;
            keys << k;
        }
    }
    setOrderKeys(keys);
}

DataPacket MemDataSet::packet()
{
    // The browse-mode check runs only when open. Without a store the packet is empty, and a closed
    // dataset with a store still gives its rows.
    if (active())
        checkBrowseMode();
    DataPacket pk;
    if (!m_store)
        return pk;
    pk.fields = m_store->fields;
    pk.params = m_store->params;
    pk.rows = m_store->rows;
    return pk;
}

void MemDataSet::saveToFile(const QString &path) { packet().saveFile(path); }

QByteArray MemDataSet::saveToXml() { return packet().toXml(); }

void MemDataSet::providerOpen(QList<FieldDef> &defs, QList<Row> &rows)
{
    // With no store yet, open builds one from definitions added by addFieldDef. Without them it
    // throws, naming the object or the generic dataset text.
    if (!m_store) {
        if (m_pendingDefs.isEmpty())
            throw DataSetError(Textos::texto("RSE_BD_SIN_DATOS", {objectName().isEmpty() ? Textos::texto("RSE_BD_CONJUNTO_DATOS") : objectName()}));
        auto s = std::make_shared<Store>();
        for (const FieldDef &d : m_pendingDefs) {
            DataPacket::FieldInfo fi;
            fi.def = d;
            s->fields << fi;
        }
        m_pendingDefs.clear();
        attach(s);
    }
    defs = m_store->defs();
    rows = m_store->rows;
    // Maps the rows just handed over to the records the base class makes of them.
    followStore(nextRecordId());
}

void MemDataSet::providerInsert(Row &row)
{
    // Missing trailing values are padded with nulls.
    row.resize(m_store->fields.size());
    DataPacket pk;
    pk.params = m_store->params;
    for (int i = 0; i < m_store->fields.size(); ++i) {
        // Only auto-increment fields left null get a value; a value the caller set is kept.
        if (!m_store->fields[i].autoInc || !row[i].isNull())
            continue;
        // Next value from AUTOINCVALUE, never below the largest held value.
        qint64 next = pk.param(QStringLiteral("AUTOINCVALUE")).toLongLong();
        for (const Row &r : std::as_const(m_store->rows))
            next = std::max(next, r.value(i).toLongLong() + 1);
        if (next <= 0)
            next = 1;
        row[i] = m_store->fields[i].def.type == FieldType::LargeInt ? QVariant(next) : QVariant(int(next));
        pk.setParam(QStringLiteral("AUTOINCVALUE"), QString::number(next + 1));
        m_store->params = pk.params;
    }
    // Read before append, which changes the version.
    const bool following = m_idsVersion == m_store->version;
    m_store->append(row);
    if (following) {
        m_ids.push_back(nextRecordId());   // the record the dataset makes of it next
        m_idsVersion = m_store->version;
    }
    notifyOthers();
}

// `original` is empty when the record's own row is known (providerNeedsOriginal).
void MemDataSet::providerUpdate(Row &row, const Row &original)
{
    if (const int i = storedRowWritten(); i >= 0) {
        m_store->replace(i, row);
        // replace moves no rows, so this cursor's map still fits and takes the new version. The
        // other cursors' maps no longer match.
        m_idsVersion = m_store->version;
    } else if (const int j = m_store->indexOf(original); j >= 0) {
        // Found by values; the map stays out of date, so later writes keep searching this way.
        m_store->replace(j, row);
    } else {
        // No row matches the original values, so the edited row is added as a new one.
        m_store->append(row);
    }
    notifyOthers();
}

void MemDataSet::providerDelete(const Row &original)
{
    if (const int i = storedRowWritten(); i >= 0) {
        m_store->removeAt(i);
        // Keeps m_ids aligned with the store rows after the removal.
        m_ids.erase(m_ids.begin() + i);
        m_idsVersion = m_store->version;
    } else if (const int j = m_store->indexOf(original); j >= 0) {
        // When no row matches, nothing is removed, but the other cursors are still told to reload.
        m_store->removeAt(j);
    }
    notifyOthers();
}

// ------------------------------------------------------------------ indexes

void MemDataSet::addIndex(const QString &name, const QString &fields, int options, const QString &descFields,
                          const QString &caseInsFields)
{
    // Names are compared case-insensitively, and a duplicate is refused.
    if (hasIndex(name))
        throw DataSetError(Textos::texto("RSE_BD_INDICE_EXISTE", {name}));
    if (names(fields).isEmpty())
        throw DataSetError(Textos::texto("RSE_BD_INDICE_SIN_CAMPOS", {name}));
    // Only the definition is kept; the rows are ordered by it once setIndexName chooses it.
    m_indexes << IndexDef{name, fields, options, descFields, caseInsFields};
}

void MemDataSet::deleteIndex(const QString &name)
{
    for (int i = 0; i < m_indexes.size(); ++i)
        if (m_indexes[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_indexes.removeAt(i);
            // Removing the index in use also clears its ordering and falls back to the default
            // order.
            if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
                setIndexName(QString());
            return;
        }
}

bool MemDataSet::hasIndex(const QString &name) const
{
    for (const IndexDef &d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void MemDataSet::setIndexName(const QString &name)
{
    if (name.isEmpty()) {
        m_indexName.clear();
        setOrderKeys({});
        if (m_store && active())
            applyDefaultOrder();
        return;
    }
    const IndexDef *def = nullptr;
    for (const IndexDef &d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            def = &d;
    if (!def)
        throw DataSetError(Textos::texto("RSE_BD_INDICE_NO_ENCONTRADO", {name}));
    const QStringList desc = names(def->descFields), ci = names(def->caseInsFields);
    QList<OrderKey> keys;
    for (const QString &f : names(def->fields)) {
        // While open, each name goes through fieldByName before any state changes; m_indexName and
        // the keys are set only after the loop.
        if (active())
            fieldByName(f);
        OrderKey k;
        k.field = f;
        // Option flags apply to every field, the lists to the fields they name: fields "A;B" with
        // descFields "B" give A ascending and B descending.
        k.descending = (def->options & IndexDescending) || desc.contains(f, Qt::CaseInsensitive);
        k.caseInsensitive = (def->options & IndexCaseInsensitive) || ci.contains(f, Qt::CaseInsensitive);
        keys << k;
    }
    m_indexName = def->name;
    // Clears the base class's field names so that only this index orders the rows.
    DataSet::setIndexFieldNames(QString());
    setOrderKeys(keys);
}

void MemDataSet::setIndexFieldNames(const QString &names)
{
    m_indexName.clear();
    DataSet::setIndexFieldNames(names);
    // Clearing the field names falls back to DEFAULT_ORDER.
    if (names.trimmed().isEmpty() && m_store && active())
        applyDefaultOrder();
}

// ------------------------------------------------------------------ clones

void MemDataSet::cloneCursor(MemDataSet *source, bool reset, bool keepSettings)
{
    if (!source || !source->active())
        throw DataSetError(Textos::texto("RSE_BD_CLONAR_CERRADO"));
    source->checkBrowseMode();
    close();
    // Shares the source's store, so writes through either cursor reach the other through
    // notifyOthers.
    attach(source->m_store);
    m_indexes = source->m_indexes;
    // Neither flag copies the filter, index and master/detail links; reset clears them;
    // keepSettings alone keeps this cursor's own settings.
    if (!reset && !keepSettings) {
        setFilterOptions(source->filterOptions());
        setFilter(source->filter());
        setFiltered(source->filtered());
        onFilterRecord = source->onFilterRecord;
        if (!source->indexName().isEmpty())
            setIndexName(source->indexName());
        else
            DataSet::setIndexFieldNames(source->indexFieldNames());
        setMasterSource(source->masterSource());
        setMasterFields(source->masterFields());
        setDetailFields(source->detailFields());
    } else if (reset) {
        setFiltered(false);
        setFilter(QString());
        m_indexName.clear();
        DataSet::setIndexFieldNames(QString());
        setMasterSource(nullptr);
    }
    open();
    // After open, the default order applies when reset, or when the copied source had no ordering
    // of its own.
    if (reset || (!keepSettings && source->indexName().isEmpty() && source->indexFieldNames().isEmpty()))
        applyDefaultOrder();
}

// ------------------------------------------------------------------ aggregates

Field *MemDataSet::addAggregateField(const QString &name, const QString &expression, const QString &label)
{
    // An existing field is returned as it is, and its expression is not replaced.
    if (Field *f = findField(name))
        return f;
    // Captures the function and its argument up to the first ')': " sum( Importe ) " gives SUM and
    // "Importe". Nested parentheses fail to match and throw.
    static const QRegularExpression re(QStringLiteral("^\\s*(SUM|COUNT|MIN|MAX|AVG)\\s*\\(\\s*([^)]*?)\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(expression);
    if (!m.hasMatch())
        throw DataSetError(Textos::texto("RSE_BD_AGREGADO_NO_VALIDO", {expression}));
    const QString fn = m.captured(1).toUpper();
    // COUNT gives an Integer field; every other function gives a Float field, MIN and MAX
    // included.
    const FieldType t = fn == QLatin1String("COUNT") ? FieldType::Integer : FieldType::Float;
    Field *f = addAggregate(name, t);
    f->setExpression(expression);
    f->setDisplayLabel(label);
    f->setAlignment(Qt::AlignRight);
    notifyDataChanged();
    return f;
}

void MemDataSet::setAggregatesActive(bool a)
{
    m_aggregatesActive = a;
    notifyDataChanged();
}

QVariant MemDataSet::aggregateValue(const Field *f) const
{
    if (!m_aggregatesActive || !active())
        return QVariant();
    static const QRegularExpression re(QStringLiteral("^\\s*(SUM|COUNT|MIN|MAX|AVG)\\s*\\(\\s*([^)]*?)\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(f->expression());
    if (!m.hasMatch())
        return QVariant();
    const QString fn = m.captured(1).toUpper();
    const QString arg = m.captured(2);
    // "*" counts every row as the value 1; with SUM or AVG it gives the row count or 1.
    Field *src = (arg == QLatin1String("*")) ? nullptr : findField(arg);
    if (!src && arg != QLatin1String("*"))
        return QVariant();
    qint64 count = 0;
    double sum = 0;
    QVariant best;
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        QVariant v;
        withRow(i, [&] { v = src ? src->value() : QVariant(1); });
        // Nulls are skipped: values 2, null, 4 give COUNT 2, SUM 6 and AVG 3.
        if (v.isNull())
            continue;
        ++count;
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
            sum += v.toDouble();
        } else if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
            const bool better = best.isNull()
                                || (fn == QLatin1String("MIN") ? QVariant::compare(v, best) == QPartialOrdering::Less
                                                               : QVariant::compare(v, best) == QPartialOrdering::Greater);
            if (better)
                best = v;
        }
    }
    if (fn == QLatin1String("COUNT"))
        return int(count);
    // With no non-null values, SUM, AVG, MIN and MAX give null while COUNT gives 0.
    if (count == 0)
        return QVariant();
    if (fn == QLatin1String("SUM"))
        return sum;
    if (fn == QLatin1String("AVG"))
        return sum / double(count);
    return best.toDouble();
}
