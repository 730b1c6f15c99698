/*
 * Converts rectangles between device and logical pixels, and fits sizes and places into an area.
 * The fitting functions shrink the size first, so that the offsets worked out from it stay in
 * range.
 */
#include "ui/window_place.h"

#include <algorithm>
#include <cmath>

namespace {

int Scaled(int Value, double Factor) { return static_cast<int>(std::lround(Value * Factor)); }

// Width and height are scaled themselves, not taken from scaled edges, so a window's size does not
// depend on where it stands.
QRect ScaledRect(const QRect& R, double Factor)
{
    return {Scaled(R.left(), Factor), Scaled(R.top(), Factor), Scaled(R.width(), Factor),
            Scaled(R.height(), Factor)};
}

} // namespace

QRect LogicalOf(const QRect& Device, double Ratio) { return ScaledRect(Device, 1 / Ratio); }

QRect DeviceOf(const QRect& Logical, double Ratio) { return ScaledRect(Logical, Ratio); }

QRect CentredIn(QSize Outer, const QRect& Area)
{
    const QSize Kept = Outer.boundedTo(Area.size());
    return {Area.left() + std::max(0, (Area.width() - Kept.width()) / 2),
            Area.top() + std::max(0, (Area.height() - Kept.height()) / 2), Kept.width(), Kept.height()};
}

QRect KeptInside(const QRect& Outer, const QRect& Area)
{
    const QSize Kept = Outer.size().boundedTo(Area.size());
    return {std::clamp(Outer.left(), Area.left(), Area.left() + Area.width() - Kept.width()),
            std::clamp(Outer.top(), Area.top(), Area.top() + Area.height() - Kept.height()), Kept.width(),
            Kept.height()};
}

QSize ClampedSize(QSize Size, QSize Smallest, QSize Largest)
{
    // std::clamp needs its low bound no higher than its high one: with Low 150 and High 100 the
    // side becomes 100.
    auto Side = [](int Value, int Low, int High) { return std::clamp(Value, std::min(Low, High), High); };
    return {Side(Size.width(), Smallest.width(), Largest.width()), Side(Size.height(), Smallest.height(), Largest.height())};
}
