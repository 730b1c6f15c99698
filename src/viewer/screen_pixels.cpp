#include "viewer/screen_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

void Bgr24Row(const std::uint8_t* In, std::uint32_t* Out, int Width)
{
    int X = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at once: blue, green, red and the next pixel's blue,
        // which the alpha replaces. The last pixel is taken byte by byte, as
        // its row may be the last of the picture, with no byte after it.
        for (; X + 1 < Width; ++X) {
            std::uint32_t Value;
            std::memcpy(&Value, In + 3 * static_cast<std::size_t>(X), sizeof Value);
            Out[X] = Value | Opaque;
        }
    }
    for (; X < Width; ++X) {
        const std::uint8_t* Pixel = In + 3 * static_cast<std::size_t>(X);
        Out[X] = Opaque | static_cast<std::uint32_t>(Pixel[2]) << 16 | static_cast<std::uint32_t>(Pixel[1]) << 8 | Pixel[0];
    }
}

} // namespace

bool HasScreenPixels(const Picture& Shown)
{
    if (Shown.IsNull())
        return false;
    if (Shown.Format() == PixelFormat::Bgr24)
        return true;
    return Shown.Format() == PixelFormat::Indexed8 &&
           std::all_of(Shown.Palette().begin(), Shown.Palette().end(), [](Rgb Colour) { return AlphaOf(Colour) == 255; });
}

void ScreenPixels(const Picture& Shown, const ClientRect& Part, std::uint8_t* Out, std::size_t OutStride)
{
    const int Width = Part.Width();
    auto Row = [&](int Y) { return reinterpret_cast<std::uint32_t*>(Out + OutStride * static_cast<std::size_t>(Y - Part.Top)); };
    if (Shown.Format() == PixelFormat::Bgr24) {
        for (int Y = Part.Top; Y < Part.Bottom; ++Y)
            Bgr24Row(Shown.Row(Y) + 3 * static_cast<std::size_t>(Part.Left), Row(Y), Width);
        return;
    }
    std::array<std::uint32_t, 256> Table;
    Table.fill(Opaque);
    const std::vector<Rgb>& Palette = Shown.Palette();
    std::copy_n(Palette.begin(), std::min(Palette.size(), Table.size()), Table.begin());
    for (int Y = Part.Top; Y < Part.Bottom; ++Y) {
        const std::uint8_t* In = Shown.Row(Y) + Part.Left;
        std::uint32_t* Line = Row(Y);
        for (int X = 0; X < Width; ++X)
            Line[X] = Table[In[X]];
    }
}
