/*
 * Turns a mouse drag over the shown picture into a rectangle of file pixels. Press fixes the
 * picture's scale and place, Move spans the rectangle inside that place, and Release or
 * ReleaseOnView maps it; both go through End and differ in the mapping they hand it. The placement
 * kept by Press holds until the release, even if the client changes size meanwhile.
 */
#include "viewer/selection.h"

#include <cmath>
#include <cstdlib>

std::optional<Fragment> FragmentUnder(const ClientRect& Selection, const ClientRect& ImageRect,
                                      std::int64_t ImageWidth, std::int64_t ImageHeight)
{
    if (ImageRect.Width() <= 0 || ImageRect.Height() <= 0)
        return std::nullopt;
    const double Kx = static_cast<double>(ImageWidth) / ImageRect.Width();
    const double Ky = static_cast<double>(ImageHeight) / ImageRect.Height();
    // Right and bottom edges are measured from the picture's left and top too. With 800 file
    // pixels shown 400 wide, K is 2, and an edge at 150 with the origin at 50 gives 200.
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

bool SelectionDrag::Press(bool LeftButton, Point At, ::Size Client, ::Size Picture, bool Mono, bool FragmentShown)
{
    if (!LeftButton || Mono || FragmentShown)
        return false;
    const PictureArea Area = PictureAreaIn(Picture, Client);
    // Scale and place are stored before the hit test, so a press beside the picture updates them
    // although it starts no drag.
    FScale = Area.Scale;
    FImageRect = Area.Rect;
    const bool Inside = FImageRect.Left <= At.X && At.X <= FImageRect.Right && FImageRect.Top <= At.Y &&
                        At.Y <= FImageRect.Bottom;
    if (!Inside)
        return false;
    FDragOrigin = At;
    FSelection = {At.X, At.Y, At.X, At.Y};
    FSelecting = true;
    return true;
}

bool SelectionDrag::Move(Point At, ::Size Client, bool Mono, bool FragmentShown)
{
    if (FragmentShown || Mono || !FSelecting)
        return false;
    // One step after another; the later steps win, so the point ends inside
    // the picture even when the client has become smaller than it.
    int X = At.X, Y = At.Y;
    if (X < 0)
        X = 0;
    if (Y < 0)
        Y = 0;
    if (X > Client.Width)
        X = Client.Width;
    if (Y > Client.Height)
        Y = Client.Height;
    if (X < FImageRect.Left)
        X = FImageRect.Left;
    if (Y < FImageRect.Top)
        Y = FImageRect.Top;
    if (X > FImageRect.Right)
        X = FImageRect.Right;
    if (Y > FImageRect.Bottom)
        Y = FImageRect.Bottom;
    // The pointer may cross the fixed origin, so the edges are sorted here: origin 100 and X 40
    // give Left 40 and Right 100.
    const Point O = FDragOrigin;
    FSelection.Left = X > O.X ? O.X : X;
    FSelection.Right = X > O.X ? X : O.X;
    FSelection.Top = Y > O.Y ? O.Y : Y;
    FSelection.Bottom = Y > O.Y ? Y : O.Y;
    return true;
}

// The drag flag is cleared before Map runs, while a call turned away by the first test leaves a
// drag going. A click without movement still returns Ended true, but its empty rectangle fails
// WorthZooming.
template <class Mapping> SelectionEnd SelectionDrag::End(bool Mono, bool FragmentShown, Mapping&& Map)
{
    SelectionEnd Result;
    if (Mono || FragmentShown || !FSelecting)
        return Result;
    FSelecting = false;
    Result.Ended = true;
    Result.Part = Map();
    Result.Zoom = Result.Part && WorthZooming(*Result.Part);
    return Result;
}

SelectionEnd SelectionDrag::Release(bool Mono, bool FragmentShown, const Fragment& Shown)
{
    return End(Mono, FragmentShown, [&] {
        std::optional<Fragment> Part = FragmentUnder(FSelection, FImageRect, Shown.Width(), Shown.Height());
        if (Part) {
            Part->Left += Shown.Left;
            Part->Right += Shown.Left;
            Part->Top += Shown.Top;
            Part->Bottom += Shown.Top;
        }
        return Part;
    });
}

SelectionEnd SelectionDrag::ReleaseOnView(const View& Shown, const ImageGeometry& G)
{
    return End(false, false, [&]() -> std::optional<Fragment> {
        if (FImageRect.Width() <= 0 || FImageRect.Height() <= 0)
            return std::nullopt;
        // The display pixels under the rectangle: the display is shown at
        // FScale (1, but while a smaller window waits for its view).
        auto Pixel = [&](int Edge, int Origin) { return static_cast<int>(std::floor((Edge - Origin) / FScale)); };
        // Rounding down gives the display pixel that an edge falls in: at FScale 0.8, an edge 30
        // window pixels from the origin lies at 37.5, so pixel 37.
        const ClientRect Pixels{Pixel(FSelection.Left, FImageRect.Left), Pixel(FSelection.Top, FImageRect.Top),
                                Pixel(FSelection.Right, FImageRect.Left), Pixel(FSelection.Bottom, FImageRect.Top)};
        return FileRectUnder(Shown, G, Pixels);
    });
}
