// Record events of the main data module: codes and defaults of new rows, entry checks and
#include "data/NombresCampo.h"
// conversions of fields, and the side effects after a post.
#include "data/TDM.h"
#include "core/TIdioma.h"

#include "core/EIncorrectNif.h"
#include "core/PresentacionCampos.h"
#include "core/EInvalidNif.h"
#include "core/TUtilCadena.h"
#include "core/TUtilMensajes.h"
#include "data/UUtil2.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <memory>

namespace {

using nombrescampo::kCodigo;

bool nuloOCero(const Field &f)
{
    return f.isNull() || f.asInteger() == 0;
}

void pon(DataSet &d, const char *campo, const QVariant &v)
{
    d[QString::fromLatin1(campo)].setValue(v);
}

// A new document is dated today unless its maker gave it a date.
void fechaDeHoy(DataSet &d, const char *campo)
{
    // findField lets a data set without this column pass untouched, and only a null field is
    // filled, so a date set by the row's maker stays. The value is today at 00:00, not the current
    // time.
    if (Field *f = d.findField(QString::fromLatin1(campo)); f && f->isNull())
        f->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

} // namespace

// Writes into CODIGO whatever SiguienteCodigo returns for the given procedure name. It is the
// after-insert handler of every table in the first list of preparaEventos, and the first step of
// the sales and purchase orders' after-insert handlers.
void TDM::codigoTrasInsertar(DataSet &d, const char *proc)
{
    d[kCodigo].setAsInteger(SiguienteCodigo(QString::fromLatin1(proc)));
}

// Assigning a handler replaces the one the event held before. That is why TDtPedidoCompra's
// afterRefresh below keeps the previous handler and calls it. This method has to run before the
// tables are opened, since the field handlers are attached through trasAbrir.
void TDM::preparaEventos()
{
    // Code of a new row from its own next-code procedure, after the insert.
    const std::pair<Table *, const char *> codigos[] = {
        {&TAgente, "PC_AGENTESIGUIENTE"},       {&TZona, "PC_ZONASIGUIENTE"},
        {&TSeccion, "PC_SECCIONSIGUIENTE"},     {&TFamilia, "PC_FAMILIASIGUIENTE"},
        {&TAgenteCompra, "PC_CENTROPESAJESIGUIENTE"}, {&TAlmacen, "PC_ALMACENSIGUIENTE"},
        {&TColor, "PC_COLORSIGUIENTE"},         {&TMovAlmacen, "PC_MOVIMIENTOALMACENSIGUIENTE"},
        {&TTransformaciones, "PC_MOVIMIENTOSIGUIENTE"}, {&TProceso, "PC_PROCESOSIGUIENTE"},
        {&TDtMovimiento, "PC_DETALLEMOVIMIENTOSIGUIENTE"}, {&TDtProceso, "PC_DETALLEPROCESOSIGUIENTE"},
    };
    for (const auto &[tabla, proc] : codigos) {
        // The structured binding is copied into a plain local because a C++17 lambda cannot
        // capture a structured binding. The pointer goes to a string literal, which lives for the
        // whole program, so the lambda may keep it after the array is gone.
        const char *p = proc;
        tabla->afterInsert = [this, p](DataSet &d) { codigoTrasInsertar(d, p); };
    }
    // Code by NuevoCodigo on a new record.
    const std::pair<Table *, const char *> nuevos[] = {
        {&TRiesgo, "PC_RIESGOSIGUIENTE"},         {&TTempEtiqueta, "PC_TEMPETIQUETASIGUIENTE"},
        {&TRestoPatron, "PC_RESTOPATRONSIGUIENTE"}, {&TDtPresupuesto, "PC_DETALLEPRESUPUESTOSIGUIENTE"},
        {&TDtPartida, "PC_DETALLEPRESUPUESTOSIGUIENTE"}, {&TDtPedidoVenta, "PC_DETALLEPEDIDOVENTASIGUIENTE"},
        {&TDtPedidoCompra, "PC_DETALLEPEDIDOCOMPRASIGUIENTE"}, {&TDocPago, "PC_DOCPAGOSIGUIENTE"},
        {&TRegularizacion, "PC_REGULARIZACIONSIGUIENTE"},
    };
    for (const auto &[tabla, proc] : nuevos) {
        // Converted to QString once here and captured by value, so each new record does not build
        // the name again.
        const QString p = QString::fromLatin1(proc);
        // These tables get their code when the record is created (onNewRecord), not after the
        // insert. TDtPresupuesto and TDtPartida pass the same procedure name.
        tabla->onNewRecord = [this, p](DataSet &d) { NuevoCodigo(d, p); };
    }

    // Colours and seasons share one check. It tells them apart by address to pick the counter it
    // gives the code back to.
    TColor.beforePost = [this](DataSet &d) { TAcabadoTallaColorBeforePost(d); };
    TTemporada.beforePost = [this](DataSet &d) { TAcabadoTallaColorBeforePost(d); };
    TTemporada.onNewRecord = [this](DataSet &d) { TTemporadaNewRecord(d); };
    TTalla.beforePost = [this](DataSet &d) { TTallaBeforePost(d); };
    TCliente.onNewRecord = [this](DataSet &d) { TClienteNewRecord(d); };
    TSerie.onNewRecord = [this](DataSet &d) { TSerieNewRecord(d); };
    TDelegacion.onNewRecord = [this](DataSet &d) { TDelegacionNewRecord(d); };
    // Two workstations adding a branch at once take the same MAX + 1: the one that comes second
    // takes the next code and posts again, a bounded number of times.
    auto reintentos = std::make_shared<int>(0);
    // The counter lives in a shared_ptr so this handler and the afterPost below work on the same
    // int. It retries only while the counter is below intentos. If intentos were 3, the counter
    // goes 0→1→2→3 over three retries, and a fourth violation in a row falls through to
    // TGeneralPostError.
    TDelegacion.onPostError = [this, reintentos](DataSet &d, const std::exception &e, DataAction &a) {
        constexpr qint64 kClaveRepetida = 335544665;   // isc_unique_key_violation
        const auto *db = dynamic_cast<const DbError *>(&e);
        if (db && db->hasCode(kClaveRepetida) && d.state() == DataSetState::Insert
            && *reintentos < ConflictRetry::OpcionesPorDefecto().intentos) {
            ++*reintentos;
            // The same rule TDelegacionNewRecord uses: the table's current maximum plus one, read
            // again on every retry.
            d[kCodigo].setAsInteger(MaximoCampo(TDelegacion, kCodigo) + 1);
            a = DataAction::Retry;
            return;
        }
        *reintentos = 0;
        TGeneralPostError(d, e, a);
    };
    // A successful post also clears the counter, whether or not it needed retries.
    TDelegacion.afterPost = [reintentos](DataSet &) { *reintentos = 0; };
    TImpreso.afterInsert = [this](DataSet &d) { TImpresoAfterInsert(d); };
    TFormulario.beforePost = [this](DataSet &d) { TFormularioBeforePost(d); };
    TPresupuesto.afterInsert = [this](DataSet &d) { TPresupuestoAfterInsert(d); };
    TPresupuesto.beforePost = [this](DataSet &d) { TPresupuestoBeforePost(d); };
    TDtPresupuesto.afterPost = [this](DataSet &d) { TControlStocksAfterPost(d); };
    TDtPartida.afterPost = [this](DataSet &d) { TControlStocksAfterPost(d); };
    TAlbaran.onNewRecord = [this](DataSet &d) { TAlbaranNewRecord(d); };
    TDtAlbaran.onCalcFields = [this](DataSet &d) { TDtAlbaranCalcFields(d); };
    // Filled per row by TDtAlbaranCalcFields with the article's C_ACABADO.
    TDtAlbaran.addCalculatedField(QStringLiteral("c_temporada"), FieldType::Integer);
    // The colour's name beside its code on the lines of notes, sales orders and quotes, read by key.
    TDtAlbaran.addLookupField(QStringLiteral("Color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &TColor, kCodigo,
                              QStringLiteral("DESCRIPCION"));
    // The same lookup as the delivery-note lines' Color, over TColor's DESCRIPCION, on the order
    // lines.
    TDtPedido.addLookupField(QStringLiteral("color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &TColor, kCodigo,
                             QStringLiteral("DESCRIPCION"));
    TDtPedidoVenta.addLookupField(QStringLiteral("color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &TColor, kCodigo,
                                  QStringLiteral("DESCRIPCION"));
    TDtPresupuesto.addLookupField(QStringLiteral("color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &TColor, kCodigo,
                                  QStringLiteral("DESCRIPCION"));
    // The lookups read TColor, so each of the four line tables opens it when it is not active yet.
    for (Table *t : {&TDtAlbaran, &TDtPedido, &TDtPedidoVenta, &TDtPresupuesto})
        trasAbrir(*t, [this](DataSet &) {
            if (!TColor.active())
                TColor.open();
        });
    // The agent's name beside its code on the notes (the customer invoice's notes grid), read by key.
    TAlbaran.addLookupField(QStringLiteral("AGENTE"), FieldType::String, 80, QStringLiteral("C_AGENTE"), &TAgente, kCodigo,
                            QStringLiteral("NOMBRE"));
    // The AGENTE lookup reads TAgente, which is opened the same way.
    trasAbrir(TAlbaran, [this](DataSet &) {
        if (!TAgente.active())
            TAgente.open();
    });
    TDtPedidoCompra.addCalculatedField(QStringLiteral("color"), FieldType::String, 50);
    // The colour name is computed, not a lookup, so it goes through the per-order cache
    // m_coloresPedido.
    TDtPedidoCompra.onCalcFields = [this](DataSet &d) { TDtPedidoCompraCalcFields(d); };
    {
        // Renamed colours show after a reopen or a refresh of the lines.
        DataSet::Event previo = TDtPedidoCompra.afterRefresh;
        TDtPedidoCompra.afterRefresh = [this, previo](DataSet &d) {
            // Emptying the cache makes the next calculation read the order's names again.
            m_coloresPedido = {};
            if (previo)
                previo(d);
        };
        // A fresh open also drops names cached from an earlier open.
        trasAbrir(TDtPedidoCompra, [this](DataSet &) { m_coloresPedido = {}; });
    }
    TPedido.onNewRecord = [this](DataSet &d) { TPedidoNewRecord(d); };
    TDtPedido.afterPost = [this](DataSet &d) { TDtPedidoAfterPost(d); };
    TPedidoVenta.afterInsert = [this](DataSet &d) { TPedidoVentaAfterInsert(d); };
    TPedidoCompra.afterInsert = [this](DataSet &d) { TPedidoCompraAfterInsert(d); };
    TFacturaProveedor.onNewRecord = [this](DataSet &d) { TFacturaProveedorNewRecord(d); };
    TPago.onNewRecord = [this](DataSet &d) { TPagoNewRecord(d); };
    // Warehouse movements, transformations and processes share one handler, which pre-fills the
    // remembered responsible person.
    for (Table *t : {&TMovAlmacen, &TTransformaciones, &TProceso})
        t->onNewRecord = [this](DataSet &d) { TTransformacionesNewRecord(d); };
    TTransformaciones.afterPost = [this](DataSet &d) { TTransformacionesAfterPost(d); };
    for (Table *t : {&TDtMovimiento, &TDtProceso}) {
        t->beforePost = [this](DataSet &d) { TDtLineaSinArticuloBeforePost(d); };
        // t is the context object, so the connection goes away when the table is destroyed.
        QObject::connect(t, &DataSet::recordChanged, t, [this, t](Field *f) { DSDtLineaDataChange(*t, f); });
    }

    // The static_casts give the braced list one element type. Without them the mixed table types
    // would not deduce a single initializer_list.
    for (DataSet *d : {static_cast<DataSet *>(&TCliente), static_cast<DataSet *>(&TProveedores),
                       static_cast<DataSet *>(&TAgente), static_cast<DataSet *>(&TPresupuesto),
                       static_cast<DataSet *>(&TDtAlbaran), static_cast<DataSet *>(&TDtPedido),
                       static_cast<DataSet *>(&TDtPedidoVenta), static_cast<DataSet *>(&TDtPedidoCompra),
                       static_cast<DataSet *>(&TPedido), static_cast<DataSet *>(&TDocPago),
                       static_cast<DataSet *>(&TCierre), static_cast<DataSet *>(&TArticulo),
                       static_cast<DataSet *>(&TColor), static_cast<DataSet *>(&TTemporada), static_cast<DataSet *>(&TBIC)})
        trasAbrir(*d, [this](DataSet &ds) { enlazaCamposTDM(ds); });
}

// Chooses the handlers by comparing the data set's address. Fields taken with findField may be
// missing, while ACEPTADO, SUBTOTAL and C_PAGO are indexed directly and so are expected to exist.
void TDM::enlazaCamposTDM(DataSet &d)
{
    if (&d == &TCliente || &d == &TProveedores || &d == &TAgente) {
        if (Field *f = d.findField(QStringLiteral("NIF"))) {
            f->onSetText = [this](Field &x, const QString &t) { TClienteNIFSetText(x, t); };
            f->onValidate = [this](Field &x) { NIFValidate(x); };
        }
        if (Field *f = d.findField(QStringLiteral("CPOSTAL")))
            f->onSetText = [this](Field &x, const QString &t) { CODIGOPOSTALSetText(x, t); };
    }
    if (&d == &TPresupuesto) {
        Field &f = d[QStringLiteral("ACEPTADO")];
        f.onGetText = [this](Field &x, QString &t, bool disp) { TPresupuestoACEPTADOGetText(x, t, disp); };
        f.onSetText = [this](Field &x, const QString &t) { TPresupuestoACEPTADOSetText(x, t); };
    }
    // Only line tables that have a CAJAS column get the boxes-to-quantity handler.
    if (&d == &TDtAlbaran || &d == &TDtPedido || &d == &TDtPedidoVenta || &d == &TDtPedidoCompra)
        if (Field *f = d.findField(QStringLiteral("CAJAS")))
            f->onChange = [this](Field &x) { CAJASChange(x); };
    if (&d == &TPedido) {
        Field &f = d[QStringLiteral("SUBTOTAL")];
        f.setDisplayFormat(QStringLiteral(",##########0.########"));
        f.onGetText = [this](Field &x, QString &t, bool disp) { TPedidoSUBTOTALGetText(x, t, disp); };
    }
    // Typed codes and descriptions are kept upper-case and right-trimmed: the EAN import finds
    // articles, colours and seasons by their upper-case description.
    const QList<std::pair<DataSet *, const char *>> mayusculas = {
        {&TArticulo, "CODIGO"}, {&TArticulo, "DESCRIPCION"}, {&TColor, "DESCRIPCION"}, {&TTemporada, "DESCRIPCION"}};
    // A table may be listed more than once (TArticulo has two fields), so the whole list is
    // scanned for each data set.
    for (const auto &[tabla, campo] : mayusculas)
        if (tabla == &d)
            if (Field *f = d.findField(QString::fromLatin1(campo)))
                f->onSetText = [this](Field &x, const QString &t) { MayusculasSetText(x, t); };
    if (&d == &TAgente || &d == &TDocPago || &d == &TBIC)
        EnlazaDatosBancarios(d);
    if (&d == &TDocPago)
        d[QStringLiteral("C_PAGO")].onGetText = [this](Field &x, QString &t, bool disp) {
            TDocPagoC_PAGOGetText(x, t, disp);
        };
}

// ---- master data ----

void TDM::TTemporadaNewRecord(DataSet &d)
{
    // Seasons draw their code as soon as the record is created. Selection starts off, while active
    // and visible start on.
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_ACABADOSIGUIENTE")));
    pon(d, "SELECCION", 0);
    pon(d, "ACTIVA", 1);
    pon(d, "VISIBLE", 1);
}

void TDM::TAcabadoTallaColorBeforePost(DataSet &d)
{
    // Edits of existing rows pass even when blank. Only an insert whose trimmed description is
    // empty is stopped.
    if (d.state() != DataSetState::Insert || !d[QStringLiteral("DESCRIPCION")].asString().trimmed().isEmpty())
        return;
    // A new colour or season without description is dropped and its code given back.
    const int codigo = d[kCodigo].asInteger();
    d.cancel();
    DevuelveCodigo(&d == &TColor ? QStringLiteral("PRETRASACONTADORCOLOR") : QStringLiteral("PRETRASACONTADORACABADO"), codigo);
    // SilentAbort stops the post after the row has already been cancelled.
    throw SilentAbort();
}

void TDM::TTallaBeforePost(DataSet &d)
{
    QString descripcion;
    // DA through DK make 11 columns, each followed by a space. With DA="36", DB="38" and the rest
    // empty, the result is "36 38 " plus nine spaces, 20 characters in all.
    for (char letra = 'A'; letra <= 'K'; ++letra)
        descripcion += d[QStringLiteral("D") + QLatin1Char(letra)].asString() + QLatin1Char(' ');
    const Field &f = d[QStringLiteral("DESCRIPCION")];
    // The text is cut only when the field reports a size. A size of 0 leaves it whole.
    if (f.size() > 0 && descripcion.size() > f.size())
        descripcion.truncate(f.size());
    d[QStringLiteral("DESCRIPCION")].setValue(descripcion);
}

void TDM::TArticuloNewRecord(DataSet &d)
{
    // The internal code is taken before the base handler runs. The flags below are set after it,
    // so they win over any value the base handler gave them.
    d[QStringLiteral("CODIGOINTERNO")].setAsInteger(SiguienteCodigo(QStringLiteral("PC_ARTICULOINTERNOSIGUIENTE")));
    TDMPadre::TArticuloNewRecord(d);
    for (const char *c : {"ARTICULOESPECIAL", "SELECCION", "SELECCIONIMPORTACION", "PATRON", "BAJA", "PEDIRPRECIO",
                          "PEDIRCANTIDAD", "ENLACEWEB"})
        pon(d, c, 0);
    pon(d, "F_ALTA", QDateTime::currentDateTime());
    pon(d, "MARGEN", 1);
    pon(d, "CAUSAEXENCION", QStringLiteral("E1"));
}

void TDM::TClienteNewRecord(DataSet &d)
{
    for (const char *c : {"TIPOADEUDO", "MOD_MANDATO", "BAJA", "ESPROVEEDOR", "DESCUENTO", "FACTURAPORALBARAN",
                          "EXENTOIMPUESTOS", "USADIAPAGO"})
        pon(d, c, 0);
    pon(d, "PAIS", QStringLiteral("ES"));
    pon(d, "NTARIFA", 1);
    // The default VAT comes from the TIva table.
    pon(d, "C_IVA", IvaPorDefecto(&TIva));
}

void TDM::TClienteAfterInsert(DataSet &d)
{
    TDMPadre::TClienteAfterInsert(d);
    // TFormaPago is opened on demand. The new customer takes the code of its first row, and
    // nothing when it has no rows.
    if (!TFormaPago.active())
        TFormaPago.open();
    TFormaPago.first();
    if (!TFormaPago.isEmpty())
        d[QStringLiteral("C_FORMAPAGO")].setValue(TFormaPago[kCodigo].value());
}

void TDM::TProveedoresNewRecord(DataSet &d)
{
    TDMPadre::TProveedoresNewRecord(d);
    // Set after the base handler, so this default VAT replaces whatever that handler put there.
    pon(d, "C_IVA", IvaPorDefecto(&TIva));
}

void TDM::TFormaPagoNewRecord(DataSet &d)
{
    TDMPadre::TFormaPagoNewRecord(d);
    pon(d, "C_CONTABLE", 0);
}

void TDM::TSerieNewRecord(DataSet &d)
{
    pon(d, "SUJETATBAI", 0);
}

void TDM::TDelegacionNewRecord(DataSet &d)
{
    // No generator exists for branches; the key refuses a code another workstation took meanwhile.
    d[kCodigo].setAsInteger(MaximoCampo(TDelegacion, kCodigo) + 1);
}

void TDM::TImpresoAfterInsert(DataSet &d)
{
    // From the layouts' generator, so two workstations never propose the same code.
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_REPORTSIGUIENTE")));
}

void TDM::TFormularioBeforePost(DataSet &d)
{
    // Only a null or zero code draws a number, so a code already set, whether typed or kept on an
    // edit, stays.
    if (nuloOCero(d[kCodigo]))
        d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_FORMULARIOSIGUIENTE")));
}

void TDM::NIFValidate(Field &)
{
    // The check lives in TClienteNIFSetText.
}

void TDM::TClienteNIFSetText(Field &Sender, const QString &Text)
{
    NIFSetText(Sender, Text);
    DataSet *d = Sender.dataSet();
    // The test runs only while the row is being edited and the NIF holds a value.
    if (!d || !d->isEditing() || Sender.isNull())
        return;
    QString nif = Sender.asString();
    try {
        TUtilCadena::TesteaNif(nif);
    } catch (const EInvalidNif &) {
    } catch (const EIncorrectNif &e) {
        TUtilMensajes::Aviso(e.mensaje(), TUtilMensajes::IconoAviso);
        Sender.setValue(e.NifSinLetra + e.LetraCorrecta);
        Sender.focusControl();
    }
}

void TDM::CODIGOPOSTALSetText(Field &Sender, const QString &Text)
{
    // Empty text clears the field instead of storing an empty string, and the province is not
    // touched.
    if (Text.isEmpty()) {
        Sender.clear();
        return;
    }
    Sender.setValue(Text);
    DataSet *d = Sender.dataSet();
    // Without a data set, the province helper is given a null field.
    ProvinciaCorrespondiente(Text, d ? d->findField(QStringLiteral("PROVINCIA")) : nullptr);
}

// ---- documents ----

void TDM::TPresupuestoAfterInsert(DataSet &d)
{
    // The date is filled even when the row came with its own code.
    fechaDeHoy(d, "FECHAPRESUPUESTO");
    // A given code keeps the quote's reference and responsible person as they are.
    if (!nuloOCero(d[kCodigo]))
        return;
    SugiereCodigo(d, d[kCodigo], SiguienteCodigo(QStringLiteral("PC_PRESUPUESTOSIGUIENTE")));
    // The reference starts as the code in text: code 125 gives "125".
    pon(d, "REFERENCIA", QString::number(d[kCodigo].asInteger()));
    pon(d, "RESPONSABLE", LeerResponsablePresupuesto());
}

void TDM::TPresupuestoBeforePost(DataSet &d)
{
    const QString referencia = d[QStringLiteral("REFERENCIA")].asString();
    // An empty reference skips the duplicate check and also the saving of the responsible person.
    if (referencia.isEmpty())
        return;
    // Equality, not a pattern: "%" or "_" in a reference match only themselves. The check reads
    // inside the posting transaction when there is one.
    Statement st(connection(), &connection().defaultTransaction());
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM TPRESUPUESTO WHERE REFERENCIA = ? AND CODIGO <> ?"));
    st.setParam(0, referencia);
    // A null code is sent as a fixed integer because CODIGO <> NULL is never true in SQL, so COUNT
    // would always be 0.
    st.setParam(1, d[kCodigo].isNull() ? QVariant(-2147483647) : d[kCodigo].value());
    st.execute();
    Row r;
    // No row returned counts as no other quote.
    const int otros = st.fetch(r) ? r.value(0).toInt() : 0;
    st.close();
    // The DataSetError makes the post fail, so the quote is not saved with a reference that is
    // already used.
    if (otros > 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REFERENCIA_EXISTE")));
    GuardarResponsablePresupuesto(d[QStringLiteral("RESPONSABLE")].asString());
}

void TDM::TPresupuestoACEPTADOGetText(Field &Sender, QString &Text, bool)
{
    Text.clear();
    if (Sender.isNull())
        return;
    // Any value other than 0, 1 or 2 is shown as empty text.
    switch (Sender.asInteger()) {
    case 0: Text = QStringLiteral("Pendiente"); break;
    case 1: Text = QStringLiteral("Aceptado"); break;
    case 2: Text = QStringLiteral("Rechazado"); break;
    default: break;
    }
}

void TDM::TPresupuestoACEPTADOSetText(Field &Sender, const QString &Text)
{
    // Anything not recognised is stored as 2. "Rechazado", "2" or "x" all become rejected.
    if (Text.compare(QLatin1String("PENDIENTE"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0"))
        Sender.setAsInteger(0);
    else if (Text.compare(QLatin1String("ACEPTADO"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1"))
        Sender.setAsInteger(1);
    else
        Sender.setAsInteger(2);
}

void TDM::TAlbaranNewRecord(DataSet &d)
{
    pon(d, "EXPORTABLE", 0);
}

void TDM::TAlbaranAfterInsert(DataSet &d)
{
    TDMPadre::TAlbaranAfterInsert(d);
    // The order date takes the current time of day, while the note's date is set to midnight and
    // only when it is empty.
    pon(d, "FECHAPEDIDO", QDateTime::currentDateTime());
    fechaDeHoy(d, "FECHAALBARAN");
}

void TDM::TDtAlbaranCalcFields(DataSet &d)
{
    // TArticuloBuscar is opened on the first calculation and looked up by the line's article code.
    if (!TArticuloBuscar.active())
        TArticuloBuscar.open();
    d[QStringLiteral("c_temporada")].setValue(
        TArticuloBuscar.lookup(kCodigo, d[QStringLiteral("C_ARTICULO")].value(), QStringLiteral("C_ACABADO")));
}

void TDM::TDtPedidoCompraCalcFields(DataSet &d)
{
    const QVariant pedido = d[QStringLiteral("C_PEDIDOCOMPRA")].value();
    const QVariant color = d[QStringLiteral("C_COLOR")].value();
    // A line without a colour leaves the computed field unset and makes no query.
    if (color.isNull())
        return;
    ColoresPedido &c = m_coloresPedido;
    // The cache holds one order at a time. When a row of another order is calculated, the cache is
    // reset and filled with that order's colours.
    if (!c.leido || c.pedido != pedido) {
        c = {};
        c.leido = true;
        c.pedido = pedido;
        // With no order code nothing is read in bulk, so each colour falls to the single query
        // below.
        if (!pedido.isNull()) {
            // The names of every colour of the order in one bound read.
            Statement st(connection());
            st.prepare(QStringLiteral("SELECT DISTINCT D.C_COLOR, C.DESCRIPCION FROM TDETALLEPEDIDOCOMPRA D "
                                      "JOIN TCOLOR C ON C.CODIGO = D.C_COLOR WHERE D.C_PEDIDOCOMPRA = ?"));
            st.setParam(0, pedido);
            st.execute();
            Row r;
            while (st.fetch(r))
                c.nombres.insert(r.value(0).toInt(), r.value(1).toString());
            st.close();
        }
    }
    const int codigo = color.toInt();
    auto i = c.nombres.constFind(codigo);
    // A code missing from the map is read once and stored even when it is empty. For example,
    // order 7 holding colours 3 and 5 gives {3, 5}, and a newly typed colour 9 adds one entry
    // after one query.
    if (i == c.nombres.constEnd()) {
        // A colour just typed on a line: its name once, kept (empty when it has none).
        i = c.nombres.insert(codigo, connection()
                                         .selectValue(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = ?"), {codigo})
                                         .toString());
    }
    d[QStringLiteral("color")].setValue(*i);
}

void TDM::CAJASChange(Field &Sender)
{
    DataSet *d = Sender.dataSet();
    if (!d)
        return;
    const QString articulo = (*d)[QStringLiteral("C_ARTICULO")].asString();
    // A quantity already typed is never overwritten. Without an article, or with boxes cleared,
    // nothing changes.
    if (articulo.isEmpty() || !(*d)[QStringLiteral("CANTIDAD")].isNull() || Sender.isNull())
        return;
    (*d)[QStringLiteral("CANTIDAD")].setAsFloat(Sender.asFloat() * UnidadesPorCaja(articulo));
}

void TDM::TPedidoNewRecord(DataSet &d)
{
    pon(d, "GESTIONADO_CENTRAL", 0);
}

void TDM::TPedidoAfterInsert(DataSet &d)
{
    TDMPadre::TPedidoAfterInsert(d);
    pon(d, "C_SERIE", QStringLiteral("A"));
    fechaDeHoy(d, "FECHAPEDIDO");
}

void TDM::TPedidoSUBTOTALGetText(Field &Sender, QString &Text, bool mostrar)
{
    // A note's total is money: shown with the currency's decimals, as every amount is (the field's
    // free mask alone dropped them: "Total 33"); the edit text stays the plain number.
    if (!mostrar)
        return;
    // A null subtotal shows as empty text.
    Text = Sender.isNull() ? QString() : DisplayFormat::formatAmount(Sender.asFloat(), PresentacionCampos::DecimalesImporte());
}

void TDM::TDtPedidoAfterPost(DataSet &d)
{
    TControlStocksAfterPost(d);
}

void TDM::TPedidoVentaAfterInsert(DataSet &d)
{
    // The code comes first and the defaults after. Unlike fechaDeHoy, the date is always
    // overwritten, at midnight.
    codigoTrasInsertar(d, "PC_PEDIDOVENTASIGUIENTE");
    pon(d, "C_DIVISA", DivisaPorDefecto(&TDivisa));
    pon(d, "FECHAPEDIDOVENTA", QDateTime(QDate::currentDate(), QTime(0, 0)));
    pon(d, "C_SERIE", QStringLiteral("A"));
}

void TDM::TPedidoCompraAfterInsert(DataSet &d)
{
    codigoTrasInsertar(d, "PC_PEDIDOCOMPRASIGUIENTE");
    pon(d, "C_DIVISA", DivisaPorDefecto(&TDivisa));
    pon(d, "FECHAPEDIDOCOMPRA", QDateTime(QDate::currentDate(), QTime(0, 0)));
    pon(d, "C_SERIE", QStringLiteral("A"));
}

void TDM::TFacturaNewRecord(DataSet &d)
{
    TDMPadre::TFacturaNewRecord(d);
    pon(d, "RECTIFICATIVA", 0);
    pon(d, "SUSTITUCIONSIMPLIFICADA", 0);
    d[QStringLiteral("FECHAFACTURARECTIFICADA")].clear();
    // TEmpresaEjercicio is opened on demand. When it has no row, REGIMENIVA stays as the base
    // handler left it.
    if (!TEmpresaEjercicio.active())
        TEmpresaEjercicio.open();
    if (!TEmpresaEjercicio.isEmpty())
        pon(d, "REGIMENIVA", TEmpresaEjercicio[QStringLiteral("REGIMENIVA_DEFECTO")].value());
}

void TDM::TFacturaProveedorNewRecord(DataSet &d)
{
    pon(d, "C_SERIE", QStringLiteral("A"));
    RequestNumeroFacturaPagoValido(d);
}

void TDM::TPagoNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_PAGOSIGUIENTE"));
    pon(d, "C_DIVISA", DivisaPorDefecto(&TDivisa));
}

void TDM::TDocPagoC_PAGOGetText(Field &Sender, QString &Text, bool)
{
    DataSet *d = Sender.dataSet();
    // An empty data set shows no text, so an empty grid does not show "Sin Pago" on its blank row.
    if (!d || d->isEmpty()) {
        Text.clear();
        return;
    }
    // A document with no payment shows "Sin Pago". Otherwise the text is the payment code.
    Text = Sender.isNull() ? QStringLiteral("Sin Pago") : Sender.asString();
}

void TDM::TTransformacionesNewRecord(DataSet &d)
{
    const QString responsable = LeerResponsableTransformacion();
    // The responsible person is filled only when one has been remembered.
    if (!responsable.isEmpty())
        pon(d, "RESPONSABLE", responsable);
}

void TDM::TTransformacionesAfterPost(DataSet &d)
{
    // The row's responsible person is saved only when one is already stored, so nothing starts
    // being remembered from this handler.
    if (!LeerResponsableTransformacion().isEmpty())
        GuardarResponsableTransformacion(d[QStringLiteral("RESPONSABLE")].asString());
}

void TDM::TDtLineaSinArticuloBeforePost(DataSet &d)
{
    // Only new lines without an article are dropped. Edited lines are posted as they are.
    if (d.state() == DataSetState::Insert && d[QStringLiteral("C_ARTICULO")].asString().isEmpty()) {
        d.cancel();
        throw SilentAbort();
    }
}

void TDM::DSDtLineaDataChange(DataSet &linea, Field *Field)
{
    // The flag stops the re-entry caused when this method sets C_ALMACEN, since that change raises
    // recordChanged on the same line again.
    if (m_enCambioLinea || !Field || Field->fieldName() != QLatin1String("C_ARTICULO") || !linea.isEditing())
        return;
    if (!TArticulo.active())
        TArticulo.open();
    const QString codigo = Field->asString();
    // When TArticulo already stands on the typed code, no locate is made and the line's warehouse
    // is left as it is.
    if (!TArticulo.isEmpty() && TArticulo[kCodigo].asString() == codigo)
        return;
    // An unknown article code leaves the line untouched.
    if (!TArticulo.locate(kCodigo, codigo))
        return;
    m_enCambioLinea = true;
    try {
        linea[QStringLiteral("C_ALMACEN")].setValue(TArticulo[QStringLiteral("C_ALMACENDEFECTO")].value());
    } catch (...) {
        m_enCambioLinea = false;
        throw;
    }
    m_enCambioLinea = false;
}
