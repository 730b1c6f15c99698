#pragma once

// Parts of a picture and how they fit a client area: the arithmetic that the
// loaders, the views and the selection share.

#include "viewer/bmp/bmp_header.h"
#include "viewer/picture.h"

#include <cstdint>
#include <string>

// Size of a display bitmap that fits a source of W x H pixels into a client
// area: the side with the larger ratio gets the client's size, the other the
// source's side divided by that ratio at extended precision and cut toward
// zero (408 x 306 in 400 x 400 gives 400 x 299). A side of 0 becomes 1.
Size FitSize(std::int64_t W, std::int64_t H, Size Client);

// True when a source of W x H pixels fits the client area unscaled.
bool FitsClient(std::int64_t W, std::int64_t H, Size Client);

// The percentage shown after display row Y of a display H rows high is
// complete (rows are built from H - 1 down to 0).
int PercentAfterRow(std::int64_t Y, std::int64_t H);

// A rectangle of file pixels: columns Left up to Right, rows Top up to Bottom,
// rows counted from the top of the picture as shown.
struct Fragment
{
    std::int64_t Left = 0;
    std::int64_t Top = 0;
    std::int64_t Right = 0;
    std::int64_t Bottom = 0;
    std::int64_t Width() const { return Right - Left; }
    std::int64_t Height() const { return Bottom - Top; }
    bool operator==(const Fragment&) const = default;
};

Fragment WholeImage(const ImageGeometry& Geometry);

// Empty when the loaders can show Part of the picture: a rectangle of at least
// one pixel inside it, starting at a multiple of 8 columns in a 1-bit picture
// (whose pixels share bytes); otherwise the reason, for the user.
std::string PartProblem(const ImageGeometry& Geometry, const Fragment& Part);
