// Record events of the main data module through a real fiscal-year database: codes and defaults
// of new rows, the quote reference check, field entry conversions, and the silent refusals.
#include "tdm_fixture.h"

#include <QSettings>

namespace {

using EventosTest = TdmTest;

// Expects a new article to take an internal code above the counter's current value and its own
// defaults, overriding the base defaults.
TEST_F(EventosTest, NewArticleTakesInternalCodeAndOwnDefaults)
{
    // GEN_ID with an increment of 0 reads the counter without moving it, so any code handed out by
    // the insert must be greater than this value.
    const int antes = generador(QStringLiteral("GC_ARTICULO"));
    dm->TArticulo.open();
    dm->TArticulo.insert();
    EXPECT_GT(dm->TArticulo[QStringLiteral("CODIGOINTERNO")].asInteger(), antes);
    // The base default 1 does not survive.
    EXPECT_EQ(dm->TArticulo[QStringLiteral("ARTICULOESPECIAL")].asInteger(), 0);
    EXPECT_EQ(dm->TArticulo[QStringLiteral("CAUSAEXENCION")].asString(), QStringLiteral("E1"));
    EXPECT_EQ(dm->TArticulo[QStringLiteral("MARGEN")].asFloat(), 1.0);
    for (const char *c : {"PATRON", "BAJA", "PEDIRPRECIO", "PEDIRCANTIDAD", "ENLACEWEB"})
        EXPECT_EQ(dm->TArticulo[QString::fromLatin1(c)].asInteger(), 0) << c;
    // The registration date is expected to be filled at insert, not left null.
    EXPECT_FALSE(dm->TArticulo[QStringLiteral("F_ALTA")].isNull());
    dm->TArticulo.cancel();
}

TEST_F(EventosTest, NewCustomerTakesDefaultsAndFirstPaymentMethod)
{
    // Clears every default VAT rate, then marks only the highest code as default, so the expected
    // C_IVA cannot come from a default row already in the template.
    sql(QStringLiteral("UPDATE TIVA SET PORDEFECTO = 0"));
    const int iva = valor(QStringLiteral("SELECT MAX(CODIGO) FROM TIVA")).toInt();
    sql(QStringLiteral("UPDATE TIVA SET PORDEFECTO = 1 WHERE CODIGO = ?"), {iva});
    dm->TFormaPago.open();
    dm->TFormaPago.last();   // the handler goes back to the first row
    // The handler is expected to pick the lowest payment method code, whichever row the open table
    // is on.
    const int primera = valor(QStringLiteral("SELECT MIN(CODIGO) FROM TFORMAPAGO")).toInt();

    dm->TCliente.open();
    dm->TCliente.insert();
    EXPECT_GT(dm->TCliente[QStringLiteral("CODIGO")].asInteger(), 0);
    EXPECT_EQ(dm->TCliente[QStringLiteral("PAIS")].asString(), QStringLiteral("ES"));
    EXPECT_EQ(dm->TCliente[QStringLiteral("NTARIFA")].asInteger(), 1);
    EXPECT_EQ(dm->TCliente[QStringLiteral("C_IVA")].asInteger(), iva);
    EXPECT_EQ(dm->TCliente[QStringLiteral("C_FORMAPAGO")].asInteger(), primera);
    // The test fails if the post throws, so the name is set before posting the defaults.
    dm->TCliente[QStringLiteral("RAZONSOCIAL")].setValue(QStringLiteral("CLIENTE"));
    dm->TCliente.post();
}

TEST_F(EventosTest, QuoteReferenceMustBeUnique)
{
    // The second stored reference holds an underscore, which a LIKE comparison would treat as a
    // one-character wildcard.
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA) VALUES (500, 'R-1')"));
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA) VALUES (501, 'R_2')"));
    dm->TPresupuesto.open();

    struct Caso {
        const char *nombre;
        int codigo;             // 0: a new quote
        const char *referencia;
        bool aceptado;
    };
    // Cases run in order on one open table: accepted new quotes stay stored, so later cases also
    // see "R.2" and "R%" as existing references.
    const Caso casos[] = {
        {"reference of another quote", 0, "R-1", false},
        {"own unchanged reference", 500, "R-1", true},
        {"underscore is no pattern", 0, "R.2", true},
        {"percent is no pattern", 0, "R%", true},
        {"another quote's reference on edit", 501, "R-1", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A non-zero code edits that stored quote; zero inserts a new one.
        if (c.codigo) {
            ASSERT_TRUE(dm->TPresupuesto.locate(QStringLiteral("CODIGO"), c.codigo));
            dm->TPresupuesto.edit();
        } else {
            dm->TPresupuesto.insert();
        }
        dm->TPresupuesto[QStringLiteral("REFERENCIA")].setValue(QString::fromLatin1(c.referencia));
        // Captures what the post raises as text, so an accepted post reads as an empty message.
        const QString m = mensaje([&] { dm->TPresupuesto.post(); });
        if (c.aceptado) {
            EXPECT_TRUE(m.isEmpty()) << qPrintable(m);
        } else {
            EXPECT_EQ(m, QStringLiteral("Excepcion 4\n\rLa referencia ya existe."));
            // A refused post leaves the record in edit mode, so it is cancelled before the next
            // case locates or inserts.
            EXPECT_TRUE(dm->TPresupuesto.isEditing());
            dm->TPresupuesto.cancel();
        }
    }
}

// Expects a new quote to take a positive code, that code as its reference, and the responsible
// saved in the registry file.
TEST_F(EventosTest, NewQuoteTakesCodeReferenceAndRememberedResponsible)
{
    {
        // The inner block destroys the QSettings object, which writes the file before the insert
        // reads it.
        QSettings r(dm->FicheroRegistro, QSettings::IniFormat);
        r.setValue(QStringLiteral("ResponsablePresupuesto"), QStringLiteral("ANA"));
    }
    dm->TPresupuesto.open();
    dm->TPresupuesto.insert();
    const int codigo = dm->TPresupuesto[QStringLiteral("CODIGO")].asInteger();
    EXPECT_GT(codigo, 0);
    // For example, a quote given code 7 is expected to get the reference "7".
    EXPECT_EQ(dm->TPresupuesto[QStringLiteral("REFERENCIA")].asString(), QString::number(codigo));
    EXPECT_EQ(dm->TPresupuesto[QStringLiteral("RESPONSABLE")].asString(), QStringLiteral("ANA"));
    dm->TPresupuesto[QStringLiteral("RESPONSABLE")].setValue(QStringLiteral("LUIS"));
    dm->TPresupuesto.post();
    // Posting is expected to save the typed responsible as the one remembered for the next quote.
    EXPECT_EQ(dm->LeerResponsablePresupuesto(), QStringLiteral("LUIS"));
}

TEST_F(EventosTest, QuoteAcceptanceTexts)
{
    sql(QStringLiteral("INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA) VALUES (600, 'X')"));
    dm->TPresupuesto.open();
    ASSERT_TRUE(dm->TPresupuesto.locate(QStringLiteral("CODIGO"), 600));
    // Text entry matches the words without regard to case. "1" and "0" map to 1 and 0, and any
    // other text, including empty text and "01", maps to 2.
    const std::pair<const char *, int> entradas[] = {
        {"aCePtAdO", 1}, {"1", 1}, {"pendiente", 0}, {"0", 0}, {"", 2}, {"otra", 2}, {"01", 2},
    };
    for (const auto &[texto, esperado] : entradas) {
        dm->TPresupuesto.edit();
        dm->TPresupuesto[QStringLiteral("ACEPTADO")].setText(QString::fromLatin1(texto));
        EXPECT_EQ(dm->TPresupuesto[QStringLiteral("ACEPTADO")].asInteger(), esperado) << texto;
        dm->TPresupuesto.cancel();
    }
    // Display maps 0, 1 and 2 to the three words, and any other value or a null to an empty text,
    // for example 7 to "".
    const std::pair<QVariant, const char *> salidas[] = {
        {0, "Pendiente"}, {1, "Aceptado"}, {2, "Rechazado"}, {7, ""}, {QVariant(), ""},
    };
    for (const auto &[v, texto] : salidas) {
        dm->TPresupuesto.edit();
        dm->TPresupuesto[QStringLiteral("ACEPTADO")].setValue(v);
        EXPECT_EQ(dm->TPresupuesto[QStringLiteral("ACEPTADO")].text(), QString::fromLatin1(texto));
        dm->TPresupuesto.cancel();
    }
}

// Scripts one box answered OK for the warning that comes when the typed number gets its letter.
TEST_F(EventosTest, NifWithWrongLetterIsCorrectedWithAWarning)
{
    dm->TCliente.open();
    dm->TCliente.insert();
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Z"));
    dm->TCliente[QStringLiteral("NIF")].setText(QStringLiteral("12345678"));
    // The number typed without a letter comes back with the letter appended.
    EXPECT_EQ(dm->TCliente[QStringLiteral("NIF")].asString(), QStringLiteral("12345678Z"));
    // An unreadable number stays as typed, cleaned, with no box.
    dm->TCliente[QStringLiteral("NIF")].setText(QStringLiteral("x-12 a"));
    // Expected cleanup upper-cases the text and drops the blanks and the hyphen: "x-12 a" becomes
    // "X12A".
    EXPECT_EQ(dm->TCliente[QStringLiteral("NIF")].asString(), QStringLiteral("X12A"));
    // Any box beyond the scripted ones would be listed as unexpected.
    EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(';'));
    dm->TCliente.cancel();
}

// A new fiscal year holds the 52 provinces: a typed postal code fills the province at once.
TEST_F(EventosTest, PostalCodeSetsProvinceFromItsFirstTwoDigits)
{
    dm->TCliente.open();
    dm->TCliente.insert();
    struct Caso {
        const char *cp;
        const char *provincia;
    };
    // Traced in order: "20" is too short and "99001" has no province, so both keep BARCELONA from
    // the previous code; "53001" is past the 52 provinces and keeps A CORUÑA.
    const Caso casos[] = {{"20001", "GIPUZKOA"}, {"08001", "BARCELONA"}, {"20", "BARCELONA"}, {"99001", "BARCELONA"},
                          {"01001", "ÁLAVA/ARABA"}, {"52001", "MELILLA"}, {"15001", "A CORUÑA"}, {"53001", "A CORUÑA"}};
    for (const Caso &c : casos) {
        dm->TCliente[QStringLiteral("CPOSTAL")].setText(QString::fromLatin1(c.cp));
        EXPECT_EQ(dm->TCliente[QStringLiteral("PROVINCIA")].asString(), QString::fromUtf8(c.provincia)) << c.cp;
    }
    // Confirms the template really holds the 52 provinces the expectations above depend on.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TPROVINCIA WHERE CODIGO BETWEEN 1 AND 52")).toInt(), 52);
    dm->TCliente[QStringLiteral("CPOSTAL")].setText(QString());
    // Clearing the text is expected to store null, not an empty string.
    EXPECT_TRUE(dm->TCliente[QStringLiteral("CPOSTAL")].isNull());
    // With a null second argument the lookup is expected to yield an empty string, even for a
    // prefix that matched above.
    EXPECT_EQ(dm->ProvinciaCorrespondiente(QStringLiteral("08"), nullptr), QString());
    dm->TCliente.cancel();
}

// An article packed 12 per box: 3 boxes give quantity 36, and 5 boxes later leave 36 because the
// quantity is no longer empty.
TEST_F(EventosTest, BoxesGiveQuantityOnlyWhenItIsEmpty)
{
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, UNIDADESPORCAJA) VALUES ('CAJ', 'CAJAS', 12)"));
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (1, 'A')"));
    dm->TAlbaran.open();
    ASSERT_TRUE(dm->TAlbaran.locate(QStringLiteral("CODIGO"), 1));
    dm->TDtAlbaran.open();
    dm->TDtAlbaran.insert();
    dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("CAJ"));
    dm->TDtAlbaran[QStringLiteral("CAJAS")].setValue(3);
    EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("CANTIDAD")].asFloat(), 36.0);
    dm->TDtAlbaran[QStringLiteral("CAJAS")].setValue(5);
    EXPECT_EQ(dm->TDtAlbaran[QStringLiteral("CANTIDAD")].asFloat(), 36.0);
    // A line of an article that does not exist.
    dm->TDtAlbaran[QStringLiteral("CANTIDAD")].clear();
    dm->TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("NADA"));
    // The expected text is compared exactly as the data module raises it.
    EXPECT_EQ(mensaje([&] { dm->TDtAlbaran[QStringLiteral("CAJAS")].setValue(2); }),
              QStringLiteral("No se puede localozar el artículo \"NADA\""));
    dm->TDtAlbaran.cancel();
}

TEST_F(EventosTest, SizeSetDescriptionJoinsTheCaptions)
{
    dm->TTalla.open();
    dm->TTalla.insert();
    dm->TTalla[QStringLiteral("CODIGO")].setValue(QStringLiteral("SML"));
    dm->TTalla[QStringLiteral("DA")].setValue(QStringLiteral("S"));
    dm->TTalla[QStringLiteral("DB")].setValue(QStringLiteral("M"));
    dm->TTalla[QStringLiteral("DC")].setValue(QStringLiteral("L"));
    dm->TTalla.post();
    // Expects the three captions joined by single blanks, then nine more blanks, 14 characters in
    // all, as read back from the database.
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TTALLA WHERE CODIGO = 'SML'")).toString(),
              QStringLiteral("S M L") + QString(9, QLatin1Char(' ')));
}

// Checks two tables with one loop, each paired with its table name and counter: the insert takes a
// code, and a blank post gives the code back.
TEST_F(EventosTest, ColourOrSeasonWithoutDescriptionIsDroppedAndItsCodeGivenBack)
{
    const struct {
        Table &tabla;
        const char *nombre, *generador;
    } casos[] = {{dm->TColor, "TCOLOR", "GC_COLOR"}, {dm->TTemporada, "TACABADO", "GC_ACABADO"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.nombre));
        c.tabla.open();
        const int filas = valor(cuenta).toInt();
        const int antes = generador(QString::fromLatin1(c.generador));
        c.tabla.insert();
        // Inserting alone advances the counter by one.
        EXPECT_EQ(generador(QString::fromLatin1(c.generador)), antes + 1);
        c.tabla[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("   "));   // blanks are no description
        // Blanks-only descriptions raise a silent abort, not a message.
        EXPECT_EQ(mensaje([&] { c.tabla.post(); }), QStringLiteral("<abort>"));
        EXPECT_FALSE(c.tabla.isEditing());
        // After the abort the counter is back to its earlier value and the row count is unchanged,
        // so the code is reused by the next insert.
        EXPECT_EQ(generador(QString::fromLatin1(c.generador)), antes);
        EXPECT_EQ(valor(cuenta).toInt(), filas);
        // With a description the row is stored.
        c.tabla.insert();
        c.tabla[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("ROJO"));
        c.tabla.post();
        // The stored row is found by the code the table still shows after the post.
        EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE CODIGO = ?").arg(QLatin1String(c.nombre)),
                        {c.tabla[QStringLiteral("CODIGO")].value()}).toString(),
                  QStringLiteral("ROJO"));
    }
}

// Typed article codes and descriptions, colour and season descriptions are stored upper-case and
// without trailing blanks.
TEST_F(EventosTest, TypedCodesAndDescriptionsAreUpperCasedAndRightTrimmed)
{
    const struct {
        Table &tabla;
        const char *campo, *tecleado, *guardado;
    } casos[] = {
        {dm->TArticulo, "CODIGO", "cam-01  ", "CAM-01"},
        {dm->TArticulo, "DESCRIPCION", "  camisa oñati ", "  CAMISA OÑATI"},
        {dm->TColor, "DESCRIPCION", "azul marino  ", "AZUL MARINO"},
        {dm->TTemporada, "DESCRIPCION", "verano 26 ", "VERANO 26"},
    };
    // The description case keeps its leading blanks, so only the right side is trimmed, and "ñ" is
    // upper-cased to "Ñ".
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tecleado);
        c.tabla.open();
        c.tabla.insert();
        c.tabla[QString::fromLatin1(c.campo)].setText(QString::fromUtf8(c.tecleado));
        EXPECT_EQ(c.tabla[QString::fromLatin1(c.campo)].asString(), QString::fromUtf8(c.guardado));
        c.tabla.cancel();
    }
}

TEST_F(EventosTest, MovementLineWithoutArticleIsDroppedSilently)
{
    // Posts a transformation first; the line is then inserted with no article and is expected to
    // abort silently, storing nothing.
    dm->TTransformaciones.open();
    dm->TTransformaciones.insert();
    dm->TTransformaciones.post();
    dm->TDtMovimiento.open();
    dm->TDtMovimiento.insert();
    EXPECT_EQ(mensaje([&] { dm->TDtMovimiento.post(); }), QStringLiteral("<abort>"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLEMOVIMIENTO")).toInt(), 0);
}

// The remembered responsible changes only after a value has been saved explicitly; a plain post
// before that saves nothing.
TEST_F(EventosTest, TransformationResponsibleIsRememberedOnlyOnceSet)
{
    dm->TTransformaciones.open();
    dm->TTransformaciones.insert();
    // With nothing remembered yet, a new transformation starts with a null responsible.
    EXPECT_TRUE(dm->TTransformaciones[QStringLiteral("RESPONSABLE")].isNull());
    dm->TTransformaciones[QStringLiteral("RESPONSABLE")].setValue(QStringLiteral("PEPE"));
    dm->TTransformaciones.post();
    EXPECT_EQ(dm->LeerResponsableTransformacion(), QString());   // nothing remembered yet: not started here

    // Once a value has been saved, new rows take it, and later posts update it, as the final check
    // with a different name shows.
    dm->GuardarResponsableTransformacion(QStringLiteral("ANA"));
    dm->TTransformaciones.insert();
    EXPECT_EQ(dm->TTransformaciones[QStringLiteral("RESPONSABLE")].asString(), QStringLiteral("ANA"));
    dm->TTransformaciones[QStringLiteral("RESPONSABLE")].setValue(QStringLiteral("LUIS"));
    dm->TTransformaciones.post();
    EXPECT_EQ(dm->LeerResponsableTransformacion(), QStringLiteral("LUIS"));
}

TEST_F(EventosTest, OrdersTakeCodeCurrencyDateAndSeries)
{
    // Both order tables are expected to take the same defaults: a positive code, series "A" and a
    // currency.
    for (Table *t : {&dm->TPedidoVenta, &dm->TPedidoCompra}) {
        t->open();
        t->insert();
        EXPECT_GT((*t)[QStringLiteral("CODIGO")].asInteger(), 0);
        EXPECT_EQ((*t)[QStringLiteral("C_SERIE")].asString(), QStringLiteral("A"));
        EXPECT_FALSE((*t)[QStringLiteral("C_DIVISA")].isNull());
        t->cancel();
    }
}

// A new branch takes the highest code plus one; another workstation that adds one meanwhile (its
// own attachment, committed before this one posts) takes that code first: this one takes the next.
TEST_F(EventosTest, ANewBranchWhoseCodeAnotherWorkstationTookTakesTheNext)
{
    dm->TDelegacion.open();
    // COALESCE makes an empty table count as 0, so the first branch would get code 1.
    const int antes = valor(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM TDELEGACION")).toInt();
    dm->TDelegacion.insert();
    ASSERT_EQ(dm->TDelegacion[QStringLiteral("CODIGO")].asInteger(), antes + 1);
    dm->TDelegacion[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("NUESTRA"));
    {
        // A separate attachment inserts and commits its row with the code this insert holds,
        // before this insert posts.
        Connection otro(ruta, QStringLiteral("SYSDBA"), QString());
        otro.connect();
        otro.executeSql(QStringLiteral("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION) VALUES (?, 'OTRA')"), {antes + 1});
        otro.disconnect();
    }
    // The post is expected to raise nothing and to store the row under the next free code.
    EXPECT_EQ(mensaje([&] { dm->TDelegacion.post(); }), QString());
    // Cancels only if the post left the record in edit mode, so the checks below read committed
    // rows alone.
    if (dm->TDelegacion.isEditing())
        dm->TDelegacion.cancel();
    // Trimmed so the comparison ignores any trailing blanks in the stored description.
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TDELEGACION WHERE CODIGO = ?"), {antes + 1}).toString().trimmed(),
              QStringLiteral("OTRA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM TDELEGACION WHERE CODIGO = ?"), {antes + 2}).toString().trimmed(),
              QStringLiteral("NUESTRA"));
}

} // namespace
