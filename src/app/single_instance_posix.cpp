#include "app/single_instance_posix.h"

#include "folder/paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qsizetype HeaderSize = 4;
// One message of the largest size fits whatever others hold (MakeRoom).
static_assert(TLocalChannel::MaxHeldBytes >= HeaderSize + TLocalChannel::MaxPayload);
constexpr char Answer = '\x06';
// How long the listener rests when it cannot take a connection (no file
// left for it), so that it does not spin while the connections wait.
constexpr int AcceptPauseMs = 100;
// The election: how long to wait for the lock that another start holds for a
// moment, for a running instance to accept, and how often to look again when
// the instance that answered went away before it confirmed.
constexpr int LockTimeoutMs = 10000;
constexpr int ConnectTimeoutMs = 2000;
constexpr int ElectionRounds = 3;
// The readable part of a display in the channel's name, and the hex digits of
// its hash: with the class's name and a runtime folder such as
// /run/user/1000 the socket's path stays far below the system's limit (108
// bytes on Linux).
constexpr qsizetype ReadableDisplay = 24;
constexpr qsizetype HashDigits = 16;

bool IsDigits(QByteArrayView Text)
{
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// An X display ("host:display.screen") without ".screen".
QByteArray WithoutScreen(const QByteArray& Display)
{
    const qsizetype Colon = Display.lastIndexOf(':');
    const qsizetype Dot = Colon < 0 ? -1 : Display.indexOf('.', Colon + 1);
    if (Dot < 0 || !IsDigits(QByteArrayView(Display).sliced(Colon + 1, Dot - Colon - 1))
        || !IsDigits(QByteArrayView(Display).sliced(Dot + 1)))
        return Display;
    return Display.left(Dot);
}

int Remaining(const QDeadlineTimer& Deadline)
{
    return Deadline.isForever() ? -1 : int(Deadline.remainingTime());
}

// The bytes a connection must deliver, counted from its start, given the
// bytes it has delivered so far.
qint64 MessageSize(const QByteArray& Received)
{
    if (Received.size() < HeaderSize)
        return HeaderSize;
    return HeaderSize + qFromLittleEndian<quint32>(Received.constData());
}

// A descriptor (a socket, a file), closed with its owner.
class TDescriptor
{
public:
    explicit TDescriptor(int Fd = -1)
        : FFd(Fd)
    {
    }
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Fd() const { return FFd; }
    // Hands the descriptor over: this owner no longer closes it.
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int Fd)
    {
        Close();
        FFd = Fd;
    }
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

// Path as a local socket's address; false when it is too long for one.
bool SocketAddress(const QString& Path, sockaddr_un& Address)
{
    const QByteArray Bytes = QFile::encodeName(Path);
    Address = {};
    Address.sun_family = AF_UNIX;
    if (Bytes.isEmpty() || std::size_t(Bytes.size()) >= sizeof(Address.sun_path))
        return false;
    std::memcpy(Address.sun_path, Bytes.constData(), std::size_t(Bytes.size()));
    return true;
}

// A new stream socket of this process alone (no child inherits it).
int NewSocket(int Flags = 0) { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | Flags, 0); }

// Connects Socket to the listener at Path, waiting at most TimeoutMs (-1: no
// limit) while the listener's queue is full. 0, or what stopped it:
// ECONNREFUSED when nobody listens there, ENOENT when there is no socket,
// EAGAIN when the listener did not take it in time.
int Connect(TDescriptor& Socket, const QString& Path, int TimeoutMs)
{
    sockaddr_un Address;
    if (!SocketAddress(Path, Address))
        return ENAMETOOLONG;
    TDescriptor Made(NewSocket());
    if (Made.Fd() < 0)
        return errno;
    // A local socket waits for room in the listener's queue as long as its
    // send timeout (none: no limit).
    const timeval Wait{TimeoutMs / 1000, std::max(1, (TimeoutMs % 1000) * 1000)};
    if (TimeoutMs >= 0 && ::setsockopt(Made.Fd(), SOL_SOCKET, SO_SNDTIMEO, &Wait, sizeof Wait) != 0)
        return errno;
    int Result;
    do
        Result = ::connect(Made.Fd(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address);
    while (Result != 0 && errno == EINTR);
    if (Result != 0)
        return errno;
    // The exchange waits by its own deadline.
    if (::fcntl(Made.Fd(), F_SETFL, ::fcntl(Made.Fd(), F_GETFL) | O_NONBLOCK) != 0)
        return errno;
    Socket.Reset(Made.Release());
    return 0;
}

// Waits until Fd is ready for Events (or closed, or broken: the next call
// tells); false when the deadline came first.
bool WaitFor(int Fd, short Events, const QDeadlineTimer& Deadline)
{
    for (;;) {
        pollfd Poll{Fd, Events, 0};
        const int Ready = ::poll(&Poll, 1, Remaining(Deadline));
        if (Ready > 0)
            return true;
        if (Ready == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

// The bytes that have come on a connection and not been read: -1 when the
// sender has closed it (or it broke) and nothing is left to read.
qint64 Available(int Fd)
{
    char Byte;
    const ssize_t Peeked = ::recv(Fd, &Byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (Peeked < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    if (Peeked == 0)
        return -1;
    int Count = 0;
    return ::ioctl(Fd, FIONREAD, &Count) == 0 && Count > 0 ? Count : 1;
}

// The election's lock: an advisory lock on a file beside the socket, which
// the system lets go when its holder ends, however it ends. The file is never
// written, so taking the lock costs no write to a disk. Its holder removes it
// before it lets go, as a lock file of the election is there only while one
// runs; a start that was waiting on the removed file finds that its lock is
// not on the file of that name and takes that one's.
class TElectionLock
{
public:
    explicit TElectionLock(const QString& Path)
        : FPath(QFile::encodeName(Path))
    {
    }
    ~TElectionLock() { Unlock(); }
    TElectionLock(const TElectionLock&) = delete;
    TElectionLock& operator=(const TElectionLock&) = delete;

    // Waits at most TimeoutMs for another start to let go.
    bool TryLock(int TimeoutMs)
    {
        const QDeadlineTimer Deadline(TimeoutMs);
        for (;;) {
            FFile.Reset(::open(FPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
            if (FFile.Fd() < 0)
                return false;
            while (::flock(FFile.Fd(), LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) || Deadline.hasExpired()) {
                    FFile.Close();
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (IsTheNamedFile())
                return true;
        }
    }
    void Unlock()
    {
        if (FFile.Fd() < 0)
            return;
        ::unlink(FPath.constData());
        FFile.Close(); // and the lock with it
    }

private:
    // Whether the locked file is still the one of the name (not one removed
    // by the holder this start waited for).
    bool IsTheNamedFile() const
    {
        struct stat Locked, Named;
        return ::fstat(FFile.Fd(), &Locked) == 0 && ::stat(FPath.constData(), &Named) == 0
               && Locked.st_dev == Named.st_dev && Locked.st_ino == Named.st_ino;
    }

    QByteArray FPath;
    TDescriptor FFile;
};

// How a message sent ended.
enum class TExchange {
    Answered, // the receiver has it
    TooLarge, // not sent: the payload does not fit in one message
    Closed,   // the receiver went away (or answered wrongly) before it answered
    TimedOut, // no answer before the deadline
};

// Sends Payload as one message on a connected socket and waits for the
// receiver's answer.
TExchange Exchange(const TDescriptor& Socket, const QByteArray& Payload, const QDeadlineTimer& Deadline)
{
    if (Payload.size() > TLocalChannel::MaxPayload)
        return TExchange::TooLarge;
    QByteArray Message(HeaderSize, '\0');
    qToLittleEndian<quint32>(quint32(Payload.size()), Message.data());
    Message += Payload;
    for (qsizetype Sent = 0; Sent < Message.size();) {
        const ssize_t Wrote = ::send(Socket.Fd(), Message.constData() + Sent, std::size_t(Message.size() - Sent),
                                     MSG_NOSIGNAL);
        if (Wrote > 0)
            Sent += Wrote;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return TExchange::Closed;
        else if (!WaitFor(Socket.Fd(), POLLOUT, Deadline))
            return TExchange::TimedOut;
    }
    for (;;) {
        char Byte = 0;
        const ssize_t Got = ::recv(Socket.Fd(), &Byte, 1, 0);
        if (Got == 1)
            return Byte == Answer ? TExchange::Answered : TExchange::Closed;
        if (Got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return TExchange::Closed;
        if (!WaitFor(Socket.Fd(), POLLIN, Deadline))
            return TExchange::TimedOut;
    }
}

// Creates Folder when it is missing; true when it exists, belongs to this user
// and nobody else may enter it.
bool MakePrivateFolder(const QString& Folder)
{
    if (Folder.isEmpty())
        return false;
    if (!QFileInfo::exists(Folder)
        && !(QDir().mkpath(Folder)
             && QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return false;
    const QFileInfo Info(Folder);
    const QFile::Permissions Others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    if (Info.ownerId() != ::geteuid())
        return false;
    return Info.isDir() && !(Info.permissions() & Others);
}

} // namespace

QByteArray WindowDisplay(const QString& Platform, const QByteArray& XDisplay, const QByteArray& WaylandDisplay)
{
    if (Platform == QLatin1String("xcb"))
        return WithoutScreen(XDisplay);
    if (Platform.startsWith(QLatin1String("wayland")))
        return WaylandDisplay.isEmpty() ? QByteArrayLiteral("wayland-0") : WaylandDisplay;
    return {};
}

QString InstanceName(const QByteArray& Display)
{
    QString Name = QStringLiteral("TKavelin10_MainForm");
    if (Display.isEmpty())
        return Name;
    Name += QLatin1Char('-');
    for (const char C : Display.left(ReadableDisplay)) {
        const bool Kept = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.';
        Name += QLatin1Char(Kept ? C : '_');
    }
    const QByteArray Hash = QCryptographicHash::hash(Display, QCryptographicHash::Sha256).toHex();
    return Name + QLatin1Char('-') + QLatin1String(Hash.left(HashDigits));
}

QByteArray EncodePayload(const QStringList& Params)
{
    QByteArray Payload;
    for (const QString& Param : Params) {
        Payload += QByteArray::fromStdString(NativePath(Param));
        Payload += '\r';
    }
    return Payload;
}

QStringList DecodePieces(const QByteArray& Payload)
{
    QStringList Pieces;
    qsizetype End = 0;
    for (qsizetype Start = 0; (End = Payload.indexOf('\r', Start)) >= 0; Start = End + 1) {
        const QByteArrayView Bytes = QByteArrayView(Payload).sliced(Start, End - Start);
        Pieces.append(Bytes.contains('\0') ? QString() : PathFromNative({Bytes.data(), std::size_t(Bytes.size())}));
    }
    return Pieces;
}

// One accepted connection. It reads one message, answers and closes; the
// message waits in the channel for the handler. Its socket, its notifier and
// its timer go with it.
struct TLocalChannel::TConnection : QObject
{
    TConnection(int Fd, QObject* Parent)
        : QObject(Parent)
        , Socket(Fd)
        , Readable(Fd, QSocketNotifier::Read)
    {
        Stall.setSingleShot(true);
    }
    // The socket closes at once; the object goes from the event loop (its
    // notifier may be the one whose signal runs now).
    void Close()
    {
        Readable.setEnabled(false);
        Stall.stop();
        Socket.Close();
        Dropped = true;
        deleteLater();
    }

    TDescriptor Socket;
    QSocketNotifier Readable;
    QTimer Stall;
    QByteArray Received; // the length, then the payload
    bool Dropped = false;
};

TLocalChannel::TLocalChannel(const QString& Folder, const QString& Name)
    : FFolder(Folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : Folder)
    , FName(Name.isEmpty() ? InstanceName({}) : Name)
{
}

TLocalChannel::~TLocalChannel()
{
    if (!FListener)
        return;
    FListener.reset(); // and the connections with it
    ::close(FListenFd);
    ::unlink(QFile::encodeName(SocketPath()).constData());
}

QString TLocalChannel::SocketPath() const { return FFolder + QLatin1Char('/') + FName; }

bool TLocalChannel::IsListening() const { return FListener != nullptr; }

qint64 TLocalChannel::HeldBytes() const
{
    qint64 Held = 0;
    for (const TConnection* Connection : FReading)
        Held += Connection->Received.capacity();
    return Held;
}

void TLocalChannel::SetStallTimeout(int Ms) { FStallMs = Ms; }

TLocalChannel::TStart TLocalChannel::Start(const QStringList& Params, int HandOverTimeoutMs)
{
    if (!MakePrivateFolder(FFolder))
        return TStart::Alone;
    const QByteArray Payload = EncodePayload(Params);
    TElectionLock Lock(SocketPath() + QStringLiteral(".lock"));
    for (int Round = 0; Round < ElectionRounds; ++Round) {
        if (!Lock.TryLock(LockTimeoutMs))
            return TStart::Alone;
        TDescriptor Socket;
        const int Error = Connect(Socket, SocketPath(), ConnectTimeoutMs);
        if (Error == 0) {
            // An instance runs; others may start their election meanwhile.
            Lock.Unlock();
            switch (Exchange(Socket, Payload, QDeadlineTimer(HandOverTimeoutMs))) {
            case TExchange::Answered: return TStart::HandedOver;
            case TExchange::TooLarge: return TStart::Refused;
            case TExchange::TimedOut: return TStart::NoAnswer;
            case TExchange::Closed: break; // it went away before it answered: elect again
            }
            continue;
        }
        if (Error != ECONNREFUSED && Error != ENOENT) {
            // Something is there but did not accept in time: never take the
            // socket of an instance that may still run.
            Lock.Unlock();
            continue;
        }
        // Nobody listens: what is left is the socket of a dead instance.
        ::unlink(QFile::encodeName(SocketPath()).constData());
        return Listen() ? TStart::First : TStart::Alone;
    }
    return TStart::Refused;
}

bool TLocalChannel::HandOver(const QStringList& Params, int TimeoutMs) const
{
    const QDeadlineTimer Deadline(TimeoutMs);
    TDescriptor Socket;
    return Connect(Socket, SocketPath(), Remaining(Deadline)) == 0
           && Exchange(Socket, EncodePayload(Params), Deadline) == TExchange::Answered;
}

bool TLocalChannel::Listen()
{
    sockaddr_un Address;
    if (!SocketAddress(SocketPath(), Address))
        return false;
    TDescriptor Listening(NewSocket(SOCK_NONBLOCK));
    // Only the user may connect: the folder is the user's alone, and the
    // socket is made without rights for others (on Linux the socket's own
    // mode is the new file's, so there is no moment with more).
    constexpr mode_t UserOnly = S_IRUSR | S_IWUSR;
    if (Listening.Fd() < 0 || ::fchmod(Listening.Fd(), UserOnly) != 0
        || ::bind(Listening.Fd(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
        return false;
    if (::chmod(Address.sun_path, UserOnly) != 0 || ::listen(Listening.Fd(), SOMAXCONN) != 0) {
        ::unlink(Address.sun_path);
        return false;
    }
    FListenFd = Listening.Release();
    FListener = std::make_unique<QSocketNotifier>(FListenFd, QSocketNotifier::Read);
    QObject::connect(FListener.get(), &QSocketNotifier::activated, FListener.get(), [this] { Accept(); });
    return true;
}

void TLocalChannel::Accept()
{
    for (;;) {
        const int Fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (Fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // No file left for it: the waiting connections stay queued.
                FListener->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, FListener.get(), [this] { FListener->setEnabled(true); });
            }
            return;
        }
        if (FReading.size() >= MaxReading)
            Drop(FReading.front());
        auto* Connection = new TConnection(Fd, FListener.get());
        FReading.push_back(Connection);
        QObject::connect(&Connection->Readable, &QSocketNotifier::activated, Connection,
                         [this, Connection] { Read(Connection); });
        QObject::connect(&Connection->Stall, &QTimer::timeout, Connection, [this, Connection] { Drop(Connection); });
        Connection->Stall.start(FStallMs);
        Read(Connection);
    }
}

void TLocalChannel::Read(TConnection* Connection)
{
    if (Connection->Dropped)
        return;
    const int Fd = Connection->Socket.Fd();
    QByteArray& Received = Connection->Received;
    for (qint64 Wanted; (Wanted = MessageSize(Received) - Received.size()) > 0;) {
        const qint64 Come = Available(Fd);
        if (Come < 0) {
            Drop(Connection); // closed before its message was whole
            return;
        }
        const qint64 Bytes = std::min(Wanted, Come);
        if (Bytes == 0)
            return;
        MakeRoom(Connection, Bytes);
        // The buffer holds what has come, no more: a length that promises a
        // large message costs nothing until its bytes come.
        const qsizetype Had = Received.size();
        Received.reserve(Had + Bytes);
        Received.resize(Had + Bytes);
        const ssize_t Got = ::recv(Fd, Received.data() + Had, std::size_t(Bytes), MSG_DONTWAIT);
        Received.resize(Had + std::max<qsizetype>(Got, 0));
        if (Got <= 0)
            return;
        if (MessageSize(Received) > HeaderSize + MaxPayload) {
            Drop(Connection);
            return;
        }
    }
    // The sender waits for the answer after its message: anything more
    // breaks the rules. (A sender that closed after its message is answered
    // all the same: the message is whole.)
    if (Available(Fd) > 0) {
        Drop(Connection);
        return;
    }
    // The whole message: the sender gets its answer now, whatever the handler
    // will do with it (a message box there must not keep the sender waiting).
    const QStringList Pieces = DecodePieces(Received.mid(HeaderSize));
    ::send(Fd, &Answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop(Connection);
    MessageReceived(Pieces);
}

void TLocalChannel::MakeRoom(const TConnection* Reader, qint64 Bytes)
{
    while (HeldBytes() + Bytes > MaxHeldBytes) {
        const auto Oldest = std::find_if(FReading.begin(), FReading.end(), [Reader](const TConnection* Connection) {
            return Connection != Reader && Connection->Received.capacity() > 0;
        });
        if (Oldest == FReading.end())
            return; // the reader's message fits alone
        Drop(*Oldest);
    }
}

void TLocalChannel::Drop(TConnection* Connection)
{
    if (Connection->Dropped)
        return;
    std::erase(FReading, Connection);
    Connection->Close();
}
