// The cash-desk papers through the program's own wiring (current desk, printer hooks, templates)
// to a file sink, byte for byte: each movement once after it is stored, and the closing once after
// it is closed and recomputed, never from the closing form itself.
#include "SuperUsuario.h"
#include "tpv_fixture.h"

#include "core/TConstantes.h"
#include "core/TFnpNumericEdit.h"
#include "data/TArranque.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "pos/RegistroCaja.h"
#include "pos/RegistroTPV.h"
#include "pos/TCajaActual.h"
#include "pos/TFrCerrarCaja.h"

#include <QAction>
#include <QFile>
#include <QPushButton>

namespace {

class CajaImpresionTest : public TpvFixture
{
protected:
    void SetUp() override
    {
        TpvFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The desk's windows are made by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        constantes.setRaizConfiguracion(tmp.filePath(QStringLiteral("raiz")));
        constantes.setRaizDatos(tmp.filePath(QStringLiteral("raizdatos")));
        dirIni = constantes.DirIni();
        QDir().mkpath(dirIni);
        QDir().mkpath(constantes.DirDatosUsuario());
        TConstantes::SetGlobal(&constantes);
        TDM::SetGlobal(dm.get());
        escribe(QStringLiteral("iMovCaja.txt"), "M <#TMOVIMIENTOSCAJADESCRIPCION> <#TMOVIMIENTOSCAJATOTAL>\r\n");
        escribe(QStringLiteral("iCierre.txt"), "C <#TCIERRECODIGO> <#TCIERREABIERTO> <#SALDOCAJA> <#DIFERENCIASALDOS>\r\n");
        config->PrintPuerto.SetValor(true);
        config->setPrinterPort(sumidero());
        config->setDefaultCaja(1);
        RegistrarVentanasTPV();
        RegistrarCaja();
        caja = TArranque::CrearCajaActual()();
        ASSERT_TRUE(TCajaActual::Global());
        sql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO, TOTALINICIALCAJA) VALUES (20, 1, 1, 100)"));
        sql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 20, C_FORMAPAGO = 1, SUBTOTAL = 250 WHERE CODIGO = 1"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << qPrintable(dialogos->unexpected().join(u'|'));
        EXPECT_EQ(dialogos->pending(), 0);
        caja.reset();
        for (const char *n : {"TFrCerrarCaja", "TFrDatosCierre", "TFRDatosCaja", "TFrIngresosGastos", "TFRTPVPrint"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        TDM::SetGlobal(nullptr);
        TConstantes::SetGlobal(nullptr);
        TpvFixture::TearDown();
    }
    QString sumidero() const { return tmp.filePath(QStringLiteral("impresora.prn")); }
    // What the printer received last; the sink is emptied for the next paper.
    QByteArray papel()
    {
        QFile f(sumidero());
        if (!f.open(QIODevice::ReadOnly))
            return "<nada>";
        const QByteArray b = f.readAll();
        f.close();
        f.remove();
        return b;
    }
    void respondeImporte(double v)
    {
        dialogos->answerDialog(
            [=](QDialog &d) {
                static_cast<TFrInsertaCantidad &>(d).NECantidad->setValue(v);
                return int(QDialog::Accepted);
            },
            QStringLiteral("TFrInsertaCantidad"));
    }

    TConstantes constantes{QStringLiteral("QV40Zev/")};
    std::shared_ptr<void> caja;
};

TEST_F(CajaImpresionTest, MovementsAndClosingReachThePrinterOnceEachAfterTheyAreStored)
{
    QByteArray movimiento, antesDeAceptar;
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto &f = static_cast<TFrCerrarCaja &>(d);
            d.show();
            respondeImporte(30);
            f.AcRetirarDineroExecute();
            movimiento = papel();
            respondeImporte(310);
            f.AcFinalExecute();
            f.BBTOk->click();
            antesDeAceptar = papel();
            dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Caja cerrada a las "));
            return d.result();
        },
        QStringLiteral("TFrCerrarCaja"));
    TCajaActual::Global()->CerrarCaja(1);

    // Each paper selects the code page of its text first (ESC t 16).
    const QByteArray pagina("\x1Bt\x10", 3);
    // A movement's amount with its two decimals, as every amount on paper.
    EXPECT_EQ(movimiento, pagina + QByteArray("M RETIRAR EFECTIVO CIERRE -30,00\r\n"));
    EXPECT_EQ(antesDeAceptar, QByteArray("<nada>"));
    // Opening 100 + cash 250 - 30 taken out = 320 in theory; 310 counted: amounts with two decimals.
    EXPECT_EQ(papel(), pagina + QByteArray("C 20 0 320,00 -10,00\r\n"));
}

TEST_F(CajaImpresionTest, APrinterFailureKeepsTheMovement)
{
    config->setPrinterPort(tmp.filePath(QStringLiteral("no/existe/impresora.prn")));
    dialogos->answerInput(QStringLiteral("cambio"), true);
    respondeImporte(20);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El movimiento de caja está guardado, pero no se pudo imprimir"));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFrIngresosGastos"), nullptr);
    w->findChild<QAction *>(QStringLiteral("AcIngreso"))->trigger();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = 20 AND TOTAL = 20")).toInt(), 1);
}

} // namespace
