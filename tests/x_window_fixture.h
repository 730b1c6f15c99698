#pragma once

// Real windows under a virtual X server, for the tests that start a program
// and look at its window from outside: the server and a window manager of
// the test's own, xdotool to find windows and send input, grabs of a window,
// and the fitted picture a window must show.

#include "qt_fixture.h"
#include "viewer/picture.h"
#include "viewer/view_geometry.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <optional>

namespace fixture {

// The main() of a test program that looks at real windows. GoogleTest reads
// its options first: listing the tests, as CTest does to find them, starts
// no server. Then, where Xvfb and xdotool are installed, a virtual X server
// is started for the whole run and the application is made on it (on the
// offscreen platform without one).
int RunTestsOnVirtualDisplay(int argc, char* argv[]);

// Whether this run has its virtual X server.
bool HaveVirtualDisplay();

// A virtual X server of its own, on a display it picks itself, while it lives.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // ":N", or empty when no server runs.
    const QString& Name() const { return FName; }

private:
    QProcess FServer;
    QString FName;
};

// A window manager (openbox) on the test's X server while it lives, with its
// settings and caches in Dir.
class WindowManager
{
public:
    explicit WindowManager(const QTemporaryDir& Dir);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const { return FRunning; }

private:
    QProcess FProcess;
    bool FRunning = false;
};

// Starts openbox into Manager for a case under a window manager; false,
// saying so, when openbox is not installed and the case is skipped.
bool StartWindowManager(const QTemporaryDir& Dir, std::optional<WindowManager>& Manager);

// The environment of this process, on Display when one is given.
QProcessEnvironment OnDisplay(const QString& Display);

// Runs xdotool with Args (on Display, else on the test's display) and gives
// what it printed.
QString XDoTool(const QStringList& Args, int TimeoutMs = 10000, const QString& Display = {});

// Tries Done every 100 ms until it holds or about 10 s have passed.
bool WaitFor(const std::function<bool()>& Done);

// The first shown window whose name matches Pattern, or an empty text.
QString ShownWindow(const QString& Pattern, const QString& Display = {});

// What the X server shows of Window, as 32-bit RGB.
QImage Grab(WId Window);

// Writes a Width x Height picture of fixture::Pattern into Dir as Name; its path.
QString WritePatternFile(const QTemporaryDir& Dir, const QString& Name, int Width, int Height);

// The file pixel whose colour fixture::Pattern gives (unique below 4096 x 4096).
QPoint PatternPixel(QRgb Colour);

// What a client area of Client pixels shows of a file: the file fitted into
// it by the core's loader, placed as the image view places it.
struct FittedView
{
    ::Picture Picture;
    ClientRect Place;
};
FittedView FitInto(const QString& Path, QSize Client);

// The pixels of a grab of the client area that differ from the fitted view.
int Differences(const QImage& Screen, const FittedView& View);

// What a main window shows below its picture area: the status line, or
// nothing where the settings hide it.
enum class Below { StatusLine, Nothing };

// Whether a grab of a whole main window shows a picture area of Area: as
// wide, and taller by the status line below it (as tall where nothing is
// below).
bool HasPictureArea(const QImage& Screen, QSize Area, Below Under = Below::StatusLine);

// Grabs of Window, every 100 ms until one has the picture area Area
// (HasPictureArea) and Done holds for it, or about 10 s have passed; the
// last one.
QImage SettledGrab(WId Window, QSize Area, const std::function<bool(const QImage&)>& Done,
                   Below Under = Below::StatusLine);

} // namespace fixture
