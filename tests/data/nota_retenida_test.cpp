// A new sales note in a held transaction, on the shop's schema: its lines leave the stock row free
// while the person stops (another workstation writes it without waiting), and every way the
// transaction ends leaves the stock its lines' triggers would have left. A retaining end in the
// middle makes the rest an ordinary held transaction again, so a note written after it (even one
// with the same code after a retaining rollback) still moves its stock. A new purchase note is kept
// the same way, and adds its lines at OK.
#include "TemplateDb.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class NotaRetenidaEsquema : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        for (const char *s : {"INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                              "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (1, 'CLIENTE', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA) VALUES ('A1', 'ARTICULO', 10, 1, 1)",
                              "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES ('A1', 1, 1, 100)"})
            db.executeSql(QString::fromLatin1(s));
        otro.setDatabase(db.database());
        otro.connect();
    }
    void TearDown() override
    {
        otro.disconnect();
        FiscalDbTest::TearDown();
    }

    // A window's repeatable write; a dataset's post also says the table it writes.
    void escribe(Transaction &tx, const QString &sql, const QString &tabla = QString())
    {
        Statement st(db, &tx);
        st.prepare(sql);
        st.declare(Writes::Repeatable);
        st.declareTable(tabla);
        st.execute();
    }
    void nota(Transaction &tx, int codigo, int lineas, int unidades)
    {
        escribe(tx, QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (%1, 'A', 1, 'EURO')").arg(codigo),
                QStringLiteral("TALBARAN"));
        for (int n = 1; n <= lineas; ++n)
            linea(tx, codigo, n, unidades);
    }
    // Line `n` of note `codigo`: `unidades` of A1 size A.
    void linea(Transaction &tx, int codigo, int n, int unidades)
    {
        escribe(tx, QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                   "VALUES (%1, %2, 'A1', 1, 1, %3, 9.95, 1)")
                        .arg(codigo * 100 + n)
                        .arg(codigo)
                        .arg(unidades),
                QStringLiteral("TDETALLEALBARAN"));
    }
    // Another workstation writes the stock row without waiting for a lock; "" when it could.
    QString otroEscribeStock()
    {
        Transaction t(otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        try {
            Statement st(otro, &t);
            st.prepare(QStringLiteral("UPDATE TARTICULOALMACEN SET TA = TA WHERE C_ARTICULO = 'A1'"));
            st.execute();
            t.commit();
            return QString();
        } catch (const std::exception &e) {
            t.rollback();
            return QString::fromUtf8(e.what());
        }
    }
    double stock() { return otro.selectValue(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'A1'")).toDouble(); }

    // Lines typed into the note `nota` of an invoice, codes from `primera` + 1: of two rates and
    // none, edited, a rate changed, deleted down to the last of a rate.
    struct Paso {
        const char *nombre;
        QString sql;
    };
    static QList<Paso> pasosDeFactura(int nota, int primera)
    {
        const QString linea = QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                             "VALUES (%1, %5, 'A1', 1, 1, %2, %3, %4)");
        const auto alta = [&](int n, int ta, double precio, int iva) {
            return linea.arg(primera + n).arg(ta).arg(precio).arg(iva).arg(nota);
        };
        const auto cambia = [&](const char *que, int n) {
            return QStringLiteral("UPDATE TDETALLEALBARAN SET %1 WHERE CODIGO = %2").arg(QLatin1String(que)).arg(primera + n);
        };
        return {
            {"a line at 21 %", alta(1, 2, 9.95, 1)},
            {"a second one", alta(2, 1, 3.33, 1)},
            {"a line at 10 %", alta(3, 3, 7.77, 2)},
            {"units changed", cambia("TA = 5", 1)},
            {"price changed", cambia("PRECIO = 1.01", 3)},
            {"rate changed", cambia("C_IVA = 3", 2)},
            {"a line without VAT", alta(4, 1, 2.5, 4)},
            {"its units changed", cambia("TA = 4", 4)},
            {"another line at 21 %", alta(5, 1, 1.1, 1)},
            {"a line deleted", QStringLiteral("DELETE FROM TDETALLEALBARAN WHERE CODIGO = %1").arg(primera + 1)},
            {"the last of its rate deleted", QStringLiteral("DELETE FROM TDETALLEALBARAN WHERE CODIGO = %1").arg(primera + 3)},
        };
    }
    // An invoice's breakdown and totals as stored, and as summing its lines gives.
    QString desglose(Transaction &tx, int factura)
    {
        QStringList r;
        for (const Row &f : Statement::allRows(db, &tx, QStringLiteral("SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO FROM TFACTURAIVA "
                                                                       "WHERE C_FACTURA = ? ORDER BY IVA, RECARGO"), {factura}))
            r << QStringLiteral("%1/%2 %3 %4 %5").arg(f[0].toDouble()).arg(f[1].toDouble()).arg(f[2].toDouble()).arg(f[3].toDouble()).arg(f[4].toDouble());
        for (const Row &f : Statement::allRows(db, &tx, QStringLiteral("SELECT TOTALBRUTO, IVABRUTO, RECARGOBRUTO FROM TFACTURA WHERE CODIGO = ?"), {factura}))
            r << QStringLiteral("%1 %2 %3").arg(f[0].toDouble()).arg(f[1].toDouble()).arg(f[2].toDouble());
        return r.join(u'|');
    }
    QString desgloseDeLineas(Transaction &tx, int factura)
    {
        QStringList r;
        double base = 0, iva = 0, recargo = 0;
        for (const Row &f : Statement::allRows(db, &tx, QStringLiteral("SELECT IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO "
                                                                       "FROM PDESGLOSEIVA(1, ?, 2) ORDER BY 1, 2"), {factura})) {
            r << QStringLiteral("%1/%2 %3 %4 %5").arg(f[0].toDouble()).arg(f[1].toDouble()).arg(f[2].toDouble()).arg(f[3].toDouble()).arg(f[4].toDouble());
            base += f[2].toDouble();
            iva += f[3].toDouble();
            recargo += f[4].toDouble();
        }
        r << QStringLiteral("%1 %2 %3").arg(qRound64(base * 100) / 100.0).arg(qRound64(iva * 100) / 100.0).arg(qRound64(recargo * 100) / 100.0);
        return r.join(u'|');
    }

    Connection otro;
};

enum class Fin { Aceptar, Cancelar, AceptarConservando, DeshacerConservando };

TEST_F(NotaRetenidaEsquema, TheStockRowStaysFreeAndEveryEndLeavesTheStockOfTheLines)
{
    struct Caso {
        Fin fin;
        const char *nombre;
        double efecto;   // on the stock once the transaction ends
    };
    // First note: 3 lines of 2 units; after a retaining end, a second one of 1 line of 3 units
    // (with the first one's code after a rollback).
    const Caso casos[] = {
        {Fin::Aceptar, "OK", -6},
        {Fin::Cancelar, "Cancel", 0},
        {Fin::AceptarConservando, "retaining commit, then another note", -6 - 3},
        {Fin::DeshacerConservando, "retaining rollback, then the same note again", -3},
    };
    int codigo = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const double antes = stock();
        codigo += 10;
        Transaction tx(db);
        auto retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        nota(tx, codigo, 3, 2);
        EXPECT_TRUE(retenido->suelta());
        EXPECT_FALSE(tx.engineReleased()) << "a new note's own rows stay";
        EXPECT_EQ(otroEscribeStock(), QString());
        // The note's total is there; its stock is not yet.
        Statement total(db, &tx);
        total.prepare(QStringLiteral("SELECT SUBTOTAL FROM TALBARAN WHERE CODIGO = ?"));
        total.setParam(0, codigo);
        total.execute();
        Row r;
        ASSERT_TRUE(total.fetch(r));
        EXPECT_DOUBLE_EQ(r.value(0).toDouble(), 59.7);
        total.close();
        switch (c.fin) {
        case Fin::Aceptar:
            tx.commit();
            break;
        case Fin::Cancelar:
            tx.rollback();
            break;
        case Fin::AceptarConservando:
        case Fin::DeshacerConservando:
            if (c.fin == Fin::AceptarConservando) {
                tx.commitRetaining();
                EXPECT_DOUBLE_EQ(stock(), antes - 6) << "committed with its stock";
                nota(tx, codigo + 1, 1, 3);
            } else {
                tx.rollbackRetaining();
                nota(tx, codigo, 1, 3);
            }
            EXPECT_TRUE(retenido->suelta());
            EXPECT_EQ(otroEscribeStock(), QString());
            tx.commit();
            break;
        }
        retenido.reset();
        EXPECT_DOUBLE_EQ(stock(), antes + c.efecto);
    }
}

// Whether a write is the note's own is what its maker declared, never what its text looks like: a
// repeatable write of the note's header sent as text, with no table declared, lets the engine
// transaction go at the pause, and so does one that declares another table; declared as the header's,
// the same write keeps it. Either way the note's stock is moved once at OK.
TEST_F(NotaRetenidaEsquema, AWriteThatDoesNotDeclareTheNotesTableLetsGoAtThePause)
{
    struct Caso {
        const char *nombre;
        QString tabla;
        bool suelta;
    };
    const Caso casos[] = {{"no table declared", QString(), true},
                          {"another table declared", QStringLiteral("TCLIENTE"), true},
                          {"the header's table declared", QStringLiteral("TALBARAN"), false}};
    int codigo = 60;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const double antes = stock();
        ++codigo;
        Transaction tx(db);
        auto retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        nota(tx, codigo, 2, 1);
        escribe(tx, QStringLiteral("UPDATE TALBARAN SET OBSERVACIONES = 'X' WHERE CODIGO = %1").arg(codigo), c.tabla);
        EXPECT_TRUE(retenido->suelta());
        EXPECT_EQ(tx.engineReleased(), c.suelta);
        EXPECT_EQ(otroEscribeStock(), QString());
        tx.commit();
        retenido.reset();
        EXPECT_DOUBLE_EQ(stock(), antes - 2);
        EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT OBSERVACIONES FROM TALBARAN WHERE CODIGO = ?"), {codigo}).toString(),
                  QStringLiteral("X"));
    }
}

// A note kept across pauses still holds back the server's garbage collection: its engine transaction
// is let go once the person has stopped for the idle limit, or at the first pause past the age
// limit; the next step repeats the note, leaving the stock row alone, and the note is kept again
// from there: the pause after it lets nothing go (unless every engine transaction is past the age
// limit) and the step after that repeats nothing. OK moves its stock once.
TEST_F(NotaRetenidaEsquema, AKeptNoteLetsGoPastItsIdleOrAgeLimitAndRepeatsAtItsNextStep)
{
    struct Caso {
        const char *nombre;
        int inactivaMs, maximaMs;
        bool sueltaEnLaPausa, sueltaDespues, sueltaOtraVez;
    };
    const int inactiva = DocumentoRetenido::diferidaInactivaMs(), maxima = DocumentoRetenido::diferidaMaximaMs();
    const Caso casos[] = {{"within both limits", inactiva, maxima, false, false, false},
                          {"the person stopped past the idle limit", 0, maxima, false, true, false},
                          {"past the age limit", inactiva, 0, true, true, true}};
    int codigo = 80;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        DocumentoRetenido::setDiferidaInactivaMs(c.inactivaMs);
        DocumentoRetenido::setDiferidaMaximaMs(c.maximaMs);
        const double antes = stock();
        ++codigo;
        Transaction tx(db);
        auto retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        nota(tx, codigo, 2, 1);
        EXPECT_TRUE(retenido->suelta());
        EXPECT_EQ(tx.engineReleased(), c.sueltaEnLaPausa);
        // The events the idle program runs: the idle limit's timer, when it is due.
        for (int i = 0; i < 100 && c.sueltaDespues && !tx.engineReleased(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(tx.engineReleased(), c.sueltaDespues);
        EXPECT_EQ(otroEscribeStock(), QString());
        const quint64 retomas = DocumentoRetenido::cifras().retomas;
        linea(tx, codigo, 9, 1);
        EXPECT_EQ(DocumentoRetenido::cifras().retomas - retomas, c.sueltaDespues ? 1u : 0u) << "the next step repeats the note";
        // The repeat left the stock row alone, and the next pause keeps the note again.
        EXPECT_EQ(otroEscribeStock(), QString());
        const quint64 sueltas = DocumentoRetenido::cifras().sueltas;
        EXPECT_TRUE(retenido->suelta());
        EXPECT_EQ(tx.engineReleased(), c.sueltaOtraVez);
        EXPECT_EQ(DocumentoRetenido::cifras().sueltas - sueltas, c.sueltaOtraVez ? 1u : 0u);
        EXPECT_EQ(otroEscribeStock(), QString());
        linea(tx, codigo, 10, 1);
        EXPECT_EQ(DocumentoRetenido::cifras().retomas - retomas, (c.sueltaDespues ? 1u : 0u) + (c.sueltaOtraVez ? 1u : 0u));
        EXPECT_EQ(otroEscribeStock(), QString());
        tx.commit();
        retenido.reset();
        EXPECT_DOUBLE_EQ(stock(), antes - 4);
    }
    DocumentoRetenido::setDiferidaInactivaMs(inactiva);
    DocumentoRetenido::setDiferidaMaximaMs(maxima);
}

// A new purchase note: its lines leave the stock row free while the person stops and OK adds them;
// Cancel adds nothing. A line received against a purchase order line is shared: the engine
// transaction is let go at the pause and repeated with its triggers whole. A sales note and a purchase
// note typed in the same transaction are each moved once at OK.
TEST_F(NotaRetenidaEsquema, ANewPurchaseNoteLeavesTheStockRowFreeAndOkAddsItsLines)
{
    for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (1, 'PROVEEDOR')",
                          "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 1, 'EURO')",
                          "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA) "
                          "VALUES (1, 1, 'A1', 1, 1, 10)"})
        db.executeSql(QString::fromLatin1(s));
    auto compra = [this](Transaction &tx, int codigo, int lineas, int unidades, bool dePedido) {
        escribe(tx, QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (%1, 'A', 1, 'EURO')").arg(codigo),
                QStringLiteral("TPEDIDO"));
        for (int n = 1; n <= lineas; ++n)
            escribe(tx, QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                                       "C_DETALLEPEDIDOCOMPRA) VALUES (%1, %2, 'A1', 1, 1, %3, 4.5, 1, %4)")
                            .arg(codigo * 100 + n)
                            .arg(codigo)
                            .arg(unidades)
                            .arg(dePedido ? QStringLiteral("1") : QStringLiteral("NULL")),
                    QStringLiteral("TDETALLEPEDIDO"));
    };
    struct Caso {
        const char *nombre;
        bool aceptar, dePedido, conVenta;
        bool suelta;     // the pause lets the engine transaction go
        double efecto;   // on the stock once the transaction ends
    };
    // 3 lines of 2 units each; the sales note, when there is one, takes 1 unit.
    const Caso casos[] = {
        {"OK", true, false, false, false, +6},
        {"Cancel", false, false, false, false, 0},
        {"lines of a purchase order", true, true, false, true, +6},
        {"a sales note beside it", true, false, true, false, +6 - 1},
    };
    int codigo = 100;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const double antes = stock();
        codigo += 10;
        const quint64 diferidas = DocumentoRetenido::cifras().notasDiferidas;
        Transaction tx(db);
        auto retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        compra(tx, codigo, 3, 2, c.dePedido);
        if (c.conVenta)
            nota(tx, codigo, 1, 1);
        EXPECT_TRUE(retenido->suelta());
        EXPECT_EQ(tx.engineReleased(), c.suelta);
        EXPECT_EQ(otroEscribeStock(), QString());
        Statement total(db, &tx);
        total.prepare(QStringLiteral("SELECT SUBTOTAL FROM TPEDIDO WHERE CODIGO = ?"));
        total.setParam(0, codigo);
        total.execute();
        Row r;
        ASSERT_TRUE(total.fetch(r));
        EXPECT_DOUBLE_EQ(r.value(0).toDouble(), 27);
        total.close();
        if (!c.suelta)
            EXPECT_DOUBLE_EQ(stock(), antes) << "not moved before OK";
        if (c.aceptar)
            tx.commit();
        else
            tx.rollback();
        retenido.reset();
        EXPECT_DOUBLE_EQ(stock(), antes + c.efecto);
        if (c.aceptar && !c.suelta)
            EXPECT_EQ(DocumentoRetenido::cifras().notasDiferidas - diferidas, quint64(c.conVenta ? 2 : 1));
    }
}

// "Comprobar Stock" (PHAYSTOCK) of a new note left alone reads each stock row less the note's own
// lines, and a row OK would make as the lines leave it, without moving the stock or letting the note
// go: it lists what the same note moved by its triggers lists. A series that moves no stock leaves
// the rows as they are.
TEST_F(NotaRetenidaEsquema, CheckingTheStockOfANoteLeftAloneCountsItsLinesAndKeepsIt)
{
    for (const char *s : {"INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA) VALUES ('A2', 'SIN FILA', 10, 2, 1)",
                          "INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('N', 'SIN STOCK', 0)"})
        db.executeSql(QString::fromLatin1(s));
    struct Caso {
        const char *nombre;
        bool retenida;   // held: the note is left alone; else its triggers move the stock
        const char *serie, *articulo;
        int unidades;
        const char *lista;   // PHAYSTOCK's rows, "article/colour/warehouse/TA"
    };
    const Caso casos[] = {
        {"left alone, below zero", true, "A", "A1", 102, "A1/AZUL/1/-2"},
        {"moved by its triggers", false, "A", "A1", 102, "A1/AZUL/1/-2"},
        {"left alone, enough stock", true, "A", "A1", 100, ""},
        {"left alone, no stock row yet", true, "A", "A2", 3, "A2/AZUL/1/-3"},
        {"moved by its triggers, no stock row yet", false, "A", "A2", 3, "A2/AZUL/1/-3"},
        {"left alone, a series that moves no stock", true, "N", "A1", 102, ""},
    };
    int codigo = 500;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const double antes = stock();
        ++codigo;
        Transaction tx(db);
        std::unique_ptr<DocumentoRetenido> retenido;
        if (c.retenida)
            retenido = std::make_unique<DocumentoRetenido>(tx);
        tx.start();
        escribe(tx, QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA) VALUES (%1, '%2', 1, 'EURO')")
                        .arg(codigo)
                        .arg(QLatin1String(c.serie)),
                QStringLiteral("TALBARAN"));
        escribe(tx, QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                                   "VALUES (%1, %2, '%3', 1, 1, %4, 9.95, 1)")
                        .arg(codigo * 100)
                        .arg(codigo)
                        .arg(QLatin1String(c.articulo))
                        .arg(c.unidades),
                QStringLiteral("TDETALLEALBARAN"));
        QStringList filas;
        for (const Row &r : Statement::allRows(db, &tx, QStringLiteral("SELECT C_ARTICULO, COLOR, C_ALMACEN, TA FROM PHAYSTOCK(?)"), {codigo}))
            filas << QStringLiteral("%1/%2/%3/%4")
                         .arg(r.value(0).toString().trimmed(), r.value(1).toString().trimmed())
                         .arg(r.value(2).toInt())
                         .arg(r.value(3).toDouble());
        EXPECT_EQ(filas.join(u' '), QLatin1String(c.lista));
        if (retenido) {
            EXPECT_TRUE(retenido->suelta());
            EXPECT_FALSE(tx.engineReleased()) << "the note stays left alone";
            EXPECT_EQ(otroEscribeStock(), QString());
            EXPECT_DOUBLE_EQ(stock(), antes);
        }
        tx.rollback();
        retenido.reset();
    }
}

// A new invoice kept across pauses moves its breakdown and totals by each line of its hidden note
// instead of summing them all: after every kind of step (a line of another rate, units and price
// changed with and without a surcharge, a rate changed, a line deleted, the last of its rate
// deleted) the engine transaction is kept and the invoice holds what summing every line gives;
// another workstation then stores an invoice of the same series without waiting, and OK commits
// the same figures.
TEST_F(NotaRetenidaEsquema, ANewInvoiceFollowsEachLineAsSummingThemAllGivesAndHoldsNoSeries)
{
    Transaction tx(db);
    auto retenido = std::make_unique<DocumentoRetenido>(tx);
    tx.start();
    escribe(tx, QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (500, 'A', 1, 1, 'EURO')"),
            QStringLiteral("TFACTURA"));
    escribe(tx, QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_DIVISA) VALUES (-500, 'A', 1, 500, 'EURO')"),
            QStringLiteral("TALBARAN"));
    for (const auto &p : pasosDeFactura(-500, 5000)) {
        SCOPED_TRACE(p.nombre);
        escribe(tx, p.sql, QStringLiteral("TDETALLEALBARAN"));
        EXPECT_TRUE(retenido->suelta());
        EXPECT_FALSE(tx.engineReleased()) << "the invoice's own rows stay";
        EXPECT_EQ(desglose(tx, 500), desgloseDeLineas(tx, 500));
    }
    // Another workstation's invoice of the same series, numbered, stored without waiting.
    {
        Transaction t(otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        Statement st(otro, &t);
        st.prepare(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) "
                                  "VALUES (501, 'A', 1, 1, 1, 'EURO')"));
        EXPECT_NO_THROW(st.execute());
        t.commit();
    }
    EXPECT_EQ(otroEscribeStock(), QString());
    tx.commit();
    retenido.reset();
    EXPECT_EQ(otro.selectValue(QStringLiteral("SELECT TOTALBRUTO FROM TFACTURA WHERE CODIGO = 500")).toDouble(),
              otro.selectValue(QStringLiteral("SELECT SUM(SUBTOTAL) FROM TDETALLEALBARAN WHERE C_ALBARAN = -500")).toDouble());
}

// A stored invoice edited outside any held window follows each line the same way: every line moves
// the breakdown and totals of its own invoice by its own amount, as summing all its lines gives, and
// a line moved to another invoice's note leaves both invoices as their lines give.
TEST_F(NotaRetenidaEsquema, AStoredInvoiceFollowsEachLineAsSummingThemAllGives)
{
    for (const char *s : {"INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (600, 'A', 600, 1, 1, 'EURO')",
                          "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA) VALUES (601, 'A', 601, 1, 1, 'EURO')",
                          "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_DIVISA) VALUES (-600, 'A', 1, 600, 'EURO')",
                          "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, C_DIVISA) VALUES (-601, 'A', 1, 601, 'EURO')"})
        db.executeSql(QString::fromLatin1(s));
    QList<Paso> pasos = pasosDeFactura(-600, 6000);
    pasos += pasosDeFactura(-601, 6100).mid(0, 3);
    pasos += {{"a line moved to the other invoice", QStringLiteral("UPDATE TDETALLEALBARAN SET C_ALBARAN = -601 WHERE CODIGO = 6002")},
              {"and its price changed there", QStringLiteral("UPDATE TDETALLEALBARAN SET PRECIO = 4.44 WHERE CODIGO = 6002")},
              {"the other note's last line at 10 % moved back", QStringLiteral("UPDATE TDETALLEALBARAN SET C_ALBARAN = -600 WHERE CODIGO = 6103")}};
    Transaction &tx = db.defaultTransaction();
    for (const Paso &p : std::as_const(pasos)) {
        SCOPED_TRACE(p.nombre);
        tx.start();
        db.executeSql(p.sql);
        for (int factura : {600, 601})
            EXPECT_EQ(desglose(tx, factura), desgloseDeLineas(tx, factura)) << "invoice " << factura;
        tx.commit();
    }
}

} // namespace
