// The three export wizards offscreen on the real data modules: the page flow and its checks, the
// parameters reaching the journal procedure in their order, the files of a March export, and an
// export that fails leaving the previous files as they were.
#include "FixtureContable.h"
#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "data/TRegistroVentanas.h"
#include "documents/RegistroDocumentos.h"
#include "documents/accounting/TFRExportarContaplusRec.h"
#include "documents/accounting/TFRExportarContaproRec.h"
#include "documents/accounting/TFRExportarScPlus.h"
#include "forms/FormsFixture.h"
#include "platform/ui/ProgressWindow.h"
#include "support/RotulosVentana.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// Reads a whole exported file as raw bytes; a file that cannot be opened gives the marker "<no
// existe>" instead of an empty array, so a comparison against a missing file prints that marker
// and never passes for an expected empty file.
QByteArray leerExportado(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Each test builds its own wizard over the accounting fixture; the company settings set in SetUp
// are seen by any wizard built afterwards, which is why tests that change a setting build a second
// wizard after the change.
class ExportarVentanasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarDocumentos();
        CargarFixtureContable([this](const char *s) { sql(QString::fromUtf8(s)); });
        // Level widths of 3, 2 and 4 digits make nine-digit sub-accounts: root 700, level 4 "1"
        // and level 5 "12" give 700 01 0012, as SubAccountsByLevel checks.
        dm->DatosEmpresa.DigitosN3 = 3;
        dm->DatosEmpresa.DigitosN4 = 2;
        dm->DatosEmpresa.DigitosN5 = 4;
        dm->DatosEmpresa.NombreEmpresa = QStringLiteral("MI EMPRESA");
        // The folder is created before it becomes the export folder because the last page refuses
        // a folder that does not exist.
        ASSERT_TRUE(QDir().mkpath(carpeta()));
        dm->DatosEmpresa.DirectorioContabilidad = carpeta();
    }
    // Lives under the test's temporary folder, so the file listings below see only what this test
    // wrote.
    QString carpeta() const { return tmp.filePath(QStringLiteral("conta")); }
    QString fichero(const char *n) const { return carpeta() + QLatin1Char('/') + QString::fromLatin1(n); }
    // March, the usual roots.
    static void rellenar(TFRExportarMasterRec &w)
    {
        // The period covers March 2026, and the expected rows in the tests below (dated
        // 05-03-2026) fall inside it.
        w.DEDesde->setDate(QDate(2026, 3, 1));
        w.DEHasta->setDate(QDate(2026, 3, 31));
        // An empty string leaves that level blank, which the page checks accept. Level 4 roots
        // fill two digits: recargo 477 with "5" becomes 477050000, retention 475 with "1" becomes
        // 475010000, as the probe of the journal procedure receives them.
        const std::pair<QLineEdit *, const char *> raices[] = {
            {w.EVentas3, "700"}, {w.EVentas4, ""}, {w.EVentas5, ""}, {w.EClientes3, "430"}, {w.EClientes4, ""},
            {w.EIvaR3, "477"}, {w.EIvaR4, ""}, {w.ERecargoR3, "477"}, {w.ERecargoR4, "5"}, {w.ECompras3, "600"},
            {w.ECompras4, ""}, {w.ECompras5, ""}, {w.EProveedores3, "400"}, {w.EProveedores4, ""}, {w.EIvaS3, "472"},
            {w.EIvaS4, ""}, {w.ERecargoS3, "472"}, {w.ERecargoS4, "5"}, {w.ERetencionC3, "475"}, {w.ERetencionC4, "1"},
            {w.ERetencionC5, ""}};
        for (const auto &[e, v] : raices)
            e->setText(QString::fromLatin1(v));
    }
    // Removes these window names from the window registry before the base teardown, so nothing a
    // test registered under them carries into the next test.
    void TearDown() override
    {
        for (const char *n : {"TFRDatosPedidoCompra", "TFRDatosPedidoVenta", "TFRExportarContaplusRec",
                              "TFRExportarContaproRec", "TFRExportarScPlus"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        FormsDbTest::TearDown();
    }
    static int pagina(TFRExportarMasterRec &w) { return w.Notebook->currentIndex(); }
};

TEST_F(ExportarVentanasTest, PageFlowAndItsChecks)
{
    TFRExportarContaplusRec w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Exportar datos a Contaplus"));
    // The expected message is queued before the click that raises it; with no document ticked,
    // Siguiente shows it and the wizard stays on page 0.
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Debe seleccionar los documentos que desea exportar"));
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), 0);

    // purchases only: page 2 leads to the purchase page and back again
    w.CBCompras->setChecked(true);
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), 1);
    // An empty journal code makes page 1 refuse; "FA" typed next is the journal code that
    // reappears in the Contapro files.
    w.EDiario->clear();
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Diario debe tener un dato válido"));
    w.BBSiguiente->click();
    w.EDiario->setText(QStringLiteral("FA"));
    w.BBSiguiente->click();
    // With only purchases ticked, page 1 leads straight to the purchase page and skips the sales
    // page.
    EXPECT_EQ(pagina(w), w.PaginaCompras());
    w.BBAnterior->click();
    EXPECT_EQ(pagina(w), 1);

    // sales: a root made of a digit and a letter is refused, an empty level 4 passes
    w.CBVentas->setChecked(true);
    rellenar(w);
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaVentas());
    // A digit followed by a letter is refused. Level 4 may be left empty, but level 3 may not, as
    // the next two clicks show.
    w.EClientes4->setText(QStringLiteral("1A"));
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Los datos deben ser números válidos"));
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaVentas());
    w.EClientes4->clear();
    w.EIvaR3->clear();
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("El nivel 3 no puede quedar vacío"));
    w.BBSiguiente->click();
    w.EIvaR3->setText(QStringLiteral("477"));
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaCompras());
    // The purchase page is the last settings page here, so Siguiente reaches the final page.
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaUltima());

    // the last page is checked before any file is made
    struct Caso {
        const char *empresa, *divisa, *carpeta, *mensaje;
    } casos[] = {{"", "EURO", "", "Debe escribir un nombre de empresa de contabilidad"},
                 {"E", "USD", "", "La divisa debe ser EURO o PTAS"},
                 {"E", "EURO", "", "Debe escribir un directorio de exportación"},
                 {"E", "EURO", "/no/existe", "El directorio de exportación no existe"}};
    // Made editable so that a currency outside the list ("USD") can be typed in.
    w.CBDivisa->setEditable(true);
    // Each case fixes the fault of the case before it and breaks the next check, so exactly one
    // check fails per click, in the order company name, currency, empty folder, missing folder.
    for (const Caso &c : casos) {
        w.EEmpresa->setText(QString::fromLatin1(c.empresa));
        w.CBDivisa->setEditText(QString::fromLatin1(c.divisa));
        w.EDirectorio->setText(QString::fromLatin1(c.carpeta));
        dialogos->answerBox(QDialog::Accepted, QString::fromUtf8(c.mensaje));
        w.BBSiguiente->click();
        EXPECT_FALSE(w.isHidden()) << c.mensaje;
    }
    // None of the refused attempts left a file, hidden ones included.
    EXPECT_TRUE(QDir(carpeta()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    w.reject();
}

TEST_F(ExportarVentanasTest, SubAccountsByLevel)
{
    TFRExportarContaplusRec w;
    // 700 + "1" padded to two digits ("01") + "12" padded to four ("0012") gives 700010012.
    EXPECT_EQ(w.CreaSubcuenta(QStringLiteral("700"), QStringLiteral("1"), QStringLiteral("12")), QStringLiteral("700010012"));
    // An empty level 4 becomes "00" and a level 5 of "0" becomes "0000".
    EXPECT_EQ(w.CreaSubcuenta(QStringLiteral("430"), QString(), QStringLiteral("0")), QStringLiteral("430000000"));
    EXPECT_TRUE(w.EVentas5->isEnabled());
    // A wizard built after level 5 is set to zero digits disables the level 5 edits, and
    // CreaSubcuenta drops that part: 700 + "01" gives 70001.
    dm->DatosEmpresa.DigitosN5 = 0;
    TFRExportarContaplusRec sin5;
    EXPECT_FALSE(sin5.EVentas5->isEnabled());
    EXPECT_FALSE(sin5.ECompras5->isEnabled());
    EXPECT_EQ(sin5.CreaSubcuenta(QStringLiteral("700"), QStringLiteral("1"), QStringLiteral("12")), QStringLiteral("70001"));
}

// A root that needs more digits than its level refuses the page naming it; the roots typed for a run
// serve that run only: the series row keeps its own, and the next run shows them again.
TEST_F(ExportarVentanasTest, RootsAreCheckedAndServeTheirRunOnly)
{
    // Snapshot of series A's stored roots; COALESCE keeps the concatenation from turning null when
    // one column is null.
    const QString antes = comprometido(QStringLiteral("SELECT COALESCE(CLIENTENIVEL3, '') || '/' || COALESCE(CLIENTENIVEL4, '') || "
                                                      "'/' || COALESCE(VENTASNIVEL5, '') FROM TSERIE WHERE CODIGO = 'A'"))
                              .toString();
    QString clientes3, clientes4, ventas5;
    {
        TFRExportarContaplusRec w;
        w.show();
        // What the series holds, as the wizard shows it before anything is typed.
        clientes3 = w.EClientes3->text();
        clientes4 = w.EClientes4->text();
        ventas5 = w.EVentas5->text();
        w.CBVentas->setChecked(true);
        rellenar(w);
        w.Notebook->setCurrentIndex(w.PaginaVentas());
        // Four digits for a level of three are refused, and the message lists every level's width.
        w.EClientes3->setText(QStringLiteral("4300"));
        dialogos->answerBox(QDialog::Accepted,
                            QStringLiteral("La raíz 4300 de «Clientes» (página «Configuración Ventas») no cabe en el nivel 3, que "
                                           "en esta empresa admite 3 cifra(s). Escriba en cada nivel como mucho las cifras que "
                                           "admite: nivel 3, 3; nivel 4, 2; nivel 5, 4"));
        w.BBSiguiente->click();
        EXPECT_EQ(pagina(w), w.PaginaVentas());
        w.EClientes3->setText(QStringLiteral("430"));
        w.EClientes4->setText(QStringLiteral("01"));
        w.EVentas5->setText(QStringLiteral("0012"));
        // Jumping to the last page and pressing Siguiente runs the export with the roots typed in
        // this run.
        w.Notebook->setCurrentIndex(w.PaginaUltima());
        dialogos->answerBox(QDialog::Accepted, QStringLiteral("Proceso de exportación realizado correctamente"));
        w.BBSiguiente->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The export used the typed roots without writing them into the series row.
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COALESCE(CLIENTENIVEL3, '') || '/' || COALESCE(CLIENTENIVEL4, '') || '/' || "
                                          "COALESCE(VENTASNIVEL5, '') FROM TSERIE WHERE CODIGO = 'A'"))
                  .toString(),
              antes);
    // A new wizard shows the series row's values again, not what the previous run typed.
    TFRExportarContaplusRec otra;
    EXPECT_EQ(otra.EClientes3->text(), clientes3);
    EXPECT_EQ(otra.EClientes4->text(), clientes4);
    EXPECT_EQ(otra.EVentas5->text(), ventas5);
}

// A probe in place of the journal procedure writes back what it receives, one row per input, in
// the concept field: the inputs reach it in their order.
TEST_F(ExportarVentanasTest, TheJournalProcedureReceivesItsInputsInOrder)
{
    // The order of this list is the order of the procedure's parameters P0 to P25, 26 in all, and
    // so the order of the rows the probe returns.
    QStringList entradas;
    for (const char *n : {"ventas", "compras", "bancos", "pagos", "par_tpv", "par_caja", "serieVentas", "serieCompras",
                          "serieBancos", "fechaIni", "fechaFin", "diario", "subVentas", "subClientes", "subIvaRepercutido",
                          "subRecargoRepercutido", "subRetencionVentas", "subCompras", "subProveedores", "subIvaSoportado",
                          "subRecargoSoportado", "subRetencionCompras", "divisa", "subVentasTpv", "subClienteTPV", "subCajaTPV"})
        entradas << QString::fromLatin1(n);
    QString decl, cuerpo;
    // Every parameter is declared VARCHAR(30). The body emits one row per parameter, with ASIENTO
    // i+1 and CONCEPTO holding the first ten characters of the value, or NULO when it is null;
    // that cut is why the dates read back as "01-MAR-202".
    for (int i = 0; i < entradas.size(); ++i) {
        decl += QStringLiteral("%1P%2 VARCHAR(30)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        cuerpo += QStringLiteral("ASIENTO = %1; CONCEPTO = COALESCE(SUBSTRING(CAST(P%2 AS VARCHAR(30)) FROM 1 FOR 10), 'NULO'); SUSPEND;\n")
                      .arg(i + 1)
                      .arg(i);
    }
    // CREATE OR ALTER replaces the journal procedure in this test's database. The other output
    // columns get fixed values so every row is well formed.
    sql(QStringLiteral("CREATE OR ALTER PROCEDURE PEXPORTACONTAPLUS (%1) RETURNS (ASIENTO INTEGER, FECHA TIMESTAMP, "
                       "CUENTA VARCHAR(14), CONTRAPARTIDA VARCHAR(14), D_H VARCHAR(1), IMPORTE DOUBLE PRECISION, "
                       "CONCEPTO VARCHAR(35), NFACTURA INTEGER, IVA DOUBLE PRECISION, RECARGO DOUBLE PRECISION, "
                       "BASEIMPONIBLE DOUBLE PRECISION, DIARIO VARCHAR(2), OFICIAL SMALLINT, MARCA VARCHAR(2)) AS BEGIN "
                       "FECHA = '3/1/2026'; CUENTA = '1'; CONTRAPARTIDA = '2'; D_H = 'D'; IMPORTE = 0; IVA = 0; RECARGO = 0; "
                       "BASEIMPONIBLE = 0;\n%2 END")
            .arg(decl, cuerpo));
    TFRExportarContaplusRec w;
    w.show();
    w.CBCompras->setChecked(true);
    // Exporting by series A of purchases puts "A" into serieCompras, the eighth input.
    w.RBSerieCompras->setChecked(true);
    w.CBSerieCompras->setCurrentText(QStringLiteral("A"));
    rellenar(w);
    w.Notebook->setCurrentIndex(w.PaginaUltima());
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Proceso de exportación realizado correctamente"));
    w.BBSiguiente->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The file ends with a newline, so splitting on '\n' yields one element more than there are
    // rows.
    const QList<QByteArray> lineas = leerExportado(fichero("XDiario.txt")).split('\n');
    ASSERT_EQ(lineas.size(), entradas.size() + 1);
    QStringList recibido;
    for (int i = 0; i < entradas.size(); ++i)
        recibido << QString::fromLatin1(lineas[i].mid(54, 25)).trimmed();
    EXPECT_EQ(recibido.join(QLatin1Char('|')).toStdString(),
              "0|1|0|0|NULO|NULO||A||01-MAR-202|31-MAR-202|FA|700000000|430000000|477000000|477050000||600000000|"
              "400000000|472000000|472050000|475010000|EURO|NULO|NULO|NULO");
}

// Tickets in Contapro: the sales page (whose VAT account the tickets take) and the ticket page are
// walked, the other settings pages are not; a ticket root left empty is refused naming its row and
// page, with that edit in front.
TEST_F(ExportarVentanasTest, ContaproTicketsWalkTheirPagesAndNeedTheirRoots)
{
    TFRExportarContaproRec w;
    w.show();
    // Ticking tickets in Contapro also calls for the sales page, whose VAT account the tickets
    // use.
    w.CBTPV->click();
    rellenar(w);
    // The cash-desk root is left empty so the ticket page refuses it.
    w.ECajaTPV3->clear();
    QList<int> paginas;
    // Bounded to four steps so that a wrong flow cannot loop; each step records the page it lands
    // on.
    for (int paso = 0; paso < 4 && pagina(w) != w.PaginaTPV(); ++paso) {
        w.BBSiguiente->click();
        paginas << pagina(w);
    }
    EXPECT_EQ(paginas, (QList<int>{1, w.PaginaVentas(), w.PaginaTPV()}));
    dialogos->answerBox(QDialog::Accepted,
                        QStringLiteral("El nivel 3 no puede quedar vacío: escriba la raíz de «Caja» en la página «Configuración TPV» "
                                       "(por ejemplo 570)."));
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaTPV());
    // The refused edit is given the focus, so the user types straight into it.
    EXPECT_EQ(w.focusWidget(), w.ECajaTPV3);
    w.ECajaTPV3->setText(QStringLiteral("570"));
    w.BBSiguiente->click();
    EXPECT_EQ(pagina(w), w.PaginaUltima());
    w.reject();
}

// A March export of sales to the four files; today's date in the short date format.
TEST_F(ExportarVentanasTest, ContaproWritesItsFourFiles)
{
    TFRExportarContaproRec w;
    w.show();
    w.CBVentas->setChecked(true);
    // In Contapro, ticking one kind of document disables the others.
    EXPECT_FALSE(w.CBCompras->isEnabled());
    EXPECT_FALSE(w.CBTPV->isEnabled());
    rellenar(w);
    w.Notebook->setCurrentIndex(w.PaginaUltima());
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Proceso de exportación realizado correctamente"));
    w.BBSiguiente->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The single row of fechas.txt, in CRLF; today's date is built the same way so the test holds
    // on any day.
    EXPECT_EQ(leerExportado(fichero("fechas.txt")),
              "\"MI EMPRESA\"," + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1()
                  + ",1,\"01/03/2026\",\"31/03/2026\",2,4,\"FA\",\"\",\"\",\"\",\"A\",\"W\",\"EURO\"\r\n");
    const QList<QByteArray> apuntes = leerExportado(fichero("apuntes.txt")).split('\n');
    // \xD1 is Ñ in Windows-1252, the files' encoding. The literal is split after it because a hex
    // escape would otherwise swallow the following hex digit "A". Text fields are space-padded to
    // their width inside the quotes.
    EXPECT_EQ(apuntes.first(), QByteArray("1,\"0305\",\"430000012\",\"D\",\"         113,67\",\"N/FRA. A/1 PE\xD1" "A MODAS"
                                          "              \",\"FA\",T,\"\"\r"));
    EXPECT_EQ(leerExportado(fichero("plan.txt")).split('\n').first(), QByteArray("\"430000012\",\"PE\xD1" "A MODAS                         \"\r"));
    EXPECT_TRUE(leerExportado(fichero("auxiliar.txt")).startsWith("\"430000012\",\"S\",\"N\",\"\",\"C/ MAYOR 1"));
}

// Nine-digit accounts do not fit the eight of the single-file journal: the export stops naming the
// row and field, and the previous file stays as it was.
TEST_F(ExportarVentanasTest, AFailedExportLeavesThePreviousFile)
{
    // A previous export's file, which a failed run must leave untouched.
    QFile previo(fichero("Conexion.txt"));
    ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
    previo.write("anterior\r\n");
    previo.close();
    TFRExportarScPlus w;
    w.show();
    // ScPlus has no bank export, so its banks tick box is hidden.
    EXPECT_TRUE(w.CBBancos->isHidden());
    w.CBVentas->setChecked(true);
    rellenar(w);
    w.Notebook->setCurrentIndex(w.PaginaUltima());
    // With levels 3 + 2 + 4, accounts have nine digits and do not fit ScPlus's account field, so
    // the export fails on the first invoice.
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("No se pudo llevar a cabo la exportación. Error: Factura A/1, campo CUENTA"));
    w.BBSiguiente->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // The previous file keeps its content, and no other file, hidden or not, is left beside it.
    EXPECT_EQ(leerExportado(fichero("Conexion.txt")), QByteArray("anterior\r\n"));
    EXPECT_EQ(QDir(carpeta()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Conexion.txt")});

    // with eight-digit roots it goes through
    dm->DatosEmpresa.DigitosN5 = 3;
    TFRExportarScPlus bien;
    bien.show();
    bien.CBVentas->setChecked(true);
    rellenar(bien);
    bien.Notebook->setCurrentIndex(bien.PaginaUltima());
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Proceso de exportación realizado correctamente"));
    bien.BBSiguiente->click();
    const QList<QByteArray> l = leerExportado(fichero("Conexion.txt")).split('\n');
    ASSERT_GT(l.size(), 3);
    // Header row: the AS tag, the date, and the concept padded with fourteen spaces; the trailing
    // \r remains because lines were split on '\n'.
    EXPECT_EQ(l[0], QByteArray("AS|05-03-2026|N/FRA. A/1 PE\xD1" "A MODAS" + QByteArray(14, ' ') + "\r"));
    // Entry rows are 108 bytes long, the trailing \r included.
    EXPECT_EQ(l[1].size(), 108);
}

// Sees the progress window while the rows are written.
template <class Asistente>
class Observado : public Asistente
{
public:
    // Records whether a progress window is already a visible child when the export starts. After
    // the base export has written the rows, it reads that window's text through the same pointer.
    void ExportarDatos() override
    {
        auto *p = this->template findChild<ProgressWindow *>();
        visible = p && p->isVisible();
        Asistente::ExportarDatos();
        texto = p ? p->text() : QString();
    }
    bool visible = false;
    QString texto;
};

TEST_F(ExportarVentanasTest, AProgressWindowIsShownWhileTheRowsAreWrittenAndGoesAway)
{
    Observado<TFRExportarContaplusRec> w;
    w.show();
    w.CBVentas->setChecked(true);
    rellenar(w);
    w.Notebook->setCurrentIndex(w.PaginaUltima());
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("Proceso de exportación realizado correctamente"));
    w.BBSiguiente->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.texto, QStringLiteral("Escribiendo los ficheros..."));
    // Once the export is done, no progress window is left as a child of the wizard.
    EXPECT_EQ(w.findChild<ProgressWindow *>(), nullptr);

    // a failed export (nine-digit accounts in the eight of ScPlus) takes it away as well
    Observado<TFRExportarScPlus> mal;
    mal.show();
    mal.CBVentas->setChecked(true);
    rellenar(mal);
    mal.Notebook->setCurrentIndex(mal.PaginaUltima());
    dialogos->answerBox(QDialog::Accepted, QStringLiteral("No se pudo llevar a cabo la exportación. Error: Factura A/1, campo CUENTA"));
    mal.BBSiguiente->click();
    // The failure path also showed the window and then removed it.
    EXPECT_EQ(mal.result(), QDialog::Rejected);
    EXPECT_TRUE(mal.visible);
    EXPECT_EQ(mal.findChild<ProgressWindow *>(), nullptr);
}

// Enter moves on from edit to edit as in the record windows; the desk code is a whole number in
// the program's numeric edit, so a letter or the keypad's decimal key changes nothing.
TEST_F(ExportarVentanasTest, EnterMovesBetweenTheEditsAndTheDeskCodeIsANumericEdit)
{
    TFRExportarContaproRec w;
    w.show();
    w.activateWindow();
    w.CBVentas->setChecked(true);
    w.Notebook->setCurrentIndex(w.PaginaVentas());
    QApplication::processEvents();
    w.EVentas3->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.EVentas3);
    // sendEvent delivers the key directly to the edit, so the test does not depend on the window
    // manager's focus; Return moves to the next level's edit.
    QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w.EVentas3, &intro);
    EXPECT_EQ(QApplication::focusWidget(), w.EVentas4);
    // The keypad's Enter moves the focus the same way as Return.
    QKeyEvent introTeclado(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w.EVentas4, &introTeclado);
    EXPECT_EQ(QApplication::focusWidget(), w.EVentas5);
    EXPECT_EQ(pagina(w), w.PaginaVentas()) << "Enter in an edit does not press Siguiente";

    // Sales is unticked and tickets ticked, so the desk edit becomes enabled; CBTPV is enabled
    // explicitly first.
    w.Notebook->setCurrentIndex(0);
    w.CBVentas->setChecked(false);
    w.CBTPV->setEnabled(true);
    w.CBTPV->setChecked(true);
    ASSERT_TRUE(w.ECaja->isEnabled());
    EXPECT_TRUE(w.ECaja->property("numerico").toBool());
    EXPECT_EQ(w.ECaja->text(), QStringLiteral("-1"));
    w.ECaja->setFocus();
    // Selecting all means the first key replaces the text. Traced: "2" replaces -1, "a" and the
    // keypad's "." are ignored, and "-" leaves -2.
    w.ECaja->selectAll();
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        const char *texto;
    } teclas[] = {{Qt::Key_2, Qt::NoModifier, "2"}, {Qt::Key_A, Qt::NoModifier, "a"},
                  {Qt::Key_Period, Qt::KeypadModifier, "."}, {Qt::Key_Minus, Qt::NoModifier, "-"}};
    for (const auto &t : teclas) {
        QKeyEvent k(QEvent::KeyPress, t.tecla, t.mod, QString::fromLatin1(t.texto));
        QApplication::sendEvent(w.ECaja, &k);
    }
    EXPECT_EQ(w.ECaja->text(), QStringLiteral("-2"));
    w.reject();
}

// A Basque workstation: every caption of the three wizards has its row and is shown translated,
// and the checks speak Basque too.
TEST_F(ExportarVentanasTest, BasqueCaptionsAndMessages)
{
    // A dictionary kept apart from the installed language, used only to look captions up.
    const TIdioma eus(QStringLiteral("EUS"));
    // Walks every page, because each page shows its own captions; duplicates across pages are
    // dropped.
    auto captions = [](TFRExportarMasterRec &w) {
        QStringList r;
        for (int i = 0; i < w.Notebook->count(); ++i) {
            w.Notebook->setCurrentIndex(i);
            r << RotulosVentana(w);
        }
        r.removeDuplicates();
        return r;
    };
    // Factories, so each language gets a new window built after that language is installed.
    const std::function<std::unique_ptr<TFRExportarMasterRec>()> ventanas[] = {
        [] { return std::make_unique<TFRExportarContaplusRec>(); },
        [] { return std::make_unique<TFRExportarContaproRec>(); },
        [] { return std::make_unique<TFRExportarScPlus>(); }};
    for (const auto &crear : ventanas) {
        QStringList es, eu;
        {
            auto w = crear();
            w->show();
            es = captions(*w);
        }
        // instalar returns the language it replaced, which is put back once the Basque window is
        // gone.
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
        {
            auto w = crear();
            w->show();
            eu = captions(*w);
            // Only for the first wizard, the refusal on page 0 is also checked with its Basque
            // text.
            if (&crear == &ventanas[0]) {
                dialogos->answerBox(QDialog::Accepted, QStringLiteral("Esportatu nahi dituzun dokumentuak hautatu behar dituzu"));
                w->Notebook->setCurrentIndex(0);
                w->BBSiguiente->click();
            }
        }
        TIdioma::instalar(std::move(previo));
        SCOPED_TRACE(es.value(0).toStdString());
        QStringList sinFila, sinTraducir;
        // Every Spanish caption must have a dictionary row. A caption whose translation differs
        // but which still appears in the Basque window counts as untranslated.
        for (const QString &c : es) {
            if (!eus.TieneEtiqueta(c))
                sinFila << c;
            else if (eus.BuscarDiccionario(c) != c && eu.contains(c))
                sinTraducir << c;
        }
        EXPECT_TRUE(sinFila.isEmpty()) << sinFila.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(sinTraducir.isEmpty()) << sinTraducir.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace
