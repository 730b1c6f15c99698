// What a load costs: a file that claims far more than it holds, rows wider
// than any screen, rows past the end of the file, and the progress reports;
// and the 1-bit pictures shown fitted in grey levels, compared with the share
// of white that each display pixel's area holds.

#include "loader_checks.h"
#include "explore/explore.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/loaders.h"
#include "viewer/mono_average.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <thread>

using namespace checks;

namespace {

// The start of a file of W x H pixels (negative H: top-down) of Bits bits:
// its headers and the first 4 pixel bytes (0).
Bytes Header(std::int64_t W, std::int64_t H, int Bits)
{
    Bytes File = fixture::Claimed(static_cast<std::int32_t>(W), static_cast<std::int32_t>(H), Bits);
    File.resize(File.size() + 4);
    return File;
}

// A file of any claimed size whose bytes are worked out when read: the header,
// then rows whose pixel (C, R) (R counted as stored) has the colour Of(C, R).
// Records the reads.
class PatternSource final : public RowSource
{
public:
    PatternSource(std::int64_t W, std::int64_t H, std::function<Rgb(std::int64_t, std::int64_t)> Of)
        : FHeader(Header(W, H, 24)), FGeometry(GeometryFromBytes(FHeader)), FOf(std::move(Of))
    {
    }

    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        Reads.push_back({Position, Count});
        const std::size_t Got = static_cast<std::size_t>(std::min<std::uint64_t>(Count, Position < Size() ? Size() - Position : 0));
        for (std::size_t I = 0; I < Got; ++I)
            Buffer[I] = ByteAt(Position + I);
        return Got;
    }

    std::uint64_t Size() const override
    {
        return FGeometry.OffBits + FGeometry.Stride * static_cast<std::uint64_t>(FGeometry.Height);
    }

    const ImageGeometry& Geometry() const { return FGeometry; }
    std::vector<RecordingSource::Read> Reads;

private:
    std::uint8_t ByteAt(std::uint64_t Position) const
    {
        if (Position < FGeometry.OffBits)
            return FHeader[Position];
        const std::uint64_t Into = Position - FGeometry.OffBits;
        const std::uint64_t Column = Into % FGeometry.Stride / 3;
        if (Column >= static_cast<std::uint64_t>(FGeometry.Width))
            return 0;
        const Rgb Colour = FOf(static_cast<std::int64_t>(Column), static_cast<std::int64_t>(Into / FGeometry.Stride));
        const int Channel = static_cast<int>(Into % FGeometry.Stride % 3);
        return static_cast<std::uint8_t>(Channel == 0 ? BlueOf(Colour) : Channel == 1 ? GreenOf(Colour) : RedOf(Colour));
    }

    Bytes FHeader;
    ImageGeometry FGeometry;
    std::function<Rgb(std::int64_t, std::int64_t)> FOf;
};

class AllRows final : public LoadProgress
{
public:
    AllRows() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// The grey level of display pixel (Tx, Ty) (Ty from the top) of a 1-bit
// picture fitted into Tw x Th: the share of white in its area (areas of these
// pictures are small enough to be averaged whole), where white is a set bit
// and every pixel the file does not hold. Held tells whether the file holds
// pixel (C, Y), Y counted from the top.
int ExpectedGrey(const TestPicture& P, int Tw, int Th, int Tx, int Ty,
                 const std::function<bool(std::int64_t C, std::int64_t Y)>& Held)
{
    std::uint64_t White = 0, Total = 0;
    for (std::int64_t Y = std::int64_t{Ty} * P.H / Th; Y < std::int64_t{Ty + 1} * P.H / Th; ++Y)
        for (std::int64_t C = std::int64_t{Tx} * P.W / Tw; C < std::int64_t{Tx + 1} * P.W / Tw; ++C) {
            ++Total;
            White += !Held(C, Y) || P.Of(C, P.H - 1 - Y) != 0;
        }
    return (255 * White + Total / 2) / Total;
}

} // namespace

// ---------------------------------------------------------------------------
// 1-bit pictures fitted in grey levels

TEST(MonoFitted, EachDisplayPixelIsTheShareOfWhiteInItsArea)
{
    struct Case
    {
        const char* What;
        int W, H;
        Size Client;
        bool TopDown;
        std::int64_t CutRows; // rows of the file kept (as stored), -1: all
        int CutBytes;         // bytes of the next row kept
    };
    const Case Cases[] = {
        {"exact thirds", 90, 60, {30, 30}, false, -1, 0},
        {"uneven areas", 101, 77, {13, 40}, false, -1, 0},
        {"top-down", 101, 77, {13, 40}, true, -1, 0},
        {"wider than a byte's multiple, one display row", 333, 3, {40, 40}, false, -1, 0},
        {"one column", 1, 500, {50, 50}, false, -1, 0},
        {"cut after 20 rows and 3 bytes", 90, 60, {30, 30}, false, 20, 3},
        {"top-down, cut after 20 rows and 3 bytes", 90, 60, {30, 30}, true, 20, 3},
        {"no pixels", 90, 60, {30, 30}, false, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TestPicture P;
        P.W = C.W;
        P.H = C.H;
        P.Bits = 1;
        P.TopDown = C.TopDown;
        P.Of = [](std::int64_t Col, std::int64_t R) { return static_cast<std::uint32_t>((Col * 3 + R * R) % 7 < 3); };
        Bytes File = P.Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        if (C.CutRows >= 0)
            File.resize(G.OffBits + C.CutRows * G.Stride + C.CutBytes);
        // Whether the file holds picture pixel (Col, Y), Y from the top.
        auto Held = [&](std::int64_t Col, std::int64_t Y) {
            if (C.CutRows < 0)
                return true;
            const std::int64_t Stored = C.TopDown ? Y : C.H - 1 - Y;
            return Stored < C.CutRows || (Stored == C.CutRows && Col / 8 < C.CutBytes);
        };
        MemorySource Memory(File);
        RecordingSource Source(Memory);
        RowRecorder Progress;
        Picture Display;
        const LoadResult Result = LoadMonoFitted({G, WholeImage(G), C.Client}, Source, Display, Progress);
        ASSERT_EQ(Result, LoadResult::Done);
        const Size Fitted = FitsClient(C.W, C.H, C.Client) ? Size(C.W, C.H) : FitSize(C.W, C.H, C.Client);
        ASSERT_EQ(Display.Size(), Fitted);
        ASSERT_EQ(Display.Format(), PixelFormat::Indexed8);
        EXPECT_EQ(Display.Palette().at(0), MakeRgb(0, 0, 0));
        EXPECT_EQ(Display.Palette().at(255), MakeRgb(255, 255, 255));
        int Wrong = 0;
        for (int Ty = 0; Ty < Fitted.Height; ++Ty)
            for (int Tx = 0; Tx < Fitted.Width; ++Tx) {
                const int Want = ExpectedGrey(P, Fitted.Width, Fitted.Height, Tx, Ty, Held);
                if (Display.Index(Tx, Ty) != Want && Wrong++ < 3)
                    ADD_FAILURE() << "(" << Tx << ", " << Ty << ") is " << Display.Index(Tx, Ty) << ", expected "
                                  << Want;
            }
        EXPECT_EQ(Wrong, 0);
        // Every display row is reported, and the percentage rises.
        ASSERT_EQ(static_cast<int>(Progress.Calls.size()), Fitted.Height);
        for (std::size_t I = 0; I < Progress.Calls.size(); ++I)
            EXPECT_EQ(Progress.Calls[I].Y, Fitted.Height - 1 - static_cast<std::int64_t>(I));
        // The rows are read front to back, each once, never past the end of
        // the file, several at a time.
        std::uint64_t Next = G.OffBits;
        for (const RecordingSource::Read& R : Source.Reads) {
            EXPECT_GE(R.Position, Next);
            EXPECT_LT(R.Position, File.size());
            Next = R.Position + R.Count;
        }
        EXPECT_LE(Source.Reads.size(), static_cast<std::size_t>(Fitted.Height));
    }
}

// A 1-bit picture of 1,000,000 x 1,000,000 pixels (a sparse file of 125 GB):
// fitted into 256 x 256, the rows read follow the display, not the file.
TEST(MonoFitted, ReadsOnlyTheRowsItAveragesOfAHugePicture)
{
    const std::int64_t Side = 1000000;
    class Huge final : public RowSource
    {
    public:
        explicit Huge(Bytes Header) : FHeader(std::move(Header)) {}
        std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
        {
            const std::uint64_t End = std::min<std::uint64_t>(Position + Count, Size());
            for (std::uint64_t At = Position; At < End; ++At)
                Buffer[At - Position] = At < FHeader.size() ? FHeader[At] : 0x0F; // half of each byte set
            Rows += Position >= FHeader.size();
            return static_cast<std::size_t>(End > Position ? End - Position : 0);
        }
        std::uint64_t Size() const override { return FHeader.size() + std::uint64_t{125000} * 1000000; }
        std::int64_t Rows = 0;

    private:
        Bytes FHeader;
    };
    Huge Source(fixture::Claimed(Side, Side, 1));
    const HeaderCheck Check = CheckHeader(Source);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    const ImageGeometry G = GeometryOf(Check);
    RowRecorder Progress;
    Picture Display;
    ASSERT_EQ(LoadMonoFitted({G, WholeImage(G), Size(256, 256)}, Source, Display, Progress), LoadResult::Done);
    ASSERT_EQ(Display.Size(), Size(256, 256));
    EXPECT_EQ(Source.Rows, 4 * 256);
    EXPECT_NEAR(Display.Index(100, 100), 128, 1); // half of each area set
}

TEST(MonoFitted, StopsWhenTheReportSaysSo)
{
    TestPicture P;
    P.W = 64;
    P.H = 400;
    P.Bits = 1;
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    RowRecorder Progress(3);
    Picture Display;
    EXPECT_EQ(LoadMonoFitted({G, WholeImage(G), Size(20, 20)}, Source, Display, Progress), LoadResult::Stopped);
    EXPECT_EQ(Progress.Calls.size(), 3u);
}

TEST(MonoFitted, ALongRowIsReadInBlocks)
{
    // 2^23 + 5 pixels a row: more than a megabyte, read a block at a time;
    // the last block ends inside the second row's last byte.
    const std::int64_t W = (std::int64_t{1} << 23) + 5;
    Bytes File = Header(W, 2, 1);
    const ImageGeometry G = GeometryFromBytes(File);
    File.assign(File.begin(), File.begin() + G.OffBits);
    File.resize(G.OffBits + 2 * G.Stride, 0xFF); // white
    // The first half of the row stored first, the bottom row, is black.
    std::fill(File.begin() + G.OffBits, File.begin() + G.OffBits + G.Stride / 2, 0x00);
    MemorySource Memory(File);
    RecordingSource Source(Memory);
    RowRecorder Progress;
    Picture Display;
    ASSERT_EQ(LoadMonoFitted({G, WholeImage(G), Size(4, 4)}, Source, Display, Progress), LoadResult::Done);
    ASSERT_EQ(Display.Size(), Size(4, 1));
    EXPECT_EQ(Display.Index(0, 0), 128);
    EXPECT_EQ(Display.Index(3, 0), 255);
    for (const RecordingSource::Read& R : Source.Reads)
        EXPECT_LE(R.Count, std::size_t{1} << 20);
}

TEST(MonoFitted, AThinGridKeepsItsWeightInEveryDisplayRow)
{
    // Black lines one pixel thin every 100 pixels on white, of the shape of a
    // 60000 x 40000 map shown in 1920 x 1080: each display row averages 37
    // or 38 file rows, the lines falling at every place among them. Every
    // display row has the level of its areas, read from the file or from the
    // picture held in memory, the part starting on a byte or inside one.
    auto Every100 = [](std::int64_t At) { return At % 100 == 0; };
    const LinePicture Grid{2000, 4000, Every100, Every100};
    const Bytes File = Grid.Test().Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    AllRows Progress;
    Picture Fitted, Held;
    ASSERT_EQ(LoadMonoFitted({G, WholeImage(G), {100, 108}}, Source, Fitted, Progress), LoadResult::Done);
    ASSERT_EQ(Fitted.Height(), 108);
    ASSERT_EQ(LoadMono({G, WholeImage(G), {100, 108}}, Source, Held, Progress), LoadResult::Done);
    const View Whole = PartView(G, WholeImage(G), {100, 108}, false);
    const struct
    {
        const char* What;
        Picture Shown;
    } Cases[] = {{"read from the file", Fitted}, {"held in memory", MonoView(Held, Whole)}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_EQ(C.Shown.Size(), Fitted.Size());
        const std::vector<double> Errors = Grid.RowErrors(C.Shown.Width(), C.Shown.Height(), [&](int X, int Y) {
            return C.Shown.Index(X, Y) / 255.0;
        });
        for (std::size_t Y = 0; Y < Errors.size(); ++Y)
            EXPECT_LE(Errors[Y], 0.04) << "display row " << Y;
    }
    // A view from column 3 on: read from the file as the picture held shows
    // it.
    const View Inside = ViewAt(G, {50, 100}, std::uint64_t{37} << 16, false, std::uint64_t{3} << 16, 0, {0, 0});
    Picture Read;
    ASSERT_EQ(LoadMonoView(G, Inside, Source, Read, Progress), LoadResult::Done);
    ASSERT_TRUE(Read == MonoView(Held, Inside));
    ASSERT_EQ(FileRectOf(Inside, G).Left, 3);
}

TEST(MonoFitted, PastTheBudgetNoDisplayRowIsFavoured)
{
    // 400 file rows a display row, more than are averaged: two rows in ten
    // black, at the places where rows taken at fixed places in equal bands
    // fall. The rows taken spread over each band, so every display row comes
    // near the share of white, 0.8, and the rows on average come close.
    const LinePicture Stripes{64, 40000, [](std::int64_t Y) { return Y % 5 == 0; }, [](std::int64_t) { return false; }};
    const Bytes File = Stripes.Test().Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Memory(File);
    RecordingSource Source(Memory);
    AllRows Progress;
    Picture Display;
    ASSERT_EQ(LoadMonoFitted({G, WholeImage(G), {64, 100}}, Source, Display, Progress), LoadResult::Done);
    ASSERT_EQ(Display.Size(), Size(1, 100));
    double Sum = 0;
    for (int Y = 0; Y < 100; ++Y) {
        const double Level = Display.Index(0, Y) / 255.0;
        EXPECT_NEAR(Level, 0.8, 0.25) << "display row " << Y;
        Sum += Level;
    }
    EXPECT_NEAR(Sum / 100, 0.8, 0.025);
    // The budget holds: at most MostRows rows a display row are read.
    std::uint64_t Read = 0;
    for (const RecordingSource::Read& R : Source.Reads)
        Read += R.Count;
    EXPECT_LE(Read, std::uint64_t{MonoAverager::MostRows} * 100 * G.Stride);
    EXPECT_GE(Read, std::uint64_t{MonoAverager::MostRows} * 100 * ((G.Width + 7) / 8));
}

TEST(MonoFitted, AveragerCountsRowsAddedInAnyWay)
{
    // Rows of random bits added all at once, one by one from the last, or in
    // pieces; starting inside a byte; some cut short (the rest counts as the
    // missing colour). Each level is the share of set bits in its area.
    struct Case
    {
        const char* What;
        int W, H, Tw, Th, Lead;
        bool MissingBit;
        int Way; // 0: an area row at once, 1: a row at a time from the last, 2: in pieces of 3 bytes
        int Cut; // rows of each area row that hold only their first Cut bytes, 0: none
    };
    const Case Cases[] = {
        {"one word", 64, 40, 4, 2, 0, true, 0, 0},
        {"uneven areas, all at once", 203, 117, 13, 5, 0, true, 0, 0},
        {"uneven areas, a row at a time", 203, 117, 13, 5, 0, true, 1, 0},
        {"uneven areas, in pieces", 203, 117, 13, 5, 0, true, 2, 0},
        {"inside a byte", 203, 117, 13, 5, 5, true, 0, 0},
        {"inside a byte, in pieces", 203, 117, 13, 5, 3, true, 2, 0},
        {"as many areas as columns", 9, 160, 9, 4, 7, true, 0, 0},
        {"rows cut short, missing white", 203, 117, 13, 5, 1, true, 0, 9},
        {"rows cut short, missing black", 203, 117, 13, 5, 1, false, 1, 9},
        {"past the budget", 16, 4000, 3, 7, 0, true, 0, 0},
    };
    std::mt19937 Random(11);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        MonoAverager Average(C.W, C.H, C.Tw, C.Th, C.MissingBit, C.Lead);
        const std::size_t RowBytes = static_cast<std::size_t>(Average.RowBytes());
        ASSERT_EQ(RowBytes, static_cast<std::size_t>((C.Lead + C.W + 7) / 8));
        std::vector<std::vector<std::uint8_t>> Rows(static_cast<std::size_t>(C.H), std::vector<std::uint8_t>(RowBytes));
        for (auto& Row : Rows)
            for (auto& Byte : Row)
                Byte = static_cast<std::uint8_t>(Random());
        auto Bit = [&](std::int64_t X, std::int64_t Y) {
            const std::int64_t At = X + C.Lead;
            return Rows[static_cast<std::size_t>(Y)][static_cast<std::size_t>(At / 8)] >> (7 - At % 8) & 1;
        };
        for (int Ty = 0; Ty < C.Th; ++Ty) {
            const int Samples = Average.Samples(Ty);
            const std::int64_t First = std::int64_t{Ty} * C.H / C.Th, Last = std::int64_t{Ty + 1} * C.H / C.Th;
            EXPECT_EQ(Samples, std::min<std::int64_t>(Last - First, MonoAverager::MostRows));
            std::vector<std::int64_t> Taken;
            for (int I = 0; I < Samples; ++I) {
                Taken.push_back(Average.SampleRow(Ty, I));
                // In its band, after the row before.
                EXPECT_GE(Taken.back(), First + I * (Last - First) / Samples);
                EXPECT_LT(Taken.back(), First + (I + 1) * (Last - First) / Samples);
            }
            // The rows cut short are the first Cut taken, all but their first
            // 3 bytes missing.
            const std::size_t Short = std::min<std::size_t>(Taken.size(), static_cast<std::size_t>(C.Cut));
            auto Held = [&](std::size_t I, std::int64_t X) { return I >= Short || (X + C.Lead) / 8 < 3; };
            std::vector<const std::uint8_t*> Pointers;
            for (const std::int64_t Y : Taken)
                Pointers.push_back(Rows[static_cast<std::size_t>(Y)].data());
            for (std::size_t I = 0; I < Short; ++I)
                Average.AddRows({&Pointers[I], 1}, 0, 3);
            const std::span<const std::uint8_t* const> Whole(Pointers.data() + Short, Pointers.size() - Short);
            if (C.Way == 0) {
                Average.AddRows(Whole, 0, RowBytes);
            } else if (C.Way == 1) {
                for (std::size_t I = Whole.size(); I-- > 0;)
                    Average.AddRows(Whole.subspan(I, 1), 0, RowBytes);
            } else {
                for (std::size_t From = 0; From < RowBytes; From += 3) {
                    std::vector<const std::uint8_t*> Pieces;
                    for (const std::uint8_t* Row : Whole)
                        Pieces.push_back(Row + From);
                    Average.AddRows(Pieces, From, std::min<std::size_t>(3, RowBytes - From));
                }
            }
            std::vector<std::uint8_t> Levels(static_cast<std::size_t>(C.Tw));
            Average.Finish(Ty, Levels.data());
            for (int Tx = 0; Tx < C.Tw; ++Tx) {
                std::uint64_t Ones = 0, Total = 0;
                for (std::size_t I = 0; I < Taken.size(); ++I)
                    for (std::int64_t X = std::int64_t{Tx} * C.W / C.Tw; X < std::int64_t{Tx + 1} * C.W / C.Tw; ++X, ++Total)
                        Ones += Held(I, X) ? Bit(X, Taken[I]) : C.MissingBit;
                EXPECT_EQ(Levels[static_cast<std::size_t>(Tx)], GreyLevel(Ones, Total)) << "area " << Tx << ", " << Ty;
            }
        }
    }
}

TEST(MonoFitted, AveragerCountsHugeAreasWithoutOverflow)
{
    // One display pixel for 2^31 - 1 columns of 2^31 rows: rows of 256 MiB,
    // of which the least number is taken, one from each of 4 bands. All
    // white but the 128 pixels of 3 rows added, which are black.
    MonoAverager Average(INT32_MAX, std::int64_t{1} << 31, 1, 1);
    ASSERT_EQ(Average.Samples(0), MonoAverager::LeastRows);
    for (int I = 0; I < 4; ++I) {
        EXPECT_GE(Average.SampleRow(0, I), I * (std::int64_t{1} << 29));
        EXPECT_LT(Average.SampleRow(0, I), (I + 1) * (std::int64_t{1} << 29));
    }
    const std::uint8_t Black[16] = {};
    const std::uint8_t* const Rows[3] = {Black, Black, Black};
    Average.AddRows(Rows, 0, sizeof Black);
    std::uint8_t Grey = 0;
    Average.Finish(0, &Grey);
    EXPECT_EQ(Grey, 255);
    // No rows added: all missing, white.
    Average.Finish(0, &Grey);
    EXPECT_EQ(Grey, 255) << "rows never added count as missing: white";
    EXPECT_EQ(GreyLevel(0, UINT64_MAX), 0);
    EXPECT_EQ(GreyLevel(std::uint64_t{1} << 62, std::uint64_t{1} << 63), 128);
    EXPECT_EQ(GreyLevel(1, 2), 128);
    EXPECT_EQ(GreyLevel(0, 0), 255);
}

TEST(HoldMonoWhole, OnlyWhatTheFileHoldsAndMemoryAllows)
{
    struct Case
    {
        const char* What;
        std::int32_t W, H;
        std::uint64_t FileSize;
        std::uint64_t Memory;
        bool Whole;
    };
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    const Case Cases[] = {
        {"a whole file", 100000, 100000, 62 + 1250000000ull, 16 * GiB, true},
        {"a whole file beyond memory", 100000, 100000, 62 + 1250000000ull, GiB, false},
        {"half of it", 100000, 100000, 62 + 625000000ull, 16 * GiB, true},
        {"a third of it", 100000, 100000, 62 + 416666666ull, 16 * GiB, false},
        {"126 bytes claiming 2147483616 x 4", 2147483616, 4, 126, 16 * GiB, false},
        {"126 bytes claiming 1 x 500000000", 1, 500000000, 126, 16 * GiB, false},
        {"126 bytes claiming 8 x -50000000", 8, -50000000, 126, 16 * GiB, false},
        {"126 bytes claiming 4000 x 4000 (2 MB)", 4000, 4000, 126, 16 * GiB, true},
        {"126 bytes claiming 16 MiB", 1024, 131072, 126, 16 * GiB, true},
        {"126 bytes claiming more", 1024, 131073, 126, 16 * GiB, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const ImageGeometry G = GeometryFromBytes(Header(C.W, C.H, 1));
        EXPECT_EQ(HoldMonoWhole(G, C.FileSize, C.Memory), C.Whole);
    }
    // The whole loader follows: 1-bit pictures not held whole are fitted,
    // every other choice is the one of the table.
    const ImageGeometry Claim = GeometryFromBytes(Header(1, 500000000, 1));
    EXPECT_EQ(ChooseWholeLoader(Claim, Size(640, 480), false, 126), LoaderKind::MonoFitted);
    const ImageGeometry Small = GeometryFromBytes(Header(1000, 1000, 1));
    EXPECT_EQ(ChooseWholeLoader(Small, Size(640, 480), true, 126), LoaderKind::Mono);
    const ImageGeometry Colour = GeometryFromBytes(Header(1000, 1000, 24));
    EXPECT_EQ(ChooseWholeLoader(Colour, Size(640, 480), true, 126), LoaderKind::Smooth24);
    EXPECT_EQ(ChooseWholeLoader(Colour, Size(1000, 1000), true, 126), LoaderKind::Full24);
}

// ---------------------------------------------------------------------------
// Rows past the end of the file

TEST(RowsPastTheEnd, DirectLoadsReadOnlyTheRowsTheFileHoldsInEitherOrder)
{
    for (const bool TopDown : {false, true}) {
        SCOPED_TRACE(TopDown ? "top-down" : "bottom-up");
        TestPicture P;
        P.W = 30;
        P.H = 20;
        P.TopDown = TopDown;
        Bytes File = P.Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        File.resize(G.OffBits + 7 * G.Stride + 3); // 7 rows and a pixel
        MemorySource Memory(File);
        RecordingSource Source(Memory);
        RowRecorder Progress;
        Picture Display;
        ASSERT_EQ(LoadFull24({G, WholeImage(G), Size(100, 100)}, Source, Display, Progress), LoadResult::Done);
        EXPECT_EQ(Source.Reads.size(), 8u);
        for (const RecordingSource::Read& R : Source.Reads)
            EXPECT_LT(R.Position, File.size());
        // Stored row S shows at picture row S from the top (top-down) or
        // from the bottom; the rest is white.
        EXPECT_TRUE(PixelsAre(Display, [&](int X, int K) {
            const int Stored = TopDown ? P.H - 1 - K : K;
            const bool Held = Stored < 7 || (Stored == 7 && X == 0);
            return Held ? P.ColourAt(X, K) : MakeRgb(255, 255, 255);
        }));
    }
}

// ---------------------------------------------------------------------------
// Rows wider than any screen

TEST(WideRows, FittedLoadsReadAroundTheSampledColumnsOnly)
{
    // 24 bits, rows of 6 GB: each read takes the pixels one display pixel
    // needs, and the pixels are those of a load that read the rows whole.
    auto Of = [](std::int64_t C, std::int64_t R) {
        return MakeRgb(static_cast<int>(C & 255), static_cast<int>((C >> 8) & 255), static_cast<int>((C >> 16) + R * 40) & 255);
    };
    for (const std::int64_t W : {std::int64_t{1} << 28, std::int64_t{INT32_MAX}})
        for (const bool Smooth : {false, true}) {
            SCOPED_TRACE(testing::Message() << W << " wide, " << (Smooth ? "smoothing" : "sampling"));
            const int H = 3;
            PatternSource Source(W, H, Of);
            const ImageGeometry& G = Source.Geometry();
            const Size Client(1920, 1080);
            const Size Fitted = FitSize(W, H, Client);
            ASSERT_EQ(Fitted, Size(1920, 1));
            AllRows Progress;
            Picture Display;
            const LoaderKind Kind = Smooth ? LoaderKind::Smooth24 : LoaderKind::Scaled24;
            ASSERT_EQ(RunLoader(Kind, {G, WholeImage(G), Client}, Source, Display, Progress), LoadResult::Done);
            std::uint64_t Bytes = 0;
            for (const RecordingSource::Read& R : Source.Reads) {
                EXPECT_LE(R.Count, Smooth ? 6u : 3u);
                Bytes += R.Count;
            }
            EXPECT_EQ(Source.Reads.size(), std::size_t(Smooth ? 2 : 1) * 1920);
            EXPECT_LE(Bytes, std::uint64_t(Smooth ? 2 * 6 : 3) * 1920);
            const auto Colour = [&](std::int64_t C, std::int64_t R) { return Of(C, R); };
            EXPECT_TRUE(PixelsAre(Display, [&](int X, int K) {
                return Smooth ? Smoothed(X, K, W, H, Fitted.Width, Fitted.Height, Colour)
                              : Of(Sampled(X, W, Fitted.Width), Sampled(K, H, Fitted.Height));
            }));
            // The reads the loader listed are the ones it made.
            const std::vector<FileSpan> Listed = LoadReads(Kind, {G, WholeImage(G), Client});
            ASSERT_EQ(Listed.size(), Source.Reads.size());
            for (std::size_t I = 0; I < Listed.size(); ++I)
                EXPECT_EQ(Listed[I], (FileSpan{Source.Reads[I].Position, Source.Reads[I].Count}));
        }
}

TEST(WideRows, OrdinaryWidthsReadEachRowInOneRead)
{
    // The widths of pictures people have: one read a row, from the part's
    // first column to the column past its last.
    struct Case
    {
        std::int64_t W, H;
        int Bits;
        Size Client;
        Fragment Part;
    };
    const Case Cases[] = {
        {40000, 30000, 24, {1920, 1080}, {0, 0, 40000, 30000}},
        {60000, 30000, 24, {1920, 1080}, {0, 0, 60000, 30000}},
        {60000, 30000, 8, {1920, 1080}, {0, 0, 60000, 30000}},
        {40000, 30000, 24, {1920, 1080}, {10000, 7500, 30000, 22500}},
        {40000, 30000, 24, {640, 480}, {0, 0, 40000, 30000}},
    };
    for (const Case& C : Cases)
        for (const LoaderKind Kind : {LoaderKind::Scaled24, LoaderKind::Smooth24}) {
            const ImageGeometry G = GeometryFromBytes(Header(C.W, C.H, C.Bits));
            const int Bpp = C.Bits / 8;
            const LoaderKind K = C.Bits == 8 ? (Kind == LoaderKind::Scaled24 ? LoaderKind::Scaled8 : LoaderKind::Smooth8) : Kind;
            const std::vector<FileSpan> Reads = LoadReads(K, {G, C.Part, C.Client});
            const int Hd = FitSize(C.Part.Width(), C.Part.Height(), C.Client).Height;
            ASSERT_EQ(Reads.size(), std::size_t(K == LoaderKind::Scaled24 || K == LoaderKind::Scaled8 ? 1 : 2) * Hd);
            const std::uint64_t Start = static_cast<std::uint64_t>(C.Part.Left) * Bpp;
            const std::uint64_t End = std::min<std::uint64_t>(G.Stride, static_cast<std::uint64_t>(C.Part.Right + 1) * Bpp);
            for (const FileSpan& R : Reads) {
                EXPECT_EQ((R.Position - G.OffBits) % G.Stride, Start);
                EXPECT_EQ(R.Count, End - Start);
            }
        }
}

// ---------------------------------------------------------------------------
// Progress reports

TEST(LoadProgress, PassesReportsOnAtMostOncePerInterval)
{
    struct Counting final : LoadProgress
    {
        using LoadProgress::LoadProgress;
        bool RowDone(std::int64_t, std::int64_t, bool) override { return ++Calls, true; }
        int Calls = 0;
    };
    Counting Every(std::chrono::milliseconds(0));
    for (int Y = 999; Y >= 0; --Y)
        EXPECT_TRUE(Every.Row(Y, 1000, true));
    EXPECT_EQ(Every.Calls, 1000);

    Counting Throttled(std::chrono::milliseconds(4));
    const auto Start = std::chrono::steady_clock::now();
    for (int Y = 0; Y < 200000; ++Y)
        Throttled.Row(Y, 200000, true);
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    EXPECT_LE(Throttled.Calls, Elapsed / std::chrono::milliseconds(4) + 1);

    // A report that comes due is passed on.
    Counting Later(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Later.Row(0, 1, true);
    EXPECT_EQ(Later.Calls, 1);
}

// ---------------------------------------------------------------------------
// Positions no file holds

TEST(FileSource, PositionsNearTheLargestReadAsTheEnd)
{
    fixture::TempFolder Dir;
    const std::string Path = fixture::WriteFile(Dir.FilePath("small.bmp"), Bytes(100, 'x'));
    FileSource Source(Path);
    EXPECT_EQ(Source.Size(), 100u);
    std::uint8_t Buffer[64];
    for (const std::uint64_t Position : {std::uint64_t{INT64_MAX} - 10, std::uint64_t{INT64_MAX},
                                         std::uint64_t{1} << 63, UINT64_MAX - 3})
        EXPECT_EQ(Source.ReadAt(Position, Buffer, sizeof Buffer), 0u) << Position;
    EXPECT_EQ(Source.ReadAt(90, Buffer, sizeof Buffer), 10u);
}
