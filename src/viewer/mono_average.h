#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Averages the areas of a 1-bit picture into levels between its two colours,
// so that a picture far larger than the screen shows its thin lines as blends
// instead of losing them. The picture of W x H pixels is cut into Tw x Th
// areas: area (Tx, Ty) holds columns Tx * W / Tw up to (Tx + 1) * W / Tw and
// rows Ty * H / Th up to (Ty + 1) * H / Th (rows counted from the top). Its
// level is the share of set bits among the pixels of the rows taken, 0 none
// to 255 all.
//
// Every row of an area is taken while they are at most MostRows rows holding
// at most RowBudget bytes (the budget: about what the page cache hands over
// in the time an 8-bit view of as many pixels takes), so that a line one
// pixel thin weighs in each display row as much as it does in the picture.
// Past the budget as many rows are taken as it holds, but never fewer than
// LeastRows: one from each of that many equal bands of the area, at a place
// in its band that changes from band to band and from area to area
// (SampleRow), so that no row of a regular pattern, a grid, is taken in every
// area or in none. The work then follows the shown picture, not the file:
// at most MostRows rows and about RowBudget bytes for each display row.
//
// Rows are added as bytes in the file's layout (8 pixels a byte, the leftmost
// in the most significant bit), each row's first byte holding Lead bits before
// column 0; the rows of an area may come in any order, in pieces, several at
// a time. Pixels never added count as MissingBit, the colour a picture shows
// where the file holds no pixels.
class MonoAverager
{
public:
    static constexpr int MostRows = 40;
    static constexpr std::uint64_t RowBudget = 320 << 10;
    static constexpr int LeastRows = 4;

    MonoAverager(std::int64_t W, std::int64_t H, int Tw, int Th, bool MissingBit = true, int Lead = 0);

    // The bytes of each row that hold its pixels (Lead bits and W columns).
    std::uint64_t RowBytes() const { return FRowBytes; }

    // How many rows of area row Ty are taken: all of them within the budget.
    int Samples(int Ty) const;
    // Row I (0 to Samples(Ty) - 1, from the top) of them: of an area of n
    // rows from r0, row r0 + I when all are taken, else a row of the I-th of
    // Samples(Ty) equal bands, [r0 + I * n / k, r0 + (I + 1) * n / k).
    std::int64_t SampleRow(int Ty, int I) const;

    // Adds bytes From up to From + Count of each of Rows, rows of the current
    // area row: each points at byte From of its row. Bits before column 0 and
    // from column W on are left out.
    void AddRows(std::span<const std::uint8_t* const> Rows, std::uint64_t From, std::uint64_t Count);

    // Writes the levels of area row Ty (Tw bytes) to Out and starts the next
    // area row; the pixels of its taken rows that were not added count as
    // MissingBit.
    void Finish(int Ty, std::uint8_t* Out);

private:
    std::int64_t Column(int Tx) const { return FColumns[static_cast<std::size_t>(Tx)]; }
    std::int64_t Row(int Ty) const { return static_cast<std::int64_t>(Ty) * FH / FTh; }
    int AreaColumn(std::int64_t X) const;
    template <std::size_t Planes>
    void AddPass(std::span<const std::uint8_t* const> Rows, std::uint64_t From, std::uint64_t Count);

    std::int64_t FW, FH;
    int FTw, FTh;
    bool FMissingBit;
    int FLead;
    std::uint64_t FRowBytes;
    std::int64_t FMostRows;
    std::vector<std::int64_t> FColumns; // the first column of each area, and W
    std::vector<std::uint64_t> FOnes;   // set bits added to each area of the current area row
    std::vector<std::uint64_t> FAdded;  // pixels added to each area of the current area row
};

// The level of Ones set bits among Total, rounded: 0 to 255; 255 when Total
// is 0.
std::uint8_t GreyLevel(std::uint64_t Ones, std::uint64_t Total);

// Averages a picture whose rows are all in memory into Out, one area row after
// the other: RowAt(Y) is the first byte of picture row Y (from the top), its
// Lead bits before column 0, and OutRow(Ty) the Tw levels of area row Ty.
template <class RowAt, class OutRow> void AverageHeldRows(MonoAverager& Average, int Th, RowAt&& RowOf, OutRow&& Out)
{
    std::vector<const std::uint8_t*> Rows;
    for (int Ty = 0; Ty < Th; ++Ty) {
        Rows.resize(static_cast<std::size_t>(Average.Samples(Ty)));
        for (std::size_t I = 0; I < Rows.size(); ++I)
            Rows[I] = RowOf(Average.SampleRow(Ty, static_cast<int>(I)));
        Average.AddRows(Rows, 0, Average.RowBytes());
        Average.Finish(Ty, Out(Ty));
    }
}
