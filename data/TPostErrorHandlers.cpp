/*
 * Turns an error raised while posting, deleting or editing a dataset row into a DataSetError with
 * text the user can read. Each handler reads E's entries with EntradasErrorBD, maps them to a code
 * with TraduceErrorBD and picks a translated message by that code. Codes no rule covers are logged
 * by TextoNoTraducido and reported with a generic key. Every path raises except the invoice retry
 * in TFacturaPostError, which returns with Action set to Retry.
 */
#include "data/TPostErrorHandlers.h"
#include "core/TIdioma.h"

#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"

#include <exception>

namespace {

// Being noreturn is what lets the switch cases below follow one another without break.
[[noreturn]] void Lanza(const QString &mensaje)
{
    throw DataSetError(mensaje);
}

// An engine error no rule translates: what failed, in the workstation's language; the engine's own
// text and code go whole to the program log.
QString TextoNoTraducido(const std::exception &E, const QString &clave, int codigo)
{
    // The entries' details are appended only when E is a DbError with at least one entry; any
    // other exception logs just its message, next to the code that sent it here.
    const auto *motor = dynamic_cast<const DbError *>(&E);
    TUtilFicheros::log(QStringLiteral("Error de la base de datos (%1): %2%3")
                           .arg(codigo)
                           .arg(MensajeError(E), motor && !motor->entries().isEmpty() ? QStringLiteral("\n") + motor->details() : QString()));
    return TraduceMensaje(clave);
}

// A dataset without a CODIGO field gives an empty text rather than failing.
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
    // A result of -1 reports the engine text unchanged, each listed code raises its own translated
    // key, and any other code falls to the default branch.
    switch (codigo) {
    case -1:
        Lanza(mensaje);
    case 9729:
        Lanza(TraduceMensajeFmt(QStringLiteral("RSE_CODIGO_EXISTE"), {Codigo(DataSet)}));
    case 9732: {
        // The column name taken from the engine text after "column " is shown through
        // RotuloColumnaMotor, together with the tail of the message.
        const QString columna = ExtraeTexto(mensaje, QStringLiteral("column "), QStringLiteral(" ,"));
        Lanza(TraduceMensajeFmt(QStringLiteral("RSE_VALOR_CAMPO"), {mensaje.mid(51), RotuloColumnaMotor(columna)}));
    }
    case 9733:
        Lanza(TraduceMensajeFmt(QStringLiteral("RSE_REGISTRO_MODIFICADO_OTRO"), {Codigo(DataSet)}));
    case 9734:
        Lanza(TraduceMensaje(QStringLiteral("RSE_REGISTRO_RELACIONADO")));
    case 9735:
        Lanza(TraduceMensaje(QStringLiteral("RSE_NIVEL_TABLA_MAESTRA")));
    case 9736:
        Lanza(TraduceMensaje(QStringLiteral("RSE_CAMPO_FUERA_RANGO")));
    case 9737:
        Lanza(TraduceMensaje(QStringLiteral("RSE_NO_ABRE_TABLA_LOOKUP")));
    case 9738:
        Lanza(TraduceMensaje(QStringLiteral("RSE_NO_ABRE_TABLA_DETALLE_A")));
    case 9739:
        Lanza(TraduceMensaje(QStringLiteral("RSE_NO_ABRE_TABLA_DETALLE_B")));
    default:
        // No rule knows it: the user hears that the record was not saved, the log gets the engine's words.
        Lanza(TextoNoTraducido(E, QStringLiteral("RSE_BD_NO_GRABADO"), codigo));
    }
}

void TPostErrorHandlers::TGeneralDeleteError(DataSet &DataSet, const std::exception &E, DataAction &Action)
{
    Q_UNUSED(DataSet);
    Q_UNUSED(Action);
    const QList<EntradaErrorBD> entradas = EntradasErrorBD(E);
    const QString mensaje = MensajeError(E);
    // With no entries there is nothing to classify, so E's own text is raised unchanged.
    if (entradas.isEmpty())
        Lanza(mensaje);
    const EntradaErrorBD &primera = entradas.first();
    // Only the first entry is examined: a capacity error shows its number and engine text
    // untranslated, and a foreign-key error gives the related-record message.
    if (primera.Codigo == CodigoErrorBD::Capacidad)
        Lanza(QString::number(primera.Codigo) + QLatin1Char(' ') + primera.Mensaje);
    if (primera.Codigo == CodigoErrorBD::ClaveAjena)
        Lanza(TraduceMensaje(QStringLiteral("RSE_REGISTRO_RELACIONADO")));
    const int codigo = TraduceErrorBD(E, entradas);
    Lanza(TextoNoTraducido(E, QStringLiteral("RSE_BD_NO_BORRADO"), codigo));
}

void TPostErrorHandlers::TGeneralEditError(DataSet &DataSet, const std::exception &E, DataAction &Action)
{
    // Fail is set first, so the edit is abandoned whichever way this handler leaves.
    Action = DataAction::Fail;
    try {
        DataSet.refresh();
    } catch (...) {
        // The error being handled is the one to report.
    }
    // Its result is unused: if it returns rather than raising, an exception the caller is still
    // handling is rethrown as is, and only outside any handler is E's message raised.
    TraduceErrorBD(E);
    if (std::exception_ptr actual = std::current_exception())
        std::rethrow_exception(actual);
    Lanza(MensajeError(E));
}

void TPostErrorHandlers::TFacturaPostError(DataSet &DataSet, const std::exception &E, DataAction &Action,
                                           const std::function<void(::DataSet &)> &RequestNUMEROFACTURA)
{
    const QList<EntradaErrorBD> entradas = EntradasErrorBD(E);
    // Recognised only with at least two entries, the first of category 38 and sub-code 1, and the
    // second's message naming the FACTUNICA constraint.
    if (entradas.size() > 1 && entradas.first().Categoria() == 38 && entradas.first().SubCodigo() == 1
        && ExtraeTexto(entradas[1].Mensaje, QStringLiteral("constraint \""), QStringLiteral(" \"")) == QLatin1String("FACTUNICA")) {
        Field *serie = DataSet.findField(QStringLiteral("C_SERIE"));
        const QString texto = QStringLiteral("El número de factura ya ha sido introducido por otro usuario, "
                                             "¿desea un nuevo número en la serie \"%1\"? ")
                                  .arg(serie ? serie->asString() : QString());
        // A Yes with no RequestNUMEROFACTURA given still ends in the raised message below.
        if (TUtilMensajes::Pregunta(texto) && RequestNUMEROFACTURA) {
            RequestNUMEROFACTURA(DataSet);
            Action = DataAction::Retry;
            return;
        }
        Lanza(TraduceMensaje(QStringLiteral("RSE_FACTURA_EXISTE_SERIE")));
    }
    TGeneralPostError(DataSet, E, Action);
}
