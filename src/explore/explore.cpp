#include "explore/explore.h"

#include "viewer/kavelin_error.h"
#include "viewer/mono_average.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A progress for strips: a pan reads little and is never stopped.
class Unstoppable final : public LoadProgress
{
public:
    Unstoppable() : LoadProgress(std::chrono::hours(1)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// Upright display rows that a turned read reads at a time (LoadTurnedView).
constexpr int BandRows = 64;

// The rows of a band told as rows of the whole display.
class BandProgress final : public LoadProgress
{
public:
    BandProgress(LoadProgress& Whole, int Top, int Height)
        : LoadProgress(std::chrono::milliseconds(0)), FWhole(Whole), FTop(Top), FHeight(Height)
    {
    }
    bool RowDone(std::int64_t Y, std::int64_t, bool Percent) override { return FWhole.Row(FTop + Y, FHeight, Percent); }

private:
    LoadProgress& FWhole;
    int FTop;
    int FHeight;
};

// Whether each display pixel of Shown shows one file pixel (1:1 or larger).
bool Enlarges(const View& Shown)
{
    const std::uint64_t Unit = std::uint64_t{1} << Shown.Shift;
    return Shown.StepX <= Unit && Shown.StepY <= Unit;
}

// Copies Strip, a picture of the same format, into Display with its top-left
// pixel at (X, Y).
void Place(const Picture& Strip, Picture& Display, int X, int Y)
{
    const std::size_t Bpp = static_cast<std::size_t>(BitsPerPixel(Display.Format()) / 8);
    for (int Row = 0; Row < Strip.Height(); ++Row)
        std::memcpy(Display.Row(Y + Row) + static_cast<std::size_t>(X) * Bpp, Strip.Row(Row),
                    static_cast<std::size_t>(Strip.Width()) * Bpp);
}

} // namespace

bool PreviewNow(std::chrono::nanoseconds Elapsed, int Percent, std::chrono::nanoseconds Frame)
{
    if (Percent <= 0)
        return true;
    return Elapsed * (100 - std::min(Percent, 100)) / Percent >= Frame;
}

LoadResult UpdateView(const ImageGeometry& G, const View& From, const View& To, Picture& Display,
                      ToneChain& Tones, RowSource& Source, LoadProgress& Progress, Orientation Turn,
                      Picture Spare)
{
    const std::optional<Point> Moved = LatticeMove(From, To);
    const std::vector<ClientRect> Strips = ExposedStrips(From, To);
    const bool Whole = !Moved || (Strips.size() == 1 && Strips[0].Width() == To.Display.Width &&
                                  Strips[0].Height() == To.Display.Height);
    if (Whole || Display.IsNull()) {
        Picture Next = std::move(Spare);
        const LoadResult Read = LoadTurnedView(G, Turn, To, Source, Next, Progress);
        if (Read != LoadResult::Done)
            return Read;
        Tones.Replay(Next);
        Display = std::move(Next);
        return LoadResult::Done;
    }
    ShiftPixels(Display, Moved->X, Moved->Y);
    Unstoppable Steady;
    for (const ClientRect& Strip : Strips) {
        if (Tones.Empty() && Turn.Upright()) {
            LoadViewStrip(G, To, Strip, Source, Display, Steady);
            continue;
        }
        // The strip read as the view reads it, then given the tones.
        Picture Piece;
        LoadTurnedView(G, Turn, StripView(To, Strip), Source, Piece, Steady);
        Tones.Match(Piece);
        Place(Piece, Display, Strip.Left, Strip.Top);
    }
    return LoadResult::Done;
}

LoadResult LoadTurnedView(const ImageGeometry& G, Orientation Turn, const View& Shown, RowSource& Source,
                          Picture& Display, LoadProgress& Progress)
{
    const View Upright = UprightView(Shown, G, Turn);
    const int W = Upright.Display.Width, H = Upright.Display.Height;
    if (G.BitCount == 1 || Turn.Upright()) {
        Picture Read;
        LoadResult Result = LoadResult::Done;
        if (G.BitCount == 1 && !Enlarges(Shown) && !Turn.Upright()) {
            // Averaged in areas: the file's rectangle under the turned
            // view's cells, at the upright display size.
            const Fragment Cells = UprightRect(Turn, G.Width, G.Height, FileRectOf(Shown, TurnedShape(G, Turn)));
            Result = LoadMonoAveraged({G, Cells, Upright.Display}, Upright.Display, Source, Read, Progress);
        } else if (G.BitCount == 1) {
            Result = LoadMonoView(G, Upright, Source, Read, Progress);
        } else {
            Read = std::move(Display);
            StartView(G, Upright, Read);
            Result = LoadViewStrip(G, Upright, {0, 0, W, H}, Source, Read, Progress);
        }
        if (Result == LoadResult::Done)
            Display = TurnPicture(Read, Turn);
        return Result;
    }
    // A band of upright display rows at a time, from the bottom up as the
    // loaders read, each turned into its place while it is in the cache:
    // the upright picture is never held whole.
    Picture Next = std::move(Display);
    StartView(G, Shown, Next);
    Picture Band;
    for (int Bottom = H; Bottom > 0; Bottom -= BandRows) {
        const int Top = std::max(0, Bottom - BandRows);
        const View Part = StripView(Upright, {0, Top, W, Bottom});
        if (Band.Height() != Bottom - Top)
            StartView(G, Part, Band);
        BandProgress Rows(Progress, Top, H);
        if (LoadViewStrip(G, Part, {0, 0, W, Bottom - Top}, Source, Band, Rows) != LoadResult::Done)
            return LoadResult::Stopped;
        TurnBandInto(Band, Top, {W, H}, Turn, Next);
    }
    Display = std::move(Next);
    return LoadResult::Done;
}

Picture MonoView(const Picture& Held, const View& Shown)
{
    const int W = Shown.Display.Width, H = Shown.Display.Height;
    if (Enlarges(Shown)) {
        // Each display pixel one file pixel, enlarged.
        Picture Out(W, H, PixelFormat::Mono, 0xFF);
        if (Out.IsNull())
            throw PictureMemoryError(W, H);
        Out.SetPalette(Held.Palette());
        std::vector<std::int64_t> Column(static_cast<std::size_t>(W));
        for (int X = 0; X < W; ++X)
            Column[static_cast<std::size_t>(X)] =
                static_cast<std::int64_t>((Shown.Left + static_cast<std::uint64_t>(X) * Shown.StepX) >> Shown.Shift);
        for (int Y = 0; Y < H; ++Y) {
            const std::int64_t FromBottom =
                static_cast<std::int64_t>((Shown.Top - static_cast<std::uint64_t>(Y) * Shown.StepY) >> Shown.Shift);
            const std::uint8_t* In = Held.Row(static_cast<int>(Held.Height() - 1 - FromBottom));
            std::uint8_t* Line = Out.Row(Y);
            for (int X = 0; X < W; ++X) {
                const std::int64_t C = Column[static_cast<std::size_t>(X)];
                if (!(In[C >> 3] >> (7 - (C & 7)) & 1))
                    Line[X >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (X & 7)));
            }
        }
        return Out;
    }
    ImageGeometry Whole;
    Whole.Width = Held.Width();
    Whole.Height = Held.Height();
    return AveragedHeld(Held, FileRectOf(Shown, Whole), Shown.Display);
}

Picture AveragedHeld(const Picture& Held, const Fragment& Cells, Size Shown)
{
    // Shrunk: the file pixels the display covers, averaged in areas into
    // blends of the two colours.
    const int W = Shown.Width, H = Shown.Height;
    Picture Out(W, H, PixelFormat::Indexed8, 0xFF);
    if (Out.IsNull())
        throw PictureMemoryError(W, H);
    Out.SetPalette(BlendTable(Held.Palette()));
    // Each row from the byte that holds the first column: the bits before
    // it lie before column 0 and are left out.
    MonoAverager Average(Cells.Width(), Cells.Height(), W, H, true, static_cast<int>(Cells.Left % 8));
    AverageHeldRows(
        Average, H, [&](std::int64_t Y) { return Held.Row(static_cast<int>(Cells.Top + Y)) + Cells.Left / 8; },
        [&](int Area) { return Out.Row(Area); });
    return Out;
}

View TurnedPartView(const LoadJob& Job, Orientation Turn, bool Smooth)
{
    const ImageGeometry& G = Job.Geometry;
    return PartView(TurnedShape(G, Turn), TurnedRect(Turn, G.Width, G.Height, Job.Part), Job.Client,
                    Smooth && G.BitCount != 1, Job.Enlarge);
}

LoadResult RunTurnedLoader(LoaderKind Kind, const LoadJob& Job, Orientation Turn, RowSource& Source, Picture& Display,
                           LoadProgress& Progress)
{
    if (Turn.Upright() || Kind == LoaderKind::Mono || Kind == LoaderKind::None)
        return RunLoader(Kind, Job, Source, Display, Progress);
    const std::string Problem = PartProblem(Job.Geometry, Job.Part);
    if (!Problem.empty())
        throw KavelinError(Problem);
    const bool Smooth = Kind == LoaderKind::Smooth8 || Kind == LoaderKind::Smooth24;
    return LoadTurnedView(Job.Geometry, Turn, TurnedPartView(Job, Turn, Smooth), Source, Display, Progress);
}

Picture TurnedMonoView(const Picture& Held, const View& Shown, Orientation Turn)
{
    ImageGeometry Whole;
    Whole.Width = Held.Width();
    Whole.Height = Held.Height();
    if (Enlarges(Shown) || Turn.Upright())
        return TurnPicture(MonoView(Held, UprightView(Shown, Whole, Turn)), Turn);
    // Averaged in areas: the held rectangle under the turned view's cells.
    const Fragment Cells = UprightRect(Turn, Whole.Width, Whole.Height, FileRectOf(Shown, TurnedShape(Whole, Turn)));
    return TurnPicture(AveragedHeld(Held, Cells, TurnedSize(Turn, Shown.Display)), Turn);
}

LoadResult LoadMonoView(const ImageGeometry& G, const View& Shown, RowSource& Source, Picture& Display,
                        LoadProgress& Progress)
{
    const Fragment Cells = FileRectOf(Shown, G);
    if (!Enlarges(Shown))
        return LoadMonoAveraged({G, Cells, Shown.Display}, Shown.Display, Source, Display, Progress);
    // The file pixels the view covers, from a whole byte on, held as the
    // picture they are part of, and the view of them.
    Fragment Part = Cells;
    Part.Left -= Part.Left % 8;
    Picture Held;
    const LoadResult Read = LoadMono({G, Part, Shown.Display}, Source, Held, Progress);
    if (Read != LoadResult::Done)
        return Read;
    View Within = Shown;
    Within.Left -= static_cast<std::uint64_t>(Part.Left) << Shown.Shift;
    Within.Top -= static_cast<std::uint64_t>(G.Height - Part.Bottom) << Shown.Shift;
    Display = MonoView(Held, Within);
    return LoadResult::Done;
}
