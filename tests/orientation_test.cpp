// Turned views: the three commands and how they compose, pixels and
// rectangles between the turned picture and the file, turning a picture, and
// the rule that holds the reads together: a turned view of a file shows what
// the same view of the file turned on disk shows.

#include "explore/explore.h"
#include "loader_checks.h"
#include "viewer/orientation.h"
#include "viewer/view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace checks;

namespace {

// The eight orientations: four quarter turns, each also mirrored first.
const Orientation All[] = {{0, false}, {1, false}, {2, false}, {3, false},
                           {0, true},  {1, true},  {2, true},  {3, true}};

std::string Name(Orientation O)
{
    return std::to_string(O.Quarter * 90) + (O.Mirror ? " mirrored" : "");
}

// A picture of W x H cells, each holding its upright number, turned as the
// screen shows it: mirrored left to right, then turned clockwise a quarter at
// a time. Cells[y][x], y from the top.
using Cells = std::vector<std::vector<int>>;

Cells Upright(int W, int H)
{
    Cells C(static_cast<std::size_t>(H), std::vector<int>(static_cast<std::size_t>(W)));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            C[Y][X] = Y * W + X;
    return C;
}

Cells MirrorCells(Cells C)
{
    for (auto& Row : C)
        std::reverse(Row.begin(), Row.end());
    return C;
}

Cells RotateCells(const Cells& C)
{
    const int H = static_cast<int>(C.size()), W = static_cast<int>(C[0].size());
    Cells Out(static_cast<std::size_t>(W), std::vector<int>(static_cast<std::size_t>(H)));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Out[X][H - 1 - Y] = C[Y][X];
    return Out;
}

Cells Shown(Orientation O, int W, int H)
{
    Cells C = Upright(W, H);
    if (O.Mirror)
        C = MirrorCells(C);
    for (int Q = 0; Q < O.Quarter; ++Q)
        C = RotateCells(C);
    return C;
}

// A 24-bit test picture of W x H pixels, each of its own colour.
TestPicture Sized(int W, int H)
{
    TestPicture P;
    P.W = W;
    P.H = H;
    return P;
}

class AllRows final : public LoadProgress
{
public:
    AllRows() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

} // namespace

TEST(Orientation, CommandsCompose)
{
    std::set<std::pair<int, bool>> Reached;
    for (const Orientation O : All) {
        SCOPED_TRACE(Name(O));
        EXPECT_EQ(O.TurnedRight().TurnedRight().TurnedRight().TurnedRight(), O);
        EXPECT_EQ(O.Mirrored().Mirrored(), O);
        EXPECT_EQ(O.TurnedRight().TurnedLeft(), O);
        EXPECT_EQ(O.TurnedLeft(), O.TurnedRight().TurnedRight().TurnedRight());
        EXPECT_EQ(O.TurnedRight().Mirrored(), O.Mirrored().TurnedLeft());
        // As the screen shows it: a turn turns what is shown, the mirror
        // mirrors what is shown.
        EXPECT_EQ(Shown(O.TurnedRight(), 5, 3), RotateCells(Shown(O, 5, 3)));
        EXPECT_EQ(Shown(O.Mirrored(), 5, 3), MirrorCells(Shown(O, 5, 3)));
        EXPECT_EQ(Shown(O.TurnedLeft(), 5, 3), RotateCells(RotateCells(RotateCells(Shown(O, 5, 3)))));
        Reached.insert({O.Quarter, O.Mirror});
        EXPECT_EQ(O.Upright(), O.Quarter == 0 && !O.Mirror);
        EXPECT_EQ(O.Transposed(), O.Quarter % 2 == 1);
    }
    EXPECT_EQ(Reached.size(), 8u);
}

TEST(Orientation, PixelsMapBothWaysOnANonSquarePicture)
{
    constexpr int W = 5, H = 3;
    // The file pixel at the screen's top-left corner, for each orientation.
    const struct
    {
        Orientation O;
        PixelPosition TopLeft;
    } Corners[] = {
        {{0, false}, {0, 0}},         {{1, false}, {0, H - 1}},     {{2, false}, {W - 1, H - 1}},
        {{3, false}, {W - 1, 0}},     {{0, true}, {W - 1, 0}},      {{1, true}, {W - 1, H - 1}},
        {{2, true}, {0, H - 1}},      {{3, true}, {0, 0}},
    };
    for (const auto& Case : Corners) {
        SCOPED_TRACE(Name(Case.O));
        EXPECT_EQ(UprightPixel(Case.O, W, H, {0, 0}), Case.TopLeft);
    }
    for (const Orientation O : All) {
        SCOPED_TRACE(Name(O));
        const Cells Screen = Shown(O, W, H);
        const PixelPosition Size = TurnedSize(O, W, H);
        EXPECT_EQ(Size.X, static_cast<std::int64_t>(Screen[0].size()));
        EXPECT_EQ(Size.Y, static_cast<std::int64_t>(Screen.size()));
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const PixelPosition T = TurnedPixel(O, W, H, {X, Y});
                ASSERT_TRUE(T.X >= 0 && T.X < Size.X && T.Y >= 0 && T.Y < Size.Y);
                EXPECT_EQ(Screen[T.Y][T.X], Y * W + X);
                EXPECT_EQ(UprightPixel(O, W, H, T), (PixelPosition{X, Y}));
            }
    }
}

TEST(Orientation, RectanglesMapBothWays)
{
    constexpr int W = 7, H = 4;
    const Fragment Rects[] = {{0, 0, 7, 4}, {1, 0, 3, 4}, {2, 1, 7, 3}, {6, 3, 7, 4}, {0, 2, 5, 3}};
    for (const Orientation O : All)
        for (const Fragment& R : Rects) {
            SCOPED_TRACE(Name(O) + " " + std::to_string(R.Left) + "," + std::to_string(R.Top));
            const Fragment T = TurnedRect(O, W, H, R);
            // Exactly the pixels that R's pixels turn into.
            std::int64_t Inside = 0;
            for (std::int64_t Y = R.Top; Y < R.Bottom; ++Y)
                for (std::int64_t X = R.Left; X < R.Right; ++X) {
                    const PixelPosition P = TurnedPixel(O, W, H, {X, Y});
                    Inside += P.X >= T.Left && P.X < T.Right && P.Y >= T.Top && P.Y < T.Bottom;
                }
            EXPECT_EQ(Inside, R.Width() * R.Height());
            EXPECT_EQ(T.Width() * T.Height(), R.Width() * R.Height());
            EXPECT_EQ(O.Transposed() ? T.Width() : T.Height(), R.Height());
            EXPECT_EQ(UprightRect(O, W, H, T), R);
        }
}

TEST(Orientation, TurnPictureMovesEveryPixel)
{
    constexpr int W = 13, H = 5; // a 1-bit row of two bytes, the second one part used
    for (const PixelFormat Format : {PixelFormat::Mono, PixelFormat::Indexed8, PixelFormat::Bgr24, PixelFormat::Bgra32}) {
        Picture In(W, H, Format);
        ASSERT_FALSE(In.IsNull());
        if (Format == PixelFormat::Mono)
            In.SetPalette({MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)});
        if (Format == PixelFormat::Indexed8)
            In.SetPalette(LoudPalette());
        const int Bytes = Format == PixelFormat::Mono ? 0 : BitsPerPixel(Format) / 8;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                std::uint8_t* Row = In.Row(Y);
                if (Format == PixelFormat::Mono) {
                    if ((X * 3 + Y) % 4 == 0)
                        Row[X / 8] |= static_cast<std::uint8_t>(0x80 >> (X % 8));
                } else {
                    for (int K = 0; K < Bytes; ++K)
                        Row[X * Bytes + K] = static_cast<std::uint8_t>(Y * 40 + X * 3 + K);
                }
            }
        for (const Orientation O : All) {
            SCOPED_TRACE(Name(O) + ", " + std::to_string(BitsPerPixel(Format)) + " bits");
            const Picture Out = TurnPicture(In, O);
            ASSERT_EQ(Out.Size(), TurnedSize(O, In.Size()));
            EXPECT_EQ(Out.Format(), Format);
            EXPECT_EQ(Out.Palette(), In.Palette());
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) {
                    const PixelPosition T = TurnedPixel(O, W, H, {X, Y});
                    ASSERT_EQ(Out.Pixel(static_cast<int>(T.X), static_cast<int>(T.Y)), In.Pixel(X, Y)) << X << "," << Y;
                }
        }
    }
}

// The views of the turned picture that the window makes: fitted (sampled and
// smoothed), a part at 1:1, a part enlarged, zoomed at a fraction, a strip;
// each read turned from the upright file against the same view read from the
// file turned on disk: the same pixels sampled, the same pixels blended with
// the same weights (their rounding may differ by one).
TEST(Orientation, TurnedViewsReadWhatATurnedFileShows)
{
    // A small picture, and one whose views are read turned in several bands
    // of rows.
    const struct
    {
        int W, H;
        Size Client;
    } Pictures[] = {{37, 23, {10, 7}}, {203, 150, {190, 170}}};
    for (const auto& [W, H, Client] : Pictures) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        const Bytes UprightBytes = Sized(W, H).Encode();
        const ImageGeometry G = GeometryFromBytes(UprightBytes);
        for (const Orientation O : All) {
            SCOPED_TRACE(Name(O));
            const PixelPosition T = TurnedSize(O, W, H);
            // The file turned on disk: its pixel at column C of file row R (from
            // the bottom) is the upright one under it.
            TestPicture TurnedFile = Sized(static_cast<int>(T.X), static_cast<int>(T.Y));
            TurnedFile.Of = [O, T, W = W, H = H](std::int64_t C, std::int64_t R) {
                const PixelPosition U = UprightPixel(O, W, H, {C, T.Y - 1 - R});
                return fixture::Pattern(static_cast<int>(U.X), static_cast<int>(H - 1 - U.Y));
            };
            const Bytes TurnedBytes = TurnedFile.Encode();
            const ImageGeometry Turned = GeometryFromBytes(TurnedBytes);
            const ImageGeometry Shape = TurnedShape(G, O);
            ASSERT_EQ(Shape.Width, Turned.Width);
            ASSERT_EQ(Shape.Height, Turned.Height);
            const View Fitted = PartView(Shape, WholeImage(Shape), Client, false);
            const struct
            {
                const char* What;
                View Shown;
            } Views[] = {
                {"fitted", Fitted},
                {"fitted, smoothed", PartView(Shape, WholeImage(Shape), Client, true)},
                {"a part at 1:1", PartView(Shape, {2, 3, 9, 8}, Client, false)},
                {"a part enlarged", PartView(Shape, {4, 1, 7, 3}, Client, false, true)},
                {"1:1", ZoomRatioView(Fitted, Shape, Client, 1)},
                {"3:1", ZoomRatioView(Fitted, Shape, Client, 3)},
                {"zoomed at a fraction", ZoomView(Fitted, Shape, Client, {3, 2}, 1.6, false)},
                {"zoomed, smoothed", ZoomView(Fitted, Shape, Client, {6, 4}, 1.3, true)},
                {"a strip", StripView(ZoomRatioView(Fitted, Shape, Client, 2), {1, 2, 4, 6})},
            };
            for (const auto& Case : Views) {
                SCOPED_TRACE(Case.What);
                MemorySource FromUpright(UprightBytes), FromTurned(TurnedBytes);
                AllRows Progress;
                Picture Got, Want;
                ASSERT_EQ(LoadTurnedView(G, O, Case.Shown, FromUpright, Got, Progress), LoadResult::Done);
                StartView(Turned, Case.Shown, Want);
                ASSERT_EQ(LoadViewStrip(Turned, Case.Shown, {0, 0, Case.Shown.Display.Width, Case.Shown.Display.Height},
                                        FromTurned, Want, Progress),
                          LoadResult::Done);
                ASSERT_EQ(Got.Size(), Want.Size());
                ASSERT_EQ(Got.Size(), Case.Shown.Display);
                const int Slack = Case.Shown.Smooth() ? 1 : 0;
                for (int Y = 0; Y < Got.Height(); ++Y)
                    for (int X = 0; X < Got.Width(); ++X) {
                        const Rgb A = Got.Pixel(X, Y), B = Want.Pixel(X, Y);
                        ASSERT_LE(std::abs(RedOf(A) - RedOf(B)), Slack) << X << "," << Y;
                        ASSERT_LE(std::abs(GreenOf(A) - GreenOf(B)), Slack) << X << "," << Y;
                        ASSERT_LE(std::abs(BlueOf(A) - BlueOf(B)), Slack) << X << "," << Y;
                    }
            }
        }
    }
}

// A move of a turned view brings in strips read turned; the pixels kept and
// read are those of the next view read whole.
TEST(Orientation, MovedTurnedViewIsItsFreshRead)
{
    constexpr int W = 41, H = 29;
    const Bytes Data = Sized(W, H).Encode();
    const ImageGeometry G = GeometryFromBytes(Data);
    for (const Orientation O : All) {
        SCOPED_TRACE(Name(O));
        const ImageGeometry Shape = TurnedShape(G, O);
        const Size Client{12, 9};
        const View From = ZoomRatioView(PartView(Shape, WholeImage(Shape), Client, false), Shape, Client, 2);
        const View To = PanView(From, Shape, -3, 2);
        ASSERT_TRUE(LatticeMove(From, To));
        MemorySource Source(Data);
        AllRows Progress;
        ToneChain None;
        Picture Display;
        ASSERT_EQ(UpdateView(G, {}, From, Display, None, Source, Progress, O), LoadResult::Done);
        ASSERT_EQ(UpdateView(G, From, To, Display, None, Source, Progress, O), LoadResult::Done);
        Picture Fresh;
        ASSERT_EQ(LoadTurnedView(G, O, To, Source, Fresh, Progress), LoadResult::Done);
        EXPECT_EQ(Display, Fresh);
    }
}

// A run-length file turned: its views read through its index show what the
// same views of the picture turned, stored plainly, show.
TEST(Orientation, TurnedRunLengthViewsReadTheirRows)
{
    constexpr int W = 90, H = 70;
    auto Index = [](int X, int Y) { return static_cast<std::uint32_t>((X / 7 + Y / 5 * 3) % 200); };
    fixture::Bmp Runs;
    Runs.Width = W;
    Runs.Height = H;
    Runs.Bits = 8;
    Runs.Compression = 1;
    Runs.Palette = LoudPalette(256);
    Runs.Pixel = Index;
    const Bytes RunBytes = fixture::Encode(Runs);
    const ImageGeometry G = GeometryFromBytes(RunBytes);
    ASSERT_EQ(G.Family(), PixelFamily::RunLength);
    for (const Orientation O : All) {
        SCOPED_TRACE(Name(O));
        const PixelPosition T = TurnedSize(O, W, H);
        fixture::Bmp Plain = Runs;
        Plain.Width = static_cast<std::int32_t>(T.X);
        Plain.Height = static_cast<std::int32_t>(T.Y);
        Plain.Compression = 0;
        Plain.Pixel = [O, Index](int X, int Y) {
            const PixelPosition U = UprightPixel(O, W, H, {X, Y});
            return Index(static_cast<int>(U.X), static_cast<int>(U.Y));
        };
        const Bytes PlainBytes = fixture::Encode(Plain);
        const ImageGeometry Turned = GeometryFromBytes(PlainBytes);
        const ImageGeometry Shape = TurnedShape(G, O);
        const Size Client{40, 30};
        const View Fitted = PartView(Shape, WholeImage(Shape), Client, false);
        for (const View& Shown : {Fitted, ZoomRatioView(Fitted, Shape, Client, 1), ZoomRatioView(Fitted, Shape, Client, 3)}) {
            MemorySource FromRuns(RunBytes), FromPlain(PlainBytes);
            AllRows Progress;
            Picture Got, Want;
            ASSERT_EQ(LoadTurnedView(G, O, Shown, FromRuns, Got, Progress), LoadResult::Done);
            StartView(Turned, Shown, Want);
            ASSERT_EQ(LoadViewStrip(Turned, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, FromPlain, Want,
                                    Progress),
                      LoadResult::Done);
            ASSERT_EQ(Got.Size(), Want.Size());
            for (int Y = 0; Y < Got.Height(); ++Y)
                for (int X = 0; X < Got.Width(); ++X)
                    ASSERT_EQ(Got.Pixel(X, Y), Want.Pixel(X, Y)) << X << "," << Y;
        }
    }
}
