// The cash-desk windows on the real data module: movements filed and printed after they are stored,
// the detailed closing form with its sums, the payment-method detail of a closing, the movements
// of one closing behind a filter that never stays, and the desk record with its two buttons.
#include "data/tdm_fixture.h"
#include "SuperUsuario.h"
#include "core/TIdioma.h"
#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "core/TFnpNumericEdit.h"
#include "platform/db/Query.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "pos/RegistroCaja.h"
#include "pos/TCajaActual.h"
#include "pos/TFRAbrirCierre.h"
#include "pos/TFRDatosCaja.h"
#include "pos/TFrCerrarCaja.h"
#include "pos/TFrDatosCierre.h"
#include "pos/TFrIngresosGastos.h"
#include "platform/ui/DataSetModel.h"
#include "pos/TServicioCaja.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <map>

namespace {

// Fixture for the desk windows. The data module and this desk object are made global, and the
// super user is logged in. Both print hooks record what was printed, together with what a second
// connection reads at that moment. Desk 1 (default agent 5) has the open closing 20 with no
// opening cash. Desk 2 exists with no closing.
class CajaVentanasTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        if (HasFatalFailure())
            return;
        TDM::SetGlobal(dm.get());
        // The desk's windows are made by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        caja = std::make_unique<TCajaActual>(*dm, config.get());
        // TearDown clears this global before resetting caja, so the global never points at a
        // destroyed object.
        TCajaActual::SetGlobal(caja.get());
        caja->Imprimir = [this](const QString &p) {
            impresos << p;
            // Only the closing printout samples closing 20's ABIERTO through the other connection.
            // This tells whether the closing was already stored closed when it printed.
            if (p == QLatin1String("iCierre.txt"))
                abiertoAlImprimir = otra()->selectValue(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20"));
        };
        // What the paper sees: the movements another workstation can already read.
        dm->ImprimirMovCaja = [this] {
            // Counts movements as the other connection sees them at print time. The count reaches
            // n at the nth paper only if each movement was stored before it printed.
            impresos << QStringLiteral("iMovCaja.txt");
            movimientosAlImprimir << otra()->selectValue(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA")).toInt();
        };
        // Registers the desk windows so they can be created by name.
        RegistrarCaja();
        config->setDefaultCaja(1);
        sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (5, 'CAJERA')"));
        sql(QStringLiteral("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (6, 'OTRO')"));
        // Desk 1's default cashier is agent 5. Agent 6 exists so a test can stand the data module
        // on another agent, and so desk 2 can get its own cashier.
        sql(QStringLiteral("UPDATE TCAJA SET C_AGENTEDEFECTO = 5 WHERE CODIGO = 1"));
        sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (2, 'CAJA 2', 'A')"));
        // Closing 20 starts with 0 of opening cash, so below its theoretical balance is just cash
        // takings plus movements.
        sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA) VALUES (20, 1, 1, 0)"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        EXPECT_EQ(dialogos->pending(), 0);
        for (const char *n : {"TFrCerrarCaja", "TFrDatosCierre", "TFRDatosCaja", "TFrIngresosGastos"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        TCajaActual::SetGlobal(nullptr);
        caja.reset();
        // The second connection is closed before the base fixture tears the database down.
        m_otra.reset();
        TdmTest::TearDown();
    }
    // Opened on first use and kept for the whole test, so every print-time read shares one
    // attachment.
    Connection *otra()
    {
        if (!m_otra) {
            m_otra = std::make_unique<Connection>();
            m_otra->setDatabase(ruta);
            m_otra->connect();
        }
        return m_otra.get();
    }
    double real(const QString &s, const QVariantList &p = {}) { return valor(s, p).toDouble(); }
    int entero(const QString &s, const QVariantList &p = {}) { return valor(s, p).toInt(); }
    // Answers the number dialog: checks its label and limit, types the value, closes with `r`.
    void respondeImporte(double v, const QString &etiqueta, double limite, int r = QDialog::Accepted)
    {
        // Queues one answer for the next TFrInsertaCantidad. etiqueta tells the prompts apart:
        // "Importe" for movements, "Importe:" for closing amounts. limite is the amount above
        // which the dialog warns: 999 for movements, 10000 for closing amounts.
        dialogos->answerDialog(
            [=](QDialog &d) {
                auto &f = static_cast<TFrInsertaCantidad &>(d);
                EXPECT_EQ(f.LEtiqueta->text(), etiqueta);
                EXPECT_EQ(f.AvisaCantidad, limite);
                // Setting NECantidad and returning r plays the user typing the amount and pressing
                // OK or Cancel.
                f.NECantidad->setValue(v);
                return r;
            },
            QStringLiteral("TFrInsertaCantidad"));
    }
    void situaCierre(int codigo)
    {
        DataSet &c = dm->TCierre;
        // Refreshes when TCierre is open, so rows just inserted by SQL are seen, and opens it
        // otherwise. Then it moves to the closing with this code.
        if (c.active())
            c.refresh();
        else
            c.open();
        ASSERT_TRUE(c.locate(QStringLiteral("CODIGO"), codigo));
    }

    std::unique_ptr<TCajaActual> caja;
    std::unique_ptr<Connection> m_otra;
    QStringList impresos;
    QList<int> movimientosAlImprimir;
    QVariant abiertoAlImprimir;
};

// Each case is a closed closing on desk 2 with opening cash, cash takings (TOTALCONTADO),
// movements and counted final cash. The theoretical balance is the sum of the first three.
TEST_F(CajaVentanasTest, ClosingBalancesAreWholeCents)
{
    const struct {
        double inicial, contado, movimientos, final_;
        double teorico, descuadre;
    } casos[] = {{0.1, 0.2, 0, 0.3, 0.3, 0}, {100, 250, 50, 390, 400, -10}, {0.7, 0.1, -0.8, 0, 0, 0}, {1.15, 2.2, 0, 3.34, 3.35, -0.01}};
    int codigo = 100;
    for (const auto &c : casos) {
        // The trace shows the code before it is incremented, so each case's closing is one more
        // than the traced number.
        SCOPED_TRACE(codigo);
        sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA, TOTALCONTADO, TOTALMOVIMIENTOSCAJA, "
                           "TOTALFINALCAJA) VALUES (?, 2, 0, ?, ?, ?, ?)"),
            {++codigo, c.inicial, c.contado, c.movimientos, c.final_});
        situaCierre(codigo);
        // Exact: the difference shown is the rounded one, never a binary remainder.
        EXPECT_EQ(dm->TCierre[QStringLiteral("SaldoTeoricoCalc")].asFloat(), c.teorico);
        EXPECT_EQ(dm->TCierre[QStringLiteral("DescuadreCalc")].asFloat(), c.descuadre);
    }
}

TEST_F(CajaVentanasTest, MovementsAreSignedStoredThenPrinted)
{
    TFrIngresosGastos f;
    f.show();
    // The grid shows the movement's own six columns, no more.
    QStringList columnas;
    // Skips columns with no field behind them, so only data columns are compared.
    for (int i = 0; i < f.DBGDatos->dataModel()->columnCount(); ++i)
        if (const Field *campo = f.DBGDatos->dataModel()->fieldAt(i))
            columnas << campo->fieldName();
    EXPECT_EQ(columnas, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("C_CIERRE"), QStringLiteral("TOTAL"),
                                     QStringLiteral("DESCRIPCION"), QStringLiteral("FECHAHORA"), QStringLiteral("C_AGENTE")}));
    ASSERT_TRUE(f.AcIngreso->isEnabled());
    ASSERT_TRUE(f.AcGasto->isEnabled());
    // The data module stands on another agent: the movement still carries the desk's cashier.
    dm->TAgente.open();
    // The agents table stands on agent 6, yet each movement below is filed with desk 1's default
    // agent 5.
    ASSERT_TRUE(dm->TAgente.locate(QStringLiteral("CODIGO"), 6));

    // The concept typed "cambio" is stored in upper case, as the queries below look for 'CAMBIO'
    // and 'TAXI'.
    dialogos->answerInput(QStringLiteral("cambio"), true, QStringLiteral("Concepto"));
    respondeImporte(20, QStringLiteral("Importe"), 999);
    // An income is stored positive and an expense negative, 20 and -12.5.
    f.AcIngresoExecute();
    dialogos->answerInput(QStringLiteral("Taxi"), true, QStringLiteral("Concepto"));
    respondeImporte(12.5, QStringLiteral("Importe"), 999);
    f.AcGastoExecute();

    EXPECT_EQ(impresos, (QStringList{QStringLiteral("iMovCaja.txt"), QStringLiteral("iMovCaja.txt")}));
    // The other connection counted 1 movement at the first paper and 2 at the second, so each was
    // stored before it printed.
    EXPECT_EQ(movimientosAlImprimir, (QList<int>{1, 2}));
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTAL FROM TMOVIMIENTOSCAJA WHERE DESCRIPCION = 'CAMBIO'")), 20);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTAL FROM TMOVIMIENTOSCAJA WHERE DESCRIPCION = 'TAXI'")), -12.5);
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 20 AND C_AGENTE = 5")), 2);
    // Recalculation sums the closing's movements: 20 - 12.5 = 7.5.
    dm->RecalcularCierre(20);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTALMOVIMIENTOSCAJA FROM TCIERRE WHERE CODIGO = 20")), 7.5);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());

    // With desks 1 and 2 open, a workstation of desk 2 files in desk 2's closing, not the lowest.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (23, 2, 1)"));
    // Desks 1 and 2 are both open now. The configured default 2 decides, although 1 is the lowest
    // open desk.
    config->setDefaultCaja(2);
    dialogos->answerInput(QStringLiteral("cambio"), true);
    respondeImporte(1, QStringLiteral("Importe"), 999);
    f.AcIngresoExecute();
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 23")), 1);
}

TEST_F(CajaVentanasTest, CancelledOrRefusedMovementsFileNothing)
{
    // One form serves all cases. Each case prepares its answers, runs the income action, and
    // checks that nothing was filed or printed.
    TFrIngresosGastos f;
    struct Caso {
        const char *nombre;
        std::function<void()> respuestas;
        QString error;
    };
    // The cases run in order, and only the last one closes closing 20, so it has to stay last.
    const Caso casos[] = {
        {"concepto e importe cancelados",
         [&] {
             // Both concept and amount are cancelled. It is the amount's cancel that aborts, since
             // a cancelled concept alone still files (next test).
             dialogos->answerInput(QString(), false);
             respondeImporte(5, QStringLiteral("Importe"), 999, QDialog::Rejected);
         },
         QStringLiteral("<abort>")},
        {"importe cancelado",
         [&] {
             dialogos->answerInput(QStringLiteral("x"), true);
             respondeImporte(5, QStringLiteral("Importe"), 999, QDialog::Rejected);
         },
         QStringLiteral("<abort>")},
        {"importe alto no confirmado",
         [&] {
             dialogos->answerInput(QStringLiteral("x"), true);
             // 1500 is over the 999 limit. OK raises the warning, answered No, so the amount
             // dialog stays open, and Cancel then aborts.
             dialogos->answerDialog(
                 [&](QDialog &d) {
                     auto &n = static_cast<TFrInsertaCantidad &>(d);
                     d.show();
                     n.NECantidad->setValue(1500);
                     // Prepared before the click, because the warning box opens inside it.
                     dialogos->answerBox(MsgBox::IdNo, QStringLiteral("El valor insertado es muy alto"));
                     n.BAceptar->click();
                     EXPECT_TRUE(d.isVisible());
                     n.BCancelar->click();
                     return d.result();
                 },
                 QStringLiteral("TFrInsertaCantidad"));
         },
         QStringLiteral("<abort>")},
        // Refused before the concept or the amount is asked: nothing is typed for nothing.
        {"sin cierre abierto",
         [&] { sql(QStringLiteral("UPDATE TCIERRE SET ABIERTO = 0 WHERE CODIGO = 20")); },
         QStringLiteral("No hay ningun cierre abierto para la caja 1")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.respuestas();
        // mensaje gives the raised message, or "<abort>" for a silent abort.
        EXPECT_EQ(mensaje([&] { f.AcIngresoExecute(); }), c.error);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA")), 0);
        EXPECT_TRUE(impresos.isEmpty());
        // No refusal leaves a transaction open.
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

// The concept box cancelled is an empty concept: the movement is filed with its amount.
TEST_F(CajaVentanasTest, ACancelledConceptStillFilesTheMovement)
{
    TFrIngresosGastos f;
    // false means the box was cancelled. Its text is ignored and the movement gets an empty
    // concept.
    dialogos->answerInput(QStringLiteral("no se usa"), false);
    respondeImporte(20, QStringLiteral("Importe"), 999);
    f.AcGastoExecute();
    // COALESCE makes the check hold whether the empty concept is stored as NULL or as ''.
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE TOTAL = -20 AND COALESCE(DESCRIPCION, '') = ''")), 1);
    EXPECT_EQ(impresos, QStringList{QStringLiteral("iMovCaja.txt")});
}

// Opening 100, cash sales 250, change added 50, counted 390: theoretical 400, difference -10.
TEST_F(CajaVentanasTest, ClosingFormRecomputesAfterEveryEntryAndKeepsThemOnCancel)
{
    // Adds a ticket of 250 paid with method 1 in closing 20.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) "
                       "VALUES (1, 20, 'A', 1, 250, 1)"));
    situaCierre(20);
    dm->TCierre.edit();
    auto forma = TRegistroVentanas::CrearVentana(QStringLiteral("TFrCerrarCaja"), nullptr);
    auto &f = static_cast<TFrCerrarCaja &>(*forma);
    f.show();
    // The amounts group is enabled while the closing is in edit.
    EXPECT_TRUE(f.GBImportes->isEnabled());

    // Sets 100 of opening cash through the closing-amount prompt.
    respondeImporte(100, QStringLiteral("Importe:"), 10000);
    f.AcInicialExecute();
    // The change added is a movement: it is stored and printed at once, as the other connection's
    // count of 1 shows.
    respondeImporte(50, QStringLiteral("Importe"), 999);
    f.AcIngresoCambioExecute();
    EXPECT_EQ(impresos, QStringList{QStringLiteral("iMovCaja.txt")});
    EXPECT_EQ(movimientosAlImprimir, QList<int>{1});
    respondeImporte(390, QStringLiteral("Importe:"), 10000);
    f.AcFinalExecute();

    // Cash takings are 250 from the ticket + 50 of change = 300. Theoretical is 100 + 300 = 400,
    // and 390 counted gives -10.
    EXPECT_EQ(dm->TCierre[QStringLiteral("IngresosContadoCalc")].asFloat(), 300);
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("SaldoTeoricoCalc")].asFloat(), 400);
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("DescuadreCalc")].asFloat(), -10);
    EXPECT_TRUE(dm->TCierre.isEditing());

    // A withdrawal is stored negative and recomputed at once.
    respondeImporte(30, QStringLiteral("Importe"), 999);
    // A withdrawal of 30 is stored as -30, and theoretical drops to 400 - 30 = 370 at once.
    f.AcRetirarDineroExecute();
    EXPECT_EQ(dm->TCierre[QStringLiteral("SaldoTeoricoCalc")].asFloat(), 370);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTAL FROM TMOVIMIENTOSCAJA WHERE DESCRIPCION = 'RETIRAR EFECTIVO CIERRE'")), -30);

    // An entry still being typed is dropped by Cancel; the stored ones stay, the closing stays open.
    dm->TCierre[QStringLiteral("TOTALRETIRADO")].setAsFloat(77);
    // Cancel drops the unposted 77. The opening and counted amounts were stored when entered, so
    // they stay, as do both movements (change and withdrawal).
    f.BBTCancelar->click();
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTALFINALCAJA FROM TCIERRE WHERE CODIGO = 20")), 390);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTALINICIALCAJA FROM TCIERRE WHERE CODIGO = 20")), 100);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTALRETIRADO FROM TCIERRE WHERE CODIGO = 20")), 0);
    EXPECT_EQ(entero(QStringLiteral("SELECT ABIERTO FROM TCIERRE WHERE CODIGO = 20")), 1);
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 20")), 2);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

// The counted cash is typed where it is shown: Enter stores it and recomputes the difference, as
// leaving the field does.
TEST_F(CajaVentanasTest, CountedCashIsTypedAndRecomputed)
{
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) "
                       "VALUES (1, 20, 'A', 1, 250, 1)"));
    situaCierre(20);
    dm->TCierre.edit();
    TFrCerrarCaja f;
    f.show();
    // Theoretical is 250, so the differences expected are 240 - 250 = -10 and 235.5 - 250 = -14.5.
    const double teorico = 250;   // no opening cash, 250 of cash sales
    struct Caso {
        const char *tecleado;
        bool enter;   // else the field is left
        double contado;
    };
    // "235,5" uses the comma as decimal separator.
    const Caso casos[] = {{"240", true, 240}, {"235,5", false, 235.5}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        // Focus first and let it arrive before selecting, so the typed text replaces the previous
        // value.
        f.DBETOTALFINALCAJA->setFocus();
        QApplication::processEvents();
        f.DBETOTALFINALCAJA->selectAll();
        QTest::keyClicks(f.DBETOTALFINALCAJA, QString::fromLatin1(c.tecleado));
        // Enter stores the value. Otherwise, moving focus to another field stores it on leaving.
        if (c.enter)
            QTest::keyClick(f.DBETOTALFINALCAJA, Qt::Key_Return);
        else
            f.DBETOTALRETIRADO->setFocus();
        QApplication::processEvents();
        // Reads the value back from the database, so it was posted, not just held in the edit.
        EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT TOTALFINALCAJA FROM TCIERRE WHERE CODIGO = 20")), c.contado);
        EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("DescuadreCalc")].asFloat(), c.contado - teorico);
    }
    f.reject();
}

TEST_F(CajaVentanasTest, ClosingAnotherDeskFilesItsChangeInThatDesksClosing)
{
    // This workstation sells on desk 1; desk 2 is closed from its record here.
    sql(QStringLiteral("UPDATE TCAJA SET C_AGENTEDEFECTO = 6 WHERE CODIGO = 2"));
    // Desk 2's own open closing 22, whose desk has agent 6 as default cashier.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA) VALUES (22, 2, 1, 0)"));
    situaCierre(22);
    dm->TCierre.edit();
    TFrCerrarCaja f;
    f.show();
    respondeImporte(15, QStringLiteral("Importe"), 999);
    // The change goes to the closing being edited (22) with desk 2's cashier 6. It does not go to
    // desk 1's closing 20, even though this workstation's default is desk 1.
    f.AcIngresoCambioExecute();
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 22 AND C_AGENTE = 6 AND TOTAL = 15")), 1);
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 20")), 0);
    // The edited record's movement total becomes 15 at once.
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("TOTALMOVIMIENTOSCAJA")].asFloat(), 15);
    f.reject();
}

TEST_F(CajaVentanasTest, DeskClosingPrintsOnceAfterTheClosingIsStored)
{
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) "
                       "VALUES (1, 20, 'A', 1, 250, 1)"));
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &f = static_cast<TFrCerrarCaja &>(d);
            d.show();
            // 400 counted against theoretical 0 + 250 gives a difference of 150.
            respondeImporte(400, QStringLiteral("Importe:"), 10000);
            f.AcFinalExecute();
            f.BBTOk->click();
            // The form's OK alone prints nothing. The paper comes only after CerrarCaja has stored
            // the closing.
            EXPECT_TRUE(impresos.isEmpty());
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada a las "));
            return d.result();
        },
        QStringLiteral("TFrCerrarCaja"));
    caja->CerrarCaja(1);
    EXPECT_EQ(impresos, QStringList{QStringLiteral("iCierre.txt")});
    // The other connection saw the closing already closed when it printed.
    EXPECT_EQ(abiertoAlImprimir.toInt(), 0);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT DESCUADRE FROM TCIERRE WHERE CODIGO = 20")), 150);
}

TEST_F(CajaVentanasTest, PaymentMethodDetailAddsMainAndPartialTakings)
{
    // Describes a ticket: main method and subtotal, plus an optional partial method and amount. A
    // null QVariant leaves a method empty.
    struct Ticket {
        QVariant formaPago;
        double subtotal;
        QVariant formaParcial;
        double parcial;
    };
    struct Caso {
        const char *nombre;
        QList<Ticket> tickets;
        std::map<int, double> esperado;   // method -> total
    };
    const QVariant nulo;
    // The partial payment is taken off the main method: 30 with 20 on method 2 gives 10 and 20.
    // The same method on both sides adds back to 40. A ticket without a partial counts its
    // subtotal. A ticket with no method is left out. Two tickets of one method add up, 10 + 10 =
    // 20.
    const Caso casos[] = {
        {"pago parcial con tarjeta", {{1, 30, 2, 20}}, {{1, 10}, {2, 20}}},
        {"principal y parcial iguales", {{1, 40, 1, 20}}, {{1, 40}}},
        {"sin pago parcial", {{2, 15, nulo, 0}, {1, 5.5, nulo, 0}}, {{1, 5.5}, {2, 15}}},
        {"ticket sin forma de pago", {{nulo, 7, nulo, 0}, {3, 9.99, nulo, 0}}, {{3, 9.99}}},
        {"dos iguales de dos tickets", {{1, 10, nulo, 0}, {1, 10, nulo, 0}}, {{1, 20}}},
    };
    // Each case gets its own closed closing on desk 2, from 101 on. Ticket codes and numbers keep
    // counting across cases, so they never repeat.
    int cierre = 100, ticket = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++cierre;
        sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (?, 2, 0)"), {cierre});
        for (const Ticket &t : c.tickets)
            sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, C_FORMAPAGOPARCIAL, "
                               "PAGOPARCIAL, NUMEROTICKET) VALUES (?, ?, 'A', ?, ?, ?, ?, ?)"),
                {ticket, cierre, t.formaPago, t.subtotal, t.formaParcial, t.parcial, ticket}),
                ++ticket;
        situaCierre(cierre);
        TFrDatosCierre f;
        f.show();
        // Showing the form opened this query for the current closing.
        Query &q = dm->QDtFormaPagoCierre;
        ASSERT_TRUE(q.active());
        std::map<int, double> visto;
        for (q.first(); !q.eof(); q.next()) {
            // No row lacks a method code, so the ticket with no method is not grouped under NULL.
            EXPECT_FALSE(q[QStringLiteral("CODIGO")].isNull());
            visto[q[QStringLiteral("CODIGO")].asInteger()] = q[QStringLiteral("TOTAL")].asFloat();
        }
        EXPECT_EQ(visto, c.esperado);
        f.reject();
    }
}

TEST_F(CajaVentanasTest, MovementHistoryOfAClosingNeverLeavesTheFilter)
{
    // Closing 21 on desk 2 has movements 2 and 3. Movement 1 belongs to closing 20.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (21, 2, 0)"));
    sql(QStringLiteral("INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL, DESCRIPCION) VALUES (1, 20, 5, 'A')"));
    sql(QStringLiteral("INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL, DESCRIPCION) VALUES (2, 21, 6, 'B')"));
    sql(QStringLiteral("INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL, DESCRIPCION) VALUES (3, 21, 7, 'C')"));
    situaCierre(21);
    TFrDatosCierre f;
    f.show();
    // In the second pass the answer throws while the history is open, to show the filter is also
    // lifted on failure.
    for (bool falla : {false, true}) {
        SCOPED_TRACE(falla);
        dialogos->answerDialog(
            [&](QDialog &d) {
                auto &m = static_cast<TFrIngresosGastos &>(d);
                d.show();
                // The history shows closing 21's two movements through a filter, with income and
                // expense disabled.
                EXPECT_TRUE(dm->TMovimientosCaja.filtered());
                EXPECT_EQ(dm->TMovimientosCaja.recordCount(), 2);
                EXPECT_FALSE(m.AcIngreso->isEnabled());
                EXPECT_FALSE(m.AcGasto->isEnabled());
                if (falla)
                    throw DataSetError(QStringLiteral("fallo de lectura"));
                // AcSalir closes as Esc does, and d.result() is what the history returns.
                m.AcSalir->trigger();   // Esc
                return d.result();
            },
            QStringLiteral("TFrIngresosGastos"));
        // Without the failure mensaje gives an empty string, with it the thrown text.
        EXPECT_EQ(mensaje([&] { f.AcHistMovExecute(); }), falla ? QStringLiteral("fallo de lectura") : QString());
        // Either way the filter is gone and all three movements are visible again.
        EXPECT_FALSE(dm->TMovimientosCaja.filtered());
        EXPECT_EQ(dm->TMovimientosCaja.recordCount(), 3);
    }
    f.reject();
}

TEST_F(CajaVentanasTest, ClosingRecordRecomputesAndPrintsTheFiguresOfTheMoment)
{
    // Adds one ticket of 80 paid with method 2.
    sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_CIERRE, C_SERIE, C_FORMAPAGO, SUBTOTAL, NUMEROTICKET) "
                       "VALUES (1, 20, 'A', 2, 80, 1)"));
    situaCierre(20);
    TFrDatosCierre f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ver Datos Cierre"));
    // Printing recomputes the closing first: TOTALTARJETA is 80 afterwards. Closing 20 was still
    // open when it printed, as the other connection saw.
    f.AcImprimirExecute();
    EXPECT_EQ(impresos, QStringList{QStringLiteral("iCierre.txt")});
    EXPECT_DOUBLE_EQ(dm->TCierre[QStringLiteral("TOTALTARJETA")].asFloat(), 80);
    EXPECT_EQ(abiertoAlImprimir.toInt(), 1);

    // The ticket history opens in TFrConsultaCDS. Rejecting it aborts.
    dialogos->answerDialog(
        [&](QDialog &d) {
            d.show();
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrConsultaCDS"));
    EXPECT_EQ(mensaje([&] { f.AcHistTicketsExecute(); }), QStringLiteral("<abort>"));
    f.reject();
}

TEST_F(CajaVentanasTest, DeskButtonsFollowTheDesksOwnOpenClosing)
{
    dm->TCaja.open();
    // The closings table stands on desk 1's open closing whatever desk the form shows.
    situaCierre(20);
    struct Caso {
        int caja;
        bool cerrar;
    };
    // TCierre stays on desk 1's closing 20 for both desks. Desk 1 has an open closing, so close is
    // enabled and open disabled. Desk 2 has none, so it is the reverse. The last-closing button is
    // enabled for both, though desk 2 has no closing yet.
    for (const Caso c : {Caso{1, true}, Caso{2, false}}) {
        SCOPED_TRACE(c.caja);
        ASSERT_TRUE(dm->TCaja.locate(QStringLiteral("CODIGO"), c.caja));
        dm->TCaja.edit();
        TFRDatosCaja f;
        f.show();
        EXPECT_EQ(f.BCerrarCaja->isEnabled(), c.cerrar);
        EXPECT_EQ(f.BAbrirCaja->isEnabled(), !c.cerrar);
        EXPECT_TRUE(f.BVerUltimoCierre->isEnabled());
        f.reject();
    }
}

TEST_F(CajaVentanasTest, DeskRecordShowsItsClosingsAndPicksItsDefaults)
{
    // Two closed closings on desk 2, with 31 the higher code. Desk 3 has none.
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (30, 2, 0)"));
    sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (31, 2, 0)"));
    sql(QStringLiteral("INSERT INTO TCAJA (CODIGO, DESCRIPCION, C_SERIE) VALUES (3, 'SIN CIERRES', 'A')"));
    qvtest::EntraSuperUsuario(*dm);
    dm->TCaja.open();
    ASSERT_TRUE(dm->TCaja.locate(QStringLiteral("CODIGO"), 2));
    dm->TCaja.edit();
    TFRDatosCaja f;
    f.show();

    // The last closing of this desk, read-only.
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &c = static_cast<TFrDatosCierre &>(d);
            // Consultando marks the closing as opened for viewing.
            EXPECT_TRUE(c.Consultando);
            // The last closing is 31.
            EXPECT_EQ(dm->TCierre[QStringLiteral("CODIGO")].asInteger(), 31);
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFrDatosCierre"));
    f.BVerUltimoCierreClick();

    // The history lists only this desk's closings and leaves the shared table unfiltered.
    dialogos->answerDialog(
        [&](QDialog &) {
            // The history filter shows only desk 2's closings 30 and 31. It is lifted once the
            // history closes.
            EXPECT_TRUE(dm->TCierre.filtered());
            EXPECT_EQ(dm->TCierre.recordCount(), 2);
            return int(QDialog::Rejected);
        },
        QStringLiteral("TFRBrowse"));
    f.BHistoricoCierresClick();
    EXPECT_FALSE(dm->TCierre.filtered());

    // The payment-method picker: a cancel changes nothing, a choice fills the default.
    for (int resultado : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        dialogos->answerDialog(
            [&](QDialog &) {
                // Positions TFormaPago on method 3 as the user's choice, then returns the result.
                EXPECT_TRUE(dm->TFormaPago.locate(QStringLiteral("CODIGO"), 3));
                return resultado;
            },
            QStringLiteral("TFRBrowse"));
        // Cancel aborts and leaves C_FORMAPAGODEFECTO null (read as 0). Accept fills in 3.
        EXPECT_EQ(mensaje([&] { f.SBFormaPagoClick(); }), resultado == QDialog::Accepted ? QString() : QStringLiteral("<abort>"));
        EXPECT_EQ(dm->TCaja[QStringLiteral("C_FORMAPAGODEFECTO")].isNull() ? 0 : dm->TCaja[QStringLiteral("C_FORMAPAGODEFECTO")].asInteger(),
                  resultado == QDialog::Accepted ? 3 : 0);
    }
    // OK posts desk 2 with its default method 3.
    f.BBTOk->click();
    EXPECT_EQ(entero(QStringLiteral("SELECT C_FORMAPAGODEFECTO FROM TCAJA WHERE CODIGO = 2")), 3);

    ASSERT_TRUE(dm->TCaja.locate(QStringLiteral("CODIGO"), 3));
    dm->TCaja.edit();
    TFRDatosCaja g;
    // Desk 3 has no closing, so asking for its last one gives this message.
    EXPECT_EQ(mensaje([&] { g.BVerUltimoCierreClick(); }), QStringLiteral("No hay ningun cierre en esta caja"));
    g.reject();
}

TEST_F(CajaVentanasTest, NewDeskIsPostedThenOpenedFromItsRecord)
{
    dm->TCaja.open();
    dm->TCaja.insert();
    TFRDatosCaja f;
    f.show();
    // A new, unposted desk enables only the opening button.
    EXPECT_FALSE(f.BCerrarCaja->isEnabled());
    EXPECT_TRUE(f.BAbrirCaja->isEnabled());
    EXPECT_FALSE(f.BVerUltimoCierre->isEnabled());
    // The new desk already has its code during insert, which the queries below use.
    const int nueva = dm->TCaja[QStringLiteral("CODIGO")].asInteger();
    dm->TCaja[QStringLiteral("DESCRIPCION")].setValue(QStringLiteral("MOSTRADOR"));

    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &a = static_cast<TFRAbrirCierre &>(d);
            d.show();
            EXPECT_EQ(a.LAnterior->text(), QStringLiteral("0,00"));
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Apertura de Caja"));
            a.BBTOk->click();
            return d.result();
        },
        QStringLiteral("TFRAbrirCierre"));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja abierta a las "));
    f.BAbrirCaja->click();
    // Opening posts the desk first. The other connection sees both the new description and the
    // desk's single open closing.
    EXPECT_EQ(otra()->selectValue(QStringLiteral("SELECT DESCRIPCION FROM TCAJA WHERE CODIGO = ?"), {nueva}).toString(),
              QStringLiteral("MOSTRADOR"));
    EXPECT_EQ(otra()->selectValue(QStringLiteral("SELECT COUNT(*) FROM TCIERRE WHERE C_CAJA = ? AND ABIERTO = 1"), {nueva}).toInt(), 1);
    // The buttons flip, and TCaja is back in edit, so the record stays open in the form.
    EXPECT_TRUE(f.BCerrarCaja->isEnabled());
    EXPECT_FALSE(f.BAbrirCaja->isEnabled());
    EXPECT_TRUE(dm->TCaja.isEditing());
    // Cancelling the desk record does not undo the opening.
    f.BBTCancelar->click();
    // The opened desk and its closing stay after cancelling the record.
    EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TCIERRE WHERE C_CAJA = ? AND ABIERTO = 1"), {nueva}), 1);
}

TEST_F(CajaVentanasTest, WindowsOpenByNameOffscreenInBothLanguages)
{
    situaCierre(20);
    dm->TCaja.open();
    const char *nombres[] = {"TFrCerrarCaja", "TFrDatosCierre", "TFRDatosCaja", "TFrIngresosGastos"};
    for (const char *n : nombres) {
        SCOPED_TRACE(n);
        auto v = TRegistroVentanas::CrearVentana(QString::fromLatin1(n), nullptr);
        ASSERT_TRUE(v);
        // The object name matches the registered name, which is what the dialog answers are
        // matched on.
        EXPECT_EQ(v->objectName(), QString::fromLatin1(n));
        v->show();
        EXPECT_TRUE(v->isVisible());
        v->reject();
    }
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    // Each caption has a Basque translation that differs from the Spanish text.
    for (const char *t : {"Agregar Cambios", "Retirar Efectivo", "Saldo Teórico", "Descuadre", "Hist. Mov.",
                          "Ingresos/Gastos", "Abrir Caja", "Cerrar Caja", "Cajero (agente) por defecto"})
        EXPECT_NE(TIdioma::instancia().traduce(QString::fromUtf8(t)), QString::fromUtf8(t)) << t;
    // The longer Basque captions never squeeze an amount or a time: each field shows its whole text.
    sql(QStringLiteral("UPDATE TCIERRE SET TOTALINICIALCAJA = 123456.78, TOTALFINALCAJA = -123456.78, "
                       "FECHAHORAAPERTURA = '12/13/2026 08:08:08' WHERE CODIGO = 20"));
    // Re-reads closing 20, so the large amounts and the opening time reach the fields.
    situaCierre(20);
    for (const char *n : {"TFrCerrarCaja", "TFrDatosCierre"}) {
        SCOPED_TRACE(n);
        auto v = TRegistroVentanas::CrearVentana(QString::fromLatin1(n), nullptr);
        v->show();
        QApplication::processEvents();
        int vistos = 0;
        // Measures every visible DBEdit that has text.
        for (DBEdit *e : v->findChildren<DBEdit *>()) {
            if (!e->isVisible() || e->text().isEmpty())
                continue;
            ++vistos;
            // The frame and the line edit's own margins take a few pixels of its width.
            EXPECT_GE(e->width() - 8, e->fontMetrics().horizontalAdvance(e->text()))
                << e->objectName().toStdString() << " \"" << e->text().toStdString() << "\"";
        }
        // At least one field was measured, so the check did not pass on an empty list.
        EXPECT_GT(vistos, 0);
        v->reject();
    }
    // Restores the previous language.
    TIdioma::instalar(std::move(previo));
}

} // namespace
