#include "pos/TCajaActual.h"
#include "data/NombresCampo.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilCadena.h"
#include "core/TUtilMensajes.h"
#include "data/DbContext.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/TransactionGuard.h"
#include "platform/print/RawPrinting.h"
#include "platform/ui/DialogService.h"
#include "pos/TFRAbrirCierre.h"

#include <cmath>
#include <QDateTime>
#include <QDebug>

namespace {

TCajaActual *g_caja = nullptr;
using nombrescampo::kCodigo;

// "No earlier closing" is the only failure of UltimoCierre that means an opening cash of 0.
class SinCierres : public DataSetError
{
public:
    using DataSetError::DataSetError;
};

void abreCajaActual(DataSet &d)
{
    if (!d.active())
        d.open();
}

// Locates a code, reading the table again once: a row written meanwhile on another workstation
// is found too.
bool localiza(DataSet &d, const QVariant &codigo)
{
    abreCajaActual(d);
    if (d.locate(kCodigo, codigo))
        return true;
    d.refresh();
    return d.locate(kCodigo, codigo);
}

int entero(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

TCajaActual::TCajaActual(TDM &dm, const TLocalConfig *config) : m_dm(dm), m_config(config) {}

TCajaActual *TCajaActual::Global() { return g_caja; }
void TCajaActual::SetGlobal(TCajaActual *c) { g_caja = c; }

const TLocalConfig &TCajaActual::config() const
{
    return m_config ? *m_config : m_dm.config();
}

void TCajaActual::localizaCaja(int caja)
{
    if (!localiza(m_dm.TCaja, caja))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CAJA_NO_ENCONTRADA"), {caja}));
}

QString TCajaActual::NombreFpago(int formaPago)
{
    if (!localiza(m_dm.TFormaPago, formaPago))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FORMAPAGO_NO_ENCONTRADA"), {formaPago}));
    return m_dm.TFormaPago[QStringLiteral("DESCRIPCION")].asString();
}

int TCajaActual::Agente(int caja)
{
    localizaCaja(caja);
    return m_dm.TCaja[QStringLiteral("C_AGENTEDEFECTO")].asInteger();
}

int TCajaActual::Cliente(int caja)
{
    localizaCaja(caja);
    return m_dm.TCaja[QStringLiteral("C_CLIENTEDEFECTO")].asInteger();
}

int TCajaActual::fpago(int caja)
{
    localizaCaja(caja);
    return m_dm.TCaja[QStringLiteral("C_FORMAPAGODEFECTO")].asInteger();
}

QString TCajaActual::Serie(int caja)
{
    localizaCaja(caja);
    return m_dm.TCaja[QStringLiteral("C_SERIE")].asString();
}

int TCajaActual::CajaDelcierre(int cierre)
{
    if (!localiza(m_dm.TCierre, cierre))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CIERRE_NO_ENCONTRADO"), {cierre}));
    return m_dm.TCierre[QStringLiteral("C_CAJA")].asInteger();
}

QString TCajaActual::NombreCajaDelcierre(int cierre)
{
    const int caja = CajaDelcierre(cierre);
    if (!localiza(m_dm.TCaja, caja))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CAJA_DEL_CIERRE"), {caja, cierre}));
    return m_dm.TCaja[QStringLiteral("DESCRIPCION")].asString();
}

int TCajaActual::CierreActual(int caja, bool lanzar)
{
    const int cierre = entero(ValorCampoConsulta(
        QStringLiteral("Select CODIGO from tcierre where c_caja = ? and abierto = 1"), 0, {caja}));
    if (cierre == 0 && lanzar)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_CIERRE_ABIERTO"), {caja}));
    return cierre;
}

int TCajaActual::CajaDefecto()
{
    const QString caja = ValorCampoConsulta(
        QStringLiteral("SELECT Min(codigo) from TCAJA where Codigo in "
                       "(select c_caja from tcierre where abierto = 1 group by c_caja)"), 0);
    if (caja.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_NINGUNA_CAJA_ABIERTA")));
    return entero(caja);
}

void TCajaActual::UltimoCierre(int caja)
{
    int cierre = CierreActual(caja, false);
    if (cierre == 0)
        cierre = entero(ValorCampoConsulta(QStringLiteral("select Max(CODIGO) from TCIERRE where c_caja = ?"), 0, {caja}));
    if (cierre == 0 || !localiza(m_dm.TCierre, cierre))
        throw SinCierres(TraduceMensaje(QStringLiteral("RSE_SIN_CIERRES")));
}

double TCajaActual::SaldoCierreAnterior(int caja)
{
    abreCajaActual(m_dm.TCierre);
    if (m_dm.TCierre.isEmpty())
        return 0;
    // Only a desk without closings starts from 0: any other failure is raised, not guessed.
    try {
        UltimoCierre(caja);
    } catch (const SinCierres &) {
        return 0;
    }
    DataSet &c = m_dm.TCierre;
    if (c[QStringLiteral("ABIERTO")].asInteger() != 0)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CAJA_YA_ABIERTA"), {caja}));
    return c[QStringLiteral("TOTALFINALCAJA")].asFloat() - c[QStringLiteral("TOTALRETIRADO")].asFloat();
}

void TCajaActual::AbrirCaja(int caja)
{
    if (!localiza(m_dm.TCaja, caja))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_EXISTE_CAJA"), {caja}));
    const double saldo = DisplayFormat::roundTo(SaldoCierreAnterior(caja), 2);

    DataSet &c = m_dm.TCierre;
    Transaction &tx = DbContext::Actual().DBFArvelo();
    TransactionGuard guard(tx);
    c.insert();
    try {
        c[QStringLiteral("C_CAJA")].setAsInteger(caja);
        c[QStringLiteral("TOTALINICIALCAJA")].setAsFloat(saldo);
        TFRAbrirCierre dialogo(c);
        dialogo.setSaldoAnterior(saldo);
        if (DialogService::instance().execDialog(dialogo) != QDialog::Accepted)
            throw SilentAbort();
        dialogo.Aceptar();
        guard.commit();
    } catch (const SilentAbort &) {
        if (c.isEditing())
            c.cancel();
        throw;
    } catch (...) {
        if (c.isEditing())
            c.cancel();
        // Another workstation opened the desk between the check and this post: the index of open
        // closings refused this one.
        bool otra = false;
        try {
            otra = CierreActual(caja, false) != 0;
        } catch (...) {
        }
        if (otra)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CAJA_YA_ABIERTA"), {caja}));
        throw;
    }
    TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_CAJA"),
                                           {TIdioma::instancia().traduce(QStringLiteral("abierta")),
                                            DisplayFormat::dateTimeToStr(c[QStringLiteral("FECHAHORAAPERTURA")].asDateTime())}),
                         TUtilMensajes::IconoInfo);
}

bool TCajaActual::pideSaldoFinal(double &valor)
{
    const QString etiqueta = TIdioma::instancia().traduce(QStringLiteral("Introudzca el saldo final"));
    valor = 0;
    if (m_dm.PedirNumero)
        return m_dm.PedirNumero(etiqueta, 2, 10000, valor);
    QString texto = DisplayFormat::floatToStr(valor);
    if (!DialogService::pideTexto(QStringLiteral("Introduzca valor"), etiqueta, texto))
        return false;
    const auto n = DisplayFormat::parseFloat(texto);
    if (!n)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_NUMERO"), {texto}));
    valor = DisplayFormat::roundTo(*n, 2);
    return true;
}

void TCajaActual::confirmaDescuadre(double descuadre)
{
    // Whole cents: a balance that differs only by binary error closes without a question.
    const double centimos = std::round(descuadre * 100.0);
    if (centimos == 0)
        return;
    const QString importe = DisplayFormat::formatAmount(centimos / 100.0);
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_CIERRE_DESCUADRE"), {importe}, 2))
        throw SilentAbort();
}

void TCajaActual::CerrarCaja(int caja)
{
    if (!localiza(m_dm.TCaja, caja))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NOREGISTRO"),
                                             {TIdioma::instancia().traduce(QStringLiteral("caja")), caja}));
    const int cierre = CierreActual(caja, true);
    DataSet &c = m_dm.TCierre;
    if (!localiza(c, cierre))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_CIERRE_ABIERTO"), {caja}));

    const bool revision = c[QStringLiteral("ABIERTO")].asInteger() == 0;
    if (revision) {
        if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_CAJA_CERRADA")))
            throw SilentAbort();
    } else {
        m_dm.RecalcularCierre(cierre);
        localiza(c, cierre);
    }

    const bool rapido = config().CierreTPVNoDetallado.GetValor().toBool();
    double saldoFinal = 0;
    if (rapido) {
        if (revision)
            throw SilentAbort();
        if (!pideSaldoFinal(saldoFinal))
            throw SilentAbort();
        confirmaDescuadre(saldoFinal - c[QStringLiteral("SaldoTeoricoCalc")].asFloat());
    } else {
        if (!revision)
            c.edit();
        std::unique_ptr<QDialog> forma = TRegistroVentanas::CrearVentana(QStringLiteral("TFrCerrarCaja"), nullptr);
        const bool aceptado = DialogService::instance().execDialog(*forma) == QDialog::Accepted;
        if (!aceptado || revision) {
            if (c.isEditing())
                c.cancel();
            throw SilentAbort();
        }
        // The counted cash typed in the form is kept whatever the answer; only the close waits.
        try {
            confirmaDescuadre(c[QStringLiteral("TOTALFINALCAJA")].asFloat() - c[QStringLiteral("SaldoTeoricoCalc")].asFloat());
        } catch (...) {
            if (c.isEditing())
                c.post();
            throw;
        }
    }

    // Counted cash, close and final totals in one transaction that first locks the closing row,
    // so a sale being charged on the desk is either in these totals or waits for them.
    Transaction &tx = DbContext::Actual().DBFArvelo();
    {
        TransactionGuard guard(tx);
        try {
            // The row is locked when fetched: selectValue fetches it inside this transaction.
            m_dm.connection().selectValue(QStringLiteral("SELECT CODIGO FROM TCIERRE WHERE CODIGO = ? WITH LOCK"), {cierre});
            if (!c.isEditing())
                c.edit();
            if (rapido)
                c[QStringLiteral("TOTALFINALCAJA")].setAsFloat(saldoFinal);
            c[QStringLiteral("ABIERTO")].setAsInteger(0);
            c[QStringLiteral("FECHAHORACIERRE")].setValue(QDateTime::currentDateTime());
            c.post();
            m_dm.RecalcularCierre(cierre);
            guard.commit();
        } catch (...) {
            if (c.isEditing())
                c.cancel();
            throw;
        }
    }
    localiza(c, cierre);

    // Printed once, from the stored closing; a printer failure never undoes it.
    const bool imprimir = !rapido || TUtilCadena::validaEMail(config().SmtpUserEmailTPV.GetValor().toString());
    if (imprimir)
        imprimeCierre();

    TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_CAJA"),
                                           {TIdioma::instancia().traduce(QStringLiteral("cerrada")),
                                            DisplayFormat::dateTimeToStr(c[QStringLiteral("FECHAHORACIERRE")].asDateTime())}),
                         TUtilMensajes::IconoAviso);
}

void TCajaActual::imprimeCierre()
{
    if (!Imprimir)
        return;
    try {
        Imprimir(QStringLiteral("iCierre.txt"));
    } catch (const SilentAbort &) {
    } catch (...) {
        const QString texto = DialogService::exceptionText(std::current_exception());
        qWarning().noquote() << "Cierre guardado; no se pudo imprimir:" << texto;
        TUtilMensajes::Aviso(TraduceMensajeFmt(QStringLiteral("WRN_CIERRE_SIN_IMPRIMIR"), {texto}));
    }
}
