// Defaults that a document line takes from its article and a document header from its party,
#include "data/NombresCampo.h"
// and the recommended-stock warning after a line is posted.
#include "data/TDM.h"
#include "data/DocumentoRetenido.h"
#include "core/TIdioma.h"

#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"

namespace {

using nombrescampo::kCodigo;

void asigna(DataSet &d, const char *campo, const QVariant &v)
{
    Field &f = d[QString::fromLatin1(campo)];
    if (v.isNull())
        f.clear();
    else
        f.setValue(v);
}

} // namespace

QVariant TDM::almacenDefecto() const
{
    const QString texto = config().LeerCadena(QStringLiteral("AlmacenDefecto"), QString()).trimmed();
    if (texto.isEmpty())
        return QVariant();
    bool ok = false;
    const int almacen = texto.toInt(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ALMACEN_DEFECTO"), {texto}));
    // Warehouse codes start at 1: a 0 means that none was chosen.
    return almacen == 0 ? QVariant() : QVariant(almacen);
}

QString TDM::codigoArticuloLinea(const QString &C_Articulo, int &TALLA, int &defaulttalla, int &c_color,
                                 bool &decodificado)
{
    // A typed article code stands as it is; otherwise it is read as the internal bar code
    // (internal article code, size letter, colour).
    decodificado = false;
    if (!TArticulo.active())
        TArticulo.open();
    if (TArticulo.locate(kCodigo, C_Articulo))
        return C_Articulo;
    // The size number read from the code comes back in defaulttalla; TALLA stays 0.
    QString codigo = TTallas::ExtraerInfoCBarras(C_Articulo, TALLA, defaulttalla, c_color);
    bool ok = false;
    const int interno = codigo.toInt(&ok);
    if (ok && codigo != QLatin1String("-1") && TArticulo.locate(QStringLiteral("CODIGOINTERNO"), interno)) {
        codigo = TArticulo[kCodigo].asString();
        decodificado = true;
    }
    return codigo;
}

void TDM::DoDtAlbaranNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente, DataSet &table,
                                 int &TALLA, int &defaulttalla, int &c_color)
{
    TALLA = 0;
    defaulttalla = 0;
    // The setting is checked before the line is touched.
    const QVariant almacen = almacenDefecto();
    bool decodificado = false;
    const QString codigo = codigoArticuloLinea(C_Articulo, TALLA, defaulttalla, c_color, decodificado);
    TDMPadre::DoDtAlbaranNewArticulo(codigo, C_Divisa, C_Cliente, table, TALLA, defaulttalla, c_color);
    asigna(table, "CODEXTERNO", SPNuevoArticuloDtAlbaran.param(QStringLiteral("PARCODEXTERNO")));
    asigna(table, "C_ALMACEN",
           almacen.isValid() ? almacen : SPNuevoArticuloDtAlbaran.param(QStringLiteral("PARC_ALMACENDEFECTO")));
    if (decodificado)
        table[QStringLiteral("C_ARTICULO")].setValue(codigo);
}

void TDM::DoDtPedidoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Proveedor, DataSet &table,
                                int &TALLA, int &defaulttalla, int &c_color)
{
    TALLA = 0;
    defaulttalla = 0;
    const QVariant almacen = almacenDefecto();
    bool decodificado = false;
    const QString codigo = codigoArticuloLinea(C_Articulo, TALLA, defaulttalla, c_color, decodificado);
    TDMPadre::DoDtPedidoNewArticulo(codigo, C_Divisa, C_Proveedor, table, TALLA, defaulttalla, c_color);
    asigna(table, "C_ALMACEN",
           almacen.isValid() ? almacen : SPNuevoArticuloDtPedido.param(QStringLiteral("PARC_ALMACENDEFECTO")));
    if (decodificado)
        table[QStringLiteral("C_ARTICULO")].setValue(codigo);
}

void TDM::DoAlbaranNewCliente(int C_Cliente)
{
    TDMPadre::DoAlbaranNewCliente(C_Cliente);
    asigna(TAlbaran, "C_AGENTE", SPNuevoClienteAlbaran.param(QStringLiteral("PARC_AGENTE")));
    // The chosen customer's own link user, wherever the customer table happens to stand.
    if (!TCliente.active())
        TCliente.open();
    const QString enlace = TCliente.lookup(kCodigo, C_Cliente, QStringLiteral("USUARIOENLACE")).toString();
    if (!enlace.trimmed().isEmpty())
        TAlbaran[QStringLiteral("EXPORTABLE")].setAsInteger(1);
}

void TDM::DoPedidoNewProveedor(int C_Proveedor)
{
    TDMPadre::DoPedidoNewProveedor(C_Proveedor);
    asigna(TPedido, "C_CENTROPESAJE", SPNuevoProveedorPedido.param(QStringLiteral("PARC_CENTROPESAJE")));
}

void TDM::DoPresupuestoNewCliente(int C_Cliente)
{
    StoredProc &sp = SPNuevoClienteAlbaran;
    sp.setStoredProcName(QStringLiteral("PNUEVOCLIENTEALBARAN"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_CLIENTE"), C_Cliente);
    try {
        sp.execProc();
    } catch (const DbError &e) {
        TraduceErrorBD(e);
        throw;
    }
    if (!TPresupuesto.isEditing())
        TPresupuesto.edit();
    asigna(TPresupuesto, "C_FORMAPAGO", sp.param(QStringLiteral("PARC_FORMAPAGO")));
}

void TDM::DoDtPresupuestoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente,
                                     DataSet &table)
{
    if (!TArticulo.active())
        TArticulo.open();
    QString codigo = C_Articulo;
    bool porCodigoBarras = false;
    if (!TArticulo.locate(kCodigo, C_Articulo) && TArticulo.locate(QStringLiteral("CODIGOBARRAS"), C_Articulo)) {
        codigo = TArticulo[kCodigo].asString();
        porCodigoBarras = true;
    }
    StoredProc &sp = SPNuevoArticuloDtAlbaran;
    sp.setStoredProcName(QStringLiteral("PNUEVOARTICULODETALLEALBARAN"));
    sp.declare(Writes::Nothing);   // defaults looked up: a read
    sp.clearParams();
    sp.setParam(QStringLiteral("PARC_CLIENTE"), C_Cliente);
    sp.setParam(QStringLiteral("PARC_ARTICULO"), codigo);
    sp.setParam(QStringLiteral("PARC_DIVISA"), C_Divisa);
    try {
        sp.execProc();
    } catch (const DbError &e) {
        TraduceErrorBD(e);
        throw;
    }
    if (!table.isEditing())
        table.edit();
    asigna(table, "DESCRIPCION", sp.param(QStringLiteral("PARDESCRIPCION")));
    asigna(table, "PRECIO", sp.param(QStringLiteral("PARTARIFA")));
    asigna(table, "DESCUENTO", sp.param(QStringLiteral("PARDESCUENTO")));
    // The quote's VAT type goes with its lines into the order, note or invoice made from it.
    asigna(table, "C_IVA", sp.param(QStringLiteral("PARC_IVA")));
    if (porCodigoBarras)
        table[QStringLiteral("C_ARTICULO")].setValue(TArticulo[kCodigo].value());
}

void TDM::TControlStocksAfterPost(DataSet &d)
{
    if (!config().AvisarStockNegativo())
        return;
    const auto *tabla = dynamic_cast<const Table *>(&d);
    Transaction &tx = tabla && tabla->transaction() ? *tabla->transaction() : connection().defaultTransaction();
    auto entero = [&d](const char *campo) {
        const Field &f = d[QString::fromLatin1(campo)];
        return f.isNull() ? 0 : f.asInteger();
    };
    // A new note left alone moves its stock only at OK: the warning is about the stock its lines
    // leave, so what they will move is added to the row read (moving it now would make every later
    // pause let the note go and repeat it whole).
    const QList<double> pendiente = DocumentoRetenido::Pendiente(tx, d[QStringLiteral("C_ARTICULO")].asString(), entero("C_COLOR"), entero("C_ALMACEN"));
    // Read in the posting transaction when one is open; it is never committed from here.
    Canal.AbreConsultaDirecta(QStringLiteral("SELECT * FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? "
                                             "AND C_ALMACEN = ?"),
                              true, {d[QStringLiteral("C_ARTICULO")].asString(), entero("C_COLOR"), entero("C_ALMACEN")});
    MemDataSet &r = Canal.CDSQuery();
    if (!r.active() || r.isEmpty())
        return;
    for (char letra = 'A'; letra <= 'K'; ++letra) {
        const QString columna = QStringLiteral("T") + QLatin1Char(letra);
        const Field *stock = r.findField(columna);
        const Field *recomendado = r.findField(columna + QLatin1Char('R'));
        const int s = (stock && !stock->isNull() ? stock->asInteger() : 0) + qRound(pendiente.value(letra - 'A'));
        const int rec = recomendado && !recomendado->isNull() ? recomendado->asInteger() : 0;
        if (s < rec)
            TUtilMensajes::AvisoFmt(QStringLiteral("WRN_STOCK_RECOMENDADO"), {s, columna}, TUtilMensajes::IconoAviso);
    }
}
