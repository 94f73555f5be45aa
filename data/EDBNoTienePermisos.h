#pragma once

#include "platform/db/DataSetError.h"

// No rights to read or change a table (raised by the database error translator).
class EDBNoTienePermisos : public DataSetError
{
public:
    EDBNoTienePermisos() : DataSetError(QStringLiteral("No tiene permisos para leer/modificar esta tabla")) {}
};
