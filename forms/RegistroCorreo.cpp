#include "forms/RegistroCorreo.h"

#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "forms/TFrContactosOutlook.h"
#include "forms/TFrMailImpreso.h"
#include "forms/TUtilMail.h"
#include "core/TLocalConfig.h"

void RegistrarCorreo()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrMailImpreso"), [](QWidget *owner) {
        TLocalConfig *c = TLocalConfig::Global();
        return std::make_unique<TFrMailImpreso>(owner, c ? c->MetodoEnvioMail() : 0);
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrContactosOutlook"), [](QWidget *owner) {
        auto w = std::make_unique<TFrContactosOutlook>(owner);
        w->CargarContactos();
        return w;
    });
    // One file mailed from a window (a listing PDF): the incidents are shown when it did not leave.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("EnviarMail"), [](QWidget *, const QVariantMap &p) {
        TUtilMail mail;
        mail.asunto = p.value(QStringLiteral("asunto")).toString();
        mail.adjunto = p.value(QStringLiteral("adjunto")).toString();
        mail.destinatario = p.value(QStringLiteral("destinatario")).toString();
        mail.mostrarRutaFormularioMail = true;
        const bool ok = mail.EnviarMail(p.value(QStringLiteral("vistaPrevia"), true).toBool() ? TVerCorreo::VistaPrevia
                                                                                                : TVerCorreo::Ejecutar);
        if (!ok)
            mail.mostrarInicidencias();
        mail.DesconectarSMTP();
    });
}
