#pragma once

#include <chrono>
#include <cstdint>

// Told by a loader after each display row is complete. Reports reach RowDone
// at most once per Interval, so that a load of millions of short rows does not
// spend its time on them (an Interval of 0 passes every row on).
class LoadProgress
{
public:
    explicit LoadProgress(std::chrono::milliseconds Interval = std::chrono::milliseconds(4));
    virtual ~LoadProgress() = default;

    // Called by the loaders; false stops the load at once.
    bool Row(std::int64_t Y, std::int64_t Height, bool Percent);

    // Display row Y of Height is complete; returns false to stop the load.
    // Percent is true for the fitting loaders, which show a percentage.
    virtual bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) = 0;

private:
    std::chrono::steady_clock::duration FInterval;
    std::chrono::steady_clock::time_point FLast;
};

enum class LoadResult { Done, Stopped };
