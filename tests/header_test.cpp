// Header checks: which files are refused, with which message, in which order
// of precedence; and where a file's rows and palette are.

#include "hang_guard.h"
#include "bmp_fixture.h"
#include "odd_files.h"
#include "texts/messages.h"
#include "viewer/kavelin_error.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of V in little-endian order, as BMP fields are stored, and drops the
// rest: 65535 at 28 sets bytes 28 and 29 to 255. A field that does not fit into B makes at() throw
// std::out_of_range, so a case that needs a longer file calls Resized first.
void Put16(Bytes& B, std::size_t At, std::uint32_t V)
{
    B.at(At) = V & 255;
    B.at(At + 1) = (V >> 8) & 255;
}

// The 32-bit counterpart of Put16, also checked by at(). 0x80000000 at 14 leaves bytes 14 to 16 at
// 0 and sets byte 17 to 0x80. Negative fields come in as their two's complement, so -1 becomes
// four bytes of 255.
void Put32(Bytes& B, std::size_t At, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.at(At + I) = (V >> (8 * I)) & 255;
}

// A valid 24-bit file of 1 x 1 pixel: 54 header bytes and one 4-byte row.
Bytes Tiny()
{
    // Only the pixel is set; the rest stays at the fixture's defaults. The tables below count on
    // these being a 40-byte info header, 24 bits, and pixels at byte 54: 3 bytes of colour padded
    // to a row of 4, which makes 58 bytes.
    fixture::Bmp Layout;
    Layout.Pixel = [](int, int) { return MakeRgb(1, 2, 3); };
    return fixture::Encode(Layout);
}

// Cuts the file or lengthens it with zeros, and leaves the header fields as they are: the pixel
// offset stays at 54 until a case changes it. The zeros then serve as the rest of a longer info
// header or as masks. B is a copy, so the caller's bytes do not change.
Bytes Resized(Bytes B, std::size_t Size)
{
    B.resize(Size, 0);
    return B;
}

// Tiny() with one header field changed.
Bytes With16(std::size_t At, std::uint32_t V)
{
    // Starts from a fresh Tiny() each time, so a case differs from a valid file in just the fields
    // it names.
    Bytes B = Tiny();
    Put16(B, At, V);
    return B;
}

// Changing the info size at 14 moves no bytes; it changes how those behind it are read. With size
// 12 the fields are 16 bits wide: width at 18, height at 20, planes at 22, bits at 24. Tiny()'s
// 32-bit width of 1 then reads as width 1 and height 0, which is why the OS/2 1.x cases write
// these fields again.
Bytes With32(std::size_t At, std::uint32_t V)
{
    Bytes B = Tiny();
    Put32(B, At, V);
    return B;
}

// Header field offsets in the file.
constexpr std::size_t BiWidth = 18, BiHeight = 22, BiPlanes = 26, BiBitCount = 28, BiCompression = 30;

// Runs the check on bytes in memory, so the tables need no files on disk. The source is gone when
// this returns: what the tests read afterwards has to be held by the HeaderCheck itself.
HeaderCheck Check(const Bytes& B)
{
    MemorySource Source(B);
    return CheckHeader(Source);
}

} // namespace

// Most cases spoil one thing; those that spoil two pin down which refusal wins. Together they fix
// this order: a whole file header, the type BM, the info header's size, the compression, the bit
// depth, the picture's size, then whether compression and depth go together. A pixel offset inside
// the headers is reported after a bad depth or cut masks. Changing the order of the checks in
// CheckHeader changes which message a user sees, and fails here.
TEST(CheckHeader, RefusalsAndTheirEnglishMessages)
{
    struct Case
    {
        // Shown by SCOPED_TRACE when a check fails, since all cases share the same lines.
        const char* What;
        // A function and not ready bytes, so a file is built when its turn in the loop comes and a
        // case can take several steps to make it.
        std::function<Bytes()> Make;
        HeaderRefusal Refusal;
        // The whole English text, with the numbers taken from the spoiled file.
        const char* Message;
    };
    // The quoted name is the one that the loop passes to RefusalMessage.
    const char* NotValid = "\"name.bmp\" is not valid BMP file.";
    const char* ReadError = "BMP header reading error.";
    // The cut files end one or more bytes short of a computed limit. Three masks behind a 40-byte
    // header end at 14 + 40 + 12 = 66, so 65 bytes are too few; a fourth ends at 70, so 69 are. A
    // 1-bit OS/2 1.x palette is 2 entries of 3 bytes behind 26 header bytes and ends at 32, so 31
    // is refused. With 3 colours used, the third 4-byte entry lies at 62 to 65 and a file of 64
    // bytes cuts it. The pixel offset is raised in these palette cases, as it would otherwise
    // shorten the palette instead.
    const Case Cases[] = {
        {"empty file", [] { return Bytes{}; }, HeaderRefusal::HeaderReadError, ReadError},
        {"13 bytes", [] { return Resized(Tiny(), 13); }, HeaderRefusal::HeaderReadError, ReadError},
        {"13 bytes not starting with BM",
         [] { Bytes B = Resized(Tiny(), 13); B[0] = 'X'; B[1] = 'Y'; return B; },
         HeaderRefusal::HeaderReadError, ReadError},
        {"14 bytes, file header only", [] { return Resized(Tiny(), 14); }, HeaderRefusal::HeaderReadError,
         ReadError},
        // The type is checked before the info header is read.
        {"20 bytes starting XY",
         [] { Bytes B = Resized(Tiny(), 20); B[0] = 'X'; B[1] = 'Y'; return B; },
         HeaderRefusal::NotValidBmp, NotValid},
        {"type MB (bytes swapped)",
         [] { Bytes B = Tiny(); B[0] = 'M'; B[1] = 'B'; return B; },
         HeaderRefusal::NotValidBmp, NotValid},
        {"lower-case bm", [] { Bytes B = Tiny(); B[0] = 'b'; B[1] = 'm'; return B; }, HeaderRefusal::NotValidBmp,
         NotValid},
        // The info header's size decides its kind: one that no kind has, or
        // one the file does not hold, is named.
        {"17 bytes: no size field", [] { return Resized(Tiny(), 17); }, HeaderRefusal::HeaderReadError, ReadError},
        {"info size 0", [] { return With32(14, 0); }, HeaderRefusal::UnknownHeaderSize,
         "A BMP info header of 0 bytes is not supported."},
        {"info size 15", [] { return With32(14, 15); }, HeaderRefusal::UnknownHeaderSize,
         "A BMP info header of 15 bytes is not supported."},
        {"info size 65", [] { return With32(14, 65); }, HeaderRefusal::UnknownHeaderSize,
         "A BMP info header of 65 bytes is not supported."},
        {"info size 2^31", [] { return With32(14, 0x80000000u); }, HeaderRefusal::UnknownHeaderSize,
         "A BMP info header of 2147483648 bytes is not supported."},
        {"info size 124 in a file of 58 bytes", [] { return With32(14, 124); }, HeaderRefusal::HeaderCut,
         "The BMP info header of 124 bytes is cut off by the end of the file."},
        {"info size 64, cut", [] { return Resized(With32(14, 64), 70); }, HeaderRefusal::HeaderCut,
         "The BMP info header of 64 bytes is cut off by the end of the file."},
        // The refusals of compressions, by the kind of header that names them.
        {"JPEG inside", [] { return With32(BiCompression, 4); }, HeaderRefusal::JpegNotSupported,
         "BMP files holding a JPEG picture are not supported."},
        {"PNG inside", [] { return With32(BiCompression, 5); }, HeaderRefusal::PngNotSupported,
         "BMP files holding a PNG picture are not supported."},
        {"OS/2 Huffman 1D", [] { Bytes B = Resized(With32(14, 64), 82); Put32(B, BiCompression, 3); Put16(B, BiBitCount, 1); return B; },
         HeaderRefusal::HuffmanNotSupported, "OS/2 Huffman 1D compression is not supported."},
        {"OS/2 RLE24", [] { Bytes B = Resized(With32(14, 64), 82); Put32(B, BiCompression, 4); return B; },
         HeaderRefusal::Rle24NotSupported, "OS/2 RLE24 compression is not supported."},
        {"OS/2 with compression 6", [] { Bytes B = Resized(With32(14, 64), 82); Put32(B, BiCompression, 6); return B; },
         HeaderRefusal::UnknownCompression, "Unknown compression method."},
        {"compression 7", [] { return With32(BiCompression, 7); }, HeaderRefusal::UnknownCompression,
         "Unknown compression method."},
        {"compression 0x100", [] { return With32(BiCompression, 0x100); }, HeaderRefusal::UnknownCompression,
         "Unknown compression method."},
        {"compression 0xFFFFFFFF", [] { return With32(BiCompression, 0xFFFFFFFFu); },
         HeaderRefusal::UnknownCompression, "Unknown compression method."},
        // Compression comes before the bit depth.
        {"JPEG inside at 0 bits", [] { Bytes B = With32(BiCompression, 4); Put16(B, BiBitCount, 0); return B; },
         HeaderRefusal::JpegNotSupported, "BMP files holding a JPEG picture are not supported."},
        {"compression 9 at 64 bits", [] { Bytes B = With32(BiCompression, 9); Put16(B, BiBitCount, 64); return B; },
         HeaderRefusal::UnknownCompression, "Unknown compression method."},
        {"64 bits", [] { return With16(BiBitCount, 64); }, HeaderRefusal::Bits64NotSupported,
         "64-bit BMP files are not supported."},
        {"3 bits", [] { return With16(BiBitCount, 3); }, HeaderRefusal::UnsupportedBitDepth,
         "3 is unsupported image bitdepth."},
        {"0 bits", [] { return With16(BiBitCount, 0); }, HeaderRefusal::UnsupportedBitDepth,
         "0 is unsupported image bitdepth."},
        // The bit count is written as an unsigned number.
        {"65535 bits", [] { return With16(BiBitCount, 65535); }, HeaderRefusal::UnsupportedBitDepth,
         "65535 is unsupported image bitdepth."},
        // The bit depth comes before the picture's size.
        {"3 bits with width 0",
         [] { Bytes B = With16(BiBitCount, 3); Put32(B, BiWidth, 0); return B; },
         HeaderRefusal::UnsupportedBitDepth, "3 is unsupported image bitdepth."},
        {"width 0", [] { return With32(BiWidth, 0); }, HeaderRefusal::NotValidBmp, NotValid},
        {"width -1", [] { return With32(BiWidth, static_cast<std::uint32_t>(-1)); }, HeaderRefusal::NotValidBmp,
         NotValid},
        {"width -2147483648", [] { return With32(BiWidth, 0x80000000u); }, HeaderRefusal::NotValidBmp, NotValid},
        {"height 0", [] { return With32(BiHeight, 0); }, HeaderRefusal::NotValidBmp, NotValid},
        {"OS/2 1.x, width 0", [] { Bytes B = With32(14, 12); Put16(B, 18, 0); Put16(B, 20, 1); Put16(B, 24, 24); return B; },
         HeaderRefusal::NotValidBmp, NotValid},
        // Then whether compression and depth go together: the size first.
        {"RLE4 with width 0",
         [] { Bytes B = With32(BiCompression, 2); Put32(B, BiWidth, 0); return B; }, HeaderRefusal::NotValidBmp, NotValid},
        {"RLE8 at 24 bits", [] { return With32(BiCompression, 1); }, HeaderRefusal::CompressionDepth,
         "RLE8 compression with 24 bits per pixel is not valid."},
        {"RLE8 at 4 bits", [] { Bytes B = With32(BiCompression, 1); Put16(B, BiBitCount, 4); return B; },
         HeaderRefusal::CompressionDepth, "RLE8 compression with 4 bits per pixel is not valid."},
        {"RLE4 at 8 bits", [] { Bytes B = With32(BiCompression, 2); Put16(B, BiBitCount, 8); return B; },
         HeaderRefusal::CompressionDepth, "RLE4 compression with 8 bits per pixel is not valid."},
        {"bit fields at 24 bits", [] { return With32(BiCompression, 3); }, HeaderRefusal::CompressionDepth,
         "BITFIELDS compression with 24 bits per pixel is not valid."},
        {"alpha bit fields at 8 bits", [] { Bytes B = With32(BiCompression, 6); Put16(B, BiBitCount, 8); return B; },
         HeaderRefusal::CompressionDepth, "ALPHABITFIELDS compression with 8 bits per pixel is not valid."},
        // The masks behind a 40-byte header must be there.
        {"bit fields, masks cut", [] { Bytes B = Resized(With32(BiCompression, 3), 65); Put16(B, BiBitCount, 16); return B; },
         HeaderRefusal::HeaderReadError, ReadError},
        {"alpha bit fields, alpha mask cut", [] { Bytes B = Resized(With32(BiCompression, 6), 69); Put16(B, BiBitCount, 32); return B; },
         HeaderRefusal::HeaderReadError, ReadError},
        // So must the palette, as far as the pixels leave room for it.
        {"8 bits, palette cut", [] { Bytes B = With16(BiBitCount, 8); Put32(B, 10, 54 + 1024); return B; },
         HeaderRefusal::PaletteReadError, "BMP palette reading error."},
        {"4 bits, 3 colours used, the third cut",
         [] { Bytes B = Resized(With16(BiBitCount, 4), 64); Put32(B, 10, 100); Put32(B, 46, 3); return B; },
         HeaderRefusal::PaletteReadError, "BMP palette reading error."},
        {"OS/2 1.x 1-bit, palette cut at 5 of 6 bytes",
         [] { Bytes B = Resized(With32(14, 12), 31); Put16(B, 18, 1); Put16(B, 20, 1); Put16(B, 22, 1); Put16(B, 24, 1); Put32(B, 10, 40); return B; },
         HeaderRefusal::PaletteReadError, "BMP palette reading error."},
        // Pixels said to start inside the headers or the masks behind them.
        {"pixels at 0", [] { return With32(10, 0); }, HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 0, inside its headers of 54 bytes."},
        {"pixels at 14, in the info header", [] { return With32(10, 14); }, HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 14, inside its headers of 54 bytes."},
        {"pixels at 53", [] { return With32(10, 53); }, HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 53, inside its headers of 54 bytes."},
        {"bit fields, pixels at 54, on the masks",
         [] { Bytes B = Resized(With32(BiCompression, 3), 70); Put16(B, BiBitCount, 16); return B; },
         HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 54, inside its headers of 66 bytes."},
        {"alpha bit fields, pixels at 66, on the alpha mask",
         [] { Bytes B = Resized(With32(BiCompression, 6), 74); Put16(B, BiBitCount, 32); Put32(B, 10, 66); return B; },
         HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 66, inside its headers of 70 bytes."},
        {"info size 124, pixels at 54", [] { return Resized(With32(14, 124), 142); }, HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 54, inside its headers of 138 bytes."},
        {"OS/2 1.x, pixels at 25",
         [] { Bytes B = With32(14, 12); Put16(B, 18, 1); Put16(B, 20, 1); Put16(B, 24, 24); Put32(B, 10, 25); return B; },
         HeaderRefusal::PixelsInHeaders,
         "The pixel data of the BMP file is said to start at byte 25, inside its headers of 26 bytes."},
        // After the depth and the masks: those refusals come first.
        {"pixels at 0 at 3 bits", [] { Bytes B = With32(10, 0); Put16(B, BiBitCount, 3); return B; },
         HeaderRefusal::UnsupportedBitDepth, "3 is unsupported image bitdepth."},
        {"bit fields, masks cut, pixels at 0",
         [] { Bytes B = Resized(With32(BiCompression, 3), 65); Put16(B, BiBitCount, 16); Put32(B, 10, 0); return B; },
         HeaderRefusal::HeaderReadError, ReadError},
    };
    // RefusalMessage takes its language from shared state, not from a parameter, and another test
    // here switches it to Russian. Setting it first keeps this test independent of the order the
    // tests run in.
    SetMessageLanguage(Language::English);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A refusal is returned, not thrown, and carries the header values read so far, which the
        // message needs.
        const HeaderCheck Result = Check(C.Make());
        // EXPECT and not ASSERT, so one wrong verdict does not hide the cases after it.
        EXPECT_EQ(Result.Refusal, C.Refusal);
        // This also checks that the refused result was filled in: "65535 is unsupported image
        // bitdepth." can be written only if the bit count was stored, and as an unsigned number.
        EXPECT_EQ(RefusalMessage(Result, "name.bmp"), C.Message);
    }
}

// The other side of the limits in the refusal table: the same kinds of file with just enough
// bytes, or with fields that the check takes as they stand. A stricter CheckHeader that turned
// away such files would fail here.
TEST(CheckHeader, AcceptedFiles)
{
    struct Case
    {
        const char* What;
        std::function<Bytes()> Make;
    };
    // The accepted offsets are the first ones behind the headers: 14 + 41 = 55, 14 + 64 = 78, and
    // 66 or 70 behind three or four masks. The palette gets what lies between headers and pixels:
    // at offset 54 that is nothing, at 58 it is (58 - 54) / 4 = 1 colour. So a low pixel offset
    // shortens a palette, while a file that ends inside the palette is refused. The offset is not
    // compared with the file's length, nor is the height: 100 rows of 4 bytes are accepted with 4
    // bytes there.
    const Case Cases[] = {
        {"58 bytes", [] { return Tiny(); }},
        {"58 bytes of a 1 x 100 picture (the rows are not looked at)",
         [] { Bytes B = Tiny(); Put32(B, BiHeight, 100); return B; }},
        {"top-down (negative height)", [] { return With32(BiHeight, static_cast<std::uint32_t>(-1)); }},
        {"height -2147483648", [] { return With32(BiHeight, 0x80000000u); }},
        {"1 bit", [] { return With16(BiBitCount, 1); }},
        {"2 bits", [] { return With16(BiBitCount, 2); }},
        {"4 bits", [] { return With16(BiBitCount, 4); }},
        {"8 bits", [] { return With16(BiBitCount, 8); }},
        {"16 bits", [] { return With16(BiBitCount, 16); }},
        {"32 bits", [] { return With16(BiBitCount, 32); }},
        {"RLE8 at 8 bits", [] { Bytes B = With32(BiCompression, 1); Put16(B, BiBitCount, 8); return B; }},
        {"RLE4 at 4 bits", [] { Bytes B = With32(BiCompression, 2); Put16(B, BiBitCount, 4); return B; }},
        {"top-down RLE8", [] { Bytes B = With32(BiCompression, 1); Put16(B, BiBitCount, 8); Put32(B, BiHeight, static_cast<std::uint32_t>(-1)); return B; }},
        {"bit fields at 16 bits, masks in the file",
         [] { Bytes B = Resized(With32(BiCompression, 3), 70); Put16(B, BiBitCount, 16); Put32(B, 10, 66); return B; }},
        {"alpha bit fields at 32 bits",
         [] { Bytes B = Resized(With32(BiCompression, 6), 74); Put16(B, BiBitCount, 32); Put32(B, 10, 70); return B; }},
        // An OS/2 2.x header of any size from 16 to 64 bytes.
        {"info size 16", [] { return Resized(With32(14, 16), 58); }},
        {"info size 41", [] { Bytes B = Resized(With32(14, 41), 60); Put32(B, 10, 55); return B; }},
        {"info size 64", [] { Bytes B = Resized(With32(14, 64), 82); Put32(B, 10, 78); return B; }},
        {"info size 12", [] { Bytes B = With32(14, 12); Put16(B, 18, 1); Put16(B, 20, 1); Put16(B, 24, 24); return B; }},
        // Fields that are taken as they stand.
        {"0 planes", [] { return With16(BiPlanes, 0); }},
        {"file size 0", [] { return With32(2, 0); }},
        {"pixel offset past the end", [] { return With32(10, 0xFFFFFFF0u); }},
        // A palette is cut off where the pixels begin, not refused.
        {"8 bits, pixels at 54: no palette", [] { return With16(BiBitCount, 8); }},
        {"8 bits, pixels at 58: one colour", [] { Bytes B = With16(BiBitCount, 8); Put32(B, 10, 58); return B; }},
        // A file that ends right after its headers holds no row: it ends
        // early, which the loaders show.
        {"54 bytes", [] { return Resized(Tiny(), 54); }},
        {"57 bytes", [] { return Resized(Tiny(), 57); }},
        {"54 bytes, RLE8", [] { Bytes B = Resized(With32(BiCompression, 1), 54); Put16(B, BiBitCount, 8); return B; }},
        {"bit fields, 66 bytes: the masks and nothing else",
         [] { Bytes B = Resized(With32(BiCompression, 3), 66); Put16(B, BiBitCount, 16); Put32(B, 10, 66); return B; }},
        {"OS/2 1.x 1-bit, 32 bytes: the palette and nothing else",
         [] { Bytes B = Resized(With32(14, 12), 32); Put16(B, 18, 1); Put16(B, 20, 1); Put16(B, 22, 1); Put16(B, 24, 1); Put32(B, 10, 32); return B; }},
    };
    SetMessageLanguage(Language::English);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const HeaderCheck Result = Check(C.Make());
        EXPECT_EQ(Result.Refusal, HeaderRefusal::None);
        // An accepted result gives an empty text, so the message and the verdict agree on whether
        // there is anything to report.
        EXPECT_TRUE(RefusalMessage(Result, "name.bmp").empty());
    }
}

// What the headers say of the pixels: the header kind, the masks and where
// they are, the palette's entries (how many, where, of how many bytes).
TEST(CheckHeader, LayoutOfEveryHeaderKind)
{
    using fixture::Bmp;
    // Fewer colours than the depths allow (4, 16 or 256). An OS/2 1.x header has no field for the
    // number of colours, so there the expected 3 can come only from the room before the pixels: 9
    // bytes at 3 bytes an entry.
    const std::vector<Rgb> Three = {MakeRgb(1, 2, 3), MakeRgb(4, 5, 6), MakeRgb(7, 8, 9)};
    // Red, green, blue and alpha, in this order: 5, 6 and 5 bits of a 16-bit pixel. The last mask
    // of 0 means that there is no alpha.
    const std::array<std::uint32_t, 4> Masks565 = {0xF800, 0x07E0, 0x001F, 0};
    // Eight bits for each channel, with alpha in the top byte of a 32-bit pixel.
    const std::array<std::uint32_t, 4> Argb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    struct Case
    {
        const char* What;
        // The file to encode. Its palette and masks are what is written, which may be more than
        // the check is expected to report.
        Bmp Spec;
        HeaderKind Kind;
        // Kept apart from Spec.Palette because the two can differ: at 16 bits the pixels hold
        // colours and not indices, so a palette that is in the file is expected to be left out.
        std::vector<Rgb> Palette;
        // Differs from Spec.Masks where the header has no place for the alpha mask (52 bytes), or
        // where the compression of 0 means that masks are not used.
        std::array<std::uint32_t, 4> Masks;
        // True in just those cases whose expected fourth mask is not 0.
        bool Alpha;
    };
    // Builds the file description of a case. Used is the header's count of colours; 0 leaves it
    // unstated, and the number of entries then follows from the depth and the room before the
    // pixels, as in the 124-byte case that expects 3 colours at 8 bits.
    auto Spec = [](std::uint32_t Size, int Bits, std::uint32_t Compression, std::vector<Rgb> Palette,
                   std::array<std::uint32_t, 4> Masks = {}, std::uint32_t Used = 0) {
        Bmp B;
        B.InfoSize = Size;
        B.Bits = Bits;
        B.Compression = Compression;
        B.Palette = std::move(Palette);
        B.DefaultPalette = false;
        B.Masks = Masks;
        B.ClrUsed = Used;
        return B;
    };
    // The masks start at byte 54 in both layouts: behind a 40-byte header, or inside a longer one.
    // Three masks of 4 bytes make 40 + 12 = 52, which ends before alpha; 56 has room for it. This
    // is why the same Argb gives alpha at 56 bytes and none at 52. A count of 17 colours at 4 bits
    // is held to the 16 that such pixels can name.
    const Case Cases[] = {
        {"OS/2 1.x, 3-byte entries", Spec(12, 2, 0, Three), HeaderKind::Os2Core, Three, {}, false},
        {"OS/2 2.x of 16 bytes", Spec(16, 4, 0, Three), HeaderKind::Os2Info, Three, {}, false},
        {"OS/2 2.x of 64 bytes", Spec(64, 8, 0, Three), HeaderKind::Os2Info, Three, {}, false},
        {"40 bytes, 3 used of 16", Spec(40, 4, 0, Three, {}, 3), HeaderKind::Info, Three, {}, false},
        {"40 bytes, 17 used of 16: all 16", Spec(40, 4, 0, std::vector<Rgb>(16, MakeRgb(9, 9, 9)), {}, 17),
         HeaderKind::Info, std::vector<Rgb>(16, MakeRgb(9, 9, 9)), {}, false},
        {"40 bytes, bit fields behind", Spec(40, 16, 3, {}, Masks565), HeaderKind::Info, {}, Masks565, false},
        {"40 bytes, alpha bit fields behind", Spec(40, 32, 6, {}, Argb), HeaderKind::Info, {}, Argb, true},
        {"40 bytes, bit fields and a palette behind them", Spec(40, 16, 3, Three, Masks565), HeaderKind::Info, {}, Masks565, false},
        {"52 bytes: no alpha mask", Spec(52, 32, 3, {}, Argb), HeaderKind::InfoV2, {}, {0xFF0000, 0xFF00, 0xFF, 0}, false},
        {"56 bytes", Spec(56, 32, 3, {}, Argb), HeaderKind::InfoV3, {}, Argb, true},
        {"108 bytes", Spec(108, 16, 3, {}, Masks565), HeaderKind::InfoV4, {}, Masks565, false},
        {"124 bytes, 8 bits", Spec(124, 8, 0, Three), HeaderKind::InfoV5, Three, {}, false},
        {"124 bytes, plain 32 bits: the masks are not used", Spec(124, 32, 0, {}, Argb), HeaderKind::InfoV5, {}, {}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const HeaderCheck Result = Check(fixture::Encode(C.Spec));
        // ASSERT leaves the test at the first refused file, since the layout checked below means
        // something only for an accepted one.
        ASSERT_EQ(Result.Refusal, HeaderRefusal::None);
        EXPECT_EQ(Result.Layout.Header, C.Kind);
        // The size of the info header alone, without the 14 bytes of the file header before it.
        EXPECT_EQ(Result.Layout.HeaderSize, C.Spec.InfoSize);
        EXPECT_EQ(Result.Layout.Palette, C.Palette);
        EXPECT_EQ(Result.Layout.Masks, C.Masks);
        EXPECT_EQ(Result.Layout.Alpha, C.Alpha);
        // Info is filled in for the short OS/2 headers as well, so its users need not ask which
        // kind of header the file had.
        EXPECT_EQ(Result.Info.biBitCount, C.Spec.Bits);
        EXPECT_EQ(Result.Info.biWidth, 1);
        EXPECT_EQ(Result.Info.biHeight, 1);
    }
}

// An OS/2 1.x header's sizes are 16-bit and unsigned.
TEST(CheckHeader, Os2CoreSizes)
{
    // A width of 40000 is past the signed 16-bit range: read as signed it would be 40000 - 65536 =
    // -25536, and the file would be refused as not valid.
    fixture::Bmp Spec;
    Spec.InfoSize = 12;
    Spec.Width = 40000;
    Spec.Height = 3;
    const Bytes File = fixture::Encode(Spec);
    const HeaderCheck Result = Check(File);
    ASSERT_EQ(Result.Refusal, HeaderRefusal::None);
    EXPECT_EQ(Result.Info.biWidth, 40000);
    EXPECT_EQ(Result.Info.biHeight, 3);
    // A 12-byte header ends after its bit count and has no compression field, so the result has to
    // say 0 by itself.
    EXPECT_EQ(Result.Info.biCompression, 0u);
}

// Multi-byte values are chosen so that a swapped order or a shifted offset shows: the bytes 11 22
// 33 44 must read as 0x44332211. The header also holds a file size and an image size that do not
// fit the 122 bytes given, and reserved fields that are not 0; none of these is a reason to
// refuse.
TEST(CheckHeader, ReadsEveryFieldLittleEndian)
{
    // 54 header bytes, 16 entries of 4 bytes and 4 bytes more: 54 + 64 = 118 is the pixel offset
    // written below as 0x76. Without the entries the stated 16 colours would be cut off by the
    // file's end and the palette refused.
    Bytes B(122, 0); // with the 16 palette entries
    const std::uint8_t Header[] = {
        'B', 'M', 0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04, 0x76, 0x00, 0x00, 0x00, // file header
        0x28, 0x00, 0x00, 0x00,                                                             // biSize 40
        0x2C, 0x01, 0x00, 0x00,                                                             // width 300
        0xF9, 0xFF, 0xFF, 0xFF,                                                             // height -7
        0x01, 0x00, 0x08, 0x00,                                                             // 1 plane, 8 bits
        0x00, 0x00, 0x00, 0x00,                                                             // no compression
        0x78, 0x56, 0x34, 0x12,                                                             // image size
        0x13, 0x0B, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,                                     // 2835, -2 per metre
        0x10, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,                                     // 16 used, 15 important
    };
    // Fills the first 54 bytes; the palette and what follows it stay 0.
    std::copy(std::begin(Header), std::end(Header), B.begin());
    const HeaderCheck Result = Check(B);
    ASSERT_EQ(Result.Refusal, HeaderRefusal::None);
    // 'B' is 0x42 and comes first, so it is the low byte.
    EXPECT_EQ(Result.File.bfType, 0x4D42);
    EXPECT_EQ(Result.File.bfSize, 0x44332211u);
    EXPECT_EQ(Result.File.bfReserved1, 0x0201);
    EXPECT_EQ(Result.File.bfReserved2, 0x0403);
    EXPECT_EQ(Result.File.bfOffBits, 118u);
    EXPECT_EQ(Result.Info.biSize, 40u);
    EXPECT_EQ(Result.Info.biWidth, 300);
    // The sign is kept here. GeometryOf is what turns it into a number of rows and a row order.
    EXPECT_EQ(Result.Info.biHeight, -7);
    EXPECT_EQ(Result.Info.biPlanes, 1);
    EXPECT_EQ(Result.Info.biBitCount, 8);
    EXPECT_EQ(Result.Info.biCompression, 0u);
    EXPECT_EQ(Result.Info.biSizeImage, 0x12345678u);
    EXPECT_EQ(Result.Info.biXPelsPerMeter, 2835);
    EXPECT_EQ(Result.Info.biYPelsPerMeter, -2);
    EXPECT_EQ(Result.Info.biClrUsed, 16u);
    EXPECT_EQ(Result.Info.biClrImportant, 15u);
}

// The tables above read from memory. This runs one accepted and one short file through FileSource
// too, so that a read past a real file's end gives the same refusal as one past the end of a
// buffer.
TEST(CheckHeader, FileSourceGivesTheSameVerdicts)
{
    SetMessageLanguage(Language::English);
    // This folder may be shared with other tests, hence the long file names and the removal at the
    // end.
    const std::string Dir = ::testing::TempDir();
    const std::string Good = fixture::WriteFile(Dir + "/kavelin_header_good.bmp", Tiny());
    const std::string Short = fixture::WriteFile(Dir + "/kavelin_header_short.bmp", Resized(Tiny(), 13));
    {
        // The inner scopes end each source before its file is removed: on Windows a file that is
        // still open may not be removable.
        FileSource Source(Good);
        EXPECT_EQ(CheckHeader(Source).Refusal, HeaderRefusal::None);
    }
    {
        FileSource Source(Short);
        EXPECT_EQ(CheckHeader(Source).Refusal, HeaderRefusal::HeaderReadError);
    }
    std::filesystem::remove(Good);
    std::filesystem::remove(Short);
}

#ifndef _WIN32

namespace {

// A symbolic link at Link to Target.
bool MakeLink(const std::string& Target, const std::string& Link)
{
    // The overload with an error code does not throw, so a link that cannot be made, for instance
    // because the name is taken, fails the caller's ASSERT instead of ending the test with an
    // exception.
    std::error_code Error;
    std::filesystem::create_symlink(Target, Link, Error);
    return !Error;
}

} // namespace

// Only a regular file is opened, at once: a FIFO would wait for a writer.
TEST(FileSource, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    // The texts of the thrown errors are compared below, so the language has to be set before a
    // source is opened.
    SetMessageLanguage(Language::English);
    fixture::TempFolder Dir;
    ASSERT_TRUE(Dir.IsValid());
    ASSERT_TRUE(fixture::MakeFifo(Dir.FilePath("fifo.bmp")));
    ASSERT_TRUE(fixture::MakeSocket(Dir.FilePath("socket.bmp")));
    ASSERT_TRUE(MakeLink("/dev/null", Dir.FilePath("device.bmp")));
    // The link itself is harmless to look at; what it leads to would block. The refusal must
    // therefore judge the target.
    ASSERT_TRUE(MakeLink(Dir.FilePath("fifo.bmp"), Dir.FilePath("fifo-link.bmp")));
    // Made after the set-up and before the first open. Should an open wait on the FIFO, no check
    // would ever be reached, so the guard ends the process after its default 60 seconds. Its
    // destructor calls the watch off when the test is left.
    const fixture::HangGuard Guard;
    // Name is a std::string and not a const char*, so that the expected text below can be put
    // together with +.
    for (const std::string Name : {"fifo.bmp", "socket.bmp", "device.bmp", "fifo-link.bmp"}) {
        SCOPED_TRACE(Name);
        try {
            FileSource Source(Dir.FilePath(Name));
            // Reached only if the constructor did not throw, since refusing is the constructor's
            // task.
            ADD_FAILURE() << "opened";
        } catch (const KavelinError& Error) {
            // The text names the file without its folder, and a link by its own name:
            // "fifo-link.bmp", not the name of its target.
            EXPECT_EQ(std::string(Error.what()), "\"" + Name + "\" is not a regular file.");
        }
    }
    // A link to a regular file is read through.
    fixture::WriteFile(Dir.FilePath("tiny.bmp"), Tiny());
    // The counterpart to the refused links: being a link is no reason to refuse, so a check that
    // does not follow links would fail here.
    ASSERT_TRUE(MakeLink(Dir.FilePath("tiny.bmp"), Dir.FilePath("link.bmp")));
    FileSource Linked(Dir.FilePath("link.bmp"));
    EXPECT_EQ(CheckHeader(Linked).Refusal, HeaderRefusal::None);
}

// Names are bytes: one that is no valid text is opened by its bytes, not by
// the text it reads as.
TEST(FileSource, OpensByTheFileSystemsBytes)
{
    // The name is used in two forms. NativePath() has the bytes that the file system knows, and
    // opening by it must succeed; Path() is the text form, which has lost the odd byte.
    SetMessageLanguage(Language::English);
    fixture::TempFolder Dir;
    ASSERT_TRUE(Dir.IsValid());
    const fixture::BadNamedFile BadName(Dir.Path(), Tiny());
    ASSERT_TRUE(BadName.Written());
    FileSource Source(BadName.NativePath());
    EXPECT_EQ(CheckHeader(Source).Refusal, HeaderRefusal::None);
    // The text form names a file that does not exist, and the failed open must come as a
    // KavelinError like the other refusals of a source.
    EXPECT_THROW(FileSource{BadName.Path()}, KavelinError);
}

#endif // _WIN32

// The results are made by hand, with just the fields that their messages use. No file is read, so
// this tests the choice of text alone.
TEST(RefusalMessage, FollowsTheActiveLanguage)
{
    HeaderCheck NotValid;
    NotValid.Refusal = HeaderRefusal::NotValidBmp;
    HeaderCheck Depth;
    Depth.Refusal = HeaderRefusal::UnsupportedBitDepth;
    // 32 is a depth that CheckHeader accepts. RefusalMessage does not judge the number again; it
    // goes by Refusal and writes what it finds.
    Depth.Info.biBitCount = 32;
    SetMessageLanguage(Language::Russian);
    EXPECT_EQ(RefusalMessage(NotValid, "x.bmp"),
              "Файл \"x.bmp\" повреждён или не является изображением в формате ВМР.");
    EXPECT_EQ(RefusalMessage(Depth, "x.bmp"), "Разрядность 32 не поддерживается.");
    // Switching back shows that the language is looked up at each call, and leaves English set for
    // tests that run later in the same process.
    SetMessageLanguage(Language::English);
    EXPECT_EQ(RefusalMessage(NotValid, "x.bmp"), "\"x.bmp\" is not valid BMP file.");
}

// A row is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16, and 33
// pixels of 1 bit are 5 bytes and take 8. The height's sign only chooses the row order, and Rows
// is its absolute value.
TEST(GeometryOf, StrideAndRowOrder)
{
    struct Case
    {
        const char* What;
        std::int32_t Width, Height;
        int Bits;
        std::uint32_t InfoSize, OffBits;
        std::uint64_t Stride;
        // 64 bits wide because the lowest height, -2147483648, has an absolute value that does not
        // fit into a signed 32-bit number. Negating it before widening would overflow.
        std::int64_t Rows;
        bool TopDown;
    };
    // The widths stand on both sides of a step: 32 and 33 pixels of 1 bit take 4 and 8 bytes.
    // 21845 * 3 = 65535 is padded to 65536 and 21846 * 3 = 65538 to 65540, so a stride held in 16
    // bits would fail.
    const Case Cases[] = {
        {"24 bits, 1 wide", 1, 3, 24, 40, 54, 4, 3, false},
        {"24 bits, 5 wide", 5, 3, 24, 40, 54, 16, 3, false},
        {"24 bits, top-down", 5, -3, 24, 40, 54, 16, 3, true},
        {"8 bits, 5 wide", 5, 2, 8, 40, 1078, 8, 2, false},
        {"1 bit, 33 wide", 33, 2, 1, 40, 62, 8, 2, false},
        {"1 bit, 32 wide", 32, 2, 1, 40, 62, 4, 2, false},
        {"2 bits, 13 wide", 13, 2, 2, 40, 70, 4, 2, false},
        {"4 bits, 9 wide", 9, 2, 4, 40, 118, 8, 2, false},
        {"16 bits, 3 wide", 3, 2, 16, 40, 54, 8, 2, false},
        {"32 bits, 3 wide", 3, 2, 32, 40, 54, 12, 2, false},
        {"24 bits, 21845 wide", 21845, 1, 24, 40, 54, 65536, 1, false},
        {"24 bits, 21846 wide", 21846, 1, 24, 40, 54, 65540, 1, false},
        {"24 bits, 60000 wide", 60000, 30000, 24, 40, 54, 180000, 30000, false},
        {"highest top-down file", 2, INT32_MIN, 24, 40, 54, 8, 2147483648LL, true},
        {"pixels near 4 GiB", 1, 1, 24, 40, 0xFFFFFFF0u, 4, 1, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        BitmapFileHeader File;
        File.bfType = 0x4D42;
        File.bfOffBits = C.OffBits;
        BitmapInfoHeader Info;
        Info.biSize = C.InfoSize;
        Info.biWidth = C.Width;
        Info.biHeight = C.Height;
        Info.biBitCount = static_cast<std::uint16_t>(C.Bits);
        // Works from the two headers alone, without a source or a call of CheckHeader, so pictures
        // far too large to store can be tested.
        const ImageGeometry G = GeometryOf(File, Info);
        EXPECT_EQ(G.OffBits, C.OffBits);
        EXPECT_EQ(G.Width, C.Width);
        EXPECT_EQ(G.Height, C.Rows);
        EXPECT_EQ(G.TopDown, C.TopDown);
        EXPECT_EQ(G.BitCount, C.Bits);
        EXPECT_EQ(G.Stride, C.Stride);
        // File row 0 is the bottom row of the picture: stored first in a
        // bottom-up file, last in a top-down one.
        const std::uint64_t Last = static_cast<std::uint64_t>(C.Rows - 1);
        // For 5 x 3 pixels at 24 bits, row 0 lies at 54 in a bottom-up file and at 54 + 2 * 16 =
        // 86 in a top-down one. Code that asks for rows by number thus need not know the order in
        // the file.
        EXPECT_EQ(G.RowOffset(0), C.OffBits + (C.TopDown ? Last * C.Stride : 0));
        // The mirror of the line above: the picture's top row is stored last in a bottom-up file
        // and first in a top-down one.
        EXPECT_EQ(G.RowOffset(C.Rows - 1), C.OffBits + (C.TopDown ? 0 : Last * C.Stride));
    }
}

// A picture of 60000 x 30000 pixels at 24 bits holds 5.4 billion bytes, so its later offsets need
// 64 bits, in the products as well as in the sums.
TEST(GeometryOf, RowOffsetsBeyondFourGigabytes)
{
    BitmapFileHeader File;
    File.bfOffBits = 54;
    BitmapInfoHeader Info;
    Info.biSize = 40;
    Info.biWidth = 60000;
    Info.biHeight = 30000;
    Info.biBitCount = 24;
    const ImageGeometry Up = GeometryOf(File, Info);
    EXPECT_EQ(Up.RowOffset(29999), 54u + 29999ull * 180000u);
    // The first row that starts past 2^32: 54 + 23861 * 180000 = 4294980054, while row 23860 still
    // starts below it. Kept in 32 bits, the offset would wrap round to 12758 and point at a wrong
    // place near the file's start.
    EXPECT_EQ(Up.RowOffset(23861), 4294980054ull);
    Info.biHeight = -30000;
    const ImageGeometry Down = GeometryOf(File, Info);
    EXPECT_EQ(Down.RowOffset(0), 54u + 29999ull * 180000u);
    EXPECT_EQ(Down.RowOffset(29999), 54u);
    // The same place in the file, reached from the other end: 29999 - 6138 = 23861 rows lie before
    // it.
    EXPECT_EQ(Down.RowOffset(6138), 4294980054ull);
}
