// The Bizkaia LROE batch against the local service: files and their names, the document, the
// sender's header, the answer read per record, and the batches that must not go.
#include "core/TIdioma.h"
#include "platform/db/Transaction.h"
#include "pos/TLoteBatuz.h"
#include "tbai_envio_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <zlib.h>

namespace {

// Switches the fiscal year to HACIENDATBAI 1 and adds the natural-person names and IAE activity
// that the model 140 header and body read; lote shares the fixture's connection and sending
// config.
class TbaiLote : public TbaiEnvioTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TbaiEnvioTest::SetUp());
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 1, PERSONAFISICA_NOMBRE = 'Iñaki', "
                                     "PERSONAFISICA_APELLIDO1 = 'Zubía', PERSONAFISICA_APELLIDO2 = 'Oñate', "
                                     "EPIGRAFEIAE = '651.2'"));
        lote.conexion = &db;
        // Copied after the base SetUp has filled config, so the batch posts to the local server
        // with its CA file.
        lote.config = config;
        // A fixed today of 5 Feb 2022 names the batch folder LogBATUZ_220205 that carpetaLote()
        // expects.
        lote.hoy = [] { return QDate(2022, 2, 5); };
    }
    QString carpetaLote() const { return carpeta + QStringLiteral("/LogBATUZ_220205/"); }
    // Builds {"lroe": [...]} with one state per record, in the order the records are chained;
    // returns whether the server took the scripted answer.
    bool respuestaLote(const QStringList &estados)
    {
        QJsonArray a;
        for (const QString &e : estados)
            a << e;
        return servidor.answer(QJsonObject{{QStringLiteral("lroe"), a}});
    }
    // Window bits 15+16 make zlib accept only a gzip wrapper; one Z_FINISH call inflates into an 8
    // MiB buffer, which is then cut to total_out bytes.
    static QByteArray gunzip(const QByteArray &gz)
    {
        z_stream z{};
        inflateInit2(&z, 15 + 16);
        QByteArray out(8 * 1024 * 1024, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.constData()));
        z.avail_in = uInt(gz.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        inflate(&z, Z_FINISH);
        out.truncate(qsizetype(z.total_out));
        inflateEnd(&z);
        return out;
    }
    TLoteBatuz::Entorno lote;
};

TEST_F(TbaiLote, EneroEnviadoEl5DeFebreroDejaSusFicherosYLeeLaRespuestaPorRegistro)
{
    // Five tickets in January and February: ticket 4 falls one second past the range, ticket 5 is
    // marked answered below, so the batch should list 1, 2 and 3.
    ticket(1, QDateTime(QDate(2022, 1, 3), QTime(9, 0)));
    ticket(2, QDateTime(QDate(2022, 1, 31), QTime(23, 59, 30)));   // the last day, late: inside
    ticket(3, QDateTime(QDate(2022, 1, 20), QTime(12, 0)));
    ticket(4, QDateTime(QDate(2022, 2, 1), QTime(0, 0, 1)));       // outside
    ticket(5, QDateTime(QDate(2022, 1, 21), QTime(12, 0)));
    // Already answered: never in a batch again.
    db.executeSql(QStringLiteral("UPDATE TTICKET SET RESPUESTATBAI = 'ok', IDRESPUESTATBAI = '00' WHERE CODIGO = 5"));

    // Chain order: 1, 2, 3 (not the dates' 1, 3, 2). The second was already held by the service,
    // the third is refused.
    ASSERT_TRUE(respuestaLote({QStringLiteral("Correcto"), QStringLiteral("B4_2000003"), QStringLiteral("B4_1000002")}));
    // GenerarBatuz takes the end date first and the start second; 23:59:30 on the 31st still
    // counts, so the end day is covered whole.
    TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));

    // The file names carry the range as yymmdd: 220101 to 220131 gives LROE_220101_220131 and its
    // rs_ answer files.
    for (const char *f : {"LROE_220101_220131.xml", "LROE_220101_220131.gz", "rs_LROE_220101_220131.log",
                          "rs_LROE_220101_220131.xml"})
        EXPECT_TRUE(QFile::exists(carpetaLote() + QString::fromLatin1(f))) << f;
    ASSERT_EQ(servidor.requests(), 1);
    EXPECT_TRUE(servidor.info(1).value("lroe_error").isUndefined()) << servidor.info(1).value("lroe_error").toString().toStdString();
    QFile gz(carpetaLote() + QStringLiteral("LROE_220101_220131.gz"));
    ASSERT_TRUE(gz.open(QIODevice::ReadOnly));
    EXPECT_EQ(servidor.body(1), gz.readAll());
    QFile doc(carpetaLote() + QStringLiteral("LROE_220101_220131.xml"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray xml = doc.readAll();
    EXPECT_EQ(gunzip(servidor.body(1)), xml);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
    EXPECT_TRUE(xml.contains("<Modelo>240</Modelo>"));
    EXPECT_TRUE(xml.contains("<Ejercicio>2022</Ejercicio>"));
    EXPECT_TRUE(xml.contains("<NIF>B12345674</NIF>"));
    // Three invoices: tickets 1, 2 and 3, with 4 outside the range and 5 already answered.
    EXPECT_EQ(xml.count("<FacturaEmitida>"), 3);
    // The record's stored base64 copy is embedded trimmed inside TicketBai.
    EXPECT_TRUE(xml.contains("<TicketBai>" + TEnvioTBAI::Bytes(columna("ENCODEBASE64", 2)).trimmed() + "</TicketBai>"));

    const QJsonObject cab = servidor.info(1).value("headers").toObject();
    EXPECT_EQ(cab.value("content-type").toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(cab.value("content-encoding").toString(), QStringLiteral("gzip"));
    EXPECT_EQ(cab.value("accept-encoding").toString(), QStringLiteral("gzip"));
    EXPECT_EQ(cab.value("eus-bizkaia-n3-version").toString(), QStringLiteral("1.0"));
    EXPECT_EQ(cab.value("eus-bizkaia-n3-content-type").toString(), QStringLiteral("application/xml"));
    EXPECT_EQ(servidor.info(1).value("path").toString(), QStringLiteral("/N3B4000M/aurkezpena"));
    QFile log(carpetaLote() + QStringLiteral("rs_LROE_220101_220131.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("eus-bizkaia-n3-tipo-respuesta : Correcto"));

    // How each answer is stored: Correcto gives 00 and keeps the answer text; B4_2000003 (already
    // held) also gives 00; B4_1000002 gives 01 with no answer text and the code repeated as "code
    // Error code".
    EXPECT_EQ(columna("IDRESPUESTATBAI", 1).toString(), QStringLiteral("00"));
    EXPECT_FALSE(columna("RESPUESTATBAI", 1).isNull());
    EXPECT_EQ(columna("IDRESPUESTATBAI", 3).toString(), QStringLiteral("01"));
    EXPECT_TRUE(columna("RESPUESTATBAI", 3).isNull());
    EXPECT_EQ(columna("CODIGORESPUESTATBAI", 3).toString(), QStringLiteral("B4_1000002 Error B4_1000002"));
    EXPECT_EQ(columna("IDRESPUESTATBAI", 2).toString(), QStringLiteral("00"));
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 4).isNull());

    // The next batch of the same range carries only the refused record.
    ASSERT_TRUE(respuestaLote({QStringLiteral("Correcto")}));
    // Same range again: only ticket 3, whose state is 01, is listed, and the single Correcto turns
    // it into 00.
    TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));
    EXPECT_EQ(gunzip(servidor.body(2)).count("<FacturaEmitida>"), 1);
    EXPECT_EQ(columna("IDRESPUESTATBAI", 3).toString(), QStringLiteral("00"));
}

// One header case: TIPOEMPRESA 1 should declare model 240 under the company name, and 0 model 140
// under the personal name and two surnames.
struct CasoCabecera {
    int tipoEmpresa;
    const char *json;
    const char *modelo;
};

TEST_F(TbaiLote, CabeceraJSONDePersonaJuridicaYFisica)
{
    const CasoCabecera casos[] = {
        {1, R"({"con":"LROE","apa":"1.1","inte":{"nif":"B12345674","nrs":"Denda Proba SL"},"drs":{"mode":"240","ejer":"2022"}})",
         "240"},
        {0, R"({"con":"LROE","apa":"1.1","inte":{"nif":"B12345674","nrs":"I\u00f1aki","ap1":"Zub\u00eda","ap2":"O\u00f1ate"},"drs":{"mode":"140","ejer":"2022"}})",
         "140"},
    };
    ticket(1, QDateTime(QDate(2022, 3, 3), QTime(9, 0)));
    for (const CasoCabecera &c : casos) {
        SCOPED_TRACE(c.tipoEmpresa);
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET TIPOEMPRESA = ?"), {c.tipoEmpresa});
        TLoteBatuz l(lote);
        QString fichero;
        // GenerarLROE writes the document and sets fichero to its path; the header is then read
        // back from the same TLoteBatuz.
        l.GenerarLROE(fichero, QDate(2022, 3, 31), QDate(2022, 3, 1));
        EXPECT_EQ(l.DatosCabeceraBatuz(), QString::fromLatin1(c.json));
        EXPECT_TRUE(TLoteBatuz::LeerFicheroTexto(fichero).contains(QStringLiteral("<Modelo>%1</Modelo>").arg(QLatin1String(c.modelo))));
        // What goes into the header parses back to the names as typed.
        const QJsonObject j = QJsonDocument::fromJson(l.DatosCabeceraBatuz().toLatin1()).object();
        EXPECT_EQ(j.value("inte").toObject().value("nrs").toString(),
                  c.tipoEmpresa ? QStringLiteral("Denda Proba SL") : QStringLiteral("Iñaki"));
    }
}

TEST_F(TbaiLote, PersonaFisicaDeclaraIngresosDelModelo140ConSuEpigrafe)
{
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET TIPOEMPRESA = 0"));
    ticket(1, QDateTime(QDate(2022, 1, 3), QTime(9, 0)));
    ticket(2, QDateTime(QDate(2022, 1, 4), QTime(9, 0)));
    ASSERT_TRUE(respuestaLote({QStringLiteral("Correcto"), QStringLiteral("Correcto")}));
    TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));
    // The service's checks: root and namespace of model 140, "Modelo" 140, an activity per income.
    ASSERT_EQ(servidor.requests(), 1);
    EXPECT_TRUE(servidor.info(1).value("lroe_error").isUndefined()) << servidor.info(1).value("lroe_error").toString().toStdString();
    const QByteArray xml = gunzip(servidor.body(1));
    EXPECT_TRUE(xml.contains("<lrpficfcsgap:LROEPF140IngresosConFacturaConSGAltaPeticion xmlns:lrpficfcsgap=\""
                             "https://www.batuz.eus/fitxategiak/batuz/LROE/esquemas/"
                             "LROE_PF_140_1_1_Ingresos_ConfacturaConSG_AltaPeticion_V1_0_2.xsd\""))
        << xml.left(400).toStdString();
    EXPECT_FALSE(xml.contains("LROEPJ240"));
    EXPECT_FALSE(xml.contains("FacturaEmitida"));
    EXPECT_TRUE(xml.contains("<Modelo>140</Modelo>"));
    EXPECT_TRUE(xml.contains("<Subcapitulo>1.1</Subcapitulo>"));
    EXPECT_EQ(xml.count("<Ingreso>"), 2);
    EXPECT_EQ(xml.count("<Renta>"), 2);
    // One activity per income: two tickets give two Ingreso, two Renta and two Epigrafe 651.2.
    EXPECT_EQ(xml.count("<Epigrafe>651.2</Epigrafe>"), 2);
    EXPECT_EQ(columna("IDRESPUESTATBAI", 2).toString(), QStringLiteral("00"));

    // Without the activity nothing goes, and the user is told what is missing.
    db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET EPIGRAFEIAE = NULL"));
    // Both records are made pending again; otherwise the run would stop for lack of data rather
    // than for the missing activity.
    db.executeSql(QStringLiteral("UPDATE TTICKET SET RESPUESTATBAI = NULL, IDRESPUESTATBAI = NULL"));
    try {
        TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));
        ADD_FAILURE() << "sin epígrafe";
    } catch (const ETicketBAI &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("epígrafe IAE"))) << e.message().toStdString();
    }
    // The count is still 1 from the first batch, so the refused batch posted nothing.
    EXPECT_EQ(servidor.requests(), 1);
}

TEST_F(TbaiLote, LotesQueNoSalen)
{
    ticket(1, QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    ticket(2, QDateTime(QDate(2022, 1, 11), QTime(9, 0)));
    struct Caso {
        const char *nombre;
        QDate ini, fin;
        const char *texto;
    } casos[] = {
        {"dos_ejercicios", QDate(2021, 12, 1), QDate(2022, 1, 31), "dos ejercicios"},
        {"fin_antes_de_inicio", QDate(2022, 1, 31), QDate(2022, 1, 1), "anterior a la inicial"},
        {"sin_datos", QDate(2022, 6, 1), QDate(2022, 6, 30), "No existen datos para la consulta"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            // Arguments go end first: the case that names 31 Jan as start and 1 Jan as end is the
            // one whose end lies before its start.
            TLoteBatuz::GenerarBatuz(lote, c.fin, c.ini);
            ADD_FAILURE() << "sin error";
        } catch (const ETicketBAI &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto))) << e.message().toStdString();
        }
    }
    // A copy that cannot be read stops the batch, naming the row; nothing is posted.
    db.executeSql(QStringLiteral("UPDATE TTICKET SET ENCODEBASE64 = 'no es base64!' WHERE CODIGO = 2"));
    try {
        TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));
        ADD_FAILURE() << "sin error";
    } catch (const ETicketBAI &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(" 2"))) << e.message().toStdString();
    }
    EXPECT_EQ(servidor.requests(), 0);
    for (int i : {1, 2})
        EXPECT_TRUE(columna("IDRESPUESTATBAI", i).isNull());
    // A shop working in Basque reads the refusal in Basque.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    QString mensaje;
    try {
        TLoteBatuz::GenerarBatuz(lote, QDate(2022, 6, 30), QDate(2022, 6, 1));
    } catch (const ETicketBAI &e) {
        mensaje = e.message();
    }
    TIdioma::instalar(std::move(previo));
    EXPECT_EQ(mensaje, QStringLiteral("Ez dago daturik kontsultarako"));
}

TEST_F(TbaiLote, UnErrorDelServicioDejaLosFicherosYNoTocaLosRegistros)
{
    ticket(1, QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    // A 500 with an Incorrecto header must still leave the rs_ log on disk and both response
    // columns NULL.
    ASSERT_TRUE(servidor.answer(QJsonObject{{"status", 500},
                                            {"body", "<error/>"},
                                            {"headers", QJsonObject{{"eus-bizkaia-n3-tipo-respuesta", "Incorrecto"}}}}));
    EXPECT_THROW(TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1)), ETicketBAI);
    EXPECT_TRUE(QFile::exists(carpetaLote() + QStringLiteral("rs_LROE_220101_220131.log")));
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 1).isNull());
    EXPECT_TRUE(columna("RESPUESTATBAI", 1).isNull());
    // An answer that lists another number of records than were sent changes nothing either.
    ASSERT_TRUE(servidor.answer(200, QStringLiteral("<R><Registros><Registro/><Registro/></Registros></R>")));
    EXPECT_THROW(TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1)), ETicketBAI);
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 1).isNull());
    // Nor does an answer far larger than any batch's, given up while it arrives.
    ASSERT_TRUE(servidor.answer(200, QStringLiteral("<R><Registros><Registro>") + QString(TLoteBatuz::kMaxRespuesta, u'x')
                                         + QStringLiteral("</Registro></Registros></R>")));
    try {
        TLoteBatuz::GenerarBatuz(lote, QDate(2022, 1, 31), QDate(2022, 1, 1));
        ADD_FAILURE() << "sent";
    } catch (const ETicketBAI &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("demasiado grande"))) << e.message().toStdString();
    }
    EXPECT_TRUE(columna("IDRESPUESTATBAI", 1).isNull());
}

TEST_F(TbaiLote, MilRegistrosSalenYMilUnoNo)
{
    // Stored copies stand in for signed records: the batch only lists them.
    const QString b64 = QString::fromLatin1(QByteArray("<T>registro</T>").toBase64());
    db.defaultTransaction().start();
    // Dates 1 + i % 28 all fall on 1-28 April, inside the range; for example i = 28 lands on 1
    // April. The inserts share one transaction and commit together.
    for (int i = 1; i <= 1001; ++i)
        db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA, "
                                     "IDTBAI, ENCODEBASE64) VALUES (?, ?, 'A', ?, 1, 0, ?, ?)"),
                      {i, i, QDateTime(QDate(2022, 4, 1 + i % 28), QTime(10, 0)), QStringLiteral("TBAI-%1").arg(i), b64});
    db.defaultTransaction().commit();
    try {
        TLoteBatuz::GenerarBatuz(lote, QDate(2022, 4, 30), QDate(2022, 4, 1));
        ADD_FAILURE() << "sin error";
    } catch (const ETicketBAI &e) {
        // 1001 pending records exceed the limit of 1000 named in the message, and the batch stops
        // before posting.
        EXPECT_EQ(e.message(), QStringLiteral("Máximo de registros superado (1000). Realice la operación en varios tramos"));
    }
    EXPECT_EQ(servidor.requests(), 0);
    // Marking record 1001 as answered leaves exactly 1000 pending, the limit itself, and that
    // batch does go; afterwards all 1001 rows read 00.
    db.executeSql(QStringLiteral("UPDATE TTICKET SET RESPUESTATBAI = 'x', IDRESPUESTATBAI = '00' WHERE CODIGO = 1001"));
    QStringList todos;
    for (int i = 0; i < 1000; ++i)
        todos << QStringLiteral("Correcto");
    ASSERT_TRUE(respuestaLote(todos));
    TLoteBatuz::GenerarBatuz(lote, QDate(2022, 4, 30), QDate(2022, 4, 1));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE IDRESPUESTATBAI = '00'")).toInt(), 1001);
}

} // namespace
