#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QHeaderView>

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // While the model resets (rows added or re-read under the grid), the view moves its own
    // current cell: that is no user leaving a row, and posts nothing.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (currentIndex().isValid())
            m_lastColumn = currentIndex().column();
        ++m_syncing;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_syncing > 0)
            --m_syncing;
        applyWidths();
        followDataSet();
    });
}

void DBGrid::setDataSet(DataSet *ds)
{
    if (DataSet *old = m_model->dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSet(ds);
    if (ds)
        connect(ds, &DataSet::currentChanged, this, &DBGrid::followDataSet);
    followDataSet();
}

DataSet *DBGrid::dataSet() const
{
    return m_model->dataSet();
}

Field *DBGrid::selectedField() const
{
    return m_model->fieldAt(currentIndex().isValid() ? currentIndex().column() : 0);
}

void DBGrid::setReadOnly(bool r)
{
    m_readOnly = r;
    m_model->setReadOnly(r);
}

void DBGrid::applyWidths()
{
    const int ch = fontMetrics().averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int w = m_model->displayWidth(c);
        if (w > 0)
            setColumnWidth(c, qMax(w, 3) * ch + 12);
    }
}

void DBGrid::followDataSet()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active())
        return;
    const int row = ds->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : qMin(m_lastColumn, m_model->columnCount() - 1);
    if (currentIndex().row() == row)
        return;
    ++m_syncing;
    setCurrentIndex(m_model->index(row, col));
    --m_syncing;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DataSet *ds = dataSet();
    if (m_syncing || !ds || !ds->active() || !current.isValid())
        return;
    if (current.row() == ds->currentRow())
        return;
    try {
        if (ds->isEditing())
            ds->post();
        ds->setRecNo(current.row() + 1);
    } catch (...) {
        DialogService::showException(std::current_exception());
        // Back to the record that could not be posted; its typed values are kept.
        ++m_syncing;
        const int row = ds->currentRow();
        if (row >= 0)
            setCurrentIndex(m_model->index(row, current.column()));
        --m_syncing;
    }
}
