#pragma once

#include <cstdint>
#include <string>

class RowSource;

// The two headers as stored at the start of a BMP file (little-endian).
struct BitmapFileHeader
{
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

struct BitmapInfoHeader
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// Why a file was refused, in the order in which the checks run.
enum class HeaderRefusal {
    None,
    HeaderReadError,     // fewer than 14, or than 14 + 44, bytes
    NotValidBmp,         // not "BM", or a width <= 0 or a height of 0
    Rle8NotSupported,    // compression 1
    Rle4NotSupported,    // compression 2
    UnknownCompression,  // any other compression but 0
    UnsupportedBitDepth, // not 1, 8 or 24 bits per pixel
};

struct HeaderCheck
{
    HeaderRefusal Refusal = HeaderRefusal::None;
    BitmapFileHeader File; // as read, valid when Refusal is None
    BitmapInfoHeader Info;
};

// Reads and checks the headers. The first failing check decides the refusal:
// file header, "BM", info header with the 4 bytes behind it, compression,
// bit depth, then the picture's size (a top-down file, with a negative height,
// is accepted).
HeaderCheck CheckHeader(RowSource& Source);

// The message of a refusal in the message language; FileName is the name
// without its folder.
std::string RefusalMessage(const HeaderCheck& Check, const std::string& FileName);

// Row stride of a file row: Width pixels of BitCount bits padded to 4 bytes.
std::uint64_t BytesPerRow(std::int64_t Width, int BitCount);

// Where a file's pixels and palette are, derived from its headers, with every
// position and stride in 64 bits.
struct ImageGeometry
{
    std::uint64_t OffBits = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0; // always positive
    bool TopDown = false;    // rows stored from the top (negative biHeight)
    int BitCount = 0;
    std::uint64_t Stride = 0;
    std::uint64_t PaletteOffset = 54;

    // Byte offset of file row Row, counted from the bottom of the picture.
    std::uint64_t RowOffset(std::int64_t Row) const
    {
        const std::int64_t Stored = TopDown ? Height - 1 - Row : Row;
        return OffBits + static_cast<std::uint64_t>(Stored) * Stride;
    }

    // How many rows, in the order they are stored, begin inside a file of
    // FileSize bytes when a read of each starts Start bytes into the row.
    std::int64_t StoredRowsHeld(std::uint64_t FileSize, std::uint64_t Start) const
    {
        const std::uint64_t First = OffBits + Start;
        if (FileSize <= First || Stride == 0)
            return 0;
        const std::uint64_t Rows = (FileSize - First + Stride - 1) / Stride;
        return Rows < static_cast<std::uint64_t>(Height) ? static_cast<std::int64_t>(Rows) : Height;
    }
};

ImageGeometry GeometryOf(const BitmapFileHeader& File, const BitmapInfoHeader& Info);
