/*
 * Works out the geometries and expected pixels that loader results are held against. Sampled and
 * Smoothed use truncating fixed-point arithmetic, so a display can be compared for equality;
 * PixelsAre and IndicesAre walk it and fold the differences into one assertion result. For
 * averaged line pictures, RowErrors measures against the exact shares from WhiteIn and returns
 * distances, leaving the limit to the caller.
 */
#include "loader_checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace checks {

ImageGeometry GeometryFromBytes(const Bytes& File, std::int64_t Kept)
{
    MemorySource Source(File);
    const HeaderCheck Check = CheckHeader(Source);
    EXPECT_EQ(Check.Refusal, HeaderRefusal::None);
    ImageGeometry G = GeometryOf(Check);
    RowRecorder Quiet;
    // Only the default takes the PrepareGeometry route; another Kept goes straight to the index
    // build and has no effect on other pixel families.
    if (Kept == RunIndex::MostKept) {
        EXPECT_EQ(PrepareGeometry(G, Source, Quiet), LoadResult::Done);
    } else if (G.Family() == PixelFamily::RunLength) {
        EXPECT_EQ(RunIndex::Build(G, Source, Quiet, G.Runs, Kept), LoadResult::Done);
    }
    return G;
}

// The step is truncated before it is multiplied, so the result can fall below I * S / D: for S =
// 2, D = 6 the step is 21845, and I = 3 gives 65535 >> 16 = 0, not 1.
std::int64_t Sampled(std::int64_t I, std::int64_t S, std::int64_t D) { return (I * ((S << 16) / D)) >> 16; }

Rgb Smoothed(std::int64_t X, std::int64_t K, std::int64_t W, std::int64_t H, std::int64_t Wd, std::int64_t Hd,
              const std::function<Rgb(std::int64_t, std::int64_t)>& Colour)
{
    const std::int64_t PosX = X * (((W - 1) << 15) / Wd);
    const std::int64_t PosY = K * (((H - 1) << 15) / Hd);
    const std::int64_t C = PosX >> 15, R0 = PosY >> 15;
    // With H = 2 both rows of the pair are row 0, so row 1 is never blended in.
    const std::int64_t R1 = R0 + 1 < H - 1 ? R0 + 1 : R0;
    const std::int64_t Fx = PosX & 0x7FFF, Fy = PosY & 0x7FFF;
    const std::int64_t Gy = 32768 - Fy;
    // A and B round down and W1 and W2 take the remainders, so the four weights always add up to
    // 32768 and a uniform area keeps its colour.
    const std::int64_t A = (Fx * Gy) >> 15, W1 = Gy - A, B = (Fx * Fy) >> 15, W2 = Fy - B;
    // The right-hand neighbour past a 1-pixel-wide picture weighs nothing.
    auto At = [&](std::int64_t Col, std::int64_t Row) { return Col < W ? Colour(Col, Row) : 0u; };
    const Rgb P1 = At(C, R0), P2 = At(C + 1, R0), P3 = At(C, R1), P4 = At(C + 1, R1);
    auto Mix = [&](int (*Channel)(Rgb)) {
        return static_cast<int>((Channel(P1) * W1 + Channel(P2) * A + Channel(P3) * W2 + Channel(P4) * B) >> 15);
    };
    return MakeArgb(Mix(AlphaOf), Mix(RedOf), Mix(GreenOf), Mix(BlueOf));
}

::testing::AssertionResult PixelsAre(const ::Picture& Display, const std::function<Rgb(int X, int K)>& Expected)
{
    int Wrong = 0;
    std::ostringstream First;
    for (int K = 0; K < Display.Height(); ++K)
        for (int X = 0; X < Display.Width(); ++X) {
            // Display rows count from the top, K from the bottom.
            const Rgb Got = Display.Pixel(X, Display.Height() - 1 - K);
            const Rgb Want = Expected(X, K);
            if (Got != Want && Wrong++ == 0)
                First << "display pixel (" << X << ", " << K << " from the bottom) is " << std::hex << Got
                      << ", expected " << Want;
        }
    if (Wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Wrong << " pixels differ; " << First.str();
}

::testing::AssertionResult IndicesAre(const ::Picture& Display, const std::function<int(int X, int K)>& Expected)
{
    int Wrong = 0;
    std::ostringstream First;
    for (int K = 0; K < Display.Height(); ++K)
        for (int X = 0; X < Display.Width(); ++X) {
            const int Got = Display.Index(X, Display.Height() - 1 - K);
            const int Want = Expected(X, K);
            if (Got != Want && Wrong++ == 0)
                First << "display pixel (" << X << ", " << K << " from the bottom) has index " << Got
                      << ", expected " << Want;
        }
    if (Wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Wrong << " pixels differ; " << First.str();
}

std::vector<Rgb> LoudPalette(int Size)
{
    std::vector<Rgb> P;
    // Entry 0 is (13, 200, 0) and entry 1 is (110, 3, 240).
    for (int I = 0; I < Size; ++I)
        P.push_back(MakeRgb((I * 97 + 13) & 255, (I * 59 + 200) & 255, I % 2 ? 240 - I / 2 : I / 3));
    return P;
}

Rgb Pattern(std::int64_t C, std::int64_t R) { return fixture::Pattern(static_cast<int>(C), static_cast<int>(R)); }

TestPicture LinePicture::Test() const
{
    TestPicture P;
    P.W = W;
    P.H = H;
    P.Bits = 1;
    // The lambda holds a copy, so the test picture may outlive this object.
    const LinePicture Lines = *this;
    P.Of = [Lines](std::int64_t C, std::int64_t R) {
        return static_cast<std::uint32_t>(!Lines.Column(C) && !Lines.Row(Lines.H - 1 - R));
    };
    return P;
}

double LinePicture::WhiteIn(std::int64_t C0, std::int64_t C1, std::int64_t Y0, std::int64_t Y1) const
{
    std::int64_t Rows = 0, Columns = 0;
    for (std::int64_t Y = Y0; Y < Y1; ++Y)
        Rows += Row(Y);
    for (std::int64_t C = C0; C < C1; ++C)
        Columns += Column(C);
    // Black rows count in full width, columns only in the remaining rows, so crossings count once:
    // 1 row and 2 columns in a 4 x 5 area give 4 + 4 * 2 = 12, white 0.4. The area must not be
    // empty.
    const double Black = static_cast<double>(Rows * (C1 - C0) + (Y1 - Y0 - Rows) * Columns);
    return 1 - Black / static_cast<double>((C1 - C0) * (Y1 - Y0));
}

std::vector<double> LinePicture::RowErrors(int Tw, int Th, const std::function<double(int, int)>& Level) const
{
    std::vector<double> Errors;
    for (int Ty = 0; Ty < Th; ++Ty) {
        double Worst = 0;
        for (int Tx = 0; Tx < Tw; ++Tx) {
            // Tw may be at most W and Th at most H, or some areas would be empty. Neighbours share
            // their bounds: W = 10, Tw = 4 splits at 0, 2, 5, 7, 10.
            const double Want = WhiteIn(std::int64_t{Tx} * W / Tw, std::int64_t{Tx + 1} * W / Tw,
                                        std::int64_t{Ty} * H / Th, std::int64_t{Ty + 1} * H / Th);
            Worst = std::max(Worst, std::abs(Level(Tx, Ty) - Want));
        }
        Errors.push_back(Worst);
    }
    return Errors;
}

} // namespace checks
