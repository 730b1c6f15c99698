/*
 * Runs a test program against windows on a private X server and checks what they show, pixel by
 * pixel. RunTestsOnVirtualDisplay puts the server's display into the process environment, and the
 * window manager and xdotool inherit it from there. Grabs of a window are then compared with a
 * picture that FitInto loads straight from the file. Waiting is done by polling with a limit, so a
 * window that never appears ends in a failed condition and not in a hang.
 */
#include "x_window_fixture.h"

#include "folder/paths.h"
#include "ui/qt_core.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

namespace fixture {

namespace {

// Set before the tests run; stays false when a tool is absent or the server reports no display.
bool OnVirtualDisplay = false;

} // namespace

int RunTestsOnVirtualDisplay(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Declared before App, so it is destroyed after it: the application still has its X server
    // while it shuts down.
    std::optional<VirtualDisplay> Server;
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty()) {
        Server.emplace();
        if (!Server->Name().isEmpty()) {
            // Both variables must be set before QGuiApplication is made, since its constructor
            // picks the platform and connects to the display.
            qputenv("DISPLAY", Server->Name().toLatin1());
            qputenv("QT_QPA_PLATFORM", "xcb");
            OnVirtualDisplay = true;
        }
    }
    if (!OnVirtualDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    return RUN_ALL_TESTS();
}

bool HaveVirtualDisplay() { return OnVirtualDisplay; }

VirtualDisplay::VirtualDisplay()
{
    // With -displayfd 1 the server picks a free display and prints its number on standard output
    // once it is ready: "7\n" becomes ":7".
    FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (FServer.waitForStarted() && FServer.waitForReadyRead(10000))
        FName = ":" + QString::fromLatin1(FServer.readLine().trimmed());
}

VirtualDisplay::~VirtualDisplay()
{
    FServer.terminate();
    FServer.waitForFinished(5000);
}

WindowManager::WindowManager(const QTemporaryDir& Dir)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("HOME", Dir.path());
    Environment.insert("XDG_CONFIG_HOME", Dir.filePath("wm-config"));
    Environment.insert("XDG_CACHE_HOME", Dir.filePath("wm-cache"));
    FProcess.setProcessEnvironment(Environment);
    // openbox runs its start-up command once it manages the screen.
    const QString Started = Dir.filePath("wm-started");
    FProcess.start("openbox", {"--startup", "touch " + Started});
    FRunning = FProcess.waitForStarted() && WaitFor([&] { return QFile::exists(Started); });
}

WindowManager::~WindowManager()
{
    FProcess.terminate();
    // A process that ignores terminate is killed; the wait below then collects it.
    if (!FProcess.waitForFinished(5000))
        FProcess.kill();
    FProcess.waitForFinished(5000);
}

bool StartWindowManager(const QTemporaryDir& Dir, std::optional<WindowManager>& Manager)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        std::printf("openbox is not installed: the window manager case is skipped\n");
        return false;
    }
    Manager.emplace(Dir);
    // True means only that openbox is installed; Running() tells whether it came up.
    return true;
}

QProcessEnvironment OnDisplay(const QString& Display)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Without a Display the child keeps this process's own DISPLAY.
    if (!Display.isEmpty())
        Environment.insert("DISPLAY", Display);
    return Environment;
}

QString XDoTool(const QStringList& Args, int TimeoutMs, const QString& Display)
{
    QProcess Tool;
    Tool.setProcessEnvironment(OnDisplay(Display));
    Tool.start("xdotool", Args);
    Tool.waitForFinished(TimeoutMs);
    return QString::fromLocal8Bit(Tool.readAllStandardOutput()).trimmed();
}

bool WaitFor(const std::function<bool()>& Done)
{
    for (int Try = 0; Try < 100; ++Try) {
        if (Done())
            return true;
        QThread::msleep(100);
    }
    return Done();
}

QString ShownWindow(const QString& Pattern, const QString& Display)
{
    // Splitting an empty output still gives one empty text, so first() has an element even when no
    // window was found.
    return XDoTool({"search", "--sync", "--onlyvisible", "--name", Pattern}, 20000, Display).split('\n').first();
}

QImage Grab(WId Window)
{
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(Window).toImage().convertToFormat(QImage::Format_RGB32);
}

QString WritePatternFile(const QTemporaryDir& Dir, const QString& Name, int Width, int Height)
{
    Bmp Spec;
    Spec.Width = Width;
    Spec.Height = Height;
    Spec.Pixel = [](int X, int Y) { return Pattern(X, Y); };
    return WriteFile(Dir.filePath(Name), Encode(Spec));
}

QPoint PatternPixel(QRgb Colour)
{
    // Blue carries the high four bits of both coordinates. Red 0x34, green 0x56 and blue 0x12 give
    // X = 0x134 = 308 and Y = 0x256 = 598.
    return {(qBlue(Colour) >> 4) << 8 | qRed(Colour), (qBlue(Colour) & 15) << 8 | qGreen(Colour)};
}

FittedView FitInto(const QString& Path, QSize Client)
{
    FileSource Source(NativePath(Path));
    const HeaderCheck Check = CheckHeader(Source);
    const ImageGeometry Geometry = GeometryOf(Check);
    struct : LoadProgress
    {
        bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
    } Quiet;
    FittedView View;
    if (LoadScaled24({Geometry, WholeImage(Geometry), ToSize(Client)}, Source, View.Picture, Quiet) != LoadResult::Done)
        return {};
    View.Place = PictureAreaIn(View.Picture.Size(), ToSize(Client)).Rect;
    return View;
}

int Differences(const QImage& Screen, const FittedView& View)
{
    int Wrong = 0;
    // Only the picture's own pixels are compared, shifted by Place; the client area around it is
    // not looked at.
    for (int Y = 0; Y < View.Picture.Height(); ++Y)
        for (int X = 0; X < View.Picture.Width(); ++X)
            Wrong += Screen.pixel(View.Place.Left + X, View.Place.Top + Y) != View.Picture.Pixel(X, Y);
    return Wrong;
}

bool HasPictureArea(const QImage& Screen, QSize Area, Below Under)
{
    // For an Area of 300 x 200, a grab of 300 x 220 passes with StatusLine and fails with Nothing.
    return Screen.width() == Area.width() &&
           (Under == Below::StatusLine ? Screen.height() > Area.height() : Screen.height() == Area.height());
}

QImage SettledGrab(WId Window, QSize Area, const std::function<bool(const QImage&)>& Done, Below Under)
{
    QImage Screen;
    for (int Try = 0; Try < 100; ++Try) {
        Screen = Grab(Window);
        // The size is tested first, so Done may read any pixel within Area. After the last try the
        // grab is returned even if it failed, so callers must check it themselves.
        if (HasPictureArea(Screen, Area, Under) && Done(Screen))
            break;
        QThread::msleep(100);
    }
    return Screen;
}

} // namespace fixture
