#pragma once

// A guard that turns a test that would block for ever (an open that waits on
// a FIFO, a dialog left open) into a failing one: the process ends unless the
// scope is left within Seconds. The limit is far beyond what the work needs;
// it measures nothing.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace fixture {

class HangGuard
{
public:
    explicit HangGuard(unsigned Seconds = 60)
        : FWatch([this, Seconds] {
              std::unique_lock Lock(FMutex);
              if (!FLeft.wait_for(Lock, std::chrono::seconds(Seconds), [this] { return FDone; })) {
                  std::fputs("The test hangs: it is ended.\n", stderr);
                  std::abort();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard Lock(FMutex);
            FDone = true;
        }
        FLeft.notify_one();
        FWatch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FLeft;
    bool FDone = false;
    std::thread FWatch; // last: it starts once the rest is there
};

} // namespace fixture
