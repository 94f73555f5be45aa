// A till dies in the middle of a charge (its record's file written again at the next start when the
// sale was committed), two tills charge at the same moment, and the database server goes away under
// a selling till and comes back.
//
// Each till is a child process: this test program run again on the disabled test below, with the
// database and what to do in its environment. A till told to stop at a step of the charge says so
// in a file and waits there; the parent kills it outright (SIGKILL) and then looks at what the
// database kept: the whole sale with its record, head and stock, or none of it.
#include "venta_fixture.h"

#include "data/TDMDB.h"
#include "platform/db/Statement.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "support/FirebirdServer.h"
#include "support/ProcesoHijo.h"
#include "core/TIdioma.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

QString entorno(const char *n)
{
    return qEnvironmentVariable(n);
}

using qvtest::escribeAviso;

// ---- one till (child process) ----

TEST(VentaCaidaHijo, DISABLED_Caja)
{
    if (entorno("QV_VENTA_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QString carpeta = entorno("QV_VENTA_CARPETA");
    const QString nombre = entorno("QV_VENTA_NOMBRE");
    const QByteArray parar = entorno("QV_VENTA_PASO").toLatin1();
    const int n = std::max(1, entorno("QV_VENTA_N").toInt());
    QTemporaryDir tmp;
    TLocalConfig config(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
    if (!entorno("QV_VENTA_CLAVE").isEmpty())
        config.EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), entorno("QV_VENTA_CLAVE"),
                                QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    config.setDefaultCaja(1);
    ajustesTicketBAI(config);
    DialogService::install(std::make_unique<ScriptedDialogService>());
    TDMDB dmdb(nullptr, &config);
    dmdb.ConectarEjercicio(entorno("QV_VENTA_DB"));
    TDM dm(dmdb, &config);
    TDM::SetGlobal(&dm);
    TVentaTicket venta(dm, &config);
    venta.Imprimir = [](const QString &, int) {};
    venta.AlPaso = [&](const char *paso) {
        if (parar.isEmpty() || parar != paso)
            return;
        escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".parado"), paso);
        for (;;)
            QThread::sleep(1);
    };
    venta.ComprobarFormasPago();

    if (!entorno("QV_VENTA_JUNTOS").isEmpty()) {
        qvtest::esperaSalida(carpeta, nombre);
    }
    int errores = 0;
    QByteArray detalle;
    for (int i = 0; i < n; ++i) {
        try {
            venta.IniciarVenta(QStringLiteral("A"));
            venta.NuevaLinea(QStringLiteral("1XA12"));
            venta.NuevaLinea(QStringLiteral("ART"));
            dm.TDtTicket[QStringLiteral("TB")].setAsFloat(1);
            TDatosCobro d = venta.DatosParaCobro();
            d.formapagoseleccionado = 1;
            d.entregado = 50;
            venta.Cobrar(d);
        } catch (const std::exception &e) {
            ++errores;
            if (detalle.isEmpty())
                detalle = e.what();
            venta.Cancelar();
        }
    }
    if (dmdb.DBFArvelo.InTransaction())
        dmdb.DBFArvelo.Commit();
    escribeAviso(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".fin"), QByteArray::number(errores) + '\n' + detalle);
    TDM::SetGlobal(nullptr);
}

QProcess *lanzaCaja(const QString &db, const QString &clave, const QString &carpeta, const QString &nombre,
                    const QString &paso, int n, bool juntos)
{
    QList<QPair<QString, QString>> env = {{QStringLiteral("QV_VENTA_DB"), db},
                                          {QStringLiteral("QV_VENTA_CLAVE"), clave},
                                          {QStringLiteral("QV_VENTA_CARPETA"), carpeta},
                                          {QStringLiteral("QV_VENTA_NOMBRE"), nombre},
                                          {QStringLiteral("QV_VENTA_PASO"), paso},
                                          {QStringLiteral("QV_VENTA_N"), QString::number(n)}};
    if (juntos)
        env.append({QStringLiteral("QV_VENTA_JUNTOS"), QStringLiteral("1")});
    return qvtest::lanzaHijo(QStringLiteral("VentaCaidaHijo.DISABLED_Caja"), env);
}

QList<QVariantList> filas(Connection &c, const QString &sql)
{
    Statement st(c);
    st.prepare(sql);
    st.execute();
    QList<QVariantList> r;
    Row fila;
    while (st.fetch(fila))
        r << QVariantList(fila.begin(), fila.end());
    st.close();
    return r;
}

// ---- a till killed at each step of the charge ----

struct Paso {
    const char *paso;
    bool guardada;   // the sale survives
};

void PrintTo(const Paso &p, std::ostream *os)
{
    *os << p.paso;
}

class VentaCaida : public ::testing::TestWithParam<Paso>
{
};

TEST_P(VentaCaida, DatabaseHoldsTheWholeSaleOrNoneOfIt)
{
    const Paso &p = GetParam();
    const QString plantilla = qvtest::fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    QTemporaryDir tmp;
    const QString fichero = qvtest::copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB")));
    QDir().mkpath(tmp.filePath(QStringLiteral("tbai")));
    {
        Connection c;
        c.setDatabase(fichero);
        c.connect();
        sembrarTienda(c);
        sembrarTicketBAI(c, tmp.filePath(QStringLiteral("tbai")));
    }
    QProcess *caja = lanzaCaja(fichero, QString(), tmp.path(), QStringLiteral("caja"), QString::fromLatin1(p.paso), 1, false);
    // The till says where it stopped in a file beside the database; the bound is for a till that died.
    const QString parado = tmp.filePath(QStringLiteral("caja.parado"));
    qvtest::esperaEnCarpeta(tmp.path(), [&] { return QFile::exists(parado); }, 120000);
    ASSERT_TRUE(QFile::exists(parado)) << caja->readAll().toStdString();
    caja->kill();
    caja->waitForFinished(30000);
    delete caja;

    Connection c;
    c.setDatabase(fichero);
    c.connect();
    const int tickets = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt();
    const int lineas = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")).toInt();
    const int numero = c.selectValue(QStringLiteral("SELECT SNUMEROTICKET FROM TSERIE WHERE CODIGO = 'A'")).toInt();
    const int firmados = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE IDTBAI IS NOT NULL")).toInt();
    const int cabeza = c.selectValue(QStringLiteral("SELECT COALESCE(ULTIMANUMEROTBAI, 0) FROM TEMPRESA_EJERCICIO")).toInt();
    const double stock = c.selectValue(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART'")).toDouble();
    if (p.guardada) {
        EXPECT_EQ((QList<int>{tickets, lineas, numero, firmados, cabeza}), (QList<int>{1, 2, 1, 1, 1}));
        EXPECT_DOUBLE_EQ(stock, -1);
        EXPECT_EQ(c.selectValue(QStringLiteral("SELECT C_CIERRE FROM TTICKET")).toInt(), 10);
    } else {
        EXPECT_EQ((QList<int>{tickets, lineas, numero, firmados, cabeza}), (QList<int>{0, 0, 0, 0, 0}));
        EXPECT_DOUBLE_EQ(stock, 0);
    }
    // Killed after the commit, before the record's file: the record is marked unwritten. The next
    // start writes the file from the stored row and removes what a writer that died left in the
    // records' temporaries; a temporary young enough to be another workstation's stays.
    const QString ruta = c.selectValue(QStringLiteral("SELECT RUTA FROM TTBAIFICHEROPENDIENTE")).toString();
    EXPECT_EQ(ruta.isEmpty(), !p.guardada);
    const QString temporales = tmp.filePath(QStringLiteral("tbai/.tmp"));
    QDir().mkpath(temporales);
    auto temporal = [&](const char *nombre, int segundos) {
        QFile f(QDir(temporales).filePath(QString::fromLatin1(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<T:TicketBai");
        f.close();
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-segundos), QFileDevice::FileModificationTime));
        return f.fileName();
    };
    const QString viejo = temporal(".TK_2026_A_9.xml.a1b2c3", 3600), joven = temporal(".TK_2026_A_10.xml.d4e5f6", 0);
    EXPECT_EQ(TFicherosTBAI::EscribirFicherosPendientes(c), p.guardada ? 1 : 0);
    EXPECT_FALSE(QFile::exists(viejo));
    EXPECT_TRUE(QFile::exists(joven));
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")).toInt(), 0);
    const QStringList ficheros = QDir(tmp.filePath(QStringLiteral("tbai"))).entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_EQ(ficheros.size(), p.guardada ? 1 : 0) << qPrintable(ficheros.join(u' '));
    if (p.guardada) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(ruta);
        EXPECT_EQ(f.readAll(), TEnvioTBAI::Bytes(c.selectValue(QStringLiteral("SELECT XMLTBAI FROM TTICKET"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Pasos, VentaCaida,
                         ::testing::Values(Paso{"numerar", false}, Paso{"firmado", false}, Paso{"confirmar", false},
                                           Paso{"confirmado", true}),
                         [](const ::testing::TestParamInfo<Paso> &i) { return std::string(i.param.paso); });

// ---- two tills charging at once on a database server ----

// The shop of these tests (articles, desk 1 open, TicketBAI settings) on a database server.
class TiendaEnServidor : public qvtest::EjercicioEnServidor
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EjercicioEnServidor::SetUp());
        if (IsSkipped())
            return;
        QDir().mkpath(tmp.filePath(QStringLiteral("tbai")));
        esperaServidor();
        const auto c = conecta();
        sembrarTienda(*c);
        sembrarTicketBAI(*c, tmp.filePath(QStringLiteral("tbai")));
    }
};

class VentaDosCajas : public TiendaEnServidor
{
};

TEST_F(VentaDosCajas, NeverShareANumberOrAChainLink)
{
    // Both tills sell on desk 1's closing: the closing row is the one they meet on.
    const int n = 12;
    QList<QProcess *> cajas;
    for (const char *nombre : {"caja1", "caja2"})
        cajas << lanzaCaja(ruta, servidor.password(), tmp.path(), QString::fromLatin1(nombre), QString(), n, true);
    qvtest::daSalida(tmp.path(), {QStringLiteral("caja1"), QStringLiteral("caja2")}, 120000);
    for (QProcess *p : cajas) {
        EXPECT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    qDeleteAll(cajas);
    for (const char *c : {"caja1", "caja2"}) {
        QFile f(tmp.filePath(QString::fromLatin1(c) + QStringLiteral(".fin")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c;
        const QList<QByteArray> partes = f.readAll().split('\n');
        EXPECT_EQ(partes.value(0).toInt(), 0) << c << ": " << partes.value(1).toStdString();
    }

    Connection c(ruta, servidor.user(), servidor.password());
    c.connect();
    const QList<QVariantList> t =
        filas(c, QStringLiteral("SELECT NUMEROTICKET, ANTERIORNUMEROTBAI, SIGNATURETBAI, ANTERIORSIGNATURETBAI FROM TTICKET"));
    ASSERT_EQ(t.size(), 2 * n);
    QSet<int> numeros, anteriores;
    QHash<int, QString> firma;
    int sinAnterior = 0;
    for (const QVariantList &r : t) {
        numeros << r[0].toInt();
        firma.insert(r[0].toInt(), r[2].toString());
        if (r[1].isNull() || r[1].toInt() == 0)
            ++sinAnterior;
        else
            anteriores << r[1].toInt();
    }
    EXPECT_EQ(numeros.size(), 2 * n) << "no number is shared";
    EXPECT_EQ(*std::min_element(numeros.begin(), numeros.end()), 1);
    EXPECT_EQ(*std::max_element(numeros.begin(), numeros.end()), 2 * n);
    EXPECT_EQ(sinAnterior, 1) << "one chain, one first link";
    EXPECT_EQ(anteriores.size(), 2 * n - 1) << "no link is shared";
    // Every link points at a stored record and carries the start of its signature.
    for (const QVariantList &r : t) {
        if (r[1].isNull() || r[1].toInt() == 0)
            continue;
        ASSERT_TRUE(firma.contains(r[1].toInt()));
        EXPECT_TRUE(firma.value(r[1].toInt()).startsWith(r[3].toString())) << r[0].toInt();
    }
    const int cabeza = c.selectValue(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt();
    EXPECT_TRUE(numeros.contains(cabeza));
    EXPECT_FALSE(anteriores.contains(cabeza)) << "the head is the last link";
}

// ---- the server goes away under a selling till and comes back ----

struct Corte {
    const char *paso;     // where the server goes: "lineas" while typing, or a step of the charge
    bool vendidaAntes;    // the charge had committed when it went
};

void PrintTo(const Corte &c, std::ostream *os)
{
    *os << c.paso;
}

class VentaServidorCaido : public TiendaEnServidor, public ::testing::WithParamInterface<Corte>
{
protected:
    QList<int> cuenta(const QString &consulta)
    {
        QList<int> r;
        for (const QVariantList &f : filas(*conecta(), consulta))
            for (const QVariant &v : f)
                r << v.toInt();
        return r;
    }
};

TEST_P(VentaServidorCaido, TheTillToldOnceReconnectsOnTheNextActionAndLosesNoSale)
{
    const Corte &corte = GetParam();
    TLocalConfig config(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
    config.EscribirRegistro(QString::fromLatin1(TLocalConfig::kAccesoNiPreguntes), servidor.password(),
                            QString::fromLatin1(TLocalConfig::kSeccionAcceso));
    config.setDefaultCaja(1);
    ajustesTicketBAI(config);
    auto s = std::make_unique<ScriptedDialogService>();
    ScriptedDialogService *dialogos = s.get();
    auto previo = DialogService::install(std::move(s));
    {
        TDMDB dmdb(nullptr, &config);
        dmdb.ConectarEjercicio(ruta);
        TDM dm(dmdb, &config);
        TDM::SetGlobal(&dm);
        dm.VigilarConexion();
        TVentaTicket venta(dm, &config);
        QStringList impreso;
        venta.Imprimir = [&](const QString &plantilla, int) { impreso << plantilla; };
        const QByteArray paso(corte.paso);
        venta.AlPaso = [&](const char *p) {
            if (paso == p)
                servidor.kill();
        };
        venta.ComprobarFormasPago();
        auto cobrar = [&] {
            TDatosCobro d = venta.DatosParaCobro();
            d.formapagoseleccionado = 1;
            d.entregado = 100;
            venta.Cobrar(d);
        };
        // What the window does with a failure: the default error handler.
        auto comoVentana = [&](const std::function<void()> &accion) {
            try {
                accion();
                return false;
            } catch (...) {
                DialogService::showException(std::current_exception());
                return true;
            }
        };
        const QString perdida = TraduceMensaje(QStringLiteral("WRN_CONEXION_PERDIDA"));
        const QString sinServidor = TraduceMensaje(QStringLiteral("RSE_CONEXION_SIN_SERVIDOR"));
        ASSERT_TRUE(perdida.startsWith(QStringLiteral("Se ha perdido la conexión con el servidor de datos")));

        venta.IniciarVenta(QStringLiteral("A"));
        venta.NuevaLinea(QStringLiteral("1XA12"));   // internal code: ART, size S, blue
        if (paso == "lineas") {
            servidor.kill();
            dialogos->answerBox(MsgBox::IdOk, perdida);
            EXPECT_TRUE(comoVentana([&] { venta.NuevaLinea(QStringLiteral("2XB12")); }));
            // The refresh of a grid failing after it is not told again.
            comoVentana([&] { dm.TDtTicket.refresh(); });
            EXPECT_EQ(dialogos->shown().size(), 1);
            // The next action tries the server, which is still away, and says so.
            dialogos->answerBox(MsgBox::IdOk, sinServidor);
            EXPECT_TRUE(comoVentana([&] { venta.NuevaLinea(QStringLiteral("2XB12")); }));
        } else if (!corte.vendidaAntes) {
            dialogos->answerBox(MsgBox::IdOk, perdida);
            EXPECT_TRUE(comoVentana(cobrar));
        } else {
            // Committed before the server went: one warning names the stored ticket and sends its
            // printout to the tickets list (read back it was not, so printed now it would carry no
            // number); the drawer opens.
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("La venta está grabada: ticket A-1. Después ha fallado y el ticket no se "
                                                             "ha impreso: Se ha perdido la conexión con el servidor de datos"));
            EXPECT_FALSE(comoVentana(cobrar));
            EXPECT_EQ(impreso, (QStringList{QStringLiteral("iAperturaCajon.txt")}));
        }
        venta.AlPaso = nullptr;

        ASSERT_TRUE(servidor.start()) << qPrintable(servidor.reason());
        esperaServidor();
        if (!corte.vendidaAntes) {
            // The next action reconnects and writes the ticket in hand again, unnumbered.
            dialogos->answerBox(MsgBox::IdOk,
                                TraduceMensajeFmt(QStringLiteral("WRN_CONEXION_TICKET_RECUPERADO"), {venta.Codigo(), 1}));
            EXPECT_FALSE(comoVentana([&] { venta.NuevaLinea(QStringLiteral("2XB12")); }));
            EXPECT_FALSE(comoVentana(cobrar));
        } else {
            EXPECT_FALSE(comoVentana([&] {
                venta.IniciarVenta(QStringLiteral("A"));
                venta.NuevaLinea(QStringLiteral("2XB12"));
                cobrar();
            }));
        }
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        EXPECT_EQ(dialogos->pending(), 0);
        if (dmdb.DBFArvelo.InTransaction())
            dmdb.DBFArvelo.Commit();
        TDM::SetGlobal(nullptr);
    }
    DialogService::install(std::move(previo));

    // Both articles sold once, in signed and chained tickets numbered from 1, whatever the step.
    const int tickets = corte.vendidaAntes ? 2 : 1;
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*), COUNT(IDTBAI), MIN(NUMEROTICKET), MAX(NUMEROTICKET) FROM TTICKET")),
              (QList<int>{tickets, tickets, 1, tickets}));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET")), QList<int>{2});
    EXPECT_EQ(cuenta(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")), QList<int>{tickets});
    for (const char *articulo : {"ART", "PANT"})
        EXPECT_EQ(cuenta(QStringLiteral("SELECT CAST(SUM(COALESCE(TA, 0) + COALESCE(TB, 0)) AS INTEGER) FROM "
                                        "TARTICULOALMACEN WHERE C_ARTICULO = '%1'").arg(QLatin1String(articulo))),
                  QList<int>{-1}) << articulo;
    // Every committed record has its signed file, also the one whose server went right after.
    const QStringList ficheros = QDir(tmp.filePath(QStringLiteral("tbai"))).entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_EQ(ficheros.size(), tickets) << qPrintable(ficheros.join(u' '));
}

INSTANTIATE_TEST_SUITE_P(Cortes, VentaServidorCaido,
                         ::testing::Values(Corte{"lineas", false}, Corte{"numerar", false}, Corte{"confirmar", false},
                                           Corte{"confirmado", true}),
                         [](const ::testing::TestParamInfo<Corte> &i) { return std::string(i.param.paso); });

} // namespace
