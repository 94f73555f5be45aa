#include "documents/orders/TServicioPrevision.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"

namespace {

TDM &dmPrevision()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_MODULO_DATOS")));
    return *d;
}

const char *const kTallasPrevision[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};

QString columnasPrevision(const char *patron)
{
    QStringList r;
    for (const char *t : kTallasPrevision)
        r << QString::fromLatin1(patron).arg(QLatin1String(t));
    return r.join(QStringLiteral(", "));
}

} // namespace

void TServicioPrevision::LimpiarSeleccion()
{
    EjecutaSQL(QStringLiteral("UPDATE TPEDIDOVENTA SET SELECCION = 0 WHERE SELECCION = 1"));
}

void TServicioPrevision::AlternarSeleccion(int pedidoVenta)
{
    EjecutaSQL(QStringLiteral("UPDATE TPEDIDOVENTA SET SELECCION = IIF(SELECCION = 1, 0, 1) WHERE CODIGO = ?"), {pedidoVenta});
}

int TServicioPrevision::SeleccionarPeriodo(int proveedor, int temporada, const QDate &desde, const QDate &hasta)
{
    // The end is the start of the next day, so orders of the last day that carry a time count.
    return EjecutaSQL(QStringLiteral("UPDATE TPEDIDOVENTA SET SELECCION = 1 WHERE C_PROVEEDORPEDIDOVENTA = ? AND "
                                     "C_TEMPORADA = ? AND C_PEDIDOCOMPRA IS NULL AND SELECCION = 0 AND FINALIZADO = 0 "
                                     "AND FECHAPEDIDOVENTA >= ? AND FECHAPEDIDOVENTA < ?"),
                      {proveedor, temporada, desde.startOfDay(), hasta.addDays(1).startOfDay()});
}

int TServicioPrevision::Elegidos()
{
    return dmPrevision().Canal.AbreConsultaDirectaToInteger(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOVENTA WHERE SELECCION = 1"),
                                                   QString(), false, false);
}

void TServicioPrevision::Calcular(const Datos &d)
{
    EjecutaSQL(QStringLiteral("EXECUTE PROCEDURE PPREVISIONSTOCK(?, ?, ?)"), {d.almacen, d.proveedor, d.temporada});
}

QString TServicioPrevision::SqlPacks()
{
    return QStringLiteral("SELECT D.C_PATRON, D.C_ARTICULO, A.C_TALLA, D.C_COLOR, A.DESCRIPCION, A.PRECIOCOMPRA, A.C_IVA, "
                          "SUM(D.CANTIDADPATRON) CANTIDADPATRON, ")
        + columnasPrevision("SUM(COALESCE(D.T%1, 0) - COALESCE(D.T%1S, 0)) T%1")
        + QStringLiteral(" FROM TDETALLEPEDIDOVENTA D JOIN TPEDIDOVENTA P ON P.CODIGO = D.C_PEDIDOVENTA "
                         "JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO "
                         "WHERE P.SELECCION = 1 AND P.FINALIZADO = 0 AND P.C_PEDIDOCOMPRA IS NULL "
                         "AND P.C_PROVEEDORPEDIDOVENTA = :PROVEEDOR AND P.C_TEMPORADA = :TEMPORADA "
                         "AND D.C_ALMACEN = :ALMACEN AND D.C_PATRON IS NOT NULL "
                         "GROUP BY D.C_PATRON, D.C_ARTICULO, A.C_TALLA, D.C_COLOR, A.DESCRIPCION, A.PRECIOCOMPRA, A.C_IVA "
                         "ORDER BY D.C_PATRON, D.C_ARTICULO, D.C_COLOR");
}

QString TServicioPrevision::SqlArticulosPack()
{
    return QStringLiteral("SELECT * FROM TPREVISIONSTOCK WHERE C_ARTICULO IN (SELECT CODIGO FROM TARTICULO WHERE PATRON = 1)");
}

int TServicioPrevision::Generar(const Datos &d)
{
    TDM &m = dmPrevision();
    const int pedido = m.Canal.AbreConsultaDirectaToInteger(
        QStringLiteral("EXECUTE PROCEDURE PGENERARPEDIDOPREVISION(?, ?, ?, ?)"),
        QStringLiteral("No se pudo generar el pedido"), true, true,
        {d.proveedor, d.temporada, d.serie, d.fecha.startOfDay()});
    // The pack lines: one per pack, article and colour, each with its own next line code.
    QString sql = SqlPacks();
    sql.replace(QStringLiteral(":PROVEEDOR"), QStringLiteral("?"))
        .replace(QStringLiteral(":TEMPORADA"), QStringLiteral("?"))
        .replace(QStringLiteral(":ALMACEN"), QStringLiteral("?"));
    MemDataSet packs;
    m.Canal.AbreConsultaDirectaClon(sql, packs, {d.proveedor, d.temporada, d.almacen});
    const QString inserta = QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_PATRON, CANTIDADPATRON, "
                                           "C_ARTICULO, C_COLOR, C_ALMACEN, DESCRIPCION, PRECIO, DESCUENTO, C_IVA, ")
        + columnasPrevision("T%1") + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (packs.first(); !packs.eof(); packs.next()) {
        const int linea = m.Canal.AbreConsultaDirectaToInteger(QStringLiteral("EXECUTE PROCEDURE PC_DETALLEPEDIDOCOMPRASIGUIENTE"),
                                                               QStringLiteral("No hay código de línea"), true, true);
        QVariantList p{linea,
                       pedido,
                       packs.fieldValue(QStringLiteral("C_PATRON")),
                       packs.fieldValue(QStringLiteral("CANTIDADPATRON")),
                       packs.fieldValue(QStringLiteral("C_ARTICULO")),
                       packs.fieldValue(QStringLiteral("C_COLOR")),
                       d.almacen,
                       packs.fieldValue(QStringLiteral("DESCRIPCION")),
                       packs.fieldValue(QStringLiteral("PRECIOCOMPRA")),
                       packs.fieldValue(QStringLiteral("C_IVA"))};
        for (const char *t : kTallasPrevision)
            p << packs.fieldValue(QStringLiteral("T") + QLatin1String(t));
        EjecutaSQL(inserta, p);
    }
    EjecutaSQL(QStringLiteral("UPDATE TPEDIDOVENTA SET C_PEDIDOCOMPRA = ?, SELECCION = 0 WHERE SELECCION = 1"), {pedido});
    return pedido;
}
