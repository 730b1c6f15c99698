/*
 * Maps display pixels to file positions in fixed point and derives one such mapping from another.
 * Display column X reads position Left + X * StepX and display row Y reads Top - Y * StepY, with
 * file rows counted upward from the bottom; Shift gives the fraction bits, 16 for plain sampling
 * and 15 for smoothing. Zooming, centring and resizing end in ViewAt, which keeps the display
 * inside the picture, while PanView moves by whole steps. That keeps the old and new pixels on one
 * grid, so LatticeMove and ExposedStrips can tell which pixels carry over and StripView can
 * describe just the rest.
 */
#include "viewer/view.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16; // a file pixel, 16 fraction bits

// Display pixels along a side of Count pixels at Step, at most Limit.
int DisplaySide(std::int64_t Count, int Shift, std::uint64_t Step, int Limit)
{
    // Counts the steps that start at or before the last valid position: 10 file pixels at a step
    // of 2 (131072) give 655359 / 131072 + 1 = 5. Step must not be 0.
    const std::uint64_t Fit = MaxPosition(Count, Shift) / Step + 1;
    return static_cast<int>(std::min<std::uint64_t>(Fit, static_cast<std::uint64_t>(std::max(Limit, 1))));
}

// The sign is tested before the cast, since a negative Value made unsigned would be huge and come
// out as High instead of Low.
std::uint64_t Clamp(std::int64_t Value, std::uint64_t Low, std::uint64_t High)
{
    if (Value < static_cast<std::int64_t>(Low))
        return Low;
    return std::min(static_cast<std::uint64_t>(Value), High);
}

// The step of a view in 16 fraction bits: the larger of its two, which makes
// the picture fit both ways.
std::uint64_t Step16(const View& Shown) { return std::max(Shown.StepX, Shown.StepY) << (16 - Shown.Shift); }

} // namespace

// The last position a display pixel may read, for a Count of at least 1. Plain sampling may land
// anywhere in the last pixel, so 4 pixels give 4 * 65536 - 1 = 262143; smoothing stops at the
// start of the last pixel, 3 * 32768 = 98304, as no neighbour follows it to blend with.
std::uint64_t MaxPosition(std::int64_t Count, int Shift)
{
    const std::uint64_t N = static_cast<std::uint64_t>(Count);
    return Shift == 16 ? (N << 16) - 1 : (N - 1) << 15;
}

View FittedView(const ImageGeometry& G, const Fragment& Part, Size Client, bool Smooth)
{
    const std::uint64_t W = static_cast<std::uint64_t>(Part.Width());
    const std::uint64_t H = static_cast<std::uint64_t>(Part.Height());
    const std::uint64_t Bottom = static_cast<std::uint64_t>(G.Height - Part.Bottom);
    View V;
    V.Display = FitSize(Part.Width(), Part.Height(), Client);
    V.Shift = Smooth ? 15 : 16;
    // Plain sampling divides the W pixels among the display columns, smoothing the W - 1 gaps
    // between them: 100 pixels on 50 columns give a step of 131072 (2.0) or 64880 (about 1.98 in
    // 15 bits). Rounding down keeps the last column inside the part. A side of one pixel gets step
    // 0 with smoothing, which later divisions by a step must allow for.
    V.StepX = ((Smooth ? W - 1 : W) << V.Shift) / static_cast<std::uint64_t>(V.Display.Width);
    V.StepY = ((Smooth ? H - 1 : H) << V.Shift) / static_cast<std::uint64_t>(V.Display.Height);
    V.Left = static_cast<std::uint64_t>(Part.Left) << V.Shift;
    // Built up from the bottom, so that the lowest display row falls exactly on the part's bottom
    // row and what the rounded step loses is lost at the top.
    V.Top = (Bottom << V.Shift) + static_cast<std::uint64_t>(V.Display.Height - 1) * V.StepY;
    // With smoothing this is the part's top row counted from the bottom: for rows 20 to 60 of 100,
    // 100 - 60 + 40 - 1 = 79.
    V.UpperLimit = Smooth ? G.Height - Part.Bottom + Part.Height() - 1 : G.Height;
    V.ReadRight = Part.Right + 1;
    return V;
}

// A part too large for the client is shrunk by FittedView. One that fits is shown pixel for pixel
// or enlarged, and Smooth then has no effect.
View PartView(const ImageGeometry& G, const Fragment& Part, Size Client, bool Smooth, bool Enlarge)
{
    if (!FitsClient(Part.Width(), Part.Height(), Client))
        return FittedView(G, Part, Client, Smooth);
    View V;
    V.Display = {static_cast<int>(Part.Width()), static_cast<int>(Part.Height())};
    if (Enlarge) {
        // The largest scale at which the part fits, on a step of whole
        // 65536ths: every display pixel then lies on a pixel of the part.
        const double Scale = std::min({static_cast<double>(Client.Width) / static_cast<double>(Part.Width()),
                                       static_cast<double>(Client.Height) / static_cast<double>(Part.Height()),
                                       static_cast<double>(MaxZoom)});
        // Rounding the step up makes the scale a little smaller, so the part still fits. For a
        // part 100 wide in a client 250 wide, where the width decides, the step is 26215 rather
        // than 26214.4 and the display becomes 6553600 / 26215 = 249 pixels wide.
        V.StepX = V.StepY = std::max<std::uint64_t>(
            static_cast<std::uint64_t>(std::ceil(static_cast<double>(One) / Scale)), One / MaxZoom);
        V.Display = {static_cast<int>((static_cast<std::uint64_t>(Part.Width()) << 16) / V.StepX),
                     static_cast<int>((static_cast<std::uint64_t>(Part.Height()) << 16) / V.StepY)};
    }
    V.Left = static_cast<std::uint64_t>(Part.Left) << 16;
    // The top display row's cell ends at the part's top edge (cells reach
    // up from their positions).
    V.Top = (static_cast<std::uint64_t>(G.Height - Part.Top) << 16) - V.StepY;
    V.UpperLimit = G.Height;
    V.ReadRight = Part.Right;
    return V;
}

// Builds the view in which display pixel At reads position X, Y. Step, X and Y have 16 fraction
// bits whatever the smoothing, and Y counts upward from the bottom row. Near an edge of the
// picture the clamps win, and At then shows another position.
View ViewAt(const ImageGeometry& G, Size Client, std::uint64_t Step, bool Antialiasing, std::uint64_t X,
            std::uint64_t Y, Point At)
{
    View V;
    // Only a shrunk picture is smoothed. At 1:1 or larger the view keeps 16 fraction bits even
    // with Antialiasing set.
    const bool Smooth = Antialiasing && Step > One;
    V.Shift = Smooth ? 15 : 16;
    const int Down = 16 - V.Shift;
    V.StepX = V.StepY = std::max<std::uint64_t>(Step >> Down, 1);
    V.Display = {DisplaySide(G.Width, V.Shift, V.StepX, Client.Width),
                 DisplaySide(G.Height, V.Shift, V.StepY, Client.Height)};
    V.UpperLimit = G.Height;
    const std::uint64_t MaxX = MaxPosition(G.Width, V.Shift);
    const std::uint64_t MaxY = MaxPosition(G.Height, V.Shift);
    // Cannot wrap, because DisplaySide allows no more steps than fit below MaxX. For 100 columns
    // at 1:1 in a client 40 wide, this is 6553599 - 39 * 65536 = 3997695, just under 61, so the
    // display ends with columns 60 to 99.
    const std::uint64_t LeftMost = MaxX - static_cast<std::uint64_t>(V.Display.Width - 1) * V.StepX;
    const std::uint64_t TopLeast = static_cast<std::uint64_t>(V.Display.Height - 1) * V.StepY;
    V.Left = Clamp(static_cast<std::int64_t>(X >> Down) - static_cast<std::int64_t>(At.X) * static_cast<std::int64_t>(V.StepX),
                   0, LeftMost);
    // Added here but subtracted for Left, since display rows run down while file positions run up.
    // TopLeast keeps the lowest display row at position 0 or above.
    V.Top = Clamp(static_cast<std::int64_t>(Y >> Down) + static_cast<std::int64_t>(At.Y) * static_cast<std::int64_t>(V.StepY),
                  TopLeast, MaxY);
    return V;
}

// Turns display pixels into the file pixels they read, with rows counted from the top and the
// right and bottom edges exclusive. Pixels must lie within the display, as the positions are
// unsigned; an empty rectangle gives an empty fragment.
Fragment FileRectUnder(const View& Shown, const ImageGeometry& G, const ClientRect& Pixels)
{
    if (Pixels.Width() <= 0 || Pixels.Height() <= 0)
        return {};
    auto Column = [&](int X) {
        return static_cast<std::int64_t>((Shown.Left + static_cast<std::uint64_t>(X) * Shown.StepX) >> Shown.Shift);
    };
    auto RowFromTop = [&](int Y) {
        return G.Height - 1 - static_cast<std::int64_t>((Shown.Top - static_cast<std::uint64_t>(Y) * Shown.StepY) >> Shown.Shift);
    };
    // The last pixel inside is mapped and 1 added, rather than mapping the exclusive edge. At 4:1
    // from Left 0, display columns 5 and 6 both read file column 1, so the result is 1 to 2, a
    // single column.
    Fragment R{Column(Pixels.Left), RowFromTop(Pixels.Top), Column(Pixels.Right - 1) + 1, RowFromTop(Pixels.Bottom - 1) + 1};
    R.Left = std::clamp<std::int64_t>(R.Left, 0, G.Width);
    // Bounded below by the Left just clamped, so that the result cannot be inverted.
    R.Right = std::clamp<std::int64_t>(R.Right, R.Left, G.Width);
    R.Top = std::clamp<std::int64_t>(R.Top, 0, G.Height);
    R.Bottom = std::clamp<std::int64_t>(R.Bottom, R.Top, G.Height);
    return R;
}

// Gives the position in 16 fraction bits whatever the view's Shift. A point left of or below the
// picture is held at 0, but nothing bounds the other side: ViewAt's clamps do that for the views
// built from it.
FilePoint PositionAt(const View& Shown, Point At)
{
    const int Up = 16 - Shown.Shift;
    const std::int64_t X = static_cast<std::int64_t>(Shown.Left) + static_cast<std::int64_t>(At.X) * static_cast<std::int64_t>(Shown.StepX);
    const std::int64_t Y = static_cast<std::int64_t>(Shown.Top) - static_cast<std::int64_t>(At.Y) * static_cast<std::int64_t>(Shown.StepY);
    return {static_cast<std::uint64_t>(std::max<std::int64_t>(X, 0)) << Up,
            static_cast<std::uint64_t>(std::max<std::int64_t>(Y, 0)) << Up};
}

Point DisplayPointAt(const View& Shown, Size Client, Point At)
{
    const PictureArea Area = PictureAreaIn(Shown.Display, Client);
    // floor rather than a plain cast, which would pull points just outside onto the display: at a
    // Scale of 2, one client pixel left of it gives floor(-0.5) = -1, not 0.
    return {static_cast<int>(std::floor((At.X - Area.Rect.Left) / Area.Scale)),
            static_cast<int>(std::floor((At.Y - Area.Rect.Top) / Area.Scale))};
}

// A Factor above 1 enlarges. The file position under At is read from the old view first, then the
// new view is built to put it under At again.
View ZoomView(const View& Shown, const ImageGeometry& G, Size Client, Point At, double Factor, bool Antialiasing)
{
    const View Fitted = PartView(G, WholeImage(G), Client, Antialiasing);
    const std::uint64_t Now = Step16(Shown);
    // The step shrinks as the scale grows. From a step of 98304 (1.5 file pixels) a Factor of 2
    // gives 49152, which passes 65536, so the zoom stops at 1:1 and only the next call goes beyond
    // it.
    std::uint64_t Next = static_cast<std::uint64_t>(std::llround(static_cast<double>(Now) / Factor));
    // The way between shrunk and enlarged passes exactly through 1:1.
    if ((Now > One && Next < One) || (Now < One && Next > One))
        Next = One;
    // Zooming out ends at the whole picture: a step as coarse as the fitted one returns that view,
    // and At no longer matters.
    if (Next >= Step16(Fitted))
        return Fitted;
    Next = std::max<std::uint64_t>(Next, One / MaxZoom);
    const FilePoint P = PositionAt(Shown, DisplayPointAt(Shown, Client, At));
    // The next display, centred in the client too, has the point under At.
    const bool Smooth = Antialiasing && Next > One;
    const int Shift = Smooth ? 15 : 16;
    // Must follow ViewAt's own choice of smoothing and size. Place is worked out from it
    // beforehand, and At would slip off its file pixel if the two differed.
    const Size Display = {DisplaySide(G.Width, Shift, Next >> (16 - Shift), Client.Width),
                          DisplaySide(G.Height, Shift, Next >> (16 - Shift), Client.Height)};
    const ClientRect Place = PictureAreaIn(Display, Client).Rect;
    return ViewAt(G, Client, Next, Antialiasing, P.X, P.Y, {At.X - Place.Left, At.Y - Place.Top});
}

View OneToOneView(const View& Shown, const ImageGeometry& G, Size Client) { return ZoomRatioView(Shown, G, Client, 1); }

View ZoomRatioView(const View& Shown, const ImageGeometry& G, Size Client, int Zoom)
{
    // The middle of the file pixels shown, on a whole file pixel, so that
    // at 1:1 each display pixel is one of them.
    const int Up = 16 - Shown.Shift;
    // Half the display's extent from its left edge, and half down from its top edge. That top edge
    // is Top + StepY because a cell reaches up from its position: four rows at 1:1 with Top at 3
    // have their middle at 3 + 1 - 2 = 2.
    FilePoint Centre{(Shown.Left + static_cast<std::uint64_t>(Shown.Display.Width) * Shown.StepX / 2) << Up,
                     (Shown.Top + Shown.StepY - static_cast<std::uint64_t>(Shown.Display.Height) * Shown.StepY / 2) << Up};
    Centre.X -= Centre.X % One;
    Centre.Y -= Centre.Y % One;
    // Clamping Zoom first rules out a division by 0. The division rounds down, so 3 gives step
    // 21845, which ZoomText recognises as 3:1.
    return CentredView(G, Client, One / static_cast<std::uint64_t>(std::clamp(Zoom, 1, MaxZoom)), false, Centre);
}

std::uint64_t ViewStep(const View& Shown) { return Step16(Shown); }

// Puts Centre under the middle display pixel, as far as ViewAt's clamps allow. The display size is
// worked out here as ViewAt does it, since the middle pixel has to be known before the call.
View CentredView(const ImageGeometry& G, Size Client, std::uint64_t Step, bool Antialiasing, FilePoint Centre)
{
    const bool Smooth = Antialiasing && Step > One;
    const int Shift = Smooth ? 15 : 16;
    const Size Display = {DisplaySide(G.Width, Shift, Step >> (16 - Shift), Client.Width),
                          DisplaySide(G.Height, Shift, Step >> (16 - Shift), Client.Height)};
    return ViewAt(G, Client, Step, Antialiasing, Centre.X, Centre.Y, {Display.Width / 2, Display.Height / 2});
}

View PanView(const View& Shown, const ImageGeometry& G, std::int64_t Dx, std::int64_t Dy)
{
    View V = Shown;
    // FittedView and PartView set these two limits from their part. A moved view can reach past
    // that part, so they are opened up again.
    V.UpperLimit = G.Height;
    V.ReadRight = 0;
    const std::int64_t Sx = static_cast<std::int64_t>(Shown.StepX), Sy = static_cast<std::int64_t>(Shown.StepY);
    const std::int64_t Left = static_cast<std::int64_t>(Shown.Left), Top = static_cast<std::int64_t>(Shown.Top);
    const std::int64_t LeftMost =
        static_cast<std::int64_t>(MaxPosition(G.Width, Shown.Shift)) - (Shown.Display.Width - 1) * Sx;
    const std::int64_t TopLeast = (Shown.Display.Height - 1) * Sy;
    const std::int64_t MaxY = static_cast<std::int64_t>(MaxPosition(G.Height, Shown.Shift));
    // Whole display pixels only, as far as the picture reaches: dragging
    // right shows what lies to the left, dragging down what lies above.
    // A step of 0 (smoothing a side of one pixel) shows that side whole.
    auto FloorDiv = [](std::int64_t A, std::int64_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
    // Left / Sx is how far the view can go left, the FloorDiv term how far right. With Left at 10,
    // LeftMost just under 61 and a step of 1, Dx is held to -50 to 10, so a drag of 25 moves 10.
    // The 0 in both bounds keeps the range valid where Left already lies beyond LeftMost and the
    // quotient is negative.
    const std::int64_t MoveX =
        Sx == 0 ? 0
                : std::clamp<std::int64_t>(Dx, std::min<std::int64_t>(0, -FloorDiv(LeftMost - Left, Sx)),
                                           std::max<std::int64_t>(0, Left / Sx));
    const std::int64_t MoveY =
        Sy == 0 ? 0
                : std::clamp<std::int64_t>(Dy, std::min<std::int64_t>(0, -FloorDiv(Top - TopLeast, Sy)),
                                           std::max<std::int64_t>(0, FloorDiv(MaxY - Top, Sy)));
    // Opposite signs again: a drag to the right lowers Left, a drag down raises Top.
    V.Left = static_cast<std::uint64_t>(Left - MoveX * Sx);
    V.Top = static_cast<std::uint64_t>(Top + MoveY * Sy);
    return V;
}

// Keeps the scale and the file position in the middle of the display when the client changes. The
// result has one step for both directions, the larger of Shown's two.
View ResizeView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing)
{
    return CentredView(G, Client, Step16(Shown), Antialiasing,
                       PositionAt(Shown, {Shown.Display.Width / 2, Shown.Display.Height / 2}));
}

// Prepares a view for being moved. A fitted part may have two different steps or a display that
// leaves room in the client, so it is rebuilt around its middle; the whole fitted picture is left
// alone.
View MovableView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing)
{
    if (IsWholeFitted(Shown, G, Client, Antialiasing))
        return Shown;
    const View Resized = ResizeView(Shown, G, Client, Antialiasing);
    // Origin and limits are left out of the comparison. When the steps and size already agree,
    // Shown itself is returned and keeps its own Left, Top, UpperLimit and ReadRight.
    const bool Same = Shown.Shift == Resized.Shift && Shown.StepX == Resized.StepX && Shown.StepY == Resized.StepY &&
                      Shown.Display == Resized.Display;
    return Same ? Shown : Resized;
}

bool IsWholeFitted(const View& Shown, const ImageGeometry& G, Size Client, bool Smooth)
{
    // Nothing in a view marks it as fitted: it is rebuilt and compared, so the answer holds for
    // this Client and Smooth only. After a resize, ask with the client size the view was made for.
    return Shown == PartView(G, WholeImage(G), Client, Smooth);
}

Fragment FileRectOf(const View& Shown, const ImageGeometry& G)
{
    // The cells of the display's pixels, each StepX by StepY from its
    // position (rows upward), with the neighbours that smoothing blends.
    const std::uint64_t Unit = std::uint64_t{1} << Shown.Shift;
    const std::int64_t Blend = Shown.Smooth() ? 1 : 0;
    const std::uint64_t RightEdge = Shown.Left + static_cast<std::uint64_t>(Shown.Display.Width) * Shown.StepX;
    const std::uint64_t TopEdge = Shown.Top + Shown.StepY;
    const std::uint64_t Lowest = Shown.Top - static_cast<std::uint64_t>(Shown.Display.Height - 1) * Shown.StepY;
    Fragment R;
    R.Left = static_cast<std::int64_t>(Shown.Left / Unit);
    // The edges round outward to whole file pixels: an edge at 2.5 gives 3, one at exactly 2 stays
    // 2. Blend widens only the right and top sides, where positions grow.
    R.Right = std::min<std::int64_t>(static_cast<std::int64_t>((RightEdge + Unit - 1) / Unit) + Blend, G.Width);
    // Height 100 with a top edge at position 80 gives row 20 from the top. The topmost cell, or
    // the blended row, can reach above the picture, hence the 0.
    R.Top = std::max<std::int64_t>(G.Height - static_cast<std::int64_t>((TopEdge + Unit - 1) / Unit) - Blend, 0);
    R.Bottom = G.Height - static_cast<std::int64_t>(Lowest / Unit);
    return R;
}

// Reads the values ViewParameters writes: Left and Top in file pixels, Top from the top of the
// picture, Scale in display pixels per file pixel. ViewAt then puts that position at the display's
// top-left pixel, or as near as the picture allows.
View ViewOf(const ImageGeometry& G, Size Client, double Left, double Top, double Scale, bool Antialiasing)
{
    // A Scale of 0.5 gives step 131072. The upper bound, about both sides of the picture together,
    // already shrinks it to a single display pixel and keeps a tiny Scale from overflowing the
    // rounding below.
    const double Step = std::clamp(static_cast<double>(One) / Scale, static_cast<double>(One / MaxZoom),
                                   static_cast<double>(MaxPosition(G.Width, 16) + MaxPosition(G.Height, 16)));
    const double X = std::max(0.0, Left) * static_cast<double>(One);
    const double Y = std::max(0.0, static_cast<double>(G.Height - 1) - Top) * static_cast<double>(One);
    return ViewAt(G, Client, static_cast<std::uint64_t>(std::llround(Step)), Antialiasing,
                  static_cast<std::uint64_t>(std::llround(X)), static_cast<std::uint64_t>(std::llround(Y)), {0, 0});
}

std::string ViewParameters(const View& Shown, const ImageGeometry& G)
{
    // Exact to the loaders' fixed point: positions to 1/65536 of a pixel,
    // the scale to the step it came from.
    auto Text = [](double Value, int Digits, std::chars_format Format) {
        char Buffer[64];
        const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, Format, Digits).ptr;
        std::string Out(Buffer, End);
        // Zeros are cut only after a decimal point, so 12.50000 becomes 12.5 and 3.00000 becomes
        // 3, while 100 keeps its zeros. A text with an exponent is left alone, as its last zeros
        // may belong to the exponent.
        if (Out.find('.') != std::string::npos && Out.find('e') == std::string::npos) {
            Out.erase(Out.find_last_not_of('0') + 1);
            if (Out.back() == '.')
                Out.pop_back();
        }
        return Out;
    };
    const double Unit = static_cast<double>(std::uint64_t{1} << Shown.Shift);
    const double Left = static_cast<double>(Shown.Left) / Unit;
    // Can be slightly negative: at 4:1 on the top edge of 100 rows, Top is 99.75 and this gives
    // -0.75. ViewOf turns it back into 99.75.
    const double Top = static_cast<double>(G.Height - 1) - static_cast<double>(Shown.Top) / Unit;
    const double Scale = static_cast<double>(One) / static_cast<double>(Step16(Shown));
    // Five decimals are off by at most 0.000005, less than half of 1/65536, so ViewOf rounds back
    // to the same position.
    return Text(Left, 5, std::chars_format::fixed) + "," + Text(Top, 5, std::chars_format::fixed) + "," +
           Text(Scale, 12, std::chars_format::general);
}

std::string ZoomText(const View& Shown, int Digits)
{
    const std::uint64_t Step = Step16(Shown);
    const double Scale = static_cast<double>(One) / static_cast<double>(Step);
    // N:1 at the step that shows each file pixel as N display pixels (a
    // step of whole 65536ths cannot always be exactly a third, say).
    if (Step > 0 && Step <= One) {
        // The nearest whole ratio, confirmed by dividing back. Step 21845 gives 3, and 65536 / 3
        // is 21845 again, so 3:1; step 26215 gives 2, but 65536 / 2 is 32768, so it is shown as a
        // percentage.
        const std::uint64_t Whole = (One + Step / 2) / Step;
        if (Step == One / Whole)
            return std::to_string(Whole) + ":1";
    }
    // The percentage to Digits significant digits, at least in whole percents.
    const double Percent = Scale * 100;
    // The logarithm counts the digits before the point: 12.5 with Digits 3 leaves 3 - 1 - 1 = 1
    // decimal, and 250 leaves none.
    const int Decimals = std::max(0, Digits - 1 - static_cast<int>(std::floor(std::log10(Percent))));
    char Buffer[64];
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Percent, std::chars_format::fixed, Decimals).ptr;
    return std::string(Buffer, End) + "%";
}

// Tells by how many display pixels the picture moves from Shown to Next, right and down positive
// as in PanView, or none where the two do not share one pixel grid.
std::optional<Point> LatticeMove(const View& Shown, const View& Next)
{
    // UpperLimit must agree too. A smoothed fitted view therefore has no lattice move to its
    // panned copy, whose limit PanView raises, and ExposedStrips asks for the whole display.
    const bool Alike = Shown.Shift == Next.Shift && Shown.StepX == Next.StepX && Shown.StepY == Next.StepY &&
                       Shown.Display == Next.Display && Shown.UpperLimit == Next.UpperLimit;
    if (!Alike)
        return std::nullopt;
    const std::int64_t Dx = static_cast<std::int64_t>(Shown.Left) - static_cast<std::int64_t>(Next.Left);
    const std::int64_t Dy = static_cast<std::int64_t>(Next.Top) - static_cast<std::int64_t>(Shown.Top);
    // Whole display pixels of Step each; a step of 0 allows no move.
    auto Cells = [](std::int64_t Distance, std::uint64_t Step) -> std::optional<int> {
        const std::int64_t S = static_cast<std::int64_t>(Step);
        // The remainder test refuses moves by part of a pixel, and the size test keeps the cast to
        // int in range.
        if (S == 0 ? Distance != 0 : Distance % S != 0 || std::abs(Distance / S) > INT32_MAX)
            return std::nullopt;
        return S == 0 ? 0 : static_cast<int>(Distance / S);
    };
    const std::optional<int> X = Cells(Dx, Shown.StepX), Y = Cells(Dy, Shown.StepY);
    if (!X || !Y)
        return std::nullopt;
    return Point{*X, *Y};
}

std::vector<ClientRect> ExposedStrips(const View& Shown, const View& Next)
{
    const int W = Next.Display.Width, H = Next.Display.Height;
    const std::optional<Point> Moved = LatticeMove(Shown, Next);
    // With no common grid, or a move as large as the display, nothing of the old picture can be
    // kept.
    if (!Moved || std::abs(Moved->X) >= W || std::abs(Moved->Y) >= H)
        return {{0, 0, W, H}};
    // The strips do not overlap: a 100 by 80 display moved by 10, -5 needs columns 0 to 10 in
    // full, then rows 75 to 80 across columns 10 to 100. Without a move the list stays empty.
    std::vector<ClientRect> Strips;
    // Columns the old display does not hold, all rows; then rows it does not
    // hold, across the columns it does.
    const int KeptLeft = std::max(0, Moved->X), KeptRight = std::min(W, W + Moved->X);
    if (Moved->X > 0)
        Strips.push_back({0, 0, Moved->X, H});
    else if (Moved->X < 0)
        Strips.push_back({W + Moved->X, 0, W, H});
    if (Moved->Y > 0)
        Strips.push_back({KeptLeft, 0, KeptRight, Moved->Y});
    else if (Moved->Y < 0)
        Strips.push_back({KeptLeft, H + Moved->Y, KeptRight, H});
    return Strips;
}

// The view of one strip alone. Steps and Shift stay the same and only the origin moves by whole
// steps, so each pixel reads the same position as it would in the full display.
View StripView(const View& Shown, const ClientRect& Strip)
{
    View V = Shown;
    V.Left += static_cast<std::uint64_t>(Strip.Left) * Shown.StepX;
    V.Top -= static_cast<std::uint64_t>(Strip.Top) * Shown.StepY;
    V.Display = {Strip.Width(), Strip.Height()};
    V.ReadRight = 0;
    return V;
}

DisplayMapping MapBetween(const View& Shown, const View& Next)
{
    // Both in 16 fraction bits. A step of 0 (smoothing a side of one pixel)
    // is one display pixel over that file pixel.
    const double A = static_cast<double>(std::uint64_t{1} << (16 - Shown.Shift));
    const double B = static_cast<double>(std::uint64_t{1} << (16 - Next.Shift));
    auto Cell = [](std::uint64_t Step, double Unit) { return Step == 0 ? static_cast<double>(One) : static_cast<double>(Step) * Unit; };
    DisplayMapping M;
    // Pixel X of the old display lies at X * ScaleX + OffsetX in the new one. From 1:1 with Left
    // 10 to 2:1 with Left 20, the scale is 2 and the offset -20, so old column 15, file column 25,
    // lands on column 10.
    M.ScaleX = Cell(Shown.StepX, A) / Cell(Next.StepX, B);
    M.ScaleY = Cell(Shown.StepY, A) / Cell(Next.StepY, B);
    M.OffsetX = (static_cast<double>(Shown.Left) * A - static_cast<double>(Next.Left) * B) / Cell(Next.StepX, B);
    // The difference is taken the other way round than for X, because Top falls as display rows go
    // down.
    M.OffsetY = (static_cast<double>(Next.Top) * B - static_cast<double>(Shown.Top) * A) / Cell(Next.StepY, B);
    return M;
}
