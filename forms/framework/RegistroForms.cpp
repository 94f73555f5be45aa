#include "forms/framework/RegistroForms.h"

#include "data/TCanalSQL.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFRMemoDB.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "platform/db/SilentAbort.h"

void RegistrarVentanasForms()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRConsulta"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFRConsulta>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrConsultaCDS"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFrConsultaCDS>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrInsertaCantidad"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFrInsertaCantidad>(o); });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFRMemoDB"), TRegistroVentanas::Propio(),
                                        [](QWidget *o) { return std::make_unique<TFRMemoDB>(o); });

    TCanalSQL::setVisor([](MemDataSet &ds, const QString &titulo) {
        return TFrConsultaCDS::CreateFromDataset(titulo, ds);
    });
    TDM::setPedirNumeroDefecto([](const QString &etiqueta, int decimales, double limite, double &valor) {
        try {
            valor = TFrInsertaCantidad::Ejecutar(etiqueta, decimales, limite, valor);
            return true;
        } catch (const SilentAbort &) {
            return false;
        }
    });
}
