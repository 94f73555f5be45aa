// The template engine: tags in their order, printer codes of ECP.ini, data-module fields and the
// ticket, voucher and closing blocks, byte for byte.
#include "tpv_fixture.h"
#include "support/TempDir.h"

#include "platform/db/DisplayFormat.h"
#include "pos/TFRTPVPrint.h"
#include "pos/TPlantillaTPV.h"
#include "core/TIdioma.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QByteArray CRLF("\r\n");

QByteArray pad(const char *s, int n)
{
    return QByteArray(s).leftJustified(n, ' ');
}

class PlantillaTest : public TpvFixture
{
protected:
    QByteArray expande(const QByteArray &plantilla, bool preview = false)
    {
        TPlantillaTPV p(*dm, *config, dirIni);
        p.InPreview = preview;
        return p.Expandir(plantilla);
    }
};

TEST_F(PlantillaTest, TagsInTheirOrder)
{
    escribe(QStringLiteral("ECP.ini"), "[ECP]\r\nIXYZ=27;64\r\nIMALO=27;X\r\nIFUERA=27;300\r\nIUNO=7\r\nIFIN=29;86;\r\n");
    struct Caso {
        const char *plantilla;
        QByteArray impreso;
        QByteArray previo;
    };
    const Caso casos[] = {
        {"<#C27>", "\x1B", ""},
        {"<#B>", QByteArray("\x1B!\x0A", 3), ""},
        {"<#BK1>x", QByteArray("\x1B!\x4Bx", 4), "x"},
        {"<#IXYZ>", "\x1B@", "\x1B@"},
        {"<#IMALO>", "\x1B" "ERROR", "\x1B" "ERROR"},
        {"<#IFUERA>", "\x1B" "ERROR", "\x1B" "ERROR"},
        {"<#IUNO>", "", ""},                     // a value without ";" names no code
        {"<#INADA>", "", ""},                    // "Tag no definido" has no ";"
        {"<#IFIN>", "\x1DV", "\x1DV"},           // a trailing ";" adds nothing
        {"<#TZ>", "<??#TZ>", "<??#TZ>"},
        {"<#TZONADESCRIPCION>", "<??#TZONADESCRIPCION>", "<??#TZONADESCRIPCION>"},
        {"<#TTICKETCODIGO>", "1", "1"},
        {"<#ttICKETnumeroticket>", "7", "7"},
        {"<#TDTTICKETDESCRIPCION>", "CAMISA", "CAMISA"},
        {"<#TTICKET>", "TTicket", "TTicket"},
        {"<#TFOO>", "<#TFOO?no encontrado>", "<#TFOO?no encontrado>"},
        {"<#TABLE>", "nose", "nose"},
        {"<#BR>", "\r\n", "\r\n"},
        {"<#XYZ a=1>", "<??#XYZ>", "<??#XYZ>"},
        {"<#CAMBIO>", "<??#CAMBIO>", "<??#CAMBIO>"},
        {"<#TOTALVALESCIERRE>", "<#TOTALVALESCIERRE?no encontrado>", "<#TOTALVALESCIERRE?no encontrado>"},
        {"a\xE9\nb\r\n<#BR>", "a\xE9\nb\r\n\r\n", "a\xE9\nb\r\n\r\n"},   // bytes and line ends kept
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.plantilla);
        EXPECT_EQ(expande(c.plantilla), c.impreso);
        EXPECT_EQ(expande(c.plantilla, true), c.previo);
    }
    EXPECT_EQ(expande("<#DATE>"), DisplayFormat::dateToStr(QDate::currentDate()).toLatin1());
}

TEST_F(PlantillaTest, BadTemplates)
{
    // Without ECP.ini the printer codes print nothing ("No fichero ECP" has no ";").
    EXPECT_EQ(expande("<#IXYZ>-"), QByteArray("-"));
    try {
        expande("abc<#TTICKETCODIGO");
        ADD_FAILURE() << "sin error";
    } catch (const EPlantillaTPV &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("sin cerrar"))) << qPrintable(e.message());
    }
    TPlantillaTPV p(*dm, *config, dirIni);
    try {
        p.Cargar(QStringLiteral("iNoHay.txt"));
        ADD_FAILURE() << "sin error";
    } catch (const EPlantillaTPV &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se puede leer la plantilla"))) << qPrintable(e.message());
    }
}

TEST_F(PlantillaTest, AnExpansionBeyondItsBoundIsRefusedNamingTheTag)
{
    // The shop's template file may repeat a block until the printout would not fit in memory.
    const struct {
        const char *label;
        QByteArray plantilla;
        const char *nombrado;
    } casos[] = {
        {"ticket lines repeated", QByteArray("<#DETALLETICKET>").repeated(30000), "<#DETALLETICKET>"},
        {"lines without price repeated", QByteArray("x<#DETALLETICKETSINPRECIO>").repeated(40000), "<#DETALLETICKETSINPRECIO>"},
        {"plain text past the bound", QByteArray(9 * 1024 * 1024, 'x'), "MB"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        try {
            expande(c.plantilla);
            ADD_FAILURE() << "sin error";
        } catch (const EPlantillaTPV &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("8 MB"))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.nombrado))) << qPrintable(e.message());
        }
    }
    // A template that repeats a block a sensible number of times still prints.
    EXPECT_EQ(expande(QByteArray("<#DETALLETICKET>").repeated(50)), expande("<#DETALLETICKET>").repeated(50));
}

TEST_F(PlantillaTest, DataGoesOutInCp1252)
{
    sql(QStringLiteral("UPDATE TCLIENTE SET RAZONSOCIAL = ? WHERE CODIGO = 1"), {QStringLiteral("ZOË € Ñ")});
    situa(1);
    TPlantillaTPV p(*dm, *config, dirIni);
    dm->TCliente.locate(QStringLiteral("CODIGO"), 2);
    // A customer field follows the ticket's customer once a block tag has run.
    EXPECT_EQ(p.Expandir("<#TCLIENTERAZONSOCIAL>|<#ENCAJA><#TCLIENTERAZONSOCIAL>"), QByteArray("DOS|ZO\xCB \x80 \xD1"));
    EXPECT_EQ(p.SustituidosCp1252(), 0);
    // A value the code page lacks (only possible from memory: the database is WIN1252) prints "?".
    dm->TTicket.edit();
    dm->TTicket[QStringLiteral("RAZONPENDIENTE")].setValue(QStringLiteral("Ω-😀"));
    EXPECT_EQ(p.Expandir("<#TTICKETRAZONPENDIENTE>"), QByteArray("?-?"));
    EXPECT_EQ(p.SustituidosCp1252(), 2);
    dm->TTicket.cancel();
}

TEST_F(PlantillaTest, TicketLinesByteForByte)
{
    const QByteArray color = pad("Color: AZUL", 40), sinColor = pad("Color: ", 40);
    const QByteArray tallaS = pad("Talla: S", 40), tallaM = pad("Talla: M", 40);
    const QByteArray conPrecio =
        // price and subtotal in 7; a wider amount widens the row instead of losing digits
        "CAMISA                   1  19,90  19,90" + CRLF + color + CRLF + tallaS + CRLF + CRLF +
        // 45 characters in 20: two more rows of 20 and 5; price and subtotal 0 are left out
        "ABCDEFGHIJKLMNOPQRST     2" + CRLF + "UVWXYZ0123456789ABCD" + CRLF + "EFGHI" + CRLF + sinColor + CRLF + tallaM + CRLF + CRLF +
        "CAMISA                   112345,6711111,10" + CRLF + color + CRLF + tallaS + CRLF + CRLF + " --- Dto: 10% --- " + CRLF + CRLF;
    EXPECT_EQ(expande("<#DETALLETICKET>"), conPrecio);

    const QByteArray sinPrecio = "CAMISA                   1" + CRLF + color + CRLF + tallaS + CRLF + CRLF +
                                 "ABCDEFGHIJKLMNOPQRST     2" + CRLF + sinColor + CRLF + tallaM + CRLF + CRLF +
                                 "CAMISA                   1" + CRLF + color + CRLF + tallaS + CRLF + CRLF;
    EXPECT_EQ(expande("<#DETALLETICKETSINPRECIO>"), sinPrecio);

    config->setConceptoTicketDescripcion(false);
    config->setColumnasDescripcion(4);
    EXPECT_TRUE(expande("<#DETALLETICKETSINPRECIO>").startsWith("ART      1" + CRLF));
    // A change that leaves the settings file the same size is still read by the next printout.
    config->setColumnasDescripcion(5);
    EXPECT_TRUE(expande("<#DETALLETICKETSINPRECIO>").startsWith("ART       1" + CRLF));
}

// A ticket whose lines span size sets and colours: each line names its own colour and the caption of
// its first size with a quantity that has one, in its own size set. ROJO is created after the data
// module read its colours (as a colour added at the back office while the till is open).
TEST_F(PlantillaTest, LinesAcrossSizeSetsAndColoursNameTheirOwn)
{
    sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DK) VALUES ('T2', 'CALZADO', '', ' ', '39', '46')"));
    sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (13, 'ROJO')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) VALUES ('ZAP', 'ZAPATO', 50, 3, 1, 'T2')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA) VALUES ('BOLSA', 'BOLSA', 1, 4, 1)"));
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO) VALUES (3, 'A', 1, 1)"));
    const struct {
        const char *articulo, *tallas;   // the line's quantities by size
        QVariant color;
        const char *colorImpreso, *tallaImpresa;
    } casos[] = {
        {"ART", "TB = 1", 12, "AZUL", "M"},
        {"ZAP", "TA = 1, TC = 2", 13, "ROJO", "39"},    // the first size's caption is empty
        {"ZAP", "TB = 1", 12, "AZUL", " "},             // a blank caption is still a caption
        {"ZAP", "TK = -1", 13, "ROJO", "46"},           // a return
        {"ZAP", "TA = 1", 99, "", ""},                  // a colour gone, a size without caption
        {"BOLSA", "TA = 1", QVariant(), "", ""},        // no size set, no colour
        {"ART", "TA = 0", 13, "ROJO", ""},              // no quantity in any size
        {"ZAP", "TC = 1, TK = 2", 12, "AZUL", "1x39, 2x46"},   // every size sold, with its quantity
        {"ZAP", "TC = -1, TK = -1", 12, "AZUL", "-1x39, -1x46"},
    };
    int codigo = 100;
    for (const auto &c : casos) {
        sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, C_COLOR, PRECIO) "
                           "VALUES (?, 3, ?, ?, ?, 1)"),
            {codigo, QString::fromLatin1(c.articulo), QString::fromLatin1(c.articulo), c.color});
        sql(QStringLiteral("UPDATE TDETALLETICKET SET %1 WHERE CODIGO = ?").arg(QLatin1String(c.tallas)), {codigo});
        ++codigo;
    }
    situa(3);
    const QList<QByteArray> filas = expande("<#DETALLETICKETSINPRECIO>").split('\n');
    ASSERT_EQ(filas.size(), 4 * std::size(casos) + 1);
    for (size_t i = 0; i < std::size(casos); ++i) {
        const auto &c = casos[i];
        SCOPED_TRACE(std::string(c.articulo) + " " + c.tallas);
        EXPECT_TRUE(filas.at(4 * i).startsWith(c.articulo)) << filas.at(4 * i).constData();
        EXPECT_EQ(filas.at(4 * i + 1), pad((QByteArray("Color: ") + c.colorImpreso).constData(), 40) + '\r');
        EXPECT_EQ(filas.at(4 * i + 2), pad((QByteArray("Talla: ") + c.tallaImpresa).constData(), 40) + '\r');
    }

    // A line typed and not yet stored is stored and printed with the rest.
    DataSet &lineas = dm->TDtTicket;
    lineas.append();
    lineas[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("ZAP"));
    lineas[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("NUEVA"));
    lineas[QStringLiteral("C_COLOR")].setValue(13);
    lineas[QStringLiteral("TK")].setValue(1);
    const QByteArray conNueva = expande("<#DETALLETICKETSINPRECIO>");
    EXPECT_FALSE(lineas.isEditing());
    EXPECT_TRUE(conNueva.contains("NUEVA                    1" + CRLF + pad("Color: ROJO", 40) + CRLF + pad("Talla: 46", 40) + CRLF))
        << conNueva.constData();

    // Sizes that do not fit the paper's width go on to further rows, none cut.
    sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DD, DE, DF) "
                       "VALUES ('T3', 'LARGAS', 'PEQ-01', 'PEQ-02', 'MED-01', 'MED-02', 'GRA-01', 'GRA-02')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) VALUES ('BATA', 'BATA', 9, 5, 1, 'T3')"));
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO) VALUES (4, 'A', 1, 1)"));
    sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, C_COLOR, PRECIO, TA, TB, TC, TD, TE, TF) "
                       "VALUES (200, 4, 'BATA', 'BATA', 12, 1, 1, 1, 1, 1, 1, 12)"));
    situa(4);
    const QByteArray bata = expande("<#DETALLETICKETSINPRECIO>");
    EXPECT_TRUE(bata.contains(pad("Talla: 1xPEQ-01, 1xPEQ-02, 1xMED-01,", 40) + CRLF + pad("       1xMED-02, 1xGRA-01, 12xGRA-02", 40)
                              + CRLF))
        << bata.constData();
}

TEST_F(PlantillaTest, TotalsVatAndPayments)
{
    const QByteArray ivaTicket1 = " 10%: B.I.-   0,00 IVA:    0,00" + CRLF + " 21%: B.I.-9199,17 IVA: 1931,83" + CRLF;
    EXPECT_EQ(expande("[<#SUMATOTALESTICKET>]"), QByteArray("[11.131,00]"));
    EXPECT_EQ(expande("<#DESGLOSEIVA>"), ivaTicket1);
    EXPECT_EQ(expande("<#FORMAPAGO>"), QByteArray("F.Pago Ticket: CONTADO"));
    // Series and number as the TicketBAI record states them ("TK-2026-A", the plain number).
    sql(QStringLiteral("UPDATE TTICKET SET FECHAHORA = '2026-12-13 10:00', NUMEROTICKET = 1234 WHERE CODIGO = 1"));
    situa(1);
    EXPECT_EQ(expande("<#SERIETICKET> <#NUMEROTICKET>"), QByteArray("TK-2026-A 1234"));
    // One engine kept between printouts (as the workbench keeps it) reads each printout anew.
    TPlantillaTPV mismo(*dm, *config, dirIni);
    EXPECT_EQ(mismo.Expandir("<#DESGLOSEIVA><#DETALLETICKETSINPRECIO>"), ivaTicket1 + expande("<#DETALLETICKETSINPRECIO>"));

    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, PAGOPARCIAL, C_FORMAPAGOPARCIAL) "
                       "VALUES (2, 'A', 1, 1, 5, 2)"));
    linea(10, "ART", "CAMISA", 12, "TA", -1, 10, 0, 2);
    situa(2);
    EXPECT_EQ(mismo.Expandir("<#DESGLOSEIVA>"), " 21%: B.I.-  -8,26 IVA:   -1,74" + CRLF);
    // A return's total keeps its sign, and its lines name their size though their quantities are negative.
    EXPECT_EQ(expande("[<#SUMATOTALESTICKET>]"), QByteArray("[  -10,00]"));
    EXPECT_TRUE(expande("<#DETALLETICKET>").contains(pad("Talla: S", 40))) << expande("<#DETALLETICKET>").constData();
    EXPECT_EQ(expande("<#FORMAPAGO>"), "F.Pago Ticket: CONTADO" + CRLF + "Pago Parcial: 5,00 EUR TARJETA");
    sql(QStringLiteral("DELETE FROM TDETALLETICKET WHERE C_TICKET = 2"));
    situa(2);
    EXPECT_EQ(expande("[<#SUMATOTALESTICKET>]"), QByteArray("[]"));

    dm->importeVale = -12.5;
    EXPECT_EQ(expande("<#VALEIMPRIMIR>"), QByteArray("12,50"));
}

// A workstation in Basque prints the template's own texts and the blocks' captions in Basque, the
// amounts in the columns they had; data, codes and texts the dictionary lacks stay as they are.
TEST_F(PlantillaTest, TicketInBasque)
{
    const QByteArray plantilla = "Ticket: <#TTICKETC_SERIE>   NIF: <#TTICKETC_SERIE>" + CRLF + "Cliente: <#TCLIENTERAZONSOCIAL>" + CRLF +
                                 "TOTAL EUR:              <#SUMATOTALESTICKET>" + CRLF + "Gracias por su visita" + CRLF +
                                 "Eskerrik asko" + CRLF + "<#DESGLOSEIVA><#FORMAPAGO>" + CRLF + "<#DETALLETICKETSINPRECIO>"
                                 + "<#RECTIFICATIVO>";
    // A return of ticket A 7.
    sql(QStringLiteral("UPDATE TTICKET SET RECTIFICATIVA = 1, SERIEFACTURARECTIFICADA = 'A', NUMEROFACTURARECTIFICADA = 7, "
                       "FECHAFACTURARECTIFICADA = '2026-12-01' WHERE CODIGO = 1"));
    situa(1);
    const QByteArray es = expande(plantilla);
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const QByteArray eu = expande(plantilla);
    TIdioma::instalar(std::move(previo));
    const QList<QByteArray> l = eu.split('\n');
    ASSERT_GE(l.size(), 9) << eu.constData();
    const struct { int linea; const char *espera; } casos[] = {
        {0, "Tiketa: A   IFZ: A\r"}, {2, "GUZTIRA EUR:            11.131,00\r"}, {3, "Eskerrik asko zure bisitagatik\r"},
        {4, "Eskerrik asko\r"}, {5, " 10%: Z.O.-   0,00 BEZ:    0,00\r"}, {7, "Ordainketa-modua: CONTADO\r"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(l.at(c.linea), QByteArray(c.espera)) << c.linea;
    EXPECT_TRUE(l.at(1).startsWith("Bezeroa: ")) << l.at(1).constData();
    // The total stays in its column.
    EXPECT_EQ(l.at(2).indexOf("11.131,00"), es.split('\n').at(2).indexOf("11.131,00"));
    EXPECT_TRUE(eu.contains("Kolorea: AZUL")) << eu.constData();
    EXPECT_TRUE(eu.contains("Neurria: S")) << eu.constData();
    EXPECT_TRUE(eu.contains(CRLF + "TIKET ZUZENTZAILEA (ITZULKETA)" + CRLF + "Zuzentzen du: TK-2026-A 7  01/12/2026" + CRLF))
        << eu.constData();
    EXPECT_TRUE(es.contains(CRLF + "TICKET RECTIFICATIVO (ABONO)" + CRLF + "Rectifica: TK-2026-A 7  01/12/2026" + CRLF))
        << es.constData();
    EXPECT_FALSE(eu.contains("Gracias")) << eu.constData();
}

TEST_F(PlantillaTest, ClosingBlocks)
{
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA, TOTALFINALCAJA) VALUES (30, 1, 0, 100, 90)"));
    sql(QStringLiteral("EXECUTE PROCEDURE PRECALCULARCIERRE(30)"));
    situa(1);
    ASSERT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 30));
    // A closing without tickets: the drawer is the opening cash, no family rows.
    EXPECT_EQ(expande("<#SALDOCAJA>|<#DIFERENCIASALDOS>|<#OTRASVENTAS>|<#VENTASFAMILIATPV>|<#ENCAJA>"),
              QByteArray("100,00|-10,00|0,00||"));
    // Printed closed it is the closing (Z); printed open, a partial reading (X).
    EXPECT_EQ(expande("<#LECTURACAJA>"), QByteArray("CIERRE DE CAJA (Z)"));
    sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 1 WHERE CODIGO = 30"));
    dm->TCierre.refresh();
    ASSERT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 30));
    EXPECT_EQ(expande("<#LECTURACAJA>"), QByteArray("LECTURA PARCIAL (X)"));

    sql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 30, C_FORMAPAGO = 2 WHERE CODIGO = 1"));
    sql(QStringLiteral("EXECUTE PROCEDURE PRECALCULARCIERRE(30)"));
    situa(1);
    ASSERT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 30));
    EXPECT_EQ(expande("<#OTRASVENTAS>"), QByteArray("11131,00"));
    const QByteArray familias = expande("<#VENTASFAMILIATPV>");
    EXPECT_TRUE(familias.contains("SIN FAMILIA   0,00" + CRLF)) << familias.constData();
    EXPECT_TRUE(familias.contains("CAMISAS11131,00" + CRLF)) << familias.constData();
    EXPECT_EQ(familias.count(CRLF), 2);
}

// The closing printout as shipped: open it is the mid-day partial reading (X), closed the closing
// (Z); in Basque every caption of the template is Basque, in the template's case and columns.
TEST_F(PlantillaTest, ClosingPrintoutReadsAsXOrZInSpanishAndBasque)
{
    QFile muestra(qvtest::sourceDir() + QStringLiteral("/resources/templates/iCierre.txt"));
    ASSERT_TRUE(muestra.open(QIODevice::ReadOnly)) << qPrintable(muestra.fileName());
    const QByteArray plantilla = muestra.readAll();
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA, TOTALFINALCAJA) VALUES (30, 1, 1, 100, 90)"));
    sql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 30, C_FORMAPAGO = 2 WHERE CODIGO = 1"));
    sql(QStringLiteral("EXECUTE PROCEDURE PRECALCULARCIERRE(30)"));
    const auto impreso = [&](bool abierto, const char *idioma) {
        sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = ? WHERE CODIGO = 30"), {abierto ? 1 : 0});
        dm->TCierre.refresh();
        situa(1);
        EXPECT_TRUE(dm->TCierre.locate(QStringLiteral("CODIGO"), 30));
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QString::fromLatin1(idioma)));
        const QByteArray r = expande(plantilla);
        TIdioma::instalar(std::move(previo));
        return r;
    };
    // Caption of each line (as printed, with the column its figure starts in) by language.
    const struct {
        const char *es, *eu;
    } rotulos[] = {
        {"Apertura: ", "Irekiera: "},
        {"Cierre:   ", "Itxiera:  "},
        {"Saldo inicial:        ", "Hasierako saldoa:     "},
        {"Ventas:               ", "Salmentak:            "},
        {"Contado:              ", "Eskudirua:            "},
        {"Tarjeta:              ", "Txartela:             "},
        {"Vales:                ", "Bonuak:               "},
        {"Movimientos:          ", "Mugimenduak:          "},
        {"Saldo en caja:        ", "Kutxako saldoa:       "},
        {"Contado final:        ", "Amaierako zenketa:    "},
        {"Retirado:             ", "Ateratakoa:           "},
        {"Diferencia:           ", "Aldea:                "},
        {"Ventas por familia:", "Salmentak familiaka:"},
    };
    const struct {
        bool abierto;
        const char *idioma, *titulo;
    } casos[] = {
        {true, "ESP", "LECTURA PARCIAL (X) 30  Caja 1"},
        {false, "ESP", "CIERRE DE CAJA (Z) 30  Caja 1"},
        {true, "EUS", "IRAKURKETA PARTZIALA (X) 30  Kutxa 1"},
        {false, "EUS", "KUTXAREN ITXIERA (Z) 30  Kutxa 1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.idioma) + (c.abierto ? " X" : " Z"));
        const bool eu = QByteArray(c.idioma) == "EUS";
        const QByteArray r = impreso(c.abierto, c.idioma);
        EXPECT_TRUE(r.contains(c.titulo + CRLF)) << r.constData();
        for (const auto &l : rotulos)
            EXPECT_TRUE(r.contains(CRLF + (eu ? l.eu : l.es))) << (eu ? l.eu : l.es) << "\n" << r.constData();
        // Each payment once, with the currency's decimals: the ticket was paid by card.
        for (const char *linea : {eu ? "Txartela:             11.131,00" : "Tarjeta:              11.131,00",
                                  eu ? "Eskudirua:            0,00" : "Contado:              0,00"})
            EXPECT_TRUE(r.contains(CRLF + linea + CRLF)) << linea << "\n" << r.constData();
        EXPECT_FALSE(r.contains("<??#")) << r.constData();
        if (eu)
            for (const char *espanol : {"Apertura", "Saldo", "Ventas", "Contado", "Tarjeta", "Vales", "Diferencia", "Caja", "LECTURA", "CIERRE"})
                EXPECT_FALSE(r.contains(espanol)) << espanol << "\n" << r.constData();
    }
}

TEST_F(PlantillaTest, WorkbenchPreviewsOffscreen)
{
    escribe(QStringLiteral("iTicket.txt"), "<#B>N. <#TTICKETNUMEROTICKET>\r\n<#C27>");
    TFRTPVPrint w(nullptr, dm.get(), config.get(), dirIni, dirDatos);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Impresos del TPV"));
    EXPECT_EQ(w.Preview->text(), QStringLiteral("Vista previa"));
    EXPECT_EQ(w.CBImpresos->count(), 6);
    try {
        w.PreviewClick();
        ADD_FAILURE() << "sin plantilla elegida";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Debe seleccionar una plantilla de impreso!"));
    }
    EXPECT_FALSE(w.InPreview);
    w.CBImpresos->setCurrentIndex(0);
    w.PreviewClick();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("N. 7\n"));
    EXPECT_FALSE(w.InPreview);
    w.close();
}

} // namespace
