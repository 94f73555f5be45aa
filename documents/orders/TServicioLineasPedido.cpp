#include "documents/orders/TServicioLineasPedido.h"
#include "data/NombresCampo.h"
#include "core/TIdioma.h"

#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "documents/notes/PrecioReposicion.h"
#include "data/TTallas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"

namespace {

using nombrescampo::kCodigo;

void asigna(DataSet &d, const QString &campo, const QVariant &v)
{
    if (Field *f = d.findField(campo))
        f->setValue(v);
}

void enEdicion(DataSet &d)
{
    if (!d.isEditing())
        d.edit();
}

// Positions `t` on the row whose CODIGO is `codigo` (reading it from the server when needed).
bool situa(Table &t, const QVariant &codigo)
{
    if (codigo.isNull() || !codigo.isValid())
        return false;
    if (!t.active())
        t.open();
    if (!t.isEmpty() && t[kCodigo].value() == codigo)
        return true;
    return t.locate(kCodigo, codigo);
}

// The same, with the row as stored now: a header takes its defaults from a customer or season that
// another workstation may have changed since the table was read (one row, read by its key).
bool situaActual(Table &t, const QVariant &codigo)
{
    if (!situa(t, codigo))
        return false;
    try {
        t.refreshRecord();
    } catch (const DataSetError &) {
        return false;   // deleted meanwhile
    }
    return true;
}

// The workstation's default warehouse: none (empty or 0) or a whole number; other text raises.
QVariant almacenDefecto(TDM &dm)
{
    const QString texto = dm.config().LeerCadena(QStringLiteral("AlmacenDefecto"), QString()).trimmed();
    if (texto.isEmpty())
        return QVariant();
    bool ok = false;
    const int almacen = texto.toInt(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ALMACEN_DEFECTO"), {texto}));
    return almacen == 0 ? QVariant() : QVariant(almacen);
}

} // namespace

TServicioLineasPedido::TServicioLineasPedido(TDM &dm, DataSet &cabecera, DataSet &lineas)
    : m_dm(dm), m_cab(cabecera), m_lin(lineas), m_ventas(cabecera.findField(QStringLiteral("C_CLIENTE")) != nullptr),
      m_articulo(std::make_unique<Query>(dm.connection()))
{
}

TServicioLineasPedido::~TServicioLineasPedido() = default;

bool TServicioLineasPedido::LocalizaArticulo(const QString &codigo)
{
    // One row read by the reference, else by the article's own bar code: a typed line never reads
    // the shop's whole article table.
    const QString c = codigo.trimmed();
    if (!c.isEmpty())
        for (const QString &columna : {QString(kCodigo), QStringLiteral("CODIGOBARRAS")}) {
            m_articulo->close();
            m_articulo->setSqlText(QStringLiteral("SELECT * FROM TARTICULO WHERE %1 = :C").arg(columna));
            m_articulo->setParam(QStringLiteral("C"), c);
            m_articulo->open();
            if (!m_articulo->isEmpty())
                return columna != kCodigo;
        }
    m_articulo->close();
    // The code typed is named: it stays in its cell to be mended.
    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_LINEA_ARTICULO_NO_EXISTE"), {c}));
}

double TServicioLineasPedido::PrecioTarifa()
{
    const QString linea = m_lin[QStringLiteral("C_ARTICULO")].asString().trimmed();
    if (!m_articulo->active() || m_articulo->isEmpty() || (*m_articulo)[kCodigo].asString() != linea)
        LocalizaArticulo(linea);
    return PrecioDe(*m_articulo);
}

double TServicioLineasPedido::PrecioDe(DataSet &a)
{
    if (!m_ventas) {
        const Field &p = a[QStringLiteral("PRECIOCOMPRA")];
        return p.isNull() ? 0.0 : p.asFloat();
    }
    if (!situa(m_dm.TCliente, m_cab[QStringLiteral("C_CLIENTE")].value()))
        return 0.0;
    const Field &n = m_dm.TCliente[QStringLiteral("NTARIFA")];
    if (n.isNull())
        return 0.0;
    const Field *t = a.findField(QStringLiteral("TARIFA") + QString::number(n.asInteger()));
    return t && !t->isNull() ? t->asFloat() : 0.0;
}

bool TServicioLineasPedido::NuevoArticuloLinea()
{
    const QString codigo = m_lin[QStringLiteral("C_ARTICULO")].asString();
    const bool porCodigoBarras = LocalizaArticulo(codigo);
    DataSet &a = *m_articulo;
    enEdicion(m_lin);
    asigna(m_lin, QStringLiteral("DESCRIPCION"), a[QStringLiteral("DESCRIPCION")].value());
    asigna(m_lin, QStringLiteral("PRECIO"), PrecioDe(a));
    asigna(m_lin, QStringLiteral("C_IVA"), a[QStringLiteral("C_IVA")].value());
    const QVariant almacen = almacenDefecto(m_dm);
    asigna(m_lin, QStringLiteral("C_ALMACEN"), almacen.isValid() ? almacen : a[QStringLiteral("C_ALMACENDEFECTO")].value());
    if (porCodigoBarras)
        m_lin[QStringLiteral("C_ARTICULO")].setValue(a[kCodigo].value());
    // The party's own discount.
    Table &parte = m_ventas ? m_dm.TCliente : m_dm.TProveedores;
    if (situa(parte, m_cab[m_ventas ? QStringLiteral("C_CLIENTE") : QStringLiteral("C_PROVEEDOR")].value()))
        asigna(m_lin, QStringLiteral("DESCUENTO"), parte[QStringLiteral("DESCUENTO")].value());
    if (PrecioReposicion::Aplica(m_cab[QStringLiteral("C_SERIE")].asString(), m_dm.config().serieReposicion())) {
        const auto p = PrecioReposicion::Buscar(
            m_dm.connection(), m_ventas ? PrecioReposicion::PedidoVenta : PrecioReposicion::PedidoCompra,
            m_cab[m_ventas ? QStringLiteral("FECHAPEDIDOVENTA") : QStringLiteral("FECHAPEDIDOCOMPRA")].value(),
            m_cab[m_ventas ? QStringLiteral("C_CLIENTE") : QStringLiteral("C_PROVEEDOR")].value(), a[kCodigo].asString());
        if (p) {
            m_lin[QStringLiteral("PRECIO")].setValue(p->precio);
            m_lin[QStringLiteral("DESCUENTO")].setValue(p->descuento);
        }
    }
    return a[QStringLiteral("BAJA")].asInteger() == 1;
}

void TServicioLineasPedido::NuevoClienteProveedor()
{
    Table &parte = m_ventas ? m_dm.TCliente : m_dm.TProveedores;
    if (!situaActual(parte, m_cab[m_ventas ? QStringLiteral("C_CLIENTE") : QStringLiteral("C_PROVEEDOR")].value()))
        return;
    enEdicion(m_cab);
    if (m_ventas)
        asigna(m_cab, QStringLiteral("C_AGENTE"), parte[QStringLiteral("C_AGENTE")].value());
    asigna(m_cab, QStringLiteral("C_FORMAPAGO"), parte[QStringLiteral("C_FORMAPAGO")].value());
}

void TServicioLineasPedido::NuevaTemporada()
{
    if (!m_ventas || !situaActual(m_dm.TTemporada, m_cab[QStringLiteral("C_TEMPORADA")].value()))
        return;
    enEdicion(m_cab);
    asigna(m_cab, QStringLiteral("FECHAENTREGAPEDIDOVENTA"), m_dm.TTemporada[QStringLiteral("FECHAINICIAL")].value());
    asigna(m_cab, QStringLiteral("FECHAENTREGAPEDIDOVENTAFIN"), m_dm.TTemporada[QStringLiteral("FECHAFINAL")].value());
}

QString TServicioLineasPedido::ConsultaPatrones()
{
    return QStringLiteral("SELECT CODIGO, DESCRIPCION, TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK FROM TPATRON "
                          "WHERE CODIGO IN (SELECT C_PATRON FROM TARTICULOPATRON WHERE C_ARTICULO = :ART)");
}

void TServicioLineasPedido::CompruebaArticuloPatron()
{
    // The article as stored now, read by its key.
    const QString codigo = m_lin[QStringLiteral("C_ARTICULO")].asString();
    const QVariant patron = codigo.isEmpty() ? QVariant()
                                             : m_dm.connection().selectValue(
                                                   QStringLiteral("SELECT COALESCE(PATRON, 0) FROM TARTICULO WHERE CODIGO = ?"), {codigo});
    if (patron.isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_NO_ENCONTRADO")));
    if (patron.toInt() != 1)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_SIN_PATRONES")));
}

void TServicioLineasPedido::AplicaPatron(const QString &patron, int n)
{
    // A pattern's code is text ("P-22", "0042"): kept as typed, never read as a number.
    const QString codigo = patron.trimmed();
    Query p(m_dm.connection());
    p.sql() << QStringLiteral("SELECT TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK FROM TPATRON WHERE CODIGO = :C");
    p.setParam(QStringLiteral("C"), codigo);
    if (!codigo.isEmpty())
        p.open();
    if (codigo.isEmpty() || p.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_PATRON_NO_ENCONTRADO")));
    enEdicion(m_lin);
    m_lin[QStringLiteral("CANTIDADPATRON")].setAsInteger(n);
    m_lin[QStringLiteral("C_PATRON")].setValue(codigo);
    for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
        const QString campo = TTallas::NombreCampoTalla(i, false);
        const Field &t = p[campo];
        m_lin[campo].setAsFloat(n * (t.isNull() ? 0.0 : t.asFloat()));
    }
}

void TServicioLineasPedido::QuitaPatron()
{
    if (m_lin.isEmpty())
        return;
    if (m_lin.isEditing())
        m_lin.post();
    m_lin.edit();
    m_lin[QStringLiteral("C_PATRON")].clear();
    if (m_ventas) {
        m_lin[QStringLiteral("CANTIDADPATRON")].clear();
        return;
    }
    m_lin[QStringLiteral("PEDIDOORIGINAL")].setValue(QString());
    m_lin.post();
}

void TServicioLineasPedido::AplicaDescuento(double dto)
{
    if (m_lin.isEditing())
        m_lin.post();
    m_lin.disableControls();
    try {
        for (m_lin.first(); !m_lin.eof(); m_lin.next()) {
            m_lin.edit();
            m_lin[QStringLiteral("DESCUENTO")].setAsFloat(dto);
            m_lin.post();
        }
    } catch (...) {
        m_lin.enableControls();
        throw;
    }
    m_lin.enableControls();
}

void TServicioLineasPedido::CambiaAcumulado()
{
    enEdicion(m_cab);
    Field &f = m_cab[QStringLiteral("ACUMULADO")];
    f.setAsInteger(!f.isNull() && f.asInteger() == 1 ? 0 : 1);
}

double TServicioLineasPedido::Servida()
{
    const QString tabla = m_ventas ? QStringLiteral("TDETALLEPEDIDOVENTA") : QStringLiteral("TDETALLEPEDIDOCOMPRA");
    const QString enlace = m_ventas ? QStringLiteral("C_PEDIDOVENTA") : QStringLiteral("C_PEDIDOCOMPRA");
    return m_dm.connection()
        .selectValue(QStringLiteral("SELECT COALESCE(SUM(CANTIDADSERVIDA), 0) FROM %1 WHERE %2 = ?").arg(tabla, enlace),
                     {m_cab[kCodigo].value()})
        .toDouble();
}
