#pragma once

// A view of a picture: the scale and the place at which the display shows
// it, in the fixed-point file coordinates the loaders step with. Zooming,
// panning and resizing are arithmetic on views; the loaders read what a view,
// or a strip of it, shows.

#include "viewer/bmp/bmp_header.h"
#include "viewer/fitting.h"
#include "viewer/picture.h"
#include "viewer/view_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest scale a view may have: display pixels per file pixel.
inline constexpr int MaxZoom = 8;

// Which file pixel each display pixel shows. Positions are file coordinates
// with Shift fraction bits: 16 when sampling (a display pixel shows the file
// pixel whose cell holds its position), 15 when smoothing (the blend of the
// 2 x 2 file pixels around it). Columns count from the picture's left, rows
// from its bottom, as the file stores them. Display pixel (x, y), y counted
// from the top, lies at column Left + x * StepX and row Top - y * StepY.
struct View
{
    int Shift = 16;
    std::uint64_t StepX = std::uint64_t{1} << 16; // file pixels per display pixel
    std::uint64_t StepY = std::uint64_t{1} << 16;
    std::uint64_t Left = 0;
    std::uint64_t Top = 0;
    Size Display; // the display's size in pixels
    // Smoothing: the file row above the sample point is read only below this
    // row (else the row below it is read twice). Views of the whole picture
    // leave it at the picture's height; a fitted part keeps its own top row.
    std::int64_t UpperLimit = 0;
    // Where a row's reads may end, one column past the last sampled one: the
    // column past a fitted part's right edge, so that a fitted load reads
    // what it always has; 0 for the last column sampled.
    std::int64_t ReadRight = 0;

    bool Smooth() const { return Shift == 15; }
    // Display pixels per file pixel, across.
    double Scale() const { return static_cast<double>(std::uint64_t{1} << Shift) / static_cast<double>(StepX); }
    bool operator==(const View&) const = default;
};

// The largest position a sample may have along a side of Count pixels (Shift
// fraction bits): its pixel, or for smoothing the pair it blends, lies inside
// the picture.
std::uint64_t MaxPosition(std::int64_t Count, int Shift);

// The view in which a fitting loader shows Part of the picture: fitted into
// the client area by FitSize (the part is larger than it, as a rule). Smooth:
// blend, with the fitting loaders' steps and their rows of a pair.
View FittedView(const ImageGeometry& G, const Fragment& Part, Size Client, bool Smooth);

// The view in which a fitted load shows Part of the picture in a client area
// (the picture's own pixels at 1:1 when the part fits): the whole picture
// after an open, or a selected fragment. Smooth: blend when the part is
// shrunk. Its pixels are those of the part's fitting loader. Enlarge: a part
// that fits is shown as large as the client area allows, up to MaxZoom
// display pixels a file pixel, each display pixel the file pixel it lies on.
View PartView(const ImageGeometry& G, const Fragment& Part, Size Client, bool Smooth, bool Enlarge = false);

// The file pixels that the display rectangle Pixels of View shows: the
// columns and rows (counted from the top) of its first and last display
// pixels' samples, right and bottom exclusive; empty for an empty Pixels.
Fragment FileRectUnder(const View& Shown, const ImageGeometry& G, const ClientRect& Pixels);

// A view of the whole picture at StepX = StepY = Step (16 fraction bits),
// Smooth when it shrinks the picture and antialiasing is on, placed so that
// file position (X, Y) (16 fraction bits) lies under display point At, and
// then kept inside the picture; its display is the client area or, where the
// picture is smaller at that scale, the picture.
View ViewAt(const ImageGeometry& G, Size Client, std::uint64_t Step, bool Antialiasing, std::uint64_t X,
            std::uint64_t Y, Point At);

// The file position (16 fraction bits) under display point At of View.
struct FilePoint
{
    std::uint64_t X = 0;
    std::uint64_t Y = 0;
};
FilePoint PositionAt(const View& Shown, Point At);

// The display point under client point At, the display shown centred in the
// client area as the image view shows it (PictureAreaIn).
Point DisplayPointAt(const View& Shown, Size Client, Point At);

// Zooms about client point At by Factor (above 1 zooms in): the file point
// under At stays under it, unless the picture's edge holds the view back.
// Zooming out as far as the fitted whole picture gives that view itself;
// zooming in stops at MaxZoom.
View ZoomView(const View& Shown, const ImageGeometry& G, Size Client, Point At, double Factor, bool Antialiasing);

// The picture at 1:1 around the file point at the centre of View.
View OneToOneView(const View& Shown, const ImageGeometry& G, Size Client);

// The picture at Zoom display pixels per file pixel (1 to MaxZoom), never
// smoothed, around the file point at the centre of View, as OneToOneView
// shows it at 1:1. Its step is the whole 65536ths of a file pixel that make
// no file pixel narrower than Zoom display pixels (3:1 steps by 21845).
View ZoomRatioView(const View& Shown, const ImageGeometry& G, Size Client, int Zoom);

// The step of a view across and down in 16 fraction bits (the larger of its
// two), which ViewAt, ZoomView and ResizeView make views by.
std::uint64_t ViewStep(const View& Shown);

// A view of the whole picture at Step (16 fraction bits), as ViewAt makes
// it, with file position Centre under the middle of its display, as far as
// the picture allows.
View CentredView(const ImageGeometry& G, Size Client, std::uint64_t Step, bool Antialiasing, FilePoint Centre);

// The view after the picture was dragged by (Dx, Dy) display pixels: the
// same scale, moved by whole display pixels as far as the picture allows, so
// that the pixels it keeps are those it had.
View PanView(const View& Shown, const ImageGeometry& G, std::int64_t Dx, std::int64_t Dy);

// The view for a new client area: the same scale and centre, kept inside the
// picture. (The window fits a fitted whole picture again instead.)
View ResizeView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing);

// Shown as zooming makes views (ViewAt), ready to be moved: the same scale
// and centre over as much of the client area as the picture fills. A
// selected fragment's view, fitted to the selection, becomes such a view,
// which its parameters (ViewParameters) then give back; the fitted whole
// picture and views that already are such views stay as they are.
View MovableView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing);

// Whether View is the fitted whole picture.
bool IsWholeFitted(const View& Shown, const ImageGeometry& G, Size Client, bool Smooth);

// The file pixels a view shows: columns and rows counted from the top, right
// and bottom exclusive.
Fragment FileRectOf(const View& Shown, const ImageGeometry& G);

// A view of the whole picture by its parameters: Left and Top the file
// position of the display's top-left pixel (rows counted from the top of the
// picture, fractions of a pixel allowed), Scale display pixels per file
// pixel, as zooming makes them (ViewAt); kept inside the picture.
View ViewOf(const ImageGeometry& G, Size Client, double Left, double Top, double Scale, bool Antialiasing);

// The parameters of a view as "LEFT,TOP,SCALE" (ViewOf gives the view back):
// for the information box and kavelin-render --view.
std::string ViewParameters(const View& Shown, const ImageGeometry& G);

// How far a view is zoomed, as people read it: "4:1" where each file pixel
// shows as a whole number of display pixels (the step of ZoomRatioView),
// else a percentage ("12%",
// "1.6%", "125%"). Digits: the significant digits of the percentage (2 for a
// glance, 3 for the file information).
std::string ZoomText(const View& Shown, int Digits);

// How far Next lies from Shown in whole display pixels, when it is Shown
// moved at the same scale, with the same display and the same pixels where
// they meet: Next's pixel (x, y) is then Shown's pixel (x - Dx, y - Dy).
// Nothing otherwise.
std::optional<Point> LatticeMove(const View& Shown, const View& Next);

// The display rectangles of Next that Shown does not hold: at most two strips
// when Next is a move of Shown (LatticeMove), none when it is Shown itself,
// and the whole display when the two share no pixels.
std::vector<ClientRect> ExposedStrips(const View& Shown, const View& Next);

// The view of the display rectangle Strip of Shown alone: its pixels are
// those of Shown there.
View StripView(const View& Shown, const ClientRect& Strip);

// Where a pixel of Shown's display lies on Next's: x * ScaleX + OffsetX,
// y * ScaleY + OffsetY (display pixels, y from the top). For showing a
// picture where the next one will be until it is read.
struct DisplayMapping
{
    double ScaleX = 1, ScaleY = 1;
    double OffsetX = 0, OffsetY = 0;
};
DisplayMapping MapBetween(const View& Shown, const View& Next);
