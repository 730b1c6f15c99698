#include "viewer/mono_average.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Set bits among bits From up to To of Bytes, bit 0 being the most
// significant bit of Bytes[0].
std::uint64_t CountOnes(const std::uint8_t* Bytes, std::uint64_t From, std::uint64_t To)
{
    if (From >= To)
        return 0;
    std::uint64_t I = From >> 3;
    const std::uint64_t Last = (To - 1) >> 3;
    const std::uint8_t Lead = static_cast<std::uint8_t>(0xFF >> (From & 7));
    const std::uint8_t Tail = static_cast<std::uint8_t>(0xFF << (7 - ((To - 1) & 7)));
    if (I == Last)
        return std::popcount(static_cast<std::uint8_t>(Bytes[I] & Lead & Tail));
    std::uint64_t Ones = std::popcount(static_cast<std::uint8_t>(Bytes[I] & Lead));
    for (++I; I + 8 <= Last; I += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Bytes + I, 8);
        Ones += std::popcount(Word);
    }
    for (; I < Last; ++I)
        Ones += std::popcount(Bytes[I]);
    return Ones + std::popcount(static_cast<std::uint8_t>(Bytes[Last] & Tail));
}

// The area, of Areas cutting a side of Size pixels, that holds pixel P: area
// T holds pixels Start(T) up to Start(T + 1), Start(T) = T * Size / Areas.
int AreaOf(std::int64_t P, std::int64_t Size, int Areas)
{
    auto Start = [&](int T) { return static_cast<std::int64_t>(T) * Size / Areas; };
    int T = static_cast<int>(std::min<std::int64_t>(P * Areas / Size, Areas - 1));
    while (T + 1 < Areas && Start(T + 1) <= P)
        ++T;
    while (T > 0 && Start(T) > P)
        --T;
    return T;
}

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
    : FW(W), FH(H), FTw(Tw), FTh(Th), FMissingBit(MissingBit), FOnes(static_cast<std::size_t>(Tw))
{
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

int MonoAverager::AreaColumn(std::int64_t X) const { return AreaOf(X, FW, FTw); }

void MonoAverager::AddBits(const std::uint8_t* Bytes, std::int64_t First, std::int64_t Count)
{
    const std::int64_t End = std::min(First + Count, FW);
    std::int64_t X = std::max<std::int64_t>(First, 0);
    for (int Tx = X < End ? AreaColumn(X) : 0; X < End; ++Tx) {
        const std::int64_t Next = std::min(Column(Tx + 1), End);
        const std::uint64_t Ones = CountOnes(Bytes, static_cast<std::uint64_t>(X - First),
                                             static_cast<std::uint64_t>(Next - First));
        FOnes[static_cast<std::size_t>(Tx)] += Ones;
        X = Next;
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
