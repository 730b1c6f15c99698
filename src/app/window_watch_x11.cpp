#include "app/window_watch_x11.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

TWindowWatch::TWindowWatch(QWidget& Window, std::function<void()> Gone)
    : FWindow(&Window)
    , FGone(std::move(Gone))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TWindowWatch::~TWindowWatch()
{
    if (QCoreApplication* App = QCoreApplication::instance())
        App->removeNativeEventFilter(this);
}

WId TWindowWatch::NativeWindow() const
{
    // The widget's own winId() may still name a native window that Qt has
    // replaced (after a change of the window's flags); its QWindow's names
    // the one it has. Asked only when there is one: winId() would make one.
    const QWindow* Window = FWindow ? FWindow->windowHandle() : nullptr;
    return Window && Window->handle() ? Window->winId() : 0;
}

bool TWindowWatch::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (EventType != "xcb_generic_event_t")
        return false;
    const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
    if ((Event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
        return false;
    const WId Destroyed = static_cast<const xcb_destroy_notify_event_t*>(Message)->window;
    if (Destroyed == 0 || Destroyed != NativeWindow())
        return false;
    // Qt destroys a native window of its own too, when it makes a new one for
    // the widget, and may see that destruction before it has the new one:
    // only a window that is still the widget's once the event loop runs again
    // is one the window system took.
    QMetaObject::invokeMethod(
        FWindow,
        [this, Destroyed] {
            if (!FReported && Destroyed == NativeWindow()) {
                FReported = true;
                FGone();
            }
        },
        Qt::QueuedConnection);
    return false; // Qt sees every event as before
}
