#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs the units of a load's work (a file row read and the display rows it
// gives) on the caller's thread and on helper threads of its own, a batch of
// units at a time: each thread takes the next unit not taken until the batch
// has none left, and Run returns when all of them are done. Between batches
// no unit runs, so that the load reports its progress (and the window paints
// the picture) with nothing writing to it. Work is told the unit and which
// of the threads runs it (0 the caller's, up to Threads() - 1), so that each
// thread reads into buffers of its own; units of one batch must not write to
// the same memory.
class RowBatches
{
public:
    using Work = std::function<void(std::size_t Unit, std::size_t Thread)>;

    // Up to Helpers threads beside the caller's, started by the first Run:
    // fewer where the system gives fewer, none for 0 (every unit runs on the
    // caller's thread).
    RowBatches(std::size_t Helpers, Work Unit);
    ~RowBatches();
    RowBatches(const RowBatches&) = delete;
    RowBatches& operator=(const RowBatches&) = delete;

    // The threads that run the units: the helpers asked for until the first
    // Run, those started from then on, and the caller's.
    std::size_t Threads() const { return (FStarted ? FHelpers.size() : FWanted) + 1; }

    // Runs units First up to Last and returns when every one has ended. A
    // unit that raises does not stop the others of the batch; once they have
    // ended, the error of the first unit (in their order) that raised is
    // raised again here.
    void Run(std::size_t First, std::size_t Last);

    // The helpers that a load of Bytes bytes from a source that may be read
    // from several threads is given: none below the bytes for which starting
    // them costs more than they save, else one fewer than the processor's
    // cores, at most Most.
    static std::size_t HelpersFor(std::uint64_t Bytes, std::size_t Most);

private:
    void Take(std::size_t Thread);
    void Help(std::size_t Thread);

    void Start();

    Work FWork;
    std::size_t FWanted;
    bool FStarted = false;
    std::mutex FLock;
    std::condition_variable FStart;
    std::condition_variable FEnded;
    std::size_t FBatch = 0;   // batches started
    std::size_t FRunning = 0; // helpers still in the batch
    std::atomic<std::size_t> FNext = 0; // the unit taken next
    std::size_t FLast = 0;
    bool FStop = false;
    std::size_t FFailed = 0; // the first unit that raised, with its error
    std::exception_ptr FError;
    std::vector<std::thread> FHelpers;
};
