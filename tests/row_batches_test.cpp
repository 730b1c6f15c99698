// Loads that read their rows on several threads: the batches they run in,
// and loads of pictures large enough to be read that way against the same
// loads on one thread: the pixels, the progress, a stop, a file cut short and
// a failing read.

#include "loader_checks.h"
#include "viewer/kavelin_error.h"
#include "viewer/row_batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits until Count has reached Want, at most five seconds; whether it did.
bool AwaitCount(const std::atomic<int>& Count, int Want)
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count.load() < Want)
        if (std::chrono::steady_clock::now() > Until)
            return false;
    return true;
}

} // namespace

TEST(RowBatches, EachBatchRunsEveryUnitOnceOnSeveralThreadsBeforeRunReturns)
{
    constexpr std::size_t Units = 300;
    std::vector<std::atomic<int>> Runs(Units);
    std::atomic<int> Started = 0;
    std::atomic<bool> Together = false;
    std::mutex Lock;
    std::set<std::size_t> Threads;
    RowBatches Batches(3, [&](std::size_t U, std::size_t Thread) {
        {
            const std::lock_guard<std::mutex> Hold(Lock);
            Threads.insert(Thread);
        }
        // The first two units of the first batch wait for each other: they
        // can only both end on two threads at once.
        if (U < 2) {
            ++Started;
            if (AwaitCount(Started, 2))
                Together = true;
        }
        // Long enough that the caller's thread ends its last unit while
        // helpers are still in theirs.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++Runs[U];
    });
    ASSERT_EQ(Batches.Threads(), 4u);
    const std::size_t Edges[] = {0, 7, 8, 8, 100, 300};
    for (std::size_t I = 0; I + 1 < std::size(Edges); ++I) {
        Batches.Run(Edges[I], Edges[I + 1]);
        for (std::size_t U = 0; U < Units; ++U)
            ASSERT_EQ(Runs[U].load(), U < Edges[I + 1] ? 1 : 0) << "unit " << U << " after the batch up to " << Edges[I + 1];
    }
    EXPECT_TRUE(Together);
    for (const std::size_t T : Threads)
        EXPECT_LT(T, Batches.Threads());
}

TEST(RowBatches, TheFirstUnitThatFailedIsRaisedOnceTheOthersHaveRun)
{
    for (const std::size_t Helpers : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(testing::Message() << Helpers << " helpers");
        std::vector<std::atomic<int>> Runs(40);
        RowBatches Batches(Helpers, [&](std::size_t U, std::size_t) {
            ++Runs[U];
            if (U == 31 || U == 17)
                throw KavelinError("unit " + std::to_string(U));
        });
        try {
            Batches.Run(10, 40);
            ADD_FAILURE() << "no error raised";
        } catch (const KavelinError& Error) {
            EXPECT_STREQ(Error.what(), "unit 17");
        }
        // On one thread the units after the failing one are never run, as
        // in a load that has no helpers; with helpers, the whole batch is.
        for (std::size_t U = 10; U < 40; ++U)
            EXPECT_EQ(Runs[U].load(), Helpers == 0 && U > 17 ? 0 : 1) << "unit " << U;
        // The next batch runs as if nothing had failed.
        Batches.Run(0, 10);
        for (std::size_t U = 0; U < 10; ++U)
            EXPECT_EQ(Runs[U].load(), 1);
    }
}

TEST(RowBatches, OnlyLargeLoadsGetHelpers)
{
    EXPECT_EQ(RowBatches::HelpersFor(1 << 20, 3), 0u);
    const std::size_t Cores = std::thread::hardware_concurrency();
    EXPECT_EQ(RowBatches::HelpersFor(64 << 20, 3), Cores < 2 ? 0 : std::min<std::size_t>(3, Cores - 1));
    EXPECT_EQ(RowBatches::HelpersFor(64 << 20, 0), 0u);
}

namespace {

using checks::Bytes;

// The bytes of a file, read from any thread, remembering which threads read
// and failing every read that reaches past FailFrom, as a failing device
// would.
class ThreadedSource final : public RowSource
{
public:
    explicit ThreadedSource(const Bytes& File, std::uint64_t FailFrom = UINT64_MAX) : FMemory(File), FFailFrom(FailFrom)
    {
    }
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        bool Alone = false;
        {
            const std::lock_guard<std::mutex> Hold(FLock);
            FThreads.insert(std::this_thread::get_id());
            Alone = FThreads.size() == 1;
        }
        // Until a second thread has read, each read leaves the processor to
        // the others, busy as the machine may be.
        if (Alone)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (Position + Count > FFailFrom)
            throw KavelinError("Read error");
        return FMemory.ReadAt(Position, Buffer, Count);
    }
    std::uint64_t Size() const override { return FMemory.Size(); }
    bool ParallelReads() const override { return true; }
    std::size_t Readers() const { return FThreads.size(); }

    // Tells of the first HeldReads reads that their bytes were in memory,
    // of the others that they were not, and counts the reads announced.
    void Tell(std::size_t HeldReads) { FTells = true, FHeldReads = HeldReads; }
    bool TellsHeld() const override { return FTells; }
    std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held) override
    {
        Held = FTold++ < FHeldReads;
        return ReadAt(Position, Buffer, Count);
    }
    void WillNeed(std::uint64_t, std::uint64_t) override { ++Announced; }
    std::atomic<int> Announced = 0;

private:
    MemorySource FMemory;
    std::uint64_t FFailFrom;
    bool FTells = false;
    std::size_t FHeldReads = SIZE_MAX;
    std::atomic<std::size_t> FTold = 0;
    std::mutex FLock;
    std::set<std::thread::id> FThreads;
};

// The bytes of a file for one thread only.
class SerialSource final : public RowSource
{
public:
    explicit SerialSource(const Bytes& File) : FMemory(File) {}
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        return FMemory.ReadAt(Position, Buffer, Count);
    }
    std::uint64_t Size() const override { return FMemory.Size(); }

private:
    MemorySource FMemory;
};

struct LargeCase
{
    const char* Name;
    fixture::Bmp Spec;
    LoaderKind Kind;
    Size Client;
};

fixture::Bmp Spec(int W, int H, int Bits)
{
    fixture::Bmp S;
    S.Width = W;
    S.Height = H;
    S.Bits = Bits;
    if (Bits == 24) {
        S.Pixel = [](int X, int Y) {
            const Rgb C = fixture::Pattern(X, Y);
            return static_cast<std::uint32_t>(RedOf(C) << 16 | GreenOf(C) << 8 | BlueOf(C));
        };
    } else if (Bits == 32) {
        S.Compression = 3;
        S.InfoSize = 108;
        S.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        S.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>(X * 2654435761u ^ Y * 40503u); };
    } else {
        S.Pixel = [Bits](int X, int Y) { return static_cast<std::uint32_t>((X * 7 + Y * 3) & ((1 << Bits) - 1)); };
        if (Bits == 4)
            for (int I = 0; I < 16; ++I)
                S.Palette.push_back(MakeRgb(I * 16, 255 - I * 9, I * I));
    }
    return S;
}

// Loads whose reads come to more than a load reads on one thread: sampled,
// smoothed and at full size, from rows used as they stand, through the colour
// table, and decoded.
const LargeCase LargeCases[] = {
    {"24 bits sampled", Spec(2400, 1800, 24), LoaderKind::Scaled24, Size(1600, 1200)},
    {"24 bits smoothed", Spec(2400, 1800, 24), LoaderKind::Smooth24, Size(1600, 1200)},
    {"8 bits at full size", Spec(4000, 2400, 8), LoaderKind::Full8, Size(4000, 2400)},
    {"8 bits smoothed", Spec(4000, 2400, 8), LoaderKind::Smooth8, Size(2000, 1200)},
    {"4 bits smoothed", Spec(6400, 3200, 4), LoaderKind::Smooth8, Size(3200, 1600)},
    {"32 bits with alpha at full size", Spec(1600, 1600, 32), LoaderKind::Full24, Size(1600, 1600)},
    {"32 bits with alpha smoothed", Spec(1600, 1600, 32), LoaderKind::Smooth24, Size(800, 800)},
};

} // namespace

TEST(ParallelReads, ALargeLoadShowsWhatItShowsOnOneThread)
{
    const bool Cores = std::thread::hardware_concurrency() > 1;
    for (const LargeCase& C : LargeCases) {
        const Bytes Whole = fixture::Encode(C.Spec);
        // Whole, and cut in the middle of a row a megabyte before its end
        // (what is missing shows the background; what is left is still a
        // load of many bytes).
        for (const bool Cut : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (Cut ? ", cut short" : ""));
            const Bytes File = Cut ? Bytes(Whole.begin(), Whole.end() - (1 << 20) - 5)
                                   : Whole;
            const ImageGeometry G = checks::GeometryFromBytes(File);
            const LoadJob Job{G, WholeImage(G), C.Client};
            const bool Smooth = C.Kind == LoaderKind::Smooth8 || C.Kind == LoaderKind::Smooth24;
            ASSERT_EQ(ChooseLoader(G.BitCount, FitsClient(G.Width, G.Height, C.Client), Smooth), C.Kind);
            Picture Expected, Display;
            checks::RowRecorder Serial, Parallel;
            SerialSource One(File);
            ASSERT_EQ(RunLoader(C.Kind, Job, One, Expected, Serial), LoadResult::Done);
            ThreadedSource Many(File);
            ASSERT_EQ(RunLoader(C.Kind, Job, Many, Display, Parallel), LoadResult::Done);
            EXPECT_TRUE(Display == Expected);
            if (Cores) {
                EXPECT_GT(Many.Readers(), 1u);
            }
            ASSERT_EQ(Parallel.Calls.size(), Serial.Calls.size());
            for (std::size_t I = 0; I < Serial.Calls.size(); ++I)
                ASSERT_EQ(Parallel.Calls[I].Y, Serial.Calls[I].Y) << "report " << I;
        }
    }
}

TEST(ParallelReads, AStopEndsTheLoadAtItsReportAndAFailedReadRaises)
{
    const LargeCase& C = LargeCases[1];
    const Bytes File = fixture::Encode(C.Spec);
    const ImageGeometry G = checks::GeometryFromBytes(File);
    const LoadJob Job{G, WholeImage(G), C.Client};
    {
        ThreadedSource Many(File);
        checks::RowRecorder Progress(100);
        Picture Display;
        EXPECT_EQ(RunLoader(C.Kind, Job, Many, Display, Progress), LoadResult::Stopped);
        EXPECT_EQ(Progress.Calls.size(), 100u);
    }
    ThreadedSource Failing(File, File.size() / 2);
    checks::RowRecorder Progress;
    Picture Display;
    try {
        RunLoader(C.Kind, Job, Failing, Display, Progress);
        ADD_FAILURE() << "no error raised";
    } catch (const KavelinError& Error) {
        EXPECT_STREQ(Error.what(), "Read error");
    }
    // The rows reported are those below the first that failed, each once.
    EXPECT_LT(Progress.Calls.size(), static_cast<std::size_t>(C.Client.Height));
    for (std::size_t I = 0; I < Progress.Calls.size(); ++I)
        EXPECT_EQ(Progress.Calls[I].Y, C.Client.Height - 1 - static_cast<std::int64_t>(I));
}

TEST(ParallelReads, AFileThatClaimsMoreThanItHoldsIsReadOnOneThread)
{
    // A header of a 3000 x 3000 picture and 300 of its rows: what is read is
    // what the file holds, too little to start threads for.
    Bytes File = fixture::Claimed(3000, 3000, 24);
    File.resize(File.size() + 300 * 9000, 0x40);
    const ImageGeometry G = checks::GeometryFromBytes(File);
    ThreadedSource Many(File);
    checks::RowRecorder Progress;
    Picture Display;
    ASSERT_EQ(RunLoader(LoaderKind::Full24, {G, WholeImage(G), Size(3000, 3000)}, Many, Display, Progress),
              LoadResult::Done);
    EXPECT_EQ(Many.Readers(), 1u);
}

TEST(ParallelReads, AFileReadFromTheDiskIsReadOnOneThreadWithItsReadsAnnounced)
{
    // Where the system tells whether a read found its bytes in memory: one
    // that did not (the disk) has the load go on alone, its reads announced
    // ahead, which keep the disk busier than threads waiting side by side;
    // also where the first rows were in memory (with the header, say).
    const LargeCase& C = LargeCases[0];
    const Bytes File = fixture::Encode(C.Spec);
    const ImageGeometry G = checks::GeometryFromBytes(File);
    const LoadJob Job{G, WholeImage(G), C.Client};
    Picture Expected;
    {
        SerialSource One(File);
        checks::RowRecorder Progress;
        ASSERT_EQ(RunLoader(C.Kind, Job, One, Expected, Progress), LoadResult::Done);
    }
    for (const std::size_t HeldReads : {std::size_t{0}, std::size_t{3}, SIZE_MAX}) {
        SCOPED_TRACE(testing::Message() << HeldReads << " reads in memory");
        ThreadedSource Many(File);
        Many.Tell(HeldReads);
        checks::RowRecorder Progress;
        Picture Display;
        ASSERT_EQ(RunLoader(C.Kind, Job, Many, Display, Progress), LoadResult::Done);
        EXPECT_TRUE(Display == Expected);
        if (HeldReads != SIZE_MAX) {
            EXPECT_EQ(Many.Readers(), 1u);
            EXPECT_GT(Many.Announced.load(), 0);
        } else {
            EXPECT_EQ(Many.Announced.load(), 0);
            if (std::thread::hardware_concurrency() > 1) {
                EXPECT_GT(Many.Readers(), 1u);
            }
        }
    }
}
