// Document windows on a shop's database server, as a shop with several workstations runs: while a
// sales note, a purchase note, a sales order or an invoice holds lines of an article open, a till
// on another workstation (another process) sells that article without waiting for any lock; Cancel
// leaves the stock as it was before the window, OK applies the lines once. The list actions that
// write meet another workstation on their rows and are retried without the user seeing an error.
#include "EsperaMotor.h"
#include "demo/SesionDemo.h"
#include "core/TLocalConfig.h"
#include "data/TRegistroVentanas.h"
#include "data/TArranque.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "documents/invoices/TFRCDMDFacturaPadre.h"
#include "documents/notes/TFrDatosDetalle.h"
#include "forms/framework/TFRCDMasterDetail.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TVentaTicket.h"
#include "support/ProcesoHijo.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <iostream>
#include <thread>

namespace {

using qvtest::Visto;

const QString kCodigoBarras = QStringLiteral("8412345000010");   // CAM001, colour 1, size A

QString entorno(const char *n) { return qEnvironmentVariable(n); }

// ---- the till on another workstation (child process) ----

TEST(DocumentosAbiertosCaja, DISABLED_VendeUnaUnidad)
{
    if (entorno("QV_DOC_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    TLocalConfig config(entorno("QV_DOC_INI"), entorno("QV_DOC_SECRETOS"));
    DialogService::install(std::make_unique<ScriptedDialogService>());
    // A row held past one second would be a conflict here: the sale must never meet one.
    Transaction::setLockTimeout(1);
    ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
    o.intentos = 1;
    ConflictRetry::setOpcionesPorDefecto(o);
    QByteArray informe;
    {
        TDMDB dmdb(nullptr, &config);
        dmdb.ConectarEjercicio(entorno("QV_DOC_DB"));
        TDM dm(dmdb, &config);
        TVentaTicket venta(dm, &config);
        venta.Imprimir = [](const QString &, int) {};
        QElapsedTimer reloj;
        reloj.start();
        try {
            venta.ComprobarFormasPago();
            venta.IniciarVenta(QStringLiteral("A"));
            venta.Escaneo(kCodigoBarras);
            TDatosCobro datos = venta.DatosParaCobro();
            datos.formapagoseleccionado = 1;
            datos.entregado = 500;
            venta.Cobrar(datos);
            informe = "0 " + QByteArray::number(reloj.elapsed());
        } catch (const std::exception &e) {
            informe = "1 " + QByteArray::number(reloj.elapsed()) + ' ' + e.what();
        }
    }
    qvtest::escribeAviso(entorno("QV_DOC_CARPETA") + QStringLiteral("/caja.fin"), informe);
}

// ---- the shop ----

class DocumentosAbiertos : public qvtest::SesionDemoServidor
{
protected:
    void SetUp() override
    {
        SesionDemoServidor::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The morning's desk, opened on this workstation; the till sells on it too.
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        ASSERT_NE(TCajaActual::Global(), nullptr);
        TCajaActual::Global()->AbrirCaja(config().DefaultCaja());
        usuario().quitar(QStringLiteral("TFRAbrirCierre"));
    }

    // Units of size A of the article, colour 1, in every warehouse: committed, or as `c` sees them.
    QVariant stock(Connection *c = nullptr)
    {
        const QString sql = QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1");
        return c ? c->selectValue(sql) : comprometido(sql);
    }

    // A sale of one unit on another workstation; "" when it went through with no conflict.
    QString vendeEnOtraCaja()
    {
        QTemporaryDir carpeta;
        std::unique_ptr<QProcess> caja(qvtest::lanzaHijo(
            QStringLiteral("DocumentosAbiertosCaja.DISABLED_VendeUnaUnidad"),
            {{QStringLiteral("QV_DOC_DB"), db().database()},
             {QStringLiteral("QV_DOC_INI"), config().FicheroIni()},
             {QStringLiteral("QV_DOC_SECRETOS"), config().FicheroSecretos()},
             {QStringLiteral("QV_DOC_CARPETA"), carpeta.path()}}));
        if (!caja->waitForFinished(120000))
            return QStringLiteral("la caja no terminó");
        QFile fin(carpeta.filePath(QStringLiteral("caja.fin")));
        if (!fin.open(QIODevice::ReadOnly))
            return QStringLiteral("la caja no informó: ") + QString::fromUtf8(caja->readAll());
        const QList<QByteArray> partes = fin.readAll().split(' ');
        std::cout << "[ figures  ] sale on the other till: " << partes.value(1).toStdString() << " ms" << std::endl;
        return partes.value(0) == "0" ? QString() : QString::fromUtf8(partes.mid(2).join(' '));
    }
};

// A document window with a line of 2 units of CAM001/1/A: how the user enters it in each.
struct Documento {
    const char *menu;
    const char *ventana;
    int efecto;   // on the stock once accepted
    // A new note (sales or purchase, or a new invoice's hidden note) leaves the stock alone until
    // OK: its engine transaction stays across the pause, holding none of the till's rows, and the
    // stock row it reads leaves its lines out even after the window shows its stock (`verStock`,
    // Comprobar Stock, which counts them itself; none in a purchase note).
    bool dejaStock;
    // A new document whose triggers write only its own rows (a note left alone, a sales order)
    // keeps its engine transaction across the pause too.
    bool seQueda;
    const char *verStock;
    std::function<void(QDialog &, Connection &)> lineas;
};

void linea(DataSet &l, const QVariant &precio = 10)
{
    if (!l.isEditing())
        l.append();
    l[QStringLiteral("C_ARTICULO")].setValue(QStringLiteral("CAM001"));
    l[QStringLiteral("C_COLOR")].setValue(1);
    l[QStringLiteral("TA")].setValue(2);
    l[QStringLiteral("PRECIO")].setValue(precio);
    l.post();
}

// The lines grid takes the focus: the header is stored, as when the user clicks there.
void entraEnLineas(QWidget &grid)
{
    grid.window()->activateWindow();
    (void)QTest::qWaitForWindowActive(grid.window(), 1000);
    grid.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

QVariant primero(Connection &db, const char *tabla)
{
    return db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM %1 ORDER BY CODIGO").arg(QLatin1String(tabla)));
}

const Documento kDocumentos[] = {
    {"AcAlbaranes", "TFrDatosAlbaranVenta", -2, true, true, "AcComprobarStock",
     [](QDialog &d, Connection &db) {
         auto &f = static_cast<TFrDatosDetalle &>(d);
         f.Tabladatos->setFieldValue(QStringLiteral("C_CLIENTE"), primero(db, "TCLIENTE"));
         entraEnLineas(*f.RxDBGrid1);
         linea(*f.TablaDatosDetalle);
     }},
    {"AcGestionPedidosAbiertos", "TFRDatosPedidoAbierto", +2, true, true, nullptr,
     [](QDialog &d, Connection &db) {
         auto &f = static_cast<TFRCDMasterDetail &>(d);
         f.TablaDatos->setFieldValue(QStringLiteral("C_PROVEEDOR"), primero(db, "TPROVEEDOR"));
         entraEnLineas(*f.DBGDetail);
         linea(*f.TDetail);
     }},
    {"AcPedidosVenta", "TFRDatosPedidoVenta", 0, false, true, nullptr,
     [](QDialog &d, Connection &db) {
         auto &f = static_cast<TFRCDMasterDetail &>(d);
         f.TablaDatos->setFieldValue(QStringLiteral("C_CLIENTE"), primero(db, "TCLIENTE"));
         entraEnLineas(*f.DBGDetail);
         linea(*f.TDetail);
     }},
    {"AcFacturas", "TFRDatosFacturaCliente", -2, true, true, nullptr,
     [](QDialog &d, Connection &db) {
         auto &f = static_cast<TFRCDMDFacturaPadre &>(d);
         f.TablaDatos->setFieldValue(QStringLiteral("C_CLIENTE"), primero(db, "TCLIENTE"));
         f.TablaDatos->setFieldValue(QStringLiteral("C_FORMAPAGO"), primero(db, "TFORMAPAGO"));
         linea(*f.QDtFactura);
     }},
};

TEST_F(DocumentosAbiertos, ATillSellsWhileAWindowHoldsLinesOfTheArticleAndOnlyOkWritesThem)
{
    // The rows are let go the moment the window waits for the user, not after an idle time.
    const int idle = DocumentoRetenido::sueltaTrasMs();
    DocumentoRetenido::setSueltaTrasMs(600000);
    const auto restaura = qScopeGuard([idle] { DocumentoRetenido::setSueltaTrasMs(idle); });
    for (const Documento &doc : kDocumentos) {
        for (bool aceptar : {false, true}) {
            SCOPED_TRACE(std::string(doc.ventana) + (aceptar ? " OK" : " Cancel"));
            const double antes = stock().toDouble();
            QString caja;
            double visto = 0;
            bool aparcada = false;
            int resultado = -1, abiertas = 0;
            bool repite = false;
            const Visto v = desdeLista(QString::fromLatin1(doc.menu), QStringLiteral("AcAlta"), QString::fromLatin1(doc.ventana),
                                       [&](QDialog &d) {
                                           // The list offers the next new document after OK: the user closes it.
                                           if (abiertas++ > 0)
                                               return int(QDialog::Rejected);
                                           doc.lineas(d, db());
                                           // The user stops to think: nothing stays locked meanwhile.
                                           QEventLoop persona;
                                           QTimer::singleShot(50, &persona, &QEventLoop::quit);
                                           persona.exec();
                                           aparcada = db().defaultTransaction().engineReleased();
                                           caja = vendeEnOtraCaja();
                                           if (doc.dejaStock)
                                               EXPECT_DOUBLE_EQ(stock(&db()).toDouble(), antes - 1) << "before the window asks";
                                           if (doc.verStock) {
                                               usuario().alAbrir(QStringLiteral("TFRConsulta"), [](QDialog &) { return int(QDialog::Rejected); });
                                               qvtest::pulsaEn(d, QString::fromLatin1(doc.verStock));
                                               usuario().quitar(QStringLiteral("TFRConsulta"));
                                           }
                                           // The window still sees its line's stock effect, over the sale.
                                           visto = stock(&db()).toDouble();
                                           // Cancel with the line typed asks; the user agrees.
                                           usuario().consiente(!aceptar);
                                           qvtest::pulsaEn(d, aceptar ? QStringLiteral("BBTOk") : QStringLiteral("BBTCancelar"));
                                           usuario().consiente(false);
                                           resultado = d.result();
                                           // A purchase note repeats: after OK the same window
                                           // waits for the next note of the series.
                                           repite = aceptar && d.isVisible();
                                           if (d.isVisible())
                                               d.reject();
                                           return resultado;
                                       });
            EXPECT_EQ(aparcada, !doc.seQueda);
            EXPECT_EQ(caja, QString());
            EXPECT_DOUBLE_EQ(visto, antes - 1 + (doc.dejaStock ? 0 : doc.efecto)) << "the window's own view";
            if (!repite)
                EXPECT_EQ(resultado, aceptar ? int(QDialog::Accepted) : int(QDialog::Rejected)) << qPrintable(v.avisos.join(u'\n'));
            EXPECT_DOUBLE_EQ(stock().toDouble(), antes - 1 + (aceptar ? doc.efecto : 0));
            EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        }
    }
}

// "Abono TK" from the till's tickets list: the return's window holds its lines (the stock they give
// back) while a till on another workstation sells the article; a new return writes only its own
// rows until its charge, so the window keeps its engine transaction across the pause and the till
// finishes at once; Cancel leaves stock and tickets as before, the charge writes the return once
// with its TicketBAI record.
TEST_F(DocumentosAbiertos, AReturnWindowHoldsNoRowATillNeedsAndOnlyItsChargeWritesIt)
{
    ASSERT_EQ(vendeEnOtraCaja(), QString());
    const QVariant vendido = comprometido(QStringLiteral("SELECT MAX(CODIGO) FROM TTICKET"));
    for (bool cobrar : {false, true}) {
        SCOPED_TRACE(cobrar ? "cobrado" : "cancelado");
        const double antes = stock().toDouble();
        const int tickets = comprometido(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt();
        QString caja;
        bool aparcada = false, abierta = false;
        double visto = 0;
        int abono = 0;
        usuario().respondeEntrada(QStringLiteral("Serie"), QStringLiteral("R"));
        usuario().alAbrir(QStringLiteral("TFrCobrarTicket"), [](QDialog &d) {
            qvtest::pulsaEn(d, QStringLiteral("AcTicketContado1"));
            return d.result();
        });
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            auto &f = static_cast<TFRDatosTicket &>(d);
            abierta = true;
            d.show();
            QApplication::processEvents();
            abono = f.Venta().Codigo();
            // The cashier reads the return over: nothing stays locked meanwhile.
            pausa();
            aparcada = db().defaultTransaction().engineReleased();
            caja = vendeEnOtraCaja();
            // The window sees the other till's sale; its return moves stock once numbered, at its charge.
            visto = stock(&db()).toDouble();
            qvtest::pulsaEn(f, cobrar ? QStringLiteral("AcCobrar") : QStringLiteral("AcCancelar"));
            return f.result();
        });
        usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), [&](QDialog &d) {
            auto &b = static_cast<TTFRBrowse &>(d);
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), vendido));
            for (QAction *a : b.findChildren<QAction *>())
                if (a->text() == QLatin1String("Abono TK")) {
                    a->trigger();
                    break;
                }
            d.hide();
            return int(QDialog::Rejected);
        });
        usuario().alAbrir(QStringLiteral("TFRPralTPV"), [](QDialog &tpv) {
            tpv.show();
            QApplication::processEvents();
            qvtest::pulsaEn(tpv, QStringLiteral("AcHistTickets"));
            tpv.hide();
            return int(QDialog::Rejected);
        });
        const Visto v = pulsa(QStringLiteral("AcTPV"));
        for (const char *n : {"TFRPralTPV", "TTFRBrowseQuery", "TFRDatosTicket", "TFrCobrarTicket"})
            usuario().quitar(QString::fromLatin1(n));
        ASSERT_TRUE(abierta) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_FALSE(aparcada);
        EXPECT_EQ(caja, QString());
        EXPECT_DOUBLE_EQ(visto, antes - 1) << "the window's own view";
        EXPECT_DOUBLE_EQ(stock().toDouble(), antes - 1 + (cobrar ? 1 : 0));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTICKET")).toInt(), tickets + 1 + (cobrar ? 1 : 0));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TTICKET WHERE CODIGO = ? AND IDTBAI IS NOT NULL"), {abono}).toInt(),
                  cobrar ? 1 : 0);
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

// ---- list actions against a competing workstation ----

// Another workstation writes `sql` and keeps the row until the workstation of attachment `espera`
// has met it in the engine (or the object ends), then commits: an action that writes the same row
// waits for it, meets the conflict and is retried.
class Competidor
{
public:
    Competidor(const QString &base, const QString &clave, const QString &sql, const QVariantList &valores, qint64 espera)
    {
        m_hilo = std::thread([=, this] {
            try {
                Connection c(base, QStringLiteral("SYSDBA"), clave);
                c.connect();
                qvtest::MiraMotor mira(c);
                const qint64 vistos = mira.encuentros(espera);
                Transaction t(c);
                t.start();
                Statement st(c, &t);
                st.prepare(sql);
                for (int i = 0; i < valores.size(); ++i)
                    st.setParam(i, valores[i]);
                st.execute();
                m_listo = true;
                mira.esperaEncuentros(espera, vistos, [this] { return m_acabado.load(); });
                t.commit();
            } catch (const std::exception &e) {
                m_error = QString::fromUtf8(e.what());
                m_listo = true;
            }
        });
        while (!m_listo)
            std::this_thread::yield();
    }
    ~Competidor()
    {
        m_acabado = true;
        m_hilo.join();
    }
    QString error() const { return m_error; }

private:
    std::thread m_hilo;
    std::atomic<bool> m_listo{false}, m_acabado{false};
    QString m_error;
};

TEST_F(DocumentosAbiertos, ListActionsThatWriteAreRetriedWhenAnotherWorkstationHoldsTheirRows)
{
    Connection &db = this->db();
    const qint64 puesto = qvtest::adjuntoDe(db);
    // A sales note and a purchase note of CAM001/1/A, a quote with a line of it, a committed
    // invoice, each made as a user makes it.
    for (const Documento &doc : {kDocumentos[0], kDocumentos[1]}) {
        int abiertas = 0;
        desdeLista(QString::fromLatin1(doc.menu), QStringLiteral("AcAlta"), QString::fromLatin1(doc.ventana), [&](QDialog &d) {
            if (abiertas++ > 0)
                return int(QDialog::Rejected);
            doc.lineas(d, db);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
    }
    const QVariant albaran = comprometido(QStringLiteral("SELECT MAX(CODIGO) FROM TALBARAN"));
    const QVariant albaranCompra = comprometido(QStringLiteral("SELECT MAX(CODIGO) FROM TPEDIDO"));
    ASSERT_FALSE(albaran.isNull());
    ASSERT_FALSE(albaranCompra.isNull());
    const QString filaStock = QStringLiteral("UPDATE TARTICULOALMACEN SET TB = TB WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1");
    const QString filaSerie = QStringLiteral("UPDATE TSERIE SET SNUMEROFACTURA = SNUMEROFACTURA WHERE CODIGO = 'A'");
    // The invoice the note's invoicing makes (a row before those that use it).
    const QString facturaDelAlbaran = QStringLiteral("SELECT C_FACTURA FROM TALBARAN WHERE CODIGO = %1").arg(albaran.toInt());
    struct Accion {
        const char *menu;
        const char *campo;
        QString codigo;     // the row the action runs on, read when its turn comes
        const char *caption;
        QString tabla;      // where a new document appears
        QString fila;       // the row the other workstation holds meanwhile
        QVariant cliente = {};   // the customer picked in the customer list the action opens
    } acciones[] = {
        {"AcAlbaranes", "CODIGO", albaran.toString(), "Duplica Albarán", QStringLiteral("TALBARAN"), filaStock},
        {"AcGestionPedidosAbiertos", "CODIGO", albaranCompra.toString(), "Duplica Albarán Compra", QStringLiteral("TPEDIDO"), filaStock},
        // The sales note made from the purchase note takes its lines' sizes out of stock.
        {"AcGestionPedidosAbiertos", "CODIGO", albaranCompra.toString(), "Genera Albarán de Venta", QStringLiteral("TALBARAN"),
         filaStock, primero(db, "TCLIENTE")},
        {"AcAlbaranes", "CODIGO", albaran.toString(), "Facturar", QStringLiteral("TFACTURA"), filaSerie},
        // The new invoice's hidden note takes its lines' sizes out of stock (a credit puts them back).
        {"AcFacturas", "CODIGO", facturaDelAlbaran, "Duplica Factura", QStringLiteral("TFACTURA"), filaStock},
        {"AcFacturas", "CODIGO", facturaDelAlbaran, "Abono", QStringLiteral("TFACTURA"), filaStock},
    };
    for (const Accion &a : acciones) {
        SCOPED_TRACE(a.caption);
        const QVariant codigo = a.codigo.startsWith(QLatin1String("SELECT")) ? comprometido(a.codigo) : QVariant(a.codigo.toInt());
        ASSERT_FALSE(codigo.isNull());
        const int antes = comprometido(QStringLiteral("SELECT COUNT(*) FROM ") + a.tabla).toInt();
        usuario().responde(QString(), MsgBox::IdYes);   // "¿Desea duplicar...?" and the like: yes
        usuario().alAbrir(QStringLiteral("TFRDatosFacturaCliente"), [](QDialog &d) { return d.result(); });
        const Visto v = enLista(QString::fromLatin1(a.menu), [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QString::fromLatin1(a.campo), codigo));
            QAction *accion = nullptr;
            for (QAction *x : b.findChildren<QAction *>())
                if (x->text() == QString::fromUtf8(a.caption))
                    accion = x;
            ASSERT_NE(accion, nullptr);
            if (!a.cliente.isNull())
                for (const char *lista : {"TTFRBrowseQuery", "TTFRBrowseTable"})
                    usuario().alAbrir(QString::fromLatin1(lista), [&](QDialog &d) {
                        d.show();
                        QApplication::processEvents();
                        EXPECT_TRUE(static_cast<TTFRBrowse &>(d).DatasetDatos()->locate(QStringLiteral("CODIGO"), a.cliente));
                        qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
                        return d.result();
                    });
            Competidor otro(db.database(), clave(), a.fila, {}, puesto);
            ASSERT_EQ(otro.error(), QString());
            accion->trigger();
            EXPECT_GT(ConflictRetry::UltimosIntentos(), 1) << "the other workstation was met and waited for";
            QApplication::processEvents();
        });
        usuario().quitar(QStringLiteral("TFRDatosFacturaCliente"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM ") + a.tabla).toInt(), antes + 1) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_TRUE(v.avisos.filter(ConflictRetry::MensajeConflicto()).isEmpty()) << qPrintable(v.avisos.join(u'\n'));
    }
}

// Quote conversions and the remittance actions, each run while another workstation holds the row it
// must write (the quote it marks accepted, the receipt or payment document it puts in a remittance):
// each waits for it, is retried from its start and succeeds once, with no error shown.
TEST_F(DocumentosAbiertos, QuoteConversionsAndRemittancesAreRetriedWhenAnotherWorkstationHoldsTheirRow)
{
    const qint64 puesto = qvtest::adjuntoDe(db());
    // Three quotes of CAM001/1/A for a customer, made as a user makes them.
    for (int i = 0; i < 3; ++i) {
        int abiertas = 0;
        desdeLista(QStringLiteral("AcPresupuestos"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosPresupuesto"), [&](QDialog &d) {
            if (abiertas++ > 0)
                return int(QDialog::Rejected);
            auto &f = static_cast<TFRCDMasterDetail &>(d);
            f.TablaDatos->setFieldValue(QStringLiteral("C_CLIENTE"), primero(db(), "TCLIENTE"));
            entraEnLineas(*f.DBGDetail);
            linea(*f.TDetail);
            qvtest::pulsaEn(d, QStringLiteral("BBTOk"));
            return d.result();
        });
    }
    // Two free receipts and two free payment documents in euros, written by the back office.
    {
        const std::unique_ptr<Connection> otra = otroPuesto();
        otra->defaultTransaction().start();
        const QVariant cliente = otra->selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TCLIENTE ORDER BY CODIGO"));
        const QVariant proveedor = otra->selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TPROVEEDOR ORDER BY CODIGO"));
        otra->executeSql(QStringLiteral("UPDATE OR INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (93, 'BANCO DE LA TIENDA')"));
        for (int i : {1, 2}) {
            otra->executeSql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, C_DIVISA, C_BANCO) VALUES (?, ?, 10, 'EURO', 93)"),
                             {9900 + i, cliente});
            otra->executeSql(QStringLiteral("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, IMPORTE, C_DIVISA, C_BANCO) VALUES (?, ?, 15, 'EURO', 93)"),
                             {9900 + i, proveedor});
        }
        otra->defaultTransaction().commit();
    }
    const QVariantList presupuestos = {comprometido(QStringLiteral("SELECT MIN(CODIGO) FROM TPRESUPUESTO")),
                                       comprometido(QStringLiteral("SELECT MIN(CODIGO) + 1 FROM TPRESUPUESTO")),
                                       comprometido(QStringLiteral("SELECT MAX(CODIGO) FROM TPRESUPUESTO"))};
    const QString presupuesto = QStringLiteral("UPDATE TPRESUPUESTO SET ACEPTADO = ACEPTADO WHERE CODIGO = ?");
    const QString recibo = QStringLiteral("UPDATE TRECIBO SET C_COBRO = C_COBRO WHERE CODIGO = ?");
    const QString docPago = QStringLiteral("UPDATE TDOCPAGO SET C_PAGO = C_PAGO WHERE CODIGO = ?");
    const struct {
        const char *menu, *caption;
        QVariant codigo;
        QString fila;        // the row the other workstation holds meanwhile
        QString hecho;       // 1 once the action did its work, 0 before
        int nuevos;          // documents it makes (an invoice comes with the note it is made over)
    } acciones[] = {
        {"AcPresupuestos", "Crear Pedido", presupuestos[0], presupuesto,
         QStringLiteral("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = %1"), 1},
        {"AcPresupuestos", "Crear albarán", presupuestos[1], presupuesto,
         QStringLiteral("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = %1"), 1},
        {"AcPresupuestos", "Crear Factura", presupuestos[2], presupuesto,
         QStringLiteral("SELECT ACEPTADO FROM TPRESUPUESTO WHERE CODIGO = %1"), 2},
        {"AcDocumentos", "Nuevo Cobro", 9901, recibo, QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE CODIGO = %1 AND C_COBRO IS NOT NULL"), 1},
        {"AcDocumentos", "Meter En Cobro", 9902, recibo,
         QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE CODIGO = %1 AND C_COBRO = (SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 9901)"), 0},
        {"AcDocumentosPago", "Nuevo Pago", 9901, docPago, QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE CODIGO = %1 AND C_PAGO IS NOT NULL"), 1},
        {"AcDocumentosPago", "Meter En Pago", 9902, docPago,
         QStringLiteral("SELECT COUNT(*) FROM TDOCPAGO WHERE CODIGO = %1 AND C_PAGO = (SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = 9901)"), 0},
    };
    const auto documentos = [&] {
        return comprometido(QStringLiteral("SELECT (SELECT COUNT(*) FROM TPEDIDOVENTA) + (SELECT COUNT(*) FROM TALBARAN) + "
                                           "(SELECT COUNT(*) FROM TFACTURA) + (SELECT COUNT(*) FROM TCOBRO) + (SELECT COUNT(*) FROM TPAGO) "
                                           "FROM RDB$DATABASE"))
            .toInt();
    };
    usuario().consiente(true);   // the warehouse and series asked: the proposed ones
    for (const auto &a : acciones) {
        SCOPED_TRACE(a.caption);
        const QString hecho = a.hecho.arg(a.codigo.toInt());
        const int antes = documentos();
        ASSERT_EQ(comprometido(hecho).toInt(), 0);
        // The remittance's window is accepted as it opens; new documents' windows left as they are.
        for (const char *v : {"TFRDatosCobro", "TFRDatosPago"})
            usuario().alAbrir(QString::fromLatin1(v), [](QDialog &) { return int(QDialog::Accepted); });
        const Visto v = enLista(QString::fromLatin1(a.menu), [&](TTFRBrowse &b) {
            ASSERT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), a.codigo));
            QAction *accion = nullptr;
            for (QAction *x : b.findChildren<QAction *>())
                if (TRegistroVentanas::Texto(x->data().toString()) == QString::fromUtf8(a.caption))
                    accion = x;
            ASSERT_NE(accion, nullptr);
            ASSERT_TRUE(accion->isEnabled()) << qPrintable(accion->toolTip());
            Competidor otro(db().database(), clave(), a.fila, {a.codigo}, puesto);
            ASSERT_EQ(otro.error(), QString());
            accion->trigger();
            EXPECT_GT(ConflictRetry::UltimosIntentos(), 1) << "the other workstation was met and waited for";
            QApplication::processEvents();
        });
        for (const char *v : {"TFRDatosCobro", "TFRDatosPago"})
            usuario().quitar(QString::fromLatin1(v));
        // Its documents made once, nothing of a try that was undone.
        EXPECT_EQ(documentos(), antes + a.nuevos) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_EQ(comprometido(hecho).toInt(), 1) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_TRUE(v.avisos.filter(ConflictRetry::MensajeConflicto()).isEmpty()) << qPrintable(v.avisos.join(u'\n'));
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

} // namespace
