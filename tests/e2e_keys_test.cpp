// The view keys in the real window: under openbox F11 fills the screen with
// the window and the fitted picture, Esc gives the window back its size and
// place, and a second Esc ends the program, which keeps the size it had
// before full screen; in the Russian layout G asks for a position and
// centres it, and the moves move from there.

#include "e2e_viewer.h"
#include "x_window_fixture.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace fixture;

// Where Window is and how large, as the X server has it (device pixels);
// an empty rectangle when xdotool says nothing of it.
QRect WindowRect(const QString& Window)
{
    const QRegularExpressionMatch Match =
        QRegularExpression("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)",
                           QRegularExpression::DotMatchesEverythingOption)
            .match(XDoTool({"getwindowgeometry", Window}));
    if (!Match.hasMatch())
        return {};
    return {Match.captured(1).toInt(), Match.captured(2).toInt(), Match.captured(3).toInt(), Match.captured(4).toInt()};
}

TEST(RealWindow, F11FillsTheScreenAndEscBringsTheWindowBack)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    std::optional<WindowManager> Manager;
    if (!StartWindowManager(Dir, Manager))
        GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(Manager->Running());
    const QString Path = WritePatternFile(Dir, "full.bmp", 1200, 900);
    // The status line hidden: the picture area is the whole client, in the
    // window and on the screen.
    QSettings(Dir.filePath("config/Norvast/Kavelin.conf"), QSettings::IniFormat).setValue("statusline", 0);
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[full\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();

    // The window as openbox placed and framed it, once it stays so.
    QRect Normal;
    ASSERT_TRUE(WaitFor([&] {
        const QRect Before = WindowRect(Found);
        QThread::msleep(300);
        Normal = WindowRect(Found);
        return Normal.isValid() && Normal == Before && Normal.size() != QSize(1024, 768);
    }));
    // The pixels of the picture area that differ from View once the window
    // shows it (or 10 s have passed), in a client of Size.
    auto Settled = [&](QSize Size, const FittedView& View) {
        return Differences(
            SettledGrab(Window, Size, [&](const QImage& S) { return Differences(S, View) == 0; }, Below::Nothing), View);
    };
    const FittedView Small = FitInto(Path, Normal.size());
    EXPECT_EQ(Settled(Normal.size(), Small), 0);

    // The whole screen of 1024 x 768, the picture fitted into it.
    PressKeys(Found, {"F11"});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Found) == QRect(0, 0, 1024, 768); }))
        << "not full screen: " << XDoTool({"getwindowgeometry", Found}).toStdString();
    const FittedView Large = FitInto(Path, QSize(1024, 768));
    EXPECT_EQ(Settled(QSize(1024, 768), Large), 0)
        << "the picture is not fitted to the screen";

    // Esc: the window as it was, the picture fitted into it again; the
    // program runs on.
    PressKeys(Found, {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Found) == Normal; }))
        << "not back: " << XDoTool({"getwindowgeometry", Found}).toStdString();
    EXPECT_EQ(Settled(Normal.size(), Small), 0);
    QThread::msleep(300);
    ASSERT_EQ(Viewer.state(), QProcess::Running) << "the first Esc ended the program";

    // Full screen again, then Esc twice: out of it, then the end, with the
    // size from before full screen kept.
    PressKeys(Found, {"F11"});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Found) == QRect(0, 0, 1024, 768); }));
    PressKeys(Found, {"Escape"});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Found) == Normal; }));
    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000)) << "the second Esc did not end the program";
    EXPECT_EQ(Viewer.exitCode(), 0);
    QSettings Settings(Dir.filePath("config/Norvast/Kavelin.conf"), QSettings::IniFormat);
    EXPECT_LT(Settings.value("width").toInt(), 1024);
    EXPECT_LT(Settings.value("height").toInt(), 768);
}

TEST(RealWindow, GAndTheMoveKeysActInTheRussianLayout)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    if (!RussianLayout::Available())
        GTEST_SKIP() << "setxkbmap is not installed";
    const RussianLayout Russian;
    ASSERT_TRUE(Russian.Switched());
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "go.bmp", 1200, 900);
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[go\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();
    // The window is the designed 336 x 265: the view's middle pixel is
    // (168, 132).
    const QPoint Middle(168, 132);
    ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(Middle) != qRgb(128, 128, 128); }));

    // П is on the key of G.
    PressKeys(Found, {"Cyrillic_pe"});
    const QString Dialog = ShownWindow("^Kavelin$");
    ASSERT_FALSE(Dialog.isEmpty()) << "no dialog asked for the position";
    QStringList Typed{"End"};
    for (int Key = 0; Key < 10; ++Key)
        Typed << "BackSpace"; // the position it starts with
    Typed << "6" << "0" << "0" << "space" << "4" << "5" << "0" << "Return";
    PressKeys(Dialog, Typed);
    EXPECT_TRUE(WaitFor([&] { return PatternPixel(Grab(Window).pixel(Middle)) == QPoint(600, 450); }))
        << "not centred on 600 450: " << PatternPixel(Grab(Window).pixel(Middle)).x() << ","
        << PatternPixel(Grab(Window).pixel(Middle)).y();
    // A tenth of 336 to the right, then the top left corner.
    PressKeys(Found, {"shift+Right"});
    EXPECT_TRUE(WaitFor([&] { return PatternPixel(Grab(Window).pixel(Middle)) == QPoint(633, 450); }));
    PressKeys(Found, {"ctrl+Home"});
    EXPECT_TRUE(WaitFor([&] { return PatternPixel(Grab(Window).pixel(0, 0)) == QPoint(0, 0); }));
    EXPECT_EQ(XDoTool({"getwindowname", Found}), "Kavelin - [go.bmp+]");

    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
}

} // namespace
