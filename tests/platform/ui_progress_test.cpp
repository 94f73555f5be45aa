/*
 * Checks that a ProgressWindow built with true as its third argument is visible at once, keeps its
 * text and counts steps, and that clicking its BBTCancelar button sets cancelled().
 */
#include "platform/ui/ProgressWindow.h"

#include <QPushButton>
#include <gtest/gtest.h>

TEST(ProgressWindow, ShowsTextAndStepsAndCanBeCancelled)
{
    ProgressWindow w(QStringLiteral("Abriendo Database"), nullptr, true);
    EXPECT_TRUE(w.isVisible());
    w.setText(QStringLiteral("Abriendo Tablas"));
    w.setRange(0, 63);
    for (int i = 0; i < 10; ++i)
        w.step();
    // Ten step() calls from the start of the 0..63 range give a value of 10.
    EXPECT_EQ(w.value(), 10);
    EXPECT_EQ(w.text(), QStringLiteral("Abriendo Tablas"));
    EXPECT_FALSE(w.cancelled());
    w.findChild<QPushButton *>(QStringLiteral("BBTCancelar"))->click();
    EXPECT_TRUE(w.cancelled());
}
