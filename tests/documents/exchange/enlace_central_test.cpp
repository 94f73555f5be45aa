// The central-office link: the central database on a Firebird server started by the test, the
// shop's embedded. A note of this shop becomes its purchase note in one transaction (masters,
// articles with the shop's price, head, lines with the shop's own codes); refusals and a server
// lost halfway leave nothing behind.
#include "SuperUsuario.h"
#include "core/TConstantes.h"
#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "documents/RegistroDocumentos.h"
#include "documents/exchange/TFrEnlaceCentral.h"
#include "documents/exchange/TServicioEnlaceCentral.h"
#include "core/TFnpNumericEdit.h"
#include "forms/FormsFixture.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/ini/SecretStore.h"
#include "platform/ui/DialogService.h"
#include "support/FirebirdServer.h"
#include "support/RotulosVentana.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <limits>

namespace {

// The fixture needs a Firebird server. The central is a copy of the fiscal template, holding
// delegation 1 (TIENDA1/clave1), clients 10 and 11, supplier 5, masters, and notes 500 and 501.
// The shop has its own supplier 6, an ART2 priced at 7, and note 40. The window opens inside a
// transaction of the shop's database.
class EnlaceCentralTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE stops SetUp here if the base fixture failed.
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // Without a runnable server every test here is skipped, with the reason the server gives.
        if (!servidor.start())
            GTEST_SKIP() << qPrintable(servidor.reason());
        // The global is cleared again in TearDown.
        TDMDB::SetGlobal(dmdb.get());
        RegistrarDocumentos();
        // Its windows are reached by name as ADMIN, with the rows the login gives them.
        qvtest::EntraComo(*dm);
        // The user's data folder (the import logs) inside the test's folder.
        constantes = std::make_unique<TConstantes>(QStringLiteral("QV40Zev/"));
        constantes->setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
        constantes->setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
        TConstantes::SetGlobal(constantes.get());
        // The central's own account on this workstation (the test server's stands for it); the
        // shop's administrator password is another, never sent.
        config->EscribirRegistro(QStringLiteral("UsuarioCentral"), servidor.user(), QStringLiteral("ACCESO"));
        config->EscribirRegistro(QStringLiteral("ClaveCentral"), servidor.password(), QStringLiteral("ACCESO"));
        SecretStore(config->FicheroSecretos()).SetValue(QStringLiteral("ACCESO/ClaveAdministrador"), QStringLiteral("de-la-tienda"));
        // The central file lives in the test's folder. servidor.database gives the path through
        // which the started server serves it.
        const QString fichero = qvtest::copyTemplate(qvtest::fiscalTemplate(), tmp.filePath(QStringLiteral("central.fdb")));
        rutaCentral = servidor.database(fichero);
        Connection c(rutaCentral, servidor.user(), servidor.password());
        // A server that started but refuses connections also skips the test instead of failing it.
        try {
            c.connect();
        } catch (const DbError &e) {
            GTEST_SKIP() << "el servidor Firebird no acepta conexiones: " << qPrintable(e.message());
        }
        for (const char *s : {
                 "INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, USUARIO, CONTRASENA) VALUES (1, 'TIENDA', 'TIENDA1', 'clave1')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (10, 'ESTA TIENDA')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (11, 'OTRA TIENDA')",
                 "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_IVA, C_FORMAPAGO, MARGENTIENDAS) VALUES (5, 'FABRICA', 1, 2, 1.5)",
                 "INSERT INTO TACABADO (CODIGO, DESCRIPCION, ACTIVA) VALUES (7, 'INVIERNO 26', 1)",
                 "INSERT INTO TFAMILIA (CODIGO, DESCRIPCION) VALUES (3, 'CAMISAS')",
                 "INSERT INTO TSECCION (CODIGO, DESCRIPCION) VALUES (4, 'HOMBRE')",
                 "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (8, 'NEGRO')",
                 "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('XYZ', 'CAMISA', 'S', 'M')",
                 "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, PVP, C_PROVEEDOR1, C_IVA, C_FAMILIA, C_SECCION, C_TALLA, "
                 "C_ACABADO) VALUES ('ART1', 'CAMISA NUEVA', 10, 19.99, 5, 1, 3, 4, 'XYZ', 7)",
                 "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, PVP, C_PROVEEDOR1, C_IVA, C_TALLA, C_ACABADO) "
                 "VALUES ('ART2', 'YA EN TIENDA', 4, 9, 5, 1, 'XYZ', 7)",
                 "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('ART1', 1, 8)",
                 "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA) "
                 "VALUES ('8400000000011', 'ART1', 'A', 8, 'S')",
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PROVEEDORALBARAN, FECHAALBARAN, C_FORMAPAGO, C_DIVISA, "
                 "C_TEMPORADA) VALUES (500, 'A', 10, 5, '2026-12-01', 1, 'EURO', 7)",
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PROVEEDORALBARAN, FECHAALBARAN, C_FORMAPAGO, C_DIVISA) "
                 "VALUES (501, 'A', 11, 5, '2026-12-01', 1, 'EURO')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, C_IVA, DESCRIPCION, TA) "
                 "VALUES (1, 500, 'ART1', 8, 1, 10, 1, 'CAMISA NUEVA', 2)",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, C_IVA, DESCRIPCION, TB) "
                 "VALUES (2, 500, 'ART2', 8, 1, 4, 1, 'YA EN TIENDA', 3)"})
            c.executeSql(QString::fromUtf8(s));
        c.disconnect();
        // Colour 8 and size XYZ use the same codes as on the central. The shop's ART2, at PVP 7,
        // is the one whose price must survive the import.
        for (const char *s : {
                 "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (6, 'LOCAL')",
                 "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (8, 'NEGRO')",
                 "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('XYZ', 'CAMISA', 'S', 'M')",
                 "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, PVP, C_IVA, C_TALLA) VALUES ('ART2', 'PROPIO', 3, 7, 1, 'XYZ')",
                 // The shop's own note 40 with lines 1 and 2: the central line codes must not be reused.
                 "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, FECHAPEDIDO) VALUES (40, 'A', 6, 'EURO', '2026-11-01')",
                 "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (1, 40, 'ART2', 8, 1, 1)",
                 "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA) VALUES (2, 40, 'ART2', 8, 1, 1)"})
            sql(QString::fromUtf8(s));
        // Every year row gets the central path with the right password, clave1.
        datosCentral(rutaCentral, QStringLiteral("clave1"));
        // As the main window opens it: inside a transaction of the shop's database.
        dmdb->DBFArvelo.StartTransaction();
        auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFrEnlaceCentral"), nullptr);
        // If the registered window is not a TFrEnlaceCentral, the cast gives null and the ASSERT
        // stops SetUp.
        w.reset(dynamic_cast<TFrEnlaceCentral *>(base.release()));
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        // The window goes first, while the database module and globals it may still use are alive.
        w.reset();
        if (dmdb)
            dmdb->FDCentral().disconnect();
        TDMDB::SetGlobal(nullptr);
        TConstantes::SetGlobal(nullptr);
        FormsDbTest::TearDown();
    }
    // The UPDATE has no WHERE, so every TEMPRESA_EJERCICIO row gets these values. A null ruta
    // gives the "sin ruta" case.
    void datosCentral(const QVariant &ruta, const QString &clave)
    {
        sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DATADIR_CENTRAL = ?, USUARIO_CENTRAL = 'TIENDA1', "
                           "CONTRASENA_CENTRAL = ?, C_CLIENTE_CENTRAL = 10"),
            {ruta, clave});
    }
    // This drives the import the way a user does: it types the note number and then triggers the
    // action.
    void traspasa(int n) const
    {
        w->fnealbaran->setValue(n);
        w->AcTraspasarAlbaran->trigger();
    }
    int cuenta(const QString &s) { return comprometido(s).toInt(); }

    std::unique_ptr<TConstantes> constantes;
    qvtest::FirebirdServer servidor;
    QString rutaCentral;
    // caido makes the server be killed only once, and lets the test check that the kill happened.
    bool caido = false;
    std::unique_ptr<TFrEnlaceCentral> w;
};

// With "PVP Central" off: masters and the new article come in, its price 15.50 becomes 15.00
// with TARIFA1 12.40; the article the shop had keeps its own price; the head and its lines are
// committed, the lines under the shop's own codes; the log is saved.
TEST_F(EnlaceCentralTest, ImportsTheNoteInOneTransaction)
{
    const TIdioma eus(QStringLiteral("EUS"));
    // Every label of the window except the log's text must have an EUS translation. The labels
    // left over are joined with '|' so a failure names them.
    QStringList sin = RotulosVentana(*w, {QStringLiteral("Memo1")});
    sin.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
    EXPECT_EQ(sin.join(QLatin1Char('|')).toStdString(), "");
    // Traspasar stays disabled until the central is connected.
    EXPECT_FALSE(w->AcTraspasarAlbaran->isEnabled());
    w->AcConectar->trigger();
    ASSERT_TRUE(w->AcTraspasarAlbaran->isEnabled());
    EXPECT_EQ(w->AcConectar->text(), QStringLiteral("Desconectar"));
    // With "PVP Central" off, the shop's prices come from PrecioRedondeado rather than from the
    // central's PVP.
    w->CBPVPDirecto->setChecked(false);
    // Answers are queued before the action because the dialogs appear while it runs: first the
    // confirmation with Sí, then the final message.
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Se va a traspasar el pedido de compra 500"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Importación completa"));
    traspasa(500);
    // The import ends the transaction that SetUp opened.
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
    // The head takes supplier 5, payment 1 and season 7 from central note 500.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = 500 AND C_PROVEEDOR = 5 AND C_FORMAPAGO = 1 "
                                    "AND C_TEMPORADA = 7")), 1);
    // Note 40 already uses line codes 1 and 2, so the two imported lines must get codes above 2.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 500 AND CODIGO > 2")), 2);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = 40")), 2);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PVP FROM TARTICULO WHERE CODIGO = 'ART1'")).toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT TARIFA1 FROM TARTICULO WHERE CODIGO = 'ART1'")).toDouble(), 12.40);
    // PRECIOCOMPRA 10 is the central line's PRECIO. ART2 keeps the shop's 7 instead of the
    // central's 9.
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PRECIOCOMPRA FROM TARTICULO WHERE CODIGO = 'ART1'")).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PVP FROM TARTICULO WHERE CODIGO = 'ART2'")).toDouble(), 7.0);
    // The supplier arrives with its margin of 1.5, and the other masters, the article/colour row
    // and the barcode arrive once each.
    for (const char *s : {"SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = 5 AND MARGENTIENDAS = 1.5",
                          "SELECT COUNT(*) FROM TACABADO WHERE CODIGO = 7", "SELECT COUNT(*) FROM TFAMILIA WHERE CODIGO = 3",
                          "SELECT COUNT(*) FROM TSECCION WHERE CODIGO = 4",
                          "SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART1' AND C_COLOR = 8 AND C_ALMACEN = 1",
                          "SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '8400000000011'"})
        EXPECT_EQ(cuenta(QString::fromLatin1(s)), 1) << s;
    const QString log = w->Memo1->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Alta artículo ART1")));
    EXPECT_FALSE(log.contains(QStringLiteral("Alta artículo ART2")));
    // TARTICULO was revised for 2 records, but only ART1 was added.
    EXPECT_TRUE(log.contains(QStringLiteral("Rev. TARTICULO, Registros : 2, Altas: 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("Alta artículo/color ART1/8")));
    EXPECT_TRUE(log.contains(QStringLiteral("Rev. TPEDIDO, Registros : 1, Altas: 1")));
    // The log is saved to a file named after the note number.
    QFile f(TFrEnlaceCentral::FicheroLog(500));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Importación finalizada"));

    // Once here, the same note is refused before the question.
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("El albarán de compra ya existe. Debe borrarlo previamente"));
    traspasa(500);
}

// Each refusal leaves the shop's database as it was.
TEST_F(EnlaceCentralTest, RefusalsLeaveNothing)
{
    // pregunta says whether the confirmation question comes before the refusal. In the "ya existe"
    // case, note 40 already exists in the shop, so there is no question.
    struct Caso {
        const char *nombre;
        QVariant ruta;   // "@": the central office
        const char *clave;
        int albaran;
        bool pregunta;
        const char *mensaje;
    } casos[] = {
        {"sin ruta", QVariant(), "clave1", 500, true, "Debe tener asignada la ruta de la central"},
        {"credenciales", QStringLiteral("@"), "mala", 500, true, "Datos de acceso incorrectos"},
        {"ya existe", QStringLiteral("@"), "clave1", 40, false, "El albarán de compra ya existe"},
        {"otro cliente", QStringLiteral("@"), "clave1", 501, true, "El albarán no corresponde con su código de cliente en la central"},
        {"no existe", QStringLiteral("@"), "clave1", 999, true, "La central no tiene el albarán 999"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        dmdb->FDCentral().disconnect();
        // Each case starts the same way: the central connection closed and no shop transaction
        // left open by the previous one.
        if (dmdb->DBFArvelo.InTransaction())
            dmdb->DBFArvelo.Commit();
        // "@" is replaced here because the central path is only known once the server has served
        // the file.
        datosCentral(c.ruta == QVariant(QStringLiteral("@")) ? QVariant(rutaCentral) : c.ruta, QString::fromLatin1(c.clave));
        if (c.pregunta)
            dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Se va a traspasar el pedido de compra"));
        dialogos->answerBox(QDialog::Accepted, QString::fromUtf8(c.mensaje));
        // The import opens the central connection itself when it is closed.
        runGuarded([&] { w->TraspasaPedidoCompra(c.albaran); });
        // Only the shop's note 40 remains, and supplier 5 was never copied.
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")), 1);
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = 5")), 0);
    }
}

// Values the central office should never send stop the import at the row that holds them, naming
// it, and nothing of the import is kept.
TEST_F(EnlaceCentralTest, CentralValuesAreCheckedBeforeAnythingIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        const char *nombre;
        const char *cambio;        // on the central office, undone after the case
        QVariant valor;
        const char *deshace;
        const char *dice;          // in the refusal
    } casos[] = {
        {"precio NaN", "UPDATE TDETALLEALBARAN SET PRECIO = ? WHERE CODIGO = 1", nan,
         "UPDATE TDETALLEALBARAN SET PRECIO = 10 WHERE CODIGO = 1", "columna PRECIO"},
        {"cantidad enorme", "UPDATE TDETALLEALBARAN SET TA = ? WHERE CODIGO = 1", 2e12,
         "UPDATE TDETALLEALBARAN SET TA = 2 WHERE CODIGO = 1", "columna TA"},
        {"margen NaN", "UPDATE TPROVEEDOR SET MARGENTIENDAS = ? WHERE CODIGO = 5", nan,
         "UPDATE TPROVEEDOR SET MARGENTIENDAS = 1.5 WHERE CODIGO = 5", "TPROVEEDOR (CODIGO 5), columna MARGENTIENDAS"},
        {"código de barras ABC", "UPDATE TCODIGOBARRAS SET CODIGOBARRAS = ? WHERE C_ARTICULO = 'ART1'", QStringLiteral("ABC"),
         "UPDATE TCODIGOBARRAS SET CODIGOBARRAS = '8400000000011' WHERE C_ARTICULO = 'ART1'", "no es un código de barras"},
        {"talla Z", "UPDATE TCODIGOBARRAS SET C_TALLA = ? WHERE C_ARTICULO = 'ART1'", QStringLiteral("Z"),
         "UPDATE TCODIGOBARRAS SET C_TALLA = 'A' WHERE C_ARTICULO = 'ART1'", "no es una letra de talla"},
    };
    // The test keeps its own connection to the central so it can plant and undo bad values.
    Connection central(rutaCentral, servidor.user(), servidor.password());
    central.connect();
    // The values a faulty central holds: its own line triggers would refuse them on the way in.
    QStringList disparadores;
    {
        // The trigger names are all read before any ALTER runs. The triggers stay inactive for the
        // rest of the test.
        Statement st(central);
        st.prepare(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'TDETALLEALBARAN'"));
        st.execute();
        Row r;
        while (st.fetch(r))
            disparadores << r.value(0).toString();
    }
    for (const QString &t : disparadores)
        central.executeSql(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The bad value is bound as a parameter: NaN, 2e12 for a quantity, or text such as "ABC"
        // or "Z".
        central.executeSql(QString::fromUtf8(c.cambio), {c.valor});
        dmdb->FDCentral().disconnect();
        dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Se va a traspasar el pedido de compra 500"));
        dialogos->answerBox(QDialog::Accepted, QString::fromUtf8(c.dice));
        runGuarded([&] { w->TraspasaPedidoCompra(500); });
        // Each case is undone before the checks, so the next case meets only its own bad value.
        central.executeSql(QString::fromUtf8(c.deshace));
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")), 1);
        // Neither the supplier, the article nor any barcode remains from the cancelled import.
        for (const char *s : {"SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = 5", "SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = 'ART1'",
                              "SELECT COUNT(*) FROM TCODIGOBARRAS"})
            EXPECT_EQ(cuenta(QString::fromLatin1(s)), 0) << s;
        EXPECT_TRUE(w->Memo1->toPlainText().contains(QStringLiteral("Importación cancelada")));
    }
    // Put right, the same note comes in.
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Se va a traspasar el pedido de compra 500"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Importación completa"));
    runGuarded([&] { w->TraspasaPedidoCompra(500); });
    // After the last undo restores the barcode, the whole note comes in.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS = '8400000000011'")), 1);
}

// The central server lost after the supplier was copied: everything of the import is undone and
// the log says so.
TEST_F(EnlaceCentralTest, ServerLostMidImportUndoesEverything)
{
    w->AcConectar->trigger();
    ASSERT_TRUE(w->AcTraspasarAlbaran->isEnabled());
    // When the log first shows the supplier's revision, the server is killed, halfway through the
    // import.
    QObject::connect(w->Memo1, &QPlainTextEdit::textChanged, w.get(), [this] {
        if (w->Memo1->toPlainText().contains(QStringLiteral("Rev. TPROVEEDOR")) && !caido) {
            caido = true;
            servidor.kill();
        }
    });
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Se va a traspasar el pedido de compra 500"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Importación cancelada, no se ha grabado nada"));
    traspasa(500);
    ASSERT_TRUE(caido);
    // The lost server must still end the shop's transaction, and must keep neither the supplier
    // nor a new note.
    EXPECT_FALSE(dmdb->DBFArvelo.InTransaction());
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPROVEEDOR WHERE CODIGO = 5")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")), 1);
    EXPECT_TRUE(w->Memo1->toPlainText().contains(QStringLiteral("Importación cancelada")));
}

TEST(EnlaceCentralPrecio, WholeOrHalfEuro)
{
    // Each pair is an input and the price expected back. In these cases a fraction below .5 gives
    // the half euro (12.0 and 12.30 give 12.5). A fraction of .5 or more gives the whole euro
    // below it (12.5 and 12.70 give 12.0, and 15.5 gives 15.0).
    const std::pair<double, double> casos[] = {{15.5, 15.0}, {12.70, 12.0}, {12.30, 12.5}, {12.0, 12.5}, {12.5, 12.0}};
    for (const auto &[entrada, salida] : casos)
        EXPECT_DOUBLE_EQ(TServicioEnlaceCentral::PrecioRedondeado(entrada), salida) << entrada;
}

} // namespace
