// The arithmetic of the view keys: the drag each move stands for, which views
// can move at all, N:1 about the centre and its zoom text, positions as typed
// and the view centred on one.

#include "explore/navigate.h"
#include "loader_checks.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace checks;

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

ImageGeometry Geometry(int W, int H)
{
    Bytes File = fixture::Claimed(W, H, 24);
    File.resize(File.size() + 4);
    return GeometryFromBytes(File);
}

// The file pixel (from the top left) that display pixel (X, Y) of a
// sampling view shows.
FilePosition PixelAt(const View& Shown, const ImageGeometry& G, int X, int Y)
{
    const FilePoint P = PositionAt(Shown, {X, Y});
    return {static_cast<std::int64_t>(P.X / One), G.Height - 1 - static_cast<std::int64_t>(P.Y / One)};
}

} // namespace

TEST(ViewKeys, EachMoveIsADragOfATenthAWholeViewOrToTheEdge)
{
    View Shown;
    Shown.Display = {305, 198};
    const struct
    {
        ViewMove Move;
        Point Drag;
    } Cases[] = {
        {ViewMove::Left, {30, 0}},       {ViewMove::Right, {-30, 0}},     {ViewMove::Up, {0, 19}},
        {ViewMove::Down, {0, -19}},      {ViewMove::PageLeft, {305, 0}},  {ViewMove::PageRight, {-305, 0}},
        {ViewMove::PageUp, {0, 198}},    {ViewMove::PageDown, {0, -198}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Move));
        EXPECT_EQ(DragOf(Case.Move, Shown), Case.Drag);
    }
    // A display narrower than ten pixels still moves by one.
    Shown.Display = {7, 3};
    EXPECT_EQ(DragOf(ViewMove::Right, Shown), (Point{-1, 0}));
    EXPECT_EQ(DragOf(ViewMove::Up, Shown), (Point{0, 1}));

    // The corners: the drag goes as far as the picture does.
    const ImageGeometry G = Geometry(5000, 4000);
    const Size Client{400, 300};
    const View Middle = ViewAt(G, Client, One / 2, false, 2500 * One, 2000 * One, {200, 150});
    const Point ToTopLeft = DragOf(ViewMove::TopLeft, Middle), ToBottomRight = DragOf(ViewMove::BottomRight, Middle);
    const View TopLeft = PanView(Middle, G, ToTopLeft.X, ToTopLeft.Y);
    EXPECT_EQ(PixelAt(TopLeft, G, 0, 0), (FilePosition{0, 0}));
    const View BottomRight = PanView(Middle, G, ToBottomRight.X, ToBottomRight.Y);
    EXPECT_EQ(PixelAt(BottomRight, G, 399, 299), (FilePosition{4999, 3999}));
    EXPECT_EQ(FileRectOf(BottomRight, G).Right, 5000);
    EXPECT_EQ(FileRectOf(BottomRight, G).Bottom, 4000);
}

TEST(ViewKeys, OnlyAViewOfAPartCanMove)
{
    const ImageGeometry G = Geometry(1200, 800);
    const Size Client{300, 200};
    for (const bool Smooth : {false, true}) {
        SCOPED_TRACE(Smooth ? "antialiasing" : "sampling");
        const View Fitted = PartView(G, WholeImage(G), Client, Smooth);
        EXPECT_FALSE(Movable(Fitted, G));
        EXPECT_TRUE(Movable(ZoomView(Fitted, G, Client, {150, 100}, 1.25, Smooth), G));
        EXPECT_TRUE(Movable(OneToOneView(Fitted, G, Client), G));
        // At a corner it still moves the other way.
        const View Corner = PanView(OneToOneView(Fitted, G, Client), G, 100000, 100000);
        EXPECT_TRUE(Movable(Corner, G));
    }
    // A picture that fits, at 1:1 and enlarged while it still fits; enlarged
    // beyond the client it moves.
    const ImageGeometry Small = Geometry(100, 80);
    const View Whole = PartView(Small, WholeImage(Small), Client, false);
    EXPECT_FALSE(Movable(Whole, Small));
    EXPECT_FALSE(Movable(ZoomRatioView(Whole, Small, Client, 2), Small));
    EXPECT_TRUE(Movable(ZoomRatioView(Whole, Small, Client, 3), Small));
    // As wide as the client at 2:1 but taller: it moves up and down only.
    const ImageGeometry Tall = Geometry(150, 400);
    const View Enlarged = ZoomRatioView(PartView(Tall, WholeImage(Tall), Client, false), Tall, Client, 2);
    EXPECT_TRUE(Movable(Enlarged, Tall));
    EXPECT_EQ(PanView(Enlarged, Tall, -50, 0).Left, Enlarged.Left);
    EXPECT_NE(PanView(Enlarged, Tall, 0, -50).Top, Enlarged.Top);
}

// 2 to 8 show each file pixel as N display pixels (3, 5, 6 and 7 cannot
// step by exactly a third and so on: a file pixel is then now and then one
// display pixel wider, never narrower), around the view's centre, and say
// so as N:1.
TEST(ViewKeys, RatiosShowNDisplayPixelsAFilePixelAroundTheCentre)
{
    const ImageGeometry G = Geometry(4000, 3000);
    const Size Client{400, 300};
    const View Fitted = PartView(G, WholeImage(G), Client, true);
    for (int Zoom = 1; Zoom <= MaxZoom; ++Zoom) {
        SCOPED_TRACE(Zoom);
        const View Shown = ZoomRatioView(Fitted, G, Client, Zoom);
        EXPECT_FALSE(Shown.Smooth());
        EXPECT_EQ(Shown.StepX, One / Zoom);
        EXPECT_EQ(Shown.StepY, One / Zoom);
        EXPECT_EQ(Shown.Display, Client);
        EXPECT_EQ(ZoomText(Shown, 2), std::to_string(Zoom) + ":1");
        EXPECT_EQ(ZoomText(Shown, 3), std::to_string(Zoom) + ":1");
        // The picture's centre under the display's.
        const FilePosition Middle = PixelAt(Shown, G, 200, 150);
        EXPECT_NEAR(static_cast<double>(Middle.X), 2000, 1);
        EXPECT_NEAR(static_cast<double>(Middle.Y), 1500, 1);
        // Along a row every file pixel in turn, each Zoom or Zoom + 1 display
        // pixels wide (the first and the last may be cut by the edges).
        int Run = 1;
        for (int X = 1; X < Client.Width; ++X) {
            const std::int64_t Step = PixelAt(Shown, G, X, 0).X - PixelAt(Shown, G, X - 1, 0).X;
            ASSERT_TRUE(Step == 0 || Step == 1) << X;
            if (Step == 0) {
                ++Run;
                continue;
            }
            if (X != Run) { // not the first
                EXPECT_TRUE(Run == Zoom || Run == Zoom + 1) << X << ": " << Run;
            }
            Run = 1;
        }
        // From there to another ratio the same centre stays.
        const View Back = ZoomRatioView(Shown, G, Client, 1);
        EXPECT_NEAR(static_cast<double>(PixelAt(Back, G, 200, 150).X), static_cast<double>(Middle.X), 1);
    }
    // Steps near those are no ratio: a wheel's 1.25 steps show percentages.
    View Near = ZoomRatioView(Fitted, G, Client, 3);
    Near.StepX = Near.StepY = One / 3 + 1;
    EXPECT_EQ(ZoomText(Near, 3), "300%");
    EXPECT_EQ(ZoomText(ZoomView(Fitted, G, Client, {200, 150}, 1.25, false), 2), "13%");
}

TEST(ViewKeys, PositionsAreReadAsTyped)
{
    const struct
    {
        const char* Text;
        std::optional<FilePosition> Read;
    } Cases[] = {
        {"600 400", FilePosition{600, 400}},
        {"  7   9 ", FilePosition{7, 9}},
        {"7,9", FilePosition{7, 9}},
        {"7 , 9", FilePosition{7, 9}},
        {"\t0\t0", FilePosition{0, 0}},
        {"-1 5", FilePosition{-1, 5}},
        {"4000000000 3", FilePosition{4000000000, 3}},
        {"", std::nullopt},
        {"12", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2 3", std::nullopt},
        {"1.5 2", std::nullopt},
        {"1,,2", std::nullopt},
        {"x 2", std::nullopt},
        {"+1 2", std::nullopt},
        {"99999999999999999999 1", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParsePosition(Case.Text), Case.Read) << '"' << Case.Text << '"';

    const ImageGeometry G = Geometry(1200, 800);
    for (const FilePosition Inside : {FilePosition{0, 0}, FilePosition{1199, 799}, FilePosition{600, 0}})
        EXPECT_TRUE(InsidePicture(Inside, G));
    for (const FilePosition Outside : {FilePosition{-1, 0}, FilePosition{1200, 5}, FilePosition{5, 800}})
        EXPECT_FALSE(InsidePicture(Outside, G));
}

// The position's pixel comes under the middle of the display, at the view's
// scale, or at 1:1 from the fitted picture; near an edge the view stops at it.
TEST(ViewKeys, APositionIsCentredAtTheViewsScale)
{
    const ImageGeometry G = Geometry(1200, 800);
    const Size Client{300, 200};
    for (const bool Smooth : {false, true}) {
        SCOPED_TRACE(Smooth ? "antialiasing" : "sampling");
        const View Fitted = PartView(G, WholeImage(G), Client, Smooth);
        const View Real = PositionView(Fitted, G, Client, Smooth, {300, 250});
        EXPECT_EQ(Real.StepX, One);
        EXPECT_EQ(PixelAt(Real, G, 150, 100), (FilePosition{300, 250}));
        // At 2:1 it stays 2:1.
        const View Double = ZoomRatioView(Fitted, G, Client, 2);
        const View There = PositionView(Double, G, Client, Smooth, {1000, 123});
        EXPECT_EQ(There.StepX, One / 2);
        EXPECT_EQ(PixelAt(There, G, 150, 100), (FilePosition{1000, 123}));
        // Shrunk by the wheel, it stays shrunk, smoothed as the wheel's.
        const View Shrunk = ZoomView(Fitted, G, Client, {150, 100}, 1.25, Smooth);
        const View Moved = PositionView(Shrunk, G, Client, Smooth, {700, 500});
        EXPECT_EQ(ViewStep(Moved), ViewStep(Shrunk));
        EXPECT_EQ(Moved.Smooth(), Smooth);
        // By a corner the view stops at the picture's edges.
        const View Corner = PositionView(Fitted, G, Client, Smooth, {3, 798});
        EXPECT_EQ(PixelAt(Corner, G, 3, 198), (FilePosition{3, 798}));
        EXPECT_EQ(FileRectOf(Corner, G).Left, 0);
        EXPECT_EQ(FileRectOf(Corner, G).Bottom, 800);
    }
}
