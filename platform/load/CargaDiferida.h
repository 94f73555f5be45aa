#pragma once

// Libraries linked to be opened at their first use (cmake/BibliotecaDiferida.cmake).

#include <string>
#include <vector>

namespace CargaDiferida {

struct Fallo
{
    std::string biblioteca;
    std::string motivo;
    bool operator==(const Fallo &) const = default;
};

// Opens now every such library the program links that is not open yet, so that one missing is
// known when the program can still say so, not at its first call, which ends the program. Returns
// the libraries that could not be opened.
std::vector<Fallo> abreTodas();

} // namespace CargaDiferida
