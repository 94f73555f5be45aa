// The user's rights walked on the demo: with every form of ADMIN at "Sin Permiso" and then at "Solo
// Lectura", every main-window action, every list action and every routine registered by name is
// run as a user would (and by name, as a caller that skips the list would); the database must not
// receive a single write, and what is refused says so in the user's words. Every registered name,
// window or routine, is also asked for at each level (full, read only, none, no row at all).
#include "demo/SesionDemo.h"

#include "data/TDM.h"
#include "data/TFRPral25TPV.h"
#include "data/TRegistroVentanas.h"
#include "data/TArranque.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Transaction.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using qvtest::Visto;

const QString kSinPermiso = QStringLiteral("No tiene permiso para acceder a este formulario");
const QString kAccesoNegado = QStringLiteral("No tiene acceso a este formulario");
const QString kSinFila = QStringLiteral("No existe el permiso para el formulario");

// Actions that leave the session, change the company or hand over to programs outside.
const QStringList kNoSePulsan = {QStringLiteral("AcSalir"), QStringLiteral("AcAyuda"), QStringLiteral("AcEmpresas"),
                                 QStringLiteral("AcConfigurarEmpresas"), QStringLiteral("AcConfigurarEjercicios")};
// Actions every user has, whatever the rights (the Part's "always" tools that read nothing of them).
const QStringList kLibres = {QStringLiteral("AcAcercade"), QStringLiteral("AcVerificaCBarras")};

// The lists with actions of their own, by the main-window action that opens them.
const QStringList kListasConAcciones = {
    QStringLiteral("AcPresupuestos"), QStringLiteral("AcPedidosVenta"), QStringLiteral("AcPedidosCompra"),
    QStringLiteral("AcAlbaranes"),    QStringLiteral("AcGestionPedidosAbiertos"), QStringLiteral("AcFacturas"),
    QStringLiteral("AcDocumentos"),   QStringLiteral("AcDocumentosPago"), QStringLiteral("AcArticulos")};

class Derechos : public qvtest::SesionDemo
{
protected:
    // Every form of ADMIN at `codigo`: 1 read only, 2 none (the questions read the rows each time).
    void todosLosFormularios(int codigo)
    {
        db().executeSql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = ? WHERE NOMBRE = 'ADMIN'"), {codigo});
        // Every question answered Yes, every prompt accepted: each action goes as far as it can.
        usuario().consiente(true);
        inicio = escrituras();
    }
    // Rows inserted, updated or deleted by the program's attachment so far.
    qint64 escrituras()
    {
        return db()
            .selectValue(QStringLiteral("SELECT R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES "
                                        "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
            .toLongLong();
    }
    void sinEscrituras(const QString &paso)
    {
        const qint64 ahora = escrituras();
        EXPECT_EQ(ahora, inicio) << paso.toStdString() << " escribió en la base de datos";
        inicio = ahora;
        EXPECT_FALSE(db().defaultTransaction().inTransaction()) << paso.toStdString() << " deja una transacción abierta";
    }
    QList<QAction *> accionesPrincipales()
    {
        QList<QAction *> r;
        for (QAction *a : ventana().Acciones())
            if (!kNoSePulsan.contains(a->objectName()))
                r << a;
        return r;
    }
    // A routine run by name; returns the refusal or error text ("" when it ran).
    QString porNombre(const QString &rutina, const QVariantMap &p = {})
    {
        usuario().visto = {};
        try {
            TRegistroVentanas::Ejecutar(rutina, &ventana(), p);
        } catch (const std::exception &e) {
            if (const auto *d = dynamic_cast<const DataSetError *>(&e))
                return d->message();
            return QString::fromUtf8(e.what());
        }
        QApplication::processEvents();
        return usuario().visto.avisos.join(u'\n');
    }
    static QStringList rutinas()
    {
        QStringList r;
        for (const QString &n : TRegistroVentanas::Rutinas())
            if (!TRegistroVentanas::EsLibre(n))
                r << n;
        return r;
    }
    qint64 inicio = 0;
};

TEST_F(Derechos, WithNoRightNothingOpensAndNothingIsWritten)
{
    todosLosFormularios(2);
    for (QAction *a : accionesPrincipales()) {
        const QString nombre = a->objectName();
        SCOPED_TRACE(nombre.toStdString());
        const Visto v = pulsa(usuario(), a);
        sinEscrituras(nombre);
        if (kLibres.contains(nombre))
            continue;
        EXPECT_TRUE(v.ventanas.isEmpty()) << "abre " << v.ventanas.join(u',').toStdString();
        EXPECT_FALSE(v.avisos.isEmpty()) << "no dice por qué no se abre";
        if (!v.avisos.isEmpty())
            EXPECT_TRUE(v.avisos.first().contains(kSinPermiso) || v.avisos.first().contains(kAccesoNegado))
            << v.avisos.first().toStdString();
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << textosAjenos(v).join(u'\n').toStdString();
    }
    // Every routine that declares its rights, run by name with the list it belongs to at hand.
    dm().TAlbaran.open();
    for (const QString &r : rutinas()) {
        SCOPED_TRACE(r.toStdString());
        const QString dicho = porNombre(r, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(&dm().TAlbaran)}});
        EXPECT_TRUE(dicho.contains(kSinPermiso)) << dicho.toStdString();
        EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << "abre " << usuario().visto.ventanas.join(u',').toStdString();
        sinEscrituras(r);
    }
}

// Every routine registered by name, the free ones too: with no right at all nothing is written and no
// window opens. Mail goes to programs outside.
TEST_F(Derechos, EveryRoutineByNameWithNoRightWritesAndOpensNothing)
{
    todosLosFormularios(2);
    dm().TAlbaran.open();
    const QStringList fuera = {QStringLiteral("EnviarMail"), QStringLiteral("ProbarCorreo")};
    for (const QString &r : TRegistroVentanas::Rutinas()) {
        if (fuera.contains(r))
            continue;
        SCOPED_TRACE(r.toStdString());
        const QString dicho = porNombre(r, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(&dm().TAlbaran)},
                                            {QStringLiteral("tabla"), QVariant::fromValue<QObject *>(&dm().TAlbaran)}});
        EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << "abre " << usuario().visto.ventanas.join(u',').toStdString();
        EXPECT_FALSE(dicho.contains(QStringLiteral("Error occurred"))) << dicho.toStdString();
        EXPECT_TRUE(textosAjenos(usuario().visto).isEmpty()) << textosAjenos(usuario().visto).join(u'\n').toStdString();
        sinEscrituras(r);
    }
}

TEST_F(Derechos, ReadOnlyShowsButNeverWrites)
{
    todosLosFormularios(1);
    // The main window's tools open (read only lets a window open), and closed untouched write nothing.
    for (QAction *a : accionesPrincipales()) {
        SCOPED_TRACE(a->objectName().toStdString());
        const Visto v = pulsa(usuario(), a);
        sinEscrituras(a->objectName());
        EXPECT_FALSE(v.avisos.join(u'\n').contains(kSinPermiso)) << v.avisos.join(u'\n').toStdString();
    }
    // In each list, the actions that write are disabled and say why; those that only look stay on.
    // Run by name on the list's own rows, the writing ones are refused before they touch anything.
    QStringList probadas;
    for (const QString &lista : kListasConAcciones) {
        SCOPED_TRACE(lista.toStdString());
        enLista(lista, [&](TTFRBrowse &b) {
            bool tras = false;
            for (QAction *a : b.DBGDatos->actions()) {
                if (a->isSeparator()) {
                    tras = true;
                    continue;
                }
                if (!tras)
                    continue;
                const QString rutina = a->data().toString();
                const auto derechos = TRegistroVentanas::DerechosDe(rutina);
                ASSERT_FALSE(derechos.isEmpty()) << "la acción " << a->text().toStdString() << " no declara sus derechos";
                bool escribe = false;
                for (const auto &d : derechos)
                    escribe = escribe || d.escritura;
                EXPECT_EQ(a->isEnabled(), !escribe) << a->text().toStdString();
                if (escribe) {
                    EXPECT_EQ(a->toolTip().toStdString(), kSinPermiso.toStdString()) << a->text().toStdString();
                    a->trigger();
                    const QString dicho = porNombre(rutina, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(b.DatasetDatos())}});
                    EXPECT_EQ(dicho.toStdString(), kSinPermiso.toStdString()) << a->text().toStdString();
                    probadas << rutina.mid(int(qstrlen("AccionDocumento.")));
                }
                sinEscrituras(lista + QStringLiteral(" / ") + a->text());
            }
        });
        sinEscrituras(lista);
    }
    for (const char *caption : {"AcFacturarAlbaran", "AcAbonoFactura", "AcDuplicaAlbaran", "AcDuplicaFactura", "AcNuevoCobro", "AcConfirmarPedido"})
        EXPECT_TRUE(probadas.contains(QString::fromUtf8(caption))) << caption;
    // Every other routine that writes, by name.
    for (const QString &r : rutinas()) {
        bool escribe = false;
        for (const auto &d : TRegistroVentanas::DerechosDe(r))
            escribe = escribe || d.escritura;
        if (!escribe)
            continue;
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(porNombre(r).toStdString(), kSinPermiso.toStdString());
        sinEscrituras(r);
    }
}

// "Cerrar Ejercicio" is the fiscal-year list's "new" button: it writes a new company and year, so
// it asks the list's full access, from the list and by name, with the text of every other action.
TEST_F(Derechos, ClosingAFiscalYearAsksItsRightFromTheListAndByName)
{
    const QString rutina = QStringLiteral("AcCerrarEjercicio");
    ASSERT_TRUE(TRegistroVentanas::Disponible(rutina));
    for (int codigo : {1, 2}) {
        SCOPED_TRACE(codigo == 1 ? "solo lectura" : "sin permiso");
        todosLosFormularios(codigo);
        EXPECT_EQ(porNombre(rutina).toStdString(), kSinPermiso.toStdString());
        EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << "abre " << usuario().visto.ventanas.join(u',').toStdString();
        sinEscrituras(rutina);
    }
    // Read only: the list opens, its button is off and says why; pressed anyway, nothing happens.
    todosLosFormularios(1);
    enLista(QStringLiteral("AcConfigurarEjercicios"), [&](TTFRBrowse &b) {
        QAction *cerrar = b.findChild<QAction *>(QStringLiteral("AcAlta"));
        ASSERT_NE(cerrar, nullptr);
        EXPECT_FALSE(cerrar->isEnabled());
        EXPECT_EQ(cerrar->toolTip().toStdString(), kSinPermiso.toStdString());
        usuario().visto = {};
        cerrar->trigger();
        EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << "abre " << usuario().visto.ventanas.join(u',').toStdString();
    });
    sinEscrituras(QStringLiteral("AcConfigurarEjercicios"));
    // With the right, the same button opens the closing window.
    todosLosFormularios(0);
    bool abierta = false;
    usuario().alAbrir(QStringLiteral("TFrCerrarEjercicio"), [&](QDialog &) {
        abierta = true;
        return int(QDialog::Rejected);
    });
    enLista(QStringLiteral("AcConfigurarEjercicios"), [&](TTFRBrowse &b) {
        QAction *cerrar = b.findChild<QAction *>(QStringLiteral("AcAlta"));
        ASSERT_NE(cerrar, nullptr);
        EXPECT_TRUE(cerrar->isEnabled());
        cerrar->trigger();
    });
    usuario().quitar(QStringLiteral("TFrCerrarEjercicio"));
    EXPECT_TRUE(abierta);
    sinEscrituras(QStringLiteral("AcConfigurarEjercicios"));
}

// Every registered name at each level of ADMIN's rights. A window is made only when the rights let
// it be (read only lets every window open: each decides what it lets such a user change); a routine
// is refused when a right it declares is missing, and otherwise left to the walks above. No right and
// no row refuse everything but the free tools, before anything of it is made or written.
TEST_F(Derechos, EveryRegisteredNameIsAskedItsRightsAtEachLevel)
{
    enum Nivel { Todo, SoloLectura, SinPermiso, SinFila };
    const char *nombres[] = {"todo", "solo lectura", "sin permiso", "sin fila"};
    QWidget *owner = &ventana();
    for (Nivel nivel : {Todo, SoloLectura, SinPermiso, SinFila}) {
        SCOPED_TRACE(nombres[nivel]);
        if (nivel == SinFila) {
            db().executeSql(QStringLiteral("DELETE FROM TPERMISO WHERE NOMBRE = 'ADMIN'"));
            inicio = escrituras();
        } else {
            todosLosFormularios(nivel);
        }
        usuario().consiente(false);
        int ventanas = 0;
        for (const QString &n : TRegistroVentanas::Nombres()) {
            SCOPED_TRACE(n.toStdString());
            const auto derechos = TRegistroVentanas::DerechosDe(n);
            const bool libre = TRegistroVentanas::EsLibre(n);
            ASSERT_TRUE(libre || !derechos.isEmpty()) << "no declara sus derechos";
            bool escribe = false;
            for (const auto &d : derechos)
                escribe = escribe || d.escritura;
            const bool permitido = libre || nivel == Todo || (nivel == SoloLectura && !escribe);
            const QString rechazo = TRegistroVentanas::Rechazo(n);
            EXPECT_EQ(rechazo.isEmpty(), permitido) << rechazo.toStdString();
            if (!permitido) {
                const QString esperado = nivel == SinFila ? kSinFila : kSinPermiso;
                EXPECT_TRUE(rechazo.startsWith(esperado)) << rechazo.toStdString();
            }
            usuario().visto = {};
            QString dicho;
            try {
                // A window: made (not shown) and freed; a routine: only ever run when refused.
                if (!TRegistroVentanas::Rutinas().contains(n)) {
                    ++ventanas;
                    const std::unique_ptr<QDialog> w = TRegistroVentanas::CrearVentana(n, owner);
                    EXPECT_TRUE(permitido && w);
                } else if (!permitido) {
                    TRegistroVentanas::Ejecutar(n, owner);
                    ADD_FAILURE() << "se ejecuta sin derecho";
                }
            } catch (const DataSetError &e) {
                dicho = e.message();
            } catch (const std::exception &e) {
                dicho = QString::fromUtf8(e.what());
            }
            QApplication::processEvents();
            if (!permitido) {
                EXPECT_TRUE(dicho == rechazo) << dicho.toStdString();
                EXPECT_TRUE(usuario().visto.ventanas.isEmpty()) << "abre " << usuario().visto.ventanas.join(u',').toStdString();
            } else {
                EXPECT_FALSE(dicho.startsWith(kSinPermiso) || dicho.startsWith(kSinFila)) << dicho.toStdString();
            }
            sinEscrituras(n);
        }
        EXPECT_GT(ventanas, 20);
    }
}

// Nothing registered without a right runs, whoever asks: the window is not made and the routine not
// run even for a user with every right.
TEST_F(Derechos, ANameRegisteredWithoutRightsIsRefusedToEverybody)
{
    bool hecha = false;
    TRegistroVentanas::RegistrarVentana(QStringLiteral("TFrPruebaSinDerechos"), {}, [&](QWidget *o) {
        hecha = true;
        return std::make_unique<QDialog>(o);
    });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("PruebaSinDerechos"), {}, [&](QWidget *, const QVariantMap &) { hecha = true; });
    EXPECT_EQ(porNombre(QStringLiteral("PruebaSinDerechos")).toStdString(), kSinPermiso.toStdString());
    try {
        TRegistroVentanas::CrearVentana(QStringLiteral("TFrPruebaSinDerechos"), &ventana());
        ADD_FAILURE() << "se crea sin derechos";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message().toStdString(), kSinPermiso.toStdString());
    }
    EXPECT_FALSE(hecha);
    TRegistroVentanas::Quitar(QStringLiteral("TFrPruebaSinDerechos"));
    TRegistroVentanas::Quitar(QStringLiteral("PruebaSinDerechos"));
}

// An administrator takes one action away from a user by the action's own name: in its list the
// action is off and says why, by name it is refused, and the list with its other actions stays.
TEST_F(Derechos, OneActionTakenAwayByItsNameLeavesTheRestOfItsList)
{
    const QString abono = QStringLiteral("AccionDocumento.AcAbonoFactura");
    db().executeSql(QStringLiteral("UPDATE TPERMISO SET TIPOPERMISO = 2 WHERE NOMBRE = 'ADMIN' AND C_FORMULARIO = "
                                   "(SELECT CODIGO FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = ?)"),
                    {abono.toUpper()});
    inicio = escrituras();
    QStringList vistas;
    enLista(QStringLiteral("AcFacturas"), [&](TTFRBrowse &b) {
        for (QAction *a : b.DBGDatos->actions()) {
            const QString rutina = a->data().toString();
            if (!rutina.startsWith(QLatin1String("AccionDocumento.")))
                continue;
            vistas << a->text();
            SCOPED_TRACE(a->text().toStdString());
            EXPECT_EQ(a->isEnabled(), rutina != abono);
            if (rutina == abono) {
                EXPECT_EQ(a->text().toStdString(), "Abono");
                EXPECT_EQ(a->toolTip().toStdString(), kSinPermiso.toStdString());
                a->trigger();
                EXPECT_EQ(porNombre(rutina, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(b.DatasetDatos())}})
                              .toStdString(),
                          kSinPermiso.toStdString());
            }
        }
    });
    EXPECT_EQ(vistas.join(u',').toStdString(), "Duplica Factura,Abono,TBAI");
    sinEscrituras(abono);
}

} // namespace
