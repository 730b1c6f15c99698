// Sampled views of indexed pictures, whose pixels share their bytes (2 and
// 4 bits) or have one each (8 bits): at scales that show a file pixel in
// several display columns, in one, or skip some, from even and odd columns,
// read whole and as strips whose widths are no multiple of four.

#include "loader_checks.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NoStop final : public LoadProgress
{
public:
    NoStop() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

} // namespace

TEST(SampledColumns, EachDisplayPixelShowsTheFilePixelAtItsPlace)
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
    // Strips of a view, as a move brings them in: display columns [From, To).
    const std::vector<std::pair<int, int>> Strips = {{0, 1}, {1, 6}, {6, 1000}};
    for (const int Bits : {2, 4, 8}) {
        fixture::Bmp Spec;
        Spec.Width = W;
        Spec.Height = H;
        Spec.Bits = Bits;
        Spec.Palette = checks::LoudPalette(1 << Bits);
        Spec.DefaultPalette = false;
        auto Index = [Bits](std::int64_t X, std::int64_t Y) {
            return static_cast<int>((X * 7 + Y * 3 + X / 5) % (1 << Bits));
        };
        Spec.Pixel = [&](int X, int Y) { return static_cast<std::uint32_t>(Index(X, Y)); };
        const checks::Bytes File = fixture::Encode(Spec);
        const ImageGeometry G = checks::GeometryFromBytes(File);
        for (const Case& C : Cases)
            for (const bool InStrips : {false, true}) {
                SCOPED_TRACE(std::to_string(Bits) + " bits, scale " + std::to_string(C.Scale) + " from column " +
                             std::to_string(C.Left) + (InStrips ? ", in strips" : ""));
                const View Shown = ViewOf(G, Size(C.Width, 3), C.Left, 2, C.Scale, false);
                ASSERT_EQ(Shown.Display, Size(C.Width, 3));
                MemorySource Source(File);
                NoStop Progress;
                Picture Display;
                StartView(G, Shown, Display);
                ASSERT_EQ(Display.Format(), PixelFormat::Indexed8);
                for (const auto& [From, To] : InStrips ? Strips : std::vector<std::pair<int, int>>{{0, C.Width}}) {
                    if (From >= C.Width)
                        break;
                    ASSERT_EQ(LoadViewStrip(G, Shown, {From, 0, std::min(To, C.Width), 3}, Source, Display, Progress),
                              LoadResult::Done);
                }
                EXPECT_TRUE(checks::IndicesAre(Display, [&](int X, int K) {
                    const std::int64_t Column =
                        static_cast<std::int64_t>((Shown.Left + static_cast<std::uint64_t>(X) * Shown.StepX) >> Shown.Shift);
                    const std::int64_t Row = static_cast<std::int64_t>(
                        (Shown.Top - static_cast<std::uint64_t>(2 - K) * Shown.StepY) >> Shown.Shift);
                    return Index(Column, H - 1 - Row);
                }));
            }
    }
}
