#include "forms/mail/RegistroCorreo.h"

#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "forms/mail/TFrContactosOutlook.h"
#include "forms/mail/TFrMailImpreso.h"
#include "forms/mail/TUtilMail.h"
#include "core/TLocalConfig.h"
#include "platform/db/SilentAbort.h"

#include <QDir>
#include <QTemporaryDir>

void RegistrarCorreo()
{
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrMailImpreso"), TRegistroVentanas::Propio(), [](QWidget *owner) {
        TLocalConfig *c = TLocalConfig::Global();
        return std::make_unique<TFrMailImpreso>(owner, c ? c->MetodoEnvioMail() : 0);
    });
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrContactosOutlook"), TRegistroVentanas::Propio(), [](QWidget *owner) {
        auto w = std::make_unique<TFrContactosOutlook>(owner);
        w->CargarContactos();
        return w;
    });
    // One file mailed from a window (a listing PDF): the incidents are shown when it did not leave.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("EnviarMail"), TRegistroVentanas::Propio(), [](QWidget *, const QVariantMap &p) {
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
    // The workstation settings' mail test: the values on screen, not the stored ones, so what is
    // tested is what OK would save. They live in a throw-away settings pair (secrets file 0600)
    // that is gone when the test ends; the incident list is shown at the end, as after any send. It
    // reads nothing stored and writes nothing, so it asks no right beyond the settings window's.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("ProbarCorreo"), TRegistroVentanas::Libre(), [](QWidget *, const QVariantMap &p) {
        QTemporaryDir carpeta;
        if (!carpeta.isValid())
            throw std::runtime_error("No se puede crear la carpeta temporal de la prueba de correo.");
        TLocalConfig cfg(QDir(carpeta.path()).filePath(QStringLiteral("prueba.ini")),
                         QDir(carpeta.path()).filePath(QStringLiteral("prueba.secretos")));
        cfg.setMetodoEnvioMail(p.value(QStringLiteral("MetodoEnvioMail")).toInt());
        cfg.setSmtpServerName(p.value(QStringLiteral("SmtpServerName")).toString());
        cfg.setSmtpServerPort(p.value(QStringLiteral("SmtpServerPort")).toInt());
        cfg.setSmtpUserName(p.value(QStringLiteral("SmtpUserName")).toString());
        cfg.setSmtpUserPassword(p.value(QStringLiteral("SmtpUserPassword")).toString());
        cfg.setSmtpAuthType(p.value(QStringLiteral("SmtpAuthType")).toInt());
        cfg.setSmtpUserEmail(p.value(QStringLiteral("SmtpUserEmail")).toString());
        cfg.setCuerpoHTML(p.value(QStringLiteral("cuerpoHTML")).toBool());
        cfg.setConfirmacionLectura(p.value(QStringLiteral("confirmacionLectura")).toBool());
        TUtilMail mail(&cfg);
        mail.destinatario = p.value(QStringLiteral("destinatario")).toString();
        mail.asunto = p.value(QStringLiteral("asunto")).toString();
        mail.cuerpo = p.value(QStringLiteral("cuerpo")).toString().split(QLatin1Char('\n'));
        try {
            if (mail.ConectarSMTP())
                mail.EnviarMail(p.value(QStringLiteral("vistaPrevia"), true).toBool() ? TVerCorreo::VistaPrevia
                                                                                     : TVerCorreo::Ejecutar);
        } catch (const SilentAbort &) {
            // the user closed the preview: still show what happened so far
        } catch (const std::exception &e) {
            mail.incidencias << QString::fromUtf8(e.what());
        }
        mail.DesconectarSMTP();
        mail.mostrarInicidencias();
    });
}
