#pragma once

// The real viewer as the tests under a virtual X server start and work it:
// started with settings of the test's own, keys pressed in its window, and
// the tools the tests run (setxkbmap). The test program's build defines
// KAVELIN_VIEWER, the viewer's path.

#include "x_window_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fixture {

// Runs a program to its end; false when it could not run or failed.
inline bool RunTool(const QString& Program, const QStringList& Args)
{
    QProcess Tool;
    Tool.start(Program, Args);
    return Tool.waitForFinished(10000) && Tool.exitStatus() == QProcess::NormalExit && Tool.exitCode() == 0;
}

// The Russian keyboard layout while it lives, the Latin one again after.
// Available: whether setxkbmap is there to switch; Switched: whether it did.
class RussianLayout
{
public:
    static bool Available() { return !QStandardPaths::findExecutable("setxkbmap").isEmpty(); }
    RussianLayout() : FSwitched(Available() && RunTool("setxkbmap", {"ru"})) {}
    ~RussianLayout()
    {
        if (FSwitched)
            RunTool("setxkbmap", {"us"});
    }
    RussianLayout(const RussianLayout&) = delete;
    RussianLayout& operator=(const RussianLayout&) = delete;
    bool Switched() const { return FSwitched; }

private:
    bool FSwitched;
};

// Starts the viewer with its settings and runtime files in Dir (on Display,
// else on the test's display), at the screen scale factor Scale.
inline void StartViewer(QProcess& Viewer, const QTemporaryDir& Dir, const QStringList& Args,
                        const QString& Display = {}, const QString& Scale = "1")
{
    QProcessEnvironment Environment = OnDisplay(Display);
    Environment.insert("QT_SCALE_FACTOR", Scale);
    Environment.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    Environment.insert("XDG_RUNTIME_DIR", Dir.path());
    Environment.insert("QT_QPA_PLATFORM", "xcb");
    Viewer.setProcessEnvironment(Environment);
    Viewer.start(KAVELIN_VIEWER, Args);
}

// Focuses Window and presses Keys (xdotool key names) there.
inline void PressKeys(const QString& Window, const QStringList& Keys, const QString& Display = {})
{
    XDoTool({"windowfocus", "--sync", Window}, 10000, Display);
    XDoTool(QStringList{"key"} + Keys, 10000, Display);
}

} // namespace fixture
