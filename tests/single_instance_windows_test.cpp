// The single-instance channel of Windows: the two payloads, the channel's
// window in this process (senders on other threads, as other starts and
// other programs are), windows that take the code page alone or do not
// answer, and second starts of the real program beside a window of the
// main window's class that the test runs.

#include "app/command_line.h"
#include "app/single_instance_windows.h"
#include "programs.h"
#include "texts/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Readable failures (command_line_test.cpp).
void PrintTo(const QString& Text, std::ostream* Out);
void PrintTo(const QStringList& List, std::ostream* Out);

namespace {

using TStart = TInstanceChannel::TStart;

constexpr int TimeoutMs = 10000;
const QString MainFormClass = QStringLiteral("TKavelin10_MainForm");

// A byte string literal with its zero bytes.
template <std::size_t N>
QByteArray Bytes(const char (&Text)[N])
{
    return QByteArray(Text, N - 1);
}

// Text as UTF-16 (little-endian) of its bytes, each a character below 256.
QByteArray Widened(const QByteArray& Text)
{
    QByteArray Wide;
    for (const char C : Text)
        Wide += QByteArray(1, C) + '\0';
    return Wide;
}

// A window class of this test process's own, which no running Kavelin has.
QString OwnClass() { return QStringLiteral("KavelinTest%1").arg(GetCurrentProcessId()); }

// Runs Work on another thread, as another start of the program would, while
// this thread runs the events of the channel's window.
template <typename TWork>
auto OnOtherThread(TWork Work)
{
    auto Result = std::async(std::launch::async, std::move(Work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 2 * TimeoutMs));
    return Result.get();
}

// Sends WM_COPYDATA of Kind with Payload to the window of Class, as any
// other program may, and gives its answer.
LRESULT SendCopyData(const QString& Class, std::uintptr_t Kind, const QByteArray& Payload)
{
    const HWND Window = FindWindowW(reinterpret_cast<const wchar_t*>(Class.utf16()), nullptr);
    EXPECT_NE(Window, nullptr);
    COPYDATASTRUCT Data{};
    Data.dwData = Kind;
    Data.cbData = static_cast<DWORD>(Payload.size());
    Data.lpData = Payload.isEmpty() ? nullptr : const_cast<char*>(Payload.constData());
    return SendMessageW(Window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Data));
}

// A top-level window of the class Class, registered for it with Procedure,
// made on the thread that makes this; destroyed with the class at the end
// of its scope.
class TestWindow
{
public:
    TestWindow(const QString& Class, WNDPROC Procedure) : FClass(Class.toStdWString())
    {
        WNDCLASSEXW Info{};
        Info.cbSize = sizeof Info;
        Info.lpfnWndProc = Procedure;
        Info.hInstance = GetModuleHandleW(nullptr);
        Info.lpszClassName = FClass.c_str();
        FRegistered = RegisterClassExW(&Info) != 0;
        FWindow = CreateWindowExW(0, FClass.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Info.hInstance,
                                  nullptr);
    }
    ~TestWindow()
    {
        if (FWindow)
            DestroyWindow(FWindow);
        if (FRegistered)
            UnregisterClassW(FClass.c_str(), GetModuleHandleW(nullptr));
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool Made() const { return FWindow != nullptr; }

private:
    std::wstring FClass;
    bool FRegistered = false;
    HWND FWindow = nullptr;
};

// A window of Class on a thread of its own that, once made, handles no
// message until this ends: a program that hangs.
class HungWindow
{
public:
    explicit HungWindow(const QString& Class)
        : FThread([this, Class] {
              const TestWindow Window(Class, &DefWindowProcW);
              FMade.set_value(Window.Made());
              FEnd.get_future().wait();
          })
    {
    }
    ~HungWindow()
    {
        FEnd.set_value();
        FThread.join();
    }
    HungWindow(const HungWindow&) = delete;
    HungWindow& operator=(const HungWindow&) = delete;

    bool Made() { return FMade.get_future().get(); }

private:
    std::promise<bool> FMade;
    std::promise<void> FEnd;
    std::thread FThread;
};

// The payloads that the test's code-page window was sent, in order.
struct Received
{
    std::uintptr_t Kind;
    QByteArray Payload;
};
std::vector<Received> CodePageWindowReceived;

// A window that takes the code-page payload alone, as another program's
// may: it answers any other with 0.
LRESULT CALLBACK CodePageOnly(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message != WM_COPYDATA)
        return DefWindowProcW(Window, Message, WParam, LParam);
    const auto* Data = reinterpret_cast<const COPYDATASTRUCT*>(LParam);
    CodePageWindowReceived.push_back(
        {Data->dwData, QByteArray(static_cast<const char*>(Data->lpData), static_cast<qsizetype>(Data->cbData))});
    return Data->dwData == CodePagePayload ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// The payloads

TEST(WindowPayload, EachParameterIsFollowedByACarriageReturn)
{
    EXPECT_EQ(EncodeCodePagePayload({"C:/a.bmp", "two words.bmp", ""}), Bytes("C:/a.bmp\rtwo words.bmp\r\r"));
    EXPECT_EQ(EncodeUtf16Payload({"a", QString::fromUtf8("к")}), Bytes("a\0\r\0\x3a\x04\r\0"));
    EXPECT_EQ(EncodeCodePagePayload({}), QByteArray());
    EXPECT_EQ(EncodeUtf16Payload({}), QByteArray());
}

TEST(WindowPayload, NamesComeBackWhole)
{
    const std::vector<QStringList> Lists = {
        {},
        {"C:/Pictures/a.bmp"},
        {"C:/My Scans/two words.bmp", "b.bmp", ""},
        {"\\\\server\\share\\c.bmp", "-x.bmp"},
    };
    for (const QStringList& Names : Lists) {
        EXPECT_EQ(DecodeCodePagePayload(EncodeCodePagePayload(Names)), Names);
        EXPECT_EQ(DecodeUtf16Payload(EncodeUtf16Payload(Names)), Names);
    }
    // What the code page need not hold: only the UTF-16 payload has room for
    // every name.
    const QStringList Wide = {QString::fromUtf8("C:/Карты/карта 1.bmp"), QString::fromUtf8("\U0001F5BC \u00e9.bmp")};
    EXPECT_EQ(DecodeUtf16Payload(EncodeUtf16Payload(Wide)), Wide);
}

TEST(WindowPayload, PiecesEndAtACarriageReturnAndAZeroEmptiesOne)
{
    const struct
    {
        QByteArray Text; // the code page's bytes; the UTF-16 payload of the same characters too
        QStringList Pieces;
    } Cases[] = {
        {"", {}},
        {"a.bmp", {}}, // no "\r": no piece
        {"a.bmp\rb.bmp", {"a.bmp"}},
        {"\r", {""}},
        {"\r\r", {"", ""}},
        {Bytes("a\0b.bmp\rc.bmp\r"), {"", "c.bmp"}},
        {Bytes("\0\r"), {""}},
        {"a\nb.bmp\r", {"a\nb.bmp"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        EXPECT_EQ(DecodeCodePagePayload(C.Text), C.Pieces);
        EXPECT_EQ(DecodeUtf16Payload(Widened(C.Text)), C.Pieces);
    }
    // A UTF-16 payload of an odd length has no pieces at all.
    EXPECT_EQ(DecodeUtf16Payload(Widened("a.bmp\rb.bmp\r") + 'x'), QStringList());
    EXPECT_EQ(DecodeUtf16Payload(Bytes("\r")), QStringList());
}

// ---------------------------------------------------------------------------
// The channel in this process

TEST(WindowChannel, TheFirstStartTakesWhatTheNextHandsOver)
{
    const QString Class = OwnClass();
    auto First = std::make_unique<TWindowChannel>(Class);
    ASSERT_EQ(First->Start({}), TStart::First);
    ASSERT_NE(First->Window(), nullptr);
    EXPECT_EQ(FindWindowW(reinterpret_cast<const wchar_t*>(Class.utf16()), nullptr), First->Window());
    QList<QStringList> Messages;
    First->SetHandler([&](const QStringList& Pieces) { Messages << Pieces; });

    const QStringList Params = {"C:/Pictures/a.bmp", QString::fromUtf8("C:/Карты/карта.bmp"), "C:/My Scans/b c.bmp"};
    EXPECT_EQ(OnOtherThread([&] { return TWindowChannel(Class).Start(Params, TimeoutMs); }), TStart::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.isEmpty(); }, TimeoutMs));
    EXPECT_EQ(Messages, QList<QStringList>{Params});

    // With the first gone, a start is the first again.
    First.reset();
    EXPECT_EQ(FindWindowW(reinterpret_cast<const wchar_t*>(Class.utf16()), nullptr), nullptr);
    TWindowChannel Next(Class);
    EXPECT_EQ(Next.Start({}), TStart::First);
}

// Any program may send the window WM_COPYDATA: the code page for every kind
// but Utf16Payload, answered 1 at once; what it cannot read is answered 0
// and dropped.
TEST(WindowChannel, WhatOtherProgramsSendIsAnsweredAndTaken)
{
    const QString Class = OwnClass();
    TWindowChannel Channel(Class);
    ASSERT_EQ(Channel.Start({}), TStart::First);
    QList<QStringList> Messages;
    Channel.SetHandler([&](const QStringList& Pieces) { Messages << Pieces; });
    const struct
    {
        const char* What;
        std::uintptr_t Kind;
        QByteArray Payload;
        LRESULT Answer;
        std::optional<QStringList> Pieces; // none: dropped
    } Cases[] = {
        {"the code page", CodePagePayload, "C:\\Pictures\\a.bmp\rtwo words.bmp\r", TRUE,
         QStringList{"C:\\Pictures\\a.bmp", "two words.bmp"}},
        {"another kind", 7, "b.bmp\r", TRUE, QStringList{"b.bmp"}},
        {"nothing", CodePagePayload, QByteArray(), TRUE, QStringList()},
        {"UTF-16", Utf16Payload, Widened("c.bmp\r"), TRUE, QStringList{"c.bmp"}},
        {"UTF-16 of an odd length", Utf16Payload, Widened("c.bmp\r") + 'x', FALSE, std::nullopt},
        {"more than a message may carry", CodePagePayload, QByteArray(TInstanceChannel::MaxPayload + 1, 'x'), FALSE,
         std::nullopt},
        {"as much as a message may carry", CodePagePayload,
         QByteArray(TInstanceChannel::MaxPayload - 1, 'x') + '\r', TRUE,
         QStringList{QString(TInstanceChannel::MaxPayload - 1, QChar(u'x'))}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Messages.clear();
        EXPECT_EQ(OnOtherThread([&] { return SendCopyData(Class, C.Kind, C.Payload); }), C.Answer);
        if (C.Pieces) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.isEmpty(); }, TimeoutMs));
            EXPECT_EQ(Messages, QList<QStringList>{*C.Pieces});
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(Messages.isEmpty());
        }
    }
}

// A window that answers the UTF-16 payload with 0 takes the code page alone:
// the start sends that next.
TEST(WindowChannel, AWindowThatTakesTheCodePageAloneGetsItNext)
{
    const QString Class = OwnClass();
    CodePageWindowReceived.clear();
    const TestWindow Receiver(Class, &CodePageOnly);
    ASSERT_TRUE(Receiver.Made());
    const QStringList Params = {"C:/a.bmp", "C:/My Scans/b.bmp"};
    EXPECT_EQ(OnOtherThread([&] { return TWindowChannel(Class).Start(Params, TimeoutMs); }), TStart::HandedOver);
    ASSERT_EQ(CodePageWindowReceived.size(), 2u);
    EXPECT_EQ(CodePageWindowReceived[0].Kind, Utf16Payload);
    EXPECT_EQ(CodePageWindowReceived[0].Payload, EncodeUtf16Payload(Params));
    EXPECT_EQ(CodePageWindowReceived[1].Kind, CodePagePayload);
    EXPECT_EQ(CodePageWindowReceived[1].Payload, EncodeCodePagePayload(Params));
}

TEST(WindowChannel, AWindowThatDoesNotAnswerGivesNoAnswer)
{
    const QString Class = OwnClass();
    HungWindow Hung(Class);
    ASSERT_TRUE(Hung.Made());
    EXPECT_EQ(OnOtherThread([&] { return TWindowChannel(Class).Start({"C:/a.bmp"}, 500); }), TStart::NoAnswer);
}

// ---------------------------------------------------------------------------
// Second starts of the real program, beside a channel of the main window's
// class in this process

// The environment of a start of the viewer: its window, if it made one,
// offscreen.
QProcessEnvironment ViewerEnvironment()
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    return Environment;
}

// Runs the viewer with Params in Folder until it ends, this thread's events
// running meanwhile.
void RunViewer(QProcess& Viewer, const QStringList& Params, const QString& Folder = {})
{
    Viewer.setProcessEnvironment(ViewerEnvironment());
    if (!Folder.isEmpty())
        Viewer.setWorkingDirectory(Folder);
    Viewer.start(fixture::BuiltProgram(KAVELIN_VIEWER), Params);
    ASSERT_TRUE(Viewer.waitForStarted()) << Viewer.errorString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer.state() == QProcess::NotRunning; }, 4 * TimeoutMs));
    EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
}

// What a program wrote, with the line ends of Windows as "\n".
QString Said(const QByteArray& Bytes) { return QString::fromUtf8(Bytes).replace("\r\n", "\n"); }

TEST(SecondStart, HandsItsNamesOverMadeAbsoluteInItsOwnFolder)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    ASSERT_TRUE(QDir(Dir.path()).mkpath("elsewhere"));
    TWindowChannel Channel(MainFormClass);
    ASSERT_EQ(Channel.Start({}), TStart::First);
    QList<QStringList> Messages;
    Channel.SetHandler([&](const QStringList& Pieces) { Messages << Pieces; });

    const QString Cyrillic = Dir.filePath(QString::fromUtf8("Карты/карта 1.bmp"));
    QProcess Second;
    RunViewer(Second, {"relative/r.bmp", "..\\up.bmp", Cyrillic}, Dir.filePath("elsewhere"));
    EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.isEmpty(); }, TimeoutMs));
    const QStringList Absolute = {Dir.filePath("elsewhere/relative/r.bmp"), Dir.filePath("up.bmp"), Cyrillic};
    EXPECT_EQ(Messages, QList<QStringList>{Absolute});
}

TEST(SecondStart, EndsWithStatusOneWhenTheWindowDoesNotAnswer)
{
    HungWindow Hung(MainFormClass);
    ASSERT_TRUE(Hung.Made());
    QProcess Second;
    RunViewer(Second, {"C:/a.bmp"});
    EXPECT_EQ(Second.exitCode(), 1);
    const std::string Text = FormatText(Message(TextId::sHandOverNoAnswer),
                                        std::to_string(TInstanceChannel::AnswerTimeoutMs / 1000));
    EXPECT_EQ(Said(Second.readAllStandardError()), "kavelin: " + QString::fromStdString(Text) + "\n");
}

// A lone --help or --version is answered on standard output without a word
// to the running window; every other command line is handed over.
TEST(SecondStart, AnswersHelpAndVersionWithoutAWordToTheRunningWindow)
{
    TWindowChannel Channel(MainFormClass);
    ASSERT_EQ(Channel.Start({}), TStart::First);
    QList<QStringList> Messages;
    Channel.SetHandler([&](const QStringList& Pieces) { Messages << Pieces; });
    const struct
    {
        QStringList Params;
        std::optional<QString> Out; // none: handed over
    } Cases[] = {
        {{"--help"}, HelpOrVersionText({"--help"})},
        {{"--version"}, QString("kavelin " KAVELIN_VERSION "\n")},
        {{"--help", "a.bmp"}, std::nullopt},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Params.join(' ').toStdString());
        Messages.clear();
        QProcess Viewer;
        RunViewer(Viewer, C.Params);
        EXPECT_EQ(Viewer.exitCode(), 0) << Viewer.readAllStandardError().toStdString();
        if (C.Out) {
            EXPECT_EQ(Said(Viewer.readAllStandardOutput()), *C.Out);
            QCoreApplication::processEvents();
            EXPECT_TRUE(Messages.isEmpty()) << "the running window was not told";
        } else {
            EXPECT_EQ(Viewer.readAllStandardOutput(), QByteArray());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.isEmpty(); }, TimeoutMs));
            EXPECT_EQ(Messages, QList<QStringList>{HandOverParams(C.Params)});
        }
    }
}

} // namespace
