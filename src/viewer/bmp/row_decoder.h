#pragma once

// The pixels of a file row as the display shows them, decoded from the bytes
// the file stores: one decoder for packed indices (1, 2, 4 and 8 bits), one
// for direct colour cut out by masks (16, 24 and 32 bits); run-length rows
// are decoded into indices by DecodeRunRow (run_index.h) and mapped here.
// The loaders take only the columns they show from a row, so the decoders
// work on a list of columns, not on whole rows.
//
// Each pixel layout is read by one routine, a template on the layout, chosen
// once when the decoder is made: the depth of an indexed picture, and for
// direct colour its bytes a pixel with its masks, fixed where they are the
// common ones (X8 R8 G8 B8, A8 R8 G8 B8, 8-8-8, 5-6-5, 5-5-5) and as the file
// gives them otherwise. Every layout goes through the same steps, the
// pixel's bits as stored (StoredAt), then its value (ValueOf). The routines
// take where each pixel lies as a PixelPlace, which a plan of columns works
// out once for every row it reads.

#include "viewer/bmp/bmp_header.h"
#include "viewer/picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the decoders find a pixel of Bits bits that begins at bit Bit of a
// row buffer (counted from the high bit of its first byte): its byte times 8,
// plus, for a pixel of fewer than 8 bits, how far its bits lie above the
// byte's low bit, so that a routine shifts by a figure it is given. A pixel
// of whole bytes lies at its first bit.
constexpr std::uint64_t PixelPlace(std::uint64_t Bit, int Bits)
{
    if (Bits >= 8)
        return Bit;
    return (Bit & ~std::uint64_t{7}) | static_cast<std::uint64_t>(8 - Bits - static_cast<int>(Bit & 7));
}

// The index of fewer than 8 bits at Place (PixelPlace) of a row buffer; Mask
// holds an index's bits.
inline std::uint32_t PackedIndex(const std::uint8_t* Raw, std::uint64_t Place, std::uint32_t Mask)
{
    return static_cast<std::uint32_t>(Raw[Place >> 3] >> (Place & 7)) & Mask;
}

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
    // The colours of Count values.
    void Colours(const PixelValue* Values, std::size_t Count, Rgb* Out) const;

    // Decodes Count columns of a row read into Raw: column Columns[i]
    // (ascending) lies at PlaceAt[i] of Raw (PixelPlace). The file holds the
    // row's first HeldBits bits: a column past them, or past the picture,
    // gets the background. Raw has 4 bytes past the start of its last pixel.
    void Decode(const std::uint8_t* Raw, const std::int64_t* Columns, const std::uint64_t* PlaceAt, std::size_t Count,
                std::uint64_t HeldBits, PixelValue* Out) const;

    // Writes Count pixels of a sampled display row (SampledFormat) from a
    // row read into Raw that holds all of them: display pixel x shows the
    // pixel at PlaceAt[x] of Raw (PixelPlace). Raw has 4 bytes past the
    // start of its last pixel.
    void Sample(const std::uint8_t* Raw, const std::uint64_t* PlaceAt, std::size_t Count, std::uint8_t* Out) const
    {
        FSample(*this, Raw, PlaceAt, Count, Out);
    }

    // Turns the indices of a run-length row (or Unset) into values.
    void MapIndices(PixelValue* Values, std::size_t Count) const;

    // One pixel, as Decode takes it: the pixel that begins at bit Bit of Raw
    // as the file stores it (an index, or a direct-colour pixel's bits), and
    // the value a stored pixel (or a run-length file's index) shows as.
    std::uint32_t StoredAt(const std::uint8_t* Raw, std::uint64_t Bit) const;
    PixelValue ValueOf(std::uint32_t Stored) const;

private:
    using DecodeRoutine = void (*)(const RowDecoder&, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                                   std::size_t Count, PixelValue* Out);
    using SampleRoutine = void (*)(const RowDecoder&, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                                   std::size_t Count, std::uint8_t* Out);
    // The routines of a layout (row_decoder.cpp), and the choice of them.
    template <class Layout>
    static void DecodeWith(const RowDecoder& D, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                           std::size_t Count, PixelValue* Out);
    template <class Layout, int OutBytes>
    static void SampleWith(const RowDecoder& D, const std::uint8_t* Raw, const std::uint64_t* PlaceAt,
                           std::size_t Count, std::uint8_t* Out);
    template <class Layout> void Use();
    void ChooseRoutines();

    int FBits;
    std::int64_t FWidth;
    bool FIndexed;
    bool FAlpha;
    IndexTable FTable;
    std::array<ChannelMask, 4> FChannels; // red, green, blue, alpha
    PixelValue FBackground;
    DecodeRoutine FDecode;
    SampleRoutine FSample;
};

// Writes Count pixels of a display row of Format (8, 24 or 32 bits): pixel x
// is Values[Slot[x]].
void PutPixels(std::uint8_t* Row, PixelFormat Format, const PixelValue* Values, const std::uint32_t* Slot,
               std::size_t Count);
