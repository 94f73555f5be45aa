// A shop's first day, started where a new user starts: the demo folder made by the creator with the
// arguments scripts/run.sh gives it, the program started on that folder as its workstation file
// says, ADMIN logged in. Every main-window action and every counter button opens its window (or
// says "No disponible en esta versión" for what the README lists as not built), and a ticket sold
// by typed bar code, scan and article code is charged, printed to the demo's file and carries a
// TicketBAI record that the authorities' schema and an independent signature check accept.
#include "ticketbai_pruebas.h"

#include "demo/SesionDemo.h"

#include "core/TLocalConfig.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TFRAccesoUsuario.h"
#include "data/TFRMDSelEmpresas.h"
#include "data/TFRPral25TPV.h"
#include "platform/db/Connection.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "documents/RegistroDocumentos.h"
#include "documents/invoices/TFRCDMDFacturaPadre.h"
#include "platform/db/Query.h"
#include "pos/RegistroPrograma.h"
#include "pos/TCajaActual.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TVentaTicket.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::Visto;

const QString kNoDisponible = QStringLiteral("No disponible en esta versión");

// The main-window actions the README lists as not built: none now.
const QStringList kNoConstruidas;
// Actions that leave the program or hand over to programs outside it.
const QStringList kNoSePulsan = {QStringLiteral("AcSalir"), QStringLiteral("AcAyuda"), QStringLiteral("AcEmpresas")};

// Texts that say a built window did not open for the administrator.
const QStringList kFallos = {QStringLiteral("No se ha encontrado el Formulario"), QStringLiteral("No tiene acceso"),
                             QStringLiteral("No tiene permiso"), QStringLiteral("No existe el permiso"), kNoDisponible,
                             QStringLiteral("Unexpected")};

class PrimerDia : public qvtest::SesionDemo
{
protected:
    // Clicks an action and says what went wrong, if anything, in the user's words.
    QString pulsaYDi(QAction *a)
    {
        const Visto v = pulsa(usuario(), a);
        for (const QString &aviso : v.avisos)
            for (const QString &f : kFallos)
                if (aviso.contains(f))
                    return aviso;
        if (v.ventanas.isEmpty() && v.avisos.isEmpty())
            return QStringLiteral("no se abre nada");
        return QString();
    }

    static QList<QAction *> acciones(QWidget &w)
    {
        QList<QAction *> r;
        for (QAction *a : w.findChildren<QAction *>())
            if (a->objectName().startsWith(QLatin1String("Ac")) && !kNoSePulsan.contains(a->objectName()))
                r << a;
        return r;
    }
};

TEST_F(PrimerDia, EveryMainWindowActionAndCounterButtonOpensForTheAdministrator)
{
    TFRPral25TPV &w = ventana();
    QStringList fallos;
    QStringList contador;
    // The counter: each of its buttons clicked in turn while it is open.
    usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &tpv) {
        tpv.show();
        QApplication::processEvents();
        const Visto fuera = usuario().visto;
        for (QAction *a : acciones(tpv)) {
            if (!a->isEnabled())
                continue;
            contador << a->objectName();
            const QString fallo = pulsaYDi(a);
            if (!fallo.isEmpty())
                fallos << QStringLiteral("TPV %1 (%2): %3").arg(a->objectName(), a->text(), fallo);
        }
        usuario().visto = fuera;
        tpv.hide();
        return int(QDialog::Rejected);
    });
    int pulsadas = 0;
    for (QAction *a : acciones(w)) {
        if (!a->isEnabled()) {
            // Unavailable only where the README says so, and then visibly.
            if (!kNoConstruidas.contains(a->objectName()))
                fallos << QStringLiteral("%1 (%2): deshabilitada").arg(a->objectName(), a->text());
            else
                EXPECT_EQ(a->toolTip(), kNoDisponible) << qPrintable(a->objectName());
            continue;
        }
        ++pulsadas;
        const QString fallo = pulsaYDi(a);
        if (!fallo.isEmpty())
            fallos << QStringLiteral("%1 (%2): %3").arg(a->objectName(), a->text(), fallo);
    }
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
    EXPECT_GT(pulsadas, 20) << "the walk reached the main window's actions";
    EXPECT_FALSE(contador.isEmpty()) << "the walk reached the counter";
}

TEST_F(PrimerDia, FirstSaleIsChargedPrintedAndSigned)
{
    TDM &dm = this->dm();
    TLocalConfig &config = this->config();
    // The morning's first step: the desk is opened with what the drawer holds.
    ASSERT_NE(TCajaActual::Global(), nullptr);
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    TCajaActual::Global()->AbrirCaja(config.DefaultCaja());
    ASSERT_GT(TCajaActual::Global()->CierreActual(config.DefaultCaja(), true), 0) << qPrintable(usuario().visto.avisos.join(u'\n'));
    TVentaTicket inicio(dm, &config);
    inicio.IniciarVenta(QStringLiteral("A"));
    TFRDatosTicket f(nullptr, &dm);
    usuario().enCurso << &f;   // the test's own window, not a stray one
    f.show();
    QApplication::processEvents();
    const int codigo = f.Venta().Codigo();
    auto unidades = [&] {
        return dm.connection()
            .selectValue(QStringLiteral("SELECT COALESCE(SUM(CANTIDAD), 0) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo})
            .toDouble();
    };

    // Typed by hand into the empty lines' article cell.
    f.RxDBGrid1->setFocus();
    for (QChar c : QStringLiteral("8412345000027"))
        QTest::keyClick(f.focusWidget(), c.toLatin1());
    QTest::keyClick(f.focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    f.Venta().GrabarLineaPendiente();
    EXPECT_DOUBLE_EQ(unidades(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
    // A scanner with its prefix: a keyboard, its keys go to the focused control, not to the window.
    qvtest::escanea(&f, QStringLiteral("8412345000034"));
    EXPECT_DOUBLE_EQ(unidades(), 2) << qPrintable(usuario().visto.avisos.join(u'\n'));
    // The article code typed in the article cell, its size then given.
    DataSet &lineas = *f.tabladatosdetalle;
    if (!lineas.isEditing())
        lineas.append();
    lineas[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("CAM001"));
    f.ArticuloTecleado(QStringLiteral("CAM001"));
    if (lineas.isEditing()) {
        lineas[QStringLiteral("TA")].setAsFloat(1);
        f.Venta().GrabarLineaPendiente();
    }
    EXPECT_DOUBLE_EQ(unidades(), 3) << qPrintable(usuario().visto.avisos.join(u'\n'));

    // Charged in cash through the charge dialog's own key.
    usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [](QDialog &d) {
        for (QAction *a : d.findChildren<QAction *>())
            if (a->objectName() == QLatin1String("AcTicketContado1")) {
                a->trigger();
                break;
            }
        return d.result();
    });
    usuario().visto = {};
    f.AcCobrarExecute();
    EXPECT_EQ(dm.connection().selectValue(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt() > 0,
              true)
        << qPrintable(usuario().visto.avisos.join(u'\n'));
    EXPECT_TRUE(usuario().visto.avisos.filter(QStringLiteral("imprimir")).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
    EXPECT_TRUE(usuario().visto.avisos.filter(QStringLiteral("QRTBAI")).isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));

    // Printed to the demo's printer, a folder where the ticket is kept as text to read (the user
    // told where, once), the drawer to its own file.
    const QString carpetaImpresora = QDir(carpetaDemo()).filePath(QStringLiteral("impresora-tickets"));
    const QFileInfoList impresos = QDir(carpetaImpresora).entryInfoList({QStringLiteral("*-iTicket.txt")}, QDir::Files);
    ASSERT_EQ(impresos.size(), 1) << "the ticket went to the demo's printer folder";
    QFile impresora(impresos.first().absoluteFilePath());
    ASSERT_TRUE(impresora.open(QIODevice::ReadOnly));
    const QString impreso = QString::fromUtf8(impresora.readAll());
    EXPECT_TRUE(impreso.contains(QStringLiteral("DENDA DEMO"))) << impreso.left(400).toStdString();
    EXPECT_FALSE(impreso.contains(QChar(0x1B))) << "no printer codes in the readable copy";
    // The QR named by its text after the ticket, and the ticket's series as its record states it.
    EXPECT_TRUE(impreso.contains(QStringLiteral("QR: https://"))) << impreso.toStdString();
    EXPECT_TRUE(impreso.contains(QStringLiteral("TK-") + QString::number(QDate::currentDate().year()) + QStringLiteral("-A ")))
        << impreso.toStdString();
    EXPECT_EQ(usuario().visto.avisos.filter(carpetaImpresora).size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
    EXPECT_TRUE(QFileInfo(QDir(carpetaDemo()).filePath(QStringLiteral("cajon.txt"))).size() > 0);

    // The signed, chained record: the company's NIF and the device of the workstation.
    const QString id = dm.connection().selectValue(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).toString();
    ASSERT_FALSE(id.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
    EXPECT_TRUE(id.startsWith(QStringLiteral("TBAI-B12345674-")));
    QStringList registros;
    QDirIterator it(QDir(carpetaDemo()).filePath(QStringLiteral("tbai")), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        registros << it.next();
    ASSERT_EQ(registros.size(), 1) << qPrintable(registros.join(u'\n'));
    const tbai::Salida esquema = tbai::validarEsquema(registros.first());
    EXPECT_EQ(esquema.codigo, 0) << qPrintable(esquema.texto);

    // The signature checked outside the program, trusting only the folder's own certificate.
    const auto clave = TLocalConfig::LeerTexto(config.FicheroIni(), config.FicheroSecretos(), QStringLiteral("CONFIG"),
                                               QStringLiteral("PassCertTBAI"));
    ASSERT_TRUE(clave.has_value());
    const QString pem = tmp.filePath(QStringLiteral("demo.pem"));
    const tbai::Salida extraido = tbai::ejecutar(
        QStringLiteral("openssl"), {QStringLiteral("pkcs12"), QStringLiteral("-in"), QDir(carpetaDemo()).filePath(QStringLiteral("certificado-demo.p12")),
                                    QStringLiteral("-clcerts"), QStringLiteral("-nokeys"), QStringLiteral("-passin"),
                                    QStringLiteral("pass:") + *clave, QStringLiteral("-out"), pem});
    ASSERT_EQ(extraido.codigo, 0) << qPrintable(extraido.texto);
    const tbai::Salida firma = tbai::ejecutar(QStringLiteral("xmlsec1"),
                                              {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), pem,
                                               QStringLiteral("--id-attr:Id"), QStringLiteral("SignedProperties"), registros.first()});
    EXPECT_EQ(firma.codigo, 0) << qPrintable(firma.texto);
    f.reject();
}

// Inside the ticket window, with a line on it: every button opens its window or asks its question,
// answered as a user who looks and cancels; none says it is missing, and the ticket stays open.
TEST_F(PrimerDia, EveryTicketWindowButtonOpensOrAsks)
{
    TDM &dm = this->dm();
    TLocalConfig &config = this->config();
    ASSERT_NE(TCajaActual::Global(), nullptr);
    usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
    // The demo is shared by this suite's cases: the desk may be open already from the first sale.
    if (TCajaActual::Global()->CierreActual(config.DefaultCaja(), false) < 1)
        TCajaActual::Global()->AbrirCaja(config.DefaultCaja());
    TVentaTicket inicio(dm, &config);
    inicio.IniciarVenta(QStringLiteral("A"));
    TFRDatosTicket f(nullptr, &dm);
    usuario().enCurso << &f;   // the test's own window, not a stray one
    f.show();
    QApplication::processEvents();
    // A sold line, current, as when the seller clicks on it.
    DataSet &lineas = *f.tabladatosdetalle;
    auto conLinea = [&] {
        if (!f.Venta().TieneLineas())
            qvtest::escanea(&f, QStringLiteral("8412345000027"));
        if (lineas.isEditing() && lineas[QStringLiteral("C_ARTICULO")].asString().isEmpty())
            lineas.cancel();
        lineas.first();
    };
    // What acts on the ticket itself and opens nothing: the drawer, the payment method, the price
    // jump and deleting the line.
    const QStringList sinVentana = {QStringLiteral("AcCajon"), QStringLiteral("AcFormaPago"), QStringLiteral("AcPVP"),
                                    QStringLiteral("AcBorrarLinea")};
    QStringList fallos, pulsadas;
    // The buttons the window shows: the actions of its visible tool bars.
    QList<QAction *> botones;
    for (QToolBar *b : f.findChildren<QToolBar *>())
        if (b->isVisible())
            for (QAction *a : b->actions())
                if (a->objectName().startsWith(QLatin1String("Ac")) && !botones.contains(a))
                    botones << a;
    for (QAction *a : botones) {
        if (a->objectName() == QLatin1String("AcCancelar"))
            continue;
        conLinea();
        if (!a->isEnabled())
            continue;
        pulsadas << a->objectName();
        const QString fallo = pulsaYDi(a);
        if (!fallo.isEmpty() && !(fallo == QLatin1String("no se abre nada") && sinVentana.contains(a->objectName())))
            fallos << QStringLiteral("%1 (%2): %3").arg(a->objectName(), a->text(), fallo);
        EXPECT_TRUE(f.isVisible()) << qPrintable(a->objectName());
    }
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
    // The parking question and the charge dialog were among them.
    for (const char *n : {"AcDejarPendiente", "AcCobrar", "AcStocks", "AcBuscar", "AcCliente", "AcFichaArticulo"})
        EXPECT_TRUE(pulsadas.contains(QString::fromLatin1(n))) << n << " " << qPrintable(pulsadas.join(u' '));
    f.reject();
}

// The invoices are entered from their lists as the administrator does: "Nuevo" in the customer and
// the supplier invoice lists opens the record form, which stores the invoice numbered on OK.
TEST_F(PrimerDia, InvoicesAreEnteredFromTheirLists)
{
    TFRPral25TPV &w = ventana();
    Connection &db = this->db();
    const QVariant formaPago = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TFORMAPAGO ORDER BY CODIGO"));
    const QVariant articulo = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TARTICULO ORDER BY CODIGO"));
    struct Caso {
        const char *accion, *form, *parte, *tablaParte, *tabla, *numero;
    } casos[] = {
        {"AcFacturas", "TFRDatosFacturaCliente", "C_CLIENTE", "TCLIENTE", "TFACTURA", "NUMEROFACTURA"},
        {"AcFacturasAgricultor", "TFRDatosFacturaAgricultores", "C_PROVEEDOR", "TPROVEEDOR", "TFACTURAPAGO", "NUMEROFACTURAPAGO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.form);
        const QVariant parte = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM %1 ORDER BY CODIGO").arg(QLatin1String(c.tablaParte)));
        ASSERT_FALSE(parte.isNull());
        const QString contar = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL").arg(QLatin1String(c.tabla), QLatin1String(c.numero));
        const int antes = db.selectValue(contar).toInt();
        int resultado = -1;
        const Visto v = desdeLista(QString::fromLatin1(c.accion), QStringLiteral("AcAlta"), QString::fromLatin1(c.form), [&](QDialog &d) {
            auto &f = static_cast<TFRCDMDFacturaPadre &>(d);
            f.TablaDatos->setFieldValue(QString::fromLatin1(c.parte), parte);
            f.TablaDatos->setFieldValue(QStringLiteral("C_FORMAPAGO"), formaPago);
            Query &l = *f.QDtFactura;
            l.append();
            l[QStringLiteral("C_ARTICULO")].setValue(articulo);
            l[QStringLiteral("CANTIDAD")].setValue(1);
            l[QStringLiteral("PRECIO")].setValue(10);
            l.post();
            f.BBTOk->click();
            resultado = d.result();
            return d.result();
        });
        EXPECT_EQ(resultado, int(QDialog::Accepted)) << qPrintable(v.avisos.join(u'\n') + u' ' + v.ventanas.join(u' '));
        EXPECT_EQ(db.selectValue(contar).toInt(), antes + 1) << qPrintable(v.avisos.join(u'\n'));
    }
}

} // namespace
