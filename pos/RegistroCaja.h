#pragma once

// Registers the cash-desk windows by class name: the closing form that TCajaActual::CerrarCaja
// opens, the closing record of the closings list, the desk record and the cash movements.
void RegistrarCaja();
