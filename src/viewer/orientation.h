#pragma once

// Turned views: the picture turned by quarter turns and mirrored, as the
// window shows it on request; the file is never changed. The window's view
// arithmetic works on the turned picture as it would on a file of that shape
// (TurnedShape); where a view is read, the turned view is mapped onto the
// upright file (UprightView), read by the loaders at the upright display
// size, and the small result turned (TurnPicture). Positions and rectangles
// go between the two by TurnedPixel, UprightPixel, TurnedRect and
// UprightRect.

#include "viewer/bmp/bmp_header.h"
#include "viewer/fitting.h"
#include "viewer/picture.h"
#include "viewer/view.h"

#include <cstdint>

// How the picture is shown: mirrored left to right first (Mirror), then
// turned clockwise by Quarter quarter turns (0 to 3).
struct Orientation
{
    int Quarter = 0;
    bool Mirror = false;

    bool Upright() const { return Quarter == 0 && !Mirror; }
    // The picture's width and height change places.
    bool Transposed() const { return Quarter % 2 == 1; }
    // The picture as shown turned a quarter right (clockwise), a quarter
    // left, or mirrored left to right as the screen shows it now.
    Orientation TurnedRight() const { return {(Quarter + 1) % 4, Mirror}; }
    Orientation TurnedLeft() const { return {(Quarter + 3) % 4, Mirror}; }
    Orientation Mirrored() const { return {(4 - Quarter) % 4, !Mirror}; }
    bool operator==(const Orientation&) const = default;
};

// A pixel of a picture: its column and its row counted from the top.
struct PixelPosition
{
    std::int64_t X = 0;
    std::int64_t Y = 0;
    bool operator==(const PixelPosition&) const = default;
};

// The size of a picture of W x H pixels as Turn shows it.
PixelPosition TurnedSize(Orientation Turn, std::int64_t W, std::int64_t H);
Size TurnedSize(Orientation Turn, Size Upright);

// Where pixel At of an upright picture of W x H pixels lies in the turned
// picture, and the other way: the upright pixel under pixel At of the
// turned picture (W x H still the upright size).
PixelPosition TurnedPixel(Orientation Turn, std::int64_t W, std::int64_t H, PixelPosition At);
PixelPosition UprightPixel(Orientation Turn, std::int64_t W, std::int64_t H, PixelPosition At);

// The same for rectangles (right and bottom exclusive).
Fragment TurnedRect(Orientation Turn, std::int64_t W, std::int64_t H, const Fragment& Upright);
Fragment UprightRect(Orientation Turn, std::int64_t W, std::int64_t H, const Fragment& Turned);

// The shape of the turned picture for the arithmetic of views: G's width
// and height as Turn shows them, and its bit count; nothing to read a file
// with.
ImageGeometry TurnedShape(const ImageGeometry& G, Orientation Turn);

// The view of the upright picture G whose display, turned by Turn, is the
// display of Turned, a view of the turned picture (TurnedShape): each
// display pixel samples the upright file pixel under the turned one, or
// blends the same pixels with the same weights. Its display is Turned's,
// width and height swapped on odd quarters. Turned itself when Turn is
// upright.
View UprightView(const View& Turned, const ImageGeometry& G, Orientation Turn);

// Band, the rows from Top on of a picture of Upright's size, turned by Turn
// into its place in Turned, a picture of the turned size and Band's format:
// the pixels of Turned that those rows turn into, the others left alone.
void TurnBandInto(const Picture& Band, int Top, Size Upright, Orientation Turn, Picture& Turned);

// Picture turned by Turn: a new picture of the same format and colour table,
// width and height swapped on odd quarters. Upright, a copy that shares the
// pixels.
Picture TurnPicture(const Picture& Upright, Orientation Turn);
