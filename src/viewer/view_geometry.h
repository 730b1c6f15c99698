#pragma once

// Where the image view shows a picture in the client area: centred, at its
// own size when it fits, else shrunk by the smaller of the ratios of the sides
// that exceed the client. Coordinates are device pixels of the client area.

#include "viewer/picture.h"

// A rectangle of the client area by its edges: columns Left up to Right and
// rows Top up to Bottom, Right and Bottom being the first column and row past
// it, so Width() is Right - Left.
struct ClientRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const ClientRect&) const = default;
};

// Where a picture lies in the client area: Scale is shown pixels per picture
// pixel (1.0 or less), Rect the shown picture.
struct PictureArea
{
    double Scale = 1.0;
    ClientRect Rect;
};

PictureArea PictureAreaIn(Size Picture, Size Client);
