#pragma once

#include "viewer/bmp/pixel_layout.h"

#include <cstdint>
#include <memory>
#include <string>

class RowSource;
class RunIndex;

// The two headers as stored at the start of a BMP file (little-endian). An
// info header of another kind is read into the fields it has (an OS/2 1.x
// header's 16-bit sizes widened), the others left 0.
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
    HeaderReadError,     // fewer than 14 bytes, or than the info header's size field,
                         // or the masks behind a 40-byte header missing
    NotValidBmp,         // not "BM", or a width <= 0 or a height of 0
    UnknownHeaderSize,   // an info header of a size that no kind has
    HeaderCut,           // the file ends inside the info header
    UnknownCompression,  // a compression no BMP file has
    HuffmanNotSupported, // OS/2 Huffman 1D
    Rle24NotSupported,   // OS/2 RLE24
    JpegNotSupported,    // a JPEG picture inside
    PngNotSupported,     // a PNG picture inside
    UnsupportedBitDepth, // not 1, 2, 4, 8, 16, 24 or 32 bits per pixel
    Bits64NotSupported,  // 64 bits per pixel
    CompressionDepth,    // a compression that does not go with the depth
    PixelsInHeaders,     // the pixels said to start inside the headers or the masks behind them
    PaletteReadError,    // the palette cut off by the end of the file
};

struct HeaderCheck
{
    HeaderRefusal Refusal = HeaderRefusal::None;
    BitmapFileHeader File; // as read, valid when Refusal is None
    BitmapInfoHeader Info;
    PixelLayout Layout;    // with the palette and masks read from the file
    std::uint64_t HeadersEnd = 0; // where the headers and masks end: the palette starts here
};

// Reads and checks the headers, the channel masks and the palette. The first
// failing check decides the refusal: file header, "BM", the info header's
// size, the info header, the compression, the bit depth, the picture's size
// (a top-down file, with a negative height, is accepted), whether
// compression and depth go together, the masks, where the pixels start (not
// inside the headers and masks: bfOffBits 0 is refused too), then the
// palette, which ends where the pixels start. A file may end right after
// them: it holds no row, and ends early.
HeaderCheck CheckHeader(RowSource& Source);

// The message of a refusal in the message language; FileName is the name
// without its folder.
std::string RefusalMessage(const HeaderCheck& Check, const std::string& FileName);

// Where a file's pixels are and how they are stored, derived from its
// headers, with every position and stride in 64 bits.
struct ImageGeometry
{
    std::uint64_t OffBits = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0; // always positive
    bool TopDown = false;    // rows stored from the top (negative biHeight)
    int BitCount = 0;
    std::uint64_t Stride = 0;
    PixelLayout Layout;
    // A run-length file's rows, found when it is opened (RunIndex::Build);
    // none before, and for every other kind.
    std::shared_ptr<const RunIndex> Runs;

    PixelFamily Family() const { return FamilyOf(BitCount, Layout.Compression); }

    // The row as the file stores it (0 first) of file row Row, counted from
    // the bottom of the picture.
    std::int64_t StoredRow(std::int64_t Row) const { return TopDown ? Height - 1 - Row : Row; }

    // Byte offset of file row Row, counted from the bottom of the picture.
    std::uint64_t RowOffset(std::int64_t Row) const
    {
        return OffBits + static_cast<std::uint64_t>(StoredRow(Row)) * Stride;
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

    // The bits of file row Row that a file of FileSize bytes holds, from the
    // row's start: its pixels are there up to this bit.
    std::uint64_t RowBitsHeld(std::int64_t Row, std::uint64_t FileSize) const
    {
        const std::uint64_t At = RowOffset(Row);
        if (FileSize <= At)
            return 0;
        return (FileSize - At < Stride ? FileSize - At : Stride) * 8;
    }
};

ImageGeometry GeometryOf(const BitmapFileHeader& File, const BitmapInfoHeader& Info, const PixelLayout& Layout = {});

// The geometry of a file whose headers passed CheckHeader.
inline ImageGeometry GeometryOf(const HeaderCheck& Check) { return GeometryOf(Check.File, Check.Info, Check.Layout); }
