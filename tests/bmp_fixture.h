#pragma once

// Small BMP files written by the tests themselves. No GUI library: the core's
// tests build without one (qt_fixture.h adds Qt's types for the window's).

#include "viewer/picture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Test failures show the core's values as such.
inline void PrintTo(const Size& S, std::ostream* Out) { *Out << S.Width << " x " << S.Height; }
inline void PrintTo(const Point& P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
inline void PrintTo(PixelFormat Format, std::ostream* Out) { *Out << BitsPerPixel(Format) << "-bit format"; }
inline void PrintTo(const Picture& P, std::ostream* Out)
{
    *Out << P.Width() << " x " << P.Height() << " picture of " << BitsPerPixel(P.Format()) << " bits";
}

namespace fixture {

// A BMP file of any kind readers meet: any info header size (12: OS/2 1.x,
// with 16-bit sizes and 3-byte palette entries; 16 to 64: OS/2 2.x, the
// fields it has room for; 40, 52, 56, 108, 124), any depth, uncompressed,
// run-length (1, 2) or bit fields (3, 6).
struct Bmp
{
    std::int32_t Width = 1;
    std::int32_t Height = 1; // negative: rows stored from the top
    int Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t InfoSize = 40;
    std::uint32_t ClrUsed = 0;
    // Written after the info header (and its masks). Empty: 256 grey levels
    // for 8 bits, black and white for 1 bit, nothing for the other depths.
    std::vector<Rgb> Palette;
    bool DefaultPalette = true;
    // Red, green, blue and alpha masks: for bit-field compression behind a
    // 40-byte header (3 of them, 4 for compression 6) and in the fields of
    // larger headers, which have room for them.
    std::array<std::uint32_t, 4> Masks{};
    // The pixel at column X of picture row Y (0 is the top row): a colour for
    // 24 bits, the pixel's bits for 16 and 32 bits (a colour 0xAARRGGBB is the
    // plain 32-bit layout), an index for 1 to 8 bits.
    std::function<std::uint32_t(int X, int Y)> Pixel = [](int, int) { return 0u; };
};

// The whole file. Run-length pixels are written as runs where pixels repeat
// and as literals elsewhere, each row ended, the picture ended.
std::vector<std::uint8_t> Encode(const Bmp& Spec);

// The run-length codes of rows of indices (Index(X, Y), Y from the top), rows
// stored from the bottom (from the top for a negative Height): runs where at
// least 3 pixels repeat, literals of 3 or more in between, lone pixels as
// runs of 1; each row ended, then the picture. Rle4: two indices a byte.
std::vector<std::uint8_t> RunLengthCodes(int Width, int Height, bool Rle4,
                                         const std::function<std::uint32_t(int X, int Y)>& Index);

// Appends the codes of a stretch of pixels of one row, Indices (RLE4: each
// below 16), as RunLengthCodes writes a row: no end of the row.
void AppendRunLength(std::vector<std::uint8_t>& Codes, const std::vector<std::uint8_t>& Indices, bool Rle4);

// A file of Spec's headers and palette whose pixel data is Data as it stands
// (hand-written codes of a run-length file, say).
std::vector<std::uint8_t> WithPixelData(const Bmp& Spec, const std::vector<std::uint8_t>& Data);

// The start of a file whose headers claim a picture of W x H pixels
// (negative H: top-down) of Bits bits, whatever the file holds: the headers
// and the palette the fixture writes for 8 and 1 bits, up to the pixels.
std::vector<std::uint8_t> Claimed(std::int32_t W, std::int32_t H, int Bits);

// Writes Bytes to Path; returns Path.
std::string WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

// A file of Size bytes written sparsely: each of Pieces (its place, its
// bytes) where it goes, the rest a hole, which reads as zeros. So a file far
// larger than what it holds costs little disk.
using FilePiece = std::pair<std::uint64_t, std::vector<std::uint8_t>>;
void WriteSparse(const std::string& Path, std::uint64_t Size, const std::vector<FilePiece>& Pieces);

// A 24-bit file of W x H pixels, rows stored bottom-up, written sparsely: only
// the pixels of columns Left to Right - 1 of the file rows Rows (counted as
// stored, from the bottom), each Colour(column, file row); the rest of the
// file is a hole, which reads as black. So a file beyond 4 GiB costs no disk.
void WriteSparse24(const std::string& Path, std::int32_t W, std::int32_t H, const std::vector<std::int64_t>& Rows,
                   std::int64_t Left, std::int64_t Right, const std::function<Rgb(std::int64_t, std::int64_t)>& Colour);

// A new, empty folder of its own under the system's temporary folder, removed
// with everything in it at the end of its scope. Paths are UTF-8.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made.
    bool IsValid() const { return !FPath.empty(); }
    const std::string& Path() const { return FPath; }
    // The path of Name inside the folder.
    std::string FilePath(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

// A colour that differs for every pixel of a picture up to 4096 pixels wide.
inline Rgb Pattern(int X, int Y) { return MakeRgb(X & 255, Y & 255, ((X >> 8) * 16 + (Y >> 8)) & 255); }

} // namespace fixture
