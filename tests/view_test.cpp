// Views: zooming about a point, panning, 1:1, the strips a pan exposes, the
// reads a view makes, and the one rule that holds them together: whatever
// sequence of pans and zooms led to a view, its pixels are those of a fresh
// read of it.

#include "explore/explore.h"
#include "loader_checks.h"
#include "viewer/bmp/row_decoder.h"
#include "viewer/loaders.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>

using namespace checks;

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

// The geometry of a file of W x H pixels of Bits bits (its headers only).
ImageGeometry Geometry(int W, int H, int Bits = 24)
{
    Bytes File = fixture::Claimed(W, H, Bits);
    File.resize(File.size() + 4);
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
    AllRows Progress;
    StartView(G, Shown, Display);
    EXPECT_EQ(LoadViewStrip(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display, Progress),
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

TEST(Views, ZoomKeepsThePointUnderThePointerWhereTheDisplayIsCentred)
{
    // A wide picture fitted into a square client lies in a band across it;
    // zoomed in, the display fills the client: the point under the pointer
    // in the client stays, though its place in the display moves.
    const ImageGeometry G = Geometry(1000, 600);
    const Size Client{400, 400};
    const View Fitted = PartView(G, WholeImage(G), Client, false);
    ASSERT_EQ(Fitted.Display, (Size{400, 240}));
    const Point At{200, 200}; // display row 120 of the fitted picture
    const FilePoint Before = PositionAt(Fitted, DisplayPointAt(Fitted, Client, At));
    const View In = ZoomView(Fitted, G, Client, At, 2, false);
    EXPECT_EQ(In.Display, (Size{400, 400}));
    const FilePoint After = PositionAt(In, DisplayPointAt(In, Client, At));
    EXPECT_LE(Apart(Before.X, After.X), In.StepX);
    EXPECT_LE(Apart(Before.Y, After.Y), In.StepY);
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
    // Dragging right and down shows what lies left and above.
    View Next = PanView(Start, G, 30, 20);
    EXPECT_EQ(LatticeMove(Start, Next), (Point{30, 20}));
    EXPECT_EQ(Next.Left, Start.Left - 30 * One);
    EXPECT_EQ(Next.Top, Start.Top + 20 * One);
    // As far as the edges allow.
    Next = PanView(Start, G, 100000, 100000);
    EXPECT_EQ(Next.Left, 0u);
    EXPECT_EQ(FileRectOf(Next, G).Top, 0);
    EXPECT_EQ(LatticeMove(Start, Next)->X, static_cast<int>(Start.Left / One));
    Next = PanView(Start, G, -100000, -100000);
    EXPECT_EQ(FileRectOf(Next, G).Right, 1000);
    EXPECT_EQ(FileRectOf(Next, G).Bottom, 800);
    // The strips the pan exposes.
    const View Panned = PanView(Start, G, 30, -20);
    EXPECT_EQ(ExposedStrips(Start, Panned), (std::vector<ClientRect>{{0, 0, 30, 100}, {30, 80, 200, 100}}));
    EXPECT_EQ(ExposedStrips(Start, PanView(Start, G, 0, 0)), (std::vector<ClientRect>{}));
    EXPECT_EQ(ExposedStrips(Start, PanView(Start, G, 500, 0)), (std::vector<ClientRect>{{0, 0, 200, 100}}));
    // Another scale shares nothing.
    const View Zoomed = ZoomView(Start, G, Client, {10, 10}, 2, false);
    EXPECT_FALSE(LatticeMove(Start, Zoomed));
    EXPECT_EQ(ExposedStrips(Start, Zoomed), (std::vector<ClientRect>{{0, 0, 200, 100}}));
    // Where the old display lies on the new one: shifted by the move, or
    // scaled about the pointer.
    const DisplayMapping Shift = MapBetween(Start, Panned);
    EXPECT_DOUBLE_EQ(Shift.ScaleX, 1);
    EXPECT_DOUBLE_EQ(Shift.OffsetX, 30);
    EXPECT_DOUBLE_EQ(Shift.OffsetY, -20);
    const DisplayMapping Scale = MapBetween(Start, Zoomed);
    EXPECT_DOUBLE_EQ(Scale.ScaleX, 2);
    EXPECT_NEAR(10 * Scale.ScaleX + Scale.OffsetX, 10, 1);
    EXPECT_NEAR(10 * Scale.ScaleY + Scale.OffsetY, 10, 1);
    // Views that zooming makes move as they are, and the fitted picture
    // too; a fragment's view, fitted to a tall selection, becomes one over
    // the whole client area at its scale and centre.
    for (const bool Smooth : {false, true}) {
        const View Far = ViewAt(G, Client, 3 * One + 5, Smooth, 500 * One, 400 * One, {100, 50});
        EXPECT_EQ(MovableView(Far, G, Client, Smooth), Far);
        const View Fitted = PartView(G, WholeImage(G), Client, Smooth);
        EXPECT_EQ(MovableView(Fitted, G, Client, Smooth), Fitted);
        const View Part = PartView(G, {100, 100, 160, 400}, Client, Smooth);
        ASSERT_LT(Part.Display.Width, Client.Width);
        const View Movable = MovableView(Part, G, Client, Smooth);
        EXPECT_EQ(Movable.Display, Client);
        EXPECT_EQ(Movable.StepX, Movable.StepY);
        EXPECT_EQ(Movable.StepX, std::max(Part.StepX, Part.StepY));
        EXPECT_NEAR(static_cast<double>(PositionAt(Movable, {100, 50}).Y),
                    static_cast<double>(PositionAt(Part, {Part.Display.Width / 2, Part.Display.Height / 2}).Y),
                    static_cast<double>(Movable.StepY << (16 - Movable.Shift)));
    }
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
        const View Next = PanView(Shown, G, 7, 0);
        const std::vector<ClientRect> Strips = ExposedStrips(Shown, Next);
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
    // The display kept up to date as the window keeps it (UpdateView: pans
    // keep pixels and read strips, zooms read afresh) is compared after every
    // step with a fresh read of the view; with contrast steps, with a fresh
    // read given the same steps.
    struct Case
    {
        int Bits;
        bool TopDown;
        bool Smooth;
        int Contrast; // contrast steps run on the first view
        int W = 317, H = 233;
    };
    // Pictures one pixel wide or high too: smoothing steps 0 along that side.
    const Case Cases[] = {{24, false, false, 0}, {24, false, true, 0},         {8, false, false, 0},
                          {8, false, true, 0},   {24, true, true, 0},          {8, true, false, 0},
                          {8, false, false, 2},  {24, true, true, -1},         {24, false, true, 0, 1, 233},
                          {8, true, true, 0, 317, 1}, {24, false, false, 0, 1, 233}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.W << " x " << C.H << ", " << C.Bits << " bits, "
                                        << (C.TopDown ? "top-down" : "bottom-up") << ", "
                                        << (C.Smooth ? "antialiasing" : "sampling") << ", contrast " << C.Contrast);
        TestPicture P;
        P.W = C.W;
        P.H = C.H;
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
        std::mt19937 Random(static_cast<unsigned>(C.Bits * 7 + C.TopDown * 3 + C.Smooth + C.Contrast * 11));
        ToneChain Tones;
        auto Toned = [&](const View& Shown) {
            Picture Expected = Fresh(G, Shown, Source);
            Tones.Replay(Expected);
            return Expected;
        };
        View Shown = PartView(G, WholeImage(G), Client, C.Smooth);
        Picture Display = Fresh(G, Shown, Source);
        for (int Step = 0; Step < std::abs(C.Contrast); ++Step)
            Tones.Run(C.Contrast > 0 ? ToneChain::Step::Increase : ToneChain::Step::Decrease, Display);
        AllRows Progress;
        int Kept = 0;
        for (int Step = 0; Step < 120; ++Step) {
            View Next;
            if (Random() % 4 == 0) {
                const Point At{static_cast<int>(Random() % 61), static_cast<int>(Random() % 47)};
                const double Factors[] = {1.25, 0.8, 2, 0.5, 1.25 * 1.25};
                Next = ZoomView(Shown, G, Client, At, Factors[Random() % 5], C.Smooth);
            } else {
                const int Dx = static_cast<int>(Random() % 41) - 20, Dy = static_cast<int>(Random() % 31) - 15;
                Next = PanView(Shown, G, Random() % 8 == 0 ? Dx * 10 : Dx, Dy);
                Kept += ExposedStrips(Shown, Next).size() < 3 && LatticeMove(Shown, Next).has_value();
            }
            const DisplayMapping Map = MapBetween(Shown, Next);
            ASSERT_TRUE(std::isfinite(Map.ScaleX * Map.ScaleY * Map.OffsetX * Map.OffsetY) && Map.ScaleX > 0 &&
                        Map.ScaleY > 0);
            ASSERT_EQ(UpdateView(G, Shown, Next, Display, Tones, Source, Progress), LoadResult::Done);
            Shown = Next;
            ASSERT_TRUE(Display == Toned(Shown)) << "after step " << Step << ", view at " << Shown.Left << ","
                                                 << Shown.Top << " step " << Shown.StepX;
        }
        EXPECT_GT(Kept, 30) << "pans that kept pixels";
    }
}

TEST(Views, AViewReadIntoTheMemoryOfAnOldPictureShowsOnlyItsOwnPixels)
{
    // The memory an old picture lends is not filled first: the read writes
    // every pixel, rows the file has lost too (the background), upright or
    // turned, sampled or smoothed.
    TestPicture P;
    P.W = 61;
    P.H = 47;
    Bytes Whole = P.Encode();
    Bytes Cut = Whole;
    Cut.resize(Cut.size() - 20 * BytesPerRow(P.W, 24)); // the top 20 rows lost
    const Size Client{40, 30};
    struct Case
    {
        const char* What;
        const Bytes& File;
        Orientation Turn;
        bool Smooth;
    };
    const Case Cases[] = {
        {"sampled", Whole, {}, false},
        {"smoothed", Whole, {}, true},
        {"turned, sampled", Whole, {1, false}, false},
        {"turned and mirrored, smoothed", Whole, {2, true}, true},
        {"rows lost", Cut, {}, false},
        {"rows lost, turned", Cut, {3, false}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const ImageGeometry G = GeometryFromBytes(C.File);
        const ImageGeometry Shape = TurnedShape(G, C.Turn);
        const View Fitted = PartView(Shape, WholeImage(Shape), Client, C.Smooth);
        const View Shown = ZoomView(Fitted, Shape, Client, {13, 9}, 1.3, C.Smooth);
        ASSERT_EQ(Shown.Smooth(), C.Smooth);
        AllRows Progress;
        MemorySource First(C.File), Second(C.File);
        Picture Want;
        ASSERT_EQ(LoadTurnedView(G, C.Turn, Shown, First, Want, Progress), LoadResult::Done);
        // An old picture of the same size and format, its bytes a mark.
        Picture Old(Want.Width(), Want.Height(), Want.Format(), 0x5A);
        const std::uint8_t* Memory = Old.Pixels().get();
        ASSERT_EQ(LoadTurnedView(G, C.Turn, Shown, Second, Old, Progress), LoadResult::Done);
        EXPECT_EQ(Old.Pixels().get(), Memory) << "the old picture's memory";
        EXPECT_TRUE(Old == Want);
    }
}

TEST(Views, OneBitPicturesHeldInMemory)
{
    // Enlarged: each display pixel the file pixel under it; shrunk: the
    // share of white in the file pixels it covers.
    TestPicture P;
    P.W = 203;
    P.H = 97;
    P.Bits = 1;
    P.Of = [](std::int64_t Col, std::int64_t R) { return static_cast<std::uint32_t>((Col * 5 + R * 3) % 7 < 3); };
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    Picture Held;
    AllRows Progress;
    ASSERT_EQ(LoadMono({G, WholeImage(G), {1000, 1000}}, Source, Held, Progress), LoadResult::Done);
    const View Large = ViewAt(G, {40, 30}, One / 3, false, 50 * One + 7000, 60 * One + 123, {20, 15});
    const Picture Big = MonoView(Held, Large);
    ASSERT_EQ(Big.Format(), PixelFormat::Mono);
    ASSERT_EQ(Big.Size(), (Size{40, 30}));
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            const FilePoint At = PositionAt(Large, {X, Y});
            ASSERT_EQ(Big.Index(X, Y), static_cast<int>(P.Of(At.X >> 16, At.Y >> 16))) << X << "," << Y;
        }
    const View Small = ViewAt(G, {30, 20}, 3 * One, false, 100 * One, 40 * One, {15, 10});
    const Picture Grey = MonoView(Held, Small);
    ASSERT_EQ(Grey.Format(), PixelFormat::Indexed8);
    ASSERT_EQ(Grey.Size(), (Size{30, 20}));
    const Fragment Cells = FileRectOf(Small, G);
    int White = 0, Total = 0;
    for (std::int64_t R = Cells.Top; R < Cells.Top + Cells.Height() / 20; ++R)
        for (std::int64_t Col = Cells.Left; Col < Cells.Left + Cells.Width() / 30; ++Col, ++Total)
            White += P.Of(Col, P.H - 1 - R) != 0;
    EXPECT_EQ(Grey.Index(0, 0), (255 * White + Total / 2) / Total);

    // A picture not held shows the same views read from the file, at every
    // scale and from any column.
    std::mt19937 Random(7);
    for (int Step = 0; Step < 60; ++Step) {
        const Size Client{static_cast<int>(10 + Random() % 60), static_cast<int>(10 + Random() % 40)};
        const std::uint64_t Steps[] = {One / 5, One / 2, One, 2 * One + 77, 3 * One, 7 * One};
        const View Shown = ViewAt(G, Client, Steps[Random() % 6], false, (Random() % 203) * One + Random() % One,
                                  (Random() % 97) * One, {static_cast<int>(Random() % 10), static_cast<int>(Random() % 10)});
        Picture Read;
        ASSERT_EQ(LoadMonoView(G, Shown, Source, Read, Progress), LoadResult::Done);
        ASSERT_TRUE(Read == MonoView(Held, Shown)) << "view at " << Shown.Left << "," << Shown.Top << " step "
                                                   << Shown.StepX << " in " << Client.Width << "x" << Client.Height;
    }
    // Fitted, as the picture was first shown.
    Picture Fitted, Read;
    ASSERT_EQ(LoadMonoFitted({G, WholeImage(G), {50, 40}}, Source, Fitted, Progress), LoadResult::Done);
    ASSERT_EQ(LoadMonoView(G, PartView(G, WholeImage(G), {50, 40}, false), Source, Read, Progress), LoadResult::Done);
    EXPECT_TRUE(Read == Fitted);
}

TEST(Views, APreviewIsDrawnUnlessTheReadEndsBeforeItsNextReport)
{
    using std::chrono::milliseconds;
    struct Case
    {
        int Elapsed, Percent, Frame;
        bool Drawn;
    };
    const Case Cases[] = {
        {16, 90, 16, false}, // the rest takes about 2 ms
        {16, 50, 16, true},  // as long as a frame
        {16, 45, 16, true},
        {16, 0, 16, true},   // nothing known yet
        {40, 80, 16, false}, // 10 ms to go
        {40, 70, 16, true},  // 17 ms to go
        {0, 100, 0, true},   // reports at every row: drawn at the first
        {3, 1, 0, true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PreviewNow(milliseconds(C.Elapsed), C.Percent, milliseconds(C.Frame)), C.Drawn)
            << C.Elapsed << " ms, " << C.Percent << " %, frame " << C.Frame << " ms";
}

TEST(Views, ANewViewTakesTheMemoryOfAPictureNothingElseShares)
{
    // Files that hold the first bytes of their bottom row only: a read of the
    // view writes every pixel, the background where the file holds none,
    // whatever the memory it was given held (0x5A here, 0xA5 for the
    // picture to match).
    struct Case
    {
        int Bits;
        bool Smooth;
    };
    for (const Case& C : {Case{24, false}, Case{8, false}, Case{8, true}}) {
        SCOPED_TRACE(testing::Message() << C.Bits << " bits, " << (C.Smooth ? "antialiasing" : "sampling"));
        Bytes File = fixture::Claimed(300, 200, C.Bits);
        File.resize(File.size() + 4);
        const ImageGeometry G = GeometryFromBytes(File);
        MemorySource Source(File);
        const View Shown = PartView(G, WholeImage(G), {120, 90}, C.Smooth);
        auto Read = [&](Picture& Display) {
            AllRows Progress;
            StartView(G, Shown, Display);
            return LoadViewStrip(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display,
                                 Progress);
        };
        const PixelFormat Format = ::Fresh(G, Shown, Source).Format();
        auto Used = [&](int W, PixelFormat In, std::uint8_t Fill) { return Picture(W, Shown.Display.Height, In, Fill); };
        Picture Fresh = Used(Shown.Display.Width, Format, 0xA5);
        ASSERT_EQ(Read(Fresh), LoadResult::Done);
        const RowDecoder Decoder(G);
        for (int Y = 0; Y + 1 < Fresh.Height(); ++Y) // above the bottom row, which the file begins
            for (int X = 0; X < Fresh.Width(); ++X)
                ASSERT_EQ(Fresh.Pixel(X, Y), Decoder.Colour(Decoder.Background())) << X << ", " << Y;
        // Alone: the same memory, read as fresh.
        Picture Spare = Used(Shown.Display.Width, Format, 0x5A);
        const std::uint8_t* Memory = Spare.Pixels().get();
        ASSERT_EQ(Read(Spare), LoadResult::Done);
        EXPECT_EQ(Spare.Pixels().get(), Memory);
        EXPECT_TRUE(Spare == Fresh);
        // Shared (still shown): new memory, the other share untouched.
        Picture Shared = Used(Shown.Display.Width, Format, 0x5A);
        const Picture Kept = Shared;
        ASSERT_EQ(Read(Shared), LoadResult::Done);
        EXPECT_NE(Shared.Pixels().get(), Kept.Pixels().get());
        EXPECT_TRUE(Shared == Fresh);
        EXPECT_EQ(Kept.Row(0)[0], 0x5A);
        // Of another size or format: new memory.
        const PixelFormat OtherFormat = Format == PixelFormat::Indexed8 ? PixelFormat::Bgr24 : PixelFormat::Indexed8;
        for (Picture Other : {Used(Shown.Display.Width + 1, Format, 0x5A), Used(Shown.Display.Width, OtherFormat, 0x5A)}) {
            ASSERT_EQ(Read(Other), LoadResult::Done);
            EXPECT_TRUE(Other == Fresh);
        }
    }
}
