#pragma once
// The row a small record form edits: the one its browse is on (the browse's edited dataset),
// else the main data module's table.
#include "data/TDM.h"
#include "core/TIdioma.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"

inline TDM &DmRegistro()
{
    if (TDM *g = TDM::Global())
        return *g;
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
}

// A form opened by another list's action (a remittance from the receipts list) is not on that list's
// row: a browse's table of another name is never the form's.
inline DataSet *TablaRegistro(QWidget *owner, DataSet &defecto)
{
    if (auto *b = qobject_cast<TTFRBrowse *>(owner))
        if (DataSet *d = b->DatasetEdicion()) {
            auto *propia = qobject_cast<Table *>(&defecto);
            auto *deLista = qobject_cast<Table *>(d);
            if (propia && deLista && propia->tableName().compare(deLista->tableName(), Qt::CaseInsensitive) != 0)
                return &defecto;
            return d;
        }
    return &defecto;
}
