// Document PDF names and the delivery of a printed document: signed, mailed through a real local
// SMTP server, or printed on paper, and marked only for what really happened.
#include "mail/Abridor.h"
#include "core/ILauncher.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioCorreoImpresos.h"
#include "forms/mail/TUtilMail.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataSet.h"
#include "platform/net/MensajeCorreo.h"
#include "support/SmtpServer.h"
#include "platform/db/SilentAbort.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- file names ----

struct CasoNombre
{
    const char *nombre;
    QVariant campo1;          // FECHA (date) or TEXTO
    QVariant campo2;          // CODIGO
    const char *des1, *des2;
    const char *fichero;      // expected file name in RutaPDF
    const char *documento;    // expected NombreDocumento
};

void PrintTo(const CasoNombre &c, std::ostream *os) { *os << c.nombre; }

class CorreoNombres : public ::testing::TestWithParam<CasoNombre> {};

TEST_P(CorreoNombres, NombreFicheroDelDocumento)
{
    const CasoNombre &c = GetParam();
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("FECHA"), FieldType::Date);
    ds.addFieldDef(QStringLiteral("TEXTO"), FieldType::String, 40);
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.createDataSet();
    ds.append();
    if (c.campo1.typeId() == QMetaType::QDate)
        ds.setFieldValue(QStringLiteral("FECHA"), c.campo1);
    else
        ds.setFieldValue(QStringLiteral("TEXTO"), c.campo1);
    ds.setFieldValue(QStringLiteral("CODIGO"), c.campo2);
    ds.post();
    QTemporaryDir dir;
    TOpcionesImpresosForm o(nullptr, &ds);
    o.RutaPDF = dir.path();
    o.CampoDesPDF1 = QLatin1String(c.des1);
    o.CampoDesPDF2 = QLatin1String(c.des2);

    const QString ruta = TServicioCorreoImpresos::NombreFichero(o);

    EXPECT_EQ(ruta, QDir(dir.path()).filePath(QString::fromUtf8(c.fichero)));
    EXPECT_EQ(o.NombreDocumento, QString::fromUtf8(c.documento));
    EXPECT_EQ(QFileInfo(ruta).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << "escapes RutaPDF";
}

const CasoNombre casosNombre[] = {
    {"fecha_y_codigo", QDate(2022, 3, 15), 1234, "FECHA", "CODIGO", "03152022_1234.pdf", "03152022_1234"},
    {"solo_codigo", QVariant(), 77, "CODIGO", "", "77.pdf", "77"},
    {"campos_vacios", QVariant(), QVariant(), "FECHA", "", "file.pdf", "file.pdf"},
    {"sin_campos", QVariant(), QVariant(), "", "", "file.pdf", "file.pdf"},
    {"barras_y_dos_puntos", QStringLiteral("A/B\\C:D"), 5, "TEXTO", "CODIGO", "A-B-C-D_5.pdf", "A-B-C-D_5"},
    {"subir_carpeta", QStringLiteral("../../etc/x"), 5, "TEXTO", "", "..-..-etc-x.pdf", "..-..-etc-x"},
    {"solo_puntos", QStringLiteral(".."), QVariant(), "TEXTO", "", "--.pdf", "--"},
    {"control", QStringLiteral("F\nA\tC"), 9, "TEXTO", "CODIGO", "F-A-C_9.pdf", "F-A-C_9"},
};
INSTANTIATE_TEST_SUITE_P(Impresos, CorreoNombres, ::testing::ValuesIn(casosNombre),
                         [](const auto &i) { return std::string(i.param.nombre); });

// The preview's PDF of a document is named after the report and the document itself, never the
// report alone, so two invoices do not end up as one "Factura.pdf".
TEST(CorreoNombresPdf, PreviewPdfCarriesTheDocument)
{
    MemDataSet ds;
    ds.addFieldDef(QStringLiteral("FECHA"), FieldType::Date);
    ds.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
    ds.createDataSet();
    ds.append();
    ds.setFieldValue(QStringLiteral("FECHA"), QDate(2026, 12, 13));
    ds.setFieldValue(QStringLiteral("CODIGO"), 41);
    ds.post();
    TOpcionesImpresosForm o(nullptr, &ds);
    o.CampoDesPDF1 = QStringLiteral("FECHA");
    o.CampoDesPDF2 = QStringLiteral("CODIGO");
    EXPECT_EQ(TServicioCorreoImpresos::NombrePdfDocumento(QStringLiteral("Factura"), &o), QStringLiteral("Factura 12132026_41"));
    // Without naming fields, the document's code.
    TOpcionesImpresosForm sinNombre(nullptr, &ds);
    sinNombre.CampoCodigo = ds.findField(QStringLiteral("CODIGO"));
    EXPECT_EQ(TServicioCorreoImpresos::NombrePdfDocumento(QStringLiteral("Factura"), &sinNombre), QStringLiteral("Factura 41"));
    EXPECT_EQ(TServicioCorreoImpresos::NombrePdfDocumento(QStringLiteral("Listado"), nullptr), QStringLiteral("Listado"));
}

TEST(CorreoListados, RutaDelListadoSinBlancosYSinPisar)
{
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("Mis Listados"));
    const QString primera = TServicioCorreoImpresos::RutaPDFListado(carpeta, QStringLiteral("Ventas por cliente"));
    EXPECT_EQ(primera, dir.filePath(QStringLiteral("MisListados/Ventasporcliente.pdf")));
    QFile(primera).open(QIODevice::WriteOnly);
    // A mail may still be attaching the previous run's file.
    EXPECT_EQ(TServicioCorreoImpresos::RutaPDFListado(carpeta, QStringLiteral("Ventas por cliente")),
              dir.filePath(QStringLiteral("MisListados/Ventasporcliente_2.pdf")));
    EXPECT_EQ(QFileInfo(TServicioCorreoImpresos::RutaPDFListado(carpeta, QStringLiteral("a/b:c"))).fileName(),
              QStringLiteral("a-b-c.pdf"));
    try {
        TServicioCorreoImpresos::RutaPDFListado(QStringLiteral("  "), QStringLiteral("X"));
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "No está definida la ruta de los listados para la empresa");
    }
}

// ---- delivery ----

using qvtest::Abridor;

enum class Destinatario { Valido, SinDireccion, Incorrecto, NoEncontrado, Rechazado };

struct CasoEntrega
{
    const char *nombre;
    bool email;
    bool firmar;
    bool firmaFalla;
    int metodo;
    bool servidorVivo;
    Destinatario destinatario;
    TServicioCorreoImpresos::Resultado resultado;
    int emitido, emitidoEmail, papel, recibidos;
    const char *linea;        // the last incident line begins with it
};

using R = TServicioCorreoImpresos::Resultado;

void PrintTo(const CasoEntrega &c, std::ostream *os) { *os << c.nombre; }

class CorreoEntrega : public ::testing::TestWithParam<CasoEntrega>
{
protected:
    static void SetUpTestSuite()
    {
        dirServidor = new QTemporaryDir;
        servidor = new qvtest::SmtpServer;
        ASSERT_TRUE(servidor->start(dirServidor->path())) << servidor->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete servidor;
        delete dirServidor;
    }
    void SetUp() override
    {
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("datos"))));
        TUtilFicheros::setUrlOpener(&abridor);
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
        config->setSmtpServerName(QStringLiteral("127.0.0.1"));
        config->setSmtpUserEmail(QStringLiteral("tienda@ejemplo.test"));

        clientes.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        clientes.addFieldDef(QStringLiteral("RAZONSOCIAL"), FieldType::String, 80);
        clientes.addFieldDef(QStringLiteral("E_MAIL_DOCUMENTOS"), FieldType::String, 200);
        clientes.createDataSet();
        docs.addFieldDef(QStringLiteral("CODIGO"), FieldType::Integer);
        docs.addFieldDef(QStringLiteral("C_CLIENTE"), FieldType::Integer);
        docs.addFieldDef(QStringLiteral("EMITIDO"), FieldType::Integer);
        docs.addFieldDef(QStringLiteral("EMITIDOEMAIL"), FieldType::Integer);
        docs.createDataSet();
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldData);
        TUtilFicheros::setUrlOpener(nullptr);
    }
    void cliente(int codigo, const QString &razon, const QString &mail)
    {
        clientes.append();
        clientes.setFieldValue(QStringLiteral("CODIGO"), codigo);
        clientes.setFieldValue(QStringLiteral("RAZONSOCIAL"), razon);
        clientes.setFieldValue(QStringLiteral("E_MAIL_DOCUMENTOS"), mail);
        clientes.post();
    }
    void documento(int codigo, int cliente)
    {
        docs.append();
        docs.setFieldValue(QStringLiteral("CODIGO"), codigo);
        docs.setFieldValue(QStringLiteral("C_CLIENTE"), cliente);
        docs.setFieldValue(QStringLiteral("EMITIDO"), 0);
        docs.setFieldValue(QStringLiteral("EMITIDOEMAIL"), 0);
        docs.post();
    }

    static inline QTemporaryDir *dirServidor = nullptr;
    static inline qvtest::SmtpServer *servidor = nullptr;
    QTemporaryDir tmp;
    QByteArray oldData;
    Abridor abridor;
    std::unique_ptr<TLocalConfig> config;
    MemDataSet clientes, docs;
};

TEST_P(CorreoEntrega, MarcaSoloLoQueOcurrio)
{
    const CasoEntrega &c = GetParam();
    cliente(1, QStringLiteral("Zapatería Txiki"), QStringLiteral("txiki@ejemplo.test"));
    cliente(2, QStringLiteral("Sin Correo SL"), QString());
    cliente(3, QStringLiteral("Mal Escrito"), QStringLiteral("mal@"));
    cliente(4, QStringLiteral("Rechazado"), QStringLiteral("x@rechaza.test"));
    const int c_cliente = c.destinatario == Destinatario::Valido ? 1 : c.destinatario == Destinatario::SinDireccion ? 2
                          : c.destinatario == Destinatario::Incorrecto ? 3 : c.destinatario == Destinatario::Rechazado ? 4 : 99;
    documento(1234, c_cliente);
    config->setMetodoEnvioMail(c.metodo);
    config->setSmtpServerPort(c.servidorVivo ? servidor->port() : 1);

    TOpcionesImpresosForm o(nullptr, &docs);
    o.CampoCodigo = docs.fieldByName(QStringLiteral("CODIGO"));
    o.CampoEmitido = docs.fieldByName(QStringLiteral("EMITIDO"));
    o.CampoEmitidoEMAIL = docs.fieldByName(QStringLiteral("EMITIDOEMAIL"));
    o.CampoEMAIL = clientes.fieldByName(QStringLiteral("E_MAIL_DOCUMENTOS"));
    o.CampoEnlaceTablaEMAIL = QStringLiteral("C_CLIENTE");
    o.Asunto = QStringLiteral("Factura");
    o.RutaPDF = tmp.path();
    o.CampoDesPDF1 = QStringLiteral("CODIGO");
    const QString pdf = TServicioCorreoImpresos::NombreFichero(o);
    {
        QFile f(pdf);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 sin firmar");
    }
    const int antes = int(servidor->received().size());

    TUtilMail mail(config.get());
    struct Nada : ILauncher { bool start(const QString &, const QStringList &, const QString &) override { return true; } } nada;
    mail.lanzador = &nada;
    TServicioCorreoImpresos::Entrega e;
    e.email = c.email;
    e.firmar = c.firmar;
    e.cuerpo = {QStringLiteral("Adjuntamos su factura.")};
    int papel = 0;
    e.imprimirPapel = [&] { ++papel; };
    e.firmador = [&](const QString &ruta) {
        if (c.firmaFalla)
            throw std::runtime_error("sin certificado");
        QFile f(ruta);
        f.open(QIODevice::Append);
        f.write(" firmado");
    };

    // A mail for a document whose addressee is not found ends the whole print, silently.
    const bool aborta = c.email && c.destinatario == Destinatario::NoEncontrado;
    if (aborta)
        EXPECT_THROW(TServicioCorreoImpresos::Entregar(o, pdf, e, mail), SilentAbort);
    else
        EXPECT_EQ(int(TServicioCorreoImpresos::Entregar(o, pdf, e, mail)), int(c.resultado));
    ASSERT_TRUE(docs.locate(QStringLiteral("CODIGO"), 1234));
    EXPECT_EQ(docs.fieldValue(QStringLiteral("EMITIDO")).toInt(), c.emitido);
    EXPECT_EQ(docs.fieldValue(QStringLiteral("EMITIDOEMAIL")).toInt(), c.emitidoEmail);
    EXPECT_EQ(papel, c.papel);
    const QList<QByteArray> recibidos = servidor->received();
    EXPECT_EQ(int(recibidos.size()) - antes, c.recibidos);
    if (c.linea) {
        ASSERT_FALSE(mail.incidencias.isEmpty());
        EXPECT_TRUE(mail.incidencias.last().startsWith(QString::fromUtf8(c.linea))) << mail.incidencias.join(QLatin1Char('|')).toStdString();
    } else {
        EXPECT_TRUE(mail.incidencias.isEmpty()) << mail.incidencias.join(QLatin1Char('|')).toStdString();
    }
    if (c.recibidos) {
        const MensajeCorreo m = MensajeCorreo::leer(recibidos.last());
        EXPECT_EQ(m.asunto, QStringLiteral("Factura-1234"));
        EXPECT_EQ(m.texto, QStringLiteral("Adjuntamos su factura."));
        // What leaves is the signed file when signing was asked.
        EXPECT_EQ(m.adjunto, c.firmar ? QByteArray("%PDF-1.4 sin firmar firmado") : QByteArray("%PDF-1.4 sin firmar"));
    }
}

const CasoEntrega casosEntrega[] = {
    {"solo_pdf", false, false, false, 0, true, Destinatario::Valido, R::Guardado, 0, 0, 0, 0, nullptr},
    {"enviado", true, false, false, 0, true, Destinatario::Valido, R::Enviado, 0, 1, 0, 1, "Envio Mail: 1234 :: Zapatería Txiki"},
    {"firmado_y_enviado", true, true, false, 0, true, Destinatario::Valido, R::Enviado, 0, 1, 0, 1, "Envio Mail: 1234"},
    {"sin_direccion_papel", true, false, false, 0, true, Destinatario::SinDireccion, R::Papel, 1, 0, 1, 0, "Impreso documento: 1234 :: Sin Correo SL"},
    {"direccion_incorrecta_papel", true, false, false, 0, true, Destinatario::Incorrecto, R::Papel, 1, 0, 1, 0, "Impreso documento: 1234 :: Mal Escrito"},
    {"no_encontrado_termina", true, false, false, 0, true, Destinatario::NoEncontrado, R::Papel, 0, 0, 0, 0, nullptr},
    {"servidor_rechaza_papel", true, false, false, 0, true, Destinatario::Rechazado, R::Papel, 1, 0, 1, 0, "Impreso documento: 1234 :: Rechazado"},
    {"servidor_caido_papel", true, false, false, 0, false, Destinatario::Valido, R::Papel, 1, 0, 1, 0, "Impreso documento: 1234 :: Zapatería Txiki"},
    {"firma_falla", true, true, true, 0, true, Destinatario::Valido, R::SinFirma, 0, 0, 0, 0, "Error Firma: 1234 :: Zapatería Txiki; sin certificado"},
    {"firma_falla_sin_correo", false, true, true, 0, true, Destinatario::Valido, R::SinFirma, 0, 0, 0, 0, "Error Firma: 1234"},
    {"programa_de_correo_no_confirma", true, false, false, 1, true, Destinatario::Valido, R::Entregado, 0, 0, 0, 0, "Correo abierto en el programa de correo"},
};
INSTANTIATE_TEST_SUITE_P(Impresos, CorreoEntrega, ::testing::ValuesIn(casosEntrega),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(CorreoEntrega, TandaSigueTrasCadaIncidencia)
{
    // Three documents in one run over one sender: a failure in the middle does not stop the others.
    cliente(1, QStringLiteral("Zapatería Txiki"), QStringLiteral("txiki@ejemplo.test"));
    cliente(2, QStringLiteral("Sin Correo SL"), QString());
    documento(1, 1);
    documento(2, 2);
    documento(3, 1);
    config->setMetodoEnvioMail(0);
    config->setSmtpServerPort(servidor->port());
    TOpcionesImpresosForm o(nullptr, &docs);
    o.CampoCodigo = docs.fieldByName(QStringLiteral("CODIGO"));
    o.CampoEmitido = docs.fieldByName(QStringLiteral("EMITIDO"));
    o.CampoEmitidoEMAIL = docs.fieldByName(QStringLiteral("EMITIDOEMAIL"));
    o.CampoEMAIL = clientes.fieldByName(QStringLiteral("E_MAIL_DOCUMENTOS"));
    o.CampoEnlaceTablaEMAIL = QStringLiteral("C_CLIENTE");
    o.RutaPDF = tmp.path();
    o.CampoDesPDF1 = QStringLiteral("CODIGO");
    TUtilMail mail(config.get());
    ASSERT_TRUE(mail.ConectarSMTP());
    TServicioCorreoImpresos::Entrega e;
    e.email = true;
    int papel = 0;
    e.imprimirPapel = [&] { ++papel; };
    QList<R> resultados;
    for (docs.first(); !docs.eof(); docs.next()) {
        const QString pdf = TServicioCorreoImpresos::NombreFichero(o);
        QFile f(pdf);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF");
        f.close();
        const QVariant actual = docs.fieldValue(QStringLiteral("CODIGO"));
        resultados << TServicioCorreoImpresos::Entregar(o, pdf, e, mail);
        docs.locate(QStringLiteral("CODIGO"), actual);
    }
    EXPECT_EQ(resultados, (QList<R>{R::Enviado, R::Papel, R::Enviado}));
    EXPECT_EQ(papel, 1);
    QList<int> emitidos, enviados;
    for (docs.first(); !docs.eof(); docs.next()) {
        emitidos << docs.fieldValue(QStringLiteral("EMITIDO")).toInt();
        enviados << docs.fieldValue(QStringLiteral("EMITIDOEMAIL")).toInt();
    }
    EXPECT_EQ(emitidos, (QList<int>{0, 1, 0}));
    EXPECT_EQ(enviados, (QList<int>{1, 0, 1}));
}

} // namespace
