// The form launcher: the main window's actions open real lists, every routine's list opens on the
// template database, search mode returns the chosen code or ends silently.
#include "lanzador_fixture.h"

#include "data/TFRPral25TPV.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/RegistroBrowses.h"
#include "forms/framework/TFrBrowseSimple.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

TEST_F(Lanzador, MainWindowActionOpensTheCustomerList)
{
    // The row is inserted before the window opens, so the list's query must return it for the
    // locate below to succeed.
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (700, 'ZAPATERIA ONDARRETA', 0, 0)");
    TFRPral25TPV w;
    // Updates the actions for a connected database. Without this call the assertion shows
    // AcClientes would be disabled.
    w.AcDBConnectedUpdate();
    ASSERT_TRUE(w.AcClientes->isEnabled());
    bool visto = false;
    // The handler plays the user of the modal dialog, and its return value becomes the dialog's
    // result.
    dialogos->answerDialog(
        [&](QDialog &d) {
            auto *b = qobject_cast<TTFRBrowseQuery *>(&d);
            EXPECT_TRUE(b);
            // Rejecting at once keeps the code below from dereferencing a null pointer when the
            // dialog is of another class.
            if (!b)
                return int(QDialog::Rejected);
            d.show();   // the first showing runs what a modal showing runs
            EXPECT_EQ(b->windowTitle(), "Gestión de Clientes");
            EXPECT_FALSE(b->PanelBusqueda->isVisibleTo(b));
            EXPECT_TRUE(b->QDatos->locate("CODIGO", 700));
            EXPECT_TRUE(b->CBfiltrosBoolean[0]->isVisibleTo(b));
            EXPECT_EQ(b->CBfiltrosBoolean[1]->text(), "Baja");
            // The customer's web-shop password never reaches the grid, before or after a reopen.
            EXPECT_TRUE(b->QDatos->findField("PASSWORDENLACE"));
            // Guarded so a missing field fails the EXPECT above instead of crashing on a null
            // pointer.
            if (b->QDatos->findField("PASSWORDENLACE")) {
                EXPECT_FALSE(b->QDatos->findField("PASSWORDENLACE")->visible());
                // A close and reopen checks that the hidden state is applied again to the reopened
                // fields, not only on the first opening.
                b->QDatos->close();
                b->QDatos->open();
                EXPECT_FALSE(b->QDatos->findField("PASSWORDENLACE")->visible());
            }
            visto = true;
            return int(QDialog::Rejected);
        },
        "TTFRBrowseQuery");
    w.AcClientes->trigger();
    // visto is set only inside the handler, so this confirms the action really opened the list.
    EXPECT_TRUE(visto);
}

TEST_F(Lanzador, MainWindowTableListsOpenThroughTheRegistry)
{
    TFRPral25TPV w;
    w.AcDBConnectedUpdate();
    ASSERT_TRUE(w.AcZonas->isEnabled());
    QString titulo;
    dialogos->answerDialog(
        [&](QDialog &d) {
            d.show();
            titulo = d.windowTitle();
            auto &b = dynamic_cast<TTFRBrowseTable &>(d);
            // The table list works on the data module's own TZona dataset and opens under the form
            // name "FRBZonas".
            EXPECT_EQ(b.DatasetDatos(), &dm->TZona);
            EXPECT_EQ(b.UsarEsteNombreDeFormulario, "FRBZonas");
            return int(QDialog::Rejected);
        },
        "TTFRBrowseTable");
    w.AcZonas->trigger();
    EXPECT_EQ(titulo, "Gestión de Zonas");
}

// Each routine's list opens on the template database (its SQL prepares, its filters find their
// lines) and closes without leaving anything behind.
TEST_F(Lanzador, EveryListOpens)
{
    for (const QString &rutina : RutinasGestion()) {
        if (rutina == "GestionEmpresas" || rutina == "GestionEjercicios")
            continue;   // need the multi-company database
        QString abierta;
        // With no class name given, this handler answers whichever dialog the routine opens.
        dialogos->answerDialog([&](QDialog &d) {
            d.show();
            abierta = d.objectName();
            // Only TTFRBrowse lists get their dataset checked. Any other dialog only has to open.
            if (auto *b = qobject_cast<TTFRBrowse *>(&d))
                EXPECT_TRUE(b->DatasetDatos()->active()) << rutina.toStdString();
            return int(QDialog::Rejected);
        });
        // An empty message means Ejecutar threw no DataSetError for this routine.
        EXPECT_EQ(mensaje([&] { TRegistroVentanas::Ejecutar(rutina, nullptr, {{"modo", "gestion"}}); }), QString())
            << rutina.toStdString();
        EXPECT_FALSE(abierta.isEmpty()) << rutina.toStdString();
        // An open transaction here would mean the list left work uncommitted on the shared
        // connection.
        EXPECT_FALSE(db().defaultTransaction().inTransaction()) << rutina.toStdString();
    }
}

// The size sets open from the main window's "Tallas" and as a picker: OK gives the chosen code,
// Cancel ends the caller's operation.
TEST_F(Lanzador, SizeSetsOpenFromTheMainWindowAndAsAPicker)
{
    sql("INSERT INTO TTALLA (CODIGO, DA, DB) VALUES ('ZP', '36', '37')");
    sql("INSERT INTO TTALLA (CODIGO, DA, DB) VALUES ('ZQ', 'S', 'M')");
    // Refreshed only when the dataset is already open, so that it picks up the two rows just
    // inserted.
    if (dm->TTalla.active())
        dm->TTalla.refresh();
    TFRPral25TPV w;
    w.AcDBConnectedUpdate();
    ASSERT_TRUE(w.AcTalla->isEnabled());
    QString titulo;
    dialogos->answerDialog([&](QDialog &d) {
        d.show();
        titulo = d.windowTitle();
        // Opened from the main window, the search panel stays hidden. In picker mode below, it
        // shows.
        EXPECT_FALSE(d.findChild<QWidget *>("PanelBusqueda")->isVisibleTo(&d));
        return int(QDialog::Rejected);
    }, "TFRGestionTallas");
    w.AcTalla->trigger();
    EXPECT_EQ(titulo, "Gestión de Tallas");
    dialogos->answerDialog([&](QDialog &d) {
        d.show();
        EXPECT_TRUE(d.findChild<QWidget *>("PanelBusqueda")->isVisibleTo(&d));
        // The picker reads the chosen code from the data module's TTalla cursor, so placing it on
        // ZQ before OK decides the result.
        EXPECT_TRUE(dm->TTalla.locate("CODIGO", "ZQ"));
        d.findChild<QPushButton *>("BBTOk")->click();
        return d.result();
    }, "TFRGestionTallas");
    EXPECT_EQ(GestionTallas(nullptr, true).toString(), "ZQ");
    dialogos->answerDialog([&](QDialog &d) {
        // The cursor sits on ZP, yet Reject must not return that code.
        EXPECT_TRUE(dm->TTalla.locate("CODIGO", "ZP"));
        return int(QDialog::Rejected);
    }, "TFRGestionTallas");
    // Cancel ends the call through the silent abort, which the test reads as "<abort>", rather
    // than through a returned value.
    EXPECT_EQ(mensaje([&] { GestionTallas(nullptr, true); }), "<abort>");
}

// On every query list each kind of filter and an ordering runs against the database: the columns
// are qualified with the alias the list's own query gives its table, and every yes/no filter the
// list declares shows and cycles through its three states.
TEST_F(Lanzador, EveryFilterAndOrderingRunsOnEveryQueryList)
{
    // The captions of the visible yes/no check boxes for each routine, in CBfiltrosBoolean order.
    // An empty list means none of them shows.
    struct Esperado {
        const char *rutina;
        QStringList booleanos;
    };
    const QList<Esperado> casos = {
        {"GestionClientes", {"CyC", "Baja"}},
        {"GestionCierres", {}},
        {"GestionTemporadas", {"Activa", "Visible", "Selección"}},
        {"GestionArticulos", {"Baja", "Sel."}},
        {"GestionPedidosVenta", {"Finalizado", "Pedido Generado", "Acumulado", "Pedido Compra"}},
        {"GestionPedidosCompra", {"Finalizado"}},
        {"GestionPresupuestos", {"Aceptado", "Env. E-Mail"}},
        {"GestionAlbaranes", {"Facturado", "Emitido", "Env. E-Mail", "CyC"}},
        {"GestionAlbaranesCompra", {"Facturado", "Env. E-Mail"}},
        {"GestionFacturas", {"Emitida", "Env. E-Mail", "Contabilizada", "CyC"}},
        {"GestionFacturasCompra", {"Emitida", "Contabilizada", "Pagada"}},
        {"GestionRecibos", {"En cobro", "Marca Pagado", "Marca Devuelto"}},
        {"GestionDocumentosPago", {"En Pago", "Marca Pagado", "Marca Devuelto"}},
        {"GestionCobros", {"Emitido", "Cobrado", "Contabilizado"}},
        {"GestionPagos", {"Emitido", "Cobrado", "Contabilizado"}},
        {"GestionTickets", {}},
    };
    for (const Esperado &caso : casos) {
        const std::string nombre = caso.rutina;
        bool visto = false;
        dialogos->answerDialog([&](QDialog &d) {
            auto *b = qobject_cast<TTFRBrowseQuery *>(&d);
            EXPECT_TRUE(b) << nombre;
            if (!b)
                return int(QDialog::Rejected);
            d.show();
            visto = true;
            // Runs one step, then requires that no unexpected dialog appeared and the dataset is
            // still open. forgetUnexpected clears the record so one failure is not reported again
            // in the next step.
            auto paso = [&](const char *que, const std::function<void()> &f) {
                f();
                EXPECT_TRUE(dialogos->unexpected().isEmpty())
                    << nombre << " " << que << ": " << dialogos->unexpected().join(u'\n').toStdString();
                dialogos->forgetUnexpected();
                EXPECT_TRUE(b->QDatos->active()) << nombre << " " << que;
            };
            QStringList vistos;
            for (QCheckBox *c : b->CBfiltrosBoolean)
                if (c->isVisibleTo(b))
                    vistos << c->text();
            EXPECT_EQ(vistos, caso.booleanos) << nombre;
            // Every quick-filter column gets the value "1", so each column's qualified name is
            // sent to the database.
            for (int i = 0; i < b->CBFiltroRS->count(); ++i) {
                b->CBFiltroRS->setCurrentIndex(i);
                b->EFiltroRS->setText("1");
                paso("filtro rápido", [&] { b->AplicarFiltroRapido(); });
            }
            // Applying with an empty box takes the quick filter off again.
            b->EFiltroRS->clear();
            paso("sin filtro rápido", [&] { b->AplicarFiltroRapido(); });
            // The period filter is tried only on lists that offer date fields. The same applies to
            // the numeric range below.
            if (b->CBFiltroFechas->count() > 0) {
                paso("periodo", [&] { b->CBPorPeriodo->setChecked(true); });
                paso("sin periodo", [&] { b->CBPorPeriodo->setChecked(false); });
            }
            if (b->CBFiltroNumerico->count() > 0) {
                b->ENumericoInicial->setText("0");
                b->ENumericoFinal->setText("999999");
                paso("entre valores", [&] { b->RxSbActivarFiltroNumerico->setChecked(true); });
                paso("sin entre valores", [&] { b->RxSbActivarFiltroNumerico->setChecked(false); });
            }
            // Each master table is clicked twice, once to set the master filter and once to clear
            // it.
            for (int i = 0; i < b->CBTablasMaster->count(); ++i) {
                b->CBTablasMaster->setCurrentIndex(i);
                paso("maestro", [&] { b->RxSBFiltroMD->click(); });
                paso("sin maestro", [&] { b->RxSBFiltroMD->click(); });
            }
            for (QCheckBox *c : b->CBfiltrosBoolean) {
                if (!c->isVisibleTo(b))
                    continue;
                // Every visible yes/no box goes through all three states, so each of its filter
                // variants reaches the database.
                for (Qt::CheckState s : {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked})
                    paso("sí/no", [&] { c->setCheckState(s); });
            }
            // Orders by the first field, exercising the ordering path once per list.
            if (b->QDatos->fieldCount() > 0)
                paso("orden", [&] { b->Ordenar(b->QDatos->field(0)); });
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(mensaje([&] { TRegistroVentanas::Ejecutar(QString::fromLatin1(caso.rutina), nullptr, {{"modo", "gestion"}}); }),
                  QString())
            << nombre;
        EXPECT_TRUE(visto) << nombre;
    }
}

TEST_F(Lanzador, SearchModeReturnsTheChosenCodeOrEndsSilently)
{
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (55, 'AGENTE X')");
    sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (56, 'AGENTE Y')");
    dialogos->answerDialog([](QDialog &d) {
        d.show();
        auto &b = dynamic_cast<TTFRBrowseTable &>(d);
        EXPECT_TRUE(b.PanelBusqueda->isVisibleTo(&b));
        // The cursor on 56 plus OK makes GestionAgentes return 56.
        b.DatasetDatos()->locate("CODIGO", 56);
        b.BBTOk->click();
        return d.result();
    });
    EXPECT_EQ(GestionAgentes(nullptr, true).toInt(), 56);
    // Rejecting without showing the dialog is enough to end the search silently.
    dialogos->answerDialog([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_EQ(mensaje([&] { GestionAgentes(nullptr, true); }), "<abort>");
}

TEST_F(Lanzador, ArticleListRestrictionIsUndoneAfterwards)
{
    // The data module's statement before any call. Each call must leave it exactly as it was.
    const QStringList antes = dm->QArticulos.sql();
    // The list's statement as the window opened with it.
    auto vistaCon = [&](int temporada, int proveedor) {
        QStringList vista;
        dialogos->answerDialog([&](QDialog &d) {
            vista = dynamic_cast<TTFRBrowseQuery &>(d).Modelo().base();
            return int(QDialog::Rejected);
        });
        GestionArticulos(nullptr, false, temporada, proveedor);
        EXPECT_EQ(dm->QArticulos.sql(), antes);
        return vista;
    };
    // Season 3 admits articles of season 3 or 0 and adds no supplier condition.
    QStringList vista = vistaCon(3, -1);
    EXPECT_TRUE(vista.contains("AND (a.C_ACABADO = 3 or a.C_ACABADO = 0)"));
    EXPECT_EQ(vista.last(), "ORDER BY a.CODIGO");
    for (const QString &l : vista)
        EXPECT_FALSE(l.contains("C_PROVEEDOR1 ="));
    // A supplier with no season limits the list by the supplier alone.
    vista = vistaCon(-1, 4);
    EXPECT_TRUE(vista.contains("AND a.C_PROVEEDOR1 = 4"));
    EXPECT_EQ(vista.last(), "ORDER BY a.CODIGO");
    for (const QString &l : vista)
        EXPECT_FALSE(l.contains("C_ACABADO ="));
    // Untouched but for the lines its yes/no filters rewrite.
    QStringList sinSiNo;
    // With neither restriction, the window's statement matches the original. The only exception is
    // the lines starting with the BAJA and SELECCIONIMPORTACION yes/no conditions.
    for (const QString &l : vistaCon(-1, -1))
        if (!l.startsWith("AND A.BAJA") && !l.startsWith("AND A.SELECCIONIMPORTACION"))
            sinSiNo << l;
    EXPECT_EQ(sinSiNo, antes);
}

TEST_F(Lanzador, BranchListIsASimplePickList)
{
    sql("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION) VALUES (3, 'DONOSTIA')");
    sql("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION) VALUES (4, 'bilbao')");
    dialogos->answerDialog([](QDialog &d) {
        d.show();
        auto &s = dynamic_cast<TFrBrowseSimple &>(d);
        // The pick list's copy has the field conventions: a code is ten characters wide.
        EXPECT_EQ(s.CDSDatos->fieldByName("CODIGO")->displayWidth(), 10);
        // Chooses the "Descripción" column for the quick filter by its visible caption.
        s.CBFiltroRS->setCurrentIndex(s.CBFiltroRS->findText("Descripción"));
        s.EFiltroRS->setText("bil");   // upper-cased: only upper-case values match
        s.AplicarFiltro();
        // "BIL" does not match the lower-case "bilbao", so no row remains. "DON" then matches
        // "DONOSTIA".
        EXPECT_EQ(s.CDSDatos->rowCount(), 0);
        s.EFiltroRS->setText("don");
        s.AplicarFiltro();
        EXPECT_EQ(s.CDSDatos->rowCount(), 1);
        // Text made only of spaces removes the filter instead of searching for spaces.
        s.EFiltroRS->setText("   ");
        s.AplicarFiltro();
        EXPECT_FALSE(s.CDSDatos->filtered());
        s.CDSDatos->locate("CODIGO", 3);
        return int(QDialog::Accepted);
    });
    // Accepting with the cursor on code 3 makes GestionDelegaciones return 3.
    EXPECT_EQ(GestionDelegaciones(nullptr, true), 3);
}

} // namespace
