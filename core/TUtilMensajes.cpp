#include "core/TUtilMensajes.h"

#include "core/TIdioma.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

QString titulo()
{
    return TIdioma::instancia().traduce(QStringLiteral("Atención"));
}

int mostrar(const QString &texto, int flags)
{
    return DialogService::instance().messageBox(titulo(), texto, flags);
}

// Key lookup and formatting of the Fmt boxes. On failure `texto` keeps its value before the failing
// step and the reason is returned; empty when all went well.
QString preparar(QString &texto, const QVariantList &args, const QString &prefijo)
{
    const TIdioma &d = TIdioma::instancia();
    if (!d.VerificaIdiomaMSG())
        return QString();
    QString fuente = texto;
    if (texto.startsWith(prefijo)) {
        const QString t = prefijo == QLatin1String("MSG_") ? d.BuscarDiccionarioMSG(texto) : d.BuscarDiccionarioWRN(texto);
        if (t == texto)
            return QString();   // key not found: shown as the key, unformatted
        fuente = t;
    }
    bool ok = true;
    const QString r = TIdioma::Formatea(fuente, args, &ok);
    if (!ok)
        return QStringLiteral("El formato \"%1\" no es válido o no corresponde a los argumentos").arg(fuente);
    texto = r;
    return QString();
}

void avisoErrorTraduccion(const QString &motivo)
{
    mostrar(TIdioma::Formatea(QStringLiteral("Error traducción: %s"), {motivo}), TUtilMensajes::IconoAviso);
}

} // namespace

int TUtilMensajes::flagBotonDefecto(int botonDefecto)
{
    switch (botonDefecto) {
    case 2: return MsgBox::DefButton2;
    case 3: return MsgBox::DefButton3;
    case 4: return MsgBox::DefButton4;
    default: return 0;
    }
}

bool TUtilMensajes::Pregunta(const QString &texto, int botonDefecto)
{
    const QString t = TIdioma::instancia().BuscarDiccionarioMSG(texto);
    return mostrar(t, MsgBox::YesNo | MsgBox::IconQuestion | flagBotonDefecto(botonDefecto)) == MsgBox::IdYes;
}

bool TUtilMensajes::PreguntaFmt(const QString &texto, const QVariantList &argumentos, int botonDefecto)
{
    QString t = texto;
    QString motivo;
    try {
        motivo = preparar(t, argumentos, QStringLiteral("MSG_"));
    } catch (const UnexpectedDialog &) {
        throw;
    } catch (const std::exception &e) {
        motivo = QString::fromUtf8(e.what());
    }
    if (!motivo.isEmpty())
        avisoErrorTraduccion(motivo);
    return mostrar(t, MsgBox::YesNo | MsgBox::IconQuestion | flagBotonDefecto(botonDefecto)) == MsgBox::IdYes;
}

int TUtilMensajes::PreguntaCancelar(const QString &texto)
{
    const QString t = TIdioma::instancia().BuscarDiccionarioMSG(texto);
    const int r = mostrar(t, MsgBox::YesNoCancel | MsgBox::IconQuestion);
    return r == MsgBox::IdYes || r == MsgBox::IdNo ? r : int(MsgBox::IdCancel);
}

void TUtilMensajes::Aviso(const QString &texto, int flags)
{
    mostrar(TIdioma::instancia().BuscarDiccionarioWRN(texto), flags);
}

bool TUtilMensajes::AvisoCancelable(const QString &texto)
{
    return mostrar(TIdioma::instancia().BuscarDiccionarioWRN(texto), int(IconoAviso) | int(MsgBox::OkCancel)) == MsgBox::IdOk;
}

void TUtilMensajes::AvisoFmt(const QString &texto, const QVariantList &argumentos, int flags)
{
    QString t = texto;
    try {
        const QString motivo = preparar(t, argumentos, QStringLiteral("WRN_"));
        if (!motivo.isEmpty()) {
            avisoErrorTraduccion(motivo);
            return;
        }
        mostrar(t, flags);
    } catch (const UnexpectedDialog &) {
        throw;
    } catch (const std::exception &e) {
        avisoErrorTraduccion(QString::fromUtf8(e.what()));
    }
}

bool Pregunta(const QString &texto, int botonDefecto)
{
    return TUtilMensajes::Pregunta(texto, botonDefecto);
}

void Aviso(const QString &texto, int flags)
{
    TUtilMensajes::Aviso(texto, flags);
}

int PreguntaCancelar(const QString &texto)
{
    const int r = DialogService::instance().messageBox(TIdioma::instancia().traduce(QStringLiteral("Atención")), texto,
                                                       MsgBox::YesNoCancel | MsgBox::IconQuestion);
    return r == MsgBox::IdYes || r == MsgBox::IdNo ? r : int(MsgBox::IdCancel);
}
