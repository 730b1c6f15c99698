#pragma once

#include <QRect>
#include <QSize>

// Where the image view shows a picture in a client area: centred, at its own
// size when it fits, else shrunk by the smaller of the ratios of the sides
// that exceed the client. Right and Bottom of Rect are the first column and
// row past the picture (Rect.right() + 1 in Qt's terms).
struct ShownPicture
{
    double Scale = 1.0; // shown pixels per picture pixel, at most 1
    QRect Rect;
};

ShownPicture PlacePicture(QSize Picture, QSize Client);
