// Point-of-sale records of the main data module: defaults of tickets, lines, desks, closings and
#include "data/NombresCampo.h"
// cash movements, a ticket line from a typed or scanned code, ticket numbers, closing balances.
#include "data/TDM.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilDatos.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DialogService.h"

#include <algorithm>

namespace {

using nombrescampo::kCodigo;

double realTPV(const DataSet &d, const char *campo)
{
    const Field *f = d.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

} // namespace

void TDM::preparaTPV()
{
    // The till works on one ticket at a time among the shop's whole history: the table is held to
    // the ticket in hand (opened on none, moved by a locate or an insert), so neither a sale nor
    // its commit reads the earlier tickets.
    TTicket.setKeyScope(kCodigo);
    TTicket.onNewRecord = [this](DataSet &d) { TTicketNewRecord(d); };
    TDtTicket.onNewRecord = [this](DataSet &d) { TDtTicketNewRecord(d); };
    // A line without an article (the empty row waiting for the next code) is never stored, whoever
    // asks for the post (a charge, a refresh, the grid leaving the row): it is dropped instead.
    TDtTicket.beforePost = [](DataSet &d) {
        if (d[QStringLiteral("C_ARTICULO")].asString().trimmed().isEmpty())
            d.cancel();
    };
    TDtTicket.afterPost = [this](DataSet &d) { TDtTicketAfterPost(d); };
    TCaja.onNewRecord = [this](DataSet &d) { TCajaNewRecord(d); };
    TCierre.onNewRecord = [this](DataSet &d) { TCierreNewRecord(d); };
    // A closing's amounts are kept in whole cents, however they were typed or summed: a figure of
    // 780,008 would print as 780,01 and leave a cent of difference on every slip after it.
    TCierre.beforePost = [](DataSet &d) {
        for (int i = 0; i < d.fieldCount(); ++i) {
            Field *f = d.field(i);
            if (f->kind() != FieldKind::Data || f->readOnly() || f->dataType() != FieldType::Float || f->isNull())
                continue;
            const double centimos = DisplayFormat::roundTo(f->asFloat(), 2);
            if (centimos != f->asFloat())
                f->setAsFloat(centimos);
        }
    };
    for (const char *c : {"IngresosContadoCalc", "SaldoTeoricoCalc", "DescuadreCalc"})
        TCierre.addCalculatedField(QString::fromLatin1(c), FieldType::Float);
    TCierre.onCalcFields = [this](DataSet &d) { TCierreCalcFields(d); };
    QObject::connect(&TCierre, &DataSet::recordChanged, &TCierre, [this](Field *f) { DSCierreDataChange(f); });
    TMovimientosCaja.onNewRecord = [this](DataSet &d) { TMovimientosCajaNewRecord(d); };

    // The line's colour name and the article's first tariff, asked of the server by key.
    TDtTicket.addLookupField(QStringLiteral("color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &TColor, kCodigo,
                             QStringLiteral("DESCRIPCION"));
    TDtTicket.addLookupField(QStringLiteral("T1"), FieldType::Float, 0, QStringLiteral("C_ARTICULO"), &TArticulo, kCodigo,
                             QStringLiteral("TARIFA1"));
    const auto formato = [](DataSet &d, const char *campo, const char *mascara) {
        if (Field *f = d.findField(QString::fromLatin1(campo)))
            f->setDisplayFormat(QString::fromLatin1(mascara));
    };
    trasAbrir(TTicket, [formato](DataSet &d) {
        // A ticket not yet numbered reads "NUEVO" in the workstation's language.
        if (Field *f = d.findField(QStringLiteral("NUMEROTICKET")))
            f->setDisplayFormat(QStringLiteral("#,###;#,###;\"%1\"")
                                    .arg(TIdioma::instancia().traduce(QStringLiteral("NUEVO")).toUpper()));
        formato(d, "FECHAHORA", "dd/mm/yy hh:nn");
    });
    trasAbrir(TDtTicket, [this, formato](DataSet &d) {
        formato(d, "PRECIO", "#,##0.00");
        formato(d, "T1", "#,##0.00");
        // Article codes are kept in capitals, as the articles hold them.
        if (Field *f = d.findField(QStringLiteral("C_ARTICULO")))
            f->onSetText = [](Field &x, const QString &t) { x.setAsString(t.toUpper()); };
        // The lookups ask the server row by row; their tables only need to be open.
        for (Table *t : {&TColor, &TArticulo})
            if (!t->active())
                t->open();
    });
    trasAbrir(TCierre, [](DataSet &d) {
        for (int i = 0; i < d.fieldCount(); ++i)
            if (d.field(i)->dataType() == FieldType::Float)
                d.field(i)->setDisplayFormat(QStringLiteral("#,#0.00"));
        // The counted cash of an open closing reads blank until it is counted, as the X slip prints it.
        if (Field *f = d.findField(QStringLiteral("TOTALFINALCAJA")))
            f->onGetText = [&d](Field &, QString &t, bool) {
                if (!CierreArqueado(d))
                    t.clear();
            };
    });
    // A movement's amount reads with its two decimals, on screen and on its slip ("50,00", never "50").
    trasAbrir(TMovimientosCaja, [formato](DataSet &d) { formato(d, "TOTAL", "#,##0.00"); });
    // A desk's name and series are kept in capitals, as typed.
    trasAbrir(TCaja, [](DataSet &d) {
        for (const char *campo : {"DESCRIPCION", "C_SERIE"})
            if (Field *f = d.findField(QString::fromLatin1(campo)))
                f->onSetText = [](Field &x, const QString &t) { x.setAsString(t.toUpper()); };
    });
}

QString TDM::SerieCaja(int caja)
{
    if (!TCaja.active())
        TCaja.open();
    // A desk created meanwhile (here or on another workstation) is looked for again after a re-read.
    if (!TCaja.locate(kCodigo, caja)) {
        TCaja.refresh();
        if (!TCaja.locate(kCodigo, caja))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_CAJA"), {caja}));
    }
    return TCaja[QStringLiteral("C_SERIE")].asString();
}

void TDM::TTicketNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_TICKETSIGUIENTE"));
    const int caja = config().DefaultCaja();
    SerieCaja(caja);
    d[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime());
    d[QStringLiteral("FECHAFACTURARECTIFICADA")].clear();
    d[QStringLiteral("C_SERIE")].setValue(TCaja[QStringLiteral("C_SERIE")].value());
    d[QStringLiteral("C_AGENTE")].setValue(TCaja[QStringLiteral("C_AGENTEDEFECTO")].value());
    d[QStringLiteral("C_CLIENTE")].setValue(TCaja[QStringLiteral("C_CLIENTEDEFECTO")].value());
    d[QStringLiteral("C_FORMAPAGO")].setValue(TCaja[QStringLiteral("C_FORMAPAGODEFECTO")].value());
    for (const char *c : {"ENTREGADO", "RECTIFICATIVA", "PAGOPARCIAL", "CONTABILIZADO"})
        d[QString::fromLatin1(c)].setAsInteger(0);
}

void TDM::TDtTicketNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_DETALLETICKETSIGUIENTE"));
    d[QStringLiteral("C_ALMACEN")].setAsInteger(1);
}

Row TDM::ValoresNuevaLineaTicket()
{
    // Kept beside TDtTicketNewRecord: both start a line the same way.
    Row fila = TDtTicket.newRecordValues();
    CamposNuevaLinea &c = m_camposNuevaLinea;
    if (c.generacion != TDtTicket.fieldsGeneration()) {
        c.codigo = &TDtTicket[kCodigo];
        c.almacen = &TDtTicket[QStringLiteral("C_ALMACEN")];
        c.generacion = TDtTicket.fieldsGeneration();
    }
    fila[c.codigo->dataIndex()] = c.codigo->convert(SiguienteCodigo(QStringLiteral("PC_DETALLETICKETSIGUIENTE")));
    fila[c.almacen->dataIndex()] = c.almacen->convert(1);
    return fila;
}

void TDM::TDtTicketAfterPost(DataSet &)
{
    // A new head is stored here; an open one is posted by the re-read when something was typed on
    // it (checkBrowseMode), else its edit is left.
    if (TTicket.state() == DataSetState::Insert)
        TTicket.post();
    ReleerTotalesTicket();
}

void TDM::ReleerTotalesTicket()
{
    // A line changes only these columns of its ticket (PRECALCULARTOTALDETALLETICKET): they are
    // read by key, not the whole row with its signed record.
    static const QStringList totales{QStringLiteral("SUBTOTAL"), QStringLiteral("SUMACANTIDAD")};
    TTicket.refreshRecord(totales);
}

void TDM::TCajaNewRecord(DataSet &d)
{
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_CAJASIGUIENTE")));
    if (!TSerie.active())
        TSerie.open();
    TSerie.first();
    if (TSerie.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_SERIE_CAJA")));
    d[QStringLiteral("C_SERIE")].setValue(TSerie[kCodigo].value());
}

void TDM::TCierreNewRecord(DataSet &d)
{
    NuevoCodigo(d, QStringLiteral("PC_CIERRESIGUIENTE"));
}

void TDM::TCierreCalcFields(DataSet &d)
{
    // Whole cents: a difference of 0,00 must not show as -0,00 from binary error.
    const double contado = realTPV(d, "TOTALCONTADO");
    const double movimientos = realTPV(d, "TOTALMOVIMIENTOSCAJA");
    const double teorico = DisplayFormat::roundTo(realTPV(d, "TOTALINICIALCAJA") + contado + movimientos, 2);
    d[QStringLiteral("IngresosContadoCalc")].setAsFloat(DisplayFormat::roundTo(contado + movimientos, 2));
    d[QStringLiteral("SaldoTeoricoCalc")].setAsFloat(teorico);
    // Nothing counted yet: there is no difference to show.
    if (CierreArqueado(d))
        d[QStringLiteral("DescuadreCalc")].setAsFloat(DisplayFormat::roundTo(realTPV(d, "TOTALFINALCAJA") - teorico, 2));
    else
        d[QStringLiteral("DescuadreCalc")].clear();
}

bool TDM::CierreArqueado(const DataSet &cierre)
{
    // A closed desk was counted at its closing; an open one only once a figure has been entered for
    // the cash in the drawer.
    const Field *abierto = cierre.findField(QStringLiteral("ABIERTO"));
    if (abierto && !abierto->isNull() && abierto->asInteger() == 0)
        return true;
    const Field *f = cierre.findField(QStringLiteral("TOTALFINALCAJA"));
    return f && !f->isNull() && f->asFloat() != 0;
}

void TDM::DSCierreDataChange(Field *Field)
{
    if (!Field || Field->fieldName() != QLatin1String("C_CAJA") || !TCierre.isEditing() || Field->isNull())
        return;
    TCierre[QStringLiteral("C_SERIE")].setValue(SerieCaja(Field->asInteger()));
}

void TDM::TMovimientosCajaNewRecord(DataSet &d)
{
    d[kCodigo].setAsInteger(SiguienteCodigo(QStringLiteral("PC_MOVIMIENTOCAJASIGUIENTE")));
    d[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime());
    if (Field *f = d.findField(QStringLiteral("TIPO")))
        f->setAsInteger(0);
}

bool TDM::NuevoArticuloTicket(DataSet &Dataset)
{
    const QString codigo = Dataset[QStringLiteral("C_ARTICULO")].asString();
    if (!TArticulo.active())
        TArticulo.open();
    bool resultado = false;
    int tallaje = 0, numTalla = 0, color = 0;
    if (!TArticulo.locate(kCodigo, codigo)) {
        const QString interno = TTallas::ExtraerInfoCBarras(codigo, tallaje, numTalla, color);
        bool ok = false;
        const int n = interno.toInt(&ok);
        if (!ok || interno == QLatin1String("-1") || !TArticulo.locate(QStringLiteral("CODIGOINTERNO"), n))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_ARTICULO_CB"), {codigo}));
        resultado = true;
    }
    // The warehouse is settled (and a bad setting refused) before the line is touched: the
    // article's, else the workstation's, else the shop's first one, so that a sale always moves
    // stock (a line without one would move none).
    QVariant almacen = TArticulo[QStringLiteral("C_ALMACENDEFECTO")].value();
    if (almacen.isNull())
        almacen = almacenDefecto();
    if (!almacen.isValid() || almacen.isNull())
        almacen = primerAlmacen();

    TUtilDatos::EditaTablas({&Dataset});
    Dataset[QStringLiteral("C_ARTICULO")].setValue(TArticulo[kCodigo].value());
    if (almacen.isValid() && !almacen.isNull())
        Dataset[QStringLiteral("C_ALMACEN")].setValue(almacen);
    else
        Dataset[QStringLiteral("C_ALMACEN")].clear();
    Dataset[QStringLiteral("DESCRIPCION")].setValue(TArticulo[QStringLiteral("DESCRIPCION")].value());
    Dataset[QStringLiteral("PRECIO")].setValue(TArticulo[QStringLiteral("PVP")].value());

    auto pide = [this, &Dataset](const char *etiqueta, const QString &campo) {
        double valor = Dataset[campo].asFloat();
        bool ok;
        if (PedirNumero) {
            ok = PedirNumero(QString::fromUtf8(etiqueta), 2, 999, valor);
        } else {
            QString texto = DisplayFormat::floatToStr(valor);
            ok = DialogService::pideTexto(QStringLiteral("Introduzca valor"), QString::fromUtf8(etiqueta), texto);
            if (ok) {
                bool numero = false;
                valor = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&numero);
                if (!numero)
                    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_NUMERO"), {texto}));
            }
        }
        if (!ok)
            throw SilentAbort();
        Dataset[campo].setAsFloat(valor);
    };
    if (color > 0)
        Dataset[QStringLiteral("C_COLOR")].setAsInteger(color);
    if (numTalla > 0)
        Dataset[TTallas::NombreCampoTalla(numTalla, false)].setAsFloat(1);
    // A line with a size counts its sizes (the line trigger sums them into CANTIDAD): the quantity
    // asked goes into the size scanned, or it would be thrown away.
    // A typed code names no size: an article of one size takes the quantity in that size; one of
    // several sizes asks nothing here, its quantity is typed into the size's cell as after any typed
    // code (a quantity without a size would move no stock); one without sizes keeps it in CANTIDAD.
    if (TArticulo[QStringLiteral("PEDIRCANTIDAD")].asInteger() == 1) {
        QString campo = QStringLiteral("CANTIDAD");
        if (numTalla > 0) {
            campo = TTallas::NombreCampoTalla(numTalla, false);
        } else {
            const QStringList tallas = TTallas::NombresTallas(Tallas.NombreTallas(TArticulo[kCodigo].asString()));
            const int cuantas = int(std::count_if(tallas.begin(), tallas.end(), [](const QString &t) { return t != QLatin1String("--"); }));
            if (cuantas == 1) {
                campo = TTallas::NombreCampoTalla(int(std::find_if(tallas.begin(), tallas.end(), [](const QString &t) {
                                                          return t != QLatin1String("--");
                                                      }) - tallas.begin()) + 1,
                                                  false);
                Dataset[campo].setAsFloat(1);
            } else if (cuantas > 1) {
                campo.clear();
            }
        }
        if (!campo.isEmpty())
            pide("Cantidad:", campo);
    }
    if (TArticulo[QStringLiteral("PEDIRPRECIO")].asInteger() == 1)
        pide("Precio:", QStringLiteral("PRECIO"));

    const QDateTime ahora = QDateTime::currentDateTime();
    const Field &inicio = TArticulo[QStringLiteral("FECHAINIREBAJAS")];
    const Field &fin = TArticulo[QStringLiteral("FECHAFINREBAJAS")];
    // An empty date is the zero date: without an end date there is no sales discount.
    if (!fin.isNull() && ahora < fin.asDateTime() && (inicio.isNull() || ahora > inicio.asDateTime()))
        Dataset[QStringLiteral("DESCUENTO")].setValue(TArticulo[QStringLiteral("DESCUENTOREBAJAS")].value());
    return resultado;
}

int TDM::PonerNTicket()
{
    const QVariant serie = TTicket[QStringLiteral("C_SERIE")].value();
    QVariant numero;
    // The procedure locks the series row: another till that holds it is waited out and retried.
    ConflictRetry::Ejecutar(connection().defaultTransaction(), [&] {
        StoredProc &sp = procedimiento(QStringLiteral("PNUMEROTICKETSIGUIENTE"));
        sp.setParam(QStringLiteral("PARC_SERIE"), serie);
        sp.execProc();
        numero = sp.param(QStringLiteral("PARNUMEROTICKET"));
    }, ConflictRetry::UnaVez());
    TUtilDatos::EditaTablas({&TTicket});
    TTicket[QStringLiteral("NUMEROTICKET")].setValue(numero);
    return numero.toInt();
}

int TDM::CierreActualTPV(int caja)
{
    return AbreConsultaDirectaToInteger(QStringLiteral("Select CODIGO from tcierre where c_caja = ? and abierto = 1"),
                                        TIdioma::instancia().BuscarDiccionarioWRN(QStringLiteral("WRN_CAJACERRADA")),
                                        true, true, {caja});
}

void TDM::RecalcularCierre(int Codigo)
{
    StoredProc &sp = procedimiento(QStringLiteral("PRECALCULARCIERRE"));
    sp.setParam(QStringLiteral("PARC_CIERRE"), Codigo);
    sp.execProc();
    if (TCierre.active())
        TCierre.refresh();
}

void TDM::altaIngresosGastos(double d, const QString &concepto, int tipo, int cierreDestino)
{
    if (!TMovimientosCaja.active())
        TMovimientosCaja.open();
    TUtilDatos::GrabaTablas({&TMovimientosCaja});
    // The movement belongs to this workstation's own desk, and only to its open closing.
    int caja = config().DefaultCaja();
    int cierre = cierreDestino;
    if (cierre > 0)
        caja = connection().selectValue(QStringLiteral("SELECT C_CAJA FROM TCIERRE WHERE CODIGO = ?"), {cierre}).toInt();
    else
        cierre = AbreConsultaDirectaToInteger(
            QStringLiteral("Select CODIGO from tcierre where c_caja = ? and abierto = 1"),
            QStringLiteral("No hay ningun cierre abierto para la caja %1").arg(caja), true, false, {caja});
    TMovimientosCaja.disableControls();
    try {
        TMovimientosCaja.append();
        TMovimientosCaja[QStringLiteral("C_CIERRE")].setAsInteger(cierre);
        // The desk's cashier, not whatever agent row the module stands on.
        TMovimientosCaja[QStringLiteral("C_AGENTE")].setValue(
            connection().selectValue(QStringLiteral("SELECT C_AGENTEDEFECTO FROM TCAJA WHERE CODIGO = ?"), {caja}));
        TMovimientosCaja[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime());
        TMovimientosCaja[QStringLiteral("DESCRIPCION")].setValue(concepto.toUpper());
        TMovimientosCaja[QStringLiteral("TOTAL")].setAsFloat(DisplayFormat::roundTo(d, 2));
        if (Field *f = TMovimientosCaja.findField(QStringLiteral("TIPO")))
            f->setAsInteger(tipo);
        TMovimientosCaja.post();
        TUtilDatos::RefrescaQuery(TMovimientosCaja);
    } catch (...) {
        if (TMovimientosCaja.isEditing())
            TMovimientosCaja.cancel();
        TMovimientosCaja.enableControls();
        throw;
    }
    TMovimientosCaja.enableControls();
    if (ImprimirMovCaja)
        ImprimirMovCaja();
}

int TDM::TicketAAlbaran(int c_ticket)
{
    StoredProc &sp = procedimiento(QStringLiteral("PTICKETALBARAN"));
    sp.setParam(QStringLiteral("PARC_TICKET"), c_ticket);
    sp.execProc();
    return sp.param(QStringLiteral("PARC_ALBARAN")).toInt();
}
