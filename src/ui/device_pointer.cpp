#include "ui/device_pointer.h"

#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>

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
