#include "viewer/loaders.h"

#include "platform/platform.h"
#include "viewer/kavelin_error.h"
#include "viewer/mono_average.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

Size FitSize(std::int64_t W, std::int64_t H, Size Client)
{
    const std::int64_t Cw = std::max(Client.Width, 1);
    const std::int64_t Ch = std::max(Client.Height, 1);
    // The ratios are stored as doubles; the quotient is formed from them at
    // extended precision and cut toward zero.
    const double Ky = static_cast<double>(H) / static_cast<double>(Ch);
    const double Kx = static_cast<double>(W) / static_cast<double>(Cw);
    std::int64_t Width = Cw;
    std::int64_t Height = Ch;
    if (Kx > Ky)
        Height = static_cast<std::int64_t>(static_cast<long double>(H) / static_cast<long double>(Kx));
    else
        Width = static_cast<std::int64_t>(static_cast<long double>(W) / static_cast<long double>(Ky));
    auto Side = [](std::int64_t V) { return static_cast<int>(std::clamp<std::int64_t>(V, 1, INT32_MAX)); };
    return {Side(Width), Side(Height)};
}

bool FitsClient(std::int64_t W, std::int64_t H, Size Client)
{
    return Client.Width >= W && Client.Height >= H;
}

int PercentAfterRow(std::int64_t Y, std::int64_t H)
{
    if (H <= 1)
        return 100;
    const double P = 100.0 / static_cast<double>(H - 1);
    return 100 - static_cast<int>(static_cast<long double>(Y) * static_cast<long double>(P));
}

Fragment WholeImage(const ImageGeometry& Geometry)
{
    return {0, 0, Geometry.Width, Geometry.Height};
}

std::string PartProblem(const ImageGeometry& Geometry, const Fragment& Part)
{
    const bool Inside = 0 <= Part.Left && Part.Left < Part.Right && Part.Right <= Geometry.Width && 0 <= Part.Top &&
                        Part.Top < Part.Bottom && Part.Bottom <= Geometry.Height;
    if (!Inside)
        return "The fragment " + std::to_string(Part.Left) + "," + std::to_string(Part.Top) + "," +
               std::to_string(Part.Right) + "," + std::to_string(Part.Bottom) + " does not lie inside the picture of " +
               std::to_string(Geometry.Width) + " x " + std::to_string(Geometry.Height) + " pixels.";
    if (Geometry.BitCount == 1 && Part.Left % 8 != 0)
        return "A fragment of a 1-bit picture starts at a multiple of 8 columns, not at column " +
               std::to_string(Part.Left) + ".";
    return {};
}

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
    std::vector<std::uint32_t> At;
    std::vector<std::uint16_t> Fraction;
    std::uint64_t Packed = 0; // bytes of the row buffer's runs
};

// Sampling, 16 fraction bits: display column x shows file column
// (Left * 65536 + x * stepX) / 65536, stepX = W * 65536 div w. Smoothing, 15
// fraction bits: display column x blends file column c = pos / 32768 and c + 1
// at pos = Left * 32768 + x * stepX, stepX = (W - 1) * 32768 div w, with weight
// pos mod 32768 for c + 1.
ColumnPlan PlanColumns(const LoadJob& Job, int Bpp, bool Smooth, int Wd)
{
    const std::uint64_t W = static_cast<std::uint64_t>(Job.Part.Width());
    const int Shift = Smooth ? 15 : 16;
    const std::uint64_t Step = ((Smooth ? W - 1 : W) << Shift) / static_cast<std::uint64_t>(Wd);
    const std::uint64_t Stride = Job.Geometry.Stride;
    const std::uint64_t Pixel = static_cast<std::uint64_t>(Bpp);
    ColumnPlan Plan;
    std::vector<std::uint64_t> Columns(static_cast<std::size_t>(Wd));
    if (Smooth)
        Plan.Fraction.resize(static_cast<std::size_t>(Wd));
    std::uint64_t RunStart = static_cast<std::uint64_t>(Job.Part.Left) * Pixel;
    std::uint64_t RunEnd = RunStart;
    auto Close = [&] {
        Plan.Runs.push_back({RunStart, RunEnd - RunStart, Plan.Packed});
        Plan.Packed += RunEnd - RunStart;
    };
    std::uint64_t Pos = static_cast<std::uint64_t>(Job.Part.Left) << Shift;
    for (std::size_t X = 0; X < Columns.size(); ++X, Pos += Step) {
        const std::uint64_t C = Pos >> Shift;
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
    // Where the columns lie close together, the read ends where the part
    // does, one column on.
    const std::uint64_t Tail = std::min(Stride, static_cast<std::uint64_t>(Job.Part.Right + 1) * Pixel);
    if (Tail > RunEnd && Tail - RunEnd <= RunGap)
        RunEnd = Tail;
    Close();
    Plan.At.resize(Columns.size());
    std::size_t Run = 0;
    for (std::size_t X = 0; X < Columns.size(); ++X) {
        const std::uint64_t From = Columns[X] * Pixel;
        while (From >= Plan.Runs[Run].Start + Plan.Runs[Run].Count)
            ++Run;
        Plan.At[X] = static_cast<std::uint32_t>(Plan.Runs[Run].Packed + From - Plan.Runs[Run].Start);
    }
    return Plan;
}

// The file rows (counted from the bottom) that a fitting load reads, in
// order: sampling, display row k (from the bottom) reads row
// Bottom + k * stepY / 65536, stepY = H * 65536 div h; smoothing reads the
// pair around Bottom + k * stepY / 32768, stepY = (H - 1) * 32768 div h, whose
// upper row is never the part's top row: below it, both reads take the same
// row.
std::vector<std::int64_t> PlanRows(bool Smooth, const LoadJob& Job, int Hd)
{
    const std::int64_t H = Job.Part.Height();
    const std::int64_t Bottom = BottomFileRow(Job);
    std::vector<std::int64_t> Rows;
    Rows.reserve(static_cast<std::size_t>(Smooth ? 2 * Hd : Hd));
    if (!Smooth) {
        const std::uint64_t StepY = (static_cast<std::uint64_t>(H) << 16) / static_cast<std::uint64_t>(Hd);
        std::uint64_t PosY = static_cast<std::uint64_t>(Bottom) << 16;
        for (int K = 0; K < Hd; ++K, PosY += StepY)
            Rows.push_back(static_cast<std::int64_t>(PosY >> 16));
        return Rows;
    }
    const std::uint64_t StepY = (static_cast<std::uint64_t>(H - 1) << 15) / static_cast<std::uint64_t>(Hd);
    std::uint64_t PosY = static_cast<std::uint64_t>(Bottom) << 15;
    for (int K = 0; K < Hd; ++K, PosY += StepY) {
        const std::int64_t R0 = static_cast<std::int64_t>(PosY >> 15);
        Rows.push_back(R0);
        Rows.push_back((R0 - Bottom) + 1 < H - 1 ? R0 + 1 : R0);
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

// Sampling: display pixel (x, k), k counted up from the bottom, is file pixel
// (column of x, row of k) as PlanColumns and PlanRows give them.
template <int Bpp>
LoadResult LoadSampled(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    RequirePart(Job);
    const Size Fitted = FitSize(Job.Part.Width(), Job.Part.Height(), Job.Client);
    const int Wd = Fitted.Width;
    const int Hd = Fitted.Height;
    Display = Bpp == 3 ? WhiteDisplay(Wd, Hd, PixelFormat::Bgr24)
                       : IndexedDisplay(Wd, Hd, ReadColorTable(Source, Job.Geometry.PaletteOffset));
    const ColumnPlan Columns = PlanColumns(Job, Bpp, false, Wd);
    std::vector<std::uint8_t> Buffer = RowBuffer(Columns);
    std::uint8_t* const Row = Buffer.data();
    RowReader Rows(Source, Job.Geometry, PlanRows(false, Job, Hd), Columns.Runs);
    for (int Y = Hd - 1; Y >= 0; --Y) {
        Rows.ReadNext(Row);
        std::uint8_t* Out = Display.Row(Y);
        for (int X = 0; X < Wd; ++X, Out += Bpp) {
            const std::uint8_t* In = Row + Columns.At[static_cast<std::size_t>(X)];
            for (int K = 0; K < Bpp; ++K)
                Out[K] = In[K];
        }
        if (!Progress.Row(Y, Hd, true))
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
    const std::uint8_t* operator()(const std::uint8_t* Row, std::uint32_t At) const { return Row + At; }
};

struct PaletteBgr
{
    static constexpr int Bpp = 1;
    const FilePalette* Palette;
    const std::uint8_t* operator()(const std::uint8_t* Row, std::uint32_t At) const
    {
        return &(*Palette)[Row[At]].Blue;
    }
};

// Smoothing, 15 fraction bits: the blend of the 2 x 2 file pixels around each
// sample point, with integer weights that sum to 32768.
template <class Pixel>
LoadResult LoadSmoothed(const LoadJob& Job, RowSource& Source, Picture& Display, Pixel At, LoadProgress& Progress)
{
    RequirePart(Job);
    const std::int64_t H = Job.Part.Height();
    const Size Fitted = FitSize(Job.Part.Width(), H, Job.Client);
    const int Wd = Fitted.Width;
    const int Hd = Fitted.Height;
    Display = WhiteDisplay(Wd, Hd, PixelFormat::Bgr24);
    const std::uint64_t StepY = (static_cast<std::uint64_t>(H - 1) << 15) / static_cast<std::uint64_t>(Hd);
    const ColumnPlan Columns = PlanColumns(Job, Pixel::Bpp, true, Wd);
    std::vector<std::uint8_t> BufferA = RowBuffer(Columns);
    std::vector<std::uint8_t> BufferB = RowBuffer(Columns);
    std::uint8_t* const A = BufferA.data();
    std::uint8_t* const B = BufferB.data();
    RowReader Rows(Source, Job.Geometry, PlanRows(true, Job, Hd), Columns.Runs);
    // The pair of rows around each sample row comes from PlanRows; here only
    // the fraction between them is stepped.
    std::uint64_t PosY = 0;
    for (int Y = Hd - 1; Y >= 0; --Y) {
        Rows.ReadNext(A);
        Rows.ReadNext(B);
        const std::uint32_t Fy = PosY & 0x7FFF;
        const std::uint32_t Gy = 32768 - Fy;
        std::uint8_t* Out = Display.Row(Y);
        for (int X = 0; X < Wd; ++X, Out += 3) {
            const std::uint32_t Fx = Columns.Fraction[static_cast<std::size_t>(X)];
            const std::uint32_t C = Columns.At[static_cast<std::size_t>(X)];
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
        PosY += StepY;
        if (!Progress.Row(Y, Hd, true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// Rows of a 1-bit picture shorter than this are read several at a time.
constexpr std::uint64_t BlockBytes = 1 << 20;

} // namespace

LoadResult LoadMonoFitted(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    RequirePart(Job);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const Size Fitted = FitsClient(W, H, Job.Client) ? Size{static_cast<int>(W), static_cast<int>(H)}
                                                     : FitSize(W, H, Job.Client);
    const int Th = Fitted.Height;
    Display = IndexedDisplay(Fitted.Width, Th, GreyTable());
    MonoAverager Average(W, H, Fitted.Width, Th);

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

    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) / 8;
    const std::uint64_t Count = (static_cast<std::uint64_t>(W) + 7) / 8;
    const std::int64_t Bottom = BottomFileRow(Job);
    const auto [First, Last] = HeldRows(Job, Source.Size(), Start);
    // The I-th held row in the order the file stores them, 0 being the part's
    // bottom row.
    auto RowK = [&, First = First, Last = Last](std::int64_t I) { return G.TopDown ? Last - 1 - I : First + I; };
    auto AddRow = [&](std::int64_t K, const std::uint8_t* Bytes, std::uint64_t Got) {
        if (!FinishUpTo(Average.AreaRow(H - 1 - K)))
            return false;
        const std::int64_t Seen = static_cast<std::int64_t>(std::min<std::uint64_t>(Got * 8, static_cast<std::uint64_t>(W)));
        Average.AddBits(Bytes, 0, Seen);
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
        std::uint64_t Seen = 0;
        for (std::uint64_t Offset = 0; Offset < Count; Offset += BlockBytes) {
            const std::size_t Want = static_cast<std::size_t>(std::min(BlockBytes, Count - Offset));
            const std::size_t Got = Source.ReadAt(G.RowOffset(Bottom + K) + Start + Offset, Block.data(), Want);
            const std::uint64_t Bits = std::min<std::uint64_t>(Got * 8, static_cast<std::uint64_t>(W) - Offset * 8);
            Average.AddBits(Block.data(), static_cast<std::int64_t>(Offset * 8), static_cast<std::int64_t>(Bits));
            Seen = Offset * 8 + Bits;
            if (Got < Want)
                break;
        }
        Average.EndRow(static_cast<std::int64_t>(Seen));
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
    return LoadSampled<1>(Job, Source, Display, Progress);
}

LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadSampled<3>(Job, Source, Display, Progress);
}

LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, Picture& Display, FilePalette& Palette,
                       LoadProgress& Progress)
{
    static_assert(sizeof(FilePalette) == 1024);
    RequirePart(Job);
    if (Source.ReadAt(Job.Geometry.PaletteOffset, &Palette[0].Blue, sizeof Palette) < sizeof Palette)
        return LoadResult::PaletteReadError;
    return LoadSmoothed(Job, Source, Display, PaletteBgr{&Palette}, Progress);
}

LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadSmoothed(Job, Source, Display, Bgr24{}, Progress);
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
    const bool Smooth = IsSmoothing(Kind);
    const int Bpp = Kind == LoaderKind::Scaled24 || Kind == LoaderKind::Smooth24 ? 3 : 1;
    const Size Fitted = FitSize(Job.Part.Width(), Job.Part.Height(), Job.Client);
    const ColumnPlan Columns = PlanColumns(Job, Bpp, Smooth, Fitted.Width);
    for (const std::int64_t Row : PlanRows(Smooth, Job, Fitted.Height))
        for (const ColumnRun& Run : Columns.Runs)
            Reads.push_back({G.RowOffset(Row) + Run.Start, Run.Count});
    return Reads;
}
