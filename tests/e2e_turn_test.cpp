// Turning the view in the real window: Ctrl+R from the keyboard turns the
// view a quarter right (the screen's right goes up the file, its top-left
// corner is the file's bottom-left), in the Latin and the Russian layout
// alike, and Ctrl+L turns it back.

#include "e2e_viewer.h"
#include "x_window_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace fixture;

TEST(RealWindow, CtrlRTurnsTheViewAQuarterRight)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "turn.bmp", 1200, 900);
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[turn\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();
    // The designed picture area of 336 x 265: its middle pixel is (168, 132).
    const QPoint Middle(168, 132);
    ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(Middle) != qRgb(128, 128, 128); }));
    auto At = [&](QPoint P) { return PatternPixel(Grab(Window).pixel(P)); };

    // At 1:1 the file pixel in the middle stays there; the screen's right
    // goes up the file, its down goes right.
    PressKeys(Found, {"1"});
    ASSERT_TRUE(WaitFor([&] { return At(Middle + QPoint(1, 0)) - At(Middle) == QPoint(1, 0); }));
    const QPoint Centre = At(Middle);
    PressKeys(Found, {"ctrl+r"});
    EXPECT_TRUE(WaitFor([&] {
        return At(Middle + QPoint(1, 0)) - At(Middle) == QPoint(0, -1) &&
               At(Middle + QPoint(0, 1)) - At(Middle) == QPoint(1, 0);
    })) << "not turned right: " << At(Middle).x() << "," << At(Middle).y();
    EXPECT_LE((At(Middle) - Centre).manhattanLength(), 1);
    PressKeys(Found, {"ctrl+Home"});
    EXPECT_TRUE(WaitFor([&] { return At({0, 0}) == QPoint(0, 899); }))
        << "the top-left shows " << At({0, 0}).x() << "," << At({0, 0}).y();

    // Ctrl+L turns it back upright.
    PressKeys(Found, {"ctrl+l"});
    EXPECT_TRUE(WaitFor([&] { return At(Middle + QPoint(1, 0)) - At(Middle) == QPoint(1, 0); }));

    // In the Russian layout the same keys (К is on R) turn it.
    if (const RussianLayout Russian; RussianLayout::Available()) {
        ASSERT_TRUE(Russian.Switched());
        PressKeys(Found, {"ctrl+Cyrillic_ka"});
        EXPECT_TRUE(WaitFor([&] { return At(Middle + QPoint(1, 0)) - At(Middle) == QPoint(0, -1); }))
            << "Ctrl+К did not turn the view";
    }

    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
}

} // namespace
