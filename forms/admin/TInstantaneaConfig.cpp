#include "forms/admin/TInstantaneaConfig.h"
#include "core/TIdioma.h"

#include "core/TLocalConfig.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"

#include <QFile>

TInstantaneaConfig::TInstantaneaConfig(const TLocalConfig &cfg)
    : m_ini(lee(cfg.FicheroIni())), m_secretos(lee(cfg.FicheroSecretos()))
{
}

TInstantaneaConfig::Fichero TInstantaneaConfig::lee(const QString &ruta)
{
    Fichero f;
    f.ruta = ruta;
    QFile q(ruta);
    if (q.exists()) {
        if (!q.open(QIODevice::ReadOnly))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_LEE"), {ruta, q.errorString()}));
        f.contenido = q.readAll();
    }
    return f;
}

void TInstantaneaConfig::escribe(const Fichero &f, bool secreto)
{
    if (f.ruta.isEmpty())
        return;
    if (!f.contenido) {
        if (QFile::exists(f.ruta) && !QFile::remove(f.ruta))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_RESTAURA"), {f.ruta}));
        return;
    }
    QString error;
    const auto permisos = secreto ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions();
    if (!AtomicFile::write(f.ruta, *f.contenido, &error, permisos))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_RESTAURA_MOTIVO"), {f.ruta, error}));
}

void TInstantaneaConfig::Restaura() const
{
    escribe(m_secretos, true);
    escribe(m_ini, false);
}
