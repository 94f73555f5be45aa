#pragma once
// The one point where engine errors become what a user reads. A refusal raised by a trigger or a
// procedure (a user exception) shows its own words, in the workstation's language; any other engine
// error is translated by the error translator (TraduceErrorBD) or, when no rule knows it, said in
// plain words. The engine's frame ("exception 12", "At trigger ... line", English text) never
// reaches a user: it goes whole to the program log.
//
// The Basque (and Spanish) words of each refusal are rows of the error packet keyed
// RSE_BD_EXC_ + the exception's name (one row per wording, "_2", "_3"... for the others); a
// wording with parts the trigger fills in (an invoice number, a date) writes them as %s, and the
// parts are carried into the translation in their order.
#include <QString>
#include <exception>

class DbError;

namespace TextosMotor {

// The dictionary key of an exception's words, "RSE_BD_EXC_" + its name; its other wordings add "_2",
// "_3"... (rows of the rse packet).
QString ClaveExcepcion(const QString &nombre);
// The refusal's own words (a user exception's text without the engine's frame), translated; empty
// when the error is no user exception.
QString TextoExcepcion(const DbError &error);
// The own words of an exception raised without a text of its own, by its name.
QString TextoDeExcepcion(const QString &nombre);
// The same for an exception given by name and text (the text the trigger gave, in Spanish).
QString TraduceExcepcion(const QString &nombre, const QString &texto);
// What the user reads for an engine error: the translator's text when a rule applies, the refusal's
// own words for a user exception, otherwise a plain sentence; the whole error is logged. Empty for
// anything that is not an engine error.
QString TextoError(const std::exception &error);
// An engine error no rule knows, as a sentence in the workstation's language; logged whole.
QString TextoInesperado(const DbError &error);
// Why a database could not be opened, in the workstation's language (a file that is no database,
// one that cannot be read, a server that does not answer or refuses the login...); the engine's
// words go to the program log.
QString TextoConexion(const DbError &error);

// Makes the application's error handler show engine errors through this point (done once at start).
void Instalar();

} // namespace TextosMotor
