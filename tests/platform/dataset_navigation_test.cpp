/*
 * Google Test cases that pin down how DataSet and MemDataSet behave when navigating, searching,
 * filtering, ordering and posting, using a five-customer table built by the helpers below. Each
 * test loads rows either through MemDataSet::loadRows or through a small DataSet subclass whose
 * providerOpen or providerFetchMore serves the rows, then drives the cursor and checks the codes
 * it visits. Several tests clone a dataset with cloneCursor and compare the clone's rows with an
 * expected list, to check that an edit or delete changed the stored row itself. The helper codes()
 * leaves the cursor at eof on the last record, and later steps in some tests depend on that.
 */
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Field definitions shared by most tests; CODIGO is the only key field, and the String widths 30
// and 20 are the sizes that text values are held to.
QList<FieldDef> customerDefs()
{
    FieldDef code = makeFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    // Marking CODIGO as key is what lets bookmarks and refresh find a row again by its key value
    // in BookmarksAndRefreshKeepThePosition; the later tests that clear the flag cover rows
    // without a key.
    code.inPrimaryKey = true;
    return {code, makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 30),
            makeFieldDef(QStringLiteral("CIUDAD"), FieldType::String, 20),
            makeFieldDef(QStringLiteral("SALDO"), FieldType::Float),
            makeFieldDef(QStringLiteral("ALTA"), FieldType::Date)};
}

QList<Row> customerRows()
{
    // The data is chosen to separate cases: three GARCIA spellings differing in case and accent,
    // "bilbao" in lower case beside "Bilbao", a negative and a zero SALDO, and a null ALTA on
    // record 3, which a null-first order puts first.
    return {
        Row{1, QStringLiteral("García López"), QStringLiteral("Bilbao"), 100.0, QDate(2024, 1, 10)},
        Row{2, QStringLiteral("GARCIA ROMERO"), QStringLiteral("Getxo"), -5.5, QDate(2023, 5, 1)},
        Row{3, QStringLiteral("Ibáñez"), QStringLiteral("Bilbao"), 0.0, QVariant()},
        Row{4, QStringLiteral("Zubiri"), QStringLiteral("Donostia"), 250.0, QDate(2025, 12, 31)},
        Row{5, QStringLiteral("garcía luna"), QStringLiteral("bilbao"), 75.0, QDate(2024, 6, 15)},
    };
}

// Collects CODIGO from first to eof in view order; it leaves the cursor on the last record with
// eof set, so a caller that reads a field right after gets that last record.
QList<int> codes(DataSet &ds)
{
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds["CODIGO"].asInteger();
    return out;
}

// Rows behind the dataset's back change between opens, as another workstation's edits would.
class ChangingDataSet : public DataSet
{
public:
    // Served again on every open or refresh, so changing it between calls acts like another
    // workstation's edits.
    QList<Row> rows;
    // Clearing this makes the next open deliver CODIGO without the key flag, so refresh must find
    // its row by values or by position.
    bool withKey = true;

protected:
    // Both lists are replaced as a whole on each call; rows is copied in, so later edits to rows
    // are seen only at the next open or refresh.
    void providerOpen(QList<FieldDef> &d, QList<Row> &r) override
    {
        d = customerDefs();
        d[0].inPrimaryKey = withKey;
        r = rows;
    }
};

} // namespace

// Covers the cursor limits: recNo is 1-based, moveBy returns how far it really moved, and an empty
// set reports both bof and eof.
TEST(DataSetNavigation, FirstNextEofBofAndRecNo)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(codes(ds), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ds.eof());
    // Running off the end sets eof without leaving the last record, so the fields still read
    // record 5.
    EXPECT_EQ(ds["CODIGO"].asInteger(), 5) << "eof stays on the last record";
    ds.last();
    // From record 5, moving back 2 lands on record 3; the return value reports the distance
    // actually moved.
    EXPECT_EQ(ds.moveBy(-2), -2);
    EXPECT_EQ(ds.recNo(), 3);
    // From record 3 only two steps remain, so a request for -10 moves -2 and stops at bof.
    EXPECT_EQ(ds.moveBy(-10), -2);
    EXPECT_TRUE(ds.bof());
    ds.setRecNo(4);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 4);

    // An empty set has recNo 0, null fields and no record to delete, which the test expects to
    // raise DataSetError.
    MemDataSet empty;
    empty.loadRows(customerDefs(), {});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof() && empty.bof());
    EXPECT_TRUE(empty["NOMBRE"].isNull());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_THROW(empty.deleteRecord(), DataSetError);
}

// Each case starts from record 2, so a failed locate can be told apart from one that lands on row
// 2.
TEST(DataSetNavigation, LocateOverSeveralFieldsWithOptions)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    struct Case {
        const char *fields;
        QVariant values;
        LocateOptions options;
        // Code of the record expected after locate; 0 stands for not found, when the cursor must
        // stay on record 2.
        int expected;   // 0: not found
    };
    const Case cases[] = {
        {"NOMBRE", QStringLiteral("Ibáñez"), 0, 3},
        {"NOMBRE", QStringLiteral("ibáñez"), 0, 0},
        {"NOMBRE", QStringLiteral("ibáñez"), CaseInsensitive, 3},
        {"NOMBRE", QStringLiteral("Ibá"), 0, 0},
        {"NOMBRE", QStringLiteral("Ibá"), PartialKey, 3},
        {"NOMBRE;CIUDAD", QVariantList{QStringLiteral("garcía"), QStringLiteral("BILBAO")}, CaseInsensitive | PartialKey, 1},
        {"NOMBRE;CIUDAD", QVariantList{QStringLiteral("garcía l"), QStringLiteral("bilbao")}, PartialKey, 5},
        {"CIUDAD;SALDO", QVariantList{QStringLiteral("Bilbao"), 0}, 0, 3},
        {"CODIGO", QStringLiteral("4"), 0, 4},
        {"CODIGO", QStringLiteral("x"), 0, 0},
        {"ALTA", QVariant(), 0, 3},
        {"ALTA", QStringLiteral("15/06/2024"), 0, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        SCOPED_TRACE(c.values.toString().toStdString());
        // Resetting to record 2 before each case keeps one case's result from deciding where the
        // next one starts.
        ds.setRecNo(2);
        const bool found = ds.locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expected != 0);
        // For a miss the expected code is 2, the row set by setRecNo above, so the cursor must not
        // move.
        EXPECT_EQ(ds["CODIGO"].asInteger(), c.expected ? c.expected : 2) << "a failed locate does not move";
    }
    // A field name not in the set raises DataSetError, which sets it apart from a value that
    // merely finds nothing.
    EXPECT_THROW(ds.locate(QStringLiteral("NOEXISTE"), 1), DataSetError);
}

// lookup searches like locate but returns field values and must leave the cursor and the
// afterScroll count untouched.
TEST(DataSetNavigation, LookupAnswersWithoutMoving)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    ds.setRecNo(2);
    int scrolls = 0;
    // Counting afterScroll calls proves that lookup does no visible scrolling, not just that it
    // returns to the row it started on.
    ds.afterScroll = [&](DataSet &) { ++scrolls; };
    EXPECT_EQ(ds.lookup(QStringLiteral("CODIGO"), 4, QStringLiteral("NOMBRE")).toString(), QStringLiteral("Zubiri"));
    // With several result fields the answer is a QVariantList in the order the names are given,
    // here CODIGO then NOMBRE of record 3.
    const QVariant two = ds.lookup(QStringLiteral("CIUDAD;SALDO"), QVariantList{QStringLiteral("Bilbao"), 0.0},
                                   QStringLiteral("CODIGO;NOMBRE"));
    EXPECT_EQ(two.toList(), (QVariantList{3, QStringLiteral("Ibáñez")}));
    // No match gives a null QVariant, not an exception.
    EXPECT_TRUE(ds.lookup(QStringLiteral("CODIGO"), 99, QStringLiteral("NOMBRE")).isNull());
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(scrolls, 0);
}

TEST(DataSetNavigation, FilterExpressions)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    struct Case {
        const char *filter;
        FilterOptions options;
        QList<int> expected;
    };
    // Expected codes are in natural order. Precedence example: "Getxo OR CODIGO = 1 AND SALDO < 0
    // OR CODIGO = 4 AND NOT CODIGO = 5" groups AND first, giving 2 from Getxo, nothing from the
    // second term (record 1 has SALDO 100) and 4 from the third, so {2, 4}. A pattern ending in *
    // on = matches by prefix unless FilterNoPartialCompare is set.
    const Case cases[] = {
        {"CIUDAD = 'Bilbao'", 0, {1, 3}},
        {"CIUDAD = 'Bilbao'", FilterCaseInsensitive, {1, 3, 5}},
        {" SALDO > 0 AND CIUDAD <> 'Getxo'", 0, {1, 4, 5}},
        {"SALDO < 0 or CODIGO >= 4", 0, {2, 4, 5}},
        {"NOT (CIUDAD = 'Bilbao')", 0, {2, 4, 5}},
        {"NOMBRE LIKE '%GARC%'", 0, {2}},
        {"NOMBRE LIKE '%GARC%'", FilterCaseInsensitive, {1, 2, 5}},
        {"UPPER(NOMBRE) LIKE '%RCÍA%'", 0, {1, 5}},
        {"NOMBRE NOT LIKE 'G%'", 0, {3, 4, 5}},
        {"NOMBRE = 'GAR*'", 0, {2}},
        {"NOMBRE = 'GAR*'", FilterNoPartialCompare, {}},
        {"ALTA IS NULL", 0, {3}},
        {"ALTA is not null and ALTA < '01/01/2025'", 0, {1, 2, 5}},
        {"CODIGO IN (1, 3, 9)", 0, {1, 3}},
        {" CODIGO > 1 AND NOMBRE = 'GAR*'", FilterCaseInsensitive, {2, 5}},
        {"CIUDAD = 'O''Donnell'", 0, {}},
        {"CIUDAD = 'Getxo' OR CODIGO = 1 AND SALDO < 0 OR CODIGO = 4 AND NOT CODIGO = 5", 0, {2, 4}},
        {"NOT NOT (SALDO > 0 AND SALDO < 200 AND CODIGO <> 5)", 0, {1}},
    };
    // Filtering is turned on once; each later setFilter replaces the expression while the view
    // stays filtered.
    ds.setFiltered(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        ds.setFilterOptions(c.options);
        // Options are set before the text, so the new expression is applied with this case's
        // options and not the previous case's.
        ds.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(codes(ds), c.expected);
        EXPECT_EQ(ds.recordCount(), c.expected.size());
    }
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
    // A truncated expression and an unknown field both raise DataSetError when the filter is set,
    // not later while the rows are read.
    EXPECT_THROW(ds.setFilter(QStringLiteral("CIUDAD = ")), DataSetError);
    // Calls the test expects to fail leave the earlier filter in force; setFiltered(false) above
    // is why it does not matter here.
    EXPECT_THROW(ds.setFilter(QStringLiteral("NADA = 1")), DataSetError);
}

// Checks that deep nesting is refused with a short error while long flat chains of AND or OR still
// evaluate.
TEST(DataSetNavigation, DeepFiltersAreRefusedAndLongChainsWork)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    ds.setFiltered(true);
    // Builds depth copies of open, then CODIGO = 1, then depth copies of close; for example depth
    // 2 with "(" and ")" gives "((CODIGO = 1))".
    auto nested = [](int depth, const char *open, const char *close) {
        return QString::fromLatin1(open).repeated(depth) + QStringLiteral("CODIGO = 1") + QString::fromLatin1(close).repeated(depth);
    };
    // Too deep to recurse into safely: a clear error, and the filter in force stays.
    ds.setFilter(QStringLiteral("CODIGO = 2"));
    // Three ways to nest deeply: parentheses, repeated NOT prefixes and nested UPPER calls, each
    // far beyond what works.
    for (const QString &deep : {nested(20000, "(", ")"), nested(40000, "NOT ", ""), nested(20000, "UPPER(", ")")}) {
        try {
            ds.setFilter(deep);
            ADD_FAILURE() << "no error";
        } catch (const DataSetError &e) {
            // The message must name the levels and stay under 400 characters, so it does not echo
            // the huge expression back.
            EXPECT_TRUE(e.message().contains(QStringLiteral("niveles"))) << qPrintable(e.message().left(300));
            EXPECT_LT(e.message().size(), 400);
        }
        EXPECT_EQ(codes(ds), QList<int>{2});
    }
    // Within the cap, nesting still works.
    ds.setFilter(nested(150, "(", ")"));
    // The depth-150 version of the same filter is accepted and keeps only record 1.
    EXPECT_EQ(codes(ds), QList<int>{1});
    // A long list of alternatives is no nesting at all.
    QStringList alternatives;
    // Even i give codes 100+i, which exist in no row; odd i all give CODIGO = 3.
    for (int i = 0; i < 40000; ++i)
        alternatives << QStringLiteral("CODIGO = %1").arg(i % 2 == 0 ? 100 + i : 3);
    // With the final OR CODIGO = 5 the chain keeps records 3 and 5.
    ds.setFilter(alternatives.join(QStringLiteral(" OR ")) + QStringLiteral(" OR CODIGO = 5"));
    EXPECT_EQ(codes(ds), (QList<int>{3, 5}));
    // Joined with AND, the chain requires both CODIGO = 100 and CODIGO = 3, so no row passes.
    ds.setFilter(alternatives.join(QStringLiteral(" AND ")));
    EXPECT_EQ(codes(ds), QList<int>{});
}

// Filtering through an onFilterRecord callback instead of an expression, with the record kept
// current when it passes.
TEST(DataSetNavigation, OnFilterRecordAndKeepingTheRowWhileFiltering)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    // The callback sees the dataset in Filter state and sets accept; rows with SALDO 100, 250 and
    // 75 pass, so three records.
    ds.onFilterRecord = [](DataSet &d, bool &accept) {
        EXPECT_EQ(d.state(), DataSetState::Filter);
        accept = d["SALDO"].asFloat() >= 75;
    };
    ds.locate(QStringLiteral("CODIGO"), 4);
    // Record 4 (SALDO 250) passes, so turning the filter on keeps it current instead of going back
    // to the first row.
    ds.setFiltered(true);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 4) << "the current row stays current when it passes";
    EXPECT_EQ(ds.recordCount(), 3);
    ds.setFiltered(false);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 4);
}

TEST(DataSetNavigation, OrderingByFieldNamesAndDescendingIndexes)
{
    MemDataSet ds;
    ds.loadRows(customerDefs(), customerRows());
    // Case-sensitive order example: Bilbao rows 1 (García López) and 3 (Ibáñez), then Donostia 4,
    // Getxo 2, and lower-case bilbao 5 last.
    ds.setIndexFieldNames(QStringLiteral("CIUDAD;NOMBRE"));
    EXPECT_EQ(codes(ds), (QList<int>{1, 3, 4, 2, 5}));
    // Descending on SALDO: 250, 100, 75, 0, -5.5, giving codes 4, 1, 5, 3, 2.
    ds.addIndex(QStringLiteral("SALDO__IdxD"), QStringLiteral("SALDO"), MemDataSet::IndexDescending);
    ds.setIndexName(QStringLiteral("SALDO__IdxD"));
    // Choosing a named index clears indexFieldNames; setting field names clears indexName, as
    // checked below.
    EXPECT_TRUE(ds.indexFieldNames().isEmpty());
    EXPECT_EQ(codes(ds), (QList<int>{4, 1, 5, 3, 2}));
    // Case-insensitive CIUDAD puts all three Bilbao rows together, and SALDO, named again as the
    // last argument, runs descending within them: 100, 75, 0 gives 1, 5, 3, then Donostia 4 and
    // Getxo 2.
    ds.addIndex(QStringLiteral("MIX"), QStringLiteral("CIUDAD;SALDO"), MemDataSet::IndexCaseInsensitive,
                QStringLiteral("SALDO"));
    ds.setIndexName(QStringLiteral("MIX"));
    EXPECT_EQ(codes(ds), (QList<int>{1, 5, 3, 4, 2}));
    ds.setIndexFieldNames(QStringLiteral("ALTA"));
    EXPECT_TRUE(ds.indexName().isEmpty());
    // Null ALTA sorts first (record 3), then 2023-05-01, 2024-01-10, 2024-06-15 and 2025-12-31.
    EXPECT_EQ(codes(ds), (QList<int>{3, 2, 1, 5, 4})) << "nulls first";
    // A record edited or inserted takes its place in the order.
    ds.locate(QStringLiteral("CODIGO"), 4);
    // Record 4 moves from the last date to 2000-01-01, just after the null, so after post it is
    // record 2.
    ds.edit();
    ds["ALTA"].setAsDateTime(QDateTime(QDate(2000, 1, 1), QTime()));
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    ds.insert();
    ds["CODIGO"].setAsInteger(6);
    // The date is given as text in day/month/year form; 01/01/2024 sorts before record 1's
    // 2024-01-10.
    ds["ALTA"].setAsString(QStringLiteral("01/01/2024"));
    ds.post();
    EXPECT_EQ(ds["CODIGO"].asInteger(), 6);
    // The inserted record stays current after post and sits in its date place, not at the end.
    EXPECT_EQ(codes(ds), (QList<int>{3, 4, 2, 6, 1, 5}));
    // Unknown index names and unknown field names both raise DataSetError.
    EXPECT_THROW(ds.setIndexName(QStringLiteral("NOEXISTE")), DataSetError);
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("NOEXISTE")), DataSetError);
}

// A posted edit keeps its place when its order keys sort as before (even among equal keys) and
// takes its new place when they changed; the view, the cursor, lookups and the stored row follow.
TEST(DataSetNavigation, PostedEditsKeepOrTakeTheirPlaceInTheOrder)
{
    // One edit per case: order and optional filter, the record by CODIGO, the field and value
    // written, whether to cancel, and the view before and after.
    struct Case {
        const char *what;
        // Three parts split on ':' build a MemDataSet index whose third part is passed to addIndex
        // as a number; anything else is used as index field names.
        const char *order;    // index field names, or "name:fields:options" for a MemDataSet index
        const char *filter;
        int code;             // the record edited
        const char *field;
        QVariant value;
        bool cancel;
        QList<int> before, after;
    };
    // Example: "key changed" moves record 1 from Bilbao to Getxo, and it lands after record 2,
    // already in Getxo, giving 3, 4, 2, 1, 5.
    const Case cases[] = {
        {"key unchanged, among equal keys", "CIUDAD", "", 1, "SALDO", 1.0, false, {1, 3, 4, 2, 5}, {1, 3, 4, 2, 5}},
        {"key unchanged, last of equal keys", "CIUDAD", "", 3, "NOMBRE", QStringLiteral("Aguirre"), false, {1, 3, 4, 2, 5}, {1, 3, 4, 2, 5}},
        {"key changed", "CIUDAD", "", 1, "CIUDAD", QStringLiteral("Getxo"), false, {1, 3, 4, 2, 5}, {3, 4, 2, 1, 5}},
        {"key changed to an equal one", "CIUDAD", "", 4, "CIUDAD", QStringLiteral("Bilbao"), false, {1, 3, 4, 2, 5}, {1, 3, 4, 2, 5}},
        {"several fields, second changed", "CIUDAD;NOMBRE", "", 3, "NOMBRE", QStringLiteral("Aguirre"), false, {1, 3, 4, 2, 5}, {3, 1, 4, 2, 5}},
        {"several fields, none changed", "CIUDAD;NOMBRE", "", 3, "SALDO", 9.0, false, {1, 3, 4, 2, 5}, {1, 3, 4, 2, 5}},
        {"case-insensitive key, only its case changed", "CI:CIUDAD:2", "", 1, "CIUDAD", QStringLiteral("BILBAO"), false, {1, 3, 5, 4, 2}, {1, 3, 5, 4, 2}},
        {"descending key changed", "D:SALDO:1", "", 3, "SALDO", 80.0, false, {4, 1, 5, 3, 2}, {4, 1, 3, 5, 2}},
        {"filtered view, key changed", "SALDO", "SALDO >= 0", 5, "SALDO", 300.0, false, {3, 5, 1, 4}, {3, 1, 4, 5}},
        {"filtered view, key unchanged", "SALDO", "SALDO >= 0", 5, "NOMBRE", QStringLiteral("x"), false, {3, 5, 1, 4}, {3, 5, 1, 4}},
        {"cancelled edit of the key", "SALDO", "", 4, "SALDO", -100.0, true, {2, 3, 5, 1, 4}, {2, 3, 5, 1, 4}},
        {"calculated key", "DOBLE", "", 3, "SALDO", 80.0, false, {2, 3, 5, 1, 4}, {2, 5, 3, 1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemDataSet ds;
        ds.addCalculatedField(QStringLiteral("DOBLE"), FieldType::Float);
        ds.onCalcFields = [](DataSet &d) { d["DOBLE"].setAsFloat(d["SALDO"].asFloat() * 2); };
        ds.loadRows(customerDefs(), customerRows());
        // split gives one element for plain field names such as "CIUDAD;NOMBRE" and three for an
        // index spec such as "D:SALDO:1".
        const QStringList order = QString::fromLatin1(c.order).split(QLatin1Char(':'));
        if (order.size() == 3) {
            ds.addIndex(order[0], order[1], order[2].toInt());
            ds.setIndexName(order[0]);
        } else {
            ds.setIndexFieldNames(order[0]);
        }
        // An empty filter text leaves the dataset unfiltered; setFilter comes before setFiltered
        // so the expression is in place when filtering starts.
        if (*c.filter) {
            ds.setFilter(QString::fromLatin1(c.filter));
            ds.setFiltered(true);
        }
        ASSERT_EQ(codes(ds), c.before);
        ASSERT_TRUE(ds.locate(QStringLiteral("CODIGO"), c.code));
        const QVariant old = ds[QString::fromLatin1(c.field)].value();
        // The spy requires at least one dataChanged signal for every case, cancelled edits
        // included.
        QSignalSpy changed(&ds, &DataSet::dataChanged);
        ds.edit();
        ds[QString::fromLatin1(c.field)].setValue(c.value);
        c.cancel ? ds.cancel() : ds.post();
        EXPECT_GE(changed.count(), 1);
        // The field's convert turns the written value into what the field holds, so an integer
        // written to a Float field still compares equal; a cancel must restore the old value.
        const QVariant now = c.cancel ? old : ds[QString::fromLatin1(c.field)].convert(c.value);
        EXPECT_EQ(ds["CODIGO"].asInteger(), c.code);
        // The cursor must stay on the edited record, at its 1-based place in the expected order.
        EXPECT_EQ(ds.recNo(), c.after.indexOf(c.code) + 1);
        EXPECT_EQ(ds[QString::fromLatin1(c.field)].value(), now);
        EXPECT_EQ(codes(ds), c.after);
        // Every record is found where the view shows it; the stored row holds what was posted.
        for (int i = 0; i < c.after.size(); ++i) {
            // Locating each code in turn checks that the search follows the new order: the i-th
            // code must be found at recNo i + 1.
            ASSERT_TRUE(ds.locate(QStringLiteral("CODIGO"), c.after[i]));
            EXPECT_EQ(ds.recNo(), i + 1);
        }
        EXPECT_EQ(ds.lookup(QStringLiteral("CODIGO"), c.code, QString::fromLatin1(c.field)), now);
        MemDataSet stored;
        // The clone is used to read the stored rows rather than ds's view, so it checks the value
        // held in the store.
        stored.cloneCursor(&ds, true);
        EXPECT_EQ(stored.lookup(QStringLiteral("CODIGO"), c.code, QString::fromLatin1(c.field)), now);
        // The clone has all five rows even in the filtered cases, since the filter belongs to ds's
        // view.
        EXPECT_EQ(stored.recordCount(), 5);
    }
}

// Covers bookmarks, refresh and reopening against ChangingDataSet, with and without a key field.
TEST(DataSetNavigation, BookmarksAndRefreshKeepThePosition)
{
    ChangingDataSet ds;
    ds.rows = customerRows();
    ds.open();
    ds.locate(QStringLiteral("CODIGO"), 3);
    // The bookmark is taken on record 3; the cursor moves away before it is checked.
    const Bookmark b = ds.bookmark();
    ds.first();
    EXPECT_TRUE(ds.bookmarkValid(b));
    ds.gotoBookmark(b);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 3);

    // Another workstation inserts a row before ours and changes ours: refresh stays on it.
    ds.rows.prepend(Row{0, QStringLiteral("Aranburu"), QStringLiteral("Irun"), 1.0, QVariant()});
    // After the prepend, index 3 of rows is code 3, and column 3 is SALDO.
    ds.rows[3][3] = 33.0;
    ds.refresh();
    EXPECT_EQ(ds["CODIGO"].asInteger(), 3);
    EXPECT_DOUBLE_EQ(ds["SALDO"].asFloat(), 33.0);
    // The new row 0 comes first, so code 3 is now the fourth record.
    EXPECT_EQ(ds.recNo(), 4);

    // A bookmark survives a close and open through the key values...
    ds.close();
    ds.open();
    EXPECT_TRUE(ds.bookmarkValid(b));
    ds.gotoBookmark(b);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 3);
    // ...and fails once the row is gone, leaving the cursor where it was.
    ds.rows.removeAt(3);
    ds.close();
    ds.open();
    // Row index 3 was code 3, so after reopening the bookmarked key is gone.
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_THROW(ds.gotoBookmark(b), DataSetError);
    // The failed gotoBookmark leaves the cursor on record 1, where the reopen put it.
    EXPECT_EQ(ds.recNo(), 1);

    // Without a key, refresh keeps the position by the row's values, else by its number.
    ds.withKey = false;
    ds.close();
    ds.open();
    // Rows are now 0, 1, 2, 4, 5, so record 3 is code 2.
    ds.setRecNo(3);
    const int code = ds["CODIGO"].asInteger();
    // Dropping code 0 moves code 2 to position 2; refresh must still find it by its values.
    ds.rows.removeAt(0);
    ds.refresh();
    EXPECT_EQ(ds["CODIGO"].asInteger(), code);
    // This removes code 2 itself, leaving rows 1, 4, 5; with no matching row, refresh keeps
    // position 2, now code 4.
    ds.rows.removeAt(ds.recNo() - 1);
    ds.refresh();
    EXPECT_EQ(ds.recNo(), 2);
}

// A detail MemDataSet follows the current master record through CODIGO = C_CLIENTE.
TEST(DataSetNavigation, MasterDetailFollowsTheMasterAndFillsTheLinkOnInsert)
{
    MemDataSet master;
    master.loadRows(customerDefs(), customerRows());
    MemDataSet lines;
    lines.loadRows({makeFieldDef(QStringLiteral("C_CLIENTE"), FieldType::Integer),
                    makeFieldDef(QStringLiteral("LINEA"), FieldType::Integer),
                    makeFieldDef(QStringLiteral("IMPORTE"), FieldType::Float)},
                   {Row{1, 1, 10.0}, Row{2, 1, 20.0}, Row{1, 2, 11.0}, Row{4, 1, 40.0}});
    // The master source and the master and detail field names are set before the first read, so
    // lines shows only detail rows of master record 1.
    lines.setMasterSource(&master);
    lines.setMasterFields(QStringLiteral("CODIGO"));
    lines.setDetailFields(QStringLiteral("C_CLIENTE"));
    auto lineNumbers = [&] {
        QList<int> out;
        for (lines.first(); !lines.eof(); lines.next())
            out << lines["C_CLIENTE"].asInteger() * 10 + lines["LINEA"].asInteger();
        return out;
    };
    EXPECT_EQ(lineNumbers(), (QList<int>{11, 12}));
    // Master record 2 has one line, 21; record 3 below has none.
    master.next();
    EXPECT_EQ(lineNumbers(), (QList<int>{21}));
    master.next();
    EXPECT_TRUE(lines.isEmpty());
    // Insert fills C_CLIENTE from the current master (3) before any field is written.
    lines.insert();
    EXPECT_EQ(lines["C_CLIENTE"].asInteger(), 3);
    lines["LINEA"].setAsInteger(1);
    lines.post();
    EXPECT_EQ(lineNumbers(), (QList<int>{31}));
    // Moving the master while a detail is modified posts the detail first.
    lines.edit();
    lines["IMPORTE"].setAsFloat(5);
    // The detail is still in edit mode when the master moves; coming back to customer 3 shows
    // IMPORTE 5, so the edit was posted, not dropped.
    master.next();
    EXPECT_EQ(lineNumbers(), (QList<int>{41}));
    master.prior();
    EXPECT_DOUBLE_EQ(lines["IMPORTE"].asFloat(), 5.0);
    // Controls disabled on the master hold the detail back until they are enabled again.
    master.disableControls();
    master.first();
    EXPECT_EQ(lines["C_CLIENTE"].asInteger(), 3);
    master.enableControls();
    EXPECT_EQ(lines["C_CLIENTE"].asInteger(), 1);
    // Closing the master leaves the detail with no rows.
    master.close();
    EXPECT_TRUE(lines.isEmpty());
}

TEST(DataSetNavigation, CalculatedAndLookupFields)
{
    MemDataSet cities;
    cities.loadRows({makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 20),
                     makeFieldDef(QStringLiteral("PROVINCIA"), FieldType::String, 20)},
                    {Row{QStringLiteral("Bilbao"), QStringLiteral("Bizkaia")},
                     Row{QStringLiteral("Donostia"), QStringLiteral("Gipuzkoa")}});
    MemDataSet ds;
    ds.addCalculatedField(QStringLiteral("DOBLE"), FieldType::Float);
    // PROV reads PROVINCIA from cities on the row whose NOMBRE equals this row's CIUDAD.
    ds.addLookupField(QStringLiteral("PROV"), FieldType::String, 20, QStringLiteral("CIUDAD"), &cities,
                      QStringLiteral("NOMBRE"), QStringLiteral("PROVINCIA"));
    int calcs = 0;
    ds.onCalcFields = [&](DataSet &d) {
        ++calcs;
        EXPECT_EQ(d.state(), DataSetState::CalcFields);
        d["DOBLE"].setAsFloat(d["SALDO"].asFloat() * 2);
    };
    ds.loadRows(customerDefs(), customerRows());
    // Calculated and lookup values are ready on the first record right after load: 100 × 2 = 200,
    // and Bilbao gives Bizkaia.
    EXPECT_DOUBLE_EQ(ds["DOBLE"].asFloat(), 200.0);
    EXPECT_EQ(ds["PROV"].asString(), QStringLiteral("Bizkaia"));
    ds.locate(QStringLiteral("CODIGO"), 4);
    EXPECT_EQ(ds["PROV"].asString(), QStringLiteral("Gipuzkoa"));
    ds.next();
    // Record 5 holds "bilbao" in lower case, and the lookup finds no match, so PROV is null.
    EXPECT_TRUE(ds["PROV"].isNull()) << "'bilbao' in lower case finds nothing";
    ds.edit();
    ds["SALDO"].setAsFloat(1.25);
    EXPECT_DOUBLE_EQ(ds["DOBLE"].asFloat(), 2.5) << "recalculated while editing";
    // Writing a calculated field directly raises DataSetError; only onCalcFields sets it.
    EXPECT_THROW(ds["DOBLE"].setAsFloat(1), DataSetError) << "the handler owns calculated values";
    // Writing a lookup field picks the key of the looked-up row (what a lookup combo does).
    ds["PROV"].setAsString(QStringLiteral("Gipuzkoa"));
    EXPECT_EQ(ds["CIUDAD"].asString(), QStringLiteral("Donostia"));
    ds.cancel();
    // Cancel restores SALDO 75, so DOBLE is again 150.
    EXPECT_DOUBLE_EQ(ds["DOBLE"].asFloat(), 150.0);
    // Calculated fields order and locate like the others.
    ds.setIndexFieldNames(QStringLiteral("DOBLE"));
    ds.first();
    // Ordering on DOBLE puts record 2 first, since -5.5 × 2 = -11 is the smallest.
    EXPECT_EQ(ds["CODIGO"].asInteger(), 2);
    EXPECT_TRUE(ds.locate(QStringLiteral("PROV"), QStringLiteral("Gipuzkoa")));
    EXPECT_GT(calcs, 0);
    // Values that depend on another dataset are computed again when the record is reached again.
    cities.first();
    // Changing the looked-up city row must reach ds the next time it arrives on record 1, without
    // reloading ds.
    cities.edit();
    cities["PROVINCIA"].setAsString(QStringLiteral("Bizkaia (BI)"));
    cities.post();
    ds.locate(QStringLiteral("CODIGO"), 1);
    EXPECT_EQ(ds["PROV"].asString(), QStringLiteral("Bizkaia (BI)"));
}

TEST(DataSetNavigation, TextIsCutToSizeAndFixedCharIsTrimmed)
{
    MemDataSet ds;
    ds.addFieldDef(makeFieldDef(QStringLiteral("COD"), FieldType::FixedChar, 5));
    ds.addFieldDef(makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 4));
    ds.addFieldDef(makeFieldDef(QStringLiteral("N"), FieldType::SmallInt));
    // The set is built from addFieldDef plus createDataSet instead of loadRows, so it starts with
    // no rows before append.
    ds.createDataSet();
    ds.append();
    ds["COD"].setAsString(QStringLiteral("AB   "));
    // Text longer than 4 characters is cut to the first 4, "Ñand"; FixedChar loses its trailing
    // blanks on read.
    ds["NOMBRE"].setAsString(QStringLiteral("Ñandú grande"));
    EXPECT_EQ(ds["COD"].asString(), QStringLiteral("AB"));
    EXPECT_EQ(ds["NOMBRE"].asString(), QStringLiteral("Ñand"));
    // 40000 is beyond the SmallInt range and "doce" is not a number; both writes raise
    // DataSetError.
    EXPECT_THROW(ds["N"].setAsInteger(40000), DataSetError);
    EXPECT_THROW(ds["N"].setAsString(QStringLiteral("doce")), DataSetError);
    // A null QString clears the number instead of raising an error.
    ds["N"].setAsString(QString());
    EXPECT_TRUE(ds["N"].isNull()) << "an empty text clears a number";
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);

    MemDataSet loaded;
    loaded.loadRows({makeFieldDef(QStringLiteral("COD"), FieldType::FixedChar, 5)}, {Row{QStringLiteral("X    ")}});
    // Blanks padded by the source in a FixedChar value are removed on load as well.
    EXPECT_EQ(loaded["COD"].asString(), QStringLiteral("X")) << "CHAR values arrive without trailing blanks";
}

namespace {

// A large result read in batches, as a server cursor gives it.
class BatchedDataSet : public DataSet
{
public:
    // Total rows the source can give; served counts how many were handed out, and fetches counts
    // fetch calls.
    int total = 1200;
    int served = 0;
    int fetches = 0;

protected:
    void providerOpen(QList<FieldDef> &d, QList<Row> &r) override
    {
        d = {makeFieldDef(QStringLiteral("N"), FieldType::Integer), makeFieldDef(QStringLiteral("PAR"), FieldType::Boolean)};
        // Reset on every open, so a reopen reads again from row 0.
        served = 0;
        // The first batch is fixed at 100 rows, which is why rowCount is 100 right after open.
        serve(r, 100);
    }
    // Serves up to max more rows and reports whether any remain; the return value feeds
    // canFetchMore.
    bool providerFetchMore(QList<Row> &r, int max) override
    {
        ++fetches;
        serve(r, max);
        return served < total;
    }
    // Row N = served, and PAR is true for even N.
    void serve(QList<Row> &r, int max)
    {
        for (int i = 0; i < max && served < total; ++i, ++served)
            r << Row{served, served % 2 == 0};
    }
};

} // namespace

TEST(DataSetNavigation, LargeResultsAreFetchedOnlyAsFarAsNeeded)
{
    BatchedDataSet ds;
    ds.open();
    EXPECT_EQ(ds.rowCount(), 100);
    EXPECT_TRUE(ds.canFetchMore());
    // Moving 150 from row N=0 lands on N=150, which forces more batches to be read than the first
    // 100.
    EXPECT_EQ(ds.moveBy(150), 150);
    EXPECT_EQ(ds["N"].asInteger(), 150);
    EXPECT_LT(ds.served, 1200);
    // locate fetches only as far as row 700, which the check below shows by served staying under
    // 1200.
    EXPECT_TRUE(ds.locate(QStringLiteral("N"), 700));
    EXPECT_LT(ds.served, 1200) << "locate stops reading once it finds the row";
    EXPECT_EQ(ds.lookup(QStringLiteral("N"), 650, QStringLiteral("PAR")).toBool(), true);
    // recordCount must know the total, so it reads all 1200 rows and canFetchMore becomes false.
    EXPECT_EQ(ds.recordCount(), 1200);
    EXPECT_FALSE(ds.canFetchMore());
    ds.last();
    EXPECT_EQ(ds["N"].asInteger(), 1199);

    ds.close();
    // The filter is set while closed, so it applies as the rows are read on open.
    ds.setFilter(QStringLiteral("PAR = TRUE AND N > 1000"));
    ds.setFiltered(true);
    ds.open();
    int n = 0;
    for (ds.first(); !ds.eof(); ds.next())
        ++n;
    // Even N from 1002 to 1198 pass: (1198 - 1002) / 2 + 1 = 99.
    EXPECT_EQ(n, 99);
    ds.setFiltered(false);
    ds.setIndexFieldNames(QStringLiteral("PAR;N"));
    ds.first();
    // Ordering by PAR then N puts false before true and needs every row; the first is N=1, the
    // lowest odd value.
    EXPECT_EQ(ds["N"].asInteger(), 1) << "ordering reads every row first";
}

// A post into a large in-memory set changes the stored row it was read from, however the view is
// ordered, with rows alike in every value, after deletes and appends (clones read the store).
// Rows that differ only in an amount share their place in the store's index; an edit reaches the
// one edited whether it changes an amount, a code or a text, and a value held as another numeric
// type than the column's is still found.
TEST(DataSetNavigation, PostsReachTheirStoredRowAmongRowsAlike)
{
    // Forty rows in four groups; rows of a group share CODIGO, NOMBRE, CIUDAD and a null ALTA and
    // differ only in SALDO, i * 1.0.
    QList<Row> esperado;
    for (int i = 0; i < 40; ++i)
        esperado << Row{i % 4, QStringLiteral("N%1").arg(i % 4), QStringLiteral("Bilbao"), i * 1.0, QVariant()};
    // Row 20 holds SALDO as an int 20, not a double, to test a value held in another numeric type.
    esperado[20][3] = 20;   // an amount held as a whole number
    MemDataSet ds;
    QList<FieldDef> defs = customerDefs();
    // Without a key field, a posted row can only be matched against the store by its values.
    defs[0].inPrimaryKey = false;
    ds.loadRows(defs, esperado);
    struct Case {
        // Cases run in order: the case for 1000 edits the row that the first case changed from 10
        // to 1000.
        double saldo;   // the row edited, by its amount
        const char *field;
        QVariant value;
    };
    const Case cases[] = {
        {10, "SALDO", 1000.0},
        {11, "CODIGO", 99},
        {12, "NOMBRE", QStringLiteral("otro")},
        {1000, "SALDO", 10.5},
        {20, "CIUDAD", QStringLiteral("Getxo")},
        {13, "ALTA", QDate(2024, 2, 29)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(ds.locate(QStringLiteral("SALDO"), c.saldo));
        // Finds the stored row by all its values; only SALDO tells rows apart here, and esperado
        // mirrors the store's order.
        const int en = int(esperado.indexOf(ds.currentValues()));
        ASSERT_GE(en, 0);
        ds.edit();
        ds[QString::fromLatin1(c.field)].setValue(c.value);
        ds.post();
        esperado[en] = ds.currentValues();
        MemDataSet guardado;
        // Reading through the clone checks that the post changed the stored row in place, not a
        // copy beside it.
        guardado.cloneCursor(&ds, true);
        QList<Row> filas;
        for (guardado.first(); !guardado.eof(); guardado.next())
            filas << guardado.currentValues();
        EXPECT_EQ(filas, esperado);
    }
}

TEST(DataSetNavigation, PostsIntoALargeSetReachTheirStoredRow)
{
    QList<Row> esperado;
    for (int i = 0; i < 300; ++i)
        esperado << Row{i % 250, QStringLiteral("N%1").arg(i % 250), QStringLiteral("Bilbao"), i % 250 * 1.5, QDate(2024, 1, 1 + i % 28)};
    MemDataSet ds;
    QList<FieldDef> defs = customerDefs();
    // Codes and names repeat from row 250 on, so locate by NOMBRE can match two rows.
    defs[0].inPrimaryKey = false;   // rows 250-299 repeat rows 0-49 in every value
    ds.loadRows(defs, esperado);
    // The descending view order differs from store order, so a post must find its row by value,
    // not by view position.
    ds.addIndex(QStringLiteral("SALDO__IdxD"), QStringLiteral("SALDO"), MemDataSet::IndexDescending);
    ds.setIndexName(QStringLiteral("SALDO__IdxD"));
    MemDataSet clon;

    // Edits the first row whose NOMBRE matches and records the posted values at the position of
    // its old values in esperado.
    const auto cambia = [&](const QString &busca, const QString &nombre) {
        ASSERT_TRUE(ds.locate(QStringLiteral("NOMBRE"), busca)) << busca.toStdString();
        const Row antes = ds.currentValues();
        ds.edit();
        ds["NOMBRE"].setAsString(nombre);
        ds.post();
        esperado[esperado.indexOf(antes)] = ds.currentValues();
    };
    // The two calls on "N10" reach different rows: after the first, only the second N10 row still
    // has that name.
    cambia(QStringLiteral("N10"), QStringLiteral("primero de dos iguales"));
    cambia(QStringLiteral("N10"), QStringLiteral("segundo de dos iguales"));
    cambia(QStringLiteral("N200"), QStringLiteral("único"));
    ASSERT_TRUE(ds.locate(QStringLiteral("NOMBRE"), QStringLiteral("N120")));
    // The deleted row is removed from esperado, and the appended row goes at its end, following
    // store order.
    esperado.removeAt(esperado.indexOf(ds.currentValues()));
    ds.deleteRecord();
    ds.append();
    ds["CODIGO"].setAsInteger(999);
    ds["NOMBRE"].setAsString(QStringLiteral("nuevo"));
    ds.post();
    esperado << ds.currentValues();
    cambia(QStringLiteral("nuevo"), QStringLiteral("nuevo cambiado"));
    cambia(QStringLiteral("N130"), QStringLiteral("tras borrar"));

    // Cloning ds and reading every row checks that the edits, the delete and the append all landed
    // in the store.
    clon.cloneCursor(&ds, true);
    QList<Row> guardado;
    for (clon.first(); !clon.eof(); clon.next())
        guardado << clon.currentValues();
    EXPECT_EQ(guardado, esperado);
}

// Rows loaded as a data packet holds them keep CHAR values padded with blanks in the store, while
// their records show them trimmed: an edit still changes that stored row (not a copy of it beside
// the old one) and a delete removes it. A cursor that was editing while another posted still
// writes its own row.
TEST(DataSetNavigation, WritesReachStoredRowsLoadedPadded)
{
    // COD is FixedChar 5, so records show it trimmed while the loaded rows keep their padding.
    const QList<FieldDef> defs{makeFieldDef(QStringLiteral("COD"), FieldType::FixedChar, 5),
                               makeFieldDef(QStringLiteral("N"), FieldType::Integer)};
    MemDataSet ds;
    // "EF" arrives without padding, unlike the other two, so padded and unpadded values are both
    // covered.
    ds.loadRows(defs, {Row{QStringLiteral("AB   "), 1}, Row{QStringLiteral("CD   "), 2}, Row{QStringLiteral("EF"), 3}});
    // Reads the stored rows through a fresh clone each call; COD comes back trimmed, as "AB".
    const auto guardadas = [&] {
        MemDataSet leido;
        leido.cloneCursor(&ds, true);
        QList<Row> filas;
        for (leido.first(); !leido.eof(); leido.next())
            filas << leido.currentValues();
        return filas;
    };

    ASSERT_TRUE(ds.locate(QStringLiteral("N"), 1));
    ds.edit();
    ds["N"].setAsInteger(10);
    ds.post();
    // Only N changed, and still three rows, so the padded "AB   " row was updated, not joined by a
    // new one.
    EXPECT_EQ(guardadas(), (QList<Row>{Row{QStringLiteral("AB"), 10}, Row{QStringLiteral("CD"), 2}, Row{QStringLiteral("EF"), 3}}));

    ASSERT_TRUE(ds.locate(QStringLiteral("N"), 2));
    ds.deleteRecord();
    EXPECT_EQ(guardadas(), (QList<Row>{Row{QStringLiteral("AB"), 10}, Row{QStringLiteral("EF"), 3}}));

    // otro is a second cursor over the same store, whose edit stays pending while ds edits and
    // posts another row.
    MemDataSet otro;
    otro.cloneCursor(&ds, true);
    ASSERT_TRUE(otro.locate(QStringLiteral("N"), 3));
    otro.edit();
    otro["N"].setAsInteger(30);
    ASSERT_TRUE(ds.locate(QStringLiteral("N"), 10));
    ds.edit();
    ds["N"].setAsInteger(11);
    ds.post();
    // otro posts after ds; both changes must appear, N 11 and N 30, with still only two rows.
    otro.post();
    EXPECT_EQ(guardadas(), (QList<Row>{Row{QStringLiteral("AB"), 11}, Row{QStringLiteral("EF"), 30}}));
    EXPECT_EQ(ds.recordCount(), 2);
}
