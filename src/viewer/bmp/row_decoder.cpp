/*
 * Turns the stored bytes of a row into display values. The constructor settles everything that
 * depends on the layout, and the const methods then only read it. Indexed and direct rows go
 * through Decode, while run-length rows arrive as indices and go through MapIndices; both apply
 * the same index limit and background.
 */
#include "viewer/bmp/row_decoder.h"

#include "viewer/bmp/run_index.h"

#include <algorithm>

RowDecoder::RowDecoder(const ImageGeometry& G)
    : FBits(G.BitCount), FWidth(G.Width), FIndexed(G.Family() != PixelFamily::Direct), FAlpha(false), FPlain(false)
{
    // Run-length pictures take this branch too. Their background is an entry number, whereas that
    // of direct colour is a colour.
    if (FIndexed) {
        FTable = IndexTableOf(G.Layout);
        FBackground = FTable.Background;
        return;
    }
    const std::array<ChannelMask, 4> Masks = ChannelsOf(G.Layout, FBits);
    for (std::size_t I = 0; I < 4; ++I) {
        FChannels[I].Mask = Masks[I];
        if (Masks[I].Bits > 0 && Masks[I].Bits <= 16) {
            // One entry for each value the channel can take, 32 for 5 bits. A wider channel keeps
            // Levels empty, and Channel::Of then computes the level for each pixel.
            FChannels[I].Levels.resize(std::size_t{1} << Masks[I].Bits);
            for (std::uint32_t V = 0; V < FChannels[I].Levels.size(); ++V)
                FChannels[I].Levels[V] = Masks[I].Level(V << Masks[I].Shift);
        }
    }
    FAlpha = Masks[3].Bits > 0;
    FPlain = FBits != 16 && Masks[0].Mask == 0xFF0000 && Masks[1].Mask == 0xFF00 && Masks[2].Mask == 0xFF &&
             (!FAlpha || Masks[3].Mask == 0xFF000000u);
    FBackground = BackgroundOf(G.Layout, FBits);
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

void RowDecoder::Decode(const std::uint8_t* Raw, const std::int64_t* Columns, const std::uint64_t* BitAt,
                        std::size_t Count, std::uint64_t HeldBits, PixelValue* Out) const
{
    // The columns the file holds are a prefix of the ascending list.
    const std::int64_t Last = std::min<std::int64_t>(FWidth, static_cast<std::int64_t>(HeldBits / static_cast<std::uint64_t>(FBits))) - 1;
    // Only whole pixels count: 24 held bits at 4 bits each give 6 columns, so Last is 5. With no
    // bits held Last is -1, and Raw is never read.
    const std::size_t Held = static_cast<std::size_t>(std::upper_bound(Columns, Columns + Count, Last) - Columns);
    std::fill(Out + Held, Out + Count, FBackground);
    if (FIndexed) {
        const unsigned Mask = (1u << FBits) - 1;
        for (std::size_t I = 0; I < Held; ++I) {
            const std::uint64_t B = BitAt[I];
            // The leftmost pixel sits in the highest bits. Column 3 at 4 bits begins at bit 12:
            // byte 1, shift 8 - 4 - 4 = 0, the low half.
            const unsigned Index = static_cast<unsigned>(Raw[B >> 3] >> (8 - FBits - static_cast<int>(B & 7))) & Mask;
            Out[I] = std::min<unsigned>(Index, FTable.Limit);
        }
        return;
    }
    const std::uint32_t Opaque = FAlpha ? 0 : 0xFF000000u;
    for (std::size_t I = 0; I < Held; ++I) {
        const std::uint8_t* P = Raw + (BitAt[I] >> 3);
        // Bytes are stored lowest first, and only those that the depth has are read.
        std::uint32_t Pixel = static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8;
        if (FBits >= 24)
            Pixel |= static_cast<std::uint32_t>(P[2]) << 16;
        if (FBits == 32)
            Pixel |= static_cast<std::uint32_t>(P[3]) << 24;
        if (FPlain) {
            Out[I] = FAlpha ? Pixel : (Pixel | Opaque);
            continue;
        }
        Out[I] = Opaque | FChannels[3].Of(Pixel) << 24 | FChannels[0].Of(Pixel) << 16 | FChannels[1].Of(Pixel) << 8 |
                 FChannels[2].Of(Pixel);
    }
}

void RowDecoder::MapIndices(PixelValue* Values, std::size_t Count) const
{
    // Unset is tested before the limit applies, so it becomes the background and not a clamped
    // index.
    for (std::size_t I = 0; I < Count; ++I)
        Values[I] = Values[I] == Unset ? FBackground : std::min<PixelValue>(Values[I], FTable.Limit);
}
