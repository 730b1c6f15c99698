#pragma once

// The loaders: what reads a picture, a fragment of it or a view of it from a
// BMP file of any kind into the display the window shows. Three routines do
// the reading (direct, sampling, smoothing), each through the row decoders of
// viewer/bmp/; which one runs is chosen here too.

#include "viewer/bmp/bmp_header.h"
#include "viewer/fitting.h"
#include "viewer/load_progress.h"
#include "viewer/picture.h"
#include "viewer/view.h"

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
    // A part that fits the client area is shown as large as it allows (up
    // to MaxZoom), not at 1:1: a fragment selected on an enlarged view.
    bool Enlarge = false;
};

// Every loader gives Display a new image of the format and size it builds
// and fills it bottom row first. Raises KavelinError, before it reads
// anything, when PartProblem finds fault with the part, and when the file
// fails or memory for the picture cannot be had.
//
// Pictures of 2 to 8 bits (run-length ones too) are shown through a colour
// table: an 8-bit display when sampled or at full size, 24 bits when
// smoothed ("8" below). Pictures of 16 to 32 bits are shown in 24 bits, or
// 32 with their alpha channel ("24" below). What the file does not hold (rows
// past its end, pixels a run-length file never sets) shows the background
// colour of the file (BackgroundOf) in every loader.
//
// Every loader reads only the file rows of the part, and of each row only the
// bytes of the part's columns; rows and bytes past the end of the file are not
// read. The fitting loaders read, of each row, the bytes around the columns
// they sample (with the right-hand neighbour that smoothing reads with weight
// 0): one read from the part's first to its last column where the sampled
// columns lie close together, separate reads around each where they lie far
// apart. A run-length file is read through its index (ImageGeometry::Runs):
// the codes of each row shown, from the start the index keeps at or below it
// (the row's own unless the picture has more than RunIndex::MostKept rows),
// nothing else.
//
// Direct: the part at full size. A 1-bit picture's rows are read straight into
// a 1-bit display with the file's two colours.
LoadResult LoadMono(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadFull8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadFull24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// Sampling: one file pixel per display pixel, one file row per display row.
LoadResult LoadScaled8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// Smoothing: a bilinear blend of the 2 x 2 file pixels around each sample
// point, two file rows per display row; colours, not indices, are blended.
LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);
// A 1-bit picture too large to hold whole: fitted into an 8-bit display whose
// 256 entries blend the file's two colours (BlendTable), each display pixel
// the share of the second colour in its area of the picture (MonoAverager).
// The rows of each area that the averager takes are read, in the order they
// are stored: all of them within its budget, so that the time follows the
// display, not the file.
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

// The size in which the window shows a whole 1-bit picture in the client
// area: its own where it fits; else, held whole (Held), where the image view
// draws it shrunk (PictureAreaIn), and where it is not held as LoadMonoFitted
// fits it.
Size MonoShownSize(const ImageGeometry& G, Size Client, bool Held);

// The loader for a fragment of a picture of BitCount bits, Fits telling
// whether the fragment fits the client area: as ChooseLoader; None for 1 bit
// (no selection starts on a 1-bit picture).
LoaderKind ChooseFragmentLoader(int BitCount, bool Fits, bool Antialiasing);

// Runs the chosen loader; None gives Stopped and leaves Display alone.
LoadResult RunLoader(LoaderKind Kind, const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress);

// Makes G ready for loading from Source: a run-length file is indexed
// (RunIndex::Build) unless it already is. Stopped when Progress says so.
LoadResult PrepareGeometry(ImageGeometry& G, RowSource& Source, LoadProgress& Progress);

// How many of the picture's rows a file of FileSize bytes lacks in whole or
// in part: 0 for a complete file. A run-length file counts the rows its codes
// do not reach before the file ends (none when they end as the format says),
// once it is indexed.
std::int64_t MissingRows(const ImageGeometry& G, std::uint64_t FileSize);

// A stretch of file bytes that a load reads.
struct FileSpan
{
    std::uint64_t Position = 0;
    std::uint64_t Count = 0;
    bool operator==(const FileSpan&) const = default;
};

// The pixel reads of the loader of kind Kind for Job, in the order in which it
// makes them, for a file that holds every row (a run-length file: the codes of
// each row read, as its index gives them); empty for None, for LoadMonoFitted,
// which reads the rows in blocks, and for a part that PartProblem refuses. The
// fitting loaders announce these to their source ahead of reading them, and
// the benchmark reads the same list.
std::vector<FileSpan> LoadReads(LoaderKind Kind, const LoadJob& Job);

// Views: the picture at any scale and place (viewer/view.h), read from the
// file, whole or a strip at a time.

// The loader of a view of a picture of BitCount bits: sampling or smoothing
// as the view says (Scaled8, Scaled24, Smooth8, Smooth24); None for 1 bit.
LoaderKind ViewLoader(int BitCount, const View& Shown);

// A new display for View (of a picture of 2 bits and more), of its size, in
// the format that its loader fills (the colour table of an indexed picture
// with it), in the memory of Display where that is a picture of that size
// and format whose pixels nothing else shares. Its pixels are left for the
// read of the whole view that follows (LoadViewStrip), which writes every
// one: the file's background colour where the file holds no pixel. Raises
// KavelinError when memory cannot be had.
void StartView(const ImageGeometry& G, const View& Shown, Picture& Display);

// Reads the display rectangle Strip of View into Display (made by
// StartView, or holding an earlier view of the same scale): the file rows
// and, of each, the columns that the strip shows, nothing else. The pixels
// are those a load of the whole view gives, wherever the strip lies.
LoadResult LoadViewStrip(const ImageGeometry& G, const View& Shown, const ClientRect& Strip, RowSource& Source,
                         Picture& Display, LoadProgress& Progress);

// The pixel reads of LoadViewStrip, in the order in which it makes them.
std::vector<FileSpan> ViewReads(const ImageGeometry& G, const View& Shown, const ClientRect& Strip);

// Moves every pixel of Display, of 8, 24 or 32 bits, by (Dx, Dy): pixel (x, y) goes to
// (x + Dx, y + Dy); what leaves the picture is dropped, and the pixels that
// nothing moved onto keep what they held.
void ShiftPixels(Picture& Display, int Dx, int Dy);
