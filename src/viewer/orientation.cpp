#include "viewer/orientation.h"

#include "viewer/kavelin_error.h"

#include <algorithm>
#include <cstring>

namespace {

// Every orientation as a map of pixels: the upright pixel's column and row,
// swapped or not, then each counted from the far side or not. Turned pixel
// (X, Y) of a turned picture of Tw x Th pixels is, with A = (x, y) or
// (y, x) of the upright pixel (x, y) as Swap says: X = A.x, or Tw - 1 - A.x
// with FlipX; Y = A.y, or Th - 1 - A.y with FlipY.
struct Axes
{
    bool Swap = false;
    bool FlipX = false;
    bool FlipY = false;
};

Axes AxesOf(Orientation Turn)
{
    Axes A;
    A.FlipX = Turn.Mirror;
    // A quarter turn clockwise takes (X, Y) of a picture h rows high to
    // (h - 1 - Y, X).
    for (int Q = 0; Q < (Turn.Quarter % 4 + 4) % 4; ++Q)
        A = {!A.Swap, !A.FlipY, A.FlipX};
    return A;
}

PixelPosition Forward(const Axes& A, std::int64_t Tw, std::int64_t Th, PixelPosition At)
{
    const PixelPosition S = A.Swap ? PixelPosition{At.Y, At.X} : At;
    return {A.FlipX ? Tw - 1 - S.X : S.X, A.FlipY ? Th - 1 - S.Y : S.Y};
}

PixelPosition Backward(const Axes& A, std::int64_t Tw, std::int64_t Th, PixelPosition At)
{
    const PixelPosition S{A.FlipX ? Tw - 1 - At.X : At.X, A.FlipY ? Th - 1 - At.Y : At.Y};
    return A.Swap ? PixelPosition{S.Y, S.X} : S;
}

// The rectangle from the pixels that two corners map to.
Fragment Spanning(PixelPosition First, PixelPosition Last)
{
    return {std::min(First.X, Last.X), std::min(First.Y, Last.Y), std::max(First.X, Last.X) + 1,
            std::max(First.Y, Last.Y) + 1};
}

} // namespace

PixelPosition TurnedSize(Orientation Turn, std::int64_t W, std::int64_t H)
{
    return Turn.Transposed() ? PixelPosition{H, W} : PixelPosition{W, H};
}

Size TurnedSize(Orientation Turn, Size Upright)
{
    return Turn.Transposed() ? Size{Upright.Height, Upright.Width} : Upright;
}

PixelPosition TurnedPixel(Orientation Turn, std::int64_t W, std::int64_t H, PixelPosition At)
{
    const PixelPosition T = TurnedSize(Turn, W, H);
    return Forward(AxesOf(Turn), T.X, T.Y, At);
}

PixelPosition UprightPixel(Orientation Turn, std::int64_t W, std::int64_t H, PixelPosition At)
{
    const PixelPosition T = TurnedSize(Turn, W, H);
    return Backward(AxesOf(Turn), T.X, T.Y, At);
}

Fragment TurnedRect(Orientation Turn, std::int64_t W, std::int64_t H, const Fragment& Upright)
{
    if (Upright.Width() <= 0 || Upright.Height() <= 0)
        return {};
    return Spanning(TurnedPixel(Turn, W, H, {Upright.Left, Upright.Top}),
                    TurnedPixel(Turn, W, H, {Upright.Right - 1, Upright.Bottom - 1}));
}

Fragment UprightRect(Orientation Turn, std::int64_t W, std::int64_t H, const Fragment& Turned)
{
    if (Turned.Width() <= 0 || Turned.Height() <= 0)
        return {};
    return Spanning(UprightPixel(Turn, W, H, {Turned.Left, Turned.Top}),
                    UprightPixel(Turn, W, H, {Turned.Right - 1, Turned.Bottom - 1}));
}

ImageGeometry TurnedShape(const ImageGeometry& G, Orientation Turn)
{
    ImageGeometry Shape;
    const PixelPosition T = TurnedSize(Turn, G.Width, G.Height);
    Shape.Width = T.X;
    Shape.Height = T.Y;
    Shape.BitCount = G.BitCount;
    return Shape;
}

View UprightView(const View& Turned, const ImageGeometry& G, Orientation Turn)
{
    if (Turn.Upright())
        return Turned;
    const Axes A = AxesOf(Turn);
    const PixelPosition T = TurnedSize(Turn, G.Width, G.Height);
    // A side of the turned view: the position of its first display pixel,
    // counted from the picture's left or top, its step, its pixels and the
    // picture's pixels along it. Sample positions are flipped exactly: the
    // far side's pixel, or the same pair with the weights exchanged.
    struct Side
    {
        std::uint64_t First, Step;
        int Count;
        std::int64_t Pixels;
    };
    const std::uint64_t TopMost = MaxPosition(T.Y, Turned.Shift);
    const Side Across{Turned.Left, Turned.StepX, Turned.Display.Width, T.X};
    const Side Down{TopMost - Turned.Top, Turned.StepY, Turned.Display.Height, T.Y};
    auto Flipped = [&](const Side& S, bool Flip) {
        Side Out = S;
        if (Flip)
            Out.First = MaxPosition(S.Pixels, Turned.Shift) - S.First -
                        static_cast<std::uint64_t>(std::max(S.Count - 1, 0)) * S.Step;
        return Out;
    };
    const Side X0 = Flipped(Across, A.FlipX), Y0 = Flipped(Down, A.FlipY);
    const Side& UprightAcross = A.Swap ? Y0 : X0;
    const Side& UprightDown = A.Swap ? X0 : Y0;
    View U;
    U.Shift = Turned.Shift;
    U.StepX = UprightAcross.Step;
    U.StepY = UprightDown.Step;
    U.Left = UprightAcross.First;
    U.Top = MaxPosition(G.Height, Turned.Shift) - UprightDown.First;
    U.Display = {UprightAcross.Count, UprightDown.Count};
    U.UpperLimit = G.Height;
    U.ReadRight = 0;
    return U;
}

namespace {

// The rectangle Place of Out filled from In: Out's pixel (X, Y) there is In's
// at byte First + (X - Place.Left) * AcrossStep + (Y - Place.Top) * DownStep
// (at that bit for pixels of one bit, Bytes 0). In blocks, so that the rows
// read across stay in the cache.
template <std::size_t Bytes>
void CopyTurned(const Picture& In, Picture& Out, const Fragment& Place, std::ptrdiff_t First, std::ptrdiff_t AcrossStep,
                std::ptrdiff_t DownStep)
{
    constexpr int Block = 64;
    const std::uint8_t* const Base = In.Row(0);
    const int Left = static_cast<int>(Place.Left), Top = static_cast<int>(Place.Top);
    const int Right = static_cast<int>(Place.Right), Bottom = static_cast<int>(Place.Bottom);
    for (int By = Top; By < Bottom; By += Block)
        for (int Bx = Left; Bx < Right; Bx += Block) {
            const int End = std::min(Bx + Block, Right);
            for (int Y = By; Y < std::min(By + Block, Bottom); ++Y) {
                std::uint8_t* Line = Out.Row(Y);
                std::ptrdiff_t From = First + (Bx - Left) * AcrossStep + (Y - Top) * DownStep;
                for (int X = Bx; X < End; ++X, From += AcrossStep) {
                    if constexpr (Bytes == 0) {
                        const std::uint8_t Bit = static_cast<std::uint8_t>(0x80 >> (X & 7));
                        if (Base[From >> 3] >> (7 - (From & 7)) & 1)
                            Line[X >> 3] |= Bit;
                        else
                            Line[X >> 3] &= static_cast<std::uint8_t>(~Bit);
                    } else {
                        std::memcpy(Line + static_cast<std::size_t>(X) * Bytes, Base + From, Bytes);
                    }
                }
            }
        }
}

} // namespace

void TurnBandInto(const Picture& Band, int Top, Size Upright, Orientation Turn, Picture& Turned)
{
    if (Band.IsNull() || Band.Height() <= 0)
        return;
    const Axes A = AxesOf(Turn);
    const Size To = TurnedSize(Turn, Upright);
    const Fragment Place = TurnedRect(Turn, Upright.Width, Upright.Height, {0, Top, Band.Width(), Top + Band.Height()});
    // The upright pixel under a turned one moves by whole pixels or rows
    // along each turned axis.
    const PixelPosition Start = Backward(A, To.Width, To.Height, {Place.Left, Place.Top});
    const PixelPosition NextAcross = Backward(A, To.Width, To.Height, {Place.Left + 1, Place.Top});
    const PixelPosition NextDown = Backward(A, To.Width, To.Height, {Place.Left, Place.Top + 1});
    const bool Mono = Band.Format() == PixelFormat::Mono;
    const std::ptrdiff_t Unit = Mono ? 1 : BitsPerPixel(Band.Format()) / 8;
    const std::ptrdiff_t Row = static_cast<std::ptrdiff_t>(Band.Stride()) * (Mono ? 8 : 1);
    auto Offset = [&](PixelPosition P) {
        return static_cast<std::ptrdiff_t>(P.X) * Unit + static_cast<std::ptrdiff_t>(P.Y - Top) * Row;
    };
    const std::ptrdiff_t First = Offset(Start);
    const std::ptrdiff_t Across = Offset(NextAcross) - First, Down = Offset(NextDown) - First;
    switch (Band.Format()) {
    case PixelFormat::Mono: CopyTurned<0>(Band, Turned, Place, First, Across, Down); break;
    case PixelFormat::Indexed8: CopyTurned<1>(Band, Turned, Place, First, Across, Down); break;
    case PixelFormat::Bgr24: CopyTurned<3>(Band, Turned, Place, First, Across, Down); break;
    case PixelFormat::Bgra32: CopyTurned<4>(Band, Turned, Place, First, Across, Down); break;
    case PixelFormat::None: break;
    }
}

Picture TurnPicture(const Picture& Upright, Orientation Turn)
{
    if (Turn.Upright() || Upright.IsNull())
        return Upright;
    const Size To = TurnedSize(Turn, Upright.Size());
    Picture Out(To.Width, To.Height, Upright.Format());
    if (Out.IsNull())
        throw PictureMemoryError(To.Width, To.Height);
    Out.SetPalette(Upright.Palette());
    TurnBandInto(Upright, 0, Upright.Size(), Turn, Out);
    return Out;
}
