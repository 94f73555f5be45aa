// The three accounting exports run from the main window on the demo, as a back office hands its
// month to the accounting program: the wizard's pages filled in as a user does, and the files read
// back as that program would: every line of its width, in Windows-1252, every entry balanced, and
// the sub-account files holding every account their journal uses (a remittance dated before its
// receipts' due date included).
#include "ExportacionDemo.h"
#include "tesoreria_demo.h"

#include "core/TFnpNumericEdit.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TFRPral25TPV.h"
#include "documents/accounting/TFRExportarContaplusRec.h"
#include "documents/accounting/TFRExportarContaproRec.h"
#include "documents/accounting/TFRExportarScPlus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace qvtest;

class ExportarDemo : public ExportacionDemo<TesoreriaDemo>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TesoreriaDemo::SetUp());
        // The receipts of A/1 and A/2, due in a month, collected today by remittance 50; a supplier
        // invoice of today with its payment document paid.
        enOtroPuesto({"INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO, COBRADO) "
                      "VALUES (50, 'TODAY', 'A', 1, 'EURO', 1, 1)",
                      "UPDATE TRECIBO SET C_COBRO = 50, PAGADO = 1 WHERE C_FACTURA IN (1, 2)",
                      "INSERT INTO TFACTURAPAGO (CODIGO, C_SERIE, NUMEROFACTURAPAGO, FACTURAPROVEEDOR, C_PROVEEDOR, FECHAFACTURA, "
                      "C_DIVISA, C_FORMAPAGO, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                      "VALUES (1, 'A', 1, 'F-2026/77', 1, 'TODAY', 'EURO', 5, 200, 42, 0)",
                      "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FACTURAPAGO, FECHAPEDIDO, C_DIVISA) "
                      "VALUES (9001, 'A', 1, 1, 'TODAY', 'EURO')",
                      "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, CANTIDAD, PRECIO, C_IVA) VALUES (9001, 9001, 2, 100, 1)",
                      "EXECUTE PROCEDURE PCREADOCPAGO 1, 5, 'TODAY', 242, 'EURO'",
                      "UPDATE TDOCPAGO SET PAGADO = 1 WHERE C_FACTURAPAGO = 1"});
    }
};

TEST_F(ExportarDemo, ContaplusJournalAndSubAccounts)
{
    exporta("AcExportarContaplus", {"CBVentas", "CBCompras", "CBBancos", "CBPagos"});
    const QSet<QString> cuentas = diarioContaplus();
    // customers of the invoices and of the collections (due next month, collected today), the
    // supplier, sales and purchases, the bank
    for (const char *c : {"43000002", "43000003", "40000001", "70000000", "60000000", "57200001"})
        EXPECT_TRUE(cuentas.contains(QString::fromLatin1(c))) << c;
    const QSet<QString> subcuentas = subcuentasContaplus();
    for (const QString &l : lineasCp1252(fichero("XSubcta.txt")))
        if (l.startsWith(QLatin1String("43000003")))
            EXPECT_EQ(l.mid(12, 40).trimmed(), QStringLiteral("JÜRGEN MÜLLER À LA FAÇON STRAßE"));
    EXPECT_EQ(subcuentas, cuentas);
}

TEST_F(ExportarDemo, ContaproFilesAndTheRootsKeptForTheNextRun)
{
    exporta("AcExportarContapro", {"CBBancos"});
    const QSet<QString> cuentas = apuntesContapro();
    // Only collections: the customers' receipts, dated by the remittance of today although they
    // are due next month, are in the journal and in both sub-account files.
    EXPECT_EQ(cuentas, (QSet<QString>{"57200001", "43000002", "43000003"}));
    const QSet<QString> plan = cuentasContapro("plan.txt"), auxiliar = cuentasContapro("auxiliar.txt");
    EXPECT_EQ(plan, cuentas);
    EXPECT_EQ(auxiliar, cuentas);
    EXPECT_EQ(lineasCp1252(fichero("fechas.txt")).size(), 1);

    // The roots typed in this run are the next run's.
    bool vista = false;
    usuario().alAbrir(QStringLiteral("TFRExportarScPlus"), [&](QDialog &d) {
        auto &w = static_cast<TFRExportarMasterRec &>(d);
        vista = true;
        EXPECT_EQ(w.EClientes3->text(), QStringLiteral("430"));
        EXPECT_EQ(w.EIvaR3->text(), QStringLiteral("477"));
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcExportarScPlus"));
    EXPECT_TRUE(vista);
}

TEST_F(ExportarDemo, ScPlusSingleFile)
{
    exporta("AcExportarScPlus", {"CBVentas", "CBCompras"});
    const int cabeceras = conexionScPlus();
    EXPECT_EQ(cabeceras, 4 + 1);   // the four invoices of the demo's series A and the supplier's
}

// A period without any document: each wizard says there is nothing to export, stays open for other
// dates, and writes no file.
TEST_F(ExportarDemo, APeriodWithNothingToExportSaysSoAndWritesNoFile)
{
    for (const char *accion : {"AcExportarContaplus", "AcExportarContapro", "AcExportarScPlus"}) {
        SCOPED_TRACE(accion);
        const Visto v = exporta(accion, {"CBVentas", "CBCompras"}, QStringLiteral("No hay nada que exportar del 01/01/2025 al 31/01/2025"),
                                {QStringLiteral("1/1/25"), QStringLiteral("31/1/25")});
        EXPECT_FALSE(v.avisos.join(u'\n').contains(QStringLiteral("realizado correctamente")));
        EXPECT_TRUE(QDir(carpetaConta()).entryList(QDir::Files).isEmpty()) << QDir(carpetaConta()).entryList(QDir::Files).join(u' ').toStdString();
    }
}

// The demo as delivered: the three wizards run with nothing typed (the series' roots, the company's
// accounting folder) over the demo's invoices, one of them with a 15 % withholding, and every amount
// of their files goes to an account the settings give: the withholding to 473, none to an account
// of zeros or to none.
class ExportarDemoRetencion : public ExportarDemo
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ExportarDemo::SetUp());
        // A/5 of today to the design studio, whose invoices carry a 15 % withholding: base 100,
        // VAT 21, withholding 15.
        enOtroPuesto({"INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, C_FORMAPAGO, "
                      "EXENTORECARGO, RETENCION, TOTALBRUTO, IVABRUTO, RECARGOBRUTO) "
                      "VALUES (5, 'A', 5, 4, 'TODAY', 'EURO', 2, 1, 15, 100, 21, 0)",
                      "UPDATE TSERIE SET SNUMEROFACTURA = 5 WHERE CODIGO = 'A'"});
    }
    QString carpetaEmpresa() const { return QDir(carpetaDemo()).filePath(QStringLiteral("contabilidad")); }
    static QByteArray lee(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens the wizard of `accion`, ticks `casillas` as a user clicks them and walks its pages with
    // "Siguiente"; `enPagina` is called on each page before moving on. Returns what the user saw.
    Visto recorre(const char *accion, const char *ventana, const QList<const char *> &casillas,
                  const std::function<void(TFRExportarMasterRec &)> &enPagina = {},
                  const std::function<void(TFRExportarMasterRec &)> &alRehusar = {})
    {
        usuario().alAbrir(QString::fromLatin1(ventana), [&](QDialog &d) {
            auto &w = static_cast<TFRExportarMasterRec &>(d);
            d.show();
            QApplication::processEvents();
            for (const char *c : casillas)
                hijo<QCheckBox>(w, QString::fromLatin1(c))->click();
            for (int paso = 0; paso < 10 && d.isVisible(); ++paso) {
                const int antes = w.Notebook->currentIndex();
                if (enPagina)
                    enPagina(w);
                pulsaEn(w, QStringLiteral("BBSiguiente"));
                if (d.isVisible() && w.Notebook->currentIndex() <= antes) {
                    if (alRehusar)
                        alRehusar(w);   // refused: the page to change is in front
                    break;
                }
            }
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        const Visto v = pulsa(QString::fromLatin1(accion));
        usuario().quitar(QString::fromLatin1(ventana));
        EXPECT_TRUE(SesionDemo::textosAjenos(v).isEmpty()) << SesionDemo::textosAjenos(v).join(u'\n').toStdString();
        return v;
    }
    static bool dice(const Visto &v, const QString &texto) { return v.avisos.join(u'\n').contains(texto); }
};

TEST_F(ExportarDemoRetencion, TheDemosSettingsPostEveryAmountToAnAccount)
{
    const QString hecho = QStringLiteral("Proceso de exportación realizado correctamente");
    usuario().responde(hecho, MsgBox::IdOk);
    Visto v = recorre("AcExportarContaplus", "TFRExportarContaplusRec", {"CBVentas", "CBCompras", "CBBancos", "CBPagos"});
    ASSERT_TRUE(dice(v, hecho)) << v.avisos.join(u'\n').toStdString();
    bool retencion = false;
    for (const QString &l : lineasCp1252(lee(QDir(carpetaEmpresa()).filePath(QStringLiteral("XDiario.txt"))))) {
        const QString cuenta = l.mid(14, 12).trimmed();
        EXPECT_FALSE(cuenta.isEmpty() || cuenta.count(QLatin1Char('0')) == cuenta.size()) << l.toStdString();
        if (cuenta == QLatin1String("47300000")) {
            retencion = true;
            EXPECT_EQ(l.mid(238, 16).trimmed(), QStringLiteral("15")) << "the withholding, on the debit side";
        }
    }
    EXPECT_TRUE(retencion);
    EXPECT_TRUE(lee(QDir(carpetaEmpresa()).filePath(QStringLiteral("XSubcta.txt"))).contains("47300000"));

    usuario().responde(hecho, MsgBox::IdOk);
    v = recorre("AcExportarContapro", "TFRExportarContaproRec", {"CBVentas"});
    ASSERT_TRUE(dice(v, hecho)) << v.avisos.join(u'\n').toStdString();
    QStringList retenciones;
    for (const QString &l : lineasCp1252(lee(QDir(carpetaEmpresa()).filePath(QStringLiteral("apuntes.txt"))))) {
        const QStringList c = campos(l);
        const QString cuenta = c.value(2).remove(QLatin1Char('"'));
        EXPECT_FALSE(cuenta.isEmpty() || cuenta.count(QLatin1Char('0')) == cuenta.size()) << l.toStdString();
        if (cuenta == QLatin1String("47300000"))
            retenciones << c.value(3) + c.value(4).remove(QLatin1Char(' '));
    }
    EXPECT_EQ(retenciones, QStringList{QStringLiteral("\"D\"\"15\"")});

    usuario().responde(hecho, MsgBox::IdOk);
    v = recorre("AcExportarScPlus", "TFRExportarScPlus", {"CBVentas", "CBCompras"});
    ASSERT_TRUE(dice(v, hecho)) << v.avisos.join(u'\n').toStdString();
    QStringList lineasRetencion;
    for (const QString &l : lineasCp1252(lee(QDir(carpetaEmpresa()).filePath(QStringLiteral("Conexion.txt"))))) {
        const QStringList c = l.split(QLatin1Char('|'));
        if (c.value(0) != QLatin1String("AP"))
            continue;
        const QString cuenta = c.value(1).trimmed();
        EXPECT_FALSE(cuenta.isEmpty() || cuenta.count(QLatin1Char('0')) == cuenta.size()) << l.toStdString();
        if (cuenta == QLatin1String("47300000"))
            lineasRetencion << c.value(4).trimmed();
    }
    EXPECT_EQ(lineasRetencion, QStringList{QStringLiteral("15.00")});
}

// Without a withholding account each of the three exports stops before writing any file, naming the
// invoice and the setting, with that setting in front; typed there, the export goes through.
TEST_F(ExportarDemoRetencion, AMissingWithholdingAccountStopsTheExportNamingTheSetting)
{
    const char *casos[][3] = {{"AcExportarContaplus", "TFRExportarContaplusRec", "XDiario.txt"},
                              {"AcExportarContapro", "TFRExportarContaproRec", "apuntes.txt"},
                              {"AcExportarScPlus", "TFRExportarScPlus", "Conexion.txt"}};
    const QString rechazo = QStringLiteral(
        "Factura A/5 lleva una retención de 15,00 y falta la cuenta de retención: escriba su raíz en la fila «Retención» "
        "de la página «Configuración Ventas» (nivel 3 y, si la cuenta los usa, niveles 4 y 5). No se ha escrito ningún fichero.");
    for (const auto &c : casos) {
        SCOPED_TRACE(c[0]);
        int pagina = -1;
        QString foco;
        bool vaciada = false;
        // The user empties the withholding roots, then goes on to the end.
        Visto v = recorre(c[0], c[1], {"CBVentas"}, [&](TFRExportarMasterRec &w) {
            if (!vaciada && w.Notebook->currentIndex() == w.PaginaVentas()) {
                for (const char *n : {"ERetencionV3", "ERetencionV4", "ERetencionV5"}) {
                    QLineEdit *e = hijo<QLineEdit>(w, QString::fromLatin1(n));
                    e->setFocus();
                    e->selectAll();
                    QTest::keyClick(e, Qt::Key_Backspace);
                    EXPECT_TRUE(e->text().isEmpty());
                }
                vaciada = true;
            }
        }, [&](TFRExportarMasterRec &w) {
            pagina = w.Notebook->currentIndex();
            foco = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        });
        EXPECT_TRUE(dice(v, rechazo)) << v.avisos.join(u'\n').toStdString();
        EXPECT_FALSE(QFile::exists(QDir(carpetaEmpresa()).filePath(QString::fromLatin1(c[2]))));
        EXPECT_TRUE(QDir(carpetaEmpresa()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(pagina, 2) << "the sales page is in front";
        EXPECT_EQ(foco, QStringLiteral("ERetencionV3"));

        // typed where the message says, it goes through
        usuario().responde(QStringLiteral("Proceso de exportación realizado correctamente"), MsgBox::IdOk);
        v = recorre(c[0], c[1], {"CBVentas"}, [&](TFRExportarMasterRec &w) {
            if (w.Notebook->currentIndex() == w.PaginaVentas())
                escribe(w, QStringLiteral("ERetencionV3"), QStringLiteral("473"));
        });
        EXPECT_TRUE(dice(v, QStringLiteral("Proceso de exportación realizado correctamente"))) << v.avisos.join(u'\n').toStdString();
        EXPECT_TRUE(lee(QDir(carpetaEmpresa()).filePath(QString::fromLatin1(c[2]))).contains("473"));
        for (const QString &f : QDir(carpetaEmpresa()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(carpetaEmpresa()).filePath(f));
    }
}

// Contapro exports one kind of document per run: a tick greys the other kinds, taking it away
// brings them back. What the last page held when files were written is what the next run shows.
TEST_F(ExportarDemoRetencion, ContaproTicksAndWhatTheNextRunKeeps)
{
    const QString otra = tmp.filePath(QStringLiteral("otra-conta"));
    ASSERT_TRUE(QDir().mkpath(otra));
    bool visto = false;
    usuario().alAbrir(QStringLiteral("TFRExportarContaproRec"), [&](QDialog &d) {
        auto &w = static_cast<TFRExportarContaproRec &>(d);
        d.show();
        QApplication::processEvents();
        visto = true;
        EXPECT_EQ(w.EDirectorio->text(), carpetaEmpresa()) << "the company's accounting folder";
        QCheckBox *todas[] = {w.CBVentas, w.CBCompras, w.CBBancos, w.CBPagos, w.CBTPV};
        for (QCheckBox *elegida : todas) {
            SCOPED_TRACE(elegida->objectName().toStdString());
            elegida->click();
            for (QCheckBox *c : todas)
                EXPECT_EQ(c->isEnabled(), c == elegida) << c->objectName().toStdString();
            EXPECT_EQ(w.ECaja->isEnabled(), elegida == w.CBTPV);
            elegida->click();
            for (QCheckBox *c : todas) {
                EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
                EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
            }
            EXPECT_FALSE(w.ECaja->isEnabled());
        }
        w.CBBancos->click();
        for (int paso = 0; paso < 6 && w.Notebook->currentIndex() != w.PaginaUltima(); ++paso)
            pulsaEn(w, QStringLiteral("BBSiguiente"));
        escribe(w, QStringLiteral("EDirectorio"), otra);
        escribe(w, QStringLiteral("EEmpresa"), QStringLiteral("CONTA DENDA 7"));
        usuario().responde(QStringLiteral("Proceso de exportación realizado correctamente"), MsgBox::IdOk);
        pulsaEn(w, QStringLiteral("BBSiguiente"));
        return d.isVisible() ? int(QDialog::Rejected) : d.result();
    });
    pulsa(QStringLiteral("AcExportarContapro"));
    ASSERT_TRUE(visto);
    EXPECT_TRUE(QFile::exists(QDir(otra).filePath(QStringLiteral("apuntes.txt"))));

    visto = false;
    usuario().alAbrir(QStringLiteral("TFRExportarContaproRec"), [&](QDialog &d) {
        auto &w = static_cast<TFRExportarContaproRec &>(d);
        d.show();
        QApplication::processEvents();
        visto = true;
        EXPECT_EQ(w.EDirectorio->text(), otra);
        EXPECT_EQ(w.EEmpresa->text(), QStringLiteral("CONTA DENDA 7"));
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcExportarContapro"));
    EXPECT_TRUE(visto);
    usuario().quitar(QStringLiteral("TFRExportarContaproRec"));
}

// An invoice of ten million does not fit ScPlus's amount: the export stops naming the invoice and
// the field, in the workstation's language, and no file is left behind.
TEST_F(ExportarDemo, AnAmountThatDoesNotFitStopsScPlusNamingTheInvoice)
{
    enOtroPuesto({"INSERT INTO TSERIE (CODIGO, DESCRIPCION, SNUMEROFACTURA, SNUMEROFACTURAPAGO, SNUMEROTICKET, SNUMEROLOTE, "
                  "CONTABILIZARSTOCK, SUJETATBAI) VALUES ('E', 'EXPORTACION', 1, 0, 0, 0, 0, 0)",
                  "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA, EXENTORECARGO, "
                  "TOTALBRUTO, IVABRUTO, RECARGOBRUTO) VALUES (900, 'E', 1, 2, 'TODAY', 'EURO', 1, 10000000, 0, 0)"});
    const struct {
        const char *idioma, *texto;
    } casos[] = {
        {"ESP", "Factura E/1, campo IMPORTE: \"10000000.00\" no cabe en 10 caracteres"},
        {"EUS", "E/1 faktura, IMPORTE eremua: \"10000000.00\" ez da 10 karakteretan sartzen"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.idioma);
        if (QLatin1String(c.idioma) != QLatin1String("ESP")) {
            reinicia(QString::fromLatin1(c.idioma));
            ASSERT_FALSE(HasFatalFailure());
        }
        exporta("AcExportarScPlus", {"CBVentas"}, QString::fromUtf8(c.texto));
        EXPECT_FALSE(QFile::exists(QDir(carpetaConta()).filePath(QStringLiteral("Conexion.txt"))));
    }
}

} // namespace
