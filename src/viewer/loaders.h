#pragma once

#include "viewer/bmp_header.h"

#include "viewer/picture.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class RowSource;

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
