// The synchronisation window, the debug viewer and the date picker, opened offscreen on the real
// data module with the local reception service.
#include "SuperUsuario.h"
#include "forms/FormsFixture.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "data/TRegistroVentanas.h"
#include "pos/RegistroTBAI.h"
#include "pos/TCajaActual.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TEstadoEnvioTBAI.h"
#include "pos/TFRDatosTicket.h"
#include "pos/TFRPralTPV.h"
#include "pos/TLineaAvisoTBAI.h"
#include "pos/TFrDebugModeTBAI.h"
#include "pos/TFrInsertaFecha.h"
#include "pos/TFrSincronizaTBAI.h"
#include "pos/TTicketBAI.h"
#include "support/TbaiServer.h"
#include "ticketbai_pruebas.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace {

using qvtest::TbaiServer;

// ---- date picker ------------------------------------------------------------------------------

struct CasoRango {
    // Label passed to SCOPED_TRACE, so a failing comparison names the case it came from.
    const char *nombre;
    char menu;      // 'i' interval, 'm' month, 't' quarter
    // For 'i' one of TFrInsertaFecha's interval constants; for 'm' the month number, 1 for
    // January; for 't' the first month of the quarter, so 10 with hoy 2022-02-01 gives 2022-10-01
    // to 2022-12-31 in hoy's own year, even when that quarter is still ahead.
    int entrada;
    // hoy is the reference day handed to the range function; ini and fin are the bounds it must
    // return.
    QDate hoy, ini, fin;
};

// Each case checks one edge: looking back from January crosses into the previous year, a leap
// February ends on the 29th and a common one on the 28th, and month and quarter ranges take their
// year from hoy.
TEST(TbaiInsertaFecha, RangosDeLosMenus)
{
    const CasoRango casos[] = {
        {"mes_pasado_en_enero", 'i', TFrInsertaFecha::DelMesPasado, QDate(2022, 1, 15), QDate(2021, 12, 1), QDate(2021, 12, 31)},
        {"mes_pasado_en_marzo_bisiesto", 'i', TFrInsertaFecha::DelMesPasado, QDate(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"ayer_en_uno_de_enero", 'i', TFrInsertaFecha::DeAyer, QDate(2022, 1, 1), QDate(2021, 12, 31), QDate(2021, 12, 31)},
        {"este_mes", 'i', TFrInsertaFecha::DeEsteMes, QDate(2022, 4, 9), QDate(2022, 4, 1), QDate(2022, 4, 30)},
        {"este_anio", 'i', TFrInsertaFecha::EsteAnio, QDate(2022, 4, 9), QDate(2022, 1, 1), QDate(2022, 12, 31)},
        {"febrero_bisiesto", 'm', 2, QDate(2024, 7, 1), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"febrero_comun", 'm', 2, QDate(2023, 7, 1), QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {"enero", 'm', 1, QDate(2022, 7, 1), QDate(2022, 1, 1), QDate(2022, 1, 31)},
        {"cuarto_trimestre", 't', 10, QDate(2022, 2, 1), QDate(2022, 10, 1), QDate(2022, 12, 31)},
        {"primer_trimestre_bisiesto", 't', 1, QDate(2024, 6, 1), QDate(2024, 1, 1), QDate(2024, 3, 31)},
    };
    for (const CasoRango &c : casos) {
        SCOPED_TRACE(c.nombre);
        QDate ini, fin;
        // Any menu letter other than 'i' or 'm' falls through to the quarter range.
        if (c.menu == 'i')
            TFrInsertaFecha::RangoIntervalo(c.entrada, c.hoy, ini, fin);
        else if (c.menu == 'm')
            TFrInsertaFecha::RangoMes(c.entrada, c.hoy, ini, fin);
        else
            TFrInsertaFecha::RangoTrimestre(c.entrada, c.hoy, ini, fin);
        // Both bounds are compared, so a range that starts right but ends a day off still fails.
        EXPECT_EQ(ini, c.ini);
        EXPECT_EQ(fin, c.fin);
    }
}

// Logs in as super user, starts the local reception service and points the company and the sender
// at it; each test then adds tickets or invoices and opens the windows on that data.
class TbaiVentanas : public FormsDbTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE stops SetUp here if the base fixture could not open the data
        // module, instead of running the updates against nothing.
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // The windows are made by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        // The service keeps its files under the test's temporary folder; on failure its error text
        // is printed with the assertion.
        ASSERT_TRUE(servidor.start(tmp.filePath(QStringLiteral("servidor")))) << servidor.error().toStdString();
        carpeta = tmp.filePath(QStringLiteral("tbai"));
        // The folder is made before RUTATBAI points the company at it.
        QDir().mkpath(carpeta);
        // HACIENDATBAI 0 is the value the emission test runs under; the batch test switches it to
        // 1 and expects the window to open on another page.
        sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', RUTATBAI = ?, "
                           "HACIENDATBAI = 0, ENTORNOPRUEBASTBAI = 1"),
            {carpeta});
        // Only series A is made subject, and ticket() and the invoices all use series A.
        sql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        // CAM is the article every ticket detail line refers to.
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('CAM', 'CAMISETA', 1, 'E1')"));
        config->HabilitarTBAI.setValor(true);
        config->CertificadoTBAI.setValor(tbai::fixture(QStringLiteral("firmante.p12")));
        config->PassCertTBAI.setValor(tbai::clave());
        config->NumeroSerieDispositivoTBAI.setValor(QStringLiteral("TPV-01"));
        // The sender gets the same certificate and key as the configuration, plus the local
        // service's address and CA file, so every post reaches servidor.
        envio.certificado = tbai::fixture(QStringLiteral("firmante.p12"));
        envio.clave = tbai::clave();
        envio.baseUrl = servidor.baseUrl();
        envio.ficheroCA = servidor.caFile();
        // A pointer to this fixture's own member is installed globally, which is why TearDown
        // clears it before envio is destroyed.
        TEnvioTBAI::SetConfigPrueba(&envio);
        RegistrarTBAI();
    }
    void TearDown() override
    {
        // The global hooks are reset before the service stops, so nothing left from this test can
        // reach a destroyed config or a stopped server.
        TEnvioTBAI::SetConfigPrueba(nullptr);
        TTicketBAI::EnvioTrasCommit() = nullptr;
        TTicketBAI::VisorDepuracion() = nullptr;
        servidor.stop();
        FormsDbTest::TearDown();
    }
    // Inserts a ticket with one 12.10 line; NUMEROTICKET is 100 + codigo, so ticket 3 is number
    // 103, and its detail line reuses the ticket's code. With registrar set it stores a TicketBAI
    // record without sending it.
    void ticket(int codigo, const QDateTime &fecha, bool registrar)
    {
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA) "
                           "VALUES (?, ?, 'A', ?, 12.10, 0)"),
            {codigo, 100 + codigo, fecha});
        sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, CANTIDAD, PRECIO, DESCUENTO, "
                           "SUBTOTAL) VALUES (?, ?, 'CAM', 'Camiseta', 1, 12.10, 0, 12.10)"),
            {codigo, codigo});
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
        if (registrar)
            ASSERT_FALSE(TTicketBAI::createFromTicket(codigo, false).isEmpty());
    }
    // Returns the stored answer code: "00" for accepted, "01" for refused, and null when the
    // record was never answered, as ticket 3 shows after a failed post.
    QVariant estado(int codigo)
    {
        return comprometido(QStringLiteral("SELECT IDRESPUESTATBAI FROM TTICKET WHERE CODIGO = ?"), {codigo});
    }
    // Built through the window registry by name, like a user opening it, and not by constructor.
    std::unique_ptr<TFrSincronizaTBAI> ventana()
    {
        auto d = TRegistroVentanas::CrearVentana(QStringLiteral("TFrSincronizaTBAI"), nullptr);
        auto *w = qobject_cast<TFrSincronizaTBAI *>(d.get());
        // EXPECT rather than ASSERT, since a non-void helper cannot use ASSERT; a wrong type
        // yields a null window.
        EXPECT_TRUE(w);
        // Ownership moves from the registry's pointer to the returned one, so only one of them
        // deletes the window.
        d.release();
        return std::unique_ptr<TFrSincronizaTBAI>(w);
    }
    // Walks the dataset from first to eof and leaves its cursor at the end; the order is the
    // dataset's own.
    QList<int> codigos(MemDataSet &cds)
    {
        QList<int> out;
        for (cds.first(); !cds.eof(); cds.next())
            out << cds.fieldByName(QStringLiteral("CODIGO"))->asInteger();
        return out;
    }
    TbaiServer servidor;
    QString carpeta;
    TEnvioTBAI::Config envio;
};

// The picker's handler replaces hoy with 2024-07-03, so the second entry of the month menu gives
// February 2024 and ends it on the 29th; Ejecutar then returns that range's start, 2024-02-01, not
// the 2022-03-17 it was opened with.
TEST_F(TbaiVentanas, ElSelectorDeFechasAbreConSuTamanoYSusMenus)
{
    dialogos->answerDialog(
        [](QDialog &d) {
            auto &f = dynamic_cast<TFrInsertaFecha &>(d);
            f.show();
            EXPECT_EQ(f.size(), QSize(180, 165));
            f.hoy = [] { return QDate(2024, 7, 3); };
            f.PMMeses->actions().at(1)->trigger();   // "Febrero"
            EXPECT_EQ(f.DEFechaFinal->date(), QDate(2024, 2, 29));
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFrInsertaFecha"));
    EXPECT_EQ(TFrInsertaFecha::Ejecutar(false, true, QDate(2022, 3, 17)), QDate(2024, 2, 1));
    // Cancelled: the caller stops silently.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFrInsertaFecha"));
    // A rejected picker makes Ejecutar throw, which is what lets callers stop without further
    // messages.
    EXPECT_THROW(TFrInsertaFecha::Ejecutar(true, true, QDate(2022, 3, 17)), std::exception);
}

// Tickets 1 and 2 fall after 2022-02-01 and ticket 3 before it, so only 1 and 2 are offered for
// emission; none has a record yet, so resending starts disabled.
TEST_F(TbaiVentanas, EmiteLoPendienteYPasaALaPaginaDeGipuzkoa)
{
    ticket(1, QDateTime(QDate(2022, 2, 3), QTime(9, 0)), false);
    ticket(2, QDateTime(QDate(2022, 2, 4), QTime(9, 0)), false);
    ticket(3, QDateTime(QDate(2022, 1, 4), QTime(9, 0)), false);   // before the start date
    auto w = ventana();
    w->fechaStr = QStringLiteral("2022-02-01 00:00:00");
    w->CargarDatos(w->fechaStr);
    w->show();
    EXPECT_EQ(w->PC->currentIndex(), 0);
    // The tab bar stays hidden: the window moves between pages by itself.
    EXPECT_FALSE(w->PC->tabBar()->isVisible());
    EXPECT_EQ(codigos(w->CDSEmision), (QList<int>{1, 2}));
    EXPECT_TRUE(w->AcGenerarTBAI->isEnabled());
    EXPECT_FALSE(w->AcSincronizar->isEnabled());

    // The confirmation box, the two service answers and the final box are queued in the order they
    // are used: ticket 1 is accepted with CSV1, ticket 2 refused with code 002.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TBAI"));
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", "CSV1")));
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("01", "", {"002"})));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Proceso terminado"));
    w->AcGenerarTBAI->trigger();

    EXPECT_EQ(estado(1).toString(), QStringLiteral("00"));
    EXPECT_EQ(estado(2).toString(), QStringLiteral("01"));
    EXPECT_TRUE(w->CDSEmision.isEmpty());
    // After emission the window moves to the resend page, where only the refused ticket 2 appears;
    // the accepted ticket 1 does not.
    EXPECT_EQ(w->PC->currentIndex(), 1);
    // Only the refused record is offered again.
    EXPECT_EQ(codigos(w->CDSSincronizacion), QList<int>{2});
    EXPECT_TRUE(w->AcSincronizar->isEnabled());
}

TEST_F(TbaiVentanas, UnaFacturaLlegaALaEmisionYAlReenvio)
{
    // The invoice row takes the day it was made: lists started yesterday show it; one started
    // tomorrow does not.
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (7, 'BEZEROA')"));
    // FECHAFACTURA holds a 2022 day, yet the lists filter by the day the row was made, which is
    // why the start dates below are counted from today.
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, TOTALFACTURA) "
                       "VALUES (40, 'A', 12, 7, '01/15/2022', 121)"));
    auto w = ventana();
    // Midnight a number of days from today, in the format CargarDatos takes: -1 is yesterday, 2 is
    // the day after tomorrow.
    const auto desde = [](int dias) {
        return QDateTime(QDate::currentDate().addDays(dias), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const auto tipos = [](MemDataSet &cds) {
        QList<int> out;
        for (cds.first(); !cds.eof(); cds.next())
            out << cds.fieldByName(QStringLiteral("TIPO"))->asInteger();
        return out;
    };
    // TIPO 0 is the kind shown as "Factura".
    w->CargarDatos(desde(-1));
    EXPECT_EQ(codigos(w->CDSEmision), QList<int>{40});
    EXPECT_EQ(tipos(w->CDSEmision), QList<int>{0});
    // The list names the kind of document, as its grid shows it.
    EXPECT_EQ(w->CDSEmision.fieldByName(QStringLiteral("TIPO"))->displayText(), QStringLiteral("Factura"));
    w->CargarDatos(desde(2));
    EXPECT_TRUE(w->CDSEmision.isEmpty());

    // Emitted and refused: offered for resending.
    sql(QStringLiteral("UPDATE TFACTURA SET IDTBAI = 'TBAI-F', XMLTBAI = '<a/>', IDRESPUESTATBAI = '01' WHERE CODIGO = 40"));
    // Once the invoice has a record refused with '01', it leaves the emission list and appears in
    // the resend list with the same kind.
    w->CargarDatos(desde(-1));
    EXPECT_TRUE(w->CDSEmision.isEmpty());
    EXPECT_EQ(codigos(w->CDSSincronizacion), QList<int>{40});
    EXPECT_EQ(tipos(w->CDSSincronizacion), QList<int>{0});
    EXPECT_EQ(w->CDSSincronizacion.fieldByName(QStringLiteral("TIPO"))->displayText(), QStringLiteral("Factura"));
}

// Opened and started from a date as a user does: each count above the lists is that of the list
// it names, and a stored record shows the moment it was issued (an invoice's row holds its day
// only; the record states the time, 03:42:41), not midnight.
TEST_F(TbaiVentanas, LasCuentasSonLasDeLasListasYLaHoraLaDelRegistro)
{
    // Tickets 1 and 2 have no record, invoice 40 was issued and refused on 2022-02-10, and invoice
    // 41 refused on 2022-01-10, before the chosen day.
    ticket(1, QDateTime(QDate(2022, 2, 3), QTime(9, 0)), false);
    ticket(2, QDateTime(QDate(2022, 2, 4), QTime(9, 0)), false);
    sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (7, 'BEZEROA')"));
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, TOTALFACTURA) "
                       "VALUES (40, 'A', 12, 7, '02/10/2022', 121)"));
    sql(QStringLiteral("UPDATE TFACTURA SET FECHAHORA = '02/10/2022', IDTBAI = 'TBAI-F', FECHATBAI = '02/10/2022', "
                       "XMLTBAI = '<T><HoraExpedicionFactura>03:42:41</HoraExpedicionFactura></T>', IDRESPUESTATBAI = '01' "
                       "WHERE CODIGO = 40"));
    // A record refused before the date chosen: counted apart, not in the list.
    sql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, TOTALFACTURA) "
                       "VALUES (41, 'A', 11, 7, '01/10/2022', 121)"));
    sql(QStringLiteral("UPDATE TFACTURA SET FECHAHORA = '01/10/2022', IDTBAI = 'TBAI-G', FECHATBAI = '01/10/2022', "
                       "IDRESPUESTATBAI = '01' WHERE CODIGO = 41"));
    auto w = ventana();
    w->show();
    dialogos->answerDialog(
        [](QDialog &d) {
            dynamic_cast<TFrInsertaFecha &>(d).DEFecha->setDate(QDate(2022, 2, 1));
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFrInsertaFecha"));
    // AcInicializar opens the picker, whose handler picks 2022-02-01, and loads both lists from
    // that day.
    w->AcInicializar->trigger();
    // Two for emission (tickets 1 and 2) and one for resending (invoice 40); invoice 41 stays out
    // of the list but is added in the "contando los anteriores" count, 1 + 1 = 2.
    ASSERT_EQ(w->CDSEmision.recordCount(), 2);
    ASSERT_EQ(w->CDSSincronizacion.recordCount(), 1);
    const QString estado = w->LEstadoEnvios->text();
    EXPECT_TRUE(estado.contains(QStringLiteral("Documentos sin registro TicketBAI desde el 01/02/2022: 2"))) << estado.toStdString();
    EXPECT_TRUE(estado.contains(QStringLiteral("Registros TicketBAI sin aceptar desde el 01/02/2022: 1 (2 contando los anteriores)")))
        << estado.toStdString();
    // The list of records, as the grid shows it.
    const QAbstractItemModel *m = w->DBGSincronizacion->model();
    int columna = -1;
    // The column is found by matching the grid header to the field's display label, so the check
    // follows the grid whatever its column order.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == w->CDSSincronizacion.fieldByName(QStringLiteral("FECHAHORA"))->displayLabel())
            columna = c;
    ASSERT_GE(columna, 0);
    // FECHAHORA holds only 2022-02-10, but the grid shows 03:42:41, the time taken from the stored
    // XML.
    EXPECT_EQ(m->data(m->index(0, columna)).toString(), QStringLiteral("10/02/22 03:42:41"));
}

TEST_F(TbaiVentanas, ReenviaLoNoAceptadoYUnFalloGuardaLoHecho)
{
    // All four tickets get records without being sent; then 1 is marked accepted and 2 refused,
    // leaving 2 refused and 3 and 4 unanswered, which is the resend list 2, 3, 4.
    ticket(1, QDateTime(QDate(2022, 2, 3), QTime(9, 0)), true);
    ticket(2, QDateTime(QDate(2022, 2, 4), QTime(9, 0)), true);
    ticket(3, QDateTime(QDate(2022, 2, 5), QTime(9, 0)), true);
    ticket(4, QDateTime(QDate(2022, 2, 6), QTime(9, 0)), true);
    sql(QStringLiteral("UPDATE TTICKET SET IDRESPUESTATBAI = '00' WHERE CODIGO = 1"));
    sql(QStringLiteral("UPDATE TTICKET SET IDRESPUESTATBAI = '01' WHERE CODIGO = 2"));
    // Ticket 2's stored XML, read before any resend, to check that the service receives those
    // exact bytes.
    const QByteArray xml2 = TEnvioTBAI::Bytes(db().selectValue(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = 2")));
    auto w = ventana();
    w->fechaStr = QStringLiteral("2022-02-01 00:00:00");
    w->CargarDatos(w->fechaStr);
    w->show();
    EXPECT_EQ(codigos(w->CDSSincronizacion), (QList<int>{2, 3, 4}));

    // The second post fails: the first keeps its answer, the loop ends with the message.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TBAI"));
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", "CSV2")));
    ASSERT_TRUE(servidor.answer(500, QStringLiteral("caido")));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("500"));
    // Ticket 2 is accepted with CSV2, ticket 3 meets the 500 and the loop stops with a box naming
    // it, so ticket 4 is never posted in this round.
    w->AcSincronizar->trigger();
    EXPECT_EQ(servidor.body(1), xml2);
    EXPECT_EQ(estado(2).toString(), QStringLiteral("00"));
    EXPECT_TRUE(estado(3).isNull());
    EXPECT_EQ(codigos(w->CDSSincronizacion), (QList<int>{3, 4}));
    EXPECT_TRUE(w->AcSincronizar->isEnabled());

    // Resent: one answer lost before is now "already registered"; the window closes at the end.
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TBAI"));
    // Second round: ticket 3 is answered as refused with code 005 and still ends as "00", then
    // ticket 4 is accepted; that is four posts in all, two per round.
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("01", "", {"005"})));
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", "CSV4")));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Proceso terminado"));
    w->AcSincronizar->trigger();
    for (int i : {1, 2, 3, 4})
        EXPECT_EQ(estado(i).toString(), QStringLiteral("00")) << i;
    EXPECT_EQ(servidor.requests(), 4);
    // With nothing left to resend the window closes itself as accepted.
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
}

TEST_F(TbaiVentanas, UnEnvioFallidoSeVeEnElMostradorYEnLaSincronizacion)
{
    // The send state is shared by every window, so it is emptied first, and Quita's destructor
    // empties it and removes the global cash register even when an ASSERT leaves the test early.
    TEstadoEnvioTBAI::instancia().Limpiar();
    TCajaActual caja(*dm, config.get());
    TCajaActual::SetGlobal(&caja);
    struct Quita {
        ~Quita() { TCajaActual::SetGlobal(nullptr); TEstadoEnvioTBAI::instancia().Limpiar(); }
    } quita;
    TFRPralTPV mostrador(nullptr, dm.get());
    mostrador.show();
    // The warning line is found inside the counter window and starts hidden while nothing has
    // failed.
    auto *linea = mostrador.findChild<TLineaAvisoTBAI *>();
    ASSERT_TRUE(linea);
    EXPECT_TRUE(linea->isHidden());

    // Sales that send at once: the service fails, then refuses. Each sale ends without a dialog;
    // the counter keeps one line counting every record not accepted (ticket 3, stored without a
    // send, among them), the same record failing twice counting once.
    ticket(1, QDateTime(QDate(2022, 2, 3), QTime(9, 0)), false);
    ticket(2, QDateTime(QDate(2022, 2, 4), QTime(9, 0)), false);
    ticket(3, QDateTime(QDate(2022, 2, 5), QTime(9, 0)), true);
    ASSERT_TRUE(servidor.answer(500, QStringLiteral("caido")));
    // Ticket 1 is stored and its send fails with 500; the line counts 2, ticket 1 and the unsent
    // ticket 3.
    ASSERT_FALSE(TTicketBAI::createFromTicket(1, true).isEmpty());
    EXPECT_FALSE(linea->isHidden());
    EXPECT_TRUE(linea->text().contains(QStringLiteral("2 registro(s) sin enviar"))) << linea->text().toStdString();
    EXPECT_TRUE(linea->text().contains(QStringLiteral("500"))) << linea->text().toStdString();
    ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("01", "", {"002"})));
    // Ticket 2 is stored and refused with 002, raising the count to 3.
    ASSERT_FALSE(TTicketBAI::createFromTicket(2, true).isEmpty());
    // Today is read here and again below; either date is accepted, in case the day turns over
    // between them.
    const QDate hoy = QDate::currentDate();
    ASSERT_TRUE(servidor.answer(500, QStringLiteral("caido")));
    // Sending ticket 1's record again fails and throws, yet the count stays at 3 because the same
    // record failing twice counts once; Fallidos gives 2, tickets 1 and 2.
    EXPECT_THROW(TEnvioTBAI::EnviarRegistro(db(), 1, true), ETicketBAI);
    EXPECT_EQ(TEstadoEnvioTBAI::instancia().Fallidos(), 2);
    EXPECT_TRUE(linea->text().contains(QStringLiteral("3 registro(s) sin enviar"))) << linea->text().toStdString();
    EXPECT_TRUE(linea->text().contains(QStringLiteral("500"))) << linea->text().toStdString();
    // Every failure so far reached the user only through the line; no dialog was shown.
    EXPECT_TRUE(dialogos->shown().isEmpty());

    // The ticket window the seller works in carries the same line.
    TFRDatosTicket ventanaTicket(nullptr, dm.get());
    auto *lineaTicket = ventanaTicket.findChild<TLineaAvisoTBAI *>();
    ASSERT_TRUE(lineaTicket);
    EXPECT_EQ(lineaTicket->text(), linea->text());

    // The synchronisation window opened empty counts every record not accepted, whatever its date,
    // and gives the reason of the latest failure with its own moment, not the sale's: ticket 1's
    // second failed send, after ticket 2's refusal (ticket 3 was never sent).
    {
        // Opened without CargarDatos, the window counts the 3 records not accepted whatever their
        // date and shows the latest failure, ticket 1's 500 from today, not ticket 2's 002 or the
        // sale days.
        auto w = ventana();
        w->show();
        const QString estado = w->LEstadoEnvios->text();
        EXPECT_TRUE(estado.contains(QStringLiteral("sin aceptar: 3"))) << estado.toStdString();
        EXPECT_TRUE(estado.contains(QStringLiteral("500"))) << estado.toStdString();
        EXPECT_FALSE(estado.contains(QStringLiteral("002 Motivo 002"))) << estado.toStdString();
        EXPECT_TRUE(estado.contains(QStringLiteral("(%1 ").arg(QLocale().toString(hoy, QLocale::ShortFormat)))
                    || estado.contains(QStringLiteral("(%1 ").arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat))))
            << estado.toStdString();
        for (const QDate &venta : {QDate(2022, 2, 3), QDate(2022, 2, 4)})
            EXPECT_FALSE(estado.contains(QLocale().toString(venta, QLocale::ShortFormat))) << estado.toStdString();
        w->close();
    }

    // Everything resent and accepted: the line goes away, the window counts none.
    auto w = ventana();
    w->fechaStr = QStringLiteral("2022-02-01 00:00:00");
    w->CargarDatos(w->fechaStr);
    w->show();
    // Three acceptances, one for each of tickets 1, 2 and 3, queued before the resend starts.
    for (const char *csv : {"C1", "C2", "C3"})
        ASSERT_TRUE(servidor.answer(200, TbaiServer::respuestaTBAI("00", QString::fromLatin1(csv))));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("TBAI"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Proceso terminado"));
    w->AcSincronizar->trigger();
    EXPECT_EQ(TEstadoEnvioTBAI::instancia().Fallidos(), 0);
    EXPECT_TRUE(linea->isHidden());
    EXPECT_TRUE(lineaTicket->isHidden());
    // The label is refreshed by hand before it is read, since the test checks it after the resend.
    w->ActualizarEstadoEnvios();
    EXPECT_TRUE(w->LEstadoEnvios->text().contains(QStringLiteral("sin aceptar desde el 01/02/2022: 0"))) << w->LEstadoEnvios->text().toStdString();
    EXPECT_FALSE(w->LEstadoEnvios->text().contains(QStringLiteral("002")));
}

TEST_F(TbaiVentanas, BatuzRechazaMasDeMilFilas)
{
    // The company is switched to HACIENDATBAI 1, the value under which the window opens on the
    // batch page.
    sql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET HACIENDATBAI = 1"));
    db().defaultTransaction().start();
    // 1001 tickets, all with a record, inside one transaction; day 1 + i % 28 keeps every ticket
    // between April 1 and April 28, for example i = 28 gives April 1, so the April 1–30 picker
    // range below takes all of them.
    for (int i = 1; i <= 1001; ++i)
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA, IDTBAI, "
                           "ENCODEBASE64) VALUES (?, ?, 'A', ?, 1, 0, ?, 'PFQvPg==')"),
            {i, i, QDateTime(QDate(2022, 4, 1 + i % 28), QTime(10, 0)), QStringLiteral("TBAI-%1").arg(i)});
    db().defaultTransaction().commit();
    auto w = ventana();
    w->show();
    // Nothing pending emission in Bizkaia: the window goes to the batch page.
    w->CargarDatos(QStringLiteral("2022-04-01 00:00:00"));
    EXPECT_EQ(w->PC->currentIndex(), 2);
    dialogos->answerDialog(
        [](QDialog &d) {
            auto &f = dynamic_cast<TFrInsertaFecha &>(d);
            f.DEFecha->setDate(QDate(2022, 4, 1));
            f.DEFechaFinal->setDate(QDate(2022, 4, 30));
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFrInsertaFecha"));
    // The picker's handler chooses April 1 to 30 and the batch list loads all 1001 tickets.
    w->AcInicializarBatuz->trigger();
    EXPECT_EQ(w->CDSBatuz.recordCount(), 1001);
    EXPECT_TRUE(w->AcGenerarBatuz->isEnabled());
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Máximo de registros superado (1000)"));
    // Generating shows the limit of 1000 and sends nothing; the action stays enabled.
    w->AcGenerarBatuz->trigger();
    EXPECT_EQ(servidor.requests(), 0);
    EXPECT_TRUE(w->AcGenerarBatuz->isEnabled());
}

TEST_F(TbaiVentanas, ElVisorGuardaElRegistroTalCualYSigueVerificando)
{
    ticket(1, QDateTime(QDate(2022, 2, 3), QTime(9, 0)), true);
    const QString destino = tmp.filePath(QStringLiteral("guardado.xml"));
    // The file prompt is replaced so saving writes to destino without asking.
    TFrDebugModeTBAI::PedirFichero() = [destino](QWidget *) { return destino; };
    dialogos->answerDialog(
        [](QDialog &d) {
            auto &v = dynamic_cast<TFrDebugModeTBAI &>(d);
            v.show();
            EXPECT_FALSE(v.EQRTBAI->text().isEmpty());
            // Saves the XML memo; the handler then rejects the viewer, so the check below reads
            // only what was saved.
            EXPECT_TRUE(v.GuardarMemo(v.MXMLTBAI));
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrDebugModeTBAI"));
    // The viewer is opened through the registry with the ticket's code and esTicket true.
    TRegistroVentanas::Ejecutar(QStringLiteral("TFrDebugModeTBAI"), nullptr,
                                {{QStringLiteral("codigo"), 1}, {QStringLiteral("esTicket"), true}});
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), TEnvioTBAI::Bytes(db().selectValue(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = 1"))));
    // The saved file still passes signature verification (code 0), so saving kept the signed bytes
    // unchanged.
    const auto firma = tbai::verificarFirma(destino);
    EXPECT_EQ(firma.codigo, 0) << firma.texto.toStdString();
}

} // namespace
