#include "app/single_instance.h"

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
    FWaiting.push_back(std::move(Pieces));
    QMetaObject::invokeMethod(&FDelivery, [this] { DeliverNext(); }, Qt::QueuedConnection);
}

void TInstanceChannel::DeliverNext()
{
    if (!FHandler || FWaiting.empty())
        return;
    const QStringList Pieces = std::move(FWaiting.front());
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
