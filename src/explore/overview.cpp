#include "explore/overview.h"

#include <algorithm>

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16; // a file pixel, 16 fraction bits

// The whole steps n that bring From + n * Step nearest to To, the lower of
// two as near (so that a view's sample lands in the file pixel whose middle
// To is); 0 for a step of 0.
std::int64_t StepsToward(std::int64_t From, std::int64_t To, std::uint64_t Step)
{
    if (Step == 0)
        return 0;
    const std::int64_t S = static_cast<std::int64_t>(Step);
    const std::int64_t Distance = To - From + (S - 1) / 2;
    return Distance >= 0 ? Distance / S : -((-Distance + S - 1) / S);
}

} // namespace

Size OverviewBounds(Size Area) { return {std::max(1, Area.Width / 5), std::max(1, Area.Height / 5)}; }

View OverviewView(const ImageGeometry& G, Size Bounds) { return PartView(G, WholeImage(G), Bounds, false); }

LoadJob OverviewJob(const ImageGeometry& G, Size Bounds) { return {G, WholeImage(G), Bounds}; }

LoaderKind OverviewLoader(const ImageGeometry& G, Size Bounds)
{
    if (G.BitCount == 1)
        return LoaderKind::MonoFitted;
    return ChooseLoader(G.BitCount, FitsClient(G.Width, G.Height, Bounds), false);
}

LoadResult LoadOverview(const ImageGeometry& G, Size Bounds, RowSource& Source, Picture& Display,
                        LoadProgress& Progress)
{
    return RunLoader(OverviewLoader(G, Bounds), OverviewJob(G, Bounds), Source, Display, Progress);
}

ClientRect OverviewMark(const View& Overview, const ImageGeometry& G, const Fragment& Part)
{
    // The overview samples (16 fraction bits): its pixel x holds the
    // positions from Left + x * StepX on, its row y (from the top) those from
    // Top - y * StepY upward.
    const int W = Overview.Display.Width, H = Overview.Display.Height;
    const std::uint64_t BottomSample = Overview.Top - static_cast<std::uint64_t>(H - 1) * Overview.StepY;
    auto Column = [&](std::uint64_t Position) {
        const std::uint64_t From = Position > Overview.Left ? Position - Overview.Left : 0;
        return static_cast<std::int64_t>(std::min<std::uint64_t>(From / Overview.StepX, static_cast<std::uint64_t>(W - 1)));
    };
    auto Row = [&](std::uint64_t Position) {
        const std::uint64_t Up = Position > BottomSample ? (Position - BottomSample) / Overview.StepY : 0;
        return H - 1 - static_cast<std::int64_t>(std::min<std::uint64_t>(Up, static_cast<std::uint64_t>(H - 1)));
    };
    // Part's first and last columns, and its top and bottom rows counted
    // from the bottom, inside the picture.
    const std::int64_t First = std::clamp<std::int64_t>(Part.Left, 0, G.Width - 1);
    const std::int64_t Last = std::clamp<std::int64_t>(Part.Right - 1, First, G.Width - 1);
    const std::int64_t Highest = std::clamp<std::int64_t>(Part.Top, 0, G.Height - 1);
    const std::int64_t Lowest = std::clamp<std::int64_t>(Part.Bottom - 1, Highest, G.Height - 1);
    const std::uint64_t TopRow = static_cast<std::uint64_t>(G.Height - 1 - Highest);
    const std::uint64_t BottomRow = static_cast<std::uint64_t>(G.Height - 1 - Lowest);
    const std::int64_t Left = Column(static_cast<std::uint64_t>(First) * One);
    const std::int64_t Right = Column(static_cast<std::uint64_t>(Last + 1) * One - 1) + 1;
    const std::int64_t Top = Row((TopRow + 1) * One - 1);
    const std::int64_t Bottom = Row(BottomRow * One) + 1;
    return {static_cast<int>(Left), static_cast<int>(Top), static_cast<int>(Right), static_cast<int>(Bottom)};
}

FilePoint OverviewPoint(const View& Overview, Point At)
{
    const Point Inside{std::clamp(At.X, 0, Overview.Display.Width - 1), std::clamp(At.Y, 0, Overview.Display.Height - 1)};
    // A cell reaches right and up from the file pixel it shows; the point
    // is the middle of the file pixel at the middle of the cell, of two
    // there the one right of it and the one below it, as the screen shows
    // them (rows count up from the bottom here).
    const FilePoint Sample = PositionAt(Overview, Inside);
    auto Middle = [](std::uint64_t Position) { return Position / One * One + One / 2; };
    return {Middle(Sample.X + Overview.StepX / 2), Middle(Sample.Y + Overview.StepY / 2 - 1)};
}

View CentredOn(const View& Shown, const ImageGeometry& G, FilePoint At)
{
    // Positions in the view's own fraction bits.
    const int Down = 16 - Shown.Shift;
    const std::int64_t MiddleX = static_cast<std::int64_t>(Shown.Left) +
                                 static_cast<std::int64_t>(Shown.Display.Width / 2) * static_cast<std::int64_t>(Shown.StepX);
    const std::int64_t MiddleY = static_cast<std::int64_t>(Shown.Top) -
                                 static_cast<std::int64_t>(Shown.Display.Height / 2) * static_cast<std::int64_t>(Shown.StepY);
    const std::int64_t X = static_cast<std::int64_t>(At.X >> Down), Y = static_cast<std::int64_t>(At.Y >> Down);
    // A drag to the right shows what lies to the left, a drag down what lies
    // above: the middle moves against the drag.
    return PanView(Shown, G, -StepsToward(MiddleX, X, Shown.StepX), StepsToward(MiddleY, Y, Shown.StepY));
}
