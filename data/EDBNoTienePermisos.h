#pragma once

#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"

// No rights to read or change a table (raised by the database error translator).
class EDBNoTienePermisos : public DataSetError
{
public:
    EDBNoTienePermisos() : DataSetError(TraduceMensaje(QStringLiteral("RSE_BD_SIN_PERMISOS_TABLA"))) {}
};
