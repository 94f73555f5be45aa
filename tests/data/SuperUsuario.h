#pragma once
// The super-user for tests that try something else than the rights: a master password is set in
// the workstation settings the data module reads, and `dm` is logged in with it as "SYSDBA".
#include <QString>

class TDM;

namespace qvtest {

void EntraSuperUsuario(TDM &dm);
// `usuario` (a TUSUARIO row) logged in as the login does it: every name registered so far gets its
// row in the forms list (full access for each user, from the schema's triggers), then `dm` asks as
// that user. For tests that open windows by name as an ordinary user.
void EntraComo(TDM &dm, const QString &usuario = QStringLiteral("ADMIN"));

} // namespace qvtest
