#pragma once

#include <cstdint>
#include <vector>

// Averages the areas of a 1-bit picture into levels between its two colours,
// so that a picture far larger than the screen shows its thin lines as blends
// instead of losing them. The picture of W x H pixels is cut into Tw x Th
// areas: area (Tx, Ty) holds columns Tx * W / Tw up to (Tx + 1) * W / Tw and
// rows Ty * H / Th up to (Ty + 1) * H / Th (rows counted from the top). Of an
// area's rows at most MostSamples are taken, evenly spread (SampleRow), so
// that the work follows the shown picture, not the file; its level is the
// share of set bits among their pixels, 0 none to 255 all.
//
// Rows are added one at a time, each as bit runs in the file's layout (8
// pixels a byte, the leftmost in the most significant bit); the rows of an
// area may come in any order. Pixels never added count as MissingBit, the
// colour a picture shows where the file holds no pixels.
class MonoAverager
{
public:
    static constexpr int MostSamples = 4;

    MonoAverager(std::int64_t W, std::int64_t H, int Tw, int Th, bool MissingBit = true);

    // How many rows of area row Ty are taken: all of them up to MostSamples.
    int Samples(int Ty) const;
    // Row I (0 to Samples(Ty) - 1, from the top) of them: of an area of n
    // rows from r0, row r0 + I when n is at most MostSamples, else the row
    // in the middle of the I-th of MostSamples equal bands,
    // r0 + (2I + 1) * n / (2 * MostSamples).
    std::int64_t SampleRow(int Ty, int I) const;

    // Adds Count pixels of the current row from column First on; Bytes[0]
    // holds column First in its most significant bit. Columns before 0 are
    // left out (a picture whose first column lies inside a byte).
    void AddBits(const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count);

    // Ends the current row; its columns from Seen on that were not added
    // count as MissingBit.
    void EndRow(std::int64_t Seen);

    // Writes the levels of area row Ty (Tw bytes) to Out and starts the next
    // area row; its sampled rows that were not added count as MissingBit.
    void Finish(int Ty, std::uint8_t* Out);

private:
    std::int64_t Column(int Tx) const { return FColumns[static_cast<std::size_t>(Tx)]; }
    std::int64_t Row(int Ty) const { return static_cast<std::int64_t>(Ty) * FH / FTh; }
    int AreaColumn(std::int64_t X) const;

    std::int64_t FW, FH;
    int FTw, FTh;
    bool FMissingBit;
    std::vector<std::int64_t> FColumns; // the first column of each area, and W
    std::vector<std::uint64_t> FOnes; // set bits added to each area of the current area row
    std::int64_t FRowsAdded = 0;
};

// The level of Ones set bits among Total, rounded: 0 to 255; 255 when Total
// is 0.
std::uint8_t GreyLevel(std::uint64_t Ones, std::uint64_t Total);
