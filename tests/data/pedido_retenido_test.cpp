// A new sales order in a held transaction, on the shop's schema: its own rows keep the engine
// transaction across a pause; any write that reaches another order (its header, a line, a line
// moved there) or a second new order lets it go, as any held document does. Either way OK stores
// what was written, with the total the lines' triggers leave.
#include "TemplateDb.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace {

// Adds the colour, customer and article the order lines refer to, then commits order kExistente
// with one line, so every case has a stored order that a write can reach.
class PedidoRetenidoEsquema : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        for (const char *s : {"INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (1, 'CLIENTE', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA) VALUES ('A1', 'ARTICULO', 10, 1, 1)"})
            db.executeSql(QString::fromLatin1(s));
        // An order stored before, with one line.
        Transaction tx(db);
        // The stored order is written through escribe in a transaction of its own and committed,
        // with no held document on it.
        tx.start();
        pedido(tx, kExistente, 1);
        tx.commit();
    }

    static constexpr int kExistente = 5;

    // A window's repeatable write; a dataset's post also says the table it writes.
    void escribe(Transaction &tx, const QString &sql, const QString &tabla)
    {
        Statement st(db, &tx);
        st.prepare(sql);
        st.declare(Writes::Repeatable);
        // Every write of the tests goes through here, so the header, the lines and each case's own
        // write all reach tx the same way.
        st.declareTable(tabla);
        st.execute();
    }
    void pedido(Transaction &tx, int codigo, int lineas)
    {
        escribe(tx,
                QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA) "
                               "VALUES (%1, 'A', 1, 'EURO', 1, '12/15/2026')")
                    .arg(codigo),
                QStringLiteral("TPEDIDOVENTA"));
        for (int n = 1; n <= lineas; ++n)
            escribe(tx,
                    QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                   "VALUES (%1, %2, 'A1', 1, 1, 2, 9.95, 1)")
                        .arg(codigo * 100 + n)
                        .arg(codigo),
                    QStringLiteral("TDETALLEPEDIDOVENTA"));
    }
    QVariant comprometido(const QString &sql, const QVariantList &p = {})
    {
        // A second connection reads only committed rows, so the totals checked are the ones OK
        // stored, not tx's pending work. It disconnects before the value is returned.
        Connection otro(db.database(), QStringLiteral("SYSDBA"), QString());
        otro.connect();
        const QVariant v = otro.selectValue(sql, p);
        otro.disconnect();
        return v;
    }
};

TEST_F(PedidoRetenidoEsquema, OnlyTheNewOrdersOwnRowsKeepTheEngineTransactionAcrossAPause)
{
    struct Caso {
        const char *nombre;
        QString sql, tabla;   // written after the new order's header and two lines
        bool suelta;
    };
    const int nuevo = 20;
    // The first four cases write only the new order's rows or another kind of document, and keep
    // the engine transaction. The last four reach order 5 or add a second order, and let it go.
    const Caso casos[] = {
        {"nothing more", QString(), QString(), false},
        {"its own line changed", QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TA = 3 WHERE CODIGO = 2001"),
         QStringLiteral("TDETALLEPEDIDOVENTA"), false},
        {"its own line deleted", QStringLiteral("DELETE FROM TDETALLEPEDIDOVENTA WHERE CODIGO = 2002"), QStringLiteral("TDETALLEPEDIDOVENTA"),
         false},
        {"a new quote beside it",
         QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, C_CLIENTE, C_DIVISA) VALUES (7, 1, 'EURO')"),
         QStringLiteral("TPRESUPUESTO"), false},
        {"the stored order's header", QStringLiteral("UPDATE TPEDIDOVENTA SET REFPEDIDOCLIENTE = 'X' WHERE CODIGO = 5"),
         QStringLiteral("TPEDIDOVENTA"), true},
        {"the stored order's line", QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET TA = 4 WHERE CODIGO = 501"),
         QStringLiteral("TDETALLEPEDIDOVENTA"), true},
        {"its line moved to the stored order", QStringLiteral("UPDATE TDETALLEPEDIDOVENTA SET C_PEDIDOVENTA = 5 WHERE CODIGO = 2002"),
         QStringLiteral("TDETALLEPEDIDOVENTA"), true},
        {"a second new order",
         QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO) VALUES (21, 'A', 1, 'EURO', 1)"),
         QStringLiteral("TPEDIDOVENTA"), true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Transaction tx(db);
        // Made before tx.start(), so the held document is on the transaction from the order's
        // first write.
        auto retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        pedido(tx, nuevo, 2);
        if (!c.sql.isEmpty())
            escribe(tx, c.sql, c.tabla);
        // suelta() must succeed in every case. Whether the engine transaction was actually let go
        // is read from engineReleased and must match the case.
        EXPECT_TRUE(retenido->suelta());
        EXPECT_EQ(tx.engineReleased(), c.suelta);
        tx.commit();
        // Dropped only after the commit, and made anew for the next case.
        retenido.reset();
        for (int p : {nuevo, kExistente})
            EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDOVENTA WHERE CODIGO = ?"), {p}).toDouble(),
                             comprometido(QStringLiteral("SELECT COALESCE(SUM(SUBTOTAL), 0) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"),
                                          {p})
                                 .toDouble())
                << "order " << p;
        EXPECT_GE(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = ?"), {nuevo}).toInt(), 1);
        // The next case types the same new order again.
        for (const char *s : {"DELETE FROM TDETALLEPEDIDOVENTA WHERE C_PEDIDOVENTA = 20 OR CODIGO = 2002",
                              "UPDATE TDETALLEPEDIDOVENTA SET TA = 1 WHERE CODIGO = 501", "DELETE FROM TPEDIDOVENTA WHERE CODIGO IN (20, 21)",
                              "DELETE FROM TPRESUPUESTO WHERE CODIGO = 7"})
            db.executeSql(QString::fromLatin1(s));
    }
}

} // namespace
