#pragma once

// The base data module's error handlers, bound to its tables as DataSet::onPostError /
// onDeleteError / onEditError. They translate engine errors into Spanish messages (TraduceErrorBD)
// and raise them as DataSetError; the main data module may bind its own instead.
//
//   t.onPostError = TPostErrorHandlers::TGeneralPostError;
//   f.onPostError = [this](DataSet &d, const std::exception &e, DataAction &a) {
//       TPostErrorHandlers::TFacturaPostError(d, e, a, [this](DataSet &x) { RequestNUMEROFACTURA(x); });
//   };
//
// Errors that are not engine errors (the data layer's own, already in Spanish: a required field,
// a record changed by another user) are raised with their own text.

#include "platform/db/DataSet.h"

#include <exception>
#include <functional>

class TPostErrorHandlers
{
public:
    static void TGeneralPostError(DataSet &DataSet, const std::exception &E, DataAction &Action);
    static void TGeneralDeleteError(DataSet &DataSet, const std::exception &E, DataAction &Action);
    // Re-reads the dataset, raises the translation when there is one, else the error itself.
    static void TGeneralEditError(DataSet &DataSet, const std::exception &E, DataAction &Action);
    // The invoice number was taken meanwhile (FACTUNICA): asks whether to take a new number of the
    // series; Yes puts it in (RequestNUMEROFACTURA) and the post is retried, No raises "El número de
    // factura ya existe para esa serie". Any other error goes to TGeneralPostError.
    static void TFacturaPostError(DataSet &DataSet, const std::exception &E, DataAction &Action,
                                  const std::function<void(::DataSet &)> &RequestNUMEROFACTURA);
};
