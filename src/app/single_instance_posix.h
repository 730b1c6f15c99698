#pragma once

// The single-instance channel of X11 and Wayland sessions. A start on another
// display (another seat, a remote or nested session) is another session and
// gets a window of its own there.
//
// The channel is a local (AF_UNIX) stream socket named after the main window's class and the
// display in the user's private runtime folder. One message on it is a 32-bit little-endian
// length, then that many payload bytes (at most MaxPayload): each parameter in
// UTF-8 (a name's bytes that are no valid text as they are) followed by "\r".
// The receiver answers one byte as soon as it has read the whole message,
// before its handler runs (which may show a message box and wait for the
// user), and the sender waits for that byte.
//
// What the receiver holds for messages that are not whole yet is bounded, so
// that other programs of the user cannot fill its memory or its open files:
// at most MaxReading connections are read at a time, and their messages hold
// at most MaxHeldBytes together. When a connection comes and the most are
// being read, the oldest of them is dropped; when bytes come that do not fit,
// the oldest of the others that hold bytes are dropped until they do. A start
// writes its whole message as it connects and has its answer at once: the
// connections that grow old are those that stall.

#include "app/single_instance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <vector>

class QSocketNotifier;

// The display the window shows on, by the platform plugin Qt runs on
// (QGuiApplication::platformName): for "xcb" the X display XDisplay (the
// -display option or DISPLAY) without its screen number, as the screens of
// one server are one session; for "wayland..." the Wayland display
// WaylandDisplay (WAYLAND_DISPLAY), wayland-0 when it is empty. Empty for
// every other platform plugin, those that show no window anywhere
// (offscreen).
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

class TLocalChannel : public TInstanceChannel
{
public:
    static constexpr int DefaultStallMs = 5000;
    static constexpr std::size_t MaxReading = 16;
    static constexpr qint64 MaxHeldBytes = 4 * MaxPayload;

    // The socket and the election's lock file live in Folder, which must be
    // private to the user (it is created so when missing); an empty Folder
    // means the user's runtime folder. Name is the socket's name, an empty one
    // that of no display (InstanceName). Tests pass their own Folder and Name
    // so that they never touch the real socket.
    explicit TLocalChannel(const QString& Folder = {}, const QString& Name = {});
    ~TLocalChannel() override;

    // The election runs under a lock (an advisory lock on a file beside the
    // socket, there while an election runs and let go when its holder ends,
    // however it ends) so that starts at the same moment agree: a running
    // instance that accepts gets Params; a socket that nobody accepts on is
    // left from a dead instance and is replaced; else this process starts
    // listening. The lock is held only until this returns.
    TStart Start(const QStringList& Params, int HandOverTimeoutMs = -1) override;

    // A connection that has not delivered its whole message this long after
    // connecting is dropped.
    void SetStallTimeout(int Ms);

    // Hands Params to the running instance and waits, at most TimeoutMs (-1:
    // no limit), for its answer. False when no instance accepts, Params do not
    // fit in one message, or the instance did not answer.
    bool HandOver(const QStringList& Params, int TimeoutMs) const;

    bool IsListening() const;
    QString SocketPath() const;
    // The bytes of the messages being read, as their buffers hold them.
    qint64 HeldBytes() const;

private:
    struct TConnection;

    bool Listen();
    void Accept();
    void Read(TConnection* Connection);
    // Drops the oldest connections being read, other than Reader, that hold
    // bytes until Bytes more fit in MaxHeldBytes.
    void MakeRoom(const TConnection* Reader, qint64 Bytes);
    void Drop(TConnection* Connection);

    QString FFolder;
    QString FName;
    int FStallMs = DefaultStallMs;
    int FListenFd = -1;
    std::unique_ptr<QSocketNotifier> FListener; // the connections being read are its children
    std::vector<TConnection*> FReading; // the connections being read, the oldest first
};
