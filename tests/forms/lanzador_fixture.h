#pragma once
// The browses as the form launcher opens them: the routines registered, and a list reached from
// the main window's action as a user reaches it.
#include "browse_fixture.h"

#include "data/TFRPral25TPV.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/RegistroBrowses.h"

#include <QAction>
#include <functional>

class Lanzador : public BrowseTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BrowseTest::SetUp());
        RegistrarBrowses();
    }
    void TearDown() override
    {
        for (const QString &n : RutinasGestion())
            TRegistroVentanas::Quitar(n);
        for (const char *n : {"TTFRBrowseTable", "TFExportarExcel", "TFrEstablecerFiltro", "TFRGestionTallas"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        BrowseTest::TearDown();
    }
    // Triggers the main window's action `accion` and runs `trabajo` in the list it opens, shown;
    // the list is then closed. Fails when no list of class T opens.
    template <typename T>
    void enLista(QAction *TFRPral25TPV::*accion, const std::function<void(T &)> &trabajo)
    {
        TFRPral25TPV w;
        w.AcDBConnectedUpdate();
        bool visto = false;
        dialogos->answerDialog(
            [&](QDialog &d) {
                auto *b = qobject_cast<T *>(&d);
                EXPECT_TRUE(b);
                if (!b)
                    return int(QDialog::Rejected);
                d.show();   // the first showing runs what a modal showing runs
                trabajo(*b);
                visto = true;
                return int(QDialog::Rejected);
            },
            T::staticMetaObject.className());
        (w.*accion)->trigger();
        EXPECT_TRUE(visto);
    }
};
