// Fragment zoom: the selection rectangle and its mapping onto file pixels,
// the choice of the fragment loader, and the pictures the loaders build for a
// fragment, compared pixel by pixel with the file pixels they must show.

#include "bmp_fixture.h"
#include "loader_checks.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"
#include "viewer/selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

using namespace checks;

// Rectangles in failure messages.
static std::ostream& operator<<(std::ostream& Out, const ClientRect& R)
{
    return Out << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}

// Edges are printed in the same order as the case tables write them, left, top, right, bottom, so
// a failing fragment can be found in its table by the printed numbers.
static std::ostream& operator<<(std::ostream& Out, const Fragment& F)
{
    return Out << "(" << F.Left << ", " << F.Top << ", " << F.Right << ", " << F.Bottom << ")";
}

// ---------------------------------------------------------------------------
// Selection

TEST(PictureArea, CentredAndShrunkByTheSmallerRatio)
{
    // Rect is the area the picture covers in the client. Its edges are cut to whole pixels: 101 in
    // 400 leaves 299 to share, half of that is 149.5, and the left edge becomes 149 and the right
    // one 149 + 101 = 250.
    struct Case
    {
        const char* What;
        Size Picture, Client;
        double Scale;
        ClientRect Rect;
    };
    // With two ratios below 1 the smaller one counts for both directions: 1000 x 500 in 400 x 400
    // gives 0.4 and 0.8, so 0.4 is used and the picture covers 400 x 200, with 100 rows free above
    // and below. A side that shrinks below one pixel gets no extent at all: 1 x 0.4 leaves left
    // and right both at 199.
    const Case Cases[] = {
        {"fits", {400, 300}, {500, 400}, 1.0, {50, 50, 450, 350}},
        {"half a pixel off centre is cut", {101, 101}, {400, 400}, 1.0, {149, 149, 250, 250}},
        {"-0.5 is cut toward zero", {401, 301}, {401, 301}, 1.0, {0, 0, 401, 301}},
        {"wider and higher: the smaller ratio", {1000, 500}, {400, 400}, 400.0 / 1000, {0, 100, 400, 300}},
        {"higher", {500, 1000}, {400, 400}, 400.0 / 1000, {100, 0, 300, 400}},
        {"only the width exceeds", {800, 100}, {400, 400}, 0.5, {0, 175, 400, 225}},
        {"4000 x 3000 in 400 x 400", {4000, 3000}, {400, 400}, 400.0 / 4000, {0, 50, 400, 350}},
        {"no picture: the client's centre", {0, 0}, {300, 200}, 1.0, {150, 100, 150, 100}},
        {"narrower than a shown pixel", {1, 1000}, {400, 400}, 400.0 / 1000, {199, 0, 199, 400}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const PictureArea Area = PictureAreaIn(C.Picture, C.Client);
        // The doubles are compared exactly. That is why the table writes such a scale as the
        // quotient it comes from, as in 400.0 / 1000, which rounds just as the same division does
        // in the tested code.
        EXPECT_EQ(Area.Scale, C.Scale);
        EXPECT_EQ(Area.Rect, C.Rect);
    }
}

namespace {

// A picture of 100 x 80 pixels at full size in a client of 200 x 200 lies at
// (50, 60, 150, 140).
const Size Client200(200, 200);
const Size Shown100x80(100, 80);
const ClientRect Rect100x80{50, 60, 150, 140};

} // namespace

// The picture's edges count as inside on all four sides: with the rectangle (50, 60, 150, 140) a
// press at x = 150 starts a drag and one at x = 151 does not. The first pixel past the right or
// bottom edge is therefore accepted, which lets a drag begin at the very corner and take in the
// last column and row.
TEST(SelectionDrag, PressStartsOnlyWithTheLeftButtonOnThePicture)
{
    struct Case
    {
        const char* What;
        bool LeftButton;
        Point At;
        bool Mono, FragmentShown, Starts;
    };
    const Case Cases[] = {
        {"inside", true, {100, 100}, false, false, true},
        {"top-left corner", true, {50, 60}, false, false, true},
        {"on the right edge", true, {150, 100}, false, false, true},
        {"on the bottom edge", true, {100, 140}, false, false, true},
        {"bottom-right corner", true, {150, 140}, false, false, true},
        {"left of the picture", true, {49, 100}, false, false, false},
        {"above it", true, {100, 59}, false, false, false},
        {"past the right edge", true, {151, 100}, false, false, false},
        {"past the bottom edge", true, {100, 141}, false, false, false},
        {"another button", false, {100, 100}, false, false, false},
        {"1-bit picture", true, {100, 100}, true, false, false},
        {"fragment shown", true, {100, 100}, false, true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A new object for each case, so that a drag begun by one case cannot make the next one
        // look started.
        SelectionDrag Drag;
        EXPECT_EQ(Drag.Press(C.LeftButton, C.At, Client200, Shown100x80, C.Mono, C.FragmentShown), C.Starts);
        EXPECT_EQ(Drag.Selecting(), C.Starts);
        if (C.Starts) {
            EXPECT_EQ(Drag.DragOrigin(), C.At);
            // A fresh selection is an empty rectangle at the pressed point. A release without any
            // move then maps to a fragment without width or height, which is too small to zoom.
            EXPECT_EQ(Drag.Selection(), (ClientRect{C.At.X, C.At.Y, C.At.X, C.At.Y}));
        }
    }
}

TEST(SelectionDrag, PressKeepsThePictureRectangleEvenWhenItStartsNothing)
{
    // Computed for a press on the picture's side of the checks, also when the
    // point then lies outside; not for a press that another check ignores.
    SelectionDrag Drag;
    // 1000 x 500 in 400 x 400 lies at (0, 100, 400, 300), so the point (0, 0) is above the picture
    // and starts nothing, yet the scale and the rectangle are already stored.
    EXPECT_FALSE(Drag.Press(true, {0, 0}, Size(400, 400), Size(1000, 500), false, false));
    EXPECT_EQ(Drag.Scale(), 0.4);
    EXPECT_EQ(Drag.ImageRect(), (ClientRect{0, 100, 400, 300}));
    // These two presses come with another client and picture, which would give (50, 60, 150, 140).
    // The old rectangle must still be there after them, which shows that the button and the 1-bit
    // checks come before the computation.
    EXPECT_FALSE(Drag.Press(false, {100, 100}, Client200, Shown100x80, false, false));
    EXPECT_FALSE(Drag.Press(true, {100, 100}, Client200, Shown100x80, true, false));
    EXPECT_EQ(Drag.ImageRect(), (ClientRect{0, 100, 400, 300}));
    EXPECT_TRUE(Drag.Press(true, {100, 100}, Client200, Shown100x80, false, false));
    EXPECT_EQ(Drag.Scale(), 1.0);
    EXPECT_EQ(Drag.ImageRect(), Rect100x80);
}

// Move is not told the picture's size: it clamps to the rectangle that the press stored, even when
// the client has changed since. The result is put in order, so left is at most right and top at
// most bottom in whichever direction the mouse went.
TEST(SelectionDrag, MoveClampsThePointIntoThePictureAndSpansFromTheOrigin)
{
    struct Case
    {
        const char* What;
        Point At;
        Size Client; // at the time of the move
        ClientRect Selection;
    };
    // For a client of 120 x 130 the point (500, 500) is first cut to (120, 130), which lies in the
    // picture and stays. For a client of 40 x 40 it is cut to (40, 40) and then raised to the
    // picture's corner (50, 60). In the opposite order the point could end up outside the picture,
    // and the release would map it to pixels that the file does not have.
    const Case Cases[] = {
        {"down and right", {120, 110}, Client200, {100, 100, 120, 110}},
        {"up and left", {80, 90}, Client200, {80, 90, 100, 100}},
        {"up and right", {120, 90}, Client200, {100, 90, 120, 100}},
        {"back to the origin", {100, 100}, Client200, {100, 100, 100, 100}},
        {"beside the picture", {170, 10}, Client200, {100, 60, 150, 100}},
        {"out of the window up and left", {-30, -40}, Client200, {50, 60, 100, 100}},
        {"out of the window down and right", {5000, 900}, Client200, {100, 100, 150, 140}},
        {"window made smaller", {500, 500}, {120, 130}, {100, 100, 120, 130}},
        // The client clamp comes first, the picture's edges win.
        {"window smaller than the picture's corner", {500, 500}, {40, 40}, {50, 60, 100, 100}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        SelectionDrag Drag;
        ASSERT_TRUE(Drag.Press(true, {100, 100}, Client200, Shown100x80, false, false));
        // A move to another point goes first, so the checked selection must span from the pressed
        // point and not from the last position or from a rectangle that merely grows.
        EXPECT_TRUE(Drag.Move({130, 120}, Client200, false, false));
        EXPECT_TRUE(Drag.Move(C.At, C.Client, false, false));
        EXPECT_EQ(Drag.Selection(), C.Selection);
        EXPECT_EQ(Drag.DragOrigin(), Point(100, 100));
    }
}

TEST(SelectionDrag, MovesWithoutADragOrOnAFragmentAreIgnored)
{
    SelectionDrag Idle;
    EXPECT_FALSE(Idle.Move({120, 120}, Client200, false, false));
    EXPECT_FALSE(Idle.Selecting());

    SelectionDrag Drag;
    ASSERT_TRUE(Drag.Press(true, {100, 100}, Client200, Shown100x80, false, false));
    ASSERT_TRUE(Drag.Move({110, 110}, Client200, false, false));
    // The drag is still running here, so it is the flags that stop these moves. The selection has
    // to keep the corner (110, 110) of the last accepted move.
    EXPECT_FALSE(Drag.Move({130, 130}, Client200, false, true));
    EXPECT_FALSE(Drag.Move({130, 130}, Client200, true, false));
    EXPECT_EQ(Drag.Selection(), (ClientRect{100, 100, 110, 110}));
}

// The release subtracts the picture's corner from the selection and scales the rest up to file
// pixels. At full size, (60, 70) to (63, 73) less the corner (50, 60) is (10, 10) to (13, 13).
// Part is given also for a selection that is too small; Zoom alone tells whether it should be
// shown.
TEST(SelectionDrag, ReleaseMapsTheRectangleOntoFilePixels)
{
    struct Case
    {
        const char* What;
        Size Shown, Client; // display bitmap, client area
        std::int64_t ImageW, ImageH; // file pixels
        Point Press, Move;
        Fragment Part;
        bool Zoom;
    };
    const Size Client400(400, 400);
    // In the last case 400 x 300 is shown at half size in a client of 200 x 300, at (0, 75, 200,
    // 225). The press at (20, 95) is 20 pixels into the picture both ways and maps to 40, and (30,
    // 105) is 30 in and maps to 60. Both the fit of the file into the bitmap and the shrinking on
    // screen must enter the result.
    const Case Cases[] = {
        // At full size one shown pixel is one file pixel.
        {"3 x 3 is shown", Shown100x80, Client200, 100, 80, {60, 70}, {63, 73}, {10, 10, 13, 13}, true},
        {"2 wide is dropped", Shown100x80, Client200, 100, 80, {60, 70}, {62, 73}, {10, 10, 12, 13}, false},
        {"2 high is dropped", Shown100x80, Client200, 100, 80, {60, 70}, {63, 72}, {10, 10, 13, 12}, false},
        {"no move: empty", Shown100x80, Client200, 100, 80, {60, 70}, {60, 70}, {10, 10, 10, 10}, false},
        {"dragged out of the window", Shown100x80, Client200, 100, 80, {60, 70}, {999, 999}, {10, 10, 100, 80}, true},
        {"from the corner up and left", Shown100x80, Client200, 100, 80, {150, 140}, {-5, -5}, {0, 0, 100, 80}, true},
        // A 4000 x 3000 file fitted to 400 x 300: ten file pixels a shown one.
        {"fitted: 3 x 3 shown pixels", {400, 300}, Client400, 4000, 3000, {10, 60}, {13, 63}, {100, 100, 130, 130},
         true},
        {"fitted: the whole picture", {400, 300}, Client400, 4000, 3000, {0, 50}, {400, 350}, {0, 0, 4000, 3000}, true},
        // The display bitmap shown shrunk, the window made smaller after loading.
        {"window made smaller", {400, 300}, {200, 300}, 400, 300, {20, 95}, {30, 105}, {40, 40, 60, 60}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        SelectionDrag Drag;
        ASSERT_TRUE(Drag.Press(true, C.Press, C.Client, C.Shown, false, false));
        // The case without a move goes straight from press to release and so covers a plain click.
        if (C.Move != C.Press) {
            ASSERT_TRUE(Drag.Move(C.Move, C.Client, false, false));
        }
        const SelectionEnd End = Drag.Release(false, false, Fragment{0, 0, C.ImageW, C.ImageH});
        EXPECT_TRUE(End.Ended);
        EXPECT_FALSE(Drag.Selecting());
        // Asserted before the optional is read below, since reading an empty one is undefined.
        ASSERT_TRUE(End.Part.has_value());
        EXPECT_EQ(*End.Part, C.Part);
        EXPECT_EQ(End.Zoom, C.Zoom);
    }
}

TEST(SelectionDrag, PictureEdgesGiveTheImageSizeOrOneLessNeverMore)
{
    // Files of many sizes, fitted into the client and shown at full size, or
    // shown shrunk in a window made smaller: a drag over the whole picture.
    int Exact = 0;
    // Every width is above 400, so the file exceeds both clients and each case works with a real
    // scale rather than with 1.
    for (const Size Client : {Size(400, 300), Size(333, 517)})
        for (std::int64_t W = 401; W < 1400; W += 7) {
            // The height follows the width through an integer division, as in 401 * 5 / 7 + 13 =
            // 286 + 13 = 299, so the two ratios seldom come out even and rounding is put to the
            // test.
            const std::int64_t H = W * 5 / 7 + 13;
            // The first size is a bitmap already fitted into the client, the second the bitmap at
            // full size that is shrunk when shown. The two reach the file size through different
            // factors and so round differently.
            for (const Size Shown : {FitSize(W, H, Client), Size(static_cast<int>(W), static_cast<int>(H))}) {
                SCOPED_TRACE(testing::Message() << W << " x " << H << " shown as " << Shown.Width << " x "
                                                << Shown.Height);
                SelectionDrag Drag;
                const PictureArea Area = PictureAreaIn(Shown, Client);
                ASSERT_TRUE(Drag.Press(true, {Area.Rect.Left, Area.Rect.Top}, Client, Shown, false, false));
                // A point beyond the client on both sides is clamped to the picture's right and
                // bottom edges, so the drag covers the whole picture without the test having to
                // know those edges.
                ASSERT_TRUE(Drag.Move({Client.Width + 50, Client.Height + 50}, Client, false, false));
                const SelectionEnd End = Drag.Release(false, false, Fragment{0, 0, W, H});
                ASSERT_TRUE(End.Part.has_value());
                // The press was on the picture's corner, a distance of 0, and 0 stays 0 under any
                // scale. The first column and row can therefore be checked exactly, unlike the far
                // edges.
                EXPECT_EQ(End.Part->Left, 0);
                EXPECT_EQ(End.Part->Top, 0);
                // Cutting a scaled distance to a whole number can lose one pixel when the product
                // falls just below it. One more than the size must never come out, because the
                // loaders refuse a part that reaches past the picture.
                EXPECT_TRUE(End.Part->Right == W || End.Part->Right == W - 1) << End.Part->Right;
                EXPECT_TRUE(End.Part->Bottom == H || End.Part->Bottom == H - 1) << End.Part->Bottom;
                Exact += End.Part->Right == W && End.Part->Bottom == H;
            }
        }
    // The checks in the loop would also hold if every far edge came out one short. At least one
    // case has to reach the full width and height.
    EXPECT_GT(Exact, 0);
}

// A shown rectangle without width or height can still be pressed, because its edges count as
// inside. The release must end such a drag and give no fragment, as there is no shown extent to
// map onto file pixels.
TEST(SelectionDrag, ReleaseOverAPictureWithoutAreaGivesNoFragment)
{
    struct Case
    {
        const char* What;
        Size Shown, Client;
        Point Press, Move;
    };
    // 1 x 1000 in 400 x 400 lies at (199, 0, 199, 400), so x = 199 is the one column where a press
    // starts. The move to (250, 300) is clamped back to it and the selection stays without width.
    // The third case is the same with rows.
    const Case Cases[] = {
        {"no picture: the press on the client's centre starts", {0, 0}, {300, 200}, {150, 100}, {150, 100}},
        {"narrower than a shown pixel", {1, 1000}, {400, 400}, {199, 10}, {250, 300}},
        {"lower than a shown pixel", {1000, 1}, {400, 400}, {10, 199}, {300, 250}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        SelectionDrag Drag;
        ASSERT_TRUE(Drag.Press(true, C.Press, C.Client, C.Shown, false, false));
        ASSERT_TRUE(Drag.Move(C.Move, C.Client, false, false));
        const SelectionEnd End = Drag.Release(false, false, Fragment{0, 0, 1000, 1000});
        EXPECT_TRUE(End.Ended);
        EXPECT_FALSE(End.Part.has_value());
        EXPECT_FALSE(End.Zoom);
        EXPECT_FALSE(Drag.Selecting());
    }
}

TEST(SelectionDrag, ReleaseEndsOnlyADragOnTheWholePicture)
{
    SelectionDrag Drag;
    EXPECT_FALSE(Drag.Release(false, false, Fragment{0, 0, 100, 80}).Ended);

    ASSERT_TRUE(Drag.Press(true, {60, 70}, Client200, Shown100x80, false, false));
    ASSERT_TRUE(Drag.Move({70, 80}, Client200, false, false));
    // Either flag makes the release pass without effect and leaves the drag running, so the plain
    // release further down still finds it and ends it with its 10 x 10 selection.
    EXPECT_FALSE(Drag.Release(false, true, Fragment{0, 0, 100, 80}).Ended);
    EXPECT_FALSE(Drag.Release(true, false, Fragment{0, 0, 100, 80}).Ended);
    EXPECT_TRUE(Drag.Selecting());
    const SelectionEnd End = Drag.Release(false, false, Fragment{0, 0, 100, 80});
    EXPECT_TRUE(End.Ended);
    EXPECT_TRUE(End.Zoom);
    EXPECT_FALSE(Drag.Release(false, false, Fragment{0, 0, 100, 80}).Ended) << "a second release finds no drag";

    ASSERT_TRUE(Drag.Press(true, {60, 70}, Client200, Shown100x80, false, false));
    // After a cancel the release that follows reports no ended drag, so a caller gets no fragment
    // from a selection that was given up.
    Drag.Cancel();
    EXPECT_FALSE(Drag.Selecting());
    EXPECT_FALSE(Drag.Release(false, false, Fragment{0, 0, 100, 80}).Ended);
}

// ---------------------------------------------------------------------------
// Choice of the fragment loader

TEST(ChooseFragmentLoader, ByFitBitDepthAndAntialiasing)
{
    struct Case
    {
        int Bits;
        std::int64_t W, H;
        bool Antialiasing;
        LoaderKind Kind;
    };
    const Size Client(400, 300);
    const Case Cases[] = {
        {24, 400, 300, false, LoaderKind::Full24}, // exactly the client fits
        {24, 400, 300, true, LoaderKind::Full24},
        {24, 3, 3, true, LoaderKind::Full24},
        {24, 401, 300, false, LoaderKind::Scaled24},
        {24, 401, 300, true, LoaderKind::Smooth24},
        {24, 400, 301, false, LoaderKind::Scaled24},
        {24, 401, 10, true, LoaderKind::Smooth24}, // wider but lower: does not fit
        {8, 400, 300, false, LoaderKind::Full8},
        {8, 400, 300, true, LoaderKind::Full8},
        {8, 401, 300, false, LoaderKind::Scaled8},
        {8, 10, 301, true, LoaderKind::Smooth8},
        {1, 3, 3, false, LoaderKind::None},
        {1, 5000, 4000, true, LoaderKind::None},
        {4, 10, 10, false, LoaderKind::Full8},
        {16, 1000, 1000, true, LoaderKind::Smooth24},
        {32, 10, 10, false, LoaderKind::Full24},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ChooseFragmentLoader(C.Bits, FitsClient(C.W, C.H, Client), C.Antialiasing), C.Kind)
            << C.Bits << " bits, " << C.W << " x " << C.H << ", antialiasing " << C.Antialiasing;
}

// ---------------------------------------------------------------------------
// Fragment loaders

namespace {

// The bytes a read took, as a file row (counted from the bottom) and the span
// of bytes within it.
struct RowBytes
{
    std::int64_t Row;
    // Bytes are counted from the start of the row; From is the first byte read and To the one
    // after the last.
    std::uint64_t From, To;
};

struct PartLoad
{
    // Starts as a value other than Done, so a load that never ran cannot pass the checks for
    // success.
    LoadResult Result = LoadResult::Stopped;
    Picture Display;
    std::vector<RowBytes> Reads; // pixel reads, in order
};

// Pixel reads of Source as rows and spans; each must lie within one row.
std::vector<RowBytes> PixelReads(const RecordingSource& Source, const ImageGeometry& G)
{
    std::vector<RowBytes> Reads;
    for (const RecordingSource::Read& R : Source.Reads) {
        // This test must come before the subtraction below, which would wrap to a huge unsigned
        // number for a position ahead of the pixels.
        if (R.Position < G.OffBits)
            continue; // the palette
        // Example for a 24-bit row of 37 pixels, 112 bytes with padding: 239 bytes into the pixels
        // is row 239 / 112 = 2 and byte 239 % 112 = 15, the start of column 5.
        const std::uint64_t Into = R.Position - G.OffBits;
        const std::int64_t Stored = static_cast<std::int64_t>(Into / G.Stride);
        const std::uint64_t From = Into % G.Stride;
        EXPECT_LE(From + R.Count, G.Stride) << "a read past the end of row " << Stored;
        // A top-down file stores its top row first, so the stored number is turned round: of 23
        // rows, stored row 2 is row 20 from the bottom. Reads of both kinds of file can then be
        // compared directly.
        Reads.push_back({G.TopDown ? G.Height - 1 - Stored : Stored, From, From + R.Count});
    }
    return Reads;
}

// The loader reads through a recorder around File, so the test sees which bytes it took as well as
// the picture it built. The geometry is passed in, which lets one open file serve several loads.
PartLoad LoadPart(LoaderKind Kind, RowSource& File, const ImageGeometry& G, const Fragment& Part, Size Client)
{
    PartLoad L;
    RecordingSource Source(File);
    RowRecorder Progress;
    L.Result = RunLoader(Kind, {G, Part, Client}, Source, L.Display, Progress);
    L.Reads = PixelReads(Source, G);
    return L;
}

PartLoad LoadPart(LoaderKind Kind, const Bytes& File, const Fragment& Part, Size Client)
{
    // The memory source has to live only for this call: the result keeps the picture and the
    // recorded spans, not the source.
    MemorySource Memory(File);
    return LoadPart(Kind, Memory, GeometryFromBytes(File), Part, Client);
}

// The file row of the fragment's bottom row.
std::int64_t BottomRow(const Fragment& Part, std::int64_t ImageHeight) { return ImageHeight - Part.Bottom; }

// What a fitting loader must show for Part: display pixel (x, k), k counted
// up from the bottom, worked out from the picture's colours relative to the
// fragment's bottom-left pixel.
Rgb SampledPixel(const TestPicture& P, const Fragment& Part, Size Display, int X, int K)
{
    // The sampling steps are counted from the fragment's own corner and the corner is added
    // afterwards. Sampling on the grid of the whole picture would pick other pixels whenever the
    // corner is not on a step.
    return P.ColourAt(Part.Left + Sampled(X, Part.Width(), Display.Width),
                      BottomRow(Part, P.H) + Sampled(K, Part.Height(), Display.Height));
}

Rgb SmoothedPixel(const TestPicture& P, const Fragment& Part, Size Display, int X, int K)
{
    // Smoothed asks for pixels relative to the fragment's bottom-left one, and the callback shifts
    // them into the picture. Its two checks thus test the expected values themselves: they may not
    // mix in neighbours from beyond the fragment.
    return Smoothed(X, K, Part.Width(), Part.Height(), Display.Width, Display.Height,
                    [&](std::int64_t C, std::int64_t R) {
                        // Never a pixel outside the fragment.
                        EXPECT_LT(C, Part.Width());
                        EXPECT_LT(R, Part.Height());
                        return P.ColourAt(Part.Left + C, BottomRow(Part, P.H) + R);
                    });
}

// 37 x 23 pixels; the padding bytes of every row (one at 24 bits, three at
// 8 bits) are 0xFF, which a loader that used them would show.
TestPicture SmallPicture(int Bits)
{
    TestPicture P;
    P.W = 37;
    P.H = 23;
    P.Bits = Bits;
    // Indices stay within 0 to 127 through the mask: column 20 of row 9 gives 140 + 279 = 419, and
    // 419 & 127 = 35. At 24 bits neither branch applies and the colours that TestPicture has by
    // default are used.
    if (Bits == 8) {
        P.Palette = LoudPalette();
        P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * 7 + R * 31) & 127); };
    } else if (Bits == 1) {
        P.Of = [](std::int64_t C, std::int64_t R) { return static_cast<std::uint32_t>((C * C + R) % 3 == 1); };
    }
    return P;
}

Bytes PoisonedPadding(const TestPicture& P)
{
    Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    // Bytes that hold pixels, rounded up to whole ones: (37 * 24 + 7) / 8 = 111 at 24 bits and (37
    // * 8 + 7) / 8 = 37 at 8 bits. Everything from there to the stride is padding.
    const std::uint64_t Used = (static_cast<std::uint64_t>(G.Width) * G.BitCount + 7) / 8;
    for (std::int64_t R = 0; R < G.Height; ++R)
        for (std::uint64_t B = Used; B < G.Stride; ++B)
            File[G.RowOffset(R) + B] = 0xFF;
    return File;
}

struct PartCase
{
    const char* What;
    Fragment Part;
};

// Fragments count rows from the top while the file rows in these tests count from the bottom. Of
// 23 rows, a part that ends at 23 starts at file row 0, one that ends at 19 at row 4, and the
// top-left corner, which ends at 9, at row 14.
const PartCase SmallParts[] = {
    {"touching the bottom and right edges", {20, 9, 37, 23}},
    {"inside", {5, 4, 30, 19}},
    {"3 x 3 in the bottom-right corner", {34, 20, 37, 23}},
    {"the top-left corner", {0, 0, 12, 9}},
};

} // namespace

TEST(FragmentLoaders, DirectReadOnlyTheFragmentsBytes)
{
    for (const int Bits : {24, 8}) {
        const TestPicture P = SmallPicture(Bits);
        const Bytes File = PoisonedPadding(P);
        const int Bpp = Bits / 8;
        for (const PartCase& C : SmallParts) {
            SCOPED_TRACE(testing::Message() << Bits << " bits, " << C.What);
            const Fragment& F = C.Part;
            // The client is larger than every part, so nothing has to shrink and each shown pixel
            // is one file pixel.
            const PartLoad L = LoadPart(Bits == 24 ? LoaderKind::Full24 : LoaderKind::Full8, File, F, Size(100, 100));
            ASSERT_EQ(L.Result, LoadResult::Done);
            EXPECT_EQ(L.Display.Format(), Bits == 24 ? PixelFormat::Bgr24 : PixelFormat::Indexed8);
            ASSERT_EQ(L.Display.Size(), Size(F.Width(), F.Height()));
            EXPECT_TRUE(
                PixelsAre(L.Display, [&](int X, int K) { return P.ColourAt(F.Left + X, BottomRow(F, 23) + K); }));
            // Equal colours do not prove equal indices, since a palette may repeat a colour. The
            // stored indices and the palette are therefore compared as well.
            if (Bits == 8) {
                EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int K) {
                    return static_cast<int>(P.Of(F.Left + X, BottomRow(F, 23) + K));
                }));
                EXPECT_EQ(L.Display.Palette(), P.Palette);
            }
            // One read a row, from the fragment's bottom row up, of exactly
            // the fragment's columns.
            ASSERT_EQ(L.Reads.size(), static_cast<std::size_t>(F.Height()));
            // For the part (5, 4, 30, 19) at 24 bits this means 15 reads, file rows 4 to 18, each
            // of bytes 15 to 90. The order matters too: the rows must come from the bottom up.
            for (std::size_t I = 0; I < L.Reads.size(); ++I) {
                EXPECT_EQ(L.Reads[I].Row, BottomRow(F, 23) + static_cast<std::int64_t>(I));
                EXPECT_EQ(L.Reads[I].From, static_cast<std::uint64_t>(F.Left * Bpp));
                EXPECT_EQ(L.Reads[I].To, static_cast<std::uint64_t>(F.Right * Bpp));
            }
        }
    }
}

TEST(FragmentLoaders, FittingLoadersStartAtTheFragmentsBottomLeftPixel)
{
    struct KindCase
    {
        LoaderKind Kind;
        int Bits;
        bool Smooth;
    };
    const KindCase Kinds[] = {
        {LoaderKind::Scaled24, 24, false},
        {LoaderKind::Scaled8, 8, false},
        {LoaderKind::Smooth24, 24, true},
        {LoaderKind::Smooth8, 8, true},
    };
    // Small clients; and one that the first fragment is one pixel wider than.
    const Size Clients[] = {{5, 5}, {2, 2}, {16, 20}, {30, 4}};
    for (const KindCase& K : Kinds) {
        const TestPicture P = SmallPicture(K.Bits);
        const Bytes File = PoisonedPadding(P);
        const int Bpp = K.Bits / 8;
        for (const PartCase& C : SmallParts)
            for (const Size Client : Clients) {
                const Fragment& F = C.Part;
                // A part that fits is left to the direct loaders. The 3 x 3 corner, for one, is
                // tested here with the 2 x 2 client alone.
                if (FitsClient(F.Width(), F.Height(), Client))
                    continue;
                SCOPED_TRACE(testing::Message() << K.Bits << " bits, " << (K.Smooth ? "smoothing, " : "sampling, ")
                                                << C.What << ", client " << Client.Width << " x " << Client.Height);
                const PartLoad L = LoadPart(K.Kind, File, F, Client);
                ASSERT_EQ(L.Result, LoadResult::Done);
                const Size Fitted = FitSize(F.Width(), F.Height(), Client);
                ASSERT_EQ(L.Display.Size(), Fitted);
                if (K.Smooth) {
                    EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int Y) { return SmoothedPixel(P, F, Fitted, X, Y); }));
                } else {
                    EXPECT_TRUE(PixelsAre(L.Display, [&](int X, int Y) { return SampledPixel(P, F, Fitted, X, Y); }));
                }
                // Sampling copies a file pixel, so its palette index must survive. A smoothed
                // pixel mixes several and has no single index to compare with.
                if (K.Kind == LoaderKind::Scaled8) {
                    EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int Y) {
                        return static_cast<int>(P.Of(F.Left + Sampled(X, F.Width(), Fitted.Width),
                                                     BottomRow(F, 23) + Sampled(Y, F.Height(), Fitted.Height)));
                    }));
                }
                // The first row read is the fragment's bottom row (row 0 when
                // it touches the bottom edge); every row read lies in it, and
                // smoothing never reads its top row.
                ASSERT_EQ(L.Reads.size(), static_cast<std::size_t>((K.Smooth ? 2 : 1) * Fitted.Height));
                EXPECT_EQ(L.Reads.front().Row, BottomRow(F, 23));
                // The highest row a loader may read. For the part (5, 4, 30, 19), with bottom row
                // 4 and 15 rows, it is 18 when sampling and 17 when smoothing, which reads two
                // rows for each shown one.
                const std::int64_t TopRead = BottomRow(F, 23) + F.Height() - (K.Smooth ? 2 : 1);
                for (const RowBytes& R : L.Reads) {
                    EXPECT_GE(R.Row, BottomRow(F, 23));
                    EXPECT_LE(R.Row, TopRead);
                    // The fragment's columns and at most one more.
                    EXPECT_GE(R.From, static_cast<std::uint64_t>(F.Left * Bpp));
                    // For a part that touches the right edge this bound lies past the row: (37 +
                    // 1) * 3 = 114 of 112 bytes. There the check in PixelReads, that no read
                    // leaves its row, is the stricter one.
                    EXPECT_LE(R.To, static_cast<std::uint64_t>((F.Right + 1) * Bpp));
                }
            }
    }
}

TEST(FragmentLoaders, FourThousandByThreeThousandIntoFourHundredSquare)
{
    // A 24-bit fragment of 4000 x 3000 pixels of a 4003 x 3004 file, rows 1
    // to 3000 from the top: its bottom row is file row 3. Display 400 x 300,
    // stepX = stepY = 655360, shown pixel (x, k) is file pixel (2 + 10x, 3 + 10k).
    TestPicture P;
    P.W = 4003;
    P.H = 3004;
    const Fragment F{2, 1, 4002, 3001};
    const PartLoad L = LoadPart(LoaderKind::Scaled24, P.Encode(), F, Size(400, 400));
    ASSERT_EQ(L.Result, LoadResult::Done);
    ASSERT_EQ(L.Display.Size(), Size(400, 300));
    // The last shown pixel (399, 299) is file pixel (3992, 2993), still inside the part. A step
    // that is slightly off would add up over the width and show here, where a small picture might
    // hide it.
    EXPECT_TRUE(PixelsAre(L.Display, [](int X, int K) { return Pattern(2 + 10 * X, 3 + 10 * K); }));
    // Of the 3000 rows in the part just the 300 that are shown may be read.
    ASSERT_EQ(L.Reads.size(), 300u);
    for (int K = 0; K < 300; ++K)
        EXPECT_EQ(L.Reads[K].Row, 3 + 10 * K);
}

TEST(FragmentLoaders, TopDownFileShowsTheSameAsItsBottomUpTwin)
{
    const LoaderKind Kinds[] = {LoaderKind::Full24,   LoaderKind::Full8,    LoaderKind::Scaled24,
                                LoaderKind::Scaled8,  LoaderKind::Smooth24, LoaderKind::Smooth8};
    for (const LoaderKind Kind : Kinds) {
        const bool Eight = Kind == LoaderKind::Full8 || Kind == LoaderKind::Scaled8 || Kind == LoaderKind::Smooth8;
        const bool Direct = Kind == LoaderKind::Full24 || Kind == LoaderKind::Full8;
        const TestPicture Up = SmallPicture(Eight ? 8 : 24);
        // The same picture with the rows stored in the opposite order; everything else is shared,
        // so any difference in the result comes from the row order.
        TestPicture Down = Up;
        Down.TopDown = true;
        for (const PartCase& C : SmallParts) {
            SCOPED_TRACE(testing::Message() << "loader " << static_cast<int>(Kind) << ", " << C.What);
            // The loader is named here and not chosen by fit, so the fitting loaders also run on
            // the 3 x 3 part, which would fit into 5 x 5.
            const Size Client = Direct ? Size(100, 100) : Size(5, 5);
            const PartLoad A = LoadPart(Kind, Up.Encode(), C.Part, Client);
            const PartLoad B = LoadPart(Kind, Down.Encode(), C.Part, Client);
            ASSERT_EQ(A.Result, LoadResult::Done);
            ASSERT_EQ(B.Result, LoadResult::Done);
            EXPECT_TRUE(A.Display == B.Display);
            ASSERT_EQ(A.Reads.size(), B.Reads.size());
            for (std::size_t I = 0; I < A.Reads.size(); ++I) {
                // Rows are already counted from the bottom for both files. Equal numbers therefore
                // mean that the top-down file is read in the same picture order, which is
                // backwards through its bytes.
                EXPECT_EQ(A.Reads[I].Row, B.Reads[I].Row);
                EXPECT_EQ(A.Reads[I].From, B.Reads[I].From);
            }
        }
    }
}

TEST(FragmentLoaders, MonoFragmentStartsAtAByte)
{
    // Not shown by the viewer, but a 1-bit part that starts at a multiple of
    // 8 columns loads correctly, and one that does not is refused.
    const TestPicture P = SmallPicture(1);
    const Bytes File = P.Encode();
    // Column 8 is the first bit of the second byte, so whole bytes can be taken as they are. The
    // part is 30 - 8 = 22 wide and 7 - 2 = 5 high, and its bottom row is file row 23 - 7 = 16.
    const Fragment Byte{8, 2, 30, 7};
    const PartLoad L = LoadPart(LoaderKind::Mono, File, Byte, Size(100, 100));
    ASSERT_EQ(L.Result, LoadResult::Done);
    ASSERT_EQ(L.Display.Size(), Size(22, 5));
    EXPECT_TRUE(IndicesAre(L.Display, [&](int X, int K) { return static_cast<int>(P.Of(8 + X, 16 + K)); }));

    MemorySource Source(File);
    RowRecorder Progress;
    // The display already holds a picture, so the test can tell that a refused load leaves it as
    // it was; an empty one would not show whether it had been cleared.
    Picture Display(3, 3, PixelFormat::Mono);
    const Picture Before = Display;
    // Column 3 lies in the middle of a byte. The refusal must come before the display is replaced
    // and before any progress is reported.
    const LoadJob Job{GeometryFromBytes(File), {3, 2, 30, 7}, Size(100, 100)};
    EXPECT_THROW(LoadMono(Job, Source, Display, Progress), KavelinError);
    EXPECT_TRUE(Display == Before);
    EXPECT_TRUE(Progress.Calls.empty());
}

TEST(FragmentLoaders, PartsOutsideThePictureAreRefused)
{
    const TestPicture P = SmallPicture(24);
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    // Each part breaks one rule: edges within the picture, no negative start, and a left and top
    // that are truly less than the right and bottom.
    const Fragment Bad[] = {
        {0, 0, 38, 23}, // one column past the right edge
        {0, 0, 37, 24}, // one row past the bottom
        {-1, 0, 10, 10}, {0, -1, 10, 10},
        {5, 5, 5, 10},  // no width
        {5, 5, 10, 5},  // no height
        {10, 5, 5, 10}, // right of its right edge
    };
    for (const Fragment& F : Bad) {
        SCOPED_TRACE(testing::Message() << F);
        EXPECT_FALSE(PartProblem(G, F).empty());
        for (const LoaderKind Kind : {LoaderKind::Full24, LoaderKind::Scaled24, LoaderKind::Smooth24}) {
            MemorySource Memory(File);
            RecordingSource Source(Memory);
            RowRecorder Progress;
            Picture Display;
            EXPECT_THROW(RunLoader(Kind, {G, F, Size(5, 5)}, Source, Display, Progress), KavelinError);
            // The part is checked before the first read and before a display is made, so a bad
            // part costs no file access and leaves nothing half built.
            EXPECT_TRUE(Source.Reads.empty());
            EXPECT_TRUE(Display.IsNull());
        }
    }
    // The right and bottom edges are exclusive, so the whole picture, 37 and 23, is the largest
    // part allowed and one more is refused.
    EXPECT_TRUE(PartProblem(G, {0, 0, 37, 23}).empty());
    EXPECT_EQ(PartProblem(G, {0, 0, 38, 23}),
              "The fragment 0,0,38,23 does not lie inside the picture of 37 x 23 pixels.");
}

TEST(FragmentLoaders, SparseFileBeyondFourGigabytes)
{
    // 60000 x 30000 pixels at 24 bits: 5.4 GB of rows, 180000 bytes each. The
    // fragment lies near the top of the picture, in file rows 29600 to 29899,
    // more than 5 GB into the file. Only its bytes are written; the rest is a
    // hole, which reads as black, a colour no written pixel has.
    constexpr std::int64_t W = 60000, H = 30000;
    const Fragment F{50000, 100, 50400, 400};
    // 60000 * 3 bytes is already a multiple of 4, so the rows have no padding.
    const std::uint64_t Stride = 180000;
    auto Colour = [](std::int64_t X, std::int64_t R) {
        // The third component is 1 plus a remainder below 255 and so never 0, which keeps every
        // written pixel apart from the black of the hole. It also carries the high bits: columns
        // 50000 and 50256 agree in the low byte, 80, but differ in X >> 8, 195 and 196, so a shift
        // by 256 is noticed.
        return MakeRgb(X & 255, R & 255, 1 + ((X >> 8) * 7 + (R >> 8) * 3) % 255);
    };

    fixture::TempFolder Dir;
    ASSERT_TRUE(Dir.IsValid());
    const std::string Path = Dir.FilePath("huge.bmp");
    std::vector<std::int64_t> Rows;
    for (std::int64_t R = H - F.Bottom; R < H - F.Top; ++R)
        Rows.push_back(R);
    fixture::WriteSparse24(Path, W, H, Rows, F.Left, F.Right, Colour);
    // The first written pixel row starts at 54 + 29600 * 180000 = 5328000054, past 2^32 =
    // 4294967296. An offset cut to 32 bits would land at 1033032758, in the hole, and the picture
    // would come out black.
    ASSERT_GT(54 + static_cast<std::uint64_t>(H - F.Bottom) * Stride, 1ull << 32);

    FileSource File(Path);
    const HeaderCheck Check = CheckHeader(File);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    const ImageGeometry G = GeometryOf(Check);
    // The offsets above are worked out from this height and stride. If the header were read
    // differently, the loads below would look in the wrong place, so the test stops here.
    ASSERT_EQ(G.Height, H);
    ASSERT_EQ(G.Stride, Stride);
    // Takes coordinates relative to the fragment's bottom-left pixel, as the comparisons below
    // count them, and turns them into the file column and row that Colour expects.
    auto FileColour = [&](std::int64_t C, std::int64_t R) { return Colour(F.Left + C, H - F.Bottom + R); };

    const PartLoad Direct = LoadPart(LoaderKind::Full24, File, G, F, Size(400, 300));
    ASSERT_EQ(Direct.Result, LoadResult::Done);
    ASSERT_EQ(Direct.Display.Size(), Size(400, 300));
    EXPECT_TRUE(PixelsAre(Direct.Display, FileColour));

    const PartLoad Scaled = LoadPart(LoaderKind::Scaled24, File, G, F, Size(100, 100));
    ASSERT_EQ(Scaled.Result, LoadResult::Done);
    ASSERT_EQ(Scaled.Display.Size(), Size(100, 75));
    // 400 x 300 into a client of 100 x 100 is shown as 100 x 75, a quarter each way, so every
    // fourth column and row is taken.
    EXPECT_TRUE(PixelsAre(Scaled.Display, [&](int X, int K) { return FileColour(4 * X, 4 * K); }));

    const PartLoad Smooth = LoadPart(LoaderKind::Smooth24, File, G, F, Size(100, 100));
    ASSERT_EQ(Smooth.Result, LoadResult::Done);
    ASSERT_EQ(Smooth.Display.Size(), Size(100, 75));
    EXPECT_TRUE(PixelsAre(Smooth.Display, [&](int X, int K) { return Smoothed(X, K, 400, 300, 100, 75, FileColour); }));
}
