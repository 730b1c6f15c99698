// The overview's arithmetic: its size and its load, what it costs beside a
// fitted view, the rectangle of a view on it, and the view a click on it asks
// for.

#include "explore/overview.h"
#include "loader_checks.h"
#include "viewer/loaders.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace checks;

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

// The geometry of a file of W x H pixels of Bits bits (its headers only).
ImageGeometry Geometry(std::int32_t W, std::int32_t H, int Bits = 24)
{
    Bytes File = fixture::Claimed(W, H, Bits);
    File.resize(File.size() + 4);
    return GeometryFromBytes(File);
}

// How far apart two file positions are.
std::uint64_t Apart(std::uint64_t A, std::uint64_t B) { return A > B ? A - B : B - A; }

std::uint64_t BytesOf(const std::vector<FileSpan>& Reads)
{
    return std::accumulate(Reads.begin(), Reads.end(), std::uint64_t{0},
                           [](std::uint64_t Sum, const FileSpan& R) { return Sum + R.Count; });
}

// The file column that overview column X shows: the one it samples.
std::int64_t ShownColumn(const View& Overview, int X)
{
    return static_cast<std::int64_t>((Overview.Left + static_cast<std::uint64_t>(X) * Overview.StepX) >> 16);
}

} // namespace

TEST(Overview, IsTheWholePictureSampledIntoAFifthOfTheArea)
{
    const struct
    {
        const char* Name;
        ImageGeometry G;
        Size Area;
        Size Shown;
        LoaderKind Kind;
    } Cases[] = {
        {"24 bits", Geometry(1200, 800), {300, 200}, {60, 40}, LoaderKind::Scaled24},
        {"taller than the area", Geometry(800, 1600), {300, 200}, {20, 40}, LoaderKind::Scaled24},
        {"8 bits", Geometry(1200, 800, 8), {300, 200}, {60, 40}, LoaderKind::Scaled8},
        {"4 bits", Geometry(1200, 800, 4), {300, 200}, {60, 40}, LoaderKind::Scaled8},
        {"1 bit, averaged", Geometry(1200, 800, 1), {300, 200}, {60, 40}, LoaderKind::MonoFitted},
        {"small enough to fit: its own pixels", Geometry(50, 30), {300, 200}, {50, 30}, LoaderKind::Full24},
        {"a tiny area", Geometry(1200, 800), {4, 9}, {1, 1}, LoaderKind::Scaled24},
        {"3.6 GB on a full-HD screen", Geometry(40000, 30000), {1920, 1080}, {288, 216}, LoaderKind::Scaled24},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const Size Bounds = OverviewBounds(Case.Area);
        EXPECT_LE(Bounds.Width, std::max(1, Case.Area.Width / 5));
        EXPECT_LE(Bounds.Height, std::max(1, Case.Area.Height / 5));
        EXPECT_EQ(OverviewView(Case.G, Bounds).Display, Case.Shown);
        EXPECT_FALSE(OverviewView(Case.G, Bounds).Smooth());
        EXPECT_EQ(OverviewLoader(Case.G, Bounds), Case.Kind);
    }
}

// What the overview reads: one row per overview row, as a fitted load of its
// size reads them, never more than the fitted view of the area, and in
// proportion to its size whatever the file claims.
TEST(Overview, ReadsNoMoreThanAFittedViewOfTheArea)
{
    const struct
    {
        const char* Name;
        ImageGeometry G;
        Size Area;
    } Cases[] = {
        {"3.6 GB, 24 bits, full HD", Geometry(40000, 30000), {1920, 1080}},
        {"8 bits", Geometry(30000, 20000, 8), {1920, 1080}},
        {"a small window", Geometry(40000, 30000), {336, 265}},
        {"a file claiming 2^31 - 1 rows", Geometry(1000, 0x7FFFFFFF), {1920, 1080}},
        {"a file claiming 2^31 - 1 columns", Geometry(0x7FFFFFFF, 10, 1), {1920, 1080}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const Size Bounds = OverviewBounds(Case.Area);
        const LoaderKind Kind = OverviewLoader(Case.G, Bounds);
        const std::vector<FileSpan> Overview = LoadReads(Kind, OverviewJob(Case.G, Bounds));
        if (Kind == LoaderKind::MonoFitted) {
            EXPECT_TRUE(Overview.empty()); // read in blocks: see the window's count of bytes
            continue;
        }
        EXPECT_EQ(Overview, LoadReads(Kind, {Case.G, WholeImage(Case.G), Bounds}));
        const LoadJob Fitted{Case.G, WholeImage(Case.G), Case.Area};
        const std::vector<FileSpan> View = LoadReads(ChooseWholeLoader(Case.G, Case.Area, false, 1 << 20), Fitted);
        // Sampled rows close together are read whole, far apart one read
        // each: count the rows.
        std::vector<std::uint64_t> Rows;
        for (const FileSpan& R : Overview)
            if (Rows.empty() || (R.Position - Case.G.OffBits) / Case.G.Stride != Rows.back())
                Rows.push_back((R.Position - Case.G.OffBits) / Case.G.Stride);
        EXPECT_EQ(Rows.size(), static_cast<std::size_t>(OverviewView(Case.G, Bounds).Display.Height));
        EXPECT_LE(Overview.size(), View.size());
        EXPECT_LE(BytesOf(Overview), BytesOf(View));
    }
}

// The view's rectangle on the overview: the overview pixels whose cells (a
// sampled pixel's cell reaches right and up from the file pixel it shows, to
// the next one's) take in the view's file pixels; the last cells take in
// what lies past every cell.
TEST(Overview, TheMarkIsTheOverviewPixelsOverTheViewsFilePixels)
{
    const struct
    {
        const char* Name;
        ImageGeometry G;
        Size Bounds;
        Fragment Part;
    } Cases[] = {
        {"in the middle", Geometry(1200, 800), {60, 40}, {310, 205, 620, 415}},
        {"on cell edges", Geometry(1200, 800), {60, 40}, {300, 200, 600, 400}},
        {"smaller than a cell", Geometry(1200, 800), {60, 40}, {301, 207, 304, 209}},
        {"a pixel", Geometry(1200, 800), {60, 40}, {0, 0, 1, 1}},
        {"the bottom right corner", Geometry(1200, 800), {60, 40}, {1163, 770, 1200, 800}},
        {"uneven cells", Geometry(1000, 700), {60, 40}, {333, 111, 777, 555}},
        {"uneven cells, to the edges", Geometry(1000, 701), {60, 40}, {0, 0, 1000, 701}},
        {"beyond 4 GiB", Geometry(60000, 40000), {384, 216}, {12345, 23456, 12400, 23490}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const ImageGeometry& G = Case.G;
        const View Overview = OverviewView(G, Case.Bounds);
        const int W = Overview.Display.Width, H = Overview.Display.Height;
        // Positions in 16 fraction bits; rows from the bottom.
        auto ColumnHolds = [&](int X, std::uint64_t At) {
            return X * Overview.StepX <= At && (At < (X + 1) * Overview.StepX || X == W - 1);
        };
        auto RowHolds = [&](int Y, std::uint64_t At) {
            const std::uint64_t From = Overview.Top - Y * Overview.StepY;
            return (From <= At || Y == H - 1) && (At < From + Overview.StepY || Y == 0);
        };
        const ClientRect Mark = OverviewMark(Overview, G, Case.Part);
        ASSERT_LT(Mark.Left, Mark.Right);
        ASSERT_LT(Mark.Top, Mark.Bottom);
        EXPECT_LE(Mark.Right, W);
        EXPECT_LE(Mark.Bottom, H);
        const std::uint64_t Left = Case.Part.Left * One, Right = Case.Part.Right * One - 1;
        const std::uint64_t Top = (G.Height - Case.Part.Top) * One - 1, Bottom = (G.Height - Case.Part.Bottom) * One;
        EXPECT_TRUE(ColumnHolds(Mark.Left, Left)) << Mark.Left;
        EXPECT_TRUE(ColumnHolds(Mark.Right - 1, Right)) << Mark.Right;
        EXPECT_TRUE(RowHolds(Mark.Top, Top)) << Mark.Top;
        EXPECT_TRUE(RowHolds(Mark.Bottom - 1, Bottom)) << Mark.Bottom;
        // So the file pixels the mark's edge pixels show lie within a cell
        // of the view's edges.
        const std::int64_t Cell = static_cast<std::int64_t>(Overview.StepX / One) + 1;
        EXPECT_LE(std::abs(ShownColumn(Overview, Mark.Left) - Case.Part.Left), Cell);
        EXPECT_LE(std::abs(ShownColumn(Overview, Mark.Right - 1) - (Case.Part.Right - 1)), Cell);
    }
    // Where the overview is the picture itself, the mark is the part.
    const ImageGeometry Small = Geometry(50, 30);
    EXPECT_EQ(OverviewMark(OverviewView(Small, {60, 40}), Small, {7, 3, 20, 11}), (ClientRect{7, 3, 20, 11}));
    EXPECT_EQ(OverviewMark(OverviewView(Small, {60, 40}), Small, WholeImage(Small)), (ClientRect{0, 0, 50, 30}));
}

// A click on the overview centres the view on the point of the picture that
// the overview pixel stands for (the middle of its cell), at the view's
// scale, as a move of the view: as near as whole display pixels allow, and
// as far as the picture reaches.
TEST(Overview, AClickCentresTheViewOnThePointItStandsFor)
{
    const struct
    {
        const char* Name;
        ImageGeometry G;
        Size Client;
        double Scale;
        bool Smooth;
    } Cases[] = {
        {"8:1", Geometry(1200, 800), {300, 200}, 8, false},
        {"1:1", Geometry(1200, 800), {300, 200}, 1, false},
        {"shrunk", Geometry(1200, 800), {300, 200}, 0.39, false},
        {"shrunk, smoothed", Geometry(1200, 800), {300, 200}, 0.39, true},
        {"a picture that fits the overview", Geometry(50, 30), {300, 200}, 8, false},
        {"beyond 4 GiB, 8:1", Geometry(60000, 40000), {1920, 1080}, 8, false},
        {"2^31 - 1 columns, 8:1", Geometry(0x7FFFFFFF, 100, 1), {1920, 1080}, 8, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const ImageGeometry& G = Case.G;
        const View Overview = OverviewView(G, OverviewBounds(Case.Client));
        const Size Side = Overview.Display;
        const View Shown = ViewOf(G, Case.Client, 10, 10, Case.Scale, Case.Smooth);
        const Point Middle{Shown.Display.Width / 2, Shown.Display.Height / 2};
        const std::uint64_t Step = Shown.StepX << (16 - Shown.Shift); // 16 fraction bits
        for (const Point At : {Point{Side.Width / 2, Side.Height / 2}, Point{Side.Width / 3, Side.Height * 2 / 3},
                               Point{Side.Width - 1, Side.Height / 2}}) {
            SCOPED_TRACE(::testing::PrintToString(At));
            // The point: At's share of the overview's sides, to a file pixel.
            const FilePoint Target = OverviewPoint(Overview, At);
            const double X = (At.X + 0.5) * static_cast<double>(G.Width) / Side.Width;
            const double Y = G.Height - (At.Y + 0.5) * static_cast<double>(G.Height) / Side.Height;
            EXPECT_NEAR(static_cast<double>(Target.X) / One, X, 1.0);
            EXPECT_NEAR(static_cast<double>(Target.Y) / One, Y, 1.0);
            const View Next = CentredOn(Shown, G, Target);
            EXPECT_EQ(Next.Shift, Shown.Shift);
            EXPECT_EQ(Next.StepX, Shown.StepX);
            EXPECT_EQ(Next.Display, Shown.Display);
            // The sample of the middle display pixel lies within half a step
            // of the point, each way the picture does not hold the view at
            // its edge; at 1:1 and beyond it is the file pixel of the point.
            const FilePoint Centre = PositionAt(Next, Middle);
            const Fragment Area = FileRectOf(Next, G);
            const std::uint64_t Near = Step / 2 + (16 - Shown.Shift);
            if (Area.Left > 0 && Area.Right < G.Width) {
                EXPECT_LE(Apart(Centre.X, Target.X), Near);
                if (Step <= One) {
                    EXPECT_EQ(Centre.X >> 16, Target.X >> 16);
                }
            }
            if (Area.Top > 0 && Area.Bottom < G.Height) {
                EXPECT_LE(Apart(Centre.Y, Target.Y), Near);
                if (Step <= One) {
                    EXPECT_EQ(Centre.Y >> 16, Target.Y >> 16);
                }
            }
            // Moved by whole display pixels: the pixels it keeps are read no
            // more.
            EXPECT_TRUE(LatticeMove(Shown, Next).has_value() || G.Width > INT32_MAX / 16);
        }
        // A view at least a cell wide and high is held at the picture's
        // corners by the overview's corners, to within a display pixel.
        if (static_cast<std::uint64_t>(Shown.Display.Width) * Step < Overview.StepX ||
            static_cast<std::uint64_t>(Shown.Display.Height) * Step < Overview.StepY)
            continue;
        const std::int64_t Within = static_cast<std::int64_t>(Step / One);
        const Fragment TopLeft = FileRectOf(CentredOn(Shown, G, OverviewPoint(Overview, {0, 0})), G);
        EXPECT_LE(TopLeft.Left, Within);
        EXPECT_LE(TopLeft.Top, Within);
        const Fragment BottomRight = FileRectOf(CentredOn(Shown, G, OverviewPoint(Overview, {Side.Width, Side.Height})), G);
        EXPECT_GE(BottomRight.Right, G.Width - Within);
        EXPECT_GE(BottomRight.Bottom, G.Height - Within);
    }
}
