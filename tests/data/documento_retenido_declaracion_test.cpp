// Held documents: what a write declares decides what is kept, and a write that cannot be repeated
// falls back to holding locks, logged and counted; reads share the connection's read transaction.
#include "documento_retenido_fixture.h"

namespace {

// What a statement does is what it declares where it is made; undeclared, its type tells: a
// SELECT reads, anything else writes in a way nobody said can be repeated. Reads and next codes
// change nothing: not kept, and outside a started transaction they share the connection's read
// transaction (no engine transaction starts for them; a procedure called there that writes is
// refused by it and runs as a write). A read through a procedure that writes, declared so, cannot be
// run again, so the document keeps its locks.
TEST_F(DocumentoRetenidoTest, WhatWritesIsToldByTheStatementsDeclaration)
{
    struct Case {
        const char *sql;
        Writes declarado;
        Writes efectivo;
    } cases[] = {
        {"SELECT COUNT(*) FROM TLINEA", Writes::ByType, Writes::Nothing},
        {"SELECT U FROM PSTOCK(1)", Writes::ByType, Writes::Nothing},
        {"EXECUTE PROCEDURE PSIGUIENTE", Writes::Nothing, Writes::Nothing},
        {"EXECUTE PROCEDURE PSIGUIENTE", Writes::ByType, Writes::ByType},
        {"SELECT U FROM PVENDE(1)", Writes::Once, Writes::Once},
        {"UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1", Writes::ByType, Writes::ByType},
        {"UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1", Writes::Repeatable, Writes::Repeatable},
    };
    for (const Case &c : cases) {
        Statement st(db);
        st.prepare(QString::fromLatin1(c.sql));
        st.declare(c.declarado);
        EXPECT_EQ(int(st.writes()), int(c.efectivo)) << c.sql;
    }
    // A step says what its writes that declare nothing are.
    {
        Transaction t(db);
        Statement st(db, &t);
        st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES WHERE ARTICULO = 1"));
        Transaction::Step paso(t, Writes::Repeatable);
        EXPECT_EQ(int(st.writes()), int(Writes::Repeatable));
    }

    auto siguiente = [&] {
        return otro.selectValue(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toLongLong();
    };
    db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TLINEA"));
    const qint64 antes = siguiente();
    for (int i = 0; i < 20; ++i) {
        db.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = ?"), {1});
        db.selectValue(QStringLiteral("SELECT U FROM PSTOCK(?)"), {1});
        db.selectValue(QStringLiteral("EXECUTE PROCEDURE PSIGUIENTE"));
    }
    // The two the other attachment's own reads started, nothing for the sixty lookups.
    EXPECT_LE(siguiente() - antes, 2);
    // Called outside a transaction, a procedure that writes is refused as a read and runs as a write.
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT U FROM PVENDE(1)"));
        st.execute();
        Row r;
        EXPECT_TRUE(st.fetch(r));
        st.close();
        EXPECT_EQ(stock(), 99);
    }

    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("EXECUTE PROCEDURE PSIGUIENTE"), {}, Writes::Nothing);
    fila(tx, QStringLiteral("SELECT U FROM PSTOCK(1)"));
    EXPECT_EQ(retenido.guardadas(), 0);
    EXPECT_TRUE(retenido.suelta());
    fila(tx, QStringLiteral("SELECT U FROM PVENDE(1)"), Writes::Once);
    EXPECT_FALSE(retenido.suelta());
    tx.commit();
    EXPECT_EQ(stock(), 98);
}

// Nothing silent: a document that writes what it cannot repeat keeps its engine transaction, and the
// first time the window then waits for the person the fall-back is logged, with the window and the
// statement (its text, never its values), and counted, once; a write undone by a rollback to a
// savepoint before it no longer holds anything; a number taken in the OK's last step, just before
// the commit, keeps nothing while anybody waits and is no fall-back.
TEST_F(DocumentoRetenidoTest, AFallBackToHoldingLocksIsLoggedWithTheWindowAndTheStatementAndCounted)
{
    struct Caso {
        const char *que;
        Writes declarado;
        bool deshecha;   // rolled back to a savepoint made before it
        bool cae;
    } casos[] = {
        {"sin declarar", Writes::ByType, false, true},
        {"una sola vez", Writes::Once, false, true},
        {"deshecha", Writes::ByType, true, false},
        {"repetible", Writes::Repeatable, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        const quint64 antes = DocumentoRetenido::caidas();
        Transaction tx(db);
        DocumentoRetenido retenido(tx, QStringLiteral("Albarán de venta 12"));
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
        tx.savepoint(QStringLiteral("ANTES"));
        ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"), {1}, c.declarado);
        if (c.deshecha)
            tx.rollbackToSavepoint(QStringLiteral("ANTES"));
        espera(DocumentoRetenido::sueltaTrasMs() * 2);
        espera(DocumentoRetenido::sueltaTrasMs() * 2);
        EXPECT_EQ(tx.engineReleased(), !c.cae);
        EXPECT_EQ(DocumentoRetenido::caidas() - antes, c.cae ? 1u : 0u);
        if (c.cae) {
            const QString dicho = DocumentoRetenido::ultimasCaidas().value(DocumentoRetenido::ultimasCaidas().size() - 1);
            EXPECT_TRUE(dicho.contains(QStringLiteral("Albarán de venta 12"))) << qPrintable(dicho);
            EXPECT_TRUE(dicho.contains(QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"))) << qPrintable(dicho);
            // A sale meets the row the document keeps: it is not let go.
            EXPECT_THROW(venta(), DbError);
        } else {
            venta();
        }
        tx.rollback();
    }
    // The OK's numbering step and its commit, with nobody waiting between them.
    const quint64 antes = DocumentoRetenido::caidas();
    Transaction tx(db);
    DocumentoRetenido retenido(tx, QStringLiteral("Factura 3"));
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (GEN_ID(GLINEA, 1), 1, 1)"));
    espera(DocumentoRetenido::sueltaTrasMs() * 2);
    ConflictRetry::Ejecutar(tx, [&] {
        ejecuta(tx, QStringLiteral("UPDATE TSERIE SET NUMERO = NUMERO + 1 WHERE CODIGO = ?"), {1}, Writes::ByType);
    });
    tx.commit();
    EXPECT_EQ(DocumentoRetenido::caidas(), antes);
}

} // namespace
