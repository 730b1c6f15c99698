/*
 * Builds BMP files for tests, as bytes in memory or as files on disk. Encode turns a Bmp
 * description into a complete file: the pixel data is made first, packed or run-length coded,
 * because Headers has to write its size, and WithPixelData joins the two. Claimed yields headers
 * alone for dimensions whose pixels are never made, and WriteSparse24 builds on it to write large
 * pictures of which just a few row pieces hold data. Paths travel as UTF-8 strings and become
 * filesystem paths at the point of use. TempFolder owns a fresh directory and deletes it with its
 * contents when destroyed.
 */
#include "bmp_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fixture {

namespace {

std::string Utf8Of(const std::filesystem::path& Path)
{
    const std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}

// Going through char8_t makes the path read the bytes as UTF-8 on every platform; a path built
// from plain char would use the native narrow encoding, which on Windows is often another one.
std::filesystem::path PathOf(const std::string& Utf8) { return std::u8string(Utf8.begin(), Utf8.end()); }

// Little-endian, as BMP fields are. B must already reach past the last byte written, since nothing
// here grows it.
void Put16(std::vector<std::uint8_t>& B, std::size_t At, std::uint32_t V)
{
    B[At] = V & 255;
    B[At + 1] = (V >> 8) & 255;
}

void Put32(std::vector<std::uint8_t>& B, std::size_t At, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + I] = (V >> (8 * I)) & 255;
}

} // namespace

namespace {

// A palette given in Spec wins. The default is a grey ramp for 8 bits and black, then white for 1
// bit; other depths get no entries.
std::vector<Rgb> PaletteOf(const Bmp& Spec)
{
    std::vector<Rgb> Palette = Spec.Palette;
    if (Palette.empty() && Spec.DefaultPalette) {
        if (Spec.Bits == 8)
            for (int I = 0; I < 256; ++I)
                Palette.push_back(MakeRgb(I, I, I));
        else if (Spec.Bits == 1)
            Palette = {MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)};
    }
    return Palette;
}

bool BitFields(const Bmp& Spec) { return Spec.Compression == 3 || Spec.Compression == 6; }

// The headers, masks and palette of Spec, with the pixel data of Pixels bytes
// to follow.
std::vector<std::uint8_t> Headers(const Bmp& Spec, std::size_t Pixels)
{
    const std::vector<Rgb> Palette = PaletteOf(Spec);
    const bool Core = Spec.InfoSize == 12;
    const std::size_t Entry = Core ? 3 : 4;
    // Masks stand between header and palette only after a 40-byte header: three of 4 bytes for
    // compression 3, four for 6. Longer headers hold them as fields of their own.
    const std::size_t Masks = BitFields(Spec) && Spec.InfoSize == 40 ? (Spec.Compression == 6 ? 16 : 12) : 0;
    // The pixel data starts right after the palette: with a 40-byte header, no masks and 256
    // entries, at 14 + 40 + 1024 = 1078.
    const std::size_t OffBits = 14 + Spec.InfoSize + Masks + Palette.size() * Entry;
    std::vector<std::uint8_t> B(OffBits, 0);
    B[0] = 'B';
    B[1] = 'M';
    Put32(B, 2, static_cast<std::uint32_t>(OffBits + Pixels));
    Put32(B, 10, static_cast<std::uint32_t>(OffBits));
    Put32(B, 14, Spec.InfoSize);
    if (Core) {
        Put16(B, 18, static_cast<std::uint32_t>(Spec.Width));
        Put16(B, 20, static_cast<std::uint32_t>(Spec.Height));
        Put16(B, 22, 1);
        Put16(B, 24, static_cast<std::uint32_t>(Spec.Bits));
    } else {
        if (Spec.InfoSize < 16)
            throw std::invalid_argument("an info header has 12 bytes or at least 16");
        Put32(B, 18, static_cast<std::uint32_t>(Spec.Width));
        // A negative height keeps its two's complement bits, which marks the rows as stored from
        // the top.
        Put32(B, 22, static_cast<std::uint32_t>(Spec.Height));
        Put16(B, 26, 1);
        Put16(B, 28, static_cast<std::uint32_t>(Spec.Bits));
        // The fields the header has room for.
        auto Field = [&](std::size_t At, std::uint32_t V) {
            // At counts from the start of the info header. A field that would end beyond InfoSize
            // is dropped, or it would overwrite the masks, palette or pixels that follow.
            if (At + 4 <= Spec.InfoSize)
                Put32(B, 14 + At, V);
        };
        Field(16, Spec.Compression);
        Field(20, static_cast<std::uint32_t>(Pixels));
        Field(32, Spec.ClrUsed);
        // With a 52-byte header the fourth mask would end at 56, so Field drops it; from 56 bytes
        // on it is written.
        for (std::size_t I = 0; I < 4; ++I)
            if (BitFields(Spec) && Spec.InfoSize >= 52)
                Field(40 + 4 * I, Spec.Masks[I]);
        for (std::size_t I = 0; I < Masks / 4; ++I)
            Put32(B, 14 + Spec.InfoSize + 4 * I, Spec.Masks[I]);
    }
    for (std::size_t I = 0; I < Palette.size(); ++I) {
        const std::size_t At = 14 + Spec.InfoSize + Masks + I * Entry;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry stays zero.
        B[At] = static_cast<std::uint8_t>(BlueOf(Palette[I]));
        B[At + 1] = static_cast<std::uint8_t>(GreenOf(Palette[I]));
        B[At + 2] = static_cast<std::uint8_t>(RedOf(Palette[I]));
    }
    return B;
}

// Stored rows of Bits-bit pixels, padded to 4 bytes.
std::vector<std::uint8_t> PackedRows(const Bmp& Spec)
{
    const std::size_t Width = static_cast<std::size_t>(Spec.Width);
    const std::size_t Height = static_cast<std::size_t>(Spec.Height < 0 ? -Spec.Height : Spec.Height);
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes.
    const std::size_t Stride = ((Width * static_cast<std::size_t>(Spec.Bits) + 31) / 32) * 4;
    std::vector<std::uint8_t> Data(Stride * Height, 0);
    for (std::size_t Y = 0; Y < Height; ++Y) {
        // Spec.Pixel is asked with Y counted from the top whatever the storage order; a positive
        // height puts the top row last.
        const std::size_t Stored = Spec.Height < 0 ? Y : Height - 1 - Y;
        std::uint8_t* Row = Data.data() + Stored * Stride;
        for (std::size_t X = 0; X < Width; ++X) {
            const std::uint32_t V = Spec.Pixel(static_cast<int>(X), static_cast<int>(Y));
            if (Spec.Bits == 24) {
                Row[3 * X] = static_cast<std::uint8_t>(BlueOf(V));
                Row[3 * X + 1] = static_cast<std::uint8_t>(GreenOf(V));
                Row[3 * X + 2] = static_cast<std::uint8_t>(RedOf(V));
            } else if (Spec.Bits >= 8) {
                // The pixel's bits from V, the rest of a deeper pixel zero.
                for (int K = 0; K < Spec.Bits / 8 && K < 4; ++K)
                    Row[X * static_cast<std::size_t>(Spec.Bits / 8) + static_cast<std::size_t>(K)] =
                        static_cast<std::uint8_t>(V >> (8 * K));
            } else {
                // The leftmost pixel takes the highest bits of a byte: at 4 bits, pixel 0 is
                // shifted by 4 and pixel 1 by 0. The bits are OR-ed in, which relies on Data
                // starting as zeros.
                const std::size_t Bit = X * static_cast<std::size_t>(Spec.Bits);
                const unsigned Mask = (1u << Spec.Bits) - 1;
                Row[Bit / 8] |= static_cast<std::uint8_t>((V & Mask) << (8 - Spec.Bits - static_cast<int>(Bit % 8)));
            }
        }
    }
    return Data;
}

} // namespace

// Codes one row greedily, as runs or as literals. For RLE4 the indices must be below 16, because
// two share a byte.
void AppendRunLength(std::vector<std::uint8_t>& Codes, const std::vector<std::uint8_t>& Indices, bool Rle4)
{
    const int Width = static_cast<int>(Indices.size());
    auto At = [&](int X) { return Indices[static_cast<std::size_t>(X)]; };
    // How many pixels from X a run repeats: one index, or in RLE4 the pair of
    // indices at X and X + 1 taking turns.
    auto RunFrom = [&](int X) {
        // The count has to fit one byte, hence 255. In RLE4 the second pixel always matches
        // itself, so a run there is at least 2 long unless X is the row's last pixel.
        int N = 1;
        while (X + N < Width && N < 255 && At(X + N) == At(X + (Rle4 ? N % 2 : 0)))
            ++N;
        return N;
    };
    for (int X = 0; X < Width;) {
        const int Run = RunFrom(X);
        // A literal needs at least 3 pixels, since 0 followed by 0, 1 or 2 is an escape code. The
        // row's last one or two pixels therefore become runs, however short: 7, 9 gives 01 07 01
        // 09 in RLE8 and 02 79 in RLE4.
        if (Run >= 3 || Width - X < 3) {
            Codes.push_back(static_cast<std::uint8_t>(Run));
            Codes.push_back(Rle4 ? static_cast<std::uint8_t>(At(X) << 4 | (Run > 1 ? At(X + 1) : 0)) : At(X));
            X += Run;
            continue;
        }
        // The literal goes on until a run of 3 or more begins. In RLE8, 1 2 3 3 3 3 becomes the
        // literal 00 03 01 02 03 with a padding 00, then the run 03 03.
        int Count = 3;
        while (X + Count < Width && Count < 255 && RunFrom(X + Count) < 3)
            ++Count;
        Codes.push_back(0);
        Codes.push_back(static_cast<std::uint8_t>(Count));
        std::vector<std::uint8_t> Bytes;
        for (int K = 0; K < Count; ++K) {
            if (!Rle4)
                Bytes.push_back(At(X + K));
            else if (K % 2 == 0)
                Bytes.push_back(static_cast<std::uint8_t>(At(X + K) << 4));
            else
                Bytes.back() |= At(X + K);
        }
        if (Bytes.size() % 2)
            Bytes.push_back(0); // literals fill whole 2-byte words
        Codes.insert(Codes.end(), Bytes.begin(), Bytes.end());
        X += Count;
    }
}

// Rows are coded in storage order, bottom row first for a positive height, while Index gets Y from
// the top. Height must not be zero, because the last step changes the final row's end code.
std::vector<std::uint8_t> RunLengthCodes(int Width, int Height, bool Rle4,
                                         const std::function<std::uint32_t(int X, int Y)>& Index)
{
    std::vector<std::uint8_t> Codes;
    const int Rows = Height < 0 ? -Height : Height;
    for (int I = 0; I < Rows; ++I) {
        const int Y = Height < 0 ? I : Rows - 1 - I;
        std::vector<std::uint8_t> Row(static_cast<std::size_t>(Width));
        for (int X = 0; X < Width; ++X)
            Row[static_cast<std::size_t>(X)] = static_cast<std::uint8_t>(Index(X, Y) & (Rle4 ? 15 : 255));
        AppendRunLength(Codes, Row, Rle4);
        Codes.push_back(0);
        Codes.push_back(0); // end of the row
    }
    Codes.back() = 1; // the last row's end ends the picture
    return Codes;
}

std::vector<std::uint8_t> WithPixelData(const Bmp& Spec, const std::vector<std::uint8_t>& Data)
{
    std::vector<std::uint8_t> B = Headers(Spec, Data.size());
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
}

// Compression 1 is coded as RLE8 and 2 as RLE4; any other value gets packed rows.
std::vector<std::uint8_t> Encode(const Bmp& Spec)
{
    if (Spec.Compression == 1 || Spec.Compression == 2)
        return WithPixelData(Spec, RunLengthCodes(Spec.Width, Spec.Height, Spec.Compression == 2, Spec.Pixel));
    return WithPixelData(Spec, PackedRows(Spec));
}

// Encodes a default picture of this depth, cuts it down to its headers and palette and then
// overwrites width and height, so no memory is needed for W x H pixels. The size fields keep the
// values of the default picture.
std::vector<std::uint8_t> Claimed(std::int32_t W, std::int32_t H, int Bits)
{
    Bmp Spec;
    Spec.Bits = Bits;
    std::vector<std::uint8_t> File = Encode(Spec);
    File.resize(14 + Spec.InfoSize + (Bits == 8 ? 1024 : Bits == 1 ? 8 : 0));
    Put32(File, 18, static_cast<std::uint32_t>(W));
    Put32(File, 22, static_cast<std::uint32_t>(H));
    return File;
}

std::string WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::ofstream File(PathOf(Path), std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // A failed open also shows here, as writing to an unopened stream leaves it in a failed state.
    if (!File)
        throw std::runtime_error("cannot write " + Path);
    return Path;
}

// Pieces are written at their offsets from the file's start, so where two overlap the later one
// wins. Bytes between them read as zeros.
void WriteSparse(const std::string& Path, std::uint64_t Size, const std::vector<FilePiece>& Pieces)
{
    {
        std::ofstream File(PathOf(Path), std::ios::binary | std::ios::trunc);
        for (const auto& [At, Bytes] : Pieces) {
            File.seekp(static_cast<std::streamoff>(At));
            File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        }
        if (!File)
            throw std::runtime_error("cannot write " + Path);
    }
    // The stream's scope has ended, so its buffer is written out before the size is set. Resizing
    // extends the file with zeros or cuts off what lies beyond Size.
    std::error_code Error;
    std::filesystem::resize_file(PathOf(Path), Size, Error);
    if (Error)
        throw std::runtime_error("cannot size " + Path + ": " + Error.message());
}

// Rows are numbered as stored, from the start of the pixel data, and Colour gets that same number.
// Just columns Left up to Right of the listed rows are written; the rest reads as zeros. H has to
// be positive, as it gives the file's size.
void WriteSparse24(const std::string& Path, std::int32_t W, std::int32_t H, const std::vector<std::int64_t>& Rows,
                   std::int64_t Left, std::int64_t Right, const std::function<Rgb(std::int64_t, std::int64_t)>& Colour)
{
    std::vector<FilePiece> Pieces = {{0, Claimed(W, H, 24)}};
    const std::uint64_t Start = Pieces[0].second.size();
    // Widened before multiplying, since W * 3 can exceed 32 bits. A width of 5 gives (15 + 3) / 4
    // * 4 = 16 bytes.
    const std::uint64_t Stride = (static_cast<std::uint64_t>(W) * 3 + 3) / 4 * 4;
    for (const std::int64_t R : Rows) {
        std::vector<std::uint8_t> Row(static_cast<std::size_t>((Right - Left) * 3));
        for (std::int64_t X = Left; X < Right; ++X) {
            const Rgb C = Colour(X, R);
            std::uint8_t* Pixel = &Row[static_cast<std::size_t>((X - Left) * 3)];
            Pixel[0] = static_cast<std::uint8_t>(BlueOf(C));
            Pixel[1] = static_cast<std::uint8_t>(GreenOf(C));
            Pixel[2] = static_cast<std::uint8_t>(RedOf(C));
        }
        Pieces.emplace_back(Start + static_cast<std::uint64_t>(R) * Stride + static_cast<std::uint64_t>(Left) * 3, std::move(Row));
    }
    WriteSparse(Path, Start + static_cast<std::uint64_t>(H) * Stride, Pieces);
}

// Failure leaves FPath empty instead of throwing: when there is no temporary directory, or when
// 100 names in a row could not be created.
TempFolder::TempFolder()
{
    std::error_code Error;
    const std::filesystem::path Base = std::filesystem::temp_directory_path(Error);
    if (Error)
        return;
    // A name nobody else has taken: creating the folder fails where one exists.
    std::random_device Seed;
    std::mt19937_64 Random(Seed());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::filesystem::path Candidate = Base / ("kavelin-test-" + std::to_string(Random()));
        if (std::filesystem::create_directory(Candidate, Error)) {
            FPath = Utf8Of(Candidate);
            return;
        }
    }
}

// An empty FPath means no folder was made, so nothing is removed. The error code overload keeps a
// failed removal from throwing out of the destructor.
TempFolder::~TempFolder()
{
    if (!FPath.empty()) {
        std::error_code Error;
        std::filesystem::remove_all(PathOf(FPath), Error);
    }
}

} // namespace fixture
