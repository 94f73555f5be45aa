// Records made from ticket and invoice rows of a real fiscal-year database: schema, signature,
// golden bytes, chain, two tills at once, failures that must leave nothing behind.
#include "core/TIdioma.h"
#include "data/TemplateDb.h"
#include "EsperaMotor.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TFicherosTBAI.h"
#include "pos/TTicketBAI.h"
#include "documents/invoices/TServicioFactura.h"
#include "platform/db/ConflictRetry.h"
#include "ticketbai_pruebas.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <QRegularExpression>
#include <tuple>

namespace {

struct LineaPrueba {
    const char *articulo;
    const char *descripcion;
    double cantidad, precio, descuento, subtotal;
};

class TicketBAIRegistro : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // The program's hooks as this test's own program has them: none of the windows' warnings that
        // an earlier suite registered.
        TTicketBAI::AvisoFicheroNoEscrito() = nullptr;
        carpeta = path(QStringLiteral("tbai"));
        QDir().mkpath(carpeta);
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                     "RUTATBAI = ?, HACIENDATBAI = 0, ENTORNOPRUEBASTBAI = 0"),
                      {carpeta});
        db.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO IN ('A', 'C')"));
        db.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, SUJETATBAI) VALUES ('N', 'SIN TBAI', 0)"));
        const char *articulos[][4] = {{"CAM", "CAMISETA", "1", "E1"}, {"LIB", "LIBRO", "2", "E1"},
                                      {"CUR", "CURSO", "4", "E4"}, {"SIN", "SIN TIPO", nullptr, "E1"}};
        for (auto &a : articulos)
            db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES (?, ?, ?, ?)"),
                          {QString::fromLatin1(a[0]), QString::fromLatin1(a[1]),
                           a[2] ? QVariant(QString::fromLatin1(a[2]).toInt()) : QVariant(), QString::fromLatin1(a[3])});
        db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, CPOSTAL, DOMICILIO) "
                                     "VALUES (7, 'Bezeroa SA', 'A87654321', 20001, 'Kale Nagusia 1')"));
        entorno.conexion = &db;
        entorno.ajustes.HabilitarTBAI = true;
        entorno.ajustes.CertificadoTBAI = tbai::fixture(QStringLiteral("firmante.p12"));
        entorno.ajustes.PassCertTBAI = tbai::clave();
        entorno.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("TPV-01");
        entorno.ajustes.LicenciaTBAI = QStringLiteral("TBAIQV40ZEV000000000");
        entorno.ajustes.LicenciaTBAIPruebas = QStringLiteral("TBAIQV40ZEVPRUEBAS00");
        entorno.ajustes.NIFDesarrolladorTBAI = QStringLiteral("B00000000");
        entorno.ajustes.Version = QStringLiteral("V4.0.0.0");
        entorno.reloj = [] { return QDateTime(QDate(2022, 2, 25), QTime(10, 15, 30), Qt::UTC).toLocalTime(); };
        auto n = std::make_shared<std::atomic<int>>(0);
        entorno.idFirma = [n] { return QStringLiteral("Signature-%1").arg(++*n); };
    }

    void ticket(int codigo, int numero, const char *serie, const QDateTime &fecha, std::initializer_list<LineaPrueba> lineas,
                double total = -1)
    {
        double suma = 0;
        for (const auto &l : lineas)
            suma += l.subtotal;
        db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA) "
                                     "VALUES (?, ?, ?, ?, ?, 0)"),
                      {codigo, numero, QString::fromLatin1(serie), fecha, total < 0 ? suma : total});
        for (const auto &l : lineas)
            db.executeSql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, CANTIDAD, "
                                         "PRECIO, DESCUENTO, SUBTOTAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {++lineaTicket, codigo, QString::fromLatin1(l.articulo), QString::fromUtf8(l.descripcion),
                           l.cantidad, l.precio, l.descuento, l.subtotal});
    }

    // An invoice heading one delivery note with these lines (subtotals without VAT).
    void factura(int codigo, int numero, const QDate &fecha, const QVariant &cliente, std::initializer_list<LineaPrueba> lineas,
                 double total, double retencion = 0, int exentoImpuestos = 0, int exentoRecargo = 1)
    {
        db.executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, "
                                     "TOTALFACTURA, TOTALRETENCION, EXENTOIMPUESTOS, EXENTORECARGO, RECTIFICATIVA) "
                                     "VALUES (?, 'A', ?, ?, ?, ?, ?, ?, ?, 0)"),
                      {codigo, numero, cliente, QDateTime(fecha, QTime(0, 0)), total, retencion, exentoImpuestos, exentoRecargo});
        db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FACTURA, FECHAALBARAN) VALUES (?, 'A', ?, ?, ?)"),
                      {codigo, cliente, codigo, QDateTime(fecha, QTime(0, 0))});
        for (const auto &l : lineas) {
            const QVariant iva = db.selectValue(QStringLiteral("SELECT I.IVA FROM TARTICULO A JOIN TIVA I ON I.CODIGO = A.C_IVA WHERE A.CODIGO = ?"),
                                                {QString::fromLatin1(l.articulo)});
            const QVariant recargo = db.selectValue(QStringLiteral("SELECT I.RECARGO FROM TARTICULO A JOIN TIVA I ON I.CODIGO = A.C_IVA WHERE A.CODIGO = ?"),
                                                    {QString::fromLatin1(l.articulo)});
            db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, DESCRIPCION, CANTIDAD, "
                                         "PRECIO, DESCUENTO, SUBTOTAL, IVA, RECARGO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {++lineaAlbaran, codigo, QString::fromLatin1(l.articulo), QString::fromUtf8(l.descripcion),
                           l.cantidad, l.precio, l.descuento, l.subtotal, iva, recargo});
        }
        // The database derives the withholding amount from its percentage on the lines' base.
        if (retencion != 0)
            db.executeSql(QStringLiteral("UPDATE TFACTURA SET RETENCION = ? * 100 / TOTALBRUTO WHERE CODIGO = ?"), {retencion, codigo});
    }

    QVariant columna(const char *tabla, const char *col, int codigo)
    {
        return db.selectValue(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(QString::fromLatin1(col), QString::fromLatin1(tabla)),
                              {codigo});
    }
    QVariantList cabeza()
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT ULTIMASERIETBAI, ULTIMANUMEROTBAI, ULTIMAFECHATBAI, ULTIMASIGNATURETBAI FROM TEMPRESA_EJERCICIO"));
        st.execute();
        Row r;
        st.fetch(r);
        st.close();
        return QVariantList(r.begin(), r.end());
    }
    static QDateTime dia(int d, int h = 10) { return QDateTime(QDate(2022, 2, d), QTime(h, 0, 5)); }

    QString carpeta;
    TTicketBAI::Entorno entorno;
    int lineaTicket = 0;
    int lineaAlbaran = 0;
};

// ---- golden records: schema, independent signature check, bytes --------------------------------

struct CasoGolden {
    const char *nombre;
    void (*preparar)(TicketBAIRegistro &);
};

void PrintTo(const CasoGolden &c, std::ostream *os)
{
    *os << c.nombre;
}

class TicketBAIGolden : public TicketBAIRegistro, public ::testing::WithParamInterface<CasoGolden>
{
public:
    // Exposed for the case table.
    using TicketBAIRegistro::db;
    using TicketBAIRegistro::factura;
    using TicketBAIRegistro::ticket;
    int codigoFinal = 0;
    bool esTicket = true;
    TTicketBAI::Entorno &env() { return entorno; }
};

void emiteTicket(TicketBAIGolden &t, int codigo)
{
    t.codigoFinal = codigo;
    t.esTicket = true;
}

const CasoGolden kCasosGolden[] = {
    {"ticket_un_tipo",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.ticket(1, 154, "A", QDateTime(QDate(2022, 2, 25), QTime(10, 15, 0)), {{"CAM", "Camiseta azul", 2, 12.10, 0, 24.20}});
         emiteTicket(t, 1);
     }},
    {"ticket_21_y_10_con_descuento",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.ticket(1, 155, "A", QDateTime(QDate(2022, 2, 25), QTime(11, 0, 0)),
                  {{"CAM", "Camiseta", 1, 30.25, 10, 27.23}, {"LIB", "Libro", 1, 11.00, 0, 11.00}});
         emiteTicket(t, 1);
     }},
    {"ticket_linea_exenta",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.ticket(1, 156, "A", QDateTime(QDate(2022, 2, 25), QTime(12, 0, 0)),
                  {{"CUR", "Curso de costura", 1, 50, 0, 50}, {"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
         emiteTicket(t, 1);
     }},
    {"factura_recargo_y_retencion",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         // 100 at 21 % + 5.2 %, 50 at 10 % + 1.4 %; 15 % withholding of the bases.
         t.factura(1, 31, QDate(2022, 3, 1), 7, {{"CAM", "Camisetas", 10, 10, 0, 100}, {"LIB", "Libros", 5, 10, 0, 50}},
                   100 + 21 + 5.2 + 50 + 5 + 0.7 - 22.5, 22.5, 0, 0);
         t.codigoFinal = 1;
         t.esTicket = false;
     }},
    {"factura_no_sujeta",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.factura(1, 32, QDate(2022, 3, 2), 7, {{"CAM", "Servicio exterior", 1, 80, 0, 80}}, 80, 0, 1, 1);
         t.codigoFinal = 1;
         t.esTicket = false;
     }},
    {"ticket_rectificativo_sustitucion",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.ticket(1, 154, "A", QDateTime(QDate(2022, 2, 25), QTime(10, 15, 0)), {{"CAM", "Camiseta azul", 2, 12.10, 0, 24.20}});
         t.ticket(2, 7, "C", QDateTime(QDate(2022, 2, 26), QTime(9, 30, 0)), {{"CAM", "Camiseta azul", -1, 12.10, 0, -12.10}});
         t.db.executeSql(QStringLiteral("UPDATE TTICKET SET RECTIFICATIVA = 1, CODIGORECTIFICATIVA = 'R5', TIPORECTIFICATIVA = 'S', "
                                        "NUMEROFACTURARECTIFICADA = 154, SERIEFACTURARECTIFICADA = 'A', "
                                        "FECHAFACTURARECTIFICADA = ? WHERE CODIGO = 2"),
                         {QDateTime(QDate(2022, 2, 25), QTime(10, 15, 0))});
         emiteTicket(t, 2);
     }},
    {"factura_rectificativa_diferencias",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.factura(1, 33, QDate(2022, 3, 3), 7, {{"CAM", "Devolución camisetas", -2, 10, 0, -20}}, -24.2);
         t.db.executeSql(QStringLiteral("UPDATE TFACTURA SET RECTIFICATIVA = 1, CODIGORECTIFICATIVA = 'R1', TIPORECTIFICATIVA = 'I', "
                                        "NUMEROFACTURARECTIFICADA = 31, SERIEFACTURARECTIFICADA = 'A', "
                                        "FECHAFACTURARECTIFICADA = ? WHERE CODIGO = 1"),
                         {QDateTime(QDate(2022, 3, 1), QTime(0, 0))});
         t.codigoFinal = 1;
         t.esTicket = false;
     }},
    {"ticket_encadenado",
     [](TicketBAIRegistro &r) {
         auto &t = static_cast<TicketBAIGolden &>(r);
         t.ticket(1, 154, "A", QDateTime(QDate(2022, 2, 25), QTime(10, 15, 0)), {{"CAM", "Camiseta azul", 2, 12.10, 0, 24.20}});
         TTicketBAI::createFromTicket(t.env(), 1, false);
         t.ticket(2, 155, "A", QDateTime(QDate(2022, 2, 25), QTime(10, 20, 0)), {{"LIB", "Libro", 1, 11.00, 0, 11.00}});
         emiteTicket(t, 2);
     }},
};

TEST_P(TicketBAIGolden, ValidaVerificaYCoincideByteAByte)
{
    GetParam().preparar(*this);
    const QString ruta = esTicket ? TTicketBAI::createFromTicket(entorno, codigoFinal, false)
                                  : TTicketBAI::createFromFactura(entorno, codigoFinal, false);
    ASSERT_FALSE(ruta.isEmpty());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    const char *tabla = esTicket ? "TTICKET" : "TFACTURA";
    EXPECT_EQ(columna(tabla, "XMLTBAI", codigoFinal).toString().toUtf8(), xml) << "la columna guarda los bytes firmados";

    const auto esquema = tbai::validarEsquema(ruta);
    EXPECT_EQ(esquema.codigo, 0) << esquema.texto.toStdString();
    const auto firma = tbai::verificarFirma(ruta);
    EXPECT_EQ(firma.codigo, 0) << firma.texto.toStdString();

    const QString id = columna(tabla, "IDTBAI", codigoFinal).toString();
    const QString qr = columna(tabla, "QRTBAI", codigoFinal).toString();
    EXPECT_EQ(id.size(), 39);
    const QByteArray resumen = (id + QLatin1Char('\n') + qr + QLatin1Char('\n')).toUtf8();

    // An invoice's total is what its breakdown adds up to (bases, VAT, surcharge, not subject):
    // the authorities check it that way, and a withholding stays out of it.
    if (!esTicket) {
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(xml));
        const auto suma = [&](const char *nombre) {
            double t = 0;
            const QDomNodeList l = doc.elementsByTagName(QString::fromLatin1(nombre));
            for (int i = 0; i < l.size(); ++i)
                t += l.at(i).toElement().text().toDouble();
            return t;
        };
        const double desglose = suma("BaseImponible") + suma("CuotaImpuesto") + suma("CuotaRecargoEquivalencia")
                                + (doc.elementsByTagName(QStringLiteral("DetalleNoSujeta")).isEmpty() ? 0 : suma("Importe"));
        EXPECT_NEAR(suma("ImporteTotalFactura"), desglose, 0.005) << GetParam().nombre;
    }

    const QString nombre = QString::fromLatin1(GetParam().nombre);
    const QString golden = tbai::fixture(QStringLiteral("golden/") + nombre);
    if (qEnvironmentVariableIsSet("QV_ESCRIBIR_GOLDEN")) {
        QDir().mkpath(tbai::fixture(QStringLiteral("golden")));
        QFile g(golden + QStringLiteral(".xml"));
        g.open(QIODevice::WriteOnly);
        g.write(xml);
        QFile r(golden + QStringLiteral(".txt"));
        r.open(QIODevice::WriteOnly);
        r.write(resumen);
        return;
    }
    QFile g(golden + QStringLiteral(".xml"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(xml.toStdString(), g.readAll().toStdString());
    QFile r(golden + QStringLiteral(".txt"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(resumen.toStdString(), r.readAll().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Casos, TicketBAIGolden, ::testing::ValuesIn(kCasosGolden),
                         [](const ::testing::TestParamInfo<CasoGolden> &i) { return std::string(i.param.nombre); });


// ---- chain --------------------------------------------------------------------------------------

TEST_F(TicketBAIRegistro, TresRegistrosSeguidosNombranCadaUnoAlAnterior)
{
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(2, 155, "A", dia(25, 11), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    factura(3, 40, QDate(2022, 2, 26), 7, {{"LIB", "Libros", 1, 10, 0, 10}}, 11);
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 1, false).isEmpty());
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 2, false).isEmpty());
    const QString ruta3 = TTicketBAI::createFromFactura(entorno, 3, false);
    ASSERT_FALSE(ruta3.isEmpty());

    EXPECT_EQ(columna("TTICKET", "FECHATBAI", 1).toDateTime(), dia(25));
    EXPECT_EQ(columna("TTICKET", "STORE_PL", 1).toInt() + 256 * columna("TTICKET", "STORE_PH", 1).toInt(),
              columna("TTICKET", "QRTBAI", 1).toString().size() + 3);
    // The first names nobody: empty series, 0, the zero date, no signature.
    EXPECT_EQ(columna("TTICKET", "ANTERIORNUMEROTBAI", 1).toInt(), 0);
    EXPECT_EQ(columna("TTICKET", "ANTERIORSIGNATURETBAI", 1).toString(), QString());
    EXPECT_EQ(columna("TTICKET", "ANTERIORFECHATBAI", 1).toDateTime().date(), QDate(1899, 12, 30));
    EXPECT_FALSE(QFile(columna("TTICKET", "XMLTBAI", 1).toString()).exists());
    EXPECT_FALSE(columna("TTICKET", "XMLTBAI", 1).toString().contains(QStringLiteral("EncadenamientoFacturaAnterior")));

    const struct {
        const char *tabla;
        int codigo;
        const char *tablaAnterior;
        int anterior;
        const char *serieAnterior;
        int numeroAnterior;
    } eslabones[] = {{"TTICKET", 2, "TTICKET", 1, "TK-2022-A", 154}, {"TFACTURA", 3, "TTICKET", 2, "TK-2022-A", 155}};
    for (const auto &e : eslabones) {
        const QString firmaAnterior = columna(e.tablaAnterior, "SIGNATURETBAI", e.anterior).toString();
        ASSERT_GT(firmaAnterior.size(), 100);
        EXPECT_EQ(columna(e.tabla, "ANTERIORSERIETBAI", e.codigo).toString(), QString::fromLatin1(e.serieAnterior));
        EXPECT_EQ(columna(e.tabla, "ANTERIORNUMEROTBAI", e.codigo).toInt(), e.numeroAnterior);
        EXPECT_EQ(columna(e.tabla, "ANTERIORFECHATBAI", e.codigo).toDateTime().date(), QDate(2022, 2, 25));
        EXPECT_EQ(columna(e.tabla, "ANTERIORSIGNATURETBAI", e.codigo).toString(), firmaAnterior);
        const QString xml = columna(e.tabla, "XMLTBAI", e.codigo).toString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<SerieFacturaAnterior>%1</SerieFacturaAnterior>").arg(QString::fromLatin1(e.serieAnterior))));
        EXPECT_TRUE(xml.contains(QStringLiteral("<NumFacturaAnterior>%1</NumFacturaAnterior>").arg(e.numeroAnterior)));
        EXPECT_TRUE(xml.contains(QStringLiteral("<FechaExpedicionFacturaAnterior>25-02-2022</FechaExpedicionFacturaAnterior>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<SignatureValueFirmaFacturaAnterior>%1</SignatureValueFirmaFacturaAnterior>")
                                     .arg(firmaAnterior.left(100))));
    }
    const QVariantList h = cabeza();
    EXPECT_EQ(h.at(0).toString(), QStringLiteral("FR-2022-A"));
    EXPECT_EQ(h.at(1).toInt(), 40);
    EXPECT_EQ(h.at(2).toDateTime().date(), QDate(2022, 2, 26));
    EXPECT_EQ(h.at(3).toString(), columna("TFACTURA", "SIGNATURETBAI", 3).toString());
    EXPECT_EQ(tbai::validarEsquema(ruta3).codigo, 0);
}

TEST_F(TicketBAIRegistro, DosPuestosALaVezEncadenanUnoTrasOtro)
{
    // The second till either waits on the head (wait mode) or meets a lock conflict at once and
    // retries (no-wait mode); both end chained after the first.
    const Transaction::Isolation modos[] = {Transaction::Isolation::ReadCommitted, Transaction::Isolation::ReadCommittedNoWait};
    int numero = 154;
    for (const auto modo : modos) {
        SCOPED_TRACE(modo == Transaction::Isolation::ReadCommitted ? "espera" : "sin espera");
        const int a = numero++, b = numero++;
        ticket(a, a, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
        ticket(b, b, "A", dia(25, 11), {{"LIB", "Libro", 1, 11, 0, 11}});

        // Till A issues inside its sale's transaction and keeps it open.
        db.defaultTransaction().start();
        ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, a, false).isEmpty());

        std::atomic<bool> terminado{false};
        std::atomic<qint64> adjuntoB{0};
        const qint64 vistos = qvtest::MiraMotor::enElProceso();
        QString errorB, rutaB;
        std::thread hilo([&] {
            try {
                Connection otra(db.database(), db.user(), QString());
                otra.connect();
                adjuntoB = qvtest::adjuntoDe(otra);
                otra.defaultTransaction().setIsolation(modo);
                TTicketBAI::Entorno e = entorno;
                e.conexion = &otra;
                e.idFirma = [] { return QStringLiteral("Signature-B"); };
                rutaB = TTicketBAI::createFromTicket(e, b, false);
            } catch (const std::exception &ex) {
                errorB = QString::fromUtf8(ex.what());
            }
            terminado = true;
        });
        // Till B has met the head A holds (waited for it, or been refused it) before A commits.
        while (!adjuntoB && !terminado)
            std::this_thread::yield();
        qvtest::MiraMotor(db.database(), db.user(), QString()).esperaEncuentros(adjuntoB, vistos, [&] { return terminado.load(); });
        EXPECT_FALSE(terminado.load()) << "el segundo puesto no esperó a la cabeza de la cadena";
        db.defaultTransaction().commit();
        hilo.join();
        ASSERT_TRUE(errorB.isEmpty()) << errorB.toStdString();
        ASSERT_FALSE(rutaB.isEmpty());

        EXPECT_EQ(columna("TTICKET", "ANTERIORNUMEROTBAI", b).toInt(), a);
        EXPECT_EQ(columna("TTICKET", "ANTERIORSIGNATURETBAI", b).toString(), columna("TTICKET", "SIGNATURETBAI", a).toString());
        EXPECT_EQ(cabeza().at(1).toInt(), b);
    }
}

// ---- nothing left behind ----------------------------------------------------------------------

TEST_F(TicketBAIRegistro, ElFicheroSeEscribeTrasElCommitYSuFalloNoDeshaceElRegistro)
{
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(2, 155, "A", dia(25, 11), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(3, 156, "A", dia(25, 12), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 1, false).isEmpty());

    // In the caller's transaction: no file until the caller commits; a rollback leaves none.
    db.defaultTransaction().start();
    const QString ruta3 = TTicketBAI::createFromTicket(entorno, 3, false);
    EXPECT_FALSE(QFile::exists(ruta3));
    db.defaultTransaction().rollback();
    TFicherosTBAI::DescartarPendientes(db);
    TFicherosTBAI::EnviarPendientes(db);
    EXPECT_FALSE(QFile::exists(ruta3));
    EXPECT_TRUE(columna("TTICKET", "IDTBAI", 3).isNull());
    const QVariantList antes = cabeza();

    // The record file cannot be written (a folder holds its name): the committed row is the
    // record, the head moved, and no temporary file is left.
    QDir().mkpath(carpeta + QStringLiteral("/TK_2022_A_155.xml"));
    EXPECT_EQ(TTicketBAI::createFromTicket(entorno, 2, false), carpeta + QStringLiteral("/TK_2022_A_155.xml"));
    EXPECT_FALSE(columna("TTICKET", "IDTBAI", 2).isNull());
    EXPECT_FALSE(columna("TTICKET", "XMLTBAI", 2).isNull());
    EXPECT_NE(cabeza(), antes);
    EXPECT_EQ(cabeza().at(1).toInt(), 155);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), QStringList{QStringLiteral("TK_2022_A_154.xml")}) << "ni temporales";

    // Committed by the caller: the file is written from the stored row.
    db.defaultTransaction().start();
    ASSERT_EQ(TTicketBAI::createFromTicket(entorno, 3, false), ruta3);
    EXPECT_FALSE(QFile::exists(ruta3));
    db.defaultTransaction().commit();
    TFicherosTBAI::EnviarPendientes(db);
    QFile f(ruta3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), columna("TTICKET", "XMLTBAI", 3).toString().toUtf8());
}

// A till clears the marks of the files it wrote in its next sale's transaction; another
// workstation's start writes the same files and clears the same marks. The start holds the mark
// when the sale reaches it and commits while the sale waits: the sale goes on and commits.
TEST_F(TicketBAIRegistro, LaVentaNoFallaPorLaMarcaQueBorraElArranqueDeOtroPuesto)
{
    const auto marcas = [&] { return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")).toInt(); };
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    const int adjunto = db.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
    TFicherosTBAI::DiferirMarcas(db, true);
    struct Suelta {
        Connection &c;
        ~Suelta() { TFicherosTBAI::DiferirMarcas(c, false); }
    } suelta{db};
    db.defaultTransaction().start();
    const QString ruta = TTicketBAI::createFromTicket(entorno, 1, false);
    db.defaultTransaction().commit();
    TFicherosTBAI::EnviarPendientes(db);
    ASSERT_TRUE(QFile::exists(ruta));
    ASSERT_EQ(marcas(), 1);   // left to the next sale

    Connection otra(db.database(), db.user(), QString());
    otra.connect();
    otra.defaultTransaction().start();
    otra.executeSql(QStringLiteral("DELETE FROM TTBAIFICHEROPENDIENTE"));
    std::thread confirma([&] {
        for (;;) {
            Transaction t(otra, Transaction::Isolation::ReadOnly);
            t.start();
            const int esperando =
                Statement::allRows(otra, &t,
                                   QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? AND MON$STATE = 1 "
                                                  "AND MON$SQL_TEXT CONTAINING 'TTBAIFICHEROPENDIENTE'"),
                                   {adjunto})
                    .value(0)
                    .value(0)
                    .toInt();
            t.commit();
            if (esperando > 0)
                break;
            std::this_thread::yield();
        }
        otra.defaultTransaction().commit();
    });
    db.defaultTransaction().start();
    QString error;
    try {
        TFicherosTBAI::BorrarMarcasEscritas(db);
        db.executeSql(QStringLiteral("UPDATE TTICKET SET FECHAHORA = FECHAHORA WHERE CODIGO = 1"));
        db.defaultTransaction().commit();
        TFicherosTBAI::EnviarPendientes(db);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    confirma.join();
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(marcas(), 0);
}

// The file is read back from the stored row as its bytes: letters beyond ASCII and the euro sign
// reach the file as the signed UTF-8 bytes, the same the column gives as text.
TEST_F(TicketBAIRegistro, ElFicheroGuardaLosBytesFirmadosConLetrasNoAscii)
{
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta Ñandú árbol 5€", 1, 12.10, 0, 12.10}});
    const QString ruta = TTicketBAI::createFromTicket(entorno, 1, false);
    ASSERT_FALSE(ruta.isEmpty());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray fichero = f.readAll();
    EXPECT_TRUE(fichero.contains(QStringLiteral("Camiseta Ñandú árbol 5€").toUtf8()));
    EXPECT_EQ(fichero, columna("TTICKET", "XMLTBAI", 1).toString().toUtf8());
}

// What is signed is stored: a record whose texts carry letters beyond ASCII and the euro sign (the
// issuer's descriptions, the customer, the lines) is kept in its row byte for byte as signed, record
// after record, tickets and invoices alike; the row reads back as an XML document a parser takes,
// and its signature still verifies.
TEST_F(TicketBAIRegistro, LosBytesFirmadosSeGuardanTalCualRegistroTrasRegistro)
{
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RAZONSOCIAL = 'Denda Ñabarra SL', "
                                 "DESCRIPCIONFACTURATBAI = 'VENTA DE ARTÍCULOS', DESCRIPCIONTICKETTBAI = 'VENTA DE ARTÍCULOS € ÇÜ'"));
    db.executeSql(QStringLiteral("UPDATE TCLIENTE SET RAZONSOCIAL = 'MARÍA GARCÍA NÚÑEZ', DOMICILIO = 'Kale Nagusia 1º' WHERE CODIGO = 7"));
    const QStringList textos = {QStringLiteral("VENTA DE ARTÍCULOS"), QStringLiteral("Denda Ñabarra SL")};
    struct Guardado {
        QString nombre;
        QByteArray fila, fichero;
    };
    QList<Guardado> guardados;
    for (int i = 0; i < 6; ++i) {
        // Each document is written, signed and stored in one transaction, as the counter and the
        // invoice window do.
        db.defaultTransaction().start();
        ticket(10 + i, 200 + i, "A", dia(25, 8 + i), {{"CAM", "Camiseta Ñandú árbol 5€ ç", 1, 12.10, 0, 12.10}});
        const QString rt = TTicketBAI::createFromTicket(entorno, 10 + i, false);
        db.defaultTransaction().commit();
        TFicherosTBAI::EnviarPendientes(db);
        db.defaultTransaction().start();
        factura(30 + i, 300 + i, QDate(2022, 2, 25), 7, {{"CAM", "Pantalón ÁÉÍÓÚ €", 1, 10, 0, 10}}, 12.10);
        QString rf;
        ConflictRetry::Ejecutar(db.defaultTransaction(), [&] {
            TServicioFactura s(db);
            s.RecalcularFactura(30 + i);
            s.FijarNumeroFactura(30 + i, QVariant());
            rf = TTicketBAI::createFromFactura(entorno, 30 + i, false);
        });
        db.defaultTransaction().commit();
        TFicherosTBAI::EnviarPendientes(db);
        for (const auto &[tabla, codigo, ruta] : {std::tuple{"TTICKET", 10 + i, rt}, std::tuple{"TFACTURA", 30 + i, rf}}) {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(ruta);
            guardados.append({QStringLiteral("%1 %2").arg(QLatin1String(tabla)).arg(codigo),
                              db.selectValue(QStringLiteral("SELECT CAST(XMLTBAI AS BLOB SUB_TYPE 0) FROM %1 WHERE CODIGO = ?")
                                                 .arg(QLatin1String(tabla)),
                                             {codigo})
                                  .toByteArray(),
                              f.readAll()});
        }
    }
    for (const Guardado &g : guardados) {
        SCOPED_TRACE(g.nombre.toStdString());
        EXPECT_FALSE(g.fila.contains('\0'));
        for (const QString &t : textos)
            EXPECT_TRUE(g.fila.contains(t.toUtf8())) << t.toStdString() << "\n" << g.fila.left(1500).constData();
        QDomDocument d;
        EXPECT_TRUE(d.setContent(g.fila));
        EXPECT_EQ(g.fila, g.fichero);
    }
    // The signature of what the rows hold, checked by the tool a peer would use.
    for (const Guardado &g : {guardados.first(), guardados.last()}) {
        const QString copia = path(QStringLiteral("leido.xml"));
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(g.fila);
        f.close();
        const tbai::Salida v = tbai::verificarFirma(copia);
        EXPECT_EQ(v.codigo, 0) << g.nombre.toStdString() << "\n" << v.texto.toStdString();
    }
}

// The record goes into its row as text: the column holds it in its own character set, one byte a
// character, and gives back the signed bytes unchanged, which the file copies and the signature
// still covers.
TEST_F(TicketBAIRegistro, ElRegistroSeGuardaEnElJuegoDeLaColumnaYVuelveByteAByte)
{
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DESCRIPCIONTICKETTBAI = 'Venta de artículos de diseño €'"));
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta ñandú árbol 5€", 1, 12.10, 0, 12.10}});
    const QString ruta = TTicketBAI::createFromTicket(entorno, 1, false);
    ASSERT_FALSE(ruta.isEmpty());
    const QString fila = columna("TTICKET", "XMLTBAI", 1).toString();
    for (const char *t : {"Camiseta ñandú árbol 5€", "Venta de artículos de diseño €"})
        EXPECT_TRUE(fila.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT OCTET_LENGTH(XMLTBAI) FROM TTICKET WHERE CODIGO = 1")).toInt(), fila.size());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, fila.toUtf8());
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CAST(XMLTBAI AS BLOB SUB_TYPE 0) FROM TTICKET WHERE CODIGO = 1")).toByteArray(),
              bytes);
    const tbai::Salida v = tbai::verificarFirma(ruta);
    EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
}

TEST_F(TicketBAIRegistro, SerieNoSujetaYSegundaLlamadaNoHacenNada)
{
    ticket(1, 1, "N", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(2, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    EXPECT_EQ(TTicketBAI::createFromTicket(entorno, 1, false), QString());
    EXPECT_TRUE(columna("TTICKET", "IDTBAI", 1).isNull());
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 2, false).isEmpty());
    const QString id = columna("TTICKET", "IDTBAI", 2).toString();
    const QVariantList h = cabeza();
    EXPECT_EQ(TTicketBAI::createFromTicket(entorno, 2, false), QString());
    EXPECT_EQ(columna("TTICKET", "IDTBAI", 2).toString(), id);
    EXPECT_EQ(cabeza(), h);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files).size(), 1);
}

// ---- bad input: refused before signing, nothing written -----------------------------------------

struct CasoMalo {
    const char *nombre;
    void (*preparar)(TicketBAIRegistro &, TTicketBAI::Entorno &);
    const char *mensaje;
    bool esFactura;
};

class TicketBAIRechazo : public TicketBAIRegistro, public ::testing::WithParamInterface<CasoMalo>
{
public:
    using TicketBAIRegistro::carpeta;
    using TicketBAIRegistro::db;
    using TicketBAIRegistro::factura;
    using TicketBAIRegistro::ticket;
};

void PrintTo(const CasoMalo &c, std::ostream *os)
{
    *os << c.nombre;
}

TicketBAIRechazo &R(TicketBAIRegistro &r)
{
    return static_cast<TicketBAIRechazo &>(r);
}

const CasoMalo kCasosMalos[] = {
    {"sin_certificado", [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.CertificadoTBAI = QStringLiteral("/no/existe.p12"); },
     "No se puede acceder al ceriticado. Revise la configuración", false},
    {"clave_erronea", [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.PassCertTBAI = QStringLiteral("mala"); },
     "Certificate invalid for signed. Check user and password", false},
    {"certificado_sin_clave",
     [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.CertificadoTBAI = tbai::fixture(QStringLiteral("sin_clave.p12")); },
     "Certificate invalid for signed. Check user and password", false},
    {"sin_carpeta",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) {
         R(r).db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RUTATBAI = '/no/existe'"));
     },
     "Debe configurar un dato válido para la ruta TBAI", false},
    {"sin_dispositivo", [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("  "); },
     "Número de serie de DispositivoTBAI", false},
    {"tbai_deshabilitado", [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.HabilitarTBAI = false; },
     "no está habilitado", false},
    {"nif_emisor_mal",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) { R(r).db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B-1234567'")); },
     "no tiene un formato válido", false},
    {"importe_de_13_cifras",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) { R(r).db.executeSql(QStringLiteral("UPDATE TTICKET SET SUBTOTAL = 1234567890123")); },
     "supera las 12 cifras", false},
    {"descripcion_de_251",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) {
         R(r).db.executeSql(QStringLiteral("UPDATE TDETALLETICKET SET DESCRIPCION = ?"), {QString(251, QLatin1Char('x'))});
     },
     "supera los 250 caracteres", false},
    {"caracter_que_la_base_de_datos_no_guarda",
     [](TicketBAIRegistro &, TTicketBAI::Entorno &e) { e.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("TPV-\u03A9"); },
     "tiene un carácter", false},
    {"linea_sin_tipo_de_iva",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) {
         R(r).db.executeSql(QStringLiteral("UPDATE TDETALLETICKET SET C_ARTICULO = 'SIN', DESCRIPCION = 'Gorro'"));
     },
     "La línea 1 (Gorro) no tiene tipo de IVA", false},
    {"cabeza_con_numero_sin_firma",
     [](TicketBAIRegistro &r, TTicketBAI::Entorno &) {
         R(r).db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMASERIETBAI = 'TK-2022-A', ULTIMANUMEROTBAI = 153, "
                                           "ULTIMAFECHATBAI = '2/24/2022', ULTIMASIGNATURETBAI = NULL"));
     },
     "no tiene firma o fecha", false},
    {"factura_sin_nombre_de_destinatario", [](TicketBAIRegistro &, TTicketBAI::Entorno &) {}, "nombre del destinatario", true},
};

TEST_P(TicketBAIRechazo, NoDejaFicheroColumnaNiCabeza)
{
    if (GetParam().esFactura)
        factura(1, 50, QDate(2022, 3, 1), QVariant(), {{"CAM", "Camisetas", 1, 10, 0, 10}}, 12.1);
    else
        ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    GetParam().preparar(*this, entorno);
    const QVariantList h = cabeza();
    try {
        if (GetParam().esFactura)
            TTicketBAI::createFromFactura(entorno, 1, true);
        else
            TTicketBAI::createFromTicket(entorno, 1, true);
        ADD_FAILURE() << "se emitió";
    } catch (const ETicketBAI &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().mensaje))) << e.message().toStdString();
    }
    const char *tabla = GetParam().esFactura ? "TFACTURA" : "TTICKET";
    EXPECT_TRUE(columna(tabla, "IDTBAI", 1).isNull());
    EXPECT_TRUE(columna(tabla, "XMLTBAI", 1).isNull());
    EXPECT_EQ(cabeza(), h);
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(db.defaultTransaction().inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Casos, TicketBAIRechazo, ::testing::ValuesIn(kCasosMalos),
                         [](const ::testing::TestParamInfo<CasoMalo> &i) { return std::string(i.param.nombre); });

TEST_F(TicketBAIRegistro, ElRechazoSeLeeEnEuskera)
{
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    entorno.ajustes.HabilitarTBAI = false;
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    QString mensaje;
    try {
        TTicketBAI::createFromTicket(entorno, 1, false);
    } catch (const ETicketBAI &e) {
        mensaje = e.message();
    }
    TIdioma::instalar(std::move(previo));
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Dokumentu honen serieak TicketBAI erregistroa eskatzen du"))) << mensaje.toStdString();
}

TEST_F(TicketBAIRegistro, CodigoPostalDeArabaConserva5Cifras)
{
    db.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NIF, CPOSTAL) VALUES (8, 'Gasteizko Bezeroa', '12345678Z', 1001)"));
    factura(1, 60, QDate(2022, 3, 1), 8, {{"CAM", "Camisetas", 1, 10, 0, 10}}, 12.1);
    const QString ruta = TTicketBAI::createFromFactura(entorno, 1, false);
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_TRUE(columna("TFACTURA", "XMLTBAI", 1).toString().contains(QStringLiteral("<CodigoPostal>01001</CodigoPostal>")));
    EXPECT_EQ(tbai::validarEsquema(ruta).codigo, 0);
}

// A base of three decimals (3 x 19,90 less 15 % at 21 %, beside 4 x 12,35 at 10 %): the invoice's
// total, the record's total and the sum of the record's breakdown are one figure, to the cent.
TEST_F(TicketBAIRegistro, ElTotalDelRegistroEsLaSumaDeSuDesgloseYElDeLaFactura)
{
    factura(1, 61, QDate(2022, 3, 1), 7, {{"CAM", "Camisetas", 3, 19.9, 15, 50.745}, {"LIB", "Libros", 4, 12.35, 0, 49.4}}, 115.75);
    EXPECT_DOUBLE_EQ(columna("TFACTURA", "TOTALFACTURA", 1).toDouble(), 115.75);
    ASSERT_FALSE(TTicketBAI::createFromFactura(entorno, 1, false).isEmpty());
    const QString xml = columna("TFACTURA", "XMLTBAI", 1).toString();
    const QRegularExpressionMatch total = QRegularExpression(QStringLiteral("<ImporteTotalFactura>([^<]+)<")).match(xml);
    ASSERT_TRUE(total.hasMatch()) << qPrintable(xml);
    qint64 desglose = 0;
    QStringList partes;
    auto it = QRegularExpression(QStringLiteral("<(BaseImponible|CuotaImpuesto)>([^<]+)<")).globalMatch(xml);
    while (it.hasNext()) {
        const QString v = it.next().captured(2);
        partes << v;
        desglose += qRound64(v.toDouble() * 100);
    }
    EXPECT_EQ(partes, (QStringList{QStringLiteral("49.40"), QStringLiteral("4.94"), QStringLiteral("50.75"), QStringLiteral("10.66")}));
    EXPECT_EQ(total.captured(1), QStringLiteral("115.75"));
    EXPECT_EQ(desglose, 11575);
}

TEST_F(TicketBAIRegistro, LaSerieNoSacaElFicheroDeLaCarpeta)
{
    db.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, SUJETATBAI) VALUES ('/', 'BARRA', 1)"));
    ticket(1, 154, "/", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    const QString ruta = TTicketBAI::createFromTicket(entorno, 1, false);
    EXPECT_EQ(ruta, carpeta + QStringLiteral("/TK_2022___154.xml"));
    EXPECT_TRUE(QFile::exists(ruta));
    EXPECT_TRUE(columna("TTICKET", "XMLTBAI", 1).toString().contains(QStringLiteral("<SerieFactura>TK-2022-/</SerieFactura>")));
}

// ---- province and submission ------------------------------------------------------------------

TEST_F(TicketBAIRegistro, BizkaiaGuardaBase64YNoEnvia)
{
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 1"));
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    int enviados = 0;
    TTicketBAI::EnvioTrasCommit() = [&](Connection &, int, bool) { ++enviados; };
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 1, true).isEmpty());
    TTicketBAI::EnvioTrasCommit() = nullptr;
    const QByteArray xml = columna("TTICKET", "XMLTBAI", 1).toString().toUtf8();
    EXPECT_EQ(QByteArray::fromBase64(columna("TTICKET", "ENCODEBASE64", 1).toString().toLatin1()), xml);
    EXPECT_TRUE(columna("TTICKET", "QRTBAI", 1).toString().startsWith(QStringLiteral("https://batuz.eus/QRTBAI/?id=")));
    EXPECT_TRUE(xml.contains("sinadura_elektronikoaren_zehaztapenak"));
    EXPECT_EQ(enviados, 0);
    const auto firma = tbai::verificarFirma(writeFile(QStringLiteral("desde_columna.xml"), xml));
    EXPECT_EQ(firma.codigo, 0) << firma.texto.toStdString();
}

TEST_F(TicketBAIRegistro, GipuzkoaEnviaDespuesDelCommit)
{
    ticket(1, 154, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(2, 155, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    ticket(3, 156, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    QList<int> enviados;
    QList<bool> visibles;
    TTicketBAI::EnvioTrasCommit() = [&](Connection &c, int codigo, bool esTicket) {
        EXPECT_TRUE(esTicket);
        enviados << codigo;
        // Sent only once committed: another attachment already sees the record.
        Connection otra(c.database(), c.user(), QString());
        otra.connect();
        visibles << !otra.selectValue(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull();
        throw std::runtime_error("servicio caído");   // swallowed: the record stays stored
    };
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 1, true).isEmpty());
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 2, false).isEmpty());
    db.defaultTransaction().start();
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 3, true).isEmpty());
    EXPECT_EQ(enviados, QList<int>{1});
    db.defaultTransaction().commit();
    TFicherosTBAI::EnviarPendientes(db);
    EXPECT_EQ(enviados, (QList<int>{1, 3}));
    // Debug mode sends whatever the caller asked, and opens the viewer afterwards.
    ticket(4, 157, "A", dia(25), {{"CAM", "Camiseta", 1, 12.10, 0, 12.10}});
    entorno.ajustes.DebugModeTBAI = true;
    QList<int> vistos;
    TTicketBAI::VisorDepuracion() = [&](int codigo, bool esTicket) {
        EXPECT_TRUE(esTicket);
        vistos << codigo;
    };
    ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, 4, false).isEmpty());
    TTicketBAI::EnvioTrasCommit() = nullptr;
    TTicketBAI::VisorDepuracion() = nullptr;
    EXPECT_EQ(enviados, (QList<int>{1, 3, 4}));
    EXPECT_EQ(vistos, QList<int>{4});
    EXPECT_EQ(visibles, (QList<bool>{true, true, true}));
    EXPECT_FALSE(columna("TTICKET", "IDTBAI", 1).isNull());
}

} // namespace
