#pragma once

// What shows around a picture smaller than the picture area and behind the
// transparent parts of a picture with alpha: the user's choice among four,
// kept with the settings as a whole number.

#include <QPainter>
#include <QRect>

enum class Background { Grey, Black, White, Checkerboard };

// The number the settings keep: 0 grey, 1 black, 2 white, 3 checkerboard.
int StoredBackground(Background Shade);
// The background a stored number names; a number it does not know is grey,
// the window's own.
Background BackgroundOf(int Stored);

// Paints Area as the background around the picture: one colour (grey is
// the window's, RGB 128), or the checkerboard, its squares counted from
// Area's top-left corner.
void PaintBackground(QPainter& Painter, const QRect& Area, Background Shade);

// Paints what shows through the transparent parts of a picture at Target,
// over what PaintBackground painted there: the grey background shows a
// checkerboard counted from the picture's corner, as image viewers do; every
// other choice shows itself, already painted.
void PaintBehindAlpha(QPainter& Painter, const QRect& Target, Background Shade);
