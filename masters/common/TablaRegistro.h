#pragma once
// The row a small record form edits: the one its browse is on (the browse's edited dataset),
// else the main data module's table.
#include "data/TDM.h"
#include "core/TIdioma.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/DataSetError.h"

inline TDM &DmRegistro()
{
    if (TDM *g = TDM::Global())
        return *g;
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
}

inline DataSet *TablaRegistro(QWidget *owner, DataSet &defecto)
{
    if (auto *b = qobject_cast<TTFRBrowse *>(owner))
        if (DataSet *d = b->DatasetEdicion())
            return d;
    return &defecto;
}
