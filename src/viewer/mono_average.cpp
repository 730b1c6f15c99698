#include "viewer/mono_average.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Set bits of each byte value. (A table: the machines the program is built
// for need not have a population count instruction, and the library's
// fallback is a call per word.)
constexpr auto OnesOfByte = [] {
    std::array<std::uint8_t, 256> Table{};
    for (int V = 1; V < 256; ++V)
        Table[static_cast<std::size_t>(V)] = static_cast<std::uint8_t>((V & 1) + Table[static_cast<std::size_t>(V >> 1)]);
    return Table;
}();

} // namespace

std::uint8_t GreyLevel(std::uint64_t Ones, std::uint64_t Total)
{
    if (Total == 0)
        return 255;
    // 255 * Ones must not overflow: huge areas are counted a little coarser.
    const int Shift = std::max(0, static_cast<int>(std::bit_width(Total)) - 55);
    Ones >>= Shift;
    Total >>= Shift;
    return static_cast<std::uint8_t>((255 * Ones + Total / 2) / Total);
}

MonoAverager::MonoAverager(std::int64_t W, std::int64_t H, int Tw, int Th, bool MissingBit)
    : FW(W), FH(H), FTw(Tw), FTh(Th), FMissingBit(MissingBit), FColumns(static_cast<std::size_t>(Tw) + 1),
      FOnes(static_cast<std::size_t>(Tw))
{
    for (int Tx = 0; Tx <= Tw; ++Tx)
        FColumns[static_cast<std::size_t>(Tx)] = static_cast<std::int64_t>(Tx) * W / Tw;
}

int MonoAverager::Samples(int Ty) const
{
    return static_cast<int>(std::min<std::int64_t>(Row(Ty + 1) - Row(Ty), MostSamples));
}

std::int64_t MonoAverager::SampleRow(int Ty, int I) const
{
    const std::int64_t First = Row(Ty), Rows = Row(Ty + 1) - First;
    if (Rows <= MostSamples)
        return First + I;
    return First + (2 * static_cast<std::int64_t>(I) + 1) * Rows / (2 * MostSamples);
}

// The area that holds column X: the last one that starts at or before it.
int MonoAverager::AreaColumn(std::int64_t X) const
{
    return static_cast<int>(std::upper_bound(FColumns.begin() + 1, FColumns.end() - 1, X) - FColumns.begin() - 1);
}

void MonoAverager::AddBits(const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count)
{
    const std::int64_t End = std::min(First + Count, FW);
    std::int64_t X = std::max<std::int64_t>(First, 0);
    if (X >= End)
        return;
    // The set bits before each area's first column, counted on in one pass
    // over the bytes; an area's count is the difference of two of them.
    std::uint64_t Whole = 0; // set bits in the bytes before byte Counted
    std::uint64_t Counted = 0;
    auto OnesBefore = [&](std::int64_t Column) {
        const std::uint64_t Bit = static_cast<std::uint64_t>(Column - First);
        for (; Counted < Bit >> 3; ++Counted)
            Whole += OnesOfByte[Bytes[Counted]];
        const unsigned Part = Bit & 7;
        return Part ? Whole + OnesOfByte[Bytes[Counted] & (0xFF00u >> Part) & 0xFF] : Whole;
    };
    std::uint64_t Before = OnesBefore(X);
    for (int Tx = AreaColumn(X); X < End; ++Tx) {
        X = std::min(Column(Tx + 1), End);
        const std::uint64_t Upto = OnesBefore(X);
        FOnes[static_cast<std::size_t>(Tx)] += Upto - Before;
        Before = Upto;
    }
}

void MonoAverager::EndRow(std::int64_t Seen)
{
    std::int64_t X = std::max<std::int64_t>(Seen, 0);
    for (int Tx = X < FW ? AreaColumn(X) : 0; X < FW; ++Tx) {
        const std::int64_t Next = Column(Tx + 1);
        if (FMissingBit)
            FOnes[static_cast<std::size_t>(Tx)] += static_cast<std::uint64_t>(Next - X);
        X = Next;
    }
    ++FRowsAdded;
}

void MonoAverager::Finish(int Ty, std::uint8_t* Out)
{
    const std::uint64_t Rows = static_cast<std::uint64_t>(Samples(Ty));
    const std::uint64_t Missing = Rows - std::min<std::uint64_t>(Rows, static_cast<std::uint64_t>(FRowsAdded));
    for (int Tx = 0; Tx < FTw; ++Tx) {
        const std::uint64_t Columns = static_cast<std::uint64_t>(Column(Tx + 1) - Column(Tx));
        Out[Tx] = GreyLevel(FOnes[static_cast<std::size_t>(Tx)] + (FMissingBit ? Missing * Columns : 0), Rows * Columns);
    }
    std::fill(FOnes.begin(), FOnes.end(), 0);
    FRowsAdded = 0;
}
