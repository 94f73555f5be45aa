#include "masters/articles/TFRConsultaEtiquetas.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "masters/articles/TServicioEtiquetas.h"
#include "platform/db/DataSetError.h"

QStringList TFRConsultaEtiquetas::Fuentes() { return TServicioEtiquetas::Fuentes(); }

int TFRConsultaEtiquetas::RellenaTablaEtiquetas(int IndiceTabla, const QString &Parametro, int)
{
    if (IndiceTabla < 0 || IndiceTabla >= Fuentes().size())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_ORIGEN_ETIQUETAS"), {IndiceTabla}));
    QVariant valor = Parametro.trimmed();
    if (IndiceTabla > 0) {
        bool ok = false;
        const int n = Parametro.trimmed().toInt(&ok);
        if (!ok)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_DOCUMENTO"), {Parametro}));
        valor = n;
    }
    TDM *dm = TDM::Global();
    if (!dm)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_CONEXION")));
    return TServicioEtiquetas::RellenaCola(dm->connection(), IndiceTabla, valor);
}

int TFRConsultaEtiquetas::RellenaTablaEtiquetasDataset(DataSet &) { return 0; }
