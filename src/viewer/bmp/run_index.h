#pragma once

// Run-length files (RLE8, RLE4): their rows have no fixed place in the file,
// so the file's codes are walked once when it is opened and the place where
// each row's codes begin is kept (RunIndex); a view then decodes only the
// rows it shows, each from its own place.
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
    // Walks every code of the file's pixel data once, in order, reading it
    // a block at a time, and keeps where each row's codes begin. Stopped when
    // Progress says so. The index grows with the rows the codes reach: rows
    // that a move skips whole, and rows the header claims past the codes,
    // cost nothing.
    static LoadResult Build(const ImageGeometry& G, RowSource& Source, LoadProgress& Progress,
                            std::shared_ptr<const RunIndex>& Out);

    // Where the codes of stored row Row (0 first in the file) begin, the
    // column they start at (past 0 after a move into the row), and where the
    // codes after them begin; none for a row that no code reaches.
    struct RowStart
    {
        std::uint64_t Offset;
        std::int64_t Column;
        std::uint64_t End;
    };
    std::optional<RowStart> StartOf(std::int64_t Row) const;

    // The rows, as stored, whose codes the file holds whole: every row when
    // the codes end the picture (or its last row), else the rows before the
    // one the file ends in.
    std::int64_t CompleteRows() const { return FComplete; }

    // The memory the index holds.
    std::uint64_t Bytes() const;

private:
    // Rows that follow one another in the file, from FirstRow on; the first
    // starts at Column, the rest at column 0. Their starts are FStarts from
    // FirstIndex on, up to the next segment's.
    struct Segment
    {
        std::int64_t FirstRow;
        std::size_t FirstIndex;
        std::int64_t Column;
    };
    std::vector<std::uint64_t> FStarts;
    std::vector<Segment> FSegments;
    std::uint64_t FDataEnd = 0; // where the walk ended
    std::int64_t FComplete = 0;
};

// Decodes file row Row (from the bottom) of a run-length picture: Out[i]
// gets the index of file column Columns[i] (ascending), or Unset where the
// codes set no pixel. Reads the row's codes from the file, a block at a
// time, into Buffer, which the caller keeps from one row to the next.
constexpr std::uint32_t Unset = 0x100;
void DecodeRunRow(const ImageGeometry& G, RowSource& Source, std::int64_t Row, const std::vector<std::int64_t>& Columns,
                  std::uint32_t* Out, std::vector<std::uint8_t>& Buffer);
