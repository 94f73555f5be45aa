// The journal procedures on one March of documents: every entry balances in cents, VAT and
// surcharge lines follow the invoices' own per-rate breakdown, the filters choose the documents,
// and a party code that does not fit in its sub-account stops the export naming the party.
#include "FixtureContable.h"
#include "TemplateDb.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <functional>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Apunte {
    int asiento;
    QString cuenta, dh;
    qint64 centimos;
    double iva, base;
};

class DiariosPsqlTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        CargarFixtureContable([this](const char *s) { db.executeSql(QString::fromUtf8(s)); });
    }
    static qint64 centimos(const QVariant &v) { return std::llround(v.toDouble() * 100); }

    // The 26 inputs in their order, with the March dates and the usual roots.
    struct Entradas {
        int ventas = 1, compras = 1, bancos = 1, pagos = 1;
        QVariant tpv = 1, caja = -1;
        QString serieVentas, serieCompras, serieBancos;
        QString subClientes = QStringLiteral("430000000");
    };
    // The inputs in their order; the sub-account procedure takes no desk.
    static QVariantList entradas(const Entradas &e, bool conCaja)
    {
        QVariantList p{e.ventas, e.compras, e.bancos, e.pagos, e.tpv};
        if (conCaja)
            p << e.caja;
        p << e.serieVentas << e.serieCompras << e.serieBancos << QDate(2026, 3, 1) << QDate(2026, 3, 31)
          << QStringLiteral("FA") << QStringLiteral("700000000") << e.subClientes << QStringLiteral("477000000")
          << QStringLiteral("477500000") << QStringLiteral("473000000") << QStringLiteral("600000000")
          << QStringLiteral("400000000") << QStringLiteral("472000000") << QStringLiteral("472500000")
          << QStringLiteral("475100000") << QStringLiteral("EURO") << QStringLiteral("700000001")
          << QStringLiteral("430000099") << QStringLiteral("570000000");
        return p;
    }
    QList<Apunte> diario(const Entradas &e, const char *procedimiento = "PEXPORTACONTAPRO")
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT ASIENTO, CUENTA, D_H, IMPORTE, IVA, BASEIMPONIBLE, CONTRAPARTIDA, DIARIO FROM %1 "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                       .arg(QLatin1String(procedimiento)));
        const QVariantList p = entradas(e, true);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        QList<Apunte> r;
        Row row;
        while (st.fetch(row)) {
            EXPECT_EQ(row[7].toString(), QStringLiteral("FA"));
            r.append({row[0].toInt(), row[1].toString(), row[2].toString(), centimos(row[3]), row[4].toDouble(), row[5].toDouble()});
        }
        return r;
    }
    static QMap<int, qint64> descuadres(const QList<Apunte> &d)
    {
        QMap<int, qint64> saldo;
        for (const Apunte &a : d)
            saldo[a.asiento] += a.dh == QLatin1String("D") ? a.centimos : -a.centimos;
        QMap<int, qint64> mal;
        for (auto it = saldo.cbegin(); it != saldo.cend(); ++it)
            if (it.value() != 0)
                mal.insert(it.key(), it.value());
        return mal;
    }
    // The sub-account rows for the same inputs as the journal: account, title, NIF and postal code.
    QList<QStringList> subcuentas(const Entradas &e)
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT CUENTA, TITULO, NIF, CP FROM PAUXILIARCONTAPRO "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const QVariantList p = entradas(e, false);
        for (int i = 0; i < p.size(); ++i)
            st.setParam(i, p[i]);
        st.execute();
        QList<QStringList> r;
        Row row;
        while (st.fetch(row))
            r << QStringList{row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()};
        return r;
    }
    int scplus()
    {
        Statement sc(db);
        sc.prepare(QStringLiteral("SELECT COUNT(*) FROM PEXPORTASCPLUS "
                                  "(1,1,'','',?,?,'700000000','430000000','473000000','600000000','400000000','475100000','EURO')"));
        sc.setParam(0, QDate(2026, 3, 1));
        sc.setParam(1, QDate(2026, 3, 31));
        sc.execute();
        Row row;
        sc.fetch(row);
        return row.value(0).toInt();
    }
    // What the user reads when `f` fails with the journals' refusal; the engine's text otherwise.
    static QString rechazo(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const DbError &e) {
            if (e.exceptionName() != QLatin1String("EEXPORTACONTABLE"))
                return e.message();
            return TLineasContables::TextoExcepcion(e.exceptionMessage());
        }
        return QStringLiteral("sin error");
    }
    static QStringList lineas(const QList<Apunte> &d, int asiento)
    {
        QStringList r;
        for (const Apunte &a : d)
            if (a.asiento == asiento)
                r << QStringLiteral("%1 %2 %3").arg(a.cuenta, a.dh).arg(a.centimos);
        return r;
    }
};

// Both journal procedures give the same entries; each balances; the entries of the invoices
// carry the per-rate VAT (the last rate taking the rounding), the corrective its negative
// amounts, the supplier invoice its retention, and the tickets their VAT out of the price.
TEST_F(DiariosPsqlTest, EveryEntryBalancesAndFollowsTheBreakdown)
{
    const QList<Apunte> d = diario({});
    EXPECT_TRUE(descuadres(d).isEmpty());
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.last().asiento, 9);   // 3 invoices (one of series C), 1 supplier invoice, 1 receipt, 1 payment, 3 tickets
    EXPECT_EQ(lineas(d, 1), (QStringList{"430000012 D 11367", "700000000 H 10000", "477000000 H 667",
                                         "477000021 H 700"}))
        << lineas(d, 1).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineas(d, 2), (QStringList{"430000012 D -2524", "700000000 H -2000", "477000021 H -420", "477500052 H -104"}))
        << lineas(d, 2).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineas(d, 4), (QStringList{"400000007 H 25040", "600000000 D 20000", "472000021 D 4200", "472500052 D 1040",
                                         "475100000 H 200"}))
        << lineas(d, 4).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineas(d, 5), (QStringList{"572000001 D 11367", "430000012 H 11367"}));
    EXPECT_EQ(lineas(d, 6), (QStringList{"572000001 H 25040", "400000007 D 25040"}));
    // 20 at 21 % and 11 at 10 % with VAT: bases 16.53 and 10.00
    EXPECT_EQ(lineas(d, 8), (QStringList{"430000099 D 3100", "700000001 H 2653", "477000000 H 100", "477000021 H 347",
                                         "570000000 D 3100", "430000099 H 3100"}))
        << lineas(d, 8).join(QLatin1Char('|')).toStdString();
    // the VAT lines name their rate and base
    for (const Apunte &a : d)
        if (a.asiento == 1 && a.cuenta == QLatin1String("477000021")) {
            EXPECT_DOUBLE_EQ(a.iva, 21);
            EXPECT_DOUBLE_EQ(a.base, 33.33);
        }

    Entradas sinTpv;
    sinTpv.tpv = QVariant();
    sinTpv.caja = QVariant();
    const QList<Apunte> plus = diario(sinTpv, "PEXPORTACONTAPLUS");
    EXPECT_EQ(plus.last().asiento, 6);
    EXPECT_TRUE(descuadres(plus).isEmpty());
}

TEST_F(DiariosPsqlTest, FlagsSeriesAndDesksChooseTheDocuments)
{
    struct Caso {
        const char *nombre;
        Entradas e;
        int asientos;
    };
    Entradas soloVentasC;
    soloVentasC.compras = soloVentasC.bancos = soloVentasC.pagos = 0;
    soloVentasC.tpv = 0;
    soloVentasC.serieVentas = QStringLiteral("C");
    Entradas soloCaja2;
    soloCaja2.ventas = soloCaja2.compras = soloCaja2.bancos = soloCaja2.pagos = 0;
    soloCaja2.caja = 12;
    Entradas soloCobros;
    soloCobros.ventas = soloCobros.compras = soloCobros.pagos = 0;
    soloCobros.tpv = 0;
    soloCobros.serieBancos = QStringLiteral("A");
    Entradas serieSinDocumentos;
    serieSinDocumentos.tpv = 0;
    serieSinDocumentos.serieVentas = serieSinDocumentos.serieCompras = serieSinDocumentos.serieBancos = QStringLiteral("R");
    const Caso casos[] = {
        {"series C of the last day, whole day included", soloVentasC, 1},
        {"one desk", soloCaja2, 1},
        {"paid receipts only", soloCobros, 1},
        {"a series without documents", serieSinDocumentos, 0},
    };
    for (const Caso &c : casos) {
        const QList<Apunte> d = diario(c.e);
        EXPECT_EQ(d.isEmpty() ? 0 : d.last().asiento, c.asientos) << c.nombre;
        EXPECT_TRUE(descuadres(d).isEmpty()) << c.nombre;
    }
}

// The per-rate breakdown is worked out per document: reading every line of the year for each
// invoice made a year's journal take hours. The engine's own counters for this attachment must show
// no line table walked from start to end while the journals run.
TEST_F(DiariosPsqlTest, TheBreakdownReadsOnlyEachDocumentsLines)
{
    auto recorridos = [this](const char *tabla) {
        return db.selectValue(QStringLiteral("SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0) FROM MON$TABLE_STATS T "
                                             "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                                             "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
                                             "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = ?"),
                              {QString::fromLatin1(tabla)})
            .toLongLong();
    };
    const char *tablas[] = {"TDETALLEALBARAN", "TDETALLEPEDIDO", "TDETALLETICKET"};
    QList<qint64> antes;
    for (const char *t : tablas)
        antes << recorridos(t);
    EXPECT_FALSE(diario({}).isEmpty());
    EXPECT_GT(scplus(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recorridos(tablas[i]), antes[i]) << tablas[i];
}

// A customer code longer than the zeros of its root would give a wrong account: refused, naming
// the customer in the user's language, never with the engine's text.
TEST_F(DiariosPsqlTest, APartyCodeThatDoesNotFitStopsTheExport)
{
    Entradas e;
    e.subClientes = QStringLiteral("430");
    EXPECT_EQ(rechazo([&] { diario(e); }), QStringLiteral("Cliente 12: el código no cabe en la subcuenta 430; escriba una raíz con más ceros al final (en los niveles 4 y 5) para que quepan los códigos"));
}

// The sub-account list is the journal's own accounts, each once, whatever the documents chosen: a
// receipt collected by a remittance dated before its due date (and one due after the period but
// collected in it) is dated by the remittance in both.
TEST_F(DiariosPsqlTest, SubAccountsListEveryAccountTheJournalUses)
{
    // Receipt 3 (due in April) is collected by a remittance of 10 March; receipt 4 (due 20 March)
    // by one of 28 February: the first is in March's journal, the second is not.
    for (const char *q : {
             "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, CPOSTAL) VALUES (14, 'MERCERIA SUR', 'B99999999', 1002)",
             "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (15, 'SOLO EN FEBRERO')",
             "INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_BANCO, C_DIVISA, COBRADO) VALUES (1, '3/10/2026', 1, 'EURO', 1)",
             "INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_BANCO, C_DIVISA, COBRADO) VALUES (2, '2/28/2026', 1, 'EURO', 1)",
             "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, FECHAVENCIMIENTO, C_BANCO, C_COBRO) VALUES (3, 14, 50, '4/15/2026', 1, 1)",
             "INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, FECHAVENCIMIENTO, C_BANCO, C_COBRO) VALUES (4, 15, 60, '3/20/2026', 1, 2)"})
        db.executeSql(QString::fromLatin1(q));
    Entradas soloCobros;
    soloCobros.ventas = soloCobros.compras = soloCobros.pagos = 0;
    soloCobros.tpv = 0;
    Entradas soloCompras;
    soloCompras.ventas = soloCompras.bancos = soloCompras.pagos = 0;
    soloCompras.tpv = 0;
    const struct {
        const char *nombre;
        Entradas e;
    } casos[] = {{"todo", {}}, {"cobros", soloCobros}, {"compras", soloCompras}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QSet<QString> enDiario;
        for (const Apunte &a : diario(c.e))
            enDiario.insert(a.cuenta);
        QStringList lista;
        QSet<QString> enLista;
        for (const QStringList &f : subcuentas(c.e)) {
            lista << f.join(QLatin1Char(' ')).trimmed();
            enLista.insert(f[0]);
        }
        EXPECT_EQ(enLista, enDiario) << lista.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(enLista.size(), lista.size()) << "each account once";
    }
    const QStringList cobros = [&] {
        QStringList r;
        for (const QStringList &f : subcuentas(soloCobros))
            r << f.join(QLatin1Char(' ')).trimmed();
        return r;
    }();
    EXPECT_EQ(cobros, (QStringList{"430000012 PEÑA MODAS 12345678Z 01001", "430000014 MERCERIA SUR B99999999 01002",
                                   "572000001 CAJA"}))
        << cobros.join(QLatin1Char('|')).toStdString();
    const QStringList todo = [&] {
        QStringList r;
        for (const QStringList &f : subcuentas({}))
            r << f.mid(0, 2).join(QLatin1Char(' '));
        return r;
    }();
    for (const char *t : {"430000099 CLIENTES TPV", "472000021 IVA SOPORTADO 21 %", "477500052 RECARGO REPERCUTIDO 5.2 %",
                          "475100000 RETENCIONES", "700000000 VENTAS", "570000000 CAJA"})
        EXPECT_TRUE(todo.contains(QString::fromUtf8(t))) << t << " | " << todo.join(QLatin1Char('|')).toStdString();
}

// The single-file journal balances once its VAT records are counted.
TEST_F(DiariosPsqlTest, TheSingleFileJournalBalances)
{
    Statement sc(db);
    sc.prepare(QStringLiteral("SELECT LINEAAPUNTE, IMPORTE, IMPIVA, IMPRECARGO, TIPOIVA, CUENTA, DOCUMENTO FROM PEXPORTASCPLUS "
                              "(1,1,'A','A',?,?,'700000000','430000000','473000000','600000000','400000000','475100000','EURO')"));
    sc.setParam(0, QDate(2026, 3, 1));
    sc.setParam(1, QDate(2026, 3, 31));
    sc.execute();
    QStringList tipos;
    qint64 saldo = 0;
    int cabeceras = 0;
    Row row;
    while (sc.fetch(row)) {
        const QString t = row[0].toString();
        tipos << t;
        if (t == QLatin1String("AS")) {
            EXPECT_EQ(saldo, 0) << "entry before " << cabeceras;
            ++cabeceras;
        } else if (t == QLatin1String("AP")) {
            saldo += std::llround(row[1].toString().toDouble() * 100);
        } else {
            const qint64 cuota = std::llround((row[2].toString().toDouble() + row[3].toString().toDouble()) * 100);
            saldo += t == QLatin1String("IR") ? -cuota : cuota;
        }
        if (t == QLatin1String("IR") && row[4].toString() == QLatin1String("21") && cabeceras == 1)
            EXPECT_EQ(row[2].toString(), QStringLiteral("7.00"));
        if (cabeceras == 1)
            EXPECT_EQ(row[6].toString(), QStringLiteral("FV:A/1"));
    }
    EXPECT_EQ(saldo, 0);
    EXPECT_EQ(tipos, (QStringList{"AS", "AP", "AP", "IR", "IR", "AS", "AP", "AP", "IR", "AS", "AP", "AP", "AP", "IE"}))
        << tipos.join(QLatin1Char(' ')).toStdString();
}

// Each rate's VAT and surcharge is rounded once on the sum of that rate's bases and equals what the
// invoice stores: 7 x 1.15 at 10 % with surcharge gives 0.81 and 0.11 (0.84 and 0.14 line by line),
// 10 x 0.10 at 21 % with surcharge 0.21 and 0.05 (0.20 and 0.10 line by line). A tax-exempt invoice with withholding gives the
// customer its base alone, as the invoice totals it, and no withholding line.
TEST_F(DiariosPsqlTest, VatPerRateAndExemptInvoicesAsTheInvoiceStoresThem)
{
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, EXENTORECARGO) VALUES (20, 'RECARGO', 0)"));
    db.executeSql(QStringLiteral(
        "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, EXENTORECARGO, "
        "TOTALBRUTO, IVABRUTO, RECARGOBRUTO) VALUES (20, 'R', 1, 20, '3/15/2026', 'EURO', 0, 9.05, 1.02, 0.11)"));
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, FECHAALBARAN, C_DIVISA) "
                                 "VALUES (20, 'R', 20, 20, '3/15/2026', 'EURO')"));
    int linea = 100;
    for (int i = 0; i < 7; ++i)
        db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, C_IVA, IVA, RECARGO) "
                                     "VALUES (?, 20, 1, 1.15, 2, 10, 1.4)"), {linea++});
    for (int i = 0; i < 10; ++i)
        db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, C_IVA, IVA, RECARGO) "
                                     "VALUES (?, 20, 1, 0.10, 1, 21, 5.2)"), {linea++});
    // exempt, 100 of base and 15 % withholding: the invoice totals 100
    db.executeSql(QStringLiteral(
        "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, EXENTOIMPUESTOS, RETENCION, "
        "TOTALBRUTO, IVABRUTO, RECARGOBRUTO) VALUES (21, 'R', 2, 20, '3/16/2026', 'EURO', 1, 15, 100, 21, 0)"));
    db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, FECHAALBARAN, C_DIVISA) "
                                 "VALUES (21, 'R', 20, 21, '3/16/2026', 'EURO')"));
    db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO, C_IVA) VALUES (200, 21, 1, 100, 1)"));
    // The totals as an invoice rounded per rate stores them (the lines' triggers sum them per line).
    db.executeSql(QStringLiteral("UPDATE TFACTURA SET TOTALIVA = 1.02, TOTALRECARGO = 0.16 WHERE CODIGO = 20"));
    EXPECT_NEAR(db.selectValue(QStringLiteral("SELECT TOTALFACTURA FROM TFACTURA WHERE CODIGO = 21")).toDouble(), 100, 1e-9);
    Entradas serieR;
    serieR.compras = serieR.bancos = serieR.pagos = 0;
    serieR.tpv = 0;
    serieR.serieVentas = QStringLiteral("R");
    const QList<Apunte> d = diario(serieR);
    EXPECT_TRUE(descuadres(d).isEmpty());
    EXPECT_EQ(lineas(d, 1), (QStringList{"430000020 D 1023", "700000000 H 905", "477000000 H 81", "477500000 H 11",
                                         "477000021 H 21", "477500052 H 5"}))
        << lineas(d, 1).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineas(d, 2), (QStringList{"430000020 D 10000", "700000000 H 10000"}))
        << lineas(d, 2).join(QLatin1Char('|')).toStdString();

    Statement sc(db);
    sc.prepare(QStringLiteral("SELECT LINEAAPUNTE, IMPORTE, TIPOIVA, IMPIVA, IMPRECARGO, IMPRETENCION FROM PEXPORTASCPLUS "
                              "(1,0,'R','',?,?,'700000000','430000000','473000000','600000000','400000000','475100000','EURO')"));
    sc.setParam(0, QDate(2026, 3, 1));
    sc.setParam(1, QDate(2026, 3, 31));
    sc.execute();
    QStringList r;
    Row row;
    while (sc.fetch(row))
        if (row[0].toString() != QLatin1String("AS"))
            r << QStringList{row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toString(),
                             row[5].toString()}
                     .join(QLatin1Char(' '))
                     .trimmed();
    EXPECT_EQ(r, (QStringList{"AP 10.23", "AP -9.05", "IR 8.05 10 0.81 0.11 0.00", "IR 1.00 21 0.21 0.05 0.00", "AP 100.00",
                              "AP -100.00", "IR 100.00 21 0.00 0.00 0.00"}))
        << r.join(QLatin1Char('|')).toStdString();
}

// What does not fit the files' widths, or is no number, stops the export naming the document and
// the field, in the user's language: ScPlus amounts of ten million or more, a NIF longer than its
// field, a bank account longer than 14, NaN and infinite amounts (an invoice's trigger already
// refuses an infinite total).
TEST_F(DiariosPsqlTest, HostileValuesStopTheExportNamingTheDocument)
{
    // Invoice R/9 of customer 12, dated in March: 100 of base at 21 % unless the case says otherwise.
    const char *factura = "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, EXENTORECARGO, "
                          "TOTALBRUTO, IVABRUTO, RECARGOBRUTO) VALUES (30, 'R', 9, 12, '3/2/2026', 'EURO', 1, ?, ?, 0)";
    const struct {
        const char *nombre;
        const char *preparar;
        QVariantList valores;
        const char *procedimiento;   // "D" journal, "S" ScPlus, "A" sub-accounts
        const char *mensaje;
    } casos[] = {
        {"ScPlus de diez millones", factura, {10000000.0, 0.0}, "S",
         "Factura R/9, campo IMPORTE: \"10000000.00\" no cabe en 10 caracteres"},
        {"ScPlus negativo de un millon", factura, {-1000000.0, 0.0}, "S",
         "Factura R/9, campo IMPORTE: \"-1000000.00\" no cabe en 10 caracteres"},
        {"IVA NaN en ScPlus", factura, {100.0, std::nan("")}, "S", "Factura R/9, campo IMPORTE: no es un número válido"},
        {"recibo infinito en el diario", "UPDATE TRECIBO SET IMPORTE = ? WHERE CODIGO = 1", {HUGE_VAL}, "D",
         "Recibo 1, campo IMPORTE: no es un número válido"},
        {"IVA NaN en el diario", factura, {100.0, std::nan("")}, "D", "Factura R/9, campo IMPORTE: no es un número válido"},
        {"NIF de trece en ScPlus", "UPDATE TCLIENTE SET NIF = 'ESX1234567890' WHERE CODIGO = 12", {}, "S",
         "Factura A/1, campo NIF: \"ESX1234567890\" no cabe en 12 caracteres"},
        {"NIF de quince en subcuentas", "UPDATE TCLIENTE SET NIF = 'ESX123456789012' WHERE CODIGO = 12", {}, "A",
         "Cliente 12, campo NIF: \"ESX123456789012\" no cabe en 14 caracteres"},
        {"cuenta del banco de quince", "UPDATE TBANCO SET CUENTACONTABLE = '572000000000001' WHERE CODIGO = 1", {}, "D",
         "Recibo 1, campo CUENTA: \"572000000000001\" no cabe en 14 caracteres"},
        {"banco sin cuenta", "UPDATE TBANCO SET CUENTACONTABLE = NULL WHERE CODIGO = 1", {}, "D",
         "Recibo 1: su banco no tiene cuenta contable; escríbala en la ficha del banco"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        db.defaultTransaction().start();
        db.executeSql(QString::fromLatin1(c.preparar), c.valores);
        const QString p = QString::fromLatin1(c.procedimiento);
        EXPECT_EQ(rechazo([&] {
                      if (p == QLatin1String("D"))
                          diario({});
                      else if (p == QLatin1String("A"))
                          subcuentas({});
                      else
                          scplus();
                  }).toStdString(),
                  std::string(c.mensaje));
        db.defaultTransaction().rollback();
    }
}

} // namespace
