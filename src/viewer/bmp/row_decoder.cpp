#include "viewer/bmp/row_decoder.h"

#include "viewer/bmp/run_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

// A value's bytes in memory are a display pixel's: blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little);

namespace {

// Writes a value as a display pixel of Bytes bytes (1, 3 or 4).
template <int Bytes> void Put(std::uint8_t* Out, PixelValue Value)
{
    if constexpr (Bytes == 1)
        *Out = static_cast<std::uint8_t>(Value);
    else
        std::memcpy(Out, &Value, Bytes);
}

// Writes Count values, value x from Value(x), as display pixels of Bytes
// bytes: a 24-bit pixel as 4 bytes, whose last the next pixel writes over,
// the row's last one as its own 3; 8-bit pixels four at a time, with one
// store.
template <int Bytes, class ValueOf> void PutRow(std::uint8_t* Out, std::size_t Count, ValueOf&& Value)
{
    std::size_t X = 0;
    if constexpr (Bytes == 3)
        for (; X + 1 < Count; ++X, Out += 3) {
            const PixelValue V = Value(X);
            std::memcpy(Out, &V, 4);
        }
    if constexpr (Bytes == 1)
        for (; X + 4 <= Count; X += 4, Out += 4) {
            auto Byte = [&](std::size_t I) { return std::uint32_t{static_cast<std::uint8_t>(Value(I))}; };
            const std::uint32_t Four = Byte(X) | Byte(X + 1) << 8 | Byte(X + 2) << 16 | Byte(X + 3) << 24;
            std::memcpy(Out, &Four, 4);
        }
    for (; X < Count; ++X, Out += Bytes)
        Put<Bytes>(Out, Value(X));
}

// A direct-colour pixel's Bytes bytes, little-endian; Raw has 4 bytes from
// the pixel's start on.
template <int Bytes> std::uint32_t Word(const std::uint8_t* P)
{
    std::uint32_t Pixel;
    std::memcpy(&Pixel, P, 4);
    if constexpr (Bytes < 4)
        Pixel &= (std::uint32_t{1} << (8 * Bytes)) - 1;
    return Pixel;
}

// The value of a direct-colour pixel from its channels, each widened to 8
// bits; alpha 255 where there is no alpha channel.
template <class Channels> PixelValue ChannelValue(const Channels& C, std::uint32_t Pixel)
{
    const std::uint32_t Opaque = C.Alpha().Bits == 0 ? 0xFF000000u : 0;
    return Opaque | std::uint32_t{C.Alpha().Level(Pixel)} << 24 | std::uint32_t{C.Red().Level(Pixel)} << 16 |
           std::uint32_t{C.Green().Level(Pixel)} << 8 | C.Blue().Level(Pixel);
}

// The masks of a common layout, known when the program is built.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B, std::uint32_t A> struct FixedChannels
{
    static constexpr ChannelMask Red() { return ChannelMask::Of(R); }
    static constexpr ChannelMask Green() { return ChannelMask::Of(G); }
    static constexpr ChannelMask Blue() { return ChannelMask::Of(B); }
    static constexpr ChannelMask Alpha() { return ChannelMask::Of(A); }
    static constexpr std::array<std::uint32_t, 4> Masks{R, G, B, A};
    static constexpr int OutBytes = A == 0 ? 3 : 4; // a display pixel's bytes
};

// The masks as the file gives them.
struct GivenChannels
{
    const std::array<ChannelMask, 4>* C;
    const ChannelMask& Red() const { return (*C)[0]; }
    const ChannelMask& Green() const { return (*C)[1]; }
    const ChannelMask& Blue() const { return (*C)[2]; }
    const ChannelMask& Alpha() const { return (*C)[3]; }
};

// The layouts. Each gives the pixel at Place of a row (PixelPlace) as stored
// (Stored) and the value it shows as (Value); From makes it from the
// decoder's colour table and channels.

// Indices of Bits bits, the first pixel in a byte's high bits. An index of 8
// bits past the display's last entry for the file's indices (Limit) shows
// there; one of fewer bits never reaches it.
template <int Bits> struct IndexedLayout
{
    static constexpr int OutBytes = 1;
    std::uint32_t Limit;
    static IndexedLayout From(const IndexTable& Table, const std::array<ChannelMask, 4>&) { return {Table.Limit}; }
    std::uint32_t Stored(const std::uint8_t* Raw, std::uint64_t Place) const
    {
        if constexpr (Bits == 8)
            return Raw[Place >> 3];
        else
            return PackedIndex(Raw, Place, (1u << Bits) - 1);
    }
    PixelValue Value(std::uint32_t Index) const
    {
        if constexpr (Bits == 8)
            return std::min(Index, Limit);
        else
            return Index;
    }
};

// Direct colour: Bytes bytes a pixel, channels cut out by masks, fixed
// (FixedChannels) or given (GivenChannels).
template <int Bytes, class Channels> struct DirectLayout
{
    Channels C;
    // A display pixel's bytes, where the layout fixes them.
    static constexpr int OutBytes = [] {
        if constexpr (requires { Channels::OutBytes; })
            return Channels::OutBytes;
        else
            return 0;
    }();
    static DirectLayout From(const IndexTable&, const std::array<ChannelMask, 4>& Given)
    {
        if constexpr (std::is_same_v<Channels, GivenChannels>)
            return {{&Given}};
        else
            return {};
    }
    std::uint32_t Stored(const std::uint8_t* Raw, std::uint64_t Place) const { return Word<Bytes>(Raw + (Place >> 3)); }
    PixelValue Value(std::uint32_t Pixel) const { return ChannelValue(C, Pixel); }
};

using X8R8G8B8 = DirectLayout<4, FixedChannels<0xFF0000, 0xFF00, 0xFF, 0>>;
using A8R8G8B8 = DirectLayout<4, FixedChannels<0xFF0000, 0xFF00, 0xFF, 0xFF000000u>>;
using R8G8B8 = DirectLayout<3, FixedChannels<0xFF0000, 0xFF00, 0xFF, 0>>;
using R5G6B5 = DirectLayout<2, FixedChannels<0xF800, 0x07E0, 0x001F, 0>>;
using X1R5G5B5 = DirectLayout<2, FixedChannels<0x7C00, 0x03E0, 0x001F, 0>>;

} // namespace

template <class Layout>
void RowDecoder::DecodeWith(const RowDecoder& D, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                            std::size_t Count, PixelValue* Out)
{
    const Layout L = Layout::From(D.FTable, D.FChannels);
    for (std::size_t I = 0; I < Count; ++I)
        Out[I] = L.Value(L.Stored(Raw, PlaceAt[I]));
}

template <class Layout, int OutBytes>
void RowDecoder::SampleWith(const RowDecoder& D, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                            std::size_t Count, std::uint8_t* Out)
{
    const Layout L = Layout::From(D.FTable, D.FChannels);
    PutRow<OutBytes>(Out, Count, [&](std::size_t X) { return L.Value(L.Stored(Raw, PlaceAt[X])); });
}

template <class Layout> void RowDecoder::Use()
{
    FDecode = &DecodeWith<Layout>;
    if constexpr (Layout::OutBytes > 0)
        FSample = &SampleWith<Layout, Layout::OutBytes>;
    else
        FSample = FAlpha ? &SampleWith<Layout, 4> : &SampleWith<Layout, 3>;
}

void RowDecoder::ChooseRoutines()
{
    if (FIndexed) {
        switch (FBits) {
        case 1: Use<IndexedLayout<1>>(); break;
        case 2: Use<IndexedLayout<2>>(); break;
        case 4: Use<IndexedLayout<4>>(); break;
        default: Use<IndexedLayout<8>>(); break;
        }
        return;
    }
    std::array<std::uint32_t, 4> Masks;
    for (std::size_t I = 0; I < 4; ++I)
        Masks[I] = FChannels[I].Mask;
    auto Is = [&](auto Fixed) { return Masks == decltype(Fixed.C)::Masks; };
    if (FBits == 32 && Is(X8R8G8B8{}))
        Use<X8R8G8B8>();
    else if (FBits == 32 && Is(A8R8G8B8{}))
        Use<A8R8G8B8>();
    else if (FBits == 24 && Is(R8G8B8{}))
        Use<R8G8B8>();
    else if (FBits == 16 && Is(R5G6B5{}))
        Use<R5G6B5>();
    else if (FBits == 16 && Is(X1R5G5B5{}))
        Use<X1R5G5B5>();
    else if (FBits == 32)
        Use<DirectLayout<4, GivenChannels>>();
    else if (FBits == 24)
        Use<DirectLayout<3, GivenChannels>>();
    else
        Use<DirectLayout<2, GivenChannels>>();
}

RowDecoder::RowDecoder(const ImageGeometry& G)
    : FBits(G.BitCount), FWidth(G.Width), FIndexed(G.Family() != PixelFamily::Direct), FAlpha(false)
{
    if (FIndexed) {
        FTable = IndexTableOf(G.Layout);
        FBackground = FTable.Background;
    } else {
        FChannels = ChannelsOf(G.Layout, FBits);
        FAlpha = FChannels[3].Bits > 0;
        FBackground = BackgroundOf(G.Layout, FBits);
    }
    ChooseRoutines();
}

PixelFormat RowDecoder::SampledFormat() const
{
    if (FIndexed)
        return PixelFormat::Indexed8;
    return FAlpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
}

bool RowDecoder::RawIsDisplay() const
{
    // A limit below 255 means that Decode may change an index, so the raw bytes could differ from
    // the display's.
    return FIndexed ? FBits == 8 && FTable.Limit == 255 : FBits == 24;
}

void RowDecoder::Colours(const PixelValue* Values, std::size_t Count, Rgb* Out) const
{
    if (FIndexed)
        for (std::size_t I = 0; I < Count; ++I)
            Out[I] = FTable.Colours[Values[I] & 255];
    else
        std::copy(Values, Values + Count, Out);
}

void RowDecoder::Decode(const std::uint8_t* Raw, const std::int64_t* Columns, const std::uint64_t* PlaceAt,
                        std::size_t Count, std::uint64_t HeldBits, PixelValue* Out) const
{
    // The columns the file holds are a prefix of the ascending list.
    const std::int64_t Last =
        std::min<std::int64_t>(FWidth, static_cast<std::int64_t>(HeldBits / static_cast<std::uint64_t>(FBits))) - 1;
    const std::size_t Held = static_cast<std::size_t>(std::upper_bound(Columns, Columns + Count, Last) - Columns);
    std::fill(Out + Held, Out + Count, FBackground);
    FDecode(*this, Raw, PlaceAt, Held, Out);
}

void RowDecoder::MapIndices(PixelValue* Values, std::size_t Count) const
{
    for (std::size_t I = 0; I < Count; ++I)
        Values[I] = Values[I] == Unset ? FBackground : std::min<std::uint32_t>(Values[I], FTable.Limit);
}

std::uint32_t RowDecoder::StoredAt(const std::uint8_t* Raw, std::uint64_t Bit) const
{
    if (FIndexed)
        return PackedIndex(Raw, PixelPlace(Bit, FBits), (1u << FBits) - 1);
    std::uint32_t Pixel = 0;
    std::memcpy(&Pixel, Raw + (Bit >> 3), static_cast<std::size_t>(FBits / 8));
    return Pixel;
}

PixelValue RowDecoder::ValueOf(std::uint32_t Stored) const
{
    if (FIndexed)
        return std::min<std::uint32_t>(Stored, FTable.Limit);
    return ChannelValue(GivenChannels{&FChannels}, Stored);
}

void PutPixels(std::uint8_t* Row, PixelFormat Format, const PixelValue* Values, const std::uint32_t* Slot,
               std::size_t Count)
{
    auto Value = [&](std::size_t X) { return Values[Slot[X]]; };
    switch (Format) {
    case PixelFormat::Indexed8: PutRow<1>(Row, Count, Value); break;
    case PixelFormat::Bgr24: PutRow<3>(Row, Count, Value); break;
    case PixelFormat::Bgra32: PutRow<4>(Row, Count, Value); break;
    default: break;
    }
}
