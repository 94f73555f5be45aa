// The BIC table update on the real data modules, the vendor's file server played by the local FTP
// server: the table replaced from "bic.xml" and left as it was by a bad packet, the local copy
// round trip, and the customers completed with their incidents.
#include "SuperUsuario.h"
#include "core/TConstantes.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/TRegistroVentanas.h"
#include "forms/FormsFixture.h"
#include "masters/parties/RegistroTerceros.h"
#include "masters/parties/TFrActualizacionBIC.h"
#include "masters/parties/TServicioBIC.h"
#include "core/EUtilError.h"
#include "platform/db/DataPacket.h"
#include "support/ClaveProveedor.h"
#include "support/FtpServer.h"
#include "support/RotulosVentana.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

class ActualizacionBICTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarTerceros();
        qvtest::EntraSuperUsuario(*dm);
        // The user's data folder (downloads, copies, incident file) inside the test's folder.
        constantes = std::make_unique<TConstantes>(QStringLiteral("QV40Zev/"));
        constantes->setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
        constantes->setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
        ASSERT_TRUE(QDir().mkpath(constantes->DirDatosUsuario()));
        TConstantes::SetGlobal(constantes.get());
        ASSERT_TRUE(QDir().mkpath(servidor() + QStringLiteral("/licencias")));
        ASSERT_TRUE(ftp.start(servidor(), QStringLiteral("bicuser"), QStringLiteral("bicpass"))) << ftp.error().toStdString();
        CurlTransfer::Account a = TUtilFicheros::CuentaDescargasPorDefecto();
        a.host = ftp.host();
        a.user = QStringLiteral("bicuser");
        a.password = QStringLiteral("bicpass");
        TUtilFicheros::setCuentaDescargas(a);
        TUtilFicheros::setClavePublicaDescargas(vendedor.publica());
        abrirPrevio = TFrActualizacionBIC::AbrirFichero();
        TFrActualizacionBIC::AbrirFichero() = [this](const QString &f) { abiertos << f; };
        sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (9999, 'VIEJO', 'VIEJOXXX')"));
        dmdb->DBFArvelo.StartTransaction();
        auto base = TRegistroVentanas::CrearVentana(QStringLiteral("TFrActualizacionBIC"), nullptr);
        w.reset(dynamic_cast<TFrActualizacionBIC *>(base.release()));
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        w.reset();
        TFrActualizacionBIC::AbrirFichero() = abrirPrevio;
        TUtilFicheros::restableceCuentaDescargas();
        ftp.stop();
        TConstantes::SetGlobal(nullptr);
        FormsDbTest::TearDown();
    }
    QString servidor() const { return tmp.filePath(QStringLiteral("srv")); }
    QString publicado() const { return servidor() + QStringLiteral("/licencias/bic.xml"); }
    // The vendor's file with the folder's list signed again (`firma` false: the file alone changes).
    void publica(const QByteArray &b, bool firma = true)
    {
        QFile f(publicado());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        if (firma)
            vendedor.firma(QFileInfo(f).absolutePath());
    }
    static QByteArray paquete(const QList<Row> &filas, int anchoBIC = 11)
    {
        DataPacket p;
        const std::tuple<const char *, FieldType, int> campos[] = {
            {"CODIGO", FieldType::Integer, 0}, {"BANCO", FieldType::String, 80}, {"BIC", FieldType::String, anchoBIC}};
        for (const auto &[n, t, a] : campos) {
            DataPacket::FieldInfo fi;
            fi.def.name = QString::fromLatin1(n);
            fi.def.type = t;
            fi.def.size = a;
            p.fields << fi;
        }
        p.rows = filas;
        return p.toXml();
    }
    // "CODIGO:BANCO:BIC" of every TBIC row, as this workstation sees it.
    std::string tabla()
    {
        QStringList r;
        Query q(db());
        q.setSqlText(QStringLiteral("SELECT CODIGO, BANCO, BIC FROM TBIC ORDER BY CODIGO"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            r << QStringLiteral("%1:%2:%3").arg(q.field(0)->asString(), q.field(1)->asString(), q.field(2)->asString());
        return r.join(QLatin1Char(' ')).toStdString();
    }
    QString cliente(int codigo, const char *campo)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM TCLIENTE WHERE CODIGO = ?").arg(QLatin1String(campo)), {codigo})
            .toString();
    }

    std::unique_ptr<TConstantes> constantes;
    qvtest::FtpServer ftp;
    qvtest::ClaveProveedor vendedor;
    std::function<void(const QString &)> abrirPrevio;
    QStringList abiertos;
    std::unique_ptr<TFrActualizacionBIC> w;
};

TEST_F(ActualizacionBICTest, ImportReplacesTheTable)
{
    const TIdioma eus(QStringLiteral("EUS"));
    QStringList sin = RotulosVentana(*w);
    sin.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
    EXPECT_EQ(sin.join(QLatin1Char('|')).toStdString(), "");
    publica(paquete({{2100, QStringLiteral("CAIXABANK"), QStringLiteral("CAIXESBBXXX")},
                     {49, QStringLiteral("SANTANDER"), QStringLiteral("BSCHESMMXXX")}}));
    w->AcImportarBIC->trigger();
    EXPECT_EQ(tabla(), "49:SANTANDER:BSCHESMMXXX 2100:CAIXABANK:CAIXESBBXXX");
    EXPECT_EQ(w->BICDeEntidad(2100), QStringLiteral("CAIXESBBXXX"));
    EXPECT_EQ(w->BICDeEntidad(1), QString());
    EXPECT_EQ(dm->TBIC.recordCount(), 2);
}

// A packet that cannot be used, or that the vendor's signed list does not vouch for, leaves the
// table as it was, with a clear message.
TEST_F(ActualizacionBICTest, BadPacketLeavesTheTable)
{
    const QByteArray bueno = paquete({{2100, QStringLiteral("CAIXABANK"), QStringLiteral("CAIXESBBXXX")}});
    const qvtest::ClaveProveedor otro;
    struct Caso {
        const char *nombre;
        QByteArray contenido;   // null: not on the server
        const char *mensaje;
        std::function<void()> tras = {};
    } casos[] = {
        {"no publicado", QByteArray(), "no figura en la lista firmada de sumas de la carpeta licencias"},
        {"alterado tras firmar", bueno, "El fichero descargado bic.xml no coincide con su suma SHA-256 publicada",
         [&] { publica(paquete({{2100, QStringLiteral("CAIXABANK"), QStringLiteral("FALSESBBXXX")}}), false); }},
        {"firmado con otra clave", bueno, "no lleva una firma válida del proveedor",
         [&] { otro.firma(QFileInfo(publicado()).absolutePath()); }},
        {"sin firma", bueno, "no publica la firma (SHA256SUMS.sig)",
         [&] { QFile::remove(QFileInfo(publicado()).absolutePath() + QStringLiteral("/SHA256SUMS.sig")); }},
        {"vacío", QByteArray(""), "Paquete de datos incorrecto"},
        {"binario", QByteArray("\x96\x19\xe0\xbd\x01\x00\x00\x00", 8), "el formato binario no se admite"},
        {"mal formado", QByteArray("<DATAPACKET Version=\"2.0\"><METADATA>"), "Paquete de datos incorrecto"},
        {"sin filas", paquete({}), "La tabla origen está vacía"},
        {"BIC largo", paquete({{1, QStringLiteral("B"), QStringLiteral("DEMASIADOLARGO")}}, 20), "fila no válida (entidad 1)"},
        {"entidad repetida", paquete({{1, QStringLiteral("A"), QStringLiteral("CAIXESBBXXX")}, {1, QStringLiteral("B"), QStringLiteral("BSCHESMM")}}),
         "repite la entidad 1"},
        // A BIC is taken only in its ISO 9362 form.
        {"BIC hola", paquete({{1, QStringLiteral("A"), QStringLiteral("hola")}}), "BIC no válido en la entidad 1: «hola»"},
        {"BIC script", paquete({{2, QStringLiteral("A"), QStringLiteral("<script>")}}), "BIC no válido en la entidad 2: «<script>»"},
        {"BIC con salto de linea", paquete({{3, QStringLiteral("A"), QStringLiteral("CAIXES\r\nBB")}}), "BIC no válido en la entidad 3"},
        {"BIC en minusculas", paquete({{4, QStringLiteral("A"), QStringLiteral("caixesbbxxx")}}), "BIC no válido en la entidad 4"},
        // Bounded: no bank table is larger than ten thousand entities at their widest.
        {"mayor que cualquier tabla", bueno + QByteArray(8 << 20, ' '), "supera el tamaño máximo admitido (8192 KB)"},
        {"más entidades de las que hay", [] {
             QList<Row> filas;
             for (int i = 0; i <= 10000; ++i)
                 filas << Row{i, QStringLiteral("BANCO %1").arg(i), QStringLiteral("CAIXESBBXXX")};
             return paquete(filas);
         }(),
         "fila no válida (entidad 10000)"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(publicado());
        QFile::remove(TFrActualizacionBIC::RutaDescarga());
        vendedor.firma(QFileInfo(publicado()).absolutePath());
        if (!c.contenido.isNull())
            publica(c.contenido);
        if (c.tras)
            c.tras();
        dialogos->answerBox(QDialog::Accepted, QString::fromUtf8(c.mensaje));
        w->AcImportarBIC->trigger();
        EXPECT_EQ(tabla(), "9999:VIEJO:VIEJOXXX");
    }
}

// A local table far larger than any is refused before it is read, and the table stays.
TEST_F(ActualizacionBICTest, AFileLargerThanAnyTableIsRefusedUnread)
{
    const QString f = tmp.filePath(QStringLiteral("enorme.xml"));
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(paquete({{2100, QStringLiteral("CAIXABANK"), QStringLiteral("CAIXESBBXXX")}}));
    ASSERT_TRUE(out.resize((60LL << 20)));   // a hole: sixty megabytes that take no disk
    out.close();
    try {
        TServicioBIC(db()).Importar(f);
        ADD_FAILURE() << "imported";
    } catch (const EUtilError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El fichero de la tabla BIC es demasiado grande (máximo 8 MB); no se ha cambiado nada."));
    }
    EXPECT_EQ(tabla(), "9999:VIEJO:VIEJOXXX");
}

// "Copia Local" then "Importar" of that same file served by the vendor gives back the same table;
// an empty table writes nothing over the old copy.
TEST_F(ActualizacionBICTest, LocalCopyRoundTrip)
{
    sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (2100, 'CAIXABANK, S.A. – ÑANDÚ', 'CAIXESBBXXX')"));
    sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (30, 'SIN BIC', '')"));
    const std::string antes = tabla();
    w->AcCopiaLocal->trigger();
    const QString copia = TFrActualizacionBIC::RutaCopiaLocal();
    ASSERT_TRUE(QFile::exists(copia));
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray escrito = f.readAll();
    EXPECT_TRUE(escrito.startsWith("<?xml"));
    sql(QStringLiteral("DELETE FROM TBIC"));
    publica(escrito);
    w->AcImportarBIC->trigger();
    EXPECT_EQ(tabla(), antes);

    sql(QStringLiteral("DELETE FROM TBIC"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("La tabla origen está vacía"));
    w->AcCopiaLocal->trigger();
    QFile g(copia);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), escrito);
}

// Customers: filled from the table (country "ES" when empty, a stored mandate date kept), an
// entity whose BIC is empty becomes an incident, one with its BIC already set is left alone.
TEST_F(ActualizacionBICTest, CustomersCompleted)
{
    sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (49, 'SANTANDER', 'BSCHESMMXXX')"));
    sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (2100, 'CAIXABANK', '')"));
    const char *alta = "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, DIGITOCONTROL, CUENTACORRIENTE, PAIS, BIC, "
                       "IBAN, FECHAFIRMAMANDATO) VALUES (?, ?, ?, 1234, 16, 1234567890, ?, ?, ?, ?)";
    const QVariant nulo;
    sql(QString::fromLatin1(alta), {1, QStringLiteral("ALFA"), 49, nulo, nulo, nulo, nulo});
    sql(QString::fromLatin1(alta), {2, QStringLiteral("BETA"), 49, QStringLiteral("PT"), QStringLiteral(""), nulo,
                                    QDateTime(QDate(2020, 5, 4), QTime())});
    sql(QString::fromLatin1(alta), {3, QStringLiteral("GAMMA"), 2100, nulo, nulo, nulo, nulo});
    sql(QString::fromLatin1(alta), {4, QStringLiteral("DELTA"), 49, nulo, QStringLiteral("YAESTA"), QStringLiteral("ES00"), nulo});
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Este proceso puede ser muy largo"));
    w->AcActualizaBICClientes->trigger();
    EXPECT_EQ(cliente(1, "PAIS"), QStringLiteral("ES"));
    EXPECT_EQ(cliente(1, "BIC"), QStringLiteral("BSCHESMMXXX"));
    EXPECT_TRUE(cliente(1, "IBAN").startsWith(QStringLiteral("ES")));
    EXPECT_TRUE(cliente(1, "IBAN").endsWith(QStringLiteral("0049123416") + QStringLiteral("1234567890")));
    EXPECT_EQ(cliente(1, "FECHAFIRMAMANDATO").left(10), QStringLiteral("2009-10-31"));
    // A Spanish account under a Portuguese country makes no IBAN that checks: nothing is copied.
    EXPECT_EQ(cliente(2, "IBAN"), QString());
    EXPECT_EQ(cliente(2, "BIC"), QString());
    EXPECT_EQ(cliente(2, "FECHAFIRMAMANDATO").left(10), QStringLiteral("2020-05-04"));
    EXPECT_EQ(cliente(3, "BIC"), QString());
    EXPECT_EQ(cliente(4, "IBAN"), QStringLiteral("ES00"));
    ASSERT_EQ(abiertos, QStringList{TFrActualizacionBIC::FicheroIncidencias()});
    QFile f(abiertos.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString incidencias = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(incidencias.contains(QStringLiteral("El cliente GAMMA tiene una entidad 2100 que no se encuentra en la tabla BIC\r\n")))
        << incidencias.toStdString();
    EXPECT_TRUE(incidencias.contains(QStringLiteral("El cliente BETA tiene una cuenta cuyo IBAN (PT")))
        << incidencias.toStdString();

    // "No" ends silently.
    dialogos->answerBox(TUtilMensajes::No, QStringLiteral("Este proceso puede ser muy largo"));
    w->AcActualizaBICClientes->trigger();
    EXPECT_EQ(abiertos.size(), 1);
}

// An account that cannot make an IBAN stops the run: no customer changed, the error shown and
// left as the last incident line.
TEST_F(ActualizacionBICTest, ErrorUndoesTheRunAndIsShown)
{
    sql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (49, 'SANTANDER', 'BSCHESMMXXX')"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, DIGITOCONTROL, CUENTACORRIENTE) "
                       "VALUES (1, 'ALFA', 49, 1234, 56, 1234567890)"));
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, DIGITOCONTROL, CUENTACORRIENTE) "
                       "VALUES (2, 'BETA', 49, 1234, 56, 12345678901)"));
    dialogos->answerBox(TUtilMensajes::Si, QStringLiteral("Este proceso puede ser muy largo"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Error al actualizar el cliente BETA"));
    w->AcActualizaBICClientes->trigger();
    EXPECT_EQ(cliente(1, "BIC"), QString());
    ASSERT_EQ(abiertos.size(), 1);
    QFile f(abiertos.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Error al actualizar el cliente BETA"));
}

} // namespace
