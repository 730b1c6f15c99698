// Sampled views of indexed pictures, whose pixels share their bytes (2 and
// 4 bits) or have one each (8 bits): at scales that show a file pixel in
// several display columns, in one, or skip some, from even and odd columns,
// read whole and as strips whose widths are no multiple of four; sampled and
// smoothed. And where the decoders find a pixel in a row.

#include "loader_checks.h"
#include "viewer/bmp/row_decoder.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class NoStop final : public LoadProgress
{
public:
    NoStop() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// View read whole, or in strips of display columns [0, 1), [1, 6) and [6, W)
// as moves bring them in.
Picture LoadView(const checks::Bytes& File, const ImageGeometry& G, const View& Shown, bool InStrips)
{
    MemorySource Source(File);
    NoStop Progress;
    Picture Display;
    StartView(G, Shown, Display);
    const int W = Shown.Display.Width;
    const int H = Shown.Display.Height;
    const std::vector<int> Edges = InStrips ? std::vector<int>{0, 1, std::min(6, W), W} : std::vector<int>{0, W};
    for (std::size_t I = 0; I + 1 < Edges.size(); ++I) {
        if (Edges[I] >= Edges[I + 1])
            continue;
        EXPECT_EQ(LoadViewStrip(G, Shown, {Edges[I], 0, Edges[I + 1], H}, Source, Display, Progress), LoadResult::Done);
    }
    return Display;
}

} // namespace

// Sampled, each display pixel has the index of the file pixel at its place;
// smoothed, a picture of 2 or 4 bits shows what the same indices stored in
// 8 bits show.
TEST(SampledColumns, EachDisplayPixelShowsTheFilePixelsAtItsPlace)
{
    constexpr int W = 61;
    constexpr int H = 25;
    struct Case
    {
        double Scale;
        double Left;
        int Width; // of the display
    };
    const Case Cases[] = {
        {3.0, 1, 13},      // each file pixel in three columns
        {2.0, 4, 11},      // in two, from an even column
        {1.0, 3, 7},       // 1:1 from an odd column
        {1.0, 0, 61},      // 1:1, the whole width
        {0.5, 1, 9},       // every other file pixel
        {0.37, 2, 6},      // steps of two and three pixels
        {1.0 / 7.0, 0, 8}, // steps of seven
    };
    auto FileOf = [&](int Bits, int IndexBits) {
        fixture::Bmp Spec;
        Spec.Width = W;
        Spec.Height = H;
        Spec.Bits = Bits;
        Spec.Palette = checks::LoudPalette(1 << IndexBits);
        Spec.DefaultPalette = false;
        Spec.Pixel = [IndexBits](int X, int Y) { return static_cast<std::uint32_t>((X * 7 + Y * 3 + X / 5) % (1 << IndexBits)); };
        return fixture::Encode(Spec);
    };
    for (const int Bits : {2, 4, 8}) {
        const checks::Bytes File = FileOf(Bits, Bits);
        const checks::Bytes Twin = FileOf(8, Bits);
        const ImageGeometry G = checks::GeometryFromBytes(File);
        const ImageGeometry TwinG = checks::GeometryFromBytes(Twin);
        for (const Case& C : Cases)
            for (const bool Smooth : {false, true})
                for (const bool InStrips : {false, true}) {
                    SCOPED_TRACE(std::to_string(Bits) + " bits, scale " + std::to_string(C.Scale) + " from column " +
                                 std::to_string(C.Left) + (Smooth ? ", smoothed" : "") + (InStrips ? ", in strips" : ""));
                    const View Shown = ViewOf(G, Size(C.Width, 3), C.Left, 2, C.Scale, Smooth);
                    ASSERT_EQ(Shown.Display, Size(C.Width, 3));
                    const Picture Display = LoadView(File, G, Shown, InStrips);
                    if (Shown.Smooth()) {
                        const Picture Same = LoadView(Twin, TwinG, Shown, false);
                        EXPECT_TRUE(checks::PixelsAre(Display, [&](int X, int K) { return Same.Pixel(X, 2 - K); }));
                        continue;
                    }
                    ASSERT_EQ(Display.Format(), PixelFormat::Indexed8);
                    EXPECT_TRUE(checks::IndicesAre(Display, [&](int X, int K) {
                        const std::uint64_t Column = (Shown.Left + static_cast<std::uint64_t>(X) * Shown.StepX) >> Shown.Shift;
                        const std::uint64_t Row = (Shown.Top - static_cast<std::uint64_t>(2 - K) * Shown.StepY) >> Shown.Shift;
                        return static_cast<int>(Column * 7 + (H - 1 - Row) * 3 + Column / 5) % (1 << Bits);
                    }));
                }
    }
}

// Where the decoders find a pixel: its byte times 8, and for fewer than 8
// bits how far above the byte's low bit it lies (the first pixel in the
// high bits).
TEST(SampledColumns, APixelsPlaceIsItsByteAndItsShiftInIt)
{
    struct Case
    {
        int Bits;
        std::uint64_t Bit;
        std::uint64_t Place;
    };
    const Case Cases[] = {
        {1, 0, 7},
        {1, 13, 8 + 2},
        {2, 0, 6},
        {2, 6, 0},
        {4, 0, 4},
        {4, 4, 0},
        {4, 44, 40},
        {4, (std::uint64_t{5} << 32) + 4, std::uint64_t{5} << 32}, // a row beyond 4 GiB bits
        {8, 24, 24},
        {16, 32, 32},
        {24, 48, 48},
        {32, std::uint64_t{1} << 35, std::uint64_t{1} << 35},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PixelPlace(C.Bit, C.Bits), C.Place) << C.Bits << " bits from bit " << C.Bit;
}
