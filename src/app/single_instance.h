#pragma once

// Only one viewer runs in the user's graphical session. A start that finds a
// running instance hands its command-line parameters over and ends; the
// running instance receives them as a list of pieces, each a name to open.
// How a start finds the running instance and how the parameters travel is
// the platform's: a local socket per display (single_instance_posix.h), or
// the main window's class and WM_COPYDATA on Windows
// (single_instance_windows.h). This is what both give the program entry.

#include <QObject>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>

class TInstanceChannel
{
public:
    using THandler = std::function<void(const QStringList& Pieces)>;

    enum class TStart {
        First,      // no instance ran: this one takes messages and shows the window
        HandedOver, // the running instance has taken Params: end without a window
        Refused,    // an instance runs but did not take Params: end without a window
        NoAnswer,   // an instance runs but did not answer in time: end without a window
        Alone,      // the channel cannot be set up here: run without it
    };

    // The most bytes one message may carry.
    static constexpr qint64 MaxPayload = 1 << 20;
    // How long a start waits for the running instance's answer.
    static constexpr int AnswerTimeoutMs = 5000;
    // What may wait for the handler at once: at most this many messages, and
    // pieces of about this many bytes in memory (WaitingBytes) unless a
    // message waits alone. A message that does not fit (a flood while the
    // handler cannot take them) is lost; its sender has had its answer.
    static constexpr std::size_t MaxWaiting = 64;
    static constexpr qint64 MaxWaitingBytes = 8 * MaxPayload;

    TInstanceChannel() = default;
    virtual ~TInstanceChannel() = default;
    TInstanceChannel(const TInstanceChannel&) = delete;
    TInstanceChannel& operator=(const TInstanceChannel&) = delete;

    // The start-up election: a running instance gets Params (waiting at most
    // HandOverTimeoutMs for its answer, -1 for no limit); when there is none,
    // this process becomes the one that takes the messages of later starts.
    // The application object must exist.
    virtual TStart Start(const QStringList& Params, int HandOverTimeoutMs = -1) = 0;

    // Called on this thread for every message in the order they came, from
    // the event loop; it may run nested event loops (messages that come
    // meanwhile are handled there), and it must not throw. Messages that
    // arrive before a handler is set wait for it.
    void SetHandler(THandler Handler);

    // About the memory that the pieces of Message hold: each piece's place
    // in the list, its block and its characters.
    static qint64 WaitingBytes(const QStringList& Message);

protected:
    // A message has come: its pieces go to the handler from the event loop,
    // never from inside the platform's own notification, unless it does not
    // fit beside those that wait.
    void MessageReceived(QStringList Pieces);

private:
    struct TWaiting
    {
        QStringList Pieces;
        qint64 Bytes;
    };

    // Hands the oldest waiting message to the handler, once one is set.
    void DeliverNext();

    THandler FHandler;
    std::deque<TWaiting> FWaiting; // messages received, not yet handed to the handler
    qint64 FWaitingBytes = 0;      // their WaitingBytes
    QObject FDelivery;             // queued deliveries end with the channel
};
