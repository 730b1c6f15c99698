#pragma once

#include "viewer/bmp_header.h"
#include "viewer/fitting.h"
#include "viewer/picture.h"
#include "viewer/view.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class RowSource;

// What a loader needs: where the pixels are, which part of the picture to
// show (the whole picture, or a fragment of it), and the client area that a
// larger part is fitted into.
struct LoadJob
{
    ImageGeometry Geometry;
    Fragment Part;
    Size Client;
};

// Told by a loader after each display row is complete. Reports reach RowDone
// at most once per Interval, so that a load of millions of short rows does not
// spend its time on them (an Interval of 0 passes every row on).
class LoadProgress
{
public:
    explicit LoadProgress(std::chrono::milliseconds Interval = std::chrono::milliseconds(4));
    virtual ~LoadProgress() = default;

    // Called by the loaders; false stops the load at once.
    bool Row(std::int64_t Y, std::int64_t Height, bool Percent);

    // Display row Y of Height is complete; returns false to stop the load.
    // Percent is true for the fitting loaders, which show a percentage.
    virtual bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) = 0;

private:
    std::chrono::steady_clock::duration FInterval;
    std::chrono::steady_clock::time_point FLast;
};

enum class LoadResult { Done, Stopped, PaletteReadError };

// A palette entry as stored in the file: blue, green, red, reserved.
struct RgbQuad
{
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
};
using FilePalette = std::array<RgbQuad, 256>;

// Every loader gives Display a new image of the format and size it builds
// (new rows start white) and fills it bottom row first. Raises KavelinError,
// before it reads anything, when PartProblem finds fault with the part, and
// when the file fails or memory for the picture cannot be had.
//
// Every loader reads only the file rows of the part, and of each row only the
// bytes of the part's columns; rows and bytes past the end of the file are not
// read (what they would show stays white, or keeps what the row buffer held).
// The fitting loaders read, of each row, the bytes around the columns they
// sample (with the right-hand neighbour that smoothing reads with weight 0):
// one read from the part's first to its last column where the sampled columns
// lie close together, separate reads around each where they lie far apart.
//
// Direct: the part at full size, each row read straight into the display row.
LoadResult LoadMono(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadFull8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadFull24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// Sampling: one file pixel per display pixel, one file row per display row.
LoadResult LoadScaled8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// Smoothing: a bilinear blend of the 2 x 2 file pixels around each sample
// point, two file rows per display row; 24-bit output for both. The 8-bit one
// reads the file's palette into Palette and fails when it is cut short.
LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, Picture& Display, FilePalette& Palette,
                       LoadProgress& Progress);
LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// A 1-bit picture too large to hold whole: fitted into an 8-bit display of
// 256 grey levels, each display pixel the share of white in its area of the
// picture (MonoAverager). The file's rows are read once, in the order they are
// stored, several at a time where they are short.
LoadResult LoadMonoFitted(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// The same into a display of any Size, the part starting at any column.
LoadResult LoadMonoAveraged(const LoadJob& Job, Size Shown, RowSource& Source, Picture& Display,
                            LoadProgress& Progress);

enum class LoaderKind { None, Mono, Full8, Full24, Scaled8, Scaled24, Smooth8, Smooth24, MonoFitted };

// The loader for a picture of BitCount bits: direct when it fits the client
// area, else sampling, or smoothing with antialiasing on. 1-bit pictures are
// always loaded whole by LoadMono.
LoaderKind ChooseLoader(int BitCount, bool Fits, bool Antialiasing);

// Whether a 1-bit picture of geometry G is held whole at full size, from a
// file of FileSize bytes: its bitmap must be about what the file really holds
// (at most twice the file's pixel bytes, or 16 MiB whatever the file) and at
// most MemoryLimit bytes. Otherwise it is shown fitted (LoadMonoFitted), so
// that a tiny file claiming a huge picture costs nothing in proportion to the
// claim, and a scan beyond memory is shown at all.
bool HoldMonoWhole(const ImageGeometry& G, std::uint64_t FileSize, std::uint64_t MemoryLimit);

// The loader of a whole picture: ChooseLoader's, except that a 1-bit picture
// that is not held whole (HoldMonoWhole, with half the machine's memory as the
// limit) is shown fitted by LoadMonoFitted.
LoaderKind ChooseWholeLoader(const ImageGeometry& G, Size Client, bool Antialiasing, std::uint64_t FileSize);

// The loader for a fragment of a picture of BitCount bits, Fits telling
// whether the fragment fits the client area: as ChooseLoader for 8 and 24
// bits; None for any other depth, 1 bit included (no selection starts on a
// 1-bit picture).
LoaderKind ChooseFragmentLoader(int BitCount, bool Fits, bool Antialiasing);

// Runs the chosen loader; None gives Stopped and leaves Display alone.
LoadResult RunLoader(LoaderKind Kind, const LoadJob& Job, RowSource& Source, Picture& Display,
                     FilePalette& Palette, LoadProgress& Progress);

// A stretch of file bytes that a load reads.
struct FileSpan
{
    std::uint64_t Position = 0;
    std::uint64_t Count = 0;
    bool operator==(const FileSpan&) const = default;
};

// The pixel reads of the loader of kind Kind for Job, in the order in which it
// makes them (the palette not included), for a file that holds every row;
// empty for None, for LoadMonoFitted, which reads the rows in blocks, and for a
// part that PartProblem refuses. The fitting loaders announce these to their
// source ahead of reading them, and the benchmark reads the same list.
std::vector<FileSpan> LoadReads(LoaderKind Kind, const LoadJob& Job);

// The colour table of an 8-bit display: 256 entries of 4 bytes read from
// Offset. Where the file ends inside them, each later entry keeps the bytes of
// the last read (which got what was left).
std::vector<Rgb> ReadColorTable(RowSource& Source, std::uint64_t Offset);

// Views: the picture at any scale and place (viewer/view.h), read from the
// file, whole or a strip at a time.

// The loader of a view of a picture of BitCount bits: sampling or smoothing
// as the view says (Scaled8, Scaled24, Smooth8, Smooth24); None for 1 bit.
LoaderKind ViewLoader(int BitCount, const View& Shown);

// A new display for View, of its size and white: 24 bits, or 8 bits with the
// file's colour table when sampling an 8-bit picture. Smoothing an 8-bit
// picture reads the file's palette into Palette and gives PaletteReadError
// when it is cut short. Raises KavelinError when memory cannot be had.
LoadResult StartView(const ImageGeometry& G, const View& Shown, RowSource& Source, Picture& Display,
                     FilePalette& Palette);

// Reads the display rectangle Strip of View into Display (made by
// StartView, or holding an earlier view of the same scale): the file rows
// and, of each, the columns that the strip shows, nothing else. The pixels
// are those a load of the whole view gives, wherever the strip lies.
LoadResult LoadViewStrip(const ImageGeometry& G, const View& Shown, const ClientRect& Strip, RowSource& Source,
                         Picture& Display, const FilePalette& Palette, LoadProgress& Progress);

// The pixel reads of LoadViewStrip, in the order in which it makes them.
std::vector<FileSpan> ViewReads(const ImageGeometry& G, const View& Shown, const ClientRect& Strip);

// Moves every pixel of Display, of 8 or 24 bits, by (Dx, Dy): pixel (x, y) goes to
// (x + Dx, y + Dy); what leaves the picture is dropped, and the pixels that
// nothing moved onto keep what they held.
void ShiftPixels(Picture& Display, int Dx, int Dy);
