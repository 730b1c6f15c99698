#include "ui/device_pointer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>

#ifdef KAVELIN_X11_POINTER
#include <xcb/xcb.h>
#endif

namespace {

// The pointer in device pixels of Widget, from the X server; none elsewhere
// or when it is on another screen.
std::optional<QPoint> PointerFromWindowSystem([[maybe_unused]] const QWidget* Widget)
{
#ifdef KAVELIN_X11_POINTER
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
#else
    return std::nullopt;
#endif
}

} // namespace

QPoint DevicePointOf(const QWidget* Widget, const QMouseEvent* Event)
{
    const qreal Ratio = Widget->devicePixelRatioF();
    const QPointF Scaled = Event->position() * Ratio;
    if (Ratio == std::floor(Ratio))
        return Scaled.toPoint();
    if (const std::optional<QPoint> Pointer = PointerFromWindowSystem(Widget)) {
        // The pointer may have moved on since the event: its pixel counts
        // while it is still the event's.
        if (std::abs(Pointer->x() - Scaled.x()) < Ratio && std::abs(Pointer->y() - Scaled.y()) < Ratio)
            return *Pointer;
    }
    return Scaled.toPoint();
}
