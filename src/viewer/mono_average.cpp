#include "viewer/mono_average.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

// Words are read from the bytes as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// Set bits of a word. (By hand: the machines the program is built for need
// not have a population count instruction, and the library's fallback is a
// call per word.)
constexpr int Ones(std::uint64_t X)
{
    X = X - (X >> 1 & 0x5555555555555555u);
    X = (X & 0x3333333333333333u) + (X >> 2 & 0x3333333333333333u);
    X = (X + (X >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((X * 0x0101010101010101u) >> 56);
}

// Count bytes (at most 8) from Bytes as a word in memory order, the bytes
// past them 0: pixel I of the word is bit 7 - I % 8 of byte I / 8.
inline std::uint64_t WordAt(const std::uint8_t* Bytes, std::size_t Count)
{
    std::uint64_t Word = 0;
    std::memcpy(&Word, Bytes, Count);
    return Word;
}

// A word with its bytes in the other order: pixel I of a word in memory
// order becomes its bit 63 - I.
inline std::uint64_t Swapped(std::uint64_t X)
{
    X = (X & 0x00000000FFFFFFFFu) << 32 | (X >> 32);
    X = (X & 0x0000FFFF0000FFFFu) << 16 | (X >> 16 & 0x0000FFFF0000FFFFu);
    return (X & 0x00FF00FF00FF00FFu) << 8 | (X >> 8 & 0x00FF00FF00FF00FFu);
}

// Bits 63 - First down to 64 - Last of a word: its pixels First up to Last
// (0 to 64) once Swapped.
inline std::uint64_t BitsBetween(int First, int Last)
{
    return (~std::uint64_t{0} >> First) & (Last == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> Last));
}

// Counts of pixels in bit planes: plane K holds bit K of each pixel's count.

// Adds Carry, pixels of weight 2^From each, to the counts of Plane.
template <std::size_t From, std::size_t Planes, std::size_t... K>
inline void CarryInto(std::array<std::uint64_t, Planes>& Plane, std::uint64_t Carry, std::index_sequence<K...>)
{
    std::uint64_t Next = 0;
    ((Next = Plane[From + K] & Carry, Plane[From + K] ^= Carry, Carry = Next), ...);
}
template <std::size_t From, std::size_t Planes> inline void CarryInto(std::array<std::uint64_t, Planes>& Plane, std::uint64_t Carry)
{
    CarryInto<From>(Plane, Carry, std::make_index_sequence<Planes - From>());
}

// Plane + A + B, bit by bit: the sum bits into Plane, the carries returned.
inline std::uint64_t FullAdd(std::uint64_t& Plane, std::uint64_t A, std::uint64_t B)
{
    const std::uint64_t Sum = Plane ^ A;
    const std::uint64_t Carry = (Plane & A) | (Sum & B);
    Plane = Sum ^ B;
    return Carry;
}

// The counts of the pixels of Bytes bytes (8, or fewer when Whole is false)
// from byte Byte of each row of Rows, in Planes planes. (A function of its
// own, with planes of its own, so that they stay in registers.)
template <std::size_t Planes, bool Whole>
std::array<std::uint64_t, Planes> SumWords(std::span<const std::uint8_t* const> Rows, std::uint64_t Byte,
                                           std::size_t Bytes)
{
    std::array<std::uint64_t, Planes> Plane{};
    auto Word = [&](std::size_t R) { return WordAt(Rows[R] + Byte, Whole ? 8 : Bytes); };
    std::size_t R = 0;
    if constexpr (Planes >= 3) {
        // Four rows at a time, through full adders: a carry goes on to the
        // planes above once, not for each row.
        for (; R + 4 <= Rows.size(); R += 4) {
            const std::uint64_t Twos = FullAdd(Plane[0], Word(R), Word(R + 1));
            const std::uint64_t MoreTwos = FullAdd(Plane[0], Word(R + 2), Word(R + 3));
            CarryInto<2>(Plane, FullAdd(Plane[1], Twos, MoreTwos));
        }
    }
    for (; R < Rows.size(); ++R)
        CarryInto<0>(Plane, Word(R));
    return Plane;
}

// The sum of the counts held in Plane of the pixels of Mask.
template <std::size_t... K>
inline std::uint64_t Counted(const std::array<std::uint64_t, sizeof...(K)>& Plane, std::uint64_t Mask,
                             std::index_sequence<K...>)
{
    return ((static_cast<std::uint64_t>(Ones(Plane[K] & Mask)) << K) + ...);
}

// A mix of the bits of X in which each bit of X changes about half of the
// result's (SplitMix64's finaliser): where in its band a taken row lies.
std::uint64_t Mixed(std::uint64_t X)
{
    X += 0x9E3779B97F4A7C15u;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9u;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBu;
    return X ^ (X >> 31);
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

MonoAverager::MonoAverager(std::int64_t W, std::int64_t H, int Tw, int Th, bool MissingBit, int Lead)
    : FW(W), FH(H), FTw(Tw), FTh(Th), FMissingBit(MissingBit), FLead(Lead),
      FRowBytes((static_cast<std::uint64_t>(Lead + W) + 7) / 8),
      FMostRows(static_cast<std::int64_t>(std::clamp<std::uint64_t>(RowBudget / FRowBytes, LeastRows, MostRows))),
      FColumns(static_cast<std::size_t>(Tw) + 1), FOnes(static_cast<std::size_t>(Tw)), FAdded(static_cast<std::size_t>(Tw))
{
    for (int Tx = 0; Tx <= Tw; ++Tx)
        FColumns[static_cast<std::size_t>(Tx)] = static_cast<std::int64_t>(Tx) * W / Tw;
}

int MonoAverager::Samples(int Ty) const
{
    return static_cast<int>(std::min(Row(Ty + 1) - Row(Ty), FMostRows));
}

std::int64_t MonoAverager::SampleRow(int Ty, int I) const
{
    const std::int64_t First = Row(Ty), Rows = Row(Ty + 1) - First;
    if (Rows <= FMostRows)
        return First + I;
    const std::int64_t Bands = FMostRows;
    const std::int64_t Start = First + I * Rows / Bands;
    const std::int64_t Length = First + (I + 1) * Rows / Bands - Start;
    const std::uint64_t Place = Mixed(static_cast<std::uint64_t>(Ty) << 32 | static_cast<std::uint32_t>(I));
    return Start + static_cast<std::int64_t>(Place % static_cast<std::uint64_t>(Length));
}

// The area that holds column X: the last one that starts at or before it.
int MonoAverager::AreaColumn(std::int64_t X) const
{
    return static_cast<int>(std::upper_bound(FColumns.begin() + 1, FColumns.end() - 1, X) - FColumns.begin() - 1);
}

void MonoAverager::AddRows(std::span<const std::uint8_t* const> Rows, std::uint64_t From, std::uint64_t Count)
{
    // The rows' counts of set bits are summed a word at a time in bit
    // planes (plane K holding bit K of each pixel's count), up to 255 rows at
    // once; each area then takes its bits of the planes once, not once a row.
    constexpr std::size_t Pass = 255;
    for (std::size_t First = 0; First < Rows.size(); First += Pass) {
        const std::span<const std::uint8_t* const> Part = Rows.subspan(First, std::min(Pass, Rows.size() - First));
        switch (std::bit_width(Part.size())) {
        case 1: AddPass<1>(Part, From, Count); break;
        case 2: AddPass<2>(Part, From, Count); break;
        case 3: AddPass<3>(Part, From, Count); break;
        case 4: AddPass<4>(Part, From, Count); break;
        case 5: AddPass<5>(Part, From, Count); break;
        case 6: AddPass<6>(Part, From, Count); break;
        case 7: AddPass<7>(Part, From, Count); break;
        default: AddPass<8>(Part, From, Count); break;
        }
    }
}

template <std::size_t Planes>
void MonoAverager::AddPass(std::span<const std::uint8_t* const> Rows, std::uint64_t From, std::uint64_t Count)
{
    // The columns of the bytes, as far as the picture has them.
    const std::int64_t Start = static_cast<std::int64_t>(From * 8) - FLead;
    const std::int64_t Begin = std::max<std::int64_t>(Start, 0);
    const std::int64_t End = std::min(static_cast<std::int64_t>((From + Count) * 8) - FLead, FW);
    if (Begin >= End)
        return;
    const std::uint64_t Added = Rows.size();
    int Tx = AreaColumn(Begin);
    for (int Area = Tx; Area < FTw && Column(Area) < End; ++Area)
        FAdded[static_cast<std::size_t>(Area)] +=
            Added * static_cast<std::uint64_t>(std::min(Column(Area + 1), End) - std::max(Column(Area), Begin));
    // Word by word from the byte that holds column Begin.
    const std::uint64_t LastByte = static_cast<std::uint64_t>(End - 1 - Start) / 8 + 1;
    for (std::uint64_t Byte = static_cast<std::uint64_t>(Begin - Start) / 8; Byte < LastByte; Byte += 8) {
        const std::size_t Bytes = static_cast<std::size_t>(std::min<std::uint64_t>(8, LastByte - Byte));
        std::array<std::uint64_t, Planes> Plane = Bytes == 8 ? SumWords<Planes, true>(Rows, Byte, 8)
                                                            : SumWords<Planes, false>(Rows, Byte, Bytes);
        for (std::uint64_t& Bits : Plane)
            Bits = Swapped(Bits);
        // The word's columns, cut where the areas meet.
        const std::int64_t WordStart = Start + static_cast<std::int64_t>(Byte * 8);
        const std::int64_t WordEnd = std::min(WordStart + 64, End);
        for (std::int64_t X = std::max(WordStart, Begin); X < WordEnd;) {
            const std::int64_t Next = std::min(Column(Tx + 1), WordEnd);
            const std::uint64_t Mask =
                BitsBetween(static_cast<int>(X - WordStart), static_cast<int>(Next - WordStart));
            FOnes[static_cast<std::size_t>(Tx)] += Counted(Plane, Mask, std::make_index_sequence<Planes>());
            if (Next == Column(Tx + 1))
                ++Tx;
            X = Next;
        }
    }
}

void MonoAverager::Finish(int Ty, std::uint8_t* Out)
{
    const std::uint64_t Rows = static_cast<std::uint64_t>(Samples(Ty));
    for (int Tx = 0; Tx < FTw; ++Tx) {
        const std::size_t T = static_cast<std::size_t>(Tx);
        const std::uint64_t Pixels = Rows * static_cast<std::uint64_t>(Column(Tx + 1) - Column(Tx));
        const std::uint64_t Missing = Pixels - std::min(Pixels, FAdded[T]);
        Out[Tx] = GreyLevel(FOnes[T] + (FMissingBit ? Missing : 0), Pixels);
    }
    std::fill(FOnes.begin(), FOnes.end(), 0);
    std::fill(FAdded.begin(), FAdded.end(), 0);
}
