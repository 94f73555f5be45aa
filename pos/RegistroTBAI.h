#pragma once

// Registers the TicketBAI windows and fills the submission and viewer hooks of TTicketBAI.
void RegistrarTBAI();
