/*
 * Reads a BMP file's headers, channel masks and palette, decides whether the file is accepted, and
 * turns the headers into the geometry that locates its rows. CheckHeader works from the front of
 * the file, moving one offset past the headers and masks to where the palette starts, and stops at
 * the first failing check. The result it returns keeps the values read so far, which
 * RefusalMessage puts into its text. GeometryOf checks nothing itself and relies on CheckHeader
 * for a width above 0, a height other than 0 and a known depth.
 */
#include "viewer/bmp/bmp_header.h"

#include "texts/messages.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

std::uint16_t U16(const std::uint8_t* P) { return static_cast<std::uint16_t>(P[0] | P[1] << 8); }

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t U32(const std::uint8_t* P)
{
    return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
           static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

std::int32_t I32(const std::uint8_t* P) { return static_cast<std::int32_t>(U32(P)); }

constexpr std::uint64_t FileHeaderSize = 14;

// The kind of an info header of Size bytes; none for a size no kind has.
std::optional<HeaderKind> KindOfSize(std::uint32_t Size)
{
    // The exact sizes come first because 40, 52 and 56 also lie in the OS/2 range tested below.
    switch (Size) {
    case 12: return HeaderKind::Os2Core;
    case 40: return HeaderKind::Info;
    case 52: return HeaderKind::InfoV2;
    case 56: return HeaderKind::InfoV3;
    case 108: return HeaderKind::InfoV4;
    case 124: return HeaderKind::InfoV5;
    default: break;
    }
    if (Size >= 16 && Size <= 64)
        return HeaderKind::Os2Info; // the fields it has room for
    return std::nullopt;
}

bool IsOs2(HeaderKind Kind) { return Kind == HeaderKind::Os2Core || Kind == HeaderKind::Os2Info; }

// The refusal of a compression, by the kind of header that names it: OS/2
// numbers its own after RLE4.
HeaderRefusal CompressionRefusal(HeaderKind Kind, std::uint32_t Compression)
{
    switch (Compression) {
    case CompressionNone:
    case CompressionRle8:
    case CompressionRle4: return HeaderRefusal::None;
    // The same number has two meanings: Huffman coding in an OS/2 header, bit fields in the
    // others.
    case 3: return IsOs2(Kind) ? HeaderRefusal::HuffmanNotSupported : HeaderRefusal::None;
    case 4: return IsOs2(Kind) ? HeaderRefusal::Rle24NotSupported : HeaderRefusal::JpegNotSupported;
    case CompressionPng: return IsOs2(Kind) ? HeaderRefusal::UnknownCompression : HeaderRefusal::PngNotSupported;
    case CompressionAlphaBitFields: return IsOs2(Kind) ? HeaderRefusal::UnknownCompression : HeaderRefusal::None;
    default: return HeaderRefusal::UnknownCompression;
    }
}

bool KnownDepth(int Bits) { return Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32; }

bool DepthFits(std::uint32_t Compression, int Bits)
{
    switch (Compression) {
    case CompressionRle8: return Bits == 8;
    case CompressionRle4: return Bits == 4;
    case CompressionBitFields:
    case CompressionAlphaBitFields: return Bits == 16 || Bits == 32;
    // Uncompressed pixels go with every depth that KnownDepth lets through.
    default: return true;
    }
}

// The name of a compression in the message that it does not go with a depth.
const char* CompressionName(std::uint32_t Compression)
{
    switch (Compression) {
    case CompressionRle8: return "RLE8";
    case CompressionRle4: return "RLE4";
    case CompressionBitFields: return "BITFIELDS";
    // DepthFits can fail for four compressions only, so a refused one that is not named above is
    // this one.
    default: return "ALPHABITFIELDS";
    }
}

// Reads the info header's fields that a header of Kind and Size has.
BitmapInfoHeader ParseInfo(const std::uint8_t* I, HeaderKind Kind, std::uint32_t Size)
{
    BitmapInfoHeader Info;
    Info.biSize = Size;
    if (Kind == HeaderKind::Os2Core) {
        // These 16-bit fields are unsigned, so the height of such a header is never negative.
        // Compression and biClrUsed stay 0, which makes CheckHeader count the palette from the
        // depth.
        Info.biWidth = U16(I + 4);
        Info.biHeight = U16(I + 6);
        Info.biPlanes = U16(I + 8);
        Info.biBitCount = U16(I + 10);
        return Info;
    }
    // The fields up to byte 16 are read without a test of Size, since KindOfSize accepts no
    // smaller header apart from the 12-byte one handled above.
    Info.biWidth = I32(I + 4);
    Info.biHeight = I32(I + 8);
    Info.biPlanes = U16(I + 12);
    Info.biBitCount = U16(I + 14);
    // An OS/2 2.x header may end after any field: the absent ones are 0.
    auto Field = [&](std::uint32_t At) { return At + 4 <= Size ? U32(I + At) : 0; };
    Info.biCompression = Field(16);
    Info.biSizeImage = Field(20);
    Info.biXPelsPerMeter = static_cast<std::int32_t>(Field(24));
    Info.biYPelsPerMeter = static_cast<std::int32_t>(Field(28));
    Info.biClrUsed = Field(32);
    Info.biClrImportant = Field(36);
    return Info;
}

} // namespace

HeaderCheck CheckHeader(RowSource& Source)
{
    HeaderCheck Check;
    // Returns a copy of Check as filled so far, so a value that a message needs must be stored
    // before the check that can refuse it.
    auto Refuse = [&](HeaderRefusal Why) {
        Check.Refusal = Why;
        return Check;
    };
    std::uint8_t F[FileHeaderSize];
    if (Source.ReadAt(0, F, sizeof F) < sizeof F)
        return Refuse(HeaderRefusal::HeaderReadError);
    Check.File = {U16(F), U32(F + 2), U16(F + 6), U16(F + 8), U32(F + 10)};
    // "BM" read as a little-endian number: "B" (0x42) is the low byte.
    if (Check.File.bfType != 0x4D42)
        return Refuse(HeaderRefusal::NotValidBmp);
    std::uint8_t SizeField[4];
    if (Source.ReadAt(FileHeaderSize, SizeField, sizeof SizeField) < sizeof SizeField)
        return Refuse(HeaderRefusal::HeaderReadError);
    // Stored ahead of the full parse because the messages for an unknown size and a cut header
    // quote it.
    Check.Info.biSize = U32(SizeField);
    const std::optional<HeaderKind> Kind = KindOfSize(Check.Info.biSize);
    if (!Kind)
        return Refuse(HeaderRefusal::UnknownHeaderSize);
    const std::uint32_t Size = Check.Info.biSize;
    // KindOfSize has limited Size to 124 bytes, so a damaged size field cannot ask for a huge
    // buffer. The read starts at the size field again, so that ParseInfo's offsets count from the
    // header's start.
    std::vector<std::uint8_t> I(Size);
    if (Source.ReadAt(FileHeaderSize, I.data(), I.size()) < Size)
        return Refuse(HeaderRefusal::HeaderCut);
    Check.Info = ParseInfo(I.data(), *Kind, Size);
    const BitmapInfoHeader& Info = Check.Info;
    PixelLayout& Layout = Check.Layout;
    Layout.Header = *Kind;
    Layout.HeaderSize = Size;
    Layout.Compression = Info.biCompression;

    if (const HeaderRefusal Why = CompressionRefusal(*Kind, Info.biCompression); Why != HeaderRefusal::None)
        return Refuse(Why);
    const int Bits = Info.biBitCount;
    // Tested before KnownDepth, which would refuse 64 bits too, but with the general message.
    if (Bits == 64)
        return Refuse(HeaderRefusal::Bits64NotSupported);
    if (!KnownDepth(Bits))
        return Refuse(HeaderRefusal::UnsupportedBitDepth);
    if (Info.biWidth <= 0 || Info.biHeight == 0)
        return Refuse(HeaderRefusal::NotValidBmp);
    if (!DepthFits(Info.biCompression, Bits))
        return Refuse(HeaderRefusal::CompressionDepth);

    // The channel masks: behind a 40-byte header, inside the larger ones.
    std::uint64_t PaletteOffset = FileHeaderSize + Size;
    const bool BitFields = Info.biCompression == CompressionBitFields || Info.biCompression == CompressionAlphaBitFields;
    if (BitFields) {
        const bool WithAlpha = Info.biCompression == CompressionAlphaBitFields;
        std::uint8_t M[16] = {};
        if (*Kind == HeaderKind::Info) {
            // Three masks of 4 bytes, or four with alpha: the palette offset moves from 54 to 66
            // or 70.
            const std::size_t Count = WithAlpha ? 16 : 12;
            if (Source.ReadAt(PaletteOffset, M, Count) < Count)
                return Refuse(HeaderRefusal::HeaderReadError);
            PaletteOffset += Count;
        } else {
            // OS/2 headers with bit fields were refused above, so Size is at least 52 here. A
            // 52-byte header gives 12 bytes and leaves the alpha mask 0; from 56 bytes on, all 16
            // are copied.
            std::copy(I.begin() + 40, I.begin() + std::min<std::uint32_t>(Size, 56), M);
        }
        Layout.Masks = {U32(M), U32(M + 4), U32(M + 8), U32(M + 12)};
        // Only alpha bit fields behind a 40-byte header, and headers of 56
        // bytes or more, give an alpha mask.
        Layout.Alpha = Layout.Masks[3] != 0;
    }

    // Pixels inside the headers would show the headers' bytes as pixels.
    const std::uint64_t OffBits = Check.File.bfOffBits;
    // Set before the check below, whose message quotes it.
    Check.HeadersEnd = PaletteOffset;
    // This also keeps the unsigned subtraction OffBits - PaletteOffset below from wrapping round
    // to a huge count.
    if (OffBits < PaletteOffset)
        return Refuse(HeaderRefusal::PixelsInHeaders);

    // The palette: biClrUsed entries when that is from 1 to 2^bits, else
    // 2^bits, but none past the first pixel (writers that leave biClrUsed 0
    // write fewer); a direct-colour file's palette is not used.
    if (Bits <= 8) {
        const std::uint64_t Entry = *Kind == HeaderKind::Os2Core ? 3 : 4;
        const std::uint32_t Most = std::uint32_t{1} << Bits;
        std::uint64_t Count = Info.biClrUsed >= 1 && Info.biClrUsed <= Most ? Info.biClrUsed : Most;
        // With 8 bits, biClrUsed 0 and a 40-byte header, the palette starts at 54: pixels at 1078
        // leave room for all 256 entries, pixels at 118 for (118 - 54) / 4 = 16.
        Count = std::min(Count, (OffBits - PaletteOffset) / Entry);
        std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Count * Entry));
        // Pixels that start right at the palette's offset leave no entries; the palette is then
        // empty and the file is still accepted.
        if (!Bytes.empty() && Source.ReadAt(PaletteOffset, Bytes.data(), Bytes.size()) < Bytes.size())
            return Refuse(HeaderRefusal::PaletteReadError);
        // Entries are stored blue, green, red, and a fourth byte, where there is one, is skipped.
        // Bytes holds whole entries only, so At + 2 stays inside it.
        for (std::size_t At = 0; At < Bytes.size(); At += Entry)
            Layout.Palette.push_back(MakeRgb(Bytes[At + 2], Bytes[At + 1], Bytes[At]));
    }
    return Check;
}

std::string RefusalMessage(const HeaderCheck& Check, const std::string& FileName)
{
    const std::string Bits = std::to_string(Check.Info.biBitCount);
    switch (Check.Refusal) {
    case HeaderRefusal::None: return {};
    case HeaderRefusal::HeaderReadError: return Message(TextId::sHeaderReadError);
    case HeaderRefusal::NotValidBmp: return FormatText(Message(TextId::sNotValidBmp), FileName);
    case HeaderRefusal::UnknownHeaderSize:
        return FormatText(Message(TextId::sUnknownHeaderSize), std::to_string(Check.Info.biSize));
    case HeaderRefusal::HeaderCut: return FormatText(Message(TextId::sHeaderCut), std::to_string(Check.Info.biSize));
    case HeaderRefusal::UnknownCompression: return Message(TextId::sUnknownCompression);
    case HeaderRefusal::HuffmanNotSupported: return Message(TextId::sHuffmanNotSupported);
    case HeaderRefusal::Rle24NotSupported: return Message(TextId::sRle24NotSupported);
    case HeaderRefusal::JpegNotSupported: return Message(TextId::sJpegNotSupported);
    case HeaderRefusal::PngNotSupported: return Message(TextId::sPngNotSupported);
    case HeaderRefusal::UnsupportedBitDepth: return FormatText(Message(TextId::sUnsupportedBitDepth), Bits);
    case HeaderRefusal::Bits64NotSupported: return Message(TextId::sBits64NotSupported);
    case HeaderRefusal::CompressionDepth:
        return FormatText(Message(TextId::sCompressionDepth), {CompressionName(Check.Info.biCompression), Bits});
    case HeaderRefusal::PixelsInHeaders:
        return FormatText(Message(TextId::sPixelsInHeaders),
                          {std::to_string(Check.File.bfOffBits), std::to_string(Check.HeadersEnd)});
    case HeaderRefusal::PaletteReadError: return Message(TextId::sPaletteReadError);
    }
    // Reached only by a value outside the enumeration, as each refusal returns above.
    return {};
}

ImageGeometry GeometryOf(const BitmapFileHeader& File, const BitmapInfoHeader& Info, const PixelLayout& Layout)
{
    ImageGeometry G;
    G.OffBits = File.bfOffBits;
    G.Width = Info.biWidth;
    G.TopDown = Info.biHeight < 0;
    // Widened before the sign changes: a height of -2147483648 has no positive counterpart in 32
    // bits.
    G.Height = G.TopDown ? -static_cast<std::int64_t>(Info.biHeight) : Info.biHeight;
    G.BitCount = Info.biBitCount;
    G.Stride = BytesPerRow(G.Width, G.BitCount);
    G.Layout = Layout;
    // Taken from Info so that a caller who leaves Layout at its default still gets the right
    // compression, on which Family depends.
    G.Layout.Compression = Info.biCompression;
    return G;
}
