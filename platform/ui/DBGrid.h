#pragma once
// Grid over a dataset: follows the dataset's current record, moves it when the user changes row,
// and posts a pending edit when the row is left (a refused post keeps the user on that row).
#include <QTableView>

class DataSet;
class DataSetModel;
class Field;

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }
    // Field of the current column; null without one.
    Field *selectedField() const;

    void setReadOnly(bool r);
    bool isReadOnly() const { return m_readOnly; }
    // Applies the fields' display widths (characters) to the columns, each at least as wide as its
    // title and a value of its kind (a code of up to kCaracteresCodigo characters read whole).
    void applyWidths();
    int minimumColumnWidth(int column) const;
    static constexpr int kCaracteresCodigo = 20;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followDataSet();

    DataSetModel *m_model;
    bool m_readOnly = false;
    int m_syncing = 0;
    int m_lastColumn = 0;
};
