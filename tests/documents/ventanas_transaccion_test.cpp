// The windows that write while they wait for a person, on the demo reached through a database
// server, each opened as the user opens it (its menu, or "Modificar" in its list) and its writing
// actions pressed: while it is still open (or its last question waits for the answer) a till on
// another workstation (another process) sells a ticket of an article the window touched, and another
// workstation writes the shared rows the window touched, neither waiting for a lock; then Cancel
// leaves what the window is meant to leave (nothing, or what its actions kept where they ran) and OK
// keeps all of it.
#include "demo/SesionDemo.h"
#include "core/TLocalConfig.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/stock/TFrImportacionEAN.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/ScriptedDialogService.h"
#include "pos/TCajaActual.h"
#include "pos/TVentaTicket.h"
#include "support/ProcesoHijo.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>

namespace ventanas_transaccion {

using qvtest::pulsaEn;
using qvtest::Visto;

QString entorno(const char *n) { return qEnvironmentVariable(n); }

// ---- the till on another workstation (child process): one unit of CAM001, black, S ----

TEST(VentanasTransaccionCaja, DISABLED_VendeUnaUnidad)
{
    if (entorno("QV_VT_DB").isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    TLocalConfig config(entorno("QV_VT_INI"), entorno("QV_VT_SECRETOS"));
    DialogService::install(std::make_unique<ScriptedDialogService>());
    // A row held past one second would be a conflict here: the sale must never meet one.
    Transaction::setLockTimeout(1);
    ConflictRetry::Opciones o = ConflictRetry::OpcionesPorDefecto();
    o.intentos = 1;
    ConflictRetry::setOpcionesPorDefecto(o);
    QByteArray informe;
    {
        TDMDB dmdb(nullptr, &config);
        dmdb.ConectarEjercicio(entorno("QV_VT_DB"));
        TDM dm(dmdb, &config);
        TVentaTicket venta(dm, &config);
        venta.Imprimir = [](const QString &, int) {};
        try {
            venta.ComprobarFormasPago();
            venta.IniciarVenta(QStringLiteral("A"));
            venta.Escaneo(QStringLiteral("8412345000010"));
            TDatosCobro datos = venta.DatosParaCobro();
            datos.formapagoseleccionado = 1;
            datos.entregado = 500;
            venta.Cobrar(datos);
            informe = "0";
        } catch (const std::exception &e) {
            informe = QByteArray("1 ") + e.what();
        }
    }
    qvtest::escribeAviso(entorno("QV_VT_CARPETA") + QStringLiteral("/caja.fin"), informe);
}

// ---- the shop ----

class VentanasTransaccion : public qvtest::SesionDemoServidor
{
protected:
    void SetUp() override
    {
        SesionDemoServidor::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        ASSERT_NE(TCajaActual::Global(), nullptr);
        TCajaActual::Global()->AbrirCaja(config().DefaultCaja());
        usuario().quitar(QStringLiteral("TFRAbrirCierre"));
        ASSERT_TRUE(QDir().mkpath(carpetaBanco()));
        // Remittance 70 of the demo's bank, dated 10 May, with two receipts of customer 2 due in June.
        escribeEnOtroPuesto({QStringLiteral("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO, COBRADO) "
                                            "VALUES (70, '2026-05-10', 'A', 1, 'EURO', 0, 0)"),
                             QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                                            "CONCEPTO, PAGADO, DEVUELTO, C_BANCO) VALUES (701, 2, 70, 12.5, '2026-06-01', 'EURO', "
                                            "'CUOTA', 0, 0, 1)"),
                             QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                                            "CONCEPTO, PAGADO, DEVUELTO, C_BANCO) VALUES (702, 2, 70, 30, '2026-06-15', 'EURO', "
                                            "'CUOTA', 0, 0, 1)"),
                             // Remittance 71 ready for its SEPA file: the bank's folder, the company's
                             // address, customer 3 still on its first collection, one receipt due
                             // after today.
                             QStringLiteral("UPDATE TBANCO SET RUTANORMA = '%1' WHERE CODIGO = 1").arg(carpetaBanco()),
                             QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DOMICILIO = COALESCE(DOMICILIO, 'KALEA NAGUSIA 1'), "
                                            "CPOSTAL = COALESCE(CPOSTAL, 20001), POBLACION = COALESCE(POBLACION, 'DONOSTIA'), "
                                            "PROVINCIA = COALESCE(PROVINCIA, 'GIPUZKOA')"),
                             QStringLiteral("UPDATE TCLIENTE SET PAIS = 'ES', IBAN = 'ES7921000813610123456789', BIC = 'CAIXESBBXXX', "
                                            "FECHAFIRMAMANDATO = '01/15/2026', TIPOADEUDO = 0, DOMICILIO = COALESCE(DOMICILIO, "
                                            "'KALEA 2'), CPOSTAL = COALESCE(CPOSTAL, 20100), POBLACION = COALESCE(POBLACION, "
                                            "'ERRENTERIA'), PROVINCIA = COALESCE(PROVINCIA, 'GIPUZKOA') WHERE CODIGO = 3"),
                             QStringLiteral("INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO, COBRADO) "
                                            "VALUES (71, 'TODAY', 'A', 1, 'EURO', 0, 0)"),
                             QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, C_COBRO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                                            "CONCEPTO, PAGADO, DEVUELTO, C_BANCO, IBAN, BIC) VALUES (711, 3, 71, 45, "
                                            "CAST('TODAY' AS DATE) + 60, 'EURO', 'CUOTA', 0, 0, 1, 'ES7921000813610123456789', "
                                            "'CAIXESBBXXX')"),
                             // Payment 80 with two payment documents of supplier 1.
                             QStringLiteral("INSERT INTO TPAGO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO, COBRADO) "
                                            "VALUES (80, '2026-05-10', 'A', 1, 'EURO', 0, 0)"),
                             QStringLiteral("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, C_PAGO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                                            "CONCEPTO, PAGADO, DEVUELTO) VALUES (801, 1, 80, 100, '2026-06-01', 'EURO', 'PAGO', 0, 0)"),
                             QStringLiteral("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, C_PAGO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                                            "CONCEPTO, PAGADO, DEVUELTO) VALUES (802, 1, 80, 50, '2026-06-01', 'EURO', 'PAGO', 0, 0)")});
    }
    QString carpetaBanco() const { return tmp.filePath(QStringLiteral("normas")); }

    // Statements of another workstation in one transaction that never waits for a row: an error
    // (a row another attachment holds) is returned, empty when all went through and committed.
    QString escribeEnOtroPuesto(const QStringList &sentencias)
    {
        const auto otro = otroPuesto();
        Transaction t(*otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        try {
            for (const QString &s : sentencias) {
                Statement st(*otro, &t);
                st.prepare(s);
                st.execute();
            }
            t.commit();
        } catch (const std::exception &e) {
            if (t.inTransaction())
                t.rollback();
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // A sale of one unit on another workstation's till; "" when it went through with no conflict.
    QString vendeEnOtraCaja()
    {
        QTemporaryDir carpeta;
        std::unique_ptr<QProcess> caja(qvtest::lanzaHijo(QStringLiteral("VentanasTransaccionCaja.DISABLED_VendeUnaUnidad"),
                                                         {{QStringLiteral("QV_VT_DB"), db().database()},
                                                          {QStringLiteral("QV_VT_INI"), config().FicheroIni()},
                                                          {QStringLiteral("QV_VT_SECRETOS"), config().FicheroSecretos()},
                                                          {QStringLiteral("QV_VT_CARPETA"), carpeta.path()}}));
        if (!caja->waitForFinished(120000))
            return QStringLiteral("la caja no terminó");
        QFile fin(carpeta.filePath(QStringLiteral("caja.fin")));
        if (!fin.open(QIODevice::ReadOnly))
            return QStringLiteral("la caja no informó: ") + QString::fromUtf8(caja->readAll());
        const QByteArray r = fin.readAll();
        if (r != "0")
            std::cout << "[ till     ] " << r.toStdString() << std::endl;
        return r == "0" ? QString() : QString::fromUtf8(r.mid(2));
    }

    QString texto(const QString &sql) { return comprometido(sql).toString().trimmed(); }
    QString importe(const QString &sql) { return QString::number(comprometido(sql).toDouble(), 'f', 2); }
    double stockVendido()
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' "
                                           "AND C_COLOR = 1"))
            .toDouble();
    }
};

// What Cancel leaves of the window's work: nothing, or what each of its actions kept where it ran.
enum class Cancelar { Deshace, Guarda };

struct Caso {
    const char *nombre;
    Cancelar cancelar;
    // Opens the window as the user does, presses its writing actions, calls `abierta` while it
    // waits for the person, then closes it with OK (`acepta`) or Cancel. Returns what the user saw.
    std::function<Visto(bool acepta, const std::function<void()> &abierta)> ventana;
    // The shared rows the window touched, written by another workstation while it is open.
    QStringList otro;
    // The stored rows the window's work changes, as another workstation reads them.
    std::function<QString(bool acepta)> estado;
    // What `estado` gives once the window's work is kept.
    std::function<QString(bool acepta)> hecho;
};

TEST_F(VentanasTransaccion, EveryWindowLetsTillsSellAndKeepsOrUndoesWhatItShould)
{
    // The continuity list the import writes is not opened in a viewer here.
    auto abrir = TFrImportacionEAN::AbrirFichero();
    TFrImportacionEAN::AbrirFichero() = [](const QString &) {};
    const auto restauraAbrir = qScopeGuard([abrir] { TFrImportacionEAN::AbrirFichero() = abrir; });
    const QString catalogo = tmp.filePath(QStringLiteral("catalogo.csv"));
    {
        // CAM001 in a colour of its own for each round (Cancel, then OK), at new prices.
        QFile f(catalogo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CAMISETA;CAMISETA BASICA ALGODON;VIOLETA;M;8400000000017;5.5;11.99;14\r\n");
    }

    // The settings the settings windows store, as they were before the first round.
    const QString descripcionTicket = texto(QStringLiteral("SELECT DESCRIPCIONTICKETTBAI FROM TEMPRESA_EJERCICIO"));
    const qint64 generador = comprometido(QStringLiteral("SELECT GEN_ID(GC_CLIENTE, 0) FROM RDB$DATABASE")).toLongLong();
    const int tipoEmpresa = comprometido(QStringLiteral("SELECT COALESCE(TIPOEMPRESA, 0) FROM TEMPRESA_EJERCICIO")).toInt() == 0 ? 1 : 0;
    auto ronda = [](bool acepta) { return acepta ? 2 : 1; };
    auto stockCamiseta = [&](const char *talla) {
        return comprometido(QStringLiteral("SELECT %1 FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1 "
                                           "AND C_ALMACEN = 1").arg(QLatin1String(talla)))
            .toInt();
    };

    const Caso casos[] = {
        // "Regularización Aut." of the demo's supplier and season: black CAM001 counted as the stock
        // says in S and two in M; the till sells an S while the final question waits. First in the
        // table, while the stock of S is not below zero and can be counted.
        {"regularizacion automatica", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             const int s = stockCamiseta("TA");
             EXPECT_GE(s, 0);
             usuario().alAbrir(QStringLiteral("TFrRegularizacionAutomatica"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 qvtest::escribe(d, QStringLiteral("RxLEProveedor"), QStringLiteral("TEXTILES"));
                 qvtest::escribe(d, QStringLiteral("RxLETemporada"), QStringLiteral("PRIMAVERA"));
                 pulsaEn(d, QStringLiteral("AcInicializarAlmacen"));
                 usuario().alAbrir(QStringLiteral("TFrAltaCB"), [&](QDialog &a) {
                     a.show();
                     QApplication::processEvents();
                     QLineEdit *cb = static_cast<TFrAltaCB &>(a).ECB;
                     for (int i = 0; i < s; ++i)
                         qvtest::teclea(cb, QStringLiteral("8412345000010"));
                     qvtest::teclea(cb, QStringLiteral("8412345000027"));
                     qvtest::teclea(cb, QStringLiteral("8412345000027"));
                     return int(QDialog::Accepted);
                 });
                 pulsaEn(d, QStringLiteral("AcManual"));
                 usuario().quitar(QStringLiteral("TFrAltaCB"));
                 usuario().responde(QStringLiteral("regularizará"), MsgBox::IdYes);
                 usuario().responde(QStringLiteral("respecto al nuevo valor"), MsgBox::IdYes);
                 usuario().responde(QStringLiteral("aplicar cambios"), acepta ? MsgBox::IdYes : MsgBox::IdNo, abierta);
                 pulsaEn(d, QStringLiteral("AcRegularizar"));
                 pulsaEn(d, QStringLiteral("AcSalir"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcRegularizacionAutomática"));
             usuario().quitar(QStringLiteral("TFrRegularizacionAutomatica"));
             EXPECT_TRUE(usuario().pendientes().isEmpty()) << qPrintable(usuario().pendientes().join(u','));
             return v;
         },
         {QStringLiteral("UPDATE TARTICULOALMACEN SET TB = TB WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1"),
          QStringLiteral("UPDATE TARTICULO SET OBSERVACIONES = 'REVISADO' WHERE CODIGO = 'CAM001'")},
         // The adjustments (how many, what they add to S and M) and the stock of M; the stock of S
         // is the table's own check: the count equals what was read, so after "Sí" it is that minus
         // the till's sale, never the count written over the sale.
         [&](bool) {
             return texto(QStringLiteral("SELECT COUNT(*) || '/' || CAST(COALESCE(SUM(TA), 0) AS INTEGER) || '/' || "
                                         "CAST(COALESCE(SUM(TB), 0) AS INTEGER) FROM TREGULARIZACION WHERE "
                                         "C_ARTICULO = 'CAM001' AND C_COLOR = 1"))
                 + u'/' + QString::number(stockCamiseta("TB"));
         },
         [](bool) { return QStringLiteral("1/0/-3/2"); }},
        // "Modificar" on remittance 70: receipt 701 marked paid, 702 returned, the dates made equal,
        // a new concept, then 701 taken out.
        {"remesa de cobro", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             return modificaDesdeLista(
                 QStringLiteral("AcCobros"), QStringLiteral("TFRDatosCobro"), QStringLiteral("CODIGO"), 70,
                 [&](QDialog &d) {
                     qvtest::eligeFila(d, QStringLiteral("DBGRecibos"), {QStringLiteral("CODIGO")}, {QStringLiteral("701")});
                     pulsaEn(d, QStringLiteral("AcMarcarPagado"));
                     qvtest::eligeFila(d, QStringLiteral("DBGRecibos"), {QStringLiteral("CODIGO")}, {QStringLiteral("702")});
                     pulsaEn(d, QStringLiteral("AcMarcarDevuelto"));
                     pulsaEn(d, QStringLiteral("AcIgualarFechasVto"));
                     usuario().respondeEntrada(QStringLiteral("Concepto"), QStringLiteral("CUOTA MAYO"));
                     pulsaEn(d, QStringLiteral("AcCambiarConceptos"));
                     qvtest::eligeFila(d, QStringLiteral("DBGRecibos"), {QStringLiteral("CODIGO")}, {QStringLiteral("701")});
                     usuario().responde(QStringLiteral("quitar este documento"), MsgBox::IdYes);
                     pulsaEn(d, QStringLiteral("AcQuitar"));
                     abierta();
                 },
                 acepta);
         },
         {QStringLiteral("UPDATE TRECIBO SET NOMBREBANCO = 'KUTXABANK' WHERE CODIGO IN (701, 702)"),
          QStringLiteral("UPDATE TCLIENTE SET TELEFONO = TELEFONO WHERE CODIGO = 2")},
         [&](bool) {
             QStringList r;
             for (int recibo : {701, 702})
                 r << texto(QStringLiteral("SELECT COALESCE(C_COBRO, 0) || '/' || PAGADO || '/' || DEVUELTO || '/' || "
                                           "EXTRACT(MONTH FROM FECHAVENCIMIENTO) || '-' || EXTRACT(DAY FROM FECHAVENCIMIENTO) || "
                                           "'/' || CONCEPTO FROM TRECIBO WHERE CODIGO = %1")
                                .arg(recibo));
             return r.join(u' ');
         },
         [](bool) { return QStringLiteral("0/1/0/5-10/CUOTA MAYO 70/0/1/5-10/CUOTA MAYO"); }},
        // "Modificar" on payment 80: every document marked paid ("Todos Pagados"), then 802 taken out.
        {"remesa de pago", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             return modificaDesdeLista(
                 QStringLiteral("AcPagos"), QStringLiteral("TFRDatosPago"), QStringLiteral("CODIGO"), 80,
                 [&](QDialog &d) {
                     usuario().responde(QStringLiteral("como pagados"), MsgBox::IdYes);
                     pulsaEn(d, QStringLiteral("AcTodosPagados"));
                     qvtest::eligeFila(d, QStringLiteral("DBGRecibos"), {QStringLiteral("CODIGO")}, {QStringLiteral("802")});
                     usuario().responde(QStringLiteral("quitar este documento"), MsgBox::IdYes);
                     pulsaEn(d, QStringLiteral("AcQuitar"));
                     abierta();
                 },
                 acepta);
         },
         {QStringLiteral("UPDATE TDOCPAGO SET NOMBREBANCO = 'KUTXABANK' WHERE CODIGO IN (801, 802)")},
         [&](bool) {
             QString r = texto(QStringLiteral("SELECT COBRADO FROM TPAGO WHERE CODIGO = 80"));
             for (int doc : {801, 802})
                 r += u' ' + texto(QStringLiteral("SELECT CODIGO || ':' || COALESCE(C_PAGO, 0) || ':' || PAGADO FROM TDOCPAGO "
                                                  "WHERE CODIGO = %1").arg(doc));
             return r;
         },
         [](bool) { return QStringLiteral("1 801:80:1 802:0:1"); }},
        // "SEPA XML" of remittance 71, its file written: the issue stamps, the customer's first
        // collection turned recurrent and the issued mark go with the remittance.
        {"fichero SEPA de una remesa", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             return modificaDesdeLista(
                 QStringLiteral("AcCobros"), QStringLiteral("TFRDatosCobro"), QStringLiteral("CODIGO"), 71,
                 [&](QDialog &d) {
                     usuario().alAbrir(QStringLiteral("TFrSepa19"), [](QDialog &w) {
                         w.show();
                         QApplication::processEvents();
                         pulsaEn(w, QStringLiteral("BAceptar"));
                         return w.result();
                     });
                     pulsaEn(d, QStringLiteral("Ac19Sepa"));
                     usuario().quitar(QStringLiteral("TFrSepa19"));
                     abierta();
                 },
                 acepta);
         },
         {QStringLiteral("UPDATE TCLIENTE SET TELEFONO = TELEFONO WHERE CODIGO = 3"),
          QStringLiteral("UPDATE TRECIBO SET NOMBREBANCO = 'KUTXABANK' WHERE CODIGO = 711")},
         [&](bool) {
             return texto(QStringLiteral("SELECT TIPOADEUDO FROM TCLIENTE WHERE CODIGO = 3")) + u'/'
                 + texto(QStringLiteral("SELECT EMITIDO || '/' || IIF(FECHAEMISIONSEPA IS NULL, 'N', 'S') || '/' || "
                                        "IIF(IDFICHEROSEPA STARTING WITH 'MSGSEPA', 'S', 'N') FROM TCOBRO WHERE CODIGO = 71"));
         },
         // Sequence type, issued, issue moment and message identifier.
         [](bool) { return QStringLiteral("1/1/S/S"); }},
        // "Precios/Rebajas": CAM001 filtered, its retail price written; "Deshacer" (or "Aceptar"),
        // then "Salir".
        {"precios y rebajas", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             usuario().alAbrir(QStringLiteral("TFRIncrementoTarifas"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 qvtest::escribe(d, QStringLiteral("EStart"), QStringLiteral("CAM001"));
                 qvtest::escribe(d, QStringLiteral("EEnd"), QStringLiteral("CAM001"));
                 pulsaEn(d, QStringLiteral("AcFiltrar"));
                 qvtest::escribe(d, QStringLiteral("CBColumnaEscribir"), QStringLiteral("PVP"));
                 qvtest::escribe(d, QStringLiteral("EValor"), QStringLiteral("99"));
                 usuario().responde(QStringLiteral("escribirá en todos los datos visibles"), MsgBox::IdYes);
                 pulsaEn(d, QStringLiteral("AcEscribir"));
                 abierta();
                 pulsaEn(d, acepta ? QStringLiteral("AcAceptar") : QStringLiteral("AcDeshacer"));
                 pulsaEn(d, QStringLiteral("AcDeshacer"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcIncrementoTarifas"));
             usuario().quitar(QStringLiteral("TFRIncrementoTarifas"));
             return v;
         },
         {QStringLiteral("UPDATE TARTICULO SET OBSERVACIONES = 'REVISADO' WHERE CODIGO = 'CAM001'")},
         [&](bool) { return importe(QStringLiteral("SELECT PVP FROM TARTICULO WHERE CODIGO = 'CAM001'")); },
         [](bool) { return QStringLiteral("99.00"); }},
        // "Importación EAN" of a catalogue line of CAM001 in a new colour at new prices.
        {"importacion EAN", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             usuario().alAbrir(QStringLiteral("TFrImportacionEAN"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 qvtest::escribe(d, QStringLiteral("c_proveedor"), QStringLiteral("TEXTILES"));
                 qvtest::escribe(d, QStringLiteral("temporada1"), QStringLiteral("PRIMAVERA"));
                 qvtest::escribe(d, QStringLiteral("temporada2"), QStringLiteral("PRIMAVERA"));
                 qvtest::escribe(d, QStringLiteral("EIDTemp"), QStringLiteral("V26"));
                 qvtest::escribe(d, QStringLiteral("FNOrigen"), catalogo);
                 pulsaEn(d, QStringLiteral("AcImportar"));
                 abierta();
                 pulsaEn(d, acepta ? QStringLiteral("AcOk") : QStringLiteral("AcCancel"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcImportacionEAN"));
             usuario().quitar(QStringLiteral("TFrImportacionEAN"));
             return v;
         },
         {QStringLiteral("UPDATE TARTICULO SET OBSERVACIONES = 'REVISADO' WHERE CODIGO = 'CAM001'")},
         [&](bool) {
             return texto(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN A JOIN TCOLOR C ON C.CODIGO = A.C_COLOR "
                                         "WHERE A.C_ARTICULO = 'CAM001' AND C.DESCRIPCION = 'VIOLETA'"))
                 + u'/' + importe(QStringLiteral("SELECT TARIFA1 FROM TARTICULO WHERE CODIGO = 'CAM001'"));
         },
         [](bool) { return QStringLiteral("1/11.99"); }},
        // The article card of CAM001 ("Modificar"): black hidden or shown again ("Ocultar/Mostrar"),
        // kept where it runs; each round turns it over once more.
        {"ficha de articulo", Cancelar::Guarda,
         [&](bool acepta, const std::function<void()> &abierta) {
             return modificaDesdeLista(
                 QStringLiteral("AcArticulos"), QStringLiteral("TFRCDatosArticulo"), QStringLiteral("CODIGO"), QStringLiteral("CAM001"),
                 [&](QDialog &d) {
                     qvtest::eligeFila(d, QStringLiteral("DBGrid1"), {QStringLiteral("C_COLOR")}, {QStringLiteral("1")});
                     pulsaEn(d, QStringLiteral("AcOcultarMostrar"));
                     abierta();
                 },
                 acepta);
         },
         {QStringLiteral("UPDATE TARTICULOALMACEN SET TAR = COALESCE(TAR, 0) WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1")},
         [&](bool) {
             return texto(QStringLiteral("SELECT MIN(VISIBLE) || '/' || MAX(VISIBLE) FROM TARTICULOALMACEN WHERE "
                                         "C_ARTICULO = 'CAM001' AND C_COLOR = 1"));
         },
         // Cancel hides it (shown in the demo), OK shows it again.
         [](bool acepta) { return acepta ? QStringLiteral("1/1") : QStringLiteral("0/0"); }},
        // "Configuración" › "Conf. Local": "Prueba" of "Datos Central" stores the central folder
        // where it runs, a generator changed in "Generadores" stays, the typed ticket description
        // waits for OK.
        {"configuracion local", Cancelar::Guarda,
         [&](bool acepta, const std::function<void()> &abierta) {
             usuario().alAbrir(QStringLiteral("TFrConfiguracionLocal"), [&](QDialog &c) -> int {
                 c.show();
                 QApplication::processEvents();
                 qvtest::pestana(c, QStringLiteral("DBDATADIR_CENTRAL"));
                 qvtest::escribe(c, QStringLiteral("DBDATADIR_CENTRAL"), QStringLiteral("/no/existe/central%1.fdb").arg(ronda(acepta)));
                 pulsaEn(c, QStringLiteral("BPruebaCentral"));   // no central office there: the user is told
                 qvtest::pestana(c, QStringLiteral("TGeneradores"));
                 auto *g = qvtest::hijo<QTableWidget>(c, QStringLiteral("TGeneradores"));
                 const auto filas = g ? g->findItems(QStringLiteral("GC_CLIENTE"), Qt::MatchExactly) : QList<QTableWidgetItem *>();
                 EXPECT_FALSE(filas.isEmpty());
                 if (filas.isEmpty())
                     return QDialog::Rejected;
                 g->setCurrentCell(filas.first()->row(), 0);
                 usuario().respondeEntrada(QStringLiteral("Nuevo valor del generador"), QString::number(generador + 100 * ronda(acepta)));
                 pulsaEn(c, QStringLiteral("BCambiarGenerador"));
                 qvtest::pestana(c, QStringLiteral("DBDESCRIPCIONTICKETTBAI"));
                 qvtest::escribe(c, QStringLiteral("DBDESCRIPCIONTICKETTBAI"), QStringLiteral("Tickets tienda %1").arg(ronda(acepta)));
                 abierta();
                 pulsaEn(c, acepta ? QStringLiteral("BOk") : QStringLiteral("BCancel"));
                 return c.result();
             });
             usuario().alAbrir(QStringLiteral("TFRConfiguracionQVA"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 pulsaEn(d, QStringLiteral("AcConfLocal"));
                 pulsaEn(d, QStringLiteral("AcSalir"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcConfiguracion"));
             usuario().quitar(QStringLiteral("TFRConfiguracionQVA"));
             usuario().quitar(QStringLiteral("TFrConfiguracionLocal"));
             return v;
         },
         {QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI, DATADIR_CENTRAL = DATADIR_CENTRAL")},
         [&](bool) {
             return texto(QStringLiteral("SELECT COALESCE(DATADIR_CENTRAL, '') || '|' || COALESCE(DESCRIPCIONTICKETTBAI, '') "
                                         "FROM TEMPRESA_EJERCICIO"))
                 + u'|' + QString::number(comprometido(QStringLiteral("SELECT GEN_ID(GC_CLIENTE, 0) FROM RDB$DATABASE")).toLongLong());
         },
         // Cancel keeps the test's folder and the generator, OK the typed description too.
         [&](bool acepta) {
             return QStringLiteral("/no/existe/central%1.fdb|%2|%3")
                 .arg(ronda(acepta))
                 .arg(acepta ? QStringLiteral("Tickets tienda 2") : descripcionTicket)
                 .arg(generador + 100 * ronda(acepta));
         }},
        // "Configuración": series A modified, its description typed, then "Aceptar" (or "Cancelar")
        // and "Salir"; a till takes the series' next ticket number meanwhile.
        {"configuracion de empresa", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             usuario().alAbrir(QStringLiteral("TFRConfiguracionQVA"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 qvtest::pestana(d, QStringLiteral("TSSeries"));
                 qvtest::eligeFila(d, QStringLiteral("TSSeriesGrid"), {QStringLiteral("CODIGO")}, {QStringLiteral("A")});
                 pulsaEn(d, QStringLiteral("AcModificar"));
                 QWidget *pagina = d.findChild<QWidget *>(QStringLiteral("TSSeries"));
                 if (pagina)
                     qvtest::escribe(*pagina, QStringLiteral("DBDESCRIPCION"), QStringLiteral("SERIE DE LA TIENDA"));
                 abierta();
                 pulsaEn(d, acepta ? QStringLiteral("BAceptar") : QStringLiteral("BCancelar"));
                 pulsaEn(d, QStringLiteral("AcSalir"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcConfiguracion"));
             usuario().quitar(QStringLiteral("TFRConfiguracionQVA"));
             return v;
         },
         {QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'"),
          QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI")},
         [&](bool) { return texto(QStringLiteral("SELECT DESCRIPCION FROM TSERIE WHERE CODIGO = 'A'")); },
         [](bool) { return QStringLiteral("SERIE DE LA TIENDA"); }},
        // "Configurar Empresas" › "Modificar" ("Datos de empresa"): the kind of company and the
        // person's first name, which belong to the open year's row.
        {"datos de empresa", Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &abierta) {
             return modificaDesdeLista(
                 QStringLiteral("AcConfigurarEmpresas"), QStringLiteral("TFRDatosEmpresa"), QStringLiteral("CODIGO"), empresa(),
                 [&](QDialog &f) {
                     f.show();
                     QApplication::processEvents();
                     auto *grupo = qvtest::hijo<DBRadioGroup>(f, QStringLiteral("RGTipoEmpresa"));
                     const QString caption = tipoEmpresa == 0 ? QStringLiteral("Persona Física") : QStringLiteral("Persona Jurídica");
                     QRadioButton *boton = nullptr;
                     if (grupo)
                         for (QRadioButton *r : grupo->findChildren<QRadioButton *>())
                             if (r->text() == caption)
                                 boton = r;
                     EXPECT_TRUE(boton) << caption.toStdString();
                     if (boton)
                         boton->click();
                     qvtest::escribe(f, QStringLiteral("DBEPFNombre"), QStringLiteral("Miren %1").arg(ronda(acepta)));
                     abierta();
                 },
                 acepta);
         },
         {QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI")},
         [&](bool) {
             return texto(QStringLiteral("SELECT COALESCE(TIPOEMPRESA, 0) || '/' || COALESCE(PERSONAFISICA_NOMBRE, '') "
                                         "FROM TEMPRESA_EJERCICIO"));
         },
         [&](bool acepta) { return QStringLiteral("%1/Miren %2").arg(tipoEmpresa).arg(ronda(acepta)); }},
    };

    for (const Caso &c : casos) {
        for (const bool acepta : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (acepta ? " OK" : " Cancel"));
            const QString antes = c.estado(acepta);
            ASSERT_NE(antes, c.hecho(acepta));
            const double stock = stockVendido();
            const quint64 caidas = DocumentoRetenido::caidas();
            QString venta = QStringLiteral("sin vender");
            QString otro = QStringLiteral("sin escribir");
            const Visto v = c.ventana(acepta, [&] {
                // The person looks at the window: the program waits for input meanwhile.
                pausa();
                venta = vendeEnOtraCaja();
                otro = escribeEnOtroPuesto(c.otro);
            });
            EXPECT_EQ(venta.toStdString(), "") << "the till waited for the window";
            EXPECT_EQ(otro.toStdString(), "") << "another workstation waited for the window";
            const bool guarda = acepta || c.cancelar == Cancelar::Guarda;
            EXPECT_EQ(c.estado(acepta).toStdString(), (guarda ? c.hecho(acepta) : antes).toStdString()) << qPrintable(v.avisos.join(u'\n'));
            EXPECT_DOUBLE_EQ(stockVendido(), stock - 1);
            // A held window that fell back to keeping its locks would only be lucky here.
            EXPECT_EQ(DocumentoRetenido::caidas(), caidas) << qPrintable(DocumentoRetenido::ultimasCaidas().join(u'\n'));
            EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
            EXPECT_FALSE(db().defaultTransaction().inTransaction() && db().defaultTransaction().written());
        }
    }
}

} // namespace ventanas_transaccion
