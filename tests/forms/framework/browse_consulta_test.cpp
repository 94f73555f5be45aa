// The query browse on the template database: typed filter text reaches the engine as a value,
// every change reopens on the same record, and a change that fails leaves the list as it was.
#include "browse_fixture.h"

#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QToolButton>

namespace {

class BrowseConsulta : public BrowseTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BrowseTest::SetUp());
        const QList<QPair<int, QString>> clientes = {{801, "GARCIA"},  {802, "Algarrobo"}, {803, "O'NEIL"},
                                                     {804, "50% OFF"}, {805, "5000 OFF"},  {806, "A_B"},
                                                     {807, "AXB"},     {808, "MADRID-SUR"}};
        for (const auto &c : clientes)
            sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (?, ?, 0, 0)", {c.first, c.second});
        sql("UPDATE TCLIENTE SET BAJA = 1 WHERE CODIGO = 807");
        sql("UPDATE TCLIENTE SET POBLACION = 'MADRID' WHERE CODIGO IN (801, 802)");
        b = std::make_unique<TTFRBrowseQuery>(nullptr, nullptr, &dm->TCliente);
        b->setSQL({"SELECT A.CODIGO, A.RAZONSOCIAL, A.POBLACION, A.BAJA FROM TCLIENTE A", "WHERE 1=1",
                   "AND A.CODIGO >= 801", "AND A.BAJA BETWEEN 0 AND 1", "ORDER BY A.CODIGO"});
        b->UsarEsteNombreDeFormulario = QStringLiteral("FRBClientesAz");
        b->TformDeDatos = kFicha;
        b->TieneFiltrosBoolean = true;
        b->TieneFiltrosNumerico = true;
        b->AddFiltroBoolean("Baja", "AND A.BAJA", false, 2);
        b->show();
    }
    void TearDown() override
    {
        b.reset();
        BrowseTest::TearDown();
    }
    QList<int> codigos()
    {
        QList<int> r;
        Query &q = *b->QDatos;
        for (q.first(); !q.eof(); q.next())
            r << q["CODIGO"].asInteger();
        return r;
    }
    // The quick filter's entry of a field, by the caption the list shows for it.
    void campoFiltro(const QString &nombre)
    {
        b->CBFiltroRS->setCurrentIndex(b->CBFiltroRS->findText(b->QDatos->fieldByName(nombre)->displayLabel()));
    }
    QString filtra(const QString &texto)
    {
        b->EFiltroRS->setText(texto);
        return mensaje([&] { b->AplicarFiltroRapido(); });
    }

    std::unique_ptr<TTFRBrowseQuery> b;
};

TEST_F(BrowseConsulta, QuickFilterTextIsAValueNeverSql)
{
    campoFiltro("RAZONSOCIAL");
    struct {
        const char *texto;
        QList<int> esperado;
    } casos[] = {
        {"gar", {801, 802}},
        {"o'n", {803}},
        {"50%", {804}},       // not 5000
        {"A_B", {806}},       // not AXB
        {"-OFF", {801, 802, 803, 806, 807, 808}},
        {"-", {808}},
        {"null", {}},
        {"NOT NULL", {801, 802, 803, 804, 805, 806, 807, 808}},
        {"' OR 1=1 --", {}},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(filtra(c.texto), QString()) << c.texto;
        EXPECT_EQ(codigos(), c.esperado) << c.texto;
    }
    campoFiltro("POBLACION");
    EXPECT_EQ(filtra("NULL"), QString());
    EXPECT_EQ(codigos(), (QList<int>{803, 804, 805, 806, 807, 808}));
    EXPECT_EQ(filtra("-MADRID"), QString());
    EXPECT_EQ(codigos(), QList<int>{});   // empty towns do not count as "not containing"
    EXPECT_EQ(filtra(""), QString());
    EXPECT_EQ(codigos().size(), 8);
    EXPECT_EQ(b->QDatos->sqlText(), b->Modelo().base().join('\n'));
}

TEST_F(BrowseConsulta, ReopensOnTheSameRecord)
{
    ASSERT_TRUE(b->QDatos->locate("CODIGO", 805));
    campoFiltro("RAZONSOCIAL");
    EXPECT_EQ(filtra("OFF"), QString());
    EXPECT_EQ(b->QDatos->fieldValue("CODIGO").toInt(), 805);
    b->Ordenar(b->QDatos->fieldByName("RAZONSOCIAL"));
    EXPECT_EQ(b->QDatos->fieldValue("CODIGO").toInt(), 805);
    EXPECT_EQ(b->Panel[0]->text(), "A.RAZONSOCIAL");
    b->Ordenar(b->QDatos->fieldByName("RAZONSOCIAL"));
    EXPECT_EQ(b->Panel[0]->text(), "A.RAZONSOCIAL DESC");
    EXPECT_EQ(codigos(), (QList<int>{805, 804}));
}

// More customers than the list reads at once: a reopen finds the record it showed further on when
// the list still holds it, and otherwise stays on the first row without reading the list to its end.
TEST_F(BrowseConsulta, ReopensOnTheSameRecordOnlyWhereTheListStillHoldsIt)
{
    {
        Transaction tx(db());
        tx.start();
        Statement st(db(), &tx);
        st.prepare("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (?, ?, 0, 0)");
        for (int c = 2000; c < 3200; ++c) {
            st.setParam(0, c);
            st.setParam(1, c % 2 ? "LEVANTE" : "NORTE");
            st.execute();
        }
        tx.commit();
    }
    b->Releer();
    ASSERT_TRUE(b->QDatos->locate("CODIGO", 3100));
    b->Releer();
    EXPECT_EQ(b->QDatos->fieldValue("CODIGO").toInt(), 3100);
    campoFiltro("RAZONSOCIAL");
    const auto tecleaFiltro = [&](const QString &texto) {
        b->EFiltroRS->setText(texto);
        QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(b->EFiltroRS, &intro);
    };
    tecleaFiltro("norte");   // 3100 is the 551st of the northern ones
    EXPECT_EQ(b->QDatos->fieldValue("CODIGO").toInt(), 3100);
    tecleaFiltro("levante");
    EXPECT_EQ(b->QDatos->fieldValue("CODIGO").toInt(), 2001);
    EXPECT_TRUE(b->QDatos->canFetchMore());
}

TEST_F(BrowseConsulta, BooleanFilterRewritesItsLine)
{
    ASSERT_TRUE(b->CBfiltrosBoolean[0]->isVisibleTo(b.get()));
    EXPECT_EQ(b->CBfiltrosBoolean[0]->checkState(), Qt::PartiallyChecked);
    b->CBfiltrosBoolean[0]->setCheckState(Qt::Checked);
    EXPECT_EQ(codigos(), QList<int>{807});
    b->CBfiltrosBoolean[0]->setCheckState(Qt::Unchecked);
    EXPECT_EQ(codigos().size(), 7);
    b->CBfiltrosBoolean[0]->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(codigos().size(), 8);
}

TEST_F(BrowseConsulta, BadRangesAreRefusedWithTheListAsItWas)
{
    b->CBFiltroNumerico->setCurrentIndex(b->CBFiltroNumerico->findText(b->QDatos->fieldByName("CODIGO")->displayLabel()));
    b->ENumericoInicial->setText("10");
    b->ENumericoFinal->setText("5");
    dialogos->answerBox(MsgBox::IdOk, "El valor inical 10 debe ser menor o igual al final 5");
    b->RxSbActivarFiltroNumerico->setChecked(true);
    EXPECT_EQ(codigos().size(), 8);
    b->RxSbActivarFiltroNumerico->setChecked(false);
    b->ENumericoInicial->setText("8O2");
    dialogos->answerBox(MsgBox::IdOk, "no es un valor entero");
    b->RxSbActivarFiltroNumerico->setChecked(true);
    EXPECT_EQ(codigos().size(), 8);
    b->RxSbActivarFiltroNumerico->setChecked(false);
    b->ENumericoInicial->setText("802");
    b->ENumericoFinal->setText("804");
    b->RxSbActivarFiltroNumerico->setChecked(true);
    EXPECT_EQ(codigos(), (QList<int>{802, 803, 804}));

}

TEST_F(BrowseConsulta, PeriodFilterAndItsBadInput)
{
    sql("UPDATE TCLIENTE SET FECHANACIMIENTO = '1/15/2024' WHERE CODIGO IN (801, 802)");
    b->setSQL({"SELECT A.CODIGO, A.RAZONSOCIAL, A.FECHANACIMIENTO FROM TCLIENTE A", "WHERE 1=1", "AND A.CODIGO >= 801",
               "ORDER BY A.CODIGO"});
    b->Releer();
    ASSERT_EQ(b->CBFiltroFechas->count(), 1);
    b->DTPIni->setDate(QDate(2024, 2, 1));
    b->DTPFin->setDate(QDate(2024, 1, 1));
    dialogos->answerBox(MsgBox::IdOk, "La fecha inicial 01/02/2024 es posterior a la final 01/01/2024");
    b->CBPorPeriodo->setChecked(true);
    EXPECT_EQ(codigos().size(), 8);
    b->DTPIni->setDate(QDate(2024, 1, 1));
    b->DTPFin->setDate(QDate(2024, 1, 31));
    EXPECT_EQ(mensaje([&] { b->AplicarPeriodo(); }), QString());
    EXPECT_EQ(codigos(), (QList<int>{801, 802}));
    b->CBPorPeriodo->setChecked(false);
    EXPECT_EQ(codigos().size(), 8);
}

// A column that holds a time: the interval's last day counts whole, its midnight after it does not.
TEST_F(BrowseConsulta, AnIntervalOfDaysTakesItsWholeLastDay)
{
    sql("UPDATE TCLIENTE SET FECHANACIMIENTO = '1/31/2024 23:59:00' WHERE CODIGO = 801");
    sql("UPDATE TCLIENTE SET FECHANACIMIENTO = '2/1/2024 00:00:00' WHERE CODIGO = 802");
    sql("UPDATE TCLIENTE SET FECHANACIMIENTO = '1/1/2024 00:00:00' WHERE CODIGO = 803");
    sql("UPDATE TCLIENTE SET FECHANACIMIENTO = '12/31/2023 23:59:59' WHERE CODIGO = 804");
    b->setSQL({"SELECT A.CODIGO, A.RAZONSOCIAL, A.FECHANACIMIENTO FROM TCLIENTE A", "WHERE 1=1", "AND A.CODIGO >= 801",
               "ORDER BY A.CODIGO"});
    b->Releer();
    const struct {
        QDate desde, hasta;
        QList<int> filas;
    } casos[] = {
        {QDate(2024, 1, 31), QDate(2024, 1, 31), {801}},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), {801, 803}},
        {QDate(2024, 2, 1), QDate(2024, 2, 1), {802}},
        {QDate(2023, 12, 31), QDate(2024, 1, 1), {803, 804}},
    };
    for (const auto &c : casos) {
        b->CBPorPeriodo->setChecked(false);
        b->DTPIni->setDate(c.desde);
        b->DTPFin->setDate(c.hasta);
        b->CBPorPeriodo->setChecked(true);
        EXPECT_EQ(codigos(), c.filas) << c.desde.toString().toStdString() << " - " << c.hasta.toString().toStdString();
    }
}

TEST_F(BrowseConsulta, ChangeTheDatabaseRefusesLeavesTheListAsItWas)
{
    b->Origenes.insert("RAZONSOCIAL", "A.NO_EXISTE");
    campoFiltro("RAZONSOCIAL");
    EXPECT_FALSE(filtra("GAR").isEmpty());
    EXPECT_EQ(codigos().size(), 8);
    EXPECT_EQ(b->QDatos->sqlText(), b->Modelo().base().join('\n'));
}

TEST_F(BrowseConsulta, OrderingByACalculatedColumnIsRefused)
{
    const int c = b->DBGDatos->dataModel()->columnOf("RAZONSOCIAL");
    EXPECT_TRUE(b->OrdenarPorTitulo(c));
    b->QDatos->close();
    b->QDatos->addCalculatedField("CALC", FieldType::Integer);
    b->Reabrir();
    b->CargarColumnas();
    b->GuardaColumnas.Restaurar(*b->QDatos);
    b->GuardaColumnas.Aplicar();
    const int cc = b->DBGDatos->dataModel()->columnOf("CALC");
    ASSERT_GE(cc, 0);
    EXPECT_EQ(mensaje([&] { b->OrdenarPorTitulo(cc); }), "No se puede ordenar por el campo calculado \"Calc\"");
    EXPECT_EQ(b->Panel[0]->text(), "A.RAZONSOCIAL");
}

TEST_F(BrowseConsulta, ModifyWorksOnTheRealRecordAndSearchModeReturnsIt)
{
    ASSERT_TRUE(b->QDatos->locate("CODIGO", 803));
    fichaAceptada("RAZONSOCIAL", "O'NEIL E HIJOS");
    EXPECT_EQ(mensaje([&] { b->EjecutarAccion(2); }), QString());
    EXPECT_EQ(valor("SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = 803").toString(), "O'NEIL E HIJOS");
    EXPECT_EQ(b->QDatos->fieldValue("RAZONSOCIAL").toString(), "O'NEIL E HIJOS");
    // Another user deletes the record under the list.
    sql("DELETE FROM TCLIENTE WHERE CODIGO = 803");
    EXPECT_EQ(mensaje([&] { b->EjecutarAccion(2); }),
              "No se encuentra el registro original de esta tabla. Puede que otro usuario lo halla borrado");
    EXPECT_FALSE(dm->TCliente.isEditing());
}

} // namespace

namespace {

// A list whose SQL is stored for its form name, written without WHERE and without ORDER BY.
TEST_F(BrowseTest, StoredSqlWithoutWhereOrOrderStillFiltersAndOrders)
{
    for (const auto &[c, n] : {std::pair{901, "ZAPATOS ARANA"}, std::pair{902, "BOTAS LASA"}})
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, BAJA, CREDITOYCAUCION) VALUES (?, ?, 0, 0)", {c, n});
    sql("EXECUTE PROCEDURE PINSERTARFORMULARIO 'FRBListaGuardada', 'Lista'");
    sql("UPDATE TFORMULARIO SET SQL = ? WHERE UPPER(NOMBREINTERNO) = 'FRBLISTAGUARDADA'",
        {QStringLiteral("SELECT A.CODIGO, A.RAZONSOCIAL FROM TCLIENTE A\r\n")});
    TTFRBrowseQuery b(nullptr, nullptr, &dm->TCliente);
    b.UsarEsteNombreDeFormulario = "FRBListaGuardada";
    b.show();
    ASSERT_TRUE(b.QDatos->active());
    b.CBFiltroRS->setCurrentIndex(b.CBFiltroRS->findText(b.QDatos->fieldByName("RAZONSOCIAL")->displayLabel()));
    b.EFiltroRS->setText("lasa");
    EXPECT_EQ(mensaje([&] { b.AplicarFiltroRapido(); }), QString());
    EXPECT_EQ(b.QDatos->rowCount(), 1);
    b.Ordenar(b.QDatos->fieldByName("CODIGO"));
    EXPECT_EQ(b.QDatos->sql().last(), "Order by A.CODIGO");
    b.EFiltroRS->clear();
    b.AplicarFiltroRapido();
    EXPECT_EQ(b.QDatos->rowCount(), 2);

    TTFRBrowseQuery sinSql(nullptr, nullptr, &dm->TCliente);
    sinSql.UsarEsteNombreDeFormulario = "FRBNoGuardada";
    EXPECT_EQ(mensaje([&] { sinSql.ValidarPermisos(false); }), "No se encuentra el form \"FRBNoGuardada\"");
}

} // namespace
