#include "data/TextosMotor.h"

#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "data/EDBNoTienePermisos.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace TextosMotor {

namespace {

// The wording of a row as a pattern: its %s and %d stand for the parts the trigger filled in. The
// Spanish wordings are the same whatever the language, so each is compiled once.
QRegularExpression patron(const QString &espanol)
{
    static QMutex cerrojo;
    static QHash<QString, QRegularExpression> compilados;
    QMutexLocker l(&cerrojo);
    auto it = compilados.constFind(espanol);
    if (it == compilados.constEnd()) {
        QString p = QRegularExpression::escape(espanol.trimmed());
        p.replace(QStringLiteral("\\%s"), QStringLiteral("(.*?)"));
        p.replace(QStringLiteral("\\%d"), QStringLiteral("(-?\\d+)"));
        it = compilados.insert(espanol, QRegularExpression(QStringLiteral("^") + p + QStringLiteral("$"),
                                                           QRegularExpression::DotMatchesEverythingOption
                                                               | QRegularExpression::CaseInsensitiveOption));
    }
    return *it;
}

} // namespace

QString ClaveExcepcion(const QString &nombre)
{
    return QStringLiteral("RSE_BD_EXC_") + nombre.trimmed().toUpper();
}

QString TraduceExcepcion(const QString &nombre, const QString &texto)
{
    const QString t = texto.trimmed();
    if (nombre.trimmed().isEmpty())
        return t;
    const TIdioma &d = TIdioma::instancia();
    const TIdioma::Tabla &tabla = d.tabla(QStringLiteral("rse"));
    // Only the rows of this exception: the dictionary groups them by name when it loads.
    for (const int i : tabla.variantes.value(ClaveExcepcion(nombre))) {
        const auto &fila = tabla.filas.at(i);
        const QRegularExpressionMatch m = patron(fila.value(QStringLiteral("ESP"))).match(t);
        if (!m.hasMatch())
            continue;
        QVariantList partes;
        for (int c = 1; c <= m.lastCapturedIndex(); ++c)
            partes << m.captured(c);
        return d.TraduceFormat(fila.value(QStringLiteral("RSE")), partes);
    }
    // A wording the packets do not hold yet: the trigger's own words, without the engine's frame.
    return t;
}

QString TextoDeExcepcion(const QString &nombre)
{
    return TraduceMensaje(ClaveExcepcion(nombre));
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

QString TextoConexion(const DbError &error)
{
    const DbError *motor = &error;
    struct Caso {
        qint64 codigo;
        const char *clave;
    };
    static const Caso casos[] = {
        {335544323, "RSE_BD_FICHERO_NO_VALIDO"},     // isc_bad_db_format
        {335544379, "RSE_BD_VERSION_NO_ADMITIDA"},   // isc_wrong_ods
        {335544344, "RSE_BD_FICHERO_ILEGIBLE"},      // isc_io_error
        {335544472, "RSE_BD_ACCESO_DENEGADO"},       // isc_login
        {335544721, "RSE_BD_SERVIDOR_NO_RESPONDE"},  // isc_network_error
        {335544375, "RSE_BD_NO_DISPONIBLE"},         // isc_unavailable
        {335544528, "RSE_BD_NO_DISPONIBLE"},         // isc_shutdown
    };
    for (const Caso &c : casos)
        if (motor->hasCode(c.codigo)) {
            TUtilFicheros::log(QStringLiteral("No se pudo abrir la base de datos: ") + motor->message());
            return TraduceMensaje(QString::fromLatin1(c.clave));
        }
    // A text of the program's own (no engine entries) is already the user's.
    if (motor->entries().isEmpty())
        return motor->message();
    return TextoError(*motor);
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
