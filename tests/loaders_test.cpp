// The loaders: stride and fitted size, which loader runs, and the pictures
// they build, compared pixel by pixel with the file pixels they must show.
//
// Expected pixels are worked out from the colour of each file pixel, addressed
// by column and file row (counted from the bottom of the picture), never from
// the bytes the loader read.

#include "bmp_fixture.h"
#include "loader_checks.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace checks;

namespace {

// The file rows (counted from the bottom) of the pixel reads, in read order.
// Each read must start at the beginning of a row and take that row's pixels,
// and no more than the row. Reads before the pixels (palette) are left out.
std::vector<std::int64_t> RowsRead(const RecordingSource& Source, const ImageGeometry& G)
{
    std::vector<std::int64_t> Rows;
    const std::uint64_t PixelBytes = (static_cast<std::uint64_t>(G.Width) * G.BitCount + 7) / 8;
    for (const RecordingSource::Read& R : Source.Reads) {
        if (R.Position < G.OffBits)
            continue;
        const std::uint64_t Into = R.Position - G.OffBits;
        EXPECT_EQ(Into % G.Stride, 0u) << "read at " << R.Position << " is not at a row's start";
        EXPECT_GE(R.Count, PixelBytes);
        EXPECT_LE(R.Count, G.Stride);
        const std::int64_t Stored = static_cast<std::int64_t>(Into / G.Stride);
        Rows.push_back(G.TopDown ? G.Height - 1 - Stored : Stored);
    }
    return Rows;
}

struct Loaded
{
    LoadResult Result = LoadResult::Stopped;
    Picture Display;
    ImageGeometry Geometry;
    std::vector<std::int64_t> Rows; // file rows read, in order
    std::vector<RowRecorder::Call> Calls;
};

Loaded Load(LoaderKind Kind, const Bytes& File, Size Client, std::size_t StopAfter = SIZE_MAX)
{
    Loaded L;
    L.Geometry = GeometryFromBytes(File);
    MemorySource Memory(File);
    RecordingSource Source(Memory);
    RowRecorder Progress(StopAfter);
    L.Result = RunLoader(Kind, {L.Geometry, WholeImage(L.Geometry), Client}, Source, L.Display, Progress);
    L.Rows = RowsRead(Source, L.Geometry);
    L.Calls = Progress.Calls;
    return L;
}

Loaded Load(LoaderKind Kind, const TestPicture& P, Size Client, std::size_t StopAfter = SIZE_MAX)
{
    return Load(Kind, P.Encode(), Client, StopAfter);
}

std::vector<std::int64_t> Range(std::int64_t From, std::int64_t To)
{
    std::vector<std::int64_t> R;
    for (std::int64_t I = From; I < To; ++I)
        R.push_back(I);
    return R;
}

// 4000 x 3000 pixels at 24 bits, every pixel a different colour; encoded once.
const Bytes& Big24()
{
    static const Bytes File = [] {
        TestPicture P;
        P.W = 4000;
        P.H = 3000;
        return P.Encode();
    }();
    return File;
}

} // namespace

// ---------------------------------------------------------------------------
// Stride, fitted size, percentage, loader choice

TEST(BytesPerRow, PadsRowsToFourBytes)
{
    struct Case
    {
        std::int64_t Width;
        int Bits;
        std::uint64_t Stride;
    };
    const Case Cases[] = {
        {1, 24, 4},       {5, 8, 8},          {33, 1, 8},          {32, 1, 4},
        {1, 1, 4},        {4, 8, 4},          {3, 24, 12},         {21845, 24, 65536},
        {21846, 24, 65540}, {65536, 8, 65536}, {60000, 24, 180000}, {2147483647, 24, 6442450944ull},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(BytesPerRow(C.Width, C.Bits), C.Stride) << C.Width << " x " << C.Bits << " bits";
}

TEST(FitSize, FitsTheLargerRatioToTheClient)
{
    struct Case
    {
        std::int64_t W, H;
        Size Client, Fitted;
    };
    const Case Cases[] = {
        {408, 306, {400, 400}, {400, 299}}, // the quotient falls just short of 300
        {306, 408, {400, 400}, {299, 400}},
        {800, 600, {400, 300}, {400, 300}}, // equal ratios: the height is the client's
        {408, 306, {400, 300}, {399, 300}}, // equal ratios, the width falls just short
        {4000, 3000, {400, 400}, {400, 300}},
        {1000, 10, {400, 300}, {400, 4}},
        {401, 100, {400, 300}, {400, 99}},
        {100, 301, {400, 300}, {99, 300}},
        {60000, 30000, {100, 100}, {100, 50}},
        {30000, 20, {3000, 3000}, {3000, 2}},
        // Sides that would come out as 0 are 1.
        {30000, 20, {1000, 1000}, {1000, 1}},
        {30000, 40, {1000, 1000}, {1000, 1}},
        {1, 50, {10, 10}, {1, 10}},
        {20, 30000, {1000, 1000}, {1, 1000}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FitSize(C.W, C.H, C.Client), C.Fitted) << C.W << " x " << C.H;
}

TEST(PercentAfterRow, RisesToOneHundred)
{
    // Rows are reported from the bottom (Y = H - 1) to the top (Y = 0).
    const int Ten[] = {100, 89, 78, 67, 56, 45, 34, 23, 12, 1};
    for (int Y = 0; Y < 10; ++Y)
        EXPECT_EQ(PercentAfterRow(Y, 10), Ten[Y]) << "row " << Y;
    EXPECT_EQ(PercentAfterRow(0, 1), 100);
    EXPECT_EQ(PercentAfterRow(1, 2), 0);
    EXPECT_EQ(PercentAfterRow(0, 2), 100);
    EXPECT_EQ(PercentAfterRow(2, 3), 0);
    EXPECT_EQ(PercentAfterRow(1, 3), 50);
}

TEST(ChooseLoader, ByBitDepthFitAndAntialiasing)
{
    struct Case
    {
        int Bits;
        std::int64_t W, H;
        Size Client;
        bool Antialiasing;
        LoaderKind Kind;
    };
    const Size Client(400, 300);
    const Case Cases[] = {
        {24, 400, 300, Client, false, LoaderKind::Full24}, // exactly as large fits
        {24, 400, 300, Client, true, LoaderKind::Full24},
        {24, 1, 1, Client, true, LoaderKind::Full24},
        {24, 401, 300, Client, false, LoaderKind::Scaled24},
        {24, 401, 300, Client, true, LoaderKind::Smooth24},
        {24, 400, 301, Client, false, LoaderKind::Scaled24},
        {24, 400, 301, Client, true, LoaderKind::Smooth24},
        {24, 401, 10, Client, false, LoaderKind::Scaled24}, // wider but lower: does not fit
        {24, 10, 301, Client, true, LoaderKind::Smooth24},
        {8, 400, 300, Client, false, LoaderKind::Full8},
        {8, 400, 300, Client, true, LoaderKind::Full8},
        {8, 401, 300, Client, false, LoaderKind::Scaled8},
        {8, 400, 301, Client, true, LoaderKind::Smooth8},
        {1, 5000, 4000, Size(800, 600), false, LoaderKind::Mono}, // always whole
        {1, 5000, 4000, Size(800, 600), true, LoaderKind::Mono},
        {1, 10, 10, Client, true, LoaderKind::Mono},
        // 2 and 4 bits are shown as 8 bits are, 16 and 32 as 24.
        {2, 10, 10, Client, false, LoaderKind::Full8},
        {4, 401, 10, Client, true, LoaderKind::Smooth8},
        {16, 10, 10, Client, true, LoaderKind::Full24},
        {32, 1000, 1000, Client, false, LoaderKind::Scaled24},
        {32, 1000, 1000, Client, true, LoaderKind::Smooth24},
        {0, 10, 10, Client, false, LoaderKind::None},
        {3, 10, 10, Client, false, LoaderKind::None},
    };
    for (const Case& C : Cases) {
        const bool Fits = FitsClient(C.W, C.H, C.Client);
        EXPECT_EQ(ChooseLoader(C.Bits, Fits, C.Antialiasing), C.Kind)
            << C.Bits << " bits, " << C.W << " x " << C.H << ", antialiasing " << C.Antialiasing;
    }
}

TEST(RunLoader, NoLoaderLeavesTheDisplayAlone)
{
    TestPicture P;
    P.W = 3;
    P.H = 2;
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Memory(File);
    RecordingSource Source(Memory);
    Picture Display(5, 5, PixelFormat::Bgr24, 0x7F);
    const Picture Before = Display;
    RowRecorder Progress;
    EXPECT_EQ(RunLoader(LoaderKind::None, {G, WholeImage(G), Size(100, 100)}, Source, Display, Progress),
              LoadResult::Stopped);
    EXPECT_TRUE(Display == Before);
    EXPECT_TRUE(Source.Reads.empty());
    EXPECT_TRUE(Progress.Calls.empty());
}

// ---------------------------------------------------------------------------
// Direct loaders

TEST(DirectLoaders, CopyEveryRowAtFullSize)
{
    struct Case
    {
        const char* What;
        LoaderKind Kind;
        TestPicture P;
        PixelFormat Format;
    };
    auto Make = [](int W, int H, int Bits, Value Of) {
        TestPicture P;
        P.W = W;
        P.H = H;
        P.Bits = Bits;
        if (Of)
            P.Of = Of;
        return P;
    };
    const Value Index = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * 7 + R * 31) & 255); };
    const Value Bit = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C + R * R) % 3 == 0); };
    const Case Cases[] = {
        {"24 bits, 37 x 23", LoaderKind::Full24, Make(37, 23, 24, nullptr), PixelFormat::Bgr24},
        {"24 bits, 1 x 3 (one padding byte a row)", LoaderKind::Full24, Make(1, 3, 24, nullptr), PixelFormat::Bgr24},
        {"24 bits, 4 x 1", LoaderKind::Full24, Make(4, 1, 24, nullptr), PixelFormat::Bgr24},
        {"8 bits, 37 x 23", LoaderKind::Full8, Make(37, 23, 8, Index), PixelFormat::Indexed8},
        {"8 bits, 1 x 1", LoaderKind::Full8, Make(1, 1, 8, Index), PixelFormat::Indexed8},
        {"1 bit, 33 x 7", LoaderKind::Mono, Make(33, 7, 1, Bit), PixelFormat::Mono},
        {"1 bit, 8 x 2", LoaderKind::Mono, Make(8, 2, 1, Bit), PixelFormat::Mono},
        {"1 bit, 1 x 1", LoaderKind::Mono, Make(1, 1, 1, Bit), PixelFormat::Mono},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const Loaded L = Load(C.Kind, C.P, Size(100, 100));
        EXPECT_EQ(L.Result, LoadResult::Done);
        EXPECT_EQ(L.Display.Format(), C.Format);
        EXPECT_EQ(L.Display.Size(), Size(C.P.W, C.P.H));
        // Display row y (from the top) is file row H - 1 - y.
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) { return C.P.ColourAt(X, K); }));
        if (C.P.Bits != 24) {
            EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int K) { return static_cast<int>(C.P.Of(X, K)); }));
        }
        // The file is read front to back, each row once.
        EXPECT_EQ(L.Rows, Range(0, C.P.H));
    }
}

TEST(DirectLoaders, MonoShowsTheFilesTwoColours)
{
    // A scan whose palette is white, then black; a coloured pair; one colour
    // used of two (the other is black). Each much larger than the client
    // area, and still loaded whole.
    const std::vector<Rgb> Pairs[] = {
        {MakeRgb(255, 255, 255), MakeRgb(0, 0, 0)},
        {MakeRgb(200, 30, 40), MakeRgb(10, 20, 250)},
        {MakeRgb(90, 90, 0)},
    };
    for (const std::vector<Rgb>& Pair : Pairs) {
        TestPicture P;
        P.W = 21;
        P.H = 9;
        P.Bits = 1;
        P.Palette = Pair;
        P.ClrUsed = static_cast<std::uint32_t>(Pair.size());
        P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C / 2 + R) % 2); };
        const std::vector<Rgb> Two = {Pair[0], Pair.size() > 1 ? Pair[1] : MakeRgb(0, 0, 0)};
        const Loaded L = Load(LoaderKind::Mono, P, Size(4, 4));
        EXPECT_EQ(L.Result, LoadResult::Done);
        EXPECT_EQ(L.Display.Format(), PixelFormat::Mono);
        EXPECT_EQ(L.Display.Size(), Size(21, 9));
        EXPECT_EQ(L.Display.Palette(), Two);
        EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int K) { return static_cast<int>(P.Of(X, K)); }));
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) { return Two[P.Of(X, K)]; }));
    }
}

TEST(DirectLoaders, MissingPixelsShowTheBackground)
{
    // A 10 x 8 picture cut inside file row 5, after two pixels and the blue
    // byte of the third: what the file does not supply, the third pixel
    // too, shows the background, white.
    TestPicture P;
    P.W = 10;
    P.H = 8;
    Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    File.resize(G.OffBits + 5 * G.Stride + 7);
    const Loaded L = Load(LoaderKind::Full24, File, Size(100, 100));
    EXPECT_EQ(L.Result, LoadResult::Done);
    const Rgb White = MakeRgb(255, 255, 255);
    EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) {
        if (K < 5 || (K == 5 && X < 2))
            return P.ColourAt(X, K);
        return White;
    }));

    // No pixel data at all.
    TestPicture Mono;
    Mono.W = 9;
    Mono.H = 3;
    Mono.Bits = 1;
    Bytes Empty = Mono.Encode();
    Empty.resize(GeometryFromBytes(Empty).OffBits);
    const Loaded M = Load(LoaderKind::Mono, Empty, Size(100, 100));
    EXPECT_TRUE(PixelsAre(M.Display, [&](int, int) { return White; }));

    // At 8 bits missing pixels take the palette's colour nearest to white.
    TestPicture Indexed;
    Indexed.W = 6;
    Indexed.H = 4;
    Indexed.Bits = 8;
    Indexed.Palette = LoudPalette();
    Indexed.Palette[77] = MakeRgb(250, 251, 252);
    Indexed.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>(C + 10 * R); };
    Bytes Cut = Indexed.Encode();
    Cut.resize(GeometryFromBytes(Cut).OffBits + 8 + 3); // row 0 and 3 pixels of row 1
    const Loaded I = Load(LoaderKind::Full8, Cut, Size(100, 100));
    EXPECT_TRUE(IndicesAre(I.Display, [&](int X, int K) {
        return K == 0 || (K == 1 && X < 3) ? static_cast<int>(Indexed.Of(X, K)) : 77;
    }));
}

// ---------------------------------------------------------------------------
// Sampling loaders

TEST(ScaledLoaders, FourThousandByThreeThousandIntoFourHundredSquare)
{
    const Loaded L = Load(LoaderKind::Scaled24, Big24(), Size(400, 400));
    ASSERT_EQ(L.Result, LoadResult::Done);
    EXPECT_EQ(L.Display.Format(), PixelFormat::Bgr24);
    ASSERT_EQ(L.Display.Size(), Size(400, 300));
    // stepX = stepY = 655360: display pixel (x, k) is file pixel (10x, 10k).
    EXPECT_TRUE(PixelsAre(L.Display, [](int X, int K) { return Pattern(10 * X, 10 * K); }));
    std::vector<std::int64_t> Rows;
    for (int K = 0; K < 300; ++K)
        Rows.push_back(10 * K);
    EXPECT_EQ(L.Rows, Rows);
}

TEST(ScaledLoaders, ReadOnlyTheSampledRows)
{
    // 1000 x 10 in 400 x 300: display 400 x 4, stepY = 163840, so the file
    // rows 0, 2, 5 and 7 are read, once each, and no other.
    for (const int Bits : {24, 8}) {
        SCOPED_TRACE(Bits);
        TestPicture P;
        P.W = 1000;
        P.H = 10;
        P.Bits = Bits;
        if (Bits == 8) {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * 3 + R * 101) & 255); };
        }
        const Loaded L = Load(Bits == 24 ? LoaderKind::Scaled24 : LoaderKind::Scaled8, P, Size(400, 300));
        ASSERT_EQ(L.Result, LoadResult::Done);
        ASSERT_EQ(L.Display.Size(), Size(400, 4));
        EXPECT_EQ(L.Rows, std::vector<std::int64_t>({0, 2, 5, 7}));
        // stepX = 163840: columns 0, 2, 5, 7, 10, ...
        const int Rows[] = {0, 2, 5, 7};
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) { return P.ColourAt(X * 5 / 2, Rows[K]); }));
    }
}

TEST(ScaledLoaders, PickTheLowerLeftPixelOfEachCell)
{
    struct Case
    {
        const char* What;
        int W, H, Bits;
        Size Client, Fitted;
    };
    const Case Cases[] = {
        {"one pixel wider than the client, lower", 401, 100, 24, {400, 300}, {400, 99}},
        {"one pixel higher than the client, narrower", 100, 301, 24, {400, 300}, {99, 300}},
        {"8 bits, odd sizes", 37, 23, 8, {10, 10}, {10, 6}},
        {"3 pixels wide, fitted width 1", 3, 1000, 24, {400, 300}, {1, 300}},
        {"8 bits, 1000 x 3", 1000, 3, 8, {999, 999}, {999, 2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TestPicture P;
        P.W = C.W;
        P.H = C.H;
        P.Bits = C.Bits;
        if (C.Bits == 8) {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t X, std::int64_t R) { return static_cast<std::uint32_t>((X * 5 + R * 17) & 255); };
        }
        const Loaded L = Load(C.Bits == 24 ? LoaderKind::Scaled24 : LoaderKind::Scaled8, P, C.Client);
        ASSERT_EQ(L.Result, LoadResult::Done);
        ASSERT_EQ(L.Display.Size(), C.Fitted);
        const int Wd = C.Fitted.Width, Hd = C.Fitted.Height;
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) {
            return P.ColourAt(Sampled(X, C.W, Wd), Sampled(K, C.H, Hd));
        }));
        if (C.Bits == 8) {
            EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int K) {
                return static_cast<int>(P.Of(Sampled(X, C.W, Wd), Sampled(K, C.H, Hd)));
            }));
        }
        std::vector<std::int64_t> Rows;
        for (int K = 0; K < Hd; ++K)
            Rows.push_back(Sampled(K, C.H, Hd));
        EXPECT_EQ(L.Rows, Rows);
    }
}

TEST(ScaledLoaders, MissingRowsShowTheBackground)
{
    // 10 x 8 into 5 x 4 samples file rows 0, 2, 4, 6; the file ends inside
    // row 5, so row 6 shows the background, not a row read before.
    TestPicture P;
    P.W = 10;
    P.H = 8;
    Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    File.resize(G.OffBits + 5 * G.Stride + 7);
    const Loaded L = Load(LoaderKind::Scaled24, File, Size(5, 4));
    ASSERT_EQ(L.Display.Size(), Size(5, 4));
    EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) { return K < 3 ? Pattern(2 * X, 2 * K) : MakeRgb(255, 255, 255); }));

    // With no pixel data at all: the palette's colour nearest to white, as
    // a 256-colour display has no room for white of its own.
    TestPicture Empty;
    Empty.W = 10;
    Empty.H = 8;
    Empty.Bits = 8;
    Empty.Palette = LoudPalette();
    Bytes Header = Empty.Encode();
    Header.resize(GeometryFromBytes(Header).OffBits);
    std::size_t Nearest = 0;
    for (std::size_t I = 0; I < 256; ++I) {
        auto Distance = [](Rgb C) { return (255 - RedOf(C)) * (255 - RedOf(C)) + (255 - GreenOf(C)) * (255 - GreenOf(C)) + (255 - BlueOf(C)) * (255 - BlueOf(C)); };
        if (Distance(Empty.Palette[I]) < Distance(Empty.Palette[Nearest]))
            Nearest = I;
    }
    for (const LoaderKind Kind : {LoaderKind::Scaled8, LoaderKind::Smooth8}) {
        const Loaded E = Load(Kind, Header, Size(5, 4));
        EXPECT_EQ(E.Result, LoadResult::Done);
        EXPECT_TRUE(PixelsAre(E.Display, [&](int, int) { return Empty.Palette[Nearest]; }));
    }
}

// ---------------------------------------------------------------------------
// Smoothing loaders

TEST(SmoothLoaders, FourThousandByThreeThousandIntoFourHundredSquare)
{
    const Loaded L = Load(LoaderKind::Smooth24, Big24(), Size(400, 400));
    ASSERT_EQ(L.Result, LoadResult::Done);
    EXPECT_EQ(L.Display.Format(), PixelFormat::Bgr24);
    ASSERT_EQ(L.Display.Size(), Size(400, 300));
    const int Bottom = 299;

    // fx = fy = 0: the first pixel is exactly file pixel (0, 0).
    EXPECT_EQ(L.Display.Pixel(0, Bottom), Pattern(0, 0));
    // stepX = 327598: display pixel (1, 0) lies at column 9 with fx = 32686,
    // fy = 0, so column 9 weighs 82 and column 10 weighs 32686.
    const Rgb P9 = Pattern(9, 0), P10 = Pattern(10, 0);
    auto Blend = [](int A, int B) { return (A * 82 + B * 32686) >> 15; };
    EXPECT_EQ(L.Display.Pixel(1, Bottom),
              MakeRgb(Blend(RedOf(P9), RedOf(P10)), Blend(GreenOf(P9), GreenOf(P10)), Blend(BlueOf(P9), BlueOf(P10))));
    // stepY = 327570: display row 1 from the bottom lies on file row 9 with
    // fy = 327570 - 9 * 32768 = 32658, blending rows 9 and 10.
    const Rgb R9 = Pattern(0, 9), R10 = Pattern(0, 10);
    auto BlendY = [](int A, int B) { return (A * (32768 - 32658) + B * 32658) >> 15; };
    EXPECT_EQ(L.Display.Pixel(0, Bottom - 1),
              MakeRgb(BlendY(RedOf(R9), RedOf(R10)), BlendY(GreenOf(R9), GreenOf(R10)), BlendY(BlueOf(R9), BlueOf(R10))));

    EXPECT_TRUE(PixelsAre(L.Display, [](int X, int K) { return Smoothed(X, K, 4000, 3000, 400, 300, Pattern); }));

    // Two reads a display row: the pair of rows around the sample point.
    ASSERT_EQ(L.Rows.size(), 600u);
    for (int K = 0; K < 300; ++K) {
        const std::int64_t R0 = (static_cast<std::int64_t>(K) * 327570) >> 15;
        EXPECT_EQ(L.Rows[2 * K], R0) << "display row " << K;
        EXPECT_EQ(L.Rows[2 * K + 1], R0 + 1) << "display row " << K;
    }
}

TEST(SmoothLoaders, ReadTwoRowsPerDisplayRowAndSkipTheRest)
{
    // 1000 x 10 in 400 x 300: display 400 x 4, stepY = 73728: row pairs
    // (0, 1), (2, 3), (4, 5), (6, 7); rows 8 and 9 are never read.
    TestPicture P;
    P.W = 1000;
    P.H = 10;
    const Loaded L = Load(LoaderKind::Smooth24, P, Size(400, 300));
    ASSERT_EQ(L.Display.Size(), Size(400, 4));
    EXPECT_EQ(L.Rows, std::vector<std::int64_t>({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(PixelsAre(L.Display, [](int X, int K) { return Smoothed(X, K, 1000, 10, 400, 4, Pattern); }));
}

TEST(SmoothLoaders, NeverReadTheTopRow)
{
    // 7 x 10 in a client 9 rows high: stepY = 32768, so display row k is file
    // row k; the last has r0 = H - 2 and blends row 8 with itself.
    TestPicture P;
    P.W = 7;
    P.H = 10;
    const Loaded L = Load(LoaderKind::Smooth24, P, Size(100, 9));
    ASSERT_EQ(L.Display.Size(), Size(6, 9));
    EXPECT_EQ(L.Rows, std::vector<std::int64_t>({0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8}));
    EXPECT_TRUE(PixelsAre(L.Display, [](int X, int K) { return Pattern(X, K); }));
}

TEST(SmoothLoaders, OnePixelWidePictureHigherThanTheClient)
{
    // stepX = 0; the right-hand neighbour past the only column weighs 0. The
    // padding bytes are set so that giving it any weight would show.
    for (const int Bits : {24, 8}) {
        SCOPED_TRACE(Bits);
        TestPicture P;
        P.W = 1;
        P.H = 50;
        P.Bits = Bits;
        if (Bits == 8) {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t, std::int64_t R) { return static_cast<std::uint32_t>(R * 5); };
        }
        Bytes File = P.Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        const std::uint64_t Used = (G.Width * G.BitCount + 7) / 8;
        for (std::int64_t R = 0; R < G.Height; ++R)
            for (std::uint64_t B = Used; B < G.Stride; ++B)
                File[G.RowOffset(R) + B] = 0xFF;
        const Loaded L = Load(Bits == 24 ? LoaderKind::Smooth24 : LoaderKind::Smooth8, File, Size(10, 10));
        ASSERT_EQ(L.Result, LoadResult::Done);
        ASSERT_EQ(L.Display.Size(), Size(1, 10));
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) {
            return Smoothed(X, K, 1, 50, 1, 10, [&](std::int64_t C, std::int64_t R) { return P.ColourAt(C, R); });
        }));
    }
}

TEST(SmoothLoaders, EightBitsBlendColoursNotIndices)
{
    // Columns alternate between index 0 (red) and index 1 (blue). 10 x 2 into
    // 4 x 4: display 4 x 1, stepX = 73728; display pixel 1 lies at column 2
    // (red) with fx = 8192, a quarter of the way to column 3 (blue).
    TestPicture P;
    P.W = 10;
    P.H = 2;
    P.Bits = 8;
    P.Palette = {MakeRgb(255, 0, 0), MakeRgb(0, 0, 255)};
    P.ClrUsed = 2;
    P.Of = [](std::int64_t C, std::int64_t) { return static_cast<std::uint32_t>(C % 2); };
    const Loaded L = Load(LoaderKind::Smooth8, P, Size(4, 4));
    ASSERT_EQ(L.Result, LoadResult::Done);
    EXPECT_EQ(L.Display.Format(), PixelFormat::Bgr24);
    ASSERT_EQ(L.Display.Size(), Size(4, 1));
    EXPECT_EQ(L.Display.Pixel(0, 0), MakeRgb(255, 0, 0));
    EXPECT_EQ(L.Display.Pixel(1, 0), MakeRgb((255 * 24576) >> 15, 0, (255 * 8192) >> 15)); // 191, 0, 63
    EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) {
        return Smoothed(X, K, 10, 2, 4, 1, [&](std::int64_t C, std::int64_t R) { return P.ColourAt(C, R); });
    }));
}

TEST(SmoothLoaders, MatchTheBilinearBlend)
{
    struct Case
    {
        const char* What;
        int W, H, Bits;
        Size Client, Fitted;
    };
    const Case Cases[] = {
        {"one pixel wider than the client, lower", 401, 100, 24, {400, 300}, {400, 99}},
        {"8 bits, odd sizes", 37, 23, 8, {10, 10}, {10, 6}},
        {"8 bits, higher than wide", 23, 137, 8, {50, 20}, {3, 20}},
        {"2 x 2 into 1 x 1", 2, 2, 24, {1, 1}, {1, 1}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TestPicture P;
        P.W = C.W;
        P.H = C.H;
        P.Bits = C.Bits;
        if (C.Bits == 8) {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t X, std::int64_t R) { return static_cast<std::uint32_t>((X * 5 + R * 17) & 255); };
        }
        const Loaded L = Load(C.Bits == 24 ? LoaderKind::Smooth24 : LoaderKind::Smooth8, P, C.Client);
        ASSERT_EQ(L.Result, LoadResult::Done);
        EXPECT_EQ(L.Display.Format(), PixelFormat::Bgr24);
        ASSERT_EQ(L.Display.Size(), C.Fitted);
        EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int K) {
            return Smoothed(X, K, C.W, C.H, C.Fitted.Width, C.Fitted.Height,
                            [&](std::int64_t Col, std::int64_t Row) { return P.ColourAt(Col, Row); });
        }));
        EXPECT_EQ(L.Rows.size(), 2u * C.Fitted.Height);
    }
}

// ---------------------------------------------------------------------------
// Palettes

// A palette of fewer entries than the depth allows: the file's colours, and
// black for every index past them, in every mode; the display keeps an entry
// for the background where the palette leaves room.
TEST(Palettes, IndicesPastThePaletteShowBlackInEveryMode)
{
    TestPicture P;
    P.W = 40;
    P.H = 30;
    P.Bits = 8;
    P.Palette = LoudPalette(16);
    P.ClrUsed = 16;
    // Indices 0 to 19: the last four lie past the palette; 255 too.
    P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>(C == 7 ? 255 : (C + 3 * R) % 20); };
    const auto Colour = [&](std::int64_t C, std::int64_t R) {
        const std::uint32_t I = P.Of(C, R);
        return I < 16 ? P.Palette[I] : MakeRgb(0, 0, 0);
    };
    const Bytes File = P.Encode();
    ASSERT_EQ(GeometryFromBytes(File).OffBits, 118u);

    const Loaded Full = Load(LoaderKind::Full8, File, Size(100, 100));
    ASSERT_EQ(Full.Result, LoadResult::Done);
    EXPECT_EQ(Full.Display.Format(), PixelFormat::Indexed8);
    const std::vector<Rgb> Table = Full.Display.Palette();
    ASSERT_EQ(Table.size(), 256u);
    for (int I = 0; I < 16; ++I)
        EXPECT_EQ(Table[I], P.Palette[I]) << "entry " << I;
    EXPECT_EQ(Table[16], MakeRgb(0, 0, 0));
    EXPECT_EQ(Table[255], MakeRgb(255, 255, 255)) << "the background";
    EXPECT_TRUE(PixelsAre(Full.Display, [&](int X, int K) { return Colour(X, K); }));

    const Loaded Scaled = Load(LoaderKind::Scaled8, File, Size(10, 10));
    ASSERT_EQ(Scaled.Result, LoadResult::Done);
    EXPECT_TRUE(PixelsAre(Scaled.Display, [&](int X, int K) {
        return Colour(Sampled(X, 40, Scaled.Display.Width()), Sampled(K, 30, Scaled.Display.Height()));
    }));

    const Loaded Smooth = Load(LoaderKind::Smooth8, File, Size(10, 10));
    ASSERT_EQ(Smooth.Result, LoadResult::Done);
    ASSERT_EQ(Smooth.Display.Size(), Size(10, 7));
    EXPECT_TRUE(PixelsAre(Smooth.Display, [&](int X, int K) { return Smoothed(X, K, 40, 30, 10, 7, Colour); }));
}

TEST(Palettes, LargerInfoHeaderKeepsThePaletteBehindIt)
{
    // A 124-byte info header: the palette starts at byte 138, not 54.
    TestPicture P;
    P.W = 9;
    P.H = 7;
    P.Bits = 8;
    P.InfoSize = 124;
    P.Palette = LoudPalette();
    P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * 29 + R * 3) & 255); };
    const Loaded Full = Load(LoaderKind::Full8, P, Size(100, 100));
    EXPECT_EQ(Full.Display.Palette(), P.Palette);
    EXPECT_TRUE(PixelsAre(Full.Display, [&](int X, int K) { return P.ColourAt(X, K); }));

    const Loaded Scaled = Load(LoaderKind::Scaled8, P, Size(4, 4));
    EXPECT_TRUE(PixelsAre(Scaled.Display, [&](int X, int K) {
        return P.ColourAt(Sampled(X, 9, Scaled.Display.Width()), Sampled(K, 7, Scaled.Display.Height()));
    }));

    const Loaded Smooth = Load(LoaderKind::Smooth8, P, Size(4, 4));
    EXPECT_TRUE(PixelsAre(Smooth.Display, [&](int X, int K) {
        return Smoothed(X, K, 9, 7, Smooth.Display.Width(), Smooth.Display.Height(),
                        [&](std::int64_t C, std::int64_t R) { return P.ColourAt(C, R); });
    }));
}

// ---------------------------------------------------------------------------
// Every loader

namespace {

struct KindCase
{
    const char* Name;
    LoaderKind Kind;
    int Bits;
    bool Fitting;
    PixelFormat Format;
};

const KindCase Kinds[] = {
    {"Mono", LoaderKind::Mono, 1, false, PixelFormat::Mono},
    {"Full8", LoaderKind::Full8, 8, false, PixelFormat::Indexed8},
    {"Full24", LoaderKind::Full24, 24, false, PixelFormat::Bgr24},
    {"Scaled8", LoaderKind::Scaled8, 8, true, PixelFormat::Indexed8},
    {"Scaled24", LoaderKind::Scaled24, 24, true, PixelFormat::Bgr24},
    {"Smooth8", LoaderKind::Smooth8, 8, true, PixelFormat::Bgr24},
    {"Smooth24", LoaderKind::Smooth24, 24, true, PixelFormat::Bgr24},
};

// 37 x 23 pixels: whole in a 100 x 100 client, fitted to 10 x 6 in 10 x 10.
TestPicture KindPicture(int Bits)
{
    TestPicture P;
    P.W = 37;
    P.H = 23;
    P.Bits = Bits;
    if (Bits == 8) {
        P.Palette = LoudPalette();
        P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * 7 + R * 31) & 255); };
    } else if (Bits == 1) {
        P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * C + R) % 3 == 1); };
    }
    return P;
}

Size KindClient(const KindCase& K) { return K.Fitting ? Size(10, 10) : Size(100, 100); }

} // namespace

TEST(EveryLoader, TopDownFileShowsTheSameAsItsBottomUpTwin)
{
    for (const KindCase& K : Kinds) {
        SCOPED_TRACE(K.Name);
        TestPicture Up = KindPicture(K.Bits);
        TestPicture Down = Up;
        Down.TopDown = true;
        const Loaded A = Load(K.Kind, Up, KindClient(K));
        const Loaded B = Load(K.Kind, Down, KindClient(K));
        ASSERT_EQ(A.Result, LoadResult::Done);
        ASSERT_EQ(B.Result, LoadResult::Done);
        EXPECT_EQ(B.Display.Format(), K.Format);
        EXPECT_EQ(B.Display.Size(), K.Fitting ? Size(10, 6) : Size(37, 23));
        EXPECT_TRUE(A.Display == B.Display);
        EXPECT_TRUE(PixelsAre(B.Display, [&](int X, int Y) { return A.Display.Pixel(X, A.Display.Height() - 1 - Y); }));
        // Both read the same file rows, counted from the bottom.
        EXPECT_EQ(A.Rows, B.Rows);
    }
}

TEST(EveryLoader, ReportsEachDisplayRowFromTheBottom)
{
    for (const KindCase& K : Kinds) {
        SCOPED_TRACE(K.Name);
        const Loaded L = Load(K.Kind, KindPicture(K.Bits), KindClient(K));
        ASSERT_EQ(L.Result, LoadResult::Done);
        const std::int64_t H = L.Display.Height();
        ASSERT_EQ(static_cast<std::int64_t>(L.Calls.size()), H);
        for (std::int64_t I = 0; I < H; ++I) {
            EXPECT_EQ(L.Calls[I].Y, H - 1 - I);
            EXPECT_EQ(L.Calls[I].Height, H);
            EXPECT_EQ(L.Calls[I].Percent, K.Fitting);
        }
    }
}

TEST(EveryLoader, StopsAfterTheRowWhoseReportSaysStop)
{
    for (const KindCase& K : Kinds) {
        SCOPED_TRACE(K.Name);
        const Loaded L = Load(K.Kind, KindPicture(K.Bits), KindClient(K), 3);
        EXPECT_EQ(L.Result, LoadResult::Stopped);
        ASSERT_EQ(L.Calls.size(), 3u);
        EXPECT_EQ(L.Calls.back().Y, L.Display.Height() - 3);
        // No row is read after the stop.
        EXPECT_EQ(L.Rows.size(), K.Kind == LoaderKind::Smooth8 || K.Kind == LoaderKind::Smooth24 ? 6u : 3u);
    }
}

TEST(EveryLoader, LoadReadsListsThePixelReadsInOrderAndAnnouncesThemAhead)
{
    // Whole pictures and fragments, both row orders: the list is exactly what
    // the loader reads after its palette, and the fitting loaders announce
    // each read once, in order.
    const Fragment Parts[] = {{0, 0, 37, 23}, {8, 2, 30, 20}, {16, 5, 17, 23}};
    for (const KindCase& K : Kinds)
        for (const Fragment& Part : Parts)
            for (const bool TopDown : {false, true}) {
                SCOPED_TRACE(testing::Message() << K.Name << " part " << Part.Left << "," << Part.Top << ","
                                                << Part.Right << "," << Part.Bottom << " top-down " << TopDown);
                TestPicture P = KindPicture(K.Bits);
                P.TopDown = TopDown;
                const Bytes File = P.Encode();
                const ImageGeometry G = GeometryFromBytes(File);
                const Size Client = K.Fitting ? Size(10, 10) : Size(Part.Width(), Part.Height());
                const LoadJob Job{G, Part, Client};
                MemorySource Memory(File);
                RecordingSource Source(Memory);
                RowRecorder Progress;
                Picture Display;
                ASSERT_EQ(RunLoader(K.Kind, Job, Source, Display, Progress), LoadResult::Done);
                std::vector<FileSpan> Pixels;
                for (const RecordingSource::Read& R : Source.Reads)
                    if (R.Position >= G.OffBits)
                        Pixels.push_back({R.Position, R.Count});
                const std::vector<FileSpan> Listed = LoadReads(K.Kind, Job);
                EXPECT_EQ(Listed, Pixels);
                if (K.Fitting) {
                    std::vector<FileSpan> Hinted;
                    for (const RecordingSource::Read& R : Source.Hints)
                        Hinted.push_back({R.Position, R.Count});
                    EXPECT_EQ(Hinted, Listed);
                }
            }
    // A refused part and no loader list nothing.
    const ImageGeometry G = GeometryFromBytes(KindPicture(24).Encode());
    EXPECT_TRUE(LoadReads(LoaderKind::Scaled24, {G, {0, 0, 38, 23}, Size(10, 10)}).empty());
    EXPECT_TRUE(LoadReads(LoaderKind::None, {G, WholeImage(G), Size(10, 10)}).empty());
}

// A source that tells whether its reads found their bytes in memory: the
// first HeldReads did, the others not.
class TellingSource final : public RowSource
{
public:
    TellingSource(RowSource& Inner, std::size_t HeldReads) : FInner(Inner), FHeldReads(HeldReads) {}
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        return FInner.ReadAt(Position, Buffer, Count);
    }
    std::uint64_t Size() const override { return FInner.Size(); }
    void WillNeed(std::uint64_t Position, std::uint64_t Count) override { FInner.WillNeed(Position, Count); }
    bool TellsHeld() const override { return true; }
    std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held) override
    {
        Held = FTold++ < FHeldReads;
        return FInner.ReadAt(Position, Buffer, Count);
    }

private:
    RowSource& FInner;
    std::size_t FHeldReads;
    std::size_t FTold = 0;
};

TEST(EveryLoader, AnnouncesNoReadsWhileTheyFindTheirBytesInMemory)
{
    // A picture in memory needs no hints; from the first read that waited
    // on, every later row's read is announced, in order, as without the
    // telling. The pixels are the same either way.
    for (const KindCase& K : Kinds) {
        if (!K.Fitting)
            continue;
        const Bytes File = KindPicture(K.Bits).Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        const LoadJob Job{G, WholeImage(G), Size(10, 10)};
        const std::vector<FileSpan> Listed = LoadReads(K.Kind, Job);
        ASSERT_GE(Listed.size(), 6u);
        Picture Expected;
        {
            MemorySource Memory(File);
            RowRecorder Progress;
            ASSERT_EQ(RunLoader(K.Kind, Job, Memory, Expected, Progress), LoadResult::Done);
        }
        for (const std::size_t HeldReads : {Listed.size(), std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE(testing::Message() << K.Name << ", " << HeldReads << " reads held");
            MemorySource Memory(File);
            RecordingSource Recorded(Memory);
            TellingSource Source(Recorded, HeldReads);
            RowRecorder Progress;
            Picture Display;
            ASSERT_EQ(RunLoader(K.Kind, Job, Source, Display, Progress), LoadResult::Done);
            EXPECT_TRUE(Display == Expected);
            // Each row of the picture is one read: the hints begin with the
            // row after the first read that was not held.
            std::vector<FileSpan> Hinted;
            for (const RecordingSource::Read& R : Recorded.Hints)
                Hinted.push_back({R.Position, R.Count});
            const std::size_t From = std::min(HeldReads + 1, Listed.size());
            EXPECT_EQ(Hinted, std::vector<FileSpan>(Listed.begin() + static_cast<std::ptrdiff_t>(From), Listed.end()));
        }
    }
}

// ---------------------------------------------------------------------------
// Pictures beyond the old limits

TEST(LargePictures, RowsLongerThanSixtyFourKilobytes)
{
    // Rows of 90000 bytes (30000 pixels at 24 bits) and 70000 bytes (8 bits).
    struct Case
    {
        int Bits, W;
        Size Client, Fitted;
    };
    const Case Cases[] = {
        {24, 30000, {3000, 3000}, {3000, 2}},
        {24, 30000, {1000, 1000}, {1000, 1}},
        {8, 70000, {7000, 7000}, {7000, 2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Bits);
        TestPicture P;
        P.W = C.W;
        P.H = 20;
        P.Bits = C.Bits;
        if (C.Bits == 24)
            P.Of = [](std::int64_t X, std::int64_t R) {
                return static_cast<std::uint32_t>(MakeRgb(X & 255, (X >> 8) & 255, R * 10 + 1));
            };
        else {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t X, std::int64_t R) { return static_cast<std::uint32_t>((X + (X >> 8) * 3 + R) & 255); };
        }
        const Bytes File = P.Encode();
        const int Wd = C.Fitted.Width, Hd = C.Fitted.Height;
        auto Colour = [&](std::int64_t X, std::int64_t R) { return P.ColourAt(X, R); };
        // The right-hand display columns come from beyond byte 65536 of the row.
        ASSERT_GT(Sampled(Wd - 1, C.W, Wd) * C.Bits / 8, 65536);

        const Loaded Scaled = Load(C.Bits == 24 ? LoaderKind::Scaled24 : LoaderKind::Scaled8, File, C.Client);
        ASSERT_EQ(Scaled.Result, LoadResult::Done);
        ASSERT_EQ(Scaled.Display.Size(), C.Fitted);
        EXPECT_TRUE(PixelsAre(Scaled.Display, [&](int X, int K) {
            return Colour(Sampled(X, C.W, Wd), Sampled(K, 20, Hd));
        }));

        const Loaded Smooth = Load(C.Bits == 24 ? LoaderKind::Smooth24 : LoaderKind::Smooth8, File, C.Client);
        ASSERT_EQ(Smooth.Result, LoadResult::Done);
        ASSERT_EQ(Smooth.Display.Size(), C.Fitted);
        EXPECT_TRUE(PixelsAre(Smooth.Display, [&](int X, int K) { return Smoothed(X, K, C.W, 20, Wd, Hd, Colour); }));
    }
}

TEST(LargePictures, SparseFileBeyondFourGigabytes)
{
    // 60000 x 30000 pixels at 24 bits: 5.4 GB of rows, 180000 bytes each. Only
    // the rows the loaders read (and the top row) are written; the rest of the
    // file is a hole, which reads as black, a colour no written pixel has.
    constexpr std::int64_t W = 60000, H = 30000;
    const Size Client(100, 100);
    const int Wd = 100, Hd = 50;
    ASSERT_EQ(FitSize(W, H, Client), Size(Wd, Hd));
    auto Colour = [](std::int64_t X, std::int64_t R) {
        return MakeRgb(X & 255, R & 255, 1 + ((X >> 8) * 7 + (R >> 8) * 3) % 255);
    };

    std::set<std::int64_t> Sampling, Smoothing;
    for (int K = 0; K < Hd; ++K) {
        Sampling.insert(Sampled(K, H, Hd));
        const std::int64_t R0 = (K * (((H - 1) << 15) / Hd)) >> 15;
        Smoothing.insert(R0);
        Smoothing.insert(R0 + 1 < H - 1 ? R0 + 1 : R0);
    }
    std::set<std::int64_t> Written = Sampling;
    Written.insert(Smoothing.begin(), Smoothing.end());
    Written.insert(H - 1);

    const std::uint64_t Stride = 180000;
    fixture::TempFolder Dir;
    ASSERT_TRUE(Dir.IsValid());
    const std::string Path = Dir.FilePath("huge.bmp");
    fixture::WriteSparse24(Path, W, H, {Written.begin(), Written.end()}, 0, W, Colour);
    ASSERT_GT(std::filesystem::file_size(Path), 5'000'000'000ULL);

    // The top display rows come from rows that start beyond 4 GiB.
    const std::uint64_t FourGiB = 1ull << 32;
    ASSERT_GT(54 + static_cast<std::uint64_t>(*Sampling.rbegin()) * Stride, FourGiB);
    ASSERT_GT(54 + static_cast<std::uint64_t>(*Smoothing.rbegin()) * Stride, FourGiB);

    FileSource File(Path);
    const HeaderCheck Check = CheckHeader(File);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    const ImageGeometry G = GeometryOf(Check);
    ASSERT_EQ(G.Height, H);
    const LoadJob Job{G, WholeImage(G), Client};

    {
        RecordingSource Source(File);
        RowRecorder Progress;
        Picture Display;
        ASSERT_EQ(LoadScaled24(Job, Source, Display, Progress), LoadResult::Done);
        ASSERT_EQ(Display.Size(), Size(Wd, Hd));
        EXPECT_TRUE(PixelsAre(Display, [&](int X, int K) { return Colour(Sampled(X, W, Wd), Sampled(K, H, Hd)); }));
        // Row 600 k: the last 10 display rows lie beyond 4 GiB.
        EXPECT_EQ(Display.Pixel(99, 0), Colour(59400, 29400));
        const std::vector<std::int64_t> Rows = RowsRead(Source, G);
        EXPECT_EQ(std::set<std::int64_t>(Rows.begin(), Rows.end()), Sampling);
        EXPECT_EQ(Rows.size(), static_cast<std::size_t>(Hd));
    }
    {
        RecordingSource Source(File);
        RowRecorder Progress;
        Picture Display;
        ASSERT_EQ(LoadSmooth24(Job, Source, Display, Progress), LoadResult::Done);
        ASSERT_EQ(Display.Size(), Size(Wd, Hd));
        EXPECT_TRUE(PixelsAre(Display, [&](int X, int K) { return Smoothed(X, K, W, H, Wd, Hd, Colour); }));
        const std::vector<std::int64_t> Rows = RowsRead(Source, G);
        EXPECT_EQ(std::set<std::int64_t>(Rows.begin(), Rows.end()), Smoothing);
        EXPECT_EQ(Rows.size(), 2u * Hd);
        EXPECT_EQ(std::count(Rows.begin(), Rows.end(), H - 1), 0);
    }
}
