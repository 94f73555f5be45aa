// What the database does for remittances: the findings of the verification per norm, the
// generation of collection and payment remittances from the marked documents, and the copy of a
// returned receipt.
#include "TemplateDb.h"
#include "documents/treasury/TServicioRemesa.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

class RemesasPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        sql("INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (3, 'BANCO DE LA CASA')");
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (5, 'TIENDA SUR')");
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')");
    }
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    QVariant valor(const char *s, const QVariantList &p = {}) { return db.selectValue(QString::fromUtf8(s), p); }
    // A selectable procedure that writes: its first value.
    QVariant llama(const char *s, const QVariantList &p = {})
    {
        const auto r = filas(s, p);
        return r.isEmpty() ? QVariant() : r[0].value(0);
    }
    QList<Row> filas(const char *s, const QVariantList &p = {})
    {
        Statement st(db);
        st.prepare(QString::fromUtf8(s));
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        QList<Row> r;
        st.fetchRows(r, -1);
        st.close();
        return r;
    }
    void cobro(int codigo, const char *fecha)
    {
        sql("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_BANCO, C_DIVISA) VALUES (?, ?, 3, 'EURO')",
            {codigo, QString::fromLatin1(fecha)});
    }
    // A receipt with every datum the verification looks at; the arguments spoil some of them.
    void recibo(int codigo, const QVariant &cobro, const char *vence, double importe = 10, int pagado = 0,
                const QVariant &iban = QStringLiteral("ES7921000813610123456789"), int seleccionado = 0,
                const char *divisa = "EURO")
    {
        sql("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, FECHAVENCIMIENTO, IMPORTE, PAGADO, IBAN, BIC, "
            "DIGITOCONTROL, CONCEPTO, C_DIVISA, SELECCIONADO) VALUES (?, 5, ?, ?, ?, ?, ?, 'CAIXESBBXXX', 12, 'CUOTA', ?, ?)",
            {codigo, cobro, QString::fromLatin1(vence), importe, pagado, iban, QString::fromLatin1(divisa), seleccionado});
    }
    // "receipt:finding:kind" for every row of the verification, in its order.
    QStringList hallazgos(int cobro, int norma)
    {
        QStringList r;
        for (const Row &f : filas("SELECT C_RECIBO, C_ERROR, TIPOERROR, DESCRIPCIONERROR FROM PVALIDACOBRO(?, ?)", {cobro, norma})) {
            r << QStringLiteral("%1:%2:%3").arg(f.value(0).toInt()).arg(f.value(1).toInt()).arg(f.value(2).toString().trimmed());
            EXPECT_FALSE(f.value(3).toString().trimmed().isEmpty()) << "finding without text";
        }
        return r;
    }
};

// A paid receipt without IBAN of 0 gives findings 1, 3 and 5; the later due date gives 2 only for
// itself; the date findings depend on the norm.
TEST_F(RemesasPsqlTest, VerificationFindingsPerNorm)
{
    cobro(1, "2026-03-10");
    recibo(11, 1, "2026-03-12");
    recibo(12, 1, "2026-03-12", 0, 1, QVariant());
    recibo(13, 1, "2026-03-20");
    struct Caso {
        int norma;
        QStringList esperados;
    } casos[] = {
        {0, {"12:1:W", "12:3:W", "12:5:W", "13:2:W"}},
        {19, {"12:1:W", "12:3:W", "12:5:W", "13:2:W"}},
        // Due two days after the remittance: less than four days for the SEPA check.
        {190, {"11:6:W", "12:1:W", "12:3:W", "12:5:W", "12:6:W", "13:2:W"}},
        {58, {"12:1:W", "12:3:W", "12:5:W", "13:2:W"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.norma);
        EXPECT_EQ(hallazgos(1, c.norma), c.esperados);
    }
    // Due before the remittance date: an error for norms 19 and 58 only.
    cobro(2, "2026-03-10");
    recibo(21, 2, "2026-03-01");
    EXPECT_EQ(hallazgos(2, 0), QStringList{});
    EXPECT_EQ(hallazgos(2, 19), QStringList{QStringLiteral("21:6:E")});
    EXPECT_EQ(hallazgos(2, 58), QStringList{QStringLiteral("21:7:E")});
    EXPECT_EQ(hallazgos(2, 190), QStringList{QStringLiteral("21:6:W")});
    EXPECT_EQ(valor("SELECT DESCRIPCIONERROR FROM PVALIDACOBRO(1, 0) WHERE C_ERROR = 5").toString().trimmed(),
              QStringLiteral("El recibo ya figura como pagado"));
}

// The marked free receipts (10 + 20 + 30) go into one new remittance and lose their mark; a marked
// receipt already in another remittance stays there and loses its mark; an unmarked one stays free.
TEST_F(RemesasPsqlTest, GenerationTakesTheMarkedFreeReceipts)
{
    cobro(1, "2026-03-01");
    recibo(1, QVariant(), "2026-03-12", 10, 0, QVariant(), 1);
    recibo(2, QVariant(), "2026-03-12", 20, 0, QVariant(), 1);
    recibo(3, QVariant(), "2026-03-12", 30, 0, QVariant(), 1);
    recibo(4, 1, "2026-03-12", 40, 0, QVariant(), 1);
    recibo(5, QVariant(), "2026-03-12", 50);
    const int nuevo = llama("SELECT C_COBRO FROM PGENERACOBRO('A', 3, 'EURO', '2026-03-05')").toInt();
    EXPECT_GT(nuevo, 1);
    const auto cab = filas("SELECT C_SERIE, C_BANCO, C_DIVISA, FECHAEMISION, EMITIDO FROM TCOBRO WHERE CODIGO = ?", {nuevo});
    ASSERT_EQ(cab.size(), 1);
    EXPECT_EQ(cab[0].value(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(cab[0].value(1).toInt(), 3);
    EXPECT_EQ(cab[0].value(2).toString(), QStringLiteral("EURO"));
    EXPECT_EQ(cab[0].value(3).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(cab[0].value(4).toInt(), 0);
    EXPECT_EQ(valor("SELECT SUM(IMPORTE) FROM TRECIBO WHERE C_COBRO = ?", {nuevo}).toDouble(), 60.0);
    EXPECT_EQ(valor("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 4").toInt(), 1);
    EXPECT_TRUE(valor("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 5").isNull());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO WHERE SELECCIONADO = 1").toInt(), 0);
    // With nothing marked (the receipt actions) it makes an empty remittance.
    const int vacio = llama("SELECT C_COBRO FROM PGENERACOBRO('A', 3, 'EURO', '2026-03-05')").toInt();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO WHERE C_COBRO = ?", {vacio}).toInt(), 0);
}

// A chosen receipt of another currency stops the generation: no remittance, no mark left.
TEST_F(RemesasPsqlTest, GenerationRefusesAnotherCurrency)
{
    recibo(1, QVariant(), "2026-03-12", 10);
    recibo(2, QVariant(), "2026-03-12", 20, 0, QVariant(), 0, "PTAS");
    const int antes = valor("SELECT COUNT(*) FROM TCOBRO").toInt();
    try {
        TServicioRemesa(db, nullptr).Generar(true, {1, 2}, QStringLiteral("A"), 3, QStringLiteral("EURO"), QDate(2026, 3, 5));
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El documento 2 está en PTAS y la remesa en EURO"));
    }
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TCOBRO").toInt(), antes);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRECIBO WHERE SELECCIONADO = 1").toInt(), 0);
    EXPECT_TRUE(valor("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 1").isNull());
}

TEST_F(RemesasPsqlTest, PaymentGenerationTakesTheMarkedFreeDocuments)
{
    for (int i = 1; i <= 3; ++i)
        sql("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, IMPORTE, C_DIVISA, SELECCIONADO) VALUES (?, 7, ?, 'EURO', ?)",
            {i, i * 10, i < 3 ? 1 : 0});
    const int nuevo = llama("SELECT C_PAGO FROM PGENERAPAGO('A', 3, 'EURO', '2026-03-05')").toInt();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TPAGO WHERE CODIGO = ? AND C_BANCO = 3", {nuevo}).toInt(), 1);
    EXPECT_EQ(valor("SELECT SUM(IMPORTE) FROM TDOCPAGO WHERE C_PAGO = ?", {nuevo}).toDouble(), 30.0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TDOCPAGO WHERE SELECCIONADO = 1").toInt(), 0);
    EXPECT_TRUE(valor("SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = 3").isNull());
}

// The returned receipt is marked returned; its copy is free and unpaid, negative with the flag.
TEST_F(RemesasPsqlTest, ReturnedReceiptCopy)
{
    cobro(1, "2026-03-01");
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        const int origen = 100 + flag;
        recibo(origen, 1, "2026-03-12", 12.5, 1);
        const int copia = llama("SELECT RC_RECIBO FROM PRECIBODEVUELTO(?, ?)", {origen, flag}).toInt();
        ASSERT_NE(copia, origen);
        const auto f = filas("SELECT IMPORTE, C_COBRO, PAGADO, DEVUELTO, IBAN, CONCEPTO, C_CLIENTE FROM TRECIBO WHERE CODIGO = ?", {copia});
        ASSERT_EQ(f.size(), 1);
        EXPECT_DOUBLE_EQ(f[0].value(0).toDouble(), flag ? -12.5 : 12.5);
        EXPECT_TRUE(f[0].value(1).isNull());
        EXPECT_EQ(f[0].value(2).toInt(), 0);
        EXPECT_EQ(f[0].value(3).toInt(), 0);
        EXPECT_EQ(f[0].value(4).toString(), QStringLiteral("ES7921000813610123456789"));
        EXPECT_EQ(f[0].value(5).toString(), QStringLiteral("CUOTA"));
        EXPECT_EQ(f[0].value(6).toInt(), 5);
        EXPECT_EQ(valor("SELECT DEVUELTO FROM TRECIBO WHERE CODIGO = ?", {origen}).toInt(), 1);
    }
}

} // namespace
