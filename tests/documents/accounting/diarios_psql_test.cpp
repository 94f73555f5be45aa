// The journal procedures on one March of documents: every entry balances in cents, VAT and
// surcharge lines follow the invoices' own per-rate breakdown, the filters choose the documents,
// and a party code that does not fit in its sub-account stops the export naming the party.
#include "FixtureContable.h"
#include "TemplateDb.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <QMap>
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
    QList<Apunte> diario(const Entradas &e, const char *procedimiento = "PEXPORTACONTAPRO")
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT ASIENTO, CUENTA, D_H, IMPORTE, IVA, BASEIMPONIBLE, CONTRAPARTIDA, DIARIO FROM %1 "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                       .arg(QLatin1String(procedimiento)));
        const QVariantList p{e.ventas, e.compras, e.bancos, e.pagos, e.tpv, e.caja, e.serieVentas, e.serieCompras,
                             e.serieBancos, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("FA"),
                             QStringLiteral("700000000"), e.subClientes, QStringLiteral("477000000"),
                             QStringLiteral("477500000"), QStringLiteral("473000000"), QStringLiteral("600000000"),
                             QStringLiteral("400000000"), QStringLiteral("472000000"), QStringLiteral("472500000"),
                             QStringLiteral("475100000"), QStringLiteral("EURO"), QStringLiteral("700000001"),
                             QStringLiteral("430000099"), QStringLiteral("570000000")};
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
    Statement sc(db);
    sc.prepare(QStringLiteral("SELECT COUNT(*) FROM PEXPORTASCPLUS "
                              "(1,1,'','',?,?,'700000000','430000000','473000000','600000000','400000000','475100000','EURO')"));
    sc.setParam(0, QDate(2026, 3, 1));
    sc.setParam(1, QDate(2026, 3, 31));
    sc.execute();
    Row row;
    ASSERT_TRUE(sc.fetch(row));
    EXPECT_GT(row[0].toInt(), 0);
    sc.close();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recorridos(tablas[i]), antes[i]) << tablas[i];
}

// A customer code longer than the zeros of its root would give a wrong account: refused.
TEST_F(DiariosPsqlTest, APartyCodeThatDoesNotFitStopsTheExport)
{
    Entradas e;
    e.subClientes = QStringLiteral("430");
    try {
        diario(e);
        ADD_FAILURE() << "no error";
    } catch (const DbError &err) {
        EXPECT_TRUE(err.message().contains(QStringLiteral("el cliente 12"))) << err.message().toStdString();
        EXPECT_TRUE(err.message().contains(QStringLiteral("430"))) << err.message().toStdString();
    }
}

// The sub-accounts of the parties of the journal, postal codes with their leading zero; the
// single-file journal balances once its VAT records are counted.
TEST_F(DiariosPsqlTest, SubAccountsAndTheSingleFileJournal)
{
    Statement st(db);
    st.prepare(QStringLiteral("SELECT CUENTA, TITULO, CP, NIF FROM PAUXILIARCONTAPRO (1,1,0,0,1,'','','',?,?,'FA',"
                              "'700000000','430000000','','','','600000000','400000000','','','','EURO','','430000099','')"));
    st.setParam(0, QDate(2026, 3, 1));
    st.setParam(1, QDate(2026, 3, 31));
    st.execute();
    QStringList cuentas;
    Row row;
    while (st.fetch(row))
        cuentas << QStringLiteral("%1 %2 %3").arg(row[0].toString(), row[1].toString(), row[2].toString());
    EXPECT_EQ(cuentas, (QStringList{"430000012 PEÑA MODAS 01001", "430000013 ZAPATERIA NORTE ", "400000007 TEXTIL NORTE 20001",
                                    "430000099 CLIENTES TPV "}))
        << cuentas.join(QLatin1Char('|')).toStdString();

    Statement sc(db);
    sc.prepare(QStringLiteral("SELECT LINEAAPUNTE, IMPORTE, IMPIVA, IMPRECARGO, TIPOIVA, CUENTA FROM PEXPORTASCPLUS "
                              "(1,1,'A','A',?,?,'700000000','430000000','473000000','600000000','400000000','475100000','EURO')"));
    sc.setParam(0, QDate(2026, 3, 1));
    sc.setParam(1, QDate(2026, 3, 31));
    sc.execute();
    QStringList tipos;
    qint64 saldo = 0;
    int cabeceras = 0;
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
    }
    EXPECT_EQ(saldo, 0);
    EXPECT_EQ(tipos, (QStringList{"AS", "AP", "AP", "IR", "IR", "AS", "AP", "AP", "IR", "AS", "AP", "AP", "AP", "IE"}))
        << tipos.join(QLatin1Char(' ')).toStdString();
}

} // namespace
