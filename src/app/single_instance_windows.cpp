// The single-instance channel of Windows: the window that takes WM_COPYDATA,
// the payloads of the code page and of UTF-16, and the election of a start.

#include "app/single_instance_windows.h"

#include <QDeadlineTimer>

#include <climits>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The election: how long to wait for the mutex that another start holds for
// a moment, and how often to look again when the window that was found went
// away before it answered.
constexpr DWORD LockTimeoutMs = 10000;
constexpr int ElectionRounds = 3;

// A piece that holds a zero character names no file.
QString Piece(QString Text) { return Text.contains(QChar(u'\0')) ? QString() : Text; }

// Sends Payload of kind Kind to Window and waits at most TimeoutMs (-1: no
// limit) for its answer, which goes to Answer. False when it did not
// answer: TimedOut then tells whether it is there but did not answer in time
// (or hangs), else it went away.
bool Send(HWND Window, std::uintptr_t Kind, const QByteArray& Payload, int TimeoutMs, LRESULT& Answer, bool& TimedOut)
{
    COPYDATASTRUCT Data{};
    Data.dwData = Kind;
    Data.cbData = static_cast<DWORD>(Payload.size());
    Data.lpData = Payload.isEmpty() ? nullptr : const_cast<char*>(Payload.constData());
    DWORD_PTR Result = 0;
    const UINT Timeout = TimeoutMs < 0 ? UINT_MAX : static_cast<UINT>(TimeoutMs);
    if (SendMessageTimeoutW(Window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Data), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                            Timeout, &Result) == 0) {
        TimedOut = IsWindow(Window) != FALSE;
        return false;
    }
    Answer = static_cast<LRESULT>(Result);
    return true;
}

// The session's mutex of one class's election, held while it lives.
class TElection
{
public:
    explicit TElection(const std::wstring& ClassName)
        : FMutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + ClassName + L"-start").c_str()))
    {
        if (FMutex) {
            const DWORD Waited = WaitForSingleObject(FMutex, LockTimeoutMs);
            FHeld = Waited == WAIT_OBJECT_0 || Waited == WAIT_ABANDONED;
        }
    }
    ~TElection()
    {
        Release();
        if (FMutex)
            CloseHandle(FMutex);
    }
    TElection(const TElection&) = delete;
    TElection& operator=(const TElection&) = delete;

    bool Held() const { return FHeld; }
    void Release()
    {
        if (FHeld)
            ReleaseMutex(FMutex);
        FHeld = false;
    }

private:
    HANDLE FMutex;
    bool FHeld = false;
};

} // namespace

QByteArray EncodeCodePagePayload(const QStringList& Params)
{
    QByteArray Payload;
    for (const QString& Param : Params)
        Payload += Param.toLocal8Bit() + '\r';
    return Payload;
}

QByteArray EncodeUtf16Payload(const QStringList& Params)
{
    QByteArray Payload;
    for (const QString& Param : Params) {
        const QString Text = Param + QLatin1Char('\r');
        for (const QChar C : Text) {
            Payload += static_cast<char>(C.unicode() & 0xFF);
            Payload += static_cast<char>(C.unicode() >> 8);
        }
    }
    return Payload;
}

QStringList DecodeCodePagePayload(QByteArrayView Payload)
{
    QStringList Pieces;
    qsizetype End = 0;
    for (qsizetype Start = 0; (End = Payload.indexOf('\r', Start)) >= 0; Start = End + 1)
        Pieces.append(Piece(QString::fromLocal8Bit(Payload.sliced(Start, End - Start))));
    return Pieces;
}

QStringList DecodeUtf16Payload(QByteArrayView Payload)
{
    if (Payload.size() % 2 != 0)
        return {};
    QString Text(Payload.size() / 2, Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I)
        Text[I] = QChar(static_cast<char16_t>(static_cast<unsigned char>(Payload[2 * I]) |
                                              static_cast<unsigned char>(Payload[2 * I + 1]) << 8));
    QStringList Pieces;
    qsizetype End = 0;
    for (qsizetype Start = 0; (End = Text.indexOf(QLatin1Char('\r'), Start)) >= 0; Start = End + 1)
        Pieces.append(Piece(Text.sliced(Start, End - Start)));
    return Pieces;
}

// The window procedure of the channel's window.
struct TReceiver
{
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        if (Message == WM_NCCREATE) {
            const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
            SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
        }
        auto* Channel = reinterpret_cast<TWindowChannel*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
        switch (Message) {
        case WM_COPYDATA:
            return Channel && CopyData(*Channel, reinterpret_cast<const COPYDATASTRUCT*>(LParam)) ? TRUE : FALSE;
        case WM_CLOSE:
            // Not the user's window: the main window takes its own close.
            return 0;
        default: return DefWindowProcW(Window, Message, WParam, LParam);
        }
    }

    static bool CopyData(TWindowChannel& Channel, const COPYDATASTRUCT* Data)
    {
        if (!Data || Data->cbData > TInstanceChannel::MaxPayload || (Data->cbData > 0 && !Data->lpData))
            return false;
        const QByteArrayView Payload(static_cast<const char*>(Data->lpData), static_cast<qsizetype>(Data->cbData));
        if (Data->dwData == Utf16Payload) {
            if (Payload.size() % 2 != 0)
                return false;
            Channel.MessageReceived(DecodeUtf16Payload(Payload));
        } else {
            Channel.MessageReceived(DecodeCodePagePayload(Payload));
        }
        return true;
    }
};

TWindowChannel::TWindowChannel(const QString& ClassName)
    : FClassName(ClassName.toStdWString())
{
}

TWindowChannel::~TWindowChannel()
{
    if (FWindow)
        DestroyWindow(FWindow);
    if (FRegistered)
        UnregisterClassW(FClassName.c_str(), GetModuleHandleW(nullptr));
}

bool TWindowChannel::CreateReceiver()
{
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = &TReceiver::Procedure;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = FClassName.c_str();
    FRegistered = RegisterClassExW(&Class) != 0;
    if (!FRegistered)
        return false;
    // A top-level window, never shown, that FindWindow finds.
    FWindow = CreateWindowExW(0, FClassName.c_str(), L"Kavelin", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              Class.hInstance, this);
    return FWindow != nullptr;
}

TWindowChannel::TStart TWindowChannel::Start(const QStringList& Params, int HandOverTimeoutMs)
{
    const QByteArray Wide = EncodeUtf16Payload(Params);
    const QByteArray CodePage = EncodeCodePagePayload(Params);
    if (Wide.size() > MaxPayload || CodePage.size() > MaxPayload)
        return TStart::Refused;
    const QDeadlineTimer Deadline(HandOverTimeoutMs);
    for (int Round = 0; Round < ElectionRounds; ++Round) {
        TElection Election(FClassName);
        if (!Election.Held())
            return TStart::Alone;
        const HWND Running = FindWindowW(FClassName.c_str(), nullptr);
        if (!Running) {
            // The election is held until the window exists: a start that
            // comes now finds it.
            return CreateReceiver() ? TStart::First : TStart::Alone;
        }
        Election.Release();
        // The running window may bring itself to the front: this start is
        // the one the user made.
        DWORD Process = 0;
        GetWindowThreadProcessId(Running, &Process);
        AllowSetForegroundWindow(Process);
        const auto Remaining = [&] { return Deadline.isForever() ? -1 : int(Deadline.remainingTime()); };
        LRESULT Answer = 0;
        bool TimedOut = false;
        if (!Send(Running, Utf16Payload, Wide, Remaining(), Answer, TimedOut)) {
            if (TimedOut)
                return TStart::NoAnswer;
            continue; // it went away before it answered: elect again
        }
        if (Answer != 0)
            return TStart::HandedOver;
        // A window that takes the code page alone; its answer says nothing.
        if (!Send(Running, CodePagePayload, CodePage, Remaining(), Answer, TimedOut))
            return TimedOut ? TStart::NoAnswer : TStart::Refused;
        return TStart::HandedOver;
    }
    return TStart::Refused;
}
