#pragma once

// Registers the counter's windows with the application shell: the point-of-sale main window
// "TFRPralTPV" (opened by the main window's T.P.V. action) and the charge dialog behind the
// ticket's PedirCobroTicket() hook. Called once by the program before start-up.
void RegistrarMostrador();
