// The pointer's device pixel on X11: the X server knows it; Qt's events
// round it to a logical pixel. Under Wayland, which has no X connection,
// nothing is known beyond the event.

#include "ui/device_pointer.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

std::optional<QPoint> PointerFromWindowSystem(const QWidget* Widget)
{
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!X11 || !X11->connection())
        return std::nullopt;
    xcb_connection_t* Connection = X11->connection();
    const QWidget* Top = Widget->window();
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> Reply(
        xcb_query_pointer_reply(Connection, xcb_query_pointer(Connection, static_cast<xcb_window_t>(Top->winId())),
                                nullptr),
        &std::free);
    if (!Reply || !Reply->same_screen)
        return std::nullopt;
    const QPointF Offset = QPointF(Widget->mapTo(Top, QPoint(0, 0))) * Widget->devicePixelRatioF();
    return QPoint(Reply->win_x, Reply->win_y) - Offset.toPoint();
}
