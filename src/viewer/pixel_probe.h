#pragma once

// The file pixel under a point of the display, and its value as the file
// holds it: read from the file (the pixel's bytes in its row, or the codes
// of its run-length row) and decoded by the row decoders, whatever the
// display shows there (a fitted, smoothed or filtered picture, a fragment,
// a zoomed view).

#include "viewer/bmp/bmp_header.h"
#include "viewer/picture.h"
#include "viewer/view.h"

#include <cstdint>
#include <optional>
#include <string>

class RowSource;

// A pixel of the file: its column and its row, counted from the top left of
// the picture whatever the file's row order.
struct FilePixel
{
    std::int64_t X = 0;
    std::int64_t Y = 0;
    bool operator==(const FilePixel&) const = default;
};

// The file pixel that client point At (device pixels of a client area of
// Client, in which the display of Shown lies centred as the image view
// places it) shows: the one that a selection of the display pixel there
// takes (FileRectUnder). None where At lies off the display.
std::optional<FilePixel> PixelUnder(const View& Shown, const ImageGeometry& G, Size Client, Point At);

// A file pixel's value.
struct PixelProbe
{
    enum class State {
        Held,    // the file holds the pixel
        Missing, // the file ends before it
        NotSet,  // the codes of a run-length file, which holds its row, set no such pixel
    };
    State What = State::Missing;
    // Held: the pixel as the file stores it, an index into the palette
    // (indexed and run-length files) or the pixel's bits (direct colour).
    std::uint32_t Stored = 0;
    // Held: the colour it shows as, 0xAARRGGBB (alpha 255 where the picture
    // has no alpha channel; an index past the palette shows black).
    Rgb Colour = 0;
};

// The value of pixel At of the file of geometry G (a run-length file
// indexed: PrepareGeometry). Reads the pixel's bytes of its row, or the
// codes of its run-length row from the row start the index keeps: one row at
// most, whatever the picture's size.
PixelProbe ProbePixel(const ImageGeometry& G, RowSource& Source, FilePixel At);

// The value as the status line gives it, in the message language: the index
// and its colour for a picture with a palette ("index 7 (R 255 G 128 B 0)",
// a 1-bit one's "bit 1 (...)"), the channels of direct colour ("R 255 G 128
// B 0", "A 64" after them with an alpha channel), with the channels as the
// file holds them beside where one has more than 8 bits ("(raw R 1023 G 514
// B 0)"); or that the pixel is missing or not set.
std::string PixelValueText(const ImageGeometry& G, const PixelProbe& Pixel);

// "X, Y: VALUE", or "X, Y" without a value.
std::string PixelText(FilePixel At, const std::string& Value);
