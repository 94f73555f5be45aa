// Golden lines of the four import formats, written by hand from their width tables and compared
// character for character, and the rows that must stop an export instead of writing a wrong value.
#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/DataSetError.h"

#include <cmath>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString sp(int n)
{
    return QString(n, QLatin1Char(' '));
}

TFilaDiario debito()
{
    TFilaDiario f;
    f.asiento = 7;
    f.fecha = QDate(2026, 3, 5);
    f.cuenta = QStringLiteral("430000012");
    f.contrapartida = QStringLiteral("700000000");
    f.dh = QStringLiteral("d");
    f.importe = 123.5;
    f.concepto = QStringLiteral("N/FRA. A/1 PEÑA MODAS Y CALZADOS");   // 32 characters
    f.nfactura = 1;
    f.iva = 21;
    f.recargo = 5.2;
    f.base = 100;
    f.diario = QStringLiteral("FA");
    return f;
}

TEST(LineasContables, XDiarioEuroDebit)
{
    TExportaUtil w;
    w.SeparadorDecimal = QStringLiteral(".");
    const QString l = TLineasContables::XDiario(w, debito(), QStringLiteral("euro"), 1);
    const QString esperado = sp(5) + "7" + "20260305" + "430000012" + sp(3) + "700000000" + sp(3) + sp(15) + "0"
                             + "N/FRA. A/1 PEÑA MODAS Y C" + sp(15) + "0" + sp(7) + "1" + sp(15) + "0" + sp(3) + "21"
                             + sp(2) + "5.2" + sp(108) + "2" + sp(11) + "123.5" + sp(15) + "0" + sp(13) + "100" + "F";
    EXPECT_EQ(l.size(), 287);
    EXPECT_EQ(l, esperado);
    // pesetas: the same amount in the first columns, the euro ones at zero
    TFilaDiario h = debito();
    h.dh = QStringLiteral("H");
    const QString p = TLineasContables::XDiario(w, h, QStringLiteral("PTAS"), 1);
    EXPECT_EQ(p.mid(38, 16), sp(15) + "0");
    EXPECT_EQ(p.mid(79, 16), sp(11) + "123.5");
    EXPECT_EQ(p.mid(237, 1), QStringLiteral("1"));
    EXPECT_EQ(p.right(49), sp(15) + "0" + sp(15) + "0" + sp(15) + "0" + "F");
}

TFilaSubcuenta subcuenta()
{
    TFilaSubcuenta f{QStringLiteral("430000012"), QStringLiteral("PEÑA MODAS"), QStringLiteral("12345678Z"),
                     QStringLiteral("C/ MAYOR 1"), QStringLiteral("VITORIA"), QStringLiteral("ARABA"), QStringLiteral("01001"),
                     QString(), QString()};
    f.documento = QStringLiteral("Subcuenta 430000012");
    return f;
}

// A zero amount needs no account (a party line of a document that only has a base, say).
TEST(LineasContables, AZeroAmountNeedsNoAccount)
{
    TExportaUtil w;
    w.SeparadorDecimal = QStringLiteral(".");
    TFilaDiario f = debito();
    f.cuenta.clear();
    f.importe = 0;
    EXPECT_EQ(TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 1).size(), 287);
    TFilaScPlus ap;
    ap.tipo = QStringLiteral("AP");
    ap.importe = QStringLiteral("0.00");
    EXPECT_FALSE(TLineasContables::Conexion(w, ap, 1).isEmpty());
}

TEST(LineasContables, XSubctaPostalCodes)
{
    TExportaUtil w;
    w.SeparadorDecimal = QStringLiteral(".");
    TFilaSubcuenta f{QStringLiteral("430000012"), QStringLiteral("PEÑA MODAS"), QStringLiteral("12345678Z"),
                     QStringLiteral("C/ MAYOR 1"), QStringLiteral("VITORIA"), QStringLiteral("ARABA"), QStringLiteral("010"),
                     QString(), QString()};
    const QString l = TLineasContables::XSubcta(w, f, QStringLiteral("EURO"), 1);
    EXPECT_EQ(l, "430000012" + sp(3) + "PEÑA MODAS" + sp(30) + "12345678Z" + sp(6) + "C/ MAYOR 1" + sp(25) + "VITORIA"
                     + sp(18) + "ARABA" + sp(15) + "  010" + "EURO " + " FF");
    EXPECT_EQ(l.size(), 160);
}

TEST(LineasContables, ContaproFiles)
{
    TExportaUtil apuntes;
    apuntes.SeparadorDecimal = QStringLiteral(",");
    TFilaDiario f = debito();
    f.concepto = QStringLiteral("DICE \"HOLA\"\r\nADIOS");
    EXPECT_EQ(TLineasContables::Apunte(apuntes, f, 1),
              "7,\"0305\",\"430000012\",\"D\",\"          123,5\",\"DICE HOLAADIOS" + sp(21) + "\",\"FA\",T,\"\"");
    EXPECT_EQ(TLineasContables::Fechas(QStringLiteral("MI EMPRESA"), QDate(2026, 4, 2), QDate(2026, 3, 1),
                                       QDate(2026, 3, 31), 2, 4, false, true, false, false, false, QStringLiteral("PTAS")),
              QStringLiteral("\"MI EMPRESA\",02/04/2026,1,\"01/03/2026\",\"31/03/2026\",2,4,\"FA\",\"\",\"\",\"\",\"A\",\"W\",\"PTS\""));
    TExportaUtil plan;
    plan.SeparadorDecimal = QStringLiteral(".");
    TFilaSubcuenta s{QStringLiteral("430000012"), QStringLiteral("UNA RAZON SOCIAL BASTANTE LARGA PARA EL PLAN"),
                     QStringLiteral("12345678Z"), QStringLiteral("C/ MAYOR 1"), QStringLiteral("VITORIA"),
                     QStringLiteral("ARABA"), QStringLiteral("01001"), QStringLiteral("945000000"), QString()};
    EXPECT_EQ(TLineasContables::Plan(plan, s, 1), QStringLiteral("\"430000012\",\"UNA RAZON SOCIAL BASTANTE LARGA PAR\""));
    EXPECT_EQ(TLineasContables::Auxiliar(plan, s, 1),
              "\"430000012\",\"S\",\"N\",\"\",\"C/ MAYOR 1" + sp(30) + "\",\"\",\"VITORIA" + sp(33) + "\",\"ARABA" + sp(7)
                  + "\",\"01001" + sp(5) + "\",\"12345678Z" + sp(5) + "\",\"945000000" + sp(18) + "\",\"" + sp(27) + "\",\"\"");
}

TEST(LineasContables, ScPlusRecords)
{
    TExportaUtil w;
    w.SeparadorDecimal = QStringLiteral(".");
    TFilaScPlus as;
    as.tipo = QStringLiteral("AS");
    as.fecha = QDate(2026, 2, 25);
    as.concepto = QStringLiteral("VENTAS");
    EXPECT_EQ(TLineasContables::Conexion(w, as, 1), "AS|25-02-2026|VENTAS" + sp(29));
    TFilaScPlus ap;
    ap.tipo = QStringLiteral("AP");
    ap.cuenta = QStringLiteral("43000012");
    ap.descripcion = QStringLiteral("PEÑA|MODAS");
    ap.nif = QStringLiteral("12345678Z");
    ap.importe = QStringLiteral("-123,50");
    ap.concepto = QStringLiteral("N/FRA. A/1");
    const QString l = TLineasContables::Conexion(w, ap, 2);
    EXPECT_EQ(l, "AP|43000012|PEÑAMODAS" + sp(26) + "|12345678Z" + sp(3) + "|   -123.50|N/FRA. A/1" + sp(25));
    EXPECT_EQ(l.size(), 107);
    TFilaScPlus ie;
    ie.tipo = QStringLiteral("IE");
    ie.fecha = QDate(2026, 2, 25);
    ie.nfactura = QStringLiteral("A/1");
    ie.importe = QStringLiteral("200.00");
    ie.cuenta = QStringLiteral("40000007");
    ie.descripcion = QStringLiteral("TEXTIL NORTE");
    ie.nif = QStringLiteral("B12345678");
    ie.tipoiva = QStringLiteral("21");
    ie.tiporecargo = QStringLiteral("5.2");
    ie.impiva = QStringLiteral("42.00");
    ie.imprecargo = QStringLiteral("10.40");
    ie.impretencion = QStringLiteral("2.00");
    ie.contra = QStringLiteral("60000000");
    const QString r = TLineasContables::Conexion(w, ie, 3);
    EXPECT_EQ(r, "IE|25-02-2026|A/1" + sp(7) + "|    200.00|40000007|TEXTIL NORTE" + sp(23) + "|B12345678" + sp(3)
                     + "|   21|  5.2|     42.00|     10.40|60000000|      2.00");
    EXPECT_EQ(r.size(), 147);
    ie.tipo = QStringLiteral("ZZ");
    EXPECT_EQ(TLineasContables::Conexion(w, ie, 4), QString());
}

// Rows that would write a wrong value stop the export naming the row and the field.
TEST(LineasContables, RowsThatCannotBeWrittenWhole)
{
    TExportaUtil w;
    w.SeparadorDecimal = QStringLiteral(".");
    struct Caso {
        const char *nombre;
        std::function<void()> escribe;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"amount wider than its field",
         [&] { TFilaDiario f = debito(); f.importe = 12345678901234567.0; TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 4); },
         "Fila 4, campo IMPORTE"},
        {"account of 14 in a field of 12",
         [&] { TFilaDiario f = debito(); f.cuenta = QStringLiteral("43000000001234"); TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 5); },
         "Fila 5, campo CUENTA"},
        {"side other than D or H",
         [&] { TFilaDiario f = debito(); f.dh = QStringLiteral("X"); TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 6); },
         "Fila 6, campo D_H"},
        {"currency other than EURO or PTAS",
         [&] { TLineasContables::XDiario(w, debito(), QStringLiteral("USD"), 1); },
         "La divisa elegida debe ser EURO o PTAS."},
        {"character outside Windows-1252",
         [&] { TFilaDiario f = debito(); f.concepto = QStringLiteral("Łódź"); TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 7); },
         "Fila 7, campo CONCEPTO"},
        {"ScPlus account of nine characters",
         [&] { TFilaScPlus f; f.tipo = QStringLiteral("AP"); f.cuenta = QStringLiteral("430000012"); TLineasContables::Conexion(w, f, 8); },
         "Fila 8, campo CUENTA"},
        // Named by the document the procedure gives the row.
        {"bank account holding CR LF",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Recibo 7"); f.cuenta = QStringLiteral("5720\r\n01");
               TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 9); },
         "Recibo 7, campo CUENTA: «5720\\r\\n01» no es una cuenta: solo puede tener cifras"},
        {"contra account holding CR LF in the other file",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Recibo 7"); f.cuenta = QStringLiteral("5720\n01");
               TLineasContables::Apunte(w, f, 9); },
         "Recibo 7, campo CUENTA"},
        {"separator in a ScPlus account",
         [&] { TFilaScPlus f; f.documento = QStringLiteral("Factura A/1"); f.tipo = QStringLiteral("AP"); f.cuenta = QStringLiteral("430|12");
               TLineasContables::Conexion(w, f, 2); },
         "Factura A/1, campo CUENTA: «430|12» no es una cuenta"},
        {"sub-account holding a quote",
         [&] { TFilaSubcuenta f{QStringLiteral("43\"0"), QStringLiteral("T")}; f.documento = QStringLiteral("Subcuenta 43\"0");
               TLineasContables::Plan(w, f, 3); },
         "Subcuenta 43\"0, campo CUENTA"},
        {"NaN amount",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Factura A/1"); f.importe = std::nan("");
               TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 1); },
         "Factura A/1, campo IMPORTE: no es un número válido"},
        {"infinite base",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Factura A/1"); f.base = -HUGE_VAL;
               TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 1); },
         "Factura A/1, campo BASEIMPONIBLE: no es un número válido"},
        {"infinite amount in the other file",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Ticket A/3"); f.importe = HUGE_VAL; TLineasContables::Apunte(w, f, 1); },
         "Ticket A/3, campo IMPORTE: no es un número válido"},
        {"ScPlus amount that is no number",
         [&] { TFilaScPlus f; f.documento = QStringLiteral("Factura A/1"); f.tipo = QStringLiteral("AP"); f.cuenta = QStringLiteral("43000012");
               f.importe = QStringLiteral("nan"); TLineasContables::Conexion(w, f, 2); },
         "Factura A/1, campo IMPORTE: no es un número válido"},
        // Codes of a sub-account are written whole or stop the export (never cut to the width).
        {"postcode of seven digits",
         [&] { TFilaSubcuenta f = subcuenta(); f.cp = QStringLiteral("1234567"); TLineasContables::XSubcta(w, f, QStringLiteral("EURO"), 1); },
         "Subcuenta 430000012, campo CP: \"1234567\" no cabe en 5 caracteres"},
        {"currency of six letters",
         [&] { TLineasContables::XSubcta(w, subcuenta(), QStringLiteral("EUROXX"), 1); },
         "Subcuenta 430000012, campo DIVISA: \"EUROXX\" no cabe en 5 caracteres"},
        {"tax number of sixteen characters",
         [&] { TFilaSubcuenta f = subcuenta(); f.nif = QStringLiteral("ES12345678901234"); TLineasContables::XSubcta(w, f, QStringLiteral("EURO"), 1); },
         "Subcuenta 430000012, campo NIF: \"ES12345678901234\" no cabe en 15 caracteres"},
        {"postcode of eleven characters in the other file",
         [&] { TFilaSubcuenta f = subcuenta(); f.cp = QStringLiteral("20001-12345"); TLineasContables::Auxiliar(w, f, 1); },
         "Subcuenta 430000012, campo CP: \"20001-12345\" no cabe en 10 caracteres"},
        // An amount always goes to an account: none, or one of zeros (what empty roots give), stops it.
        {"journal amount without account",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Factura A/57"); f.cuenta.clear(); TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 3); },
         "Factura A/57, campo CUENTA: el importe no tiene cuenta"},
        {"journal amount to an account of zeros",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Factura A/57"); f.cuenta = QStringLiteral("00000000"); TLineasContables::XDiario(w, f, QStringLiteral("EURO"), 3); },
         "Factura A/57, campo CUENTA: el importe no tiene cuenta"},
        {"Contapro amount without account",
         [&] { TFilaDiario f = debito(); f.documento = QStringLiteral("Factura A/57"); f.cuenta.clear(); TLineasContables::Apunte(w, f, 3); },
         "Factura A/57, campo CUENTA: el importe no tiene cuenta"},
        {"ScPlus line without account",
         [&] { TFilaScPlus f; f.documento = QStringLiteral("Factura A/57"); f.tipo = QStringLiteral("AP"); f.importe = QStringLiteral("-12.00");
               TLineasContables::Conexion(w, f, 2); },
         "Factura A/57, campo CUENTA: el importe no tiene cuenta"},
    };
    for (const Caso &c : casos) {
        try {
            c.escribe();
            ADD_FAILURE() << c.nombre << ": no error";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.mensaje))) << c.nombre << ": " << e.message().toStdString();
        }
    }
}

TEST(LineasContables, NumbersAsTheirShortestText)
{
    EXPECT_EQ(TLineasContables::Numero(123.5), QStringLiteral("123.5"));
    EXPECT_EQ(TLineasContables::Numero(21), QStringLiteral("21"));
    EXPECT_EQ(TLineasContables::Numero(-0.0), QStringLiteral("0"));
    EXPECT_EQ(TLineasContables::Numero(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(TLineasContables::Numero(-1234567.89), QStringLiteral("-1234567.89"));
}

// Whole cents are written without the general conversion: for amounts of every size, their
// neighbours an ulp or two away and values that are not cents, the text is the one the general
// conversion gives (15 significant digits, shortest, no exponent).
TEST(LineasContables, CentsGiveTheTextOfTheGeneralConversion)
{
    auto general = [](double v) {
        QString s = QString::number(v, 'g', 15);
        if (s.contains(QLatin1Char('e'))) {
            s = QString::number(v, 'f', 10);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    };
    QList<double> valores{0.01, 0.05, 0.1, 0.3, 0.99, 1, 5.2, 9.99, 10, 21, 100.1, 113.67, 999.995, 1e11 + 0.07,
                          999999999999.99, 1e12, 1e12 + 0.5, 123456789012345.0, 0.005, 0.001, 1.0 / 3, 2.675, 1e-7,
                          1e20, 0.1 + 0.2, 1.15 * 100 / 100, 33.33 * 3};
    quint64 x = 88172645463325252ULL;   // xorshift: the same amounts on every run
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const int digitos = 1 + int(x % 14);
        qint64 limite = 1;
        for (int k = 0; k < digitos; ++k)
            limite *= 10;
        valores << double(qint64((x >> 8) % quint64(limite))) / 100;
    }
    for (const double base : std::as_const(valores))
        for (const double v : {base, -base, std::nextafter(base, 0.0), std::nextafter(base, 1e300),
                               std::nextafter(std::nextafter(base, 1e300), 1e300), -std::nextafter(base, 0.0)}) {
            const QString esperado = v == 0 ? QStringLiteral("0") : general(v);
            ASSERT_EQ(TLineasContables::Numero(v), esperado) << QString::number(v, 'g', 17).toStdString();
        }
}

} // namespace

// The procedures name documents as "kind:reference"; their refusals come as a code and its
// arguments. Both reach the user in Spanish (and Basque), never as they come.
TEST(LineasContables, DocumentsAndRefusalsOfTheProcedures)
{
    const struct {
        const char *entrada;
        const char *salida;
    } nombres[] = {{"FV:A/57", "Factura A/57"}, {"FC:A/3", "Factura de compra A/3"}, {"RE:12", "Recibo 12"},
                   {"DP:4", "Documento de pago 4"}, {"TK:A/9", "Ticket A/9"}, {"CL:7", "Cliente 7"},
                   {"IV:21", "Tipo de IVA 21"}, {"XX", "XX"}, {"", ""}};
    for (const auto &n : nombres)
        EXPECT_EQ(TLineasContables::NombreDocumento(QString::fromLatin1(n.entrada)), QString::fromUtf8(n.salida));
    const struct {
        const char *mensaje;
        const char *texto;
    } rechazos[] = {
        {"EXP_PSQL_NO_CABE|FV:A/1|IMPORTE|10000000.00000000|10", "Factura A/1, campo IMPORTE: \"10000000.00\" no cabe en 10 caracteres"},
        {"EXP_PSQL_NO_CABE|CL:12|NIF|ESX123456789012|14", "Cliente 12, campo NIF: \"ESX123456789012\" no cabe en 14 caracteres"},
        {"EXP_PSQL_IMPORTE|RE:3|IMPORTE", "Recibo 3, campo IMPORTE: no es un número válido"},
        {"EXP_PSQL_CODIGO|PR:12345|400", "Proveedor 12345: el código no cabe en la subcuenta 400; escriba una raíz con más ceros al final (en los niveles 4 y 5) para que quepan los códigos"},
        {"EXP_PSQL_BANCO|DP:2", "Documento de pago 2: su banco no tiene cuenta contable; escríbala en la ficha del banco"},
        {"No se puede exportar a contabilidad", ""},
    };
    for (const auto &r : rechazos)
        EXPECT_EQ(TLineasContables::TextoExcepcion(QString::fromUtf8(r.mensaje)), QString::fromUtf8(r.texto)) << r.mensaje;
}
