#include "documents/invoices/TServicioFactura.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TTicketBAI.h"

namespace {

Row fila(Connection &db, const QString &sql, const QVariantList &p)
{
    Statement st(db, db.defaultTransaction().inTransaction() ? &db.defaultTransaction() : nullptr);
    st.prepare(sql);
    for (int i = 0; i < p.size(); ++i)
        st.setParam(i, p[i]);
    st.execute();
    Row r;
    if (!st.fetch(r))
        r.clear();
    st.close();
    return r;
}

bool distintos(const QVariant &a, const QVariant &b)
{
    return a.toString().trimmed() != b.toString().trimmed();
}

QString textoFecha(const QVariant &f) { return f.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

QVariant TServicioFactura::valor(const QString &sql, const QVariantList &p)
{
    return m_db.selectValue(sql, p);
}

void TServicioFactura::ejecuta(const QString &sql, const QVariantList &p, Writes escritura)
{
    m_db.executeSql(sql, p, escritura);
}

// ---- customer invoices ----

void TServicioFactura::AnadirAlbaran(int factura, int albaran)
{
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        const Row f = fila(m_db, QStringLiteral("SELECT C_CLIENTE, C_DIVISA, C_SERIE, C_FORMAPAGO FROM TFACTURA WHERE CODIGO = ?"), {factura});
        if (f.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")));
        const Row a = fila(m_db, QStringLiteral("SELECT C_CLIENTE, C_DIVISA, C_FACTURA, AUXILIAR, C_SERIE, C_FORMAPAGO FROM TALBARAN WHERE CODIGO = ?"),
                           {albaran});
        if (a.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_ALBARAN_NO_ENCONTRADO")));
        if (!a[2].isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_ALBARAN_FACTURADO")));
        if (distintos(a[0], f[0]))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_ALBARAN_OTRO_CLIENTE")));
        // Amounts of another currency would be summed as if they were the invoice's.
        if (distintos(a[1], f[1]))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_ALBARAN_OTRA_DIVISA")));
        // Written only while the note is as read (free, of the invoice's customer and currency):
        // an invoice window that runs it again refuses rather than take a note another workstation
        // gave to another invoice or customer meanwhile.
        if (m_db.updateChecked(&m_db.defaultTransaction(), QStringLiteral("TALBARAN"), {QStringLiteral("CODIGO")}, {albaran},
                               {QStringLiteral("AUXILIAR"), QStringLiteral("C_SERIE"), QStringLiteral("C_FORMAPAGO"),
                                QStringLiteral("C_FACTURA"), QStringLiteral("C_CLIENTE"), QStringLiteral("C_DIVISA")},
                               {1, f[2], f[3], factura, a[0], a[1]}, {a[3], a[4], a[5], a[2], a[0], a[1]})
            != 1)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_BD_MODIFICADO_OTRO")));
        // It returns the totals it left: a held invoice window that runs it again after a pause
        // refuses the step when they come out other than the user saw (a rate changed meanwhile).
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURATOTALES ?, 0"), {factura}, Writes::Repeatable);
    }, ConflictRetry::UnaVez());
}

void TServicioFactura::QuitarAlbaran(int factura, int albaran)
{
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        if (valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE C_FACTURA = ?"), {factura}).toInt() < 2)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_QUITAR_TODOS")));
        if (albaran < 0)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_QUITAR_NEGATIVO")));
        // Checks the column it changes; the totals follow the notes, whatever they are then.
        ejecuta(QStringLiteral("UPDATE TALBARAN SET C_FACTURA = NULL WHERE CODIGO = ? AND C_FACTURA = ?"), {albaran, factura},
                Writes::Repeatable);
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURATOTALES ?, 0"), {factura}, Writes::Repeatable);
    }, ConflictRetry::UnaVez());
}

void TServicioFactura::CambiarColumnaAlbaran(int albaran, int columna, const QVariant &valor)
{
    static const char *const columnas[] = {"REFPEDIDOCLIENTE", "CENTRO", "CENTROENTREGA", "C_AGENTE"};
    if (columna < 0 || columna > 3)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_COLUMNA_ALBARAN")));
    const QVariant v = valor.toString().trimmed().isEmpty() ? QVariant() : valor;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        m_db.updateChecked(&m_db.defaultTransaction(), QStringLiteral("TALBARAN"), {QStringLiteral("CODIGO")}, {albaran},
                           {QLatin1String(columnas[columna])}, {v});
    }, ConflictRetry::UnaVez());
}

bool TServicioFactura::CrearRecibos(int factura)
{
    bool hechos = false;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        hechos = false;
        const Row f = fila(m_db, QStringLiteral("SELECT F.C_FORMAPAGO, F.FECHAFACTURA, F.TOTALFACTURA, F.NUMEROFACTURA, F.C_DIVISA, "
                                                "P.CODIGO, P.REQUIERERECIBO FROM TFACTURA F "
                                                "LEFT OUTER JOIN TFORMAPAGO P ON P.CODIGO = F.C_FORMAPAGO WHERE F.CODIGO = ?"),
                           {factura});
        if (f.isEmpty() || f[5].isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TPV_FORMAPAGO_NO_ENCONTRADA")));
        if (f[6].toInt() == 0 || valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_FACTURA = ?"), {factura}).toInt() > 0)
            return;
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PCREARECIBO ?, ?, ?, ?, ?, ?"), {factura, f[0], f[1], f[2], f[3], f[4]});
        hechos = true;
    }, ConflictRetry::UnaVez());
    return hechos;
}

void TServicioFactura::PermitirRehacerRecibos(int factura, bool compra)
{
    ejecuta(compra ? QStringLiteral("UPDATE TDOCPAGO SET EDITADOAMANO = 0 WHERE C_FACTURAPAGO = ? AND EDITADOAMANO = 1")
                   : QStringLiteral("UPDATE TRECIBO SET EDITADOAMANO = 0 WHERE C_FACTURA = ? AND EDITADOAMANO = 1"),
            {factura}, Writes::Repeatable);
}

// ---- supplier invoices ----

void TServicioFactura::AnadirPedido(int factura, int pedido)
{
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        const Row f = fila(m_db, QStringLiteral("SELECT C_PROVEEDOR, C_DIVISA, C_FORMAPAGO FROM TFACTURAPAGO WHERE CODIGO = ?"), {factura});
        if (f.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")));
        const Row p = fila(m_db, QStringLiteral("SELECT C_PROVEEDOR, C_DIVISA, C_FORMAPAGO, C_FACTURAPAGO FROM TPEDIDO WHERE CODIGO = ?"),
                           {pedido});
        if (p.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_ALBARAN_NO_ENCONTRADO")));
        if (distintos(p[0], f[0]))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_PEDIDO_OTRO_PROVEEDOR")));
        if (distintos(p[1], f[1]))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_PEDIDO_OTRA_DIVISA")));
        if (distintos(p[2], f[2]))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_PEDIDO_OTRA_FORMAPAGO")));
        // Taken from another invoice, that one's total would keep counting it.
        if (!p[3].isNull() && p[3].toInt() != factura)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_PEDIDO_FACTURADO")));
        // Written only while the note is as read, as the customer's note above.
        if (m_db.updateChecked(&m_db.defaultTransaction(), QStringLiteral("TPEDIDO"), {QStringLiteral("CODIGO")}, {pedido},
                               {QStringLiteral("C_FACTURAPAGO"), QStringLiteral("C_PROVEEDOR"), QStringLiteral("C_DIVISA"),
                                QStringLiteral("C_FORMAPAGO")},
                               {factura, p[0], p[1], p[2]}, {p[3], p[0], p[1], p[2]})
            != 1)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_BD_MODIFICADO_OTRO")));
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURAPAGOTOTALES ?"), {factura}, Writes::Repeatable);
    }, ConflictRetry::UnaVez());
}

void TServicioFactura::QuitarPedido(int factura, int pedido)
{
    if (pedido < 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_BORRAR_TODAS")));
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        ejecuta(QStringLiteral("UPDATE TPEDIDO SET C_FACTURAPAGO = NULL WHERE CODIGO = ? AND C_FACTURAPAGO = ?"), {pedido, factura},
                Writes::Repeatable);
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURAPAGOTOTALES ?"), {factura}, Writes::Repeatable);
    }, ConflictRetry::UnaVez());
}

bool TServicioFactura::CrearDocumentosPago(int factura)
{
    bool hechos = false;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        hechos = false;
        const Row f = fila(m_db, QStringLiteral("SELECT C_FORMAPAGO, FECHAFACTURA, TOTALFACTURA, C_DIVISA FROM TFacturaPago "
                                                "WHERE C_FormaPago IN (SELECT Codigo FROM TFormaPago WHERE requiereRecibo = 1) "
                                                "AND Codigo NOT IN (SELECT c_FacturaPago FROM TDocPago WHERE c_FacturaPago IS NOT NULL) "
                                                "AND codigo = ?"),
                           {factura});
        if (f.isEmpty())
            return;
        ejecuta(QStringLiteral("EXECUTE PROCEDURE PCREADOCPAGO ?, ?, ?, ?, ?"), {factura, f[0], f[1], f[2], f[3]});
        hechos = true;
    }, ConflictRetry::UnaVez());
    return hechos;
}

// ---- accepting ----

int TServicioFactura::fijarNumero(const char *tabla, const char *campo, const char *contador, const char *procedimiento,
                                  int factura, const QVariant &propuesto)
{
    int numero = 0;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        const Row f = fila(m_db, QStringLiteral("SELECT C_SERIE, %1 FROM %2 WHERE CODIGO = ?").arg(QLatin1String(campo), QLatin1String(tabla)),
                           {factura});
        if (f.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_REM_FACTURA_NO_ENCONTRADA")));
        const QVariant serie = f[0];
        // Locks the series row until the transaction ends: a second workstation accepting in the
        // same series waits here, then meets a conflict that is retried from the savepoint.
        if (m_db.executeSql(QStringLiteral("UPDATE TSERIE SET %1 = %1 WHERE CODIGO = ?").arg(QLatin1String(contador)), {serie}) == 0)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_SERIE_INCORRECTA")));
        const QVariant tecleado = f[1];
        {
            const bool compra = QLatin1String(tabla) == QLatin1String("TFACTURAPAGO");
            const QVariant fecha = valor(QStringLiteral("SELECT FECHAFACTURA FROM %1 WHERE CODIGO = ?").arg(QLatin1String(tabla)),
                                         {factura});
            const bool escrito = !tecleado.isNull() && tecleado.toInt() != 0
                                 && !(propuesto.isValid() && !propuesto.isNull() && tecleado.toInt() == propuesto.toInt());
            ComprobarFechaSerie(compra, serie, escrito ? tecleado : QVariant(), factura, fecha);
        }
        // The invoice's own number does not count as taken.
        Statement st(m_db, &m_db.defaultTransaction());
        st.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(QLatin1String(procedimiento)));
        st.setParam(0, serie);
        st.setParam(1, tecleado.isNull() ? 0 : tecleado.toInt());
        st.execute();
        const int valido = st.outputRow().value(0).toInt();
        const bool libre = tecleado.isNull() || tecleado.toInt() == 0 || (propuesto.isValid() && !propuesto.isNull()
                                                                            && tecleado.toInt() == propuesto.toInt());
        numero = libre ? qMax(valido, 1) : tecleado.toInt();
        if (libre)
            ejecuta(QStringLiteral("UPDATE %1 SET %2 = ? WHERE CODIGO = ?").arg(QLatin1String(tabla), QLatin1String(campo)), {numero, factura});
        if (numero == valido)
            ejecuta(QStringLiteral("UPDATE TSERIE SET %1 = ? WHERE CODIGO = ?").arg(QLatin1String(contador)), {numero, serie});
    }, ConflictRetry::UnaVez());
    return numero;
}

int TServicioFactura::FijarNumeroFactura(int factura, const QVariant &propuesto)
{
    return fijarNumero("TFACTURA", "NUMEROFACTURA", "SNUMEROFACTURA", "PNUMEROFACTURAVALIDO", factura, propuesto);
}

int TServicioFactura::FijarNumeroFacturaPago(int factura, const QVariant &propuesto)
{
    return fijarNumero("TFACTURAPAGO", "NUMEROFACTURAPAGO", "SNUMEROFACTURAPAGO", "PNUMEROFACTURAPAGOVALIDO", factura, propuesto);
}

void TServicioFactura::QuitarNumeroTomado(int factura)
{
    ejecuta(QStringLiteral("UPDATE TFACTURA SET NUMEROFACTURA = NULL WHERE CODIGO = ?"), {factura}, Writes::Repeatable);
}

void TServicioFactura::RecalcularFactura(int factura)
{
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] { ejecuta(QStringLiteral("EXECUTE PROCEDURE PMODIFICAFACTURATOTALES ?, 1"), {factura}, Writes::Repeatable); }, ConflictRetry::UnaVez());
}

bool TServicioFactura::PideTicketBAI(int factura)
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURA F JOIN TSERIE S ON S.CODIGO = F.C_SERIE "
                                "WHERE F.CODIGO = ? AND S.SUJETATBAI = 1 AND F.IDTBAI IS NULL"),
                 {factura})
               .toInt()
           > 0;
}

int TServicioFactura::AceptarFactura(int factura, const QVariant &propuesto, bool conTicketBAI, QString *avisoTbai,
                                     bool enviar)
{
    Transaction &tx = m_db.defaultTransaction();
    if (!tx.inTransaction())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FRA_SIN_TRANSACCION")));
    int numero = 0;
    // One step from the number to the record: a failure takes all of it back to where the OK
    // began (the number and the chain head are not left locked while the user corrects).
    ConflictRetry::Ejecutar(tx, [&] {
        RecalcularFactura(factura);
        numero = FijarNumeroFactura(factura, propuesto);
        CrearRecibos(factura);
        if (conTicketBAI && PideTicketBAI(factura)) {
            try {
                // In this transaction: the record and the chain head commit with the number.
                TTicketBAI::createFromFactura(factura, enviar);
            } catch (const ETicketBAI &e) {
                // The record undid its own writes; the invoice is stored without it.
                if (avisoTbai)
                    *avisoTbai = e.message();
            }
        }
    }, ConflictRetry::UnaVez());
    return numero;
}

// ---- checks ----

void TServicioFactura::ComprobarFechaSerie(bool compra, const QVariant &serie, const QVariant &numero, const QVariant &codigo,
                                           const QVariant &fecha)
{
    if (fecha.isNull() || serie.toString().trimmed().isEmpty())
        return;
    const Row l = fila(m_db, QStringLiteral("SELECT FECHAMINIMA, NUMEROANTERIOR, FECHAMAXIMA, NUMEROSIGUIENTE "
                                            "FROM PLIMITESFECHAFACTURA(?, ?, ?, ?)"),
                       {compra ? 2 : 1, serie, numero.isNull() || numero.toInt() == 0 ? QVariant() : numero, codigo});
    if (l.size() < 4)
        return;
    const QDate dia = fecha.toDateTime().date();
    const QString s = serie.toString().trimmed();
    if (!l[0].isNull() && dia < l[0].toDateTime().date())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FRA_FECHA_ANTERIOR"),
                                             {s + QLatin1Char('/') + l[1].toString(), textoFecha(l[0])}));
    if (!l[2].isNull() && dia > l[2].toDateTime().date())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FRA_FECHA_POSTERIOR"),
                                             {s + QLatin1Char('/') + l[3].toString(), textoFecha(l[2])}));
}

void TServicioFactura::ComprobarFacturaProveedor(const QVariant &proveedor, const QVariant &numeroProveedor, const QVariant &codigo)
{
    const QString n = numeroProveedor.toString().trimmed();
    if (n.isEmpty() || proveedor.isNull())
        return;
    const Row r = fila(m_db, QStringLiteral("SELECT FIRST 1 C_SERIE, NUMEROFACTURAPAGO FROM TFACTURAPAGO "
                                            "WHERE C_PROVEEDOR = ? AND CODIGO IS DISTINCT FROM ? "
                                            "AND UPPER(TRIM(FACTURAPROVEEDOR)) = UPPER(?)"),
                       {proveedor, codigo, n});
    if (!r.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FRA_PROVEEDOR_REPETIDA"),
                                             {n, r[0].toString().trimmed() + QLatin1Char('/') + r[1].toString()}));
}

void TServicioFactura::ComprobarNumeroFacturaPago(const QVariant &serie, const QVariant &numero, const QVariant &codigo)
{
    if (numero.isNull() || numero.toInt() == 0)
        return;
    if (valor(QStringLiteral("SELECT COUNT(*) FROM TFACTURAPAGO WHERE C_SERIE = ? AND NUMEROFACTURAPAGO = ? "
                             "AND CODIGO IS DISTINCT FROM ?"),
              {serie, numero, codigo})
            .toInt()
        > 0)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FACTURA_EXISTE_SERIE")));
}

void TServicioFactura::ComprobarAbono(int factura)
{
    const Row f = fila(m_db, QStringLiteral("SELECT C_SERIE, NUMEROFACTURA FROM TFACTURA WHERE CODIGO = ?"), {factura});
    if (f.isEmpty() || f[1].isNull())
        return;
    const Row r = fila(m_db, QStringLiteral("SELECT FIRST 1 C_SERIE, NUMEROFACTURA FROM TFACTURA WHERE RECTIFICATIVA = 1 "
                                            "AND SERIEFACTURARECTIFICADA = ? AND NUMEROFACTURARECTIFICADA = ? ORDER BY CODIGO DESC"),
                       {f[0], f[1]});
    if (r.isEmpty())
        return;
    if (valor(QStringLiteral("SELECT COUNT(*) FROM PRESTOABONO(?)"), {factura}).toInt() > 0)
        return;
    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FRA_YA_ABONADA"),
                                         {f[0].toString().trimmed() + QLatin1Char('/') + f[1].toString(),
                                          r[0].toString().trimmed() + QLatin1Char('/') + r[1].toString()}));
}
