// The SEPA window on a real remittance: what activation fills and refuses, the scheme radio that
// stores the FSDD identifier, and "&Aceptar" writing a valid file and switching the first
// collections in the remittance form's transaction.
#include "forms/FormsFixture.h"
#include "documents/treasury/TFrSepa19.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "sepa_pruebas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class SepaVentanaTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        carpeta = tmp.filePath(QStringLiteral("normas"));
        QDir().mkpath(carpeta);
        sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET RAZONSOCIAL = 'Modas Añorga, S.L.', TIPOEMPRESA = 1, DOMICILIO = 'Kalea 1', "
                           "CPOSTAL = 20001, POBLACION = 'Donostia', PROVINCIA = 'Gipuzkoa'"));
        sql(QStringLiteral("INSERT INTO TBANCO (CODIGO, NOMBRE, RUTANORMA, EAT02, IBAN, BIC) VALUES (3, 'CAJA', ?, "
                           "'ES97000B12345678', 'ES91 2100 0418 4502 0005 1332', 'CAIXESBBXXX')"),
            {carpeta});
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, TIPOADEUDO, FECHAFIRMAMANDATO) VALUES (5, 'TIENDA SUR', 0, '2020-01-15')"));
        sql(QStringLiteral("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_BANCO, C_DIVISA) VALUES (15, '2026-02-25', 3, 'EURO')"));
        const QDate vence = QDate::currentDate().addDays(10);
        for (int i = 1; i <= 2; ++i)
            sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, IBAN, BIC, CONCEPTO) "
                               "VALUES (?, 5, 15, 12.5, ?, 'EURO', 'ES7921000813610123456789', 'CAIXESBBXXX', 'Cuota')"),
                {i, vence});
        db().defaultTransaction().start();
        dm->TCobro.open();
        ASSERT_TRUE(dm->TCobro.locate(QStringLiteral("CODIGO"), 15));
        dm->TCobro.edit();
    }
    QString carpeta;
};

// "&Aceptar" writes the file, stamped with the remittance's first issue (now, for a remittance never
// issued), and says where it went.
TEST_F(SepaVentanaTest, AcceptWritesAValidFileAndSwitchesFirstCollections)
{
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    QString fichero;
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = static_cast<TFrSepa19 &>(d);
        EXPECT_EQ(w.EEmpresa->text(), QStringLiteral("Modas Anorga, S.L."));
        EXPECT_EQ(w.EIBAN->text(), QStringLiteral("ES9121000418450200051332"));
        EXPECT_EQ(w.EFichero->text(), QDir(carpeta).filePath(QStringLiteral("20260225.xml")));
        EXPECT_TRUE(w.EIdFichero->text().startsWith(QStringLiteral("MSGSEPA-15-"))) << w.EIdFichero->text().toStdString();
        EXPECT_EQ(w.Cuaderno(), 19);
        fichero = w.EFichero->text();
        dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha escrito el fichero SEPA %1 con 2 recibos por un total de 25,00 euros.")
                                              .arg(QDir::toNativeSeparators(fichero)));
        w.accept();
        return w.result();
    }, QStringLiteral("TFrSepa19"));
    EXPECT_EQ(TFrSepa19::Emitir(15), QDialog::Accepted);
    const sepa::Salida v = sepa::validarEsquema(fichero);
    EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_EQ(sepa::fueraDelJuegoEPC(xml), QString());
    const qsizetype i = xml.indexOf("<CreDtTm>");
    ASSERT_GE(i, 0);
    const QDateTime creado = QDateTime::fromString(QString::fromLatin1(xml.mid(i + 9, 19)), Qt::ISODate);
    EXPECT_TRUE(creado >= antes && creado <= QDateTime::currentDateTime()) << xml.mid(i, 40).toStdString();
    // The issue moment kept in the remittance keeps its time of day.
    EXPECT_EQ(dm->TCobro.fieldByName(QStringLiteral("FECHAEMISIONSEPA"))->asDateTime().secsTo(creado) / 60, 0);
    // The switch and the stored issue data belong to the remittance form's transaction.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT TIPOADEUDO FROM TCLIENTE WHERE CODIGO = 5")).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TIPOADEUDO FROM TCLIENTE WHERE CODIGO = 5")).toInt(), 0);
    EXPECT_FALSE(dm->TCobro.fieldByName(QStringLiteral("FECHAEMISIONSEPA"))->isNull());
}

// Issued again, the remittance's file is the same message: the identifier and the creation moment
// of its first issue, whatever the time now.
TEST_F(SepaVentanaTest, AFileIssuedAgainRepeatsTheFirstIssuesMessage)
{
    const QDateTime primera(QDate::currentDate().addDays(-1), QTime(9, 15, 30));
    dm->TCobro.fieldByName(QStringLiteral("FECHAEMISIONSEPA"))->setValue(primera);
    QStringList cabeceras;
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        QString fichero;
        dialogos->answerDialog([&](QDialog &d) {
            auto &w = static_cast<TFrSepa19 &>(d);
            fichero = w.EFichero->text();
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha escrito el fichero SEPA"));
            w.accept();
            return w.result();
        }, QStringLiteral("TFrSepa19"));
        EXPECT_EQ(TFrSepa19::Emitir(15), QDialog::Accepted);
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        const qsizetype id = xml.indexOf("<MsgId>"), creado = xml.indexOf("<CreDtTm>");
        ASSERT_TRUE(id >= 0 && creado >= 0);
        EXPECT_EQ(xml.mid(creado + 9, 19), primera.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1());
        cabeceras << QString::fromLatin1(xml.mid(id, xml.indexOf("</CreDtTm>") - id));
    }
    ASSERT_EQ(cabeceras.size(), 2);
    EXPECT_EQ(cabeceras.at(0), cabeceras.at(1));
}

// The FSDD scheme stores its identifier; the next activation comes back with scheme 58.
TEST_F(SepaVentanaTest, SchemeRadioStoresTheIdentifier)
{
    TFrSepa19 w;
    w.FormActivate();
    w.RGCuaderno->button(58)->click();
    const QString id = dm->TCobro.fieldValue(QStringLiteral("IDFICHEROSEPA")).toString();
    EXPECT_TRUE(id.startsWith(QStringLiteral("FSDDSEPA-15-"))) << id.toStdString();
    EXPECT_EQ(w.EIdFichero->text(), id);
    TFrSepa19 otra;
    otra.FormActivate();
    EXPECT_EQ(otra.Cuaderno(), 58);
    EXPECT_EQ(otra.EFechaEmision->text(), w.EFechaEmision->text());
}

// Enter in a text box moves to the next control and does not accept the window.
TEST_F(SepaVentanaTest, EnterMovesToTheNextControl)
{
    TFrSepa19 w;
    w.show();
    w.activateWindow();
    w.EFichero->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    if (w.focusWidget())
        EXPECT_NE(w.focusWidget(), w.EFichero);
    w.hide();
}

// What activation refuses, in its order, and a refused receipt that keeps the window open with no
// file written.
TEST_F(SepaVentanaTest, ActivationAndAcceptRefusals)
{
    struct Caso {
        const char *nombre;
        const char *sentencia;
        const char *error;
    } casos[] = {
        {"sin ruta", "UPDATE TBANCO SET RUTANORMA = '/no/existe/ruta'", "La ruta destino no existe. Configúrelo en los datos del banco"},
        {"sin empresa", "UPDATE TEMPRESA_EJERCICIO SET RAZONSOCIAL = NULL",
         "El nombre de la empresa no puede quedar vacío. Configúrelo en los datos de la empresa"},
        {"sin AT-02", "UPDATE TBANCO SET EAT02 = NULL",
         "El identificador del acreedor no puede quedar vacío. Configúrelo en los datos del banco"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        sql(QStringLiteral("SAVEPOINT S1"));
        sql(QString::fromLatin1(c.sentencia));
        dm->TBanco.close();
        dm->TEmpresaEjercicio.close();
        TFrSepa19 w;
        try {
            w.FormActivate();
            ADD_FAILURE() << "sin error";
        } catch (const DataSetError &e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.error));
        }
        sql(QStringLiteral("ROLLBACK TO SAVEPOINT S1"));
    }
    dm->TBanco.close();
    dm->TEmpresaEjercicio.close();
    sql(QStringLiteral("UPDATE TRECIBO SET IMPORTE = 0 WHERE CODIGO = 2"));
    TFrSepa19 w;
    w.FormActivate();
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El importe del recibo 2 es 0: un adeudo SEPA cobra al menos 0,01."));
    w.accept();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(w.EFichero->text()));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT TIPOADEUDO FROM TCLIENTE WHERE CODIGO = 5")).toInt(), 0);
}

} // namespace
