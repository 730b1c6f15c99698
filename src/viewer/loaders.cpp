#include "viewer/loaders.h"

#include "platform/platform.h"
#include "viewer/bmp/row_decoder.h"
#include "viewer/bmp/run_index.h"
#include "viewer/kavelin_error.h"
#include "viewer/mono_average.h"
#include "viewer/row_batches.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

// A colour's bytes in memory are a 32-bit display pixel's: blue, green, red,
// alpha.
static_assert(std::endian::native == std::endian::little);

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

Size MonoShownSize(const ImageGeometry& G, Size Client, bool Held)
{
    if (FitsClient(G.Width, G.Height, Client))
        return {static_cast<int>(G.Width), static_cast<int>(G.Height)};
    if (!Held)
        return FitSize(G.Width, G.Height, Client);
    const ClientRect Shown = PictureAreaIn({static_cast<int>(G.Width), static_cast<int>(G.Height)}, Client).Rect;
    return {std::max(1, Shown.Width()), std::max(1, Shown.Height())};
}

LoaderKind ChooseFragmentLoader(int BitCount, bool Fits, bool Antialiasing)
{
    return BitCount == 1 ? LoaderKind::None : ChooseLoader(BitCount, Fits, Antialiasing);
}

LoaderKind ChooseLoader(int BitCount, bool Fits, bool Antialiasing)
{
    switch (BitCount) {
    case 1: return LoaderKind::Mono;
    case 2:
    case 4:
    case 8: return Fits ? LoaderKind::Full8 : Antialiasing ? LoaderKind::Smooth8 : LoaderKind::Scaled8;
    case 16:
    case 24:
    case 32: return Fits ? LoaderKind::Full24 : Antialiasing ? LoaderKind::Smooth24 : LoaderKind::Scaled24;
    default: return LoaderKind::None;
    }
}

LoadResult PrepareGeometry(ImageGeometry& G, RowSource& Source, LoadProgress& Progress)
{
    if (G.Family() != PixelFamily::RunLength || G.Runs)
        return LoadResult::Done;
    return RunIndex::Build(G, Source, Progress, G.Runs);
}

std::int64_t MissingRows(const ImageGeometry& G, std::uint64_t FileSize)
{
    if (G.Family() == PixelFamily::RunLength)
        return G.Runs ? G.Height - G.Runs->CompleteRows() : 0;
    // A row is whole when its pixels are, whether or not its padding is.
    const std::uint64_t Pixels = (static_cast<std::uint64_t>(G.Width) * static_cast<std::uint64_t>(G.BitCount) + 7) / 8;
    if (FileSize < G.OffBits + Pixels)
        return G.Height;
    const std::uint64_t Whole = (FileSize - G.OffBits - Pixels) / G.Stride + 1;
    return Whole >= static_cast<std::uint64_t>(G.Height) ? 0 : G.Height - static_cast<std::int64_t>(Whole);
}

namespace {

// A new display picture with every byte of its rows Fill (none: left as the
// memory holds them), or an error when its memory cannot be had.
Picture NewDisplay(std::int64_t W, std::int64_t H, PixelFormat Format, std::optional<std::uint8_t> Fill)
{
    Picture Display;
    if (W > 0 && H > 0 && W <= INT32_MAX && H <= INT32_MAX)
        Display = Picture(static_cast<int>(W), static_cast<int>(H), Format, Fill);
    if (Display.IsNull())
        throw PictureMemoryError(W, H);
    return Display;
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

// Where a load of display columns takes their pixels from. Each display
// column shows file column C (smoothing blends it with C + 1); the file
// columns needed, in ascending order without repeats, are decoded from each
// row read (Columns; PlaceAt where each lies in the row buffer, as the
// decoders take it, PixelPlace; the buffer holds the runs read of the row one
// after the other), and display column x takes Columns[Slot[x]] (and the next
// one when smoothing, weighted Fraction[x]). Display column x's pixel lies at
// PixelPlace[x] of the row buffer, from byte At[x] on; when smoothing, the
// pixel after it at NextPlace[x].
struct ColumnPlan
{
    std::vector<ColumnRun> Runs;
    std::vector<std::int64_t> Columns;
    std::vector<std::uint64_t> PlaceAt;
    std::vector<std::uint32_t> Slot;
    std::vector<std::uint64_t> PixelPlace;
    std::vector<std::uint64_t> NextPlace;
    std::vector<std::size_t> At;
    std::vector<std::uint16_t> Fraction;
    std::uint64_t Packed = 0; // bytes of the row buffer's runs
    bool Contiguous = false;  // each display column the file column after the one before
};

// The byte of a row that holds the start of column C, and the byte past the
// end of the N columns from C on, of Bits bits each.
std::uint64_t ByteOf(std::uint64_t C, int Bits) { return C * static_cast<std::uint64_t>(Bits) / 8; }
std::uint64_t ByteAfter(std::uint64_t C, int Bits) { return (C * static_cast<std::uint64_t>(Bits) + 7) / 8; }

// The display columns X0 up to X1 of View: display column x shows file
// column pos / 2^Shift at pos = Left + x * StepX; smoothing blends it with the
// column after it with weight pos mod 32768.
ColumnPlan PlanColumns(const View& Shown, const ImageGeometry& G, int X0, int X1)
{
    const std::uint64_t Stride = G.Stride;
    const int Bits = G.BitCount;
    const bool Smooth = Shown.Smooth();
    ColumnPlan Plan;
    const std::size_t Count = static_cast<std::size_t>(X1 - X0);
    Plan.Slot.resize(Count);
    if (Smooth)
        Plan.Fraction.resize(Count);
    std::uint64_t Pos = Shown.Left + static_cast<std::uint64_t>(X0) * Shown.StepX;
    std::uint64_t RunStart = ByteOf(Pos >> Shown.Shift, Bits);
    std::uint64_t RunEnd = RunStart;
    auto Close = [&] {
        Plan.Runs.push_back({RunStart, RunEnd - RunStart, Plan.Packed});
        Plan.Packed += RunEnd - RunStart;
    };
    auto Need = [&](std::int64_t C) {
        if (Plan.Columns.empty() || Plan.Columns.back() < C)
            Plan.Columns.push_back(C);
    };
    for (std::size_t X = 0; X < Count; ++X, Pos += Shown.StepX) {
        const std::uint64_t C = Pos >> Shown.Shift;
        Need(static_cast<std::int64_t>(C));
        Plan.Slot[X] = static_cast<std::uint32_t>(
            std::lower_bound(Plan.Columns.begin(), Plan.Columns.end(), static_cast<std::int64_t>(C)) -
            Plan.Columns.begin());
        if (Smooth) {
            Need(static_cast<std::int64_t>(C + 1));
            Plan.Fraction[X] = static_cast<std::uint16_t>(Pos & 0x7FFF);
        }
        const std::uint64_t From = ByteOf(C, Bits);
        const std::uint64_t To = std::min(Stride, ByteAfter(C + (Smooth ? 2 : 1), Bits));
        if (From > RunEnd + RunGap) {
            Close();
            RunStart = From;
        }
        RunEnd = std::max(RunEnd, To);
    }
    // Where the columns lie close together, a fitted part's read ends where
    // the part does, one column on.
    if (Shown.ReadRight > 0) {
        const std::uint64_t Tail = std::min(Stride, ByteAfter(static_cast<std::uint64_t>(Shown.ReadRight), Bits));
        if (Tail > RunEnd && Tail - RunEnd <= RunGap)
            RunEnd = Tail;
    }
    Close();
    Plan.PlaceAt.resize(Plan.Columns.size());
    std::size_t Run = 0;
    for (std::size_t I = 0; I < Plan.Columns.size(); ++I) {
        const std::uint64_t Bit = static_cast<std::uint64_t>(Plan.Columns[I]) * static_cast<std::uint64_t>(Bits);
        // The smoothing neighbour past the picture's last column lies past
        // every run: it is never decoded.
        while (Bit / 8 >= Plan.Runs[Run].Start + Plan.Runs[Run].Count && Run + 1 < Plan.Runs.size())
            ++Run;
        Plan.PlaceAt[I] = ::PixelPlace((Plan.Runs[Run].Packed - Plan.Runs[Run].Start) * 8 + Bit, Bits);
    }
    Plan.PixelPlace.resize(Count);
    Plan.At.resize(Count);
    if (Smooth)
        Plan.NextPlace.resize(Count);
    for (std::size_t X = 0; X < Count; ++X) {
        Plan.PixelPlace[X] = Plan.PlaceAt[Plan.Slot[X]];
        Plan.At[X] = static_cast<std::size_t>(Plan.PixelPlace[X] / 8);
        if (Smooth)
            Plan.NextPlace[X] = Plan.PlaceAt[Plan.Slot[X] + 1];
    }
    const std::size_t Bpp = static_cast<std::size_t>(Bits / 8);
    Plan.Contiguous = !Smooth && Bits % 8 == 0 && Count > 0;
    for (std::size_t X = 1; X < Count && Plan.Contiguous; ++X)
        Plan.Contiguous = Plan.At[X] == Plan.At[X - 1] + Bpp;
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
// row that show it. Sampling, Ends (where given) tells which those are: row
// K of the list shows in display rows Ends[K] down to Ends[K + 1] + 1.
std::vector<std::int64_t> PlanRows(const View& Shown, int Y0, int Y1, std::vector<int>* Ends = nullptr)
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
            if (Ends)
                Ends->push_back(Y);
        }
    }
    if (Ends)
        Ends->push_back(Y0 - 1);
    return Rows;
}

bool IsSmoothing(LoaderKind Kind) { return Kind == LoaderKind::Smooth8 || Kind == LoaderKind::Smooth24; }

// Hands the reads of file row Row of a plan to Read: its runs, or for a
// run-length file the row's codes (none for a row that no code reaches).
template <class ReadOf> void ForEachRead(const ImageGeometry& G, std::int64_t Row, const ColumnPlan& Plan, ReadOf&& Read)
{
    if (G.Family() == PixelFamily::RunLength) {
        if (G.Runs)
            if (const auto Start = G.Runs->StartOf(G.StoredRow(Row)); Start && Start->End > Start->Offset)
                Read(FileSpan{Start->Offset, Start->End - Start->Offset});
        return;
    }
    for (const ColumnRun& Run : Plan.Runs)
        Read(FileSpan{G.RowOffset(Row) + Run.Start, Run.Count});
}

// A file row as a load holds it: the bytes of its runs, what the file holds
// of it, and the decoded pixels of the plan's columns.
struct ReadRow
{
    std::vector<std::uint8_t> Raw;
    std::uint64_t HeldBits = 0;
    std::vector<PixelValue> Values;
    bool Decoded = false;
    std::vector<std::uint8_t> Codes; // a run-length row's codes as they are read
};

// The file rows of a fitting load, read by their place in the load's list.
// Rows of a raw file are read run by run into a row buffer and decoded when
// their pixels are asked for; rows of a run-length file are decoded from
// their codes as they are read. The reads are announced to the source a
// window ahead, so that a file on disk has several reads in flight while the
// load works; where the source tells whether a read found its bytes in
// memory, a raw file's reads are announced only from the first that did not
// on (a file the system holds whole needs no hints, which cost a call each).
// Reads that would begin past the end of the file are not made.
//
// A load of many bytes of a raw file, from a source that may be read from
// several threads, reads its rows on helper threads too (RowBatches): copying
// the bytes from the system's cache or the disk is most of a load's time.
class RowReader
{
public:
    // PerUnit: the rows of the list that each unit of the load's work reads.
    RowReader(RowSource& Source, const ImageGeometry& Geometry, std::vector<std::int64_t> Rows,
              const ColumnPlan& Plan, const RowDecoder& Decoder, std::size_t PerUnit)
        : FSource(Source), FGeometry(Geometry), FRows(std::move(Rows)), FPlan(Plan), FDecoder(Decoder),
          FRunLength(Geometry.Family() == PixelFamily::RunLength), FAlwaysHint(FRunLength || !Source.TellsHeld()),
          FPerUnit(PerUnit)
    {
        // The pixels of the plan's columns lie up to here in a whole row.
        if (!Plan.Columns.empty())
            FWholeBits = std::min<std::uint64_t>(Geometry.Stride * 8, static_cast<std::uint64_t>(Plan.Columns.back() + 1) *
                                                                          static_cast<std::uint64_t>(Geometry.BitCount));
        // Helpers by the bytes the load reads, which are at most those the
        // file holds whatever its header claims, and as many as the buffers'
        // bound leaves room for.
        if (!FRunLength && Source.ParallelReads()) {
            const std::uint64_t UnitBytes = Plan.Packed * PerUnit;
            const std::size_t Fit = static_cast<std::size_t>(BufferBytes / std::max<std::uint64_t>(UnitBytes, 1));
            const std::uint64_t Bytes = std::min<std::uint64_t>(Plan.Packed * FRows.size(), Source.Size());
            FHelpers = std::min(RowBatches::HelpersFor(Bytes, MostHelpers), Fit > 0 ? Fit - 1 : 0);
        }
    }

    // The helper threads that read rows for the load.
    std::size_t Helpers() const { return FHelpers; }

    // The units of work whose reads take about Bytes, at least 1, at most
    // MostUnits.
    std::size_t UnitsFor(std::uint64_t Bytes) const
    {
        const std::uint64_t UnitBytes = std::max<std::uint64_t>(FPlan.Packed * FPerUnit, 1);
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(Bytes / UnitBytes, 1, MostUnits));
    }

    // Whether a read found its bytes not in memory, where the source tells:
    // the file is read from the disk, whose reads the announcements ahead
    // keep in flight better than threads that wait on them side by side.
    bool Waited() const { return FWaited.load(std::memory_order_relaxed); }
    bool Hinting() const { return FAlwaysHint || Waited(); }

    // A row buffer for the plan, with room behind its runs for the
    // right-hand neighbour of a 1-pixel-wide picture, which smoothing reads
    // with weight 0.
    ReadRow NewRow() const
    {
        ReadRow Row;
        Row.Raw.resize(static_cast<std::size_t>(FPlan.Packed) + 8);
        Row.Values.resize(FPlan.Columns.size());
        return Row;
    }

    // Announces the reads of the rows of the list from its row First up to
    // a window past its row Last, where the reads are announced at all. On
    // the load's thread.
    void Announce(std::size_t First, std::size_t Last)
    {
        if (!Hinting())
            return;
        for (FHinted = std::max(FHinted, First); FHinted < FRows.size() && FHinted <= Last + Window; ++FHinted)
            ForEachRead(FGeometry, FRows[FHinted], FPlan, [&](const FileSpan& Read) {
                if (Read.Position < FSource.Size())
                    FSource.WillNeed(Read.Position, std::min<std::uint64_t>(Read.Count, HintLimit));
            });
    }

    // Whether Read announces the reads ahead itself, as a load on one
    // thread has it do; else the load announces each batch's.
    void AnnounceEachRead(bool Each) { FAnnounceEach = Each; }
    // Announces the reads of units First up to Last and a window past them.
    void AnnounceUnits(std::size_t First, std::size_t Last) { Announce(First * FPerUnit, Last * FPerUnit - 1); }

    // Reads row J of the list into Into; on any of the load's threads.
    void Read(std::size_t J, ReadRow& Into)
    {
        if (FAnnounceEach)
            Announce(J, J);
        const std::int64_t Row = FRows[J];
        if (FRunLength) {
            DecodeRunRow(FGeometry, FSource, Row, FPlan.Columns, Into.Values.data(), Into.Codes);
            FDecoder.MapIndices(Into.Values.data(), Into.Values.size());
            Into.Decoded = true;
            return;
        }
        // The row is held as far as the file reaches: its size when it was
        // opened, or where a read came up short, the file having been cut
        // since (nothing past that is taken from the buffer).
        Into.HeldBits = FGeometry.RowBitsHeld(Row, FSource.Size());
        Into.Decoded = false;
        for (const ColumnRun& Run : FPlan.Runs) {
            const std::uint64_t At = FGeometry.RowOffset(Row) + Run.Start;
            std::uint8_t* const Bytes = Into.Raw.data() + Run.Packed;
            const std::size_t Count = static_cast<std::size_t>(Run.Count);
            bool Held = true;
            const std::size_t Got = At >= FSource.Size() ? 0
                                    : Hinting()          ? FSource.ReadAt(At, Bytes, Count)
                                                         : FSource.ReadHeld(At, Bytes, Count, Held);
            if (!Held)
                FWaited.store(true, std::memory_order_relaxed);
            if (Got < Run.Count) {
                Into.HeldBits = std::min(Into.HeldBits, (Run.Start + Got) * 8);
                break;
            }
        }
    }

    // Whether the row's bytes hold every column of the plan, so that they
    // may be used as they are.
    bool Whole(const ReadRow& Row) const { return !FRunLength && Row.HeldBits >= FWholeBits; }

    // The decoded pixels of the plan's columns.
    const PixelValue* Values(ReadRow& Row) const
    {
        if (!Row.Decoded) {
            FDecoder.Decode(Row.Raw.data(), FPlan.Columns.data(), FPlan.PlaceAt.data(), FPlan.Columns.size(),
                            Row.HeldBits, Row.Values.data());
            Row.Decoded = true;
        }
        return Row.Values.data();
    }

private:
    static constexpr std::size_t Window = 32;
    static constexpr std::uint64_t HintLimit = 1 << 20;
    static constexpr std::size_t MostHelpers = 3;
    // The row buffers of all threads take at most this many bytes.
    static constexpr std::uint64_t BufferBytes = 16 << 20;
    static constexpr std::uint64_t MostUnits = 256;
    RowSource& FSource;
    const ImageGeometry& FGeometry;
    std::vector<std::int64_t> FRows;
    const ColumnPlan& FPlan;
    const RowDecoder& FDecoder;
    bool FRunLength;
    // Reads are announced ahead from the start where the source cannot tell
    // whether they find their bytes in memory (and for run-length rows);
    // else from the first that did not (FWaited).
    bool FAlwaysHint;
    std::atomic<bool> FWaited = false;
    std::size_t FPerUnit;
    std::size_t FHelpers = 0;
    std::uint64_t FWholeBits = 0;
    std::size_t FHinted = 0; // rows whose reads were announced
    bool FAnnounceEach = true;
};

// Runs the Units units of a fitting load's work (unit U reads the rows of
// the list from U times the reader's rows a unit on): Work(U, Thread) on the
// load's thread and the reader's helpers, a batch at a time, then Report(U)
// for each unit of the batch in order on the load's thread, with no unit
// running; stopped at the first false. The units of the first megabyte run
// on the load's thread alone and tell whether the file is in memory (its
// first rows may be there with its header when the rest is not); from the
// first read that waited for the disk on, so do all the others. Batches
// start at a megabyte of reads and double up to eight, a few units for each
// thread at least.
template <class Report>
LoadResult RunUnits(RowReader& Rows, std::size_t Units, const RowBatches::Work& Work, Report&& Done)
{
    constexpr std::uint64_t FirstBatch = 1 << 20;
    constexpr std::uint64_t LargestBatch = 8 << 20;
    RowBatches Batches(Rows.Helpers(), Work);
    const std::size_t Alone = Rows.UnitsFor(FirstBatch);
    std::uint64_t Batch = FirstBatch;
    for (std::size_t First = 0; First < Units;) {
        const bool Together = Batches.Threads() > 1 && First >= Alone && !Rows.Waited();
        Rows.AnnounceEachRead(!Together);
        std::size_t Last = First + 1;
        if (Together) {
            Last = std::min(Units, First + std::max(4 * Batches.Threads(), Rows.UnitsFor(Batch)));
            Batch = std::min(2 * Batch, LargestBatch);
            Rows.AnnounceUnits(First, Last);
            Batches.Run(First, Last);
        } else {
            Work(First, 0);
        }
        for (; First < Last; ++First)
            if (!Done(First))
                return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// Sampling: display pixel (x, y) of the strip is the file pixel at the
// column and row that PlanColumns and RowsOf give; a file row that shows in
// several display rows one after the other is read once.
LoadResult SampleStrip(const View& Shown, const ClientRect& Strip, const ImageGeometry& G, RowSource& Source,
                       Picture& Display, bool Percent, LoadProgress& Progress)
{
    const ColumnPlan Plan = PlanColumns(Shown, G, Strip.Left, Strip.Right);
    const RowDecoder Decoder(G);
    const PixelFormat Format = Display.Format();
    const std::size_t Bpp = static_cast<std::size_t>(BitsPerPixel(Format) / 8);
    const bool Raw = Decoder.RawIsDisplay() && Bpp == static_cast<std::size_t>(G.BitCount / 8);
    // A unit of the work: a file row, read once for the display rows it shows.
    std::vector<int> Ends;
    RowReader Rows(Source, G, PlanRows(Shown, Strip.Top, Strip.Bottom, &Ends), Plan, Decoder, 1);
    const std::size_t Threads = Rows.Helpers() + 1;
    std::vector<ReadRow> Buffers;
    for (std::size_t T = 0; T < Threads; ++T)
        Buffers.push_back(Rows.NewRow());
    const std::size_t Count = Plan.Slot.size();
    auto Work = [&](std::size_t U, std::size_t T) {
        ReadRow& Row = Buffers[T];
        Rows.Read(U, Row);
        const std::uint8_t* const Bytes = Row.Raw.data();
        for (int Y = Ends[U]; Y > Ends[U + 1]; --Y) {
            std::uint8_t* Out = Display.Row(Y) + static_cast<std::size_t>(Strip.Left) * Bpp;
            if (Rows.Whole(Row)) {
                // At 1:1 the pixels of a row that is its display lie side by
                // side as in the file; else each is decoded from the row.
                if (Raw && Plan.Contiguous)
                    std::memcpy(Out, Bytes + Plan.At[0], Count * Bpp);
                else
                    Decoder.Sample(Bytes, Plan.PixelPlace.data(), Count, Out);
            } else {
                PutPixels(Out, Format, Rows.Values(Row), Plan.Slot.data(), Count);
            }
        }
    };
    return RunUnits(Rows, Ends.size() - 1, Work, [&](std::size_t U) {
        for (int Y = Ends[U]; Y > Ends[U + 1]; --Y)
            if (!Progress.Row(Y - Strip.Top, Strip.Height(), Percent))
                return false;
        return true;
    });
}

// Where smoothing finds the bytes (blue, green, red, alpha) of the file pixel
// of display column X in a row, and of the pixel after it: in a 24-bit row
// itself (At, the byte of each column's pixel); in the colour table, through
// an indexed row's indices (an 8-bit row's at At and the byte after, one of
// fewer bits at each column's PixelPlace and NextPlace); in the decoded
// colours of a row (Slot, each column's place among them).
using PixelPair = std::pair<const std::uint8_t*, const std::uint8_t*>;

struct RawBgr
{
    const std::size_t* At;
    PixelPair operator()(const std::uint8_t* Row, std::size_t X) const
    {
        const std::uint8_t* P = Row + At[X];
        return {P, P + 3};
    }
};

struct TableBgr
{
    const std::size_t* At;
    const Rgb* Colours;
    PixelPair operator()(const std::uint8_t* Row, std::size_t X) const
    {
        const std::uint8_t* I = Row + At[X];
        return {reinterpret_cast<const std::uint8_t*>(Colours + I[0]),
                reinterpret_cast<const std::uint8_t*>(Colours + I[1])};
    }
};

struct PackedTableBgr
{
    const std::uint64_t* Place;
    const std::uint64_t* Next;
    const Rgb* Colours;
    std::uint32_t Mask; // an index's bits
    const std::uint8_t* ColourAt(const std::uint8_t* Row, std::uint64_t At) const
    {
        return reinterpret_cast<const std::uint8_t*>(Colours + PackedIndex(Row, At, Mask));
    }
    PixelPair operator()(const std::uint8_t* Row, std::size_t X) const
    {
        return {ColourAt(Row, Place[X]), ColourAt(Row, Next[X])};
    }
};

struct DecodedBgra
{
    const std::uint32_t* Slot;
    PixelPair operator()(const std::uint8_t* Colours, std::size_t X) const
    {
        const std::uint8_t* P = Colours + Slot[X] * 4;
        return {P, P + 4};
    }
};

// Smoothing, 15 fraction bits: the blend of the 2 x 2 file pixels around each
// sample point, of rows A (lower) and B, with integer weights that sum to
// 32768; Channels 3 (blue, green, red) or 4 (and alpha).
template <int Channels, class PixelOf>
void BlendRow(const ColumnPlan& Plan, std::uint32_t Fy, const std::uint8_t* A, const std::uint8_t* B,
              std::uint8_t* Out, PixelOf Pixel)
{
    const std::uint32_t Gy = 32768 - Fy;
    const std::uint16_t* const Fraction = Plan.Fraction.data();
    const std::size_t Count = Plan.Slot.size();
    for (std::size_t X = 0; X < Count; ++X, Out += Channels) {
        const std::uint32_t Fx = Fraction[X];
        const std::uint32_t WA = (Fx * Gy) >> 15;
        const std::uint32_t W1 = Gy - WA;
        const std::uint32_t WB = (Fx * Fy) >> 15;
        const std::uint32_t W2 = Fy - WB;
        const auto [P1, P2] = Pixel(A, X);
        const auto [P3, P4] = Pixel(B, X);
        for (int K = 0; K < Channels; ++K)
            Out[K] = static_cast<std::uint8_t>((P1[K] * W1 + P2[K] * WA + P3[K] * W2 + P4[K] * WB) >> 15);
    }
}

LoadResult SmoothStrip(const View& Shown, const ClientRect& Strip, const ImageGeometry& G, RowSource& Source,
                       Picture& Display, LoadProgress& Progress)
{
    const ColumnPlan Plan = PlanColumns(Shown, G, Strip.Left, Strip.Right);
    const RowDecoder Decoder(G);
    const bool Alpha = Display.Format() == PixelFormat::Bgra32;
    const bool Raw = Decoder.RawIsDisplay();
    // Indices of fewer than 8 bits are their display entries as they stand.
    const bool Packed = G.Family() == PixelFamily::Indexed && (G.BitCount == 2 || G.BitCount == 4);
    // A unit of the work: a display row, from the pair of file rows around it.
    RowReader Rows(Source, G, PlanRows(Shown, Strip.Top, Strip.Bottom), Plan, Decoder, 2);
    const std::size_t Threads = Rows.Helpers() + 1;
    struct Pair
    {
        ReadRow A, B;
        // The colours of decoded pixels, blue, green, red, alpha in memory.
        std::vector<Rgb> ColoursA, ColoursB;
    };
    std::vector<Pair> Buffers;
    for (std::size_t T = 0; T < Threads; ++T)
        Buffers.push_back({Rows.NewRow(), Rows.NewRow(), std::vector<Rgb>(Plan.Columns.size()),
                           std::vector<Rgb>(Plan.Columns.size())});
    auto ColoursOf = [&](ReadRow& Row, std::vector<Rgb>& Colours) {
        Decoder.Colours(Rows.Values(Row), Colours.size(), Colours.data());
        return reinterpret_cast<const std::uint8_t*>(Colours.data());
    };
    auto Work = [&](std::size_t U, std::size_t T) {
        auto& [A, B, ColoursA, ColoursB] = Buffers[T];
        Rows.Read(2 * U, A);
        Rows.Read(2 * U + 1, B);
        const int Y = Strip.Bottom - 1 - static_cast<int>(U);
        const std::uint32_t Fy = RowsOf(Shown, Y).Fraction;
        std::uint8_t* Out = Display.Row(Y) + static_cast<std::size_t>(Strip.Left) * (Alpha ? 4 : 3);
        if (Raw && Rows.Whole(A) && Rows.Whole(B)) {
            // The rows' own bytes: 24-bit pixels, or indices into the table.
            if (Decoder.Indexed())
                BlendRow<3>(Plan, Fy, A.Raw.data(), B.Raw.data(), Out,
                            TableBgr{Plan.At.data(), Decoder.Table().Colours.data()});
            else
                BlendRow<3>(Plan, Fy, A.Raw.data(), B.Raw.data(), Out, RawBgr{Plan.At.data()});
        } else if (Packed && Rows.Whole(A) && Rows.Whole(B)) {
            // Indices of 2 or 4 bits, into the table.
            const PackedTableBgr Pixel{Plan.PixelPlace.data(), Plan.NextPlace.data(), Decoder.Table().Colours.data(),
                                       (1u << G.BitCount) - 1};
            BlendRow<3>(Plan, Fy, A.Raw.data(), B.Raw.data(), Out, Pixel);
        } else if (Alpha) {
            BlendRow<4>(Plan, Fy, ColoursOf(A, ColoursA), ColoursOf(B, ColoursB), Out, DecodedBgra{Plan.Slot.data()});
        } else {
            BlendRow<3>(Plan, Fy, ColoursOf(A, ColoursA), ColoursOf(B, ColoursB), Out, DecodedBgra{Plan.Slot.data()});
        }
    };
    return RunUnits(Rows, static_cast<std::size_t>(Strip.Height()), Work, [&](std::size_t U) {
        return Progress.Row(Strip.Height() - 1 - static_cast<std::int64_t>(U), Strip.Height(), true);
    });
}

ClientRect Whole(const View& Shown) { return {0, 0, Shown.Display.Width, Shown.Display.Height}; }

// The view of a loader: a direct one shows the part at 1:1, a fitting one the
// part fitted into the client area.
View ViewOfLoad(LoaderKind Kind, const LoadJob& Job)
{
    if (Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24) {
        if (Job.Enlarge)
            return PartView(Job.Geometry, Job.Part, Job.Client, false, true);
        return PartView(Job.Geometry, Job.Part, {static_cast<int>(std::min<std::int64_t>(Job.Part.Width(), INT32_MAX)),
                                                 static_cast<int>(std::min<std::int64_t>(Job.Part.Height(), INT32_MAX))},
                        false);
    }
    return FittedView(Job.Geometry, Job.Part, Job.Client, IsSmoothing(Kind));
}

// A load of the part of a picture of 2 bits and more: the view of its
// loader read whole; the direct loaders show no percentage.
LoadResult LoadPart(LoaderKind Kind, const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    RequirePart(Job);
    const View Shown = ViewOfLoad(Kind, Job);
    StartView(Job.Geometry, Shown, Display);
    if (Shown.Smooth())
        return SmoothStrip(Shown, Whole(Shown), Job.Geometry, Source, Display, Progress);
    const bool Direct = Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24;
    return SampleStrip(Shown, Whole(Shown), Job.Geometry, Source, Display, !Direct, Progress);
}

// Rows of a 1-bit picture shorter than this are read several at a time;
// a longer one is read a piece of this size at a time.
constexpr std::uint64_t BlockBytes = 1 << 20;

// Hands the rows of a 1-bit part that an averager takes to it, read from the
// file into one block: rows stored one after the other with one read where
// the bytes between them are few (RunGap), others one read each, and a row
// longer than the block a piece at a time. Rows past the end of the file are
// not read; of a row cut short, the bytes the file holds are added. What is
// not added counts as missing.
class MonoRows
{
public:
    MonoRows(RowSource& Source, const ImageGeometry& G, MonoAverager& Average)
        : FSource(Source), FStride(G.Stride), FAverage(Average), FCount(Average.RowBytes()),
          FBlock(static_cast<std::size_t>(
              std::min(BlockBytes, std::max(FCount, static_cast<std::uint64_t>(MonoAverager::MostRows) * G.Stride))))
    {
    }

    // Adds the rows that begin at file positions At (one after the other as
    // the file stores them) to the current area row.
    void Add(const std::vector<std::uint64_t>& At)
    {
        if (FCount > FBlock.size()) {
            for (const std::uint64_t Position : At)
                AddInPieces(Position);
            return;
        }
        const bool Close = FStride - FCount <= RunGap;
        for (std::size_t First = 0; First < At.size();) {
            // A run of rows that one read brings in.
            std::size_t Last = First + 1;
            while (Close && Last < At.size() && At[Last] == At[Last - 1] + FStride &&
                   At[Last] - At[First] + FCount <= FBlock.size())
                ++Last;
            const std::uint64_t Span = At[Last - 1] - At[First] + FCount;
            if (FUsed + Span > FBlock.size())
                Flush();
            Read(At[First], Span, Last - First);
            First = Last;
        }
        Flush();
    }

private:
    void Read(std::uint64_t Position, std::uint64_t Span, std::size_t Rows)
    {
        if (Position >= FSource.Size())
            return;
        std::uint8_t* Into = FBlock.data() + FUsed;
        const std::uint64_t Got = FSource.ReadAt(Position, Into, static_cast<std::size_t>(Span));
        FUsed += Span;
        for (std::size_t R = 0; R < Rows; ++R) {
            const std::uint64_t Offset = R * FStride;
            if (Offset + FCount <= Got) {
                FWhole.push_back(Into + Offset);
            } else {
                if (Offset < Got) {
                    const std::uint8_t* const Part = Into + Offset;
                    FAverage.AddRows({&Part, 1}, 0, Got - Offset);
                }
                break;
            }
        }
    }

    void Flush()
    {
        FAverage.AddRows(FWhole, 0, FCount);
        FWhole.clear();
        FUsed = 0;
    }

    void AddInPieces(std::uint64_t Position)
    {
        const std::uint8_t* const Piece = FBlock.data();
        for (std::uint64_t Offset = 0; Offset < FCount && Position + Offset < FSource.Size(); Offset += FBlock.size()) {
            const std::size_t Want = static_cast<std::size_t>(std::min<std::uint64_t>(FBlock.size(), FCount - Offset));
            const std::size_t Got = FSource.ReadAt(Position + Offset, FBlock.data(), Want);
            FAverage.AddRows({&Piece, 1}, Offset, Got);
            if (Got < Want)
                break;
        }
    }

    RowSource& FSource;
    std::uint64_t FStride;
    MonoAverager& FAverage;
    std::uint64_t FCount; // bytes of each row
    std::vector<std::uint8_t> FBlock;
    std::uint64_t FUsed = 0;
    std::vector<const std::uint8_t*> FWhole; // rows read whole, not added yet
};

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
    // The part may start inside a byte: the reads start at the byte, Skip
    // columns before the part's first one.
    LoadJob FromByte = Job;
    if (FromByte.Part.Left > 0)
        FromByte.Part.Left -= FromByte.Part.Left % 8;
    RequirePart(FromByte);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const int Th = Shown.Height;
    Display = NewDisplay(Shown.Width, Th, PixelFormat::Indexed8, 255);
    Display.SetPalette(BlendTable(MonoColours(G.Layout)));
    // Missing pixels count as the background colour, 255 or 0.
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) / 8;
    const int Skip = static_cast<int>(Job.Part.Left % 8);
    MonoAverager Average(W, H, Shown.Width, Th, MonoBackgroundBit(G.Layout), Skip);
    MonoRows Rows(Source, G, Average);
    const std::int64_t Bottom = BottomFileRow(Job);

    // The rows taken of each area, in the order the file stores them: from
    // the bottom for rows stored bottom-up, from the top for rows stored
    // top-down; the percentage rises either way.
    std::vector<std::uint64_t> At;
    for (int I = 0; I < Th; ++I) {
        const int Ty = G.TopDown ? I : Th - 1 - I;
        const int Samples = Average.Samples(Ty);
        At.clear();
        for (int S = 0; S < Samples; ++S)
            At.push_back(G.RowOffset(Bottom + H - 1 - Average.SampleRow(Ty, G.TopDown ? S : Samples - 1 - S)) + Start);
        Rows.Add(At);
        Average.Finish(Ty, Display.Row(Ty));
        if (!Progress.Row(Th - 1 - I, Th, true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

LoadResult LoadMono(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    // Every row of the part that the file holds is read straight into its
    // display row; the rows past the end of the file keep the background the
    // bitmap was made with and are not read (a tiny file may claim billions
    // of rows), and so do the pixels past it in a row cut short.
    RequirePart(Job);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    Display = NewDisplay(W, H, PixelFormat::Mono, MonoBackgroundBit(G.Layout) ? 0xFF : 0x00);
    Display.SetPalette(MonoColours(G.Layout));
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) / 8;
    const std::size_t Count = static_cast<std::size_t>((static_cast<std::uint64_t>(W) + 7) / 8);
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

LoadResult LoadFull8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Full8, Job, Source, Display, Progress);
}

LoadResult LoadFull24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Full24, Job, Source, Display, Progress);
}

LoadResult LoadScaled8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Scaled8, Job, Source, Display, Progress);
}

LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Scaled24, Job, Source, Display, Progress);
}

LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Smooth8, Job, Source, Display, Progress);
}

LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    return LoadPart(LoaderKind::Smooth24, Job, Source, Display, Progress);
}

LoadResult RunLoader(LoaderKind Kind, const LoadJob& Job, RowSource& Source, Picture& Display, LoadProgress& Progress)
{
    switch (Kind) {
    case LoaderKind::None: return LoadResult::Stopped;
    case LoaderKind::Mono: return LoadMono(Job, Source, Display, Progress);
    case LoaderKind::MonoFitted: return LoadMonoFitted(Job, Source, Display, Progress);
    default: return LoadPart(Kind, Job, Source, Display, Progress);
    }
}

LoaderKind ViewLoader(int BitCount, const View& Shown)
{
    if (BitCount == 1)
        return LoaderKind::None;
    const bool Indexed = BitCount <= 8;
    if (Shown.Smooth())
        return Indexed ? LoaderKind::Smooth8 : LoaderKind::Smooth24;
    return Indexed ? LoaderKind::Scaled8 : LoaderKind::Scaled24;
}

void StartView(const ImageGeometry& G, const View& Shown, Picture& Display)
{
    const RowDecoder Decoder(G);
    const PixelFormat Format = Shown.Smooth() ? Decoder.SmoothedFormat() : Decoder.SampledFormat();
    // A picture no longer shown lends its memory: no allocation, no fresh
    // pages to fault in. Either way its pixels are left for the read, which
    // writes every one (the background where the file holds none), so that
    // none is written twice.
    if (Display.Size() != Shown.Display || Display.Format() != Format || Display.Pixels().use_count() != 1)
        Display = NewDisplay(Shown.Display.Width, Shown.Display.Height, Format, std::nullopt);
    Display.SetPalette(Format == PixelFormat::Indexed8 ? Decoder.Table().Colours : std::vector<Rgb>());
}

LoadResult LoadViewStrip(const ImageGeometry& G, const View& Shown, const ClientRect& Strip, RowSource& Source,
                         Picture& Display, LoadProgress& Progress)
{
    if (Strip.Width() <= 0 || Strip.Height() <= 0 || G.BitCount == 1)
        return LoadResult::Done;
    if (Shown.Smooth())
        return SmoothStrip(Shown, Strip, G, Source, Display, Progress);
    return SampleStrip(Shown, Strip, G, Source, Display, true, Progress);
}

std::vector<FileSpan> ViewReads(const ImageGeometry& G, const View& Shown, const ClientRect& Strip)
{
    std::vector<FileSpan> Reads;
    if (Strip.Width() <= 0 || Strip.Height() <= 0)
        return Reads;
    const ColumnPlan Plan = PlanColumns(Shown, G, Strip.Left, Strip.Right);
    for (const std::int64_t Row : PlanRows(Shown, Strip.Top, Strip.Bottom))
        ForEachRead(G, Row, Plan, [&](const FileSpan& Span) { Reads.push_back(Span); });
    return Reads;
}

void ShiftPixels(Picture& Display, int Dx, int Dy)
{
    const int W = Display.Width(), H = Display.Height();
    if (Display.IsNull() || std::abs(Dx) >= W || std::abs(Dy) >= H || (Dx == 0 && Dy == 0))
        return;
    const std::size_t Bpp = static_cast<std::size_t>(BitsPerPixel(Display.Format()) / 8); // 8, 24 or 32 bits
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
    if (Kind == LoaderKind::Mono) {
        const std::int64_t Bottom = BottomFileRow(Job);
        const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) / 8;
        const std::uint64_t Count = (static_cast<std::uint64_t>(Job.Part.Width()) + 7) / 8;
        for (std::int64_t K = 0; K < Job.Part.Height(); ++K)
            Reads.push_back({G.RowOffset(Bottom + K) + Start, Count});
        return Reads;
    }
    const View Shown = ViewOfLoad(Kind, Job);
    return ViewReads(G, Shown, Whole(Shown));
}
