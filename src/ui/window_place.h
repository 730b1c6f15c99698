#pragma once

// Where the windows show: inside the screen's available area, in logical
// pixels. The main window's outer size and place are stored in device
// pixels, so that the same window comes back whatever the screen's scale
// factor.

#include <QRect>

// The smallest outer width and height of the window, in logical pixels.
constexpr int SmallestWindow = 150;

// The rectangle Device (device pixels) on a screen of Ratio device pixels per
// logical pixel, in logical pixels; DeviceOf is the way back.
QRect LogicalOf(const QRect& Device, double Ratio);
QRect DeviceOf(const QRect& Logical, double Ratio);

// An outer size no larger than Area, centred on it and never above or left
// of it.
QRect CentredIn(QSize Outer, const QRect& Area);

// Outer moved, and made smaller where it is larger than Area, so that it lies
// inside Area; where it does already, as it is.
QRect KeptInside(const QRect& Outer, const QRect& Area);

// Size with each side kept from Smallest's up to Largest's (Largest's when
// that is smaller), as a stored size is read.
QSize ClampedSize(QSize Size, QSize Smallest, QSize Largest);
