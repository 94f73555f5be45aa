#include "data/TPostErrorHandlers.h"

#include "core/TUtilMensajes.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"

#include <exception>

namespace {

[[noreturn]] void Lanza(const QString &mensaje)
{
    throw DataSetError(mensaje);
}

QString Codigo(DataSet &ds)
{
    Field *f = ds.findField(QStringLiteral("CODIGO"));
    return f ? f->asString() : QString();
}

} // namespace

void TPostErrorHandlers::TGeneralPostError(DataSet &DataSet, const std::exception &E, DataAction &Action)
{
    Q_UNUSED(Action);
    const QList<EntradaErrorBD> entradas = EntradasErrorBD(E);
    const int codigo = TraduceErrorBD(E, entradas);
    const QString mensaje = MensajeError(E);
    switch (codigo) {
    case -1:
        Lanza(mensaje);
    case 9729:
        Lanza(QStringLiteral("El código \"%1\" ya existe").arg(Codigo(DataSet)));
    case 9732: {
        QString columna = ExtraeTexto(mensaje, QStringLiteral("column "), QStringLiteral(" ,"));
        columna = columna.section(QLatin1Char('.'), -1).remove(QLatin1Char('"'));
        Lanza(QStringLiteral("El valor \"%1\" no es válido para el campo \"%2\"").arg(mensaje.mid(51), columna));
    }
    case 9733:
        Lanza(QStringLiteral("El registro \"%1\" ha sido modificado por otro usuario y no se puede localizar").arg(Codigo(DataSet)));
    case 9734:
        Lanza(QStringLiteral("El registro no puede ser modificado o borrado ya que esta relacionado con otros datos"));
    case 9735:
        Lanza(QStringLiteral("Master Table Level is incorrect"));
    case 9736:
        Lanza(QStringLiteral("El campo esta fuera de Rango"));
    case 9737:
        Lanza(QStringLiteral("No se puede abrir una tabla de datos. (Lookup table)"));
    case 9738:
        Lanza(QStringLiteral("No se puede abrir una tabla de datos.(Detail table A)"));
    case 9739:
        Lanza(QStringLiteral("No se puede abrir una tabla de datos.(Detail table B)"));
    case 13059:
        Lanza(mensaje);
    default:
        Lanza(QStringLiteral("Post&EditError:") + QString::number(codigo) + mensaje);
    }
}

void TPostErrorHandlers::TGeneralDeleteError(DataSet &DataSet, const std::exception &E, DataAction &Action)
{
    Q_UNUSED(DataSet);
    Q_UNUSED(Action);
    const QList<EntradaErrorBD> entradas = EntradasErrorBD(E);
    const QString mensaje = MensajeError(E);
    if (entradas.isEmpty())
        Lanza(mensaje);
    const EntradaErrorBD &primera = entradas.first();
    if (primera.Codigo == CodigoErrorBD::Capacidad)
        Lanza(QString::number(primera.Codigo) + QLatin1Char(' ') + primera.Mensaje);
    if (primera.Codigo == CodigoErrorBD::ClaveAjena)
        Lanza(QStringLiteral("El registro no puede ser modificado o borrado ya que esta relacionado con otros datos"));
    const int codigo = TraduceErrorBD(E, entradas);
    Lanza(QStringLiteral("DeleteError:") + QString::number(codigo) + mensaje);
}

void TPostErrorHandlers::TGeneralEditError(DataSet &DataSet, const std::exception &E, DataAction &Action)
{
    Action = DataAction::Fail;
    try {
        DataSet.refresh();
    } catch (...) {
        // The error being handled is the one to report.
    }
    TraduceErrorBD(E);
    if (std::exception_ptr actual = std::current_exception())
        std::rethrow_exception(actual);
    Lanza(MensajeError(E));
}

void TPostErrorHandlers::TFacturaPostError(DataSet &DataSet, const std::exception &E, DataAction &Action,
                                           const std::function<void(::DataSet &)> &RequestNUMEROFACTURA)
{
    const QList<EntradaErrorBD> entradas = EntradasErrorBD(E);
    if (entradas.size() > 1 && entradas.first().Categoria() == 38 && entradas.first().SubCodigo() == 1
        && ExtraeTexto(entradas[1].Mensaje, QStringLiteral("constraint \""), QStringLiteral(" \"")) == QLatin1String("FACTUNICA")) {
        Field *serie = DataSet.findField(QStringLiteral("C_SERIE"));
        const QString texto = QStringLiteral("El número de factura ya ha sido introducido por otro usuario, "
                                             "¿desea un nuevo número en la serie \"%1\"? ")
                                  .arg(serie ? serie->asString() : QString());
        if (TUtilMensajes::Pregunta(texto) && RequestNUMEROFACTURA) {
            RequestNUMEROFACTURA(DataSet);
            Action = DataAction::Retry;
            return;
        }
        Lanza(QStringLiteral("El número de factura ya existe para esa serie"));
    }
    TGeneralPostError(DataSet, E, Action);
}
