// The company and workstation settings and the company form on the demo, as ADMIN opens them from
// the main window, while another workstation writes the rows a sale writes (the TicketBAI chain
// head of TEMPRESA_EJERCICIO, the series' counters): none of these windows makes it wait, and OK
// and Cancel leave exactly what the person stored.
#include "DocumentosDemo.h"
#include "DosPuestos.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRadioGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using qvtest::escribe;
using qvtest::hijo;
using qvtest::pulsaEn;

class AjustesDemo : public qvtest::DocumentosDemo
{
protected:
    // Another workstation writes `sql` in a transaction that does not wait for a row: it commits at
    // once or the test fails naming what held it.
    void escribeSinEsperar(const QString &sql)
    {
        const auto otro = otroPuesto();
        Transaction t(*otro, Transaction::Isolation::ReadCommittedNoWait);
        t.start();
        const QString error = qvtest::errorDe([&] {
            qvtest::ejecutaEn(*otro, t, sql);
            t.commit();
        });
        EXPECT_TRUE(error.isEmpty()) << qPrintable(sql) << ": " << qPrintable(error);
    }

    // "Configuración" from the main window, `trabajo` done in it, then "Salir".
    qvtest::Visto enConfiguracion(const std::function<void(QDialog &)> &trabajo)
    {
        usuario().alAbrir(QStringLiteral("TFRConfiguracionQVA"), [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            trabajo(d);
            return int(QDialog::Accepted);
        });
        const qvtest::Visto v = pulsa(QStringLiteral("AcConfiguracion"));
        usuario().quitar(QStringLiteral("TFRConfiguracionQVA"));
        EXPECT_TRUE(v.ventanas.contains(QStringLiteral("TFRConfiguracionQVA"))) << qPrintable(v.ventanas.join(u' '));
        return v;
    }

    static void pestana(QDialog &d, const QString &nombre) { qvtest::pestana(d, nombre); }
};

// "Conf. Local": the central-office test stores the row in a short transaction of its own and a
// generator is changed where it is changed; meanwhile a till moves the chain head of the same row
// without waiting. OK stores what was typed after the test, Cancel drops it; the test's row, the
// generator and the till's chain head stay either way.
TEST_F(AjustesDemo, WorkstationSettingsHoldNoRowATillWrites)
{
    const qint64 generador = comprometido(QStringLiteral("SELECT GEN_ID(GC_CLIENTE, 0) FROM RDB$DATABASE")).toLongLong();
    const QString descripcion = comprometido(QStringLiteral("SELECT DESCRIPCIONTICKETTBAI FROM TEMPRESA_EJERCICIO")).toString();
    const qint64 puesto = qvtest::adjuntoDe(db());
    const struct {
        const char *nombre;
        bool acepta;
    } casos[] = {{"Cancelar", false}, {"Aceptar", true}};
    int vuelta = 0;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ++vuelta;
        const QString ruta = QStringLiteral("/no/existe/central%1.fdb").arg(vuelta);
        const QString tecleado = QStringLiteral("Tickets tienda %1").arg(vuelta);
        const qint64 nuevo = generador + 100 * vuelta;
        const int cadena = 4240 + vuelta;
        usuario().alAbrir(QStringLiteral("TFrConfiguracionLocal"), [&](QDialog &c) -> int {
            c.show();
            QApplication::processEvents();
            pestana(c, QStringLiteral("DBDATADIR_CENTRAL"));
            escribe(c, QStringLiteral("DBDATADIR_CENTRAL"), ruta);
            pulsaEn(c, QStringLiteral("BPruebaCentral"));   // no central office there: the user is told
            escribeSinEsperar(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = %1").arg(cadena));
            EXPECT_EQ(comprometido(QStringLiteral("SELECT DATADIR_CENTRAL FROM TEMPRESA_EJERCICIO")).toString(), ruta);

            pestana(c, QStringLiteral("TGeneradores"));
            auto *g = hijo<QTableWidget>(c, QStringLiteral("TGeneradores"));
            const auto filas = g ? g->findItems(QStringLiteral("GC_CLIENTE"), Qt::MatchExactly) : QList<QTableWidgetItem *>();
            EXPECT_FALSE(filas.isEmpty());
            if (filas.isEmpty())
                return QDialog::Rejected;
            g->setCurrentCell(filas.first()->row(), 0);
            usuario().respondeEntrada(QStringLiteral("Nuevo valor del generador"), QString::number(nuevo));
            pulsaEn(c, QStringLiteral("BCambiarGenerador"));
            EXPECT_EQ(g->item(filas.first()->row(), 2)->text(), QString::number(nuevo));
            EXPECT_EQ(comprometido(QStringLiteral("SELECT GEN_ID(GC_CLIENTE, 0) FROM RDB$DATABASE")).toLongLong(), nuevo);

            pestana(c, QStringLiteral("DBDESCRIPCIONTICKETTBAI"));
            escribe(c, QStringLiteral("DBDESCRIPCIONTICKETTBAI"), tecleado);
            escribeSinEsperar(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = %1").arg(cadena));
            {
                // A till is moving the chain head as the person presses OK: the window waits its
                // turn and stores its row, with no error.
                const auto caja = otroPuesto();
                qvtest::OtroPuestoRetiene venta(*caja, QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = %1").arg(cadena),
                                                true, puesto);
                usuario().visto.avisos.clear();
                pulsaEn(c, caso.acepta ? QStringLiteral("BOk") : QStringLiteral("BCancel"));
                venta.termina();
                EXPECT_TRUE(usuario().visto.avisos.isEmpty()) << qPrintable(usuario().visto.avisos.join(u'\n'));
            }
            return c.result();
        });
        enConfiguracion([&](QDialog &d) { pulsaEn(d, QStringLiteral("AcConfLocal")); });
        usuario().quitar(QStringLiteral("TFrConfiguracionLocal"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT DATADIR_CENTRAL FROM TEMPRESA_EJERCICIO")).toString(), ruta);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT DESCRIPCIONTICKETTBAI FROM TEMPRESA_EJERCICIO")).toString(),
                  caso.acepta ? tecleado : descripcion);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt(), cadena);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT GEN_ID(GC_CLIENTE, 0) FROM RDB$DATABASE")).toLongLong(), nuevo);
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

// What the settings window only shows stays shown only in edit mode too: a click or a key in it
// changes nothing, and a counter a till moves meanwhile keeps the till's value when the row is
// accepted with another change.
TEST_F(AjustesDemo, ReadOnlySettingsStayReadOnlyWhileEditing)
{
    // The payment-method row is left with "Cancelar": the demo's methods have no bank, which
    // "Aceptar" asks for first.
    const struct {
        const char *pagina, *campo, *tabla, *deja;
    } casos[] = {{"TSIva", "PORDEFECTO", "TIVA", "BAceptar"},
                 {"TSSeries", "CONTABILIZARSTOCK", "TSERIE", "BAceptar"},
                 {"TSSeries", "SNUMEROFACTURAPAGO", "TSERIE", "BAceptar"},
                 {"TSSeries", "SNUMEROTICKET", "TSERIE", "BAceptar"},
                 {"TSDivisas", "PORDEFECTO", "TDIVISA", "BAceptar"},
                 {"TSDivisas", "NDECIMALESPRECIO", "TDIVISA", "BAceptar"},
                 {"TSFormasdePago", "REQUIERERECIBO", "TFORMAPAGO", "BCancelar"}};
    enConfiguracion([&](QDialog &d) {
        for (const auto &caso : casos) {
            SCOPED_TRACE(std::string(caso.pagina) + " " + caso.campo);
            pestana(d, QString::fromLatin1(caso.pagina));
            auto *rejilla = hijo<DBGrid>(d, QString::fromLatin1(caso.pagina) + QStringLiteral("Grid"));
            ASSERT_TRUE(rejilla);
            DataSet *tabla = rejilla->dataSet();
            const QVariant codigo = tabla->fieldValue(QStringLiteral("CODIGO"));
            const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(QLatin1String(caso.campo), QLatin1String(caso.tabla));
            const QVariant antes = comprometido(sql, {codigo});
            pulsaEn(d, QStringLiteral("AcModificar"));
            QWidget *pagina = d.findChild<QWidget *>(QString::fromLatin1(caso.pagina));
            ASSERT_TRUE(pagina);
            auto *w = pagina->findChild<QWidget *>(QStringLiteral("DB") + QLatin1String(caso.campo));
            ASSERT_TRUE(w);
            EXPECT_FALSE(w->isEnabled());
            if (auto *cb = qobject_cast<QAbstractButton *>(w)) {
                QTest::mouseClick(cb, Qt::LeftButton);
                QTest::keyClick(cb, Qt::Key_Space);
            } else {
                w->setFocus();
                QTest::keyClicks(w, QStringLiteral("9"));
            }
            QVariant otro = antes;
            if (QLatin1String(caso.campo) == QLatin1String("SNUMEROTICKET")) {
                // A till takes a ticket number of this series while the row is in edit.
                otro = antes.toInt() + 1;
                escribeSinEsperar(QStringLiteral("UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET + 1 WHERE CODIGO = '%1'")
                                      .arg(codigo.toString()));
                escribe(*pagina, QStringLiteral("DBDESCRIPCION"), QStringLiteral("Serie de la tienda"));
            }
            // Nothing the click or the key did reached the row.
            EXPECT_EQ(tabla->fieldValue(QString::fromLatin1(caso.campo)).toString(), antes.toString());
            pulsaEn(d, QString::fromLatin1(caso.deja));
            EXPECT_EQ(comprometido(sql, {codigo}).toString(), otro.toString());
            EXPECT_FALSE(db().defaultTransaction().inTransaction());
            EXPECT_FALSE(w->isEnabled());
        }
        // "Marcar" is the way to change the default VAT rate: one default after it.
        pestana(d, QStringLiteral("TSIva"));
        auto *rejilla = hijo<DBGrid>(d, QStringLiteral("TSIvaGrid"));
        auto *defecto = hijo<DBCheckBox>(*d.findChild<QWidget *>(QStringLiteral("TSIva")), QStringLiteral("DBPORDEFECTO"));
        ASSERT_TRUE(rejilla && defecto);
        rejilla->setFocus();
        for (int i = 0; i < 10 && defecto->isChecked(); ++i) {
            QTest::keyClick(rejilla, Qt::Key_Down);
            QApplication::processEvents();
        }
        ASSERT_FALSE(defecto->isChecked());
        const QVariant codigo = rejilla->dataSet()->fieldValue(QStringLiteral("CODIGO"));
        auto *marcar = hijo<QAbstractButton>(d, QStringLiteral("BMarcarIva"));
        EXPECT_TRUE(marcar && !marcar->isVisible());   // shown only while editing
        pulsaEn(d, QStringLiteral("AcModificar"));
        usuario().responde(QStringLiteral("cambiar el IVA por defecto"), MsgBox::IdYes);
        pulsaEn(d, QStringLiteral("BMarcarIva"));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TIVA WHERE PORDEFECTO = 1")).toInt(), 1);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT PORDEFECTO FROM TIVA WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    });
}

// The company form from "Configurar Empresas": the kind of company and the person's names belong to
// the open year's row and are stored by OK (in a short transaction: a till moves the chain head of
// that row meanwhile without waiting), dropped by Cancel.
TEST_F(AjustesDemo, CompanyFormStoresTheYearsPersonFields)
{
    const struct {
        const char *nombre;
        bool acepta;
    } casos[] = {{"Cancelar", false}, {"Aceptar", true}};
    const QString nombreAntes = comprometido(QStringLiteral("SELECT PERSONAFISICA_NOMBRE FROM TEMPRESA_EJERCICIO")).toString();
    const int tipoAntes = comprometido(QStringLiteral("SELECT TIPOEMPRESA FROM TEMPRESA_EJERCICIO")).toInt();
    int vuelta = 0;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ++vuelta;
        const int tipo = tipoAntes == 0 ? 1 : 0;
        const QString nombre = QStringLiteral("Miren %1").arg(vuelta);
        const int cadena = 5150 + vuelta;
        const qvtest::Visto v = desdeLista(
            QStringLiteral("AcConfigurarEmpresas"), QStringLiteral("AcModificacion"), QStringLiteral("TFRDatosEmpresa"),
            [&](QDialog &f) {
                f.show();
                QApplication::processEvents();
                auto *grupo = hijo<DBRadioGroup>(f, QStringLiteral("RGTipoEmpresa"));
                if (!grupo)
                    return int(QDialog::Rejected);
                // The kind is clicked by its caption.
                const QString texto = tipo == 0 ? QStringLiteral("Persona Física") : QStringLiteral("Persona Jurídica");
                QRadioButton *boton = nullptr;
                for (QRadioButton *r : grupo->findChildren<QRadioButton *>())
                    if (r->text() == texto)
                        boton = r;
                EXPECT_TRUE(boton) << texto.toStdString();
                if (boton)
                    boton->click();
                EXPECT_TRUE(boton && boton->isChecked());
                escribe(f, QStringLiteral("DBEPFNombre"), nombre);
                escribe(f, QStringLiteral("DBEPFApellido1"), QStringLiteral("Etxeberria"));
                escribeSinEsperar(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = %1").arg(cadena));
                pulsaEn(f, caso.acepta ? QStringLiteral("BBTOk") : QStringLiteral("BBTCancelar"));
                return f.result();
            });
        EXPECT_TRUE(v.ventanas.contains(QStringLiteral("TFRDatosEmpresa"))) << qPrintable(v.ventanas.join(u' '));
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        EXPECT_EQ(comprometido(QStringLiteral("SELECT PERSONAFISICA_NOMBRE FROM TEMPRESA_EJERCICIO")).toString(),
                  caso.acepta ? nombre : nombreAntes);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT TIPOEMPRESA FROM TEMPRESA_EJERCICIO")).toInt(), caso.acepta ? tipo : tipoAntes);
        EXPECT_EQ(comprometido(QStringLiteral("SELECT ULTIMANUMEROTBAI FROM TEMPRESA_EJERCICIO")).toInt(), cadena);
    }
}

} // namespace
