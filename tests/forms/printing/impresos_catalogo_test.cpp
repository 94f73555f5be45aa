/*
 * Checks TCatalogoImpresos, which lists the reports attached to a window name for a user and
 * maintains that list. The fixture adds two users and five reports, four on FRPRUEBA and one on
 * FROTRA. It then rewrites their TPERMISOREPORT rows so that each permission case has just the
 * rows it needs. lista runs CargarImpresos into a query and returns the CODIGO column in the order
 * the query yields it. The tests cover user filtering, the super user, ordering, direct selection,
 * and the new, remove, add, duplicate and modify operations.
 */
#include "impresos_fixture.h"

#include "forms/printing/TCatalogoImpresos.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>

namespace {

class CatalogoImpresosTest : public ImpresosTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImpresosTest::SetUp());
        for (const char *u : {"ANA", "BEA"})
            sql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE, CLAVE, DESCRIPCION) VALUES (?, 'x', 'PRUEBA')"), {QLatin1String(u)});
        // Window FRPRUEBA: a report per permission case.
        conAna = nuevoImpreso(QStringLiteral("Con permiso de Ana"), 2, QStringLiteral("FRPRUEBA"), disenoSimple(), 0, 20);
        // The last two arguments are the default flag and the order. Orders 10, 20, 30 and 40 make
        // the super user's list come out as anaSin, conAna, deBea, sinFilas. The type 1 reports
        // (deBea, sinFilas) are the cards, as the record-form case shows.
        anaSin = nuevoImpreso(QStringLiteral("Ana sin permiso"), 2, QStringLiteral("FRPRUEBA"), disenoSimple(), 0, 10);
        deBea = nuevoImpreso(QStringLiteral("Solo de Bea"), 1, QStringLiteral("FRPRUEBA"), disenoSimple(), 0, 30);
        sinFilas = nuevoImpreso(QStringLiteral("Sin filas de permiso"), 1, QStringLiteral("FRPRUEBA"), disenoSimple(), 0, 40);
        otraVentana = nuevoImpreso(QStringLiteral("De otra ventana"), 1, QStringLiteral("FROTRA"), disenoSimple());
        // Drops whatever permission rows exist for the five reports, so sinFilas is left with none
        // and each of the others keeps only the row set below.
        sql(QStringLiteral("DELETE FROM TPERMISOREPORT WHERE C_REPORT IN (?, ?, ?, ?, ?)"), {conAna, anaSin, deBea, sinFilas, otraVentana});
        permiso(conAna, QStringLiteral("ANA"), 0);
        // Ana's row on anaSin carries 2, which the catalogue does not count as permission; in
        // these cases only 0 does.
        permiso(anaSin, QStringLiteral("ANA"), 2);
        permiso(deBea, QStringLiteral("BEA"), 0);
        // The FROTRA report is granted to Ana, so its absence from her FRPRUEBA list shows that
        // the window filter, not the permission, leaves it out.
        permiso(otraVentana, QStringLiteral("ANA"), 0);
    }

    QList<int> lista(const QString &usuario, const QString &clave, bool soloFichas = false, bool soporte = true,
                     const QString &ventana = QStringLiteral("frprueba"))
    {
        Query q(db());
        // ventana defaults to lowercase "frprueba" while the reports were filed under "FRPRUEBA",
        // so every call also checks that window names match regardless of case.
        TCatalogoImpresos::CargarImpresos(q, ventana, soloFichas, soporte, usuario, clave);
        QList<int> out;
        // The query is walked from first to eof, so the list keeps the catalogue's own sort order,
        // which the expectations compare element by element.
        for (q.first(); !q.eof(); q.next())
            out << q.fieldValue(QStringLiteral("CODIGO")).toInt();
        return out;
    }

    int conAna = 0, anaSin = 0, deBea = 0, sinFilas = 0, otraVentana = 0;
};

} // namespace

TEST_F(CatalogoImpresosTest, EachUserSeesTheWindowsReportsHisRowsAllow)
{
    // The administrator has set a master password on this workstation.
    const QString maestra = QStringLiteral("MAESTRA");
    // The super-user cases need both the master password stored in the local config and that
    // config installed as the global one.
    TPermisos::FijarClaveMaestra(*config, maestra);
    TLocalConfig::SetGlobal(config.get());
    // Fin clears the global config on every way out of the test, including a failed ASSERT, so
    // later tests do not inherit it.
    struct Fin {
        ~Fin() { TLocalConfig::SetGlobal(nullptr); }
    } fin;
    const struct {
        const char *caso;
        QString usuario, clave;
        bool soloFichas, soporte;
        QList<int> esperado;
    } casos[] = {
        {"Ana: her row with 0; the row with 2 and Bea's row do not count", QStringLiteral("ANA"), QString(), false, true, {conAna}},
        {"user names compare without case", QStringLiteral("ana"), QString(), false, true, {conAna}},
        {"Bea: only her report", QStringLiteral("BEA"), QString(), false, true, {deBea}},
        {"a user with no rows sees nothing", QStringLiteral("ADMIN"), QString(), false, true, {}},
        {"super user: every report of the window, rows or not", QStringLiteral("sysdba"), maestra, false, true,
         {anaSin, conAna, deBea, sinFilas}},
        {"SYSDBA in capitals is not the super user", QStringLiteral("SYSDBA"), maestra, false, true, {}},
        {"sysdba with another password is not the super user", QStringLiteral("sysdba"), QStringLiteral("otra"), false, true, {}},
        {"from a record form only cards", QStringLiteral("sysdba"), maestra, true, true, {deBea, sinFilas}},
        {"without user support every report", QStringLiteral("BEA"), QString(), false, false, {anaSin, conAna, deBea, sinFilas}},
    };
    for (const auto &c : casos) {
        // All cases share one EXPECT, so the trace names the failing case.
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(lista(c.usuario, c.clave, c.soloFichas, c.soporte), c.esperado);
    }
    // A window with no reports gives an empty list even for a user who holds permission rows
    // elsewhere.
    EXPECT_TRUE(lista(QStringLiteral("ANA"), QString(), false, true, QStringLiteral("FRNADA")).isEmpty());
}

TEST_F(CatalogoImpresosTest, UserNameReachesTheSqlAsAValue)
{
    // A quote in the name is part of the name, never of the statement.
    EXPECT_TRUE(lista(QStringLiteral("x') or 1=1 or ('"), QString()).isEmpty());
    // A single quote in the name must not break the statement, so the call has to run without
    // throwing.
    EXPECT_NO_THROW(lista(QStringLiteral("O'HARA"), QString()));
}

TEST_F(CatalogoImpresosTest, DefaultReportsComeFirstThenByOrderAndDirectPrintingTakesTheFirstRow)
{
    // The arguments after the design are the default flag and the order. The expected list
    // listado, b, a, c puts the default reports first by orders 0, 2 and 5, then the normal one
    // with order 1.
    const int a = nuevoImpreso(QStringLiteral("Defecto orden 5"), 1, QStringLiteral("FRDIRECTA"), disenoSimple(), 1, 5);
    const int b = nuevoImpreso(QStringLiteral("Defecto orden 2"), 1, QStringLiteral("FRDIRECTA"), disenoSimple(), 1, 2);
    const int c = nuevoImpreso(QStringLiteral("Normal orden 1"), 1, QStringLiteral("FRDIRECTA"), disenoSimple(), 0, 1);
    const int listado = nuevoImpreso(QStringLiteral("Listado por defecto"), 2, QStringLiteral("FRDIRECTA"), disenoSimple(), 1, 0);
    EXPECT_EQ(lista(QStringLiteral("ADMIN"), QString(), false, true, QStringLiteral("FRDIRECTA")), (QList<int>{listado, b, a, c}));
    Query q(db());
    // SeleccionDirecta leaves q on the first row of the same ordering and returns whether there
    // was one; the second name is the parent-class fallback, empty here.
    ASSERT_TRUE(TCatalogoImpresos::SeleccionDirecta(q, QStringLiteral("FRDIRECTA"), QString(), QStringLiteral("ADMIN"), QString()));
    // Direct printing takes the first row of the list, a default listing too.
    EXPECT_EQ(q.fieldValue(QStringLiteral("CODIGO")).toInt(), listado);
    // A window whose own name lists nothing falls back to its parent class's name.
    ASSERT_TRUE(TCatalogoImpresos::SeleccionDirecta(q, QStringLiteral("FRHIJA"), QStringLiteral("FRDIRECTA"), QStringLiteral("ADMIN"), QString()));
    EXPECT_EQ(q.fieldValue(QStringLiteral("CODIGO")).toInt(), listado);
    // Neither FRHIJA nor FRNADA lists any report, so there is no row to select.
    EXPECT_FALSE(TCatalogoImpresos::SeleccionDirecta(q, QStringLiteral("FRHIJA"), QStringLiteral("FRNADA"), QStringLiteral("ADMIN"), QString()));
    QDialog d;
    // The parent class name loses its first letter: QDialog's parent QWidget becomes "Widget".
    EXPECT_EQ(TCatalogoImpresos::NombreClasePadre(&d), QStringLiteral("Widget"));
}

TEST_F(CatalogoImpresosTest, ListMaintenance)
{
    Table &t = dm->TImpreso;
    t.open();
    // New: attached to the window and usable by its creator at once.
    dm->usuario = QStringLiteral("BEA");
    // Nuevo puts t in insert state and calls the callback as the editor would. Once it returns
    // true, the new row is attached to FRPRUEBA and usable by the given user, as the lista for BEA
    // below shows.
    TCatalogoImpresos::Nuevo(t, db(), QStringLiteral("FRPRUEBA"), dm->usuario, [&] {
        EXPECT_EQ(t.state(), DataSetState::Insert);
        t.setFieldValue(QStringLiteral("REPORTNAME"), QStringLiteral("NUEVO"));
        t.post();
        return true;
    });
    // After post the table stays on the new row, so this reads its generated code.
    const int nuevo = t.fieldValue(QStringLiteral("CODIGO")).toInt();
    EXPECT_TRUE(lista(QStringLiteral("BEA"), QString()).contains(nuevo));

    // Remove asks; No changes nothing; Yes leaves the row unattached.
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("borrar este registro"));
    TCatalogoImpresos::Quitar(t, deBea);
    EXPECT_EQ(valor(QStringLiteral("SELECT C_FORMULARIO FROM REPORTS WHERE CODIGO = ?"), {deBea}).isNull(), false);
    dialogos->answerBox(MsgBox::IdYes, QStringLiteral("borrar este registro"));
    // Yes clears only C_FORMULARIO; the row itself stays in REPORTS, so the count remains 1.
    TCatalogoImpresos::Quitar(t, deBea);
    EXPECT_TRUE(valor(QStringLiteral("SELECT C_FORMULARIO FROM REPORTS WHERE CODIGO = ?"), {deBea}).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE CODIGO = ?"), {deBea}).toInt(), 1);

    // Add: the unattached report comes back to this window.
    TCatalogoImpresos::Anadir(t, db(), QStringLiteral("FRPRUEBA"), [&] { return QVariant(deBea); });
    EXPECT_TRUE(lista(QStringLiteral("BEA"), QString()).contains(deBea));
    // For FRNOEXISTE with an empty choice, Anadir throws.
    EXPECT_THROW(TCatalogoImpresos::Anadir(t, db(), QStringLiteral("FRNOEXISTE"), [] { return QVariant(); }), std::exception);

    // Duplicate: a long name is cut to the column; the copy stays in the same list.
    sql(QStringLiteral("UPDATE REPORTS SET REPORTNAME = ? WHERE CODIGO = ?"), {QString(34, QLatin1Char('X')), conAna});
    // The refresh lets t see the name written behind its back by sql.
    t.refresh();
    // Duplicar inserts a copy of conAna and calls the callback to post it; ANA is the user the
    // copy is made usable by.
    TCatalogoImpresos::Duplicar(t, db(), conAna, QStringLiteral("ANA"), [&] { t.post(); return true; });
    const int copia = t.fieldValue(QStringLiteral("CODIGO")).toInt();
    EXPECT_NE(copia, conAna);
    EXPECT_EQ(valor(QStringLiteral("SELECT REPORTNAME FROM REPORTS WHERE CODIGO = ?"), {copia}).toString(),
              (QStringLiteral("Copia de ") + QString(34, QLatin1Char('X'))).left(40));
    EXPECT_TRUE(lista(QStringLiteral("ANA"), QString()).contains(copia));

    // Code 999999 is not in the table, and Modificar throws rather than editing some other row.
    EXPECT_THROW(TCatalogoImpresos::Modificar(t, 999999, [] { return true; }), std::exception);
    // Every queued dialog answer must have been consumed and no unscripted dialog shown.
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_TRUE(dialogos->unexpected().isEmpty());
}
