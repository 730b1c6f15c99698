/*
 * Turns byte counts into short texts and deals with the platform about the program's memory.
 * FormatByteSize picks a unit by whole division and leaves rounding and the locale's separator to
 * FormatRounded. The memory functions keep no state, and their platform branch is chosen when
 * compiling.
 */
#include "ui/memory.h"

#include "texts/texts.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

#if defined(Q_OS_LINUX)
#include <fstream>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#elif defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#endif

QString FormatRounded(double Value, int Decimals)
{
    // The step is held as a double, as 0.1 and 0.01 are written; dividing by
    // it (rather than multiplying by 10 or 100) is what decides the ties.
    static constexpr double Steps[] = {1.0, 0.1, 0.01};
    const double Step = Steps[Decimals];
    // Halves go to the even step: 2.25 with one decimal is 22.5 steps, becomes 22 and gives 2.2.
    const double Rounded = std::nearbyint(Value / Step) * Step; // ties to even

    char Digits[32];
    // Fifteen digits hide the error of multiplying by the step: 3 * 0.1 is held as
    // 0.30000000000000004 but prints as 0.3.
    std::snprintf(Digits, sizeof Digits, "%.15g", Rounded);
    QString Text = QString::fromLatin1(Digits);
    Text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return Text;
}

QString FormatByteSize(qint64 Size)
{
    constexpr qint64 Gb = qint64(1) << 30;
    constexpr qint64 Mb = qint64(1) << 20;
    constexpr qint64 Kb = qint64(1) << 10;
    // A quotient above 0 means at least one whole unit; a negative size passes all three tests and
    // is written in bytes.
    if (Size / Gb > 0)
        return FormatRounded(double(Size) / double(Gb), 2) + QLatin1Char(' ') + sGb;
    if (Size / Mb > 0)
        return FormatRounded(double(Size) / double(Mb), 2) + QLatin1Char(' ') + sMb;
    if (Size / Kb > 0)
        return FormatRounded(double(Size) / double(Kb), 1) + QLatin1Char(' ') + sKb;
    return QString::number(Size) + QLatin1Char(' ') + sBytes;
}

bool MemoryReportAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

qint64 ProcessMemoryUsage()
{
#if defined(Q_OS_LINUX)
    // statm: total program size, then the resident part, in pages.
    std::ifstream Statm("/proc/self/statm");
    long long Size = 0;
    long long Resident = 0;
    const long PageSize = sysconf(_SC_PAGESIZE);
    if (!(Statm >> Size >> Resident) || PageSize <= 0)
        return 0;
    return Resident * PageSize;
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS Counters{};
    Counters.cb = sizeof Counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters))
        return 0;
    return qint64(Counters.WorkingSetSize);
#else
    return 0;
#endif
}

void TrimWorkingSet()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    malloc_trim(0);
#elif defined(Q_OS_WIN)
    // Both limits at -1 ask Windows to empty the working set; pages return as they are touched.
    SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
#endif
}
