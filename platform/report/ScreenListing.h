#pragma once

#include "platform/report/ReportLayout.h"

#include <QList>
#include <QString>

class DataSet;

namespace report {

// A listing of a grid's visible columns: the shipped screen-listing layout with one column per
// field, widths in proportion to the grid's, over the host-bound dataset "QDatos".
struct ListColumn {
    QString field;
    QString caption;
    double weight = 10;       // relative width (the grid's pixels or the field's characters)
    bool alignRight = false;
    QString format;
};

Layout screenListing(const QString &title, const QList<ListColumn> &columns);
// The columns of a dataset's visible data fields, with their labels and display formats.
QList<ListColumn> columnsOf(const DataSet &ds);

} // namespace report
