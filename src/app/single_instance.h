#pragma once

// Only one viewer runs in the user's graphical session. A start that finds a
// running instance hands its command-line parameters over and ends; the
// running instance receives them as a list of pieces. A start on another
// display (another seat, a remote or nested session) is another session and
// gets a window of its own there.
//
// The channel is a local socket named after the main window's class and the
// display in the user's private runtime folder. One message on it is a 32-bit little-endian
// length, then that many payload bytes (at most MaxPayload): each parameter in
// UTF-8 (a name's bytes that are no valid text as they are) followed by "\r".
// The receiver answers one byte as soon as it has read the whole message,
// before its handler runs (which may show a message box and wait for the
// user), and the sender waits for that byte.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QLocalServer;

// The display the window shows on, by the platform plugin Qt runs on
// (QGuiApplication::platformName): for "xcb" the X display XDisplay (the
// -display option or DISPLAY) without its screen number, as the screens of
// one server are one session; for "wayland..." the Wayland display
// WaylandDisplay (WAYLAND_DISPLAY), wayland-0 when it is empty. Empty for
// every other platform: Windows, where the channel is the user's session's as
// it is, and those that show no window anywhere (offscreen).
QByteArray WindowDisplay(const QString& Platform, const QByteArray& XDisplay, const QByteArray& WaylandDisplay);

// The channel's name for the session of Display: the main window's class,
// then, for a display, its ASCII letters and digits and "-" and "." (any
// other byte as "_", at most 24 of them) and a hash of all its bytes, which
// tells apart what that readable form mixes up. A display's name comes from
// outside: whatever it holds, the name is one file name, never a path.
QString InstanceName(const QByteArray& Display);

// The payload for Params: each parameter as the bytes of the name it is
// (NativePath: UTF-8, and a name's bytes that are no valid text as they
// are), then "\r".
QByteArray EncodePayload(const QStringList& Params);

// The pieces of a payload in order: the bytes up to each "\r", read as names
// (PathFromNative: bytes that are no valid UTF-8 stand for themselves, never
// for other characters). Bytes after the last "\r" are not a piece. A piece
// that holds a zero byte becomes empty, so that it names no file.
QStringList DecodePieces(const QByteArray& Payload);

class TInstanceChannel
{
public:
    using THandler = std::function<void(const QStringList& Pieces)>;

    enum class TStart {
        First,      // no instance ran: this one listens for messages and shows the window
        HandedOver, // the running instance has taken Params: end without a window
        Refused,    // an instance runs but did not take Params: end without a window
        NoAnswer,   // an instance runs but did not answer in time: end without a window
        Alone,      // the channel cannot be set up here: run without it
    };

    static constexpr qint64 MaxPayload = 1 << 20;
    static constexpr int DefaultStallMs = 5000;
    // How long a start waits for the running instance's answer.
    static constexpr int AnswerTimeoutMs = 5000;

    // The socket and the election's lock file live in Folder, which must be
    // private to the user (it is created so when missing); an empty Folder
    // means the user's runtime folder. Name is the socket's name, an empty one
    // that of no display (InstanceName). Tests pass their own Folder and Name
    // so that they never touch the real socket.
    explicit TInstanceChannel(const QString& Folder = {}, const QString& Name = {});
    ~TInstanceChannel();
    TInstanceChannel(const TInstanceChannel&) = delete;
    TInstanceChannel& operator=(const TInstanceChannel&) = delete;

    // The start-up election, under a lock file so that starts at the same
    // moment agree: a running instance that accepts gets Params (waiting at
    // most HandOverTimeoutMs for its answer, -1 for no limit); a socket that
    // nobody accepts on is left from a dead instance and is replaced; else
    // this process starts listening. The application object must exist; the
    // lock is held only until this returns.
    TStart Start(const QStringList& Params, int HandOverTimeoutMs = -1);

    // Called on this thread for every complete message in the order they
    // came, from the event loop; it may run nested event loops (messages that
    // come meanwhile are handled there), and it must not throw. Messages that
    // arrive before a handler is set wait for it.
    void SetHandler(THandler Handler);

    // A connection that has not delivered its whole message this long after
    // connecting is dropped.
    void SetStallTimeout(int Ms);

    // Hands Params to the running instance and waits, at most TimeoutMs (-1:
    // no limit), for its answer. False when no instance accepts, Params do not
    // fit in one message, or the instance did not answer.
    bool HandOver(const QStringList& Params, int TimeoutMs) const;

    bool IsListening() const;
    QString SocketPath() const;

private:
    struct TConnection;

    bool Listen();
    void Accept();
    void Read(TConnection* Connection);
    // Hands the oldest waiting message to the handler, once one is set.
    void DeliverNext();
    void Drop(TConnection* Connection);

    QString FFolder;
    QString FName;
    int FStallMs = DefaultStallMs;
    THandler FHandler;
    std::deque<QStringList> FWaiting; // messages answered, not yet handed to the handler
    std::unique_ptr<QLocalServer> FServer;
};
