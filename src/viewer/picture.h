#pragma once

// The picture the loaders build and the filters change, and the small value
// types around it. Nothing here needs a GUI library; the window shows a
// Picture by wrapping its pixels, without copying them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A size in pixels.
struct Size
{
    int Width = 0;
    int Height = 0;
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const Size&) const = default;
};

// A point in pixels.
struct Point
{
    int X = 0;
    int Y = 0;
    bool operator==(const Point&) const = default;
};

// A colour as 0xAARRGGBB: the layout of Qt's QRgb, so that a colour table
// passes to the window as it is. Alpha is 255 but in pictures with an alpha
// channel. In memory its bytes are blue, green, red, alpha, as in a 32-bit
// display row.
using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int Red, int Green, int Blue)
{
    return 0xFF000000u | static_cast<Rgb>(Red & 0xFF) << 16 | static_cast<Rgb>(Green & 0xFF) << 8 |
           static_cast<Rgb>(Blue & 0xFF);
}
constexpr Rgb MakeArgb(int Alpha, int Red, int Green, int Blue)
{
    return static_cast<Rgb>(Alpha & 0xFF) << 24 | (MakeRgb(Red, Green, Blue) & 0xFFFFFF);
}
constexpr int AlphaOf(Rgb Colour) { return static_cast<int>(Colour >> 24 & 0xFF); }
constexpr int RedOf(Rgb Colour) { return static_cast<int>(Colour >> 16 & 0xFF); }
constexpr int GreenOf(Rgb Colour) { return static_cast<int>(Colour >> 8 & 0xFF); }
constexpr int BlueOf(Rgb Colour) { return static_cast<int>(Colour & 0xFF); }

// The layouts of a picture's pixels: 1 bit a pixel, the leftmost in the most
// significant bit, through a colour table of 2 entries; 8 bits, an index into
// a colour table of up to 256 entries; 24 bits, blue, green, red; 32 bits,
// blue, green, red and alpha (not premultiplied). Rows are padded to 4 bytes,
// as in a BMP file.
enum class PixelFormat { None, Mono, Indexed8, Bgr24, Bgra32 };

int BitsPerPixel(PixelFormat Format);

// Bytes of a row of Width pixels of BitCount bits, padded to 4 bytes: the
// stride of a picture's rows and of a BMP file's.
std::uint64_t BytesPerRow(std::int64_t Width, int BitCount);

// A picture in memory, top row first. Copies share the pixels, as the shown
// picture and the window's view of it do; a change through a non-const row
// first gives the picture pixels of its own when they are shared, so a copy
// taken earlier keeps what it saw.
class Picture
{
public:
    Picture() = default;
    // A new picture with every byte of its rows set to Fill, or a null
    // picture when its memory cannot be had. Memory for a large picture is
    // taken on large pages where the system has them. Without a Fill
    // (std::nullopt) the bytes are left as the memory holds them, for a
    // picture whose every pixel is written next.
    Picture(int Width, int Height, PixelFormat Format, std::optional<std::uint8_t> Fill = 0);

    bool IsNull() const { return !FPixels; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    ::Size Size() const { return {FWidth, FHeight}; }
    PixelFormat Format() const { return FFormat; }
    // Bytes of a row, padding included.
    std::size_t Stride() const { return FStride; }
    std::size_t Bytes() const { return FStride * static_cast<std::size_t>(FHeight); }

    const std::uint8_t* Row(int Y) const { return FPixels.get() + FStride * static_cast<std::size_t>(Y); }
    std::uint8_t* Row(int Y);

    // The colour table of a 1- or 8-bit picture.
    const std::vector<Rgb>& Palette() const { return FPalette; }
    void SetPalette(std::vector<Rgb> Palette) { FPalette = std::move(Palette); }

    // The colour of pixel (X, Y) (alpha 255 but in a 32-bit picture), and
    // the index of a 1- or 8-bit one.
    Rgb Pixel(int X, int Y) const;
    int Index(int X, int Y) const;

    // The pixels, shared with every copy; the window's view keeps them alive.
    const std::shared_ptr<std::uint8_t[]>& Pixels() const { return FPixels; }

    // Same size, format, colour table and pixels (row padding aside).
    bool operator==(const Picture& Other) const;

private:
    void Detach();

    int FWidth = 0;
    int FHeight = 0;
    PixelFormat FFormat = PixelFormat::None;
    std::size_t FStride = 0;
    std::vector<Rgb> FPalette;
    std::shared_ptr<std::uint8_t[]> FPixels;
};
