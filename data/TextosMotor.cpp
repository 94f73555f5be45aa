#include "data/TextosMotor.h"

#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "data/EDBNoTienePermisos.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QRegularExpression>

namespace TextosMotor {

namespace {

// The keys are built from the exception's name: RSE_BD_EXC_<NAME>.
const QString kPrefijo = QLatin1String("RSE") + QLatin1String("_BD_EXC_");

// The wording of a row as a pattern: its %s and %d stand for the parts the trigger filled in.
QRegularExpression patron(const QString &espanol)
{
    QString p = QRegularExpression::escape(espanol.trimmed());
    p.replace(QStringLiteral("\\%s"), QStringLiteral("(.*?)"));
    p.replace(QStringLiteral("\\%d"), QStringLiteral("(-?\\d+)"));
    return QRegularExpression(QStringLiteral("^") + p + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
}

bool esClaveDe(const QString &clave, const QString &base)
{
    if (clave == base)
        return true;
    if (!clave.startsWith(base + QLatin1Char('_')))
        return false;
    const QString resto = clave.mid(base.size() + 1);
    return !resto.isEmpty() && std::all_of(resto.begin(), resto.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString TraduceExcepcion(const QString &nombre, const QString &texto)
{
    const QString t = texto.trimmed();
    if (nombre.trimmed().isEmpty())
        return t;
    const TIdioma &d = TIdioma::instancia();
    const QString base = kPrefijo + nombre.trimmed().toUpper();
    for (const auto &fila : d.tabla(QStringLiteral("rse")).filas) {
        const QString clave = fila.value(QStringLiteral("RSE"));
        if (!esClaveDe(clave, base))
            continue;
        const QRegularExpressionMatch m = patron(fila.value(QStringLiteral("ESP"))).match(t);
        if (!m.hasMatch())
            continue;
        QVariantList partes;
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            partes << m.captured(i);
        return d.TraduceFormat(clave, partes);
    }
    // A wording the packets do not hold yet: the trigger's own words, without the engine's frame.
    return t;
}

QString TextoDeExcepcion(const QString &nombre)
{
    return TraduceMensaje(kPrefijo + nombre.trimmed().toUpper());
}

QString TextoExcepcion(const DbError &error)
{
    const QString nombre = error.exceptionName();
    if (nombre.isEmpty())
        return QString();
    const QString texto = error.exceptionMessage();
    return TraduceExcepcion(nombre, texto.isEmpty() ? nombre : texto);
}

QString TextoInesperado(const DbError &error)
{
    TUtilFicheros::log(QStringLiteral("Error de la base de datos: ") + error.message()
                       + (error.entries().isEmpty() ? QString() : QStringLiteral("\n") + error.details()));
    return TraduceMensaje(QStringLiteral("RSE_BD_ERROR_INESPERADO"));
}

QString TextoError(const std::exception &error)
{
    const auto *motor = dynamic_cast<const DbError *>(&error);
    if (!motor || motor->entries().isEmpty())
        return QString();
    try {
        TraduceErrorBD(error);
    } catch (const EDBNoTienePermisos &t) {
        return QString::fromUtf8(t.what());
    } catch (const DataSetError &t) {
        return t.message();
    } catch (...) {
    }
    return TextoInesperado(*motor);
}

void Instalar()
{
    DialogService::setExceptionTranslator([](std::exception_ptr e) -> QString {
        try {
            std::rethrow_exception(e);
        } catch (const DbError &motor) {
            return TextoError(motor);
        } catch (...) {
        }
        return QString();
    });
}

} // namespace TextosMotor
