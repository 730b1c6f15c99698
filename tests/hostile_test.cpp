// Malformed and hostile files: each either gets a clear refusal, or a picture
// built from what the file holds, or a clear error when the memory for the
// picture it claims cannot be had. Every load, whole picture and fragments,
// sampling and smoothing, reads a bounded number of rows, never more than one
// file row at a time, and takes no memory in proportion to a size the file
// merely claims.

#include "texts/messages.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/bmp/run_index.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t Max32 = INT32_MAX;
constexpr std::int32_t Min32 = INT32_MIN;

// A file laid out as the headers say, or not: every field as given; the info
// header written in the layout of its size (an OS/2 1.x header for 12 bytes,
// the 40-byte fields and the masks where there is room for them, 40 bytes
// for a size no header has); the masks behind a 40-byte header with bit-field
// compression; then Palette entries; then the pixel data (Data, or
// PixelBytes bytes of a pattern, which a run-length file reads as codes of
// every kind), all cut to Cut bytes.
struct Layout
{
    char Type[2] = {'B', 'M'};
    std::int32_t Width = 16;
    std::int32_t Height = 16;
    std::uint16_t Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t InfoSize = 40;
    std::array<std::uint32_t, 4> Masks{};
    std::optional<std::uint32_t> OffBits; // default: right behind the palette
    int Palette = -1;                     // entries; default 2^bits up to 8 bits
    std::size_t PixelBytes = 4096;
    std::optional<Bytes> Data;
    std::optional<std::size_t> Cut;
};

void Put(Bytes& B, std::size_t At, std::uint32_t V, int Size)
{
    for (int I = 0; I < Size; ++I)
        B[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
}

Bytes Build(const Layout& L)
{
    const int Entries = L.Palette >= 0 ? L.Palette : L.Bits <= 8 ? 1 << L.Bits : 0;
    const bool Core = L.InfoSize == 12;
    const std::size_t Header = (L.InfoSize >= 12 && L.InfoSize <= 124) ? L.InfoSize : 40;
    const bool BitFields = L.Compression == 3 || L.Compression == 6;
    const std::size_t Masks = BitFields && Header == 40 ? (L.Compression == 6 ? 16 : 12) : 0;
    const std::size_t Entry = Core ? 3 : 4;
    const std::size_t Pixels = 14 + Header + Masks + static_cast<std::size_t>(Entries) * Entry;
    Bytes B(std::max<std::size_t>(Pixels, 54), 0);
    if (L.Data)
        B.insert(B.end(), L.Data->begin(), L.Data->end());
    else
        for (std::size_t I = 0; I < L.PixelBytes; ++I)
            B.push_back(static_cast<std::uint8_t>((Pixels + I) * 7));
    B[0] = static_cast<std::uint8_t>(L.Type[0]);
    B[1] = static_cast<std::uint8_t>(L.Type[1]);
    Put(B, 2, static_cast<std::uint32_t>(B.size()), 4);
    Put(B, 10, L.OffBits.value_or(static_cast<std::uint32_t>(Pixels)), 4);
    Put(B, 14, L.InfoSize, 4);
    if (Core) {
        Put(B, 18, static_cast<std::uint32_t>(L.Width), 2);
        Put(B, 20, static_cast<std::uint32_t>(L.Height), 2);
        Put(B, 22, 1, 2);
        Put(B, 24, L.Bits, 2);
    } else {
        Put(B, 18, static_cast<std::uint32_t>(L.Width), 4);
        Put(B, 22, static_cast<std::uint32_t>(L.Height), 4);
        Put(B, 26, 1, 2);
        Put(B, 28, L.Bits, 2);
        if (Header >= 20)
            Put(B, 30, L.Compression, 4);
        for (std::size_t I = 0; I < 4 && Header >= 56; ++I)
            Put(B, 54 + 4 * I, L.Masks[I], 4);
        for (std::size_t I = 0; I < Masks / 4; ++I)
            Put(B, 14 + Header + 4 * I, L.Masks[I], 4);
    }
    for (int I = 0; I < Entries; ++I)
        Put(B, 14 + Header + Masks + Entry * static_cast<std::size_t>(I), static_cast<std::uint32_t>(I * 0x010203),
            static_cast<int>(Entry));
    if (L.Cut)
        B.resize(std::min(*L.Cut, B.size()));
    return B;
}

// Counts the reads and refuses a read larger than Largest bytes.
class CountingSource final : public RowSource
{
public:
    CountingSource(RowSource& Inner, std::uint64_t Largest) : FInner(Inner), FLargest(std::max<std::uint64_t>(Largest, 1024)) {}

    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        ++Reads;
        EXPECT_LE(Count, FLargest) << "a read of more than " << FLargest << " bytes, at " << Position;
        const std::size_t Got = FInner.ReadAt(Position, Buffer, Count);
        if (Got == 0 && Count > 0)
            ++EmptyReads;
        return Got;
    }

    std::uint64_t Size() const override { return FInner.Size(); }

    std::int64_t Reads = 0;
    std::int64_t EmptyReads = 0; // reads wholly past the end

private:
    RowSource& FInner;
    std::uint64_t FLargest;
};

// Resident bytes of this process (its working set on Windows).
std::int64_t Resident()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS Counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters))
        return 0;
    return static_cast<std::int64_t>(Counters.WorkingSetSize);
#else
    long Pages = 0, ResidentPages = 0;
    if (std::FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Pages, &ResidentPages) != 2)
            ResidentPages = 0;
        std::fclose(F);
    }
    return static_cast<std::int64_t>(ResidentPages) * sysconf(_SC_PAGESIZE);
#endif
}

// Counts the rows and remembers the largest resident size seen while loading.
class WatchingProgress final : public LoadProgress
{
public:
    WatchingProgress() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override
    {
        ++Rows;
        if (Rows % (Rows <= 4096 ? 64 : 4096) == 1)
            Peak = std::max(Peak, Resident());
        return true;
    }
    std::int64_t Rows = 0;
    std::int64_t Peak = 0;
};

enum class Outcome { Refused, Shown, NoMemory };

// What a load gave, in the terms of the table.
struct Result
{
    Outcome What = Outcome::Refused;
    ::Size Size;
};

std::string Describe(const Result& R)
{
    switch (R.What) {
    case Outcome::Refused: return "refused";
    case Outcome::Shown: return "shown at " + std::to_string(R.Size.Width) + " x " + std::to_string(R.Size.Height);
    case Outcome::NoMemory: return "not enough memory";
    }
    return {};
}

const Size Client(640, 480);

// Loads Part with the loader the window would choose, and checks the read
// bound and the memory: at most two file rows and the palette for each row of
// a fitted display, one row and the palette for each row of a direct one, no
// read past the end of the file but the palette's, no read longer than a row
// (a fitted 1-bit picture reads blocks of at most 1 MiB), and no more resident
// memory than the display bitmap and a few MiB.
Result Load(RowSource& File, const ImageGeometry& G, const Fragment& Part, bool Whole, bool Smooth)
{
    const bool Fits = FitsClient(Part.Width(), Part.Height(), Client);
    const LoaderKind Kind = Whole ? ChooseWholeLoader(G, Client, Smooth, File.Size())
                                  : ChooseFragmentLoader(G.BitCount, Fits, Smooth);
    // A fitted 1-bit picture reads blocks of at most 1 MiB, a run-length one
    // a row's codes a block at a time.
    const bool Blocks = Kind == LoaderKind::MonoFitted || G.Family() == PixelFamily::RunLength;
    CountingSource Source(File, Blocks ? 1 << 20 : G.Stride);
    WatchingProgress Progress;
    Picture Display;
    const std::int64_t Before = Resident();
    Result R;
    try {
        if (RunLoader(Kind, {G, Part, Client}, Source, Display, Progress) == LoadResult::Done)
            R = {Outcome::Shown, Display.Size()};
    } catch (const KavelinError& Error) {
        EXPECT_TRUE(std::string(Error.what()).starts_with("Not enough memory")) << Error.what();
        R.What = Outcome::NoMemory;
    }
    if (R.What != Outcome::Shown)
        return R;
    const bool Direct = Kind == LoaderKind::Mono || Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24;
    const std::int64_t Rows = Display.Height();
    // A direct load reports the rows the file holds; the others every row.
    if (Direct)
        EXPECT_LE(Progress.Rows, Rows);
    else
        EXPECT_EQ(Progress.Rows, Rows);
    // A run-length row's codes may take more than one read where they are
    // longer than a block.
    EXPECT_LE(Source.Reads, (Direct ? 1 : 2) * Rows + 1) << "reads for " << Rows << " display rows";
    // No load reads past the end of the file, in either row order.
    EXPECT_LE(Source.EmptyReads, 2) << "reads past the end of the file";
    const std::int64_t Growth = std::max(Progress.Peak, Resident()) - Before;
    // A sanitizer keeps a shadow of an eighth of each block besides.
    const std::int64_t DisplayBytes = static_cast<std::int64_t>(Display.Bytes());
    EXPECT_LE(Growth, DisplayBytes * 5 / 4 + (16 << 20)) << "resident growth for a display of " << DisplayBytes
                                                         << " bytes";
    return R;
}

struct Case
{
    const char* Name;
    Layout File;
    std::optional<HeaderRefusal> Refusal; // set: refused with this
    Result Plain;                         // the whole picture, antialiasing off
    Result Smooth;                        // and on
};

Result Shown(int W, int H) { return {Outcome::Shown, Size(W, H)}; }

Layout L(std::int32_t W, std::int32_t H, std::uint16_t Bits) { Layout F; F.Width = W; F.Height = H; F.Bits = Bits; return F; }
template <class Change>
Layout With(Layout F, Change C) { C(F); return F; }

Case Refused(const char* Name, Layout F, HeaderRefusal Why) { return {Name, F, Why, {}, {}}; }

// Codes of a run-length file, as bytes.
Bytes Codes(std::initializer_list<int> Values)
{
    Bytes B;
    for (const int V : Values)
        B.push_back(static_cast<std::uint8_t>(V));
    return B;
}

std::vector<Case> Cases()
{
    using HR = HeaderRefusal;
    const std::array<std::uint32_t, 4> Argb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    std::vector<Case> T = {
        // Cut inside the headers.
        Refused("empty file", With(L(16, 16, 24), [](Layout& F) { F.Cut = 0; }), HR::HeaderReadError),
        Refused("cut in the file header", With(L(16, 16, 24), [](Layout& F) { F.Cut = 9; }), HR::HeaderReadError),
        Refused("cut in the info header", With(L(16, 16, 24), [](Layout& F) { F.Cut = 30; }), HR::HeaderCut),
        Refused("cut in a V5 info header", With(L(16, 16, 24), [](Layout& F) { F.InfoSize = 124; F.Cut = 100; }), HR::HeaderCut),
        Refused("not BM", With(L(16, 16, 24), [](Layout& F) { F.Type[0] = 'M'; F.Type[1] = 'B'; }), HR::NotValidBmp),
        Refused("bit fields, cut in the masks", With(L(16, 16, 16), [](Layout& F) { F.Compression = 3; F.Cut = 60; }), HR::HeaderReadError),
        // Pixels said to start inside the headers.
        Refused("bfOffBits 0", With(L(30, 20, 8), [](Layout& F) { F.OffBits = 0; }), HR::PixelsInHeaders),
        Refused("bfOffBits in the file header", With(L(30, 20, 24), [](Layout& F) { F.OffBits = 2; }), HR::PixelsInHeaders),
        Refused("bfOffBits in a V5 info header", With(L(30, 20, 24), [](Layout& F) { F.InfoSize = 124; F.OffBits = 100; }), HR::PixelsInHeaders),
        Refused("bfOffBits on the masks", With(L(30, 20, 16), [](Layout& F) { F.Compression = 3; F.OffBits = 54; }), HR::PixelsInHeaders),
        // Info headers that no kind has.
        Refused("info header size 0", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 0; }), HR::UnknownHeaderSize),
        Refused("info header size 11", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 11; }), HR::UnknownHeaderSize),
        Refused("info header size 125", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 125; }), HR::UnknownHeaderSize),
        Refused("info header size 2^31", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 1u << 31; }), HR::UnknownHeaderSize),
        Refused("info header size 2^32 - 1", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = UINT32_MAX; }), HR::UnknownHeaderSize),
        // Sizes that no picture has.
        Refused("width 0", L(0, 16, 24), HR::NotValidBmp),
        Refused("width -1", L(-1, 16, 8), HR::NotValidBmp),
        Refused("width -2^31", L(Min32, 16, 1), HR::NotValidBmp),
        Refused("height 0", L(16, 0, 24), HR::NotValidBmp),
        Refused("width 0, height 2^31 - 1", L(0, Max32, 24), HR::NotValidBmp),
        // Compressions that are not shown, or do not go with the depth.
        Refused("RLE8 at 16 bits", With(L(16, 16, 16), [](Layout& F) { F.Compression = 1; }), HR::CompressionDepth),
        Refused("RLE4 at 8 bits", With(L(16, 16, 8), [](Layout& F) { F.Compression = 2; }), HR::CompressionDepth),
        Refused("bit fields at 24 bits", With(L(16, 16, 24), [](Layout& F) { F.Compression = 3; }), HR::CompressionDepth),
        Refused("JPEG", With(L(16, 16, 24), [](Layout& F) { F.Compression = 4; }), HR::JpegNotSupported),
        Refused("PNG", With(L(16, 16, 24), [](Layout& F) { F.Compression = 5; }), HR::PngNotSupported),
        Refused("OS/2 Huffman 1D", With(L(16, 16, 1), [](Layout& F) { F.InfoSize = 64; F.Compression = 3; }), HR::HuffmanNotSupported),
        Refused("OS/2 RLE24", With(L(16, 16, 24), [](Layout& F) { F.InfoSize = 64; F.Compression = 4; }), HR::Rle24NotSupported),
        Refused("compression 2^32 - 1", With(L(16, 16, 24), [](Layout& F) { F.Compression = UINT32_MAX; }), HR::UnknownCompression),
        // A palette cut off by the end of the file, in every mode alike.
        Refused("8 bits, cut in the palette", With(L(700, 10, 8), [](Layout& F) { F.Cut = 54 + 100; }), HR::PaletteReadError),
        Refused("8 bits, cut in the palette, fits", With(L(60, 10, 8), [](Layout& F) { F.Cut = 54 + 1000; }), HR::PaletteReadError),
        Refused("OS/2 1.x 4 bits, cut in the palette", With(L(60, 10, 4), [](Layout& F) { F.InfoSize = 12; F.Cut = 14 + 12 + 40; }), HR::PaletteReadError),

        // Cut inside the pixel rows: the rows that are there, every kind.
        {"24 bits, cut in the rows", With(L(800, 600, 24), [](Layout& F) { F.PixelBytes = 800 * 3 * 250 + 17; }), {}, Shown(640, 480), Shown(640, 480)},
        {"1 bit, cut in the rows", With(L(100, 80, 1), [](Layout& F) { F.PixelBytes = 16 * 30 + 3; }), {}, Shown(100, 80), Shown(100, 80)},
        {"4 bits, cut in the rows", With(L(1000, 800, 4), [](Layout& F) { F.PixelBytes = 500 * 100 + 3; }), {}, Shown(599, 480), Shown(599, 480)},
        {"16 bits, cut in the rows", With(L(900, 600, 16), [](Layout& F) { F.PixelBytes = 1800 * 7 + 1; }), {}, Shown(640, 426), Shown(640, 426)},
        {"32 bits with alpha, cut in the rows", With(L(700, 900, 32), [&](Layout& F) { F.Compression = 6; F.Masks = Argb; F.PixelBytes = 2800 * 9 + 2; }), {}, Shown(373, 480), Shown(373, 480)},
        {"8 bits, no pixels", With(L(1000, 1000, 8), [](Layout& F) { F.PixelBytes = 0; }), {}, Shown(479, 480), Shown(479, 480)},
        // Ended right after the headers: no row at all, of every family.
        {"24 bits, the headers alone", With(L(16, 16, 24), [](Layout& F) { F.PixelBytes = 0; }), {}, Shown(16, 16), Shown(16, 16)},
        {"24 bits, 3 bytes of a row", With(L(16, 16, 24), [](Layout& F) { F.PixelBytes = 3; }), {}, Shown(16, 16), Shown(16, 16)},
        {"1 bit, the headers alone", With(L(100, 80, 1), [](Layout& F) { F.PixelBytes = 0; }), {}, Shown(100, 80), Shown(100, 80)},
        {"bit fields, the headers alone", With(L(30, 20, 16), [](Layout& F) { F.Compression = 3; F.PixelBytes = 0; }), {}, Shown(30, 20), Shown(30, 20)},
        {"RLE8, the headers alone", With(L(30, 20, 8), [](Layout& F) { F.Compression = 1; F.PixelBytes = 0; }), {}, Shown(30, 20), Shown(30, 20)},
        {"RLE4, top-down, the headers alone", With(L(30, -20, 4), [](Layout& F) { F.Compression = 2; F.PixelBytes = 0; }), {}, Shown(30, 20), Shown(30, 20)},
        {"OS/2 1.x, the headers alone", With(L(30, 20, 24), [](Layout& F) { F.InfoSize = 12; F.Cut = 26; }), {}, Shown(30, 20), Shown(30, 20)},
        // Pixels far off.
        {"bfOffBits past the end", With(L(100, 100, 24), [](Layout& F) { F.OffBits = 1u << 30; }), {}, Shown(100, 100), Shown(100, 100)},
        {"bfOffBits near 4 GiB", With(L(1000, 1000, 8), [](Layout& F) { F.OffBits = UINT32_MAX - 2; }), {}, Shown(479, 480), Shown(479, 480)},
        // Huge claimed sizes in a tiny file.
        {"24 bits, width 2^31 - 1", L(Max32, 1, 24), {}, Shown(640, 1), Shown(640, 1)},
        {"24 bits, 2^31 - 1 square", L(Max32, Max32, 24), {}, Shown(479, 480), Shown(479, 480)},
        {"24 bits, 2^31 - 1 square, bfOffBits near 4 GiB", With(L(Max32, Max32, 24), [](Layout& F) { F.OffBits = UINT32_MAX; }), {}, Shown(479, 480), Shown(479, 480)},
        {"8 bits, height 2^31 - 1", L(1, Max32, 8), {}, Shown(1, 480), Shown(1, 480)},
        {"8 bits, top-down, height 2^31", L(10, Min32, 8), {}, Shown(1, 480), Shown(1, 480)},
        {"24 bits, top-down, 2^31 - 1 square", L(Max32, -Max32, 24), {}, Shown(479, 480), Shown(479, 480)},
        {"2 bits, 2^31 - 1 square", L(Max32, Max32, 2), {}, Shown(479, 480), Shown(479, 480)},
        {"32 bits, width 2^31 - 1", L(Max32, 3, 32), {}, Shown(640, 1), Shown(640, 1)},
        // A 1-bit picture is held whole at its own size only where that is
        // about what the file holds; a claim far beyond it is shown fitted in
        // grey levels.
        {"1 bit, width 2^17, cut short", L(1 << 17, 1000, 1), {}, Shown(1 << 17, 1000), Shown(1 << 17, 1000)},
        {"1 bit, width 2^28", L(1 << 28, 1, 1), {}, Shown(640, 1), Shown(640, 1)},
        {"1 bit, width 2^31 - 1", L(Max32, 1, 1), {}, Shown(640, 1), Shown(640, 1)},
        {"1 bit, height 2^24", L(8, 1 << 24, 1), {}, Shown(1, 480), Shown(1, 480)},
        {"1 bit, 2^31 - 1 square", L(Max32, Max32, 1), {}, Shown(479, 480), Shown(479, 480)},
        {"1 bit, top-down, height 2^31", L(8, Min32, 1), {}, Shown(1, 480), Shown(1, 480)},
        {"1 bit, top-down, 2^31 - 1 square", L(Max32, -Max32, 1), {}, Shown(479, 480), Shown(479, 480)},
        // Info headers of every kind, and sizes in between.
        {"info header size 12", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 12; }), {}, Shown(640, 9), Shown(640, 9)},
        {"info header size 16", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 16; }), {}, Shown(640, 9), Shown(640, 9)},
        {"info header size 41", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 41; }), {}, Shown(640, 9), Shown(640, 9)},
        {"info header size 124, 2^31 - 1 square", With(L(Max32, Max32, 8), [](Layout& F) { F.InfoSize = 124; }), {}, Shown(479, 480), Shown(479, 480)},
        // Masks that overlap, that are empty, that name bits the pixel lacks.
        {"masks that overlap", With(L(300, 200, 32), [](Layout& F) { F.Compression = 3; F.Masks = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0}; }), {}, Shown(300, 200), Shown(300, 200)},
        {"masks all empty", With(L(300, 200, 16), [](Layout& F) { F.Compression = 3; }), {}, Shown(300, 200), Shown(300, 200)},
        {"masks past a 16-bit pixel", With(L(300, 200, 16), [](Layout& F) { F.Compression = 6; F.Masks = {0xFFFF0000u, 0x0F000F00, 0x1, 0x80000000u}; }), {}, Shown(300, 200), Shown(300, 200)},
        {"alpha mask of 32 bits", With(L(300, 2000, 32), [](Layout& F) { F.InfoSize = 124; F.Compression = 3; F.Masks = {0x1, 0x2, 0x4, 0xFFFFFFFFu}; }), {}, Shown(71, 480), Shown(71, 480)},
        // Run-length codes of any kind: the pattern's bytes, and codes that
        // reach past the row, the picture and the file.
        {"RLE8, any codes", With(L(900, 700, 8), [](Layout& F) { F.Compression = 1; }), {}, Shown(617, 480), Shown(617, 480)},
        {"RLE4, any codes", With(L(900, 700, 4), [](Layout& F) { F.Compression = 2; }), {}, Shown(617, 480), Shown(617, 480)},
        {"RLE8, runs past the row", With(L(10, 10, 8), [](Layout& F) { F.Compression = 1; F.Data = Codes({255, 7, 255, 8, 0, 0, 0, 200, 1, 2}); }), {}, Shown(10, 10), Shown(10, 10)},
        {"RLE4, moves past the picture", With(L(10, 10, 4), [](Layout& F) { F.Compression = 2; F.Data = Codes({3, 0x12, 0, 2, 255, 255, 0, 2, 255, 255, 5, 0x34, 0, 0, 0, 1}); }), {}, Shown(10, 10), Shown(10, 10)},
        {"RLE8, a literal cut by the end", With(L(300, 30, 8), [](Layout& F) { F.Compression = 1; F.Data = Codes({0, 200, 1, 2, 3}); }), {}, Shown(300, 30), Shown(300, 30)},
        {"RLE8, picture ended at once", With(L(300, 30, 8), [](Layout& F) { F.Compression = 1; F.Data = Codes({0, 1, 5, 5}); }), {}, Shown(300, 30), Shown(300, 30)},
        {"RLE8, top-down", With(L(300, -30, 8), [](Layout& F) { F.Compression = 1; }), {}, Shown(300, 30), Shown(300, 30)},
        {"RLE8, 2^31 - 1 square", With(L(Max32, Max32, 8), [](Layout& F) { F.Compression = 1; }), {}, Shown(479, 480), Shown(479, 480)},
        {"RLE4, 2^31 - 1 wide, moves up", With(L(Max32, 100000, 4), [](Layout& F) {
             F.Compression = 2;
             Bytes Data;
             for (int I = 0; I < 400; ++I)
                 Data.insert(Data.end(), {0, 2, 255, 255, 7, 0x56});
             F.Data = Data;
         }), {}, Shown(640, 1), Shown(640, 1)},
    };
    // Every other bit depth.
    for (int Bits : {0, 3, 5, 48, 65535})
        T.push_back(Refused("another depth", L(16, 16, static_cast<std::uint16_t>(Bits)), HR::UnsupportedBitDepth));
    T.push_back(Refused("64 bits", L(16, 16, 64), HR::Bits64NotSupported));
    return T;
}

void PrintTo(const Case& C, std::ostream* Out) { *Out << C.Name; }

class Hostile : public ::testing::TestWithParam<Case>
{
};

TEST_P(Hostile, GetsWhatItMust)
{
    SetMessageLanguage(Language::English);
    const Case& C = GetParam();
    MemorySource File(Build(C.File));
    const HeaderCheck Check = CheckHeader(File);
    if (C.Refusal) {
        EXPECT_EQ(Check.Refusal, *C.Refusal);
        EXPECT_FALSE(RefusalMessage(Check, "x.bmp").empty());
        return;
    }
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    ImageGeometry G = GeometryOf(Check);
    // A run-length file's index: it grows with the codes, not the claim.
    WatchingProgress Indexing;
    ASSERT_EQ(PrepareGeometry(G, File, Indexing), LoadResult::Done);
    if (G.Runs) {
        EXPECT_LE(G.Runs->Bytes(), 64 * File.Size() + 4096);
    }
    const Fragment Whole = WholeImage(G);
    for (const bool Smooth : {false, true}) {
        SCOPED_TRACE(Smooth ? "antialiasing on" : "antialiasing off");
        const Result Expected = Smooth ? C.Smooth : C.Plain;
        const Result Got = Load(File, G, Whole, true, Smooth);
        EXPECT_EQ(Describe(Got), Describe(Expected));
        if (G.BitCount == 1)
            continue;
        // Fragments at the far corner: one that fits the client area and one
        // that is fitted into it, and a thin one at the top left.
        const Fragment Parts[] = {
            {G.Width - std::min<std::int64_t>(G.Width, 300), G.Height - std::min<std::int64_t>(G.Height, 200), G.Width, G.Height},
            {G.Width - std::min<std::int64_t>(G.Width, 5000), G.Height - std::min<std::int64_t>(G.Height, 3000), G.Width, G.Height},
            {0, 0, std::min<std::int64_t>(G.Width, 3), G.Height},
        };
        for (const Fragment& Part : Parts) {
            SCOPED_TRACE("fragment " + std::to_string(Part.Left) + ", " + std::to_string(Part.Top) + " to " +
                         std::to_string(Part.Right) + ", " + std::to_string(Part.Bottom));
            const Result FromPart = Load(File, G, Part, false, Smooth);
            const bool Fits = FitsClient(Part.Width(), Part.Height(), Client);
            const Size Fitted = Fits ? Size(static_cast<int>(Part.Width()), static_cast<int>(Part.Height()))
                                     : FitSize(Part.Width(), Part.Height(), Client);
            EXPECT_EQ(Describe(FromPart), Describe(Shown(Fitted.Width, Fitted.Height)));
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& Info)
{
    std::string Name = std::to_string(Info.index) + "_";
    for (const char* P = Info.param.Name; *P; ++P)
        Name += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
    return Name;
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(Cases()), CaseName);

// Positions past what 64 bits hold read as the end of the data.
TEST(HostileSource, FarPositionsReadNothing)
{
    MemorySource File(Bytes(100, 1));
    std::uint8_t Buffer[16];
    for (const std::uint64_t Position : {std::uint64_t{100}, std::uint64_t{1} << 63, UINT64_MAX - 3, UINT64_MAX})
        EXPECT_EQ(File.ReadAt(Position, Buffer, sizeof Buffer), 0u) << Position;
    EXPECT_EQ(File.ReadAt(96, Buffer, sizeof Buffer), 4u);
}

// The positions of the last rows of the largest pictures a header can claim.
TEST(HostileGeometry, PositionsOfTheLastRows)
{
    BitmapFileHeader F;
    F.bfOffBits = UINT32_MAX;
    BitmapInfoHeader I;
    I.biSize = 40;
    I.biWidth = Max32;
    I.biHeight = Min32;
    I.biBitCount = 24;
    const ImageGeometry G = GeometryOf(F, I);
    EXPECT_EQ(G.Height, std::int64_t{1} << 31);
    EXPECT_EQ(G.Stride, 6442450944u);
    // Top-down: the bottom row is stored last.
    EXPECT_EQ(G.RowOffset(0), UINT32_MAX + (G.Height - 1) * G.Stride);
    EXPECT_EQ(G.RowOffset(G.Height - 1), UINT32_MAX);
}

} // namespace
