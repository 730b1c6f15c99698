#include "app/single_instance.h"

namespace {

// A piece's block of characters: its header and the allocator's own.
constexpr qint64 PieceBlockBytes = 32;

} // namespace

qint64 TInstanceChannel::WaitingBytes(const QStringList& Message)
{
    qint64 Bytes = 0;
    for (const QString& Piece : Message)
        Bytes += qint64(sizeof(QString)) + PieceBlockBytes + qint64(sizeof(QChar)) * Piece.size();
    return Bytes;
}

void TInstanceChannel::SetHandler(THandler Handler)
{
    FHandler = std::move(Handler);
    if (!FHandler)
        return;
    for (std::size_t I = 0; I < FWaiting.size(); ++I)
        QMetaObject::invokeMethod(&FDelivery, [this] { DeliverNext(); }, Qt::QueuedConnection);
}

void TInstanceChannel::MessageReceived(QStringList Pieces)
{
    const qint64 Bytes = WaitingBytes(Pieces);
    if (FWaiting.size() >= MaxWaiting || (!FWaiting.empty() && FWaitingBytes + Bytes > MaxWaitingBytes))
        return;
    FWaiting.push_back({std::move(Pieces), Bytes});
    FWaitingBytes += Bytes;
    QMetaObject::invokeMethod(&FDelivery, [this] { DeliverNext(); }, Qt::QueuedConnection);
}

void TInstanceChannel::DeliverNext()
{
    if (!FHandler || FWaiting.empty())
        return;
    const QStringList Pieces = std::move(FWaiting.front().Pieces);
    FWaitingBytes -= FWaiting.front().Bytes;
    FWaiting.pop_front();
    // The handler may pump events: other messages come and are handled
    // meanwhile, and it may even set another handler.
    const THandler Handler = FHandler;
    try {
        Handler(Pieces);
    } catch (...) {
        // The window's handler reports its own errors.
    }
}
