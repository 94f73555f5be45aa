// The user record window and the two permission grids, opened offscreen on a test database and
// driven through their controls; boxes are answered by the scripted dialog service.
#include "TemplateDb.h"
#include "data/PasswordHash.h"
#include "data/TFRPermisoFormulariosUsuario.h"
#include "data/TFRPermisoReportUsuario.h"
#include "data/TFrDatosUsuarioPermisos.h"
#include "data/TPermisos.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Every fixture code is 900 or above, so codigos can tell these rows apart from rows already in
// the template database.
constexpr int kFrmTodo = 901;
constexpr int kFrmLectura = 902;
constexpr int kFrmNada = 903;
// This form's PEPE row in TPERMISO is deleted in SetUp.
constexpr int kFrmSinFila = 904;
// Each report is tied to a form through C_FORMULARIO, as the INSERTs in SetUp show.
constexpr int kRepTodo = 951;     // of kFrmTodo
constexpr int kRepLectura = 952;  // of kFrmLectura
constexpr int kRepNada = 953;     // of kFrmNada

// Types text as a user would (key events, so the bound editor sees an edit).
void teclea(QLineEdit *e, const QString &texto)
{
    // The current text is cleared first, so the typed characters replace it instead of being added
    // to it.
    e->selectAll();
    e->del();
    for (const QChar c : texto) {
        // Each key event carries its character as text with key code 0.
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &k);
    }
}

class UsuariosVentanas : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        // Three users, each with CLAVE 'x', four forms and three reports; the UPDATEs and the
        // DELETE below act on TPERMISO rows that exist for each user and form once these inserts
        // are done.
        sql("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('PEPE', 'x')");
        sql("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('JUAN', 'x')");
        sql("INSERT INTO TUSUARIO (NOMBRE, CLAVE) VALUES ('LUIS', 'x')");
        sql("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (901, 'TFRTODO', 'TODO')");
        sql("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (902, 'TFRLECTURA', 'LECTURA')");
        sql("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (903, 'TFRNADA', 'NADA')");
        sql("INSERT INTO TFORMULARIO (CODIGO, NOMBREINTERNO, DESCRIPCION) VALUES (904, 'TFRSINFILA', 'SIN FILA')");
        sql("INSERT INTO REPORTS (CODIGO, REPORTNAME, C_FORMULARIO) VALUES (951, 'R TODO', 901)");
        sql("INSERT INTO REPORTS (CODIGO, REPORTNAME, C_FORMULARIO) VALUES (952, 'R LECTURA', 902)");
        sql("INSERT INTO REPORTS (CODIGO, REPORTNAME, C_FORMULARIO) VALUES (953, 'R NADA', 903)");
        // PEPE's 902 becomes 1 and 903 becomes 2, while 901 keeps its starting value; the grid
        // test expects 901 and 902 in the upper grid and 903 and 904 in the lower one.
        sql("UPDATE TPERMISO SET TIPOPERMISO = 1 WHERE NOMBRE = 'PEPE' AND C_FORMULARIO = 902");
        sql("UPDATE TPERMISO SET TIPOPERMISO = 2 WHERE NOMBRE = 'PEPE' AND C_FORMULARIO = 903");
        // JUAN and LUIS keep their rows for 904: the lower grid must still list it once for PEPE.
        sql("DELETE FROM TPERMISO WHERE NOMBRE = 'PEPE' AND C_FORMULARIO = 904");

        usuarios.setTableName(QStringLiteral("TUSUARIO"));
        usuarios.setIndexFieldNames(QStringLiteral("NOMBRE"));
        TPermisos::EnlazaCampos(&usuarios, nullptr, nullptr, nullptr);
        usuarios.open();
    }
    void TearDown() override
    {
        // Checked for every test: no box came up without a scripted answer, and every queued
        // answer was used.
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << boxes->unexpected().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(boxes->pending(), 0);
        usuarios.close();
        FiscalDbTest::TearDown();
    }

    // fromLatin1 is enough because every statement passed in is plain ASCII.
    void sql(const char *texto) { db.executeSql(QString::fromLatin1(texto)); }
    // Returns a QVariant so that a missing row shows up as null, as checked for form 904.
    QVariant codigoForm(int c_formulario)
    {
        return db.selectValue(QStringLiteral("SELECT TIPOPERMISO FROM TPERMISO WHERE NOMBRE = 'PEPE' AND C_FORMULARIO = ?"),
                              {c_formulario});
    }
    QVariant codigoReport(int c_report)
    {
        return db.selectValue(QStringLiteral("SELECT TIPOPERMISO FROM TPERMISOREPORT WHERE NOMBRE = 'PEPE' AND C_REPORT = ?"),
                              {c_report});
    }
    // Codes of the fixture's items a grid lists, in order.
    static QList<int> codigos(DBGrid *grid)
    {
        QList<int> r;
        DataSet *ds = grid->dataSet();
        for (int i = 0; i < ds->rowCount(); ++i)
            ds->withRow(i, [&] {
                const int c = ds->fieldByName(QStringLiteral("CODIGO"))->asInteger();
                if (c >= 900)
                    r << c;
            });
        return r;
    }
    // Selects the item's row in a grid, as a click would.
    static void selecciona(DBGrid *grid, int codigo)
    {
        DataSet *ds = grid->dataSet();
        for (int i = 0; i < ds->rowCount(); ++i) {
            bool es = false;
            ds->withRow(i, [&] { es = ds->fieldByName(QStringLiteral("CODIGO"))->asInteger() == codigo; });
            if (es) {
                // Setting the view's current index moves the dataset's current record; the ASSERT
                // confirms that the dataset followed the view.
                grid->setCurrentIndex(grid->model()->index(i, 0));
                ASSERT_EQ(ds->fieldByName(QStringLiteral("CODIGO"))->asInteger(), codigo);
                return;
            }
        }
        FAIL() << "not listed: " << codigo;
    }
    // Returns the row index of the item, or -1 when it is not listed; callers use it to build
    // model indexes.
    static int fila(DBGrid *grid, int codigo)
    {
        DataSet *ds = grid->dataSet();
        for (int i = 0; i < ds->rowCount(); ++i) {
            bool es = false;
            ds->withRow(i, [&] { es = ds->fieldByName(QStringLiteral("CODIGO"))->asInteger() == codigo; });
            if (es)
                return i;
        }
        return -1;
    }

    ScopedScriptedDialogs boxes;
    Table usuarios{db};
};

TEST_F(UsuariosVentanas, NewUserIsAcceptedOnlyWithAgreeingPasswordsWhichIsStoredHashed)
{
    // The record is put in insert state before the window opens; on a new user the forms and
    // reports buttons start out disabled.
    usuarios.insert();
    TFrDatosUsuarioPermisos w(usuarios, db);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("permisos Usuario"));
    EXPECT_FALSE(w.BFormularios->isEnabled());
    EXPECT_FALSE(w.BImpresos->isEnabled());
    EXPECT_EQ(w.LTemporada1->text(), QStringLiteral("Temporada por defecto para pedidos"));
    EXPECT_TRUE(w.DBETemporada2->isHidden());

    // The trailing space and the lowercase are typed on purpose: after the post the name reads
    // "ANA".
    teclea(w.DBENombre, QStringLiteral("ana "));
    teclea(w.EClave, QStringLiteral("secreta"));
    teclea(w.Edit1, QStringLiteral("secreto"));
    // The confirmation "secreto" does not match "secreta", so the answered box is expected and the
    // window must stay open.
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("La comprobación de la clave es incorrecta. No puede realizar cambios."));
    w.BOK->click();
    EXPECT_TRUE(w.isVisible()) << "the window closed after a wrong confirmation";
    EXPECT_NE(w.result(), int(QDialog::Accepted));

    teclea(w.Edit1, QStringLiteral("secreta"));
    // Ticking the check box sets EDITARIMPRESOS to 1, while ACCESO_TOTAL stays 0.
    w.DBCHEditarImpresos->click();
    w.BOK->click();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    ASSERT_EQ(usuarios.state(), DataSetState::Insert) << "the window must leave the post to the list";
    const QString clave = usuarios[QStringLiteral("CLAVE")].asString();
    // The hash verifies against the uppercase "SECRETA", so the typed password is uppercased
    // before it is hashed, and the plain text does not appear in the stored value.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("SECRETA"), clave));
    EXPECT_FALSE(clave.contains(QStringLiteral("SECRETA"), Qt::CaseInsensitive));
    EXPECT_EQ(usuarios[QStringLiteral("EDITARIMPRESOS")].asInteger(), 1);
    EXPECT_EQ(usuarios[QStringLiteral("ACCESO_TOTAL")].asInteger(), 0);
    usuarios.post();
    EXPECT_EQ(usuarios[QStringLiteral("NOMBRE")].asString(), QStringLiteral("ANA"));
    // After the post, ANA has one TPERMISO row for every form in TFORMULARIO.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'ANA'")).toInt(),
              db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TFORMULARIO")).toInt());
}

TEST_F(UsuariosVentanas, ExistingUserKeepsItsPasswordUnlessANewOneIsTyped)
{
    ASSERT_TRUE(usuarios.locate(QStringLiteral("NOMBRE"), QStringLiteral("PEPE")));
    {
        TFrDatosUsuarioPermisos w(usuarios, db);
        w.show();
        EXPECT_TRUE(w.BFormularios->isEnabled());
        // An existing user opens with both password fields empty; accepting with them empty leaves
        // CLAVE at 'x'.
        EXPECT_TRUE(w.EClave->text().isEmpty());
        EXPECT_TRUE(w.Edit1->text().isEmpty());
        w.BOK->click();
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        EXPECT_EQ(usuarios[QStringLiteral("CLAVE")].asString(), QStringLiteral("x"));
    }
    {
        TFrDatosUsuarioPermisos w(usuarios, db);
        w.show();
        teclea(w.EClave, QStringLiteral("nueva"));
        teclea(w.Edit1, QStringLiteral("nueva"));
        w.DBCHAccesoTotal->click();
        w.BOK->click();
        // The window leaves the record unposted, so the test posts it before reading the row back
        // from the database.
        usuarios.post();
    }
    const QString guardada =
        db.selectValue(QStringLiteral("SELECT CLAVE FROM TUSUARIO WHERE NOMBRE = 'PEPE'")).toString();
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("NUEVA"), guardada));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT ACCESO_TOTAL FROM TUSUARIO WHERE NOMBRE = 'PEPE'")).toInt(), 1);
}

// A year whose users table is older than the hashes keeps 20 characters: a new password's hash
// does not fit, and is refused with a message, never cut (a cut hash would never log in).
TEST_F(UsuariosVentanas, APasswordWhoseHashDoesNotFitIsRefusedNotCut)
{
    usuarios.close();
    // Dropping the column and adding it again at 20 characters loses the stored values, so PEPE's
    // password is set again below.
    sql("ALTER TABLE TUSUARIO DROP CLAVE");
    sql("ALTER TABLE TUSUARIO ADD CLAVE VARCHAR(20)");
    sql("UPDATE TUSUARIO SET CLAVE = 'VIEJA' WHERE NOMBRE = 'PEPE'");
    // The users list as a start on that year opens it.
    Table viejos{db};
    viejos.setTableName(QStringLiteral("TUSUARIO"));
    viejos.setIndexFieldNames(QStringLiteral("NOMBRE"));
    TPermisos::EnlazaCampos(&viejos, nullptr, nullptr, nullptr);
    viejos.open();
    // Confirms that the reopened table picked up the 20-character width.
    ASSERT_EQ(viejos[QStringLiteral("CLAVE")].size(), 20);
    ASSERT_TRUE(viejos.locate(QStringLiteral("NOMBRE"), QStringLiteral("PEPE")));
    {
        TFrDatosUsuarioPermisos w(viejos, db);
        w.show();
        teclea(w.EClave, QStringLiteral("nueva"));
        teclea(w.Edit1, QStringLiteral("nueva"));
        boxes->answerBox(MsgBox::IdOk, QStringLiteral("no cabe en la columna CLAVE"));
        w.BOK->click();
        EXPECT_TRUE(w.isVisible()) << "the window closed on a password it could not keep";
        EXPECT_NE(w.result(), int(QDialog::Accepted));
        // After the refusal, the field still holds the old password.
        EXPECT_EQ(viejos[QStringLiteral("CLAVE")].asString(), QStringLiteral("VIEJA"));
    }
    // Nor does the field take a longer value from anywhere else.
    viejos.edit();
    // The hash is longer than 20 characters, and setValue throws instead of storing part of it;
    // the cancel below leaves the database row as it was.
    EXPECT_THROW(viejos[QStringLiteral("CLAVE")].setValue(PasswordHash::hash(QStringLiteral("NUEVA"), 1000)), DataSetError);
    EXPECT_EQ(viejos[QStringLiteral("CLAVE")].asString(), QStringLiteral("VIEJA"));
    viejos.cancel();
    viejos.close();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT CLAVE FROM TUSUARIO WHERE NOMBRE = 'PEPE'")).toString(), QStringLiteral("VIEJA"));
}

TEST_F(UsuariosVentanas, EmailButtonChecksTheAddress)
{
    ASSERT_TRUE(usuarios.locate(QStringLiteral("NOMBRE"), QStringLiteral("PEPE")));
    TFrDatosUsuario w(usuarios, db);
    w.show();
    const struct {
        const char *respuesta;
        bool aceptada;
        const char *guardado;   // null: NULL
    } casos[] = {
        {"pepe@tienda.es", true, "pepe@tienda.es"},
        {"sin-arroba", false, "pepe@tienda.es"},
        {"a@b", false, "pepe@tienda.es"},
        {"", true, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.respuesta);
        // Each case queues an answer for the E-MAIL prompt, and rejected addresses also queue the
        // error box; the cases run in order, so each rejection is checked against the address the
        // first case stored.
        boxes->answerInput(QString::fromLatin1(c.respuesta), true, QStringLiteral("E-MAIL"));
        if (!c.aceptada)
            boxes->answerBox(MsgBox::IdOk, QStringLiteral("Dirección de correo incorrecta"));
        w.BEmail->click();
        const Field &email = usuarios[QStringLiteral("EMAILAGENTE")];
        if (c.guardado)
            EXPECT_EQ(email.asString(), QString::fromLatin1(c.guardado));
        else
            EXPECT_TRUE(email.isNull());
    }
    usuarios.cancel();
}

TEST_F(UsuariosVentanas, FormsButtonOpensTheGridOfTheCurrentUser)
{
    ASSERT_TRUE(usuarios.locate(QStringLiteral("NOMBRE"), QStringLiteral("PEPE")));
    TFrDatosUsuarioPermisos w(usuarios, db);
    w.show();
    bool visto = false;
    boxes->answerDialog(
        [&](QDialog &d) {
            // The scripted dialog receives the real grid window; it is shown inside the callback
            // so that the title and the grid are filled before they are checked.
            auto &g = dynamic_cast<TFRPermisoFormulariosUsuario &>(d);
            EXPECT_EQ(g.NombreUsuario, QStringLiteral("PEPE"));
            g.show();
            EXPECT_EQ(g.windowTitle(), QStringLiteral("Permisos sobre Formularios de: PEPE"));
            EXPECT_EQ(codigos(g.DBGConPermiso), (QList<int>{kFrmTodo, kFrmLectura}));
            visto = true;
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFRPermisoFormulariosUsuario"));
    w.BFormularios->click();
    // visto proves that the button actually opened the forms window for PEPE.
    EXPECT_TRUE(visto);
    boxes->answerDialog(
        [&](QDialog &d) {
            auto &g = dynamic_cast<TFRPermisoReportUsuario &>(d);
            EXPECT_EQ(g.NombreUsuario, QStringLiteral("PEPE"));
            return int(QDialog::Accepted);
        },
        QStringLiteral("TFRPermisoReportUsuario"));
    w.BImpresos->click();
}

TEST_F(UsuariosVentanas, FormGridListsColoursAndChangesCodes)
{
    TFRPermisoFormulariosUsuario w(db);
    w.NombreUsuario = QStringLiteral("PEPE");
    w.show();
    EXPECT_EQ(codigos(w.DBGConPermiso), (QList<int>{kFrmTodo, kFrmLectura}));
    // 904 has no row of PEPE but rows of two other users: listed once.
    EXPECT_EQ(codigos(w.DBGSinPermiso), (QList<int>{kFrmNada, kFrmSinFila}));

    DataSetModel *m = w.DBGConPermiso->dataModel();
    const int colPermiso = m->columnOf(QStringLiteral("TIPOPERMISO"));
    ASSERT_GE(colPermiso, 0);
    const struct {
        int codigo;
        const char *texto;
        QColor color;
    } filas[] = {{kFrmTodo, "Todo", QColor(0, 255, 0)}, {kFrmLectura, "Solo Lectura", QColor(255, 0, 0)}};
    for (const auto &f : filas) {
        const int r = fila(w.DBGConPermiso, f.codigo);
        EXPECT_EQ(m->data(m->index(r, colPermiso)).toString(), QString::fromLatin1(f.texto));
        EXPECT_EQ(m->data(m->index(r, 0), Qt::BackgroundRole).value<QColor>(), f.color);
    }

    // Steps as the user makes them: the grid to select in, the item, the button, the code after.
    enum Rejilla { Arriba, Abajo };
    const struct {
        Rejilla rejilla;
        int codigo;
        // A pointer to a member of TFRPermisosUsuario lets each step name the button it clicks.
        QPushButton *TFRPermisosUsuario::*boton;
        int despues;
    } pasos[] = {
        {Abajo, kFrmNada, &TFRPermisosUsuario::BPermitir, 0},
        {Arriba, kFrmLectura, &TFRPermisosUsuario::BCambiarAcceso, 0},
        {Arriba, kFrmLectura, &TFRPermisosUsuario::BCambiarAcceso, 1},
        {Arriba, kFrmTodo, &TFRPermisosUsuario::BNoPermitir, 2},
    };
    for (const auto &p : pasos) {
        SCOPED_TRACE(p.codigo);
        selecciona(p.rejilla == Arriba ? w.DBGConPermiso : w.DBGSinPermiso, p.codigo);
        (w.*p.boton)->click();
        EXPECT_EQ(codigoForm(p.codigo).toInt(), p.despues);
        // Both grids show the new state, positioned on that item where it is listed.
        DBGrid *donde = p.despues == 2 ? w.DBGSinPermiso : w.DBGConPermiso;
        EXPECT_EQ(donde->dataSet()->fieldByName(QStringLiteral("CODIGO"))->asInteger(), p.codigo);
    }
    EXPECT_EQ(codigos(w.DBGConPermiso), (QList<int>{kFrmLectura, kFrmNada}));

    selecciona(w.DBGSinPermiso, kFrmSinFila);
    // PEPE has no row for 904, so Permitir brings up the "not found" box and no row is created.
    boxes->answerBox(MsgBox::IdOk, QStringLiteral("No se encuentra el formulario/usuario 904/PEPE"));
    w.BPermitir->click();
    EXPECT_TRUE(codigoForm(kFrmSinFila).isNull());

    w.BNinguno->click();
    EXPECT_TRUE(codigos(w.DBGConPermiso).isEmpty());
    EXPECT_EQ(codigos(w.DBGSinPermiso), (QList<int>{kFrmTodo, kFrmLectura, kFrmNada, kFrmSinFila}));
    w.BTodos->click();
    EXPECT_EQ(codigos(w.DBGConPermiso), (QList<int>{kFrmTodo, kFrmLectura, kFrmNada}));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPERMISO WHERE NOMBRE = 'JUAN' AND TIPOPERMISO <> 0")).toInt(), 0);
}

TEST_F(UsuariosVentanas, ReportGridFollowsTheLegendSwitchByForm)
{
    TFRPermisoReportUsuario w(db);
    w.NombreUsuario = QStringLiteral("PEPE");
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Permisos sobre Informes de: PEPE"));
    // At the start, all three reports are in the upper grid.
    EXPECT_EQ(codigos(w.DBGConPermiso), (QList<int>{kRepTodo, kRepLectura, kRepNada}));

    const struct {
        bool cambiarLeyenda;
        const char *leyenda;
        int lectura;   // code of the report of the read-only form afterwards
    } casos[] = {
        {false, "Total", 2},
        {true, "Total/Solo Lectura", 0},
        {true, "Total", 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.leyenda);
        if (c.cambiarLeyenda)
            w.LTotal->click();
        EXPECT_EQ(w.LTotal->text(), QString::fromLatin1(c.leyenda));
        w.BPorFormulario->click();
        // Whatever the legend, the report of the full-access form becomes 0 and the report of the
        // no-access form becomes 2.
        EXPECT_EQ(codigoReport(kRepTodo).toInt(), 0);
        EXPECT_EQ(codigoReport(kRepLectura).toInt(), c.lectura);
        EXPECT_EQ(codigoReport(kRepNada).toInt(), 2);
        EXPECT_EQ(codigos(w.DBGSinPermiso).contains(kRepLectura), c.lectura == 2);
    }

    // Permitir takes report 953 to 0, and CambiarAcceso then takes it to 1.
    selecciona(w.DBGSinPermiso, kRepNada);
    w.BPermitir->click();
    EXPECT_EQ(codigoReport(kRepNada).toInt(), 0);
    selecciona(w.DBGConPermiso, kRepNada);
    w.BCambiarAcceso->click();
    EXPECT_EQ(codigoReport(kRepNada).toInt(), 1);
    const int r = fila(w.DBGConPermiso, kRepNada);
    DataSetModel *m = w.DBGConPermiso->dataModel();
    // Unlike the forms grid, the reports grid shows an empty text for code 1.
    EXPECT_EQ(m->data(m->index(r, m->columnOf(QStringLiteral("TIPOPERMISO")))).toString(), QString())
        << "reports show no text for 1";
}

} // namespace
