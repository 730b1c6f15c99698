/*
 * Hands out unit numbers through one atomic counter to the calling thread and the helpers. Run
 * publishes a batch under FLock, wakes the helpers, takes units beside them in Take, then sleeps
 * until each helper has counted itself out in Help. FBatch lets a helper see that a new batch has
 * begun even if it missed the wake-up.
 */
#include "viewer/row_batches.h"

#include <algorithm>
#include <system_error>
#include <utility>

RowBatches::RowBatches(std::size_t Helpers, Work Unit) : FWork(std::move(Unit)), FWanted(Helpers) {}

void RowBatches::Start()
{
    // Set before the threads are tried, so that a failed start is not repeated by the next Run.
    FStarted = true;
    FHelpers.reserve(FWanted);
    try {
        for (std::size_t I = 0; I < FWanted; ++I)
            FHelpers.emplace_back([this, I] { Help(I + 1); });
    } catch (const std::system_error&) {
        // The threads started are all there are.
    }
}

RowBatches::~RowBatches()
{
    {
        const std::lock_guard<std::mutex> Hold(FLock);
        FStop = true;
    }
    FStart.notify_all();
    for (std::thread& T : FHelpers)
        T.join();
}

std::size_t RowBatches::HelpersFor(std::uint64_t Bytes, std::size_t Most)
{
    constexpr std::uint64_t Least = 8 << 20;
    // hardware_concurrency may give 0 where the count is unknown; the test for fewer than 2 then
    // gives no helpers and keeps Cores - 1 from wrapping.
    const std::size_t Cores = std::thread::hardware_concurrency();
    return Bytes < Least || Cores < 2 ? 0 : std::min(Most, Cores - 1);
}

void RowBatches::Run(std::size_t First, std::size_t Last)
{
    if (!FStarted)
        Start();
    if (FHelpers.empty()) {
        for (std::size_t U = First; U < Last; ++U)
            FWork(U, 0);
        return;
    }
    {
        const std::lock_guard<std::mutex> Hold(FLock);
        FNext = First;
        FLast = Last;
        // Every helper is counted, even one that will find no unit left: FNext and FLast may be
        // rewritten only when none can still be in Take.
        FRunning = FHelpers.size();
        FError = nullptr;
        ++FBatch;
    }
    FStart.notify_all();
    Take(0);
    std::unique_lock<std::mutex> Hold(FLock);
    FEnded.wait(Hold, [this] { return FRunning == 0; });
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

void RowBatches::Take(std::size_t Thread)
{
    for (std::size_t U = FNext++; U < FLast; U = FNext++) {
        try {
            FWork(U, Thread);
        } catch (...) {
            const std::lock_guard<std::mutex> Hold(FLock);
            if (!FError || U < FFailed) {
                FError = std::current_exception();
                FFailed = U;
            }
        }
    }
}

void RowBatches::Help(std::size_t Thread)
{
    std::size_t Seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> Hold(FLock);
            FStart.wait(Hold, [&] { return FStop || FBatch != Seen; });
            if (FStop)
                return;
            Seen = FBatch;
        }
        Take(Thread);
        {
            const std::lock_guard<std::mutex> Hold(FLock);
            if (--FRunning > 0)
                continue;
        }
        FEnded.notify_one();
    }
}
