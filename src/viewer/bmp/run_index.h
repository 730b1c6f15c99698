#pragma once

// Run-length files (RLE8, RLE4): their rows have no fixed place in the file,
// so the file's codes are walked once when it is opened and places where
// rows' codes begin are kept (RunIndex); a view then decodes only the rows it
// shows, each from the kept place nearest below it.
//
// The codes, two bytes each: a count n > 0 and an index (RLE4: two indices
// taking turns) give n pixels; 0 and n >= 3 give n indices as they are (padded
// to two bytes); 0 0 ends the row, 0 1 ends the picture, 0 2 dx dy moves dx
// pixels right and dy rows up. Pixels that the codes never set, and those of
// rows that the file ends before, show the background.

#include "viewer/bmp/bmp_header.h"
#include "viewer/load_progress.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RowSource;

class RunIndex
{
public:
    // Where a stored row's codes begin is kept for every row of a picture of
    // up to MostKept rows. A taller one is cut into stretches of Spacing()
    // rows, MostKept at most, and the first row start that the codes reach in
    // each stretch is kept; so is the first one after each share of the
    // codes: 1 / MostKept of them, or LeastShare bytes where that is more.
    // The index thus holds at most 2 * MostKept starts (32 MiB) whatever the
    // file claims, and a row is decoded by walking the codes from the kept
    // start at or below it: through less than a stretch of rows and a share
    // of the codes besides its own.
    static constexpr std::int64_t MostKept = 1 << 20;
    static constexpr std::uint64_t LeastShare = 64 << 10;

    // Walks every code of the file's pixel data once, in order, reading it
    // a block at a time, and keeps row starts as above (Kept in place of
    // MostKept). Stopped when Progress says so. The index grows with the
    // rows the codes reach: rows that a move skips whole, and rows the
    // header claims past the codes, cost nothing.
    static LoadResult Build(const ImageGeometry& G, RowSource& Source, LoadProgress& Progress,
                            std::shared_ptr<const RunIndex>& Out, std::int64_t Kept = MostKept);

    // Where the walk to stored row Row (0 first in the file) begins: the
    // kept start at or below it (Row's own in a picture of one row a
    // stretch), as the place of its codes, the stored row they begin
    // (StartRow) and the column they start at (past 0 after a move into the
    // row); End, where the codes of the next kept start begin (or the walk
    // ended). None for a row that no code reaches, as far as the index tells
    // without a walk.
    struct RowStart
    {
        std::uint64_t Offset;
        std::int64_t StartRow;
        std::int64_t Column;
        std::uint64_t End;
    };
    std::optional<RowStart> StartOf(std::int64_t Row) const;

    // The rows, as stored, whose codes the file holds whole: every row when
    // the codes end the picture (or its last row), else the rows before the
    // one the file ends in.
    std::int64_t CompleteRows() const { return FComplete; }

    // The rows of a stretch (1: every row start is kept), and the row
    // starts kept.
    std::int64_t Spacing() const { return FSpacing; }
    std::size_t StartsKept() const { return FStarts.size(); }

    // The memory the index holds.
    std::uint64_t Bytes() const;

private:
    // A kept row start. Codes that start past the columns a view asks for
    // (up to Width: the smoothing neighbour of the last column) set none of
    // them however far past they start, so the column is kept up to
    // Width + 1.
    struct Start
    {
        std::uint64_t Offset;
        std::uint32_t Row;
        std::uint32_t Column;
    };
    std::vector<Start> FStarts; // by row
    std::int64_t FSpacing = 1;
    std::int64_t FLastRow = 0;  // the last row whose codes begin
    std::uint64_t FDataEnd = 0; // where the walk ended
    std::int64_t FComplete = 0;
};

// Decodes file row Row (from the bottom) of a run-length picture: Out[i]
// gets the index of file column Columns[i] (ascending), or Unset where the
// codes set no pixel. Reads the codes from the row's kept start
// (RunIndex::StartOf) up to the row's end from the file, a block at a time,
// into Buffer, which the caller keeps from one row to the next.
constexpr std::uint32_t Unset = 0x100;
void DecodeRunRow(const ImageGeometry& G, RowSource& Source, std::int64_t Row, const std::vector<std::int64_t>& Columns,
                  std::uint32_t* Out, std::vector<std::uint8_t>& Buffer);
