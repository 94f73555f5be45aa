#pragma once

#include "platform/db/DataPacket.h"
#include "platform/db/DataSet.h"

#include <memory>
#include <vector>

// The in-memory ("client") dataset: rows held in memory, filled from field definitions
// (createDataSet), from a data-packet file or from another dataset's rows. Clone cursors share
// the same rows; a write through one is seen by the others at once (when they are not editing).
//
//   MemDataSet m;  m.addFieldDef("CODIGO", FieldType::Integer);  m.createDataSet();
//   m.loadFromFile(path);  m.addIndex("NOMBRE__IdxD", "NOMBRE", IndexDescending);  m.setIndexName("NOMBRE__IdxD");
class MemDataSet : public DataSet
{
    Q_OBJECT
public:
    enum IndexOption { IndexDescending = 1, IndexCaseInsensitive = 2 };
    struct IndexDef {
        QString name;
        QString fields;          // "A;B"
        int options = 0;         // IndexOption flags for every field
        QString descFields;      // fields sorted descending when not all are
        QString caseInsFields;
    };

    explicit MemDataSet(QObject *parent = nullptr);
    ~MemDataSet() override;

    // ---- definitions (dataset closed) ----
    void addFieldDef(const FieldDef &def);
    void addFieldDef(const QString &name, FieldType type, int size = 0, bool required = false);
    void clearFieldDefs();
    QList<FieldDef> pendingFieldDefs() const { return m_pendingDefs; }
    // Empty rows with the pending definitions (or the current ones), opened.
    void createDataSet();
    // Removes every row (all clones see it).
    void emptyDataSet();
    // Rows of any origin (a query result, a copy), opened; definitions as given.
    void loadRows(const QList<FieldDef> &defs, const QList<Row> &rows);
    // A copy of the visible rows of any dataset (a query's result), in its order; opened.
    void loadFromDataSet(DataSet &source);

    // ---- data packets ----
    void loadFromFile(const QString &path);       // replaces definitions and rows; opened
    void saveToFile(const QString &path);         // posts a pending edit first
    void loadFromXml(const QByteArray &xml);
    QByteArray saveToXml();
    DataPacket packet();

    // ---- indexes ----
    void addIndex(const QString &name, const QString &fields, int options = 0,
                  const QString &descFields = QString(), const QString &caseInsFields = QString());
    void deleteIndex(const QString &name);
    QList<IndexDef> indexDefs() const { return m_indexes; }
    bool hasIndex(const QString &name) const;
    void setIndexName(const QString &name);       // "" = back to the default order
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString &names) override;

    // ---- clone cursors ----
    // Shares source's rows. reset: no filter, order or link of the source; keepSettings: keep
    // this dataset's own; neither: take the source's.
    void cloneCursor(MemDataSet *source, bool reset = false, bool keepSettings = false);

    // ---- aggregates: SUM, COUNT, MIN, MAX, AVG of one field over the visible rows ----
    Field *addAggregateField(const QString &name, const QString &expression, const QString &label = QString());
    void setAggregatesActive(bool a);
    bool aggregatesActive() const { return m_aggregatesActive; }

protected:
    void providerOpen(QList<FieldDef> &defs, QList<Row> &rows) override;
    void providerInsert(Row &row) override;
    void providerUpdate(Row &row, const Row &original) override;
    void providerDelete(const Row &original) override;
    bool providerNeedsOriginal() const override;
    QVariant aggregateValue(const Field *f) const override;
    void editEnded() override;

private:
    struct Store;
    void attach(std::shared_ptr<Store> store);
    void loadPacket(const DataPacket &packet);
    void notifyOthers();
    void reloadFromStore();
    void followStore(quint64 firstId);
    int storedRowWritten() const;
    void applyDefaultOrder();

    std::shared_ptr<Store> m_store;
    // The record each stored row is in this cursor, in the store's order (ids only grow along
    // it), while m_idsVersion is the store's version: a post or a delete goes straight to its row.
    // A cursor that has not yet taken another cursor's change finds the row by its values.
    std::vector<quint64> m_ids;
    quint64 m_idsVersion = 0;
    QList<FieldDef> m_pendingDefs;
    QList<IndexDef> m_indexes;
    QString m_indexName;
    bool m_aggregatesActive = false;
    bool m_stale = false;   // another cursor wrote while this one was editing
};
