// Held documents and the tills: a step that meets a row another workstation holds gives way and runs
// again, and a lock wait is bounded, ending in a conflict that names the document.
#include "documento_retenido_fixture.h"

namespace {

// A till in the middle of a sale holds article 2 and waits for article 1, which a document's step
// holds; the step then meets article 2. Waiting, the two would be a deadlock the engine settles
// against one of them; held, the document gives way: the till sells, the document's line goes in
// after it, and each stock row is written once by each.
TEST_F(DocumentoRetenidoTest, ADocumentStepGivesWayToATillInsteadOfDeadlockingWithIt)
{
    otro.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (2, 100)"));
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (1, 1, 1)"));   // holds article 1 now

    std::atomic<bool> tieneEl2{false}, cajaAcabada{false};
    std::atomic<qint64> adjuntoCaja{0};
    QString errorCaja;
    std::thread caja([&] {
        try {
            Connection c(file, QStringLiteral("SYSDBA"), QString());
            c.connect();
            adjuntoCaja = c.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
            Transaction t(c);
            t.start();
            for (int articulo : {2, 1}) {
                Statement st(c, &t);
                st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = ?"));
                st.setParam(0, articulo);
                st.execute();
                tieneEl2 = true;
            }
            t.commit();
        } catch (const std::exception &e) {
            errorCaja = QString::fromUtf8(e.what());
            tieneEl2 = true;
        }
        cajaAcabada = true;
    });
    while (!tieneEl2)
        std::this_thread::yield();
    // The till waits for article 1 in the engine.
    esperaSentenciaEnCurso(file, adjuntoCaja, QStringLiteral("TSTOCK"), [&] { return cajaAcabada.load(); });
    QString errorDocumento;
    try {
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (2, 2, 1)"));
    } catch (const std::exception &e) {
        errorDocumento = QString::fromUtf8(e.what());
    }
    caja.join();
    EXPECT_EQ(errorCaja, QString());
    EXPECT_EQ(errorDocumento, QString());
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 1);
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2")).toInt(), 100 - 1 - 1);
    EXPECT_EQ(lineas(), 2);
}

// A till holds the stock row when the window's next step runs its lines again: the step gives way
// (the till never waits on it), runs again once the till has committed, and sees its lines and the
// sale; each is written once.
TEST_F(DocumentoRetenidoTest, AStepWhoseKeptLinesMeetATillsRowRunsThemAgainAfterIt)
{
    Transaction tx(db);
    DocumentoRetenido retenido(tx);
    tx.start();
    for (int i = 1; i <= 3; ++i)
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA VALUES (?, 1, 2) RETURNING CODIGO"), {i});
    ASSERT_TRUE(retenido.suelta());

    Transaction caja(otro, Transaction::Isolation::ReadCommittedNoWait);
    caja.start();
    Statement venta(otro, &caja);
    venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
    venta.execute();   // held until the till commits
    // The till commits once the step has met its row and shown that it waits, never by the clock.
    std::atomic<bool> cobrada{false}, esperando{false}, pasoAcabado{false};
    DocumentoRetenido::setAvisoEspera([&](bool on) {
        if (on)
            esperando = true;
    });
    const auto sinAviso = qScopeGuard([] { DocumentoRetenido::setAvisoEspera({}); });
    std::thread cobro([&] {
        while (!esperando && !pasoAcabado)
            std::this_thread::yield();
        caja.commit();
        cobrada = true;
    });
    const Row r = [&] {
        const auto fin = qScopeGuard([&] { pasoAcabado = true; });
        return fila(tx, QStringLiteral("SELECT COUNT(*), (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1) FROM TLINEA"));
    }();
    EXPECT_TRUE(cobrada) << "the step ran its lines again only after the till's commit";
    cobro.join();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].toInt(), 3);
    EXPECT_EQ(r[1].toInt(), 100 - 1 - 6);
    tx.commit();
    EXPECT_EQ(stock(), 100 - 1 - 6);
    EXPECT_EQ(lineas(), 3);
}

// A row held past the lock timeout is a conflict, never an endless wait; the retries are bounded
// and the message names the document the holder published.
TEST_F(DocumentoRetenidoTest, ALockWaitEndsInAConflictThatNamesTheDocument)
{
    Transaction titular(otro);
    titular.setDescription(QStringLiteral("Albarán de venta 12"));
    titular.start();
    {
        Statement st(otro, &titular);
        st.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1"));
        st.execute();
    }
    const int espera = Transaction::lockTimeout();
    Transaction::setLockTimeout(1);
    ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
    o.maximoMs = 1500;
    Transaction caja(db);
    QString mensaje;
    try {
        ConflictRetry::Ejecutar(caja, [&] { ejecuta(caja, QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = 1")); }, o);
    } catch (const ConflictoPersistente &e) {
        mensaje = e.message();
    }
    Transaction::setLockTimeout(espera);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Albarán de venta 12"))) << qPrintable(mensaje);
    EXPECT_FALSE(caja.inTransaction());
    titular.rollback();
    EXPECT_EQ(stock(), 100);
}

// The stock rows a document's lines write are shared with the tills: a step that meets one a till
// holds longer than the retries of a posting step last gives way, tries again and ends without an
// error once the till commits, whether the row is a new line's or the one an update moved the line
// to. Only a wait past the step's bound is reported, with nothing written; the wait is shown
// meanwhile; the till never waits on the step.
TEST_F(DocumentoRetenidoTest, AStepWaitsItsTurnForASharedRowATillHoldsAndEndsWithoutAnError)
{
    otro.executeSql(QStringLiteral("INSERT INTO TSTOCK VALUES (2, 100)"));
    struct Caso {
        const char *que;
        bool moverLinea;   // the held row is named by an update of the line, not by its insert
        int soltarTrasMs;  // >= 0: the till commits once the step waits; -1: past the step's bound
    } casos[] = {
        {"fila de una linea nueva", false, 1200},
        {"fila de una linea movida", true, 1200},
        {"espera mas alla del limite", false, -1},
    };
    const ConflictRetry::Opciones antes = ConflictRetry::OpcionesPorDefecto();
    const int limite = DocumentoRetenido::esperaMaximaMs();
    ConflictRetry::Opciones corto = antes;   // a posting step's budget, far below the till's hold
    corto.intentos = 3;
    corto.maximoMs = 200;
    ConflictRetry::setOpcionesPorDefecto(corto);
    QList<bool> avisos;
    std::atomic<bool> esperando{false}, pasoAcabado{false};
    DocumentoRetenido::setAvisoEspera([&](bool on) {
        avisos << on;
        if (on)
            esperando = true;
    });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        avisos.clear();
        esperando = false;
        pasoAcabado = false;
        DocumentoRetenido::setEsperaMaximaMs(c.soltarTrasMs < 0 ? 600 : 20000);
        const int articulo = c.moverLinea ? 2 : 1;
        const int antes1 = stock();
        const int antes2 = otro.selectValue(QStringLiteral("SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2")).toInt();
        Transaction tx(db);
        DocumentoRetenido retenido(tx);
        tx.start();
        ejecuta(tx, QStringLiteral("INSERT INTO TLINEA (CODIGO, ARTICULO, CANTIDAD) VALUES (?, ?, ?)"), {1, 1, 3});
        if (c.moverLinea)
            ejecuta(tx, QStringLiteral("UPDATE TLINEA SET ARTICULO = ? WHERE CODIGO = ? AND ARTICULO IS NOT DISTINCT FROM ?"),
                    {2, 1, 1});
        ASSERT_TRUE(retenido.suelta());

        // A till in its sale holds the row.
        Transaction caja(otro);
        caja.start();
        Statement venta(otro, &caja);
        venta.prepare(QStringLiteral("UPDATE TSTOCK SET UNIDADES = UNIDADES - 1 WHERE ARTICULO = ?"));
        venta.setParam(0, articulo);
        venta.execute();
        std::atomic<bool> cobrada{false};
        const DocumentoRetenido::Cifras previas = DocumentoRetenido::cifras();
        std::thread cobro;
        if (c.soltarTrasMs >= 0)
            // The till lets go once the step shows that it waits its turn (after the posting
            // step's retries are spent), never by the clock.
            cobro = std::thread([&] {
                while (!esperando && !pasoAcabado)
                    std::this_thread::yield();
                caja.commit();
                cobrada = true;
            });
        QString error;
        Row r;
        try {
            r = fila(tx, QStringLiteral("SELECT (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1), "
                                        "(SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2) FROM RDB$DATABASE"));
        } catch (const ConflictoPersistente &e) {
            error = e.message();
        }
        pasoAcabado = true;
        if (c.soltarTrasMs < 0) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(tx.engineReleased()) << "nothing of the step stays";
            caja.commit();
            r = fila(tx, QStringLiteral("SELECT (SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 1), "
                                        "(SELECT UNIDADES FROM TSTOCK WHERE ARTICULO = 2) FROM RDB$DATABASE"));
        } else {
            cobro.join();
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(cobrada) << "the step took the row only after the till's commit";
            // The repeat met the till's row and gave way (each try a new engine transaction that
            // ended) before the one that went through.
            const DocumentoRetenido::Cifras ahora = DocumentoRetenido::cifras();
            EXPECT_GT(ahora.retomasFallidas, previas.retomasFallidas);
            EXPECT_EQ(ahora.retomas - previas.retomas, ahora.retomasFallidas - previas.retomasFallidas + 1);
        }
        EXPECT_EQ(avisos, (QList<bool>{true, false}));
        // The till's sale and the line: each once.
        const int linea1 = c.moverLinea ? 0 : 3, linea2 = c.moverLinea ? 3 : 0;
        const int venta1 = articulo == 1 ? 1 : 0, venta2 = articulo == 2 ? 1 : 0;
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toInt(), antes1 - venta1 - linea1);
        EXPECT_EQ(r[1].toInt(), antes2 - venta2 - linea2);
        tx.commit();
        EXPECT_EQ(stock(), antes1 - venta1 - linea1);
        otro.executeSql(QStringLiteral("DELETE FROM TLINEA"));
    }
    DocumentoRetenido::setAvisoEspera({});
    DocumentoRetenido::setEsperaMaximaMs(limite);
    ConflictRetry::setOpcionesPorDefecto(antes);
}

} // namespace
