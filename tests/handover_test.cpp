// A second start of the real program hands its parameters to the running
// window, which opens them in order against its own current folder.

#include "app/single_instance.h"
#include "gui_fixture.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

namespace {

using HandOverTest = WindowTest;

TEST_F(HandOverTest, ASecondStartHandsOverAndEnds)
{
    // The running instance: this window, listening in a private folder of its
    // own, with the test's folder as its current folder.
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TInstanceChannel Channel(Runtime.path());
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    Channel.SetHandler([this](const QStringList& Pieces) { Form->OpenHandedOver(Pieces); });
    QStringList Opened;
    QObject::connect(Form.get(), &TKavelin10_MainForm::ImageOpened, [&](const QString& Path) { Opened << Path; });

    QDir(Dir.path()).mkpath("relative");
    QDir(Dir.path()).mkpath("folder");
    QDir(Dir.path()).mkpath("elsewhere/relative");
    Write("relative/r.bmp", Picture(3, 3));
    Write("folder/b.bmp", Picture(4, 4));
    Write("folder/a.bmp", Picture(4, 4));
    const QString One = Write("one.bmp", Picture(5, 5));
    const QString Two = Write("two.bmp", Picture(6, 6));
    // The same relative name exists for the second start, whose own folder
    // must not count.
    Write("elsewhere/relative/r.bmp", Picture(7, 7));
    const QString Before = QDir::currentPath();
    QDir::setCurrent(Dir.path());

    QProcess Second;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Second.setProcessEnvironment(Environment);
    Second.setWorkingDirectory(Dir.filePath("elsewhere"));
    Second.start(KAVELIN_VIEWER, {"relative/r.bmp", Dir.filePath("folder"), One, Two});
    ASSERT_TRUE(Second.waitForStarted());
    // The second start waits until this window has handled its message.
    QTRY_VERIFY_WITH_TIMEOUT(Second.state() == QProcess::NotRunning, 20000);
    QDir::setCurrent(Before);
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0);
    EXPECT_EQ(Opened, QStringList({Dir.filePath("relative/r.bmp"), Dir.filePath("folder/a.bmp"), One, Two}));
    EXPECT_EQ(Form->FileName(), Two);
    EXPECT_TRUE(Messages.empty());
}

} // namespace
