// The receipt and remittance windows and actions on a real database: the closed-remittance
// question, the bank data that follow the customer, the remittance actions (concepts, dates,
// verification with "DocMal.txt", "remesa.txt" byte for byte), the selection window (tri-state
// criteria, 10 + 20 + 30 into one remittance, nothing left marked after a failure) and the list
// actions with their captions.
#include "forms/FormsFixture.h"
#include "SuperUsuario.h"
#include "core/IUrlOpener.h"
#include "core/TConstantes.h"
#include "core/TUtilFicheros.h"
#include "data/TPermisos.h"
#include "data/TRegistroVentanas.h"
#include "documents/RegistroDocumentos.h"
#include "documents/actions/TDMAcciones.h"
#include "documents/treasury/TFRDatosCobro.h"
#include "documents/treasury/TFRDatosDocumentoCobro.h"
#include "documents/treasury/TFRDatosPago.h"
#include "forms/admin/TFRErroresRecibos.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TVistaListaSeleccion.h"
#include "forms/framework/TTFRBrowse.h"
#include "documents/treasury/TFrNuevoCobro.h"
#include "documents/treasury/TFrNuevoPago.h"
#include "documents/treasury/TServicioRemesa.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QLabel>
#include <QPushButton>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class Abridor : public IUrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        abiertos << url.toLocalFile();
        return true;
    }
    QStringList abiertos;
};

class RemesasVentanasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarDocumentos();
        // Its windows and actions are reached by name as ADMIN, with the rows the login gives them.
        qvtest::EntraComo(*dm);
        constantes.setRaizDatos(tmp.filePath(QStringLiteral("datos")));
        TConstantes::SetGlobal(&constantes);
        TUtilFicheros::setUrlOpener(&abridor);
        for (const char *s : {
                 "INSERT INTO TBANCO (CODIGO, NOMBRE, CUENTACONTABLE) VALUES (3, 'BANCO DE LA CASA', '5720001')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, CUENTACORRIENTE, DIGITOCONTROL, IBAN, BIC) "
                 "VALUES (5, 'TIENDA SUR', 2100, 813, 123456789, 61, 'ES7921000813610123456789', 'CAIXESBBXXX')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, ENTIDAD, AGENCIA, CUENTACORRIENTE, DIGITOCONTROL, IBAN, BIC) "
                 "VALUES (8, 'MODAS NORTE', 2095, 611, 1000000001, 4, 'ES9620950611041000000001', 'BASKES2BXXX')",
                 "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (123, 'CLIENTE 123')",
                 "INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, FECHAFACTURA, C_DIVISA) "
                 "VALUES (70, 'A', 57, 5, '2026-05-01', 'EURO')",
                 "INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO) VALUES (12, '2026-05-10', 'A', 3, 'EURO', 0)",
                 "INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_BANCO, C_DIVISA, EMITIDO) VALUES (13, '2026-05-10', 'A', 3, 'EURO', 1)"})
            sql(QString::fromUtf8(s));
        sql(QStringLiteral("SET GENERATOR GC_COBRO TO 20"));
    }
    void TearDown() override
    {
        TUtilFicheros::setUrlOpener(nullptr);
        TConstantes::SetGlobal(nullptr);
        for (const char *n : {"TFRDatosDocumentoCobro", "TFRDatosDocumentoPago", "TFRDatosCobro", "TFRDatosPago", "TFrNuevoCobro",
                              "TFrNuevoPago", "AccionDocumento.AcVerFactura", "AccionDocumento.AcNuevoCobro",
                              "AccionDocumento.AcMeterEnCobro", "AccionDocumento.AcNuevoPago", "AccionDocumento.AcMeterEnPago"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        FormsDbTest::TearDown();
    }
    void recibo(int codigo, const QVariant &cobro, double importe, int cliente = 5, const char *vence = "2026-05-20",
                int pagado = 0)
    {
        sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_FACTURA, C_CLIENTE, C_COBRO, IMPORTE, FECHAVENCIMIENTO, C_DIVISA, "
                           "CONCEPTO, PAGADO, C_BANCO, IBAN, BIC, DIGITOCONTROL) VALUES (?, 70, ?, ?, ?, ?, 'EURO', 'CUOTA', ?, 3, "
                           "'ES7921000813610123456789', 'CAIXESBBXXX', 12)"),
            {codigo, cliente, cobro, importe, QString::fromLatin1(vence), pagado});
    }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }
    // The remittance form on `codigo`, as its list opens it: in edit, inside the list's transaction.
    std::unique_ptr<TFRDatosCobro> abrirCobro(int codigo)
    {
        if (!db().defaultTransaction().inTransaction())
            db().defaultTransaction().start();
        dm->TCobro.open();
        EXPECT_TRUE(dm->TCobro.locate(QStringLiteral("CODIGO"), codigo));
        dm->TCobro.edit();
        return std::make_unique<TFRDatosCobro>();
    }

    TConstantes constantes;
    Abridor abridor;
};

// A receipt of an issued remittance asks; "No" shows it read-only with "..." off; "Yes" edits with
// bank and currency fixed. A free receipt shows "Sin Cobro" and its bank can be changed.
TEST_F(RemesasVentanasTest, ReceiptOfClosedRemittanceAsksBeforeEditing)
{
    recibo(1, 13, 10);
    recibo(2, QVariant(), 10);
    db().defaultTransaction().start();
    dm->TRecibo.open();
    for (bool si : {false, true}) {
        SCOPED_TRACE(si);
        ASSERT_TRUE(dm->TRecibo.locate(QStringLiteral("CODIGO"), 1));
        dm->TRecibo.edit();
        dialogos->answerBox(si ? MsgBox::IdYes : MsgBox::IdNo, QStringLiteral("incluido en el cobro nº 13"));
        TFRDatosDocumentoCobro f;
        EXPECT_EQ(f.Consultando, !si);
        EXPECT_EQ(f.BBuscarCliente->isEnabled(), si);
        if (si) {
            EXPECT_FALSE(f.DBLBanco->isEnabled());
            EXPECT_FALSE(f.DBLDivisa->isEnabled());
        }
        EXPECT_EQ(dm->TRecibo.isEditing(), si);
        if (dm->TRecibo.isEditing())
            dm->TRecibo.cancel();
    }
    ASSERT_TRUE(dm->TRecibo.locate(QStringLiteral("CODIGO"), 2));
    dm->TRecibo.edit();
    TFRDatosDocumentoCobro libre;
    EXPECT_TRUE(libre.DBLBanco->isEnabled());
    EXPECT_EQ(dm->TRecibo.fieldByName(QStringLiteral("C_COBRO"))->displayText(), QStringLiteral("Sin Cobro"));
    // Customer 5 to 8 copies 8's account, IBAN and BIC; 8 again copies them again.
    dm->TRecibo.fieldByName(QStringLiteral("C_CLIENTE"))->setValue(8);
    EXPECT_EQ(dm->TRecibo.fieldValue(QStringLiteral("IBAN")).toString(), QStringLiteral("ES9620950611041000000001"));
    EXPECT_EQ(dm->TRecibo.fieldValue(QStringLiteral("BIC")).toString(), QStringLiteral("BASKES2BXXX"));
    EXPECT_EQ(dm->TRecibo.fieldValue(QStringLiteral("ENTIDAD")).toInt(), 2095);
    dm->TRecibo.fieldByName(QStringLiteral("IBAN"))->clear();
    dm->TRecibo.fieldByName(QStringLiteral("C_CLIENTE"))->setValue(8);
    EXPECT_EQ(dm->TRecibo.fieldValue(QStringLiteral("IBAN")).toString(), QStringLiteral("ES9620950611041000000001"));
    // A customer that does not exist leaves the bank data as they were.
    EXPECT_THROW(dm->TRecibo.fieldByName(QStringLiteral("C_CLIENTE"))->setValue(999), DataSetError);
    EXPECT_EQ(dm->TRecibo.fieldValue(QStringLiteral("BIC")).toString(), QStringLiteral("BASKES2BXXX"));
    dm->TRecibo.cancel();
}

// "Conceptos" with an empty text rebuilds each concept from its invoice; "Igualar Fechas" dates
// every receipt at the remittance; "GSE" writes remesa.txt byte for byte; an empty remittance only
// allows adding.
TEST_F(RemesasVentanasTest, RemittanceActions)
{
    recibo(1, 12, 10.25, 123);
    recibo(2, 12, 20, 123);
    recibo(3, 12, 0.1, 123);
    auto f = abrirCobro(12);
    EXPECT_EQ(f->LDocumentos->text(), QStringLiteral("3"));
    EXPECT_TRUE(f->AcQuitar->isEnabled());

    dialogos->answerInput(QString());
    f->AcCambiarConceptosExecute();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_COBRO = 12 AND CONCEPTO = ?"),
                    {QStringLiteral("Cobro Nº Factura: A/57")}).toInt(), 3);
    f->AcIgualarFechasVtoExecute();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE C_COBRO = 12 AND FECHAVENCIMIENTO = '2026-05-10'")).toInt(), 3);

    const QString carpeta = tmp.filePath(QStringLiteral("conta"));
    QDir().mkpath(carpeta);
    // Set as the company form would, apart from the remittance's held transaction.
    db().executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DIRCONTABILIDAD = ?"), {carpeta}, Writes::Repeatable);
    dm->TEmpresaEjercicio.close();
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha contabilizado la Remesa: 12"));
    f->AcContabilizarGSEExecute();
    QFile remesa(carpeta + QStringLiteral("/remesa.txt"));
    ASSERT_TRUE(remesa.open(QIODevice::ReadOnly));
    EXPECT_EQ(remesa.readAll().toStdString(), std::string("0120260510" "5720001\r\n"
                                                          "024300123 0000001025\r\n"
                                                          "024300123 0000002000\r\n"
                                                          "024300123 0000000010\r\n"
                                                          "0300030000003035\r\n"));
    f->reject();
    f.reset();
    db().defaultTransaction().rollback();

    auto vacio = abrirCobro(13);
    for (QAction *a : {vacio->AcVerificar, vacio->AcTodosPagados, vacio->AcQuitar, vacio->AcModificar, vacio->AcMarcarPagado})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(vacio->AcAniadir->isEnabled());
}

// Cancelling the remittance after an accepted "&Editar" asks before discarding; after a cancelled
// one it does not.
TEST_F(RemesasVentanasTest, CancelAfterEditAsks)
{
    recibo(1, 12, 10);
    for (bool aceptado : {false, true}) {
        SCOPED_TRACE(aceptado);
        auto f = abrirCobro(12);
        dialogos->answerDialog([aceptado](QDialog &) { return int(aceptado ? QDialog::Accepted : QDialog::Rejected); },
                               QStringLiteral("TFRDatosDocumentoCobro"));
        f->AcModificarExecute();
        EXPECT_EQ(f->RecibosModificados, aceptado);
        if (aceptado) {
            dialogos->answerBox(MsgBox::IdNo, QStringLiteral("Se han modificado datos de los documentos de cobro"));
            EXPECT_FALSE(f->FormCloseQuery(QDialog::Rejected));
        } else {
            EXPECT_TRUE(f->FormCloseQuery(QDialog::Rejected));
        }
        f.reset();
        if (dm->TCobro.isEditing())
            dm->TCobro.cancel();
        db().defaultTransaction().rollback();
    }
}

// The values remesa.txt cannot hold are refused naming them, before any byte is written.
TEST(RemesaGSE, ValuesThatDoNotFitAreRefused)
{
    struct Caso {
        const char *nombre;
        QList<ReciboGSE> recibos;
        const char *error;
    } casos[] = {
        {"cliente 100000", {{1, 100000, 10}}, "El cliente 100000 del recibo 1 no cabe en una cuenta 430 de remesa.txt"},
        {"cliente 99999 cabe", {{1, 99999, 10}}, nullptr},
        {"sin cliente", {{7, QVariant(), 10}}, "El recibo 7 no tiene cliente"},
        {"once cifras", {{2, 5, 100000000.00}}, "El importe del recibo 2 (10000000000 céntimos) no cabe en remesa.txt"},
        {"diez cifras caben", {{2, 5, 99999999.99}}, nullptr},
        {"negativo", {{3, 5, -12.5}}, "El importe del recibo 3 es negativo y no cabe en remesa.txt"},
        {"total de once cifras", {{1, 5, 60000000}, {2, 5, 60000000}}, "El total de la remesa (12000000000 céntimos) no cabe en remesa.txt"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            const QStringList l = TServicioRemesa::LineasGSE(QDate(2026, 5, 10), QStringLiteral("572"), c.recibos);
            EXPECT_EQ(c.error, nullptr) << "sin error";
            EXPECT_EQ(l.size(), c.recibos.size() + 2);
        } catch (const DataSetError &e) {
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message().toStdString(), std::string(c.error));
        }
    }
    QList<ReciboGSE> muchos;
    for (int i = 0; i < 10000; ++i)
        muchos << ReciboGSE{i, 5, 1};
    EXPECT_THROW(TServicioRemesa::LineasGSE(QDate(2026, 5, 10), QString(), muchos), DataSetError);
    muchos.removeLast();
    EXPECT_EQ(TServicioRemesa::LineasGSE(QDate(2026, 5, 10), QString(), muchos).last(), QStringLiteral("0399990000999900"));
}

// "Verificar" with findings offers no "Continuar"; "Ver Incidencias" writes DocMal.txt in the
// user's data folder and opens it; "Cancelar" on "Ver. SEPA" stops the caller.
TEST_F(RemesasVentanasTest, VerificationFindings)
{
    recibo(1, 12, 0, 5, "2026-05-20", 1);
    sql(QStringLiteral("UPDATE TRECIBO SET IBAN = NULL WHERE CODIGO = 1"));
    auto f = abrirCobro(12);
    bool continuarVisible = true;
    dialogos->answerDialog([&](QDialog &d) {
        continuarVisible = static_cast<TFRErroresRecibos &>(d).BContinuar->isVisibleTo(&d);
        return int(TFRErroresRecibos::VerIncidencias);
    }, QStringLiteral("TFRErroresRecibos"));
    EXPECT_THROW(f->ValidarDocumentos(f->AcVerificar, 0), SilentAbort);
    EXPECT_FALSE(continuarVisible);
    ASSERT_EQ(abridor.abiertos.size(), 1);
    EXPECT_TRUE(abridor.abiertos[0].startsWith(tmp.filePath(QStringLiteral("datos")))) << abridor.abiertos[0].toStdString();
    QFile mal(abridor.abiertos[0]);
    ASSERT_TRUE(mal.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(mal.readAll());
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Aviso\nNº Recibo: 1 Concepto: CUOTA\nEl recibo no tiene IBAN\n")
                                 + QString(37, QLatin1Char('-')))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Aviso\n")), 3);
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_TRUE(static_cast<TFRErroresRecibos &>(d).BContinuar->isVisibleTo(&d));
        return int(TFRErroresRecibos::Cancelar);
    });
    try {
        f->ValidarDocumentos(f->AcVerificaSEPA, 190);
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Proceso detenido por el usuario"));
    }
}

// Tri-state paid criterion, then 10 + 20 + 30 into one remittance; the lists reload without them.
TEST_F(RemesasVentanasTest, SelectionWindowMakesOneRemittance)
{
    recibo(1, QVariant(), 10);
    recibo(2, QVariant(), 20);
    recibo(3, QVariant(), 30, 5, "2026-05-20", 1);
    recibo(4, QVariant(), 40, 5, "2026-06-30");
    recibo(5, 12, 50);
    TFrNuevoCobro w;
    EXPECT_EQ(w.CDSPosibles->rowCount(), 4);
    EXPECT_THROW(w.Seleccionar(0), DataSetError);   // no criterion ticked
    // A criterion that cannot be read is refused with its own message and moves nothing.
    const struct {
        QGroupBox *grupo;
        std::function<void()> preparar;
        const char *mensaje;
    } malos[] = {
        {w.GBCliente, [&] { w.ECliente->setText(QStringLiteral("x5")); }, "\"x5\" no es un número"},
        {w.GBBancoCliente, [&] { w.EEntidad->setText(QStringLiteral("21a")); }, "La entidad debe ser un número"},
        {w.GBFecha, [&] { w.DEDesde->setDate(QDate(2026, 6, 1)); w.DEHasta->setDate(QDate(2026, 5, 1)); },
         "La fecha inicial es posterior a la final"},
    };
    for (const auto &m : malos) {
        m.grupo->setChecked(true);
        m.preparar();
        try {
            w.Seleccionar(0);
            ADD_FAILURE() << m.mensaje;
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(m.mensaje))) << e.message().toStdString();
        }
        m.grupo->setChecked(false);
    }
    EXPECT_EQ(w.CDSSeleccionados->rowCount(), 0);
    w.GBFecha->setChecked(true);
    w.DEDesde->setDate(QDate(2026, 5, 1));
    w.DEHasta->setDate(QDate(2026, 5, 31));
    struct Paso {
        Qt::CheckState estado;
        int tag;
        int seleccionados;
    } pasos[] = {
        {Qt::Unchecked, 0, 2},        // unpaid only: 10 and 20
        {Qt::PartiallyChecked, 1, 0}, // back, paid or not
        {Qt::PartiallyChecked, 0, 3}, // grey: 10, 20 and the paid 30
    };
    for (const Paso &p : pasos) {
        w.CBPagados->setCheckState(p.estado);
        w.Seleccionar(p.tag);
        EXPECT_EQ(w.CDSSeleccionados->rowCount(), p.seleccionados);
    }
    EXPECT_EQ(w.Vista->EImporte->text(), QStringLiteral("60,00"));
    EXPECT_EQ(w.Vista->ENumero->text(), QStringLiteral("3"));
    w.CBBanco->setCurrentIndex(w.CBBanco->findData(3));
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("Se ha creado el registro de"));
    const int codigo = w.NuevoCobro();
    EXPECT_EQ(codigo, 21);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT SUM(IMPORTE) FROM TRECIBO WHERE C_COBRO = ?"), {codigo}).toDouble(), 60.0);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_BANCO FROM TCOBRO WHERE CODIGO = ?"), {codigo}).toInt(), 3);
    EXPECT_EQ(w.CDSPosibles->rowCount(), 1);
    EXPECT_EQ(w.CDSSeleccionados->rowCount(), 0);
    // Nothing chosen: refused, nothing created.
    EXPECT_THROW(w.NuevoCobro(), DataSetError);
    // A chosen receipt that another user put in a remittance meanwhile: nothing created, no mark left.
    w.CBPagados->setCheckState(Qt::PartiallyChecked);
    w.DEHasta->setDate(QDate(2026, 7, 31));
    w.Seleccionar(0);
    sql(QStringLiteral("UPDATE TRECIBO SET C_COBRO = 12 WHERE CODIGO = 4"));
    try {
        w.NuevoCobro();
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("El documento 4 ya no está libre"))) << e.message().toStdString();
    }
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TCOBRO")).toInt(), 3);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TRECIBO WHERE SELECCIONADO = 1")).toInt(), 0);
}

// A receipt in remittance 12 reads "Editar el Cobro Nº 12" and opens it without creating one;
// "Meter en el último Cobro" stays off until a remittance was opened in the run. A free receipt gets
// a new remittance, kept when its form is accepted and gone when it is cancelled.
TEST_F(RemesasVentanasTest, ListActions)
{
    recibo(1, 12, 10);
    recibo(2, QVariant(), 20);
    recibo(3, QVariant(), 30);
    Query lista(db());
    lista.setSql({QStringLiteral("SELECT A.* FROM TRECIBO A ORDER BY A.CODIGO")});
    lista.open();
    TDMAcciones acciones(*dm);
    acciones.BrowseDataSet = &lista;
    EXPECT_EQ(TDMAcciones::TextoNuevo(true, lista.fieldValue(QStringLiteral("C_COBRO"))), QStringLiteral("Editar el Cobro Nº 12"));
    EXPECT_FALSE(acciones.MeterHabilitado(true, QVariant()));
    EXPECT_EQ(acciones.TextoMeter(true), QStringLiteral("Meter en el último Cobro"));
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM TCOBRO")).toInt();
    dialogos->answerDialog([](QDialog &d) {
        EXPECT_EQ(static_cast<TFRDatosCobro &>(d).Codigo(), 12);
        return int(QDialog::Accepted);
    }, QStringLiteral("TFRDatosCobro"));
    acciones.AcNuevoCobro();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TCOBRO")).toInt(), antes);
    EXPECT_EQ(acciones.TextoMeter(true), QStringLiteral("Meter en el Cobro Nº 12"));

    // A free receipt, its new remittance's form cancelled: nothing stays.
    lista.next();
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); }, QStringLiteral("TFRDatosCobro"));
    EXPECT_THROW(acciones.AcNuevoCobro(), SilentAbort);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TCOBRO")).toInt(), antes);
    EXPECT_TRUE(comprometido(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 2")).isNull());
    // Accepted: a new remittance in the receipt's bank and currency holding it.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFRDatosCobro"));
    acciones.AcNuevoCobro();
    const int nuevo = comprometido(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 2")).toInt();
    EXPECT_GT(nuevo, 13);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_BANCO FROM TCOBRO WHERE CODIGO = ?"), {nuevo}).toInt(), 3);
    EXPECT_EQ(acciones.UltimoCobroCreado, nuevo);
    // The third receipt into that last remittance.
    lista.next();
    EXPECT_TRUE(acciones.MeterHabilitado(true, lista.fieldValue(QStringLiteral("C_COBRO"))));
    acciones.AcMeterEnCobro();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_COBRO FROM TRECIBO WHERE CODIGO = 3")).toInt(), nuevo);
}

// A paid receipt's "P" cell is white on green, a returned one's "D" cell white on red; every other
// cell keeps the grid's colours.
TEST_F(RemesasVentanasTest, PaidAndReturnedCellsAreColoured)
{
    recibo(1, 12, 10, 5, "2026-05-20", 1);
    recibo(2, 12, 20);
    recibo(3, 12, 30);
    sql(QStringLiteral("UPDATE TRECIBO SET DEVUELTO = 1 WHERE CODIGO = 2"));
    auto f = abrirCobro(12);
    DataSetModel *m = f->DBGRecibos->dataModel();
    const int codigo = m->columnOf(QStringLiteral("CODIGO")), p = m->columnOf(QStringLiteral("PAGADO")),
              d = m->columnOf(QStringLiteral("DEVUELTO")), importe = m->columnOf(QStringLiteral("IMPORTE"));
    ASSERT_TRUE(codigo >= 0 && p >= 0 && d >= 0 && importe >= 0);
    ASSERT_EQ(m->rowCount(), 3);
    const QColor verde(0, 128, 0), rojo(Qt::red), blanco(Qt::white), ninguno;
    const struct {
        int recibo, columna;
        QColor fondo, texto;
    } casos[] = {
        {1, p, verde, blanco}, {1, d, ninguno, ninguno}, {1, importe, ninguno, ninguno},
        {2, d, rojo, blanco},  {2, p, ninguno, ninguno},  {3, p, ninguno, ninguno}, {3, d, ninguno, ninguno},
    };
    for (const auto &c : casos) {
        int fila = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, codigo)).toInt() == c.recibo)
                fila = r;
        ASSERT_GE(fila, 0) << c.recibo;
        const QModelIndex i = m->index(fila, c.columna);
        EXPECT_EQ(m->data(i, Qt::BackgroundRole).value<QColor>(), c.fondo) << c.recibo << " " << c.columna;
        EXPECT_EQ(m->data(i, Qt::ForegroundRole).value<QColor>(), c.texto) << c.recibo << " " << c.columna;
    }
}

// The payment-document twin makes its remittance in the document's bank; a receipt whose invoice is
// gone is refused naming it.
TEST_F(RemesasVentanasTest, PaymentDocumentActionsAndMissingInvoice)
{
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')"));
    sql(QStringLiteral("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, IMPORTE, C_DIVISA, C_BANCO) VALUES (1, 7, 15, 'EURO', 3)"));
    Query docs(db());
    docs.setSql({QStringLiteral("SELECT A.* FROM TDOCPAGO A ORDER BY A.CODIGO")});
    docs.open();
    TDMAcciones acciones(*dm);
    acciones.BrowseDataSet = &docs;
    EXPECT_EQ(TDMAcciones::TextoNuevo(false, docs.fieldValue(QStringLiteral("C_PAGO"))), QStringLiteral("Nuevo Pago"));
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Accepted); }, QStringLiteral("TFRDatosPago"));
    acciones.AcNuevoPago();
    const QVariant pago = comprometido(QStringLiteral("SELECT C_PAGO FROM TDOCPAGO WHERE CODIGO = 1"));
    ASSERT_FALSE(pago.isNull());
    EXPECT_EQ(comprometido(QStringLiteral("SELECT C_BANCO FROM TPAGO WHERE CODIGO = ?"), {pago}).toInt(), 3);
    EXPECT_EQ(acciones.UltimoPagoCreado, pago.toInt());
    EXPECT_EQ(acciones.TextoMeter(false), QStringLiteral("Meter en el Pago Nº ") + pago.toString());
    EXPECT_EQ(acciones.UltimoCobroCreado, 0);

    sql(QStringLiteral("INSERT INTO TRECIBO (CODIGO, C_CLIENTE, IMPORTE, C_DIVISA) VALUES (9, 5, 10, 'EURO')"));
    Query recibos(db());
    recibos.setSql({QStringLiteral("SELECT A.* FROM TRECIBO A WHERE A.CODIGO = 9")});
    recibos.open();
    acciones.BrowseDataSet = &recibos;
    try {
        acciones.AcVerFactura();
        ADD_FAILURE() << "sin error";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se encuentra la factura"))) << e.message().toStdString();
    }
}

// The receipts list shows the actions with the captions of its current row.
TEST_F(RemesasVentanasTest, ReceiptListCaptions)
{
    recibo(1, 12, 10);
    qvtest::EntraSuperUsuario(*dm);
    QStringList textos;
    dialogos->answerDialog([&](QDialog &d) {
        static_cast<TTFRBrowse &>(d).Releer();   // what showing the list does
        for (QAction *a : d.findChildren<QAction *>())
            textos << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return int(QDialog::Rejected);
    });
    EXPECT_THROW(GestionRecibos(nullptr, true), SilentAbort);
    EXPECT_TRUE(textos.contains(QStringLiteral("Editar el Cobro Nº 12"))) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Meter en el último Cobro (off)"))) << textos.join(QLatin1Char('|')).toStdString();
}

// The payment twins open on a new payment (posted first, so documents can be linked) and on the
// payment-document selection.
TEST_F(RemesasVentanasTest, PaymentWindowsOpen)
{
    sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')"));
    sql(QStringLiteral("INSERT INTO TDOCPAGO (CODIGO, C_PROVEEDOR, IMPORTE, C_DIVISA) VALUES (1, 7, 15, 'EURO')"));
    TFrNuevoPago w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nuevo Pago"));
    EXPECT_EQ(w.CDSPosibles->rowCount(), 1);
    db().defaultTransaction().start();
    dm->TPago.open();
    dm->TPago.insert();
    TFRDatosPago p;
    EXPECT_EQ(dm->TPago.state(), DataSetState::Edit);
    EXPECT_FALSE(p.AcVerificar->isVisible());
    EXPECT_TRUE(p.AcAniadir->isEnabled());
}

} // namespace
