// Malformed and hostile files: each either gets a clear refusal, or a picture
// built from what the file holds, or a clear error when the memory for the
// picture it claims cannot be had. Every load, whole picture and fragments,
// sampling and smoothing, reads a bounded number of rows, never more than one
// file row at a time, and takes no memory in proportion to a size the file
// merely claims.

#include "texts/messages.h"
#include "viewer/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A file laid out as the headers say, or not: every field as given, the info
// header written as 40 bytes whatever biSize claims, then Palette entries,
// then PixelBytes bytes of a pattern, all cut to Cut bytes.
struct Layout
{
    char Type[2] = {'B', 'M'};
    std::int32_t Width = 16;
    std::int32_t Height = 16;
    std::uint16_t Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t InfoSize = 40;
    std::optional<std::uint32_t> OffBits; // default: right behind the palette
    int Palette = -1;                     // entries; default 256 for 8 bits, 2 for 1 bit
    std::size_t PixelBytes = 4096;
    std::optional<std::size_t> Cut;
};

void Put(Bytes& B, std::size_t At, std::uint32_t V, int Size)
{
    for (int I = 0; I < Size; ++I)
        B[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
}

Bytes Build(const Layout& L)
{
    const int Entries = L.Palette >= 0 ? L.Palette : L.Bits == 8 ? 256 : L.Bits == 1 ? 2 : 0;
    const std::size_t Pixels = 54 + static_cast<std::size_t>(Entries) * 4;
    Bytes B(Pixels + L.PixelBytes, 0);
    B[0] = static_cast<std::uint8_t>(L.Type[0]);
    B[1] = static_cast<std::uint8_t>(L.Type[1]);
    Put(B, 2, static_cast<std::uint32_t>(B.size()), 4);
    Put(B, 10, L.OffBits.value_or(static_cast<std::uint32_t>(Pixels)), 4);
    Put(B, 14, L.InfoSize, 4);
    Put(B, 18, static_cast<std::uint32_t>(L.Width), 4);
    Put(B, 22, static_cast<std::uint32_t>(L.Height), 4);
    Put(B, 26, 1, 2);
    Put(B, 28, L.Bits, 2);
    Put(B, 30, L.Compression, 4);
    for (int I = 0; I < Entries; ++I)
        Put(B, 54 + 4 * I, static_cast<std::uint32_t>(I * 0x010203), 4);
    for (std::size_t I = Pixels; I < B.size(); ++I)
        B[I] = static_cast<std::uint8_t>(I * 7);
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

enum class Outcome { Refused, Shown, PaletteCut, NoMemory };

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
    case Outcome::PaletteCut: return "palette cut short";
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
    CountingSource Source(File, Kind == LoaderKind::MonoFitted ? 1 << 20 : G.Stride);
    WatchingProgress Progress;
    Picture Display;
    FilePalette Palette;
    const std::int64_t Before = Resident();
    Result R;
    try {
        const LoadResult Got = RunLoader(Kind, {G, Part, Client}, Source, Display, Palette, Progress);
        if (Got == LoadResult::PaletteReadError)
            R.What = Outcome::PaletteCut;
        else if (Got == LoadResult::Done)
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
    EXPECT_LE(Source.Reads, (Direct ? 1 : 2) * Rows + 1) << "reads for " << Rows << " display rows";
    // No load reads past the end of the file, in either row order (the colour
    // table may lie past it).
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
const Result PaletteCut{Outcome::PaletteCut, {}};

Layout L(std::int32_t W, std::int32_t H, std::uint16_t Bits) { Layout F; F.Width = W; F.Height = H; F.Bits = Bits; return F; }
template <class Change>
Layout With(Layout F, Change C) { C(F); return F; }

Case Refused(const char* Name, Layout F, HeaderRefusal Why) { return {Name, F, Why, {}, {}}; }

std::vector<Case> Cases()
{
    using HR = HeaderRefusal;
    std::vector<Case> T = {
        // Cut inside the headers.
        Refused("empty file", With(L(16, 16, 24), [](Layout& F) { F.Cut = 0; }), HR::HeaderReadError),
        Refused("cut in the file header", With(L(16, 16, 24), [](Layout& F) { F.Cut = 9; }), HR::HeaderReadError),
        Refused("cut in the info header", With(L(16, 16, 24), [](Layout& F) { F.Cut = 30; }), HR::HeaderReadError),
        Refused("no 4 bytes behind the info header", With(L(16, 16, 24), [](Layout& F) { F.Cut = 57; }), HR::HeaderReadError),
        Refused("not BM", With(L(16, 16, 24), [](Layout& F) { F.Type[0] = 'M'; F.Type[1] = 'B'; }), HR::NotValidBmp),
        // Sizes that no picture has.
        Refused("width 0", L(0, 16, 24), HR::NotValidBmp),
        Refused("width -1", L(-1, 16, 8), HR::NotValidBmp),
        Refused("width -2^31", L(Min32, 16, 1), HR::NotValidBmp),
        Refused("height 0", L(16, 0, 24), HR::NotValidBmp),
        Refused("width 0, height 2^31 - 1", L(0, Max32, 24), HR::NotValidBmp),
        // Compressions and depths that are not loaded.
        Refused("RLE8", With(L(16, 16, 8), [](Layout& F) { F.Compression = 1; }), HR::Rle8NotSupported),
        Refused("RLE4", With(L(16, 16, 4), [](Layout& F) { F.Compression = 2; }), HR::Rle4NotSupported),
        Refused("bit fields", With(L(16, 16, 16), [](Layout& F) { F.Compression = 3; }), HR::UnknownCompression),
        Refused("JPEG", With(L(16, 16, 24), [](Layout& F) { F.Compression = 4; }), HR::UnknownCompression),
        Refused("PNG", With(L(16, 16, 24), [](Layout& F) { F.Compression = 5; }), HR::UnknownCompression),
        Refused("compression 2^32 - 1", With(L(16, 16, 24), [](Layout& F) { F.Compression = UINT32_MAX; }), HR::UnknownCompression),

        // Cut inside the palette: sampling takes the colours that are there,
        // smoothing needs the whole palette.
        {"8 bits, cut in the palette", With(L(700, 10, 8), [](Layout& F) { F.Cut = 54 + 100; }), {}, Shown(640, 9), PaletteCut},
        {"8 bits, cut in the palette, fits", With(L(60, 10, 8), [](Layout& F) { F.Cut = 54 + 1000; }), {}, Shown(60, 10), Shown(60, 10)},
        // Cut inside the pixel rows: the rows that are there.
        {"24 bits, cut in the rows", With(L(800, 600, 24), [](Layout& F) { F.PixelBytes = 800 * 3 * 250 + 17; }), {}, Shown(640, 480), Shown(640, 480)},
        {"1 bit, cut in the rows", With(L(100, 80, 1), [](Layout& F) { F.PixelBytes = 16 * 30 + 3; }), {}, Shown(100, 80), Shown(100, 80)},
        {"8 bits, no pixels", With(L(1000, 1000, 8), [](Layout& F) { F.PixelBytes = 0; }), {}, Shown(479, 480), Shown(479, 480)},
        // Pixels far off.
        {"bfOffBits past the end", With(L(100, 100, 24), [](Layout& F) { F.OffBits = 1u << 30; }), {}, Shown(100, 100), Shown(100, 100)},
        {"bfOffBits near 4 GiB", With(L(1000, 1000, 8), [](Layout& F) { F.OffBits = UINT32_MAX - 2; }), {}, Shown(479, 480), Shown(479, 480)},
        {"bfOffBits 0", With(L(30, 20, 8), [](Layout& F) { F.OffBits = 0; }), {}, Shown(30, 20), Shown(30, 20)},
        // Huge claimed sizes in a tiny file.
        {"24 bits, width 2^31 - 1", L(Max32, 1, 24), {}, Shown(640, 1), Shown(640, 1)},
        {"24 bits, 2^31 - 1 square", L(Max32, Max32, 24), {}, Shown(479, 480), Shown(479, 480)},
        {"24 bits, 2^31 - 1 square, bfOffBits near 4 GiB", With(L(Max32, Max32, 24), [](Layout& F) { F.OffBits = UINT32_MAX; }), {}, Shown(479, 480), Shown(479, 480)},
        {"8 bits, height 2^31 - 1", L(1, Max32, 8), {}, Shown(1, 480), Shown(1, 480)},
        {"8 bits, top-down, height 2^31", L(10, Min32, 8), {}, Shown(1, 480), Shown(1, 480)},
        {"24 bits, top-down, 2^31 - 1 square", L(Max32, -Max32, 24), {}, Shown(479, 480), Shown(479, 480)},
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
        // Info headers of odd sizes: the palette follows 40 bytes at least.
        {"info header size 0", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 0; }), {}, Shown(640, 9), Shown(640, 9)},
        {"info header size 12", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = 12; }), {}, Shown(640, 9), Shown(640, 9)},
        {"info header size 2^32 - 1", With(L(700, 10, 8), [](Layout& F) { F.InfoSize = UINT32_MAX; }), {}, Shown(640, 9), PaletteCut},
        {"info header size 2^32 - 1, 2^31 - 1 square", With(L(Max32, Max32, 8), [](Layout& F) { F.InfoSize = UINT32_MAX; F.OffBits = UINT32_MAX; }), {}, Shown(479, 480), PaletteCut},
    };
    // Every other bit depth.
    for (int Bits : {0, 2, 4, 16, 32, 48, 64, 65535})
        T.push_back(Refused("another depth", L(16, 16, static_cast<std::uint16_t>(Bits)), HR::UnsupportedBitDepth));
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
    const ImageGeometry G = GeometryOf(Check.File, Check.Info);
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
            // The palette decides as it does for the whole picture.
            const bool PaletteFails = Smooth && !Fits && C.Smooth.What == Outcome::PaletteCut;
            EXPECT_EQ(Describe(FromPart), Describe(PaletteFails ? PaletteCut : Shown(Fitted.Width, Fitted.Height)));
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
    I.biSize = UINT32_MAX;
    I.biWidth = Max32;
    I.biHeight = Min32;
    I.biBitCount = 24;
    const ImageGeometry G = GeometryOf(F, I);
    EXPECT_EQ(G.Height, std::int64_t{1} << 31);
    EXPECT_EQ(G.Stride, 6442450944u);
    EXPECT_EQ(G.PaletteOffset, 14 + std::uint64_t{UINT32_MAX});
    // Top-down: the bottom row is stored last.
    EXPECT_EQ(G.RowOffset(0), UINT32_MAX + (G.Height - 1) * G.Stride);
    EXPECT_EQ(G.RowOffset(G.Height - 1), UINT32_MAX);
}

} // namespace
