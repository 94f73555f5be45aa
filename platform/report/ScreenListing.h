#pragma once

#include "platform/report/ReportLayout.h"

#include <QList>
#include <QString>
#include <functional>

class DataSet;
class Field;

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

// The columns are laid across the landscape page in their order; those that would not fit at a
// readable width (their characters at the detail's type) are left out from the end, and
// `titleNote`, when given, receives how many were left out of how many to add to the title.
Layout screenListing(const QString &title, const QList<ListColumn> &columns,
                     const std::function<QString(int leftOut, int total)> &titleNote = {});
// The columns of a dataset's visible data fields, with their labels and display formats.
QList<ListColumn> columnsOf(const DataSet &ds);
// The same for the given fields, in their order (a grid's columns as shown).
QList<ListColumn> columnsOf(const QList<const Field *> &fields);

} // namespace report
