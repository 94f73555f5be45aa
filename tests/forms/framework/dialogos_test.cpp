// The filter, search and lookup dialogs, each opened offscreen over the template database.
#include "browse_fixture.h"

#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRCrearBusqueda.h"
#include "forms/framework/TFRCrearFiltro.h"
#include "forms/framework/TFRGestionSimple.h"
#include "forms/framework/TFRQFiltro.h"
#include "forms/framework/TFiltroManual.h"
#include "forms/framework/TFrBusquedaRapida.h"
#include "forms/framework/TFrEstablecerFiltro.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

class Dialogos : public BrowseTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BrowseTest::SetUp());
        for (const auto &[c, n, baja] : {std::tuple{1, "GARCIA", 0}, std::tuple{2, "Algarrobo", 0}, std::tuple{3, "GARBANZO", 1},
                                         std::tuple{4, "PEREZ", 0}})
            sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, BAJA, CREDITOYCAUCION) VALUES (?, ?, ?, 0)", {c, n, baja});
    }
};

TEST_F(Dialogos, FilterDialogOnAQueryOffersLikeAndMovesToTheValue)
{
    Query q(db());
    q.setSql({"SELECT CODIGO, RAZONSOCIAL FROM TCLIENTE"});
    q.open();
    TFiltroStorage filtros;
    filtros.Add(q.fieldByName("CODIGO"), ">", "AND", "0");
    TFRCrearFiltro d(nullptr, &q, &filtros);
    d.show();
    EXPECT_TRUE(d.CBAniadir->isEnabled());
    d.SeleccionaCampo(1);
    EXPECT_EQ(d.CBOperador1->itemText(0), "LIKE");
    EXPECT_EQ(d.CBOperador1->findText("Empieza"), -1);
    EXPECT_EQ(d.CBOperador1->currentIndex(), -1);
    EXPECT_TRUE(d.Timer1->isActive());
    EXPECT_EQ(d.Timer1->interval(), 2000);
    dm->TCliente.open();
    EXPECT_EQ(TFRCrearFiltro::Operadores(dm->TCliente.fieldByName("RAZONSOCIAL")).first(), "Empieza");

    // OK without "add": the new condition replaces the earlier ones.
    d.CBOperador1->setCurrentIndex(d.CBOperador1->findText("="));
    d.EValor1->setText("PEREZ");
    d.accept();
    ASSERT_EQ(filtros.Count(), 1);
    EXPECT_EQ(filtros.FullFilterString(), " RAZONSOCIAL = 'PEREZ'");

    // With "add" it is linked by AND; "No Filtrar" removes them all; the close box keeps them.
    TFRCrearFiltro d2(nullptr, &q, &filtros);
    d2.SeleccionaCampo(0);
    d2.CBOperador1->setCurrentIndex(d2.CBOperador1->findText(">="));
    d2.EValor1->setText("2");
    d2.CBAniadir->setChecked(true);
    d2.accept();
    EXPECT_EQ(filtros.FullFilterString(), " RAZONSOCIAL = 'PEREZ' AND CODIGO >= 2");
    TFRCrearFiltro d3(nullptr, &q, &filtros);
    d3.reject();
    EXPECT_EQ(filtros.Count(), 2);
    d3.NoFiltrar();
    EXPECT_EQ(filtros.Count(), 0);

    // A refused condition keeps the dialog open with its message.
    TFRCrearFiltro d4(nullptr, &q, &filtros);
    d4.show();
    d4.SeleccionaCampo(0);
    d4.CBOperador1->setCurrentIndex(d4.CBOperador1->findText("="));
    d4.EValor1->setText("dos");
    dialogos->answerBox(MsgBox::IdOk, "no es un número válido");
    d4.accept();
    EXPECT_TRUE(d4.isVisible());
    EXPECT_EQ(filtros.Count(), 0);

    // A field chosen and no operator: refused by the same check, the dialog stays open.
    TFRCrearFiltro d5(nullptr, &q, &filtros);
    d5.show();
    d5.SeleccionaCampo(1);
    ASSERT_EQ(d5.CBOperador1->currentIndex(), -1);
    dialogos->answerBox(MsgBox::IdOk, "El operador \"\" no se encuentra entre los disponibles");
    d5.BBTOk->click();
    EXPECT_TRUE(d5.isVisible());
    EXPECT_EQ(filtros.Count(), 0);

    // A field shown in the combo without its list being rebuilt (the code field after the name
    // field): leaving the combo rebuilds the operators for it.
    d5.CBCampo1->setCurrentIndex(0);
    ASSERT_EQ(d5.CBOperador1->itemText(0), "LIKE");
    QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(d5.CBCampo1, &sale);
    EXPECT_EQ(d5.CBOperador1->itemText(0), "=");
    EXPECT_EQ(d5.CBOperador1->findText("LIKE"), -1);
}

TEST_F(Dialogos, FilterDialogListEditsConditions)
{
    dm->TCliente.open();
    TFiltroStorage filtros;
    TFRCrearFiltro d(nullptr, &dm->TCliente, &filtros);
    d.show();
    d.MasOpciones();
    EXPECT_TRUE(d.PMasOpciones->isVisible());
    dialogos->answerBox(MsgBox::IdOk, "Debe señalar en primer lugar un filtro");
    runGuarded([&] { d.Eliminar(); });
    d.SeleccionaCampo(d.Campos.indexOf(dm->TCliente.fieldByName("RAZONSOCIAL")));
    EXPECT_EQ(d.CBOperador1->currentText(), "Empieza");
    d.EValor1->setText("GAR");
    d.Aniadir();
    ASSERT_EQ(d.CBLBListaFiltros->count(), 1);
    EXPECT_EQ(d.CBLBListaFiltros->item(0)->checkState(), Qt::Checked);
    d.CBLBListaFiltros->setCurrentRow(0);
    d.Editar();
    EXPECT_EQ(filtros.Count(), 0);
    EXPECT_EQ(d.EValor1->text(), "GAR");
}

TEST_F(Dialogos, SearchDialogWithoutFieldIsACancel)
{
    dm->TCliente.open();
    TFRCrearBusqueda d(nullptr, &dm->TCliente);
    d.RellenaCampos();
    d.setSelectedField(dm->TCliente.fieldByName("RAZONSOCIAL"));
    EXPECT_EQ(d.SelectedField(), dm->TCliente.fieldByName("RAZONSOCIAL"));
    d.CBCampo1->setCurrentIndex(-1);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// Enter in the simple window's grid moves on to the next cell, as Tab does.
TEST_F(Dialogos, EnterInTheSimpleWindowGridMovesToTheNextCell)
{
    sql("INSERT INTO TTALLA (CODIGO, DA) VALUES ('Z1', 'S')");
    sql("INSERT INTO TTALLA (CODIGO, DA) VALUES ('Z2', 'M')");
    dm->TTalla.active() ? dm->TTalla.refresh() : dm->TTalla.open();
    TFRGestionSimple w(nullptr, &dm->TTalla);
    w.show();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
    auto enter = [&] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w.DBGrid1, &e);
        return std::pair{w.DBGrid1->currentIndex().row(), w.DBGrid1->currentIndex().column()};
    };
    EXPECT_EQ(enter(), (std::pair{0, 1}));
    EXPECT_EQ(enter(), (std::pair{1, 0}));   // past the last column, the next row
    EXPECT_TRUE(w.isVisible());
    w.reject();
}

TEST_F(Dialogos, OneConditionFilterOfTheSimpleWindow)
{
    dm->TAgente.open();
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (4, 'CUATRO')");
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (6, 'SEIS')");
    dm->TAgente.refresh();
    TFRGestionSimple w(nullptr, &dm->TAgente);
    w.show();
    dialogos->answerDialog([](QDialog &d) {
        auto &f = dynamic_cast<TFRQFiltro &>(d);
        EXPECT_EQ(f.CBOperacion->currentText(), " = ");
        f.CBOperacion->setCurrentIndex(1);
        f.EValor->setText("5");
        f.accept();
        return d.result();
    }, "TFRQFiltro");
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
    w.Filtro();
    EXPECT_EQ(dm->TAgente.filter(), "CODIGO >= 5");
    EXPECT_EQ(dm->TAgente.rowCount(), 1);
    dialogos->answerDialog([](QDialog &d) {
        auto &f = dynamic_cast<TFRQFiltro &>(d);
        f.CBCampos->setCurrentIndex(f.CBCampos->findText("Nombre"));
        EXPECT_EQ(f.CBOperacion->currentText(), "Contiene");
        f.EValor->setText("ua");
        f.accept();
        return d.result();
    }, "TFRQFiltro");
    w.Filtro();
    EXPECT_EQ(dm->TAgente.rowCount(), 1);
    EXPECT_EQ(dm->TAgente.fieldValue("NOMBRE").toString(), "CUATRO");
    w.reject();
    EXPECT_FALSE(dm->TAgente.filtered());
    EXPECT_EQ(dm->TAgente.rowCount(), 2);
}

TEST_F(Dialogos, ArticleFilterAddsSeasonsAndSupplierBeforeTheOrder)
{
    for (int t : {3, 7})
        sql("INSERT INTO TACABADO (CODIGO, DESCRIPCION, ACTIVA, VISIBLE, SELECCION) VALUES (?, ?, 1, 1, 0)", {t, QString("T%1").arg(t)});
    sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (12, 'PROVEEDOR DOCE')");
    TFrEstablecerFiltro d(nullptr, &dm->QArticulos);
    d.show();
    d.RxDBLCTemporada1->setCurrentIndex(d.RxDBLCTemporada1->findData(3));
    d.RxDBLCTemporada2->setCurrentIndex(d.RxDBLCTemporada2->findData(7));
    d.RxDBLCProveedor->setCurrentIndex(d.RxDBLCProveedor->findData(12));
    d.Filtrar();
    const QStringList s = dm->QArticulos.sql();
    ASSERT_GE(s.size(), 3);
    EXPECT_EQ(s.at(s.size() - 3), "AND C_ACABADO IN (3, 7)");
    EXPECT_EQ(s.at(s.size() - 2), "AND C_PROVEEDOR1 = 12");
    EXPECT_TRUE(s.last().toUpper().contains("ORDER BY"));
    EXPECT_TRUE(dm->QArticulos.active());
    EXPECT_EQ(dm->TTemporadaFiltro.rowCount(), 2);
    // A missing choice changes nothing.
    d.QuitarFiltro();
    d.RxDBLCProveedor->setCurrentIndex(-1);
    EXPECT_EQ(mensaje([&] { d.Filtrar(); }), "Elija un valor en \"Proveedor/Marca\" antes de filtrar");
    EXPECT_EQ(dm->QArticulos.sql(), dm->ConsultaArticulos);
}

TEST_F(Dialogos, QuickSearchListsActiveMatchesAndAnyKeyChooses)
{
    QList<int> vistos;
    dialogos->answerDialog([&](QDialog &d) {
        auto &w = dynamic_cast<TFrBusquedaRapida &>(d);
        for (w.CDS->first(); !w.CDS->eof(); w.CDS->next())
            vistos << w.CDS->fieldValue("CODIGO").toInt();
        w.CDS->locate("CODIGO", 2);
        d.show();
        QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(w.DBGDatos, &k);
        return d.result();
    }, "TFrBusquedaRapida");
    const QVariant c = TFrBusquedaRapida::Ejecutar("Clientes", &dm->TCliente, {"CODIGO", "RAZONSOCIAL", "MOVIL"},
                                                  "RAZONSOCIAL", "gar");
    EXPECT_EQ(vistos, (QList<int>{2, 1}));   // by name; GARBANZO is discontinued
    EXPECT_EQ(c.toInt(), 2);
}

TEST_F(Dialogos, LookupsAssignTheChosenCodeOrDoNothing)
{
    MemDataSet destino;
    destino.addFieldDef("C_CLIENTE", FieldType::Integer);
    destino.createDataSet();
    destino.appendRecord({QVariant()});
    Field *f = destino.fieldByName("C_CLIENTE");

    EXPECT_EQ(mensaje([&] { BuscaClienteRapido(nullptr, true, f, false); }), "<abort>");   // read-only form
    dialogos->answerInput("", false);
    EXPECT_EQ(mensaje([&] { BuscaClienteRapido(nullptr, false, f, false); }), "<abort>");
    EXPECT_TRUE(f->isNull());
    dialogos->answerInput("pere");
    dialogos->answerDialog([](QDialog &d) { return int(QDialog::Accepted); }, "TFrBusquedaRapida");
    EXPECT_EQ(mensaje([&] { BuscaClienteRapido(nullptr, false, f, false); }), QString());
    EXPECT_EQ(f->asInteger(), 4);
    EXPECT_EQ(destino.state(), DataSetState::Edit);
    destino.cancel();

    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (9, 'NUEVE')");
    MemDataSet d2;
    d2.addFieldDef("C_AGENTE", FieldType::Integer);
    d2.createDataSet();
    d2.appendRecord({QVariant()});
    dialogos->answerDialog([](QDialog &d) {
        auto &b = dynamic_cast<TTFRBrowse &>(d);
        d.show();
        EXPECT_EQ(b.windowTitle(), "Buscar Agente");
        b.DatasetDatos()->locate("CODIGO", 9);
        return int(QDialog::Accepted);
    });
    BuscaAgente(nullptr, false, d2.fieldByName("C_AGENTE"));
    EXPECT_EQ(d2["C_AGENTE"].asInteger(), 9);
}

} // namespace
