#include "viewer/selection.h"

#include "viewer/view_geometry.h"

#include <cstdlib>

PictureArea PictureAreaIn(QSize Picture, QSize Client)
{
    const ShownPicture Shown = PlacePicture(Picture, Client);
    const QRect& R = Shown.Rect;
    return {Shown.Scale, {R.x(), R.y(), R.x() + R.width(), R.y() + R.height()}};
}

std::optional<Fragment> FragmentUnder(const ClientRect& Selection, const ClientRect& ImageRect,
                                      std::int64_t ImageWidth, std::int64_t ImageHeight)
{
    if (ImageRect.Width() <= 0 || ImageRect.Height() <= 0)
        return std::nullopt;
    const double Kx = static_cast<double>(ImageWidth) / ImageRect.Width();
    const double Ky = static_cast<double>(ImageHeight) / ImageRect.Height();
    auto Map = [](int Edge, int Origin, double K) {
        const long double Distance = std::abs(static_cast<std::int64_t>(Edge) - Origin);
        return static_cast<std::int64_t>(Distance * static_cast<long double>(K));
    };
    return Fragment{Map(Selection.Left, ImageRect.Left, Kx), Map(Selection.Top, ImageRect.Top, Ky),
                    Map(Selection.Right, ImageRect.Left, Kx), Map(Selection.Bottom, ImageRect.Top, Ky)};
}

bool WorthZooming(const Fragment& Part)
{
    return Part.Width() > 2 && Part.Height() > 2;
}

bool SelectionDrag::Press(Qt::MouseButton Button, QPoint At, QSize Client, QSize Picture, bool Mono,
                          bool FragmentShown)
{
    if (Button != Qt::LeftButton || Mono || FragmentShown)
        return false;
    const PictureArea Area = PictureAreaIn(Picture, Client);
    FScale = Area.Scale;
    FImageRect = Area.Rect;
    const bool Inside = FImageRect.Left <= At.x() && At.x() <= FImageRect.Right && FImageRect.Top <= At.y() &&
                        At.y() <= FImageRect.Bottom;
    if (!Inside)
        return false;
    FDragOrigin = At;
    FSelection = {At.x(), At.y(), At.x(), At.y()};
    FSelecting = true;
    return true;
}

bool SelectionDrag::Move(QPoint At, QSize Client, bool Mono, bool FragmentShown)
{
    if (FragmentShown || Mono || !FSelecting)
        return false;
    // One step after another; the later steps win, so the point ends inside
    // the picture even when the client has become smaller than it.
    int X = At.x(), Y = At.y();
    if (X < 0)
        X = 0;
    if (Y < 0)
        Y = 0;
    if (X > Client.width())
        X = Client.width();
    if (Y > Client.height())
        Y = Client.height();
    if (X < FImageRect.Left)
        X = FImageRect.Left;
    if (Y < FImageRect.Top)
        Y = FImageRect.Top;
    if (X > FImageRect.Right)
        X = FImageRect.Right;
    if (Y > FImageRect.Bottom)
        Y = FImageRect.Bottom;
    const QPoint O = FDragOrigin;
    FSelection.Left = X > O.x() ? O.x() : X;
    FSelection.Right = X > O.x() ? X : O.x();
    FSelection.Top = Y > O.y() ? O.y() : Y;
    FSelection.Bottom = Y > O.y() ? Y : O.y();
    return true;
}

SelectionEnd SelectionDrag::Release(bool Mono, bool FragmentShown, std::int64_t ImageWidth, std::int64_t ImageHeight)
{
    SelectionEnd End;
    if (Mono || FragmentShown || !FSelecting)
        return End;
    FSelecting = false;
    End.Ended = true;
    End.Part = FragmentUnder(FSelection, FImageRect, ImageWidth, ImageHeight);
    End.Zoom = End.Part && WorthZooming(*End.Part);
    return End;
}
