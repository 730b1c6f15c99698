// Views: zooming about a point, panning, 1:1, the strips a pan exposes, the
// reads a view makes, and the one rule that holds them together: whatever
// sequence of pans and zooms led to a view, its pixels are those of a fresh
// read of it.

#include "loader_checks.h"
#include "viewer/loaders.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

using namespace checks;

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

// The geometry of a file of W x H pixels of Bits bits (its headers only).
ImageGeometry Geometry(int W, int H, int Bits = 24)
{
    TestPicture P;
    P.Bits = Bits;
    Bytes File = P.Encode();
    for (int I = 0; I < 4; ++I) {
        File[18 + I] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(W) >> (8 * I));
        File[22 + I] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(H) >> (8 * I));
    }
    return GeometryFromBytes(File);
}

class AllRows final : public LoadProgress
{
public:
    AllRows() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// The picture of View read afresh, whole.
Picture Fresh(const ImageGeometry& G, const View& Shown, RowSource& Source)
{
    Picture Display;
    FilePalette Palette{};
    AllRows Progress;
    EXPECT_EQ(StartView(G, Shown, Source, Display, Palette), LoadResult::Done);
    EXPECT_EQ(LoadViewStrip(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display, Palette,
                            Progress),
              LoadResult::Done);
    return Display;
}

// How far apart two file positions are.
std::uint64_t Apart(std::uint64_t A, std::uint64_t B) { return A > B ? A - B : B - A; }

} // namespace

TEST(Views, ZoomKeepsThePointUnderThePointer)
{
    const ImageGeometry G = Geometry(4000, 3000);
    const Size Client{400, 300};
    for (const bool Smooth : {false, true}) {
        SCOPED_TRACE(Smooth ? "antialiasing" : "sampling");
        View Shown = PartView(G, WholeImage(G), Client, Smooth);
        const Point Pointers[] = {{200, 150}, {10, 20}, {390, 290}, {123, 45}};
        // In from the fitted picture to beyond 1:1 and out again, about
        // points inside the picture, away from its edges.
        for (const double Factor : {1.25, 1.25, 2.0, 1.25, 4.0, 1.25, 0.8, 0.5, 0.8}) {
            const Point At = Pointers[static_cast<std::size_t>(Shown.StepX) % 4];
            const FilePoint Before = PositionAt(Shown, At);
            const View Next = ZoomView(Shown, G, Client, At, Factor, Smooth);
            const FilePoint After = PositionAt(Next, At);
            EXPECT_LE(Apart(Before.X, After.X), Next.StepX << (16 - Next.Shift)) << Factor;
            EXPECT_LE(Apart(Before.Y, After.Y), Next.StepY << (16 - Next.Shift)) << Factor;
            EXPECT_EQ(Next.Smooth(), Smooth && Next.Scale() < 1);
            Shown = Next;
        }
    }
}

TEST(Views, ZoomStopsAtTheFittedPictureAndAtItsLargestAndPassesThroughOneToOne)
{
    const ImageGeometry G = Geometry(4000, 3000);
    const Size Client{400, 300};
    const View Fitted = PartView(G, WholeImage(G), Client, false);
    // Out of the fitted picture: the fitted picture.
    EXPECT_EQ(ZoomView(Fitted, G, Client, {100, 100}, 0.5, false), Fitted);
    View Shown = ZoomView(Fitted, G, Client, {100, 100}, 2, false);
    EXPECT_NE(Shown, Fitted);
    EXPECT_EQ(ZoomView(Shown, G, Client, {100, 100}, 0.001, false), Fitted);
    // In, the steps pass exactly through 1:1, and stop at the largest zoom.
    bool Passed = false;
    for (int Notch = 0; Notch < 40; ++Notch) {
        Shown = ZoomView(Shown, G, Client, {200, 150}, 1.25, false);
        Passed = Passed || Shown.StepX == One;
    }
    EXPECT_TRUE(Passed);
    EXPECT_EQ(Shown.StepX, One / MaxZoom);
    EXPECT_EQ(Shown.StepY, One / MaxZoom);
    EXPECT_EQ(Shown.Display, Client);
    // A picture that fits the client: shown at 1:1, zoomed in from there.
    const ImageGeometry Small = Geometry(100, 80);
    const View Whole = PartView(Small, WholeImage(Small), Client, true);
    EXPECT_EQ(Whole.StepX, One);
    EXPECT_EQ(Whole.Display, (Size{100, 80}));
    EXPECT_EQ(ZoomView(Whole, Small, Client, {50, 40}, 0.8, true), Whole);
    const View In = ZoomView(Whole, Small, Client, {50, 40}, 2, true);
    EXPECT_EQ(In.StepX, One / 2);
    EXPECT_EQ(In.Display, (Size{200, 160}));
    EXPECT_FALSE(In.Smooth());
}

TEST(Views, OneToOneShowsTheCentreAtItsOwnPixels)
{
    const ImageGeometry G = Geometry(4000, 3000);
    const Size Client{400, 300};
    const View Fitted = PartView(G, WholeImage(G), Client, true);
    const View Real = OneToOneView(Fitted, G, Client);
    EXPECT_EQ(Real.StepX, One);
    EXPECT_EQ(Real.Shift, 16);
    EXPECT_EQ(Real.Display, Client);
    const Fragment Rect = FileRectOf(Real, G);
    EXPECT_EQ(Rect.Width(), 400);
    EXPECT_EQ(Rect.Height(), 300);
    // The centre within a pixel of the fitted picture (10 file pixels).
    EXPECT_NEAR(static_cast<double>(Rect.Left + Rect.Right) / 2, 2000, 10);
    EXPECT_NEAR(static_cast<double>(Rect.Top + Rect.Bottom) / 2, 1500, 10);
    // The fitted picture shows all of it.
    EXPECT_EQ(FileRectOf(Fitted, G), WholeImage(G));
}

TEST(Views, PansMoveByWholePixelsAndStayInsideThePicture)
{
    const ImageGeometry G = Geometry(1000, 800);
    const Size Client{200, 100};
    const View Start = ViewAt(G, Client, One, false, 500 * One, 400 * One, {100, 50});
    Point Moved;
    // Dragging right and down shows what lies left and above.
    View Next = PanView(Start, G, 30, 20, &Moved);
    EXPECT_EQ(Moved, (Point{30, 20}));
    EXPECT_EQ(Next.Left, Start.Left - 30 * One);
    EXPECT_EQ(Next.Top, Start.Top + 20 * One);
    // As far as the edges allow.
    Next = PanView(Start, G, 100000, 100000, &Moved);
    EXPECT_EQ(Next.Left, 0u);
    EXPECT_EQ(FileRectOf(Next, G).Top, 0);
    EXPECT_EQ(Moved.X, static_cast<int>(Start.Left / One));
    Next = PanView(Start, G, -100000, -100000, &Moved);
    EXPECT_EQ(FileRectOf(Next, G).Right, 1000);
    EXPECT_EQ(FileRectOf(Next, G).Bottom, 800);
    // The strips the pan exposes.
    const View Panned = PanView(Start, G, 30, -20, &Moved);
    EXPECT_EQ(ExposedStrips(Start, Panned, Moved), (std::vector<ClientRect>{{0, 0, 30, 100}, {30, 80, 200, 100}}));
    EXPECT_EQ(ExposedStrips(Start, PanView(Start, G, 0, 0, &Moved), Moved), (std::vector<ClientRect>{}));
    EXPECT_EQ(ExposedStrips(Start, PanView(Start, G, 500, 0, &Moved), Moved), (std::vector<ClientRect>{{0, 0, 200, 100}}));
    // Another scale shares nothing.
    const View Zoomed = ZoomView(Start, G, Client, {10, 10}, 2, false);
    EXPECT_EQ(ExposedStrips(Start, Zoomed, {0, 0}), (std::vector<ClientRect>{{0, 0, 200, 100}}));
}

TEST(Views, ReadsFollowTheStripNotThePicture)
{
    // A pan of 7 display columns reads, of each display row, the file
    // pixels under those columns: 7 at 1:1, the 7 sampled ones 8 apart and
    // the few bytes between them (one read) at 1/8. Beyond 1:1 each file row
    // is read once.
    const ImageGeometry G = Geometry(40000, 30000);
    const Size Client{1920, 1080};
    for (const std::uint64_t Step : {One, One * 8}) {
        SCOPED_TRACE(Step);
        const View Shown = ViewAt(G, Client, Step, false, 20000 * One, 15000 * One, {960, 540});
        Point Moved;
        const View Next = PanView(Shown, G, 7, 0, &Moved);
        const std::vector<ClientRect> Strips = ExposedStrips(Shown, Next, Moved);
        ASSERT_EQ(Strips.size(), 1u);
        const std::vector<FileSpan> Reads = ViewReads(G, Next, Strips[0]);
        EXPECT_EQ(Reads.size(), 1080u);
        std::uint64_t Bytes = 0;
        for (const FileSpan& R : Reads)
            Bytes += R.Count;
        EXPECT_EQ(Bytes, std::uint64_t(1080) * (Step == One ? 7 : 6 * 8 + 1) * 3);
    }
    const View Four = ViewAt(G, Client, One / 4, false, 20000 * One, 15000 * One, {960, 540});
    const std::vector<FileSpan> Reads = ViewReads(G, Four, {0, 0, 1920, 1080});
    EXPECT_GE(Reads.size(), 1080u / 4);
    EXPECT_LE(Reads.size(), 1080u / 4 + 1);
    for (const FileSpan& R : Reads)
        EXPECT_LE(R.Count, (1920u / 4 + 1) * 3);
}

TEST(Views, AnySequenceOfPansAndZoomsShowsWhatAFreshReadShows)
{
    // A display kept up to date as the window keeps it, strip by strip, is
    // compared after every step with a fresh read of the view.
    struct Case
    {
        int Bits;
        bool TopDown;
        bool Smooth;
    };
    const Case Cases[] = {{24, false, false}, {24, false, true}, {8, false, false},
                          {8, false, true},   {24, true, true},  {8, true, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Bits << " bits, " << (C.TopDown ? "top-down" : "bottom-up") << ", "
                                        << (C.Smooth ? "antialiasing" : "sampling"));
        TestPicture P;
        P.W = 317;
        P.H = 233;
        P.Bits = C.Bits;
        P.TopDown = C.TopDown;
        if (C.Bits == 8) {
            P.Palette = LoudPalette();
            P.Of = [](std::int64_t Col, std::int64_t R) { return static_cast<std::uint32_t>((Col * 7 + R * 13) & 255); };
        }
        const Bytes File = P.Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        MemorySource Source(File);
        const Size Client{61, 47};
        std::mt19937 Random(C.Bits * 7 + C.TopDown * 3 + C.Smooth);
        View Shown = PartView(G, WholeImage(G), Client, C.Smooth);
        Picture Display = Fresh(G, Shown, Source);
        FilePalette Palette{};
        Picture Ignored;
        StartView(G, Shown, Source, Ignored, Palette); // the palette smoothing needs
        AllRows Progress;
        int Pans = 0;
        for (int Step = 0; Step < 120; ++Step) {
            View Next;
            if (Random() % 4 == 0) {
                const Point At{static_cast<int>(Random() % 61), static_cast<int>(Random() % 47)};
                const double Factors[] = {1.25, 0.8, 2, 0.5, 1.25 * 1.25};
                Next = ZoomView(Shown, G, Client, At, Factors[Random() % 5], C.Smooth);
                if (Next != Shown)
                    Display = Fresh(G, Next, Source);
            } else {
                const int Dx = static_cast<int>(Random() % 41) - 20, Dy = static_cast<int>(Random() % 31) - 15;
                Point Moved;
                Next = PanView(Shown, G, Random() % 8 == 0 ? Dx * 10 : Dx, Dy, &Moved);
                const std::vector<ClientRect> Strips = ExposedStrips(Shown, Next, Moved);
                if (Strips.size() == 1 && Strips[0] == ClientRect{0, 0, Next.Display.Width, Next.Display.Height}) {
                    StartView(G, Next, Source, Display, Palette);
                } else {
                    ShiftPixels(Display, Moved.X, Moved.Y);
                    ++Pans;
                }
                for (const ClientRect& Strip : Strips)
                    ASSERT_EQ(LoadViewStrip(G, Next, Strip, Source, Display, Palette, Progress), LoadResult::Done);
            }
            Shown = Next;
            const Picture Expected = Fresh(G, Shown, Source);
            ASSERT_TRUE(Display == Expected) << "after step " << Step << ", view at " << Shown.Left << ","
                                             << Shown.Top << " step " << Shown.StepX;
        }
        EXPECT_GT(Pans, 30) << "pans that kept pixels";
    }
}
