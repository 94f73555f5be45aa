#include "data/ConceptoRecibo.h"

#include "core/TIdioma.h"
#include "platform/db/Field.h"

namespace {
const QString kInicio = QStringLiteral("Cobro Nº Factura:");
}

QString ConceptoRecibo::Traduce(const QString &concepto)
{
    const TIdioma &d = TIdioma::instancia();
    if (!d.VerificaIdioma() || !concepto.startsWith(kInicio))
        return concepto;
    return d.traduce(kInicio) + concepto.mid(kInicio.size());
}

void ConceptoRecibo::Mostrar(Field &campo)
{
    campo.onGetText = [](Field &f, QString &texto, bool mostrar) {
        if (mostrar)
            texto = Traduce(f.asString());
    };
}
