#include "forms/printing/TServicioCorreoImpresos.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilDatos.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString sinBlancos(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

QString textoCampo(DataSet *ds, const QString &nombre)
{
    if (!ds || nombre.isEmpty())
        return {};
    const Field *f = ds->findField(nombre);
    return f ? TUtilDatos::CampoTexto(*f).trimmed() : QString();
}

QString razonSocial(const TOpcionesImpresosForm &o)
{
    DataSet *d = o.CampoEMAIL ? o.CampoEMAIL->dataSet() : nullptr;
    const Field *f = d ? d->findField(QStringLiteral("RAZONSOCIAL")) : nullptr;
    return f ? f->asString().trimmed() : QString();
}

} // namespace

QString TServicioCorreoImpresos::NombreSeguro(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('-');
    r = r.trimmed();
    // A name of dots alone would name a folder.
    if (!r.isEmpty() && r.count(QLatin1Char('.')) == r.size())
        r.fill(QLatin1Char('-'));
    return r;
}

QString TServicioCorreoImpresos::NombreFichero(TOpcionesImpresosForm &o)
{
    QString d = NombreSeguro(textoCampo(o.Dataset, o.CampoDesPDF1));
    if (!o.CampoDesPDF2.isEmpty())
        d += QLatin1Char('_') + NombreSeguro(textoCampo(o.Dataset, o.CampoDesPDF2));
    const QDir carpeta(o.RutaPDF);
    if (d.isEmpty()) {
        o.NombreDocumento = QStringLiteral("file.pdf");
        return carpeta.filePath(QStringLiteral("file.pdf"));
    }
    o.NombreDocumento = d;
    return carpeta.filePath(d + QStringLiteral(".pdf"));
}

QString TServicioCorreoImpresos::NombrePdfDocumento(const QString &informe, const TOpcionesImpresosForm *o)
{
    QString d;
    if (o) {
        d = NombreSeguro(textoCampo(o->Dataset, o->CampoDesPDF1));
        if (!o->CampoDesPDF2.isEmpty())
            d += QLatin1Char('_') + NombreSeguro(textoCampo(o->Dataset, o->CampoDesPDF2));
        if (d.isEmpty() && o->CampoCodigo && !o->CampoCodigo->isNull())
            d = NombreSeguro(TUtilDatos::CampoTexto(*o->CampoCodigo).trimmed());
    }
    return d.isEmpty() ? informe : informe + QLatin1Char(' ') + d;
}

QString TServicioCorreoImpresos::RutaPDFListado(const QString &carpeta, const QString &mostrar)
{
    const QString c = sinBlancos(carpeta.trimmed());
    if (c.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_RUTA_LISTADOS")));
    if (!QDir().mkpath(c))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CARPETA_LISTADOS"), {c}));
    QString base = NombreSeguro(sinBlancos(mostrar));
    if (base.isEmpty())
        base = QStringLiteral("listado");
    QString ruta = QDir(c).filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(ruta); ++n)
        ruta = QDir(c).filePath(QStringLiteral("%1_%2.pdf").arg(base).arg(n));
    return ruta;
}

TServicioCorreoImpresos::Destino TServicioCorreoImpresos::EmailDestino(TOpcionesImpresosForm &o, QString &direccion)
{
    direccion.clear();
    o.DestinoEmail.clear();
    DataSet *tabla = o.CampoEMAIL ? o.CampoEMAIL->dataSet() : nullptr;
    if (!tabla || !o.Dataset)
        return Destino::SinCampo;
    const Field *enlace = o.Dataset->findField(o.CampoEnlaceTablaEMAIL);
    if (!enlace || enlace->isNull())
        return Destino::NoEncontrado;
    if (!tabla->active())
        tabla->open();
    if (!tabla->locate(QStringLiteral("CODIGO"), enlace->value()))
        return Destino::NoEncontrado;
    direccion = o.CampoEMAIL->asString().trimmed();
    o.DestinoEmail = direccion;
    return Destino::Encontrado;
}

QString TServicioCorreoImpresos::MarcarEmitidoEmail(TOpcionesImpresosForm &o)
{
    if (o.CampoEmitidoEMAIL && o.CampoCodigo) {
        DataSet *d = o.CampoEmitidoEMAIL->dataSet();
        if (d && d->active() && d->locate(QStringLiteral("CODIGO"), o.CampoCodigo->value())) {
            d->edit();
            d->setFieldValue(o.CampoEmitidoEMAIL->fieldName(), 1);
            d->post();
        }
    }
    return QStringLiteral("Envio Mail: %1 :: %2").arg(o.NombreDocumento, razonSocial(o));
}

TServicioCorreoImpresos::Resultado TServicioCorreoImpresos::Entregar(TOpcionesImpresosForm &o, const QString &pdf,
                                                                     const Entrega &e, TUtilMail &mail)
{
    // The addressee is found first so that every line names the right one.
    QString direccion;
    const Destino destino = EmailDestino(o, direccion);
    const QString razon = destino == Destino::Encontrado ? razonSocial(o) : QString();
    // The signed file is what is mailed: a document that could not be signed goes nowhere.
    if (e.firmar) {
        try {
            if (!e.firmador)
                throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_PROGRAMA_FIRMA")));
            e.firmador(pdf);
        } catch (const std::exception &) {
            mail.incidencias << QStringLiteral("Error Firma: %1 :: %2; %3")
                                    .arg(o.NombreDocumento, razon, DialogService::exceptionText(std::current_exception()));
            return Resultado::SinFirma;
        }
    }
    if (!e.email)
        return Resultado::Guardado;
    // No addressee field, or a document whose addressee is not in its table, ends the whole print
    // silently (the files already written stay); an addressee without address goes to paper below.
    if (destino != Destino::Encontrado)
        throw SilentAbort();
    mail.destinatario = direccion;
    mail.asunto = QStringLiteral("%1-%2").arg(o.Asunto, o.NombreDocumento);
    mail.cuerpo = e.cuerpo;
    mail.adjunto = pdf;
    const bool salio = mail.EnviarMail(e.ver);
    if (salio && mail.EnvioConfirmado()) {
        mail.incidencias << MarcarEmitidoEmail(o);
        return Resultado::Enviado;
    }
    if (salio)
        return Resultado::Entregado;
    if (e.imprimirPapel)
        e.imprimirPapel();
    TServicioImpresion::MarcarEmitido(o);
    mail.incidencias << QStringLiteral("Impreso documento: %1 :: %2").arg(o.NombreDocumento, razon);
    return Resultado::Papel;
}
