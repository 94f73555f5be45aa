// Series numbers and codes of the main data module on a copy of the template database: supplier
// invoices and lots numbered like customer invoices, the new-invoice defaults of a party, negative
// note codes, code swaps, and the retry of a numbering step that meets another till's lock.
#include "tdm_fixture.h"

#include "platform/db/ConflictRetry.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <thread>

namespace {

class NumeracionTest : public TdmTest
{
protected:
    int contador(const char *columna)
    {
        return valor(QStringLiteral("SELECT %1 FROM TSERIE WHERE CODIGO = 'A'").arg(QLatin1String(columna))).toInt();
    }
};

TEST_F(NumeracionTest, SupplierInvoicesTakeTheNextNumberOfTheirSeriesWhenPosted)
{
    Table &f = dm->TFacturaProveedor;
    f.open();
    f.insert();   // failed before: the validating procedure cannot be selected from
    EXPECT_EQ(f[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
    EXPECT_EQ(f[QStringLiteral("NUMEROFACTURAPAGO")].asInteger(), 1);
    f.post();
    EXPECT_EQ(contador("SNUMEROFACTURAPAGO"), 1);
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());   // its own numbering transaction is committed

    // Proposed 2, but another till posted 2 meanwhile: this one takes 3 at posting time.
    f.insert();
    EXPECT_EQ(f[QStringLiteral("NUMEROFACTURAPAGO")].asInteger(), 2);
    sql(QStringLiteral("INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO) VALUES (900, 'A', 2)"));
    sql(QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURAPAGO = 2 WHERE CODIGO = 'A'"));
    f.post();
    EXPECT_EQ(f[QStringLiteral("NUMEROFACTURAPAGO")].asInteger(), 3);
    EXPECT_EQ(contador("SNUMEROFACTURAPAGO"), 3);

    // A number typed by hand is kept and leaves the counter alone.
    f.insert();
    f[QStringLiteral("NUMEROFACTURAPAGO")].setAsInteger(50);
    f.post();
    EXPECT_EQ(f[QStringLiteral("NUMEROFACTURAPAGO")].asInteger(), 50);
    EXPECT_EQ(contador("SNUMEROFACTURAPAGO"), 3);
    dm->AumentarNumeroFacturaPago(f);
    EXPECT_EQ(contador("SNUMEROFACTURAPAGO"), 3);

    // A rolled-back post leaves the counter where it was.
    dmdb->DBFArvelo.StartTransaction();
    f.insert();
    f.post();
    EXPECT_EQ(f[QStringLiteral("NUMEROFACTURAPAGO")].asInteger(), 4);
    dmdb->DBFArvelo.Rollback();
    EXPECT_EQ(contador("SNUMEROFACTURAPAGO"), 3);
}

TEST_F(NumeracionTest, ANewInvoiceTakesThePartysPaymentExemptionsAndWithholding)
{
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_FORMAPAGO, EXENTOIMPUESTOS, EXENTORECARGO, RETENCION) "
                       "VALUES (801, 'C', 1, 1, 0, 15)"));
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO, EXENTOIMPUESTOS, EXENTORECARGO, RETENCION, "
                       "REGIMENGENERAL) VALUES (802, 'P', 1, 0, 1, 7, 0)"));
    dm->TFactura.open();
    dm->TFactura.insert();
    dm->DoFacturaNewCliente(801);   // failed before: the procedure did not exist
    EXPECT_EQ(dm->TFactura[QStringLiteral("C_FORMAPAGO")].asInteger(), 1);
    EXPECT_EQ(dm->TFactura[QStringLiteral("EXENTOIMPUESTOS")].asInteger(), 1);
    EXPECT_EQ(dm->TFactura[QStringLiteral("EXENTORECARGO")].asInteger(), 0);
    EXPECT_DOUBLE_EQ(dm->TFactura[QStringLiteral("RETENCION")].asFloat(), 15);
    dm->TFactura.cancel();

    dm->TFacturaProveedor.open();
    dm->TFacturaProveedor.insert();
    dm->DoFacturaNewProveedor(802);
    EXPECT_EQ(dm->TFacturaProveedor[QStringLiteral("EXENTORECARGO")].asInteger(), 1);
    EXPECT_DOUBLE_EQ(dm->TFacturaProveedor[QStringLiteral("RETENCION")].asFloat(), 7);
    EXPECT_EQ(dm->TFacturaProveedor[QStringLiteral("REGIMENGENERAL")].asInteger(), 0);
    // An unknown party gives empty defaults, not an error.
    dm->DoFacturaNewProveedor(999);
    EXPECT_TRUE(dm->TFacturaProveedor[QStringLiteral("C_FORMAPAGO")].isNull());
    dm->TFacturaProveedor.cancel();
}

TEST_F(NumeracionTest, LotNumbersAreTakenOnceAndAnOwnNumberIsKept)
{
    MemDataSet lote;
    lote.addFieldDef(QStringLiteral("C_SERIE"), FieldType::String, 1);
    lote.addFieldDef(QStringLiteral("NUMEROLOTE"), FieldType::Integer);
    lote.createDataSet();
    lote.append();
    lote[QStringLiteral("C_SERIE")].setValue(QStringLiteral("A"));
    dm->RequestNumeroLoteValido(lote);
    EXPECT_EQ(lote[QStringLiteral("NUMEROLOTE")].asInteger(), 1);
    EXPECT_EQ(contador("SNUMEROLOTE"), 1);
    dm->RequestNumeroLoteValido(lote);   // its own number is the last one issued
    EXPECT_EQ(lote[QStringLiteral("NUMEROLOTE")].asInteger(), 1);
    lote[QStringLiteral("NUMEROLOTE")].clear();
    dm->RequestNumeroLoteValido(lote);
    EXPECT_EQ(lote[QStringLiteral("NUMEROLOTE")].asInteger(), 2);
    dm->AumentarNumeroLote(lote);
    EXPECT_EQ(contador("SNUMEROLOTE"), 2);

    // Inside the caller's transaction the number goes with it.
    dmdb->DBFArvelo.StartTransaction();
    lote[QStringLiteral("NUMEROLOTE")].clear();
    dm->RequestNumeroLoteValido(lote);
    EXPECT_EQ(lote[QStringLiteral("NUMEROLOTE")].asInteger(), 3);
    dmdb->DBFArvelo.Rollback();
    EXPECT_EQ(contador("SNUMEROLOTE"), 2);
}

TEST_F(NumeracionTest, NegativeNoteCodesBatchLinesAndCodeSwaps)
{
    const int a1 = dm->GeneradorNegativoAlbaran().toInt();
    const int a2 = dm->GeneradorNegativoAlbaran().toInt();
    EXPECT_LT(a1, 0);
    EXPECT_LT(a2, a1);
    EXPECT_LT(dm->GeneradorNegativoPedido().toInt(), 0);
    const int p = dm->Sig_codPartida();
    EXPECT_EQ(dm->Sig_codPartida(), p + 1);

    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (3, 'TRES')"));
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (7, 'SIETE')"));
    dm->TColor.open();
    dm->IntercambiaCodigo(dm->TColor, 3, 7);
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = 3")).toString(), QStringLiteral("SIETE"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = 7")).toString(), QStringLiteral("TRES"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO < 0")).toInt(), 0);
    ASSERT_TRUE(dm->TColor.locate(QStringLiteral("CODIGO"), 3));
    EXPECT_EQ(dm->TColor[QStringLiteral("DESCRIPCION")].asString(), QStringLiteral("SIETE"));   // refreshed

    // Only a table of the database reaches the statement.
    for (const char *t : {"TNOEXISTE", "TCOLOR WHERE 1=1; --", "RDB$RELATIONS"})
        EXPECT_FALSE(mensaje([&] { dm->IntercambiaCodigoString(QString::fromLatin1(t), 3, 7); }).isEmpty()) << t;
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = 3")).toString(), QStringLiteral("SIETE"));
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
}

// ---- a numbering step that meets another till ----

class ReintentoTest : public NumeracionTest
{
protected:
    void SetUp() override
    {
        NumeracionTest::SetUp();
        if (HasFatalFailure())
            return;
        otra = std::make_unique<Connection>(ruta, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        otra->connect();
        txOtra = &otra->defaultTransaction();
    }
    void TearDown() override
    {
        otra.reset();
        NumeracionTest::TearDown();
    }
    // The other till holds the series row until it commits.
    void otraBloqueaSerie()
    {
        txOtra->start();
        otra->executeSql(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET + 1 WHERE CODIGO = 'A'"));
    }
    // The other till commits, on a thread of its own, once this till has met its row: a statement
    // of this till whose text contains `texto` waits for the row in the engine (a waiting
    // transaction), or a step has met the row and given way (a no-wait one meets it at once). What
    // the engine says, never a clock: on a busy machine the other till must not let go too early.
    std::thread confirmaAlTopar(const char *texto)
    {
        const int adjunto = valor(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
        const quint64 conflictos = ConflictRetry::ConflictosDelProceso();
        const QString mira = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? AND MON$STATE = 1 "
                                            "AND MON$SQL_TEXT CONTAINING '%1'")
                                 .arg(QLatin1String(texto));
        return std::thread([this, adjunto, conflictos, mira] {
            for (;;) {
                if (ConflictRetry::ConflictosDelProceso() != conflictos)
                    break;
                // The monitoring tables are a snapshot per transaction: a new one each time.
                Transaction t(*otra, Transaction::Isolation::ReadOnly);
                t.start();
                const int esperando = Statement::allRows(*otra, &t, mira, {adjunto}).value(0).value(0).toInt();
                t.commit();
                if (esperando > 0)
                    break;
                std::this_thread::yield();
            }
            txOtra->commit();
        });
    }
    std::unique_ptr<Connection> otra;
    Transaction *txOtra = nullptr;
};

TEST_F(ReintentoTest, ATicketNumberWaitsForTheOtherTillAndTakesTheNextOne)
{
    for (const auto isolation : {Transaction::Isolation::ReadCommitted, Transaction::Isolation::ReadCommittedNoWait}) {
        SCOPED_TRACE(int(isolation));
        db().defaultTransaction().setIsolation(isolation);
        const int antes = contador("SNUMEROTICKET");
        // The ticket is ready before the other till takes the row: on a loaded machine opening it
        // could outlast the other till's hold, and the number would then meet no conflict.
        dm->TTicket.open();
        dm->TTicket.insert();
        otraBloqueaSerie();
        std::thread confirma = confirmaAlTopar("PNUMEROTICKETSIGUIENTE");
        const QString m = mensaje([&] { dm->PonerNTicket(); });
        confirma.join();
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
        EXPECT_GE(ConflictRetry::UltimosIntentos(), 2);
        // The other till took antes + 1: this ticket gets the one after it.
        EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), antes + 2);
        dm->TTicket.post();
        EXPECT_EQ(contador("SNUMEROTICKET"), antes + 2);
    }
}

TEST_F(ReintentoTest, TheRowTillsQueueForIsTakenAgainAtOnceWithoutRedoingTheStep)
{
    Transaction &tx = db().defaultTransaction();
    int pasos = 0, sentencias = 0, color = 70;
    auto paso = [&] {
        ++pasos;
        db().executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, 'ANTES DE LA FILA')"), {color});
        ConflictRetry::Tomar(tx, [&] {
            ++sentencias;
            sql(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET + 1 WHERE CODIGO = 'A'"));
        });
    };

    // Waiting for the row: once its holder commits, the statement alone runs again.
    db().defaultTransaction().setIsolation(Transaction::Isolation::ReadCommitted);
    const int antes = contador("SNUMEROTICKET");
    const quint64 reintentos = ConflictRetry::ReintentosDelHilo();
    tx.start();
    otraBloqueaSerie();
    // The holder commits only once the statement waits for the row: on a loaded machine the step's
    // first insert could otherwise outlast the hold, and the row would meet no conflict.
    std::thread confirma = confirmaAlTopar("SNUMEROTICKET");
    const QString m = mensaje([&] { ConflictRetry::Ejecutar(tx, paso); });
    confirma.join();
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
    EXPECT_EQ(pasos, 1);
    EXPECT_EQ(sentencias, 2);
    EXPECT_EQ(ConflictRetry::ReintentosDelHilo() - reintentos, 1u);
    tx.commit();
    EXPECT_EQ(contador("SNUMEROTICKET"), antes + 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 70")).toInt(), 1);

    // Not waiting: the conflict is the step's, which pauses and runs whole again (here until its
    // tries run out, nothing of it left).
    db().defaultTransaction().setIsolation(Transaction::Isolation::ReadCommittedNoWait);
    pasos = sentencias = 0;
    color = 71;
    otraBloqueaSerie();
    tx.start();
    EXPECT_EQ(mensaje([&] { ConflictRetry::Ejecutar(tx, paso, ConflictRetry::Opciones{3, 1, 2}); }),
              ConflictRetry::MensajeConflicto());
    EXPECT_EQ(pasos, 3);
    EXPECT_EQ(sentencias, 3);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 71")).toInt(), 0);
    tx.rollback();
    txOtra->rollback();
}

TEST_F(ReintentoTest, AConflictThatOutlastsTheTriesLeavesNothingOfTheStep)
{
    db().defaultTransaction().setIsolation(Transaction::Isolation::ReadCommittedNoWait);
    otraBloqueaSerie();
    Transaction &tx = db().defaultTransaction();
    const ConflictRetry::Opciones breve{3, 1, 2};
    auto paso = [&] {
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (52, 'DEL PASO')"));
        sql(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'"));
    };

    // Inside the caller's transaction: its earlier work stays, the step's is undone.
    tx.start();
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (51, 'ANTERIOR')"));
    EXPECT_EQ(mensaje([&] { ConflictRetry::Ejecutar(tx, paso, breve); }), ConflictRetry::MensajeConflicto());
    EXPECT_EQ(ConflictRetry::UltimosIntentos(), 3);
    ASSERT_TRUE(tx.inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO IN (51, 52)")).toInt(), 1);
    tx.commit();

    // In a transaction of its own: nothing committed, nothing left open.
    EXPECT_EQ(mensaje([&] { ConflictRetry::Ejecutar(tx, paso, breve); }), ConflictRetry::MensajeConflicto());
    EXPECT_FALSE(tx.inTransaction());
    txOtra->commit();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 52")).toInt(), 0);

    // Any other error is raised at once, the step undone all the same.
    EXPECT_EQ(mensaje([&] {
                  ConflictRetry::Ejecutar(tx, [&] {
                      sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (53, 'X')"));
                      throw DataSetError(QStringLiteral("otro error"));
                  });
              }),
              QStringLiteral("otro error"));
    EXPECT_EQ(ConflictRetry::UltimosIntentos(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOLOR WHERE CODIGO = 53")).toInt(), 0);

    // A step inside a step: each undoes only its own work.
    tx.start();
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (60, 'ANTES')"));
    EXPECT_FALSE(mensaje([&] {
                     ConflictRetry::Ejecutar(tx, [&] {
                         sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (61, 'FUERA')"));
                         ConflictRetry::Ejecutar(tx, [&] {
                             sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (62, 'DENTRO')"));
                             sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (60, 'REPETIDO')"));
                         });
                     });
                 }).isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(CODIGO) FROM TCOLOR WHERE CODIGO BETWEEN 60 AND 62")).toString(),
              QStringLiteral("60"));
    tx.rollback();
}

} // namespace
