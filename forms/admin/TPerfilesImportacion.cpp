#include "forms/admin/TPerfilesImportacion.h"
#include "core/TIdioma.h"

#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"

#include <QFile>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TPerfilesImportacion::TPerfilesImportacion(const QString &fichero) : m_fichero(fichero) {}

QJsonObject TPerfilesImportacion::carga() const
{
    QFile f(m_fichero);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4 * 1024 * 1024)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_NO_LEE"), {m_fichero}));
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !d.isObject())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_FICHERO_DANADO"), {m_fichero}));
    return d.object();
}

TPerfilesImportacion::Perfil TPerfilesImportacion::valida(const QString &nombre, const QJsonValue &valor)
{
    // The file can be edited or copied from elsewhere: a field of the wrong type is named, never
    // coerced into a different import (a column dropped, "no" taken as yes).
    auto falla = [&](const QString &motivo) {
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_NO_VALIDO"), {nombre, motivo}));
    };
    if (!valor.isObject())
        falla(TraduceMensaje(QStringLiteral("RSE_PERFIL_NO_OBJETO")));
    const QJsonObject o = valor.toObject();
    static const QStringList conocidos{QStringLiteral("tabla"), QStringLiteral("utf8"), QStringLiteral("separador"),
                                       QStringLiteral("comaDecimal"), QStringLiteral("titulos"),
                                       QStringLiteral("actualizar"), QStringLiteral("mapeo")};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!conocidos.contains(it.key()))
            falla(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_CAMPO_DESCONOCIDO"), {it.key()}));
    Perfil e;
    const QJsonValue tabla = o.value(QStringLiteral("tabla"));
    if (!tabla.isString() || tabla.toString().trimmed().isEmpty())
        falla(TraduceMensaje(QStringLiteral("RSE_PERFIL_FALTA_TABLA")));
    e.tabla = tabla.toString().trimmed();
    auto logico = [&](const char *campo, bool defecto) {
        const QJsonValue v = o.value(QLatin1String(campo));
        if (v.isUndefined())
            return defecto;
        if (!v.isBool())
            falla(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_LOGICO"), {QLatin1String(campo)}));
        return v.toBool();
    };
    e.utf8 = logico("utf8", true);
    e.comaDecimal = logico("comaDecimal", true);
    e.titulos = logico("titulos", true);
    e.actualizar = logico("actualizar", false);
    const QJsonValue sep = o.value(QStringLiteral("separador"));
    if (!sep.isUndefined()) {
        if (!sep.isString() || sep.toString().size() != 1)
            falla(TraduceMensaje(QStringLiteral("RSE_PERFIL_SEPARADOR")));
        e.separador = sep.toString();
    }
    const QJsonValue mapeo = o.value(QStringLiteral("mapeo"));
    if (!mapeo.isUndefined() && !mapeo.isObject())
        falla(TraduceMensaje(QStringLiteral("RSE_PERFIL_MAPEO")));
    const QJsonObject m = mapeo.toObject();
    for (auto c = m.begin(); c != m.end(); ++c) {
        const double n = c.value().toDouble(-1);
        if (c.key().trimmed().isEmpty() || !c.value().isDouble() || n < 0 || n > kMaxColumna || n != std::floor(n))
            falla(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_COLUMNA"), {c.key(), QString::number(kMaxColumna)}));
        e.mapeo.insert(c.key(), int(n));
    }
    return e;
}

QJsonObject TPerfilesImportacion::comoJson(const Perfil &e)
{
    QJsonObject m;
    for (auto c = e.mapeo.cbegin(); c != e.mapeo.cend(); ++c)
        m.insert(c.key(), c.value());
    return QJsonObject{{QStringLiteral("tabla"), e.tabla},
                       {QStringLiteral("utf8"), e.utf8},
                       {QStringLiteral("separador"), e.separador},
                       {QStringLiteral("comaDecimal"), e.comaDecimal},
                       {QStringLiteral("titulos"), e.titulos},
                       {QStringLiteral("actualizar"), e.actualizar},
                       {QStringLiteral("mapeo"), m}};
}

void TPerfilesImportacion::escribe(const QJsonObject &todas) const
{
    QString error;
    if (!AtomicFile::write(m_fichero, QJsonDocument(todas).toJson(), &error))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PERFIL_NO_GUARDA"), {error}));
}

QStringList TPerfilesImportacion::Nombres() const
{
    return carga().keys();
}

TPerfilesImportacion::Perfil TPerfilesImportacion::Lee(const QString &nombre) const
{
    const QJsonObject todas = carga();
    if (!todas.contains(nombre))
        return Perfil();
    return valida(nombre, todas.value(nombre));
}

void TPerfilesImportacion::Guarda(const QString &nombre, const Perfil &e)
{
    if (nombre.trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PERFIL_SIN_NOMBRE")));
    valida(nombre.trimmed(), comoJson(e));
    // The other profiles are written back as they were read, even one that does not validate.
    QJsonObject todas = carga();
    todas.insert(nombre.trimmed(), comoJson(e));
    escribe(todas);
}

void TPerfilesImportacion::Borra(const QString &nombre)
{
    QJsonObject todas = carga();
    if (todas.contains(nombre)) {
        todas.remove(nombre);
        escribe(todas);
    }
}
