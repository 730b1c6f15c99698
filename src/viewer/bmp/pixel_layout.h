#pragma once

// How a BMP file stores its pixels, as its headers say: the kind of info
// header, the depth, the compression, the palette and the channel masks. The
// loaders read every kind of file through this one description; what they
// show for each kind (the display's format and colours) is worked out here
// too, so that every scale and mode shows the same colours.

#include "viewer/picture.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// The info headers that BMP files carry, known by their size.
enum class HeaderKind {
    Os2Core, // 12 bytes (OS/2 1.x): 16-bit sizes, 3-byte palette entries
    Os2Info, // 16 to 64 bytes other than 40, 52 and 56 (OS/2 2.x)
    Info,    // 40 bytes (BITMAPINFOHEADER)
    InfoV2,  // 52 bytes: with the red, green and blue masks
    InfoV3,  // 56 bytes: with the alpha mask too
    InfoV4,  // 108 bytes
    InfoV5,  // 124 bytes
};

// The compressions, as a Windows header numbers them.
enum : std::uint32_t {
    CompressionNone = 0,
    CompressionRle8 = 1,
    CompressionRle4 = 2,
    CompressionBitFields = 3,
    CompressionJpeg = 4,
    CompressionPng = 5,
    CompressionAlphaBitFields = 6,
};

// The three ways of storing pixels, each read by a decoder of its own.
enum class PixelFamily {
    Indexed,   // 1, 2, 4 or 8 bits a pixel, an index into the palette
    Direct,    // 16, 24 or 32 bits a pixel, channels cut out by masks
    RunLength, // RLE8 or RLE4: runs of indices, row by row
};

// One channel of a direct-colour pixel: the bits of Mask, Bits of them from
// bit Shift on (holes in a mask count among them).
struct ChannelMask
{
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    static constexpr ChannelMask Of(std::uint32_t Mask)
    {
        ChannelMask Channel;
        Channel.Mask = Mask;
        if (Mask != 0) {
            Channel.Shift = std::countr_zero(Mask);
            Channel.Bits = 32 - std::countl_zero(Mask) - Channel.Shift;
        }
        Channel.Widen = Widening::For(Channel.Bits);
        return Channel;
    }
    // The channel of Pixel as the file holds it, Bits bits.
    constexpr std::uint32_t Raw(std::uint32_t Pixel) const { return (Pixel & Mask) >> Shift; }
    // The channel of Pixel widened to 8 bits as Windows and the web browsers
    // show it: a narrower channel repeats its bits from the top down until 8
    // are filled (5 bits: v << 3 | v >> 2), a wider one keeps its top 8; a
    // mask without bits gives 0.
    constexpr std::uint8_t Level(std::uint32_t Pixel) const { return Widen.Of(Raw(Pixel)); }
    constexpr bool operator==(const ChannelMask& Other) const { return Mask == Other.Mask; }

    // Widening by one multiplication and one shift: N copies of a value of
    // Bits < 8 bits side by side (Times = 1 + 2^Bits + ... + 2^((N - 1) Bits),
    // N the fewest that fill 8 bits), their top 8 bits; a value of 8 bits and
    // more is shifted down to its top 8.
    struct Widening
    {
        std::uint32_t Times = 0;
        int Down = 0;
        static constexpr Widening For(int Bits)
        {
            if (Bits <= 0)
                return {0, 0};
            if (Bits >= 8)
                return {1, Bits - 8};
            Widening W{0, 0};
            int Filled = 0;
            for (; Filled < 8; Filled += Bits)
                W.Times |= 1u << Filled;
            W.Down = Filled - 8;
            return W;
        }
        constexpr std::uint8_t Of(std::uint32_t Value) const
        {
            return static_cast<std::uint8_t>(Value * Times >> Down);
        }
    };
    Widening Widen;
};

struct PixelLayout
{
    HeaderKind Header = HeaderKind::Info;
    std::uint32_t HeaderSize = 40;
    std::uint32_t Compression = CompressionNone; // 0 for an OS/2 1.x header
    // The colours of an indexed or run-length file, as many as it has: its
    // entries past these are black.
    std::vector<Rgb> Palette;
    // The channels of a direct-colour file with bit-field compression; the
    // others have the plain layout of their depth: 5-5-5 for 16 bits, 8-8-8
    // for 24 and 32.
    std::array<std::uint32_t, 4> Masks{}; // red, green, blue, alpha
    // An alpha mask that counts: bit-field compression with one given.
    bool Alpha = false;
    bool operator==(const PixelLayout&) const = default;
};

// The family of a picture of BitCount bits stored with Compression.
PixelFamily FamilyOf(int BitCount, std::uint32_t Compression);

// The channels of a direct-colour picture of BitCount bits: red, green,
// blue, alpha; the plain ones without bit-field compression, every mask cut
// to the pixel's bits; the alpha channel empty where it does not count.
std::array<ChannelMask, 4> ChannelsOf(const PixelLayout& Layout, int BitCount);

// Whether a picture of BitCount bits shows an alpha channel: direct colour
// whose alpha mask counts and holds bits of the pixel.
bool KeepsAlpha(const PixelLayout& Layout, int BitCount);

// The one colour that shows where a file holds no pixels (rows past its end,
// pixels a run-length file never sets), at every scale and in every mode:
// white, or for a picture shown through its palette where the display has
// no room for white, the palette's colour nearest to it.
Rgb BackgroundOf(const PixelLayout& Layout, int BitCount);

// The colour table of the 8-bit display of an indexed or run-length
// picture: the palette, then black for the indices past it, and at
// Background the background colour. A file's index I shows as entry
// min(I, Limit), so that no index past the palette shows the background.
struct IndexTable
{
    std::vector<Rgb> Colours; // 256 entries
    std::uint8_t Limit = 255;
    std::uint8_t Background = 255;
};
IndexTable IndexTableOf(const PixelLayout& Layout);

// The 256-entry table of a 1-bit picture shown reduced: entry I is the blend
// of its two colours in which the second has the share I / 255.
std::vector<Rgb> BlendTable(const std::vector<Rgb>& Two);

// The two colours of a 1-bit picture: its palette's, black where it has none.
std::vector<Rgb> MonoColours(const PixelLayout& Layout);

// Which of a 1-bit picture's two colours is the background (BackgroundOf):
// true for the second.
bool MonoBackgroundBit(const PixelLayout& Layout);

// Texts for the file information, in English whatever the language (names
// of formats): the header kind and size ("BITMAPINFOHEADER, 40 bytes"), the
// compression ("none", "RLE8", "bit fields", ...) and, for direct colour,
// the channels from the highest bit down ("X1 R5 G5 B5", "A8 R8 G8 B8").
std::string HeaderKindText(const PixelLayout& Layout);
std::string CompressionText(const PixelLayout& Layout);
std::string ChannelText(const PixelLayout& Layout, int BitCount);
