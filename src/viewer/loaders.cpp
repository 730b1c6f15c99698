#include "viewer/loaders.h"

#include "viewer/kavelin_error.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

std::uint64_t BytesPerRow(std::int64_t Width, int BitCount)
{
    return ((static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(BitCount) + 31) >> 5) * 4;
}

QSize FitSize(std::int64_t W, std::int64_t H, QSize Client)
{
    const std::int64_t Cw = std::max(Client.width(), 1);
    const std::int64_t Ch = std::max(Client.height(), 1);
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

bool FitsClient(std::int64_t W, std::int64_t H, QSize Client)
{
    return Client.width() >= W && Client.height() >= H;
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

QString PartProblem(const ImageGeometry& Geometry, const Fragment& Part)
{
    const bool Inside = 0 <= Part.Left && Part.Left < Part.Right && Part.Right <= Geometry.Width && 0 <= Part.Top &&
                        Part.Top < Part.Bottom && Part.Bottom <= Geometry.Height;
    if (!Inside)
        return QStringLiteral("The fragment %1,%2,%3,%4 does not lie inside the picture of %5 x %6 pixels.")
            .arg(Part.Left)
            .arg(Part.Top)
            .arg(Part.Right)
            .arg(Part.Bottom)
            .arg(Geometry.Width)
            .arg(Geometry.Height);
    if (Geometry.BitCount == 1 && Part.Left % 8 != 0)
        return QStringLiteral("A fragment of a 1-bit picture starts at a multiple of 8 columns, not at column %1.")
            .arg(Part.Left);
    return {};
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

QList<QRgb> ReadColorTable(RowSource& Source, std::uint64_t Offset)
{
    std::uint8_t Bytes[1024];
    const std::size_t Got = Source.ReadAt(Offset, Bytes, sizeof Bytes);
    QList<QRgb> Table(256);
    std::uint8_t Group[4] = {0, 0, 0, 0};
    for (std::size_t I = 0; I < 256; ++I) {
        const std::size_t Start = I * 4;
        if (Start < Got)
            std::memcpy(Group, Bytes + Start, std::min<std::size_t>(4, Got - Start));
        Table[static_cast<qsizetype>(I)] = qRgb(Group[2], Group[1], Group[0]);
    }
    return Table;
}

namespace {

// A zeroed block for file rows, mapped without reserving memory: pages that
// are never touched cost nothing, so a row buffer sized to the huge stride that
// a header may claim only takes what the load uses of it, and mapping and
// unmapping it costs no time in proportion to its size.
class RowBuffer
{
public:
    explicit RowBuffer(std::uint64_t Size)
    {
        // At least 64 KiB, and room past the stride for the right-hand
        // neighbour of a 1-pixel-wide picture, which is read with weight 0.
        const std::uint64_t Bytes = std::max<std::uint64_t>(Size, 65536) + 8;
        void* Block = Bytes < Size || Bytes > SIZE_MAX / 2
                          ? MAP_FAILED
                          : ::mmap(nullptr, static_cast<std::size_t>(Bytes), PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (Block == MAP_FAILED)
            throw KavelinError(QStringLiteral("Not enough memory for a file row of %1 bytes.").arg(Size));
        FData = static_cast<std::uint8_t*>(Block);
        FBytes = static_cast<std::size_t>(Bytes);
    }
    ~RowBuffer() { ::munmap(FData, FBytes); }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    std::uint8_t* Data() { return FData; }

private:
    std::uint8_t* FData = nullptr;
    std::size_t FBytes = 0;
};

// An image whose pixels live in memory that Linux backs with 2 MiB pages
// where it can: the first write to a fresh page costs a fault, and a display
// bitmap of a few megabytes would otherwise take a thousand of them, which on
// some machines costs more than reading the file rows. Null when the memory
// cannot be had or the picture is small; the caller then takes a plain image.
QImage LargePageImage(int W, int H, QImage::Format Format)
{
#ifdef __linux__
    constexpr std::uint64_t PageSize = 2 << 20;
    const int Bits = QImage::toPixelFormat(Format).bitsPerPixel();
    const std::uint64_t Line = BytesPerRow(W, Bits);
    const std::uint64_t Bytes = Line * static_cast<std::uint64_t>(H);
    if (Bytes < PageSize || Line > static_cast<std::uint64_t>(INT32_MAX) ||
        Bytes > SIZE_MAX - PageSize)
        return {};
    const std::size_t Rounded = static_cast<std::size_t>((Bytes + PageSize - 1) / PageSize * PageSize);
    void* Data = std::aligned_alloc(PageSize, Rounded);
    if (!Data)
        return {};
    ::madvise(Data, Rounded, MADV_HUGEPAGE); // only a hint: small pages work too
    QImage Image(static_cast<uchar*>(Data), W, H, static_cast<qsizetype>(Line), Format, std::free, Data);
    if (Image.isNull())
        std::free(Data);
    return Image;
#else
    (void)W, (void)H, (void)Format;
    return {};
#endif
}

// A new display image, white, or an error when its memory cannot be had.
QImage NewDisplay(std::int64_t W, std::int64_t H, QImage::Format Format)
{
    QImage Image;
    if (W > 0 && H > 0 && W <= INT32_MAX && H <= INT32_MAX) {
        Image = LargePageImage(static_cast<int>(W), static_cast<int>(H), Format);
        if (Image.isNull())
            Image = QImage(static_cast<int>(W), static_cast<int>(H), Format);
    }
    if (Image.isNull())
        throw PictureMemoryError(W, H);
    if (Format == QImage::Format_Mono) {
        Image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        Image.fill(1);
    } else if (Format == QImage::Format_BGR888) {
        Image.fill(Qt::white);
    }
    return Image;
}

// Gives an 8-bit display its colour table, and its new rows the colour
// nearest to white.
void SetColorTable(QImage& Display, const QList<QRgb>& Table)
{
    Display.setColorTable(Table);
    int Best = 0;
    int BestDistance = INT32_MAX;
    for (int I = 0; I < Table.size(); ++I) {
        const int R = 255 - qRed(Table[I]), G = 255 - qGreen(Table[I]), B = 255 - qBlue(Table[I]);
        const int Distance = R * R + G * G + B * B;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = I;
        }
    }
    Display.fill(static_cast<uint>(Best));
}

void RequirePart(const LoadJob& Job)
{
    const QString Problem = PartProblem(Job.Geometry, Job.Part);
    if (!Problem.isEmpty())
        throw KavelinError(Problem);
}

// The part's file rows, for display rows counted from the bottom.
std::int64_t BottomFileRow(const LoadJob& Job) { return Job.Geometry.Height - Job.Part.Bottom; }

// Bytes of a file row that hold the part's columns, plus the right-hand
// neighbour that smoothing reads; clipped to the row.
struct Span
{
    std::uint64_t Start;
    std::uint64_t Count;
};

Span ColumnSpan(const LoadJob& Job, int BytesPerPixel)
{
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) * BytesPerPixel;
    const std::uint64_t End =
        std::min<std::uint64_t>(Job.Geometry.Stride, static_cast<std::uint64_t>(Job.Part.Right + 1) * BytesPerPixel);
    return {Start, End > Start ? End - Start : 0};
}

// The file rows of a fitting load, read in the order LoadReads lists them,
// each into the same place of a row buffer as in the file row; the reads are
// announced to the source a window ahead, so that a file on disk has several
// reads in flight while the load works.
class RowReader
{
public:
    RowReader(RowSource& Source, LoaderKind Kind, const LoadJob& Job, int BytesPerPixel)
        : FSource(Source), FReads(LoadReads(Kind, Job)), FStart(ColumnSpan(Job, BytesPerPixel).Start)
    {
    }

    // Reads the next row of the list into Row, a buffer for a whole file row.
    void ReadNext(std::uint8_t* Row)
    {
        const std::size_t Limit = std::min(FReads.size(), FNext + Window);
        for (; FHinted < Limit; ++FHinted)
            FSource.WillNeed(FReads[FHinted].Position, FReads[FHinted].Count);
        const FileSpan& Read = FReads[FNext++];
        FSource.ReadAt(Read.Position, Row + FStart, static_cast<std::size_t>(Read.Count));
    }

private:
    static constexpr std::size_t Window = 32;
    RowSource& FSource;
    std::vector<FileSpan> FReads;
    std::uint64_t FStart; // where the bytes read begin within a file row
    std::size_t FNext = 0;
    std::size_t FHinted = 0;
};

// Direct: every row of the part read straight into its display row.
LoadResult LoadDirect(const LoadJob& Job, RowSource& Source, QImage& Display, QImage::Format Format,
                      LoadProgress& Progress)
{
    RequirePart(Job);
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    Display = NewDisplay(W, H, Format);
    if (Format == QImage::Format_Indexed8)
        SetColorTable(Display, ReadColorTable(Source, G.PaletteOffset));
    const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) * G.BitCount / 8;
    const std::size_t Count = static_cast<std::size_t>((static_cast<std::uint64_t>(W) * G.BitCount + 7) / 8);
    const std::int64_t Bottom = BottomFileRow(Job);
    // Rows stored bottom-up lie ever further on: once a read comes back
    // short, every later row is past the end of the file, keeps the colour
    // its bitmap was sized with, and is not read (a tiny file may claim
    // billions of rows).
    bool PastEnd = false;
    for (std::int64_t Y = H - 1; Y >= 0; --Y) {
        if (!PastEnd) {
            const std::size_t Got = Source.ReadAt(G.RowOffset(Bottom + (H - 1 - Y)) + Start,
                                                  Display.scanLine(static_cast<int>(Y)), Count);
            PastEnd = Got < Count && !G.TopDown;
        }
        if (!Progress.RowDone(Y, H, false))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// Sampling, 16 fraction bits: display pixel (x, k), k counted up from the
// bottom, is file pixel (Left + x * stepX / 65536, bottom row + k * stepY / 65536).
template <int Bpp>
LoadResult LoadSampled(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    RequirePart(Job);
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const QSize Size = FitSize(W, H, Job.Client);
    const int Wd = Size.width();
    const int Hd = Size.height();
    Display = NewDisplay(Wd, Hd, Bpp == 3 ? QImage::Format_BGR888 : QImage::Format_Indexed8);
    if (Bpp == 1)
        SetColorTable(Display, ReadColorTable(Source, Job.Geometry.PaletteOffset));
    const std::uint64_t StepX = (static_cast<std::uint64_t>(W) << 16) / static_cast<std::uint64_t>(Wd);
    RowBuffer Buffer(Job.Geometry.Stride);
    std::uint8_t* const Row = Buffer.Data();
    RowReader Rows(Source, Bpp == 3 ? LoaderKind::Scaled24 : LoaderKind::Scaled8, Job, Bpp);
    for (int Y = Hd - 1; Y >= 0; --Y) {
        Rows.ReadNext(Row);
        std::uint8_t* Out = Display.scanLine(Y);
        std::uint64_t PosX = static_cast<std::uint64_t>(Job.Part.Left) << 16;
        for (int X = 0; X < Wd; ++X, Out += Bpp, PosX += StepX) {
            const std::uint8_t* In = Row + (PosX >> 16) * Bpp;
            for (int K = 0; K < Bpp; ++K)
                Out[K] = In[K];
        }
        if (!Progress.RowDone(Y, Hd, true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

// The colour of a pixel that smoothing blends: the bytes of a 24-bit pixel, or
// the palette entry of an 8-bit index; blue, green, red.
struct Bgr24
{
    static constexpr int Bpp = 3;
    const std::uint8_t* operator()(const std::uint8_t* Row, std::uint64_t C) const { return Row + C * 3; }
};

struct PaletteBgr
{
    static constexpr int Bpp = 1;
    const FilePalette* Palette;
    const std::uint8_t* operator()(const std::uint8_t* Row, std::uint64_t C) const
    {
        return &(*Palette)[Row[C]].Blue;
    }
};

// Smoothing, 15 fraction bits: the blend of the 2 x 2 file pixels around each
// sample point, with integer weights that sum to 32768.
template <class Pixel>
LoadResult LoadSmoothed(const LoadJob& Job, RowSource& Source, QImage& Display, Pixel At, LoadProgress& Progress)
{
    RequirePart(Job);
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const QSize Size = FitSize(W, H, Job.Client);
    const int Wd = Size.width();
    const int Hd = Size.height();
    Display = NewDisplay(Wd, Hd, QImage::Format_BGR888);
    const std::uint64_t StepX = (static_cast<std::uint64_t>(W - 1) << 15) / static_cast<std::uint64_t>(Wd);
    const std::uint64_t StepY = (static_cast<std::uint64_t>(H - 1) << 15) / static_cast<std::uint64_t>(Hd);
    RowBuffer BufferA(Job.Geometry.Stride);
    RowBuffer BufferB(Job.Geometry.Stride);
    std::uint8_t* const A = BufferA.Data();
    std::uint8_t* const B = BufferB.Data();
    RowReader Rows(Source, Pixel::Bpp == 3 ? LoaderKind::Smooth24 : LoaderKind::Smooth8, Job, Pixel::Bpp);
    // The pair of rows around each sample row comes from LoadReads; here only
    // the fraction between them is stepped.
    std::uint64_t PosY = 0;
    for (int Y = Hd - 1; Y >= 0; --Y) {
        Rows.ReadNext(A);
        Rows.ReadNext(B);
        const std::uint32_t Fy = PosY & 0x7FFF;
        const std::uint32_t Gy = 32768 - Fy;
        std::uint8_t* Out = Display.scanLine(Y);
        std::uint64_t PosX = static_cast<std::uint64_t>(Job.Part.Left) << 15;
        for (int X = 0; X < Wd; ++X, Out += 3, PosX += StepX) {
            const std::uint32_t Fx = PosX & 0x7FFF;
            const std::uint64_t C = PosX >> 15;
            const std::uint32_t WA = (Fx * Gy) >> 15;
            const std::uint32_t W1 = Gy - WA;
            const std::uint32_t WB = (Fx * Fy) >> 15;
            const std::uint32_t W2 = Fy - WB;
            const std::uint8_t* P1 = At(A, C);
            const std::uint8_t* P2 = At(A, C + 1);
            const std::uint8_t* P3 = At(B, C);
            const std::uint8_t* P4 = At(B, C + 1);
            for (int K = 0; K < 3; ++K)
                Out[K] = static_cast<std::uint8_t>((P1[K] * W1 + P2[K] * WA + P3[K] * W2 + P4[K] * WB) >> 15);
        }
        PosY += StepY;
        if (!Progress.RowDone(Y, Hd, true))
            return LoadResult::Stopped;
    }
    return LoadResult::Done;
}

} // namespace

LoadResult LoadMono(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, QImage::Format_Mono, Progress);
}

LoadResult LoadFull8(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, QImage::Format_Indexed8, Progress);
}

LoadResult LoadFull24(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadDirect(Job, Source, Display, QImage::Format_BGR888, Progress);
}

LoadResult LoadScaled8(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadSampled<1>(Job, Source, Display, Progress);
}

LoadResult LoadScaled24(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadSampled<3>(Job, Source, Display, Progress);
}

LoadResult LoadSmooth8(const LoadJob& Job, RowSource& Source, QImage& Display, FilePalette& Palette,
                       LoadProgress& Progress)
{
    static_assert(sizeof(FilePalette) == 1024);
    RequirePart(Job);
    if (Source.ReadAt(Job.Geometry.PaletteOffset, &Palette[0].Blue, sizeof Palette) < sizeof Palette)
        return LoadResult::PaletteReadError;
    return LoadSmoothed(Job, Source, Display, PaletteBgr{&Palette}, Progress);
}

LoadResult LoadSmooth24(const LoadJob& Job, RowSource& Source, QImage& Display, LoadProgress& Progress)
{
    return LoadSmoothed(Job, Source, Display, Bgr24{}, Progress);
}

LoadResult RunLoader(LoaderKind Kind, const LoadJob& Job, RowSource& Source, QImage& Display,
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
    }
    return LoadResult::Stopped;
}

std::vector<FileSpan> LoadReads(LoaderKind Kind, const LoadJob& Job)
{
    std::vector<FileSpan> Reads;
    if (Kind == LoaderKind::None || !PartProblem(Job.Geometry, Job.Part).isEmpty())
        return Reads;
    const ImageGeometry& G = Job.Geometry;
    const std::int64_t W = Job.Part.Width();
    const std::int64_t H = Job.Part.Height();
    const std::int64_t Bottom = BottomFileRow(Job);
    auto Add = [&](std::int64_t FileRow, std::uint64_t Start, std::uint64_t Count) {
        Reads.push_back({G.RowOffset(FileRow) + Start, Count});
    };
    const QSize Size = FitSize(W, H, Job.Client);
    const int Hd = Size.height();
    switch (Kind) {
    case LoaderKind::Mono:
    case LoaderKind::Full8:
    case LoaderKind::Full24: {
        const std::uint64_t Start = static_cast<std::uint64_t>(Job.Part.Left) * G.BitCount / 8;
        const std::uint64_t Count = (static_cast<std::uint64_t>(W) * G.BitCount + 7) / 8;
        Reads.reserve(static_cast<std::size_t>(H));
        for (std::int64_t K = 0; K < H; ++K)
            Add(Bottom + K, Start, Count);
        break;
    }
    case LoaderKind::Scaled8:
    case LoaderKind::Scaled24: {
        const Span Columns = ColumnSpan(Job, Kind == LoaderKind::Scaled24 ? 3 : 1);
        const std::uint64_t StepY = (static_cast<std::uint64_t>(H) << 16) / static_cast<std::uint64_t>(Hd);
        Reads.reserve(static_cast<std::size_t>(Hd));
        std::uint64_t PosY = static_cast<std::uint64_t>(Bottom) << 16;
        for (int K = 0; K < Hd; ++K, PosY += StepY)
            Add(static_cast<std::int64_t>(PosY >> 16), Columns.Start, Columns.Count);
        break;
    }
    case LoaderKind::Smooth8:
    case LoaderKind::Smooth24: {
        const Span Columns = ColumnSpan(Job, Kind == LoaderKind::Smooth24 ? 3 : 1);
        const std::uint64_t StepY = (static_cast<std::uint64_t>(H - 1) << 15) / static_cast<std::uint64_t>(Hd);
        Reads.reserve(2 * static_cast<std::size_t>(Hd));
        std::uint64_t PosY = static_cast<std::uint64_t>(Bottom) << 15;
        for (int K = 0; K < Hd; ++K, PosY += StepY) {
            const std::int64_t R0 = static_cast<std::int64_t>(PosY >> 15);
            Add(R0, Columns.Start, Columns.Count);
            // The upper row of the pair is never the part's top row: below
            // it, both reads take the same row.
            Add((R0 - Bottom) + 1 < H - 1 ? R0 + 1 : R0, Columns.Start, Columns.Count);
        }
        break;
    }
    case LoaderKind::None: break;
    }
    return Reads;
}
