// The pointer's device pixel on Windows: Qt's events carry the system's
// device position divided by the scale, exactly, so that it needs nothing
// from the system beyond the event.

#include "ui/device_pointer.h"

std::optional<QPoint> PointerFromWindowSystem(const QWidget*) { return std::nullopt; }
