#pragma once

// Libraries linked to be opened at their first use (cmake/BibliotecaDiferida.cmake).

#include <string>
#include <vector>

namespace CargaDiferida {

// Opens now every such library the program links that is not open yet, so that one missing is
// known when the program can still say so, not at its first call, which ends the program. Returns
// one "library: reason" per library that could not be opened.
std::vector<std::string> abreTodas();

} // namespace CargaDiferida
