/*
 * Holds a picture's pixels in one shared block of padded rows and reads colours out of each
 * layout. Construction sizes and allocates the block; after that, copies share it until a
 * non-const row is asked for, which gives that picture a block of its own. Comparison looks at the
 * pixels only, so leftover padding bytes don't count.
 */
#include "viewer/picture.h"

#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstring>

int BitsPerPixel(PixelFormat Format)
{
    switch (Format) {
    case PixelFormat::Mono: return 1;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Bgr24: return 24;
    case PixelFormat::Bgra32: return 32;
    case PixelFormat::None: break;
    }
    return 0;
}

std::uint64_t BytesPerRow(std::int64_t Width, int BitCount)
{
    // Rounds the bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, 271 >> 5 is 8
    // words, so 32 bytes.
    return ((static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitCount) + 31) >> 5) * 4;
}

Picture::Picture(int Width, int Height, PixelFormat Format, std::optional<std::uint8_t> Fill)
{
    if (Width <= 0 || Height <= 0 || Format == PixelFormat::None)
        return;
    const std::uint64_t Stride = BytesPerRow(Width, BitsPerPixel(Format));
    // Dividing first keeps the product below from overflowing. Each early return leaves the
    // defaults in place, a null picture of size 0 x 0.
    if (Stride > SIZE_MAX / static_cast<std::uint64_t>(Height) || Stride > INT32_MAX)
        return;
    FPixels = platform::AllocatePixels(static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height), Fill);
    if (!FPixels)
        return;
    FWidth = Width;
    FHeight = Height;
    FFormat = Format;
    FStride = static_cast<std::size_t>(Stride);
}

void Picture::Detach()
{
    // A sole owner writes in place; otherwise pointers from earlier const rows still point at the
    // old block.
    if (!FPixels || FPixels.use_count() == 1)
        return;
    std::shared_ptr<std::uint8_t[]> Own = platform::AllocatePixels(Bytes(), std::nullopt);
    if (!Own)
        throw std::bad_alloc();
    std::memcpy(Own.get(), FPixels.get(), Bytes());
    FPixels = std::move(Own);
}

std::uint8_t* Picture::Row(int Y)
{
    Detach();
    return FPixels.get() + FStride * static_cast<std::size_t>(Y);
}

int Picture::Index(int X, int Y) const
{
    const std::uint8_t* Line = Row(Y);
    switch (FFormat) {
    case PixelFormat::Mono: return Line[X >> 3] >> (7 - (X & 7)) & 1;
    case PixelFormat::Indexed8: return Line[X];
    default: return 0;
    }
}

Rgb Picture::Pixel(int X, int Y) const
{
    if (FFormat == PixelFormat::Bgr24) {
        const std::uint8_t* P = Row(Y) + static_cast<std::size_t>(X) * 3;
        return MakeRgb(P[2], P[1], P[0]);
    }
    if (FFormat == PixelFormat::Bgra32) {
        const std::uint8_t* P = Row(Y) + static_cast<std::size_t>(X) * 4;
        return MakeArgb(P[3], P[2], P[1], P[0]);
    }
    // An index past the end of the colour table reads as black.
    const int I = Index(X, Y);
    return I < static_cast<int>(FPalette.size()) ? FPalette[static_cast<std::size_t>(I)] : MakeRgb(0, 0, 0);
}

bool Picture::operator==(const Picture& Other) const
{
    if (FWidth != Other.FWidth || FHeight != Other.FHeight || FFormat != Other.FFormat ||
        FPalette != Other.FPalette)
        return false;
    if (FPixels == Other.FPixels)
        return true;
    // The bits of a row's pixels, not its padding.
    const std::size_t Bits = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(BitsPerPixel(FFormat));
    const std::size_t Whole = Bits / 8;
    const int Rest = static_cast<int>(Bits % 8);
    for (int Y = 0; Y < FHeight; ++Y) {
        const std::uint8_t* A = Row(Y);
        const std::uint8_t* B = Other.Row(Y);
        if (std::memcmp(A, B, Whole) != 0)
            return false;
        // A 1-bit row 13 pixels wide has Whole 1 and Rest 5; the mask 0xF8 compares the last 5
        // pixels.
        if (Rest && ((A[Whole] ^ B[Whole]) & (0xFF << (8 - Rest)) & 0xFF))
            return false;
    }
    return true;
}
