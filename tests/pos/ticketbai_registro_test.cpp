// Records made from ticket and invoice rows of a real fiscal-year database: schema, signature,
// golden bytes, chain, two tills at once, failures that must leave nothing behind.
#include "data/TemplateDb.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TTicketBAI.h"
#include "ticketbai_pruebas.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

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

} // namespace
