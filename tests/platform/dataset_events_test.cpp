#include "platform/db/DataSet.h"
#include "platform/db/SilentAbort.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A provider over a plain list that records writes and can be told to refuse the next ones.
class ListDataSet : public DataSet
{
public:
    QList<FieldDef> defs;
    QList<Row> stored;
    int failWrites = 0;              // how many next writes throw
    QStringList writes;

    ListDataSet()
    {
        FieldDef code = makeFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        code.inPrimaryKey = true;
        defs << code << makeFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 10)
             << makeFieldDef(QStringLiteral("PRECIO"), FieldType::Float);
        stored << Row{1, QStringLiteral("UNO"), 1.5} << Row{2, QStringLiteral("DOS"), 2.5};
    }

protected:
    void providerOpen(QList<FieldDef> &d, QList<Row> &rows) override
    {
        d = defs;
        rows = stored;
    }
    void failIfAsked()
    {
        if (failWrites > 0) {
            --failWrites;
            throw std::runtime_error("violation of PRIMARY or UNIQUE KEY");
        }
    }
    void providerInsert(Row &row) override
    {
        failIfAsked();
        if (row[0].isNull())
            row[0] = 100;   // what a generator trigger would give
        stored << row;
        writes << QStringLiteral("insert");
    }
    void providerUpdate(Row &row, const Row &original) override
    {
        failIfAsked();
        stored[stored.indexOf(original)] = row;
        writes << QStringLiteral("update");
    }
    void providerDelete(const Row &original) override
    {
        failIfAsked();
        stored.removeOne(original);
        writes << QStringLiteral("delete");
    }
};

class Recorder
{
public:
    QStringList log;
    void hook(DataSet &ds)
    {
        auto add = [this](const char *name) { return [this, name](DataSet &) { log << QString::fromLatin1(name); }; };
        ds.beforeOpen = add("BeforeOpen");
        ds.afterOpen = add("AfterOpen");
        ds.beforeInsert = add("BeforeInsert");
        ds.onNewRecord = add("OnNewRecord");
        ds.afterInsert = add("AfterInsert");
        ds.beforeEdit = add("BeforeEdit");
        ds.afterEdit = add("AfterEdit");
        ds.beforePost = add("BeforePost");
        ds.afterPost = add("AfterPost");
        ds.beforeCancel = add("BeforeCancel");
        ds.afterCancel = add("AfterCancel");
        ds.beforeDelete = add("BeforeDelete");
        ds.afterDelete = add("AfterDelete");
        ds.beforeScroll = add("BeforeScroll");
        ds.afterScroll = add("AfterScroll");
        for (const QString &n : ds.fieldNames()) {
            Field &f = ds[n];
            f.onValidate = [this](Field &x) { log << QStringLiteral("Validate:%1=%2").arg(x.fieldName(), x.asString()); };
            f.onChange = [this](Field &x) { log << QStringLiteral("Change:%1").arg(x.fieldName()); };
        }
    }
};

} // namespace

TEST(DataSetEvents, OpenInsertPostEditCancelDeleteFollowTheToolkitOrder)
{
    ListDataSet ds;
    Recorder rec;
    ds.beforeOpen = [&](DataSet &) { rec.log << QStringLiteral("BeforeOpen"); };
    ds.open();
    rec.hook(ds);
    rec.log.clear();

    ds.insert();
    EXPECT_EQ(rec.log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    rec.log.clear();

    ds["NOMBRE"].setAsString(QStringLiteral("TRES"));
    EXPECT_EQ(rec.log, (QStringList{"Validate:NOMBRE=TRES", "Change:NOMBRE"}));
    rec.log.clear();

    ds.post();
    EXPECT_EQ(rec.log, (QStringList{"BeforePost", "AfterPost"}));
    EXPECT_EQ(ds["CODIGO"].asInteger(), 100) << "values set by the provider are read back";
    rec.log.clear();

    ds.edit();
    ds["PRECIO"].setAsFloat(3);
    ds.cancel();
    EXPECT_EQ(rec.log, (QStringList{"BeforeEdit", "AfterEdit", "Validate:PRECIO=3", "Change:PRECIO",
                                    "BeforeCancel", "AfterCancel"}));
    EXPECT_TRUE(ds["PRECIO"].isNull()) << "cancel restores the posted values";
    rec.log.clear();

    ds.deleteRecord();
    EXPECT_EQ(rec.log, (QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(ds.writes, (QStringList{"insert", "delete"}));
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST(DataSetEvents, ScrollingWhileEditingPostsTheModifiedRecordFirst)
{
    ListDataSet ds;
    ds.open();
    Recorder rec;
    rec.hook(ds);
    ds.edit();
    ds["NOMBRE"].setAsString(QStringLiteral("UNO BIS"));
    rec.log.clear();
    ds.next();
    EXPECT_EQ(rec.log, (QStringList{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    EXPECT_EQ(ds.stored[0][1].toString(), QStringLiteral("UNO BIS"));
}

TEST(DataSetEvents, AValidateHandlerThatThrowsRefusesTheValue)
{
    ListDataSet ds;
    ds.open();
    ds["PRECIO"].onValidate = [](Field &f) {
        if (f.asFloat() < 0)
            throw DataSetError(QStringLiteral("El precio no puede ser negativo"));
    };
    int changes = 0;
    ds["PRECIO"].onChange = [&](Field &) { ++changes; };
    ds.edit();
    EXPECT_THROW(ds["PRECIO"].setAsFloat(-1), DataSetError);
    EXPECT_DOUBLE_EQ(ds["PRECIO"].asFloat(), 1.5);
    EXPECT_EQ(changes, 0);
}

// A failing write must leave the record as the user typed it, in its state, ready to retry.
TEST(DataSetEvents, FailedPostKeepsStateAndTypedValues)
{
    struct Case { bool inserting; };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.inserting ? "insert" : "edit");
        ListDataSet ds;
        ds.open();
        if (c.inserting)
            ds.insert();
        else
            ds.edit();
        ds["NOMBRE"].setAsString(QStringLiteral("NUEVO"));
        ds["PRECIO"].setAsFloat(9.75);
        ds.failWrites = 1;
        bool afterPost = false;
        ds.afterPost = [&](DataSet &) { afterPost = true; };
        EXPECT_THROW(ds.post(), std::runtime_error);
        EXPECT_FALSE(afterPost);
        EXPECT_EQ(ds.state(), c.inserting ? DataSetState::Insert : DataSetState::Edit);
        EXPECT_EQ(ds["NOMBRE"].asString(), QStringLiteral("NUEVO"));
        EXPECT_DOUBLE_EQ(ds["PRECIO"].asFloat(), 9.75);
        EXPECT_TRUE(ds.modified());
        // The second attempt goes through with the same values.
        ds.post();
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_TRUE(afterPost);
        EXPECT_EQ(ds["NOMBRE"].asString(), QStringLiteral("NUEVO"));
        EXPECT_EQ(ds.recordCount(), c.inserting ? 3 : 2);
    }
}

TEST(DataSetEvents, PostErrorHandlerChoosesFailAbortOrRetry)
{
    struct Case { DataAction action; int failures; bool throwsRuntime; bool throwsSilent; bool posted; };
    const Case cases[] = {
        {DataAction::Fail, 1, true, false, false},
        {DataAction::Abort, 1, false, true, false},
        {DataAction::Retry, 2, false, false, true},
    };
    for (const Case &c : cases) {
        ListDataSet ds;
        ds.open();
        ds.edit();
        ds["NOMBRE"].setAsString(QStringLiteral("X"));
        ds.failWrites = c.failures;
        int calls = 0;
        QString seen;
        ds.onPostError = [&](DataSet &, const std::exception &e, DataAction &a) {
            ++calls;
            seen = QString::fromUtf8(e.what());
            a = c.action;
        };
        bool runtime = false, silent = false;
        try {
            ds.post();
        } catch (const SilentAbort &) {
            silent = true;
        } catch (const std::runtime_error &) {
            runtime = true;
        }
        EXPECT_EQ(runtime, c.throwsRuntime);
        EXPECT_EQ(silent, c.throwsSilent);
        EXPECT_EQ(calls, c.failures);
        EXPECT_TRUE(seen.contains(QStringLiteral("PRIMARY")));
        EXPECT_EQ(ds.state() == DataSetState::Browse, c.posted);
    }
}

TEST(DataSetEvents, FailedDeleteKeepsTheRecordAndReportsThroughOnDeleteError)
{
    ListDataSet ds;
    ds.open();
    ds.failWrites = 1;
    int calls = 0;
    ds.onDeleteError = [&](DataSet &, const std::exception &, DataAction &a) { ++calls; a = DataAction::Fail; };
    EXPECT_THROW(ds.deleteRecord(), std::runtime_error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 1);
}

TEST(DataSetEvents, BeforePostThatThrowsStopsThePostAndRequiredFieldsAreChecked)
{
    ListDataSet ds;
    ds.open();
    ds["NOMBRE"].setRequired(true);
    ds["NOMBRE"].setDisplayLabel(QStringLiteral("Nombre"));
    ds.insert();
    try {
        ds.post();
        FAIL() << "required field not checked";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El campo 'Nombre' debe tener un valor"));
    }
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds["NOMBRE"].setAsString(QStringLiteral("A"));
    ds.beforePost = [](DataSet &) { throw SilentAbort(); };
    EXPECT_THROW(ds.post(), SilentAbort);
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_TRUE(ds.writes.isEmpty());
}

TEST(DataSetEvents, OnNewRecordDefaultsAndReadOnlyFields)
{
    ListDataSet ds;
    ds.open();
    ds["PRECIO"].setDefaultExpression(QStringLiteral("0"));
    ds["NOMBRE"].setDefaultExpression(QStringLiteral("'A'"));
    ds.onNewRecord = [](DataSet &d) { d["PRECIO"].setAsFloat(d["PRECIO"].asFloat() + 1); };
    ds.append();
    EXPECT_DOUBLE_EQ(ds["PRECIO"].asFloat(), 1.0) << "defaults come before OnNewRecord";
    EXPECT_EQ(ds["NOMBRE"].asString(), QStringLiteral("A"));
    EXPECT_FALSE(ds.modified()) << "values set while a record is created do not count as the user's";
    ds["CODIGO"].setReadOnly(true);
    EXPECT_THROW(ds["CODIGO"].setAsInteger(5), DataSetError);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_THROW(ds["NOMBRE"].setAsString(QStringLiteral("x")), DataSetError) << "browse state refuses writes";
}

TEST(DataSetEvents, DisableControlsHoldsSignalsBackUntilEnabled)
{
    ListDataSet ds;
    ds.open();
    int changed = 0, moved = 0;
    QObject::connect(&ds, &DataSet::dataChanged, [&] { ++changed; });
    QObject::connect(&ds, &DataSet::currentChanged, [&] { ++moved; });
    ds.disableControls();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds["PRECIO"].setAsFloat(ds["PRECIO"].asFloat() * 2);
        ds.post();
    }
    ds.enableControls();
    EXPECT_EQ(changed, 0) << "nested disable still holds";
    ds.enableControls();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(moved, 1);
    ds.next();
    EXPECT_EQ(moved, 1) << "at the end nothing moves";
    ds.prior();
    EXPECT_EQ(moved, 2);
}

TEST(DataSetEvents, OpenScrollsToTheFirstRecordAndInsertKeepsItsPlace)
{
    ListDataSet ds;
    Recorder rec;
    rec.hook(ds);
    ds.open();
    EXPECT_EQ(rec.log, (QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    ds.next();
    ds.insert();
    EXPECT_EQ(ds.recNo(), 2) << "insert opens a record before the current one";
    EXPECT_EQ(ds.rowCount(), 3) << "views show the new record at once";
    EXPECT_EQ(ds.recordCount(), 2) << "but it is not counted before it is posted";
    ds["NOMBRE"].setAsString(QStringLiteral("MEDIO"));
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    QStringList names;
    for (ds.first(); !ds.eof(); ds.next())
        names << ds["NOMBRE"].asString();
    EXPECT_EQ(names, (QStringList{"UNO", "MEDIO", "DOS"}));
    // An insert that is not modified is dropped when the user moves on.
    ds.insert();
    ds.first();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.writes, (QStringList{"insert"}));
}

TEST(DataSetEvents, CalcFieldsHandlerCannotWriteDataFields)
{
    ListDataSet ds;
    ds.addCalculatedField(QStringLiteral("TOTAL"), FieldType::Float);
    ds.onCalcFields = [](DataSet &d) { d["PRECIO"].setAsFloat(1); };
    ds.open();
    EXPECT_THROW(ds["TOTAL"].value(), DataSetError);
}

TEST(DataSetEvents, DeletingInALoopVisitsEveryRecordOnce)
{
    ListDataSet ds;
    ds.stored << Row{3, QStringLiteral("TRES"), 3.5} << Row{4, QStringLiteral("CUATRO"), 4.5};
    ds.open();
    QList<int> seen;
    ds.first();
    while (!ds.eof()) {
        seen << ds["CODIGO"].asInteger();
        if (ds["CODIGO"].asInteger() % 2 == 0)
            ds.deleteRecord();
        else
            ds.next();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds["CODIGO"].asInteger(), 3) << "the cursor rests on the new last record";
}
