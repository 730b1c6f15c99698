// Memory use on Windows: the process's working set, and the system's own
// trim of it. GetProcessMemoryInfo is the kernel's (K32GetProcessMemoryInfo,
// which PSAPI.dll forwards to), so no library is loaded by name.

#include "ui/memory.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

bool MemoryReportAvailable() { return true; }

qint64 ProcessMemoryUsage()
{
    PROCESS_MEMORY_COUNTERS Counters{};
    Counters.cb = sizeof Counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters))
        return 0;
    return static_cast<qint64>(Counters.WorkingSetSize);
}

void TrimWorkingSet()
{
    // Both bounds all ones: the system takes out of the working set every
    // page it can.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}
