/*
 * Fits one size into another and cuts the placed edges to whole pixels.
 */
#include "viewer/view_geometry.h"

#include <algorithm>

PictureArea PictureAreaIn(Size Picture, Size Client)
{
    const int W = Picture.Width, H = Picture.Height;
    const int Cw = Client.Width, Ch = Client.Height;
    PictureArea Area;
    if (W > Cw)
        Area.Scale = static_cast<double>(Cw) / W;
    if (H > Ch)
        Area.Scale = std::min(Area.Scale, static_cast<double>(Ch) / H);
    const int Left = static_cast<int>((Cw / 2) - W * Area.Scale / 2);
    // Ch / 2 drops a half: 265 client rows and 101 picture rows give 132 - 50.5, so Top is 81.
    const int Top = static_cast<int>((Ch / 2) - H * Area.Scale / 2);
    Area.Rect = {Left, Top, Left + static_cast<int>(W * Area.Scale), Top + static_cast<int>(H * Area.Scale)};
    return Area;
}
