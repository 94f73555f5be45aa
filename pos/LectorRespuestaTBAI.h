#pragma once

// The answer of the Gipuzkoa and Araba reception services to one posted record, read as the
// authority's schema defines it: the root TicketBaiResponse in the namespace urn:ticketbai:emision,
// its one child Salida and Salida's children unqualified (IdentificadorTBAI, FechaRecepcion, Estado,
// Descripcion, Azalpena, any number of ResultadosValidacion with Codigo, Descripcion, Azalpena,
// and CSV). Estado is required and is "00" or "01". The order of Salida's children is not checked
// (the services' own examples differ); anything else the schema does not have is.
//
// Only an answer of that shape is an answer: one with another root, another or no namespace,
// without Estado or with an unknown element raises ETicketBAI naming the fault, and the caller
// leaves the record pending. The body is read as a stream (no tree is built) and refused unread
// when it exceeds TEnvioTBAI::kMaxRespuesta; no DTD or entity is accepted.
//
//   TEnvioTBAI::Resultado r = LectorRespuestaTBAI::Lee(cuerpo);   // throws ETicketBAI

#include "pos/TEnvioTBAI.h"

#include <QByteArray>

namespace LectorRespuestaTBAI {

// The namespace of the answer to a record sent for registration.
inline constexpr const char *kEspacio = "urn:ticketbai:emision";

TEnvioTBAI::Resultado Lee(const QByteArray &cuerpo);

} // namespace LectorRespuestaTBAI
