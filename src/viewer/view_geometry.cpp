#include "viewer/view_geometry.h"

#include <algorithm>

ShownPicture PlacePicture(QSize Picture, QSize Client)
{
    const int W = Picture.width(), H = Picture.height();
    const int Cw = Client.width(), Ch = Client.height();
    ShownPicture Shown;
    if (W > Cw)
        Shown.Scale = static_cast<double>(Cw) / W;
    if (H > Ch)
        Shown.Scale = std::min(Shown.Scale, static_cast<double>(Ch) / H);
    const int Left = static_cast<int>((Cw / 2) - W * Shown.Scale / 2);
    const int Top = static_cast<int>((Ch / 2) - H * Shown.Scale / 2);
    Shown.Rect = QRect(Left, Top, static_cast<int>(W * Shown.Scale), static_cast<int>(H * Shown.Scale));
    return Shown;
}
