/*
 * Owns the program's tables and queries, names them, links detail tables to their masters and
 * hooks their record events to handler methods. Each open of a table or query runs enlazaCampos,
 * which picks the field handlers by the dataset's identity: upper case, NIF, yes/no, dates,
 * bank-account parts, IBAN and BIC. New codes come from generator procedures through one cached
 * prepared statement per procedure name. Both kinds of invoice share one numbering path, which
 * locks the series row inside the posting transaction and starts and ends that transaction itself
 * when none is open. Tables the user may not read are tagged rather than reported.
 */
#include "data/TDMPadre.h"
#include "data/NombresCampo.h"
#include "core/TIdioma.h"

#include "core/EIncorrectNif.h"
#include "core/EInvalidNif.h"
#include "core/TConstantes.h"
#include "core/TUtilCadena.h"
#include "core/TUtilMensajes.h"
#include "core/Uutil.h"
#include "core/UUtilSepa.h"
#include "data/EDBNoTienePermisos.h"
#include "data/TDMDB.h"
#include "data/TPostErrorHandlers.h"
#include "data/UUtil2.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

#include <QDate>
#include <cmath>
#include <QRegularExpression>

namespace {

// Error code that AbreTablaPermisos turns into the forbidden tag on the table instead of a
// reported error.
constexpr qint64 kSinPermiso = 335544352;   // isc_no_priv

using nombrescampo::kCodigo;

// Null and 0 both mean "no code yet". Handlers that test this fetch a generator value only then,
// so a code the user typed is kept.
bool nuloOCeroPadre(const Field &f)
{
    return f.isNull() || f.asInteger() == 0;
}

// Procedure names come from the program, never from outside; still, only identifiers pass.
void compruebaIdentificador(const QString &nombre)
{
    // A letter, then at most 30 letters, digits, '_' or '$', so 31 characters at most.
    // "PC_IVASIGUIENTE" passes. Anything with a space, parenthesis or semicolon fails before it is
    // joined into an EXECUTE PROCEDURE text. The pattern is compiled once.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!re.match(nombre).hasMatch())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PROCEDIMIENTO_NO_VALIDO"), {nombre}));
}

// Text of a bank-account part: numeric columns as plain integers (no exponent, no decimals).
QString textoCuenta(const Field &f)
{
    // A null part gives empty text, which the display handler leaves empty instead of padding it
    // with zeros.
    if (f.isNull())
        return QString();
    // The value is read as a float and rounded, so 123 stored in a numeric column reads "123",
    // never "123.0" or an exponent form. The length check and the check-digit routine then see
    // only digits.
    if (fieldtype::isNumeric(f.dataType()))
        return QString::number(qint64(std::llround(f.asFloat())));
    return f.asString().trimmed();
}

// Removes only trailing whitespace, so leading blanks survive: " ab  " gives " ab".
QString quitaBlancosFinales(const QString &s)
{
    // Counting back from the end stops at the first non-space character, or at 0 for an all-blank
    // string, which then gives an empty result.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

// The connection comes from the connections module's Ejercicio(), and every statement built here
// runs on it.
TDMPadre::TDMPadre(TDMDB &dmdb) : m_dmdb(dmdb), m_conn(dmdb.Ejercicio())
{
    // DMCreate: nothing connected yet, no company.
    DatosEmpresa.CodigoEmpresa = 0;
    DatosEmpresa.CodigoEjercicio = 0;
    // Configured at construction, before anything opens, so the afterOpen hooks are already in
    // place for the first open of each table.
    preparaDatasets();
}

TDMPadre::~TDMPadre() = default;

// Counters, codes and numbering all run in this one default transaction of the connection. A
// document's number and the write of its record therefore commit or roll back together.
Transaction &TDMPadre::transaccion() const
{
    return m_conn.defaultTransaction();
}

void TDMPadre::preparaDatasets()
{
    // Pairs each table member with its object name and the database table it reads.
    struct Def {
        Table *t;
        const char *nombre;
        const char *tabla;
    };
    const Def defs[] = {
        {&TCliente, "TCliente", "TCLIENTE"},       {&TArticulo, "TArticulo", "TARTICULO"},
        {&TFormaPago, "TFormaPago", "TFORMAPAGO"}, {&TBanco, "TBanco", "TBANCO"},
        {&TAlbaran, "TAlbaran", "TALBARAN"},       {&TDtAlbaran, "TDtAlbaran", "TDETALLEALBARAN"},
        {&TFactura, "TFactura", "TFACTURA"},       {&TIva, "TIva", "TIVA"},
        {&TSerie, "TSerie", "TSERIE"},             {&TDivisa, "TDivisa", "TDIVISA"},
        {&TRecibo, "TRecibo", "TRECIBO"},          {&TDiaNoNatural, "TDiaNoNatural", "TDIANONATURAL"},
        {&TDtFormaPago, "TDtFormaPago", "TDETALLEFORMAPAGO"}, {&TListado, "TListado", "TLISTADO"},
        {&TProveedores, "TProveedores", "TPROVEEDOR"}, {&TPedido, "TPedido", "TPEDIDO"},
        {&TFacturaProveedor, "TFacturaProveedor", "TFACTURAPAGO"}, {&TDtPedido, "TDtPedido", "TDETALLEPEDIDO"},
        {&TCobro, "TCobro", "TCOBRO"},
    };
    // Every table rebinds its field handlers in afterOpen. Handlers are attached to the fields
    // present after that open, so a table must be opened for them to apply.
    for (const Def &d : defs) {
        d.t->setObjectName(QString::fromLatin1(d.nombre));
        d.t->setTableName(QString::fromLatin1(d.tabla));
        d.t->afterOpen = [this](DataSet &ds) { enlazaCampos(ds); };
        // TCobro gets no general post, delete or edit error handler. For TFactura and
        // TFacturaProveedor the post-error hook set here is replaced later by enlazaNumeracion.
        if (d.t != &TCobro) {
            d.t->onPostError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralPostError(ds, e, a); };
            d.t->onDeleteError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralDeleteError(ds, e, a); };
            d.t->onEditError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralEditError(ds, e, a); };
        }
    }
    // Articles are kept in first-tariff order; payment-term lines are kept by payment method, then
    // term number.
    TArticulo.setIndexFieldNames(QStringLiteral("TARIFA1"));
    TDtFormaPago.setIndexFieldNames(QStringLiteral("C_FORMAPAGO;NUMEROPLAZO"));
    // A document's lines in their order (a line inserted between two stays there), led by the
    // column that names their document, which readers take as the lines' link.
    TDtAlbaran.setIndexFieldNames(QStringLiteral("C_ALBARAN;ORDEN;CODIGO"));
    TDtPedido.setIndexFieldNames(QStringLiteral("C_PEDIDO;ORDEN;CODIGO"));
    // Detail tables follow the master's CODIGO. Moving TAlbaran to another delivery note shows
    // only the lines whose C_ALBARAN equals that code. The same holds for orders and payment
    // methods.
    TDtAlbaran.setMasterSource(&TAlbaran);
    TDtAlbaran.setMasterFields(kCodigo);
    TDtAlbaran.setDetailFields(QStringLiteral("C_ALBARAN"));
    TDtPedido.setMasterSource(&TPedido);
    TDtPedido.setMasterFields(kCodigo);
    TDtPedido.setDetailFields(QStringLiteral("C_PEDIDO"));
    TDtFormaPago.setMasterSource(&TFormaPago);
    TDtFormaPago.setMasterFields(kCodigo);
    TDtFormaPago.setDetailFields(QStringLiteral("C_FORMAPAGO"));

    QDetallesFactura.setObjectName(QStringLiteral("QDetallesFactura"));
    // Lines of every delivery note billed on the invoice named by :CODIGO. They are ordered by
    // ORDEN first, so lines of several notes interleave by their order number.
    QDetallesFactura.sql() << QStringLiteral("SELECT D.* FROM TDETALLEALBARAN D")
                           << QStringLiteral("WHERE D.C_ALBARAN IN (SELECT A.CODIGO FROM TALBARAN A WHERE A.C_FACTURA = :CODIGO)")
                           << QStringLiteral("ORDER BY D.ORDEN, D.CODIGO, D.C_ALBARAN");
    // Edits made through the query are written to TDETALLEALBARAN.
    QDetallesFactura.setUpdateTable(QStringLiteral("TDETALLEALBARAN"));
    QDtFacturaProveedor.setObjectName(QStringLiteral("QDtFacturaProveedor"));
    // Ordered by order code first, unlike the sales query, so each order's lines stay together.
    QDtFacturaProveedor.sql() << QStringLiteral("SELECT D.* FROM TDETALLEPEDIDO D")
                              << QStringLiteral("WHERE D.C_PEDIDO IN (SELECT P.CODIGO FROM TPEDIDO P WHERE P.C_FACTURAPAGO = :CODIGO)")
                              << QStringLiteral("ORDER BY D.C_PEDIDO, D.ORDEN, D.CODIGO");
    QDtFacturaProveedor.setUpdateTable(QStringLiteral("TDETALLEPEDIDO"));
    // Both queries rebind their fields on open and use the general edit-error handler. They get no
    // post or delete error handler here.
    for (Query *q : {&QDetallesFactura, &QDtFacturaProveedor}) {
        q->afterOpen = [this](DataSet &ds) { enlazaCampos(ds); };
        q->onEditError = [this](DataSet &ds, const std::exception &e, DataAction &a) { TGeneralEditError(ds, e, a); };
    }

    // Record handlers: each hook calls the virtual at event time, so the main module's wins.
    TCliente.afterInsert = [this](DataSet &d) { TClienteAfterInsert(d); };
    TProveedores.afterInsert = [this](DataSet &d) { TProveedoresAfterInsert(d); };
    TProveedores.onNewRecord = [this](DataSet &d) { TProveedoresNewRecord(d); };
    TBanco.afterInsert = [this](DataSet &d) { TBancoAfterInsert(d); };
    TAlbaran.afterInsert = [this](DataSet &d) { TAlbaranAfterInsert(d); };
    TPedido.afterInsert = [this](DataSet &d) { TPedidoAfterInsert(d); };
    TDtAlbaran.onNewRecord = [this](DataSet &d) { TDtAlbaranNewRecord(d); };
    // After a line is posted, its article is checked to exist in TArticulo.
    TDtAlbaran.afterPost = [this](DataSet &d) { TControlStocksAfterPost(d); };
    TDtPedido.onNewRecord = [this](DataSet &d) { TDtPedidoNewRecord(d); };
    TDtPedido.afterPost = [this](DataSet &d) { TControlStocksAfterPost(d); };
    TRecibo.onNewRecord = [this](DataSet &d) { TReciboNewRecord(d); };
    TDiaNoNatural.onNewRecord = [this](DataSet &d) { TDiaNoNaturalNewRecord(d); };
    // VAT rates get a code on the new record, and again in beforePost only if that code is still
    // null or 0.
    TIva.onNewRecord = [this](DataSet &d) { TIvaNewRecord(d); };
    TIva.beforePost = [this](DataSet &d) { TIvaBeforePost(d); };
    TFormaPago.onNewRecord = [this](DataSet &d) { TFormaPagoNewRecord(d); };
    TDtFormaPago.onNewRecord = [this](DataSet &d) { TDtFormaPagoNewRecord(d); };
    TListado.beforePost = [this](DataSet &d) { TListadoBeforePost(d); };
    TArticulo.onNewRecord = [this](DataSet &d) { TArticuloNewRecord(d); };
    TArticulo.afterPost = [this](DataSet &d) { TArticuloStockAfterPost(d); };
    TDivisa.beforeDelete = [this](DataSet &d) { TDivisaBeforeDelete(d); };
    // A new invoice gets its series and a proposed number as soon as the record is created.
    TFactura.onNewRecord = [this](DataSet &d) { TFacturaNewRecord(d); };

    // The invoice's number and the series counter move in the posting transaction; when the
    // module started that transaction it ends it with the post.
    enlazaNumeracion(
        TFactura, kFactura, m_numeroPropuesto, m_facturaTxPropia, [this](DataSet &d) { TFacturaBeforePost(d); },
        [this](DataSet &d, const std::exception &e, DataAction &a) { TFacturaPostError(d, e, a); });
    // Supplier invoices use the general post-error handler. Sales invoices use TFacturaPostError,
    // whose callback clears the number and requests a fresh one.
    enlazaNumeracion(
        TFacturaProveedor, kFacturaPago, m_numeroPagoPropuesto, m_facturaPagoTxPropia,
        [this](DataSet &d) { TFacturaProveedorBeforePost(d); },
        [this](DataSet &d, const std::exception &e, DataAction &a) { TGeneralPostError(d, e, a); });
}

// Replaces the beforePost, afterPost and onPostError hooks of t. propuesto and txPropia refer to
// members, so they outlive the hooks that capture them. beforePost runs the table's own handler,
// then numbers inserts. afterPost forgets the proposed number and commits a transaction the module
// started. A post error rolls that transaction back before the error handler runs.
void TDMPadre::enlazaNumeracion(Table &t, const Numeracion &n, QVariant &propuesto, bool &txPropia,
                                const std::function<void(DataSet &)> &antesDeGrabar,
                                const std::function<void(DataSet &, const std::exception &, DataAction &)> &errorGrabar)
{
    // Ends the transaction only if this module started it; a transaction the caller opened is left
    // to that caller. The flag is cleared before commit, so a commit that throws is not followed
    // by a second commit or rollback from a later hook.
    auto terminaPropia = [this, &txPropia](bool confirmar) {
        if (!txPropia)
            return;
        txPropia = false;
        if (confirmar)
            transaccion().commit();
        else if (transaccion().inTransaction())
            transaccion().rollback();
    };
    auto numera = [this, n, &propuesto, &txPropia](DataSet &d) {
        // When NumeracionAlAceptar is set, no number is taken at post time here.
        if (NumeracionAlAceptar)
            return;
        Transaction &tx = transaccion();
        // With no transaction open, one is started and marked as owned. The series-row lock taken
        // by numeraAlGrabar then lasts until afterPost commits or the error path rolls back.
        if (!tx.inTransaction()) {
            tx.start();
            txPropia = true;
        }
        numeraAlGrabar(d, n, propuesto);
    };
    // The table's handler runs first, for example to fill CODIGO. Only inserts are numbered; an
    // edited invoice keeps its number. Any exception rolls back an owned transaction and is
    // rethrown, which cancels the post.
    t.beforePost = [antesDeGrabar, numera, terminaPropia](DataSet &d) {
        try {
            antesDeGrabar(d);
            if (d.state() == DataSetState::Insert)
                numera(d);
        } catch (...) {
            terminaPropia(false);
            throw;
        }
    };
    // Clearing the proposal matters for the next insert. If 15 was proposed and posted, a later
    // hand-typed 15 must not be taken for a proposal and renumbered.
    t.afterPost = [&propuesto, terminaPropia](DataSet &) {
        propuesto = QVariant();
        terminaPropia(true);
    };
    // Rolling back first releases the series lock. If the handler asks for a retry on an insert,
    // numera starts a new owned transaction and takes a number again.
    t.onPostError = [errorGrabar, numera, terminaPropia](DataSet &d, const std::exception &e, DataAction &action) {
        terminaPropia(false);
        errorGrabar(d, e, action);
        // A retried insert takes its number again under the lock.
        if (action == DataAction::Retry && d.state() == DataSetState::Insert)
            numera(d);
    };
}

// Binds field-level handlers by comparing d's address with the member tables; fields a dataset
// lacks are skipped because findField returns null. Bindings that come later on the same event
// replace earlier ones. The yes/no loop further down applies to every dataset, the two queries
// included, that has one of its fields.
void TDMPadre::enlazaCampos(DataSet &d)
{
    // Each helper wraps a member-function pointer in a lambda holding this and the pointer, so the
    // field calls back into this module.
    auto setText = [this](DataSet &ds, const char *campo, void (TDMPadre::*h)(Field &, const QString &)) {
        if (Field *f = ds.findField(QString::fromLatin1(campo)))
            f->onSetText = [this, h](Field &x, const QString &t) { (this->*h)(x, t); };
    };
    auto getText = [this](DataSet &ds, const char *campo, void (TDMPadre::*h)(Field &, QString &, bool)) {
        if (Field *f = ds.findField(QString::fromLatin1(campo)))
            f->onGetText = [this, h](Field &x, QString &t, bool disp) { (this->*h)(x, t, disp); };
    };
    auto change = [this](DataSet &ds, const char *campo, void (TDMPadre::*h)(Field &)) {
        if (Field *f = ds.findField(QString::fromLatin1(campo)))
            f->onChange = [this, h](Field &x) { (this->*h)(x); };
    };
    auto validate = [this](DataSet &ds, const char *campo, void (TDMPadre::*h)(Field &)) {
        if (Field *f = ds.findField(QString::fromLatin1(campo)))
            f->onValidate = [this, h](Field &x) { (this->*h)(x); };
    };
    // Date fields are shown as days, parsed back from typed text, and have any time part removed
    // on change.
    auto fecha = [&](DataSet &ds, const char *campo) {
        getText(ds, campo, &TDMPadre::DateTimeToFechaGetText);
        setText(ds, campo, &TDMPadre::FechaToDateTimeSetText);
        change(ds, campo, &TDMPadre::FechaSinHoraChange);
    };
    // Yes/no fields are stored as 0 or 1 and shown as translated text.
    auto siNo = [&](DataSet &ds, const char *campo) {
        getText(ds, campo, &TDMPadre::SiNoGetText);
        setText(ds, campo, &TDMPadre::SiNoSetText);
    };
    // Bank-account parts: a text longer than 10 is refused before it is stored; once stored, the
    // check digits follow the entity, office and account.
    auto cuenta = [&](DataSet &ds, const char *campo, void (TDMPadre::*h)(Field &)) {
        if (Field *f = ds.findField(QString::fromLatin1(campo))) {
            f->onValidate = [](Field &x) { CompruebaLongitudCC(x); };
            f->onChange = [this, h](Field &x) { (this->*h)(x); };
        }
    };

    // Names, company names, holders and descriptions are stored in upper case, but only on the
    // five listed master tables.
    for (const char *c : {"NOMBRE", "RAZONSOCIAL", "TITULAR", "DESCRIPCION"})
        if (&d == &TCliente || &d == &TProveedores || &d == &TBanco || &d == &TFormaPago || &d == &TSerie)
            setText(d, c, &TDMPadre::MayusculasSetText);
    // On documents, series and currency codes are stored in upper case.
    for (const char *c : {"C_SERIE", "C_DIVISA"})
        if (&d == &TFactura || &d == &TAlbaran || &d == &TPedido || &d == &TFacturaProveedor)
            setText(d, c, &TDMPadre::MayusculasSetText);
    if (&d == &TSerie || &d == &TDivisa)
        setText(d, "CODIGO", &TDMPadre::MayusculasSetText);

    if (&d == &TCliente || &d == &TProveedores) {
        setText(d, "NIF", &TDMPadre::NIFSetText);
        validate(d, "NIF", &TDMPadre::NIFValidate);
    }
    // For customers, suppliers and receipts, each part is refused if too long. Any change of a
    // part recomputes the check digits through CuentaCorrienteValidate, which repeats the length
    // check.
    if (&d == &TCliente || &d == &TProveedores || &d == &TRecibo)
        for (const char *c : {"ENTIDAD", "AGENCIA", "DIGITOCONTROL", "CUENTACORRIENTE"})
            cuenta(d, c, &TDMPadre::CuentaCorrienteValidate);
    // Changing a receipt's bank recomputes its check digits too. The length check then runs on the
    // C_BANCO text itself.
    if (&d == &TRecibo)
        change(d, "C_BANCO", &TDMPadre::CuentaCorrienteValidate);
    if (&d == &TCliente || &d == &TProveedores || &d == &TRecibo || &d == &TBanco)
        EnlazaDatosBancarios(d);
    // For banks, entity, office and check-digit changes only recompute the digits; the account
    // part also runs the length check.
    if (&d == &TBanco) {
        for (const char *c : {"ENTIDAD", "AGENCIA", "DIGITOCONTROL"})
            cuenta(d, c, &TDMPadre::TBancoAGENCIAValidate);
        cuenta(d, "CUENTACORRIENTE", &TDMPadre::CuentaCorrienteValidate);
    }

    // Dates of documents, receipts and holidays are days: shown and typed as dd/mm/yyyy. The SEPA
    // issue of a remittance is a moment (its time decides which due dates it may collect).
    if (&d == &TAlbaran || &d == &TPedido || &d == &TFactura || &d == &TFacturaProveedor || &d == &TCobro
        || &d == &TRecibo || &d == &TDiaNoNatural)
        for (int i = 0; i < d.fieldCount(); ++i) {
            Field *f = d.field(i);
            // Only stored data fields of date-time type whose name starts with FECHA are bound.
            // The Latin-1 copy of the name lives only for the call, which is enough because fecha
            // looks the field up at once.
            if (f->kind() == FieldKind::Data && fieldtype::isDateTime(f->dataType())
                && f->fieldName().startsWith(QLatin1String("FECHA")) && f->fieldName() != QLatin1String("FECHAEMISIONSEPA"))
                fecha(d, f->fieldName().toLatin1().constData());
        }

    // Document codes and the lines' links to them are displayed through FacturaGetText, so a
    // negative code reads "Factura".
    if (&d == &TAlbaran || &d == &TPedido)
        getText(d, "CODIGO", &TDMPadre::FacturaGetText);
    if (&d == &TDtAlbaran)
        getText(d, "C_ALBARAN", &TDMPadre::FacturaGetText);
    if (&d == &TDtPedido)
        getText(d, "C_PEDIDO", &TDMPadre::FacturaGetText);
    if (&d == &TRecibo)
        getText(d, "C_COBRO", &TDMPadre::TReciboC_COBROGetText);
    // A delivery-note line's VAT code shows "Null" when empty and accepts "NULL" or empty text to
    // clear it.
    if (&d == &TDtAlbaran) {
        getText(d, "C_IVA", &TDMPadre::TAlbaranNullGetText);
        setText(d, "C_IVA", &TDMPadre::TAlbaranNullSetText);
    }
    for (const char *c : {"EXENTOIMPUESTOS", "EXENTORECARGO", "REGIMENGENERAL", "REQUIERERECIBO", "PORDEFECTO",
                          "CONTABILIZARSTOCK", "CONTABILIZADO", "FACTURADO", "RECTIFICATIVA"})
        siNo(d, c);
    // A currency change on a document posts it and reopens it for editing.
    if (&d == &TFactura || &d == &TAlbaran || &d == &TPedido)
        change(d, "C_DIVISA", &TDMPadre::TAlbaranC_DIVISAChange);
    // An article's currency change does the same, except while the article is being inserted.
    if (&d == &TArticulo)
        change(d, "C_DIVISA", &TDMPadre::TArticuloC_DIVISAChange);
}

// ---- opening ----

void TDMPadre::OpenTables(const QList<DataSet *> &T)
{
    // Announces one step more than the datasets passed; Paso runs once per dataset, whether it was
    // opened here or was already open.
    if (Tarea)
        Tarea(QStringLiteral("Abriendo Tablas"), int(T.size()) + 1);
    for (DataSet *d : T) {
        // Tables already open are not reopened, so their position and pending state stay as they
        // are.
        if (!d->active())
            AbreTablaPermisos(*d);
        if (Paso)
            Paso();
    }
}

// Five steps are announced for the database phase; OpenTables then announces its own count.
void TDMPadre::inicializarDB()
{
    if (Tarea)
        Tarea(QStringLiteral("Abriendo la base de datos"), 5);
    // The connections data module has (re)opened the database; what remains is the tables.
    m_dmdb.CompruebaConexion();
    OpenTables({&TFormaPago, &TIva, &TBanco, &TSerie, &TArticulo, &TCliente, &TAlbaran, &TDtAlbaran, &TFactura,
                &TCobro, &TRecibo, &TDivisa, &TDiaNoNatural, &TDtFormaPago, &TProveedores, &TPedido, &TDtPedido,
                &TFacturaProveedor, &TListado});
}

// Until Complete is set, the error is rethrown as a DbError. Afterwards it goes to the installed
// TraductorErrores, or to TraduceErrorBD when none is set.
void TDMPadre::traduce(const DbError &e)
{
    if (!Complete)
        throw e;
    if (TraductorErrores)
        TraductorErrores(e);
    else
        TraduceErrorBD(e);
}

// Opens the table and moves to its first row. On a database error the table is closed. A
// missing-privilege code marks the table with Tag 1 and is swallowed. Any other error goes through
// traduce, which may throw it on.
void TDMPadre::AbreTablaPermisos(DataSet &D)
{
    try {
        D.open();
        D.first();
    } catch (const DbError &e) {
        D.close();
        try {
            if (e.hasCode(kSinPermiso))
                throw EDBNoTienePermisos();
            traduce(e);
        } catch (const EDBNoTienePermisos &) {
            // Forms test the tag and show the table as forbidden; nothing is reported.
            D.setProperty("Tag", 1);
        }
    }
}

// ---- new-record defaults ----

void TDMPadre::DoDtAlbaranNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente,
                                      DataSet &table, int &, int &, int &)
{
    // Looks up the default description, price, discount and VAT code of an article for a customer
    // and currency, and writes them into the current line. The three trailing int parameters are
    // not read. Database errors go through traduce.
    StoredProc &sp = SPNuevoArticuloDtAlbaran;
    sp.setStoredProcName(QStringLiteral("PNUEVOARTICULODETALLEALBARAN"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    // Parameters are cleared first so nothing from an earlier call is left behind.
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_CLIENTE"), C_Cliente);
    sp.setParam(QStringLiteral("PARC_ARTICULO"), C_Articulo);
    sp.setParam(QStringLiteral("PARC_DIVISA"), C_Divisa);
    try {
        sp.execProc();
    } catch (const DbError &e) {
        traduce(e);
    }
    // The table is put into edit only if it is not already editing, so a line being inserted stays
    // in insert.
    if (!table.isEditing())
        table.edit();
    table[QStringLiteral("DESCRIPCION")].setValue(sp.param(QStringLiteral("PARDESCRIPCION")));
    table[QStringLiteral("PRECIO")].setValue(sp.param(QStringLiteral("PARTARIFA")));
    table[QStringLiteral("DESCUENTO")].setValue(sp.param(QStringLiteral("PARDESCUENTO")));
    table[QStringLiteral("C_IVA")].setValue(sp.param(QStringLiteral("PARC_IVA")));
}

// Same as the delivery-note version, for an order line and a supplier, using the order-line
// procedure.
void TDMPadre::DoDtPedidoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Proveedor,
                                     DataSet &table, int &, int &, int &)
{
    StoredProc &sp = SPNuevoArticuloDtPedido;
    sp.setStoredProcName(QStringLiteral("PNUEVOARTICULODETALLEPEDIDO"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_PROVEEDOR"), C_Proveedor);
    sp.setParam(QStringLiteral("PARC_ARTICULO"), C_Articulo);
    sp.setParam(QStringLiteral("PARC_DIVISA"), C_Divisa);
    try {
        sp.execProc();
    } catch (const DbError &e) {
        traduce(e);
    }
    if (!table.isEditing())
        table.edit();
    table[QStringLiteral("DESCRIPCION")].setValue(sp.param(QStringLiteral("PARDESCRIPCION")));
    table[QStringLiteral("PRECIO")].setValue(sp.param(QStringLiteral("PARTARIFA")));
    table[QStringLiteral("DESCUENTO")].setValue(sp.param(QStringLiteral("PARDESCUENTO")));
    table[QStringLiteral("C_IVA")].setValue(sp.param(QStringLiteral("PARC_IVA")));
}

// Fills the delivery note's payment method from the customer's defaults. Errors from the procedure
// are not passed through traduce; they propagate as raised.
void TDMPadre::DoAlbaranNewCliente(int C_Cliente)
{
    SPNuevoClienteAlbaran.setStoredProcName(QStringLiteral("PNUEVOCLIENTEALBARAN"));
    SPNuevoClienteAlbaran.declare(Writes::Nothing);   // defaults looked up: a read
    SPNuevoClienteAlbaran.clearParams();
    SPNuevoClienteAlbaran.setParam(QStringLiteral("PARC_CLIENTE"), C_Cliente);
    SPNuevoClienteAlbaran.execProc();
    if (!TAlbaran.isEditing())
        TAlbaran.edit();
    TAlbaran[QStringLiteral("C_FORMAPAGO")].setValue(SPNuevoClienteAlbaran.param(QStringLiteral("PARC_FORMAPAGO")));
}

// Fills the order's payment method from the supplier's defaults, with the same flow as
// DoAlbaranNewCliente.
void TDMPadre::DoPedidoNewProveedor(int C_Proveedor)
{
    SPNuevoProveedorPedido.setStoredProcName(QStringLiteral("PNUEVOPROVEEDORALBARAN"));
    SPNuevoProveedorPedido.declare(Writes::Nothing);   // defaults looked up: a read
    SPNuevoProveedorPedido.clearParams();
    SPNuevoProveedorPedido.setParam(QStringLiteral("PARC_PROVEEDOR"), C_Proveedor);
    SPNuevoProveedorPedido.execProc();
    if (!TPedido.isEditing())
        TPedido.edit();
    TPedido[QStringLiteral("C_FORMAPAGO")].setValue(SPNuevoProveedorPedido.param(QStringLiteral("PARC_FORMAPAGO")));
}

// Copies the customer's payment method, tax and surcharge exemptions and retention into the
// invoice being edited.
void TDMPadre::DoFacturaNewCliente(int C_Cliente)
{
    StoredProc &sp = SPNuevoClienteFactura;
    sp.setStoredProcName(QStringLiteral("PNUEVOCLIENTEFACTURA"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_CLIENTE"), C_Cliente);
    sp.execProc();
    if (!TFactura.isEditing())
        TFactura.edit();
    TFactura[QStringLiteral("C_FORMAPAGO")].setValue(sp.param(QStringLiteral("PARC_FORMAPAGO")));
    TFactura[QStringLiteral("EXENTOIMPUESTOS")].setValue(sp.param(QStringLiteral("PAREXENTOIMPUESTOS")));
    TFactura[QStringLiteral("EXENTORECARGO")].setValue(sp.param(QStringLiteral("PAREXENTORECARGO")));
    TFactura[QStringLiteral("RETENCION")].setAsFloat(sp.param(QStringLiteral("PARRETENCION")).toInt());
}

void TDMPadre::DoFacturaNewProveedor(int C_Proveedor)
{
    // Positions the supplier table on the supplier so its REGIMENGENERAL can be copied at the end.
    // Open and search failures are swallowed and leave the table as it was.
    if (!TProveedores.active() || TProveedores[kCodigo].asInteger() != C_Proveedor) {
        try {
            if (!TProveedores.active())
                TProveedores.open();
            TProveedores.locate(kCodigo, C_Proveedor);
        } catch (const std::exception &) {
            // A failed search leaves the supplier table where it was.
        }
    }
    // Same defaults as DoFacturaNewCliente, for a supplier invoice.
    StoredProc &sp = SPNuevoProveedorFactura;
    sp.setStoredProcName(QStringLiteral("PNUEVOPROVEEDORFACTURAPAGO"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_PROVEEDOR"), C_Proveedor);
    sp.execProc();
    if (!TFacturaProveedor.isEditing())
        TFacturaProveedor.edit();
    TFacturaProveedor[QStringLiteral("C_FORMAPAGO")].setValue(sp.param(QStringLiteral("PARC_FORMAPAGO")));
    TFacturaProveedor[QStringLiteral("EXENTOIMPUESTOS")].setValue(sp.param(QStringLiteral("PAREXENTOIMPUESTOS")));
    TFacturaProveedor[QStringLiteral("EXENTORECARGO")].setValue(sp.param(QStringLiteral("PAREXENTORECARGO")));
    TFacturaProveedor[QStringLiteral("RETENCION")].setAsFloat(sp.param(QStringLiteral("PARRETENCION")).toInt());
    // Regime is copied only from an open, non-empty supplier table, from whichever row it is on.
    if (TProveedores.active() && !TProveedores.isEmpty())
        TFacturaProveedor[QStringLiteral("REGIMENGENERAL")].setValue(TProveedores[QStringLiteral("REGIMENGENERAL")].value());
}

// ---- next codes ----

int TDMPadre::SiguienteCodigo(const QString &procedimiento)
{
    // One prepared statement per procedure name is kept in m_siguientes. The name is checked only
    // when its statement is first prepared; later calls reuse it.
    auto it = m_siguientes.find(procedimiento);
    if (it == m_siguientes.end()) {
        compruebaIdentificador(procedimiento);
        auto st = std::make_unique<Statement>(m_conn, &transaccion());
        st->prepare(QStringLiteral("EXECUTE PROCEDURE ") + procedimiento);
        st->declare(Writes::Nothing);   // a generator's next value: nothing a held document repeats
        it = m_siguientes.emplace(procedimiento, std::move(st)).first;
    }
    Statement &st = *it->second;
    // The statement is pointed at the current default transaction before each run. A code is taken
    // in the transaction the module is using at that moment.
    st.setTransaction(&transaccion());
    st.execute();
    // The result is the first output column as an integer.
    return st.outputRow().value(0).toInt();
}

// Takes the next value of NombreProcedure, stores it in CODIGO and returns it.
int TDMPadre::NuevoCodigo(DataSet &Dataset, const QString &NombreProcedure)
{
    const int codigo = SiguienteCodigo(NombreProcedure);
    // Upper case, as the fields are indexed: found at the first look, a line at a time.
    Dataset[kCodigo].setAsInteger(codigo);
    return codigo;
}

// Tries the suggested code first. If the field refuses it, tries the following values in turn, up
// to 11 more. With suggestion 40, it tries 40, then 41 to 51, and a refusal of 51 is rethrown.
void TDMPadre::SugiereCodigo(DataSet &, Field &campo, const QVariant &DbSuggest)
{
    try {
        campo.setValue(DbSuggest);
        return;
    } catch (const std::exception &) {
    }
    qint64 propuesto = DbSuggest.toLongLong();
    for (int reintento = 1;; ++reintento) {
        ++propuesto;
        try {
            campo.setValue(propuesto);
            return;
        } catch (const std::exception &) {
            if (reintento > 10)
                throw;
        }
    }
}

// Gives a code back to its generator through the default transaction.
void TDMPadre::DevuelveCodigo(const QString &procedimiento, int codigo)
{
    DevuelveCodigo(transaccion(), procedimiento, codigo);
}

// Runs the procedure with the code as its only parameter, under a TransactionGuard on t. The guard
// commits only after the statement executed.
void TDMPadre::DevuelveCodigo(Transaction &t, const QString &procedimiento, int codigo)
{
    compruebaIdentificador(procedimiento);
    TransactionGuard guard(t);
    Statement st(t.connection(), &t);
    st.prepare(QStringLiteral("EXECUTE PROCEDURE ") + procedimiento + QStringLiteral("(?)"));
    st.declare(Writes::Nothing);   // steps a generator back: given back once, never repeated
    st.setParam(0, codigo);
    st.execute();
    guard.commit();
}

// ---- invoice numbering ----

const TDMPadre::Numeracion TDMPadre::kFactura{"NUMEROFACTURA", "SNUMEROFACTURA", "PNUMEROFACTURAVALIDO"};
// Each Numeracion names the document's number field, the TSERIE counter column and the procedure
// that proposes the next valid number, for sales and supplier invoices.
const TDMPadre::Numeracion TDMPadre::kFacturaPago{"NUMEROFACTURAPAGO", "SNUMEROFACTURAPAGO", "PNUMEROFACTURAPAGOVALIDO"};

// Runs the numbering procedure with the series and a number, 0 for null, and returns its first
// output unchanged, which may be null.
QVariant TDMPadre::numeroValido(const Numeracion &n, const QVariant &serie, const QVariant &noContar)
{
    Statement st(m_conn, &transaccion());
    st.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(QLatin1String(n.procedimiento)));
    st.declare(Writes::Nothing);
    st.setParam(0, serie);
    st.setParam(1, noContar.isNull() ? 0 : noContar.toInt());
    st.execute();
    return st.outputRow().value(0);
}

QVariant TDMPadre::NumeroFacturaValido(const QVariant &serie, const QVariant &noContar)
{
    return numeroValido(kFactura, serie, noContar);
}

QVariant TDMPadre::NumeroFacturaPagoValido(const QVariant &serie, const QVariant &noContar)
{
    return numeroValido(kFacturaPago, serie, noContar);
}

// Replaces the invoice number with what the procedure proposes for the series. On a TFactura
// insert the value is remembered as the proposal, so numeraAlGrabar can tell a proposed number
// from one typed later.
void TDMPadre::RequestNUMEROFACTURA(DataSet &ds)
{
    const QVariant numero = NumeroFacturaValido(ds[QStringLiteral("C_SERIE")].value(),
                                                ds[QStringLiteral("NUMEROFACTURA")].value());
    ds[QStringLiteral("NUMEROFACTURA")].setValue(numero);
    if (&ds == &TFactura && ds.state() == DataSetState::Insert)
        m_numeroPropuesto = numero;
}

// Same as RequestNUMEROFACTURA for supplier invoices, remembering the proposal in
// m_numeroPagoPropuesto.
void TDMPadre::RequestNumeroFacturaPagoValido(DataSet &dataset)
{
    const QVariant numero = NumeroFacturaPagoValido(dataset[QStringLiteral("C_SERIE")].value(),
                                                    dataset[QStringLiteral("NUMEROFACTURAPAGO")].value());
    dataset[QStringLiteral("NUMEROFACTURAPAGO")].setValue(numero);
    if (&dataset == &TFacturaProveedor && dataset.state() == DataSetState::Insert)
        m_numeroPagoPropuesto = numero;
}

// Opens TSerie if needed, keeps its position when it already stands on the series, and otherwise
// locates it. An unknown series throws RSE_SERIE_CAMBIADA.
void TDMPadre::TSerieLocalizar(const QVariant &C_Serie)
{
    if (!TSerie.active())
        TSerie.open();
    if (!TSerie.isEmpty() && TSerie[kCodigo].value() == C_Serie)
        return;
    if (!TSerie.locate(kCodigo, C_Serie))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SERIE_CAMBIADA")));
}

// Advances the series counter to the document's number only when that number equals what the
// procedure reports as valid. The document's own number is passed as the second argument. With a
// valid 15 and a document numbered 15, the counter becomes 15; a document numbered 12 leaves it
// unchanged.
void TDMPadre::aumentaContador(DataSet &doc, const Numeracion &n)
{
    const QString campo = QString::fromLatin1(n.campo);
    const QVariant serie = doc[QStringLiteral("C_SERIE")].value();
    const QVariant numero = doc[campo].value();
    const QVariant valido = numeroValido(n, serie, numero);
    // A number typed by hand (a gap or an old number) leaves the counter alone.
    if (numero.isNull() || valido.isNull() || numero.toInt() != valido.toInt())
        return;
    TSerieLocalizar(serie);
    // The counter row is written by one statement in the current transaction, retried when another
    // workstation holds it; the table then shows what was stored.
    ConflictRetry::Ejecutar(transaccion(), [&] {
        m_conn.executeSql(QStringLiteral("UPDATE TSERIE SET %1 = ? WHERE CODIGO = ?").arg(QLatin1String(n.contador)),
                          {numero.toInt(), serie});
    }, ConflictRetry::UnaVez());
    // After the refresh the series is located again, so TSerie stays on it.
    TSerie.refresh();
    TSerieLocalizar(serie);
}

void TDMPadre::AumentarNumeroFactura(DataSet &dataset)
{
    aumentaContador(dataset, kFactura);
}

void TDMPadre::AumentarNumeroFacturaPago(DataSet &dataset)
{
    aumentaContador(dataset, kFacturaPago);
}

// Numbers a document at post time. A number left null, 0 or equal to the proposal is replaced by
// the next valid one; any other typed number is kept. Proposed 15 with 15 already taken elsewhere
// gives 16, and the counter is set to 16. A typed 20 with 16 as next keeps 20 and leaves the
// counter alone.
void TDMPadre::numeraAlGrabar(DataSet &doc, const Numeracion &n, const QVariant &propuesto)
{
    const QString contador = QString::fromLatin1(n.contador);
    const QVariant serie = doc[QStringLiteral("C_SERIE")].value();
    Field &numero = doc[QString::fromLatin1(n.campo)];
    const QVariant tecleado = numero.value();
    const bool propuestoONulo = tecleado.isNull() || tecleado.toInt() == 0
                                || (propuesto.isValid() && tecleado.toInt() == propuesto.toInt());
    ConflictRetry::Ejecutar(transaccion(), [&] {
        // Locks the series row until the posting transaction ends: a second workstation numbering
        // in the same series waits for it, then meets a conflict that is retried from here.
        const int filas = m_conn.executeSql(
            QStringLiteral("UPDATE TSERIE SET %1 = %1 WHERE CODIGO = ?").arg(contador), {serie});
        // No row updated means the series no longer exists under that code.
        if (filas == 0)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SERIE_CAMBIADA")));
        // With 0 as second argument the procedure reports the next number; a null answer is taken
        // as 1.
        const QVariant valido = numeroValido(n, serie, 0);
        const int siguiente = valido.isNull() ? 1 : valido.toInt();
        numero.setValue(propuestoONulo ? QVariant(siguiente) : tecleado);
        // The counter is written only when the stored number is the next valid one.
        if (numero.asInteger() == siguiente)
            m_conn.executeSql(QStringLiteral("UPDATE TSERIE SET %1 = ? WHERE CODIGO = ?").arg(contador),
                              {siguiente, serie});
    }, ConflictRetry::UnaVez());
}

// Does the beforePost numbering without checking NumeracionAlAceptar. A transaction it starts is
// marked as owned, so the table's afterPost or post-error hook ends it.
void TDMPadre::NumeraFacturaAlGrabar(DataSet &factura)
{
    Transaction &tx = transaccion();
    if (!tx.inTransaction()) {
        tx.start();
        m_facturaTxPropia = true;
    }
    numeraAlGrabar(factura, kFactura, m_numeroPropuesto);
}

// Supplier-invoice counterpart of NumeraFacturaAlGrabar.
void TDMPadre::NumeraFacturaPagoAlGrabar(DataSet &factura)
{
    Transaction &tx = transaccion();
    if (!tx.inTransaction()) {
        tx.start();
        m_facturaPagoTxPropia = true;
    }
    numeraAlGrabar(factura, kFacturaPago, m_numeroPagoPropuesto);
}

// Asks PNUMEROLOTEVALIDO for a valid batch number for the series, passing the current one or 0
// when null. It is retried once on a conflict, and the answer is stored even when null.
void TDMPadre::RequestNumeroLoteValido(DataSet &dataset)
{
    Field &lote = dataset[QStringLiteral("NUMEROLOTE")];
    const QVariant serie = dataset[QStringLiteral("C_SERIE")].value();
    const QVariant actual = lote.value();
    QVariant numero;
    ConflictRetry::Ejecutar(transaccion(), [&] {
        Statement st(m_conn, &transaccion());
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PNUMEROLOTEVALIDO(?, ?)"));
        st.declare(Writes::Nothing);
        st.setParam(0, serie);
        st.setParam(1, actual.isNull() ? 0 : actual.toInt());
        st.execute();
        numero = st.outputRow().value(0);
    }, ConflictRetry::UnaVez());
    lote.setValue(numero);
}

// ---- record handlers ----

void TDMPadre::TClienteAfterInsert(DataSet &d)
{
    // Each insert overwrites CODIGO with a fresh generator value, whatever was there.
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_CLIENTESIGUIENTE")));
}

void TDMPadre::TProveedoresAfterInsert(DataSet &d)
{
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_PROVEEDORSIGUIENTE")));
}

void TDMPadre::TBancoAfterInsert(DataSet &d)
{
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_BANCOSIGUIENTE")));
}

void TDMPadre::TAlbaranAfterInsert(DataSet &d)
{
    // Only an empty code is filled. Through SugiereCodigo, a refused generator value is followed
    // by the next ones.
    if (nuloOCeroPadre(d[kCodigo]))
        SugiereCodigo(d, d[kCodigo], SiguienteCodigo(QStringLiteral("PC_ALBARANSIGUIENTE")));
}

void TDMPadre::TPedidoAfterInsert(DataSet &d)
{
    if (nuloOCeroPadre(d[kCodigo]))
        SugiereCodigo(d, d[kCodigo], SiguienteCodigo(QStringLiteral("PC_PEDIDOSIGUIENTE")));
}

// A generator value is consumed as soon as the record is created; a cancelled insert does not give
// it back here.
void TDMPadre::TDtAlbaranNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_DETALLEALBARANSIGUIENTE"));
}

void TDMPadre::TDtPedidoNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_DETALLEPEDIDOSIGUIENTE"));
}

void TDMPadre::TReciboNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_RECIBOSIGUIENTE"));
}

void TDMPadre::TDiaNoNaturalNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_DIANONATURALSIGUIENTE"));
}

void TDMPadre::TIvaNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_IVASIGUIENTE"));
}

void TDMPadre::TFormaPagoNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_FORMAPAGOSIGUIENTE"));
}

void TDMPadre::TDtFormaPagoNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_DETALLEFORMAPAGOSIGUIENTE"));
}

// Code assigned at post time only when none was given.
void TDMPadre::TListadoBeforePost(DataSet &d)
{
    if (nuloOCeroPadre(d[kCodigo]))
        d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_LISTADOSIGUIENTE")));
}

void TDMPadre::TIvaBeforePost(DataSet &d)
{
    if (nuloOCeroPadre(d[kCodigo]))
        d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_IVASIGUIENTE")));
}

// Runs inside the beforePost that enlazaNumeracion builds, before the invoice is numbered.
void TDMPadre::TFacturaBeforePost(DataSet &d)
{
    if (nuloOCeroPadre(d[kCodigo]))
        d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_FACTURASIGUIENTE")));
}

void TDMPadre::TFacturaProveedorBeforePost(DataSet &d)
{
    if (nuloOCeroPadre(d[kCodigo]))
        d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_FACTURAPAGOSIGUIENTE")));
}

void TDMPadre::TArticuloNewRecord(DataSet &d)
{
    // Set only when the article table has this field.
    if (Field *f = d.findField(QStringLiteral("ARTICULOESPECIAL")))
        f->setAsInteger(1);
}

void TDMPadre::TProveedoresNewRecord(DataSet &d)
{
    // New suppliers start in the general regime.
    d[QStringLiteral("REGIMENGENERAL")].setAsInteger(1);
}

// Refuses a new invoice when there is no series. The default series from SerieFacturasDefecto is
// used when TConstantes::Global() is set and the value is not empty; otherwise the first series is
// used. Then a number is proposed. TSerie is left moved to its first row.
void TDMPadre::TFacturaNewRecord(DataSet &d)
{
    if (!TSerie.active())
        TSerie.open();
    TSerie.first();
    if (TSerie.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_SERIE_FACTURA")));
    QString serie;
    if (TConstantes::Global())
        serie = SerieFacturasDefecto();
    d[QStringLiteral("C_SERIE")].setValue(serie.isEmpty() ? TSerie[kCodigo].value() : QVariant(serie));
    RequestNUMEROFACTURA(d);
}

void TDMPadre::TDivisaBeforeDelete(DataSet &d)
{
    // The comparison is trimmed and in upper case, so " euro " is refused too.
    const QString codigo = d[kCodigo].asString().trimmed().toUpper();
    if (codigo == QLatin1String("EURO") || codigo == QLatin1String("PTAS"))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_BORRA_DIVISA")));
}

// After a line is posted, its article must exist. Its previous position in TArticulo is restored
// when the bookmark is still valid. A missing article throws before that restore.
void TDMPadre::TControlStocksAfterPost(DataSet &d)
{
    if (!TArticulo.active())
        TArticulo.open();
    const Bookmark posicion = TArticulo.bookmark();
    if (!TArticulo.locate(kCodigo, d[QStringLiteral("C_ARTICULO")].value()))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REFERENCIA_STOCK")));
    if (posicion.isValid() && TArticulo.bookmarkValid(posicion))
        TArticulo.gotoBookmark(posicion);
}

// Stock hook on articles: nothing is done after posting.
void TDMPadre::TArticuloStockAfterPost(DataSet &) {}

// ---- error handlers ----

void TDMPadre::TGeneralPostError(DataSet &d, const std::exception &e, DataAction &action)
{
    TPostErrorHandlers::TGeneralPostError(d, e, action);
}

void TDMPadre::TGeneralDeleteError(DataSet &d, const std::exception &e, DataAction &action)
{
    TPostErrorHandlers::TGeneralDeleteError(d, e, action);
}

void TDMPadre::TGeneralEditError(DataSet &d, const std::exception &e, DataAction &action)
{
    TPostErrorHandlers::TGeneralEditError(d, e, action);
}

// The callback given to the shared handler clears NUMEROFACTURA and asks for a fresh proposal.
void TDMPadre::TFacturaPostError(DataSet &d, const std::exception &e, DataAction &action)
{
    TPostErrorHandlers::TFacturaPostError(d, e, action, [this](DataSet &x) {
        x[QStringLiteral("NUMEROFACTURA")].clear();
        RequestNUMEROFACTURA(x);
    });
}

// ---- shared field handlers ----

QString TDMPadre::Mayusculas(const QString &texto)
{
    // Trailing blanks go, then upper case; leading blanks stay, so "  ab " becomes "  AB".
    return quitaBlancosFinales(texto).toUpper();
}

void TDMPadre::AsignaMayusculas(Field &f, const QString &texto)
{
    f.setValue(Mayusculas(texto));
}

void TDMPadre::MayusculasSetText(Field &Sender, const QString &Text)
{
    AsignaMayusculas(Sender, Text);
}

// Null shows empty, 0 shows the translated "No", and any other value shows the translated "Sí".
void TDMPadre::SiNoGetText(Field &Sender, QString &Text, bool)
{
    if (Sender.isNull())
        Text.clear();
    else
        Text = TIdioma::instancia().traduce(Sender.asInteger() == 0 ? QStringLiteral("No") : QStringLiteral("Sí"));
}

// Anything else becomes 1, empty text included.
void TDMPadre::SiNoSetText(Field &Sender, const QString &Text)
{
    // "No" as shown in either language.
    const bool no = Text.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0")
                    || Text.compare(TIdioma::instancia().traduce(QStringLiteral("No")), Qt::CaseInsensitive) == 0;
    Sender.setAsInteger(no ? 0 : 1);
}

void TDMPadre::DateTimeToFechaGetText(Field &Sender, QString &Text, bool)
{
    // Only the date is shown; a stored time part is not displayed.
    Text = Sender.isNull() ? QString() : Sender.asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

// Empty text clears the field. The formats are tried in order and the first valid one wins. Any
// parsed year before 1950 is moved a century on: "05/03/49" gives 2049, while "05/03/50" stays in
// 1950. Unparseable text throws RSE_NO_ES_FECHA.
void TDMPadre::FechaToDateTimeSetText(Field &Sender, const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Sender.clear();
        return;
    }
    QDate fecha;
    for (const char *formato : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "d/M/yy"}) {
        fecha = QDate::fromString(t, QString::fromLatin1(formato));
        if (fecha.isValid()) {
            if (fecha.year() < 1950)
                fecha = fecha.addYears(100);
            break;
        }
    }
    if (!fecha.isValid())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_FECHA"), {Text}));
    // Stored at midnight.
    Sender.setValue(QDateTime(fecha, QTime(0, 0)));
    // The value is already stored when the warning about a date outside the current year appears.
    if (fecha.year() != QDate::currentDate().year())
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_FECHA"), {fecha.toString(QStringLiteral("dd/MM/yyyy"))});
}

// Removes any time part from a date. Writing the field fires onChange again, so CambiandoFecha
// stops that nested call. The flag is reset on an exception as well.
void TDMPadre::FechaSinHoraChange(Field &Sender)
{
    if (CambiandoFecha || Sender.isNull())
        return;
    const QDateTime v = Sender.asDateTime();
    if (v.time() == QTime(0, 0))
        return;
    CambiandoFecha = true;
    try {
        Sender.setValue(QDateTime(v.date(), QTime(0, 0)));
    } catch (...) {
        CambiandoFecha = false;
        throw;
    }
    CambiandoFecha = false;
}

// Negative codes show "Factura", null shows empty, and other codes show their number.
void TDMPadre::FacturaGetText(Field &Sender, QString &Text, bool)
{
    if (!Sender.isNull() && Sender.asInteger() < 0)
        Text = QStringLiteral("Factura");
    else
        Text = Sender.isNull() ? QString() : QString::number(Sender.asInteger());
}

void TDMPadre::TReciboC_COBROGetText(Field &Sender, QString &Text, bool)
{
    // A receipt without a payment shows "Sin Cobro", but only when its dataset has rows.
    if (Sender.dataSet() && !Sender.dataSet()->isEmpty() && Sender.isNull())
        Text = QStringLiteral("Sin Cobro");
    else
        Text = Sender.isNull() ? QString() : Sender.asString();
}

void TDMPadre::TAlbaranNullGetText(Field &Sender, QString &Text, bool)
{
    Text = Sender.isNull() ? QStringLiteral("Null") : Sender.asString();
}

// Empty text or "null" in any case clears the field; other text is stored as typed.
void TDMPadre::TAlbaranNullSetText(Field &Sender, const QString &Text)
{
    if (Text.isEmpty() || Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        Sender.clear();
    else
        Sender.setValue(Text);
}

// Upper case, then hyphens and all whitespace are removed: "12 345 678-z" gives "12345678Z". Dots
// are kept.
QString TDMPadre::LimpiaNIF(const QString &texto)
{
    QString s = quitaBlancosFinales(texto).toUpper();
    s.remove(u'-');
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

void TDMPadre::NIFSetText(Field &Sender, const QString &Text)
{
    const QString s = LimpiaNIF(Text);
    if (s.isEmpty())
        Sender.clear();
    else
        Sender.setValue(s);
}

// Checks the NIF only while editing. An EInvalidNif is ignored. An EIncorrectNif shows a warning
// and returns focus to the control, but the value stays accepted because nothing is rethrown.
void TDMPadre::NIFValidate(Field &Sender)
{
    DataSet *d = Sender.dataSet();
    if (!d || !d->isEditing())
        return;
    QString nif = Sender.asString();
    try {
        TUtilCadena::TesteaNif(nif);
    } catch (const EInvalidNif &) {
    } catch (const EIncorrectNif &e) {
        TUtilMensajes::Aviso(e.mensaje(), TUtilMensajes::IconoAviso);
        Sender.focusControl();
    }
}

// Refuses a bank-account part whose text is longer than 10 characters; an 11-digit number fails.
void TDMPadre::CompruebaLongitudCC(const Field &f)
{
    if (textoCuenta(f).size() > 10)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_LONGITUD_CC")));
}

void TDMPadre::CuentaCorrienteValidate(Field &Sender)
{
    CompruebaLongitudCC(Sender);
    TBancoAGENCIAValidate(Sender);
}

// Gives entity, office, check digits and account display widths of 4, 4, 2 and 10. They are shown
// zero-padded, so entity 49 reads "0049"; negative values are not padded. Input must be digits no
// longer than the width and is stored as an integer, so leading zeros come back only on display.
void TDMPadre::EnlazaDatosBancarios(DataSet &d)
{
    const struct {
        const char *campo;
        int ancho;
        const char *nombre;
    } partes[] = {{"ENTIDAD", 4, "Entidad"}, {"AGENCIA", 4, "Oficina"}, {"DIGITOCONTROL", 2, "D.C."}, {"CUENTACORRIENTE", 10, "Cuenta"}};
    for (const auto &p : partes) {
        Field *f = d.findField(QString::fromLatin1(p.campo));
        if (!f)
            continue;
        const int ancho = p.ancho;
        const QString nombre = QString::fromLatin1(p.nombre);
        f->setDisplayWidth(ancho);
        f->onGetText = [ancho](Field &x, QString &t, bool) {
            t = textoCuenta(x);
            if (!t.startsWith(QLatin1Char('-')))
                t = t.isEmpty() ? t : t.rightJustified(ancho, QLatin1Char('0'));
        };
        f->onSetText = [ancho, nombre](Field &x, const QString &t) {
            const QString s = t.trimmed();
            if (s.isEmpty()) {
                x.clear();
                return;
            }
            static const QRegularExpression cifras(QStringLiteral("^[0-9]+$"));
            const bool soloCifras = cifras.match(s).hasMatch();
            // An account of more than 10 digits keeps the data module's own refusal.
            if (soloCifras && s.size() > ancho && ancho == 10)
                throw DataSetError(TraduceMensaje(QStringLiteral("RSE_LONGITUD_CC")));
            // Other parts that are too long or not all digits fail with a message naming the part,
            // the text and its width.
            if (s.size() > ancho || !soloCifras)
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CUENTA_CIFRAS"),
                                                     {TIdioma::instancia().BuscarDiccionario(nombre), s, ancho}));
            x.setValue(s.toLongLong());
        };
    }
    // IBANs are cleaned before they are stored, an empty result clears the field, and a non-empty
    // stored value must pass ValidarIBAN.
    for (const char *c : {"IBAN", "IBANMODIFICADO"})
        if (Field *f = d.findField(QString::fromLatin1(c))) {
            f->onSetText = [](Field &x, const QString &t) {
                const QString limpio = UUtilSepa::CleanIBAN(t);
                if (limpio.isEmpty())
                    x.clear();
                else
                    x.setValue(limpio);
            };
            f->onValidate = [](Field &x) {
                const QString v = x.value().toString().trimmed();
                if (!v.isEmpty() && !UUtilSepa::ValidarIBAN(v))
                    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_IBAN_NO_VALIDO"), {v}));
            };
        }
    // BIC is trimmed and uppercased on entry, and checked by ValidarBIC when not empty.
    if (Field *f = d.findField(QStringLiteral("BIC"))) {
        f->onSetText = [](Field &x, const QString &t) {
            const QString v = t.trimmed().toUpper();
            if (v.isEmpty())
                x.clear();
            else
                x.setValue(v);
        };
        f->onValidate = [](Field &x) {
            const QString v = x.value().toString().trimmed();
            if (!v.isEmpty() && !UUtilSepa::ValidarBIC(v))
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_BIC_NO_VALIDO"), {v}));
        };
    }
}

// Each digit comes from weighting the digits right-aligned to 10 places: shorter strings use the
// last weights. The remainder mod 11 is taken from 11, with 11 becoming 0 and 10 becoming 1.
// Entity "0001" and office "0001" weigh 1×10 + 1×6 = 16, giving 11 − 5 = 6. Account "1" weighs
// 1×6, giving 5, so the result is "65". A first digit of 0 gives one character: 0 and 5 give "5".
QString TDMPadre::DigitosControlCCC(const QString &entidad, const QString &oficina, const QString &cuenta)
{
    static const int pesos[] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    auto digito = [](const QString &cifras) {
        if (cifras.size() > 10)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_ENTERO"), {cifras}));
        int suma = 0;
        const int desde = 10 - int(cifras.size());
        for (int i = 0; i < cifras.size(); ++i) {
            const QChar c = cifras.at(i);
            // isDigit also accepts non-ASCII digits; the upper bound keeps only '0'–'9'.
            if (!c.isDigit() || c.unicode() > '9')
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_ENTERO"), {cifras}));
            suma += (c.unicode() - '0') * pesos[desde + i];
        }
        int d = 11 - suma % 11;
        if (d == 11)
            d = 0;
        else if (d == 10)
            d = 1;
        return d;
    };
    const QString primero = entidad.rightJustified(4, u'0') + oficina.rightJustified(4, u'0');
    const QString segundo = cuenta.rightJustified(10, u'0');
    return QString::number(10 * digito(primero) + digito(segundo));
}

// Recomputes check digits while editing, when all four parts exist. If entity, office or account
// is null, the digits are cleared. Otherwise they are written only when they differ, so the
// onChange this write fires finds them equal and stops.
void TDMPadre::TBancoAGENCIAValidate(Field &Sender)
{
    DataSet *d = Sender.dataSet();
    if (!d || !d->isEditing())
        return;
    Field *entidad = d->findField(QStringLiteral("ENTIDAD"));
    Field *agencia = d->findField(QStringLiteral("AGENCIA"));
    Field *cuenta = d->findField(QStringLiteral("CUENTACORRIENTE"));
    Field *control = d->findField(QStringLiteral("DIGITOCONTROL"));
    if (!entidad || !agencia || !cuenta || !control)
        return;
    if (entidad->isNull() || agencia->isNull() || cuenta->isNull()) {
        if (!control->isNull())
            control->clear();
        return;
    }
    const QString digitos = DigitosControlCCC(textoCuenta(*entidad), textoCuenta(*agencia), textoCuenta(*cuenta));
    if (control->isNull() || textoCuenta(*control) != digitos)
        control->setValue(digitos);
}

// Posts a record being edited so the currency change is written, then puts it back into edit if it
// was in edit or insert; a record that was inserted returns in edit. Cambiando stops nested calls
// that the post or edit could fire, and is reset on an exception.
void TDMPadre::cambioDivisa(Field &f)
{
    if (Cambiando)
        return;
    DataSet *d = f.dataSet();
    if (!d)
        return;
    Cambiando = true;
    try {
        const DataSetState antes = d->state();
        // Posting lets the server recompute what depends on the currency.
        if (d->isEditing())
            d->post();
        if (antes == DataSetState::Edit || antes == DataSetState::Insert)
            d->edit();
    } catch (...) {
        Cambiando = false;
        throw;
    }
    Cambiando = false;
}

void TDMPadre::TAlbaranC_DIVISAChange(Field &Sender)
{
    cambioDivisa(Sender);
}

void TDMPadre::TArticuloC_DIVISAChange(Field &Sender)
{
    // A new article's currency change does not post the article.
    if (Sender.dataSet() && Sender.dataSet()->state() == DataSetState::Insert)
        return;
    cambioDivisa(Sender);
}
