#pragma once

#include "platform/db/ConflictRetry.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

// The time a charge may take in all, waiting for other workstations included: the conflict
// retries' time bound. Within it a charge that meets another workstation on a row waits and tries
// again, never showing an error; only a conflict that outlasts it is told.
class TPlazoCobro
{
public:
    TPlazoCobro() : m_limite(ConflictRetry::OpcionesPorDefecto().maximoMs) { m_reloj.start(); }
    // The retry options of a step that starts now: tries bounded by what is left of the time
    // alone, a short growing pause after a conflict met without waiting (none after waiting for
    // the row's holder, which has just let it go).
    ConflictRetry::Opciones opciones() const
    {
        // A charge numbers, stamps and signs: nothing of it is repeated.
        ConflictRetry::Opciones o = ConflictRetry::UnaVez();
        o.intentos = std::numeric_limits<int>::max();
        o.pausaInicialMs = 2;
        o.pausaMaximaMs = 50;
        o.maximoMs = int(std::max<qint64>(1, m_limite - m_reloj.elapsed()));
        return o;
    }

private:
    QElapsedTimer m_reloj;
    qint64 m_limite;
};
