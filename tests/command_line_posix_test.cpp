// The viewer's command line on POSIX: names handed over keep their bytes,
// and the real program answers --help and --version without a display and
// without a word to the instance that runs beside it (its socket in a
// runtime folder of the test's own).

#include "app/command_line.h"
#include "app/single_instance_posix.h"
#include "folder/paths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// Readable failures (command_line_test.cpp).
void PrintTo(const QStringList& List, std::ostream* Out);

namespace {

// The running window opens what it is handed in its own current folder: a
// second start hands over each name as it means in this one, its bytes kept
// (also those of the folder's name). URIs name no folder.
TEST(CommandLine, HandedOverNamesAreAbsoluteAndUrisStayAsTheyAre)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const std::string Parent = NativePath(Dir.path());
    const std::string Folder = Parent + "/in\xFE";
    ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
    const std::string Before = NativePath(QDir::currentPath());
    struct Back
    {
        const std::string& Folder;
        ~Back() { EXPECT_EQ(::chdir(Folder.c_str()), 0); }
    } Restore{Before};
    ASSERT_EQ(::chdir(Folder.c_str()), 0);
    const QString Here = PathFromNative(Folder);

    struct Case
    {
        QString Param;
        QString Sent;
    };
    const Case Cases[] = {
        {"a.bmp", Here + "/a.bmp"},
        {"sub/./b.bmp", Here + "/sub/b.bmp"},
        {"../c.bmp", PathFromNative(Parent + "/c.bmp")},
        {PathFromNative("bad\xFF.bmp"), PathFromNative(Folder + "/bad\xFF.bmp")},
        {"two words.bmp", Here + "/two words.bmp"},
        {"-x.bmp", Here + "/-x.bmp"},
        {"/tmp/./d.bmp", "/tmp/d.bmp"},
        {"file:///tmp/a%20b.bmp", "file:///tmp/a%20b.bmp"},
        {"file:/tmp/e.bmp", "file:/tmp/e.bmp"},
        {"FILE://localhost/tmp/f.bmp", "FILE://localhost/tmp/f.bmp"},
        {"sftp://host/g.bmp", "sftp://host/g.bmp"},
        {"./file:/tmp/h.bmp", Here + "/file:/tmp/h.bmp"},
        {"file:i.bmp", Here + "/file:i.bmp"},
        {"", ""},
    };
    QStringList Params, Sent;
    for (const Case& C : Cases) {
        Params << C.Param;
        Sent << C.Sent;
    }
    EXPECT_EQ(HandOverParams(Params), Sent);
}

// The real program started beside a running instance (this process, its
// socket in a runtime folder of the test's own).
TEST(CommandLine, TheProgramAnswersWithoutADisplayOrTheRunningInstance)
{
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TLocalChannel Channel(Runtime.path());
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    QList<QStringList> Messages;
    Channel.SetHandler([&](const QStringList& Pieces) { Messages << Pieces; });

    struct Case
    {
        QStringList Params;
        std::optional<QString> Out; // the answer; none: handed over to the instance
    };
    const Case Cases[] = {
        {{"--help"}, HelpOrVersionText({"--help"})},
        {{"-h"}, HelpOrVersionText({"--help"})},
        {{"--version"}, QString("kavelin " KAVELIN_VERSION "\n")},
        {{"--helpx"}, std::nullopt},
        {{"--help", "a.bmp"}, std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Params.join(' ').toStdString());
        Messages.clear();
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
        Environment.remove("DISPLAY");
        Environment.remove("WAYLAND_DISPLAY");
        // An answer needs no display at all: with the X platform and no
        // display, making the application object would end the program.
        // A start that hands over makes it, offscreen.
        Environment.insert("QT_QPA_PLATFORM", C.Out ? "xcb" : "offscreen");
        QProcess Viewer;
        Viewer.setProcessEnvironment(Environment);
        Viewer.start(KAVELIN_VIEWER, C.Params);
        ASSERT_TRUE(Viewer.waitForStarted());
        // This process's events run meanwhile: the channel answers a start
        // that hands over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Viewer.exitCode(), 0) << Viewer.readAllStandardError().toStdString();
        if (C.Out) {
            EXPECT_EQ(QString::fromLocal8Bit(Viewer.readAllStandardOutput()), *C.Out);
            QTest::qWait(50);
            EXPECT_TRUE(Messages.isEmpty()) << "the running instance was not told";
        } else {
            EXPECT_EQ(Viewer.readAllStandardOutput(), QByteArray());
            EXPECT_EQ(Messages, QList<QStringList>({HandOverParams(C.Params)}));
        }
    }
}

} // namespace
