// The real program in a real window: started under a virtual X server with a
// file on its command line, its window must show the fitted picture; Delete
// must leave it grey; Esc must end it. Skipped where Xvfb or xdotool is
// missing.

#include "bmp_fixture.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"
#include "viewer/view_geometry.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

namespace {

bool HaveDisplay = false;

// Runs xdotool with Args and gives what it printed.
QString XDoTool(const QStringList& Args, int TimeoutMs = 10000)
{
    QProcess Tool;
    Tool.start("xdotool", Args);
    Tool.waitForFinished(TimeoutMs);
    return QString::fromLocal8Bit(Tool.readAllStandardOutput()).trimmed();
}

QImage Grab(WId Window)
{
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(Window).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(RealWindow, ShowsTheFittedPictureAndClosesIt)
{
    if (!HaveDisplay)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    QTemporaryDir Dir;
    fixture::Bmp Spec;
    Spec.Width = 900;
    Spec.Height = 600;
    Spec.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y); };
    const QString Path = fixture::WriteFile(Dir.filePath("e2e.bmp"), fixture::Encode(Spec));

    // The picture the window must show: the file fitted into the designed
    // client area of 336 x 265 pixels, placed as the image view places it.
    const QSize Client(336, 265);
    FileSource Source(Path);
    const HeaderCheck Check = CheckHeader(Source);
    const ImageGeometry Geometry = GeometryOf(Check.File, Check.Info);
    QImage Expected;
    FilePalette Palette;
    struct : LoadProgress
    {
        bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
    } Quiet;
    ASSERT_EQ(LoadScaled24({Geometry, WholeImage(Geometry), Client}, Source, Expected, Quiet), LoadResult::Done);
    const QRect Place = PlacePicture(Expected.size(), Client).Rect;

    QProcess Viewer;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    Environment.insert("XDG_RUNTIME_DIR", Dir.path());
    Environment.insert("QT_QPA_PLATFORM", "xcb");
    Viewer.setProcessEnvironment(Environment);
    Viewer.start(KAVELIN_VIEWER, {Path});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Found = XDoTool({"search", "--sync", "--name", "^Kavelin - \\[e2e\\.bmp\\]$"}, 20000);
    ASSERT_FALSE(Found.isEmpty()) << "no window showed the file";
    const WId Window = Found.split('\n').first().toULongLong();

    // Pixels that differ from the fitted picture, and from plain grey; the
    // window is looked at until it shows what it must (or 10 s have passed).
    auto Differences = [&](const QImage& Screen) {
        int Wrong = 0;
        for (int Y = 0; Y < Expected.height(); Y += 7)
            for (int X = 0; X < Expected.width(); X += 5)
                Wrong += Screen.pixel(Place.left() + X, Place.top() + Y) != Expected.pixel(X, Y);
        return Wrong;
    };
    auto NotGrey = [](const QImage& Screen) {
        int Count = 0;
        for (int Y = 0; Y < Screen.height(); Y += 3)
            for (int X = 0; X < Screen.width(); X += 3)
                Count += Screen.pixel(X, Y) != qRgb(128, 128, 128);
        return Count;
    };
    auto Settle = [&](const std::function<bool(const QImage&)>& Done) {
        QImage Screen;
        for (int Try = 0; Try < 100; ++Try) {
            Screen = Grab(Window);
            if (Screen.size() == Client && Done(Screen))
                break;
            QThread::msleep(100);
        }
        return Screen;
    };

    QImage Screen = Settle([&](const QImage& S) { return Differences(S) == 0; });
    ASSERT_EQ(Screen.size(), Client);
    EXPECT_EQ(Differences(Screen), 0) << "pixels that differ from the fitted picture";
    EXPECT_EQ(qRed(Screen.pixel(2, 2)), 128) << "grey above the picture";

    // Delete closes the file: the window is grey again.
    XDoTool({"windowfocus", "--sync", Found.split('\n').first()});
    XDoTool({"key", "Delete"});
    Screen = Settle([&](const QImage& S) { return NotGrey(S) == 0; });
    EXPECT_EQ(NotGrey(Screen), 0);
    EXPECT_EQ(XDoTool({"getwindowname", Found.split('\n').first()}), "Kavelin");

    // Esc ends the program, which keeps its settings.
    XDoTool({"key", "Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(Dir.filePath("config/Norvast/Kavelin.conf")));
}

} // namespace

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    // A virtual X server of our own, on a display it picks itself.
    QProcess Server;
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty()) {
        Server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (Server.waitForStarted() && Server.waitForReadyRead(10000)) {
            const QByteArray Display = ":" + Server.readLine().trimmed();
            qputenv("DISPLAY", Display);
            qputenv("QT_QPA_PLATFORM", "xcb");
            HaveDisplay = true;
        }
    }
    int Result = 0;
    {
        if (!HaveDisplay)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication App(argc, argv);
        Result = RUN_ALL_TESTS();
    }
    Server.terminate();
    Server.waitForFinished(5000);
    return Result;
}
