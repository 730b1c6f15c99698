#include "viewer/loaders.h"

#include "platform/platform.h"
#include "viewer/kavelin_error.h"
#include "viewer/mono_average.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

LoadProgress::LoadProgress(std::chrono::milliseconds Interval)
    : FInterval(Interval), FLast(std::chrono::steady_clock::now())
{
}

bool LoadProgress::Row(std::int64_t Y, std::int64_t Height, bool Percent)
{
    if (FInterval.count() > 0) {
        const auto Now = std::chrono::steady_clock::now();
        if (Now - FLast < FInterval)
            return true;
        FLast = Now;
    }
    return RowDone(Y, Height, Percent);
}

bool HoldMonoWhole(const ImageGeometry& G, std::uint64_t FileSize, std::uint64_t MemoryLimit)
{
    constexpr std::uint64_t AnyFile = 16 << 20;
    const std::uint64_t Held = FileSize > G.OffBits ? FileSize - G.OffBits : 0;
    // The bitmap's rows are as long as the file's (a 1-bit stride is below
    // 2^29 and a height at most 2^31, so the product fits).
    const std::uint64_t Bitmap = G.Stride * static_cast<std::uint64_t>(G.Height);
    return Bitmap <= MemoryLimit && Bitmap <= std::max(AnyFile, 2 * Held);
}

LoaderKind ChooseWholeLoader(const ImageGeometry& G, Size Client, bool Antialiasing, std::uint64_t FileSize)
{
    const LoaderKind Kind = ChooseLoader(G.BitCount, FitsClient(G.Width, G.Height, Client), Antialiasing);
    if (Kind == LoaderKind::Mono && !HoldMonoWhole(G, FileSize, platform::PhysicalMemoryBytes() / 2))
        return LoaderKind::MonoFitted;
    return Kind;
}

LoaderKind ChooseFragmentLoader(int BitCount, bool Fits, bool Antialiasing)
{
    return BitCount == 8 || BitCount == 24 ? ChooseLoader(BitCount, Fits, Antialiasing) : LoaderKind::None;
}

LoaderKind ChooseLoader(int BitCount, bool Fits, bool Antialiasing)
{
    switch (BitCount) {
    case 1: return LoaderKind::Mono;
    case 8: return Fits ? LoaderKind::Full8 : Antialiasing ? LoaderKind::Smooth8 : LoaderKind::Scaled8;
    case 24: return Fits ? LoaderKind::Full24 : Antialiasing ? LoaderKind::Smooth24 : LoaderKind::Scaled24;
    default: return LoaderKind::None;
    }
}

std::vector<Rgb> ReadColorTable(RowSource& Source, std::uint64_t Offset)
{
    std::uint8_t Bytes[1024];
    const std::size_t Got = Source.ReadAt(Offset, Bytes, sizeof Bytes);
    std::vector<Rgb> Table(256);
    std::uint8_t Group[4] = {0, 0, 0, 0};
    for (std::size_t I = 0; I < 256; ++I) {
        const std::size_t Start = I * 4;
        if (Start < Got)
            std::memcpy(Group, Bytes + Start, std::min<std::size_t>(4, Got - Start));
        Table[I] = MakeRgb(Group[2], Group[1], Group[0]);
    }
    return Table;
}

namespace {

// A new display picture with every byte of its rows Fill, or an error when
// its memory cannot be had.
Picture NewDisplay(std::int64_t W, std::int64_t H, PixelFormat Format, std::uint8_t Fill)
{
    Picture Display;
    if (W > 0 && H > 0 && W <= INT32_MAX && H <= INT32_MAX)
        Display = Picture(static_cast<int>(W), static_cast<int>(H), Format, Fill);
    if (Display.IsNull())
        throw PictureMemoryError(W, H);
    return Display;
}

// A white display of 1 or 24 bits.
Picture WhiteDisplay(std::int64_t W, std::int64_t H, PixelFormat Format)
{
    Picture Display = NewDisplay(W, H, Format, 0xFF);
    if (Format == PixelFormat::Mono)
        Display.SetPalette({MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)});
    return Display;
}

// An 8-bit display with the colour table Table, its rows the colour nearest
// to white.
Picture IndexedDisplay(std::int64_t W, std::int64_t H, std::vector<Rgb> Table)
{
    int Best = 0;
    int BestDistance = INT32_MAX;
    for (int I = 0; I < static_cast<int>(Table.size()); ++I) {
        const Rgb C = Table[static_cast<std::size_t>(I)];
        const int R = 255 - RedOf(C), G = 255 - GreenOf(C), B = 255 - BlueOf(C);
        const int Distance = R * R + G * G + B * B;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = I;
        }
    }
    Picture Display = NewDisplay(W, H, PixelFormat::Indexed8, static_cast<std::uint8_t>(Best));
    Display.SetPalette(std::move(Table));
    return Display;
}

std::vector<Rgb> GreyTable()
{
    std::vector<Rgb> Table(256);
    for (int I = 0; I < 256; ++I)
        Table[static_cast<std::size_t>(I)] = MakeRgb(I, I, I);
    return Table;
}

void RequirePart(const LoadJob& Job)
{
    const std::string Problem = PartProblem(Job.Geometry, Job.Part);
    if (!Problem.empty())
        throw KavelinError(Problem);
}

// The part's file rows, for display rows counted from the bottom.
std::int64_t BottomFileRow(const LoadJob& Job) { return Job.Geometry.Height - Job.Part.Bottom; }

// The rows K (0 being the part's bottom row) whose reads, Start bytes into the
// row, begin inside a file of FileSize bytes: First up to Last.
std::pair<std::int64_t, std::int64_t> HeldRows(const LoadJob& Job, std::uint64_t FileSize, std::uint64_t Start)
{
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t H = Job.Part.Height();
    const std::int64_t Held = G.StoredRowsHeld(FileSize, Start);
    const std::int64_t Bottom = BottomFileRow(Job);
    if (!G.TopDown)
        return {0, std::clamp<std::int64_t>(Held - Bottom, 0, H)};
    return {std::clamp<std::int64_t>(G.Height - Bottom - Held, 0, H), H};
}

// Sampled columns closer together than this many bytes are read in one run:
// the bytes between cost less to read than another read would.
constexpr std::uint64_t RunGap = 2048;

// A run of bytes of a file row that a fitting load reads, and where it lies in
// the load's row buffer, which holds the runs one after the other.
struct ColumnRun
{
    std::uint64_t Start;  // in the file row
    std::uint64_t Count;
    std::uint64_t Packed; // in the row buffer
};

// Where a fitting load takes each display column from: the runs it reads of
// every sampled file row, the offset of each display column's pixel in the
// row buffer and, for smoothing, the weight of its right-hand neighbour.
struct ColumnPlan
{
    std::vector<ColumnRun> Runs;
    std::vector<std::size_t> At;
    std::vector<std::uint16_t> Fraction;
    std::uint64_t Packed = 0;  // bytes of the row buffer's runs
    bool Contiguous = false;   // each display column the file column after the one before
};

// The display columns X0 up to X1 of View: display column x shows file
// column pos / 2^Shift at pos = Left + x * StepX; smoothing blends it with the
// column after it with weight pos mod 32768.
ColumnPlan PlanColumns(const View& Shown, const ImageGeometry& G, int Bpp, int X0, int X1)
{
    const std::uint64_t Stride = G.Stride;
    const std::uint64_t Pixel = static_cast<std::uint64_t>(Bpp);
    const bool Smooth = Shown.Smooth();
    ColumnPlan Plan;
    std::vector<std::uint64_t> Columns(static_cast<std::size_t>(X1 - X0));
    if (Smooth)
        Plan.Fraction.resize(Columns.size());
    std::uint64_t Pos = Shown.Left + static_cast<std::uint64_t>(X0) * Shown.StepX;
    std::uint64_t RunStart = (Pos >> Shown.Shift) * Pixel;
    std::uint64_t RunEnd = RunStart;
    auto Close = [&] {
        Plan.Runs.push_back({RunStart, RunEnd - RunStart, Plan.Packed});
        Plan.Packed += RunEnd - RunStart;
    };
    for (std::size_t X = 0; X < Columns.size(); ++X, Pos += Shown.StepX) {
        const std::uint64_t C = Pos >> Shown.Shift;
        Columns[X] = C;
        if (Smooth)
            Plan.Fraction[X] = static_cast<std::uint16_t>(Pos & 0x7FFF);
        const std::uint64_t From = C * Pixel;
        const std::uint64_t To = std::min(Stride, (C + (Smooth ? 2 : 1)) * Pixel);
        if (From > RunEnd + RunGap) {
            Close();
            RunStart = From;
        }
        RunEnd = std::max(RunEnd, To);
    }
    // Where the columns lie close together, a fitted part's read ends where
    // the part does, one column on.
    if (Shown.ReadRight > 0) {
        const std::uint64_t Tail = std::min(Stride, static_cast<std::uint64_t>(Shown.ReadRight) * Pixel);
        if (Tail > RunEnd && Tail - RunEnd <= RunGap)
            RunEnd = Tail;
    }
    Close();
    Plan.At.resize(Columns.size());
    std::size_t Run = 0;
    for (std::size_t X = 0; X < Columns.size(); ++X) {
        const std::uint64_t From = Columns[X] * Pixel;
        while (From >= Plan.Runs[Run].Start + Plan.Runs[Run].Count)
            ++Run;
        Plan.At[X] = static_cast<std::size_t>(Plan.Runs[Run].Packed + From - Plan.Runs[Run].Start);
    }
    Plan.Contiguous = !Smooth && !Plan.At.empty();
    for (std::size_t X = 1; X < Plan.At.size() && Plan.Contiguous; ++X)
        Plan.Contiguous = Plan.At[X] == Plan.At[X - 1] + Pixel;
    return Plan;
}

// The file rows (counted from the bottom) of display row Y of View: sampling,
// the row at Top - Y * StepY; smoothing, the pair around it, whose upper row
// is the lower one again from the view's upper limit on. Fraction: the weight
// of the upper row.
struct RowPair
{
    std::int64_t Lower;
    std::int64_t Upper;
    std::uint32_t Fraction;
};

RowPair RowsOf(const View& Shown, int Y)
{
    const std::uint64_t Pos = Shown.Top - static_cast<std::uint64_t>(Y) * Shown.StepY;
    const std::int64_t Lower = static_cast<std::int64_t>(Pos >> Shown.Shift);
    if (!Shown.Smooth())
        return {Lower, Lower, 0};
    return {Lower, Lower + 1 < Shown.UpperLimit ? Lower + 1 : Lower, static_cast<std::uint32_t>(Pos & 0x7FFF)};
}

// The file rows that display rows Y0 up to Y1 of View read, in the order in
// which they are read: from the bottom display row up; smoothing reads two
// for each display row, sampling reads a row once for the display rows in a
// row that show it.
std::vector<std::int64_t> PlanRows(const View& Shown, int Y0, int Y1)
{
    std::vector<std::int64_t> Rows;
    Rows.reserve(static_cast<std::size_t>(Shown.Smooth() ? 2 * (Y1 - Y0) : Y1 - Y0));
    for (int Y = Y1 - 1; Y >= Y0; --Y) {
        const RowPair Pair = RowsOf(Shown, Y);
        if (Shown.Smooth()) {
            Rows.push_back(Pair.Lower);
            Rows.push_back(Pair.Upper);
        } else if (Rows.empty() || Rows.back() != Pair.Lower) {
            Rows.push_back(Pair.Lower);
        }
    }
    return Rows;
}

bool IsSmoothing(LoaderKind Kind) { return Kind == LoaderKind::Smooth8 || Kind == LoaderKind::Smooth24; }

// The file rows of a fitting load, read in order, the runs of each into the
// row buffer; the reads are announced to the source a window ahead, so that a
// file on disk has several reads in flight while the load works. Reads that
// would begin past the end of the file are not made.
class RowReader
{
public:
    RowReader(RowSource& Source, const ImageGeometry& Geometry, std::vector<std::int64_t> Rows,
              const std::vector<ColumnRun>& Runs)
        : FSource(Source), FGeometry(Geometry), FRows(std::move(Rows)), FRuns(Runs)
    {
    }

    // Reads the runs of the next row into Row, a buffer of the plan's size.
    void ReadNext(std::uint8_t* Row)
    {
        const std::size_t Limit = std::min(FRows.size() * FRuns.size(), (FNext + 1) * FRuns.size() + Window);
        for (; FHinted < Limit; ++FHinted) {
            const FileSpan Read = Span(FHinted / FRuns.size(), FHinted % FRuns.size());
            if (Read.Position < FSource.Size())
                FSource.WillNeed(Read.Position, Read.Count);
        }
        for (std::size_t Run = 0; Run < FRuns.size(); ++Run) {
            const FileSpan Read = Span(FNext, Run);
            if (Read.Position < FSource.Size())
                FSource.ReadAt(Read.Position, Row + FRuns[Run].Packed, static_cast<std::size_t>(Read.Count));
        }
        ++FNext;
    }

private:
    FileSpan Span(std::size_t Row, std::size_t Run) const
    {
        return {FGeometry.RowOffset(FRows[Row]) + FRuns[Run].Start, FRuns[Run].Count};
    }

    static constexpr std::size_t Window = 32;
    RowSource& FSource;
    const ImageGeometry& FGeometry;
    std::vector<std::int64_t> FRows;
    const std::vector<ColumnRun>& FRuns;
    std::size_t FNext = 0;   // the row read next
    std::size_t FHinted = 0; // reads announced so far, counted over rows and runs
};

// A zeroed row buffer for the runs of a plan, with room behind them for the
// right-hand neighbour of a 1-pixel-wide picture, which smoothing reads with
// weight 0.
std::vector<std::uint8_t> RowBuffer(const ColumnPlan& Plan)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(Plan.Packed) + 8);
}

// Direct: every row of the part that the file holds read straight into its
// display row; the rows past the end of the file keep the colour the bitmap
// was made with and are not read (a tiny file may claim billions of rows).
LoadResult LoadDirect(const LoadJob& Job, RowSource& Source, Picture& Display, PixelFormat Format,
                      LoadProgress& Progress)
{
    RequirePart(Job);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    Display = Format == PixelFormat::Indexed8 ? IndexedDisplay(W, H, ReadColorTable(Source, G.PaletteOffset))
                                              : WhiteDisplay(W, H, Format);
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) * G.BitCount / 8;
    const std::size_t Count = static_cast<std::size_t>((static_cast<std::uint64_t>(W) * G.BitCount + 7) / 8);
    const std::int64_t Bottom = BottomFileRow(Job);
    const auto [First, Last] = HeldRows(Job, Source.Size(), Start);
    for (std::int64_t K = First; K < Last; ++K) {
        const int Y = static_cast<int>(H - 1 - K);
        Source.ReadAt(G.RowOffset(Bottom + K) + Start, Display.Row(Y), Count);
        if (!Progress.Row(Y, H, false))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// Sampling: display pixel (x, y) of the strip is the file pixel at the
// column and row that PlanColumns and RowsOf give; a file row that shows in
// several display rows one after the other is read once.
template <int Bpp>
LoadResult SampleStrip(const View& Shown, const ClientRect& Strip, const ImageGeometry& G, RowSource& Source,
                       Picture& Display, LoadProgress& Progress)
{
    const ColumnPlan Columns = PlanColumns(Shown, G, Bpp, Strip.Left, Strip.Right);
    std::vector<std::uint8_t> Buffer = RowBuffer(Columns);
    std::uint8_t* const Row = Buffer.data();
    RowReader Rows(Source, G, PlanRows(Shown, Strip.Top, Strip.Bottom), Columns.Runs);
    std::int64_t Read = -1;
    for (int Y = Strip.Bottom - 1; Y >= Strip.Top; --Y) {
        const std::int64_t FileRow = RowsOf(Shown, Y).Lower;
        if (FileRow != Read) {
            Rows.ReadNext(Row);
            Read = FileRow;
        }
        std::uint8_t* Out = Display.Row(Y) + static_cast<std::size_t>(Strip.Left) * Bpp;
        const std::size_t Count = Columns.At.size();
        if (Columns.Contiguous) {
            // At 1:1 the pixels lie side by side as in the file.
            std::memcpy(Out, Row + Columns.At[0], Count * Bpp);
        } else {
            // A 24-bit pixel is moved as 4 bytes, whose last the next pixel
            // writes over (the row buffer has room behind its last pixel);
            // the strip's last pixel as its own 3.
            std::size_t X = 0;
            if constexpr (Bpp == 3)
                for (; X + 1 < Count; ++X, Out += 3)
                    std::memcpy(Out, Row + Columns.At[X], 4);
            for (; X < Count; ++X, Out += Bpp)
                std::memcpy(Out, Row + Columns.At[X], Bpp);
        }
        if (!Progress.Row(Y - Strip.Top, Strip.Height(), true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// The colour of a pixel that smoothing blends, at an offset of the row buffer:
// the bytes of a 24-bit pixel, or the palette entry of an 8-bit index; blue,
// green, red.
struct Bgr24
{
    static constexpr int Bpp = 3;
    const std::uint8_t* operator()(const std::uint8_t* Row, std::size_t At) const { return Row + At; }
};

struct PaletteBgr
{
    static constexpr int Bpp = 1;
    const FilePalette* Palette;
    const std::uint8_t* operator()(const std::uint8_t* Row, std::size_t At) const
    {
        return &(*Palette)[Row[At]].Blue;
    }
};

// Smoothing, 15 fraction bits: the blend of the 2 x 2 file pixels around each
// sample point, with integer weights that sum to 32768.
template <class Pixel>
LoadResult SmoothStrip(const View& Shown, const ClientRect& Strip, const ImageGeometry& G, RowSource& Source,
                       Picture& Display, Pixel At, LoadProgress& Progress)
{
    const ColumnPlan Columns = PlanColumns(Shown, G, Pixel::Bpp, Strip.Left, Strip.Right);
    std::vector<std::uint8_t> BufferA = RowBuffer(Columns);
    std::vector<std::uint8_t> BufferB = RowBuffer(Columns);
    std::uint8_t* const A = BufferA.data();
    std::uint8_t* const B = BufferB.data();
    RowReader Rows(Source, G, PlanRows(Shown, Strip.Top, Strip.Bottom), Columns.Runs);
    for (int Y = Strip.Bottom - 1; Y >= Strip.Top; --Y) {
        Rows.ReadNext(A);
        Rows.ReadNext(B);
        const std::uint32_t Fy = RowsOf(Shown, Y).Fraction;
        const std::uint32_t Gy = 32768 - Fy;
        std::uint8_t* Out = Display.Row(Y) + static_cast<std::size_t>(Strip.Left) * 3;
        for (std::size_t X = 0; X < Columns.At.size(); ++X, Out += 3) {
            const std::uint32_t Fx = Columns.Fraction[X];
            const std::size_t C = Columns.At[X];
            const std::uint32_t WA = (Fx * Gy) >> 15;
            const std::uint32_t W1 = Gy - WA;
            const std::uint32_t WB = (Fx * Fy) >> 15;
            const std::uint32_t W2 = Fy - WB;
            const std::uint8_t* P1 = At(A, C);
            const std::uint8_t* P2 = At(A, C + Pixel::Bpp);
            const std::uint8_t* P3 = At(B, C);
            const std::uint8_t* P4 = At(B, C + Pixel::Bpp);
            for (int K = 0; K < 3; ++K)
                Out[K] = static_cast<std::uint8_t>((P1[K] * W1 + P2[K] * WA + P3[K] * W2 + P4[K] * WB) >> 15);
        }
        if (!Progress.Row(Y - Strip.Top, Strip.Height(), true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

ClientRect Whole(const View& Shown) { return {0, 0, Shown.Display.Width, Shown.Display.Height}; }

// A fitting load: the part fitted into the client area, read as that view.
LoadResult LoadFitted(const LoadJob& Job, bool Smooth, RowSource& Source, Picture& Display, FilePalette& Palette,
                      LoadProgress& Progress)
{
    RequirePart(Job);
    const View Shown = FittedView(Job.Geometry, Job.Part, Job.Client, Smooth);
    const LoadResult Started = StartView(Job.Geometry, Shown, Source, Display, Palette);
    if (Started != LoadResult::Done)
        return Started;
    return LoadViewStrip(Job.Geometry, Shown, Whole(Shown), Source, Display, Palette, Progress);
}

// Rows of a 1-bit picture shorter than this are read several at a time.
constexpr std::uint64_t BlockBytes = 1 << 20;

} // namespace

LoadResult LoadMonoFitted(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const Size Fitted = FitsClient(W, H, Job.Client) ? Size{static_cast<int>(W), static_cast<int>(H)}
                                                     : FitSize(W, H, Job.Client);
    return LoadMonoAveraged(Job, Fitted, Source, Display, Progress);
}

LoadResult LoadMonoAveraged(const LoadJob& Job, Size Shown, RowSource& Source, Picture& Display,
                            LoadProgress& Progress)
{
    // The part may start inside a byte: the reads start at the byte.
    LoadJob FromByte = Job;
    if (FromByte.Part.Left > 0)
        FromByte.Part.Left -= FromByte.Part.Left % 8;
    RequirePart(FromByte);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const int Th = Shown.Height;
    Display = IndexedDisplay(Shown.Width, Th, GreyTable());
    MonoAverager Average(W, H, Shown.Width, Th);

    // The area rows are finished in the order the file's rows come: from the
    // bottom for rows stored bottom-up, from the top for rows stored top-down;
    // the percentage rises either way.
    int Finished = 0;
    auto AreaAt = [&](int I) { return G.TopDown ? I : Th - 1 - I; };
    auto FinishUpTo = [&](int Area) {
        for (; Finished < Th && AreaAt(Finished) != Area; ++Finished) {
            Average.Finish(AreaAt(Finished), Display.Row(AreaAt(Finished)));
            if (!Progress.Row(Th - 1 - Finished, Th, true))
                return false;
        }
        return true;
    };

    // Reads start at the byte that holds the part's first column, Skip
    // columns before it.
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) / 8;
    const std::int64_t Skip = Job.Part.Left % 8;
    const std::uint64_t Count = (static_cast<std::uint64_t>(Skip + W) + 7) / 8;
    const std::int64_t Bottom = BottomFileRow(Job);
    const auto [First, Last] = HeldRows(Job, Source.Size(), Start);
    // The I-th held row in the order the file stores them, 0 being the part's
    // bottom row.
    auto RowK = [&, First = First, Last = Last](std::int64_t I) { return G.TopDown ? Last - 1 - I : First + I; };
    auto AddRow = [&](std::int64_t K, const std::uint8_t* Bytes, std::uint64_t Got) {
        if (!FinishUpTo(Average.AreaRow(H - 1 - K)))
            return false;
        const std::int64_t Seen = std::min(static_cast<std::int64_t>(Got * 8), Skip + W) - Skip;
        Average.AddBits(Bytes, -Skip, Skip + Seen);
        Average.EndRow(Seen);
        return true;
    };

    // Short rows that lie close together are read a block at a time; a long
    // row is read a block at a time too.
    const bool Together = Count < BlockBytes && G.Stride - Count <= RunGap;
    std::vector<std::uint8_t> Block(static_cast<std::size_t>(Together ? BlockBytes : std::min(BlockBytes, Count)));
    const std::int64_t Rows = Last - First;
    for (std::int64_t I = 0; I < Rows;) {
        if (Together) {
            const std::int64_t N = std::min<std::int64_t>(
                Rows - I, 1 + static_cast<std::int64_t>((BlockBytes - Count) / G.Stride));
            const std::uint64_t Span = static_cast<std::uint64_t>(N - 1) * G.Stride + Count;
            const std::uint64_t Got = Source.ReadAt(G.RowOffset(Bottom + RowK(I)) + Start, Block.data(),
                                                    static_cast<std::size_t>(Span));
            for (std::int64_t J = 0; J < N; ++J) {
                const std::uint64_t At = static_cast<std::uint64_t>(J) * G.Stride;
                if (!AddRow(RowK(I + J), Block.data() + At, Got > At ? std::min(Count, Got - At) : 0))
                    return LoadResult::Stopped;
            }
            I += N;
            continue;
        }
        const std::int64_t K = RowK(I++);
        if (!FinishUpTo(Average.AreaRow(H - 1 - K)))
            return LoadResult::Stopped;
        std::int64_t Seen = 0;
        for (std::uint64_t Offset = 0; Offset < Count; Offset += BlockBytes) {
            const std::size_t Want = static_cast<std::size_t>(std::min(BlockBytes, Count - Offset));
            const std::size_t Got = Source.ReadAt(G.RowOffset(Bottom + K) + Start + Offset, Block.data(), Want);
            const std::uint64_t Bits = std::min<std::uint64_t>(Got * 8, static_cast<std::uint64_t>(Skip + W) - Offset * 8);
            Average.AddBits(Block.data(), static_cast<std::int64_t>(Offset * 8) - Skip, static_cast<std::int64_t>(Bits));
            Seen = static_cast<std::int64_t>(Offset * 8 + Bits) - Skip;
            if (Got < Want)
                break;
        }
        Average.EndRow(Seen);
    }
    return FinishUpTo(-1) ? LoadResult::Done : LoadResult::Stopped;
}

LoadResult LoadMono(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, PixelFormat::Mono, Progress);
}

LoadResult LoadFull8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, PixelFormat::Indexed8, Progress);
}

LoadResult LoadFull24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, PixelFormat::Bgr24, Progress);
}

LoadResult LoadScaled8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    FilePalette Unused;
    return LoadFitted(Job, false, Source, Display, Unused, Progress);
}

LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    FilePalette Unused;
    return LoadFitted(Job, false, Source, Display, Unused, Progress);
}

LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, Picture& Display, FilePalette& Palette,
                       LoadProgress& Progress)
{
    return LoadFitted(Job, true, Source, Display, Palette, Progress);
}

LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    FilePalette Unused;
    return LoadFitted(Job, true, Source, Display, Unused, Progress);
}

LoadResult RunLoader(LoaderKind Kind, const LoadJob& Job, RowSource& Source, Picture& Display,
                     FilePalette& Palette, LoadProgress& Progress)
{
    switch (Kind) {
    case LoaderKind::None: return LoadResult::Stopped;
    case LoaderKind::Mono: return LoadMono(Job, Source, Display, Progress);
    case LoaderKind::Full8: return LoadFull8(Job, Source, Display, Progress);
    case LoaderKind::Full24: return LoadFull24(Job, Source, Display, Progress);
    case LoaderKind::Scaled8: return LoadScaled8(Job, Source, Display, Progress);
    case LoaderKind::Scaled24: return LoadScaled24(Job, Source, Display, Progress);
    case LoaderKind::Smooth8: return LoadSmooth8(Job, Source, Display, Palette, Progress);
    case LoaderKind::Smooth24: return LoadSmooth24(Job, Source, Display, Progress);
    case LoaderKind::MonoFitted: return LoadMonoFitted(Job, Source, Display, Progress);
    }
    return LoadResult::Stopped;
}

LoaderKind ViewLoader(int BitCount, const View& Shown)
{
    if (BitCount != 8 && BitCount != 24)
        return LoaderKind::None;
    if (Shown.Smooth())
        return BitCount == 8 ? LoaderKind::Smooth8 : LoaderKind::Smooth24;
    return BitCount == 8 ? LoaderKind::Scaled8 : LoaderKind::Scaled24;
}

LoadResult StartView(const ImageGeometry& G, const View& Shown, RowSource& Source, Picture& Display,
                     FilePalette& Palette)
{
    const int W = Shown.Display.Width, H = Shown.Display.Height;
    if (G.BitCount == 8 && !Shown.Smooth()) {
        Display = IndexedDisplay(W, H, ReadColorTable(Source, G.PaletteOffset));
        return LoadResult::Done;
    }
    static_assert(sizeof(FilePalette) == 1024);
    if (G.BitCount == 8 && Source.ReadAt(G.PaletteOffset, &Palette[0].Blue, sizeof Palette) < sizeof Palette)
        return LoadResult::PaletteReadError;
    Display = WhiteDisplay(W, H, PixelFormat::Bgr24);
    return LoadResult::Done;
}

LoadResult LoadViewStrip(const ImageGeometry& G, const View& Shown, const ClientRect& Strip, RowSource& Source,
                         Picture& Display, const FilePalette& Palette, LoadProgress& Progress)
{
    if (Strip.Width() <= 0 || Strip.Height() <= 0)
        return LoadResult::Done;
    switch (ViewLoader(G.BitCount, Shown)) {
    case LoaderKind::Scaled8: return SampleStrip<1>(Shown, Strip, G, Source, Display, Progress);
    case LoaderKind::Scaled24: return SampleStrip<3>(Shown, Strip, G, Source, Display, Progress);
    case LoaderKind::Smooth8: return SmoothStrip(Shown, Strip, G, Source, Display, PaletteBgr{&Palette}, Progress);
    case LoaderKind::Smooth24: return SmoothStrip(Shown, Strip, G, Source, Display, Bgr24{}, Progress);
    default: return LoadResult::Stopped;
    }
}

std::vector<FileSpan> ViewReads(const ImageGeometry& G, const View& Shown, const ClientRect& Strip)
{
    std::vector<FileSpan> Reads;
    if (Strip.Width() <= 0 || Strip.Height() <= 0)
        return Reads;
    const int Bpp = G.BitCount == 24 ? 3 : 1;
    const ColumnPlan Columns = PlanColumns(Shown, G, Bpp, Strip.Left, Strip.Right);
    for (const std::int64_t Row : PlanRows(Shown, Strip.Top, Strip.Bottom))
        for (const ColumnRun& Run : Columns.Runs)
            Reads.push_back({G.RowOffset(Row) + Run.Start, Run.Count});
    return Reads;
}

void ShiftPixels(Picture& Display, int Dx, int Dy)
{
    const int W = Display.Width(), H = Display.Height();
    if (Display.IsNull() || std::abs(Dx) >= W || std::abs(Dy) >= H || (Dx == 0 && Dy == 0))
        return;
    const std::size_t Bpp = static_cast<std::size_t>(BitsPerPixel(Display.Format()) / 8); // 8 or 24 bits
    const std::size_t Bytes = static_cast<std::size_t>(W - std::abs(Dx)) * Bpp;
    const std::size_t From = static_cast<std::size_t>(std::max(0, -Dx)) * Bpp;
    const std::size_t To = static_cast<std::size_t>(std::max(0, Dx)) * Bpp;
    // Rows are moved in the order that reads each before it is written over.
    auto Move = [&](int Y) { std::memmove(Display.Row(Y + Dy) + To, Display.Row(Y) + From, Bytes); };
    if (Dy > 0)
        for (int Y = H - 1 - Dy; Y >= 0; --Y)
            Move(Y);
    else
        for (int Y = -Dy; Y < H; ++Y)
            Move(Y);
}

std::vector<FileSpan> LoadReads(LoaderKind Kind, const LoadJob& Job)
{
    std::vector<FileSpan> Reads;
    if (Kind == LoaderKind::None || Kind == LoaderKind::MonoFitted || !PartProblem(Job.Geometry, Job.Part).empty())
        return Reads;
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t Bottom = BottomFileRow(Job);
    if (Kind == LoaderKind::Mono || Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24) {
        const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) * G.BitCount / 8;
        const std::uint64_t Count = (static_cast<std::uint64_t>(Job.Part.Width()) * G.BitCount + 7) / 8;
        for (std::int64_t K = 0; K < Job.Part.Height(); ++K)
            Reads.push_back({G.RowOffset(Bottom + K) + Start, Count});
        return Reads;
    }
    const View Shown = FittedView(G, Job.Part, Job.Client, IsSmoothing(Kind));
    return ViewReads(G, Shown, Whole(Shown));
}
