// A second start of the real program hands its parameters to the running
// window, which opens them in order: each name as it means in the folder the
// second start was made in, not in the window's own.

#include "app/single_instance_posix.h"
#include "folder/paths.h"
#include "gui_fixture.h"
#include "odd_files.h"
#include "texts/texts.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

using HandOverTest = WindowTest;

TEST_F(HandOverTest, ASecondStartHandsOverAndEnds)
{
    // The running instance: this window, listening in a private folder of its
    // own, with the test's folder as its current folder.
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TLocalChannel Channel(Runtime.path());
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    Channel.SetHandler([this](const QStringList& Pieces) { Form->OpenHandedOver(Pieces); });
    QStringList Opened;
    QObject::connect(Form.get(), &TKavelin10_MainForm::ImageOpened, [&](const QString& Path) { Opened << Path; });

    QDir(Dir.path()).mkpath("relative");
    QDir(Dir.path()).mkpath("folder");
    QDir(Dir.path()).mkpath("elsewhere/relative");
    Write("elsewhere/relative/r.bmp", Picture(7, 7));
    Write("folder/b.bmp", Picture(4, 4));
    Write("folder/a.bmp", Picture(4, 4));
    const QString One = Write("one.bmp", Picture(5, 5));
    const QString Two = Write("two.bmp", Picture(6, 6));
    // The same relative name exists in this window's folder, which must not
    // count.
    Write("relative/r.bmp", Picture(3, 3));
    const QString Before = QDir::currentPath();
    QDir::setCurrent(Dir.path());

    QProcess Second;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Second.setProcessEnvironment(Environment);
    Second.setWorkingDirectory(Dir.filePath("elsewhere"));
    Second.start(KAVELIN_VIEWER, {"relative/r.bmp", "../folder", One, Two});
    ASSERT_TRUE(Second.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0);
    // The second start is answered before the window opens anything.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Opened.size() == 4; }, 20000));
    QDir::setCurrent(Before);
    EXPECT_EQ(Opened, QStringList({Dir.filePath("elsewhere/relative/r.bmp"), Dir.filePath("folder/a.bmp"), One, Two}));
    EXPECT_EQ(Form->FileName(), Two);
    EXPECT_TRUE(Messages.empty());
}

// The window's message about a file it cannot read waits for the user; the
// second start that named the file has had its answer and has ended before.
TEST_F(HandOverTest, ASecondStartEndsWithoutWaitingForTheWindowsMessage)
{
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TLocalChannel Channel(Runtime.path());
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    Channel.SetHandler([this](const QStringList& Pieces) { Form->OpenHandedOver(Pieces); });
    QProcess Second;
    bool EndedBeforeTheMessageWasClosed = false;
    Form->MessageBoxHook = [&](const ShownMessage& Box) {
        Messages.push_back(Box);
        // As a modal box does: the window lives on until the user closes it.
        EndedBeforeTheMessageWasClosed = QTest::qWaitFor([&] { return Second.state() == QProcess::NotRunning; }, 20000);
        return Box.Default;
    };
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Second.setProcessEnvironment(Environment);
    const QString Broken = fixture::WriteFile(Dir.filePath("broken.bmp"), {'B', 'M', 1, 2, 3});
    Second.start(KAVELIN_VIEWER, {Broken});
    ASSERT_TRUE(Second.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Messages.empty(); }, 20000));
    EXPECT_TRUE(EndedBeforeTheMessageWasClosed);
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().toStdString();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, sHeaderReadError);
}

// A name that is no valid text, given to a second start of the real program,
// reaches the window with its bytes and opens: relative to the second start's
// folder, whose own name is no valid text either, and absolute.
TEST_F(HandOverTest, ASecondStartHandsOverNamesThatAreNoValidTextByteForByte)
{
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TLocalChannel Channel(Runtime.path());
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    Channel.SetHandler([this](const QStringList& Pieces) { Form->OpenHandedOver(Pieces); });
    QStringList Opened;
    QObject::connect(Form.get(), &TKavelin10_MainForm::ImageOpened, [&](const QString& Path) { Opened << Path; });
    const std::string Folder = NativePath(Dir.path());
    const std::string InnerFolder = Folder + "/in\xFE";
    const std::string Inner = InnerFolder + "/x\xFF.bmp";
    // Qt does not list the names, so it cannot remove them.
    struct Removed
    {
        const std::string& Folder;
        const std::string& File;
        ~Removed()
        {
            ::unlink(File.c_str());
            ::rmdir(Folder.c_str());
        }
    } Cleanup{InnerFolder, Inner};
    ASSERT_EQ(::mkdir(InnerFolder.c_str(), 0700), 0);
    fixture::WriteFile(Inner, fixture::Encode(Picture(3, 3)));
    const fixture::BadNamedFile BadName(Folder, fixture::Encode(Picture(4, 4)));
    ASSERT_TRUE(BadName.Written());

    // The names are made by the shell from octal escapes: QProcess hands on
    // only text. This window's own folder is another.
    QProcess Second;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Second.setProcessEnvironment(Environment);
    ASSERT_NE(QDir::currentPath(), Dir.path());
    Second.start("/bin/sh", {"-c",
                             "cd \"$1$(printf '/in\\376')\" && exec \"$0\" \"$(printf 'x\\377.bmp')\" "
                             "\"$1$(printf '/bad\\377.bmp')\" \"$(printf '../in\\376/x\\377.bmp')\"",
                             KAVELIN_VIEWER, Dir.path()});
    ASSERT_TRUE(Second.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Opened.size() == 3; }, 20000));
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? std::string() : Messages[0].Text.toStdString());
    EXPECT_EQ(Opened, QStringList({PathFromNative(Inner), PathFromNative(BadName.NativePath()), PathFromNative(Inner)}));
    EXPECT_EQ(Form->Picture().size(), QSize(3, 3));
}

TEST_F(HandOverTest, GarbageFromTheSocketOpensNothing)
{
    QTemporaryDir Runtime;
    ASSERT_TRUE(Runtime.isValid());
    TLocalChannel Channel(Runtime.path());
    Channel.SetStallTimeout(300);
    ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
    Channel.SetHandler([this](const QStringList& Pieces) { Form->OpenHandedOver(Pieces); });
    QStringList Opened;
    QObject::connect(Form.get(), &TKavelin10_MainForm::ImageOpened, [&](const QString& Path) { Opened << Path; });
    const QString Shown = Write("shown.bmp", Picture(5, 5));
    Form->OpenImage(Shown);
    Opened.clear();
    QDir(Dir.path()).mkpath("no-pictures");
    Write("no-pictures/notes.txt", Picture(2, 2));

    auto Framed = [](const QByteArray& Payload) {
        QByteArray Header(4, '\0');
        qToLittleEndian(quint32(Payload.size()), Header.data());
        return Header + Payload;
    };
    const QByteArray Writes[] = {
        // Well framed: broken text, and names of nothing that can be opened.
        Framed(QByteArray("\xff\xfe\r\xc0\xaf" "etc\r\0\r\r\r", 14)),
        Framed((Dir.filePath("missing.bmp") + "\r" + Dir.filePath("no-pictures") + "\r" + QString(5000, 'a') +
                ".bmp\r\n\r" + Dir.filePath("shown.bmp\n") + "\r")
                   .toUtf8()),
        // Framed wrongly: a length past the largest message, binary bytes, a
        // message cut short (it stalls).
        QByteArray("\xff\xff\xff\x7f" "abc", 7),
        QByteArray::fromHex("00000000deadbeef"),
        QByteArray("\x10\0\0\0abc", 7),
    };
    std::vector<std::unique_ptr<QLocalSocket>> Sockets;
    for (const QByteArray& Written : Writes) {
        auto Socket = std::make_unique<QLocalSocket>();
        Socket->connectToServer(Channel.SocketPath());
        ASSERT_TRUE(Socket->waitForConnected(5000));
        Socket->write(Written);
        Socket->flush();
        Sockets.push_back(std::move(Socket));
    }
    // Every connection ends: answered, or dropped when it breaks the rules or
    // stalls.
    for (const auto& Socket : Sockets)
        EXPECT_TRUE(QTest::qWaitFor([&] { return Socket->state() == QLocalSocket::UnconnectedState; }, 5000));

    // The window still answers a sender that keeps the rules, given the
    // program's own time to deliver: the short stall was for the garbage.
    Channel.SetStallTimeout(TLocalChannel::DefaultStallMs);
    const QString Next = Write("next.bmp", Picture(6, 6));
    auto Sent = std::async(std::launch::async, [&] { return TLocalChannel(Runtime.path()).HandOver({Next}, 5000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_TRUE(Sent.get());
    // Answered first, then opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened.isEmpty(); }, 10000));
    EXPECT_EQ(Opened, QStringList{Next});
    EXPECT_EQ(Form->FileName(), Next);
    // Each name of nothing in the messages that kept the rules is said to be
    // missing, as a name from a second start is (the folder without BMP
    // files opens nothing, without a word); the rest opens and says nothing.
    QStringList Said;
    for (const ShownMessage& M : Messages) {
        EXPECT_EQ(M.Kind, QMessageBox::Critical);
        Said << M.Text;
    }
    const QString Unknown = QString(2, QChar::ReplacementCharacter);
    EXPECT_EQ(Said, QStringList({"File \"" + Unknown + "\" not found.", "File \"" + Unknown + "etc\" not found.",
                                 "File \"missing.bmp\" not found.", "File \"" + QString(5000, 'a') + ".bmp\" not found.",
                                 "File \"\n\" not found.", "File \"shown.bmp\n\" not found."}));
    EXPECT_TRUE(Errors.empty());
}

} // namespace
