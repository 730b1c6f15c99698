// The real program in a real window: started under a virtual X server with a
// file on its command line, its window must show the fitted picture; Delete
// must leave it grey; Esc must end it. Started again and again, with and
// without a window manager, it keeps its stored size; in a Russian keyboard
// layout its letter shortcuts act by the physical key; at 8:1 its overview
// shows where the view is and moves it. Skipped where Xvfb or
// xdotool is missing (and the parts that need them where openbox or
// setxkbmap is).

#include "e2e_viewer.h"
#include "x_window_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using namespace fixture;

// Started with this option, the program prints the size of the picture on
// the clipboard and ends; with the other one, the text on the clipboard.
const char ClipboardOption[] = "--print-clipboard-image-size";
const char ClipboardTextOption[] = "--print-clipboard-text";

TEST(RealWindow, ShowsTheFittedPictureAndClosesIt)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "e2e.bmp", 900, 600);

    // The picture the window must show: the file fitted into the designed
    // picture area of 336 x 265 pixels, placed as the image view places it;
    // the status line below it makes the window taller.
    const QSize Client(336, 265);
    const FittedView Expected = FitInto(Path, Client);
    ASSERT_FALSE(Expected.Picture.IsNull());

    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[e2e\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();

    // Pixels of the picture area that are not plain grey; the window is
    // looked at until it shows what it must (or 10 s have passed).
    auto NotGrey = [&](const QImage& Screen) {
        int Count = 0;
        for (int Y = 0; Y < std::min(Screen.height(), Client.height()); Y += 3)
            for (int X = 0; X < Screen.width(); X += 3)
                Count += Screen.pixel(X, Y) != qRgb(128, 128, 128);
        return Count;
    };

    QImage Screen = SettledGrab(Window, Client, [&](const QImage& S) { return Differences(S, Expected) == 0; });
    ASSERT_TRUE(HasPictureArea(Screen, Client)) << Screen.width() << " x " << Screen.height();
    EXPECT_EQ(Differences(Screen, Expected), 0) << "pixels that differ from the fitted picture";
    EXPECT_EQ(qRed(Screen.pixel(2, 2)), 128) << "grey above the picture";

    // Delete closes the file: the window is grey again.
    PressKeys(Found, {"Delete"});
    Screen = SettledGrab(Window, Client, [&](const QImage& S) { return NotGrey(S) == 0; });
    EXPECT_EQ(NotGrey(Screen), 0);
    EXPECT_EQ(XDoTool({"getwindowname", Found}), "Kavelin");

    // Esc ends the program, which keeps its settings.
    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(Dir.filePath("config/Norvast/Kavelin.conf")));
}

// The size of the picture on the clipboard, as "WxH", read by a new process
// (this one's own idea of the server time may be too old for the owner).
QString ClipboardImageSize()
{
    QProcess Reader;
    Reader.start(QCoreApplication::applicationFilePath(), {ClipboardOption});
    Reader.waitForFinished(10000);
    return QString::fromLocal8Bit(Reader.readAllStandardOutput()).trimmed();
}

// The text on the clipboard, read by a new process.
QString ClipboardText()
{
    QProcess Reader;
    Reader.start(QCoreApplication::applicationFilePath(), {ClipboardTextOption});
    Reader.waitForFinished(10000);
    return QString::fromUtf8(Reader.readAllStandardOutput());
}

// The status line says which file pixel the real pointer is over, and its
// value as the file holds it: Ctrl+Shift+C copies that text. The file pixel
// under the pointer is also the one whose colour the window shows there
// (fixture::Pattern tells it), on the fitted picture and on a zoomed view, at
// a scale factor of 1 and of 1.5 (where the pointer's device pixel comes from
// the X server). The status line is repainted as the pointer moves.
TEST(RealWindow, TheStatusLineGivesTheFilePixelUnderThePointer)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    for (const char* Scale : {"1", "1.5"}) {
        SCOPED_TRACE(std::string("scale ") + Scale);
        QTemporaryDir Dir;
        const QString Path = WritePatternFile(Dir, "map.bmp", 1200, 900);
        QProcess Viewer;
        StartViewer(Viewer, Dir, {Path}, {}, Scale);
        ASSERT_TRUE(Viewer.waitForStarted());
        const QString Found = ShownWindow("^Kavelin - \\[map\\.bmp\\]$");
        ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
        const WId Window = Found.toULongLong();
        ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(150, 120) != qRgb(128, 128, 128); }));
        // The rows of the window below the picture area of 265 logical rows:
        // the status line.
        const int Below = static_cast<int>(std::ceil(265 * QString(Scale).toDouble()));
        auto StatusLine = [&] {
            const QImage Screen = Grab(Window);
            return Screen.copy(0, Below, Screen.width(), Screen.height() - Below);
        };

        // What the status line must say with the pointer at At: the file
        // pixel the window shows there, with its colour.
        auto Expected = [&](QPoint At) {
            const QPoint P = PatternPixel(Grab(Window).pixel(At));
            const Rgb C = Pattern(P.x(), P.y());
            return QString("%1, %2: R %3 G %4 B %5").arg(P.x()).arg(P.y()).arg(RedOf(C)).arg(GreenOf(C)).arg(BlueOf(C));
        };
        auto CheckAt = [&](QPoint At) {
            SCOPED_TRACE(std::to_string(At.x()) + "," + std::to_string(At.y()));
            XDoTool({"mousemove", "--window", Found, QString::number(At.x()), QString::number(At.y())});
            const QString Text = Expected(At);
            EXPECT_TRUE(WaitFor([&] {
                PressKeys(Found, {"ctrl+shift+c"});
                return ClipboardText() == Text;
            })) << "the clipboard has \"" << ClipboardText().toStdString() << "\" for \"" << Text.toStdString() << "\"";
        };
        const QImage Before = StatusLine();
        for (const QPoint At : {QPoint(10, 40), QPoint(151, 122), QPoint(300, 200)})
            CheckAt(At);
        EXPECT_NE(StatusLine(), Before) << "the status line did not change with the pointer";

        // Three notches up about (150, 120): a zoomed view, whose pixels the
        // status line maps as the window shows them.
        XDoTool({"mousemove", "--window", Found, "150", "120"});
        XDoTool({"click", "--repeat", "3", "--delay", "100", "4"});
        ASSERT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp+]"; }));
        ASSERT_TRUE(WaitFor([&] {
            const QImage First = Grab(Window);
            QThread::msleep(300);
            return Grab(Window) == First;
        }));
        for (const QPoint At : {QPoint(149, 118), QPoint(60, 200)})
            CheckAt(At);

        PressKeys(Found, {"Escape"});
        ASSERT_TRUE(Viewer.waitForFinished(10000));
    }
}

// The outer size is stored: the window manager's frame must not be added to
// it at every start (800 x 600 became 802 x 625, then 804 x 650 under openbox).
TEST(RealWindow, KeepsItsStoredSizeStartAfterStart)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    for (const bool Managed : {false, true}) {
        SCOPED_TRACE(Managed ? "under openbox" : "without a window manager");
        QTemporaryDir Dir;
        std::optional<WindowManager> Manager;
        if (Managed && !StartWindowManager(Dir, Manager))
            continue;
        ASSERT_TRUE(!Manager || Manager->Running());
        const QString SettingsPath = Dir.filePath("config/Norvast/Kavelin.conf");
        {
            QSettings Settings(SettingsPath, QSettings::IniFormat);
            Settings.setValue("width", 800);
            Settings.setValue("height", 600);
        }
        for (int Start = 1; Start <= 3; ++Start) {
            SCOPED_TRACE(Start);
            QProcess Viewer;
            StartViewer(Viewer, Dir, {});
            ASSERT_TRUE(Viewer.waitForStarted());
            const QString Window = ShownWindow("^Kavelin$");
            ASSERT_FALSE(Window.isEmpty()) << "no window showed";
            // The client area: the whole window, or less its frame.
            const bool Fitted = WaitFor([&] {
                const QString Geometry = XDoTool({"getwindowgeometry", Window});
                return Managed ? !Geometry.contains("Geometry: 800x600") && Geometry.contains("Geometry: ")
                               : Geometry.contains("Geometry: 800x600");
            });
            EXPECT_TRUE(Fitted) << XDoTool({"getwindowgeometry", Window}).toStdString();
            PressKeys(Window, {"Escape"});
            ASSERT_TRUE(Viewer.waitForFinished(10000));
            QSettings Settings(SettingsPath, QSettings::IniFormat);
            EXPECT_EQ(Settings.value("width").toInt(), 800);
            EXPECT_EQ(Settings.value("height").toInt(), 600);
        }
    }
}

// The stored window size is in device pixels: at a scale factor of 2 or 1.5
// the same window comes back, and is stored back as it was. A window stored
// larger than the screen (1024 x 768 here) shows as large as the screen;
// every window shows centred on it.
TEST(RealWindow, ComesBackAsStoredAtAnyScaleAndInsideTheScreen)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const struct
    {
        const char* Scale;
        QSize Stored;
        QSize Shown;
    } Cases[] = {
        {"1", {800, 600}, {800, 600}},    {"2", {800, 600}, {800, 600}},     {"1.5", {900, 600}, {900, 600}},
        {"1", {3000, 2000}, {1024, 768}}, {"2", {1200, 800}, {1024, 768}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string("scale ") + Case.Scale + ", stored " + std::to_string(Case.Stored.width()) + "x" +
                     std::to_string(Case.Stored.height()));
        QTemporaryDir Dir;
        const QString SettingsPath = Dir.filePath("config/Norvast/Kavelin.conf");
        {
            QSettings Settings(SettingsPath, QSettings::IniFormat);
            Settings.setValue("left", -2000);
            Settings.setValue("top", 5000);
            Settings.setValue("width", Case.Stored.width());
            Settings.setValue("height", Case.Stored.height());
        }
        QProcess Viewer;
        StartViewer(Viewer, Dir, {}, {}, Case.Scale);
        ASSERT_TRUE(Viewer.waitForStarted());
        const QString Window = ShownWindow("^Kavelin$");
        ASSERT_FALSE(Window.isEmpty()) << "no window showed";
        // xdotool speaks device pixels: "Position: X,Y (screen: 0)" and
        // "Geometry: WxH".
        QRect Shown;
        const bool Placed = WaitFor([&] {
            const QString Geometry = XDoTool({"getwindowgeometry", Window});
            const QRegularExpressionMatch Match =
                QRegularExpression("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)",
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(Geometry);
            if (!Match.hasMatch())
                return false;
            Shown = QRect(Match.captured(1).toInt(), Match.captured(2).toInt(), Match.captured(3).toInt(),
                          Match.captured(4).toInt());
            return Shown.size() == Case.Shown;
        });
        EXPECT_TRUE(Placed) << XDoTool({"getwindowgeometry", Window}).toStdString();
        const QRect Centred(QPoint((1024 - Case.Shown.width()) / 2, (768 - Case.Shown.height()) / 2), Case.Shown);
        EXPECT_LE((Shown.topLeft() - Centred.topLeft()).manhattanLength(), 2)
            << Shown.left() << "," << Shown.top() << " is not centred";
        PressKeys(Window, {"Escape"});
        ASSERT_TRUE(Viewer.waitForFinished(10000));
        QSettings Settings(SettingsPath, QSettings::IniFormat);
        EXPECT_EQ(QSize(Settings.value("width").toInt(), Settings.value("height").toInt()), Case.Shown);
        EXPECT_LE((QPoint(Settings.value("left").toInt(), Settings.value("top").toInt()) - Shown.topLeft())
                      .manhattanLength(),
                  2);
    }
}

// In a Russian layout the letters act by their physical key: Ctrl+С copies,
// with Caps Lock on, the key of E runs the histogram equalization, and the
// key of I hides and shows the status line. Ctrl+- is no contrast step.
TEST(RealWindow, ShortcutsActInTheRussianLayout)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    if (!RussianLayout::Available())
        GTEST_SKIP() << "setxkbmap is not installed";
    const RussianLayout Russian;
    ASSERT_TRUE(Russian.Switched());
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "keys.bmp", 40, 30);

    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Window = ShownWindow("^Kavelin - \\[keys\\.bmp\\]$");
    ASSERT_FALSE(Window.isEmpty()) << "no window showed the file";

    PressKeys(Window, {"ctrl+minus", "ctrl+Cyrillic_es"});
    EXPECT_TRUE(WaitFor([] { return ClipboardImageSize() == "40x30"; })) << "Ctrl+С did not copy the picture";
    // Ctrl+- came before the copy and changed nothing.
    EXPECT_EQ(XDoTool({"getwindowname", Window}), "Kavelin - [keys.bmp]");

    // The picture has no filter yet (the caption says so). A key pressed
    // while a reload runs is ignored, and nothing the test can see tells
    // when a reload of an unfiltered picture has ended: the reload comes
    // after the equalization, and its end shows as the caption without "*".
    PressKeys(Window, {"Caps_Lock", "Cyrillic_u", "Caps_Lock"});
    EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Window}) == "Kavelin - [keys.bmp*]"; }))
        << "Caps Lock with the key of E did not equalize: " << XDoTool({"getwindowname", Window}).toStdString();
    PressKeys(Window, {"BackSpace"});
    EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Window}) == "Kavelin - [keys.bmp]"; }))
        << "Backspace did not reload the picture without its filter";

    // The key of I hides the status line: the window's bottom row is the
    // grey around the picture then; the key again shows it.
    const WId Id = Window.toULongLong();
    auto BottomGrey = [&] {
        const QImage Screen = Grab(Id);
        return Screen.pixel(0, Screen.height() - 1) == qRgb(128, 128, 128);
    };
    ASSERT_TRUE(WaitFor([&] { return !Grab(Id).isNull() && !BottomGrey(); }));
    PressKeys(Window, {"Cyrillic_sha"});
    EXPECT_TRUE(WaitFor(BottomGrey)) << "the key of I did not hide the status line";
    PressKeys(Window, {"Cyrillic_sha"});
    EXPECT_TRUE(WaitFor([&] { return !BottomGrey(); })) << "the key of I did not show the status line again";

    PressKeys(Window, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
}

TEST(RealWindow, TheWheelZoomsAboutThePointerTheMiddleButtonMovesThePictureAndZeroAndOneFitAndShowPixels)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "map.bmp", 1200, 900);
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[map\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();
    const QPoint At(120, 100);
    // The file pixel under the pointer, once the window shows the picture.
    auto Under = [&](QPoint Where) { return PatternPixel(Grab(Window).pixel(Where)); };
    ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(At) != qRgb(128, 128, 128); }));
    const QPoint Before = Under(At);

    // Three notches up over At: 1.95 times larger, the same file point under
    // the pointer (to a pixel of the fitted picture, which shows every
    // fourth).
    XDoTool({"mousemove", "--window", Found, QString::number(At.x()), QString::number(At.y())});
    XDoTool({"click", "--repeat", "3", "--delay", "100", "4"});
    ASSERT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp+]"; }));
    // The caption changes with the first notch: the window is looked at until
    // it shows the scale of all three (each notch apart by far more than the
    // tolerance), however long the machine takes to get there.
    const double Scaled = 50 * 1200.0 / 336 / 1.25 / 1.25 / 1.25;
    auto Step = [&] { return Under(At + QPoint(50, 0)).x() - Under(At).x(); };
    EXPECT_TRUE(WaitFor([&] { return std::abs(Step() - Scaled) <= 2; })) << "the scale: " << Step() << " for " << Scaled;
    const QPoint Zoomed = Under(At);
    EXPECT_LE(std::abs(Zoomed.x() - Before.x()), 4) << Zoomed.x() << " for " << Before.x();
    EXPECT_LE(std::abs(Zoomed.y() - Before.y()), 4) << Zoomed.y() << " for " << Before.y();

    // A drag with the middle button by (40, 30): the pixel that was under
    // the pointer is under it again where the drag ended.
    const QImage Still = Grab(Window);
    XDoTool({"mousedown", "2"});
    XDoTool({"mousemove", "--window", Found, QString::number(At.x() + 20), QString::number(At.y() + 15)});
    XDoTool({"mousemove", "--window", Found, QString::number(At.x() + 40), QString::number(At.y() + 30)});
    XDoTool({"mouseup", "2"});
    EXPECT_TRUE(WaitFor([&] { return Grab(Window).pixel(At + QPoint(40, 30)) == Still.pixel(At); }))
        << "the picture did not move with the drag";

    // 1 shows file pixels 1:1: neighbours on the screen are neighbours in
    // the file. 0 fits the whole picture again.
    PressKeys(Found, {"1"});
    EXPECT_TRUE(WaitFor([&] {
        const QImage Screen = Grab(Window);
        return PatternPixel(Screen.pixel(101, 100)) - PatternPixel(Screen.pixel(100, 100)) == QPoint(1, 0) &&
               PatternPixel(Screen.pixel(100, 101)) - PatternPixel(Screen.pixel(100, 100)) == QPoint(0, 1);
    })) << "not 1:1";
    PressKeys(Found, {"0"});
    EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp]"; }));
    EXPECT_TRUE(WaitFor([&] { return Under(At) == Before; })) << "not the fitted picture again";

    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
}

// At a scale factor of 1.5 a mouse event's position is rounded to whole
// logical pixels, 1.5 device pixels each: the selection's outline starts at
// the device pixel under the pointer all the same, and the fragment is the
// file pixels that were under the rectangle.
TEST(RealWindow, ASelectionAtScaleOneAndAHalfIsWhereThePointerIs)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "map.bmp", 1200, 900);
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path}, {}, "1.5");
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[map\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();
    auto Move = [&](QPoint To) {
        XDoTool({"mousemove", "--window", Found, QString::number(To.x()), QString::number(To.y())});
    };
    auto Settled = [&] {
        const QImage First = Grab(Window);
        QThread::msleep(200);
        return Grab(Window) == First;
    };
    const QPoint Centre(250, 190);
    ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(Centre) != qRgb(128, 128, 128); }));
    // The overview would lie over the bottom-right corner of the fragments
    // looked at below: N hides it.
    PressKeys(Found, {"n"});
    Move(Centre);
    XDoTool({"click", "--repeat", "4", "--delay", "100", "4"});
    ASSERT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp+]"; }));
    ASSERT_TRUE(WaitFor(Settled));

    auto Outline = [](QRgb C) { return C == qRgb(255, 255, 255) || C == qRgb(0, 0, 0); };
    // Device pixels 100 and 101 are both logical pixel 67; 103 and 104 both 69.
    for (const QPoint From : {QPoint(100, 80), QPoint(101, 81), QPoint(103, 83)}) {
        SCOPED_TRACE(std::to_string(From.x()) + "," + std::to_string(From.y()));
        const QImage Before = Grab(Window);
        const QPoint To = From + QPoint(150, 100);
        Move(From);
        XDoTool({"mousedown", "1"});
        QThread::msleep(300);
        Move(From + QPoint(60, 40));
        Move(To);
        QImage Drawn;
        EXPECT_TRUE(WaitFor([&] {
            Drawn = Grab(Window);
            return Outline(Drawn.pixel(From.x() + 30, From.y())) && Outline(Drawn.pixel(From.x(), From.y() + 30));
        })) << "no outline from the pointer's pixel";
        EXPECT_FALSE(Outline(Drawn.pixel(From.x() + 30, From.y() - 1)));
        EXPECT_FALSE(Outline(Drawn.pixel(From.x() - 1, From.y() + 30)));
        XDoTool({"mouseup", "1"});
        // The fragment: from the file pixel under the first corner to the
        // one left of and above the pointer.
        const QPoint First = PatternPixel(Before.pixel(From)), Last = PatternPixel(Before.pixel(To - QPoint(1, 1)));
        // Wider than the window, it leaves grey above and below it.
        ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(250, 5) == qRgb(128, 128, 128); })) << "no fragment shown";
        // The zoom level's note, over the grey above the fragment, goes a
        // moment after the wheel's last notch.
        ASSERT_TRUE(WaitFor([&] { return Grab(Window).pixel(12, 12) == qRgb(128, 128, 128); })) << "the note stays";
        ASSERT_TRUE(WaitFor(Settled));
        const QImage Shown = Grab(Window);
        QRect Picture;
        // The picture area: 265 logical rows above the status line.
        for (int Y = 0; Y < 265 * 3 / 2; ++Y)
            for (int X = 0; X < Shown.width(); ++X)
                if (Shown.pixel(X, Y) != qRgb(128, 128, 128))
                    Picture |= QRect(X, Y, 1, 1);
        EXPECT_EQ(PatternPixel(Shown.pixel(Picture.topLeft())), First);
        EXPECT_EQ(PatternPixel(Shown.pixel(Picture.bottomRight())), Last);
        // Back to the zoomed view the selection was made on.
        PressKeys(Found, {"BackSpace"});
        ASSERT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp]"; }));
        Move(Centre);
        XDoTool({"click", "--repeat", "4", "--delay", "100", "4"});
        ASSERT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Found}) == "Kavelin - [map.bmp+]"; }));
        ASSERT_TRUE(WaitFor(Settled));
    }
    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
}

// At 8:1 the overview over the bottom-right corner shows the whole picture
// in its frame, with the view's rectangle where the view is; a click in it
// moves the view there.
TEST(RealWindow, TheOverviewShowsWhereTheViewIsAndAClickInItMovesTheViewThere)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    const QString Path = WritePatternFile(Dir, "map.bmp", 1200, 900);
    // A client area of 800 x 600 (no window manager, no frame), all of it
    // the picture's with the status line hidden: the overview 160 x 120
    // pixels, 7.5 file pixels each way.
    const QSize Client(800, 600);
    {
        QSettings Settings(Dir.filePath("config/Norvast/Kavelin.conf"), QSettings::IniFormat);
        Settings.setValue("width", Client.width());
        Settings.setValue("height", Client.height());
        Settings.setValue("statusline", 0);
    }
    QProcess Viewer;
    StartViewer(Viewer, Dir, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = ShownWindow("^Kavelin - \\[map\\.bmp\\]$");
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.toULongLong();
    const QPoint Middle(Client.width() / 2, Client.height() / 2);
    ASSERT_TRUE(WaitFor([&] { return Grab(Window).size() == Client && Grab(Window).pixel(Middle) != qRgb(128, 128, 128); }));

    // The bounding box of the pixels of Colour within Area of Screen.
    auto BoxOf = [](const QImage& Screen, QRgb Colour, const QRect& Area) {
        QRect Box;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                if (Screen.pixel(X, Y) == Colour)
                    Box |= QRect(X, Y, 1, 1);
        return Box;
    };
    const QRgb White = qRgb(255, 255, 255), Amber = qRgb(255, 192, 64);
    // The overview's pixels: inside its frame's white line, which no pixel
    // of the picture has; the view's pixels on it: inside the amber line.
    struct Seen
    {
        QImage Screen;
        QRect Overview, Mark;
    };
    auto Look = [&] {
        Seen S{Grab(Window), {}, {}};
        if (S.Screen.size() != Client)
            return S;
        const QRect Frame = BoxOf(S.Screen, White, QRect(QPoint(Client.width() / 2, Client.height() / 2), Client / 2));
        if (Frame.width() < 3 || Frame.height() < 3)
            return S;
        S.Overview = Frame.adjusted(1, 1, -1, -1);
        const QRect Line = BoxOf(S.Screen, Amber, S.Overview);
        if (Line.width() >= 3 && Line.height() >= 3)
            S.Mark = Line.adjusted(1, 1, -1, -1);
        return S;
    };
    auto Under = [](const Seen& S, QPoint At) { return PatternPixel(S.Screen.pixel(At)); };
    auto AtEightToOne = [&](const Seen& S) {
        return Under(S, Middle + QPoint(8, 0)) - Under(S, Middle) == QPoint(1, 0) &&
               Under(S, Middle + QPoint(0, 8)) - Under(S, Middle) == QPoint(0, 1);
    };
    EXPECT_TRUE(Look().Overview.isEmpty()) << "an overview over the whole picture";

    // 8:1 about the middle.
    XDoTool({"mousemove", "--window", Found, QString::number(Middle.x()), QString::number(Middle.y())});
    XDoTool({"click", "--repeat", "14", "--delay", "60", "4"});
    Seen S;
    ASSERT_TRUE(WaitFor([&] {
        S = Look();
        return !S.Mark.isEmpty() && AtEightToOne(S);
    })) << "no overview with the view's rectangle at 8:1";
    EXPECT_EQ(S.Overview.size(), QSize(160, 120));
    EXPECT_GE(S.Overview.left(), Client.width() * 4 / 5 - 8);
    EXPECT_GE(S.Overview.top(), Client.height() * 4 / 5 - 8);
    // The overview shows the whole picture: its corners show the file's.
    EXPECT_EQ(Under(S, S.Overview.topLeft()).x(), 0);
    EXPECT_LE(std::abs(Under(S, S.Overview.topLeft()).y() - 7), 1);
    EXPECT_GE(Under(S, S.Overview.bottomRight()).x(), 1200 - 8);
    EXPECT_EQ(Under(S, S.Overview.bottomRight()).y(), 899);
    // The view's file pixels, from the window's corners that the overview
    // leaves free, and those the mark's edge pixels show: a cell apart at
    // most.
    const QPoint TopLeft = Under(S, {0, 0});
    const QPoint BottomLeft = Under(S, {0, Client.height() - 1});
    const QPoint TopRight = Under(S, {Client.width() - 1, 0});
    EXPECT_LE(std::abs(TopRight.x() - TopLeft.x() - Client.width() / 8), 1);
    EXPECT_LE(std::abs(BottomLeft.y() - TopLeft.y() - Client.height() / 8), 1);
    EXPECT_LE(std::abs(Under(S, S.Mark.topLeft()).x() - TopLeft.x()), 8);
    EXPECT_LE(std::abs(Under(S, S.Mark.topLeft()).y() - TopLeft.y()), 8);
    EXPECT_LE(std::abs(Under(S, S.Mark.bottomRight()).x() - TopRight.x()), 8);
    EXPECT_LE(std::abs(Under(S, S.Mark.bottomRight()).y() - BottomLeft.y()), 8);

    // A click on the overview, far from the mark: the file pixel at the
    // window's middle is then one of the clicked overview pixel's cell,
    // which reaches right and up from the file pixel it shows; the scale
    // stays, and so does the picture under the overview.
    const QPoint Click = S.Overview.topLeft() + QPoint(30, 25);
    const QPoint Cell = Under(S, Click);
    XDoTool({"mousemove", "--window", Found, QString::number(Click.x()), QString::number(Click.y())});
    XDoTool({"click", "1"});
    ASSERT_TRUE(WaitFor([&] {
        S = Look();
        const QPoint At = Under(S, Middle);
        return AtEightToOne(S) && At.x() >= Cell.x() && At.x() <= Cell.x() + 8 && At.y() <= Cell.y() &&
               At.y() >= Cell.y() - 8;
    })) << "the view did not move to " << Cell.x() << "," << Cell.y() << ": " << Under(S, Middle).x() << ","
        << Under(S, Middle).y();
    ASSERT_TRUE(WaitFor([&] {
        S = Look();
        return !S.Mark.isEmpty() && (S.Mark.center() - Click).manhattanLength() <= 3;
    })) << "the rectangle did not move to the click";
    EXPECT_EQ(XDoTool({"getwindowname", Found}), "Kavelin - [map.bmp+]");

    PressKeys(Found, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
}

// One window per display, whoever starts it: a start on another display (a
// second seat, a nested or remote session; named by DISPLAY or by Qt's
// -display option) gets a window of its own there; a start on the display of
// a running window hands its file over to it.
TEST(RealWindow, EachDisplayHasAWindowOfItsOwn)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const VirtualDisplay Other;
    ASSERT_FALSE(Other.Name().isEmpty()) << "no second X server";
    QTemporaryDir Dir;
    for (const char* Name : {"here.bmp", "there.bmp", "again.bmp"})
        WritePatternFile(Dir, Name, 40, 30);

    QProcess Here;
    StartViewer(Here, Dir, {Dir.filePath("here.bmp")});
    ASSERT_TRUE(Here.waitForStarted());
    const QString HereWindow = ShownWindow("^Kavelin - \\[here\\.bmp\\]$");
    ASSERT_FALSE(HereWindow.isEmpty()) << "no window showed the file";

    const struct
    {
        const char* How;
        QString Display;
        QStringList Args;
    } Starts[] = {
        {"DISPLAY", Other.Name(), {Dir.filePath("there.bmp")}},
        {"-display", {}, {"-display", Other.Name(), Dir.filePath("there.bmp")}},
    };
    for (const auto& Start : Starts) {
        SCOPED_TRACE(Start.How);
        QProcess There;
        StartViewer(There, Dir, Start.Args, Start.Display);
        ASSERT_TRUE(There.waitForStarted());
        const QString ThereWindow = ShownWindow("^Kavelin - \\[there\\.bmp\\]$", Other.Name());
        EXPECT_FALSE(ThereWindow.isEmpty()) << "no window of its own on the other display";
        if (ThereWindow.isEmpty())
            continue;
        PressKeys(ThereWindow, {"Escape"}, Other.Name());
        EXPECT_TRUE(There.waitForFinished(10000));
        EXPECT_EQ(There.exitCode(), 0);
    }

    QProcess Again;
    StartViewer(Again, Dir, {Dir.filePath("again.bmp")});
    ASSERT_TRUE(Again.waitForFinished(20000));
    EXPECT_EQ(Again.exitCode(), 0) << Again.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", HereWindow}) == "Kavelin - [again.bmp]"; }))
        << XDoTool({"getwindowname", HereWindow}).toStdString();
    PressKeys(HereWindow, {"Escape"});
    EXPECT_TRUE(Here.waitForFinished(10000));
    EXPECT_EQ(Here.exitCode(), 0);
}

// A window that the window system destroys (xdotool windowclose, as tools that
// kill windows do) ends the program as a close does: the settings are saved,
// the single-instance channel is removed, and the next start gets a window of
// its own, with and without a window manager. A native window that Qt itself
// replaces (T, always on top, makes a new one) ends nothing.
TEST(RealWindow, AWindowDestroyedFromOutsideEndsTheProgram)
{
    if (!HaveVirtualDisplay())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    for (const bool Managed : {false, true}) {
        SCOPED_TRACE(Managed ? "under openbox" : "without a window manager");
        QTemporaryDir Dir;
        std::optional<WindowManager> Manager;
        if (Managed && !StartWindowManager(Dir, Manager))
            continue;
        ASSERT_TRUE(!Manager || Manager->Running());
        const QString Path = WritePatternFile(Dir, "gone.bmp", 40, 30);
        const QString SettingsPath = Dir.filePath("config/Norvast/Kavelin.conf");
        // The channel's socket and lock file in the runtime folder.
        auto Channel = [&] {
            return QDir(Dir.path()).entryList({"TKavelin10_MainForm*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
        };

        QProcess Viewer;
        StartViewer(Viewer, Dir, {Path});
        ASSERT_TRUE(Viewer.waitForStarted());
        const QString First = ShownWindow("^Kavelin - \\[gone\\.bmp\\]$");
        ASSERT_FALSE(First.isEmpty()) << "no window showed the file";
        ASSERT_FALSE(Channel().isEmpty());
        ASSERT_FALSE(QFile::exists(SettingsPath));

        // T shows the window in a native window of its own; Delete after it
        // is a key that the program can only take once it has got over the
        // end of the first one.
        PressKeys(First, {"t"});
        QString Window;
        EXPECT_TRUE(WaitFor([&] {
            const QString Found = XDoTool({"search", "--onlyvisible", "--name", "^Kavelin - \\[gone\\.bmp\\]$"});
            for (const QString& Id : Found.split('\n', Qt::SkipEmptyParts))
                if (Id != First)
                    Window = Id;
            return !Window.isEmpty();
        })) << "no new window for always on top";
        PressKeys(Window, {"Delete"});
        EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Window}) == "Kavelin"; }));
        ASSERT_EQ(Viewer.state(), QProcess::Running) << "always on top ended the program";

        XDoTool({"windowclose", Window});
        EXPECT_TRUE(Viewer.waitForFinished(10000)) << "the program runs on without its window";
        EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Viewer.exitCode(), 0);
        EXPECT_EQ(Viewer.readAllStandardError(), QByteArray());
        EXPECT_EQ(QSettings(SettingsPath, QSettings::IniFormat).value("stayontop").toInt(), 1)
            << "the settings were not saved";
        EXPECT_EQ(Channel(), QStringList()) << "the channel was left behind";

        QProcess Next;
        StartViewer(Next, Dir, {Path});
        ASSERT_TRUE(Next.waitForStarted());
        const QString NextWindow = ShownWindow("^Kavelin - \\[gone\\.bmp\\]$");
        EXPECT_FALSE(NextWindow.isEmpty()) << "the next start got no window";
        if (!NextWindow.isEmpty())
            PressKeys(NextWindow, {"Escape"});
        EXPECT_TRUE(Next.waitForFinished(10000));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], ClipboardOption) == 0) {
        QGuiApplication App(argc, argv);
        const QSize Size = QGuiApplication::clipboard()->image().size();
        std::printf("%dx%d\n", Size.width(), Size.height());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], ClipboardTextOption) == 0) {
        QGuiApplication App(argc, argv);
        std::fputs(QGuiApplication::clipboard()->text().toUtf8().constData(), stdout);
        return 0;
    }
    return fixture::RunTestsOnVirtualDisplay(argc, argv);
}
