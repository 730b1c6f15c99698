#pragma once

// Where the pointer is, in device pixels. At a scale factor that is no whole
// number a mouse event's position is in logical pixels, rounded on X11 to
// whole ones: 1.5 device pixels each, so that the device pixel under the
// pointer is lost. The window system is asked for it instead where it can
// tell.

#include <QPoint>
#include <optional>

class QMouseEvent;
class QWidget;

// The device pixel of Widget under the pointer of Event: the one the window
// system reports while it lies within a logical pixel of the event's
// position, else the event's position scaled.
QPoint DevicePointOf(const QWidget* Widget, const QMouseEvent* Event);

// The platform's part (device_pointer_x11.cpp, device_pointer_windows.cpp):
// the pointer in device pixels of Widget as the window system tells it; none
// when it cannot tell, or when the pointer is on another screen.
std::optional<QPoint> PointerFromWindowSystem(const QWidget* Widget);
