#pragma once
// The data module a window works on: the one it is given, else the program's. Without either there
// is nothing to read, and the caller says so in the workstation's words.
#include "data/TDM.h"
#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"

inline TDM &DMEnUso(TDM *dm = nullptr)
{
    if (dm)
        return *dm;
    if (TDM *g = TDM::Global())
        return *g;
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_CONECTADO")));
}
