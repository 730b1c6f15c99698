// The single-instance channel: the payload, the channel within this process
// (senders on other threads, as other starts would be), connections that break
// its rules, and real starts of the program as separate processes
// (kavelin_instance_peer).

#include "app/single_instance_posix.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

// Readable failures (command_line_test.cpp).
void PrintTo(const QString& Text, std::ostream* Out);
void PrintTo(const QStringList& List, std::ostream* Out);

namespace {

using TStart = TInstanceChannel::TStart;

const QString Name = QStringLiteral("TKavelin10_MainForm");
constexpr int TimeoutMs = 10000;
// How long a connection that breaks the rules may stall before it is dropped:
// short, so that the tests need not wait; only connections that stall get it,
// never a sender that keeps the rules, whose work it would race.
constexpr int ShortStallMs = 300;
const QFile::Permissions GroupOrOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther;

// A byte string literal with its zero bytes.
template <std::size_t N>
QByteArray Bytes(const char (&Text)[N])
{
    return QByteArray(Text, N - 1);
}

// The 32-bit length in front of a payload.
QByteArray Length(qint64 Size)
{
    QByteArray Header(4, '\0');
    qToLittleEndian(quint32(Size), Header.data());
    return Header;
}

// Runs Work on another thread, as another start of the program would, while
// this thread runs the events of the channel that receives.
template <typename TWork>
auto OnOtherThread(TWork Work)
{
    auto Result = std::async(std::launch::async, std::move(Work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 2 * TimeoutMs));
    return Result.get();
}

// Runs this thread's events until Done, at most TimeoutMs; false when Done
// did not come. Unlike QTest::qWaitFor it does not pause between rounds, so
// that a channel of this process takes a flood of connections as fast as the
// program's own event loop would.
bool RunEventsUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    const QDeadlineTimer Deadline(TimeoutMs);
    QTimer Tick; // wakes the wait for events to look at Done again
    Tick.start(5);
    while (!Done()) {
        if (Deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The payload

TEST(InstancePayload, EachParameterIsItsUtf8FollowedByACarriageReturn)
{
    struct Case
    {
        QStringList Params;
        QByteArray Payload;
    };
    const Case Cases[] = {
        {{}, ""},
        {{""}, "\r"},
        {{"a.bmp"}, "a.bmp\r"},
        {{"C:\\My", "Pictures\\a.bmp"}, "C:\\My\rPictures\\a.bmp\r"},
        {{"", "x", ""}, "\rx\r\r"},
        {{"rel/a b.bmp", "../up.bmp"}, "rel/a b.bmp\r../up.bmp\r"},
        {{QString::fromUtf8("Bild \u00fc \u20ac.bmp")}, "Bild \xc3\xbc \xe2\x82\xac.bmp\r"},
        {{QString::fromUtf8("\U0001F5BC.bmp")}, "\xf0\x9f\x96\xbc.bmp\r"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(EncodePayload(C.Params), C.Payload) << C.Payload.toStdString();
        EXPECT_EQ(DecodePieces(C.Payload), C.Params) << C.Payload.toStdString();
    }
}

// A name's bytes that are no valid text arrive as themselves (escaped as
// folder/paths.h reads names), never as other characters: an overlong "/"
// names no folder. A zero byte, which no name holds, makes a piece that names
// nothing.
TEST(InstancePayload, PiecesEndAtEachCarriageReturnAndKeepTheBytesOfTheirNames)
{
    struct Case
    {
        const char* What;
        QByteArray Payload;
        QStringList Pieces;
    };
    auto Escape = [](unsigned char Byte) { return QString(QChar(char16_t(0xDC00 + Byte))); };
    const Case Cases[] = {
        {"text after the last CR", Bytes("a.bmp\rb.bmp"), {"a.bmp"}},
        {"no CR at all", Bytes("a.bmp"), {}},
        {"LF after the last CR", Bytes("a.bmp\r\n"), {"a.bmp"}},
        {"LF inside a piece", Bytes("a\nb\r"), {"a\nb"}},
        {"invalid UTF-8", Bytes("\xff\xfe.bmp\rok\r"), {Escape(0xff) + Escape(0xfe) + ".bmp", "ok"}},
        {"sequence cut by a CR", Bytes("\xc3\r\xbc\r"), {Escape(0xc3), Escape(0xbc)}},
        {"overlong slash", Bytes("\xc0\xaf" "etc\r"), {Escape(0xc0) + Escape(0xaf) + "etc"}},
        {"encoded surrogate", Bytes("\xed\xa0\x80\r"), {Escape(0xed) + Escape(0xa0) + Escape(0x80)}},
        {"zero byte", Bytes("a.bmp\0.txt\rok\r"), {"", "ok"}},
        {"byte order mark", Bytes("\xef\xbb\xbf" "a\r"), {QString(QChar(0xfeff)) + "a"}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(DecodePieces(C.Payload), C.Pieces) << C.What;
        // And the same bytes go out again, as the name they are.
        if (!C.Payload.contains('\0')) {
            EXPECT_EQ(EncodePayload(C.Pieces), C.Payload.left(C.Payload.lastIndexOf('\r') + 1)) << C.What;
        }
    }
}

// ---------------------------------------------------------------------------
// One channel per display

TEST(InstanceDisplay, IsTheDisplayOfThePlatformTheWindowShowsOn)
{
    struct Case
    {
        const char* Platform;
        QByteArray X, Wayland;
        QByteArray Display;
    };
    const Case Cases[] = {
        {"xcb", ":91", "", ":91"},
        {"xcb", ":91.0", "wayland-1", ":91"}, // XWayland: the window is on the X display
        {"xcb", ":91.1", "", ":91"},         // a server's screens are one session
        {"xcb", "localhost:10.0", "", "localhost:10"},
        {"xcb", "[::1]:3.2", "", "[::1]:3"},
        {"xcb", "host.example:7", "", "host.example:7"},
        {"xcb", ":91.x", "", ":91.x"},
        {"xcb", "", "", ""},
        {"wayland", ":0", "wayland-1", "wayland-1"},
        {"wayland-egl", "", "/run/user/1000/wayland-2", "/run/user/1000/wayland-2"},
        {"wayland", ":0", "", "wayland-0"},
        {"offscreen", ":0", "wayland-1", ""},
        {"windows", "", "", ""},
        {"minimal", ":0", "", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(WindowDisplay(C.Platform, C.X, C.Wayland), C.Display) << C.Platform << " " << C.X.toStdString() << " "
                                                                        << C.Wayland.toStdString();
}

// A display's name may hold anything; the channel's name is one file name of
// a few safe characters, the same for the same display and another for
// another one, even where their readable forms agree.
TEST(InstanceDisplay, NamesTheChannelSafelyAndApartForEachDisplay)
{
    EXPECT_EQ(InstanceName({}), Name);
    const QByteArray Displays[] = {
        ":91", ":92", ":0", "localhost:10", "wayland-0", "wayland_0", "/run/user/1000/wayland-0", "../../etc/passwd",
        "..", ".", "a/b", "a\\b", Bytes("\xff\xfe:1"), Bytes("\xc3\xbc:1"), Bytes("line\nbreak\r"), "a b*?",
        QByteArray(5000, 'x'), QByteArray(5000, 'x') + "y",
    };
    QStringList Names;
    for (const QByteArray& Display : Displays) {
        const QString Channel = InstanceName(Display);
        SCOPED_TRACE(Channel.toStdString());
        EXPECT_TRUE(Channel.startsWith(Name + "-"));
        EXPECT_LE(Channel.size(), 64);
        for (const QChar C : Channel)
            EXPECT_TRUE((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-'
                        || C == '.');
        EXPECT_EQ(InstanceName(Display), Channel);
        EXPECT_FALSE(Names.contains(Channel)) << Display.left(40).toStdString();
        Names << Channel;
    }
    EXPECT_EQ(InstanceName(":91").left(InstanceName(":91").lastIndexOf('-')), Name + "-_91");
    // Each makes a socket of its own in the same folder.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    std::vector<std::unique_ptr<TLocalChannel>> Channels;
    for (const QByteArray& Display : Displays) {
        Channels.push_back(std::make_unique<TLocalChannel>(Dir.path(), InstanceName(Display)));
        EXPECT_EQ(Channels.back()->Start({}), TStart::First) << Display.left(40).toStdString();
        EXPECT_EQ(QFileInfo(Channels.back()->SocketPath()).absolutePath(), QFileInfo(Dir.path()).absoluteFilePath());
    }
}

// ---------------------------------------------------------------------------
// The channel within this process

class InstanceChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Far beyond the work of a sender, as the program's own.
        Channel.SetStallTimeout(TimeoutMs);
        ASSERT_EQ(Channel.Start({"own.bmp"}), TStart::First);
        Channel.SetHandler([this](const QStringList& Pieces) { Received.push_back(Pieces); });
    }

    // Hands Params over from another thread; true once they are answered.
    bool Answered(const QStringList& Params)
    {
        return OnOtherThread([this, Params] { return TLocalChannel(Dir.path(), Name).HandOver(Params, TimeoutMs); });
    }
    // True once Params are answered and handled (the answer comes first).
    bool HandOver(const QStringList& Params)
    {
        return Answered(Params)
               && QTest::qWaitFor([&] { return !Received.empty() && Received.back() == Params; }, TimeoutMs);
    }
    // A raw connection that writes Bytes.
    std::unique_ptr<QLocalSocket> Connect(const QByteArray& Written)
    {
        auto Socket = std::make_unique<QLocalSocket>();
        Socket->connectToServer(Channel.SocketPath());
        EXPECT_TRUE(Socket->waitForConnected(TimeoutMs));
        Socket->write(Written);
        Socket->flush();
        return Socket;
    }
    static bool Closed(QLocalSocket& Socket)
    {
        return QTest::qWaitFor([&] { return Socket.state() == QLocalSocket::UnconnectedState; }, TimeoutMs);
    }

    QTemporaryDir Dir;
    TLocalChannel Channel{Dir.path(), Name};
    std::vector<QStringList> Received;
};

TEST_F(InstanceChannel, DeliversEveryMessageExactlyAndInOrder)
{
    const std::vector<QStringList> Sent = {
        {"rel/a.bmp", "", QString::fromUtf8("Bild \u00fc \u20ac.bmp"), "two words.bmp"},
        {},
        {"x"},
    };
    for (const QStringList& Params : Sent)
        EXPECT_TRUE(HandOver(Params));
    EXPECT_EQ(Received, Sent);
}

TEST_F(InstanceChannel, TakesAMessageOfTheLargestSizeAndTheSenderKeepsALargerOne)
{
    const QString Largest(TInstanceChannel::MaxPayload - 1, 'a'); // and its "\r"
    EXPECT_FALSE(HandOver({Largest + "a"}));
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(HandOver({Largest}));
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0], QStringList{Largest});
}

// The handler may wait for the user (a message box): the sender has its
// answer before that. A message that comes while a handler pumps events is
// answered and handled there, in order.
TEST_F(InstanceChannel, AnswersBeforeTheHandlerRunsAlsoWhenMessagesNest)
{
    auto Ready = [](const std::future<bool>& Sender) {
        return Sender.valid() && Sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    std::future<bool> Outer, Inner;
    Channel.SetHandler([&](const QStringList& Pieces) {
        Received.push_back(Pieces);
        if (Pieces != QStringList{"outer"})
            return;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ready(Outer); }, TimeoutMs)) << "the sender waits for the handler";
        Inner = std::async(std::launch::async,
                           [this] { return TLocalChannel(Dir.path(), Name).HandOver({"inner"}, TimeoutMs); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() == 2 && Ready(Inner); }, TimeoutMs));
    });
    Outer = std::async(std::launch::async,
                       [this] { return TLocalChannel(Dir.path(), Name).HandOver({"outer"}, TimeoutMs); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received.size() == 2 && Ready(Outer) && Ready(Inner); }, 2 * TimeoutMs));
    EXPECT_TRUE(Outer.get());
    EXPECT_TRUE(Inner.get());
    EXPECT_EQ(Received, (std::vector<QStringList>{{"outer"}, {"inner"}}));
}

// Messages are answered at once; those that come before a handler is set
// wait for it, in order.
TEST_F(InstanceChannel, MessagesBeforeAHandlerWaitForIt)
{
    Channel.SetHandler(nullptr);
    EXPECT_TRUE(Answered({"early.bmp"}));
    EXPECT_TRUE(Answered({"second.bmp"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Received.empty());
    Channel.SetHandler([this](const QStringList& Pieces) { Received.push_back(Pieces); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() == 2; }, TimeoutMs));
    EXPECT_EQ(Received, (std::vector<QStringList>{{"early.bmp"}, {"second.bmp"}}));
}

// Connections that break the channel's rules; the receiver drops each one
// unless the sender closes it first.
struct TRuleBreaker
{
    const char* What;
    QByteArray Written;
    bool SenderCloses;
};

const std::vector<TRuleBreaker>& RuleBreakers()
{
    static const std::vector<TRuleBreaker> List = {
        {"length above the limit", Length(TInstanceChannel::MaxPayload + 1) + QByteArray(TInstanceChannel::MaxPayload + 1, '\r'), false},
        {"binary garbage", Bytes("\xff\xff\xff\xff\0\r\n\x1b[2J"), false},
        {"more bytes than announced", Length(4) + "a\rb\rc\r", false},
        {"stalled before a byte", {}, false},
        {"stalled in the length", Bytes("\x05\0"), false},
        {"stalled in the payload", Length(10) + "a\rb", false},
        {"truncated, then closed", Length(10) + "a\rb\r", true},
        {"closed in the length", Bytes("\x05"), true},
    };
    return List;
}

TEST_F(InstanceChannel, DropsAConnectionThatBreaksTheRulesAndStaysResponsive)
{
    for (const TRuleBreaker& Case : RuleBreakers()) {
        // The short stall is the rule breaker's alone: a connection that the
        // receiver drops has been accepted before the valid sender comes.
        Channel.SetStallTimeout(ShortStallMs);
        auto Socket = Connect(Case.Written);
        if (Case.SenderCloses)
            Socket->disconnectFromServer();
        EXPECT_TRUE(Closed(*Socket)) << Case.What;
        Channel.SetStallTimeout(TimeoutMs);
        const QStringList Valid{QStringLiteral("after %1").arg(Case.What)};
        EXPECT_TRUE(HandOver(Valid)) << Case.What;
        EXPECT_EQ(Received, std::vector<QStringList>{Valid}) << Case.What;
        Received.clear();
    }
}

TEST_F(InstanceChannel, FiftyConnectionsAtOnceDoNotHoldUpAValidMessage)
{
    // Connections are accepted in the order they were made, and the last one
    // is dropped as soon as it is read: once it is closed, every one of them
    // has the short stall, and the valid sender that follows the long one.
    const TRuleBreaker& Last = RuleBreakers()[1];
    ASSERT_STREQ(Last.What, "binary garbage");
    Channel.SetStallTimeout(ShortStallMs);
    std::vector<std::unique_ptr<QLocalSocket>> Sockets;
    for (std::size_t I = 0; I < 50; ++I) {
        const TRuleBreaker& Case = I == 49 ? Last : RuleBreakers()[I % RuleBreakers().size()];
        Sockets.push_back(Connect(Case.Written));
        if (Case.SenderCloses)
            Sockets.back()->disconnectFromServer();
    }
    EXPECT_TRUE(Closed(*Sockets.back()));
    Channel.SetStallTimeout(TimeoutMs);
    EXPECT_TRUE(HandOver({"valid.bmp"}));
    for (std::size_t I = 0; I < Sockets.size(); ++I)
        EXPECT_TRUE(Closed(*Sockets[I])) << I << ": " << RuleBreakers()[I % RuleBreakers().size()].What;
    EXPECT_TRUE(HandOver({"still.bmp"}));
    EXPECT_EQ(Received, (std::vector<QStringList>{{"valid.bmp"}, {"still.bmp"}}));
}

// A whole message is taken, even when its sender closes without waiting for
// the answer; what a sender writes after it changes nothing: the receiver
// has answered and closed.
TEST_F(InstanceChannel, AWholeMessageIsTakenOnceWhateverTheSenderDoesAfterIt)
{
    struct Case
    {
        const char* What;
        std::function<void(QLocalSocket&)> After;
    };
    const Case Cases[] = {
        {"closes at once", [](QLocalSocket& Socket) { Socket.disconnectFromServer(); }},
        {"writes more after the answer", [](QLocalSocket& Socket) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return Socket.bytesAvailable() > 0; }, TimeoutMs));
             Socket.write(Length(6) + "more\r");
             Socket.flush();
         }},
    };
    for (const Case& C : Cases) {
        const QByteArray Payload = EncodePayload({"going.bmp"});
        auto Socket = Connect(Length(Payload.size()) + Payload);
        C.After(*Socket);
        EXPECT_TRUE(Closed(*Socket)) << C.What;
        EXPECT_TRUE(HandOver({"next.bmp"})) << C.What;
        EXPECT_EQ(Received, (std::vector<QStringList>{{"going.bmp"}, {"next.bmp"}})) << C.What;
        Received.clear();
    }
}

TEST_F(InstanceChannel, AWellFramedMessageOfBrokenTextArrivesAsItsBytes)
{
    const QByteArray Payload = Bytes("\xff\xfe\r/etc/passwd\0.bmp\rtail");
    auto Socket = Connect(Length(Payload.size()) + Payload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Socket->bytesAvailable() > 0; }, TimeoutMs));
    EXPECT_EQ(Socket->readAll().size(), 1);
    EXPECT_TRUE(Closed(*Socket));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Received.empty(); }, TimeoutMs));
    EXPECT_EQ(Received, (std::vector<QStringList>{{QString(QChar(0xDCFF)) + QChar(0xDCFE), ""}}));
}

TEST_F(InstanceChannel, AStartWhileItListensHandsOver)
{
    EXPECT_EQ(OnOtherThread([this] { return TLocalChannel(Dir.path(), Name).Start({"b.bmp", "c.bmp"}); }),
              TStart::HandedOver);
    // The answer comes before the handler runs: the start ends first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Received.empty(); }, TimeoutMs));
    EXPECT_EQ(Received, (std::vector<QStringList>{{"b.bmp", "c.bmp"}}));
}

TEST_F(InstanceChannel, AStartWhoseParametersDoNotFitIsRefused)
{
    const QString TooLong(TInstanceChannel::MaxPayload, 'a');
    EXPECT_EQ(OnOtherThread([&] { return TLocalChannel(Dir.path(), Name).Start({TooLong}, TimeoutMs); }),
              TStart::Refused);
    EXPECT_TRUE(HandOver({"next.bmp"}));
    EXPECT_EQ(Received, std::vector<QStringList>{{"next.bmp"}});
}

// A receiver that accepts and never answers (a frozen instance): the start
// says so once its wait is over, and never takes the socket. The wait is the
// test's own, short: nothing else runs against it.
TEST(InstanceSilence, AStartThatGetsNoAnswerEndsWithoutTakingTheSocket)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QLocalServer Silent;
    Silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(Silent.listen(TLocalChannel(Dir.path(), Name).SocketPath()));
    TLocalChannel Sender(Dir.path(), Name);
    EXPECT_EQ(Sender.Start({"x.bmp"}, ShortStallMs), TStart::NoAnswer);
    EXPECT_FALSE(Sender.IsListening());
    EXPECT_TRUE(Silent.isListening());
}

TEST_F(InstanceChannel, OnlyTheUserReachesTheSocketAndClosingRemovesIt)
{
    const QFileInfo Socket(Channel.SocketPath());
    ASSERT_TRUE(Socket.exists());
    EXPECT_FALSE(Socket.permissions() & GroupOrOthers);
    EXPECT_FALSE(QFileInfo(Dir.path()).permissions() & GroupOrOthers);

    auto Closing = std::make_unique<TLocalChannel>(Dir.path(), QStringLiteral("other"));
    ASSERT_EQ(Closing->Start({}), TStart::First);
    const QString Path = Closing->SocketPath();
    ASSERT_TRUE(QFileInfo::exists(Path));
    Closing.reset();
    EXPECT_FALSE(QFileInfo::exists(Path));
}

// The election's lock: a start waits while another start holds it and goes
// on once it is let go (as it is when its holder ends, however it ends); a
// lock file that a start left behind, whatever it holds, stops nobody; and no
// lock file stays after an election.
TEST_F(InstanceChannel, AStartWaitsForAHeldLockAndALockFileLeftBehindStopsNobody)
{
    const QString Lock = Channel.SocketPath() + QStringLiteral(".lock");
    EXPECT_FALSE(QFileInfo::exists(Lock));
    {
        QFile Left(Lock);
        ASSERT_TRUE(Left.open(QIODevice::WriteOnly));
        Left.write("4242\nkavelin\nelsewhere\n");
    }
    EXPECT_EQ(OnOtherThread([this] {
                  return TLocalChannel(Dir.path(), Name).Start({"after a left lock file"}, TimeoutMs);
              }),
              TStart::HandedOver);
    EXPECT_FALSE(QFileInfo::exists(Lock));

    const int Held = ::open(QFile::encodeName(Lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    auto Waiting = std::async(std::launch::async,
                              [this] { return TLocalChannel(Dir.path(), Name).Start({"waited.bmp"}, TimeoutMs); });
    QTest::qWait(ShortStallMs);
    EXPECT_EQ(Waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the lock is held";
    ::close(Held);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, TimeoutMs));
    EXPECT_EQ(Waiting.get(), TStart::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() == 2; }, TimeoutMs));
    EXPECT_EQ(Received, (std::vector<QStringList>{{"after a left lock file"}, {"waited.bmp"}}));
    EXPECT_FALSE(QFileInfo::exists(Lock));
}

TEST(InstanceFolder, AMissingFolderIsCreatedPrivateAndAnOpenOneIsNotUsed)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Missing = Dir.filePath("run/user");
    TLocalChannel Created(Missing, Name);
    EXPECT_EQ(Created.Start({}), TStart::First);
    EXPECT_TRUE(Created.IsListening());
    EXPECT_FALSE(QFileInfo(Missing).permissions() & GroupOrOthers);

    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFile::permissions(Dir.path()) | QFile::ReadOther | QFile::ExeOther));
    TLocalChannel Open(Dir.path(), Name);
    EXPECT_EQ(Open.Start({}), TStart::Alone);
    EXPECT_FALSE(Open.IsListening());
    EXPECT_FALSE(QFileInfo::exists(Open.SocketPath()));
}

// ---------------------------------------------------------------------------
// Starts of the program as processes

class TPeer
{
public:
    // OpenFiles, when given, is the most files the peer may have open.
    TPeer(const QString& Folder, const QStringList& Params, std::optional<rlim_t> OpenFiles = std::nullopt)
    {
        if (OpenFiles)
            Process.setChildProcessModifier([Limit = *OpenFiles] {
                const rlimit Files{Limit, Limit};
                ::setrlimit(RLIMIT_NOFILE, &Files);
            });
        Process.start(QStringLiteral(KAVELIN_INSTANCE_PEER), QStringList{Folder, Name} + Params);
    }
    ~TPeer()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(TimeoutMs);
        }
    }
    // The next line the peer prints, or what went wrong.
    QString NextLine()
    {
        while (!Process.canReadLine())
            if (!Process.waitForReadyRead(TimeoutMs))
                return "(no line; stderr: " + QString::fromLocal8Bit(Process.readAllStandardError()) + ")";
        return QString::fromUtf8(Process.readLine()).chopped(1);
    }
    // The exit status, or -1 when it did not end normally in time.
    int Finish()
    {
        if (!Process.waitForFinished(TimeoutMs) || Process.exitStatus() != QProcess::NormalExit)
            return -1;
        return Process.exitCode();
    }

    QProcess Process;
};

class InstancePeers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QString SocketPath() const { return TLocalChannel(Dir.path(), Name).SocketPath(); }
    // Ends a first instance the way the tests ask it to.
    void Quit(TPeer& First)
    {
        EXPECT_TRUE(TLocalChannel(Dir.path(), Name).HandOver({"quit"}, TimeoutMs));
        EXPECT_EQ(First.NextLine(), "message [\"quit\"]");
        EXPECT_EQ(First.Finish(), 0);
    }

    QTemporaryDir Dir;
};

TEST_F(InstancePeers, ASecondStartHandsItsParametersToTheFirstAndEnds)
{
    TPeer First(Dir.path(), {"own.bmp"});
    ASSERT_EQ(First.NextLine(), "first");

    TPeer Second(Dir.path(), {"rel/a.bmp", QString::fromUtf8("Bild \u00fc \u20ac.bmp"), "", "two words.bmp"});
    EXPECT_EQ(Second.NextLine(), "handed over");
    EXPECT_EQ(Second.Finish(), 0);
    EXPECT_EQ(First.NextLine(), QString::fromUtf8("message [\"rel/a.bmp\",\"Bild \u00fc \u20ac.bmp\",\"\",\"two words.bmp\"]"));

    TPeer Third(Dir.path(), {});
    EXPECT_EQ(Third.NextLine(), "handed over");
    EXPECT_EQ(Third.Finish(), 0);
    EXPECT_EQ(First.NextLine(), "message []");

    Quit(First);
    EXPECT_FALSE(QFileInfo::exists(SocketPath()));
}

// The real program beside an instance that does not take its command line:
// one that accepts and never answers (it is frozen), and one whose message
// would be too long. It says so on standard error and ends with status 1.
TEST_F(InstancePeers, TheProgramSaysSoWhenTheRunningInstanceDoesNotTakeItsCommandLine)
{
    struct Case
    {
        const char* What;
        bool Answers;     // a channel of this process, else a server that never reads
        QStringList Params;
        QString Said;
    };
    // Each parameter below the system's limit for one, together more than a message holds.
    const QStringList TooLong(9, QString(120 * 1024, 'a'));
    const Case Cases[] = {
        {"no answer", false, {"a.bmp"},
         "kavelin: Kavelin runs but did not answer within 5 seconds: the files were not handed to it.\n"},
        {"too long", true, TooLong, "kavelin: Kavelin runs but did not take the command line.\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        std::vector<QStringList> Received;
        std::optional<TLocalChannel> Running;
        QLocalServer Silent;
        if (C.Answers) {
            Running.emplace(Dir.path(), Name);
            ASSERT_EQ(Running->Start({}), TStart::First);
            Running->SetHandler([&](const QStringList& Pieces) { Received.push_back(Pieces); });
        } else {
            ASSERT_TRUE(Silent.listen(SocketPath()));
        }
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("XDG_RUNTIME_DIR", Dir.path());
        Environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess Viewer;
        Viewer.setProcessEnvironment(Environment);
        Viewer.start(KAVELIN_VIEWER, C.Params);
        ASSERT_TRUE(Viewer.waitForStarted());
        // This process's events run meanwhile, for the channel that answers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer.state() == QProcess::NotRunning; },
                                    4 * TInstanceChannel::AnswerTimeoutMs));
        EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Viewer.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(Viewer.readAllStandardError()), C.Said);
        EXPECT_TRUE(Received.empty());
    }
}

TEST_F(InstancePeers, TheSocketOfAKilledInstanceDoesNotBlockANewStart)
{
    TPeer Killed(Dir.path(), {});
    ASSERT_EQ(Killed.NextLine(), "first");
    Killed.Process.kill();
    ASSERT_TRUE(Killed.Process.waitForFinished(TimeoutMs));
    ASSERT_TRUE(QFileInfo::exists(SocketPath())); // left behind

    TPeer Next(Dir.path(), {});
    ASSERT_EQ(Next.NextLine(), "first");
    TPeer Other(Dir.path(), {"x.bmp"});
    EXPECT_EQ(Other.NextLine(), "handed over");
    EXPECT_EQ(Next.NextLine(), "message [\"x.bmp\"]");
    Quit(Next);
}

TEST_F(InstancePeers, StartsAtTheSameMomentElectExactlyOneFirst)
{
    for (int Round = 0; Round < 3; ++Round) {
        std::vector<std::unique_ptr<TPeer>> Peers;
        for (int I = 0; I < 4; ++I)
            Peers.push_back(std::make_unique<TPeer>(Dir.path(), QStringList{QStringLiteral("p%1").arg(I)}));
        TPeer* First = nullptr;
        QStringList Expected;
        for (int I = 0; I < 4; ++I) {
            const QString Line = Peers[I]->NextLine();
            if (Line == "first") {
                EXPECT_EQ(First, nullptr) << "round " << Round << ": a second first instance";
                First = Peers[I].get();
                continue;
            }
            EXPECT_EQ(Line, "handed over") << "round " << Round;
            EXPECT_EQ(Peers[I]->Finish(), 0) << "round " << Round;
            Expected << QStringLiteral("message [\"p%1\"]").arg(I);
        }
        ASSERT_NE(First, nullptr) << "round " << Round;
        QStringList Messages;
        for (int I = 0; I < 3; ++I)
            Messages << First->NextLine();
        Messages.sort();
        EXPECT_EQ(Messages, Expected) << "round " << Round;
        Quit(*First);
    }
}

// ---------------------------------------------------------------------------
// What waits for the handler

// The channel's shared part alone, fed by the test as a platform's channel
// would be.
class TBareChannel : public TInstanceChannel
{
public:
    TStart Start(const QStringList&, int) override { return TStart::Alone; }
    using TInstanceChannel::MessageReceived;
};

// Messages in short: for each, its count of pieces and the start and length
// of its first, so that a failure does not print megabytes.
std::vector<std::string> Shapes(const std::vector<QStringList>& Messages)
{
    std::vector<std::string> Shape;
    for (const QStringList& Pieces : Messages)
        Shape.push_back(Pieces.isEmpty() ? std::string("none")
                                         : QStringLiteral("%1 from \"%2\" (%3)")
                                               .arg(Pieces.size())
                                               .arg(Pieces[0].left(12))
                                               .arg(Pieces[0].size())
                                               .toStdString());
    return Shape;
}

class InstanceWaiting : public ::testing::Test
{
protected:
    // Messages that came before the handler was set, once it has taken them
    // (Shapes).
    std::vector<std::string> Delivered()
    {
        std::vector<QStringList> Taken;
        Channel.SetHandler([&](const QStringList& Pieces) { Taken.push_back(Pieces); });
        QCoreApplication::processEvents();
        Channel.SetHandler(nullptr);
        return Shapes(Taken);
    }

    TBareChannel Channel;
};

TEST_F(InstanceWaiting, AtMostTheMostMessagesWaitAndTheRestAreLost)
{
    std::vector<QStringList> Sent;
    for (std::size_t I = 0; I < TInstanceChannel::MaxWaiting + 20; ++I) {
        Sent.push_back({QStringLiteral("m%1.bmp").arg(I)});
        Channel.MessageReceived(Sent.back());
    }
    Sent.resize(TInstanceChannel::MaxWaiting);
    EXPECT_EQ(Delivered(), Shapes(Sent));
    // The bound is on what waits at once.
    Channel.MessageReceived({"later.bmp"});
    EXPECT_EQ(Delivered(), Shapes({{"later.bmp"}}));
}

// Each large message holds a quarter of the bytes that may wait and a little
// more: three wait, a fourth does not fit, a small one that comes after it
// does. A message larger than the bound waits when it is alone, and nothing
// waits beside it.
TEST_F(InstanceWaiting, WhatWaitsHoldsAtMostTheMostBytesAndWhatDoesNotFitIsLost)
{
    const auto Large = [](char C) { return QStringList{QString(TInstanceChannel::MaxWaitingBytes / 8, C)}; };
    for (const char C : {'a', 'b', 'c', 'd'})
        Channel.MessageReceived(Large(C));
    Channel.MessageReceived({"small.bmp"});
    EXPECT_EQ(Delivered(), Shapes({Large('a'), Large('b'), Large('c'), {"small.bmp"}}));

    const QStringList Huge{QString(TInstanceChannel::MaxWaitingBytes, 'h')};
    Channel.MessageReceived(Huge);
    Channel.MessageReceived({"beside.bmp"});
    EXPECT_EQ(Delivered(), Shapes({Huge}));
}

// Many pieces hold more than their characters: a message of many empty
// pieces counts as what it holds.
TEST_F(InstanceWaiting, EachPieceCountsWithItsOwnPlace)
{
    EXPECT_EQ(TInstanceChannel::WaitingBytes({}), 0);
    EXPECT_GT(TInstanceChannel::WaitingBytes(QStringList(1000, QString())), qint64(1000 * sizeof(QString)));
    EXPECT_GT(TInstanceChannel::WaitingBytes({QString(1000, 'a')}), 2000);
    const QStringList Many(TInstanceChannel::MaxWaitingBytes / qint64(sizeof(QString)), QString());
    Channel.MessageReceived({"first.bmp"});
    Channel.MessageReceived(Many);
    EXPECT_EQ(Delivered(), Shapes({{"first.bmp"}}));
}

// A message that does not fit is lost, and no more: its sender has its
// answer, and the channel takes the next one once the handler has taken
// those that wait.
TEST_F(InstanceChannel, AStartWhoseMessageDoesNotFitIsAnsweredAndTheChannelGoesOn)
{
    Channel.SetHandler(nullptr);
    std::vector<QStringList> Kept;
    for (std::size_t I = 0; I < TInstanceChannel::MaxWaiting; ++I) {
        Kept.push_back({QStringLiteral("w%1.bmp").arg(I)});
        ASSERT_TRUE(Answered(Kept.back()));
    }
    EXPECT_EQ(OnOtherThread([this] { return TLocalChannel(Dir.path(), Name).Start({"lost.bmp"}, TimeoutMs); }),
              TStart::HandedOver);
    Channel.SetHandler([this](const QStringList& Pieces) { Received.push_back(Pieces); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() >= Kept.size(); }, TimeoutMs));
    EXPECT_TRUE(HandOver({"next.bmp"}));
    Kept.push_back({"next.bmp"});
    EXPECT_EQ(Shapes(Received), Shapes(Kept));
}

// ---------------------------------------------------------------------------
// A flood of connections

// Connections that other programs of the user might open and leave: each
// connects when the events run, writes what it was given and stays.
class TFlood
{
public:
    void Add(const QString& Path, const QByteArray& Written, std::size_t Count)
    {
        for (std::size_t I = 0; I < Count; ++I) {
            auto Socket = std::make_unique<QLocalSocket>();
            QLocalSocket* Raw = Socket.get();
            QObject::connect(Raw, &QLocalSocket::connected, Raw, [Raw, Written] { Raw->write(Written); });
            Raw->connectToServer(Path);
            Sockets.push_back(std::move(Socket));
        }
    }
    // Every connection has connected and written all it had, or is closed.
    bool Settled() const
    {
        return std::all_of(Sockets.begin(), Sockets.end(), [](const auto& Socket) {
            return Socket->state() == QLocalSocket::UnconnectedState
                   || (Socket->state() == QLocalSocket::ConnectedState && Socket->bytesToWrite() == 0);
        });
    }
    bool IsOpen(std::size_t I) const { return Sockets[I]->state() == QLocalSocket::ConnectedState; }
    std::size_t OpenCount() const
    {
        return std::count_if(Sockets.begin(), Sockets.end(),
                             [](const auto& Socket) { return Socket->state() == QLocalSocket::ConnectedState; });
    }

    std::vector<std::unique_ptr<QLocalSocket>> Sockets;
};

// The start of a message of the largest size, Sent bytes of its payload.
QByteArray HalfSent(qint64 Sent) { return Length(TInstanceChannel::MaxPayload) + QByteArray(Sent, 'a'); }

TEST_F(InstanceChannel, WhenTheMostConnectionsAreBeingReadTheOldestIsDropped)
{
    TFlood Flood;
    for (std::size_t I = 0; I < TLocalChannel::MaxReading; ++I) {
        Flood.Add(Channel.SocketPath(), {}, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Flood.IsOpen(I); }, TimeoutMs)) << I;
    }
    QTest::qWait(50);
    EXPECT_EQ(Flood.OpenCount(), TLocalChannel::MaxReading);
    Flood.Add(Channel.SocketPath(), {}, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Flood.IsOpen(0); }, TimeoutMs));
    QTest::qWait(50);
    for (std::size_t I = 1; I <= TLocalChannel::MaxReading; ++I)
        EXPECT_TRUE(Flood.IsOpen(I)) << I;
    // A start takes the place of the oldest again, and has its answer.
    EXPECT_TRUE(HandOver({"valid.bmp"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Flood.IsOpen(1); }, TimeoutMs));
    EXPECT_EQ(Received, std::vector<QStringList>{{"valid.bmp"}});
}

// Messages that stop short of their end hold their bytes: older ones go when
// newer ones need the room (never the newest: room is short only when more
// than two others hold bytes), and a message of the largest size still comes
// through beside them.
TEST_F(InstanceChannel, HalfSentMessagesHoldAtMostTheMostBytesAndALargestOneStillFits)
{
    TFlood Flood;
    const std::size_t Count = 2 * TLocalChannel::MaxHeldBytes / TInstanceChannel::MaxPayload;
    Flood.Add(Channel.SocketPath(), HalfSent(TInstanceChannel::MaxPayload - 1), Count);
    qint64 MostHeld = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            MostHeld = std::max(MostHeld, Channel.HeldBytes());
            return Flood.Settled();
        },
        TimeoutMs));
    EXPECT_LE(MostHeld, TLocalChannel::MaxHeldBytes);
    EXPECT_LT(Flood.OpenCount(), Count);
    EXPECT_TRUE(Flood.IsOpen(Count - 1));

    const QStringList Largest{QString(TInstanceChannel::MaxPayload - 1, 'a')};
    EXPECT_TRUE(HandOver(Largest));
    EXPECT_LE(Channel.HeldBytes(), TLocalChannel::MaxHeldBytes);
}

// Other programs of the user open many connections and leave them, idle or
// with half a message: a real start of the program gets its answer all the
// same, in time, and what the channel holds stays within its bounds all
// along. No connection of the flood stalls out meanwhile: those that go, go
// by the bounds.
TEST_F(InstanceChannel, ARealStartGetsThroughAFloodOfIdleAndHalfSentConnections)
{
    Channel.SetStallTimeout(4 * TimeoutMs);
    TFlood Flood;
    Flood.Add(Channel.SocketPath(), {}, 200);
    Flood.Add(Channel.SocketPath(), HalfSent(TInstanceChannel::MaxPayload / 2), 200);
    QElapsedTimer Clock;
    Clock.start();
    TPeer Real(Dir.path(), {"real.bmp"});
    qint64 MostHeld = 0;
    const auto Held = [&] {
        MostHeld = std::max(MostHeld, Channel.HeldBytes());
        return true;
    };
    EXPECT_TRUE(RunEventsUntil([&] { return Held() && Real.Process.canReadLine(); }, TimeoutMs));
    EXPECT_EQ(Real.NextLine(), "handed over");
    EXPECT_LT(Clock.elapsed(), TInstanceChannel::AnswerTimeoutMs);
    EXPECT_TRUE(RunEventsUntil([&] { return Held() && !Received.empty(); }, TimeoutMs));
    EXPECT_EQ(Received, std::vector<QStringList>{{"real.bmp"}});
    EXPECT_TRUE(RunEventsUntil(
        [&] { return Held() && Flood.Settled() && Flood.OpenCount() <= TLocalChannel::MaxReading; }, 2 * TimeoutMs));
    EXPECT_LE(MostHeld, TLocalChannel::MaxHeldBytes);
}

// Each connection is an open file of the first instance, which may have few
// (a thousand is usual): a flood must not run it out of them, or its socket
// would close and the next start would become a first instance too. The
// connections beyond the most being read are closed long before they could
// stall out.
TEST_F(InstancePeers, AFloodOfIdleConnectionsDoesNotRunTheFirstInstanceOutOfFiles)
{
    TPeer First(Dir.path(), {}, 64);
    ASSERT_EQ(First.NextLine(), "first");
    TFlood Flood;
    Flood.Add(SocketPath(), {}, 200);
    EXPECT_TRUE(RunEventsUntil([&] { return Flood.Settled() && Flood.OpenCount() <= TLocalChannel::MaxReading; },
                               TLocalChannel::DefaultStallMs / 2))
        << Flood.OpenCount() << " open";

    TPeer Real(Dir.path(), {"real.bmp"});
    EXPECT_EQ(Real.NextLine(), "handed over");
    EXPECT_EQ(First.NextLine(), "message [\"real.bmp\"]");
    Quit(First);
}

} // namespace
