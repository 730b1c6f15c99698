#pragma once

// The pixels of a file row as the display shows them, decoded from the bytes
// the file stores: one decoder for packed indices (1, 2, 4 and 8 bits), one
// for direct colour cut out by masks (16, 24 and 32 bits); run-length rows
// are decoded into indices by DecodeRunRow (run_index.h) and mapped here.
// The loaders take only the columns they show from a row, so the decoders
// work on a list of columns, not on whole rows.

#include "viewer/bmp/bmp_header.h"
#include "viewer/picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded pixel: for a picture shown through a colour table (indexed and
// run-length files) the index of its display entry; for direct colour the
// colour as 0xAARRGGBB, alpha 255 where the file has no alpha channel.
using PixelValue = std::uint32_t;

class RowDecoder
{
public:
    explicit RowDecoder(const ImageGeometry& G);

    // Shown through the colour table Table().
    bool Indexed() const { return FIndexed; }
    const IndexTable& Table() const { return FTable; }
    // The picture keeps an alpha channel.
    bool Alpha() const { return FAlpha; }
    // The display of a sampled (or 1:1) view, and of a smoothed one.
    PixelFormat SampledFormat() const;
    PixelFormat SmoothedFormat() const { return FAlpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24; }
    // The value of a pixel that the file does not hold.
    PixelValue Background() const { return FBackground; }
    // A file row's bytes are its sampled display's bytes: 24 bits, or 8 bits
    // whose every index has its own display entry.
    bool RawIsDisplay() const;
    // The colour of a value, 0xAARRGGBB.
    Rgb Colour(PixelValue Value) const { return FIndexed ? FTable.Colours[Value & 255] : Value; }

    // Decodes Count columns of a row read into Raw: column Columns[i]
    // (ascending) begins at bit BitAt[i] of Raw. The file holds the row's
    // first HeldBits bits: a column past them, or past the picture, gets the
    // background.
    void Decode(const std::uint8_t* Raw, const std::int64_t* Columns, const std::uint64_t* BitAt, std::size_t Count,
                std::uint64_t HeldBits, PixelValue* Out) const;

    // Turns the indices of a run-length row (or Unset) into values.
    void MapIndices(PixelValue* Values, std::size_t Count) const;

    // One pixel, as Decode takes it: the pixel that begins at bit Bit of Raw
    // as the file stores it (an index, or a direct-colour pixel's bits), and
    // the value a stored pixel (or a run-length file's index) shows as.
    std::uint32_t StoredAt(const std::uint8_t* Raw, std::uint64_t Bit) const
    {
        return FIndexed ? StoredIndex(Raw, Bit) : StoredWord(Raw + (Bit >> 3));
    }
    PixelValue ValueOf(std::uint32_t Stored) const { return FIndexed ? IndexValue(Stored) : WordValue(Stored); }

private:
    std::uint32_t StoredIndex(const std::uint8_t* Raw, std::uint64_t Bit) const
    {
        return static_cast<std::uint32_t>(Raw[Bit >> 3] >> (8 - FBits - static_cast<int>(Bit & 7))) &
               ((1u << FBits) - 1);
    }
    // The pixel's bytes, little-endian.
    std::uint32_t StoredWord(const std::uint8_t* P) const
    {
        std::uint32_t Pixel = static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8;
        if (FBits >= 24)
            Pixel |= static_cast<std::uint32_t>(P[2]) << 16;
        if (FBits == 32)
            Pixel |= static_cast<std::uint32_t>(P[3]) << 24;
        return Pixel;
    }
    PixelValue IndexValue(std::uint32_t Index) const { return std::min<std::uint32_t>(Index, FTable.Limit); }
    PixelValue WordValue(std::uint32_t Pixel) const
    {
        const std::uint32_t Opaque = FAlpha ? 0 : 0xFF000000u;
        if (FPlain)
            return Pixel | Opaque;
        return Opaque | FChannels[3].Of(Pixel) << 24 | FChannels[0].Of(Pixel) << 16 | FChannels[1].Of(Pixel) << 8 |
               FChannels[2].Of(Pixel);
    }

    // One channel of direct colour scaled to 8 bits, by a table where the
    // channel has at most 16 bits.
    struct Channel
    {
        ChannelMask Mask;
        std::vector<std::uint8_t> Levels;
        std::uint32_t Of(std::uint32_t Pixel) const
        {
            if (Mask.Bits == 0)
                return 0;
            return Levels.empty() ? Mask.Level(Pixel) : Levels[(Pixel & Mask.Mask) >> Mask.Shift];
        }
    };

    int FBits;
    std::int64_t FWidth;
    bool FIndexed;
    bool FAlpha;
    bool FPlain; // 8-8-8 channels at their usual places: the bytes are the colour
    IndexTable FTable;
    std::array<Channel, 4> FChannels;
    PixelValue FBackground;
};

// Writes Value as pixel X of a display row of Format (8, 24 or 32 bits).
inline void PutPixel(std::uint8_t* Row, int X, PixelFormat Format, PixelValue Value)
{
    switch (Format) {
    case PixelFormat::Indexed8: Row[X] = static_cast<std::uint8_t>(Value); break;
    case PixelFormat::Bgr24: {
        std::uint8_t* P = Row + static_cast<std::size_t>(X) * 3;
        P[0] = static_cast<std::uint8_t>(Value);
        P[1] = static_cast<std::uint8_t>(Value >> 8);
        P[2] = static_cast<std::uint8_t>(Value >> 16);
        break;
    }
    case PixelFormat::Bgra32: {
        std::uint8_t* P = Row + static_cast<std::size_t>(X) * 4;
        P[0] = static_cast<std::uint8_t>(Value);
        P[1] = static_cast<std::uint8_t>(Value >> 8);
        P[2] = static_cast<std::uint8_t>(Value >> 16);
        P[3] = static_cast<std::uint8_t>(Value >> 24);
        break;
    }
    default: break;
    }
}
