#pragma once

// Registers the point-of-sale windows and services with the application shell: the current cash
// desk (created after the data modules), the cash-movement printout of the data module and the
// ticket-printer workbench. Called once by the program before start-up.
void RegistrarVentanasTPV();
