#include "viewer/bmp/row_decoder.h"

#include "viewer/bmp/run_index.h"

#include <algorithm>

RowDecoder::RowDecoder(const ImageGeometry& G)
    : FBits(G.BitCount), FWidth(G.Width), FIndexed(G.Family() != PixelFamily::Direct), FAlpha(false), FPlain(false)
{
    if (FIndexed) {
        FTable = IndexTableOf(G.Layout);
        FBackground = FTable.Background;
        return;
    }
    const std::array<ChannelMask, 4> Masks = ChannelsOf(G.Layout, FBits);
    for (std::size_t I = 0; I < 4; ++I) {
        FChannels[I].Mask = Masks[I];
        if (Masks[I].Bits > 0 && Masks[I].Bits <= 16) {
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
    return FIndexed ? FBits == 8 && FTable.Limit == 255 : FBits == 24;
}

void RowDecoder::Decode(const std::uint8_t* Raw, const std::int64_t* Columns, const std::uint64_t* BitAt,
                        std::size_t Count, std::uint64_t HeldBits, PixelValue* Out) const
{
    // The columns the file holds are a prefix of the ascending list.
    const std::int64_t Last = std::min<std::int64_t>(FWidth, static_cast<std::int64_t>(HeldBits / static_cast<std::uint64_t>(FBits))) - 1;
    const std::size_t Held = static_cast<std::size_t>(std::upper_bound(Columns, Columns + Count, Last) - Columns);
    std::fill(Out + Held, Out + Count, FBackground);
    if (FIndexed) {
        for (std::size_t I = 0; I < Held; ++I)
            Out[I] = IndexValue(StoredIndex(Raw, BitAt[I]));
        return;
    }
    for (std::size_t I = 0; I < Held; ++I)
        Out[I] = WordValue(StoredWord(Raw + (BitAt[I] >> 3)));
}

void RowDecoder::MapIndices(PixelValue* Values, std::size_t Count) const
{
    for (std::size_t I = 0; I < Count; ++I)
        Values[I] = Values[I] == Unset ? FBackground : IndexValue(Values[I]);
}
