#pragma once

// The pixels of a picture as a screen holds them: 32 bits a pixel, blue,
// green, red and 255 in memory (Qt's RGB32, the format of the window's
// backing store), so that painting the picture is a copy of its rows, not a
// conversion of every pixel at every paint.

#include "viewer/picture.h"
#include "viewer/view_geometry.h"

#include <cstddef>
#include <cstdint>

// Whether Shown converts without a change of what it shows: a 24-bit
// picture, and an 8-bit one whose colour table is opaque. A 1-bit picture
// and one with alpha are painted as they are.
bool HasScreenPixels(const Picture& Shown);

// The pixels of Part of Shown (one that HasScreenPixels; Part within it)
// into Out, the place of Part's top-left pixel, its rows OutStride bytes
// apart, a pixel of Out for each of the picture's. An index past the end of
// the colour table shows black.
void ScreenPixels(const Picture& Shown, const ClientRect& Part, std::uint8_t* Out, std::size_t OutStride);
