/*
 * Builds, signs and stores one TicketBAI record for a ticket or an invoice. Unidad holds one
 * record's state. preparar reads the document, its lines and the fiscal-year company, checks them
 * with ValidarDatos and prepares the XAdES signature without locking anything. emitir then locks
 * the company's chain head, chains the record to the previous one, signs it and stores it through
 * TGuardadoTBAI. crear runs both steps inside the connection's default transaction with a conflict
 * retry, commits when it owns the transaction and hands the file copy to TFicherosTBAI.
 * PrepararTicket and EmitirTicket split the same steps so a caller can prepare first and emit
 * inside its own open transaction.
 */
#include "pos/TTicketBAI.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "core/UtilRedondeo.h"
#include "data/TDM.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseCharset.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/AtomicFile.h"
#include "platform/sign/Pkcs12Credential.h"
#include "platform/sign/SignError.h"
#include "platform/sign/XadesSigner.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TGuardadoTBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <filesystem>

namespace {

// The user's text of a message key, in the workstation's language; the Spanish text when the
// packet lacks the key.
QString textoTicketBAI(const char *clave, const char *espanol, const QVariantList &args = {})
{
    const QString k = QString::fromLatin1(clave);
    const QString t = TIdioma::instancia().TraduceFormat(k, args);
    // A result equal to the key merely formatted with its arguments is taken as the packet lacking
    // the key, and the Spanish text is formatted with the same arguments instead.
    if (t == TIdioma::Formatea(k, args))
        return TIdioma::Formatea(QString::fromUtf8(espanol), args);
    return t;
}


double redondea(double v, int decimales)
{
    // escaladoRedondeado gives the value times 10^decimales as a rounded whole number; dividing by
    // the same power brings it back, so redondea(x, 2) keeps two decimals and redondea(x, 3) keeps
    // three.
    return UtilRedondeo::escaladoRedondeado(v, decimales) / std::pow(10.0, decimales);
}

// The workstation's signing certificate, read once while path, file and password stay the same.
std::shared_ptr<const Pkcs12Credential> credencialTicketBAI(const QString &certificado, const QString &clave)
{
    // Rechazar always throws, so the function only returns through the cached credential; a
    // missing path or a path that is not a regular file is refused before the cache is asked.
    if (certificado.isEmpty() || !QFileInfo(certificado).isFile())
        ETicketBAI::Rechazar("RSE_TBAI_SIN_CERTIFICADO", "No se puede acceder al ceriticado. Revise la configuración");
    try {
        return Pkcs12Credential::cached(certificado, clave);
    } catch (const SignError &e) {
        // A file that disappeared between the check and the read gets the same message as a
        // missing one; every other signing error is reported as an invalid certificate or
        // password.
        if (e.kind() == SignError::Kind::FileMissing)
            ETicketBAI::Rechazar("RSE_TBAI_SIN_CERTIFICADO", "No se puede acceder al ceriticado. Revise la configuración");
        ETicketBAI::Rechazar("RSE_TBAI_CERTIFICADO_INVALIDO", "Certificate invalid for signed. Check user and password");
    }
}

const QRegularExpression &patronNIF()
{
    // Anchored, built once: a letter, seven digits and a letter; eight digits and a letter; or a
    // letter and eight digits. Only the shape is checked, no control character.
    static const QRegularExpression re(QStringLiteral("^(([A-Za-z]\\d{7}[A-Za-z])|(\\d{8}[A-Za-z])|([A-Za-z]\\d{8}))$"));
    return re;
}

} // namespace

void ETicketBAI::Rechazar(const char *clave, const char *espanol, const QVariantList &args)
{
    // Always throws, so callers use it as a throw statement and nothing after it in the same
    // branch runs.
    throw ETicketBAI(textoTicketBAI(clave, espanol, args));
}

// ---------------------------------------------------------------------------------------------
// settings and entry points

TTicketBAI::Ajustes TTicketBAI::Ajustes::desde(const TLocalConfig &config)
{
    // A copy of the workstation settings taken at call time; the licences and the developer NIF
    // fall back to the defaults in TTicketBAIConstantes.
    Ajustes a;
    a.HabilitarTBAI = config.HabilitarTBAI.Valor().toBool();
    a.CertificadoTBAI = config.CertificadoTBAI.Valor().toString();
    a.PassCertTBAI = config.PassCertTBAI.Valor().toString();
    a.NumeroSerieDispositivoTBAI = config.NumeroSerieDispositivoTBAI.Valor().toString();
    a.DebugModeTBAI = config.DebugModeTBAI.Valor().toBool();
    a.LicenciaTBAI = config.LeerCadena(QStringLiteral("LicenciaTBAI"), TTicketBAIConstantes::LicenciaDefecto());
    a.LicenciaTBAIPruebas =
        config.LeerCadena(QStringLiteral("LicenciaTBAIPruebas"), TTicketBAIConstantes::LicenciaPruebasDefecto());
    a.NIFDesarrolladorTBAI =
        config.LeerCadena(QStringLiteral("NIFDesarrolladorTBAI"), TTicketBAIConstantes::NIFDesarrolladorDefecto());
    a.Version = TUtilFicheros::version();
    return a;
}

TTicketBAI::Entorno TTicketBAI::Entorno::Global()
{
    // Without an open data module there is no connection to work on, so the call throws instead of
    // returning an empty environment.
    TDM *dm = TDM::Global();
    if (!dm)
        throw ETicketBAI(TraduceMensaje(QStringLiteral("RSE_SIN_BASE_ABIERTA")));
    Entorno e;
    e.conexion = &dm->connection();
    e.ajustes = Ajustes::desde(dm->config());
    return e;
}

QString TTicketBAI::createFromTicket(int codigo, bool enviar)
{
    // The Global variants read the settings again on every call, so a change to the local
    // configuration applies to the next record.
    return crear(Entorno::Global(), codigo, enviar, true);
}

QString TTicketBAI::createFromFactura(int codigo, bool enviar)
{
    return crear(Entorno::Global(), codigo, enviar, false);
}

QString TTicketBAI::createFromTicket(const Entorno &entorno, int codigo, bool enviar)
{
    return crear(entorno, codigo, enviar, true);
}

QString TTicketBAI::createFromFactura(const Entorno &entorno, int codigo, bool enviar)
{
    return crear(entorno, codigo, enviar, false);
}

std::function<void(Connection &, int, bool)> &TTicketBAI::EnvioTrasCommit()
{
    // Each hook is a function-local static: one slot per process, empty until a caller assigns it
    // through the returned reference.
    static std::function<void(Connection &, int, bool)> f;
    return f;
}

std::function<void(const QString &)> &TTicketBAI::AvisoFicheroNoEscrito()
{
    static std::function<void(const QString &)> f;
    return f;
}

std::function<void(int, bool)> &TTicketBAI::VisorDepuracion()
{
    static std::function<void(int, bool)> f;
    return f;
}

QString TTicketBAI::SerieTicket(const QDate &fecha, const QString &serie)
{
    // Only the series code is trimmed: a code " A1 " on a date gives "TK-" + that date's year +
    // "-A1", the form nombreFichero later splits on its dashes.
    return QStringLiteral("TK-") + QString::number(fecha.year()) + QLatin1Char('-') + serie.trimmed();
}

// ---------------------------------------------------------------------------------------------
// one record

struct TTicketBAI::Unidad {
    // Refers to the environment, the connection and the transaction without owning them, so all
    // three must outlive the unit; in a Borrador the environment is the Borrador's own copy.
    const Entorno &entorno;
    Connection &c;
    Transaction &tx;
    bool esTicket;
    int codigo;
    bool enviar;
    TTicketBAI t;
    // enviarTrasCommit and firmado stay false and empty until GuardarResultado fills them;
    // pendiente reads them afterwards.
    bool enviarTrasCommit = false;
    QByteArray firmado;
    QString descripcionPropia;

    // `nombrados` off: the text goes as it is (an EXECUTE BLOCK names its own variables).
    Row fila(const QString &sql, const QVariantList &params, bool *hay = nullptr, bool nombrados = true)
    {
        Statement st(c, &tx);
        st.prepare(sql, nombrados);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        Row r;
        const bool ok = st.fetch(r);
        st.close();
        if (hay)
            *hay = ok;
        return r;
    }

    QList<Row> filas(const QString &sql, const QVariantList &params) { return Statement::allRows(c, &tx, sql, params); }

    // Returns the affected row count; used here to run a procedure whose count is not read.
    int ejecutar(const QString &sql, const QVariantList &params)
    {
        Statement st(c, &tx);
        st.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
        st.execute();
        return st.rowsAffected();
    }

    // Set in preparar from the first company row; emitir locks the chain head of this company.
    int codigoEmpresa = 0;
    QString carpeta;   // the records' folder, with its trailing slash
    // Made once in prepararFirma and reused by emitir, so a step that runs again signs with the
    // same Id and signing time.
    std::shared_ptr<const XadesSigner::Prepared> firma;
    TTicketBAI::Esqueleto esqueleto;
    // False when PrepararEsqueleto could not build a skeleton; emitir then generates the whole XML
    // instead.
    bool hayEsqueleto = false;

    QString hacer();
    bool preparar();
    // `cabezaLeida`: the chain head as the caller read and locked it; null, read and locked here.
    QString emitir(bool saltarEmitido, const Row *cabezaLeida = nullptr);
    void prepararFirma();
    bool leerTicket();
    bool leerFactura();
    void CargarConfiguracion(const Row &empresa);
    QString nombreFichero() const;
    void lineasTicket();
    void lineasFactura(bool exentoRecargo);
    QString GuardarResultado(const QByteArray &firmado);
    TFicherosTBAI::Pendiente pendiente(const QString &ruta) const;
};

TTicketBAI::Borrador::Borrador(const Entorno &entorno) : m_entorno(entorno) {}

TTicketBAI::Borrador::~Borrador() = default;

namespace {

// The defaults of what a caller may leave out of its environment.
TTicketBAI::Entorno completo(const TTicketBAI::Entorno &dado)
{
    // Fills only what is missing: the real clock and a signature Id of "Signature-" plus a fresh
    // UUID without braces; a missing connection is refused.
    TTicketBAI::Entorno e = dado;
    if (!e.conexion)
        throw ETicketBAI(TraduceMensaje(QStringLiteral("RSE_SIN_BASE_ABIERTA")));
    if (!e.reloj)
        e.reloj = [] { return QDateTime::currentDateTime(); };
    if (!e.idFirma)
        e.idFirma = [] { return QStringLiteral("Signature-") + QUuid::createUuid().toString(QUuid::WithoutBraces); };
    return e;
}

} // namespace

TFicherosTBAI::Pendiente TTicketBAI::Unidad::pendiente(const QString &ruta) const
{
    // The debug flag is set only when a record was produced (non-empty path) and debug mode is on.
    return TFicherosTBAI::Pendiente{&c, codigo, esTicket, enviarTrasCommit, !ruta.isEmpty() && entorno.ajustes.DebugModeTBAI, ruta, firmado};
}

std::unique_ptr<TTicketBAI::Borrador> TTicketBAI::PrepararTicket(const Entorno &entorno, int codigo, bool enviar)
{
    // The Borrador keeps the completed environment, and its Unidad refers to that copy, not to the
    // caller's argument.
    std::unique_ptr<Borrador> b(new Borrador(completo(entorno)));
    Connection &c = *b->m_entorno.conexion;
    b->m_unidad.reset(new Unidad{b->m_entorno, c, c.defaultTransaction(), true, codigo, enviar, TTicketBAI(), false,
                                 QByteArray(), QString()});
    // A null result means no record is needed: the series is not subject or the ticket already has
    // one. Nothing has been locked or written by then.
    if (!b->m_unidad->preparar())
        return nullptr;
    return b;
}

QString TTicketBAI::EmitirTicket(Borrador &borrador, int numero)
{
    Unidad &u = *borrador.m_unidad;
    // Emission must run inside a transaction the caller opened; the record becomes durable with
    // the caller's commit, not here.
    if (!u.tx.inTransaction())
        throw std::logic_error("EmitirTicket fuera de una transacción abierta");
    // The number given here replaces the one read in leerTicket and is used in the file name and
    // the signed XML.
    u.t.facturaActual.numerofactura = numero;
    // With saltarEmitido false the ticket is not re-read for an existing IDTBAI; preparar already
    // refused one that had it.
    const QString ruta = u.emitir(false);
    // The pending file copy is only noted, since the commit belongs to the caller.
    TFicherosTBAI::Apuntar(u.pendiente(ruta));
    return ruta;
}

QString TTicketBAI::EmitirTicket(Borrador &borrador, int numero, const Row &cabeza)
{
    Unidad &u = *borrador.m_unidad;
    if (!u.tx.inTransaction())
        throw std::logic_error("EmitirTicket fuera de una transacción abierta");
    // The row must hold series, number, date and signature in that order, as emitir's own query
    // reads them, and the caller must already hold its lock.
    if (cabeza.size() < 4)
        throw std::logic_error("EmitirTicket sin la cabeza de la cadena");
    u.t.facturaActual.numerofactura = numero;
    const QString ruta = u.emitir(false, &cabeza);
    TFicherosTBAI::Apuntar(u.pendiente(ruta));
    return ruta;
}

int TTicketBAI::Borrador::Empresa() const
{
    return m_unidad->codigoEmpresa;
}

QString TTicketBAI::crear(const Entorno &entornoDado, int codigo, bool enviar, bool esTicket)
{
    const Entorno entorno = completo(entornoDado);
    Connection &c = *entorno.conexion;
    Transaction &tx = c.defaultTransaction();
    TransactionGuard guard(tx);
    // True only when the guard opened the transaction itself; then this call commits, otherwise
    // the caller does.
    const bool propia = guard.ownsTransaction();

    QString resultado;
    TFicherosTBAI::Pendiente pendiente{&c, codigo, esTicket, false, false, QString(), QByteArray()};
    try {
        // Another till holds or just moved the chain head: the step runs again from a savepoint
        // and reads the head anew once the other commits.
        ConflictRetry::Ejecutar(tx, [&] {
            // Built anew inside the lambda so a rerun after a conflict starts from a fresh
            // document, lines and chain data.
            Unidad u{entorno, c, tx, esTicket, codigo, enviar, TTicketBAI(), false, QByteArray(), QString()};
            resultado = u.hacer();
            pendiente = u.pendiente(resultado);
        }, ConflictRetry::UnaVez());
    } catch (const ConflictoPersistente &) {
        // A conflict that persists after the retry is turned into an ETicketBAI with the user's
        // text.
        ETicketBAI::Rechazar("RSE_TBAI_CONFLICTO",
                         "Otro puesto está emitiendo registros TicketBAI. No se ha guardado nada; vuelva a intentarlo.");
        throw;
    }
    // An empty result means no record was needed or another workstation emitted it first; nothing
    // is committed or noted.
    if (resultado.isEmpty())
        return resultado;
    // The commit comes before TrasCommit so the file copy is written only for a record that is
    // stored; inside a caller's transaction it is only noted.
    if (propia) {
        guard.commit();
        TFicherosTBAI::TrasCommit(c, pendiente);
    } else {
        TFicherosTBAI::Apuntar(pendiente);
    }
    return resultado;
}

QString TTicketBAI::Unidad::hacer()
{
    // saltarEmitido is true here: a document another workstation emitted while this one waited for
    // the head is left alone.
    return preparar() ? emitir(true) : QString();
}

// What the record says of its document, its lines and its issuer, read and checked: no row another
// workstation needs is touched.
bool TTicketBAI::Unidad::preparar()
{
    // False from the readers means the series is not subject or the document already has a record;
    // this is checked before the enabled flag, so those documents pass on a workstation with
    // TicketBAI off.
    const bool emitir = esTicket ? leerTicket() : leerFactura();
    if (!emitir)
        return false;
    if (!entorno.ajustes.HabilitarTBAI)
        ETicketBAI::Rechazar("RSE_TBAI_DESHABILITADO",
                "La serie de este documento exige registro TicketBAI, pero TicketBAI no está habilitado en la "
                "configuración local de este puesto. No se ha guardado nada.");
    bool hay = false;
    // ORDER BY CODIGO makes the first fiscal-year company the issuer when the table holds several
    // rows.
    const Row empresa = fila(QStringLiteral("SELECT CODIGO, RAZONSOCIAL, NIF, EXPEDIDORREGIMENSIMPLIFICADO, "
                                            "DESCRIPCIONFACTURATBAI, DESCRIPCIONTICKETTBAI, RUTATBAI, HACIENDATBAI, "
                                            "ENTORNOPRUEBASTBAI FROM TEMPRESA_EJERCICIO ORDER BY CODIGO"),
                             {}, &hay);
    if (!hay)
        ETicketBAI::Rechazar("RSE_TBAI_SIN_EMPRESA", "No se encuentran los datos de la empresa del ejercicio.");
    codigoEmpresa = empresa.at(0).toInt();
    CargarConfiguracion(empresa);
    // Invoice lines are loaded inside leerFactura; ticket lines are loaded here, before
    // validation, because ValidarDatos checks the lines and the VAT groups.
    if (esTicket)
        lineasTicket();
    t.ValidarDatos();
    // Signature and skeleton are prepared before emitir takes the head lock, so the lock is held
    // only for numbering, signing and storing.
    prepararFirma();
    hayEsqueleto = t.PrepararEsqueleto(esqueleto);
    return true;
}

// The chain head, held from here until the caller's transaction ends: the record chains to it, is
// signed and stored, and the head moves to it. `saltarEmitido`: a document emitted meanwhile by
// another workstation is left as it is (empty result).
QString TTicketBAI::Unidad::emitir(bool saltarEmitido, const Row *cabezaLeida)
{
    // Cleared first so a rerun does not keep a previous attempt's chain data when the head turns
    // out to be empty.
    t.hayAnterior = false;
    t.facturaAnterior = TTipoFactura();
    const Row cabeza = cabezaLeida ? *cabezaLeida
                                   : fila(QStringLiteral("SELECT ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI, "
                                                         "ULTIMASIGNATURETBAI FROM TEMPRESA_EJERCICIO WHERE CODIGO = ? WITH LOCK"),
                                          {codigoEmpresa});
    if (saltarEmitido) {
        const QString tabla = esTicket ? QStringLiteral("TTICKET") : QStringLiteral("TFACTURA");
        // Read only after the head is held: a non-empty IDTBAI means another workstation emitted
        // this document meanwhile, and the empty result stops without signing.
        if (!fila(QStringLiteral("SELECT IDTBAI FROM %1 WHERE CODIGO = ?").arg(tabla), {codigo}).value(0).toString().isEmpty())
            return QString();
    }
    // A null number at the head means no record has been stored yet, so this one is the first of
    // the chain and states no previous record.
    if (!cabeza.at(1).isNull()) {
        t.hayAnterior = true;
        t.facturaAnterior.serie = cabeza.at(0).toString();
        t.facturaAnterior.numerofactura = cabeza.at(1).toInt();
        t.facturaAnterior.FechaExpedicion = cabeza.at(2).toDateTime().date();
        t.facturaAnterior.FirmaTBAI = cabeza.at(3).toString();
        // A head with a number but no signature or date cannot be chained, so emission stops
        // rather than sign a broken chain.
        if (t.facturaAnterior.FirmaTBAI.trimmed().isEmpty() || !t.facturaAnterior.FechaExpedicion.isValid())
            ETicketBAI::Rechazar("RSE_TBAI_CABEZA_INCOMPLETA",
                    "El último registro TicketBAI guardado (%s %d) no tiene firma o fecha; no se puede encadenar el "
                    "siguiente. Revise los datos TicketBAI de la empresa.",
                    {t.facturaAnterior.serie, t.facturaAnterior.numerofactura});
    }
    // Built only now because the file name carries the number, which EmitirTicket may have set
    // after preparar.
    t.ruta = carpeta + nombreFichero();
    // Only what depends on the number and the chain is done here: the rest of the document and of
    // the signature was prepared before the head was taken.
    XadesSigner::Result r;
    try {
        r = XadesSigner::sign(hayEsqueleto ? t.XMLDesdeEsqueleto(esqueleto) : t.GenerarXML(), *firma);
    } catch (const SignError &e) {
        ETicketBAI::Rechazar("RSE_TBAI_FIRMA", "No se pudo firmar el registro TicketBAI: %s", {e.message()});
    }
    // The signature value is kept in the document because GuardarResultado derives the identifier
    // and the QR from it.
    t.facturaActual.FirmaTBAI = r.signatureValue;
    return GuardarResultado(r.signedXml);
}

// Certificate, Ids, signing time, signed properties and KeyInfo: nothing that waits for the number
// or the previous record. A step run again after a rollback signs with the same ones.
void TTicketBAI::Unidad::prepararFirma()
{
    const auto credencial = credencialTicketBAI(entorno.ajustes.CertificadoTBAI, entorno.ajustes.PassCertTBAI);
    try {
        firma = XadesSigner::prepare(DocumentoVacio(), *credencial, t.ConfigurarFirmaXAdES(entorno.idFirma(), entorno.reloj()));
    } catch (const SignError &e) {
        ETicketBAI::Rechazar("RSE_TBAI_FIRMA", "No se pudo firmar el registro TicketBAI: %s", {e.message()});
    }
}

void TTicketBAI::Unidad::CargarConfiguracion(const Row &empresa)
{
    // Column positions follow the SELECT in preparar: 1 name, 2 NIF, 3 regime, 4 and 5
    // descriptions, 6 folder, 7 province, 8 test flag.
    t.facturaActual.EmisorRazonSocial = empresa.at(1).toString().trimmed();
    t.facturaActual.EmisorNIF = empresa.at(2).toString().trimmed();
    t.ExpedidorRegimenSimplificado = empresa.at(3).toInt() == 1 ? QStringLiteral("S") : QStringLiteral("N");
    t.DescripcionFactura_Factura = empresa.at(4).toString();
    t.DescripcionFactura_Ticket = empresa.at(5).toString();
    t.HaciendaTBAI = empresa.at(7).toInt();
    t.EntornoPruebasTBAI = empresa.at(8).toInt() == 1;

    const QString rutaTBAI = empresa.at(6).toString().trimmed();
    // The folder must already exist as a directory; it is not created here.
    if (rutaTBAI.isEmpty() || !QFileInfo(rutaTBAI).isDir())
        ETicketBAI::Rechazar("RSE_TBAI_RUTA", "Debe configurar un dato válido para la ruta TBAI en la configuración local");
    // Made absolute with a trailing slash so emitir can append the file name directly.
    carpeta = QDir(rutaTBAI).absolutePath() + QLatin1Char('/');
    t.ruta = carpeta;
    t.DispositivoTBAI = entorno.ajustes.NumeroSerieDispositivoTBAI.trimmed();
    if (t.DispositivoTBAI.isEmpty())
        ETicketBAI::Rechazar("RSE_TBAI_DISPOSITIVO",
                "Debe configurar el valor de Número de serie de DispositivoTBAI en la configuración local");
    t.idvesionSoftwareTBAI = entorno.ajustes.Version;
    // The licence depends on the province and on whether the company works in the test
    // environment.
    t.LicenciaTBAI = TTicketBAIConstantes::Licencia(t.HaciendaTBAI, t.EntornoPruebasTBAI, entorno.ajustes.LicenciaTBAI,
                                                    entorno.ajustes.LicenciaTBAIPruebas);
    t.NIFDesarrollador = entorno.ajustes.NIFDesarrolladorTBAI;

    TTipoFactura &f = t.facturaActual;
    // An invoice says what it is about in its remarks; without them the company's description.
    f.DescripcionFactura = f.esTicket                      ? t.DescripcionFactura_Ticket
                           : !descripcionPropia.isEmpty() ? descripcionPropia
                                                          : t.DescripcionFactura_Factura;
}

QString TTicketBAI::Unidad::nombreFichero() const
{
    const TTipoFactura &f = t.facturaActual;
    // The file name carries the series: two series share numbers.
    const QString prefijo = f.esTicket ? QStringLiteral("TK_") : QStringLiteral("FR_");
    // A series code is typed by the shop: only letters and digits reach the path.
    QString serieFila = f.serie.section(QLatin1Char('-'), 2);
    for (QChar &ch : serieFila)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128))
            ch = QLatin1Char('_');
    return prefijo + QString::number(f.FechaExpedicion.year()) + QLatin1Char('_') + serieFila + QLatin1Char('_')
           + QString::number(f.numerofactura) + QStringLiteral(".xml");
}

bool TTicketBAI::Unidad::leerTicket()
{
    bool hay = false;
    const Row r = fila(QStringLiteral("SELECT T.IDTBAI, T.CODIGO, T.NUMEROTICKET, T.C_SERIE, T.FECHAHORA, T.SUBTOTAL, "
                                      "S.SUJETATBAI, T.RECTIFICATIVA, T.CODIGORECTIFICATIVA, T.TIPORECTIFICATIVA, "
                                      "T.NUMEROFACTURARECTIFICADA, T.SERIEFACTURARECTIFICADA, T.FECHAFACTURARECTIFICADA, "
                                      "T.CAUSANOSUJETA FROM TTICKET T LEFT JOIN TSERIE S ON S.CODIGO = T.C_SERIE "
                                      "WHERE T.CODIGO = ?"),
                       {codigo}, &hay);
    if (!hay)
        ETicketBAI::Rechazar("RSE_TBAI_NO_TICKET", "No se encuentra el ticket %d", {codigo});
    // A ticket whose series row is missing reads SUJETATBAI as null, which counts as not subject;
    // one that already has an IDTBAI needs no new record.
    if (r.at(6).toInt() != 1 || !r.at(0).toString().isEmpty())
        return false;
    TTipoFactura &f = t.facturaActual;
    f.esTicket = true;
    f.FacturaSimplificada = QStringLiteral("S");
    f.IDFactura = r.at(1).toInt();
    const QDateTime fh = r.at(4).toDateTime();
    // The full series combines the ticket's year and its code, so the same code and number in
    // another year make a different record.
    f.serie = SerieTicket(fh.date(), r.at(3).toString());
    f.numerofactura = r.at(2).toInt();
    f.FechaExpedicion = f.FechaOperacion = fh.date();
    // A ticket states the time it was made; an invoice states the clock's time at emission
    // instead.
    f.HoraExpedicion = fh.time().toString(QStringLiteral("HH:mm:ss"));
    f.ImporteTotal = r.at(5).toDouble();
    f.RentecionSoportada = 0;
    f.RegimenIVA = QStringLiteral("01");
    f.SujetaIVA = true;
    f.CausaNoSujeta = r.at(13).toString();
    f.FacturaRectificativa = r.at(7).toInt() != 0;
    f.CodigoFacturaRectificactiva = r.at(8).toString().trimmed();
    f.TipoFacturaRectificactiva = r.at(9).toString().trimmed();
    f.NumeroFacturaRectificactiva = r.at(10).toInt();
    f.FechaFacturaRectificativa = r.at(12).toDateTime().date();
    // The corrected ticket was issued under its full series, not the bare code.
    const QString serieCorregida = r.at(11).toString().trimmed();
    f.SerieFacturaRectificativa = SerieTicket(f.FechaFacturaRectificativa, serieCorregida);
    // Debug mode marks every record to be sent.
    f.Enviar = enviar || entorno.ajustes.DebugModeTBAI;
    f.IDTicketBAI = r.at(0).toString();
    if (f.FacturaRectificativa) {
        if (!f.FechaFacturaRectificativa.isValid())
            ETicketBAI::Rechazar("RSE_TBAI_RECTIFICADA_FECHA", "El documento rectificativo no indica la fecha del documento que corrige.");
        // Amounts of the corrected ticket, from its lines.
        const QList<Row> ls = filas(QStringLiteral("SELECT D.SUBTOTAL, I.IVA FROM TDETALLETICKET D "
                                                   "JOIN TTICKET T ON T.CODIGO = D.C_TICKET "
                                                   "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                                                   "LEFT JOIN TIVA I ON I.CODIGO = A.C_IVA "
                                                   "WHERE T.C_SERIE = ? AND T.NUMEROTICKET = ?"),
                                    {serieCorregida, f.NumeroFacturaRectificactiva});
        // Ticket subtotals include VAT, so each one is divided by 1 + rate/100: one line of 12.10
        // at 21% gives a base of 10.00 and a quota of 2.10. Corrected lines are matched by series
        // code and ticket number only; when none match, base and quota stay 0.
        double base = 0, total = 0;
        for (const Row &l : ls) {
            base += l.at(0).toDouble() / (1 + l.at(1).toDouble() / 100);
            total += l.at(0).toDouble();
        }
        f.BaseFacturaRectificativa = redondea(base, 2);
        f.CuotaFacturaRectificativa = redondea(total - f.BaseFacturaRectificativa, 2);
        f.CuotaRecargoFacturaRectificativa = 0;
    }
    return true;
}

void TTicketBAI::Unidad::lineasTicket()
{
    // Sorted on "D.CODIGO + 0": ordered by the bare key the engine walks the primary key index of
    // every line of the shop's history (9 ms a sale with a million lines) instead of reading the
    // ticket's own lines by C_TICKET and sorting those few.
    const QList<Row> ls = filas(QStringLiteral("SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, "
                                               "I.IVA, A.CAUSAEXENCION, D.C_ARTICULO FROM TDETALLETICKET D "
                                               "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                                               "LEFT JOIN TIVA I ON I.CODIGO = A.C_IVA "
                                               "WHERE D.C_TICKET = ? ORDER BY D.CODIGO + 0"),
                                {codigo});
    // Exempt lines are grouped by their article's exemption cause, taxed lines by rate; the rate
    // key is the rate scaled by 100 and rounded, so 21 and 21.0 share 2100.
    QMap<QString, GrupoIVA> exentos;
    QMap<qint64, GrupoIVA> tipos;
    QMap<qint64, double> brutoPorTipo;
    int n = 0;
    for (const Row &l : ls) {
        ++n;
        // A line without a rate would fall out of the breakdown, which then no longer adds up.
        if (l.at(5).isNull())
            ETicketBAI::Rechazar("RSE_TBAI_LINEA_SIN_IVA",
                    "La línea %d (%s) no tiene tipo de IVA; el registro TicketBAI no puede emitirse.",
                    {n, l.at(0).toString().isEmpty() ? l.at(7).toString() : l.at(0).toString()});
        const double rate = l.at(5).toDouble();
        const double divisor = 1 + rate / 100;
        Linea x;
        x.Descripcion = l.at(0).toString();
        x.Cantidad = l.at(1).toDouble();
        // Ticket prices include VAT; the unit price and the discount are brought to net with the
        // same divisor. Quantity 2, price 12.10, 21% and 10% discount give 10.000 and 2.000.
        x.ImporteUnitario = redondea(l.at(2).toDouble() / divisor, 3);
        x.Descuento = redondea(l.at(1).toDouble() * l.at(2).toDouble() / divisor * l.at(3).toDouble() / 100, 3);
        // The line total stays as stored, VAT included.
        x.ImporteTotal = l.at(4).toDouble();
        t.lineas << x;
        if (rate == 0) {
            const QString causa = l.at(6).toString().trimmed();
            GrupoIVA &g = exentos[causa];
            g.CausaExencion = causa;
            g.Base += l.at(4).toDouble();
        } else {
            const qint64 k = qint64(UtilRedondeo::escaladoRedondeado(rate, 2));
            // The gross sum is kept per rate so the quota can be derived from it instead of being
            // summed line by line.
            brutoPorTipo[k] += l.at(4).toDouble();
            GrupoIVA &g = tipos[k];
            g.Tipo = rate;
            // Net amounts are summed unrounded and rounded once per group, so rounding differences
            // between lines do not add up.
            g.Base += l.at(4).toDouble() / divisor;
        }
    }
    // Exempt groups go first, ordered by cause, then taxed groups ordered by rate, as QMap
    // iterates by key.
    for (GrupoIVA g : exentos) {
        g.Base = redondea(g.Base, 2);
        t.grupos << g;
    }
    for (auto it = tipos.begin(); it != tipos.end(); ++it) {
        GrupoIVA g = it.value();
        g.Base = redondea(g.Base, 2);
        // Quota = gross sum − rounded base, so base and quota always add up to the lines' gross:
        // two lines of 12.10 at 21% give 24.20, base 20.00, quota 4.20.
        g.Cuota = redondea(brutoPorTipo.value(it.key()) - g.Base, 2);
        t.grupos << g;
    }
}

bool TTicketBAI::Unidad::leerFactura()
{
    bool hay = false;
    // The record states the invoice as its lines stand: the breakdown and totals are brought to
    // them first (nothing for an invoice already signed), so its total is the invoice's.
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PRECALCULARFACTURA ?"), {codigo});
    // The customer as the invoice was issued to (kept when it was numbered), the card otherwise.
    const Row r = fila(QStringLiteral("SELECT F.IDTBAI, F.CODIGO, F.NUMEROFACTURA, F.C_SERIE, F.FECHAFACTURA, "
                                      "F.TOTALFACTURA, F.TOTALRETENCION, COALESCE(F.DESTRAZONSOCIAL, C.RAZONSOCIAL), "
                                      "COALESCE(F.DESTNIF, C.NIF), COALESCE(F.DESTCPOSTAL, C.CPOSTAL), "
                                      "COALESCE(F.DESTDOMICILIO, C.DOMICILIO), "
                                      "S.SUJETATBAI, F.CAUSANOSUJETA, F.RECTIFICATIVA, F.CODIGORECTIFICATIVA, "
                                      "F.TIPORECTIFICATIVA, F.NUMEROFACTURARECTIFICADA, F.SERIEFACTURARECTIFICADA, "
                                      "F.FECHAFACTURARECTIFICADA, F.REGIMENIVA, F.EXENTOIMPUESTOS, F.EXENTORECARGO, "
                                      "F.OBSERVACIONES FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE "
                                      "LEFT JOIN TSERIE S ON S.CODIGO = F.C_SERIE WHERE F.CODIGO = ?"),
                       {codigo}, &hay);
    if (!hay)
        ETicketBAI::Rechazar("RSE_TBAI_NO_FACTURA", "No se encuentra la factura %d", {codigo});
    if (r.at(11).toInt() != 1 || !r.at(0).toString().isEmpty())
        return false;
    TTipoFactura &f = t.facturaActual;
    f.esTicket = false;
    f.DestinatarioNIF = r.at(8).toString().trimmed();
    if (f.DestinatarioNIF.isEmpty())
        f.DestinatarioNIF = QStringLiteral("00000000T");
    f.DestinatarioRazonSocial = r.at(7).toString().trimmed();
    // Postcodes are kept as integers: Araba's 01xxx must get their leading zero back.
    const int cp = r.at(9).toInt();
    // 0 or below means no postcode; 1234 becomes "01234"; six or more digits are written as they
    // are.
    f.DestinatarioCodigoPostal = cp <= 0 ? QString() : cp < 100000 ? QStringLiteral("%1").arg(cp, 5, 10, QLatin1Char('0'))
                                                                   : QString::number(cp);
    f.DestinatarioDireccion = r.at(10).toString().trimmed();
    f.IDFactura = r.at(1).toInt();
    const QDate fecha = r.at(4).toDateTime().date();
    f.serie = QStringLiteral("FR-") + QString::number(fecha.year()) + QLatin1Char('-') + r.at(3).toString().trimmed();
    f.numerofactura = r.at(2).toInt();
    f.FechaExpedicion = f.FechaOperacion = fecha;
    // The time comes from the environment's clock, so a fixed clock gives a fixed time.
    f.HoraExpedicion = entorno.reloj().time().toString(QStringLiteral("HH:mm:ss"));
    f.RentecionSoportada = r.at(6).toDouble();
    // The record's total is the invoice's gross total (bases, VAT and surcharge, which the
    // authorities check against the breakdown); the withholding goes only in RetencionSoportada.
    // TOTALFACTURA is what the customer pays: net of the withholding unless the invoice is
    // VAT-exempt, whose total never subtracted it.
    f.ImporteTotal = r.at(5).toDouble() + (r.at(20).toInt() == 0 ? f.RentecionSoportada : 0);
    f.FacturaSimplificada = QStringLiteral("N");
    f.RegimenIVA = r.at(19).toString().trimmed();
    if (f.RegimenIVA.isEmpty())
        f.RegimenIVA = QStringLiteral("01");
    // An exempt invoice is stated as not subject, so ValidarDatos then requires a cause; "OT" is
    // used when the invoice has none.
    f.SujetaIVA = r.at(20).toInt() == 0;
    f.CausaNoSujeta = r.at(12).toString().trimmed();
    if (f.CausaNoSujeta.isEmpty())
        f.CausaNoSujeta = QStringLiteral("OT");
    f.FacturaRectificativa = r.at(13).toInt() != 0;
    f.CodigoFacturaRectificactiva = r.at(14).toString().trimmed();
    f.TipoFacturaRectificactiva = r.at(15).toString().trimmed();
    f.NumeroFacturaRectificactiva = r.at(16).toInt();
    f.FechaFacturaRectificativa = r.at(18).toDateTime().date();
    const QString serieCorregida = r.at(17).toString().trimmed();
    // The corrected series takes the year of the corrected invoice's date, not of this one.
    f.SerieFacturaRectificativa = QStringLiteral("FR-") + QString::number(f.FechaFacturaRectificativa.year())
                                  + QLatin1Char('-') + serieCorregida;
    f.Enviar = enviar || entorno.ajustes.DebugModeTBAI;
    f.IDTicketBAI = r.at(0).toString();
    // simplified() joins the remarks into one line; when empty, CargarConfiguracion uses the
    // company's invoice description.
    descripcionPropia = r.at(22).toString().simplified();
    const bool exentoRecargo = r.at(21).toInt() != 0;
    if (f.FacturaRectificativa) {
        if (!f.FechaFacturaRectificativa.isValid())
            ETicketBAI::Rechazar("RSE_TBAI_RECTIFICADA_FECHA", "El documento rectificativo no indica la fecha del documento que corrige.");
        // The corrected invoice is the one of that series and number (unique in the fiscal year).
        f.BaseFacturaRectificativa = f.CuotaFacturaRectificativa = f.CuotaRecargoFacturaRectificativa = 0;
        bool encontrada = false;
        const Row o = fila(QStringLiteral("SELECT BASEIMPONIBLE, TOTALIVA, TOTALRECARGO, EXENTOIMPUESTOS, EXENTORECARGO "
                                          "FROM TFACTURA WHERE C_SERIE = ? AND NUMEROFACTURA = ?"),
                           {serieCorregida, f.NumeroFacturaRectificactiva}, &encontrada);
        // VAT quota is taken only when the corrected invoice was not exempt, and surcharge only
        // when it was exempt from neither; an invoice that is not found leaves all three at 0.
        if (encontrada) {
            f.BaseFacturaRectificativa = o.at(0).toDouble();
            if (o.at(3).toInt() == 0) {
                f.CuotaFacturaRectificativa = o.at(1).toDouble();
                if (o.at(4).toInt() == 0)
                    f.CuotaRecargoFacturaRectificativa = o.at(2).toDouble();
            }
        }
    }
    // The lines come after descripcionPropia is set, and preparar validates only after this
    // returns.
    lineasFactura(exentoRecargo);
    return true;
}

void TTicketBAI::Unidad::lineasFactura(bool exentoRecargo)
{
    // Read from the invoice's notes ("AL.CODIGO + 0" keeps the lines from being the driving table):
    // joined the other way round, the engine read every delivery-note line of the shop for each
    // record.
    const QList<Row> ls = filas(QStringLiteral("SELECT D.DESCRIPCION, D.CANTIDAD, D.PRECIO, D.DESCUENTO, D.SUBTOTAL, "
                                               "D.IVA, D.RECARGO, A.CAUSAEXENCION, D.C_ARTICULO FROM TALBARAN AL "
                                               "JOIN TDETALLEALBARAN D ON D.C_ALBARAN = AL.CODIGO + 0 "
                                               "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                                               "WHERE AL.C_FACTURA = ? ORDER BY AL.CODIGO, D.CODIGO"),
                                {codigo});
    QMap<QString, GrupoIVA> exentos;
    int n = 0;
    for (const Row &l : ls) {
        ++n;
        if (l.at(5).isNull())
            ETicketBAI::Rechazar("RSE_TBAI_LINEA_SIN_IVA",
                    "La línea %d (%s) no tiene tipo de IVA; el registro TicketBAI no puede emitirse.",
                    {n, l.at(0).toString().isEmpty() ? l.at(8).toString() : l.at(0).toString()});
        // Delivery-note prices and subtotals are net, unlike ticket lines.
        const double sub = l.at(4).toDouble();
        const double iva = l.at(5).toDouble();
        const double recargo = l.at(6).toDouble();
        Linea x;
        x.Descripcion = l.at(0).toString();
        x.Cantidad = l.at(1).toDouble();
        x.ImporteUnitario = l.at(2).toDouble();
        x.Descuento = redondea(l.at(1).toDouble() * l.at(2).toDouble() * l.at(3).toDouble() / 100, 3);
        // VAT and surcharge are rounded separately and added: a subtotal of 100 at 21% with 5.2%
        // surcharge gives 121.00 + 5.20 = 126.20; with exentoRecargo only 121.00.
        x.ImporteTotal = redondea(sub * (1 + iva / 100), 2) + (exentoRecargo ? 0 : redondea(sub * recargo / 100, 2));
        t.lineas << x;
        // Only exempt groups come from the lines; taxed groups come from the invoice's stored
        // breakdown below.
        if (iva == 0) {
            const QString causa = l.at(7).toString().trimmed();
            GrupoIVA &g = exentos[causa];
            g.CausaExencion = causa;
            g.Base += sub;
        }
    }
    for (GrupoIVA g : exentos) {
        g.Base = redondea(g.Base, 2);
        t.grupos << g;
    }
    // The taxed groups are the invoice's stored breakdown, one per VAT and surcharge rate, so the
    // record states the same bases and quotas as the invoice's totals and its printed copy.
    const QList<Row> tipos = filas(QStringLiteral("SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO FROM TFACTURAIVA "
                                                  "WHERE C_FACTURA = ? AND IVA <> 0 ORDER BY IVA, RECARGO"),
                                   {codigo});
    QMap<QPair<qint64, qint64>, GrupoIVA> grupos;
    for (const Row &r : tipos) {
        // With exentoRecargo the surcharge rate is 0, so stored rows that differ only in surcharge
        // merge into one group whose bases and quotas are summed.
        const double recargo = exentoRecargo ? 0 : r.at(1).toDouble();
        const QPair<qint64, qint64> k(qint64(UtilRedondeo::escaladoRedondeado(r.at(0).toDouble(), 2)),
                                      qint64(UtilRedondeo::escaladoRedondeado(recargo, 2)));
        GrupoIVA &g = grupos[k];
        g.Tipo = r.at(0).toDouble();
        g.ConRecargo = !exentoRecargo;
        g.TipoRecargo = recargo;
        g.Base = redondea(g.Base + r.at(2).toDouble(), 2);
        g.Cuota = redondea(g.Cuota + r.at(3).toDouble(), 2);
        g.CuotaRecargo = exentoRecargo ? 0 : redondea(g.CuotaRecargo + r.at(4).toDouble(), 2);
    }
    for (const GrupoIVA &g : grupos)
        t.grupos << g;
}

QString TTicketBAI::Unidad::GuardarResultado(const QByteArray &firmado)
{
    TTipoFactura &f = t.facturaActual;
    // The identifier and the QR need the signature value, so they are built after signing and
    // before the row is stored.
    f.PrintFacturaTBAI = Identificador(f.EmisorNIF, f.FechaExpedicion, f.FirmaTBAI);
    f.QRTBAI = t.GenerarQR();
    // Stored in the unit's transaction: a rollback removes the record together with the chain
    // head's move.
    TGuardadoTBAI::Guardar(c, tx, t, firmado, codigoEmpresa);

    // The file copy is written after the commit, from the stored row: a record that was never
    // committed leaves no file behind, and one committed is marked until its file is in place.
    this->firmado = firmado;
    // Bizkaia records are not sent after commit; they are listed by date range in the
    // synchronisation window.
    enviarTrasCommit = f.Enviar && t.HaciendaTBAI != TTicketBAIConstantes::kBizkaia;
    return t.ruta;
}

// ---------------------------------------------------------------------------------------------
// signature

QByteArray TTicketBAI::FirmarFichero(const QByteArray &xml, const QString &certificado, QString &firma,
                                     const QString &clave, const QString &idFirma, const QDateTime &ahora) const
{
    // Signs an already built XML with a credential read for this call; the signature value is
    // returned through `firma`.
    const auto credencial = credencialTicketBAI(certificado, clave);
    XadesSigner::Result r;
    try {
        r = XadesSigner::sign(xml, *credencial, ConfigurarFirmaXAdES(idFirma, ahora));
    } catch (const SignError &e) {
        ETicketBAI::Rechazar("RSE_TBAI_FIRMA", "No se pudo firmar el registro TicketBAI: %s", {e.message()});
    }
    firma = r.signatureValue;
    return r.signedXml;
}

XadesSigner::Params TTicketBAI::ConfigurarFirmaXAdES(const QString &idFirma, const QDateTime &ahora) const
{
    XadesSigner::Params p;
    p.signatureId = idFirma;
    // The real instant of signing, stated as UTC.
    p.signingTime = ahora.toUTC();
    // The policy identifier and its hash depend on the province in HaciendaTBAI, which must be set
    // before this is called.
    p.policyIdentifier = TTicketBAIConstantes::PoliticaFirma(HaciendaTBAI);
    p.policyHashBase64 = TTicketBAIConstantes::HashPoliticaFirma(HaciendaTBAI);
    p.claimedRole = QStringLiteral("Emisor");
    p.dataDescription = QStringLiteral("TBAI");
    p.dataMimeType = QStringLiteral("text/xml");
    return p;
}

// ---------------------------------------------------------------------------------------------
// checks

void TTicketBAI::ValidarDatos() const
{
    const TTipoFactura &f = facturaActual;
    // Each check throws on its first failure, so only the first problem found is reported.
    const auto largo = [](const QString &v, int max, const char *campo) {
        if (v.trimmed().size() > max)
            ETicketBAI::Rechazar("RSE_TBAI_LARGO", "El dato %s supera los %d caracteres que admite TicketBAI: %s",
                    {QString::fromUtf8(campo), max, v.trimmed()});
    };
    const auto obligatorio = [](const QString &v, const char *campo) {
        if (v.trimmed().isEmpty())
            ETicketBAI::Rechazar("RSE_TBAI_FALTA", "Falta el dato %s, obligatorio en TicketBAI.", {QString::fromUtf8(campo)});
    };
    const auto nif = [](const QString &v, const char *campo) {
        if (!patronNIF().match(v.trimmed()).hasMatch())
            ETicketBAI::Rechazar("RSE_TBAI_NIF", "El NIF %s (%s) no tiene un formato válido para TicketBAI.",
                    {QString::fromUtf8(campo), v.trimmed()});
    };
    const auto importe = [](double v, const char *campo) {
        // Amounts are compared in hundredths: 999999999999.99 passes, while 1000000000000 reaches
        // 1e14 and is refused.
        if (std::fabs(UtilRedondeo::escaladoRedondeado(v, 2)) >= 1e14)
            ETicketBAI::Rechazar("RSE_TBAI_IMPORTE", "El importe %s (%s) supera las 12 cifras que admite TicketBAI.",
                    {QString::fromUtf8(campo), FormatoImporte(v)});
    };

    nif(f.EmisorNIF, "del emisor");
    obligatorio(f.EmisorRazonSocial, "razón social del emisor");
    largo(f.EmisorRazonSocial, 120, "razón social del emisor");
    // A simplified invoice (tickets) carries no recipient, so its recipient fields are not
    // checked.
    if (f.FacturaSimplificada != QLatin1String("S")) {
        nif(f.DestinatarioNIF, "del destinatario");
        obligatorio(f.DestinatarioRazonSocial, "nombre del destinatario");
        largo(f.DestinatarioRazonSocial, 120, "nombre del destinatario");
        largo(f.DestinatarioCodigoPostal, 20, "código postal del destinatario");
        largo(f.DestinatarioDireccion, 250, "dirección del destinatario");
    }
    largo(f.serie, 20, "serie");
    obligatorio(f.DescripcionFactura, "descripción de la factura");
    largo(f.DescripcionFactura, 250, "descripción de la factura");
    importe(f.ImporteTotal, "total");
    importe(f.RentecionSoportada, "retención");
    largo(DispositivoTBAI, 30, "número de serie del dispositivo");
    largo(LicenciaTBAI, 20, "licencia TicketBAI");
    obligatorio(LicenciaTBAI, "licencia TicketBAI");
    nif(NIFDesarrollador, "de la entidad desarrolladora");
    if (f.RegimenIVA.size() != 2)
        ETicketBAI::Rechazar("RSE_TBAI_REGIMEN", "La clave de régimen de IVA %s no es válida.", {f.RegimenIVA});
    if (!f.SujetaIVA)
        obligatorio(f.CausaNoSujeta, "causa de no sujeción");
    if (f.FacturaRectificativa) {
        static const QStringList codigos{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                         QStringLiteral("R4"), QStringLiteral("R5")};
        if (!codigos.contains(f.CodigoFacturaRectificactiva)
            || (f.TipoFacturaRectificactiva != QLatin1String("S") && f.TipoFacturaRectificactiva != QLatin1String("I")))
            ETicketBAI::Rechazar("RSE_TBAI_RECTIFICATIVA", "El código (%s) o el tipo (%s) de la rectificativa no son válidos.",
                    {f.CodigoFacturaRectificactiva, f.TipoFacturaRectificactiva});
        largo(f.SerieFacturaRectificativa, 20, "serie del documento rectificado");
        importe(f.BaseFacturaRectificativa, "base rectificada");
        importe(f.CuotaFacturaRectificativa, "cuota rectificada");
    }
    // More than 1000 lines is refused before any line is checked.
    if (lineas.size() > 1000)
        ETicketBAI::Rechazar("RSE_TBAI_LINEAS", "El documento tiene %d líneas; TicketBAI admite 1000.", {int(lineas.size())});
    int n = 0;
    for (const Linea &l : lineas) {
        ++n;
        if (l.Descripcion.trimmed().isEmpty())
            ETicketBAI::Rechazar("RSE_TBAI_LINEA_SIN_DESCRIPCION", "La línea %d no tiene descripción, obligatoria en TicketBAI.", {n});
        largo(l.Descripcion, 250, "descripción de línea");
        importe(l.ImporteTotal, "de línea");
        importe(l.ImporteUnitario, "unitario");
    }
    // An exempt group without a cause is refused only when the document is subject to VAT.
    if (f.SujetaIVA) {
        for (const GrupoIVA &g : grupos) {
            if (g.Tipo == 0 && g.CausaExencion.isEmpty())
                ETicketBAI::Rechazar("RSE_TBAI_SIN_CAUSA_EXENCION",
                        "Hay líneas exentas de IVA cuyo artículo no tiene causa de exención.");
            importe(g.Base, "base imponible");
        }
    }
    // The record is stored in the database's character set: refuse what it cannot hold, naming it.
    const QStringList textos{f.EmisorRazonSocial, f.DestinatarioRazonSocial, f.DestinatarioDireccion,
                             f.DescripcionFactura, f.serie, DispositivoTBAI};
    QChar malo;
    for (const QString &v : textos)
        if (!DatabaseCharset::canStore(v, &malo))
            ETicketBAI::Rechazar("RSE_TBAI_CARACTER", "El texto \"%s\" tiene un carácter (%s) que no se puede guardar.", {v, QString(malo)});
    // Line descriptions are checked too, one by one, after the header texts.
    for (const Linea &l : lineas)
        if (!DatabaseCharset::canStore(l.Descripcion, &malo))
            ETicketBAI::Rechazar("RSE_TBAI_CARACTER", "El texto \"%s\" tiene un carácter (%s) que no se puede guardar.",
                    {l.Descripcion, QString(malo)});
}
