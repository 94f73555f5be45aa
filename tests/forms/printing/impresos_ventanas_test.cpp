/*
 * Drives the printing windows through scripted dialogs. It covers the print window
 * TFRImpresosDeForm on a customer query, direct printing, preview, the parameter dialog
 * TFRParametrosListado and its pickers, the report editor TFrDatosImpreso, the designer, and the
 * interval helpers of TParametrosListado. The fixture adds customers 9001 and 9002 and, on
 * FRCLIENTES, a default card with 3 copies followed by a listing. It ties a TOpcionesImpresosForm
 * to the customer query. Each dialog is answered by a callback queued beforehand under its name,
 * and prints are counted through impresos. TearDown checks that every queued answer was used.
 */
#include "impresos_fixture.h"
#include "SuperUsuario.h"

#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/RegistroBrowses.h"
#include "forms/framework/TTFRBrowse.h"
#include "forms/printing/RegistroImpresos.h"
#include "forms/printing/TCatalogoImpresos.h"
#include "forms/printing/TFRImpresosDeForm.h"
#include "forms/printing/TFRParametrosListado.h"
#include "forms/printing/TFrDatosImpreso.h"
#include "forms/printing/TFrParametrosQuery.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TParametrosListado.h"
#include "core/TIdioma.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "support/RotulosVentana.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractButton>
#include <algorithm>
#include <tuple>
#include <QAction>
#include <QDir>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace TParametrosListado;

namespace {

// The window a browse would be: its class name gives the parent-class fallback.
class TFRBrowsePrueba : public QWidget
{
};

class VentanasImpresosTest : public ImpresosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImpresosTest::SetUp());
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (9001, 'ZAPATERIA ANE')"));
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (9002, 'DENDA BERRIA')"));
        clientes = std::make_unique<Query>(db());
        clientes->setSqlText(QStringLiteral("SELECT CODIGO, RAZONSOCIAL FROM TCLIENTE WHERE CODIGO >= 9001 ORDER BY CODIGO"));
        clientes->open();
        // The arguments after the design are the default flag 1, order 1 and 3 copies. The listing
        // is not default and has order 2, so the card comes first in the print window.
        ficha = nuevoImpreso(QStringLiteral("Ficha cliente"), 1, QStringLiteral("FRCLIENTES"),
                             disenoSimple(QStringLiteral("SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = :CODIGO"),
                                          QStringLiteral("RAZONSOCIAL")), 1, 1, 3);
        listado = nuevoImpreso(QStringLiteral("Listado clientes"), 2, QStringLiteral("FRCLIENTES"),
                               disenoSimple(QStringLiteral("SELECT CODIGO FROM TCLIENTE"), QStringLiteral("CODIGO")), 0, 2);
        // opciones holds a pointer to the clientes query, so the query must outlive it; TearDown
        // resets them in that order.
        opciones = std::make_unique<TOpcionesImpresosForm>(nullptr, clientes.get());
        opciones->UsarEsteNombreDeFormulario = QStringLiteral("FRCLIENTES");
        opciones->CampoCodigo = clientes->findField(QStringLiteral("CODIGO"));
    }
    void TearDown() override
    {
        // Checking here makes any test fail that leaves an answer queued or meets an unscripted
        // dialog, with the unexpected texts printed.
        EXPECT_EQ(dialogos->pending(), 0);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(QLatin1Char('\n')).toStdString();
        opciones.reset();
        clientes.reset();   // before the connection goes
        ImpresosTest::TearDown();
    }
    // The table name is concatenated into the statement, and only fixed names are passed.
    int cuentaFilas(const QString &tabla) { return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(); }

    std::unique_ptr<Query> clientes;
    std::unique_ptr<TOpcionesImpresosForm> opciones;
    int ficha = 0, listado = 0;
};

} // namespace

TEST_F(VentanasImpresosTest, PrintWindowPrintsTheCardOfTheCurrentRecordWithItsCopies)
{
    TFRBrowsePrueba browse;
    // last() makes customer 9002 the current record, which is the one the card prints.
    clientes->last();
    // This runs when Ver opens its window. The list holds both reports with the cursor on the
    // default card, the copies box is preset from the card's 3, and the type reads "Ficha".
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = static_cast<TFRImpresosDeForm &>(d);
        EXPECT_EQ(w.Lista().recordCount(), 2);
        EXPECT_EQ(w.Lista().fieldValue(QStringLiteral("CODIGO")).toInt(), ficha);
        EXPECT_EQ(w.findChild<QSpinBox *>(QStringLiteral("RxCopias"))->value(), 3);
        EXPECT_EQ(w.Lista().findField(QStringLiteral("TIPO"))->displayText(), QStringLiteral("Ficha"));
        w.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    // Ver returns true because the window was accepted after printing.
    EXPECT_TRUE(TFRImpresosDeForm::Ver(&browse, opciones.get(), false));
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_EQ(impresos[0].informe, QStringLiteral("Ficha cliente"));
    EXPECT_EQ(impresos[0].copias, 3);
}

// A list's print button reaches the print window by name with its options as a map; the printed
// query carries the master's value on the master-detail line, quoted.
TEST_F(VentanasImpresosTest, ListPrintButtonReachesThePrintWindowByName)
{
    // RegistrarImpresos makes the print windows reachable by name through TRegistroVentanas; the
    // loop at the end removes them so that later tests start without them.
    RegistrarImpresos();
    qvtest::EntraComo(*dm);
    TFRBrowsePrueba browse;
    clientes->close();
    // Four SQL lines; index 2, "AND 1=1", is the master-detail line that gets replaced.
    clientes->setSql({QStringLiteral("SELECT CODIGO, RAZONSOCIAL FROM TCLIENTE"), QStringLiteral("WHERE 1=1"),
                      QStringLiteral("AND 1=1"), QStringLiteral("ORDER BY CODIGO")});
    clientes->open();
    clientes->last();
    dialogos->answerDialog([&](QDialog &d) {
        // the reports listed are those of the list's form name
        EXPECT_EQ(static_cast<TFRImpresosDeForm &>(d).Lista().recordCount(), 2);
        return int(QDialog::Rejected);
    }, QStringLiteral("FRImpresosDeForm"));
    // The window is reached by name with its arguments in a map: the dataset as a QObject, and the
    // options as a nested map keyed by member name.
    TRegistroVentanas::Ejecutar(QStringLiteral("TFRImpresosDeForm.Ver"), &browse,
                                {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(clientes.get())},
                                 {QStringLiteral("opciones"), QVariantMap{{QStringLiteral("UsarEsteNombreDeFormulario"), QStringLiteral("FRCLIENTES")}}},
                                 {QStringLiteral("desdeFicha"), false},
                                 {QStringLiteral("lineaMD"), 2},
                                 {QStringLiteral("prefijoMD"), QStringLiteral("AND RAZONSOCIAL = ")},
                                 {QStringLiteral("valorMasterMD"), QStringLiteral("D'ANE")}});
    // The master's value stands on its line of the printed query, quoted.
    TOpcionesImpresosForm o(nullptr, clientes.get());
    // The same filter is given straight to an options object to read back the query it builds.
    TOpcionesImpresosForm::FiltroMaestro f;
    f.linea = 2;
    f.texto = QStringLiteral("AND RAZONSOCIAL = ");
    f.valor = QStringLiteral("D'ANE");
    o.FiltroMaestroDetalle = [f] { return f; };
    ASSERT_TRUE(o.isQuery());
    EXPECT_EQ(o.consultaSQL.split(QLatin1Char('\n')).value(2), QStringLiteral("AND RAZONSOCIAL = 'D''ANE'"));
    // The registrations made by RegistrarImpresos are removed so that later tests start without
    // them.
    for (const char *n : {"TFRListadosEstadisticos", "TFRParametrosListado", "TFRImpresosDeForm", "TFRImpresosDeForm.Ver"})
        TRegistroVentanas::Quitar(QString::fromLatin1(n));
}

TEST_F(VentanasImpresosTest, OpeningThePrintWindowWritesNothing)
{
    // Row counts are taken before opening so that the test can show opening and cancelling changed
    // neither table.
    const int reports = cuentaFilas(QStringLiteral("REPORTS")), permisos = cuentaFilas(QStringLiteral("TPERMISOREPORT"));
    TFRBrowsePrueba browse;
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("FRImpresosDeForm"));
    EXPECT_FALSE(TFRImpresosDeForm::Ver(&browse, opciones.get(), false));
    EXPECT_EQ(cuentaFilas(QStringLiteral("REPORTS")), reports);
    EXPECT_EQ(cuentaFilas(QStringLiteral("TPERMISOREPORT")), permisos);
    EXPECT_TRUE(impresos.isEmpty());
}

TEST_F(VentanasImpresosTest, ALayoutThatCannotBePreparedShowsItsErrorAndPrintsNothing)
{
    // REPORTDATA is replaced with bytes the report code cannot prepare.
    sql(QStringLiteral("UPDATE REPORTS SET REPORTDATA = ? WHERE CODIGO = ?"), {QByteArray("TPF0 legado"), ficha});
    TFRBrowsePrueba browse;
    dialogos->answerDialog([&](QDialog &d) {
        d.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    // The error box is expected to name the report in double quotes; OK lets Ver go on, and no
    // print is recorded.
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("\"Ficha cliente\""));
    TFRImpresosDeForm::Ver(&browse, opciones.get(), false);
    EXPECT_TRUE(impresos.isEmpty());
}

TEST_F(VentanasImpresosTest, DirectPrintingPrintsTheDefaultCardOnPaperWithItsCopies)
{
    // With ImpresionDirecta, no print window is queued: Ver prints the first report without
    // showing TFRImpresosDeForm and returns false.
    opciones->ImpresionDirecta = true;
    TFRBrowsePrueba browse;
    EXPECT_FALSE(TFRImpresosDeForm::Ver(&browse, opciones.get(), true));
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_EQ(impresos[0].informe, QStringLiteral("Ficha cliente"));
    EXPECT_EQ(impresos[0].copias, 3);
}

// The first report of the list is printed whatever its kind: a default listing before the card.
TEST_F(VentanasImpresosTest, DirectPrintingPrintsTheDefaultListingWhenItComesFirst)
{
    // Making the listing default with order 0 puts it ahead of the card (default, order 1), so
    // direct printing takes it with its 2 copies.
    sql(QStringLiteral("UPDATE REPORTS SET PORDEFECTO = 1, ORDEN = 0, COPIAS = 2 WHERE CODIGO = ?"), {listado});
    opciones->ImpresionDirecta = true;
    TFRBrowsePrueba browse;
    EXPECT_FALSE(TFRImpresosDeForm::Ver(&browse, opciones.get(), false));
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_EQ(impresos[0].informe, QStringLiteral("Listado clientes"));
    EXPECT_EQ(impresos[0].copias, 2);
}

TEST_F(VentanasImpresosTest, PreviewShowsThePagesAndPrintsFromThere)
{
    TFRBrowsePrueba browse;
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = static_cast<TFRImpresosDeForm &>(d);
        // Moves the window's list to the listing before asking for a preview.
        w.Lista().locate(QStringLiteral("CODIGO"), listado);
        w.findChild<QAction *>(QStringLiteral("AcPrevisualizar"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    // Queued for the preview that the first answer's action opens.
    dialogos->answerDialog([&](QDialog &d) {
        auto &p = static_cast<report::ReportPreview &>(d);
        // The preview is shown with a finished document of at least one page.
        EXPECT_TRUE(p.document() && p.document()->complete);
        EXPECT_GE(p.document()->pageCount(), 1);
        p.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("ReportPreview"));
    TFRImpresosDeForm::Ver(&browse, opciones.get(), false);
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_EQ(impresos[0].informe, QStringLiteral("Listado clientes"));
}

TEST(ParametrosListadoFechasTest, ShortcutsGiveTheirIntervals)
{
    // Each helper takes its reference date as an argument, so the expected intervals do not depend
    // on the day the test runs.
    const struct {
        const char *caso;
        Intervalo obtenido, esperado;
    } casos[] = {
        {"Este Año is the current calendar year", EsteAno(QDate(2022, 6, 15)), {QDate(2022, 1, 1), QDate(2022, 12, 31)}},
        {"Del Mes Pasado in January", MesPasado(QDate(2022, 1, 10)), {QDate(2021, 12, 1), QDate(2021, 12, 31)}},
        {"De Este Mes in a leap February", EsteMes(QDate(2024, 2, 10)), {QDate(2024, 2, 1), QDate(2024, 2, 29)}},
        {"3º trimestre", Trimestre(7, QDate(2022, 3, 3)), {QDate(2022, 7, 1), QDate(2022, 9, 30)}},
        {"4º trimestre", Trimestre(10, QDate(2022, 3, 3)), {QDate(2022, 10, 1), QDate(2022, 12, 31)}},
        {"Diciembre", Mes(12, QDate(2022, 3, 3)), {QDate(2022, 12, 1), QDate(2022, 12, 31)}},
        {"De Hoy", DeHoy(QDate(2022, 3, 3)), {QDate(2022, 3, 3), QDate(2022, 3, 3)}},
    };
    // MesPasado in January crosses into December of the year before. EsteMes in February 2024 ends
    // on the 29th. Trimestre and Mes take a month number and use the reference date's year.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(c.obtenido.ini, c.esperado.ini);
        EXPECT_EQ(c.obtenido.fin, c.esperado.fin);
    }
}

TEST_F(VentanasImpresosTest, ParameterDialogShowsTheAskedGroupsAndWritesNothingOnOpening)
{
    // A type 3 report with no window name: a parameterised listing.
    const int codigo = nuevoImpreso(QStringLiteral("Ventas de un cliente"), 3, QString(),
                                    disenoSimple(QStringLiteral("SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = :Cte"),
                                                 QStringLiteral("RAZONSOCIAL")));
    // VERSION holds one character per parameter group: '1010000' shows groups 1 and 3. The eighth
    // group, which has no character in the string, stays hidden like the rest.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = '1010000' WHERE CODIGO = ?"), {codigo});
    dm->TImpreso.open();
    ASSERT_TRUE(dm->TImpreso.locate(QStringLiteral("CODIGO"), codigo));
    // The dialog works on the current TImpreso row, and its second argument is the day taken as
    // today.
    TFRParametrosListado dlg(nullptr, QDate(2022, 6, 15));
    const bool visibles[8] = {true, false, true, false, false, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dlg.grupoVisible(i + 1), visibles[i]) << i + 1;
    // Opening the dialog must not rewrite VERSION.
    EXPECT_EQ(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {codigo}).toString(), QStringLiteral("1010000"));
    // The default interval runs from the given day to the same day a month later.
    EXPECT_EQ(dlg.DEF_Ini->date(), QDate(2022, 6, 15));
    EXPECT_EQ(dlg.DEF_Fin->date(), QDate(2022, 7, 15));
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // test emits it; entry 4 gives the reference date's calendar year.
    dlg.CBIntervalo->setCurrentIndex(4);
    emit dlg.CBIntervalo->activated(4);
    EXPECT_EQ(dlg.DEF_Ini->date(), QDate(2022, 1, 1));
    EXPECT_EQ(dlg.DEF_Fin->date(), QDate(2022, 12, 31));
    EXPECT_EQ(dlg.EEtiquetaInforme->text(), QStringLiteral("Ventas de un cliente"));
}

// The "..." of a code opens the list as a picker: Cancel leaves the code as it was, OK puts the
// chosen one; the name of a customer, supplier or article stands beside its code.
TEST_F(VentanasImpresosTest, ParameterCodesArePickedAndShowTheirNames)
{
    // A supplier and an article are added so that each code field has a name to show.
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (9101, 'HORMAS ZUBIETA')"));
    sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('ZP-77', 'BOTA MONTAÑA')"));
    const int codigo = nuevoImpreso(QStringLiteral("Ventas de un cliente"), 3, QString(), disenoSimple());
    // '10110100' switches on groups 1, 3, 4 and 6.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = '10110100' WHERE CODIGO = ?"), {codigo});
    dm->TImpreso.open();
    ASSERT_TRUE(dm->TImpreso.locate(QStringLiteral("CODIGO"), codigo));
    // RegistrarBrowses makes the list windows that the "..." buttons open reachable by name; they
    // are removed at the end.
    RegistrarBrowses();
    qvtest::EntraSuperUsuario(*dm);   // the lists' own permissions are not what is tried here
    TFRParametrosListado dlg(nullptr, QDate(2022, 6, 15));
    struct Caso {
        QLineEdit *codigo;
        const char *texto, *nombre;
    };
    // Each case types a code and reads the label named after the field plus "Nombre". Customer 8
    // does not exist and "no es" is not a supplier code, so both leave the label empty.
    for (const Caso &c : {Caso{dlg.ECliente, "9002", "DENDA BERRIA"}, Caso{dlg.EProveedor, "9101", "HORMAS ZUBIETA"},
                          Caso{dlg.EArticulo, "ZP-77", "BOTA MONTAÑA"}, Caso{dlg.ECliente, "8", ""},
                          Caso{dlg.EProveedor, "no es", ""}}) {
        c.codigo->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(dlg.findChild<QLabel *>(c.codigo->objectName() + QStringLiteral("Nombre"))->text(), QString::fromUtf8(c.nombre))
            << c.texto;
    }
    // Setting 9001 before the picker opens lets the Cancel case show that the code is left
    // untouched.
    dlg.ECliente->setText(QStringLiteral("9001"));
    dialogos->answerDialog([&](QDialog &d) {
        d.show();
        EXPECT_TRUE(d.findChild<QWidget *>(QStringLiteral("PanelBusqueda"))->isVisibleTo(&d));
        EXPECT_TRUE(static_cast<TTFRBrowse &>(d).DatasetDatos()->locate(QStringLiteral("CODIGO"), 9002));
        return int(QDialog::Rejected);
    }, QStringLiteral("TTFRBrowseQuery"));
    // The picker is rejected, so the field keeps 9001.
    dlg.findChild<QPushButton *>(QStringLiteral("EClienteBuscar"))->click();
    EXPECT_EQ(dlg.ECliente->text(), QStringLiteral("9001"));
    dialogos->answerDialog([&](QDialog &d) {
        d.show();
        EXPECT_TRUE(static_cast<TTFRBrowse &>(d).DatasetDatos()->locate(QStringLiteral("CODIGO"), 9002));
        // OK is clicked while the list sits on 9002; returning d.result() hands back what the
        // click set.
        d.findChild<QPushButton *>(QStringLiteral("BBTOk"))->click();
        return d.result();
    }, QStringLiteral("TTFRBrowseQuery"));
    dlg.findChild<QPushButton *>(QStringLiteral("EClienteBuscar"))->click();
    EXPECT_EQ(dlg.ECliente->text(), QStringLiteral("9002"));
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("EClienteNombre"))->text(), QStringLiteral("DENDA BERRIA"));
    // The list windows registered for this test are removed again.
    for (const QString &n : RutinasGestion())
        TRegistroVentanas::Quitar(n);
    for (const char *n : {"TTFRBrowseTable", "TFExportarExcel", "TFrEstablecerFiltro", "TFRGestionTallas"})
        TRegistroVentanas::Quitar(QString::fromLatin1(n));
}

TEST_F(VentanasImpresosTest, ParametersBindByNameAndTheSummaryReachesTheReport)
{
    // The layout's query has three named parameters, the last of which, :OTRO, matches no dialog
    // field. The title band's LParametros text object receives the parameter summary.
    const QByteArray diseno = "QVREPORT 1\n{\"datasets\":[{\"name\":\"QDatos\",\"sql\":\"SELECT RAZONSOCIAL FROM TCLIENTE "
                              "WHERE CODIGO = :Cte AND RAZONSOCIAL LIKE :SERIE OR CODIGO = :OTRO\"}],\"bands\":["
                              "{\"type\":\"title\",\"height\":10,\"objects\":[{\"type\":\"text\",\"name\":\"LParametros\",\"w\":100,\"h\":10}]},"
                              "{\"type\":\"detail\",\"dataset\":\"QDatos\",\"height\":5,\"objects\":[{\"type\":\"text\",\"expr\":\"RAZONSOCIAL\",\"w\":50,\"h\":5}]}]}";
    const int codigo = nuevoImpreso(QStringLiteral("Cliente"), 3, QString(), diseno);
    // '00100000' shows only group 3.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = '00100000' WHERE CODIGO = ?"), {codigo});
    dm->TImpreso.open();
    ASSERT_TRUE(dm->TImpreso.locate(QStringLiteral("CODIGO"), codigo));
    dm->TCliente.open();
    // The main module's customer table sits on 9002, and the dialog takes its customer field from
    // there when it opens.
    ASSERT_TRUE(dm->TCliente.locate(QStringLiteral("CODIGO"), 9002));
    TFRParametrosListado dlg;
    EXPECT_EQ(dlg.ECliente->text(), QStringLiteral("9002"));
    dlg.ECliente->setText(QStringLiteral("9001"));
    // With this box checked, printing first shows the query's parameters in TFrParametrosQuery.
    dlg.CBMostrarParametros->setChecked(true);
    dialogos->answerDialog([](QDialog &d) {
        auto &q = static_cast<TFrParametrosQuery &>(d);
        EXPECT_EQ(q.LQuery->text(), QStringLiteral("QDatos"));
        // Every parameter of the query is listed, the unknown one with no value.
        EXPECT_EQ(q.Grid->rowCount(), 3);
        // Cte gets the typed 9001, SERIE gets "%", and OTRO stays empty.
        EXPECT_EQ(q.Grid->item(0, 1)->text(), QStringLiteral("9001"));
        EXPECT_EQ(q.Grid->item(1, 1)->text(), QStringLiteral("%"));
        EXPECT_EQ(q.Grid->item(2, 1)->text(), QString());
        EXPECT_TRUE(q.MTextoParametros->toPlainText().contains(QStringLiteral("Cliente: 9001")));
        return int(QDialog::Accepted);
    }, QStringLiteral("FrParametrosQuery"));
    dlg.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
    ASSERT_EQ(impresos.size(), 1);
    EXPECT_TRUE(dlg.HaImpreso);
    // The main module's customer table was not moved by the dialog.
    EXPECT_EQ(dm->TCliente.fieldValue(QStringLiteral("CODIGO")).toInt(), 9002);

    // After a PDF, "Imprimir" prints on paper again; every PDF gets its own name.
    dlg.CarpetaPDF = tmp.path();
    dlg.CBMostrarParametros->setChecked(false);
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("PDF"));
    dlg.findChild<QAction *>(QStringLiteral("AcPDF"))->trigger();
    const QString primero = dlg.UltimoPDF;
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("PDF"));
    dlg.findChild<QAction *>(QStringLiteral("AcPDF"))->trigger();
    EXPECT_NE(dlg.UltimoPDF, primero);
    EXPECT_TRUE(QFile::exists(primero) && QFile::exists(dlg.UltimoPDF));
    // The first PDF's text must hold both the summary and the customer bound through :Cte.
    const QString texto = herramienta(QStringLiteral("pdftotext"), {primero, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("Cliente: 9001"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("ZAPATERIA ANE"))) << texto.toStdString();
    // The preview's "PDF" says where it wrote the file too.
    dialogos->answerDialog([](QDialog &d) {
        d.findChild<QAction *>(QStringLiteral("AcPDF"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("ReportPreview"));
    const QString antes = dlg.UltimoPDF;
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("PDF guardado en"));
    // AcVerPrevio opens the preview, whose own PDF action writes another file and shows its native
    // path in a box.
    dlg.findChild<QAction *>(QStringLiteral("AcVerPrevio"))->trigger();
    EXPECT_NE(dlg.UltimoPDF, antes);
    EXPECT_TRUE(QFile::exists(dlg.UltimoPDF));
    EXPECT_EQ(dialogos->pending(), 0);
    // shown() keeps every box text, which is where the path is looked for.
    EXPECT_TRUE(std::any_of(dialogos->shown().cbegin(), dialogos->shown().cend(), [&](const auto &b) {
        return b.text.contains(QDir::toNativeSeparators(dlg.UltimoPDF));
    }));
    // After the PDFs, Imprimir prints on paper again, so impresos grows to 2.
    dlg.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
    EXPECT_EQ(impresos.size(), 2);

    // execute() opens a dialog of its own; AcSalir closes it, and it returns false because nothing
    // was printed.
    dialogos->answerDialog([](QDialog &d) {
        d.findChild<QAction *>(QStringLiteral("AcSalir"))->trigger();
        return d.result();
    }, QStringLiteral("FRParametrosListado"));
    EXPECT_FALSE(TFRParametrosListado::execute());   // closed with nothing printed
}

TEST_F(VentanasImpresosTest, EditorKeepsTheParameterGroupsAndTheLayoutFile)
{
    Table &t = dm->TImpreso;
    t.open();
    const int codigo = nuevoImpreso(QStringLiteral("Parametrizado"), 3, QString(), disenoSimple());
    t.refresh();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), codigo));
    t.edit();
    // The editor works on t's current row in place, so t is put in edit state first.
    TFrDatosImpreso ed(t);
    // For a type 3 report, the parameter group box is shown.
    EXPECT_FALSE(ed.findChild<QGroupBox *>(QStringLiteral("PParametros"))->isHidden());
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(ed.grupo(i)->isChecked());
    // GuardarGrupos writes the eight checkboxes to VERSION, one '0' or '1' each.
    ed.GuardarGrupos();
    EXPECT_EQ(t.fieldValue(QStringLiteral("VERSION")).toString(), QStringLiteral("00000000"));
    ed.grupo(0)->setChecked(true);   // Fechas
    ed.grupo(7)->setChecked(true);   // Zona
    // GenerarParametros writes one name per line for each checked group: the dates give f_ini and
    // f_fin, group 8 gives zona.
    ed.GenerarParametros();
    EXPECT_EQ(t.fieldValue(QStringLiteral("PARAMETROS")).toString(), QStringLiteral("f_ini\nf_fin\nzona"));
    ed.Aceptar();   // what the buttons set is stored by OK
    // VERSION stays '00000000' because the boxes were checked after GuardarGrupos, and only that
    // button stores them.
    EXPECT_EQ(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {codigo}).toString(), QStringLiteral("00000000"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PARAMETROS FROM REPORTS WHERE CODIGO = ?"), {codigo}).toString(),
              QStringLiteral("f_ini\nf_fin\nzona"));
    // A seven-character value checks grupo(1) and grupo(6), counting from zero; grupo(7) has no
    // character and stays unchecked.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = '0100001' WHERE CODIGO = ?"), {codigo});
    t.refresh();
    t.locate(QStringLiteral("CODIGO"), codigo);
    ed.LeerGrupos();
    EXPECT_TRUE(ed.grupo(1)->isChecked());
    EXPECT_TRUE(ed.grupo(6)->isChecked());
    EXPECT_FALSE(ed.grupo(7)->isChecked());

    // Export without extension gets ".qvr"; import into a row without name takes the file's name.
    const QString base = tmp.filePath(QStringLiteral("copia"));
    // The save dialog is answered with a path that has no extension.
    dialogos->answerDialog([&](QDialog &d) { static_cast<QFileDialog &>(d).selectFile(base); return int(QDialog::Accepted); },
                           QStringLiteral("SDExportar"));
    ed.ExportarInforme();
    // The exported file holds the design bytes unchanged.
    EXPECT_EQ(QFile(base + QStringLiteral(".qvr")).size(), disenoSimple().size());
    t.edit();
    t.setFieldValue(QStringLiteral("REPORTNAME"), QString());
    dialogos->answerDialog([&](QDialog &d) { static_cast<QFileDialog &>(d).selectFile(base + QStringLiteral(".qvr")); return int(QDialog::Accepted); },
                           QStringLiteral("ODImportar"));
    ed.ImportarInforme();
    // The name comes from the file, extension included.
    EXPECT_EQ(t.fieldValue(QStringLiteral("REPORTNAME")).toString(), QStringLiteral("copia.qvr"));
    // Cancelar discards the edit, so the blank name never reaches the database.
    ed.Cancelar();
    EXPECT_EQ(valor(QStringLiteral("SELECT REPORTNAME FROM REPORTS WHERE CODIGO = ?"), {codigo}).toString(), QStringLiteral("Parametrizado"));
}

// The report designer as the editor opens it on a Basque workstation: every caption has its row in
// the label packet and is shown in Basque, the alignments too; the title keeps the report's name.
TEST_F(VentanasImpresosTest, TheReportDesignerSpeaksTheWorkstationsLanguage)
{
    Table &t = dm->TImpreso;
    t.open();
    const int codigo = nuevoImpreso(QStringLiteral("Disenado"), 3, QString(), disenoSimple());
    t.refresh();
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), codigo));
    t.edit();
    TFrDatosImpreso ed(t);
    // eus reads the Basque label packet directly, as the reference the captions are compared
    // against.
    const TIdioma eus(QStringLiteral("EUS"));
    // abre opens the designer through the editor, collects its captions, alignment items and
    // title, then rejects it.
    auto abre = [&] {
        QStringList rotulos, alineaciones;
        QString titulo;
        dialogos->answerDialog([&](QDialog &d) {
            rotulos = RotulosVentana(d);
            titulo = d.windowTitle();
            auto *alineacion = d.findChild<QComboBox *>(QStringLiteral("CBAlineacion"));
            for (int i = 0; i < alineacion->count(); ++i)
                alineaciones << alineacion->itemText(i);
            return int(QDialog::Rejected);
        }, QStringLiteral("ReportDesigner"));
        ed.ModificarInforme();
        return std::tuple{rotulos, alineaciones, titulo};
    };
    const auto [es, esAlineacion, esTitulo] = abre();
    EXPECT_EQ(esTitulo, QStringLiteral("Diseño del informe: Disenado"));
    // instalar swaps in the global language and returns the one it replaced, which is put back
    // right after so that later tests keep the default.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    const auto [eu, euAlineacion, euTitulo] = abre();
    TIdioma::instalar(std::move(previo));
    EXPECT_EQ(euTitulo, QStringLiteral("Txostenaren diseinua: Disenado"));
    EXPECT_EQ(euAlineacion, (QStringList{QStringLiteral("Ezkerra"), QStringLiteral("Zentroa"), QStringLiteral("Eskuina")}));
    QStringList sinFila, sinTraducir;
    // A Spanish caption with no row in the packet goes to sinFila. One whose translation differs
    // from it, yet appears unchanged among the Basque captions, goes to sinTraducir.
    for (const QString &c : es + esAlineacion) {
        // The title is skipped because it carries the report's name.
        if (c.startsWith(QStringLiteral("Diseño del informe")))
            continue;
        if (!eus.TieneEtiqueta(c))
            sinFila << c;
        else if (eus.BuscarDiccionario(c) != c && eu.contains(c))
            sinTraducir << c;
    }
    EXPECT_TRUE(sinFila.isEmpty()) << sinFila.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(sinTraducir.isEmpty()) << sinTraducir.join(QStringLiteral(" | ")).toStdString();
    ed.Cancelar();
}

// The editor's "D", "C" and "P" buttons change the row being edited only: a new report cancelled
// afterwards leaves nothing behind, an existing one keeps what was stored.
TEST_F(VentanasImpresosTest, CancelledEditorLeavesNothingWhateverButtonsWerePressed)
{
    const int reports = cuentaFilas(QStringLiteral("REPORTS"));
    const QString version = QStringLiteral("10000000");
    // A known VERSION on the listing, which the cancelled edit must leave as it was.
    sql(QStringLiteral("UPDATE REPORTS SET VERSION = ? WHERE CODIGO = ?"), {version, listado});
    const QStringList botones = {QStringLiteral("BBLeerGrupos"), QStringLiteral("BBGuardarGrupos"), QStringLiteral("BBGenerarParametros")};
    // Queues the editor's answer: check group index 3, press the three buttons, then cancel.
    auto editorCancelado = [&] {
        dialogos->answerDialog([&](QDialog &d) {
            auto &ed = static_cast<TFrDatosImpreso &>(d);
            ed.grupo(3)->setChecked(true);
            for (const QString &b : botones)
                ed.findChild<QAbstractButton *>(b)->click();
            ed.Cancelar();
            return d.result();
        }, QStringLiteral("FrDatosImpreso"));
    };
    TFRBrowsePrueba browse;
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = static_cast<TFRImpresosDeForm &>(d);
        // Queued before NuevoImpreso opens the editor for a new row.
        editorCancelado();
        w.NuevoImpreso();
        // Cancelling a new report leaves the row count unchanged.
        EXPECT_EQ(cuentaFilas(QStringLiteral("REPORTS")), reports);
        w.Lista().locate(QStringLiteral("CODIGO"), listado);
        editorCancelado();
        w.ModificarImpreso();
        return int(QDialog::Rejected);
    }, QStringLiteral("FRImpresosDeForm"));
    TFRImpresosDeForm::Ver(&browse, opciones.get(), false);
    EXPECT_EQ(cuentaFilas(QStringLiteral("REPORTS")), reports);
    EXPECT_EQ(valor(QStringLiteral("SELECT VERSION FROM REPORTS WHERE CODIGO = ?"), {listado}).toString(), version);
    // PARAMETROS is still null although GenerarParametros was pressed.
    EXPECT_TRUE(valor(QStringLiteral("SELECT PARAMETROS FROM REPORTS WHERE CODIGO = ?"), {listado}).isNull());
}

// "Emisión en PDF" is offered with the PDF folder, for cards only; a click on the printer or copies
// label names the window and parent class the reports are looked up by.
TEST_F(VentanasImpresosTest, PdfIssueActionAndTheLabelDiagnostics)
{
    TFRBrowsePrueba browse;
    // The object name is what the label diagnostics show as the window name.
    browse.setObjectName(QStringLiteral("FRCLIENTES"));
    // With a PDF folder set, the window offers AcEmitirPDF.
    opciones->RutaPDF = tmp.path();
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = static_cast<TFRImpresosDeForm &>(d);
        auto *emitir = w.findChild<QAction *>(QStringLiteral("AcEmitirPDF"));
        EXPECT_TRUE(emitir && emitir->isVisible());
        // Whether AcEmitirPDF is enabled follows the selected row's type: on for the card, off for
        // the listing.
        w.Lista().locate(QStringLiteral("CODIGO"), ficha);
        EXPECT_TRUE(emitir && emitir->isEnabled());
        w.Lista().locate(QStringLiteral("CODIGO"), listado);
        EXPECT_FALSE(emitir && emitir->isEnabled());
        auto *copias = w.findChild<QLabel *>(QStringLiteral("LCopias"));
        // A left-button release on the copies label triggers the diagnostics.
        QMouseEvent pulsa(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(copias, &pulsa);
        // The parent class's name without its first letter, once: the test window's class is
        // QWidget's (no meta object of its own), whose parent "QObject" shows as "Object".
        EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("LImpresora"))->text(), QStringLiteral("FRCLIENTES  Object"));
        return int(QDialog::Rejected);
    }, QStringLiteral("FRImpresosDeForm"));
    TFRImpresosDeForm::Ver(&browse, opciones.get(), false);
    opciones->RutaPDF.clear();
    dialogos->answerDialog([&](QDialog &d) {
        EXPECT_FALSE(d.findChild<QAction *>(QStringLiteral("AcEmitirPDF"))->isVisible());
        return int(QDialog::Rejected);
    }, QStringLiteral("FRImpresosDeForm"));
    TFRImpresosDeForm::Ver(&browse, opciones.get(), false);
}

TEST_F(VentanasImpresosTest, EveryVisibleRecordGetsItsCardAndDocumentsAreMarkedEmitted)
{
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN, EMITIDO) VALUES (8001, 'A', 9001, '01/02/2026', 0)"));
    sql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, FECHAALBARAN, EMITIDO) VALUES (8002, 'A', 9002, '01/02/2026', 0)"));
    Table albaranes(db());
    albaranes.setTableName(QStringLiteral("TALBARAN"));
    albaranes.open();
    // The filter leaves just the two rows inserted above visible.
    albaranes.setFilter(QStringLiteral("CODIGO >= 8001"));
    albaranes.setFiltered(true);
    const int tarjeta = nuevoImpreso(QStringLiteral("Albaran"), 1, QStringLiteral("FRALBARANES"),
                                     disenoSimple(QStringLiteral("SELECT CODIGO FROM TALBARAN WHERE CODIGO = :CODIGO")), 1, 1, 2);
    ASSERT_GT(tarjeta, 0);
    TOpcionesImpresosForm o(nullptr, &albaranes);
    o.UsarEsteNombreDeFormulario = QStringLiteral("FRALBARANES");
    o.CampoCodigo = albaranes.findField(QStringLiteral("CODIGO"));
    // CampoEmitido names the field the window sets once the records are printed from the list.
    o.CampoEmitido = albaranes.findField(QStringLiteral("EMITIDO"));
    TFRBrowsePrueba browse;
    dialogos->answerDialog([&](QDialog &d) {
        // AcLista prints a card for every visible record after a box that states the count.
        d.findChild<QAction *>(QStringLiteral("AcLista"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("Va a exportar/imprimir 2 registros"));
    TFRImpresosDeForm::Ver(&browse, &o, false);
    ASSERT_EQ(impresos.size(), 2);
    // Each record is printed with the card's 2 copies.
    EXPECT_EQ(impresos[1].copias, 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE CODIGO >= 8001 AND EMITIDO = 1")).toInt(), 2);

    // From a record form the emitted mark is not set.
    sql(QStringLiteral("UPDATE TALBARAN SET EMITIDO = 0"));
    albaranes.refresh();
    albaranes.first();
    dialogos->answerDialog([&](QDialog &d) {
        // From a record form (third argument true), AcLista is hidden and only the current record
        // prints, leaving EMITIDO at 0.
        EXPECT_FALSE(d.findChild<QAction *>(QStringLiteral("AcLista"))->isVisible());
        d.findChild<QAction *>(QStringLiteral("AcImprimir"))->trigger();
        return int(QDialog::Accepted);
    }, QStringLiteral("FRImpresosDeForm"));
    TFRImpresosDeForm::Ver(&browse, &o, true);
    EXPECT_EQ(impresos.size(), 3);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TALBARAN WHERE EMITIDO = 1")).toInt(), 0);
}
