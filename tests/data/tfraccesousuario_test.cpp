// The login box next to the "Abriendo..." progress window: both stay in sight.
#include "core/TAjusteVentanas.h"
#include "data/TFRAccesoUsuario.h"
#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Puts the progress window at the centre of the available area, then 60 pixels above its bottom,
// and centres the login box over it; the test passes only if showing the login box moves it clear
// of the progress window and keeps it wholly inside that area.
TEST(TFRAccesoUsuario, DoesNotCoverTheProgressWindow)
{
    // availableGeometry leaves out the task bars, so "in sight" means within the usable part of
    // the screen.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    // Progress window in the middle of the screen, then near its bottom edge.
    for (const int alto : {pantalla.center().y(), pantalla.bottom() - 60}) {
        ProgressWindow progreso(QStringLiteral("Abriendo..."));
        progreso.show();
        QRect p = progreso.frameGeometry();
        p.moveCenter(QPoint(pantalla.center().x(), alto));
        progreso.move(p.topLeft());
        // Processing events lets the window system apply the move before the progress window's
        // frame geometry is read below.
        QApplication::processEvents();

        TFRAccesoUsuario login;
        QRect l = login.frameGeometry();
        l.moveCenter(progreso.frameGeometry().center());
        login.move(l.topLeft());
        login.show();
        QApplication::processEvents();
        // alto is streamed so a failure tells which of the two positions broke.
        EXPECT_FALSE(login.frameGeometry().intersects(progreso.frameGeometry())) << alto;
        EXPECT_TRUE(pantalla.contains(login.frameGeometry())) << alto;
        login.close();
    }
}

TEST(TFRAccesoUsuario, ShowsItsWholeTitleAndCanGrow)
{
    // The window-adjusting filter is installed on the whole application before the box is shown,
    // so it can size the box as it appears, and it is removed at the end so later tests run
    // without it.
    TAjusteVentanas ajuste;
    qApp->installEventFilter(&ajuste);
    TFRAccesoUsuario login;
    login.show();
    QApplication::processEvents();
    EXPECT_GE(login.width(), TAjusteVentanas::AnchoTitulo(&login));
    // A maximum width above the shown width means the box is not fixed at that width and can be
    // widened.
    EXPECT_GT(login.maximumWidth(), login.width());
    login.close();
    qApp->removeEventFilter(&ajuste);
}

} // namespace
