// A Basque workstation: every window built so far, opened offscreen as its opener opens it, shows
// no caption without its row in the label packet, and shows each translation instead of the
// Spanish caption. The windows are listed here one by one; a new window joins the list.
#include "arranque_fixture.h"
#include "core/TIdioma.h"
#include "core/TRxCalculatorForm.h"
#include "core/TUtilFormularios.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TFRPermisoFormulariosUsuario.h"
#include "data/TFRPermisoReportUsuario.h"
#include "data/TFRPral25TPV.h"
#include "data/TFRiesgo.h"
#include "data/TFrActualizar.h"
#include "data/TFrDatosUsuario.h"
#include "data/TFrDatosUsuarioPermisos.h"
#include "core/TCalculatorPanel.h"
#include "platform/db/Table.h"
#include "support/RotulosVentana.h"

#include <QApplication>
#include <QMenu>
#include <functional>
#include <memory>

namespace {

class TraduccionVentanas : public ArranqueTest
{
protected:
    void SetUp() override
    {
        ArranqueTest::SetUp();
        // When the base fixture has failed fatally, the test stops before starting the application
        // on a setup that is not usable.
        if (HasFatalFailure())
            return;
        arranque = std::make_unique<TArranque>(opciones);
        ASSERT_TRUE(arranque->Iniciar());
        // Answers the selection prompt and then the login prompt, logging in as admin.
        respondeSeleccion();
        respondeLogin(QStringLiteral("admin"), QStringLiteral("admin"));
        arranque->Ventana()->show();
        // Several windows in the list are built on the year's connection, so each test stops here
        // when no base is connected.
        ASSERT_TRUE(TFRPral25TPV::BaseConectada());
    }
    void TearDown() override
    {
        // The started application is destroyed before the base TearDown runs, so it goes while the
        // base fixture's state still exists.
        arranque.reset();
        ArranqueTest::TearDown();
    }

    // One window as its opener makes it; `datos`: object names whose text is data, not a caption.
    struct Ventana {
        QString nombre;
        // Builds a new window on each call; muestra calls it once in Spanish and once in Basque,
        // so each pass reads a window built under the language installed at that moment.
        std::function<std::unique_ptr<QWidget>()> crear;
        // Passed to RotulosVentana with the window, so these controls' texts are not read as
        // captions.
        QSet<QString> datos;
    };

    QList<Ventana> ventanas()
    {
        TDM *dm = arranque->DM();
        // db is captured by reference in the lambdas below, so the list is only good while
        // arranque lives, that is, within one test.
        Connection &db = arranque->DMDB()->Ejercicio();
        // The update window gets the base fixture's data directory with a trailing slash added.
        const QString datadir = datos + u'/';
        return {
            {QStringLiteral("TFRPral25TPV"),
             [] {
                 auto w = std::make_unique<TFRPral25TPV>();
                 // The company selection is replaced by a callback that returns true, so showing
                 // the window does not depend on the real selection step.
                 w->SeleccionEmpresa = [](QWidget *) { return true; };
                 // Converted to unique_ptr<QWidget> so that this lambda returns the same type as
                 // the others for std::function.
                 return std::unique_ptr<QWidget>(std::move(w));
             },
             {QStringLiteral("LEmpresa")}},
            {QStringLiteral("TFRAccesoUsuario"), [] { return std::make_unique<TFRAccesoUsuario>(); }, {}},
            {QStringLiteral("TFRMDSelEmpresas"), [] { return std::make_unique<TFRMDSelEmpresas>(nullptr); },
             {QStringLiteral("LEstado")}},
            {QStringLiteral("TFRPermisoFormulariosUsuario"),
             [&db] { return std::make_unique<TFRPermisoFormulariosUsuario>(db); }, {}},
            {QStringLiteral("TFRPermisoReportUsuario"), [&db] { return std::make_unique<TFRPermisoReportUsuario>(db); }, {}},
            {QStringLiteral("TFrDatosUsuario"), [dm, &db] { return std::make_unique<TFrDatosUsuario>(dm->TUsuario, db); }, {}},
            {QStringLiteral("TFrDatosUsuarioPermisos"),
             [dm, &db] { return std::make_unique<TFrDatosUsuarioPermisos>(dm->TUsuario, db); }, {}},
            {QStringLiteral("TFRiesgo"), [] { return std::make_unique<TFRiesgo>(); }, {}},
            {QStringLiteral("TFrActualizar"), [datadir] { return std::make_unique<TFrActualizar>(nullptr, datadir); }, {}},
            {QStringLiteral("TRxCalculatorForm"), [] { return std::make_unique<TRxCalculatorForm>(); },
             {QStringLiteral("FDisplayLabel")}},
        };
    }

    // Shows the window, reads its captions, closes it.
    QStringList muestra(const Ventana &v)
    {
        std::unique_ptr<QWidget> w = v.crear();
        w->show();
        // Three rounds of event processing let the work posted by show run before the captions are
        // read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Captions are read before close; the window itself is destroyed when w goes out of scope
        // at return.
        const QStringList r = RotulosVentana(*w, v.datos);
        w->close();
        return r;
    }

    std::unique_ptr<TArranque> arranque;
};

TEST_F(TraduccionVentanas, EveryCaptionHasItsBasqueRowAndIsShownTranslated)
{
    // The user windows are built on TUsuario, so it is opened before any window is created.
    arranque->DM()->TUsuario.open();
    for (const Ventana &v : ventanas()) {
        SCOPED_TRACE(v.nombre.toStdString());
        const QStringList es = muestra(v);
        // An empty caption list would let both checks below pass trivially, so each window must
        // show at least one caption.
        EXPECT_FALSE(es.isEmpty());
        // This TIdioma is only queried and never installed, so the first muestra call above ran
        // under whatever language was already installed.
        const TIdioma eus(QStringLiteral("EUS"));
        QStringList sinFila, sinTraducir;
        for (const QString &c : es)
            if (!eus.TieneEtiqueta(c))
                sinFila << c;
        EXPECT_TRUE(sinFila.isEmpty()) << "sin fila en el paquete de etiquetas: " << sinFila.join(QStringLiteral(" | ")).toStdString();

        // instalar hands back the language it replaces; putting it back after the Basque pass
        // keeps the next window's Spanish pass in Spanish.
        auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
        const QStringList eu = muestra(v);
        TIdioma::instalar(std::move(previo));
        for (const QString &c : es)
            if (eus.BuscarDiccionario(c) != c && eu.contains(c))
                sinTraducir << c;
        EXPECT_TRUE(sinTraducir.isEmpty()) << "en castellano en euskera: " << sinTraducir.join(QStringLiteral(" | ")).toStdString();
    }
    // None of the windows, in either language, may raise a box that has no scripted answer.
    EXPECT_TRUE(boxes->unexpected().isEmpty());
}

TEST_F(TraduccionVentanas, TheMainWindowsOwnTextsToo)
{
    // Basque stays installed for the whole block; the inner scope destroys w before the previous
    // language is restored.
    auto previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
    {
        TFRPral25TPV w;
        w.SeleccionEmpresa = [](QWidget *) { return true; };
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.LEmpresa->text().startsWith(QStringLiteral("Enpresa: "))) << w.LEmpresa->text().toStdString();
        EXPECT_TRUE(w.LEmpresa->text().contains(QStringLiteral("     Ekitaldia: "))) << w.LEmpresa->text().toStdString();
        EXPECT_EQ(w.AcTPV->toolTip(), QStringLiteral("Ez dago erabilgarri bertsio honetan"));
        // With the year disconnected, MuestraEmpresa rebuilds the label, and the label then reads
        // as having no company selected.
        arranque->DMDB()->DesconectarEjercicio();
        w.MuestraEmpresa();
        EXPECT_EQ(w.LEmpresa->text(), QStringLiteral("Enpresa: Ez dago enpresarik hautatuta "));
    }
    TIdioma::instalar(std::move(previo));
}

TEST_F(TraduccionVentanas, TheMemoWindowOfAFieldToo)
{
    DataSet &usuarios = arranque->DM()->TUsuario;
    usuarios.open();
    QStringList es, eu;
    // The loop runs twice: it first fills es under the current language, and then fills eu with
    // Basque installed.
    for (QStringList *destino : {&es, &eu}) {
        // The scripted answer for the EditaMemo dialog reads its captions, leaving out the
        // <titulo> control, and rejects the dialog.
        boxes->answerDialog(
            [destino](QDialog &d) {
                *destino = RotulosVentana(d, {QStringLiteral("<titulo>")});
                return int(QDialog::Rejected);
            },
            QStringLiteral("EditaMemo"));
        std::unique_ptr<TIdioma> previo;
        if (destino == &eu)
            previo = TIdioma::instalar(std::make_unique<TIdioma>(QStringLiteral("EUS")));
        TUtilFormularios::EditaMemo(usuarios, QStringLiteral("DESCRIPCION"), true);
        // Only the Basque pass installed a language, so only that pass restores the previous one.
        if (previo)
            TIdioma::instalar(std::move(previo));
    }
    EXPECT_EQ(es, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(eu, QStringList{QStringLiteral("Ados")});
}

} // namespace
