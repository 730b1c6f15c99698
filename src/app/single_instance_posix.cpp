#include "app/single_instance_posix.h"

#include "folder/paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr qsizetype HeaderSize = 4;
// One message of the largest size fits whatever others hold (MakeRoom).
static_assert(TLocalChannel::MaxHeldBytes >= HeaderSize + TLocalChannel::MaxPayload);
constexpr char Answer = '\x06';
// Qt reads at most this much from a connection ahead of the program, so a
// sender that keeps writing cannot grow the receiver's memory.
constexpr qint64 ReadBufferSize = 64 * 1024;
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

// How a message sent ended.
enum class TExchange {
    Answered, // the receiver has it
    TooLarge, // not sent: the payload does not fit in one message
    Closed,   // the receiver went away (or answered wrongly) before it answered
    TimedOut, // no answer before the deadline
};

// Sends Payload as one message on a connected socket and waits for the
// receiver's answer.
TExchange Exchange(QLocalSocket& Socket, const QByteArray& Payload, const QDeadlineTimer& Deadline)
{
    if (Payload.size() > TLocalChannel::MaxPayload)
        return TExchange::TooLarge;
    QByteArray Message(HeaderSize, '\0');
    qToLittleEndian<quint32>(quint32(Payload.size()), Message.data());
    Message += Payload;
    const auto Failed = [&] {
        return Socket.error() == QLocalSocket::SocketTimeoutError ? TExchange::TimedOut : TExchange::Closed;
    };
    if (Socket.write(Message) != Message.size())
        return TExchange::Closed;
    while (Socket.bytesToWrite() > 0)
        if (!Socket.waitForBytesWritten(Remaining(Deadline)))
            return Failed();
    while (Socket.bytesAvailable() == 0)
        if (!Socket.waitForReadyRead(Remaining(Deadline)))
            return Failed();
    char Byte = 0;
    return Socket.getChar(&Byte) && Byte == Answer ? TExchange::Answered : TExchange::Closed;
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
// message waits in the channel for the handler. Its socket and timer go with
// it.
struct TLocalChannel::TConnection : QObject
{
    enum class TState {
        Reading,  // the message is not complete yet
        Answered, // the answer goes out, then the socket closes
        Dropped,  // closed; deleted from the event loop
    };

    TConnection(QLocalSocket* Connected, QObject* Parent)
        : QObject(Parent)
        , Socket(Connected)
    {
        Socket->setParent(this);
        Socket->setReadBufferSize(ReadBufferSize);
        Stall.setSingleShot(true);
    }

    QLocalSocket* Socket;
    QTimer Stall;
    QByteArray Received; // the length, then the payload
    TState State = TState::Reading;
};

TLocalChannel::TLocalChannel(const QString& Folder, const QString& Name)
    : FFolder(Folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : Folder)
    , FName(Name.isEmpty() ? InstanceName({}) : Name)
{
}

TLocalChannel::~TLocalChannel() = default;

QString TLocalChannel::SocketPath() const { return FFolder + QLatin1Char('/') + FName; }

bool TLocalChannel::IsListening() const { return FServer && FServer->isListening(); }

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
    QLockFile Lock(SocketPath() + QStringLiteral(".lock"));
    for (int Round = 0; Round < ElectionRounds; ++Round) {
        if (!Lock.tryLock(LockTimeoutMs))
            return TStart::Alone;
        QLocalSocket Socket;
        Socket.connectToServer(SocketPath());
        if (Socket.waitForConnected(ConnectTimeoutMs)) {
            // An instance runs; others may start their election meanwhile.
            Lock.unlock();
            switch (Exchange(Socket, Payload, QDeadlineTimer(HandOverTimeoutMs))) {
            case TExchange::Answered: return TStart::HandedOver;
            case TExchange::TooLarge: return TStart::Refused;
            case TExchange::TimedOut: return TStart::NoAnswer;
            case TExchange::Closed: break; // it went away before it answered: elect again
            }
            continue;
        }
        if (Socket.error() != QLocalSocket::ConnectionRefusedError
            && Socket.error() != QLocalSocket::ServerNotFoundError) {
            // Something is there but did not accept in time: never take the
            // socket of an instance that may still run.
            Lock.unlock();
            continue;
        }
        // Nobody listens: what is left is the socket of a dead instance.
        QLocalServer::removeServer(SocketPath());
        return Listen() ? TStart::First : TStart::Alone;
    }
    return TStart::Refused;
}

bool TLocalChannel::HandOver(const QStringList& Params, int TimeoutMs) const
{
    const QDeadlineTimer Deadline(TimeoutMs);
    QLocalSocket Socket;
    Socket.connectToServer(SocketPath());
    return Socket.waitForConnected(Remaining(Deadline))
           && Exchange(Socket, EncodePayload(Params), Deadline) == TExchange::Answered;
}

bool TLocalChannel::Listen()
{
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(SocketPath())) {
        FServer.reset();
        return false;
    }
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this] { Accept(); });
    return true;
}

void TLocalChannel::Accept()
{
    while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
        if (FReading.size() >= MaxReading)
            Drop(FReading.front());
        auto* Connection = new TConnection(Socket, FServer.get());
        FReading.push_back(Connection);
        QObject::connect(Socket, &QLocalSocket::readyRead, Connection, [this, Connection] { Read(Connection); });
        QObject::connect(Socket, &QLocalSocket::disconnected, Connection, [this, Connection] { Drop(Connection); });
        QObject::connect(&Connection->Stall, &QTimer::timeout, Connection, [this, Connection] { Drop(Connection); });
        Connection->Stall.start(FStallMs);
        Read(Connection);
    }
}

void TLocalChannel::Read(TConnection* Connection)
{
    // The sender waits for the answer after its message: anything more breaks the rules.
    if (Connection->State != TConnection::TState::Reading) {
        Drop(Connection);
        return;
    }
    QByteArray& Received = Connection->Received;
    for (qint64 Wanted; (Wanted = MessageSize(Received) - Received.size()) > 0;) {
        const qint64 Bytes = std::min(Wanted, Connection->Socket->bytesAvailable());
        if (Bytes <= 0)
            return;
        MakeRoom(Connection, Bytes);
        // The buffer holds what has come, no more: a length that promises a
        // large message costs nothing until its bytes come.
        const qsizetype Had = Received.size();
        Received.reserve(Had + Bytes);
        Received.resize(Had + Bytes);
        const qint64 Got = Connection->Socket->read(Received.data() + Had, Bytes);
        Received.resize(Had + std::max<qint64>(Got, 0));
        if (Got <= 0)
            return;
        if (MessageSize(Received) > HeaderSize + MaxPayload) {
            Drop(Connection);
            return;
        }
    }
    if (Connection->Socket->bytesAvailable() > 0) {
        Drop(Connection);
        return;
    }
    // The whole message: the sender gets its answer now, whatever the handler
    // will do with it (a message box there must not keep the sender waiting).
    const QStringList Pieces = DecodePieces(Received.mid(HeaderSize));
    Received = {};
    Connection->State = TConnection::TState::Answered;
    std::erase(FReading, Connection);
    QLocalSocket* Socket = Connection->Socket;
    Socket->putChar(Answer);
    Socket->flush();
    // Closes once the answer is out; the disconnected signal drops the connection.
    Connection->Stall.start(FStallMs);
    Socket->disconnectFromServer();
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
    if (Connection->State == TConnection::TState::Dropped)
        return;
    Connection->State = TConnection::TState::Dropped;
    std::erase(FReading, Connection);
    Connection->Stall.stop();
    QObject::disconnect(Connection->Socket, nullptr, Connection, nullptr);
    QObject::disconnect(&Connection->Stall, nullptr, Connection, nullptr);
    Connection->Socket->abort();
    Connection->deleteLater();
}
