/*
 * Turns the first 58 bytes of a BMP file into two header structs, a verdict and the positions that
 * later reads are computed from. CheckHeader decodes the bytes field by field and records the
 * first failing test, which RefusalMessage turns into text. GeometryOf checks nothing itself, so
 * its result makes sense only for headers with a positive width and a non-zero height.
 */
#include "viewer/bmp_header.h"

#include "texts/messages.h"
#include "viewer/row_source.h"

namespace {

std::uint16_t U16(const std::uint8_t* P) { return static_cast<std::uint16_t>(P[0] | P[1] << 8); }

std::uint32_t U32(const std::uint8_t* P)
{
    // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
           static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

std::int32_t I32(const std::uint8_t* P) { return static_cast<std::int32_t>(U32(P)); }

} // namespace

HeaderCheck CheckHeader(RowSource& Source)
{
    HeaderCheck Check;
    std::uint8_t F[14];
    if (Source.ReadAt(0, F, sizeof F) < sizeof F) {
        Check.Refusal = HeaderRefusal::HeaderReadError;
        return Check;
    }
    Check.File = {U16(F), U32(F + 2), U16(F + 6), U16(F + 8), U32(F + 10)};
    if (Check.File.bfType != 0x4D42) {
        Check.Refusal = HeaderRefusal::NotValidBmp;
        return Check;
    }
    // The info header and the 4 bytes behind it: a file must hold both.
    std::uint8_t I[44];
    if (Source.ReadAt(sizeof F, I, sizeof I) < sizeof I) {
        Check.Refusal = HeaderRefusal::HeaderReadError;
        return Check;
    }
    // The offsets are those of the stored layout; the last 4 of the 44 bytes must be present but
    // are not decoded.
    Check.Info = {U32(I), I32(I + 4), I32(I + 8), U16(I + 12), U16(I + 14), U32(I + 16),
                  U32(I + 20), I32(I + 24), I32(I + 28), U32(I + 32), U32(I + 36)};
    const BitmapInfoHeader& Info = Check.Info;
    // Compression is judged before the size, so a file with compression 1 and a width of 0 is
    // refused as Rle8NotSupported.
    if (Info.biCompression == 1)
        Check.Refusal = HeaderRefusal::Rle8NotSupported;
    else if (Info.biCompression == 2)
        Check.Refusal = HeaderRefusal::Rle4NotSupported;
    else if (Info.biCompression != 0)
        Check.Refusal = HeaderRefusal::UnknownCompression;
    else if (Info.biBitCount != 1 && Info.biBitCount != 8 && Info.biBitCount != 24)
        Check.Refusal = HeaderRefusal::UnsupportedBitDepth;
    else if (Info.biWidth <= 0 || Info.biHeight == 0)
        Check.Refusal = HeaderRefusal::NotValidBmp;
    return Check;
}

std::string RefusalMessage(const HeaderCheck& Check, const std::string& FileName)
{
    switch (Check.Refusal) {
    case HeaderRefusal::None: return {};
    case HeaderRefusal::HeaderReadError: return Message(TextId::sHeaderReadError);
    case HeaderRefusal::NotValidBmp: return FormatText(Message(TextId::sNotValidBmp), FileName);
    case HeaderRefusal::Rle8NotSupported: return Message(TextId::sRle8NotSupported);
    case HeaderRefusal::Rle4NotSupported: return Message(TextId::sRle4NotSupported);
    case HeaderRefusal::UnknownCompression: return Message(TextId::sUnknownCompression);
    case HeaderRefusal::UnsupportedBitDepth:
        return FormatText(Message(TextId::sUnsupportedBitDepth), std::to_string(Check.Info.biBitCount));
    }
    return {};
}

std::uint64_t BytesPerRow(std::int64_t Width, int BitCount)
{
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) >> 5 is 8
    // words, so 32 bytes.
    return ((static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitCount) + 31) >> 5) * 4;
}

ImageGeometry GeometryOf(const BitmapFileHeader& File, const BitmapInfoHeader& Info)
{
    ImageGeometry G;
    G.OffBits = File.bfOffBits;
    G.Width = Info.biWidth;
    G.TopDown = Info.biHeight < 0;
    // Widened before the negation, since -2147483648 has no positive counterpart in 32 bits.
    G.Height = G.TopDown ? -static_cast<std::int64_t>(Info.biHeight) : Info.biHeight;
    G.BitCount = Info.biBitCount;
    G.Stride = BytesPerRow(G.Width, G.BitCount);
    // The palette follows the info header; files with a larger (V4, V5)
    // header keep it further on.
    G.PaletteOffset = 14 + (Info.biSize >= 40 ? static_cast<std::uint64_t>(Info.biSize) : 40);
    return G;
}
