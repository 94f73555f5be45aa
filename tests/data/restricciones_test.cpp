// The constraint numbers the error translator describes, on the delivered schema: each violation
// shows its Spanish text instead of the engine's English one. The stock-row keys are not part of
// the schema, because the program itself writes lines before their stock row exists; the second
// test shows such a line being refused once the key is there.
#include "tdm_fixture.h"

#include "data/UUtil2.h"

namespace {

class RestriccionesTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        if (HasFatalFailure())
            return;
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (12, 'AZUL')"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, C_ALMACENDEFECTO, CODIGOINTERNO, "
                           "PEDIRCANTIDAD, PEDIRPRECIO) VALUES ('ART', 'CAMISA', 19.9, 1, 1234, 0, 0)"));
    }
    // The Spanish text the translator raises for what `sentencia` raises.
    QString traduccion(const QString &sentencia)
    {
        try {
            sql(sentencia);
        } catch (const DbError &e) {
            try {
                TraduceErrorBD(e);
            } catch (const DataSetError &t) {
                return t.message();
            }
            return QStringLiteral("sin traducción: ") + e.message();
        }
        return QStringLiteral("no falló");
    }
    bool existe(int numero)
    {
        return !valor(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?"),
                      {QStringLiteral("INTEG_%1").arg(numero)})
                    .isNull();
    }
};

const QString kCierre = QStringLiteral("El código de cierre no es correcto");
const QString kAgente = QStringLiteral("El Agente no es correcto");
const QString kAlmacen = QStringLiteral("El artículo no está dado de alta en este almacén");

TEST_F(RestriccionesTest, TheThirteenNumbersOfTheTranslatorTable)
{
    struct Caso {
        int numero;
        const char *tabla;        // where the constraint lives
        const char *violacion;    // an ordinary statement that breaks it
        QString texto;
        bool enEsquema;           // false: left out (see the next test), added here to show its text
    };
    const QList<Caso> casos = {
        {223, "TTICKET", "INSERT INTO TTICKET (CODIGO, C_SERIE, C_CIERRE) VALUES (9001, 'A', 424242)", kCierre, true},
        {226, "TMOVIMIENTOSCAJA", "INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL) VALUES (9001, 424242, 5)",
         kCierre, true},
        {216, "TCAJA", "INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE, C_AGENTEDEFECTO) VALUES (9, 'X', 'A', 4242)",
         kAgente, true},
        {231, "TPROVEEDOR", "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_AGENTE) VALUES (9001, 'P', 4242)", kAgente,
         true},
        {127, "TDETALLEALBARAN", "INSERT INTO TDETALLEALBARAN (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)",
         kAlmacen, false},
        {128, "TDETALLEPEDIDO", "INSERT INTO TDETALLEPEDIDO (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)",
         kAlmacen, false},
        {129, "TDETALLETICKET", "INSERT INTO TDETALLETICKET (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)",
         kAlmacen, false},
        {130, "TDETALLEPEDIDOVENTA",
         "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)", kAlmacen,
         false},
        {131, "TDETALLEPEDIDOCOMPRA",
         "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)", kAlmacen,
         false},
        {194, "TREGULARIZACION", "INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)",
         kAlmacen, false},
        {212, "TDETALLEMOVIMIENTO",
         "INSERT INTO TDETALLEMOVIMIENTO (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR) VALUES (9001, 'ART', 1, 12)", kAlmacen,
         false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(existe(c.numero), c.enEsquema);
        if (!c.enEsquema)
            sql(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT INTEG_%2 FOREIGN KEY (C_ARTICULO, C_ALMACEN, C_COLOR) "
                               "REFERENCES TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR)")
                    .arg(QLatin1String(c.tabla))
                    .arg(c.numero));
        EXPECT_EQ(traduccion(QString::fromLatin1(c.violacion)), c.texto);
    }
    // The warehouse movement has no colour column, so the stock key (article, warehouse, colour)
    // cannot be referenced for its origin (189) or destination (191) warehouse at all.
    EXPECT_FALSE(existe(189));
    EXPECT_FALSE(existe(191));
    EXPECT_TRUE(valor(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TMOVIMIENTOALMACEN' "
                                     "AND RDB$FIELD_NAME = 'C_COLOR'"))
                    .isNull());
    // The old numbers of the closing references are gone.
    EXPECT_FALSE(existe(349));
    EXPECT_FALSE(existe(326));
}

TEST_F(RestriccionesTest, AStockRowKeyWouldRefuseATicketLineTheProgramWrites)
{
    // A scanned code of a colour no stock row holds yet: the program sells it. With the stock-row
    // key in the schema the sale is refused; without it the line is stored.
    dm->TTicket.open();
    dm->TTicket.insert();
    dm->TTicket.post();
    dm->TDtTicket.open();
    auto vende = [&] {
        dm->TDtTicket.insert();
        dm->TDtTicket[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("1234XA12"));
        EXPECT_TRUE(dm->NuevoArticuloTicket(dm->TDtTicket));
        const QString m = mensaje([&] { dm->TDtTicket.post(); });
        if (dm->TDtTicket.isEditing())
            dm->TDtTicket.cancel();
        return m;
    };
    sql(QStringLiteral("ALTER TABLE TDETALLETICKET ADD CONSTRAINT INTEG_129 FOREIGN KEY (C_ARTICULO, C_ALMACEN, C_COLOR) "
                       "REFERENCES TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR)"));
    const QString rechazo = vende();
    EXPECT_EQ(rechazo, kAlmacen);
    sql(QStringLiteral("ALTER TABLE TDETALLETICKET DROP CONSTRAINT INTEG_129"));
    EXPECT_EQ(vende(), QString());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_ARTICULO = 'ART' AND C_COLOR = 12")).toInt(), 1);
}

} // namespace
