// Memory use on Linux: the working set is the resident size, and the trim
// gives the memory the allocator holds free back to the system.

#include "ui/memory.h"

#include <fstream>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool MemoryReportAvailable() { return true; }

qint64 ProcessMemoryUsage()
{
    // statm: total program size, then the resident part, in pages.
    std::ifstream Statm("/proc/self/statm");
    long long Size = 0;
    long long Resident = 0;
    const long PageSize = sysconf(_SC_PAGESIZE);
    if (!(Statm >> Size >> Resident) || PageSize <= 0)
        return 0;
    return Resident * PageSize;
}

void TrimWorkingSet()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
