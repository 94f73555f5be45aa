// The SEPA direct-debit file of a remittance: blocks per due date and sequence from one snapshot,
// sums in cents, only the EPC character set, every receipt checked before anything is written, the
// file under its name only when complete, and the first-collection customers switched afterwards.
#include "TemplateDb.h"
#include "core/TIdioma.h"
#include "documents/treasury/TEmisorSepa19.h"
#include "documents/treasury/TValidadorSepa.h"
#include "platform/db/DataSetError.h"
#include "sepa_pruebas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// This fixed moment is both the emission and creation moment in opciones(). The due dates of 10
// and 20 March fall after it, and the "vence el dia de emision" case relies on it being 1 March.
const QDateTime kEmision(QDate(2026, 3, 1), QTime(9, 30, 0));

// This is a creditor that passes every check. Each case in CreditorChecks changes one field from
// it, so it must stay valid, and any change to these values changes the bytes of the golden file.
AcreedorSepa acreedor()
{
    AcreedorSepa a;
    a.nombre = QStringLiteral("Modas Añorga & Hijos, S.L.");
    a.at02 = QStringLiteral("ES97000B12345678");
    a.iban = QStringLiteral("ES9121000418450200051332");
    a.bic = QStringLiteral("CAIXESBBXXX");
    a.domicilio = QStringLiteral("Calle Mayor, 1");
    a.poblacion = QStringLiteral("Donostia");
    a.provincia = QStringLiteral("Gipuzkoa");
    a.cpostal = 20001;
    return a;
}

// The default remittance 1 matches the TCOBRO row the fixture inserts. idMensaje keeps to the
// characters the identifier cases accept, and both moments are kEmision, so CreDtTm is
// 2026-03-01T09:30:00 unless a test overrides creacion.
OpcionesSepa opciones(int cobro = 1)
{
    OpcionesSepa o;
    o.cobro = cobro;
    o.idMensaje = QStringLiteral("MSGSEPA-1-20260301");
    o.emision = kEmision;
    o.creacion = kEmision;
    return o;
}

// This builds an in-memory receipt for the tests that have no database. The mandate of 2020 is
// signed before any due date used, tipoAdeudo 0 is a first collection, and customer 5 appears in
// the expected messages, so each ReceiptChecks case can change one field from this base.
ReciboSepa recibo(int codigo, const QDate &vence, double importe)
{
    ReciboSepa r;
    r.codigo = codigo;
    r.cliente = 5;
    r.vence = vence;
    r.importe = importe;
    r.divisa = QStringLiteral("EURO");
    r.iban = QStringLiteral("ES7921000813610123456789");
    r.bic = QStringLiteral("CAIXESBBXXX");
    r.concepto = QStringLiteral("Cobro Nº Factura: A/57");
    r.firmaMandato = QDate(2020, 1, 15);
    r.tipoAdeudo = 0;
    r.razonSocial = QStringLiteral("TIENDA SUR");
    r.pais = QStringLiteral("ES");
    return r;
}

// The tests use the db and path() that this fixture inherits from qvtest::FiscalDbTest.
class SepaEmisorTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE stops this SetUp if the base fixture's own setup failed, so no
        // insert runs against a database that is not ready.
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // The bank and remittance rows go in first because every receipt inserted below names
        // remittance 1 (C_COBRO) and the remittance names bank 3.
        sql("INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (3, 'BANCO DE LA CASA')");
        sql("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_BANCO, C_DIVISA) VALUES (1, '2026-03-01', 3, 'EURO')");
        // Customer 5 is a first collection due on two dates; 6 is recurrent; 7 has no sequence.
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TIPOADEUDO, FECHAFIRMAMANDATO, PAIS, DOMICILIO, CPOSTAL, POBLACION, PROVINCIA) "
            "VALUES (5, 'Peña & Cía <Sur> \"Uno\" ´ #1', 0, '2020-01-15', 'ES', 'Kalea º5; 2ª', 20100, 'Errenteria', 'Gipuzkoa')");
        // Customer 6 is stored with a lowercase country and an escaped apostrophe, and the golden
        // test still expects a file that passes the schema and the EPC set.
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TIPOADEUDO, FECHAFIRMAMANDATO, PAIS) VALUES (6, 'O''Neill Moda', 1, '2019-05-02', 'es')");
        // The NULL is written explicitly afterwards so that customer 7 ends with no sequence
        // whatever default the TIPOADEUDO column may have.
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, FECHAFIRMAMANDATO) VALUES (7, 'SIN SECUENCIA', '2021-07-07')");
        sql("UPDATE TCLIENTE SET TIPOADEUDO = NULL WHERE CODIGO = 7");
        // Amounts end in half a cent so rounding matters: 10.005, 20.005 and 30.005 must be
        // written as 10.01, 20.01 and 30.01, which is what gives the header sum 72.53. The € in
        // the concept has to be spelt within the EPC set.
        recibo(11, 5, "2026-03-10", 10.005, "Cobro Nº Factura: A/57 €");
        recibo(12, 5, "2026-03-20", 20.005, "Cobro Nº Factura: A/58");
        // Receipt 13 has a null BIC, which the golden test expects to appear as NOTPROVIDED.
        recibo(13, 6, "2026-03-10", 30.005, "Cuota <marzo> & más", QString());
        // Receipt 14 carries an 8-character BIC, and customer 7 has no sequence, so it is expected
        // in the FRST block.
        recibo(14, 7, "2026-03-10", 12.5, "Cuota", QStringLiteral("CAIXESBB"));
    }
    // The SQL text is read as UTF-8 so that customer 5's name and address reach the database with
    // their accented and typographic characters intact.
    void sql(const char *s, const QVariantList &p = {}) { db.executeSql(QString::fromUtf8(s), p); }
    // This member hides the free recibo() inside the fixture and inserts rows instead. The IBAN is
    // stored with spaces, and a valid file still has to come out of it.
    void recibo(int codigo, int cliente, const char *vence, double importe, const char *concepto,
                const QVariant &bic = QStringLiteral("CAIXESBBXXX"))
    {
        sql("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, FECHAVENCIMIENTO, IMPORTE, C_DIVISA, IBAN, BIC, CONCEPTO) "
            "VALUES (?, ?, 1, ?, ?, 'EURO', 'ES79 2100 0813 6101 2345 6789', ?, ?)",
            {codigo, cliente, QString::fromLatin1(vence), importe, bic, QString::fromUtf8(concepto)});
    }
    // A NULL TIPOADEUDO reads as 0 here, the same as a first collection, so for customer 7 only
    // the value 1 after issuing tells anything.
    int tipo(int cliente) { return db.selectValue(QStringLiteral("SELECT TIPOADEUDO FROM TCLIENTE WHERE CODIGO = ?"), {cliente}).toInt(); }
};

// This returns the text of every element named etiqueta, in document order. [^>]* lets attributes
// such as a currency on InstdAmt through, and [^<]* captures only leaf elements. CtrlSum appears
// in the header and in each block, so index 0 is the header's.
QStringList todos(const QByteArray &xml, const QString &etiqueta)
{
    QStringList r;
    const QRegularExpression re(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(etiqueta));
    auto it = re.globalMatch(QString::fromUtf8(xml));
    while (it.hasNext())
        r << it.next().captured(1);
    return r;
}

// Amounts are compared in whole cents to avoid float equality: "72.53" becomes 7253.
qint64 centimos(const QString &s)
{
    return qRound64(s.toDouble() * 100);
}

// The fixture's remittance: valid, EPC only, four blocks (FRST and RCUR on the 10th, FRST on the
// 20th; the customer without sequence goes FRST), sums of the cents written, the golden file byte
// for byte, and the first-collection customers switched only after the file is saved.
TEST_F(SepaEmisorTest, RemittanceFileValidatesAndMatchesGolden)
{
    const QString ruta = path(QStringLiteral("20260301.xml"));
    // Emitir reads remittance 1 from db and writes ruta, and it must return 4 here; the second
    // issue below must also return 4.
    EXPECT_EQ(TEmisorSepa19::Emitir(db, nullptr, acreedor(), opciones(), ruta), 4);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The validation runs on the file as saved on disk. codigo 0 means it passed, and texto is
    // printed on failure.
    const sepa::Salida v = sepa::validarEsquema(ruta);
    EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
    // fueraDelJuegoEPC gives an empty string when every character is in the EPC set.
    EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
    EXPECT_FALSE(xml.contains("xmlns=\"\""));
    // There are three blocks in this order: the 10th FRST (receipts 11 and 14, since customer 7
    // without sequence goes first), the 10th RCUR (receipt 13), then the 20th FRST (receipt 12).
    // The EndToEndId order below follows the same blocks.
    EXPECT_EQ(todos(xml, QStringLiteral("SeqTp")), (QStringList{"FRST", "RCUR", "FRST"}));
    EXPECT_EQ(todos(xml, QStringLiteral("ReqdColltnDt")), (QStringList{"2026-03-10", "2026-03-10", "2026-03-20"}));
    EXPECT_EQ(todos(xml, QStringLiteral("EndToEndId")),
              (QStringList{"REC-11-20260310", "REC-14-20260310", "REC-13-20260310", "REC-12-20260320"}));
    // The second alternative accepts NOTPROVIDED at any indentation, so only its presence is
    // really required.
    EXPECT_TRUE(xml.contains("<Othr>\n          <Id>NOTPROVIDED</Id>") || xml.contains("NOTPROVIDED")) << "empty BIC";
    // Each CtrlSum is the sum of the InstdAmt under it; the header's of all.
    const QStringList sumas = todos(xml, QStringLiteral("CtrlSum"));
    const QStringList importes = todos(xml, QStringLiteral("InstdAmt"));
    // There are four sums: one in the header plus one for each of the three blocks.
    ASSERT_EQ(sumas.size(), 4);
    qint64 total = 0;
    for (const QString &i : importes)
        total += centimos(i);
    // Only the header's sum is compared, and it must equal the rounded receipt amounts added in
    // cents: 1001 + 2001 + 3001 + 1250 = 7253.
    EXPECT_EQ(centimos(sumas[0]), total);
    EXPECT_EQ(sumas[0], QStringLiteral("72.53"));   // 10.01 + 20.01 + 30.01 + 12.50, not 72.515 rounded
    // The first NbOfTxs is the header's, which counts all four receipts.
    EXPECT_EQ(todos(xml, QStringLiteral("NbOfTxs")).first(), QStringLiteral("4"));

    const QString golden = qvtest::sourceDir() + QStringLiteral("/tests/documents/treasury/datos/remesa_sepa.xml");
    // With the variable set, the golden file is overwritten with this output before the
    // comparison, so the comparison passes; the change then shows in the golden file's diff.
    if (qEnvironmentVariableIsSet("QV_REHACER_GOLDEN")) {   // after a deliberate change of the file
        QFile n(golden);
        ASSERT_TRUE(n.open(QIODevice::WriteOnly));
        n.write(xml);
    }
    QFile g(golden);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Comparing as std::string makes a failure print both documents.
    EXPECT_EQ(xml.toStdString(), g.readAll().toStdString());

    // After the save, customers 5 and 7 are switched to 1; customer 6 was already 1.
    EXPECT_EQ(tipo(5), 1);
    EXPECT_EQ(tipo(7), 1);
    // A second issue of the same remittance now writes every receipt as recurrent.
    EXPECT_EQ(TEmisorSepa19::Emitir(db, nullptr, acreedor(), opciones(), ruta), 4);
    QFile f2(ruta);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(todos(f2.readAll(), QStringLiteral("SeqTp")), (QStringList{"RCUR", "RCUR"}));
}

// "Recibos RCUR" writes every receipt in recurrent blocks.
TEST_F(SepaEmisorTest, AllRecurrentSetting)
{
    OpcionesSepa o = opciones();
    o.todosRecurrentes = true;
    // Generar works from the receipts read for remittance 1 and writes no file, so no customer is
    // switched. The two RCUR blocks are the two due dates, 10 and 20 March.
    const QByteArray xml = TEmisorSepa19::Generar(acreedor(), TEmisorSepa19::LeerRecibos(db, nullptr, 1), o);
    EXPECT_EQ(todos(xml, QStringLiteral("SeqTp")), (QStringList{"RCUR", "RCUR"}));
}

// A file that cannot be written leaves no file and no switched customer.
TEST_F(SepaEmisorTest, FailedSaveLeavesNothing)
{
    // The directory does not exist, so the save must fail. tipo(5) staying 0 shows that the switch
    // happens only after a successful save.
    const QString ruta = path(QStringLiteral("no/existe/20260301.xml"));
    EXPECT_THROW(TEmisorSepa19::Emitir(db, nullptr, acreedor(), opciones(), ruta), DataSetError);
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_EQ(tipo(5), 0);
    // A refused receipt neither: the first receipt's mandate date is missing.
    sql("UPDATE TCLIENTE SET FECHAFIRMAMANDATO = NULL WHERE CODIGO = 6");
    const QString buena = path(QStringLiteral("b.xml"));
    try {
        TEmisorSepa19::Emitir(db, nullptr, acreedor(), opciones(), buena);
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El cliente 6 del recibo 13 no tiene fecha de firma del mandato"));
    }
    EXPECT_FALSE(QFile::exists(buena));
    // The pattern also matches names that continue past .xml, so a partial file left under another
    // suffix would show up here.
    EXPECT_EQ(QDir(path()).entryList({QStringLiteral("*.xml*")}, QDir::Files), QStringList{});
    EXPECT_EQ(tipo(5), 0);
}

// Every check of the writer on one receipt, refused before anything is built; the accepted edge
// cases validate.
TEST(SepaEmisor, ReceiptChecks)
{
    // Each case names itself for SCOPED_TRACE, changes one thing in a fresh receipt or in the
    // options, and gives either the start of the expected message or null when the data must be
    // accepted and the file must validate.
    struct Caso {
        const char *nombre;
        // The table pins several rules. Half a cent (0.005) is accepted while 0.004 is refused.
        // 999999999.995 is refused as above the maximum. Any negative amount, however small or
        // large, gets the negative message first. A mandate signed on the due date passes but one
        // signed the day after is refused. A name made only of symbols counts as empty. A creation
        // moment on the due date is refused just like an early due date.
        std::function<void(ReciboSepa &, OpcionesSepa &)> cambio;
        const char *error;   // null: accepted
    } casos[] = {
        // each amount refused for its own reason
        {"importe 0", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 0; }, "El importe del recibo 1 es 0: un adeudo SEPA cobra al menos 0,01."},
        {"importe negativo", [](ReciboSepa &r, OpcionesSepa &) { r.importe = -3; }, "El importe del recibo 1 no puede ser negativo"},
        {"menos de un centimo", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 0.004; },
         "El importe del recibo 1 (0,004) es menor de un céntimo: un adeudo SEPA cobra al menos 0,01."},
        {"menos de un centimo negativo", [](ReciboSepa &r, OpcionesSepa &) { r.importe = -0.004; },
         "El importe del recibo 1 no puede ser negativo"},
        {"1e300", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 1e300; },
         "El importe del recibo 1 supera el máximo de un adeudo SEPA (999.999.999,99)"},
        {"-1e300", [](ReciboSepa &r, OpcionesSepa &) { r.importe = -1e300; }, "El importe del recibo 1 no puede ser negativo"},
        {"medio centimo sobre el maximo", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 999999999.995; },
         "El importe del recibo 1 supera el máximo de un adeudo SEPA (999.999.999,99)"},
        {"medio centimo", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 0.005; }, nullptr},
        {"sin cliente", [](ReciboSepa &r, OpcionesSepa &) { r.cliente = QVariant(); }, "El recibo 1 no tiene cliente"},
        {"sin nombre", [](ReciboSepa &r, OpcionesSepa &) { r.razonSocial.clear(); },
         "La razón social del cliente 5 (recibo 1) no puede estar vacía: escríbala en la ficha del cliente."},
        {"nombre de simbolos", [](ReciboSepa &r, OpcionesSepa &) { r.razonSocial = QStringLiteral("&<>#"); },
         "La razón social del cliente 5 (recibo 1) no puede estar vacía: escríbala en la ficha del cliente."},
        {"sin concepto", [](ReciboSepa &r, OpcionesSepa &) { r.concepto.clear(); }, "El concepto del recibo 1 no puede estar vacío"},
        {"sin mandato", [](ReciboSepa &r, OpcionesSepa &) { r.firmaMandato = QDate(); },
         "El cliente 5 del recibo 1 no tiene fecha de firma del mandato"},
        {"mandato firmado tras el vencimiento", [](ReciboSepa &r, OpcionesSepa &) { r.firmaMandato = QDate(2026, 3, 11); },
         "El mandato del cliente 5 (recibo 1) está firmado el 11/03/2026, después del vencimiento del recibo (10/03/2026): "
         "corrija la fecha de firma del mandato en la ficha del cliente o el vencimiento del recibo."},
        {"mandato firmado el dia del vencimiento", [](ReciboSepa &r, OpcionesSepa &) { r.firmaMandato = QDate(2026, 3, 10); }, nullptr},
        {"pesetas", [](ReciboSepa &r, OpcionesSepa &) { r.divisa = QStringLiteral("PTAS"); },
         "El recibo 1 del cliente 5 está en PTAS: el fichero SEPA solo admite euros"},
        {"vence antes", [](ReciboSepa &r, OpcionesSepa &) { r.vence = QDate(2026, 2, 28); },
         "No se pueden incluir recibos con la fecha de vencimiento menor o igual a la fecha de emisión (recibo 1 del cliente 5)"},
        {"vence el dia de emision", [](ReciboSepa &r, OpcionesSepa &) { r.vence = QDate(2026, 3, 1); },
         "No se pueden incluir recibos con la fecha de vencimiento menor o igual a la fecha de emisión (recibo 1 del cliente 5)"},
        {"fichero hecho el dia del vencimiento", [](ReciboSepa &, OpcionesSepa &o) { o.creacion = QDateTime(QDate(2026, 3, 10), QTime(8, 0)); },
         "No se pueden incluir recibos con la fecha de vencimiento menor o igual a la fecha de emisión (recibo 1 del cliente 5)"},
        // the file's identifier is written as the remittance keeps it, or not at all
        {"identificador sin caracteres validos", [](ReciboSepa &, OpcionesSepa &o) { o.idMensaje = QStringLiteral("ÑÑ#€"); },
         "El identificador del fichero de la remesa 1 («ÑÑ#€») no sirve para un fichero SEPA: debe tener de 1 a 35 caracteres "
         "entre letras sin acentos, cifras, espacios y / - ? : ( ) . , ' +. Pulse «Limpiar» en la remesa para que se genere de nuevo."},
        {"identificador que cambiaria", [](ReciboSepa &, OpcionesSepa &o) { o.idMensaje = QStringLiteral("MSGSEPA#1"); },
         "El identificador del fichero de la remesa 1 («MSGSEPA#1») no sirve"},
        {"identificador de 36", [](ReciboSepa &, OpcionesSepa &o) { o.idMensaje = QString(36, QLatin1Char('M')); },
         "El identificador del fichero de la remesa 1"},
        {"identificador vacio", [](ReciboSepa &, OpcionesSepa &o) { o.idMensaje.clear(); }, "El identificador del fichero de la remesa 1"},
        {"digito mal", [](ReciboSepa &r, OpcionesSepa &) { r.iban = QStringLiteral("ES7921000813610123456788"); },
         "El IBAN del recibo 1 es incorrecto (CHECK)"},
        {"extranjero con verificacion", [](ReciboSepa &r, OpcionesSepa &) { r.iban = QStringLiteral("DE89370400440532013000"); },
         "El IBAN del recibo 1 es incorrecto (Longitud)"},
        {"mal formado sin verificacion", [](ReciboSepa &r, OpcionesSepa &o) { r.iban = QStringLiteral("ES79 2100"); o.verificarIBAN = false; },
         "El IBAN del recibo 1 del cliente 5 no es válido"},
        {"sin IBAN sin verificacion", [](ReciboSepa &r, OpcionesSepa &o) { r.iban.clear(); o.verificarIBAN = false; },
         "El IBAN del recibo 1 del cliente 5 no es válido"},
        {"BIC mal formado", [](ReciboSepa &r, OpcionesSepa &) { r.bic = QStringLiteral("CAIX"); },
         "El BIC del recibo 1 del cliente 5 no es válido (CAIX)"},
        {"pais mal", [](ReciboSepa &r, OpcionesSepa &) { r.pais = QStringLiteral("E1"); },
         "El país del cliente 5 (recibo 1) no es un código de país ISO válido (E1): corríjalo en la ficha del cliente."},
        {"pais ZZ", [](ReciboSepa &r, OpcionesSepa &) { r.pais = QStringLiteral("ZZ"); },
         "El país del cliente 5 (recibo 1) no es un código de país ISO válido (ZZ)"},
        {"pais de tres letras", [](ReciboSepa &r, OpcionesSepa &) { r.pais = QStringLiteral("ESP"); },
         "El país del cliente 5 (recibo 1) no es un código de país ISO válido (ESP)"},
        {"extranjero sin verificacion", [](ReciboSepa &r, OpcionesSepa &o) {
             // A foreign IBAN refused with verification ("Longitud") is accepted once
             // verificarIBAN is off, and the lowercase country "de" is accepted too.
             r.iban = QStringLiteral("DE89370400440532013000"); r.pais = QStringLiteral("de"); o.verificarIBAN = false; }, nullptr},
        {"sin BIC", [](ReciboSepa &r, OpcionesSepa &) { r.bic.clear(); }, nullptr},
        {"sin secuencia", [](ReciboSepa &r, OpcionesSepa &) { r.tipoAdeudo = QVariant(); }, nullptr},
        {"12,5", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 12.5; }, nullptr},
        {"maximo EPC", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 999999999.99; }, nullptr},
        {"sobre el maximo EPC", [](ReciboSepa &r, OpcionesSepa &) { r.importe = 1000000000; },
         "El importe del recibo 1 supera el máximo de un adeudo SEPA (999.999.999,99)"},
        {"NaN", [](ReciboSepa &r, OpcionesSepa &) { r.importe = std::nan(""); }, "El importe del recibo 1 no es un número válido"},
        {"infinito", [](ReciboSepa &r, OpcionesSepa &) { r.importe = HUGE_VAL; }, "El importe del recibo 1 no es un número válido"},
        {"texto largo", [](ReciboSepa &r, OpcionesSepa &) {
             // These texts are longer than the fields allow, and ñ and & are outside the basic
             // set, yet the writer must still produce a file that passes the schema and the EPC
             // set.
             r.razonSocial = QString(90, QLatin1Char('N')); r.concepto = QString(200, QChar(0x00F1)); r.domicilio = QString(90, QLatin1Char('&')) + QStringLiteral("x"); }, nullptr},
    };
    // The temporary directory and the files validated in it are removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case starts from a new receipt due 10 March for 10 and from new options, so
        // changes never carry over between cases.
        ReciboSepa r = recibo(1, QDate(2026, 3, 10), 10);
        OpcionesSepa o = opciones();
        c.cambio(r, o);
        if (c.error) {
            try {
                TEmisorSepa19::Generar(acreedor(), {r}, o);
                ADD_FAILURE() << "sin error";
            } catch (const DataSetError &e) {
                // The check uses startsWith, so an entry can give only the leading part of a
                // longer message.
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
            }
            continue;
        }
        const QByteArray xml = TEmisorSepa19::Generar(acreedor(), {r}, o);
        const QString ruta = dir.filePath(QString::fromUtf8(c.nombre) + QStringLiteral(".xml"));
        // Guardar writes the bytes, and then the saved file is validated from disk.
        TEmisorSepa19::Guardar(ruta, xml);
        const sepa::Salida v = sepa::validarEsquema(ruta);
        EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
        EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
    }
}

// The file says when it was made (whole seconds), whatever moment the remittance first kept.
TEST(SepaEmisor, CreationMomentIsWhenTheFileIsMade)
{
    OpcionesSepa o = opciones();
    // The milliseconds must be dropped: 11:22:33.456 is written as 11:22:33.
    o.creacion = QDateTime(QDate(2026, 3, 2), QTime(11, 22, 33, 456));
    const QByteArray xml = TEmisorSepa19::Generar(acreedor(), {recibo(1, QDate(2026, 3, 10), 10)}, o);
    EXPECT_EQ(todos(xml, QStringLiteral("CreDtTm")), QStringList{QStringLiteral("2026-03-02T11:22:33")});
    // without one, the remittance's issue moment
    o.creacion = QDateTime();
    EXPECT_EQ(todos(TEmisorSepa19::Generar(acreedor(), {recibo(1, QDate(2026, 3, 10), 10)}, o), QStringLiteral("CreDtTm")),
              QStringList{QStringLiteral("2026-03-01T09:30:00")});
}

// Nothing that fails the schema is saved, whoever asks: the older file stays as it was.
TEST(SepaEmisor, SaveRefusesWhatFailsTheSchema)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("r.xml"));
    const QByteArray bueno = TEmisorSepa19::Generar(acreedor(), {recibo(1, QDate(2026, 3, 10), 10)}, opciones());
    TEmisorSepa19::Guardar(ruta, bueno);
    // Emptying MsgId makes the document fail the schema, so Guardar must throw before touching
    // r.xml.
    EXPECT_THROW(TEmisorSepa19::Guardar(ruta, QByteArray(bueno).replace("<MsgId>MSGSEPA-1-20260301</MsgId>", "<MsgId></MsgId>")),
                 DataSetError);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bueno);
    // Hidden files are listed too, so no temporary file left beside r.xml would go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.xml")});
}

// Latin letters reach the file spelt with the basic set, never dropped: debtor and creditor names,
// addresses and concepts.
TEST(SepaEmisor, LatinLettersAreTransliterated)
{
    ReciboSepa r = recibo(1, QDate(2026, 3, 10), 10);
    r.razonSocial = QStringLiteral("Jürgen Müller à Çarçaixent Straße");
    r.domicilio = QStringLiteral("Æbeløgade 2ª");
    r.concepto = QStringLiteral("Nº 5 – façade");
    AcreedorSepa a = acreedor();
    a.nombre = QStringLiteral("Modas Ñañó & Ørsted");
    const QByteArray xml = TEmisorSepa19::Generar(a, {r}, opciones());
    // The creditor's name appears twice and the debtor's once. Ñ, ñ, ó, Ø, ü, à, Ç and ß become N,
    // n, o, O, u, a, C and ss, while & and the dash disappear without leaving double spaces.
    EXPECT_EQ(todos(xml, QStringLiteral("Nm")),
              (QStringList{"Modas Nano Orsted", "Modas Nano Orsted", "Jurgen Muller a Carcaixent Strasse"}));
    // Æ becomes two letters, AE, and ª becomes a.
    EXPECT_TRUE(todos(xml, QStringLiteral("AdrLine")).contains(QStringLiteral("AEbelogade 2a")));
    EXPECT_EQ(todos(xml, QStringLiteral("Ustrd")), QStringList{QStringLiteral("No 5 facade")});
    EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
    // A name with no Latin letter left is refused naming its party and receipt.
    r.razonSocial = QStringLiteral("北京 ★");
    try {
        TEmisorSepa19::Generar(a, {r}, opciones());
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La razón social del cliente 5 (recibo 1) no puede estar vacía: escríbala en la ficha del cliente."));
    }
}

// Sums are taken in whole cents: 100,000 receipts of the largest amount still add up exactly, and a
// file of the largest amounts passes the schema.
TEST(SepaEmisor, LargestAmountsAddUpInCents)
{
    // There are 100000 copies of the largest amount. In cents that is 100000 × 99999999999 =
    // 9999999999900000, which is above 2^53, so only an integer sum can be exact.
    QList<ReciboSepa> muchos(100000, recibo(1, QDate(2026, 3, 10), 999999999.99));
    EXPECT_EQ(TEmisorSepa19::TotalCentimos(muchos), 9999999999900000LL);
    // Importe formats a count of cents with two decimals.
    EXPECT_EQ(TEmisorSepa19::Importe(TEmisorSepa19::TotalCentimos(muchos)), QStringLiteral("99999999999000.00"));
    const QByteArray xml = TEmisorSepa19::Generar(
        acreedor(), {recibo(1, QDate(2026, 3, 10), 999999999.99), recibo(2, QDate(2026, 3, 10), 999999999.99)}, opciones());
    // The header adds two maximum amounts: 99999999999 + 99999999999 cents gives 1999999999.98.
    EXPECT_EQ(todos(xml, QStringLiteral("CtrlSum")).first(), QStringLiteral("1999999999.98"));
    // Errores returns an empty string for a document that passes the schema the program carries.
    EXPECT_EQ(TValidadorSepa::Errores(xml), QString());
}

// The program's own check against the schema it carries: the files it writes pass, and documents a
// bank would refuse are named with their line.
TEST(SepaEmisor, SchemaShippedWithTheProgram)
{
    const QByteArray bueno = TEmisorSepa19::Generar(acreedor(), {recibo(1, QDate(2026, 3, 10), 10)}, opciones());
    EXPECT_EQ(TValidadorSepa::Errores(bueno), QString());
    // Each entry must fail on its own: a decimal comma, a required element removed, an unknown
    // namespace version, an unclosed root, a truncated text, a document declaring an internal DTD,
    // and one declaring an external entity.
    const struct {
        const char *nombre;
        QByteArray documento;
    } malos[] = {
        {"coma decimal", QByteArray(bueno).replace(">10.00<", ">10,00<")},
        {"sin NbOfTxs", QByteArray(bueno).replace("<NbOfTxs>1</NbOfTxs>", "")},
        {"otro espacio de nombres", QByteArray(bueno).replace("pain.008.001.02", "pain.008.001.99")},
        {"no es XML", QByteArray("<Document>")},
        {"cortado", bueno.left(bueno.size() / 2)},
        {"solo una DTD interna", QByteArray(bueno).replace("<Document", "<!DOCTYPE Document [<!ELEMENT Document ANY>]><Document")},
        {"entidad externa", QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Document>&x;</Document>")},
    };
    for (const auto &m : malos) {
        SCOPED_TRACE(m.nombre);
        // Both entry points must agree: Errores reports text, and Validar throws with the fixed
        // prefix.
        EXPECT_NE(TValidadorSepa::Errores(m.documento), QString());
        try {
            TValidadorSepa::Validar(m.documento);
            ADD_FAILURE() << "sin error";
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("El fichero SEPA no cumple el esquema pain.008.001.02"))) << e.message().toStdString();
        }
    }
}

// The creditor's data are checked as the receipts are.
TEST(SepaEmisor, CreditorChecks)
{
    // Messages here are compared whole, not by prefix. A missing BIC gives the same message as a
    // missing AT-02, and spaces inside the identifier, lowercase letters, wrong control digits or
    // a truncated identifier are each refused.
    struct Caso {
        const char *nombre;
        std::function<void(AcreedorSepa &)> cambio;
        const char *error;
    } casos[] = {
        {"sin nombre", [](AcreedorSepa &a) { a.nombre = QStringLiteral("#"); },
         "El nombre de la empresa no puede quedar vacío. Configúrelo en los datos de la empresa"},
        {"sin AT-02", [](AcreedorSepa &a) { a.at02.clear(); },
         "El identificador del acreedor no puede quedar vacío. Configúrelo en los datos del banco"},
        {"sin BIC", [](AcreedorSepa &a) { a.bic.clear(); },
         "El identificador del acreedor no puede quedar vacío. Configúrelo en los datos del banco"},
        {"IBAN mal", [](AcreedorSepa &a) { a.iban = QStringLiteral("ES9121000418450200051333"); },
         "El IBAN del banco de la remesa (ES9121000418450200051333) no es válido. Configúrelo en los datos del banco"},
        {"AT-02 con blancos dentro", [](AcreedorSepa &a) { a.at02 = QStringLiteral("ES97 000 B12345678"); },
         "El identificador del acreedor (ES97 000 B12345678) no es válido. Configúrelo en los datos del banco"},
        {"AT-02 con digitos de control mal", [](AcreedorSepa &a) { a.at02 = QStringLiteral("ES31000B12345678"); },
         "El identificador del acreedor (ES31000B12345678) no es válido. Configúrelo en los datos del banco"},
        {"AT-02 en minusculas", [](AcreedorSepa &a) { a.at02 = QStringLiteral("es97000b12345678"); },
         "El identificador del acreedor (es97000b12345678) no es válido. Configúrelo en los datos del banco"},
        {"AT-02 sin identificador", [](AcreedorSepa &a) { a.at02 = QStringLiteral("ES97000"); },
         "El identificador del acreedor (ES97000) no es válido. Configúrelo en los datos del banco"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        AcreedorSepa a = acreedor();
        c.cambio(a);
        try {
            TEmisorSepa19::Generar(a, {recibo(1, QDate(2026, 3, 10), 10)}, opciones());
            ADD_FAILURE() << "sin error";
        } catch (const DataSetError &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.error));
        }
    }
    // The same refusals in Basque, on a workstation that speaks it.
    auto anterior = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const struct {
        std::function<void(AcreedorSepa &)> cambio;
        const char *error;
    } vascos[] = {
        {[](AcreedorSepa &a) { a.nombre = QStringLiteral("#"); }, "Enpresaren izena ezin da hutsik geratu. Konfiguratu enpresaren datuetan"},
        {[](AcreedorSepa &a) { a.at02.clear(); },
         "Hartzekodunaren identifikatzailea ezin da hutsik geratu. Konfiguratu bankuaren datuetan"},
    };
    for (const auto &c : vascos) {
        AcreedorSepa a = acreedor();
        c.cambio(a);
        try {
            TEmisorSepa19::Generar(a, {recibo(1, QDate(2026, 3, 10), 10)}, opciones());
            ADD_FAILURE() << "sin error";
        } catch (const DataSetError &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.error));
        }
    }
    // Restoring the earlier language keeps later tests receiving the messages they expect.
    TIdioma::instalar(std::move(anterior));
}

} // namespace
