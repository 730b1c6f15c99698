#pragma once

// Small BMP files written by the tests themselves. No GUI library: the core's
// tests build without one (qt_fixture.h adds Qt's types for the window's).

#include "viewer/picture.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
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

struct Bmp
{
    std::int32_t Width = 1;
    std::int32_t Height = 1; // negative: rows stored from the top
    int Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t InfoSize = 40;
    std::uint32_t ClrUsed = 0;
    // Written right after the info header, 4 bytes an entry. Empty: 256 grey
    // levels for 8 bits, black and white for 1 bit, nothing for 24 bits.
    std::vector<Rgb> Palette;
    bool DefaultPalette = true;
    // The pixel at column X of picture row Y (0 is the top row): a colour for
    // 24 bits, an index for 8 and 1 bits.
    std::function<std::uint32_t(int X, int Y)> Pixel = [](int, int) { return 0u; };
};

// The whole file.
std::vector<std::uint8_t> Encode(const Bmp& Spec);

// The start of a file whose headers claim a picture of W x H pixels
// (negative H: top-down) of Bits bits, whatever the file holds: the headers
// and the palette the fixture writes for 8 and 1 bits, up to the pixels.
std::vector<std::uint8_t> Claimed(std::int32_t W, std::int32_t H, int Bits);

// Writes Bytes to Path; returns Path.
std::string WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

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
