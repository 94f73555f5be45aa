#include "masters/articles/TServicioEtiquetas.h"

#include "core/TIdioma.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"

namespace {
struct Fuente {
    const char *titulo;
    const char *tabla;
    const char *condicion;
};
// Radio items, tables and conditions, by index.
const Fuente kFuentes[] = {
    {"Stock del artículo", "TARTICULOALMACEN", "C_ARTICULO = :PARCODIGO"},
    {"Pedido de venta", "TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA = :PARCODIGO"},
    {"Albarán de venta", "TDETALLEALBARAN", "C_ALBARAN = :PARCODIGO"},
    {"Factura de venta", "TDETALLEALBARAN", "C_ALBARAN IN (SELECT CODIGO FROM TALBARAN WHERE C_FACTURA = :PARCODIGO)"},
    {"Pedido de compra", "TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA = :PARCODIGO"},
    {"Albarán de compra", "TDETALLEPEDIDO", "C_PEDIDO = :PARCODIGO"},
    {"Factura de compra", "TDETALLEPEDIDO", "C_PEDIDO IN (SELECT CODIGO FROM TPEDIDO WHERE C_FACTURAPAGO = :PARCODIGO)"},
};
constexpr int kNumFuentes = int(sizeof(kFuentes) / sizeof(kFuentes[0]));

QString textoRelleno(int indice)
{
    const Fuente &f = kFuentes[indice];
    QStringList selects;
    for (const QChar x : QStringLiteral("ABCDEFGHIJK")) {
        selects << QStringLiteral("SELECT D.D%1 DA, A.C_ARTICULO, C.DESCRIPCION COLOR, B.CODIGOINTERNO || 'X%1' || "
                                  "A.C_COLOR CBARRAS, A.T%1 CANTIDAD, B.DESCRIPCION, B.PVP, B.DESCUENTOREBAJAS, "
                                  "B.PVP - B.PVP * B.DESCUENTOREBAJAS / 100 PRECIODESC "
                                  "FROM %2 A, TARTICULO B, TCOLOR C, TTALLA D "
                                  "WHERE A.C_ARTICULO = B.CODIGO AND A.C_COLOR = C.CODIGO AND D.CODIGO = B.C_TALLA "
                                  "AND A.%3 AND A.T%1 > 0")
                       .arg(x)
                       .arg(QLatin1String(f.tabla), QLatin1String(f.condicion));
    }
    return selects.join(QStringLiteral(" UNION ALL "));
}

// The queue is emptied and filled again in one transaction, whichever way its rows are written.
const QString kInsercionCola = QStringLiteral("INSERT INTO TTEMPETIQUETA (CODIGO, DA, C_ARTICULO, COLOR, CBARRAS, CANTIDAD, "
                                              "DESCRIPCION, PVP, DESCUENTOREBAJAS, PRECIODESC) ");

void vaciaCola(Connection &c, Transaction &tx)
{
    Statement borra(c, &tx);
    borra.prepare(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
    borra.execute();
}
} // namespace

QStringList TServicioEtiquetas::Fuentes()
{
    QStringList l;
    for (const Fuente &f : kFuentes)
        l << QString::fromUtf8(f.titulo);
    return l;
}

int TServicioEtiquetas::RellenaCola(Connection &c, int indice, const QVariant &valor)
{
    if (indice < 0 || indice >= kNumFuentes)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_ORIGEN_ETIQUETAS"), {indice}));
    Transaction &llamante = c.defaultTransaction();
    const QString lecturas = textoRelleno(indice);
    if (!DocumentoRetenido::Retenida(llamante)) {
        // One statement in the caller's frame: the queue is never left half filled.
        int filas = 0;
        ConflictRetry::Ejecutar(llamante, [&] {
            vaciaCola(c, llamante);
            Statement st(c, &llamante);
            st.prepare(kInsercionCola + QStringLiteral("SELECT GEN_ID(GC_TEMPETIQUETA, 1), X.* FROM (") + lecturas +
                       QStringLiteral(") X"));
            st.setParam(QStringLiteral("PARCODIGO"), valor);
            st.execute();
            filas = st.rowsAffected();
        }, ConflictRetry::UnaVez());
        // The queue window re-reads the table when it opens.
        return filas;
    }
    // A held caller (a card or document window waiting for the person) would run the fill again
    // at its next step (new codes from the generator, quantities from stock rows a till moves
    // meanwhile), and the label program would see nothing until its OK. The labels are read as the
    // caller sees its document (its lines may not be committed yet); the queue, a work table every
    // workstation shares and no part of that document, is written in a short transaction of its
    // own, committed at once, once the caller has let its rows go.
    QList<Row> etiquetas;
    {
        Statement st(c, &llamante);
        st.prepare(lecturas);
        st.setParam(QStringLiteral("PARCODIGO"), valor);
        st.execute();
        Row r;
        while (st.fetch(r))
            etiquetas << r;
    }
    Transaction escritura(c);
    DocumentoRetenido::Suelta(llamante);
    ConflictRetry::Ejecutar(escritura, [&] {
        vaciaCola(c, escritura);
        Statement inserta(c, &escritura);
        inserta.prepare(kInsercionCola + QStringLiteral("VALUES (GEN_ID(GC_TEMPETIQUETA, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Row &e : std::as_const(etiquetas)) {
            for (int i = 0; i < e.size(); ++i)
                inserta.setParam(i, e.at(i));
            inserta.execute();
        }
    }, ConflictRetry::UnaVez());
    return int(etiquetas.size());
}


void TServicioEtiquetas::VaciaCola(Connection &c)
{
    // The whole queue as it is now: run again later it would also take rows queued meanwhile.
    TransactionGuard g(c.defaultTransaction());
    c.executeSql(QStringLiteral("DELETE FROM TTEMPETIQUETA"), {}, Writes::Once);
    g.commit();
}
