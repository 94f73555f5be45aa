#pragma once
// Column names that most tables share, spelled once for the code that looks fields up by name.
#include <QString>

namespace nombrescampo {

inline const QString kCodigo = QStringLiteral("CODIGO");

} // namespace nombrescampo
